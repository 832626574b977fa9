#pragma once

#include <QList>
#include <QString>
#include <optional>
#include <utility>

namespace hmr {
class Database;
}

namespace hmr::test {

// A CAT row as the tests compare it: the name, and the alias or none for Null.
using CatRow = std::pair<QString, std::optional<QString>>;

// Every CAT row, by name.
QList<CatRow> catRows(Database& database);

// Adds a CAT row; no alias stores Null.
void addCatRow(Database& database, const QString& name, const std::optional<QString>& alias);

} // namespace hmr::test
