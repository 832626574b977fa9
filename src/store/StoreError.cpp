#include "store/StoreError.h"

#include "store/PathBytes.h"

#include <QStringList>
#include <sqlite3.h>

namespace hmr {

// Checked at compile time, so that code using these numbers need not include sqlite3.h.
static_assert(EngineError::Error == SQLITE_ERROR);
static_assert(EngineError::Busy == SQLITE_BUSY);
static_assert(EngineError::NoMemory == SQLITE_NOMEM);
static_assert(EngineError::ReadOnly == SQLITE_READONLY);
static_assert(EngineError::Interrupt == SQLITE_INTERRUPT);
static_assert(EngineError::Corrupt == SQLITE_CORRUPT);
static_assert(EngineError::Full == SQLITE_FULL);
static_assert(EngineError::CantOpen == SQLITE_CANTOPEN);
static_assert(EngineError::Misuse == SQLITE_MISUSE);
static_assert(EngineError::TooBig == SQLITE_TOOBIG);
static_assert(EngineError::NotADatabase == SQLITE_NOTADB);
static_assert(EngineError::ConstraintCheck == SQLITE_CONSTRAINT_CHECK);

namespace {

// The constraints of the schema are named TABLE_FIELD_RULE (see StoreSchema),
// so that a refused value can be named in the user's terms.
QString describeConstraint(const QString& engineText)
{
    // For "CHECK constraint failed: LOG_TITLE_LENGTH" the name after the last colon splits into
    // LOG, TITLE and LENGTH, and the field shown is LOG.TITLE. Without a colon the name is empty
    // and the general message results.
    const qsizetype colon = engineText.lastIndexOf(u':');
    const QString name = colon < 0 ? QString() : engineText.mid(colon + 1).trimmed();
    const QStringList parts = name.split(u'_');
    // A table or field name with an underscore of its own would give more than three parts and
    // lose its specific message.
    if (parts.size() == 3) {
        const QString field = parts[0] + u'.' + parts[1];
        if (parts[2] == u"LENGTH")
            return QStringLiteral("フィールド '%1' に入力した値が長すぎます（255 文字まで）。")
                .arg(field);
        if (parts[2] == u"EMPTY")
            return QStringLiteral("フィールド '%1' には長さ 0 の文字列を入力できません。")
                .arg(field);
        if (parts[2] == u"RANGE")
            return QStringLiteral("フィールド '%1' の値が範囲外です。").arg(field);
    }
    return QStringLiteral("値がフィールドの入力規則に違反しています。");
}

QString japaneseFor(int rc, const QString& engineText)
{
    // A function the store's own definitions may not call (the schema is
    // not trusted): the statement that would have evaluated it is refused.
    if (engineText.contains(QLatin1String("unsafe use of")))
        return QStringLiteral("データベースの定義が HMR が許可していない関数を呼び出しています。");
    switch (rc & 0xff) {
    case SQLITE_CONSTRAINT:
        if (rc == SQLITE_CONSTRAINT_CHECK)
            return describeConstraint(engineText);
        if (rc == SQLITE_CONSTRAINT_NOTNULL)
            return QStringLiteral("必須フィールドに値が入力されていません。");
        if (rc == SQLITE_CONSTRAINT_PRIMARYKEY || rc == SQLITE_CONSTRAINT_UNIQUE)
            return QStringLiteral("キーの値が重複しています。");
        return QStringLiteral("値がフィールドの入力規則に違反しています。");
    case SQLITE_FULL:
        return QStringLiteral("ディスクまたはデータベースの空き領域が不足しています。");
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("データベースは他のプロセスによってロックされています。");
    case SQLITE_READONLY:
        return QStringLiteral("データベースは読み取り専用のため、更新できません。");
    case SQLITE_NOTADB:
        return QStringLiteral("データベースの形式を認識できません。");
    case SQLITE_CORRUPT:
        return QStringLiteral("データベースが壊れています。");
    case SQLITE_CANTOPEN:
        return QStringLiteral("データベースファイルを開けません。");
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return QStringLiteral("データベースファイルへのアクセスが拒否されました。");
    case SQLITE_IOERR:
        return QStringLiteral("データベースファイルの読み書きに失敗しました。");
    case SQLITE_TOOBIG:
        return QStringLiteral("値が大きすぎます。");
    case SQLITE_NOMEM:
        return QStringLiteral("メモリが不足しています。");
    default:
        // SQLITE_ERROR and whatever else the program does not tell apart.
        return QStringLiteral("データベースエラーが発生しました。");
    }
}

} // namespace

StoreError ErrorFromSqlite(int rc, sqlite3* db)
{
    int number = rc;
    QString engineText;
    if (db) {
        // The connection holds only its latest error, so this must run before another call on db
        // replaces it. If it has recorded none, rc stands.
        number = sqlite3_extended_errcode(db);
        if (number == SQLITE_OK)
            number = rc;
        engineText = QString::fromUtf8(sqlite3_errmsg(db));
    } else {
        engineText = QString::fromUtf8(sqlite3_errstr(rc));
    }
    return {number, japaneseFor(number, engineText), engineText};
}

StoreError ErrorOfFailedRule(const char* constraint)
{
    // The engine's own words for a failed CHECK.
    const QString engineText =
        QStringLiteral("CHECK constraint failed: ") + QLatin1String(constraint);
    return {SQLITE_CONSTRAINT_CHECK, japaneseFor(SQLITE_CONSTRAINT_CHECK, engineText), engineText};
}

bool IsLockedByAnother(int number)
{
    // Extended codes count too: 261 & 0xff is 5, SQLITE_BUSY.
    const int primary = number & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

StoreError NamingStoreFile(StoreError error, const QString& path)
{
    // Shown as text: bytes that are not UTF-8 read as U+FFFD.
    const QString file = QString::fromUtf8(LocalPathBytes(path));
    error.detail = error.detail.isEmpty() ? file : file + QStringLiteral(": ") + error.detail;
    return error;
}

void throwSqlite(int rc, sqlite3* db)
{
    throw StoreFailure(ErrorFromSqlite(rc, db));
}

} // namespace hmr
