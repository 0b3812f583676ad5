/*
 * GoogleTest finds these overloads by argument-dependent lookup, so they must stay in the global
 * namespace, where QString and QStringList are declared.
 */
#pragma once
// Readable GoogleTest messages for Qt texts.
#include <QString>
#include <QStringList>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QStringList& texts, std::ostream* os)
{
    *os << '{';
    for (qsizetype i = 0; i < texts.size(); ++i) {
        *os << (i ? ", " : "") << '"' << texts[i].toStdString() << '"';
    }
    *os << '}';
}
