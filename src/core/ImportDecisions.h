#pragma once

#include <QString>

namespace hmr {

// What became of the files of one import run.
struct ImportSummary
{
    int files = 0;    // in the run's list
    int imported = 0; // converted and committed
    int skipped = 0;  // imported before and not taken again
    // Failed conversions and duplicate checks that failed in the store;
    // each has shown its error box.
    int failed = 0;
    // The run ended before its last file (an abort, or no to going on).
    bool stopped = false;

    friend bool operator==(const ImportSummary&, const ImportSummary&) = default;
};

// The choices an import run leaves to whoever started it. The run decides
// nothing on its own about a name imported before or a failed file: the
// window asks the user, the command line answers from its options. Paths
// are as the run shows them (the local path as text).
class ImportDecisions
{
public:
    virtual ~ImportDecisions() = default;

    // A file of this name was imported before: true imports it again.
    virtual bool reimportKnownFile(const QString& path) = 0;
    // The conversion of path failed and its error box has been shown: true
    // goes on with the next file. Not asked after an abort or the last file.
    virtual bool continueAfterFailure(const QString& path) = 0;
    // The run is over, whatever became of its files.
    virtual void runFinished(const ImportSummary& summary) = 0;
};

} // namespace hmr
