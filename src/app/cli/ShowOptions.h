#pragma once

#include "browse/MessageView.h"
#include "forms/ExtractionStatement.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>
#include <vector>

namespace hmr::cli {

// The arguments show and thread share: a message (category, number), and a
// condition whose hits are wrapped in SGR sequences when colour is on. Auto
// colours when standard output is a terminal.
enum class ShowColour
{
    Auto,
    Always,
    Never
};
struct ShowCondition
{
    QString text;
    ExtractionField field = ExtractionField::Content;
};
struct ShowOptions
{
    QString category;
    qint32 number = 0;
    ShowColour colour = ShowColour::Auto;
    std::optional<ShowCondition> condition;
};

// [--color=WHEN] [--title COND | --content COND] CATEGORY NUMBER; nothing
// when args are not of that form.
std::optional<ShowOptions> ShowOptionsOf(QStringList args);

// The SGR sequences around each hit: bold red, then every attribute off.
inline const QString HitStart = QStringLiteral("\x1b[1;31m");
inline const QString HitEnd = QStringLiteral("\x1b[0m");

struct CliContext;

// Refuses an empty condition with the box an extraction shows; true when
// it did.
bool RefuseEmptyCondition(const CliContext& context, const ShowOptions& options);

// Whether the hits are marked: a condition, and colour always or on a
// terminal.
bool ColourOn(const ShowOptions& options);

// On a terminal the messages' own control characters are shown escaped;
// elsewhere the text is the pane's, byte for byte.
QString ShownText(QStringView text);

// The shown text with each hit wrapped in HitStart and HitEnd.
QString MarkedText(QStringView text, const std::vector<PaneSpan>& hits);

} // namespace hmr::cli
