#pragma once

#include <QStringList>

namespace hmr::cli {

// hmr-cli [--home DIR] COMMAND [ARGS...]: parses the arguments (as local
// paths, LocalPath.h), runs the command the table names and gives the exit
// status: 0 on success, 1 on a failure (a failed write to standard output
// included), 2 on a usage error.
int RunCli(const QStringList& arguments);

} // namespace hmr::cli
