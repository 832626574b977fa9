/*
 * Both questions are logged before the queue is consulted, and they share one queue, so answers
 * must be queued in the order the run will ask.
 */
#include "support/ScriptedImportDecisions.h"

namespace hmr::test {

bool ScriptedImportDecisions::reimportKnownFile(const QString& path)
{
    asked.append(QStringLiteral("reimport ") + path);
    return answer();
}

bool ScriptedImportDecisions::continueAfterFailure(const QString& path)
{
    asked.append(QStringLiteral("continue ") + path);
    return answer();
}

bool ScriptedImportDecisions::answer()
{
    if (m_answers.empty())
        return true;
    const bool next = m_answers.front();
    m_answers.pop_front();
    return next;
}

} // namespace hmr::test
