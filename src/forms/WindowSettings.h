#pragma once

#include "forms/Twips.h"

#include <QString>
#include <QtGlobal>
#include <optional>

class QSettings;

namespace hmr {

// What the main window keeps between runs, in the units it is stored in:
// positions and sizes in twips, the window state as 0 normal, 1 minimised,
// 2 maximised.
struct WindowSettings
{
    float width = 0;
    float height = 0;
    float left = 0;
    float top = 0;
    qint16 state = 0;
    qint32 layout = 0;
    bool sync = true;
    bool largeIcons = false;
};

// The screen the defaults centre the window on.
struct ScreenMetrics
{
    double twipsPerPixelX = 15;
    double twipsPerPixelY = 15;
    double widthTwips = 0;
    double heightTwips = 0;
};

namespace WindowStateValue {
constexpr qint16 Normal = 0;
constexpr qint16 Minimized = 1;
constexpr qint16 Maximized = 2;
} // namespace WindowStateValue

// The settings group: the main window's name.
QString SettingsSection();

// The window of no settings: 640 x 480 pixels centred on the screen.
TwipsRect DefaultWindowFrame(const ScreenMetrics& screen);

// Reads the eight keys of the section. A missing key, or a value that cannot
// be read as the key's type, takes the key's default: a 640 x 480 pixel window
// centred on the screen in the normal state, layout 0, tree sync on, small
// icons. The left and top defaults use the width and height just read. A
// layout number outside 0 to 5 is read as it is.
WindowSettings LoadWindowSettings(QSettings& settings, const ScreenMetrics& screen);

// Writes the eight keys as text: numbers in decimal, Booleans as "True" or
// "False". A minimised state is written as normal.
void SaveWindowSettings(QSettings& settings, const WindowSettings& values);

// The message pane's whole-thread view (View > スレッド全体を表示), kept in
// a section of its own ("Thread", key "WholeThread"), so that the window's
// section keeps its eight keys. Off when the key is missing or cannot be
// read as a Boolean.
bool LoadWholeThread(QSettings& settings);
void SaveWholeThread(QSettings& settings, bool on);

// The text forms of the stored values, and their readings; a reading is empty
// when the text is not a value of the type.
QString SingleText(float value);
QString BooleanText(bool value);
std::optional<float> ReadSingle(const QString& text);
std::optional<qint16> ReadInteger(const QString& text);
std::optional<qint32> ReadLong(const QString& text);
std::optional<bool> ReadBoolean(const QString& text);

} // namespace hmr
