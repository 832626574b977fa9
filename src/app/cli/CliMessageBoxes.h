#pragma once

#include "core/MessageBoxes.h"
#include "core/ProgressHost.h"

namespace hmr::cli {

// Message boxes for a run without a window: every text goes to standard error
// as the viewer would show it, questions take their first answer (OK, Yes), and
// no file dialog is ever shown.
class CliMessageBoxes : public MessageBoxes
{
public:
    MessageAnswer show(const QString& text, const QString& title, MessageIcon icon,
                       MessageButtons buttons) override;
    QStringList chooseFiles(const QString& title, const QString& filter) override;
};

// Writes UTF-8 text to standard output or standard error.
void writeOut(const QString& text);
void writeErr(const QString& text);

} // namespace hmr::cli
