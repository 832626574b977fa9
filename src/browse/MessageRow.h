#pragma once

#include "store/StoreResult.h"

#include <QString>
#include <QtGlobal>
#include <optional>

namespace hmr {

class Database;

// One row of LOG as the browsing code reads it. Null text fields read as a
// null QString; DATE is the stored text 'YYYY-MM-DD HH:MM:SS'.
struct MessageRow
{
    QString category;  // CAT
    qint32 number = 0; // LNO
    QString title;
    QString homePage; // HP
    QString mail;
    QString user;
    QString date;
    std::optional<qint32> res; // the number of the message it answers; 0 for a thread
    QString content;
    QString file;
};

// The row of (category, number); nothing when the store holds no such
// message; or the store's error.
StoreResult<std::optional<MessageRow>> ReadMessage(Database& database, const QString& category,
                                                   qint32 number);

} // namespace hmr
