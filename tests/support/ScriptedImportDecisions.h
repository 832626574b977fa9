#pragma once

#include "core/ImportDecisions.h"

#include <QList>
#include <QStringList>
#include <deque>

namespace hmr::test {

// An import run's decisions for tests: answers from a queue (yes when it is
// empty) and records every question, as "reimport PATH" or "continue PATH",
// and every summary of a finished run.
class ScriptedImportDecisions : public ImportDecisions
{
public:
    bool reimportKnownFile(const QString& path) override;
    bool continueAfterFailure(const QString& path) override;
    void runFinished(const ImportSummary& summary) override { summaries.append(summary); }

    void queueAnswer(bool answer) { m_answers.push_back(answer); }
    void clear()
    {
        asked.clear();
        summaries.clear();
    }

    QStringList asked;
    QList<ImportSummary> summaries;

private:
    bool answer();

    std::deque<bool> m_answers;
};

} // namespace hmr::test
