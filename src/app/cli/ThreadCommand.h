#pragma once

#include "cli/CliCommands.h"

#include <functional>

namespace hmr::cli {

// thread: the text the message pane shows for the whole thread that holds
// a message (ComposeThreadText), indented with spaces; with a condition and
// colour, each hit of the condition in any of its messages wrapped in the
// SGR sequences show uses. Its arguments are show's (ShowOptionsOf). A
// missing message, or a thread whose first message is gone, prints nothing.
// withStore runs the work on the open store and gives its exit status.
int RunThread(const CliContext& context, const ShowOptions& options,
              const std::function<int(const std::function<int()>& work)>& withStore);

} // namespace hmr::cli
