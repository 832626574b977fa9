#include "cli/ExtractionOutput.h"

#include "browse/ExtractionList.h"
#include "browse/ExtractionRows.h"
#include "forms/ExtractionStatement.h"
#include "store/Database.h"
#include "store/Statement.h"
#include "store/StoreHandles.h"
#include "support/TempStore.h"

#include <QDate>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <unistd.h>

using namespace hmr;

// Each line is the row's six texts as the list shows them, each a field,
// joined by tabs, whatever the fields hold: always six columns.
TEST(ExtractionOutput, LinesAreTheListTextsJoinedByTabs)
{
    ExtractionRows rows;
    rows.append({"pc", 12, "ＰＣの話", "名無し", "2001/02/03 04:05", 0});
    rows.append({"pc", 1234567890, "", "", "", std::nullopt});
    rows.append({"dog", -7, "bad\xff\xe3\x81", "\xc3", "x", 12345678901LL});
    rows.append({"dog", 3, std::string_view("a\0b", 3), "tab", "", -1});
    rows.append({"a\tb", 4, "題\t名\r\n", "名\\無\nし", "\x1b[31m", 1});
    rows.setCategoryText(rows.categoryIndex(0), QStringLiteral("パソコン"));
    for (const cli::FieldTarget target : {cli::FieldTarget::Pipe, cli::FieldTarget::Terminal}) {
        for (std::size_t row = 0; row < rows.size(); ++row) {
            QStringList texts;
            for (int column = 0; column < ExtractionColumnCount; ++column)
                texts << cli::FieldText(rows.text(row, column), target);
            std::string line;
            cli::AppendExtractionLine(rows, row, line, target);
            EXPECT_EQ(line, (texts.join(u'\t') + u'\n').toStdString()) << row;
            EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), ExtractionColumnCount - 1) << row;
        }
    }
    // The row of plain texts is the list's texts as they stand.
    std::string plain;
    cli::AppendExtractionLine(rows, 0, plain);
    EXPECT_EQ(plain, "パソコン\t        12\tＰＣの話\t名無し\t2001/02/03 04:05\t         0\n");
}

namespace {

// What work writes to standard output.
std::string standardOutputOf(const std::function<void()>& work)
{
    std::fflush(stdout);
    std::FILE* file = std::tmpfile();
    const int saved = ::dup(1);
    ::dup2(::fileno(file), 1);
    work();
    std::fflush(stdout);
    ::dup2(saved, 1);
    ::close(saved);
    std::string written;
    std::rewind(file);
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        written.append(buffer, n);
    std::fclose(file);
    return written;
}

} // namespace

// An extraction written as it is read, in parts or in one pass: the same
// lines, the categories' display texts included, as from the rows held in
// memory.
TEST(ExtractionOutput, WrittenLinesAreTheLinesOfTheHeldRows)
{
    test::TempStore store;
    store.open();
    Database& db = *StoreDatabase;
    db.exec("BEGIN");
    // Three categories numbered alike, so that equal numbers keep their order;
    // enough rows to be read in parts and have their lines made in pieces.
    const QString categories[] = {QStringLiteral("pc"), QStringLiteral("dog"),
                                  QStringLiteral("cat")};
    constexpr int PerCategory = 10000;
    for (int n = 0; n < 3 * PerCategory; ++n) {
        Statement& insert = db.cached("INSERT INTO LOG (CAT, LNO, RES, TITLE, USER, DATE, CONTENT)"
                                      " VALUES (?1, ?2, ?3, ?4, 'u', ?6, ?5)");
        insert.bind(1, categories[n / PerCategory])
            .bind(2, n % PerCategory + 1)
            .bind(3, n % 5)
            .bind(4, QStringLiteral("題%1").arg(n))
            .bind(5, n % 4 ? QStringLiteral("ＰＣの話") : QStringLiteral("犬"))
            .bind(6, n % 3 == 0   ? QStringLiteral("2001-02-03 04:05:06")
                     : n % 3 == 1 ? QStringLiteral("2001-03-04 00:00:00")
                                  : QStringLiteral("1899-12-30 00:00:00"))
            .run();
        insert.reset();
    }
    db.exec("INSERT INTO CAT (NAME, ALIAS) VALUES ('pc', 'パソコン')");
    db.exec("COMMIT");

    const QString statement =
        BuildExtractionStatement(QStringLiteral("pc"), ExtractionField::Content);
    ExtractionScanOptions inParts;
    inParts.minimumRows = 1;
    const ExtractionResult held = RunExtraction(db, statement, inParts);
    ASSERT_FALSE(held.error);
    ASSERT_GT(held.rows.size(), 20000u);
    const std::string expected = standardOutputOf([&] { cli::WriteExtractionRows(held.rows); });
    ExtractionScanOptions inOnePass;
    inOnePass.minimumRows = std::numeric_limits<qint64>::max();
    // Small parts, so that there are many of them on every worker.
    ExtractionScanOptions inSmallParts = inParts;
    inSmallParts.scan = {4, 500};
    for (const ExtractionScanOptions& options : {inParts, inSmallParts, inOnePass}) {
        std::optional<StoreError> error;
        const std::string written = standardOutputOf([&] {
            error = cli::WriteExtraction(db, statement, cli::FieldTarget::Pipe, {}, options);
        });
        EXPECT_FALSE(error);
        EXPECT_EQ(written, expected);
    }
    EXPECT_NE(expected.find("パソコン\t"), std::string::npos);

    // A span and the counts per period come out the same either way.
    cli::ExtractionSelection span;
    span.span.since = QDate(2001, 3, 4);
    cli::ExtractionSelection perMonth;
    perMonth.per = CountPeriod::Month;
    for (const cli::ExtractionSelection& selection : {span, perMonth}) {
        const std::string lines = standardOutputOf(
            [&] { cli::WriteExtractionRows(held.rows, cli::FieldTarget::Pipe, selection); });
        for (const ExtractionScanOptions& options : {inSmallParts, inOnePass}) {
            std::optional<StoreError> error;
            EXPECT_EQ(standardOutputOf([&] {
                          error = cli::WriteExtraction(db, statement, cli::FieldTarget::Pipe,
                                                       selection, options);
                      }),
                      lines);
            EXPECT_FALSE(error);
        }
        if (selection.per) {
            EXPECT_EQ(lines, "1899/12\t7500\n2001/02\t7500\n2001/03\t7500\n");
        } else {
            EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 7500);
            EXPECT_EQ(lines.find("2001/02/03"), std::string::npos);
        }
    }
}
