#include "support/TempStore.h"

#include "store/StoreHandles.h"
#include "store/StorePath.h"
#include "store/StoreStartup.h"

#include <QFile>
#include <gtest/gtest.h>

namespace hmr::test {

TempStore::TempStore()
{
    EXPECT_TRUE(m_dir.isValid());
}

TempStore::~TempStore()
{
    // This body runs before m_dir is destroyed, so the handles are released before the folder is
    // removed.
    ReleaseStoreHandles();
}

QString TempStore::storePath() const
{
    return StorePathIn(m_dir.path());
}

void TempStore::open()
{
    ASSERT_TRUE(StartStore(storePath()));
}

QString TempStore::writeFile(const QString& name, const QByteArray& bytes) const
{
    const QString filePath = m_dir.filePath(name);
    QFile file(filePath);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return filePath;
}

} // namespace hmr::test
