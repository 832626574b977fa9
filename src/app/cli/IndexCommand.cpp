#include "cli/CliCommandTable.h"
#include "cli/CliOutput.h"
#include "cli/CommandStore.h"
#include "store/Database.h"
#include "store/StoreError.h"
#include "store/StoreHandles.h"
#include "store/TrigramIndex.h"

#include <QElapsedTimer>
#include <algorithm>
#include <chrono>
#include <thread>

namespace hmr::cli {
namespace {

// Indexing leaves other writers room: each step (one transaction, whose
// messages workers read and cut in parallel) is kept to about IndexStepMs by
// sizing its batch on the steps before, and stops taking more messages at
// that time whatever its batch (the machine may have grown busy since); it
// is followed by a pause several times longer than the longest sleep of the
// store's busy handler (4 ms), so that a writer waiting for the store takes
// it then.
// The first step is small, since how long a message takes is not known
// yet (long contents, a busy machine); the batch then at most doubles from
// step to step. A step refused because another writer holds the store is
// tried again after a while, for as long as IndexLockedGiveUpMs.
constexpr int IndexStepMs = 1000;
constexpr int IndexPauseMs = 25;
constexpr int IndexFirstBatch = 100;
constexpr int IndexMinBatch = 100;
constexpr int IndexMaxBatch = 4 << 20;
constexpr int IndexLockedRetryMs = 200;
constexpr qint64 IndexLockedGiveUpMs = 5 * 60 * 1000;

// index [--drop]: completes the phrase index step by step, or removes it.
int runIndex(const CliContext& context, bool drop)
{
    return WithStore(context, Registry::Unread, [&] {
        if (drop) {
            DropTrigramIndex(*StoreDatabase);
            return 0;
        }
        const bool showProgress = ErrIsTerminal();
        int batch = IndexFirstBatch;
        QElapsedTimer locked;
        for (;;) {
            QElapsedTimer step;
            step.start();
            TrigramIndexProgress progress;
            try {
                progress = IndexMoreMessages(*StoreDatabase, batch, IndexStepMs);
            } catch (const StoreFailure& failure) {
                if (!IsLockedByAnother(failure.number()))
                    throw;
                if (!locked.isValid())
                    locked.start();
                else if (locked.hasExpired(IndexLockedGiveUpMs))
                    throw;
                std::this_thread::sleep_for(std::chrono::milliseconds(IndexLockedRetryMs));
                continue;
            }
            locked.invalidate();
            const qint64 took = std::max<qint64>(1, step.elapsed());
            if (showProgress)
                WriteErr(QStringLiteral("\rindexed %1 of %2")
                             .arg(progress.indexedUpTo)
                             .arg(progress.lastRowid));
            if (progress.complete())
                break;
            // At most twice the batch, so that one quick step of short
            // messages does not make the next one long.
            batch = int(std::clamp<qint64>(qint64(batch) * IndexStepMs / took, IndexMinBatch,
                                           std::min<qint64>(IndexMaxBatch, 2 * qint64(batch))));
            std::this_thread::sleep_for(std::chrono::milliseconds(IndexPauseMs));
        }
        if (showProgress)
            WriteErr(QStringLiteral("\n"));
        return 0;
    });
}

CommandRun parseIndex(const CliArguments& arguments)
{
    if (!arguments.text.isEmpty() && arguments.text != QStringList{QStringLiteral("--drop")})
        return {};
    return [drop = !arguments.text.isEmpty()](const CliContext& context) {
        return runIndex(context, drop);
    };
}

} // namespace

const CliCommand IndexCommand{"index", "[--drop]",
                              "completes the phrase index of the contents (the\n"
                              "viewer makes it in the background), or removes it",
                              parseIndex};

} // namespace hmr::cli
