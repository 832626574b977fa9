#pragma once

#include "core/ImportDecisions.h"
#include "forms/MessageBoxes.h"

#include <QList>
#include <QStringList>
#include <deque>

namespace hmr::test {

// An import run's decisions for tests: answers from a queue (yes when it is
// empty) and records every question, as "reimport PATH" or "continue PATH",
// every failure told, and every summary of a finished run. With boxes, each
// failure is also shown there as the window shows it, in its order among
// the boxes shown there.
class ScriptedImportDecisions : public ImportDecisions
{
public:
    explicit ScriptedImportDecisions(MessageBoxes* boxes = nullptr) : m_boxes(boxes) {}

    bool reimportKnownFile(const QString& path) override;
    void fileFailed(const FileFailure& failure) override;
    bool continueAfterFailure(const QString& path) override;
    void runFinished(const ImportSummary& summary) override { summaries.append(summary); }

    void queueAnswer(bool answer) { m_answers.push_back(answer); }
    void clear()
    {
        asked.clear();
        failures.clear();
        summaries.clear();
    }

    QStringList asked;
    QList<FileFailure> failures;
    QList<ImportSummary> summaries;

private:
    bool answer();

    MessageBoxes* m_boxes;
    std::deque<bool> m_answers;
};

} // namespace hmr::test
