/*
 * Removes what earlier updates left behind, in two separate sweeps. One goes through the temporary
 * folder by name prefix and age; the other goes through the program folder by full package name,
 * whatever the age. Both look at direct entries only, and count a failed removal and carry on.
 */
#include "upd/update_cleanup.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "shared/release_features.h"
#include "upd/package_names.h"
#include "upd/update_trust.h"

namespace upd {

namespace {

constexpr const char* STALE_UPDATE_PREFIXES[] = {"vt_update_pkg_", "vt_stage_update_", "vt_update_extract_",
                                                 "vt_update_", "vt_update_runner_"};

bool has_stale_prefix(const QString& name)
{
    const QString lower = name.toLower();
    for (const char* prefix : STALE_UPDATE_PREFIXES) {
        if (lower.startsWith(QLatin1String(prefix))) {
            return true;
        }
    }
    return false;
}

QFileInfoList direct_entries(const QString& folder, bool* ok)
{
    const QDir dir(folder);
    *ok = dir.exists() && dir.isReadable();
    if (!*ok) {
        return {};
    }
    // Hidden and System are needed to list dot files and broken links as well.
    return dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
}

}  // namespace

StaleSweepResult cleanup_stale_update_artifacts(int older_than_seconds, const QString& temp_dir)
{
    StaleSweepResult result;
    const QString folder = temp_dir.isEmpty() ? QDir::tempPath() : temp_dir;
    // A negative age counts as 0. Widening before the multiplication matters: 3,000,000 seconds in
    // milliseconds no longer fits 32 bits.
    const qint64 cutoff_ms = QDateTime::currentMSecsSinceEpoch() - qint64(std::max(0, older_than_seconds)) * 1000;
    bool ok = false;
    const QFileInfoList entries = direct_entries(folder, &ok);
    if (!ok) {
        result.failed = 1;
        return result;
    }
    for (const QFileInfo& entry : entries) {
        if (!has_stale_prefix(entry.fileName())) {
            continue;
        }
        // The entry's own time: a link is judged, and removed, as the link itself.
        const QDateTime modified = entry.fileTime(QFileDevice::FileModificationTime);
        if (!modified.isValid()) {
            ++result.failed;
            continue;
        }
        if (modified.toMSecsSinceEpoch() > cutoff_ms) {
            continue;
        }
        // A link to a folder takes the file branch, so the link goes and the folder it points to
        // keeps its contents.
        if (!entry.isSymLink() && entry.isDir()) {
            if (QDir(entry.filePath()).removeRecursively()) {
                ++result.removed_dirs;
            } else {
                ++result.failed;
            }
        } else if (QFile::remove(entry.filePath()) || !QFileInfo::exists(entry.filePath())) {
            ++result.removed_files;
        } else {
            ++result.failed;
        }
    }
    return result;
}

ArchiveSweepResult cleanup_local_update_archives(const QString& target_root, const QString& package_prefix)
{
    ArchiveSweepResult result;
    // A development run without an explicit folder does nothing, which keeps the sweep out of the
    // project root.
    if (target_root.isEmpty() && !shared::is_frozen_build()) {
        return result;
    }
    const QString folder = target_root.isEmpty() ? app_root_dir() : target_root;
    bool ok = false;
    const QFileInfoList entries = direct_entries(folder, &ok);
    if (!ok) {
        result.failed = 1;
        return result;
    }
    QString prefix = package_prefix;
    if (prefix.isEmpty()) {
        prefix = installed_application().package_prefix;
    }
    // The prefix must not stay empty, because package_file_regex would then accept packages with
    // any alphanumeric prefix and the sweep would delete them.
    if (prefix.isEmpty()) {
        prefix = QStringLiteral("kestrava");
    }
    const QRegularExpression pattern = package_file_regex(prefix);
    for (const QFileInfo& entry : entries) {
        // Links and folders are kept even when their names match; "kestrava_win_0101058.exe" goes,
        // "kestrava_win_0101058.exe.part" stays.
        if (entry.isSymLink() || !entry.isFile() || !pattern.match(entry.fileName()).hasMatch()) {
            continue;
        }
        if (QFile::remove(entry.filePath()) || !QFileInfo::exists(entry.filePath())) {
            ++result.removed;
        } else {
            ++result.failed;
        }
    }
    return result;
}

}  // namespace upd
