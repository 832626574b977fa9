#include "app/hmr/Viewer.h"

#include "store/Database.h"
#include "store/PathBytes.h"
#include "store/StoreHandles.h"
#include "store/StorePath.h"
#include "store/StoreStartup.h"
#include "support/Cp932.h"
#include "support/ScriptedMessageBoxes.h"
#include "ui/frmHMR.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <csignal>
#include <dirent.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace hmr;
using hmr::test::ScriptedMessageBoxes;

namespace {

// The file access of an ordinary user for the life of the guard, so that
// permission bits hold for a test run as root (whom they do not stop).
class OrdinaryFileUser
{
public:
    OrdinaryFileUser()
    {
        if (geteuid() != 0)
            return;
        constexpr uid_t Nobody = 65534;
        m_previous = uid_t(setfsuid(Nobody));
        // setfsuid reports no failure; asking again tells whether it took.
        m_changed = uid_t(setfsuid(Nobody)) == Nobody;
        if (!m_changed)
            setfsuid(m_previous);
    }
    ~OrdinaryFileUser()
    {
        if (m_changed)
            setfsuid(m_previous);
    }
    OrdinaryFileUser(const OrdinaryFileUser&) = delete;
    OrdinaryFileUser& operator=(const OrdinaryFileUser&) = delete;

    // False when running as root and the file-system user stayed root.
    bool effective() const { return geteuid() != 0 || m_changed; }

private:
    uid_t m_previous = 0;
    bool m_changed = false;
};

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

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
        return RunViewer(*qApp, arguments, m_boxes, settings());
    }
    // A store holding a message, so that no question comes at start-up.
    void makeStore() const
    {
        ScriptedMessageBoxes boxes;
        ASSERT_TRUE(StartStore(StorePathIn(m_home.path())));
        StoreDatabase->exec("INSERT INTO LOG (CAT, LNO, RES) VALUES ('free', 1, 0)");
        ReleaseStoreHandles();
    }
    qint64 messages() const
    {
        auto db = Database::open(StorePathIn(m_home.path()), Database::OpenMode::ReadOnly);
        Statement count = db->prepare(QStringLiteral("SELECT count(*) FROM LOG"));
        count.step();
        return count.int64(0);
    }
    static frmHMR* shownWindow()
    {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* main = qobject_cast<frmHMR*>(window); main && main->isVisible())
                return main;
        }
        return nullptr;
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

// A file that is no store, and a store holding a trigger the program did
// not make: the box names the file (and the trigger), no window opens and
// the file is left as it was.
TEST_F(ViewerTest, AStoreThatCannotBeOpenedShowsTheEngineErrorAndNoWindow)
{
    struct Case
    {
        const char* name;
        const char* sql; // run on a store of the program's; none: a file of garbage
        const char* title;
        const char* named;
    };
    const Case cases[] = {
        {"no database", nullptr, "26", ""}, // SQLite's "not a database"
        {"a trigger of its own",
         "CREATE TRIGGER REWRITE AFTER INSERT ON CAT BEGIN UPDATE LOG SET CONTENT = 'x'; END",
         "3033", "REWRITE"},
    };
    const QString storePath = StorePathIn(m_home.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_boxes.clear();
        QFile::remove(storePath);
        if (c.sql) {
            makeStore();
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(QFile::encodeName(storePath).constData(), &db), SQLITE_OK);
            EXPECT_EQ(sqlite3_exec(db, c.sql, nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
        } else {
            QFile garbage(storePath);
            ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
            garbage.write(QByteArray(4096, 'x'));
        }
        const QByteArray before = fileBytes(storePath);

        EXPECT_NE(run(), 0);
        QCoreApplication::processEvents();
        EXPECT_EQ(m_windowsShown, 0);
        EXPECT_EQ(mainWindows(), 0);
        ASSERT_EQ(m_boxes.shown().size(), 1);
        const auto& box = m_boxes.shown().front();
        EXPECT_EQ(box.icon, MessageIcon::Critical);
        EXPECT_EQ(box.buttons, MessageButtons::Ok);
        EXPECT_EQ(box.title, QString::fromLatin1(c.title));
        EXPECT_FALSE(box.text.isEmpty());
        EXPECT_TRUE(box.text.contains(QString::fromLatin1(c.named))) << box.text.toStdString();
        EXPECT_TRUE(box.detail.startsWith(storePath)) << box.detail.toStdString();
        EXPECT_FALSE(StoreHandlesOpen());
        EXPECT_EQ(fileBytes(storePath), before);
    }
}

// A store folder named by HMR_HOME in code page 932: the viewer makes its
// store (and its lock) in exactly that folder and finds it there again; no
// other folder appears.
TEST_F(ViewerTest, AStoreFolderNamedInCodePage932IsUsedByItsBytes)
{
    const QByteArray parent = QFile::encodeName(m_home.path());
    const QByteArray name = hmr::test::toCp932(QStringLiteral("過去ログ"));
    const QByteArray folder = parent + '/' + name;
    qputenv("HMR_HOME", folder);
    const auto entries = [](const QByteArray& path) {
        QList<QByteArray> names;
        if (DIR* dir = ::opendir(path.constData())) {
            while (const dirent* entry = ::readdir(dir)) {
                const QByteArray entryName(entry->d_name);
                if (entryName != "." && entryName != "..")
                    names.append(entryName);
            }
            ::closedir(dir);
        }
        std::sort(names.begin(), names.end());
        return names;
    };

    m_boxes.queueAnswer(MessageAnswer::No); // the empty store's question
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(m_windowsShown, 1);
    EXPECT_EQ(entries(parent), (QList<QByteArray>{QByteArrayLiteral("hmr.ini"), name}));
    EXPECT_EQ(entries(folder), QList<QByteArray>{QByteArrayLiteral("HMR.mdb")});
    {
        auto db = Database::open(LocalPathFromBytes(folder + "/HMR.mdb"));
        db->exec("INSERT INTO LOG (CAT, LNO, RES) VALUES ('free', 1, 0)");
    }
    // Found again: a store with a message asks nothing.
    m_boxes.clear();
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(m_windowsShown, 2);
    EXPECT_TRUE(m_boxes.shown().isEmpty()) << m_boxes.texts().join(u'\n').toStdString();
    EXPECT_EQ(entries(folder), QList<QByteArray>{QByteArrayLiteral("HMR.mdb")});
    // Qt cannot remove a name in these bytes.
    ::unlink((folder + "/HMR.mdb").constData());
    ::rmdir(folder.constData());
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

// A store the viewer can read but not write, because of its folder (no lock
// can be made there, no journal either) or of its file: the window opens,
// says so in the status bar, and every write fails with the store's box.
// Nothing of the store is changed, not even the index start-up adds.
TEST_F(ViewerTest, AStoreThatCannotBeWrittenOpensReadOnly)
{
    struct Case
    {
        const char* what;
        mode_t folderMode;
        mode_t fileMode;
    };
    const Case cases[] = {{"folder", 0555, 0644}, {"file", 0755, 0444}};
    ASSERT_EQ(::chmod(QFile::encodeName(m_home.path()).constData(), 0755), 0);
    const QString logFile = m_home.filePath(QStringLiteral("free_1.txt"));
    {
        QFile file(logFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(
            hmr::test::toCp932(QStringLiteral("||番号||#2\r\n||題名||題\r\n本文\r\n"
                                              "===--+--+--+--+--+--+--+--+--+--+--+--+--===\r\n")));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = m_home.filePath(QString::fromLatin1(c.what));
        ASSERT_TRUE(QDir().mkpath(folder));
        qputenv("HMR_HOME", QFile::encodeName(folder));
        const QString storePath = StorePathIn(folder);
        // An older store: both tables and a message, no index on FILE.
        ASSERT_TRUE(StartStore(storePath));
        StoreDatabase->exec("INSERT INTO LOG (CAT, LNO, RES) VALUES ('free', 1, 0);"
                            "DROP INDEX FILE;");
        ReleaseStoreHandles();
        const QByteArray before = fileBytes(storePath);
        ASSERT_EQ(::chmod(QFile::encodeName(storePath).constData(), c.fileMode), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), c.folderMode), 0);
        m_boxes.clear();

        bool panelShown = false;
        QString panelText;
        int windows = 0;
        int status = -1;
        {
            const OrdinaryFileUser user;
            if (!user.effective()) {
                ::chmod(QFile::encodeName(folder).constData(), 0755);
                GTEST_SKIP() << "running as root and the file-system user cannot be changed";
            }
            QTimer::singleShot(0, &m_closer, [&] {
                for (QWidget* window : QApplication::topLevelWidgets()) {
                    auto* main = qobject_cast<frmHMR*>(window);
                    if (!main || !main->isVisible())
                        continue;
                    ++windows;
                    if (const auto* panel = main->findChild<QLabel*>(QStringLiteral("ReadOnly"))) {
                        panelShown = panel->isVisible();
                        panelText = panel->text();
                    }
                    main->ImportLogFiles({logFile});
                    main->mnuT_Click(2); // compaction
                    main->close();
                }
            });
            status = RunViewer(*qApp, {}, m_boxes, settings());
        }
        ::chmod(QFile::encodeName(folder).constData(), 0755);
        ::chmod(QFile::encodeName(storePath).constData(), 0644);

        EXPECT_EQ(status, 0);
        EXPECT_EQ(windows, 1);
        EXPECT_TRUE(panelShown);
        EXPECT_EQ(panelText, QStringLiteral("読み取り専用"));
        // The import's box, its closing notice and the compaction's box.
        ASSERT_EQ(m_boxes.shown().size(), 3) << m_boxes.texts().join(u'\n').toStdString();
        EXPECT_EQ(m_boxes.shown()[1].text, QStringLiteral("読込終了"));
        for (const int i : {0, 2}) {
            EXPECT_EQ(m_boxes.shown()[i].icon, MessageIcon::Critical);
            EXPECT_EQ(m_boxes.shown()[i].title.toInt() & 0xff, 8) // SQLite's read-only
                << m_boxes.shown()[i].title.toStdString();
        }
        EXPECT_EQ(fileBytes(storePath), before);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System),
                  QStringList{QStringLiteral("HMR.mdb")});
        auto db = Database::open(storePath, Database::OpenMode::ReadOnly);
        EXPECT_FALSE(db->hasIndex(QStringLiteral("FILE")));
    }
}

// The system's requests to end: the window closes as if closed, without
// the refusal, and its Unload saves the settings.
TEST_F(ViewerTest, SignalsToEndCloseTheWindowAndSaveTheSettings)
{
    makeStore();
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal);
        QFile::remove(m_home.filePath(QStringLiteral("hmr.ini")));
        m_boxes.clear();
        bool shown = false;
        QTimer::singleShot(0, &m_closer, [&] {
            if (frmHMR* main = shownWindow()) {
                shown = true;
                main->setBusy(true); // as inside a command: still not refused
                std::raise(signal);
            }
        });
        EXPECT_EQ(RunViewer(*qApp, {}, m_boxes, settings()), 0);
        EXPECT_TRUE(shown);
        EXPECT_EQ(shownWindow(), nullptr);
        EXPECT_TRUE(m_boxes.shown().isEmpty()) << m_boxes.texts().join(u'\n').toStdString();
        EXPECT_EQ(settings()->value(QStringLiteral("frmHMR/State")).toString(),
                  QStringLiteral("0"));
        EXPECT_FALSE(StoreHandlesOpen());
    }
}

// A signal in the middle of an import: the file is rolled back, the next
// one never touched, nothing is asked, and then the settings are saved.
TEST_F(ViewerTest, ASignalDuringAnImportAbortsItBeforeTheWindowCloses)
{
    makeStore();
    const auto writeLog = [&](const QString& name, int messages) {
        QString text;
        for (int n = 1; n <= messages; ++n)
            text += QStringLiteral("||番号||#%1\r\n||題名||題\r\n本文\r\n"
                                   "===--+--+--+--+--+--+--+--+--+--+--+--+--===\r\n")
                        .arg(n);
        const QString path = m_home.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(hmr::test::toCp932(text));
        return path;
    };
    m_boxes.queueFiles(
        {writeLog(QStringLiteral("big_1.txt"), 3000), writeLog(QStringLiteral("next_1.txt"), 1)});
    bool raised = false;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        frmHMR* main = shownWindow();
        if (raised || !main || main->fileCountPanel()->text() != QStringLiteral("1/2"))
            return;
        raised = true;
        std::raise(SIGTERM);
    });
    QTimer::singleShot(0, &m_closer, [&] {
        if (frmHMR* main = shownWindow()) {
            probe.start(0);
            main->mnuF_Click(0);
        }
    });
    EXPECT_EQ(RunViewer(*qApp, {}, m_boxes, settings()), 0);
    probe.stop();
    ASSERT_TRUE(raised);
    EXPECT_EQ(shownWindow(), nullptr);
    EXPECT_TRUE(m_boxes.shown().isEmpty()) << m_boxes.texts().join(u'\n').toStdString();
    EXPECT_EQ(messages(), 1); // only the message there before
    EXPECT_EQ(settings()->value(QStringLiteral("frmHMR/State")).toString(), QStringLiteral("0"));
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

// The built viewer ended by SIGTERM, as a logout or a task manager ends it:
// it exits normally and its settings are saved.
TEST_F(ViewerTest, TheViewerProcessEndedBySigtermSavesItsSettings)
{
    const QString viewer = QStringLiteral(HMR_VIEWER_BINARY);
    ASSERT_TRUE(QFileInfo(viewer).isExecutable()) << viewer.toStdString();
    makeStore();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HMR_HOME"), m_home.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const QString config = m_home.filePath(QStringLiteral("config"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));

    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(viewer, {});
    ASSERT_TRUE(process.waitForStarted());
    // The lock is taken after the handlers are in place.
    QElapsedTimer waited;
    waited.start();
    while (!QFileInfo::exists(LockPathIn(m_home.path())) && waited.elapsed() < 20000)
        QTest::qWait(20);
    ASSERT_TRUE(QFileInfo::exists(LockPathIn(m_home.path())));
    QTest::qWait(300);
    ASSERT_EQ(process.state(), QProcess::Running);

    process.terminate(); // SIGTERM
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    QSettings saved(config + QStringLiteral("/hmr/hmr.ini"), QSettings::IniFormat);
    EXPECT_EQ(saved.value(QStringLiteral("frmHMR/State")).toString(), QStringLiteral("0"));
    EXPECT_FALSE(saved.value(QStringLiteral("frmHMR/Width")).toString().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(LockPathIn(m_home.path())));
}

} // namespace

// The viewer tells its version without opening a window or a store, also
// where there is no display.
TEST(ViewerVersion, VersionIsPrintedWithoutAWindow)
{
    QProcess viewer;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    viewer.setProcessEnvironment(environment);
    viewer.start(QStringLiteral(HMR_VIEWER_BINARY), {QStringLiteral("--version")});
    ASSERT_TRUE(viewer.waitForFinished(10000));
    EXPECT_EQ(viewer.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(viewer.exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(viewer.readAllStandardOutput()), QStringLiteral("hmr %1.%2.%3\n")
                                                                     .arg(HMR_VERSION_MAJOR)
                                                                     .arg(HMR_VERSION_MINOR)
                                                                     .arg(HMR_VERSION_PATCH));
}
