#pragma once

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

int runWhere(const CliContext& context);
int runDump(const CliContext& context);
int runCategories(const CliContext& context);
int runTree(const CliContext& context, const QString& key);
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
int runShow(const CliContext& context, const ShowOptions& options);
int runExtract(const CliContext& context, const QString& condition, ExtractionField field,
               bool statementOnly);
int runAlias(const CliContext& context, const QString& category, const QString& alias);
int runDelete(const CliContext& context, const QStringList& fileNames);
int runCompact(const CliContext& context);
int runImport(const CliContext& context, const QStringList& files, bool reimport);

// Parses the command line and runs the command; the exit status.
int runCli(const QStringList& arguments);

} // namespace hmr::cli
