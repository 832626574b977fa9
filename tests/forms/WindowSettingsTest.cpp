#include "forms/WindowSettings.h"

#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

using namespace hmr;

namespace {

// A screen of 1920 x 1080 pixels at 15 twips per pixel.
constexpr ScreenMetrics FullHd{15, 15, 28800, 16200};

class WindowSettingsTest : public testing::Test
{
protected:
    std::unique_ptr<QSettings> open() const
    {
        return std::make_unique<QSettings>(m_dir.filePath(QStringLiteral("hmr.ini")),
                                           QSettings::IniFormat);
    }
    void store(const QString& key, const QString& text) const
    {
        open()->setValue(QStringLiteral("frmHMR/") + key, text);
    }
    WindowSettings load(const ScreenMetrics& screen = FullHd) const
    {
        return LoadWindowSettings(*open(), screen);
    }

    QTemporaryDir m_dir;
};

TEST_F(WindowSettingsTest, NoSettingsGiveA640By480WindowCentredInTheNormalState)
{
    const WindowSettings values = load();
    EXPECT_EQ(values.width, 9600.0f);
    EXPECT_EQ(values.height, 7200.0f);
    EXPECT_EQ(values.left, 9600.0f);
    EXPECT_EQ(values.top, 4500.0f);
    EXPECT_EQ(values.state, WindowStateValue::Normal);
    EXPECT_EQ(values.layout, 0);
    EXPECT_TRUE(values.sync);
    EXPECT_FALSE(values.largeIcons);

    // At 120 dpi a pixel is 12 twips.
    const WindowSettings fine = load(ScreenMetrics{12, 12, 12 * 1280, 12 * 1024});
    EXPECT_EQ(fine.width, 7680.0f);
    EXPECT_EQ(fine.height, 5760.0f);
}

TEST_F(WindowSettingsTest, CentringRoundsTheDifferenceThenTruncatesTheHalf)
{
    struct Case
    {
        double screenWidth;
        const char* width;
        float left;
    };
    const Case cases[] = {
        {9601, "9600", 0},        // 1 / 2 truncates to 0
        {9603, "9600", 1},        // 3 / 2
        {9000, "9601", -300},     // -601 / 2 truncates towards zero, not down
        {9600.5, "9600", 0},      // 0.5 rounds to the even 0
        {9601.5, "9600", 1},      // 1.5 rounds to the even 2, then 1
        {20000, "3000.25", 8500}, // the stored width counts, not the default
    };
    for (const Case& c : cases) {
        store(QStringLiteral("Width"), QString::fromLatin1(c.width));
        const WindowSettings values = load(ScreenMetrics{15, 15, c.screenWidth, 16200});
        EXPECT_EQ(values.left, c.left) << c.screenWidth << " " << c.width;
    }

    store(QStringLiteral("Height"), QStringLiteral("6000"));
    EXPECT_EQ(load().top, 5100.0f);
}

TEST_F(WindowSettingsTest, SavedValuesComeBackAsWrittenAndAsText)
{
    WindowSettings saved;
    saved.width = 8455.05f; // 640 pixels at 109 dpi
    saved.height = 7200;
    saved.left = -120;
    saved.top = 33.5f;
    saved.state = WindowStateValue::Maximized;
    saved.layout = 4;
    saved.sync = false;
    saved.largeIcons = true;
    SaveWindowSettings(*open(), saved);

    const WindowSettings loaded = load();
    EXPECT_EQ(loaded.width, saved.width);
    EXPECT_EQ(loaded.height, saved.height);
    EXPECT_EQ(loaded.left, saved.left);
    EXPECT_EQ(loaded.top, saved.top);
    EXPECT_EQ(loaded.state, WindowStateValue::Maximized);
    EXPECT_EQ(loaded.layout, 4);
    EXPECT_FALSE(loaded.sync);
    EXPECT_TRUE(loaded.largeIcons);

    // One text value per key, in the section of the main window.
    auto raw = open();
    raw->beginGroup(QStringLiteral("frmHMR"));
    EXPECT_EQ(raw->childKeys().size(), 8);
    EXPECT_EQ(raw->value(QStringLiteral("Width")).toString(), QStringLiteral("8455.05"));
    EXPECT_EQ(raw->value(QStringLiteral("Height")).toString(), QStringLiteral("7200"));
    EXPECT_EQ(raw->value(QStringLiteral("Left")).toString(), QStringLiteral("-120"));
    EXPECT_EQ(raw->value(QStringLiteral("State")).toString(), QStringLiteral("2"));
    EXPECT_EQ(raw->value(QStringLiteral("Sync")).toString(), QStringLiteral("False"));
    EXPECT_EQ(raw->value(QStringLiteral("LIcon")).toString(), QStringLiteral("True"));
}

TEST_F(WindowSettingsTest, ALayoutOutsideZeroToFiveIsReadAndWrittenBackUnchanged)
{
    // Damaged by hand or by another program, but a 32-bit number: the
    // arrangement will leave the panes alone, and the number is kept.
    const struct
    {
        const char* text;
        qint32 layout;
    } cases[] = {
        {"6", 6}, {"-1", -1}, {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1}};
    for (const auto& c : cases) {
        store(QStringLiteral("Layout"), QString::fromLatin1(c.text));
        WindowSettings values = load();
        EXPECT_EQ(values.layout, c.layout) << c.text;
        SaveWindowSettings(*open(), values);
        EXPECT_EQ(open()->value(QStringLiteral("frmHMR/Layout")).toString(),
                  QString::fromLatin1(c.text));
    }
}

TEST_F(WindowSettingsTest, AMinimisedWindowIsSavedAsNormal)
{
    WindowSettings saved;
    saved.width = 6000;
    saved.height = 4000;
    saved.left = 150;
    saved.top = 300;
    saved.state = WindowStateValue::Minimized;
    SaveWindowSettings(*open(), saved);

    const WindowSettings loaded = load();
    EXPECT_EQ(loaded.state, WindowStateValue::Normal);
    EXPECT_EQ(loaded.left, 150.0f);
    EXPECT_EQ(loaded.top, 300.0f);
}

TEST_F(WindowSettingsTest, AValueThatDoesNotReadAsItsTypeTakesTheDefault)
{
    struct Case
    {
        const char* key;
        const char* text;
    };
    const Case damaged[] = {
        {"Width", "abc"},  {"Width", ""},      {"Width", "1e60"},  {"Height", "12px"},
        {"Left", "nan"},   {"Top", "inf"},     {"State", "7"},     {"State", "-1"},
        {"State", "x"},    {"State", "70000"}, {"Layout", "5e20"}, {"Layout", "two"},
        {"Sync", "maybe"}, {"Sync", ""},       {"LIcon", "yes"},
    };
    const WindowSettings defaults = load();
    for (const Case& c : damaged) {
        QTemporaryDir fresh;
        QSettings settings(fresh.filePath(QStringLiteral("hmr.ini")), QSettings::IniFormat);
        settings.setValue(QStringLiteral("frmHMR/") + QString::fromLatin1(c.key),
                          QString::fromUtf8(c.text));
        const WindowSettings values = LoadWindowSettings(settings, FullHd);
        EXPECT_EQ(values.width, defaults.width) << c.key << "=" << c.text;
        EXPECT_EQ(values.height, defaults.height) << c.key << "=" << c.text;
        EXPECT_EQ(values.left, defaults.left) << c.key << "=" << c.text;
        EXPECT_EQ(values.top, defaults.top) << c.key << "=" << c.text;
        EXPECT_EQ(values.state, defaults.state) << c.key << "=" << c.text;
        EXPECT_EQ(values.layout, defaults.layout) << c.key << "=" << c.text;
        EXPECT_EQ(values.sync, defaults.sync) << c.key << "=" << c.text;
        EXPECT_EQ(values.largeIcons, defaults.largeIcons) << c.key << "=" << c.text;
    }

    // An INI value with a comma reads back as a list, not as one text.
    {
        auto settings = open();
        settings->setValue(QStringLiteral("frmHMR/Width"),
                           QStringList{QStringLiteral("1"), QStringLiteral("2")});
    }
    EXPECT_EQ(load().width, 9600.0f);
}

TEST_F(WindowSettingsTest, ReadableTextsOfEachType)
{
    EXPECT_EQ(ReadBoolean(QStringLiteral("true")), true);
    EXPECT_EQ(ReadBoolean(QStringLiteral(" FALSE ")), false);
    EXPECT_EQ(ReadBoolean(QStringLiteral("0")), false);
    EXPECT_EQ(ReadBoolean(QStringLiteral("-1")), true);
    EXPECT_EQ(ReadInteger(QStringLiteral("2")), qint16(2));
    EXPECT_EQ(ReadInteger(QStringLiteral("2.5")), qint16(2)); // a half goes to the even side
    EXPECT_EQ(ReadInteger(QStringLiteral("32768")), std::nullopt);
    // A layout outside 0 to 5 is still a layout number; the arrangement
    // ignores it.
    EXPECT_EQ(ReadLong(QStringLiteral("-3")), -3);
    EXPECT_EQ(ReadSingle(QStringLiteral(" 1.5e3 ")), 1500.0f);
}

} // namespace
