/*
 * Tests a folder by really writing to it, and words the warning for the problem found.
 */
#include "kestrava/app/data_folder_check.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

namespace kestrava {

std::optional<QString> data_folder_write_problem(const QString& folder)
{
    const QFileInfo info(folder);
    if (info.exists() && !info.isDir()) {
        return QStringLiteral("a file stands where the folder should be");
    }
    // mkpath also makes missing parent folders, and what it makes stays behind after the check.
    if (!info.exists() && !QDir().mkpath(folder)) {
        return QStringLiteral("the folder cannot be created");
    }
    // Qt replaces the X's with a unique suffix, so the probe cannot overwrite an existing file.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".kestrava_write_check_XXXXXX")));
    if (!probe.open()) {
        return probe.errorString();
    }
    // Creating a file can succeed where storing bytes fails; the flush pushes the buffered bytes
    // out so that such a failure shows here.
    if (probe.write("ok", 2) != 2 || !probe.flush()) {
        return probe.errorString();
    }
    return std::nullopt;
}

QString data_folder_warning_text(const QString& folder, const QString& problem)
{
    return QStringLiteral("Nothing can be saved: the data folder %1 cannot be written (%2).")
        .arg(QDir::toNativeSeparators(folder), problem);
}

}  // namespace kestrava
