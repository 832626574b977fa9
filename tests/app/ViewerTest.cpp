#include "app/hmr/Viewer.h"

#include "store/Database.h"
#include "store/StoreHandles.h"
#include "store/StorePath.h"
#include "support/ScriptedMessageBoxes.h"
#include "ui/frmHMR.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace hmr;
using hmr::test::ScriptedMessageBoxes;

namespace {

// A store folder named by HMR_HOME for the length of one test.
class ViewerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        m_previousHome = qgetenv("HMR_HOME");
        qputenv("HMR_HOME", m_home.path().toLocal8Bit());
    }
    void TearDown() override
    {
        ReleaseStoreHandles();
        if (m_previousHome.isNull())
            qunsetenv("HMR_HOME");
        else
            qputenv("HMR_HOME", m_previousHome);
    }

    std::unique_ptr<QSettings> settings() const
    {
        return std::make_unique<QSettings>(m_home.filePath(QStringLiteral("hmr.ini")),
                                           QSettings::IniFormat);
    }
    // Runs the viewer; once its event loop turns, every main window shown is
    // counted and closed as the user would close it.
    int run(const QStringList& arguments = {})
    {
        QTimer::singleShot(0, &m_closer, [this] {
            for (QWidget* window : QApplication::topLevelWidgets()) {
                if (auto* main = qobject_cast<frmHMR*>(window); main && main->isVisible()) {
                    ++m_windowsShown;
                    main->close();
                }
            }
        });
        return runViewer(*qApp, arguments, m_boxes, settings());
    }
    static int mainWindows()
    {
        int count = 0;
        for (QWidget* window : QApplication::topLevelWidgets())
            count += qobject_cast<frmHMR*>(window) != nullptr;
        return count;
    }

    QTemporaryDir m_home;
    QByteArray m_previousHome;
    QObject m_closer;
    int m_windowsShown = 0;
    ScriptedMessageBoxes m_boxes;
};

TEST_F(ViewerTest, FirstStartInAnEmptyFolderCreatesTheStoreAndShowsTheWindow)
{
    m_boxes.queueAnswer(MessageAnswer::No);
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(m_windowsShown, 1);
    EXPECT_EQ(mainWindows(), 0);
    // The empty store's question was the only box.
    EXPECT_EQ(m_boxes.texts(), QStringList{QStringLiteral("データベースを構築しますか？")});

    // A store with both tables, and the handles released at the end.
    EXPECT_FALSE(StoreHandlesOpen());
    auto db = Database::open(StorePathIn(m_home.path()));
    Statement tables = db->prepare(
        QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"));
    QStringList names;
    while (tables.step())
        names << tables.text(0);
    EXPECT_EQ(names, (QStringList{QStringLiteral("CAT"), QStringLiteral("LOG")}));
    // The settings were saved at the close.
    EXPECT_EQ(settings()->value(QStringLiteral("frmHMR/Sync")).toString(), QStringLiteral("True"));
}

TEST_F(ViewerTest, AStoreThatCannotBeOpenedShowsTheEngineErrorAndNoWindow)
{
    QFile garbage(StorePathIn(m_home.path()));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray(4096, 'x'));
    garbage.close();

    EXPECT_NE(run(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(m_windowsShown, 0);
    EXPECT_EQ(mainWindows(), 0);
    ASSERT_EQ(m_boxes.shown().size(), 1);
    const auto& box = m_boxes.shown().front();
    EXPECT_EQ(box.icon, MessageIcon::Critical);
    EXPECT_EQ(box.buttons, MessageButtons::Ok);
    EXPECT_EQ(box.title, QStringLiteral("26")); // SQLite's "not a database"
    EXPECT_FALSE(box.text.isEmpty());
    EXPECT_FALSE(StoreHandlesOpen());
}

TEST_F(ViewerTest, ASecondInstanceEndsAtOnceAndSilently)
{
    QLockFile running(LockPathIn(m_home.path()));
    ASSERT_TRUE(running.tryLock(0));

    EXPECT_EQ(run(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(m_windowsShown, 0);
    EXPECT_TRUE(m_boxes.shown().isEmpty());
    EXPECT_EQ(mainWindows(), 0);
    // It ended before the store was touched.
    EXPECT_FALSE(QFileInfo::exists(StorePathIn(m_home.path())));
}

TEST_F(ViewerTest, ASecondViewerProcessEndsAtOnceWhileTheFirstRuns)
{
    const QString viewer = QStringLiteral(HMR_VIEWER_BINARY);
    ASSERT_TRUE(QFileInfo(viewer).isExecutable()) << viewer.toStdString();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HMR_HOME"), m_home.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                       m_home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));

    // The first viewer creates the store and waits at its question about
    // building the database.
    QProcess first;
    first.setProcessEnvironment(environment);
    first.start(viewer, {});
    ASSERT_TRUE(first.waitForStarted());
    const QString lockPath = LockPathIn(m_home.path());
    QElapsedTimer waited;
    waited.start();
    while (!(QFileInfo::exists(lockPath) && QFileInfo::exists(StorePathIn(m_home.path()))) &&
           waited.elapsed() < 20000)
        QTest::qWait(50);
    ASSERT_TRUE(QFileInfo::exists(lockPath));
    QTest::qWait(300);
    ASSERT_EQ(first.state(), QProcess::Running);

    QProcess second;
    second.setProcessEnvironment(environment);
    QElapsedTimer timer;
    timer.start();
    second.start(viewer, {});
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(second.readAllStandardOutput().isEmpty());

    // The first is still running and still holds the lock.
    EXPECT_EQ(first.state(), QProcess::Running);
    QFile lock(lockPath);
    ASSERT_TRUE(lock.open(QIODevice::ReadOnly));
    EXPECT_EQ(lock.readLine().trimmed(), QByteArray::number(first.processId()));

    first.kill();
    first.waitForFinished(5000);
}

} // namespace
