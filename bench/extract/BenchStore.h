#pragma once

// The store the extraction benchmarks read: STORE_DIR/HMR.mdb, made from an
// archive of generated past logs with "hmr-cli --home STORE_DIR import" when
// it is missing.

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace hmr {
class Database;
}

namespace hmr::bench {

// The archive's *.txt files by name, as absolute paths.
QStringList archiveFiles(const QString& archive);

// The path of STORE_DIR/HMR.mdb, made from the archive first when missing;
// empty (with the reason on standard error) when it cannot be made.
QString benchStore(const QString& archive, const QString& storeDir);

// The bytes of the store's pages in use, not the file's size: a dropped
// index leaves its pages free in the file.
double usedBytes(Database& db);

// Takes "NAME VALUE" out of args; fallback when it is not there.
qint64 takeOption(QStringList& args, const QString& name, qint64 fallback);

} // namespace hmr::bench
