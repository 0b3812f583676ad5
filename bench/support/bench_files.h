#pragma once
// A bench's journal or scenario file, or a round's own copy of one, dated an hour back like a file
// a user's last session wrote. A file written in the last two seconds is one the journal cache
// must read whole again at its next hit, to tell it from a second write of the same moment; a user
// meets that only when a window opens right after a write, and a fresh copy would meet it every
// round.
#include <QDateTime>
#include <QFile>
#include <QString>

namespace kestrava::bench {

inline bool date_written_earlier(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) &&
           file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-3600), QFileDevice::FileModificationTime);
}

inline bool copy_written_earlier(const QString& source, const QString& target)
{
    QFile::remove(target);
    return QFile::copy(source, target) && date_written_earlier(target);
}

}  // namespace kestrava::bench
