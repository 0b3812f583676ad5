#pragma once
// File writing shared by the CSV exports, the JSON backup and the store backups: every file is
// written beside its target and renamed into place, so a failed write never truncates an existing
// file. Failures are thrown with a message meant for the user.
#include <stdexcept>
#include <string>

#include <QByteArray>
#include <QString>

namespace kestrava {

class FileOperationError : public std::runtime_error {
public:
    explicit FileOperationError(const QString& message);
    QString message() const;
};

// A path that should name an existing file names nothing.
class FileNotFoundError : public FileOperationError {
public:
    using FileOperationError::FileOperationError;
};

// Creates `folder` with every missing parent; throws when that fails (a file standing in the way,
// no permission).
void ensure_folder(const QString& folder);

// Creates the parent folder of `path`, then writes `bytes` to a temporary file beside it and
// renames it over `path`. An existing file at `path` stays untouched unless the whole write
// succeeded; a link at `path` is replaced by the file, never written through.
void write_file_or_throw(const QString& path, const QByteArray& bytes);

}  // namespace kestrava
