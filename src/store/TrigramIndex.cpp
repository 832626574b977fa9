#include "store/TrigramIndex.h"

#include "store/Database.h"
#include "store/StoreError.h"
#include "store/TrigramBuild.h"
#include "store/TrigramMatch.h"
#include "store/TrigramPostings.h"
#include "store/Workspace.h"
#include "text/LikePattern.h"
#include "text/TextFolding.h"

#include <QList>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <sqlite3.h>
#include <string>

namespace hmr {
namespace {

// The lists are the program's own (TrigramPostings.h), in chunks: each
// chunk (LOGTRIGRAMCHUNK) holds the lists of the messages of a run of
// rowids, FIRST to LAST, in blocks (LOGTRIGRAMBLOCK) of rising keys, each
// block stored under the key of its first list. A step of indexing adds one
// chunk for the messages after the indexed part and one for the stale
// messages it indexes again; a sequence's list is the union of its lists in
// every chunk. Made in parallel and written in a few large rows, it takes
// a fraction of the time and the room of an FTS5 index of the same
// sequences.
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
    "CREATE TABLE LOGTRIGRAMCHUNK (ID INTEGER PRIMARY KEY, FIRST INTEGER NOT NULL,"
    " LAST INTEGER NOT NULL, KEYS INTEGER NOT NULL, BYTES INTEGER NOT NULL);"
    "CREATE TABLE LOGTRIGRAMBLOCK (CHUNK INTEGER NOT NULL, KEYFROM INTEGER NOT NULL,"
    " LISTS BLOB NOT NULL, PRIMARY KEY (CHUNK, KEYFROM));"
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
    // Made last: its presence says the index is whole. The folding is kept
    // under FOLD, not FOLDING as the FTS5 index (LOGTRIGRAM) of earlier
    // versions kept it, so that such a version takes this index as one to
    // make again instead of reading a table it lacks.
    "CREATE TABLE LOGTRIGRAMSTATE (ID INTEGER PRIMARY KEY CHECK (ID = 1), UPTO INTEGER NOT NULL,"
    " FORMAT INTEGER NOT NULL, FOLD INTEGER NOT NULL, SCHEMA INTEGER);";

// The layout of the lists (TrigramPostings.h) this version writes and reads.
constexpr qint64 ListFormat = 2;

// A step takes the lists of the chunk before it in when that chunk ends
// where the step begins and its lists are short on average (their keys
// then take much of the room, and would be stored again in each chunk),
// and it spans at most MergeSpans times the step's messages, so that
// reading it back costs the step about as much as its own messages: the
// chunks of steps that grow or stay alike grow about geometrically.
constexpr qint64 MergeBytesPerList = 32;
constexpr qint64 MergeBytes = qint64(64) << 20;
constexpr qint64 MergeSpans = 2;

// The index of earlier versions (LOGTRIGRAM, FTS5) goes with it.
constexpr const char* DropIndexSql = "DROP TABLE IF EXISTS LOGTRIGRAMSTATE;"
                                     "DROP TRIGGER IF EXISTS LOGTRIGRAM_CHANGED;"
                                     "DROP TRIGGER IF EXISTS LOGTRIGRAM_ADDED;"
                                     "DROP TRIGGER IF EXISTS LOGTRIGRAM_DELETED;"
                                     "DROP TABLE IF EXISTS LOGTRIGRAMSTALE;"
                                     "DROP TABLE IF EXISTS LOGTRIGRAMBLOCK;"
                                     "DROP TABLE IF EXISTS LOGTRIGRAMCHUNK;"
                                     "DROP TABLE IF EXISTS LOGTRIGRAM;";

constexpr const char* StateTable = "LOGTRIGRAMSTATE";

// Once more than half of the indexed part is stale, the index starts again:
// indexing the stale messages' new contents would cost about as much, and
// the sequences of their old contents would stay in the index, naming them
// for phrases they no longer hold. Below that, the stale messages are
// indexed again where they are.
constexpr qint64 StaleShareForRestart = 2;
// Stale messages are indexed again on the step's own connection, this many
// at most a step.
constexpr qint64 StaleMessagesPerStep = 16384;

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
// lacks them. It must be in the layout this version reads (an FTS5 index of
// an earlier version is made again, in this one), and have folded the
// contents as FoldForLike does now. And no VACUUM may have run since it was
// made: a VACUUM may renumber LOG's rowids, and it raises the store's schema
// version in its own transaction, so an index whose recorded version
// (SCHEMA) is not the store's is not trusted from the moment the VACUUM
// commits, whoever made the index and whenever (another program's indexing
// step may make one between a compaction's dropping of the index and its
// VACUUM). Any other change of the schema distrusts it too; the program
// makes none once the store is set up.
bool isCurrent(Database& database)
{
    if (single(database, "SELECT count(*) FROM sqlite_master WHERE type = 'trigger'"
                         " AND name = 'LOGTRIGRAM_ADDED'") == 0)
        return false;
    if (single(database, "SELECT count(*) FROM pragma_table_info('LOGTRIGRAMSTATE')"
                         " WHERE name IN ('FORMAT', 'FOLD', 'SCHEMA')") != 3 ||
        !database.hasTable(QStringLiteral("LOGTRIGRAMCHUNK")) ||
        !database.hasTable(QStringLiteral("LOGTRIGRAMBLOCK")))
        return false; // an index of an earlier layout
    Statement& state =
        database.cached("SELECT FORMAT = ?1 AND FOLD = ?2 AND SCHEMA = (SELECT schema_version"
                        " FROM pragma_schema_version) FROM LOGTRIGRAMSTATE");
    ResetOnExit done(state);
    state.bind(1, std::int64_t{ListFormat}).bind(2, std::int64_t{FoldingVersion});
    return state.step() && !state.isNull(0) && state.int64(0) == 1;
}

// Inside the transaction of a step: the schema version read includes the
// index's own tables made just before.
void createIndex(Database& database)
{
    database.exec(CreateIndexSql);
    Statement& state = database.cached(
        "INSERT INTO LOGTRIGRAMSTATE (ID, UPTO, FORMAT, FOLD, SCHEMA)"
        " VALUES (1, 0, ?1, ?2, (SELECT schema_version FROM pragma_schema_version))");
    ResetOnExit done(state);
    state.bind(1, std::int64_t{ListFormat}).bind(2, std::int64_t{FoldingVersion}).run();
}

// Stores a chunk's blocks as they come, then the chunk's row; nothing for
// a chunk without blocks (no sequence at all: nothing to find there).
// onBegin runs first, once the chunk's rowids are known.
class ChunkStore : public TrigramChunkSink
{
public:
    explicit ChunkStore(Database& database, std::function<void(qint64, qint64)> onBegin = {})
        : m_database(database), m_onBegin(std::move(onBegin))
    {}
    void begin(qint64 first, qint64 last) override
    {
        m_first = first;
        m_last = last;
        if (m_onBegin)
            m_onBegin(first, last);
    }
    void add(const std::vector<TrigramBlock>& blocks) override
    {
        if (blocks.empty())
            return;
        if (m_id == 0)
            m_id = single(m_database, "SELECT coalesce(max(ID), 0) + 1 FROM LOGTRIGRAMCHUNK");
        Statement& addBlock = m_database.cached(
            "INSERT INTO LOGTRIGRAMBLOCK (CHUNK, KEYFROM, LISTS) VALUES (?1, ?2, ?3)");
        ResetOnExit done(addBlock);
        for (const TrigramBlock& block : blocks) {
            sqlite3_stmt* const add = addBlock.handle();
            sqlite3_bind_int64(add, 1, m_id);
            sqlite3_bind_int64(add, 2, sqlite3_int64(block.firstKey));
            sqlite3_bind_blob64(add, 3, block.lists.data(), block.lists.size(), SQLITE_STATIC);
            addBlock.run();
            addBlock.reset();
            m_bytes += qint64(block.lists.size());
        }
    }
    // The chunk's row, after its blocks: lists is the number of its lists.
    void finish(std::uint64_t lists)
    {
        if (m_id == 0)
            return;
        Statement& addChunk = m_database.cached("INSERT INTO LOGTRIGRAMCHUNK (ID, FIRST, LAST,"
                                                " KEYS, BYTES) VALUES (?1, ?2, ?3, ?4, ?5)");
        ResetOnExit done(addChunk);
        addChunk.bind(1, std::int64_t{m_id})
            .bind(2, std::int64_t{m_first})
            .bind(3, std::int64_t{m_last})
            .bind(4, std::int64_t(lists))
            .bind(5, std::int64_t{m_bytes})
            .run();
    }

private:
    Database& m_database;
    std::function<void(qint64, qint64)> m_onBegin;
    qint64 m_first = 0;
    qint64 m_last = 0;
    qint64 m_id = 0;
    qint64 m_bytes = 0;
};

void storeChunk(Database& database, const TrigramChunk& chunk)
{
    ChunkStore store(database);
    store.begin(chunk.first, chunk.last);
    store.add(chunk.blocks);
    store.finish(chunk.lists);
}

// The last chunk, when it ends at upTo and is one to take in (MergeBytes)
// by a step of span rowids, with its blocks read into earlier.
std::optional<qint64> chunkToMerge(Database& database, qint64 upTo, qint64 span,
                                   EarlierTrigramChunk& earlier)
{
    qint64 id = 0;
    {
        Statement& last = database.cached(
            "SELECT ID, FIRST, LAST, KEYS, BYTES FROM LOGTRIGRAMCHUNK ORDER BY ID DESC LIMIT 1");
        ResetOnExit done(last);
        if (!last.step() || last.int64(2) != upTo || last.int64(4) > MergeBytes ||
            last.int64(4) > last.int64(3) * MergeBytesPerList ||
            static_cast<long double>(last.int64(2)) - last.int64(1) + 1 >
                static_cast<long double>(span) * MergeSpans)
            return std::nullopt;
        id = last.int64(0);
        earlier.first = last.int64(1);
    }
    Statement& blocks = database.cached(
        "SELECT KEYFROM, LISTS FROM LOGTRIGRAMBLOCK WHERE CHUNK = ?1 ORDER BY KEYFROM");
    ResetOnExit done(blocks);
    blocks.bind(1, std::int64_t{id});
    while (blocks.step()) {
        sqlite3_stmt* const row = blocks.handle();
        const auto* data = static_cast<const char*>(sqlite3_column_blob(row, 1));
        if (!data)
            continue; // an empty block names nothing
        earlier.blocks.push_back({std::uint64_t(sqlite3_column_int64(row, 0)),
                                  std::string(data, std::size_t(sqlite3_column_bytes(row, 1)))});
    }
    return id;
}

// Removes a chunk whose lists a chunk stored in the same transaction holds.
// Its pages are not overwritten as they are freed, even where the store
// overwrites what it deletes (secure_delete): every list in them is kept in
// the new chunk, so nothing is left in them that the store does not hold,
// and overwriting a large chunk writes and journals every page of it.
void dropChunk(Database& database, qint64 id)
{
    const qint64 secureDelete = single(database, "PRAGMA secure_delete");
    database.exec("PRAGMA secure_delete = FAST");
    try {
        for (const char* sql : {"DELETE FROM LOGTRIGRAMBLOCK WHERE CHUNK = ?1",
                                "DELETE FROM LOGTRIGRAMCHUNK WHERE ID = ?1"}) {
            Statement& drop = database.cached(sql);
            ResetOnExit done(drop);
            drop.bind(1, std::int64_t{id}).run();
        }
    } catch (...) {
        database.exec(secureDelete == 1 ? "PRAGMA secure_delete = 1" : "PRAGMA secure_delete = 0");
        throw;
    }
    database.exec(secureDelete == 1 ? "PRAGMA secure_delete = 1" : "PRAGMA secure_delete = 0");
}

// Indexes the current contents of up to maxMessages stale messages of the
// indexed part (up to upTo), in rowid order, as a chunk of their own, and
// clears their marks; the number done. The lists of their old contents stay
// in their chunks, so the index names such a message for the sequences of
// both contents, which only has the extraction's LIKE read it once more. A
// stale message deleted since has its mark cleared and nothing added.
qint64 indexStaleMessages(Database& database, qint64 upTo, qint64 maxMessages)
{
    Statement& rows = database.cached("SELECT S.ID, L.CONTENT FROM LOGTRIGRAMSTALE S"
                                      " LEFT JOIN LOG L ON L.rowid = S.ID"
                                      " WHERE S.ID <= ?1 ORDER BY S.ID LIMIT ?2");
    ResetOnExit rowsDone(rows);
    rows.bind(1, std::int64_t{upTo}).bind(2, std::int64_t{maxMessages});
    const std::optional<TrigramChunk> chunk = BuildTrigramChunkOf(rows, maxMessages);
    rows.reset();
    if (!chunk)
        return 0;
    storeChunk(database, *chunk);
    Statement& clear = database.cached("DELETE FROM LOGTRIGRAMSTALE WHERE ID <= ?1");
    ResetOnExit clearDone(clear);
    clear.bind(1, std::int64_t{chunk->last}).run();
    return chunk->messages;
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
    auto transaction = std::make_unique<Transaction>(workspace);
    TrigramIndexProgress progress;
    progress.lastRowid = single(database, "SELECT max(rowid) FROM LOG");
    bool dropped = false;
    if (HasTrigramIndex(database) && !isCurrent(database)) {
        database.exec(DropIndexSql); // not to be trusted: made again
        dropped = true;
    }
    if (!HasTrigramIndex(database)) {
        if (progress.lastRowid == 0) {
            transaction->commit(); // an untrusted index may have gone
            return progress;       // no message yet: nothing to make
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
        dropped = true;
        from = 0;
    }
    if (dropped) {
        // Dropping a large index writes many pages; committed first, so
        // that the workers below, which read on connections of their own,
        // never wait for this one to write them out.
        transaction->commit();
        transaction = std::make_unique<Transaction>(workspace);
        progress.lastRowid = single(database, "SELECT max(rowid) FROM LOG");
        from = single(database, "SELECT UPTO FROM LOGTRIGRAMSTATE");
    }

    // The stale messages first, on this connection; at most a few thousand,
    // so that a step with many takes no longer than one with new messages.
    const qint64 budget = std::max(1, maxMessages);
    const qint64 staleDone =
        indexStaleMessages(database, from, std::min<qint64>(budget, StaleMessagesPerStep));

    qint64 upTo = from;
    // A step that indexed stale messages ends with them: once its writes
    // outgrow the cache they go to the store's file, which this connection
    // then holds for itself until it commits, so that the workers below,
    // which read on connections of their own, could never get in.
    const qint64 left = staleDone > 0 ? 0 : budget;
    const qint64 next = single(database, "SELECT min(rowid) FROM LOG WHERE rowid > ?1", from);
    if (left > 0 && next > from) {
        // Rowids set by hand may lie near the top of the range.
        const qint64 last = qint64(
            std::min<long double>(static_cast<long double>(next) + left - 1, progress.lastRowid));
        TrigramBuildLimits limits;
        if (maxMilliseconds > 0)
            limits.deadline = started + std::chrono::milliseconds(maxMilliseconds);
        std::optional<qint64> earlierId;
        EarlierTrigramChunk earlier;
        if (staleDone == 0)
            earlierId =
                chunkToMerge(database, from,
                             qint64(std::min<long double>(static_cast<long double>(last) - next + 1,
                                                          std::numeric_limits<qint64>::max())),
                             earlier);
        // The chunk taken in is dropped after the new one is stored: a page
        // freed in a transaction is journaled when it is used again in it,
        // one free when it begins is not, so the next steps fill its pages
        // cheaply. Near the last message, where too few messages are left
        // for that (the new chunk holds the old one's lists: twice its span
        // holds about as many), it is dropped first, so that the new one
        // fills them and no free pages are left behind.
        bool dropFirst = false;
        ChunkStore store(database, [&](qint64 chunkFirst, qint64 chunkLast) {
            const long double left = static_cast<long double>(progress.lastRowid) - chunkLast;
            dropFirst = left < 2 * (static_cast<long double>(chunkLast) - chunkFirst + 1);
            if (earlierId && dropFirst)
                dropChunk(database, *earlierId);
        });
        // The blocks are stored as the workers merge the ones after them.
        const TrigramChunk chunk =
            BuildTrigramChunk(database, next, last, limits, earlierId ? &earlier : nullptr, &store);
        store.finish(chunk.lists);
        if (earlierId && !dropFirst)
            dropChunk(database, *earlierId);
        upTo = chunk.last;
    }

    if (upTo > from) {
        // The messages indexed now are right again, whatever their stale
        // mark.
        Statement& clearStale =
            database.cached("DELETE FROM LOGTRIGRAMSTALE WHERE ID > ?1 AND ID <= ?2");
        ResetOnExit clearDone(clearStale);
        clearStale.bind(1, std::int64_t{from}).bind(2, std::int64_t{upTo}).run();
        Statement& setState = database.cached("UPDATE LOGTRIGRAMSTATE SET UPTO = ?1");
        ResetOnExit stateDone(setState);
        setState.bind(1, std::int64_t{upTo}).run();
    }
    progress.stale = single(database, "SELECT count(*) FROM LOGTRIGRAMSTALE WHERE ID <= ?1", upTo);
    transaction->commit();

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

    struct Chunk
    {
        qint64 id;
        qint64 first;
        qint64 last;
    };
    std::vector<Chunk> chunks;
    {
        Statement& query = database.cached("SELECT ID, FIRST, LAST FROM LOGTRIGRAMCHUNK"
                                           " WHERE FIRST <= ?1 ORDER BY FIRST, ID");
        ResetOnExit done(query);
        query.bind(1, std::int64_t{candidates.indexedUpTo});
        while (query.step())
            chunks.push_back({query.int64(0), query.int64(1), query.int64(2)});
    }

    // Each sequence's list: the union of its lists in every chunk, up to
    // the end of the indexed part. A damaged block gives up on the index
    // (every message is read instead).
    bool damaged = false;
    const qint64 upTo = candidates.indexedUpTo;
    Statement& blockOf =
        database.cached("SELECT KEYFROM, LISTS FROM LOGTRIGRAMBLOCK WHERE CHUNK = ?1"
                        " AND KEYFROM <= ?2 ORDER BY KEYFROM DESC LIMIT 1");
    ResetOnExit blockDone(blockOf);
    // Reads the entry of key in chunk into reader: false when the chunk has
    // none; a damaged block is noted.
    const auto seek = [&](const Chunk& chunk, std::uint64_t key, TrigramBlockReader& reader) {
        blockOf.reset();
        blockOf.bind(1, std::int64_t{chunk.id}).bind(2, std::int64_t(key));
        if (!blockOf.step())
            return false;
        sqlite3_stmt* const row = blockOf.handle();
        const auto* data = static_cast<const unsigned char*>(sqlite3_column_blob(row, 1));
        reader = TrigramBlockReader(data, std::size_t(sqlite3_column_bytes(row, 1)),
                                    std::uint64_t(sqlite3_column_int64(row, 0)));
        while (reader.next() && reader.key() < key) {
        }
        if (reader.failed()) {
            damaged = true;
            return false;
        }
        return reader.key() == key;
    };

    // Before the lists are read, the most messages the query may name, from
    // their sizes alone. Past maxRowids the index is not used: the messages
    // that hold every sequence of a phrase may be fewer than its shortest
    // list names, but are mostly about as many (the sequences of a phrase
    // stand together), and reading the lists would cost more than they
    // spare.
    if (maxRowids < std::numeric_limits<qint64>::max()) {
        const auto countOf = [&](std::uint64_t key) {
            qint64 count = 0;
            TrigramBlockReader reader;
            for (const Chunk& chunk : chunks) {
                if (!seek(chunk, key, reader))
                    continue;
                const qint64 rows = std::min<qint64>(
                    qint64(std::min<std::uint64_t>(reader.count(), std::uint64_t(1) << 40))
                        << reader.grain(),
                    chunk.last - chunk.first + 1);
                count += std::max<qint64>(rows, 0);
            }
            return count;
        };
        const std::optional<qint64> most = TrigramQueryBound(ftsQuery, countOf);
        if (damaged || !most || *most > maxRowids)
            return std::nullopt;
    }

    std::map<std::uint64_t, std::vector<qint64>> lists;
    std::vector<std::uint64_t> positions;
    const auto listOf = [&](std::uint64_t key) -> std::vector<qint64> {
        if (const auto known = lists.find(key); known != lists.end())
            return known->second;
        std::vector<qint64> rowids;
        bool sorted = true;
        TrigramBlockReader reader;
        for (const Chunk& chunk : chunks) {
            if (!seek(chunk, key, reader))
                continue;
            positions.clear();
            if (!reader.positions(positions)) {
                damaged = true;
                continue;
            }
            const std::size_t before = rowids.size();
            const std::uint64_t base = std::uint64_t(chunk.first);
            for (const std::uint64_t position : positions) {
                if (reader.grain() == 0) {
                    rowids.push_back(qint64(base + position));
                    continue;
                }
                const std::uint64_t from = base + (position << reader.grain());
                for (std::uint64_t r = 0; r < (std::uint64_t(1) << reader.grain()); ++r) {
                    if (qint64(from + r) > chunk.last)
                        break;
                    rowids.push_back(qint64(from + r));
                }
            }
            if (before > 0 && rowids.size() > before && rowids[before] <= rowids[before - 1])
                sorted = false;
            while (!rowids.empty() && rowids.back() > upTo)
                rowids.pop_back();
        }
        if (!sorted) {
            // Chunks of stale messages overlap the others.
            std::sort(rowids.begin(), rowids.end());
            rowids.erase(std::unique(rowids.begin(), rowids.end()), rowids.end());
        }
        lists.emplace(key, rowids);
        return rowids;
    };
    std::optional<std::vector<qint64>> hits = MatchTrigramQuery(ftsQuery, listOf);
    if (damaged || !hits || qint64(hits->size()) > maxRowids)
        return std::nullopt;

    std::vector<qint64> stale;
    {
        Statement& query =
            database.cached("SELECT ID FROM LOGTRIGRAMSTALE WHERE ID <= ?1 ORDER BY ID");
        ResetOnExit done(query);
        query.bind(1, std::int64_t{candidates.indexedUpTo});
        while (query.step()) {
            if (qint64(hits->size() + stale.size()) >= maxRowids)
                return std::nullopt;
            stale.push_back(query.int64(0));
        }
    }
    candidates.rowids.reserve(hits->size() + stale.size());
    std::set_union(hits->begin(), hits->end(), stale.begin(), stale.end(),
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
