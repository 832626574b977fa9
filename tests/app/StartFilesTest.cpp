#include "app/hmr/SingleInstance.h"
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
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace hmr;
using hmr::test::ScriptedMessageBoxes;

namespace {

// テスト_1.txt as the board's archives name it: in code page 932.
const QByteArray Cp932Name("\x83\x65\x83\x58\x83\x67_1.txt");

// A store folder named by HMR_HOME, a folder of past-log files and a
// runtime folder of the test's own, for the length of one test.
class StartFilesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        ASSERT_TRUE(m_runtime.isValid());
        m_logs = m_home.filePath(QStringLiteral("logs"));
        ASSERT_TRUE(QDir().mkpath(m_logs));
        saveEnvironment("HMR_HOME", QFile::encodeName(m_home.path()));
        saveEnvironment("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
        m_previousFolder = QDir::currentPath();
    }
    void TearDown() override
    {
        QDir::setCurrent(m_previousFolder);
        ReleaseStoreHandles();
        // Qt's removal of the folder cannot name it.
        ::unlink((QFile::encodeName(m_logs) + '/' + Cp932Name).constData());
        for (const auto& [name, value] : m_savedEnvironment) {
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
    }
    void saveEnvironment(const char* name, const QByteArray& value)
    {
        m_savedEnvironment.emplace_back(name, qgetenv(name));
        qputenv(name, value);
    }

    std::unique_ptr<QSettings> settings() const
    {
        return std::make_unique<QSettings>(m_home.filePath(QStringLiteral("hmr.ini")),
                                           QSettings::IniFormat);
    }
    // A past-log file of the category in the logs folder, by the bytes of
    // its name, holding messages numbered from first.
    QString writeLog(const QByteArray& name, int first, int count = 1) const
    {
        QString text;
        for (int n = first; n < first + count; ++n)
            text += QStringLiteral("||番号||#%1\r\n||題名||題\r\n本文\r\n"
                                   "===--+--+--+--+--+--+--+--+--+--+--+--+--===\r\n")
                        .arg(n);
        const QByteArray path = QFile::encodeName(m_logs) + '/' + name;
        const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        EXPECT_GE(fd, 0);
        const QByteArray bytes = hmr::test::toCp932(text);
        EXPECT_EQ(::write(fd, bytes.constData(), std::size_t(bytes.size())), bytes.size());
        ::close(fd);
        return LocalPathFromBytes(path);
    }
    // A store holding a message, so that no question comes at start-up.
    void makeStore() const
    {
        ScriptedMessageBoxes boxes;
        ASSERT_TRUE(StartStore(StorePathIn(m_home.path())));
        StoreDatabase->exec("INSERT INTO LOG (CAT, LNO, RES) VALUES ('old', 1, 0)");
        ReleaseStoreHandles();
    }
    // The FILE of each message, in category and number order.
    QStringList messageFiles() const
    {
        auto db = Database::open(StorePathIn(m_home.path()), Database::OpenMode::ReadOnly);
        Statement rows =
            db->prepare(QStringLiteral("SELECT coalesce(FILE, '') FROM LOG ORDER BY CAT, LNO"));
        QStringList files;
        while (rows.step())
            files << rows.text(0);
        return files;
    }
    int finished() const { return int(m_boxes.texts().count(QStringLiteral("読込終了"))); }

    // Runs the viewer with arguments in this process; each turn of its event
    // loop calls step with the shown window, and the window is closed once
    // step returns true (or, the test failing, after a minute).
    int run(const QStringList& arguments, const std::function<bool(frmHMR&)>& step)
    {
        QElapsedTimer waited;
        waited.start();
        QTimer probe;
        QObject::connect(&probe, &QTimer::timeout, [&] {
            frmHMR* main = shownWindow();
            if (!main)
                return;
            const bool timedOut = waited.elapsed() > 60000;
            if (timedOut || step(*main)) {
                EXPECT_FALSE(timedOut) << m_boxes.texts().join(u'\n').toStdString();
                probe.stop();
                main->setBusy(false);
                main->close();
            }
        });
        probe.start(10);
        return RunViewer(*qApp, arguments, m_boxes, settings());
    }
    static frmHMR* shownWindow()
    {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* main = qobject_cast<frmHMR*>(window); main && main->isVisible())
                return main;
        }
        return nullptr;
    }
    // The built viewer's process environment: this store and this runtime
    // folder, Qt's offscreen platform, settings in the test's folder.
    QProcessEnvironment viewerEnvironment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HMR_HOME"), m_home.path());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                           m_home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"),
                           m_home.filePath(QStringLiteral("data")));
        return environment;
    }
    // Starts the built viewer in the logs folder with these arguments, each
    // passed as its bytes (a shell puts them together from octal escapes).
    void startViewer(QProcess& process, const QList<QByteArray>& arguments) const
    {
        QString script = QStringLiteral("exec \"$0\"");
        for (const QByteArray& argument : arguments) {
            QString escaped;
            for (const char byte : argument)
                escaped += QStringLiteral("\\%1").arg(uint(uchar(byte)), 3, 8, QLatin1Char('0'));
            script += QStringLiteral(" \"$(printf '%1')\"").arg(escaped);
        }
        process.setProcessEnvironment(viewerEnvironment());
        process.setWorkingDirectory(m_logs);
        process.start(QStringLiteral("/bin/sh"),
                      {QStringLiteral("-c"), script, QStringLiteral(HMR_VIEWER_BINARY)});
        ASSERT_TRUE(process.waitForStarted());
    }
    static bool ended(const QProcess& process) { return process.state() == QProcess::NotRunning; }

    QTemporaryDir m_home;
    QTemporaryDir m_runtime;
    QString m_logs;
    QString m_previousFolder;
    std::vector<std::pair<const char*, QByteArray>> m_savedEnvironment;
    ScriptedMessageBoxes m_boxes;
};

// The files on the command line are imported once the window is shown, as a
// drop of them: relative names from the working folder, a name that is not
// UTF-8 by its bytes, another suffix passed over; what names no file is
// refused in one box; "/DIG" is neither. Files given take the place of the
// offer to build the empty store.
TEST_F(StartFilesTest, FilesGivenAtStartAreImportedAsADrop)
{
    const QString plain = writeLog("free_1.txt", 1, 2);
    writeLog(Cp932Name, 5);
    writeLog("note.doc", 9);
    QDir::setCurrent(m_logs);

    const QStringList arguments{QStringLiteral("free_1.txt"),  LocalPathFromBytes(Cp932Name),
                                QStringLiteral("note.doc"),    QStringLiteral("/DIG"),
                                QStringLiteral("missing.txt"), m_logs};
    bool green = true;
    EXPECT_EQ(run(arguments,
                  [&](frmHMR& main) {
                      green = frmHMR::greenModeRequested(main.arguments());
                      return finished() == 1 && !main.busy();
                  }),
              0);
    ASSERT_EQ(m_boxes.shown().size(), 2) << m_boxes.texts().join(u'\n').toStdString();
    const auto& refusal = m_boxes.shown()[0];
    EXPECT_EQ(refusal.icon, MessageIcon::Exclamation);
    EXPECT_EQ(refusal.text, QStringLiteral("次の引数はファイルではないため、読み込めません。\n"
                                           "missing.txt\n") +
                                m_logs);
    EXPECT_EQ(m_boxes.shown()[1].text, QStringLiteral("読込終了"));
    EXPECT_FALSE(green);
    EXPECT_EQ(messageFiles(),
              (QStringList{QStringLiteral("free_1.txt"), QStringLiteral("free_1.txt"),
                           QStringLiteral("テスト_1.txt")}));

    // Started again with a file of a name imported before: the question,
    // with the full path; No skips it.
    m_boxes.clear();
    m_boxes.queueAnswer(MessageAnswer::No);
    EXPECT_EQ(run({plain}, [&](frmHMR& main) { return finished() == 1 && !main.busy(); }), 0);
    EXPECT_EQ(m_boxes.texts(),
              (QStringList{QStringLiteral("既に") + plain +
                               QStringLiteral("は読込済みの可能性があります。読み込みますか"),
                           QStringLiteral("読込終了")}));
    EXPECT_EQ(messageFiles().size(), 3);
}

// When nothing given would be imported, the empty store's offer stays.
TEST_F(StartFilesTest, WithNoFileToImportTheEmptyStoreIsStillOffered)
{
    writeLog("note.doc", 1);
    QDir::setCurrent(m_logs);
    m_boxes.queueAnswer(MessageAnswer::No);
    EXPECT_EQ(run({QStringLiteral("note.doc")}, [](frmHMR&) { return true; }), 0);
    EXPECT_EQ(m_boxes.texts(), QStringList{QStringLiteral("データベースを構築しますか？")});
}

// A second start on the store, a real process: the first window comes back
// from its minimised state to the front and imports the files handed over
// (a name that is not UTF-8 by its bytes, a name relative to the second
// start's folder); while the first is busy they are refused with its box.
// The second start ends at once either way.
TEST_F(StartFilesTest, ASecondStartRaisesTheFirstAndHandsItsFiles)
{
    makeStore();
    writeLog(Cp932Name, 1, 2);
    writeLog("free_1.txt", 1);
    QProcess busySecond;
    QProcess second;
    int stage = 0;
    bool restored = false;
    bool active = false;
    EXPECT_EQ(run({},
                  [&](frmHMR& main) {
                      switch (stage) {
                      case 0:
                          main.showMinimized();
                          main.setBusy(true); // as inside a command
                          startViewer(busySecond, {"free_1.txt"});
                          ++stage;
                          return false;
                      case 1:
                          if (!ended(busySecond) || !m_boxes.texts().contains(QStringLiteral(
                                                        "処理中です。実行できません")))
                              return false;
                          main.setBusy(false);
                          main.showMinimized();
                          startViewer(second, {Cp932Name, "free_1.txt"});
                          ++stage;
                          return false;
                      default:
                          if (!ended(second) || finished() < 1 || main.busy())
                              return false;
                          restored = !main.isMinimized();
                          active = QApplication::activeWindow() == &main;
                          return true;
                      }
                  }),
              0);
    for (QProcess* process : {&busySecond, &second}) {
        EXPECT_EQ(process->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process->exitCode(), 0);
    }
    EXPECT_EQ(m_boxes.texts(), (QStringList{QStringLiteral("処理中です。実行できません"),
                                            QStringLiteral("読込終了")}));
    EXPECT_TRUE(restored);
    EXPECT_TRUE(active);
    EXPECT_EQ(messageFiles(),
              (QStringList{QStringLiteral("free_1.txt"), QString(), QStringLiteral("テスト_1.txt"),
                           QStringLiteral("テスト_1.txt")}));
}

// Files handed over while the window waits on a modal dialog: refused, and
// the dialog, not the window behind it, is the one brought to the front.
TEST_F(StartFilesTest, AHandOverUnderAModalDialogKeepsTheDialogInFront)
{
    makeStore();
    writeLog("free_1.txt", 1);
    QProcess second;
    QDialog* dialog = nullptr;
    bool dialogActive = false;
    EXPECT_EQ(run({},
                  [&](frmHMR& main) {
                      if (!dialog) {
                          dialog = new QDialog(&main);
                          dialog->setModal(true);
                          dialog->show();
                          dialog->activateWindow();
                          QApplication::setActiveWindow(&main); // as after a click on it
                          startViewer(second, {"free_1.txt"});
                          return false;
                      }
                      if (!ended(second) ||
                          !m_boxes.texts().contains(QStringLiteral("処理中です。実行できません")))
                          return false;
                      dialogActive = QApplication::activeWindow() == dialog;
                      dialog->close();
                      return true;
                  }),
              0);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(dialogActive);
    EXPECT_EQ(messageFiles(), QStringList{QString()});
}

// A copy killed while it ran leaves its lock and its socket: the next start
// takes the lock over, imports its file as the only copy and serves the
// starts after it.
TEST_F(StartFilesTest, AStaleLockIsTakenOverAndTheChannelServedAgain)
{
    makeStore();
    const QString first = writeLog("first_1.txt", 1);
    writeLog("later_1.txt", 1);
    const QString lockPath = LockPathIn(m_home.path());
    const QString socketPath = InstanceServerName(m_home.path());
    {
        QProcess killed;
        startViewer(killed, {});
        QElapsedTimer waited;
        waited.start();
        while (!(QFileInfo::exists(lockPath) && QFileInfo::exists(socketPath)) &&
               waited.elapsed() < 20000)
            QTest::qWait(20);
        ASSERT_TRUE(QFileInfo::exists(socketPath));
        killed.kill();
        ASSERT_TRUE(killed.waitForFinished(10000));
    }
    ASSERT_TRUE(QFileInfo::exists(lockPath));
    ASSERT_TRUE(QFileInfo::exists(socketPath));

    QProcess later;
    bool started = false;
    EXPECT_EQ(run({first},
                  [&](frmHMR& main) {
                      if (main.busy() || finished() < 1)
                          return false;
                      if (!started) {
                          started = true;
                          startViewer(later, {"later_1.txt"});
                          return false;
                      }
                      return ended(later) && finished() == 2;
                  }),
              0);
    EXPECT_EQ(later.exitCode(), 0);
    EXPECT_EQ(m_boxes.texts(),
              (QStringList{QStringLiteral("読込終了"), QStringLiteral("読込終了")}));
    EXPECT_EQ(messageFiles(), (QStringList{QStringLiteral("first_1.txt"),
                                           QStringLiteral("later_1.txt"), QString()}));
    EXPECT_FALSE(QFileInfo::exists(lockPath));
}

// A copy that holds the lock and takes the connection but never answers:
// the second start gives up and ends as it would without the channel,
// touching nothing.
TEST_F(StartFilesTest, ASecondStartEndsSilentlyWhenTheFirstDoesNotAnswer)
{
    writeLog("free_1.txt", 1);
    QLockFile running(LockPathIn(m_home.path()));
    ASSERT_TRUE(running.tryLock(0));
    QLocalServer mute;
    mute.setSocketOptions(QLocalServer::UserAccessOption);
    ASSERT_TRUE(mute.listen(InstanceServerName(m_home.path())));

    QProcess second;
    startViewer(second, {"free_1.txt"});
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(mute.waitForNewConnection(0)); // it did try
    EXPECT_FALSE(QFileInfo::exists(StorePathIn(m_home.path())));
}

} // namespace
