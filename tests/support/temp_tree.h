#pragma once
// Small file helpers for tests working in a QTemporaryDir.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

inline void write_text_file(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(content);
    }
}

inline QByteArray read_text_file(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return QByteArray();
    }
    return file.readAll();
}
