#pragma once

#include "core/ProgressHost.h"
#include "forms/MessageBoxes.h"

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

} // namespace hmr::cli
