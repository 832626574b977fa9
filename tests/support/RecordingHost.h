#pragma once

#include "import/ImportRun.h"

#include <QList>
#include <QStringList>
#include <functional>

namespace hmr::test {

// The window of a long operation or an import run, for tests: records what
// the core reports (Info texts, the busy pointer, FileCount texts, the
// running states, the turns of the event loop and the abort tests) and lets
// a test ask for the abort, at once or at a given turn, or act at each turn.
class RecordingHost : public ImportRunHost
{
public:
    void setInfo(const QString& text) override { infos.append(text); }
    void setBusyPointer(bool busy) override
    {
        busy ? ++busyOn : ++busyOff;
        busyNow = busy;
    }
    void setFileCount(const QString& text) override
    {
        fileCounts.append(text);
        fileCount = text;
    }
    void setImportRunning(bool running) override { runningStates.append(running); }
    void yield() override
    {
        ++yields;
        if (abortAtYield > 0 && yields >= abortAtYield)
            abort = true;
        if (onYield)
            onYield(fileCount);
    }
    bool abortRequested() const override
    {
        ++abortTests;
        return abort;
    }

    QStringList infos;
    int busyOn = 0;
    int busyOff = 0;
    bool busyNow = false;
    QStringList fileCounts;
    QString fileCount; // the last one set
    QList<bool> runningStates;
    int yields = 0;
    mutable int abortTests = 0;
    int abortAtYield = 0; // 0: never
    bool abort = false;
    // Runs at each turn, given the FileCount text of the moment.
    std::function<void(const QString& fileCount)> onYield;
};

} // namespace hmr::test
