#include "kestrava/export_file.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace kestrava {

FileOperationError::FileOperationError(const QString& message)
    : std::runtime_error(message.toStdString())
{
}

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
    if (info.exists() || !QDir().mkpath(folder)) {
        throw FileOperationError(
            QStringLiteral("Could not create folder: %1").arg(QDir::toNativeSeparators(folder)));
    }
}

void write_file_or_throw(const QString& path, const QByteArray& bytes)
{
    const QFileInfo info(path);
    ensure_folder(info.absolutePath());
    const QString where = QDir::toNativeSeparators(path);
    if (info.isDir()) {
        throw FileOperationError(QStringLiteral("Cannot write %1: it is a folder").arg(where));
    }
    // Unbuffered, so that a failing write (a full disk) is seen here and not lost in a buffer
    // flushed at commit: the temporary file is then dropped and the old file stays.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        throw FileOperationError(QStringLiteral("Cannot write %1: %2").arg(where, file.errorString()));
    }
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0) {
            const QString error = file.errorString();
            file.cancelWriting();
            throw FileOperationError(QStringLiteral("Cannot write %1: %2").arg(where, error));
        }
        done += written;
    }
    if (!file.commit()) {
        throw FileOperationError(QStringLiteral("Cannot write %1: %2").arg(where, file.errorString()));
    }
}

}  // namespace kestrava
