// hmr-bench-import-floor ARCHIVE_DIR STORE_PATH
//
// The least an import of a past-log archive can cost on this machine: each
// file is read and decoded from code page 932 to UTF-16 with ICU, then its
// rows go into a new store of the program's schema through one prepared
// INSERT in one transaction per file. Splitting the text into rows happens
// outside the timed parts, and nothing is looked up before it is written, so
// a real importer, which must do both, cannot be faster than the sum printed
// here.

#include "ArchiveFiles.h"
#include "PastLogBlocks.h"
#include "store/Database.h"
#include "store/Statement.h"
#include "store/StoreError.h"
#include "store/StoreSchema.h"
#include "store/Workspace.h"

#include <QString>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// The parameter numbers are the indexes used by the bind calls in run, so a change to the column
// order has to be made in both places.
constexpr const char* InsertMessageSql =
    "INSERT INTO LOG (CAT, LNO, TITLE, HP, MAIL, USER, DATE, RES, CONTENT, FILE)"
    " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)";
constexpr const char* InsertCategorySql = "INSERT OR IGNORE INTO CAT (NAME) VALUES (?1)";

// Seconds summed over all files. The printed total is decode plus insert, and parse is shown
// beside it only for information.
struct Timings
{
    double decode = 0; // reading the file and decoding it
    double parse = 0;  // splitting into rows: not part of the floor
    double insert = 0; // binding, stepping and committing
};

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

QStringView view(std::u16string_view text)
{
    return QStringView(text.data(), qsizetype(text.size()));
}

int run(const fs::path& archive, const fs::path& storePath)
{
    const auto files = hmr::bench::archiveFiles(archive);
    if (files.empty())
        throw std::runtime_error("no .txt files in " + archive.string());
    if (fs::exists(storePath))
        throw std::runtime_error(storePath.string() + " exists; the floor needs a new store");

    auto database = hmr::Database::open(QString::fromStdString(storePath.string()),
                                        hmr::Database::OpenMode::CreateIfMissing);
    hmr::Workspace workspace(*database);
    {
        hmr::Transaction transaction(workspace);
        hmr::CreateLogTable(*database);
        hmr::CreateCategoryTable(*database);
        transaction.commit();
    }
    hmr::CachedStatement insertMessage = database->cachedStatement(InsertMessageSql);

    hmr::bench::Cp932Decoder decoder;
    Timings timings;
    std::string bytes;
    std::u16string text;
    std::vector<hmr::bench::MessageRow> rows;
    std::set<std::string> categories;
    std::uint64_t totalBytes = 0;
    std::uint64_t totalRows = 0;

    for (const auto& path : files) {
        auto start = Clock::now();
        hmr::bench::readFile(path, bytes);
        decoder.decode(bytes, text);
        timings.decode += secondsSince(start);
        totalBytes += bytes.size();

        start = Clock::now();
        rows.clear();
        hmr::bench::parseBlocks(text, rows);
        const std::string fileName = path.filename().string();
        const std::string category = hmr::bench::categoryOf(fileName);
        categories.insert(category);
        timings.parse += secondsSince(start);

        start = Clock::now();
        hmr::Transaction transaction(workspace);
        for (const auto& row : rows) {
            insertMessage->bindView(1, std::string_view(category))
                .bind(2, row.number)
                .bindView(3, view(row.title))
                .bindView(4, view(row.homePage))
                .bindView(5, view(row.mail))
                .bindView(6, view(row.poster))
                .bindView(7, std::string_view(row.date, 19))
                .bind(8, row.replyTo)
                .bindView(9, view(row.content))
                .bindView(10, std::string_view(fileName));
            insertMessage->run();
            insertMessage->reset();
        }
        transaction.commit();
        timings.insert += secondsSince(start);
        totalRows += rows.size();
    }

    // The import run registers the categories once at its end.
    const auto start = Clock::now();
    {
        hmr::CachedStatement insertCategory = database->cachedStatement(InsertCategorySql);
        hmr::Transaction transaction(workspace);
        for (const auto& category : categories) {
            insertCategory->bindView(1, std::string_view(category)).run();
            insertCategory->reset();
        }
        transaction.commit();
    }
    timings.insert += secondsSince(start);

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("files           %zu\n", files.size());
    std::printf("messages        %llu\n", static_cast<unsigned long long>(totalRows));
    std::printf("bytes           %llu\n", static_cast<unsigned long long>(totalBytes));
    std::printf("decode_s        %.3f\n", timings.decode);
    std::printf("insert_s        %.3f\n", timings.insert);
    std::printf("total_s         %.3f\n", timings.decode + timings.insert);
    std::printf("parse_s         %.3f  (not counted)\n", timings.parse);
    std::printf("peak_rss_kb     %ld\n", usage.ru_maxrss);
    std::printf("store_bytes     %llu\n",
                static_cast<unsigned long long>(fs::file_size(storePath)));
    return 0;
}

} // namespace

// Returns 2 for a wrong command line and 1 for any failure caught here. Store errors have a
// handler of their own so that their number can be printed.
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: hmr-bench-import-floor ARCHIVE_DIR STORE_PATH\n"
                             "  STORE_PATH must not exist yet\n");
        return 2;
    }
    try {
        return run(argv[1], argv[2]);
    } catch (const hmr::StoreFailure& failure) {
        std::fprintf(stderr, "hmr-bench-import-floor: store error %d: %s\n", failure.number(),
                     failure.description().toUtf8().constData());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "hmr-bench-import-floor: %s\n", error.what());
    }
    return 1;
}
