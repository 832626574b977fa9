#include "FaultSupport.h"
#include "support/ScriptedMessageBoxes.h"
#include "support/TempStore.h"
#include "ui/frmHMR.h"

#include <QApplication>
#include <QCloseEvent>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTreeView>
#include <cstddef>
#include <gtest/gtest.h>

using namespace hmr;
using namespace hmr::test;

namespace {

// Every byte of a literal, NULs among them, without the closing one.
template <std::size_t N> QByteArray bytes(const char (&text)[N])
{
    return QByteArray(text, qsizetype(N - 1));
}

// A settings file whose values are no values of their keys, or absurd ones
// of the right type, or whose bytes are no INI text at all: the window opens
// at its defaults where a value cannot be used, on the screen, and usable.
class SettingsFaultTest : public testing::Test
{
protected:
    void SetUp() override { m_store.open(); }

    QString settingsPath() const { return m_dir.filePath(QStringLiteral("hmr.ini")); }
    std::unique_ptr<frmHMR> loaded()
    {
        m_boxes.queueAnswer(MessageAnswer::No); // the empty store's question
        auto window = std::make_unique<frmHMR>(
            m_boxes, std::make_unique<QSettings>(settingsPath(), QSettings::IniFormat));
        window->Load();
        QCoreApplication::processEvents();
        return window;
    }

    TempStore m_store;
    QTemporaryDir m_dir;
    ScriptedMessageBoxes m_boxes;
};

TEST_F(SettingsFaultTest, GarbageSettingsGiveAUsableWindow)
{
    struct Case
    {
        const char* name;
        QByteArray ini;
        // A 32-bit number outside 0 to 5 is kept; what is no such number
        // gives layout 0.
        qint32 layout = 0;
    };
    const Case cases[] = {
        {"words for numbers",
         "[frmHMR]\nWidth=wide\nHeight=tall\nLeft=x\nTop=\nState=max\nLayout=six\n"
         "Sync=perhaps\nLIcon=big\n"},
        {"lists, quotes and escapes",
         "[frmHMR]\nWidth=1,2\nHeight=\"480\nLeft=@Variant(\\0\\0\\0\\x7f)\nTop=\\\\\n"
         "State=\"1, 2\"\nLayout=@ByteArray(5)\n"},
        {"binary bytes", bytes("[frmHMR]\nWidth=\xff\xfe\0\x01\nHeight\n=\n\x80\x81\x82\n")},
        {"no INI text at all", bytes("\x7f"
                                     "ELF\x02\x01\x01\0\0\0\xff\xff")},
        {"numbers out of every range",
         "[frmHMR]\nWidth=1e30\nHeight=-1e30\nLeft=3e38\nTop=-3e38\nState=65536\n"
         "Layout=99999999999\nSync=1e400\nLIcon=nan\n"},
        {"not-a-number and infinity",
         "[frmHMR]\nWidth=nan\nHeight=inf\nLeft=-inf\nTop=NaN\nState=-1\nLayout=-7\n", -7},
        {"a huge left edge", "[frmHMR]\nLeft=2147483000\nTop=2147483000\nLayout=5\n", 5},
    };
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeBytes(settingsPath(), c.ini));
        m_boxes.clear();
        auto window = loaded();
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(m_boxes.texts(), QStringList{QStringLiteral("データベースを構築しますか？")});
        const QRect frame = window->geometry();
        EXPECT_GT(frame.width(), 0);
        EXPECT_GT(frame.height(), 0);
        // Every rectangle here is unusable, so the window of no settings.
        EXPECT_EQ(frame.size(), QSize(640, 480));
        // Some part of the window lies on the screen, where the user can
        // reach it.
        EXPECT_TRUE(frame.intersects(screen))
            << frame.x() << ',' << frame.y() << ' ' << frame.width() << 'x' << frame.height();
        EXPECT_EQ(window->layoutNumber(), c.layout);

        // Usable: the panes have room and a close writes readable settings.
        EXPECT_GT(window->findChild<QTreeView*>(QStringLiteral("trvLog"))->width(), 0);
        EXPECT_TRUE(window->close());
        QSettings saved(settingsPath(), QSettings::IniFormat);
        bool ok = false;
        saved.value(QStringLiteral("frmHMR/Width")).toString().toFloat(&ok);
        EXPECT_TRUE(ok) << saved.value(QStringLiteral("frmHMR/Width")).toString().toStdString();
        m_store.open();
    }
}

} // namespace
