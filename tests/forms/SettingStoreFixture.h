#pragma once

#include "store/Database.h"
#include "store/StoreHandles.h"
#include "store/Workspace.h"
#include "support/ScriptedMessageBoxes.h"
#include "support/StoreRows.h"
#include "support/TempStore.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <optional>
#include <utility>

namespace hmr::test {

// A fresh store with a few messages and categories, and readers of what the
// settings' writes leave in it.
class SettingStoreFixture : public testing::Test
{
protected:
    using CatRow = hmr::test::CatRow;

    void SetUp() override { store.open(); }

    Database& db() { return *StoreDatabase; }
    Workspace& workspace() { return *StoreWorkspace; }

    void addLog(const QString& category, int number, const std::optional<QString>& file)
    {
        Statement insert = db().prepare(
            QStringLiteral("INSERT INTO LOG (CAT, LNO, RES, FILE) VALUES (?1, ?2, 0, ?3)"));
        insert.bind(1, category).bind(2, number);
        if (file)
            insert.bind(3, *file);
        else
            insert.bindNull(3);
        insert.run();
    }

    void addCat(const QString& name, const std::optional<QString>& alias)
    {
        test::addCatRow(db(), name, alias);
    }

    // Categories "abc" (files a1.txt, a2.txt) and "it's" (file it's.txt),
    // "abc" with the alias "エービーシー", "it's" with none.
    void addSample()
    {
        addLog(QStringLiteral("abc"), 1, QStringLiteral("a1.txt"));
        addLog(QStringLiteral("abc"), 2, QStringLiteral("a1.txt"));
        addLog(QStringLiteral("abc"), 3, QStringLiteral("a2.txt"));
        addLog(QStringLiteral("it's"), 1, QStringLiteral("it's.txt"));
        addCat(QStringLiteral("abc"), QStringLiteral("エービーシー"));
        addCat(QStringLiteral("it's"), std::nullopt);
    }

    // "CAT@LNO" of every message, in key order.
    QStringList messageKeys()
    {
        Statement query =
            db().prepare(QStringLiteral("SELECT CAT || '@' || LNO FROM LOG ORDER BY CAT, LNO"));
        QStringList keys;
        while (query.step())
            keys.append(query.text(0));
        return keys;
    }

    QList<CatRow> catRows() { return hmr::test::catRows(db()); }

    TempStore store;
    ScriptedMessageBoxes boxes;
};

} // namespace hmr::test
