#pragma once
// A stored record written straight into the file layout (base/json_io.h), member by member, as
// dump_json_file_text_at writes the record's dictionary form, without building that dictionary.
#include "base/json.h"
#include "base/json_io.h"
#include "base/shared_json.h"

#include <QChar>
#include <QString>

#include <cstddef>
#include <string>
#include <string_view>

namespace trade {

// One object of the file layout, `depth` levels deep, its members appended in order.
class FileObjectWriter {
public:
    FileObjectWriter(std::string& out, int depth) : out_(out), depth_(depth) {}

    std::string& out() { return out_; }

    void text(std::string_view key, const QString& value)
    {
        member(key);
        append_text(out_, value);
    }
    void value(std::string_view key, const Json& value)
    {
        member(key);
        base::append_json_file_text(out_, value, depth_ + 1);
    }
    // A dictionary still as read is copied as its text.
    void dictionary(std::string_view key, const base::SharedJson& value)
    {
        member(key);
        if (const auto text = value.file_text_parts(depth_ + 1)) {
            out_.append(text->head).append(text->tail);
        } else {
            base::append_json_file_text(out_, value.get(), depth_ + 1);
        }
    }
    // Members the record does not know, kept in their order after its own fields (as to_dict
    // puts them back); their keys can be any text, so they are written escaped.
    void unknown(const Json& members)
    {
        if (!members.is_object()) {
            return;
        }
        for (auto it = members.begin(); it != members.end(); ++it) {
            out_ += first_ ? '{' : ',';
            first_ = false;
            newline(depth_ + 1);
            base::append_json_file_string(out_, it.key());
            out_ += ": ";
            base::append_json_file_text(out_, *it, depth_ + 1);
        }
    }
    // A list whose elements `write(i, depth)` appends at the list's inner depth.
    template <typename Write>
    void list(std::string_view key, size_t size, Write write)
    {
        member(key);
        if (size == 0) {
            out_ += "[]";
            return;
        }
        out_ += '[';
        for (size_t i = 0; i < size; ++i) {
            if (i > 0) {
                out_ += ',';
            }
            newline(depth_ + 2);
            write(i, depth_ + 2);
        }
        newline(depth_ + 1);
        out_ += ']';
    }
    void finish()
    {
        if (first_) {
            out_ += "{}";
            return;
        }
        newline(depth_);
        out_ += '}';
    }

    // A text as a JSON string; plain ASCII goes straight in.
    static void append_text(std::string& out, const QString& value)
    {
        const QChar* chars = value.constData();
        const qsizetype size = value.size();
        bool plain = true;
        for (qsizetype i = 0; i < size && plain; ++i) {
            const char16_t c = chars[i].unicode();
            plain = c >= 0x20 && c < 0x7f && c != u'"' && c != u'\\';
        }
        if (!plain) {
            base::append_json_file_string(out, value.toStdString());
            return;
        }
        out += '"';
        const size_t at = out.size();
        out.resize(at + static_cast<size_t>(size));
        for (qsizetype i = 0; i < size; ++i) {
            out[at + static_cast<size_t>(i)] = static_cast<char>(chars[i].unicode());
        }
        out += '"';
    }

private:
    void member(std::string_view key)
    {
        out_ += first_ ? '{' : ',';
        first_ = false;
        newline(depth_ + 1);
        out_ += '"';
        out_ += key;
        out_ += "\": ";
    }
    void newline(int depth)
    {
        out_ += '\n';
        out_.append(static_cast<size_t>(2 * depth), ' ');
    }

    std::string& out_;
    int depth_;
    bool first_ = true;
};

}  // namespace trade
