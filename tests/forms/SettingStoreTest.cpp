#include "forms/SettingStore.h"

#include "SettingStoreFixture.h"
#include "store/CategoryRegistry.h"
#include "store/StoreError.h"

using namespace hmr;

namespace {

class SettingStore : public test::SettingStoreFixture
{
};

const QString LongAlias(256, u'長');

TEST_F(SettingStore, ListsFilesInJapaneseOrderAndCategoriesWithTheirAliases)
{
    addLog(QStringLiteral("x"), 1, QStringLiteral("c.txt"));
    addLog(QStringLiteral("x"), 2, QStringLiteral("B.txt"));
    addLog(QStringLiteral("x"), 3, QStringLiteral("a.txt"));
    addLog(QStringLiteral("x"), 4, QStringLiteral("a.txt"));
    addLog(QStringLiteral("x"), 5, std::nullopt);
    addCat(QStringLiteral("x"), QStringLiteral("エックス"));
    addCat(QStringLiteral("y"), std::nullopt);

    QStringList files;
    QList<CategoryAliasEntry> categories;
    ASSERT_TRUE(LoadSettingLists(db(), files, categories));
    // Each file once; not the binary order, which would put "B" first; a
    // message without a file name as the empty entry.
    EXPECT_EQ(files, (QStringList{QString(), QStringLiteral("a.txt"), QStringLiteral("B.txt"),
                                  QStringLiteral("c.txt")}));
    ASSERT_EQ(categories.size(), 2);
    EXPECT_EQ(categories[0].name, QStringLiteral("x"));
    EXPECT_EQ(categories[0].alias, QStringLiteral("エックス"));
    EXPECT_EQ(categories[1].name, QStringLiteral("y"));
    EXPECT_TRUE(categories[1].alias.isEmpty());
}

TEST_F(SettingStore, ReadErrorComesBackAndKeepsWhatWasRead)
{
    addSample();
    db().exec("DROP TABLE CAT");
    QStringList files;
    QList<CategoryAliasEntry> categories;
    const StoreResult<> loaded = LoadSettingLists(db(), files, categories);
    EXPECT_EQ(files.size(), 3);
    EXPECT_TRUE(categories.isEmpty());
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error().number, EngineError::Error);
}

TEST_F(SettingStore, DeletesTheTickedFilesAndWritesEveryAlias)
{
    addSample();
    // Deleting every file of "abc" leaves its CAT row and alias; a quote in a
    // file or category name is no special case; an empty alias is stored as
    // empty text and the category shows its own name again.
    SettingChanges changes;
    changes.deletedFiles = {QStringLiteral("a1.txt"), QStringLiteral("a2.txt"),
                            QStringLiteral("it's.txt")};
    changes.aliases = {{QStringLiteral("abc"), QString()},
                       {QStringLiteral("it's"), QStringLiteral("引用符")}};
    ASSERT_TRUE(SaveSettingChanges(workspace(), changes));
    EXPECT_TRUE(messageKeys().isEmpty());
    EXPECT_EQ(catRows(), (QList<CatRow>{{QStringLiteral("abc"), QString()},
                                        {QStringLiteral("it's"), QStringLiteral("引用符")}}));
    EXPECT_EQ(GetCategoryAlias(db(), QStringLiteral("abc")), QStringLiteral("abc"));
    EXPECT_FALSE(workspace().inTransaction());
}

TEST_F(SettingStore, OnlyTheNamedFileGoesAndTheEmptyEntryReachesMessagesWithoutAFile)
{
    addSample();
    addLog(QStringLiteral("abc"), 9, std::nullopt);
    ASSERT_TRUE(DeleteLogFiles(workspace(), {QStringLiteral("a1.txt")}));
    EXPECT_EQ(messageKeys(), (QStringList{QStringLiteral("abc@3"), QStringLiteral("abc@9"),
                                          QStringLiteral("it's@1")}));
    ASSERT_TRUE(DeleteLogFiles(workspace(), {QString()}));
    EXPECT_EQ(messageKeys(), (QStringList{QStringLiteral("abc@3"), QStringLiteral("it's@1")}));
}

TEST_F(SettingStore, StoreErrorRollsBackEveryDeletionAndAliasAndComesBack)
{
    addSample();
    const QStringList before = messageKeys();
    const QList<CatRow> catsBefore = catRows();
    // The deletions and the first alias go through; the second alias is
    // longer than the store takes.
    SettingChanges changes;
    changes.deletedFiles = {QStringLiteral("a1.txt"), QStringLiteral("it's.txt")};
    changes.aliases = {{QStringLiteral("abc"), QStringLiteral("新")},
                       {QStringLiteral("it's"), LongAlias}};
    const StoreResult<> saved = SaveSettingChanges(workspace(), changes);
    EXPECT_EQ(messageKeys(), before);
    EXPECT_EQ(catRows(), catsBefore);
    EXPECT_FALSE(workspace().inTransaction());
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().number, EngineError::ConstraintCheck);
    EXPECT_FALSE(saved.error().description.isEmpty());
}

TEST_F(SettingStore, CommandLineAliasSetsOneRegisteredCategory)
{
    addSample();
    EXPECT_EQ(SetCategoryAlias(workspace(), QStringLiteral("it's"), QStringLiteral("別名")).value(),
              AliasResult::Set);
    EXPECT_EQ(GetCategoryAlias(db(), QStringLiteral("it's")), QStringLiteral("別名"));
    EXPECT_EQ(SetCategoryAlias(workspace(), QStringLiteral("none"), QStringLiteral("x")).value(),
              AliasResult::NoSuchCategory);
    EXPECT_EQ(catRows().size(), 2);
    const StoreResult<AliasResult> tooLong =
        SetCategoryAlias(workspace(), QStringLiteral("abc"), LongAlias);
    ASSERT_FALSE(tooLong);
    EXPECT_EQ(tooLong.error().number, EngineError::ConstraintCheck);
    EXPECT_EQ(GetCategoryAlias(db(), QStringLiteral("abc")), QStringLiteral("エービーシー"));
    EXPECT_FALSE(workspace().inTransaction());
}

// The store's length rule stops counting at a NUL; an alias is counted to
// its end and refused with the rule's own error.
TEST_F(SettingStore, AnAliasWithANulIsCountedToItsEnd)
{
    addSample();
    const QString withNul = QStringLiteral("A") + QChar(0) + QString(1000, u'B');
    const StoreResult<AliasResult> tooLong =
        SetCategoryAlias(workspace(), QStringLiteral("abc"), LongAlias);
    const StoreResult<AliasResult> nulInside =
        SetCategoryAlias(workspace(), QStringLiteral("abc"), withNul);
    ASSERT_FALSE(tooLong);
    ASSERT_FALSE(nulInside);
    EXPECT_EQ(nulInside.error().number, tooLong.error().number);
    EXPECT_EQ(nulInside.error().description, tooLong.error().description);
    EXPECT_EQ(GetCategoryAlias(db(), QStringLiteral("abc")), QStringLiteral("エービーシー"));

    // 255 characters fit, a NUL and characters beyond the basic plane among them.
    const QString full =
        QChar(0) + QString::fromUcs4(U"\U0002000B").repeated(127) + QString(127, u'a');
    EXPECT_EQ(SetCategoryAlias(workspace(), QStringLiteral("abc"), full).value(), AliasResult::Set);
    EXPECT_EQ(GetCategoryAlias(db(), QStringLiteral("abc")), full);
}

} // namespace
