// The store's SQLite wrapper: binding and reading texts in both encodings,
// column names, changes, the cached statement's guard, watching and
// interrupting statements, and the length limit.
#include "store/Statement.h"

#include "store/Database.h"
#include "store/StoreError.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <string>
#include <string_view>

using namespace hmr;

namespace {

std::unique_ptr<Database> memoryStore()
{
    return Database::open(QStringLiteral(":memory:"), Database::OpenMode::CreateIfMissing);
}

struct TextCase
{
    const char* name;
    QString text;
};

// Every way of binding a text gives the same text back in every way of
// reading it, and an empty or null text is empty text, never Null.
TEST(Statement, TextsRoundTripThroughEveryBindingAndReading)
{
    auto db = memoryStore();
    const TextCase cases[] = {
        {"ascii", QStringLiteral("plain text")},
        {"japanese", QStringLiteral("過去ログの本文")},
        {"outside the basic plane", QStringLiteral("絵文字 \U0001F600 終わり")},
        {"an inner NUL", QStringView(u"a\0b", 3).toString()},
        {"empty", QStringLiteral("")},
        {"null", QString()},
    };
    enum class Binding
    {
        Copy,
        Utf16View,
        Utf8View
    };
    for (const TextCase& c : cases) {
        const QByteArray utf8 = c.text.toUtf8();
        for (const Binding binding : {Binding::Copy, Binding::Utf16View, Binding::Utf8View}) {
            SCOPED_TRACE(std::string(c.name) + " bound as " + std::to_string(int(binding)));
            Statement query = db->prepare(QStringLiteral("SELECT ?1, typeof(?1), length(?1)"));
            switch (binding) {
            case Binding::Copy:
                query.bind(1, c.text);
                break;
            case Binding::Utf16View:
                query.bindView(1, QStringView(c.text));
                break;
            case Binding::Utf8View:
                query.bindView(1, std::string_view(utf8.constData(), std::size_t(utf8.size())));
                break;
            }
            ASSERT_TRUE(query.step());
            EXPECT_EQ(query.text(1), QStringLiteral("text"));
            EXPECT_FALSE(query.isNull(0));
            EXPECT_EQ(query.text(0), c.text);
            EXPECT_EQ(query.utf8View(0), std::string_view(utf8.constData(), utf8.size()));
            EXPECT_EQ(query.utf16View(0), QStringView(c.text));
            EXPECT_FALSE(query.step());
        }
    }
}

TEST(Statement, NullReadsAsEmptyViewsAndColumnsHaveTheirNames)
{
    auto db = memoryStore();
    db->exec("CREATE TABLE T (NAME TEXT)");
    Statement query = db->prepare(QStringLiteral("SELECT NULL AS blank, NAME FROM T"
                                                 " UNION ALL SELECT NULL, NULL"));
    ASSERT_TRUE(query.step());
    EXPECT_TRUE(query.isNull(0));
    EXPECT_TRUE(query.utf8View(0).empty());
    EXPECT_TRUE(query.utf16View(0).isEmpty());
    EXPECT_EQ(query.columnCount(), 2);
    EXPECT_EQ(query.columnName(0), QStringLiteral("blank"));
    EXPECT_EQ(query.columnName(1), QStringLiteral("NAME"));
    EXPECT_TRUE(query.columnName(2).isNull());
}

TEST(Database, ChangesCountsTheRowsOfTheLastChange)
{
    auto db = memoryStore();
    db->exec("CREATE TABLE T (N INTEGER); INSERT INTO T VALUES (1), (2), (3)");
    EXPECT_EQ(db->changes(), 3);
    db->prepare(QStringLiteral("UPDATE T SET N = N + 1 WHERE N >= ?1")).bind(1, 2).run();
    EXPECT_EQ(db->changes(), 2);
    db->prepare(QStringLiteral("DELETE FROM T WHERE N > 100")).run();
    EXPECT_EQ(db->changes(), 0);
}

// A read left open on the connection keeps its table from being dropped; the
// guard's reset closes it, on the error path too, and clears the bindings.
TEST(Database, ACachedStatementIsResetWhenItsGuardGoes)
{
    auto db = memoryStore();
    db->exec("CREATE TABLE T (N INTEGER); INSERT INTO T VALUES (1), (2)");
    constexpr const char* Sql = "SELECT N, ?1 FROM T ORDER BY N";
    {
        CachedStatement query = db->cachedStatement(Sql);
        query->bind(1, QStringLiteral("bound"));
        ASSERT_TRUE(query->step());
        // Without the reset the open read would block this drop.
        EXPECT_THROW(db->exec("DROP TABLE T"), StoreFailure);
    }
    try {
        CachedStatement query = db->cachedStatement(Sql);
        ASSERT_TRUE(query->step());
        EXPECT_TRUE(query->isNull(1)); // the binding went with the reset
        throw StoreFailure(ErrorNumber::Aborted, QStringLiteral("leaving mid-read"));
    } catch (const StoreFailure&) {
    }
    db->exec("DROP TABLE T");
    EXPECT_FALSE(db->hasTable(QStringLiteral("T")));
}

// The watcher hears each statement start with its text and each row; an
// interrupt from it fails the running statement; without a watcher nothing
// is heard.
TEST(Database, WatchersHearStatementsAndRowsAndMayInterrupt)
{
    auto db = memoryStore();
    db->exec("CREATE TABLE T (N INTEGER); INSERT INTO T VALUES (1), (2), (3)");
    QStringList started;
    int rows = 0;
    int interruptAt = -1;
    db->watchStatements([&](Database::StatementEvent event, const char* sql) {
        if (event == Database::StatementEvent::Started)
            started << QString::fromUtf8(sql);
        else if (++rows == interruptAt)
            db->interrupt();
    });
    const QString sql = QStringLiteral("SELECT N FROM T ORDER BY N");
    Statement query = db->prepare(sql);
    int read = 0;
    while (query.step())
        ++read;
    EXPECT_EQ(read, 3);
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(started, QStringList{sql});

    rows = 0;
    interruptAt = 2;
    query.reset();
    ASSERT_TRUE(query.step());
    ASSERT_TRUE(query.step());
    try {
        query.step();
        ADD_FAILURE() << "the interrupted statement went on";
    } catch (const StoreFailure& failure) {
        EXPECT_EQ(EngineError::PrimaryOf(failure.number()), EngineError::Interrupt);
    }

    db->watchStatements({});
    started.clear();
    rows = 0;
    query.reset();
    query.run();
    EXPECT_TRUE(started.isEmpty());
    EXPECT_EQ(rows, 0);
}

TEST(Database, ALengthLimitRefusesALongerValue)
{
    auto db = memoryStore();
    EXPECT_GT(db->lengthLimit(), 1024 * 1024);
    db->setLengthLimit(64);
    EXPECT_EQ(db->lengthLimit(), 64);
    Statement query = db->prepare(QStringLiteral("SELECT length(?1)"));
    const QString fits(32, u'x'); // 64 bytes as UTF-16
    query.bindView(1, fits);
    ASSERT_TRUE(query.step());
    EXPECT_EQ(query.int64(0), 32);
    query.reset();
    const QString tooLong(33, u'x');
    try {
        query.bindView(1, tooLong);
        ADD_FAILURE() << "a value past the limit was bound";
    } catch (const StoreFailure& failure) {
        EXPECT_EQ(failure.number(), EngineError::TooBig);
    }
}

} // namespace
