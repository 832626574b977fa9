/*
 * Opens a store before each browse test and inserts LOG rows through one cached statement, so a
 * test states only the columns it cares about.
 */
#pragma once

#include "store/Database.h"
#include "store/StoreHandles.h"
#include "support/TempStore.h"

#include <QString>
#include <gtest/gtest.h>

namespace hmr::test {

// A fresh store and a way to put message rows into it.
class BrowseStore : public testing::Test
{
protected:
    void SetUp() override { store.open(); }

    Database& db() { return *StoreDatabase; }

    void addMessage(const QString& category, int number, int res, const QString& title)
    {
        Statement& insert =
            db().cached("INSERT INTO LOG (CAT, LNO, RES, TITLE) VALUES (?1, ?2, ?3, ?4)");
        insert.bind(1, category).bind(2, number).bind(3, res);
        // A null QString is stored as Null, an empty non-null one as text.
        if (title.isNull())
            insert.bindNull(4);
        else
            insert.bind(4, title);
        insert.run();
    }

    TempStore store;
};

} // namespace hmr::test
