#pragma once

#include <QByteArray>
#include <QString>

namespace hmr::test {

// The text in code page 932 (Windows-31J), as the board writes its files. A
// character the code page cannot hold fails the test that asked for it.
QByteArray toCp932(const QString& text);

} // namespace hmr::test
