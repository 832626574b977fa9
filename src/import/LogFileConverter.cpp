#include "import/LogFileConverter.h"

#include "core/ProgressHost.h"
#include "import/LocalPath.h"
#include "import/PastLogFormat.h"
#include "import/PastLogReader.h"
#include "import/PathFunctions.h"
#include "store/Database.h"
#include "store/FieldLength.h"
#include "store/StoreError.h"
#include "store/Workspace.h"

#include <QElapsedTimer>
#include <algorithm>
#include <new>

namespace hmr {
namespace {

// One keyed write per message: a new (CAT, LNO) is added, an existing one has
// every other field overwritten.
constexpr const char* UpsertMessageSql =
    "INSERT INTO LOG (CAT, LNO, TITLE, HP, MAIL, USER, DATE, RES, CONTENT, FILE)"
    " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)"
    " ON CONFLICT (CAT, LNO) DO UPDATE SET"
    " TITLE = excluded.TITLE, HP = excluded.HP, MAIL = excluded.MAIL, USER = excluded.USER,"
    " DATE = excluded.DATE, RES = excluded.RES, CONTENT = excluded.CONTENT,"
    " FILE = excluded.FILE";

constexpr qint64 InfoEveryLines = 100;

// Without a turn on every line, the clock is read only every few lines, or
// sooner after long ones.
constexpr int ClockEveryLines = 32;
constexpr qsizetype ClockEveryChars = 64 * 1024;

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

// The most a value may hold. Every value is bound as UTF-16 and kept as
// UTF-8, and the store refuses one whose bytes pass its length limit in
// either form.
struct ValueBounds
{
    explicit ValueBounds(const Database& database)
        : bytes(database.lengthLimit()), units(std::size_t(bytes / 2))
    {}

    qint64 bytes;
    std::size_t units;
};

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

// The lines of one file turned into rows. It lives on the stack of one
// call, so that a call made during a turn of the event loop cannot disturb
// the one it interrupted.
class Conversion
{
public:
    // path: the file's name as text (DecodedPath).
    Conversion(Database& database, const QString& path, const ValueBounds& bounds)
        : m_upsert(database.cachedStatement(UpsertMessageSql)), m_category(CategoryOfLogFile(path)),
          m_fileName(FileNameOf(path)), m_bounds(bounds)
    {}
    Conversion(const Conversion&) = delete;
    Conversion& operator=(const Conversion&) = delete;

    qint64 messages() const { return m_messages; }
    // The rows the file has added so far; a number it gives twice is added
    // once and then overwritten.
    qint64 added() const { return m_added; }

    void handleLine(const QString& text)
    {
        const ClassifiedLine line = ClassifyLine(text);
        switch (line.kind) {
        case LineKind::Separator:
            storeMessage();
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

    void storeMessage()
    {
        // The schema's length rules do not count past a NUL; every character
        // is counted here, field by field in the order the store checks them.
        CheckFieldLength(m_category, "LOG_CAT_LENGTH");
        CheckFieldLength(m_message.title, "LOG_TITLE_LENGTH");
        CheckFieldLength(m_message.homePage, "LOG_HP_LENGTH");
        CheckFieldLength(m_message.mail, "LOG_MAIL_LENGTH");
        CheckFieldLength(m_message.poster, "LOG_USER_LENGTH");
        CheckFieldLength(m_fileName, "LOG_FILE_LENGTH");
        // The texts are bound without a copy; they stay unchanged until the
        // statement has run.
        m_upsert->bindView(1, m_category)
            .bind(2, m_message.number)
            .bindView(3, m_message.title)
            .bindView(4, m_message.homePage)
            .bindView(5, m_message.mail)
            .bindView(6, m_message.poster)
            .bindView(7, QStringView(m_message.date, DateTextLength))
            .bind(8, m_message.replyTo)
            .bindView(9, m_message.content)
            .bindView(10, m_fileName);
        // Whether the row was added is known from the write itself, at no
        // cost that grows with the category.
        const bool added = m_upsert->runUpsert();
        m_upsert->reset();
        ++m_messages;
        if (added)
            ++m_added;
    }

    // Reset when the conversion ends, so that no binding outlives the texts
    // it points to.
    CachedStatement m_upsert;
    const QString m_category;
    const QString m_fileName;
    const ValueBounds m_bounds;
    qint64 m_messages = 0;
    qint64 m_added = 0;
    Message m_message;
    // The UTF-8 size of the content's first m_contentBytesCounted units.
    qint64 m_contentBytes = 0;
    qsizetype m_contentBytesCounted = 0;
};

QString failureText(const StoreError& error, const QString& path, qint64 lineCounter,
                    const QString& line)
{
    return error.description + QStringLiteral("\r\nファイル名：") + path +
           QStringLiteral("\r\n行：") + QString::number(lineCounter) + QStringLiteral("\r\n内容:") +
           line;
}

} // namespace

LogFileConverter::LogFileConverter(Database& database, Workspace& workspace, ProgressHost& host,
                                   int yieldIntervalMs)
    : m_database(database), m_workspace(workspace), m_host(host),
      m_yieldIntervalMs(yieldIntervalMs < 0 ? 0 : yieldIntervalMs)
{}

QString LogFileConverter::WarningOf(qint64 messages, ForeignEncoding encoding)
{
    QStringList parts;
    switch (encoding) {
    case ForeignEncoding::Utf8:
        parts << QStringLiteral("UTF-8 のファイルのようです（シフトJISとして読み込みました）。");
        break;
    case ForeignEncoding::Utf16:
        parts << QStringLiteral("UTF-16 のファイルのようです（シフトJISとして読み込みました）。");
        break;
    case ForeignEncoding::None:
        break;
    }
    if (messages == 0)
        parts << QStringLiteral("メッセージが一つもありません。");
    return parts.join(QString());
}

FileConversion LogFileConverter::convertCounted(const QString& o_LogFile)
{
    BusyPointer busy(m_host);
    // The file is opened by the bytes of its path; the messages, the category
    // and FILE take its name as text.
    const QString shownPath = DecodedPath(o_LogFile);
    const QString prefix = shownPath + QStringLiteral("を変換中");
    qint64 lineCounter = 0;
    QString line; // the last line read
    StoreError error;
    bool outOfMemory = false;
    bool result = false;
    FileImportCounts counts;
    ForeignEncoding encoding = ForeignEncoding::None;
    try {
        // A line that no field could hold fails before more of it is read.
        const ValueBounds bounds(m_database);
        PastLogReader reader(PastLogReader::DefaultChunkBytes, bounds.units);
        Transaction transaction(m_workspace);
        Conversion conversion(m_database, shownPath, bounds);
        reader.open(o_LogFile);

        QElapsedTimer sinceTurn;
        int linesSinceClock = 0;
        qsizetype charsSinceClock = 0;
        for (;;) {
            ++lineCounter;
            if (lineCounter % InfoEveryLines == 0)
                m_host.setInfo(prefix + u'(' + QString::number(lineCounter) + u')');

            bool turn = m_yieldIntervalMs == 0 || lineCounter == 1;
            if (!turn &&
                (++linesSinceClock >= ClockEveryLines || charsSinceClock >= ClockEveryChars)) {
                linesSinceClock = 0;
                charsSinceClock = 0;
                turn = sinceTurn.hasExpired(m_yieldIntervalMs);
            }
            if (turn) {
                m_host.setFileBytesRead(reader.bytesRead());
                m_host.yield();
                if (m_host.abortRequested())
                    throw StoreFailure(ErrorNumber::Aborted,
                                       QStringLiteral("処理は中止されました"));
                sinceTurn.start();
            }

            if (reader.atEnd()) {
                counts.messages = conversion.messages();
                counts.added = conversion.added();
                counts.overwritten = counts.messages - counts.added;
                counts.undecodable = qint64(reader.undecodable());
                transaction.commit();
                result = true;
                break;
            }
            reader.readLine(line);
            if (lineCounter == 1) // the first chunk read: the head is there
                encoding = ForeignEncodingOf(reader.head(),
                                             reader.head().size() >= PastLogReader::HeadBytes);
            charsSinceClock += line.size();
            conversion.handleLine(line);
        }
    } catch (const StoreFailure& failure) {
        error = failure.error();
    } catch (const std::bad_alloc&) {
        // The reader, the message gathered and the transaction are gone with
        // the stack they lived on; the file fails as for any other error.
        outOfMemory = true;
    }
    std::optional<StoreError> failure;
    if (!result) {
        try {
            if (outOfMemory)
                error = ErrorFromSqlite(EngineError::NoMemory, nullptr);
            failure = StoreError(error.number, failureText(error, shownPath, lineCounter, line),
                                 error.detail);
        } catch (const std::bad_alloc&) {
            // The last line itself may be what memory ran out on.
            line = QString();
            error = ErrorFromSqlite(EngineError::NoMemory, nullptr);
            failure = StoreError(error.number, failureText(error, shownPath, lineCounter, line),
                                 error.detail);
        }
    }
    m_host.setInfo(QString());
    if (!result) // nothing of the file stays; what its bytes look like may explain why
        return {false, {.warning = WarningOf(1, encoding)}, std::move(failure)};
    counts.warning = WarningOf(counts.messages, encoding);
    return {true, std::move(counts)};
}

} // namespace hmr
