#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstddef>
#include <limits>
#include <memory>

struct UConverter;

namespace hmr {

// Reads a past-log file line by line: bytes in code page 932 (Windows-31J)
// are decoded to UTF-16 as they are read, in chunks, so that memory stays
// bounded by the longest line. Lines end at CR LF, at CR alone and at LF
// alone; the last line need not end. Every invalid or truncated byte sequence
// becomes U+FFFD and NUL bytes are kept, so that no text is lost silently.
// A line longer than the bound given fails as soon as the bound is passed,
// before more of it is read, so that neither a huge line nor an endless
// source without line ends (a device, a pipe) is held in memory.
// Every failure throws StoreFailure with one of the program's own numbers.
class PastLogReader
{
public:
    static constexpr std::size_t DefaultChunkBytes = 256 * 1024;
    static constexpr std::size_t Unbounded = std::numeric_limits<std::size_t>::max();

    // maxLineUnits: the most UTF-16 units a line may have.
    explicit PastLogReader(std::size_t chunkBytes = DefaultChunkBytes,
                           std::size_t maxLineUnits = Unbounded);
    ~PastLogReader();
    PastLogReader(const PastLogReader&) = delete;
    PastLogReader& operator=(const PastLogReader&) = delete;

    // Opens the file for reading: ErrorNumber::FileNotFound when it is not
    // there, PermissionDenied when it may not be read, PathNotFile when the
    // path names a directory, a FIFO, a socket or a device (found without
    // waiting on it), FileIo otherwise. The path is a local path as
    // LocalPath.h carries it: it is opened by the bytes it stands for.
    void open(const QString& path);
    void close();
    bool isOpen() const { return m_fd >= 0; }

    // True when no line is left. May read ahead; a read error throws
    // StoreFailure ErrorNumber::FileIo.
    bool atEnd();

    // The next line without its line end, into line (its storage is reused);
    // false when no line is left. A line longer than the bound throws
    // StoreFailure ErrorNumber::TooLong and leaves line as it was.
    bool readLine(QString& line);

    // The bytes read from the file so far (ahead of the lines returned by
    // at most one chunk), for a progress display.
    qint64 bytesRead() const { return m_bytesRead; }

    // The invalid or truncated byte sequences of the file read so far that
    // became U+FFFD.
    std::size_t undecodable() const { return m_undecodable; }
    // The file's first bytes (up to HeadBytes) read so far, as they are.
    static constexpr qsizetype HeadBytes = 64 * 1024;
    QByteArrayView head() const { return m_head; }

    // Bytes of the code page decoded as a whole file would be, for short
    // texts such as file names.
    static QString decode(QByteArrayView bytes);

private:
    // Reads and decodes the next chunk onto the decoded text; false when the
    // file was read to its end and the converter flushed.
    bool fill();
    // Copies the decoded text from m_pos up to end into line.
    void takeLine(QString& line, std::size_t end) const;
    // Makes room for at least extra more units after m_size.
    void reserveText(std::size_t extra);

    // Fails with TooLong when the line from m_pos on, not yet ended, has
    // passed the bound.
    void checkLineLength(std::size_t length) const;

    std::size_t m_chunkBytes;
    std::size_t m_maxLineUnits;
    int m_fd = -1;
    qint64 m_bytesRead = 0;
    UConverter* m_converter = nullptr;
    bool m_flushed = false;
    std::size_t m_undecodable = 0;
    QByteArray m_head;

    std::unique_ptr<char[]> m_bytes;
    // Decoded text, m_size units of m_capacity; from m_pos on not yet returned.
    std::unique_ptr<char16_t[]> m_text;
    std::size_t m_capacity = 0;
    std::size_t m_size = 0;
    std::size_t m_pos = 0;
};

} // namespace hmr
