#include "import/LogFileConverter.h"

#include "core/ProgressHost.h"
#include "import/LocalPath.h"
#include "import/LogFileParser.h"
#include "import/LogFileReadAhead.h"
#include "import/PastLogFormat.h"
#include "import/PathFunctions.h"
#include "store/Database.h"
#include "store/StoreError.h"
#include "store/Workspace.h"

#include <QElapsedTimer>
#include <new>
#include <optional>
#include <string>
#include <string_view>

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

// The texts of the file's category and name, bound to every message.
struct FileTexts
{
    explicit FileTexts(const QString& path)
        : category(CategoryOfLogFile(path).toUtf8()), fileName(FileNameOf(path).toUtf8())
    {}

    const QByteArray category;
    const QByteArray fileName;
};

std::string_view view(const QByteArray& bytes)
{
    return {bytes.constData(), std::size_t(bytes.size())};
}

// The writing of one file's messages as they come from its reading. The
// line counter walks on with the messages' lines, so that the host gets its
// Info texts and turns at the lines it got them at when each line was read
// right before being written. It lives on the stack of one call, so that a
// call made during a turn of the event loop cannot disturb the one it
// interrupted.
class FileWriter
{
public:
    FileWriter(Database& database, ProgressHost& host, const QString& shownPath,
               int yieldIntervalMs)
        : m_upsert(database.cachedStatement(UpsertMessageSql)), m_texts(shownPath), m_host(host),
          m_prefix(shownPath + QStringLiteral("を変換中")), m_yieldIntervalMs(yieldIntervalMs)
    {}
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    qint64 lineCounter() const { return m_lineCounter; }
    // The line a failure now is shown with: the one being written, or in a
    // turn the last one read before the line about to be read.
    qint64 shownLine() const { return m_writing ? m_lineCounter : m_lineCounter - 1; }
    qint64 messages() const { return m_messages; }
    // The rows the file has added so far; a number it gives twice is added
    // once and then overwritten.
    qint64 added() const { return m_added; }

    // Moves the line counter on to line, as each line was read: the Info
    // text every hundred lines, and a turn of the event loop when one is
    // due, after which an abort throws.
    void walkTo(qint64 line)
    {
        while (m_lineCounter < line) {
            ++m_lineCounter;
            if (m_lineCounter % InfoEveryLines == 0)
                m_host.setInfo(m_prefix + u'(' + QString::number(m_lineCounter) + u')');
            bool turn = m_yieldIntervalMs == 0 || m_lineCounter == 1;
            if (!turn &&
                (++m_linesSinceClock >= ClockEveryLines || m_charsSinceClock >= ClockEveryChars)) {
                m_linesSinceClock = 0;
                m_charsSinceClock = 0;
                turn = m_sinceTurn.hasExpired(m_yieldIntervalMs);
            }
            if (turn)
                takeTurn();
        }
    }

    // A turn while the writer waits for the reading; only with an interval,
    // as without one the turns follow the lines alone.
    void waitingTurn()
    {
        if (m_yieldIntervalMs > 0 && m_sinceTurn.hasExpired(m_yieldIntervalMs)) {
            // An abort now names the line that was about to be read.
            ++m_lineCounter;
            takeTurn();
            --m_lineCounter;
        }
    }

    void write(const ParsedBatch& batch, const ParsedMessage& message)
    {
        walkTo(message.line);
        m_bytesRead = message.bytesRead;
        const ParsedBatch::Texts texts = batch.textsOf(message);
        // The texts are bound without a copy; they stay unchanged until the
        // statement has run.
        m_upsert->bindView(1, view(m_texts.category))
            .bind(2, message.number)
            .bindView(3, texts.title)
            .bindView(4, texts.homePage)
            .bindView(5, texts.mail)
            .bindView(6, texts.poster)
            .bindView(7, texts.date)
            .bind(8, message.replyTo)
            .bindView(9, texts.content)
            .bindView(10, view(m_texts.fileName));
        // Whether the row was added is known from the write itself, at no
        // cost that grows with the category.
        m_writing = true;
        const bool added = m_upsert->runUpsert();
        m_writing = false;
        m_upsert->reset();
        ++m_messages;
        if (added)
            ++m_added;
        m_charsSinceClock += qsizetype(texts.content.size());
    }

    void setBytesRead(qint64 bytes) { m_bytesRead = bytes; }

private:
    void takeTurn()
    {
        m_host.setFileBytesRead(m_bytesRead);
        m_host.yield();
        if (m_host.abortRequested())
            throw StoreFailure(ErrorNumber::Aborted, QStringLiteral("処理は中止されました"));
        m_sinceTurn.start();
    }

    // Reset when the conversion ends, so that no binding outlives the texts
    // it points to.
    CachedStatement m_upsert;
    const FileTexts m_texts;
    ProgressHost& m_host;
    const QString m_prefix;
    const int m_yieldIntervalMs;
    qint64 m_lineCounter = 0;
    bool m_writing = false;
    qint64 m_messages = 0;
    qint64 m_added = 0;
    qint64 m_bytesRead = 0;
    QElapsedTimer m_sinceTurn;
    int m_linesSinceClock = 0;
    qsizetype m_charsSinceClock = 0;
};

// The engine's page cache while a file is written: large enough for the
// pages a file of a past-log archive changes, so that they are written once,
// at the commit, instead of being spilled part way (each spill syncs the
// journal once more and may write a page twice). Back to what it was once the
// file is done; a cache set larger already is kept.
class WriteCache
{
public:
    static constexpr std::int64_t KiB = 32 * 1024;

    explicit WriteCache(Database& database) : m_database(database)
    {
        Statement& query = m_database.cached("PRAGMA cache_size");
        ResetOnExit done(query);
        const std::int64_t before = query.step() ? query.int64(0) : 0;
        // Negative sizes are in KiB, positive ones in pages.
        if (before > 0 || before <= -KiB)
            return;
        m_database.exec(("PRAGMA cache_size = " + std::to_string(-KiB)).c_str());
        m_before = before;
    }
    ~WriteCache()
    {
        if (!m_before)
            return;
        try {
            m_database.exec(("PRAGMA cache_size = " + std::to_string(*m_before)).c_str());
        } catch (const StoreFailure&) {
            // The larger cache stays; nothing depends on its size.
        }
    }
    WriteCache(const WriteCache&) = delete;
    WriteCache& operator=(const WriteCache&) = delete;

private:
    Database& m_database;
    std::optional<std::int64_t> m_before;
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

LogFileConverter::~LogFileConverter() = default;

QString LogFileConverter::warningOf(qint64 messages, ForeignEncoding encoding)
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

void LogFileConverter::readAhead(const QStringList& files)
{
    readAhead(files, LogFileReadAhead::defaultWorkers(), LogFileReadAhead::Limits());
}

void LogFileConverter::readAhead(const QStringList& files, int workers,
                                 const LogFileReadAhead::Limits& limits)
{
    m_readAhead.reset(); // its workers end before the new ones start
    m_readAhead = std::make_unique<LogFileReadAhead>(files, ValueBounds(m_database.lengthLimit()),
                                                     workers, limits);
    m_nextAhead = 0;
}

FileConversion LogFileConverter::convertCounted(const QString& o_LogFile)
{
    BusyPointer busy(m_host);
    // The file is opened by the bytes of its path; the messages, the category
    // and FILE take its name as text.
    const QString shownPath = DecodedPath(o_LogFile);
    qint64 lineCounter = 0;
    // The line the box shows: its text as read, or, when the writer does
    // not hold it, its number, to read it again for the box.
    QString line;
    qint64 lineToRead = 0;
    StoreError error;
    bool outOfMemory = false;
    bool result = false;
    FileImportCounts counts;
    ForeignEncoding encoding = ForeignEncoding::None;
    const ValueBounds bounds(m_database.lengthLimit());
    // The file's reading: one of the run's read ahead, or one of its own.
    std::unique_ptr<LogFileReadAhead> ownReading;
    LogFileReadAhead* reading = nullptr;
    qsizetype index = 0;
    try {
        const WriteCache cache(m_database);
        Transaction transaction(m_workspace);
        if (m_readAhead) {
            index = m_readAhead->files().indexOf(o_LogFile, m_nextAhead);
            if (index >= 0) {
                reading = m_readAhead.get();
                m_nextAhead = index + 1;
            }
        }
        if (!reading) {
            ownReading = std::make_unique<LogFileReadAhead>(QStringList{o_LogFile}, bounds, 1);
            reading = ownReading.get();
            index = 0;
        }
        reading->begin(index);
        FileWriter writer(m_database, m_host, shownPath, m_yieldIntervalMs);
        try {
            for (;;) {
                bool stopped = false;
                const std::unique_ptr<ParsedBatch> batch =
                    reading->next(index, m_yieldIntervalMs > 0 ? m_yieldIntervalMs : -1, stopped);
                if (!batch) {
                    if (stopped) // its last batch could not be made
                        throw std::bad_alloc();
                    writer.waitingTurn();
                    continue;
                }
                for (const ParsedMessage& message : batch->messages) {
                    writer.walkTo(message.line);
                    encoding = batch->encoding; // line 1 has been read
                    writer.write(*batch, message);
                }
                if (!batch->end)
                    continue;
                ParsedFileEnd& end = *batch->end;
                writer.setBytesRead(end.bytesRead);
                writer.walkTo(end.line);
                encoding = end.encoding;
                line = std::move(end.text);
                lineToRead = -1;
                if (end.outOfMemory)
                    throw std::bad_alloc();
                if (end.error)
                    throw StoreFailure(*end.error);
                counts.messages = writer.messages();
                counts.added = writer.added();
                counts.overwritten = counts.messages - counts.added;
                counts.undecodable = qint64(end.undecodable);
                transaction.commit();
                result = true;
                break;
            }
        } catch (...) {
            lineCounter = writer.lineCounter();
            // Failed at a line whose text came with the failure, or at one
            // being written or about to be read.
            if (lineToRead == 0)
                lineToRead = writer.shownLine();
            throw;
        }
    } catch (const StoreFailure& failure) {
        error = failure.error();
    } catch (const std::bad_alloc&) {
        // The reading, the message written and the transaction are gone with
        // the stack they lived on; the file fails as for any other error.
        outOfMemory = true;
    }
    std::optional<StoreError> failure;
    if (reading)
        reading->end(index);
    ownReading.reset();
    if (!result) {
        try {
            if (lineToRead > 0)
                line = LineOfLogFile(o_LogFile, bounds, lineToRead);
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
        return {false, {.warning = warningOf(1, encoding)}, std::move(failure)};
    counts.warning = warningOf(counts.messages, encoding);
    return {true, std::move(counts)};
}

} // namespace hmr
