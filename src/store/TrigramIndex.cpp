#include "store/TrigramIndex.h"

#include "store/Database.h"
#include "store/StoreError.h"
#include "store/Workspace.h"
#include "text/LikePattern.h"
#include "text/TextFolding.h"

#include <QList>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <set>
#include <sqlite3.h>
#include <string>

namespace hmr {
namespace {

// Contentless (the folded texts are not kept a second time), without
// positions or sizes: the index only says which messages hold a sequence.
//
// LOG's rowids are its own (its key is CAT and LNO; AUTOINCREMENT needs an
// INTEGER PRIMARY KEY, which LOG's layout does not have), and SQLite numbers
// a new row after the largest rowid left, so the numbers of deleted messages
// at the top of the table are given out again. Two triggers keep the indexed
// part (UPTO) exact whatever the order of the changes:
// - LOGTRIGRAM_ADDED: a message that lands inside the indexed part, however
//   it got its number, is listed as stale, so that the extraction reads it.
//   This alone keeps the index exact.
// - LOGTRIGRAM_DELETED: a deletion that leaves no message at or above the
//   indexed part's end lowers it to the last message left, whichever row the
//   deletion took (rows go in rowid order, so the last indexed one may go
//   while unindexed ones above it remain). Messages added afterwards are
//   then numbered past it and read as unindexed, and the stale list stays
//   short.
// An index made before LOGTRIGRAM_ADDED existed may have taken such messages
// as indexed; it is not trusted and is made again (isCurrent). So is one
// whose FOLDING, the FoldingVersion it folded the contents with, is not
// today's (or that has no FOLDING): its sequences are not those of the
// folded contents now.
// The triggers' texts are listed in ForeignSchema.cpp too, which refuses a
// store holding any other trigger: a text changed here is added there, the
// old one kept.
constexpr const char* CreateIndexSql =
    "CREATE VIRTUAL TABLE LOGTRIGRAM USING fts5("
    " BODY, content = '', detail = 'none', columnsize = 0,"
    " tokenize = 'trigram case_sensitive 1');"
    // FTS5 writes its pending sequences as a new segment about every
    // megabyte and merges four segments of a level into one of the next:
    // every sequence is rewritten once a level. Merging sixteen at a time
    // leaves half as many levels; on a million messages the index was made
    // in a fifth less time, with no slower look-ups and the same size.
    "INSERT INTO LOGTRIGRAM (LOGTRIGRAM, rank) VALUES ('automerge', 16);"
    "CREATE TABLE LOGTRIGRAMSTALE (ID INTEGER PRIMARY KEY);"
    "CREATE TRIGGER LOGTRIGRAM_CHANGED AFTER UPDATE OF CONTENT ON LOG"
    " WHEN old.rowid <= (SELECT UPTO FROM LOGTRIGRAMSTATE)"
    // Not INSERT OR IGNORE: the policy of the statement that fires the
    // trigger (the import's upsert) would override it.
    " BEGIN INSERT INTO LOGTRIGRAMSTALE (ID) SELECT old.rowid"
    "  WHERE NOT EXISTS (SELECT 1 FROM LOGTRIGRAMSTALE WHERE ID = old.rowid); END;"
    "CREATE TRIGGER LOGTRIGRAM_ADDED AFTER INSERT ON LOG"
    " WHEN new.rowid <= (SELECT UPTO FROM LOGTRIGRAMSTATE)"
    " BEGIN INSERT INTO LOGTRIGRAMSTALE (ID) SELECT new.rowid"
    "  WHERE NOT EXISTS (SELECT 1 FROM LOGTRIGRAMSTALE WHERE ID = new.rowid); END;"
    "CREATE TRIGGER LOGTRIGRAM_DELETED AFTER DELETE ON LOG"
    " WHEN (SELECT UPTO FROM LOGTRIGRAMSTATE) > coalesce((SELECT max(rowid) FROM LOG), 0)"
    " BEGIN UPDATE LOGTRIGRAMSTATE SET UPTO = coalesce((SELECT max(rowid) FROM LOG), 0); END;"
    // Made last: its presence says the index is whole.
    "CREATE TABLE LOGTRIGRAMSTATE (ID INTEGER PRIMARY KEY CHECK (ID = 1), UPTO INTEGER NOT NULL,"
    " FOLDING INTEGER NOT NULL, SCHEMA INTEGER);";

constexpr const char* DropIndexSql = "DROP TABLE IF EXISTS LOGTRIGRAMSTATE;"
                                     "DROP TRIGGER IF EXISTS LOGTRIGRAM_CHANGED;"
                                     "DROP TRIGGER IF EXISTS LOGTRIGRAM_ADDED;"
                                     "DROP TRIGGER IF EXISTS LOGTRIGRAM_DELETED;"
                                     "DROP TABLE IF EXISTS LOGTRIGRAMSTALE;"
                                     "DROP TABLE IF EXISTS LOGTRIGRAM;";

constexpr const char* StateTable = "LOGTRIGRAMSTATE";

// Once more than half of the indexed part is stale, the index starts again:
// indexing the stale messages' new contents would cost about as much, and
// the sequences of their old contents would stay in the index, naming them
// for phrases they no longer hold. Below that, the stale messages are
// indexed again where they are.
constexpr qint64 StaleShareForRestart = 2;

// The one number a query gives; 0 for Null or no row.
qint64 single(Database& database, const char* sql)
{
    Statement& query = database.cached(sql);
    ResetOnExit done(query);
    return query.step() && !query.isNull(0) ? query.int64(0) : 0;
}

// The same, with ?1 bound to value.
qint64 single(Database& database, const char* sql, qint64 value)
{
    Statement& query = database.cached(sql);
    ResetOnExit done(query);
    query.bind(1, std::int64_t{value});
    return query.step() && !query.isNull(0) ? query.int64(0) : 0;
}

// Whether the index can be trusted. It must have been made with the trigger
// that lists the messages added inside the indexed part: without it,
// deletions could leave the indexed part reaching past the last message, and
// the messages numbered there later were taken as indexed though the index
// lacks them. It must have folded the contents as FoldForLike does now. And
// no VACUUM may have run since it was made: a VACUUM may renumber LOG's
// rowids, and it raises the store's schema version in its own transaction,
// so an index whose recorded version (SCHEMA) is not the store's is not
// trusted from the moment the VACUUM commits, whoever made the index and
// whenever (another program's indexing step may make one between a
// compaction's dropping of the index and its VACUUM). Any other change of
// the schema distrusts it too; the program makes none once the store is set
// up. An index made before SCHEMA was recorded (Null) went through no
// compaction of this kind: compactions dropped it.
bool isCurrent(Database& database)
{
    if (single(database, "SELECT count(*) FROM sqlite_master WHERE type = 'trigger'"
                         " AND name = 'LOGTRIGRAM_ADDED'") == 0)
        return false;
    if (single(database, "SELECT count(*) FROM pragma_table_info('LOGTRIGRAMSTATE')"
                         " WHERE name = 'FOLDING'") == 0)
        return false; // made before the folding was recorded
    if (single(database, "SELECT FOLDING FROM LOGTRIGRAMSTATE") != FoldingVersion)
        return false;
    if (single(database, "SELECT count(*) FROM pragma_table_info('LOGTRIGRAMSTATE')"
                         " WHERE name = 'SCHEMA'") == 0)
        return true; // made before the schema version was recorded
    return single(database, "SELECT SCHEMA IS NULL OR SCHEMA = (SELECT schema_version"
                            " FROM pragma_schema_version) FROM LOGTRIGRAMSTATE") == 1;
}

// Inside the transaction of a step: the schema version read includes the
// index's own tables made just before.
void createIndex(Database& database)
{
    database.exec(CreateIndexSql);
    Statement& state =
        database.cached("INSERT INTO LOGTRIGRAMSTATE (ID, UPTO, FOLDING, SCHEMA)"
                        " VALUES (1, 0, ?1, (SELECT schema_version FROM pragma_schema_version))");
    ResetOnExit done(state);
    state.bind(1, std::int64_t{FoldingVersion}).run();
}

// Adds the folded content of the row rows is on (its column 1) to the index
// under rowid; nothing for a row without content.
void indexContent(Statement& insert, Statement& rows, qint64 rowid, std::string& buffer)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(rows.handle(), 1));
    if (!text)
        return; // no content (or no message any more), nothing to index
    const std::string_view folded = FoldForLike(
        std::string_view(text, std::size_t(sqlite3_column_bytes(rows.handle(), 1))), buffer);
    sqlite3_stmt* const add = insert.handle();
    sqlite3_bind_int64(add, 1, rowid);
    sqlite3_bind_text64(add, 2, folded.data(), folded.size(), SQLITE_STATIC, SQLITE_UTF8);
    insert.run();
    insert.reset();
}

// Indexes the current contents of up to maxMessages stale messages of the
// indexed part (up to upTo), in rowid order, and clears their marks; the
// number done. FTS5 keeps no contents here, so a message's old
// sequences cannot be taken out: the new ones are added under the same
// rowid, and the index then names the message for the sequences of both
// contents, which only has the extraction's LIKE read it once more. A stale
// message deleted since has its mark cleared and nothing added.
template <typename OutOfTime>
qint64 indexStaleMessages(Database& database, qint64 upTo, int maxMessages, OutOfTime& outOfTime)
{
    Statement& rows = database.cached("SELECT S.ID, L.CONTENT FROM LOGTRIGRAMSTALE S"
                                      " LEFT JOIN LOG L ON L.rowid = S.ID"
                                      " WHERE S.ID <= ?1 ORDER BY S.ID LIMIT ?2");
    ResetOnExit rowsDone(rows);
    rows.bind(1, std::int64_t{upTo}).bind(2, std::max(1, maxMessages));
    Statement& insert = database.cached("INSERT INTO LOGTRIGRAM (rowid, BODY) VALUES (?1, ?2)");
    std::string buffer;
    qint64 done = 0;
    qint64 last = 0; // the last one indexed: every stale mark up to it is done
    while (!outOfTime() && rows.step()) {
        last = rows.int64(0);
        indexContent(insert, rows, last, buffer);
        ++done;
    }
    rows.reset();
    if (done > 0) {
        Statement& clear = database.cached("DELETE FROM LOGTRIGRAMSTALE WHERE ID <= ?1");
        ResetOnExit clearDone(clear);
        clear.bind(1, std::int64_t{last}).run();
    }
    return done;
}

} // namespace

bool HasTrigramIndex(Database& database)
{
    return database.hasTable(QString::fromLatin1(StateTable));
}

TrigramIndexProgress IndexMoreMessages(Database& database, int maxMessages, qint64 maxMilliseconds)
{
    const auto started = std::chrono::steady_clock::now();
    Workspace workspace(database);
    Transaction transaction(workspace);
    TrigramIndexProgress progress;
    progress.lastRowid = single(database, "SELECT max(rowid) FROM LOG");
    if (HasTrigramIndex(database) && !isCurrent(database))
        database.exec(DropIndexSql); // not to be trusted: made again
    if (!HasTrigramIndex(database)) {
        if (progress.lastRowid == 0) {
            transaction.commit(); // an untrusted index may have gone
            return progress;      // no message yet: nothing to make
        }
        createIndex(database);
    }
    qint64 from = single(database, "SELECT UPTO FROM LOGTRIGRAMSTATE");
    const qint64 stale =
        single(database, "SELECT count(*) FROM LOGTRIGRAMSTALE WHERE ID <= ?1", from);
    // The indexed part's span of rowids stands for its number of messages
    // (counting them would read the whole part).
    const qint64 first = single(database, "SELECT min(rowid) FROM LOG");
    const qint64 indexedSpan = from >= first ? from - first + 1 : 0;
    if (stale > indexedSpan / StaleShareForRestart) {
        database.exec(DropIndexSql);
        createIndex(database);
        from = 0;
    }

    // The clock is read every 64 messages.
    auto outOfTime = [&, read = qint64(0)]() mutable {
        return maxMilliseconds > 0 && ++read % 64 == 0 &&
               std::chrono::steady_clock::now() - started >=
                   std::chrono::milliseconds(maxMilliseconds);
    };
    // The stale messages first: FTS5 writes its pending sequences out
    // whenever a rowid is not above the last one it took, so going up from
    // the stale ones to the new ones costs one such write, not one each.
    const int budget = std::max(1, maxMessages);
    const qint64 staleDone = indexStaleMessages(database, from, budget, outOfTime);

    qint64 upTo = from;
    const qint64 left = budget - staleDone;
    if (left > 0) {
        Statement& rows = database.cached(
            "SELECT rowid, CONTENT FROM LOG WHERE rowid > ?1 ORDER BY rowid LIMIT ?2");
        ResetOnExit rowsDone(rows);
        rows.bind(1, std::int64_t{from}).bind(2, std::int64_t{left});
        Statement& insert = database.cached("INSERT INTO LOGTRIGRAM (rowid, BODY) VALUES (?1, ?2)");
        std::string buffer;
        while (!outOfTime() && rows.step()) {
            upTo = rows.int64(0);
            indexContent(insert, rows, upTo, buffer);
        }
    }

    // The messages indexed now are right again, whatever their stale mark.
    Statement& clearStale =
        database.cached("DELETE FROM LOGTRIGRAMSTALE WHERE ID > ?1 AND ID <= ?2");
    ResetOnExit clearDone(clearStale);
    clearStale.bind(1, std::int64_t{from}).bind(2, std::int64_t{upTo}).run();
    Statement& setState = database.cached("UPDATE LOGTRIGRAMSTATE SET UPTO = ?1");
    ResetOnExit stateDone(setState);
    setState.bind(1, std::int64_t{upTo}).run();
    progress.stale = single(database, "SELECT count(*) FROM LOGTRIGRAMSTALE WHERE ID <= ?1", upTo);
    transaction.commit();

    progress.indexedUpTo = upTo;
    return progress;
}

void RepairTrigramIndex(Database& database)
{
    if (!HasTrigramIndex(database) || isCurrent(database) ||
        sqlite3_db_readonly(database.handle(), "main") == 1)
        return;
    DropTrigramIndex(database);
}

void DropTrigramIndex(Database& database)
{
    Workspace workspace(database);
    Transaction transaction(workspace);
    database.exec(DropIndexSql);
    transaction.commit();
}

std::optional<TrigramCandidates> FindTrigramCandidates(Database& database, const QString& ftsQuery,
                                                       qint64 maxRowids)
{
    if (!HasTrigramIndex(database) || !isCurrent(database))
        return std::nullopt;
    TrigramCandidates candidates;
    candidates.indexedUpTo = single(database, "SELECT UPTO FROM LOGTRIGRAMSTATE");

    // The hits come in rowid order. Once they have covered a sixteenth of
    // the indexed part, their rate there tells how many the whole part
    // holds: a phrase that would pass maxRowids at that rate is not read
    // on. (Near the limit, reading the messages one by one and scanning
    // them cost about the same, so a wrong guess there costs little.)
    const qint64 first = single(database, "SELECT min(rowid) FROM LOG");
    const double indexed = double(candidates.indexedUpTo) - double(first) + 1;
    std::vector<qint64> hits;
    {
        Statement query = database.prepare(
            QStringLiteral("SELECT rowid FROM LOGTRIGRAM WHERE LOGTRIGRAM MATCH ?1 AND rowid <= ?2"
                           " ORDER BY rowid"));
        query.bind(1, ftsQuery).bind(2, std::int64_t{candidates.indexedUpTo});
        while (query.step()) {
            if (qint64(hits.size()) >= maxRowids)
                return std::nullopt;
            const qint64 rowid = query.int64(0);
            hits.push_back(rowid);
            if (hits.size() % 256 == 0) {
                const double covered = double(rowid) - double(first) + 1;
                if (covered * 16 >= indexed &&
                    double(hits.size()) * indexed > double(maxRowids) * covered)
                    return std::nullopt;
            }
        }
    }
    std::vector<qint64> stale;
    {
        Statement& query =
            database.cached("SELECT ID FROM LOGTRIGRAMSTALE WHERE ID <= ?1 ORDER BY ID");
        ResetOnExit done(query);
        query.bind(1, std::int64_t{candidates.indexedUpTo});
        while (query.step()) {
            if (qint64(hits.size() + stale.size()) >= maxRowids)
                return std::nullopt;
            stale.push_back(query.int64(0));
        }
    }
    candidates.rowids.reserve(hits.size() + stale.size());
    std::set_union(hits.begin(), hits.end(), stale.begin(), stale.end(),
                   std::back_inserter(candidates.rowids));
    return candidates;
}

std::optional<QString> TrigramQuery(const QString& likePattern)
{
    const LikePattern pattern(likePattern.toStdString());
    std::set<QString> seen;
    QStringList trigrams; // in the order of the pattern, each once
    for (const std::string_view literal : pattern.literals()) {
        const QList<uint> chars =
            QString::fromUtf8(literal.data(), qsizetype(literal.size())).toUcs4();
        for (qsizetype i = 0; i + 3 <= chars.size(); ++i) {
            QString trigram = QString::fromUcs4(reinterpret_cast<const char32_t*>(&chars[i]), 3);
            // FTS5 reads its query up to the first NUL; a sequence that holds
            // one is left out, which only lets more messages through.
            if (trigram.contains(QChar(u'\0')) || !seen.insert(trigram).second)
                continue;
            trigram.replace(u'"', QStringLiteral("\"\""));
            trigrams.append(u'"' + trigram + u'"');
        }
    }
    if (trigrams.empty())
        return std::nullopt;
    return trigrams.join(QStringLiteral(" AND "));
}

} // namespace hmr
