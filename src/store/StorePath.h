#pragma once

#include <QString>

namespace hmr {

// The folder that holds the store, as a local path (PathBytes.h): HMR_HOME
// when set (its bytes, made absolute, created when missing); else the
// program's folder when an HMR.mdb already lies there (a portable copy
// carried with its store); else the per-user data folder, created when
// missing.
QString StoreDirectory();

QString StoreFileName(); // "HMR.mdb"

QString StorePathIn(const QString& directory);     // directory + "/" + StoreFileName()
QString TemporaryPathIn(const QString& directory); // directory + "/Tmp.mdb"
QString LockPathIn(const QString& directory);      // directory + "/HMR.lock"

} // namespace hmr
