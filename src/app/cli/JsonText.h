#pragma once

#include <QString>

namespace hmr::cli {

// text as a JSON string, quotes included; control characters (and DEL and
// U+0080 to U+009F, harmless on a terminal so) escaped.
QString JsonString(const QString& text);

} // namespace hmr::cli
