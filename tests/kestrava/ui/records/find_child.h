#pragma once
// The record dialogs keep their widgets private; the tests find them by object name.
#include <QObject>
#include <QString>

#include <stdexcept>
#include <string>

template <typename T>
T* child(const QObject& parent, const char* name)
{
    T* found = parent.findChild<T*>(QString::fromLatin1(name));
    if (found == nullptr) {
        throw std::runtime_error(std::string("no child widget named ") + name);
    }
    return found;
}
