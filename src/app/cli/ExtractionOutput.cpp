#include "cli/ExtractionOutput.h"

#include "browse/ExtractionList.h"
#include "browse/ExtractionRows.h"
#include "cli/CliOutput.h"
#include "store/Utf8.h"

#include <QString>
#include <algorithm>
#include <atomic>
#include <charconv>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

namespace hmr::cli {
namespace {

// Written once the buffer holds this much.
constexpr std::size_t WriteBytes = std::size_t(1) << 20;
// The rows whose lines one thread makes at a time.
constexpr std::size_t RowsPerPiece = 8192;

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

// A stored text as the list shows it: what is not valid UTF-8 is read the
// way a QString reads it.
void appendText(std::string& out, std::string_view text)
{
    if (utf8::IsValid(text)) {
        out += text;
        return;
    }
    out += QString::fromUtf8(text.data(), qsizetype(text.size())).toStdString();
}

} // namespace

void AppendExtractionLine(const ExtractionRows& rows, std::size_t row, std::string& out)
{
    appendText(out, rows.utf8(row, CategoryColumn));
    out += '\t';
    appendFixedWidth(out, rows.number(row));
    out += '\t';
    appendText(out, rows.utf8(row, TitleColumn));
    out += '\t';
    appendText(out, rows.utf8(row, UserColumn));
    out += '\t';
    appendText(out, rows.utf8(row, DateColumn));
    out += '\t';
    if (const std::optional<qint64> res = rows.res(row))
        appendFixedWidth(out, *res);
    out += '\n';
}

void WriteExtractionRows(const ExtractionRows& rows)
{
    // The lines of many rows are made in pieces on every processor, then
    // written in order.
    const std::size_t pieces = (rows.size() + RowsPerPiece - 1) / RowsPerPiece;
    if (pieces <= 1) {
        std::string buffer;
        for (std::size_t row = 0; row < rows.size(); ++row)
            AppendExtractionLine(rows, row, buffer);
        WriteOutUtf8(buffer);
        return;
    }
    std::vector<std::string> texts(pieces);
    std::atomic<std::size_t> nextPiece{0};
    const auto makePieces = [&] {
        for (std::size_t piece; (piece = nextPiece.fetch_add(1)) < pieces;) {
            const std::size_t last = std::min(rows.size(), (piece + 1) * RowsPerPiece);
            for (std::size_t row = piece * RowsPerPiece; row < last; ++row)
                AppendExtractionLine(rows, row, texts[piece]);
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
    for (std::string& text : texts) {
        WriteOutUtf8(text);
        std::string().swap(text);
    }
}

std::optional<StoreError> WriteStreamedExtraction(Database& database, const QString& statement)
{
    std::string buffer;
    buffer.reserve(WriteBytes + 4096);
    const std::optional<StoreError> error =
        StreamExtraction(database, statement, [&buffer](const ExtractionRows& rows) {
            AppendExtractionLine(rows, 0, buffer);
            if (buffer.size() >= WriteBytes) {
                WriteOutUtf8(buffer);
                buffer.clear();
            }
        });
    WriteOutUtf8(buffer);
    return error;
}

} // namespace hmr::cli
