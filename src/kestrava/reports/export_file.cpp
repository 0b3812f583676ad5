/*
 * Creates folders and writes files for the exports, turning each failure it detects into an
 * exception with a displayable message.
 */
#include "kestrava/reports/export_file.h"

#include <QDir>
#include <QFileInfo>

#include "base/json_io.h"

namespace kestrava {

FileOperationError::FileOperationError(const QString& message) : std::runtime_error(message.toStdString()) {}

// The constructor stored the text as UTF-8, so decoding it the same way keeps non-ASCII paths
// intact.
QString FileOperationError::message() const
{
    return QString::fromUtf8(what());
}

void ensure_folder(const QString& folder)
{
    const QFileInfo info(folder);
    if (info.isDir()) {
        return;
    }
    // Something that exists but is not a folder blocks the path, so mkpath is not tried.
    if (info.exists() || !QDir().mkpath(folder)) {
        throw FileOperationError(QStringLiteral("Could not create folder: %1").arg(QDir::toNativeSeparators(folder)));
    }
}

void write_file_or_throw(const QString& path, const QByteArray& bytes)
{
    const QFileInfo info(path);
    ensure_folder(info.absolutePath());
    if (info.isDir()) {
        throw FileOperationError(QStringLiteral("Cannot write %1: it is a folder").arg(QDir::toNativeSeparators(path)));
    }
    if (const base::FileResult<> written = base::write_file_replacing(path, bytes); !written) {
        throw FileOperationError(written.error());
    }
}

}  // namespace kestrava
