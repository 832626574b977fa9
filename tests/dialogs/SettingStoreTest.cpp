#include "dialogs/SettingStore.h"

#include "SettingStoreFixture.h"
#include "store/CategoryRegistry.h"
#include "store/StoreError.h"

using namespace hmr;

namespace {

// Adds nothing to the fixture; it gives the tests their suite name.
class SettingStore : public test::SettingStoreFixture
{
};

// Too long for the store to accept as an alias, which gives two tests a write that fails with a
// real store error.
const QString LongAlias(256, u'長');

TEST_F(SettingStore, ListsFilesInJapaneseOrderAndCategoriesWithTheirAliases)
{
    // Added out of order and with a.txt twice, so five messages must come back as four sorted
    // entries.
    addLog(QStringLiteral("x"), 1, QStringLiteral("c.txt"));
    addLog(QStringLiteral("x"), 2, QStringLiteral("B.txt"));
    addLog(QStringLiteral("x"), 3, QStringLiteral("a.txt"));
    addLog(QStringLiteral("x"), 4, QStringLiteral("a.txt"));
    addLog(QStringLiteral("x"), 5, std::nullopt);
    addCat(QStringLiteral("x"), QStringLiteral("エックス"));
    addCat(QStringLiteral("y"), std::nullopt);

    QStringList files;
    QList<CategoryAliasEntry> categories;
    ASSERT_TRUE(LoadSettingLists(db(), files, categories, boxes));
    // Each file once; not the binary order, which would put "B" first; a
    // message without a file name as the empty entry.
    EXPECT_EQ(files, (QStringList{QString(), QStringLiteral("a.txt"), QStringLiteral("B.txt"),
                                  QStringLiteral("c.txt")}));
    ASSERT_EQ(categories.size(), 2);
    EXPECT_EQ(categories[0].name, QStringLiteral("x"));
    EXPECT_EQ(categories[0].alias, QStringLiteral("エックス"));
    EXPECT_EQ(categories[1].name, QStringLiteral("y"));
    // The list leaves a missing alias empty and does not put the category's name in its place.
    EXPECT_TRUE(categories[1].alias.isEmpty());
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(SettingStore, ReadErrorShowsTheBoxAndKeepsWhatWasRead)
{
    addSample();
    // Without CAT the files can still be read but the categories cannot, so the call fails
    // halfway. The three files already read, a1.txt, a2.txt and it's.txt, stay in the caller's
    // list.
    db().exec("DROP TABLE CAT");
    QStringList files;
    QList<CategoryAliasEntry> categories;
    EXPECT_FALSE(LoadSettingLists(db(), files, categories, boxes));
    EXPECT_EQ(files.size(), 3);
    EXPECT_TRUE(categories.isEmpty());
    ASSERT_EQ(boxes.shown().size(), 1);
    // The box's title is the engine's error number as text.
    EXPECT_EQ(boxes.shown().first().title, QString::number(EngineError::Error));
    EXPECT_EQ(boxes.shown().first().icon, MessageIcon::Critical);
}

TEST_F(SettingStore, DeletesTheTickedFilesAndWritesEveryAlias)
{
    addSample();
    // Deleting every file of "abc" leaves its CAT row and alias; a quote in a
    // file or category name is no special case; an empty alias is stored as
    // empty text and the category shows its own name again.
    SettingChanges changes;
    // These three names cover all four sample messages, because a1.txt belongs to two of them.
    changes.deletedFiles = {QStringLiteral("a1.txt"), QStringLiteral("a2.txt"),
                            QStringLiteral("it's.txt")};
    changes.aliases = {{QStringLiteral("abc"), QString()},
                       {QStringLiteral("it's"), QStringLiteral("引用符")}};
    ASSERT_TRUE(SaveSettingChanges(workspace(), changes, boxes));
    EXPECT_TRUE(messageKeys().isEmpty());
    EXPECT_EQ(catRows(), (QList<CatRow>{{QStringLiteral("abc"), QString()},
                                        {QStringLiteral("it's"), QStringLiteral("引用符")}}));
    // With an empty alias stored, the lookup falls back to the category's name.
    EXPECT_EQ(GetCategoryAlias(db(), QStringLiteral("abc")), QStringLiteral("abc"));
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_FALSE(workspace().inTransaction());
}

TEST_F(SettingStore, OnlyTheNamedFileGoesAndTheEmptyEntryReachesMessagesWithoutAFile)
{
    addSample();
    addLog(QStringLiteral("abc"), 9, std::nullopt);
    // Messages 1 and 2 of "abc" share a1.txt and go together; message 9, which has no file, must
    // stay.
    ASSERT_TRUE(DeleteLogFiles(workspace(), {QStringLiteral("a1.txt")}, boxes));
    EXPECT_EQ(messageKeys(), (QStringList{QStringLiteral("abc@3"), QStringLiteral("abc@9"),
                                          QStringLiteral("it's@1")}));
    // The empty entry stands for a NULL file name. In SQL a comparison with = is never true for
    // NULL, so this entry has to be matched differently from a real name.
    ASSERT_TRUE(DeleteLogFiles(workspace(), {QString()}, boxes));
    EXPECT_EQ(messageKeys(), (QStringList{QStringLiteral("abc@3"), QStringLiteral("it's@1")}));
}

TEST_F(SettingStore, StoreErrorRollsBackEveryDeletionAndAliasAndShowsTheBox)
{
    addSample();
    // Taken before the save, since a rollback must bring back exactly these rows. Without it the
    // deletions would leave only abc@3, and "abc" would carry its new alias.
    const QStringList before = messageKeys();
    const QList<CatRow> catsBefore = catRows();
    // The deletions and the first alias go through; the second alias is
    // longer than the store takes.
    SettingChanges changes;
    changes.deletedFiles = {QStringLiteral("a1.txt"), QStringLiteral("it's.txt")};
    changes.aliases = {{QStringLiteral("abc"), QStringLiteral("新")},
                       {QStringLiteral("it's"), LongAlias}};
    EXPECT_FALSE(SaveSettingChanges(workspace(), changes, boxes));
    EXPECT_EQ(messageKeys(), before);
    EXPECT_EQ(catRows(), catsBefore);
    EXPECT_FALSE(workspace().inTransaction());
    // One failure gives one box, however many changes were undone.
    ASSERT_EQ(boxes.shown().size(), 1);
    const auto& box = boxes.shown().first();
    EXPECT_EQ(box.title, QString::number(EngineError::ConstraintCheck));
    EXPECT_EQ(box.icon, MessageIcon::Critical);
    EXPECT_EQ(box.buttons, MessageButtons::Ok);
    EXPECT_FALSE(box.text.isEmpty());
}

TEST_F(SettingStore, CommandLineAliasSetsOneRegisteredCategory)
{
    addSample();
    EXPECT_EQ(SetCategoryAlias(workspace(), QStringLiteral("it's"), QStringLiteral("別名"), boxes),
              AliasResult::Set);
    EXPECT_EQ(GetCategoryAlias(db(), QStringLiteral("it's")), QStringLiteral("別名"));
    // An unregistered name is reported by the result alone: no CAT row is added, so two remain,
    // and no box is shown.
    EXPECT_EQ(SetCategoryAlias(workspace(), QStringLiteral("none"), QStringLiteral("x"), boxes),
              AliasResult::NoSuchCategory);
    EXPECT_EQ(catRows().size(), 2);
    EXPECT_EQ(SetCategoryAlias(workspace(), QStringLiteral("abc"), LongAlias, boxes),
              AliasResult::Failed);
    // The refused write leaves the earlier alias in place.
    EXPECT_EQ(GetCategoryAlias(db(), QStringLiteral("abc")), QStringLiteral("エービーシー"));
    // Of the three calls, only the failed one showed a box.
    EXPECT_EQ(boxes.shown().size(), 1);
    EXPECT_FALSE(workspace().inTransaction());
}

// The store's length rule stops counting at a NUL; an alias is counted to
// its end and refused with the rule's own error.
TEST_F(SettingStore, AnAliasWithANulIsCountedToItsEnd)
{
    addSample();
    const QString withNul = QStringLiteral("A") + QChar(0) + QString(1000, u'B');
    EXPECT_EQ(SetCategoryAlias(workspace(), QStringLiteral("abc"), LongAlias, boxes),
              AliasResult::Failed);
    EXPECT_EQ(SetCategoryAlias(workspace(), QStringLiteral("abc"), withNul, boxes),
              AliasResult::Failed);
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_EQ(boxes.shown()[1].title, boxes.shown()[0].title);
    EXPECT_EQ(boxes.shown()[1].text, boxes.shown()[0].text);
    EXPECT_EQ(GetCategoryAlias(db(), QStringLiteral("abc")), QStringLiteral("エービーシー"));

    // 255 characters fit, a NUL and characters beyond the basic plane among them.
    const QString full =
        QChar(0) + QString::fromUcs4(U"\U0002000B").repeated(127) + QString(127, u'a');
    EXPECT_EQ(SetCategoryAlias(workspace(), QStringLiteral("abc"), full, boxes), AliasResult::Set);
    EXPECT_EQ(GetCategoryAlias(db(), QStringLiteral("abc")), full);
}

} // namespace
