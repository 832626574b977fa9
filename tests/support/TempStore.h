#pragma once

#include <QString>
#include <QTemporaryDir>

namespace hmr::test {

// A fresh folder for one test's store, removed afterwards; the process-wide
// store handles are released when it goes.
class TempStore
{
public:
    TempStore();
    ~TempStore();

    QString directory() const { return m_dir.path(); }
    QString storePath() const;
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Creates the store as start-up does and opens the process-wide handles.
    void open();

    // Writes bytes to a file in the folder and returns its full path.
    QString writeFile(const QString& name, const QByteArray& bytes) const;

private:
    QTemporaryDir m_dir;
};

} // namespace hmr::test
