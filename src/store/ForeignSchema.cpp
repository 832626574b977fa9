#include "store/ForeignSchema.h"

#include "store/Database.h"
#include "store/StoreError.h"

#include <QRegularExpression>
#include <algorithm>
#include <iterator>

namespace hmr {
namespace {

struct ProgramObject
{
    const char* name;
    const char* sql; // as sqlite_master keeps it: the statement without its ';'
};

// Every trigger the program makes or made, as SQLite keeps its text. The
// phrase index (TrigramIndex.cpp) makes the first three; a store indexed by
// an earlier version may still hold the older LOGTRIGRAM_DELETED below, and
// loses that index at start-up (RepairTrigramIndex). A trigger whose text
// changes there is added here, the old text kept, or stores holding it are
// refused. The program makes no view.
constexpr ProgramObject ProgramTriggers[] = {
    {"LOGTRIGRAM_CHANGED",
     "CREATE TRIGGER LOGTRIGRAM_CHANGED AFTER UPDATE OF CONTENT ON LOG"
     " WHEN old.rowid <= (SELECT UPTO FROM LOGTRIGRAMSTATE)"
     " BEGIN INSERT INTO LOGTRIGRAMSTALE (ID) SELECT old.rowid"
     "  WHERE NOT EXISTS (SELECT 1 FROM LOGTRIGRAMSTALE WHERE ID = old.rowid); END"},
    {"LOGTRIGRAM_ADDED",
     "CREATE TRIGGER LOGTRIGRAM_ADDED AFTER INSERT ON LOG"
     " WHEN new.rowid <= (SELECT UPTO FROM LOGTRIGRAMSTATE)"
     " BEGIN INSERT INTO LOGTRIGRAMSTALE (ID) SELECT new.rowid"
     "  WHERE NOT EXISTS (SELECT 1 FROM LOGTRIGRAMSTALE WHERE ID = new.rowid); END"},
    {"LOGTRIGRAM_DELETED",
     "CREATE TRIGGER LOGTRIGRAM_DELETED AFTER DELETE ON LOG"
     " WHEN (SELECT UPTO FROM LOGTRIGRAMSTATE) > coalesce((SELECT max(rowid) FROM LOG), 0)"
     " BEGIN UPDATE LOGTRIGRAMSTATE SET UPTO = coalesce((SELECT max(rowid) FROM LOG), 0); END"},
    // Made before LOGTRIGRAM_ADDED existed.
    {"LOGTRIGRAM_DELETED",
     "CREATE TRIGGER LOGTRIGRAM_DELETED AFTER DELETE ON LOG"
     " WHEN old.rowid <= (SELECT UPTO FROM LOGTRIGRAMSTATE)"
     " BEGIN UPDATE LOGTRIGRAMSTATE"
     "  SET UPTO = min(UPTO, coalesce((SELECT max(rowid) FROM LOG), 0)); END"},
};

// The tables the program writes. Preparing an insert into each makes SQLite
// resolve every expression such a write would evaluate (defaults, checks,
// generated columns, index expressions), so that one calling a function the
// schema may not call refuses the store now, not at its first write.
constexpr const char* WrittenTables[] = {
    "LOG", "CAT", "LOGTRIGRAMSTALE", "LOGTRIGRAMSTATE", "LOGTRIGRAMCHUNK", "LOGTRIGRAMBLOCK"};

bool isProgramTrigger(const QString& name, const QString& sql)
{
    return std::any_of(
        std::begin(ProgramTriggers), std::end(ProgramTriggers), [&](const ProgramObject& trigger) {
            return name == QLatin1String(trigger.name) && sql == QLatin1String(trigger.sql);
        });
}

StoreFailure foreignObject(const QString& type, const QString& name)
{
    const QString what = type == u"view" ? QStringLiteral("ビュー") : QStringLiteral("トリガー");
    return StoreFailure(
        ErrorNumber::ForeignSchema,
        QStringLiteral(
            "このデータベースには HMR が作成していない%1「%2」が含まれているため開けません。")
            .arg(what, name));
}

StoreFailure unsafeDefinition(const QString& object, const QString& engineText)
{
    return StoreFailure(StoreError(
        ErrorNumber::ForeignSchema,
        QStringLiteral("このデータベースの「%1」の定義は HMR が許可していない関数を呼び出すため"
                       "開けません。")
            .arg(object),
        engineText));
}

bool isUnsafeUse(const StoreFailure& failure)
{
    return failure.detail().contains(QLatin1String("unsafe use of"));
}

// The schema read whole, as every statement will read it: a definition
// calling a function the schema may not call fails here as a malformed
// schema, naming the object.
void readSchema(Database& database)
{
    try {
        database.exec("SELECT count(*) FROM sqlite_master");
    } catch (const StoreFailure& failure) {
        if (!isUnsafeUse(failure))
            throw;
        static const QRegularExpression objectName(QStringLiteral("schema \\(([^)]*)\\)"));
        const QRegularExpressionMatch match = objectName.match(failure.detail());
        throw unsafeDefinition(match.hasMatch() ? match.captured(1) : QStringLiteral("?"),
                               failure.detail());
    }
}

} // namespace

void RefuseForeignSchema(Database& database)
{
    readSchema(database);
    {
        Statement objects =
            database.prepare(QStringLiteral("SELECT type, name, sql FROM sqlite_master"
                                            " WHERE type IN ('trigger', 'view') ORDER BY rowid"));
        while (objects.step()) {
            const QString type = objects.text(0);
            const QString name = objects.text(1);
            if (type == u"view" || !isProgramTrigger(name, objects.text(2)))
                throw foreignObject(type, name);
        }
    }
    for (const char* table : WrittenTables) {
        if (!database.hasTable(QString::fromLatin1(table)))
            continue;
        try {
            database.prepare(
                QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(QString::fromLatin1(table)));
        } catch (const StoreFailure& failure) {
            if (isUnsafeUse(failure))
                throw unsafeDefinition(QString::fromLatin1(table), failure.detail());
            // Any other refusal is the write's own, reported when it runs.
        }
    }
}

} // namespace hmr
