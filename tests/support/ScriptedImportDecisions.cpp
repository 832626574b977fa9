#include "support/ScriptedImportDecisions.h"

namespace hmr::test {

bool ScriptedImportDecisions::reimportKnownFile(const QString& path)
{
    asked.append(QStringLiteral("reimport ") + path);
    return answer();
}

void ScriptedImportDecisions::fileFailed(const FileFailure& failure)
{
    failures.append(failure);
    if (m_boxes)
        m_boxes->error(failure.number, failure.text, failure.detail);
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
