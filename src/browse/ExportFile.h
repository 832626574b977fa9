#pragma once

#include "store/StoreError.h"
#include "store/StoreResult.h"

#include <QString>
#include <memory>
#include <optional>

class QFileDevice;
class QIODevice;

namespace hmr {

// The file an export writes, put in place whole or not at all: a regular
// file (or a new one) is written to a temporary file beside it, which
// replaces it only once everything has been written, so that a failure
// leaves nothing under the name (a file there before stays as it was). A
// name that stands for something else already there, such as a device or a
// pipe, is written directly, since it cannot be replaced. Failures come as
// store-style errors: the program's number, a Japanese text naming the
// file, the system's own words as the detail.
class ExportFile
{
public:
    explicit ExportFile(QString path);
    ~ExportFile();
    ExportFile(const ExportFile&) = delete;
    ExportFile& operator=(const ExportFile&) = delete;

    // Opens the file for writing; the error when it cannot be.
    StoreResult<> open();
    // Where the page goes, once open() has succeeded. A write that takes
    // only part of its bytes is to be tried again for the rest, as the page
    // writer does: the device tells why it refused only then.
    QIODevice& device();
    // Puts what was written in place under the name; the error when a
    // write failed or the file could not be put in place, and then nothing
    // is left under the name.
    StoreResult<> commit();
    // Throws away what was written, leaving nothing under the name.
    void discard();

    const QString& path() const { return m_path; }

private:
    StoreError writeError() const;

    QString m_path;
    std::unique_ptr<QFileDevice> m_file;
    bool m_direct = false;
};

} // namespace hmr
