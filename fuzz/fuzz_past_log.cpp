// Feeds arbitrary bytes to the past-log converter as the contents of one file
// and checks that the file went into the store whole or not at all. The same
// file is also read with small chunks, which must give the lines that one
// large chunk gives.

#include "core/ProgressHost.h"
#include "import/LogFileConverter.h"
#include "import/PastLogReader.h"
#include "store/Database.h"
#include "store/Statement.h"
#include "store/StoreError.h"
#include "store/StoreSchema.h"
#include "store/Workspace.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace {

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "fuzz_past_log: %s\n", what);
    std::abort();
}

hmr::Database& store()
{
    // Opened on the first call and kept for later runs, so the tables are created only once.
    static const std::unique_ptr<hmr::Database> database = [] {
        auto db = hmr::Database::open(QStringLiteral(":memory:"),
                                      hmr::Database::OpenMode::CreateIfMissing);
        hmr::CreateLogTable(*db);
        hmr::CreateCategoryTable(*db);
        return db;
    }();
    return *database;
}

// One file reused by every run; its name gives the category "fuzz".
const QString& logPath()
{
    static const QString path = [] {
        // The process id in the folder name keeps fuzzers running side by side from overwriting
        // each other's file.
        const QString dir =
            QDir::tempPath() + QStringLiteral("/hmr-fuzz-") + QString::number(::getpid());
        QDir().mkpath(dir);
        return dir + QStringLiteral("/fuzz_0001.txt");
    }();
    return path;
}

// Truncating drops the tail of a longer earlier input. The file is closed on return, so the bytes
// are written out before the converter opens it.
void writeFile(const QString& path, const std::uint8_t* data, std::size_t size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        fail("cannot write the input file");
    if (size > 0 && file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
        fail("cannot write the input file");
}

QStringList readLines(const QString& path, std::size_t chunkBytes)
{
    hmr::PastLogReader reader(chunkBytes);
    reader.open(path);
    QStringList lines;
    QString line;
    while (reader.readLine(line))
        lines << line;
    if (!reader.atEnd())
        fail("reader not at its end after the last line");
    return lines;
}

// Relies on LOG being empty before the conversion: after a failed one, any row counts as left
// behind.
void checkStore(bool committed)
{
    hmr::Database& db = store();
    hmr::Statement count = db.prepare(QStringLiteral("SELECT count(*) FROM LOG"));
    if (!count.step())
        fail("count gave no row");
    const std::int64_t rows = count.int64(0);
    if (!committed) {
        if (rows != 0)
            fail("a failed conversion left rows behind");
        return;
    }
    hmr::Statement all = db.prepare(QStringLiteral(
        "SELECT CAT, LNO, TITLE, HP, MAIL, USER, DATE, RES, CONTENT, FILE FROM LOG"));
    std::int64_t seen = 0;
    while (all.step()) {
        ++seen;
        if (all.isNull(0) || all.text(0).isEmpty())
            fail("a row with an empty category");
        // CAT, TITLE, HP, MAIL, USER and FILE; CONTENT has no limit here. A character outside the
        // BMP is two QChars but counts once in UCS-4.
        for (const int column : {0, 2, 3, 4, 5, 9}) {
            // The store's own measure: characters (code points).
            if (all.text(column).toUcs4().size() > 255)
                fail("a text field longer than 255 characters");
        }
        // Ten characters of date, a space and eight of time make 19; only the length is checked.
        if (all.text(6).size() != 19)
            fail("a date that is not YYYY-MM-DD HH:MM:SS");
        // Read as 64 bits, so that a value too large for 32 is seen rather than cut down.
        const std::int64_t lno = all.int64(1);
        const std::int64_t res = all.int64(7);
        if (lno < INT32_MIN || lno > INT32_MAX || res < INT32_MIN || res > INT32_MAX)
            fail("a number outside 32 bits");
    }
    if (seen != rows)
        fail("rows counted and rows read differ");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString& path = logPath();
    writeFile(path, data, size);

    hmr::Database& db = store();
    hmr::Workspace workspace(db);
    hmr::ProgressHost host;
    hmr::LogFileConverter converter(db, workspace, host);
    const hmr::FileConversion conversion = converter.convertCounted(path);
    const bool committed = conversion.committed;
    if (workspace.inTransaction())
        fail("the conversion left its transaction open");
    if (committed == conversion.failure.has_value())
        fail("a failure for a committed file, or none for a failed one");
    checkStore(committed);
    db.exec("DELETE FROM LOG");

    // Chunk boundaries inside a line end or a double-byte character change
    // nothing.
    const std::size_t chunk = size == 0 ? 1 : 1 + data[0] % 7;
    if (readLines(path, chunk) != readLines(path, hmr::PastLogReader::DefaultChunkBytes))
        fail("small chunks give other lines than one large chunk");
    return 0;
}
