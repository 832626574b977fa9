// hmr-bench-chart [STORE_DIR] [--shot FILE]
//
// The chart of messages over time for a large extraction list: counting the
// list's rows per period (one pass over the dates the rows hold) and
// painting the chart, as Search > 投稿数の推移 does. Without STORE_DIR the
// list is 1,000,000 rows made in memory, posted over twelve years; with it,
// every message of the store in STORE_DIR (its HMR.mdb), read as the list
// reads an extraction. Each step runs seven times and is reported by its
// median. --shot saves the chart as painted, for looking at.

#include "../extract/BenchTiming.h"
#include "browse/ExtractionList.h"
#include "browse/PostCounts.h"
#include "store/Database.h"
#include "store/StoreError.h"
#include "store/StoreHandles.h"
#include "store/StorePath.h"
#include "ui/ExtractionListModel.h"
#include "ui/JapaneseFont.h"
#include "ui/PostChart.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <string>

namespace {

using hmr::bench::Clock;
using hmr::bench::median;
using hmr::bench::ms;

constexpr int Rows = 1000000;
constexpr int Runs = 7;

// Rows posted one after another, about every six minutes and a half, from
// 2000 on; one in a thousand without a date.
hmr::ExtractionRows syntheticRows()
{
    hmr::ExtractionRows rows;
    rows.reserve(Rows, std::size_t(Rows) * 40);
    const QDateTime start(QDate(2000, 1, 1), QTime(0, 0));
    for (int n = 0; n < Rows; ++n) {
        const std::string date = n % 1000 == 999 ? std::string("1899/12/30 00:00")
                                                 : start.addSecs(qint64(n) * 380)
                                                       .toString(QStringLiteral("yyyy/MM/dd HH:mm"))
                                                       .toStdString();
        rows.append({"雑談", n + 1, "題名", "名無し", date, 0});
    }
    return rows;
}

bool storeRows(const QString& folder, hmr::ExtractionRows& rows)
{
    try {
        hmr::OpenStoreHandles(hmr::StorePathIn(folder), hmr::Database::OpenMode::ReadOnly);
    } catch (const hmr::StoreFailure& failure) {
        std::fprintf(stderr, "%s\n", qPrintable(failure.error().description));
        return false;
    }
    hmr::ExtractionResult result = hmr::RunExtraction(
        *hmr::StoreDatabase, QStringLiteral(" SELECT * FROM   LOG ORDER BY LNO"));
    if (result.error) {
        std::fprintf(stderr, "%s\n", qPrintable(result.error->description));
        return false;
    }
    rows = std::move(result.rows);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString shot;
    if (const qsizetype at = args.indexOf(QStringLiteral("--shot"));
        at >= 0 && at + 1 < args.size()) {
        shot = args[at + 1];
        args.remove(at, 2);
    }
    app.setFont(hmr::JapaneseUiFont(app.font()));

    hmr::ExtractionRows rows;
    if (args.isEmpty())
        rows = syntheticRows();
    else if (!storeRows(args[0], rows))
        return 1;
    hmr::ExtractionListModel model;
    model.setRows(std::move(rows));

    hmr::PostChart chart;
    chart.resize(900, 500);
    QImage image(chart.size(), QImage::Format_ARGB32_Premultiplied);
    std::vector<double> counting, painting, total;
    hmr::PostCounts counts;
    for (int run = 0; run < Runs; ++run) {
        const Clock::time_point t0 = Clock::now();
        hmr::PostCounter counter;
        counter.addRows(model.rows(), model.shownRows());
        counts = counter.counts();
        const Clock::time_point t1 = Clock::now();
        chart.setCounts(counts);
        QPainter painter(&image);
        chart.render(&painter);
        painter.end();
        const Clock::time_point t2 = Clock::now();
        counting.push_back(ms(t0, t1));
        painting.push_back(ms(t1, t2));
        total.push_back(ms(t0, t2));
    }
    std::printf("rows %d, %zu bars per %s, %lld undated\n", model.rowCount(), counts.periods.size(),
                counts.period == hmr::CountPeriod::Month ? "month" : "day",
                static_cast<long long>(counts.undated));
    std::printf("count %.1f ms, paint %.1f ms, chart %.1f ms (median of %d)\n", median(counting),
                median(painting), median(total), Runs);
    if (!shot.isEmpty() && !image.save(shot)) {
        std::fprintf(stderr, "cannot save %s\n", qPrintable(shot));
        return 1;
    }
    return 0;
}
