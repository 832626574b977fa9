#include "cli/CliCommandTable.h"

#include <gtest/gtest.h>

using namespace hmr::cli;

// The usage text is made from the table: each command is found by its name
// and has one entry, in the table's order.
TEST(CliCommandTable, EveryCommandIsFoundAndListedInTheUsage)
{
    const QString usage = CliUsage();
    qsizetype previous = -1;
    for (const CliCommand* command : CliCommands()) {
        const QString name = QString::fromLatin1(command->name);
        EXPECT_EQ(FindCliCommand(name), command) << command->name;
        const QString entry = QStringLiteral("\n  ") + name;
        const qsizetype at = usage.indexOf(entry);
        ASSERT_GE(at, 0) << command->name;
        EXPECT_EQ(usage.indexOf(entry, at + 1), -1) << command->name;
        EXPECT_EQ(usage.at(at + entry.size()), u' ') << command->name;
        EXPECT_GT(at, previous) << command->name;
        previous = at;
    }
    EXPECT_EQ(FindCliCommand(u"nosuch"), nullptr);
    EXPECT_EQ(FindCliCommand(u""), nullptr);
}

// A short form has its description beside it; a form that reaches the
// description's column has it below; later lines of a form stand under its
// first argument.
TEST(CliCommandTable, EntriesLineUpTheirFormsAndDescriptions)
{
    const QString usage = CliUsage();
    for (const char* entry : {
             "\n  where                         the full path of the store file\n",
             "\n  import [--reimport] FILE...   import past-log files, one transaction a file; "
             "one\n                                JSON report line per file on standard output\n",
             "\n  extract [--statement] [--poster NAME] [--title COND | --content COND]\n"
             "          [--since YYYY/MM/DD] [--until YYYY/MM/DD] [--per month|day]\n"
             "                                the extraction list's rows",
         })
        EXPECT_TRUE(usage.contains(QString::fromUtf8(entry))) << entry;
}
