#pragma once

#include "import/ForeignEncoding.h"
#include "store/StoreError.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hmr {

// The limits a past-log file is read under: the store's length limit in
// bytes of UTF-8 for any value, and half as many UTF-16 units, the form the
// text is read in, for any line and any content.
struct ValueBounds
{
    explicit ValueBounds(qint64 limitBytes) : bytes(limitBytes), units(std::size_t(limitBytes / 2))
    {}

    qint64 bytes;
    std::size_t units;
};

// One message of a file, ready to be written: its texts lie one after the
// other in the batch's text from offset on, in UTF-8 (title, home page,
// mail, poster, the 19 characters of the date, content).
struct ParsedMessage
{
    std::size_t offset = 0;
    std::uint32_t titleBytes = 0;
    std::uint32_t homePageBytes = 0;
    std::uint32_t mailBytes = 0;
    std::uint32_t posterBytes = 0;
    std::size_t contentBytes = 0;
    std::int32_t number = 0;
    std::int32_t replyTo = 0;
    // The separator line that ended the message, counted from 1.
    qint64 line = 0;
    // The bytes of the file read when it ended, for the progress display.
    qint64 bytesRead = 0;
};

// How the reading of a file ended: at its end (line is one past the last
// line, text the last line read), or with error at line, text the last line
// read before it failed (the line itself for a failure of its content).
struct ParsedFileEnd
{
    std::optional<StoreError> error; // none: the whole file was read
    bool outOfMemory = false;        // the error is the engine's out-of-memory one
    qint64 line = 0;
    QString text;
    std::size_t undecodable = 0;
    ForeignEncoding encoding = ForeignEncoding::None;
    qint64 bytesRead = 0;
};

// Messages of one file in their order, a part at a time; the file's last
// batch carries how its reading ended.
struct ParsedBatch
{
    std::string text;
    std::vector<ParsedMessage> messages;
    // What the file's first bytes look like, once its first line was read.
    ForeignEncoding encoding = ForeignEncoding::None;
    std::optional<ParsedFileEnd> end;

    // The texts of a message.
    struct Texts
    {
        std::string_view title, homePage, mail, poster, date, content;
    };
    Texts textsOf(const ParsedMessage& message) const;
};

// Reads the past-log file path (a local path, LocalPath.h) and splits it
// into messages by the reading rules of PastLogFormat.h, on any thread: no
// store and no window is touched. Each batch goes to deliver as soon as it
// is full, the last one (with its end) when the file has been read or has
// failed; deliver returns false when no more is wanted, and the reading then
// stops. Field lengths are checked as the store checks them (FieldLength.h),
// failing the file at the message's separator line.
// A batch is handed on once its texts pass BatchTextBytes or once it holds
// batchMessages messages: large enough that handing it on costs nothing
// next to its writing, small enough that a few of them bound what is read
// ahead.
constexpr std::size_t BatchTextBytes = 1024 * 1024;
constexpr std::size_t DefaultBatchMessages = 8192;
void ParseLogFile(const QString& path, const ValueBounds& bounds,
                  const std::function<bool(std::unique_ptr<ParsedBatch>)>& deliver,
                  std::size_t batchMessages = DefaultBatchMessages);

// The text of line number line (from 1) of the file, read as ParseLogFile
// reads it; empty when the file no longer gives it. For the failure box of
// a line whose text the writer does not hold.
QString LineOfLogFile(const QString& path, const ValueBounds& bounds, qint64 line);

} // namespace hmr
