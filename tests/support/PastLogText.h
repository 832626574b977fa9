#pragma once

#include <QString>

namespace hmr::test {

// Past-log files as the board writes them, for tests to write out (in code
// page 932, Cp932.h) and import.

// The separator line that ends every message block.
QString separatorLine();

// One message block, CR LF line ends: its number, title and body, posted by
// 太郎 on 2000/10/24（火）11:04, in reply to res (none when 0).
QString messageBlock(int number, const QString& title, const QString& body, int res = 0);

// count blocks numbered from first, titled 題名N, each with a body of
// bodyChars characters.
QString logText(int first, int count, int bodyChars = 40);

} // namespace hmr::test
