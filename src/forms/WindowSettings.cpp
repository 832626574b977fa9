#include "forms/WindowSettings.h"

#include "forms/Twips.h"

#include <QSettings>
#include <charconv>
#include <cmath>
#include <limits>

namespace hmr {

namespace {

// A number in the text, as the settings store holds it: decimal digits with an
// optional sign, fraction and exponent, blanks around it allowed.
std::optional<double> readNumber(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

template <typename Integer> std::optional<Integer> readWhole(const QString& text)
{
    const auto number = readNumber(text);
    if (!number)
        return std::nullopt;
    const double rounded = std::nearbyint(*number);
    if (rounded < double(std::numeric_limits<Integer>::min()) ||
        rounded > double(std::numeric_limits<Integer>::max()))
        return std::nullopt;
    return Integer(rounded);
}

// The stored text of a key; nothing when the key is missing. A value that is
// not one text (an INI value with a comma reads back as a list) counts as an
// empty text, which no type reads.
std::optional<QString> storedText(QSettings& settings, const QString& key)
{
    const QVariant value = settings.value(key);
    if (!value.isValid())
        return std::nullopt;
    if (value.typeId() != QMetaType::QString)
        return QString();
    return value.toString();
}

template <typename T, typename Reader>
T readKey(QSettings& settings, const QString& key, T fallback, Reader reader)
{
    const auto text = storedText(settings, key);
    if (!text)
        return fallback;
    return reader(*text).value_or(fallback);
}

} // namespace

QString SettingsSection()
{
    return QStringLiteral("frmHMR");
}

bool LoadWholeThread(QSettings& settings)
{
    const std::optional<QString> text = storedText(settings, QStringLiteral("Thread/WholeThread"));
    return text && ReadBoolean(*text).value_or(false);
}

void SaveWholeThread(QSettings& settings, bool on)
{
    settings.setValue(QStringLiteral("Thread/WholeThread"), BooleanText(on));
}

QString SingleText(float value)
{
    // The shortest text that reads back as the same single-precision number.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, int(result.ptr - buffer));
}

QString BooleanText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

std::optional<float> ReadSingle(const QString& text)
{
    const auto number = readNumber(text);
    if (!number || std::fabs(*number) > double(std::numeric_limits<float>::max()))
        return std::nullopt;
    return float(*number);
}

std::optional<qint16> ReadInteger(const QString& text)
{
    return readWhole<qint16>(text);
}

std::optional<qint32> ReadLong(const QString& text)
{
    return readWhole<qint32>(text);
}

std::optional<bool> ReadBoolean(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (trimmed.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    // A number reads as a Boolean too: zero is False, anything else True.
    if (const auto number = readNumber(trimmed))
        return *number != 0;
    return std::nullopt;
}

TwipsRect DefaultWindowFrame(const ScreenMetrics& screen)
{
    const double width = float(screen.twipsPerPixelX * 640);
    const double height = float(screen.twipsPerPixelY * 480);
    return {double(RoundToLong(screen.widthTwips - width) / 2),
            double(RoundToLong(screen.heightTwips - height) / 2), width, height};
}

WindowSettings LoadWindowSettings(QSettings& settings, const ScreenMetrics& screen)
{
    settings.beginGroup(SettingsSection());
    WindowSettings values;
    values.width =
        readKey(settings, QStringLiteral("Width"), float(screen.twipsPerPixelX * 640), ReadSingle);
    values.height =
        readKey(settings, QStringLiteral("Height"), float(screen.twipsPerPixelY * 480), ReadSingle);
    const float centredLeft = float(RoundToLong(screen.widthTwips - values.width) / 2);
    const float centredTop = float(RoundToLong(screen.heightTwips - values.height) / 2);
    values.left = readKey(settings, QStringLiteral("Left"), centredLeft, ReadSingle);
    values.top = readKey(settings, QStringLiteral("Top"), centredTop, ReadSingle);
    values.state = readKey(settings, QStringLiteral("State"), WindowStateValue::Normal,
                           [](const QString& text) -> std::optional<qint16> {
                               const auto state = ReadInteger(text);
                               // Only the three window states are states.
                               if (state && *state >= WindowStateValue::Normal &&
                                   *state <= WindowStateValue::Maximized)
                                   return state;
                               return std::nullopt;
                           });
    // Any 32-bit number is kept, also one outside 0 to 5: the arrangement
    // then leaves the panes where they are, and the number goes back to the
    // settings unchanged.
    values.layout = readKey(settings, QStringLiteral("Layout"), qint32(0), ReadLong);
    values.sync = readKey(settings, QStringLiteral("Sync"), true, ReadBoolean);
    values.largeIcons = readKey(settings, QStringLiteral("LIcon"), false, ReadBoolean);
    settings.endGroup();
    return values;
}

void SaveWindowSettings(QSettings& settings, const WindowSettings& values)
{
    settings.beginGroup(SettingsSection());
    const qint16 state =
        values.state == WindowStateValue::Minimized ? WindowStateValue::Normal : values.state;
    settings.setValue(QStringLiteral("State"), QString::number(state));
    settings.setValue(QStringLiteral("Width"), SingleText(values.width));
    settings.setValue(QStringLiteral("Height"), SingleText(values.height));
    settings.setValue(QStringLiteral("Left"), SingleText(values.left));
    settings.setValue(QStringLiteral("Top"), SingleText(values.top));
    settings.setValue(QStringLiteral("Layout"), QString::number(values.layout));
    settings.setValue(QStringLiteral("Sync"), BooleanText(values.sync));
    settings.setValue(QStringLiteral("LIcon"), BooleanText(values.largeIcons));
    settings.endGroup();
    settings.sync();
}

} // namespace hmr
