#pragma once

#include "cli/ExtractionOutput.h"
#include "dialogs/ExtractionStatement.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace hmr::cli {

class CliMessageBoxes;

// What every command gets: the folder of the store and the boxes that write
// the viewer's texts to standard error. Each command returns the exit status.
struct CliContext
{
    QString storeDirectory;
    CliMessageBoxes& boxes;
};

int RunWhere(const CliContext& context);
int RunDump(const CliContext& context);
int RunCategories(const CliContext& context);
int RunTree(const CliContext& context, const QString& key);
// show: the message (category, number) as the pane shows it; with a
// condition and colour, each hit the pane would highlight wrapped in SGR
// sequences. Auto colours when standard output is a terminal.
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
int RunShow(const CliContext& context, const ShowOptions& options);
// show's arguments (and thread's): [--color=WHEN] [--title COND | --content
// COND] CATEGORY NUMBER; nothing when they are not of that form.
std::optional<ShowOptions> ShowOptionsOf(QStringList args);
// With a poster (not empty), the poster's messages, the condition (unless
// null) holding as well.
int RunExtract(const CliContext& context, const QString& condition, ExtractionField field,
               bool statementOnly, const ExtractionSelection& selection = {},
               const QString& poster = QString());
int RunAlias(const CliContext& context, const QString& category, const QString& alias);
int RunDelete(const CliContext& context, const QStringList& fileNames);
int RunCompact(const CliContext& context);
int RunImport(const CliContext& context, const QStringList& files, bool reimport);

// Parses the command line and runs the command; the exit status.
int RunCli(const QStringList& arguments);

} // namespace hmr::cli
