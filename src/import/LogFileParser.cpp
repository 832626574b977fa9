#include "import/LogFileParser.h"

#include "import/LocalPath.h"
#include "import/PastLogFormat.h"
#include "import/PastLogReader.h"
#include "import/PathFunctions.h"
#include "store/FieldLength.h"

#include <algorithm>
#include <new>

namespace hmr {
namespace {

// The UTF-8 size of text, the form the store keeps it in.
qint64 utf8Bytes(QStringView text)
{
    qint64 bytes = 0;
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        bytes += unit < 0x80 ? 1 : unit < 0x800 ? 2 : QChar::isSurrogate(unit) ? 2 : 3;
    }
    return bytes;
}

// Appends text in UTF-8; a surrogate without its other half (no decoding of
// the code page gives one) becomes U+FFFD. Runs of ASCII are copied as they
// are.
void appendUtf8(std::string& out, QStringView text)
{
    const char16_t* p = text.utf16();
    const char16_t* const end = p + text.size();
    const std::size_t start = out.size();
    out.resize(start + std::size_t(text.size()) * 3);
    char* o = out.data() + start;
    while (p < end) {
        const char16_t c = *p++;
        if (c < 0x80) {
            *o++ = char(c);
        } else if (c < 0x800) {
            *o++ = char(0xC0 | (c >> 6));
            *o++ = char(0x80 | (c & 0x3F));
        } else if (QChar::isHighSurrogate(c) && p < end && QChar::isLowSurrogate(*p)) {
            const char32_t code = QChar::surrogateToUcs4(c, *p++);
            *o++ = char(0xF0 | (code >> 18));
            *o++ = char(0x80 | ((code >> 12) & 0x3F));
            *o++ = char(0x80 | ((code >> 6) & 0x3F));
            *o++ = char(0x80 | (code & 0x3F));
        } else {
            const char16_t unit = QChar::isSurrogate(c) ? char16_t(0xFFFD) : c;
            *o++ = char(0xE0 | (unit >> 12));
            *o++ = char(0x80 | ((unit >> 6) & 0x3F));
            *o++ = char(0x80 | (unit & 0x3F));
        }
    }
    out.resize(std::size_t(o - out.data()));
}

void assign(QString& field, QStringView value)
{
    field.resize(0); // keeps the storage for the next message
    field.append(value);
}

// The message being gathered from the current block.
struct Message
{
    std::int32_t number = 0;
    QString title;
    QString homePage;
    QString mail;
    QString poster;
    char16_t date[DateTextLength]; // "YYYY-MM-DD HH:MM:SS"
    std::int32_t replyTo = 0;
    QString content;

    Message() { reset(); }

    // Back to the start values; the texts keep their storage for the next
    // message.
    void reset()
    {
        number = 0;
        title.resize(0);
        homePage.resize(0);
        mail.resize(0);
        poster.resize(0);
        std::copy(ZeroDateText.utf16(), ZeroDateText.utf16() + DateTextLength, date);
        replyTo = 0;
        content.resize(0);
    }
};

// The lines of one file turned into messages of batches.
class Parser
{
public:
    // path: the file's name as text (DecodedPath).
    Parser(const QString& path, const ValueBounds& bounds, std::size_t batchMessages)
        : m_category(CategoryOfLogFile(path)), m_fileName(FileNameOf(path)), m_bounds(bounds),
          m_batchMessages(std::max<std::size_t>(batchMessages, 1))
    {}

    // The batch gathered so far; never null.
    std::unique_ptr<ParsedBatch>& batch() { return m_batch; }
    bool batchFull() const
    {
        return m_batch->text.size() >= BatchTextBytes ||
               m_batch->messages.size() >= m_batchMessages;
    }
    std::unique_ptr<ParsedBatch> takeBatch()
    {
        return std::exchange(m_batch, std::make_unique<ParsedBatch>());
    }

    void handleLine(const QString& text, qint64 lineNumber, qint64 bytesRead)
    {
        const ClassifiedLine line = ClassifyLine(text);
        switch (line.kind) {
        case LineKind::Separator:
            storeMessage(lineNumber, bytesRead);
            m_message.reset();
            m_contentBytes = 0;
            m_contentBytesCounted = 0;
            break;
        case LineKind::Body:
            checkContentRoom(text);
            m_message.content.append(text);
            m_message.content.append(u"\r\n");
            break;
        case LineKind::Other:
            checkContentRoom(QStringView());
            m_message.content.append(u"\r\n");
            break;
        case LineKind::Label:
            takeLabel(line);
            break;
        }
    }

private:
    // Fails at once when the content, with text and a line end added, could
    // no longer be stored, so that a block that never ends is not gathered
    // without bound. Its UTF-8 size is counted only once it may matter.
    void checkContentRoom(QStringView text)
    {
        const qsizetype units = m_message.content.size() + text.size() + 2;
        bool tooLong = std::size_t(units) > m_bounds.units;
        if (!tooLong && qint64(units) * 3 > m_bounds.bytes) {
            m_contentBytes += utf8Bytes(QStringView(m_message.content).mid(m_contentBytesCounted));
            m_contentBytesCounted = m_message.content.size();
            tooLong = m_contentBytes + utf8Bytes(text) + 2 > m_bounds.bytes;
        }
        if (tooLong)
            throw StoreFailure(
                ErrorNumber::TooLong,
                QStringLiteral("メッセージの本文が長すぎて格納できません（%1 バイトまで）。")
                    .arg(m_bounds.bytes));
    }

    void takeLabel(const ClassifiedLine& line)
    {
        switch (LabelOf(line.label)) {
        case MessageLabel::Number:
            m_message.number = ReadMessageNumber(line.value);
            break;
        case MessageLabel::Title:
            assign(m_message.title, line.value);
            break;
        case MessageLabel::HomePage:
            assign(m_message.homePage, line.value);
            break;
        case MessageLabel::Mail:
            assign(m_message.mail, line.value);
            break;
        case MessageLabel::Poster:
            assign(m_message.poster, line.value);
            break;
        case MessageLabel::Date:
            ReadPostDate(line.value, m_message.date); // an invalid date leaves it
            break;
        case MessageLabel::ReplyTo:
            if (!line.value.isEmpty())
                m_message.replyTo = ReadReplyNumber(line.value);
            break;
        case MessageLabel::Unknown:
            break;
        }
    }

    static std::uint32_t appendField(std::string& text, const QString& value)
    {
        const std::size_t before = text.size();
        appendUtf8(text, value);
        return std::uint32_t(text.size() - before);
    }

    void storeMessage(qint64 lineNumber, qint64 bytesRead)
    {
        // The schema's length rules do not count past a NUL; every character
        // is counted here, field by field in the order the store checks them.
        CheckFieldLength(m_category, "LOG_CAT_LENGTH");
        CheckFieldLength(m_message.title, "LOG_TITLE_LENGTH");
        CheckFieldLength(m_message.homePage, "LOG_HP_LENGTH");
        CheckFieldLength(m_message.mail, "LOG_MAIL_LENGTH");
        CheckFieldLength(m_message.poster, "LOG_USER_LENGTH");
        CheckFieldLength(m_fileName, "LOG_FILE_LENGTH");
        std::string& text = m_batch->text;
        ParsedMessage& message = m_batch->messages.emplace_back();
        message.offset = text.size();
        message.titleBytes = appendField(text, m_message.title);
        message.homePageBytes = appendField(text, m_message.homePage);
        message.mailBytes = appendField(text, m_message.mail);
        message.posterBytes = appendField(text, m_message.poster);
        for (const char16_t c : m_message.date) // digits, "-", " " and ":" only
            text.push_back(char(c));
        const std::size_t contentStart = text.size();
        appendUtf8(text, m_message.content);
        message.contentBytes = text.size() - contentStart;
        message.number = m_message.number;
        message.replyTo = m_message.replyTo;
        message.line = lineNumber;
        message.bytesRead = bytesRead;
    }

    const QString m_category;
    const QString m_fileName;
    const ValueBounds m_bounds;
    const std::size_t m_batchMessages;
    std::unique_ptr<ParsedBatch> m_batch = std::make_unique<ParsedBatch>();
    Message m_message;
    // The UTF-8 size of the content's first m_contentBytesCounted units.
    qint64 m_contentBytes = 0;
    qsizetype m_contentBytesCounted = 0;
};

} // namespace

ParsedBatch::Texts ParsedBatch::textsOf(const ParsedMessage& message) const
{
    const std::string_view all(text);
    std::size_t at = message.offset;
    const auto next = [&](std::size_t bytes) {
        const std::string_view part = all.substr(at, bytes);
        at += bytes;
        return part;
    };
    Texts texts;
    texts.title = next(message.titleBytes);
    texts.homePage = next(message.homePageBytes);
    texts.mail = next(message.mailBytes);
    texts.poster = next(message.posterBytes);
    texts.date = next(std::size_t(DateTextLength));
    texts.content = next(message.contentBytes);
    return texts;
}

void ParseLogFile(const QString& path, const ValueBounds& bounds,
                  const std::function<bool(std::unique_ptr<ParsedBatch>)>& deliver,
                  std::size_t batchMessages)
{
    ParsedFileEnd end;
    std::unique_ptr<ParsedBatch> last;
    qint64 lineCounter = 0;
    QString line; // the last line read
    try {
        // A line that no field could hold fails before more of it is read.
        PastLogReader reader(PastLogReader::DefaultChunkBytes, bounds.units);
        Parser parser(DecodedPath(path), bounds, batchMessages);
        try {
            reader.open(path);
            for (;;) {
                ++lineCounter;
                if (reader.atEnd())
                    break;
                reader.readLine(line);
                if (lineCounter == 1) // the first chunk read: the head is there
                    end.encoding = ForeignEncodingOf(reader.head(), reader.head().size() >=
                                                                        PastLogReader::HeadBytes);
                parser.handleLine(line, lineCounter, reader.bytesRead());
                if (parser.batchFull()) {
                    std::unique_ptr<ParsedBatch> batch = parser.takeBatch();
                    batch->encoding = end.encoding;
                    if (!deliver(std::move(batch)))
                        return;
                }
            }
        } catch (const StoreFailure& failure) {
            end.error = failure.error();
        } catch (const std::bad_alloc&) {
            end.outOfMemory = true;
        }
        end.undecodable = reader.undecodable();
        end.bytesRead = reader.bytesRead();
        last = parser.takeBatch();
    } catch (const std::bad_alloc&) {
        // Not even the reader or the batch could be had.
        end.outOfMemory = true;
    }
    if (end.outOfMemory) {
        end.error = StoreError();
        last.reset(); // nothing of the file is written: the memory may be needed
    }
    end.line = lineCounter;
    end.text = std::move(line);
    try {
        if (!last)
            last = std::make_unique<ParsedBatch>();
        last->encoding = end.encoding;
        last->end = std::move(end);
    } catch (const std::bad_alloc&) {
        return; // the writer sees the reading stop without an end
    }
    deliver(std::move(last));
}

QString LineOfLogFile(const QString& path, const ValueBounds& bounds, qint64 line)
{
    QString text;
    try {
        PastLogReader reader(PastLogReader::DefaultChunkBytes, bounds.units);
        reader.open(path);
        for (qint64 i = 0; i < line; ++i) {
            if (!reader.readLine(text))
                return QString();
        }
    } catch (const StoreFailure&) {
        return QString();
    } catch (const std::bad_alloc&) {
        return QString();
    }
    return text;
}

} // namespace hmr
