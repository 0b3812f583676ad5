#pragma once
// One byte of a file's text changed, for tests that damage a file at every place in turn: replaced
// by a byte that matters to JSON (its own characters, letters of its words, a control character,
// bytes of no or a broken UTF-8 sequence), or removed.
#include <QByteArray>

#include <algorithm>
#include <cstddef>
#include <string>

namespace test_support {

inline constexpr char CHANGED_BYTES[] = "\"\\,:{}[]0-.eE9 \nnNtx\x01\xc3\xff";
inline constexpr std::size_t CHANGED_BYTE_KINDS = sizeof CHANGED_BYTES - 1;

// `text` with the byte at `at` removed, or replaced by the `kind`-th of those bytes (the next one
// where that is the byte already there).
inline QByteArray with_byte_changed(QByteArray text, qsizetype at, std::size_t kind, bool remove)
{
    if (remove) {
        text.remove(at, 1);
        return text;
    }
    char to = CHANGED_BYTES[kind % CHANGED_BYTE_KINDS];
    if (to == text[at]) {
        to = CHANGED_BYTES[(kind + 1) % CHANGED_BYTE_KINDS];
    }
    text[at] = to;
    return text;
}

// The change and the text around it, for a failure's message.
inline std::string where_changed(const QByteArray& changed, qsizetype at, bool remove)
{
    return std::string(remove ? "removed" : "changed") + " the byte at " + std::to_string(at) + " of:\n" +
           changed.mid(std::max<qsizetype>(0, at - 60), 120).toStdString();
}

}  // namespace test_support
