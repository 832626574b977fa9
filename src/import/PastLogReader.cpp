#include "import/PastLogReader.h"

#include "import/LocalPath.h"
#include "store/StoreError.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unistd.h>

namespace hmr {
namespace {

[[noreturn]] void fail(int number, const char* description)
{
    throw StoreFailure(number, QString::fromUtf8(description));
}

[[noreturn]] void failRead()
{
    fail(ErrorNumber::FileIo, "ファイルを読み込めません。");
}

// ICU's own substitute for a single bad byte of this code page is U+001A,
// and an unassigned code gives no U+FFFD either; every undecodable sequence
// becomes U+FFFD here.
void substituteReplacementCharacter(const void* context, UConverterToUnicodeArgs* args, const char*,
                                    int32_t, UConverterCallbackReason reason, UErrorCode* status)
{
    if (reason > UCNV_IRREGULAR)
        return; // reset, close, clone: nothing to write
    static constexpr UChar Replacement = 0xFFFD;
    if (context) // a reader's count of the sequences replaced
        ++*static_cast<std::size_t*>(const_cast<void*>(context));
    *status = U_ZERO_ERROR;
    ucnv_cbToUWriteUChars(args, &Replacement, 1, 0, status);
}

// ICU's table for this code page follows the IBM PC convention for three
// control codes (0x1A gives U+001C, 0x1C gives U+007F, 0x7F gives U+001A);
// the code page itself maps them to themselves. No other byte sequence gives
// these three characters, so they are swapped back after decoding.
bool hasSwappedControls(const char* bytes, std::size_t size)
{
    return std::memchr(bytes, 0x1A, size) || std::memchr(bytes, 0x1C, size) ||
           std::memchr(bytes, 0x7F, size);
}

void restoreControls(char16_t* text, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i) {
        switch (text[i]) {
        case 0x1C:
            text[i] = 0x1A;
            break;
        case 0x7F:
            text[i] = 0x1C;
            break;
        case 0x1A:
            text[i] = 0x7F;
            break;
        default:
            break;
        }
    }
}

// The first CR or LF in text[from, size), or size when there is none. Four
// units are tested at once for any unit below U+000E; only such blocks (line
// ends, tabs, other controls) are looked at one unit at a time.
std::size_t findLineEnd(const char16_t* text, std::size_t from, std::size_t size)
{
    constexpr std::uint64_t Limit = 0x000E000E000E000EULL;
    constexpr std::uint64_t HighBits = 0x8000800080008000ULL;
    std::size_t i = from;
    for (;;) {
        while (i + 4 <= size) {
            std::uint64_t block;
            std::memcpy(&block, text + i, sizeof block);
            if ((block - Limit) & ~block & HighBits)
                break;
            i += 4;
        }
        const std::size_t end = std::min(i + 4, size);
        for (; i < end; ++i) {
            if (text[i] == u'\r' || text[i] == u'\n')
                return i;
        }
        if (i >= size)
            return size;
    }
}

// A converter of the code page that gives U+FFFD for every undecodable
// sequence; null when ICU has none.
UConverter* openWindows31J()
{
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open("windows-31j", &status);
    if (U_SUCCESS(status))
        ucnv_setToUCallBack(converter, substituteReplacementCharacter, nullptr, nullptr, nullptr,
                            &status);
    if (U_FAILURE(status)) {
        ucnv_close(converter);
        return nullptr;
    }
    return converter;
}

} // namespace

PastLogReader::PastLogReader(std::size_t chunkBytes, std::size_t maxLineUnits)
    : m_chunkBytes(chunkBytes ? chunkBytes : 1), m_maxLineUnits(maxLineUnits),
      m_converter(openWindows31J())
{
    m_bytes = std::make_unique_for_overwrite<char[]>(m_chunkBytes);
    if (m_converter) {
        UErrorCode status = U_ZERO_ERROR;
        ucnv_setToUCallBack(m_converter, substituteReplacementCharacter, &m_undecodable, nullptr,
                            nullptr, &status);
    }
}

QString PastLogReader::decode(QByteArrayView bytes)
{
    UConverter* converter = openWindows31J();
    if (!converter)
        return QString::fromLatin1(bytes.data(), bytes.size());
    // One byte never gives more than one unit, the flush one U+FFFD.
    QString text(bytes.size() + 1, Qt::Uninitialized);
    UChar* target = reinterpret_cast<UChar*>(text.data());
    const char* source = bytes.data();
    UErrorCode status = U_ZERO_ERROR;
    ucnv_toUnicode(converter, &target, target + text.size(), &source, source + bytes.size(),
                   nullptr, true, &status);
    ucnv_close(converter);
    text.truncate(target - reinterpret_cast<UChar*>(text.data()));
    if (hasSwappedControls(bytes.data(), std::size_t(bytes.size())))
        restoreControls(reinterpret_cast<char16_t*>(text.data()), std::size_t(text.size()));
    return text;
}

PastLogReader::~PastLogReader()
{
    close();
    ucnv_close(m_converter);
}

void PastLogReader::open(const QString& path)
{
    close();
    m_bytesRead = 0;
    if (!m_converter)
        fail(ErrorNumber::FileIo, "文字コード 932 の変換器を開けません。");
    const QByteArray name = LocalPathBytes(path);
    // Opened without waiting: opening a FIFO for reading would wait for a
    // writer for ever. Only a regular file is read, and it ignores the flag.
    int fd = -1;
    do {
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        switch (errno) {
        case ENOENT:
        case ENOTDIR:
            fail(ErrorNumber::FileNotFound, "ファイルが見つかりません。");
        case EACCES:
        case EPERM:
            fail(ErrorNumber::PermissionDenied, "ファイルにアクセスできません。");
        case EISDIR:
            fail(ErrorNumber::PathNotFile, "フォルダーはファイルとして読み込めません。");
        case ENXIO: // a socket
            fail(ErrorNumber::PathNotFile, "通常のファイルではないため読み込めません。");
        default:
            failRead();
        }
    }
    struct stat info = {};
    const bool known = ::fstat(fd, &info) == 0;
    if (!known || !S_ISREG(info.st_mode)) {
        ::close(fd);
        if (!known)
            failRead();
        if (S_ISDIR(info.st_mode))
            fail(ErrorNumber::PathNotFile, "フォルダーはファイルとして読み込めません。");
        // A FIFO, a socket or a device gives no past-log file.
        fail(ErrorNumber::PathNotFile, "通常のファイルではないため読み込めません。");
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    m_fd = fd;
    ucnv_resetToUnicode(m_converter);
    m_undecodable = 0;
    m_head.clear();
    m_flushed = false;
    m_size = 0;
    m_pos = 0;
}

void PastLogReader::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_flushed = false;
    m_size = 0;
    m_pos = 0;
}

void PastLogReader::reserveText(std::size_t extra)
{
    if (m_size + extra <= m_capacity)
        return;
    // Doubling, but not beyond what the longest line allowed needs.
    const std::size_t most = m_maxLineUnits < Unbounded / 4 ? m_maxLineUnits + 64 : Unbounded;
    const std::size_t capacity = std::max(std::min(m_capacity * 2, most), m_size + extra);
    auto text = std::make_unique_for_overwrite<char16_t[]>(capacity);
    std::copy(m_text.get(), m_text.get() + m_size, text.get());
    m_text = std::move(text);
    m_capacity = capacity;
}

bool PastLogReader::fill()
{
    if (m_fd < 0 || m_flushed)
        return false;
    // Keep only what is not yet returned: the start of a line not yet ended.
    if (m_pos > 0) {
        std::copy(m_text.get() + m_pos, m_text.get() + m_size, m_text.get());
        m_size -= m_pos;
        m_pos = 0;
    }
    // A line not yet ended may grow by no more than one unit past the bound
    // (each byte gives at most one unit), so that it fails before more of it
    // is read.
    std::size_t want = m_chunkBytes;
    if (m_maxLineUnits != Unbounded)
        want = std::min(want, m_size <= m_maxLineUnits ? m_maxLineUnits - m_size + 1 : 1);
    ssize_t got = 0;
    do {
        got = ::read(m_fd, m_bytes.get(), want);
    } while (got < 0 && errno == EINTR);
    if (got < 0)
        failRead();
    m_bytesRead += got;
    const bool last = got == 0;
    if (m_head.size() < HeadBytes)
        m_head.append(m_bytes.get(), std::min<qsizetype>(got, HeadBytes - m_head.size()));

    const char* source = m_bytes.get();
    const char* const sourceLimit = source + got;
    const std::size_t firstNew = m_size;
    // One byte never gives more than one UTF-16 unit; the flush gives at most
    // one U+FFFD for a lead byte left over.
    for (;;) {
        reserveText(std::size_t(sourceLimit - source) + 16);
        UChar* target = reinterpret_cast<UChar*>(m_text.get() + m_size);
        UChar* const targetStart = target;
        UErrorCode status = U_ZERO_ERROR;
        ucnv_toUnicode(m_converter, &target, reinterpret_cast<UChar*>(m_text.get() + m_capacity),
                       &source, sourceLimit, nullptr, last, &status);
        m_size += std::size_t(target - targetStart);
        if (status == U_BUFFER_OVERFLOW_ERROR)
            continue;
        if (U_FAILURE(status))
            fail(ErrorNumber::FileIo, "ファイルの文字コードを変換できません。");
        break;
    }
    if (hasSwappedControls(m_bytes.get(), std::size_t(got)))
        restoreControls(m_text.get() + firstNew, m_size - firstNew);
    if (last)
        m_flushed = true;
    return true;
}

bool PastLogReader::atEnd()
{
    while (m_pos == m_size) {
        if (!fill())
            return true;
    }
    return false;
}

void PastLogReader::takeLine(QString& line, std::size_t end) const
{
    const std::size_t length = end - m_pos;
    line.resize(qsizetype(length));
    if (length > 0)
        std::memcpy(static_cast<void*>(line.data()), m_text.get() + m_pos,
                    length * sizeof(char16_t));
}

void PastLogReader::checkLineLength(std::size_t length) const
{
    if (length > m_maxLineUnits)
        throw StoreFailure(ErrorNumber::TooLong,
                           QStringLiteral("行が長すぎて読み込めません（1 行 %1 文字まで）。")
                               .arg(qulonglong(m_maxLineUnits)));
}

bool PastLogReader::readLine(QString& line)
{
    if (atEnd())
        return false;
    std::size_t scan = m_pos; // everything before scan holds no line end
    for (;;) {
        const char16_t* const text = m_text.get();
        const std::size_t size = m_size;
        const std::size_t end = findLineEnd(text, scan, size);
        checkLineLength(end - m_pos);
        if (end < size) {
            if (text[end] == u'\r' && end + 1 == size && !m_flushed) {
                // A LF may follow in the next chunk: look again once it is read.
                const std::size_t offset = end - m_pos;
                fill();
                scan = m_pos + offset;
                continue;
            }
            takeLine(line, end);
            std::size_t next = end + 1;
            if (text[end] == u'\r' && next < size && text[next] == u'\n')
                ++next;
            m_pos = next;
            return true;
        }
        if (m_flushed) {
            takeLine(line, size);
            m_pos = size;
            return true;
        }
        const std::size_t offset = size - m_pos;
        fill();
        scan = m_pos + offset;
    }
}

} // namespace hmr
