#include "store/CategoryRegistry.h"

#include "core/ProgressHost.h"
#include "store/Database.h"
#include "store/StoreHandles.h"
#include "store/Workspace.h"
#include "support/StoreRows.h"
#include "support/TempStore.h"

#include <QList>
#include <gtest/gtest.h>
#include <optional>
#include <sqlite3.h>
#include <utility>

using namespace hmr;
using hmr::test::TempStore;

namespace {

using hmr::test::CatRow;

class CategoryRegistry : public testing::Test
{
protected:
    void SetUp() override { store.open(); }

    Database& db() { return *StoreDatabase; }
    Workspace& workspace() { return *StoreWorkspace; }

    void addLog(const QString& category, int number)
    {
        Statement insert =
            db().prepare(QStringLiteral("INSERT INTO LOG (CAT, LNO, RES) VALUES (?1, ?2, 0)"));
        insert.bind(1, category).bind(2, number).run();
    }

    // A missing alias is stored as Null and an empty QString as an empty alias; the tests keep the
    // two apart.
    void addCat(const QString& name, const std::optional<QString>& alias)
    {
        test::addCatRow(db(), name, alias);
    }

    QList<CatRow> catRows() { return hmr::test::catRows(db()); }

    TempStore store;
};

TEST_F(CategoryRegistry, EmptyLogCommitsNothingAndSucceeds)
{
    EXPECT_TRUE(RegisterCategories(workspace()));
    EXPECT_TRUE(catRows().isEmpty());
    EXPECT_FALSE(workspace().inTransaction());
}

TEST_F(CategoryRegistry, AddsEachCategoryOnceWithNullAliasAndIsIdempotent)
{
    const QString apostrophe = QStringLiteral("it's");
    for (int n = 1; n <= 3; ++n) {
        addLog(QStringLiteral("abc"), n);
        addLog(apostrophe, n);
    }
    addLog(QStringLiteral("雑談"), 1);

    const QList<CatRow> expected{{QStringLiteral("abc"), std::nullopt},
                                 {apostrophe, std::nullopt},
                                 {QStringLiteral("雑談"), std::nullopt}};
    ASSERT_TRUE(RegisterCategories(workspace()));
    EXPECT_EQ(catRows(), expected);
    ASSERT_TRUE(RegisterCategories(workspace()));
    EXPECT_EQ(catRows(), expected);
    EXPECT_FALSE(workspace().inTransaction());
}

TEST_F(CategoryRegistry, ExistingRowKeepsItsAliasEvenAfterItsMessagesGo)
{
    addCat(QStringLiteral("abc"), QStringLiteral("エービーシー"));
    addCat(QStringLiteral("old"), QString());
    addLog(QStringLiteral("abc"), 1);
    addLog(QStringLiteral("new"), 1);
    ASSERT_TRUE(RegisterCategories(workspace()));
    EXPECT_EQ(catRows(), (QList<CatRow>{{QStringLiteral("abc"), QStringLiteral("エービーシー")},
                                        {QStringLiteral("new"), std::nullopt},
                                        {QStringLiteral("old"), QString()}}));

    db().exec("DELETE FROM LOG WHERE CAT = 'abc'");
    ASSERT_TRUE(RegisterCategories(workspace()));
    EXPECT_EQ(catRows().first(), CatRow(QStringLiteral("abc"), QStringLiteral("エービーシー")));
    EXPECT_EQ(GetCategoryAlias(db(), QStringLiteral("abc")), QStringLiteral("エービーシー"));
}

TEST_F(CategoryRegistry, AliasIsShownOnlyWhenNonEmpty)
{
    addCat(QStringLiteral("null"), std::nullopt);
    addCat(QStringLiteral("empty"), QString());
    addCat(QStringLiteral("blanks"), QStringLiteral("  "));
    addCat(QStringLiteral("set"), QStringLiteral("別名"));
    addCat(QStringLiteral("it's"), QStringLiteral("アポストロフィ"));

    // No row, a Null alias and an empty alias all fall back to the name. Two blanks are not empty,
    // so they are shown as they are, without trimming.
    const struct
    {
        QString name;
        QString shown;
    } cases[] = {
        {QStringLiteral("none"), QStringLiteral("none")},
        {QStringLiteral("null"), QStringLiteral("null")},
        {QStringLiteral("empty"), QStringLiteral("empty")},
        {QStringLiteral("blanks"), QStringLiteral("  ")},
        {QStringLiteral("set"), QStringLiteral("別名")},
        {QStringLiteral("it's"), QStringLiteral("アポストロフィ")},
        // The lookup compares exactly: another letter case is another name.
        {QStringLiteral("SET"), QStringLiteral("SET")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetCategoryAlias(db(), c.name), c.shown) << c.name.toStdString();
}

TEST_F(CategoryRegistry, AliasLookupFallsBackToTheNameWhenTheStoreFails)
{
    // Without the table the lookup's query fails; the caller still gets a name to show and no
    // exception.
    db().exec("DROP TABLE CAT");
    EXPECT_EQ(GetCategoryAlias(db(), QStringLiteral("abc")), QStringLiteral("abc"));
}

TEST_F(CategoryRegistry, StoreErrorComesBackAndRollsBackEveryRow)
{
    for (const char* name : {"a", "b", "c", "d"})
        addLog(QString::fromUtf8(name), 1);
    // The third insertion fails, after two rows have gone in.
    db().exec("CREATE TRIGGER refuse BEFORE INSERT ON CAT WHEN NEW.NAME = 'c'"
              " BEGIN SELECT RAISE(ABORT, 'refused by test'); END");

    const StoreResult<> registered = RegisterCategories(workspace());
    ASSERT_FALSE(registered);
    EXPECT_EQ(registered.error().number, SQLITE_CONSTRAINT_TRIGGER);
    // The engine's own text is the detail, apart from the Japanese text.
    EXPECT_TRUE(registered.error().detail.contains(QStringLiteral("refused by test")))
        << registered.error().detail.toStdString();
    EXPECT_TRUE(catRows().isEmpty());
    EXPECT_FALSE(workspace().inTransaction());

    // The registry works again once the cause is gone.
    db().exec("DROP TRIGGER refuse");
    EXPECT_TRUE(RegisterCategories(workspace()));
    EXPECT_EQ(catRows().size(), 4);
}

// Records the pointer changes in the order they come, with the registry's
// row count at each.
class PointerLog : public ProgressHost
{
public:
    PointerLog(Database& db, QStringList& events) : m_db(db), m_events(events) {}
    // Counting the rows at the moment of the change shows whether the work lay between the two
    // pointer changes.
    void setBusyPointer(bool busy) override
    {
        m_events << QStringLiteral("%1 with %2 rows")
                        .arg(busy ? QStringLiteral("busy") : QStringLiteral("normal"))
                        .arg(hmr::test::catRows(m_db).size());
    }

private:
    Database& m_db;
    QStringList& m_events;
};

TEST_F(CategoryRegistry, BusyPointerCoversTheWorkAndIsBackWhenAnErrorComesBack)
{
    QStringList events;
    PointerLog pointer(db(), events);
    for (const char* name : {"a", "b", "c"})
        addLog(QString::fromUtf8(name), 1);

    EXPECT_TRUE(RegisterCategories(workspace(), pointer));
    EXPECT_EQ(events, (QStringList{QStringLiteral("busy with 0 rows"),
                                   QStringLiteral("normal with 3 rows")}));

    events.clear();
    addLog(QStringLiteral("d"), 1);
    db().exec("CREATE TRIGGER refuse BEFORE INSERT ON CAT"
              " BEGIN SELECT RAISE(ABORT, 'refused by test'); END");
    EXPECT_FALSE(RegisterCategories(workspace(), pointer));
    EXPECT_EQ(events, (QStringList{QStringLiteral("busy with 3 rows"),
                                   QStringLiteral("normal with 3 rows")}));
}

TEST_F(CategoryRegistry, MissingCategoryTableIsReportedNotThrown)
{
    addLog(QStringLiteral("abc"), 1);
    db().exec("DROP TABLE CAT");
    const StoreResult<> registered = RegisterCategories(workspace());
    ASSERT_FALSE(registered);
    EXPECT_EQ(registered.error().number, SQLITE_ERROR);
    EXPECT_FALSE(workspace().inTransaction());
}

TEST_F(CategoryRegistry, OpenTransactionOfAnotherOperationIsLeftAlone)
{
    addLog(QStringLiteral("abc"), 1);
    workspace().begin();
    addLog(QStringLiteral("pending"), 1);
    EXPECT_FALSE(RegisterCategories(workspace()));
    ASSERT_TRUE(workspace().inTransaction());
    workspace().commit();
    Statement count = db().prepare(QStringLiteral("SELECT count(*) FROM LOG"));
    ASSERT_TRUE(count.step());
    EXPECT_EQ(count.int64(0), 2);
}

} // namespace
