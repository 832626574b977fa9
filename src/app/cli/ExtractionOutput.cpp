#include "cli/ExtractionOutput.h"

#include "browse/ExtractionList.h"
#include "browse/ExtractionRows.h"
#include "cli/CliOutput.h"

#include <QString>
#include <algorithm>
#include <atomic>
#include <charconv>
#include <exception>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace hmr::cli {
namespace {

// The rows whose lines one thread makes at a time.
constexpr std::size_t RowsPerPiece = 8192;
// Room made for each line of a piece at once, more than most take: the text
// is then seldom copied as it grows, and only what is written takes memory.
constexpr std::size_t LineBytes = 256;

// A number as the number columns show it: its decimal text filled up on the
// left with spaces to ten characters; a longer text kept whole.
void appendFixedWidth(std::string& out, qint64 number)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    const std::size_t length = std::size_t(end - digits);
    if (length < 10)
        out.append(10 - length, ' ');
    out.append(digits, length);
}

} // namespace

void AppendExtractionLine(const ExtractionRows& rows, std::size_t row, std::string& out,
                          FieldTarget target)
{
    ExtractionRows::DateText date;
    for (const ExtractionColumnInfo& column : ExtractionColumns) {
        if (column.column > 0)
            out += '\t';
        if (column.text == ColumnText::FixedNumber) {
            if (const std::optional<qint64> value = rows.value(row, column.column))
                appendFixedWidth(out, *value);
        } else {
            AppendField(out, rows.utf8(row, column.column, date), target);
        }
    }
    out += '\n';
}

namespace {

// Writes the lines of count rows, line(i, out) appending the i-th to out.
// The lines of many rows are made in pieces on every processor, then
// written in order; a piece that fails (out of memory) fails the whole.
template <class Line> void writeLines(std::size_t count, const Line& line)
{
    const std::size_t pieces = (count + RowsPerPiece - 1) / RowsPerPiece;
    if (pieces <= 1) {
        std::string buffer;
        for (std::size_t i = 0; i < count; ++i)
            line(i, buffer);
        WriteOutUtf8(buffer);
        return;
    }
    std::vector<std::string> texts(pieces);
    std::atomic<std::size_t> nextPiece{0};
    std::mutex failureMutex;
    std::exception_ptr failure;
    const auto makePieces = [&] {
        try {
            for (std::size_t piece; (piece = nextPiece.fetch_add(1)) < pieces;) {
                const std::size_t last = std::min(count, (piece + 1) * RowsPerPiece);
                texts[piece].reserve((last - piece * RowsPerPiece) * LineBytes);
                for (std::size_t i = piece * RowsPerPiece; i < last; ++i)
                    line(i, texts[piece]);
            }
        } catch (...) {
            nextPiece = pieces;
            const std::lock_guard lock(failureMutex);
            if (!failure)
                failure = std::current_exception();
        }
    };
    std::vector<std::thread> helpers;
    const std::size_t wanted =
        std::min<std::size_t>(pieces, std::max(1u, std::thread::hardware_concurrency())) - 1;
    for (std::size_t i = 0; i < wanted; ++i) {
        try {
            helpers.emplace_back(makePieces);
        } catch (const std::system_error&) {
            break; // the threads already running make the rest
        }
    }
    makePieces();
    for (std::thread& helper : helpers)
        helper.join();
    if (failure)
        std::rethrow_exception(failure);
    for (std::string& text : texts) {
        WriteOutUtf8(text);
        std::string().swap(text);
    }
}

} // namespace

void WritePeriodCounts(const PostCounts& counts)
{
    std::string out;
    const auto line = [&out, &counts](int period, qint64 count) {
        out += PeriodText(counts.period, period).toStdString();
        out += '\t';
        out += std::to_string(count);
        out += '\n';
    };
    if (counts.undated > 0)
        line(counts.period == CountPeriod::Month ? 189912 : 18991230, counts.undated);
    for (const PeriodCount& entry : counts.periods) {
        if (entry.count > 0)
            line(entry.period, entry.count);
    }
    WriteOutUtf8(out);
}

namespace {

// The lines (or the counts) of the rows in the selection's span among count
// rows, at(i) giving the set and the index of the i-th.
template <class At>
void writeSelected(std::size_t count, const At& at, FieldTarget target,
                   const ExtractionSelection& selection)
{
    const auto line = [&at, target](std::size_t i, std::string& out) {
        const auto [rows, row] = at(i);
        AppendExtractionLine(*rows, row, out, target);
    };
    if (selection.span.isOpen() && !selection.per) {
        writeLines(count, line);
        return;
    }
    std::vector<std::size_t> kept;
    PostCounter counter;
    ExtractionRows::DateText buffer;
    for (std::size_t i = 0; i < count; ++i) {
        const auto [rows, row] = at(i);
        const std::string_view date = rows->date(row, buffer);
        if (!selection.span.contains(date))
            continue;
        if (selection.per)
            counter.add(date);
        else
            kept.push_back(i);
    }
    if (selection.per) {
        WritePeriodCounts(counter.counts(selection.per));
        return;
    }
    writeLines(kept.size(), [&](std::size_t i, std::string& out) { line(kept[i], out); });
}

} // namespace

void WriteExtractionRows(const ExtractionRows& rows, FieldTarget target,
                         const ExtractionSelection& selection)
{
    writeSelected(
        rows.size(),
        [&rows](std::size_t i) {
            return std::pair{&rows, i};
        },
        target, selection);
}

namespace {

// Writes the lines of an extraction's parts in order, or counts their rows
// per period; the lines of a part are made on the thread that read it.
class LineWriter : public ExtractionSink
{
public:
    LineWriter(FieldTarget target, const ExtractionSelection& selection)
        : m_target(target), m_selection(selection)
    {}

    void prepare(ExtractionPart& part) override
    {
        if (m_selection.per)
            return;
        part.text.reserve(part.order.size() * PartLineBytes);
        const bool all = m_selection.span.isOpen();
        ExtractionRows::DateText date;
        for (const quint32 row : part.order) {
            if (all || m_selection.span.contains(part.rows.date(row, date)))
                AppendExtractionLine(part.rows, row, part.text, m_target);
        }
    }
    void take(ExtractionPart& part) override
    {
        if (!m_selection.per) {
            WriteOutUtf8(part.text);
            return;
        }
        ExtractionRows::DateText buffer;
        for (const quint32 row : part.order) {
            const std::string_view date = part.rows.date(row, buffer);
            if (m_selection.span.contains(date))
                m_counter.add(date);
        }
    }
    // After the last part: the counts, when they were asked for.
    void finish()
    {
        if (m_selection.per)
            WritePeriodCounts(m_counter.counts(m_selection.per));
    }

private:
    // Room made for the lines of a part at once: most lines are shorter,
    // and only what is written takes memory.
    static constexpr std::size_t PartLineBytes = 128;

    FieldTarget m_target;
    const ExtractionSelection& m_selection;
    PostCounter m_counter;
};

} // namespace

std::optional<StoreError> WriteExtraction(Database& database, const QString& statement,
                                          FieldTarget target, const ExtractionSelection& selection,
                                          const ExtractionScanOptions& options)
{
    LineWriter writer(target, selection);
    const std::optional<StoreError> error = ReadExtraction(database, statement, writer, options);
    writer.finish();
    return error;
}

} // namespace hmr::cli
