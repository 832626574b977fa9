#pragma once

#include "cli/CliCommands.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>
#include <optional>

namespace hmr::cli {

// export --html: one page of the viewer's export on standard output, either
// the thread that holds a message or the rows of an extraction, written as
// they are read.
struct ExportOptions
{
    // --thread CATEGORY NUMBER
    std::optional<QString> category;
    qint32 number = 0;
    // --title COND or --content COND
    std::optional<ShowCondition> condition;
};

// export's arguments: --html, then --thread CATEGORY NUMBER, --title COND or
// --content COND; nothing when they are not of that form.
std::optional<ExportOptions> ExportOptionsOf(const QStringList& args);

// Runs the export; withStore runs its work on the open store, showing a
// store failure as the other commands do, and gives its exit status. A
// missing message, a store failure while reading or a refused write to
// standard output fails the command.
int RunExport(const CliContext& context, const ExportOptions& options,
              const std::function<int(const std::function<int()>& work)>& withStore);

} // namespace hmr::cli
