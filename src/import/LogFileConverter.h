#pragma once

#include "import/ForeignEncoding.h"
#include "import/ImportRun.h"
#include "import/LogFileReadAhead.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace hmr {

class Database;
class ProgressHost;
class Workspace;

// Turns one past-log file into message rows of LOG, in one transaction: the
// file goes into the store completely or not at all. Each message block ends
// at a separator line, where the row of (category, number) is added or, when
// it exists, overwritten. The file is read and parsed on another thread
// (LogFileReadAhead) while this one writes; progress follows the lines as
// they are written: the host's Info text every 100 lines, a turn of the
// event loop between lines and the abort request tested right after each
// turn. Every failure and the abort roll the whole file back and come back
// as the conversion's failure, for the caller to show in one critical box.
// The converter shows nothing; between calls it keeps only the files it was
// told it will be asked for (readAhead).
class LogFileConverter
{
public:
    // A turn of the event loop costs about a microsecond and an archive has
    // millions of lines, so the host gets a turn only once this many
    // milliseconds have passed since the last one (and always before the
    // first line); 0 gives a turn before every line.
    static constexpr int DefaultYieldIntervalMs = 10;

    LogFileConverter(Database& database, Workspace& workspace, ProgressHost& host,
                     int yieldIntervalMs = DefaultYieldIntervalMs);
    ~LogFileConverter();
    LogFileConverter(const LogFileConverter&) = delete;
    LogFileConverter& operator=(const LogFileConverter&) = delete;

    void setYieldInterval(int milliseconds)
    {
        m_yieldIntervalMs = milliseconds < 0 ? 0 : milliseconds;
    }
    int yieldInterval() const { return m_yieldIntervalMs; }

    // The files a run will convert, in its order (some may be passed over):
    // they are read and parsed ahead on other threads while earlier ones are
    // written. A file asked for that is not next among them is read on its
    // own.
    void readAhead(const QStringList& files);
    // The same with the workers and limits given (tests use small ones).
    void readAhead(const QStringList& files, int workers, const LogFileReadAhead::Limits& limits);

    // Converts the past-log file o_LogFile (normally a full path, a local
    // path as LocalPath.h carries it: opened by its bytes, shown and stored
    // by its name as text). Committed when the whole file was read and its
    // rows committed; else it failed or was aborted, nothing of it stays in
    // the store, and the failure says why: the error's number, its
    // description followed by the file's name, the line's number and the
    // line ("\r\nファイル名：…\r\n行：…\r\n内容:…"), and the engine's text.
    // With it, what the import report counts of the file: the rows written,
    // added and overwritten (zeros when the file failed), the byte sequences
    // read as U+FFFD anywhere in it, and a warning when it gave no message at
    // all or looks like UTF-8 or UTF-16.
    FileConversion convertCounted(const QString& o_LogFile);

    // The warning of the import report for a file that gave messages
    // messages and whose first bytes look like encoding.
    static QString warningOf(qint64 messages, ForeignEncoding encoding);

private:
    Database& m_database;
    Workspace& m_workspace;
    ProgressHost& m_host;
    int m_yieldIntervalMs;
    std::unique_ptr<LogFileReadAhead> m_readAhead;
    qsizetype m_nextAhead = 0; // the first of its files not yet asked for
};

} // namespace hmr
