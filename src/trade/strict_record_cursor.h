#pragma once
// The quick read of a stored record whose text is exactly what its writer prints for it: every
// member in the writer's order, every text printable ASCII (or escaped as the writer escapes it)
// already in the form the record keeps it, every number as the writer prints it. Such a record is
// built straight from its text; any other is left to the record's tolerant reader, which gives the
// same record for the texts read here. A record's table (record_table.h) reads its members in
// order through the cursor; a reader of one kind of record derives from it to share what repeats.
#include "base/file_bytes.h"
#include "base/json_layout.h"
#include "base/shared_json.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

namespace trade {

// How a record's reader tidies a text field, and so which texts it keeps exactly as they are.
enum class TextForm {
    Id,       // identifiers: any text but an empty one (that gets a fresh value); each unique
    Kept,     // stamps: as identifiers, and often repeated
    Trimmed,  // notes, names, dates: without blanks around it
    Choice,   // kinds, sides, rights: trimmed, lower case, not empty (that gets the default)
    Symbol,   // a trade's symbol: trimmed, upper case, without control marks
    Upper,    // trimmed, upper case
    Tag,      // trimmed, not empty (blank ones are dropped or get the default)
};

// Whether printable ASCII `raw` is kept as it is by a field of that form.
bool is_kept_form(std::string_view raw, TextForm form);
// The same for any text.
bool is_kept_form(const QString& text, TextForm form);
// A string written with escapes (`raw` between its quotes), read as the whole reader reads it;
// none unless the record keeps it as it is and the writer escapes it exactly so.
std::optional<QString> escaped_text(std::string_view raw, TextForm form);
// A number as the writer prints a real (float_repr), read back; none for any other spelling.
std::optional<double> printed_real(std::string_view raw);

class StrictRecordCursor : public base::JsonFileCursor {
public:
    // `owner` keeps the memory of `text` alive for the dictionaries kept as their text.
    StrictRecordCursor(std::string_view text, size_t pos, base::TextKeeper owner)
        : JsonFileCursor(text, pos), owner_(std::move(owner))
    {}
    virtual ~StrictRecordCursor() = default;

    // `,` (but before an object's first member), then `"name": ` on its own line `depth` deep.
    bool key(int depth, std::string_view name);
    // The string at the cursor as the record keeps it, when it is in that form.
    bool string_value(TextForm form, QString& out);
    bool text(int depth, std::string_view name, TextForm form, QString& out);
    // A text that is one of `words` exactly (a record that folds other spellings into these).
    bool one_of(int depth, std::string_view name, std::initializer_list<std::string_view> words, QString& out);
    // null, or a real as printed.
    bool optional_real(int depth, std::string_view name, std::optional<double>& out);
    // A real that reads as itself where the record keeps zero for nothing (-0.0 is no match).
    bool real(int depth, std::string_view name, double& out);
    // A whole number from `least` up, printed without a sign or leading zeros.
    bool whole(int depth, std::string_view name, int least, int& out);
    // A list member of texts of `form`, `depth` deep.
    bool texts(int depth, std::string_view name, TextForm form, QStringList& out);
    // An object member `depth` deep, checked and kept as its text (kept_dictionary).
    bool dictionary(int depth, std::string_view name, base::SharedJson& out);
    // The same for the object at the cursor, the value of the member `name` (empty: an item of a list).
    bool dictionary_value(int depth, base::SharedJson& out, std::string_view name = {});

    // A list member `depth` deep whose items `item()` reads one level deeper.
    template <typename Item>
    bool list(int depth, std::string_view name, Item item)
    {
        if (!key(depth, name)) {
            return false;
        }
        first_ = false;
        if (literal("[]")) {
            return true;
        }
        if (!literal("[")) {
            return false;
        }
        do {
            if (!line(depth + 1) || !item()) {
                return false;
            }
            first_ = false;
        } while (literal(","));
        return line(depth) && literal("]");
    }

    // An object at the cursor whose members `members()` reads one level deeper than `depth`.
    template <typename Members>
    bool object(int depth, Members members)
    {
        if (!literal("{")) {
            return false;
        }
        first_ = true;
        if (!members()) {
            return false;
        }
        first_ = false;
        return line(depth) && literal("}");
    }

protected:
    // The record's copy of printable ASCII `raw`, a text of `form`: a reader may share repeated ones.
    virtual QString ascii_text(std::string_view raw, TextForm form);
    // The record's copy of the checked object `text`, written `depth` deep as the value of the
    // member `name` (empty: an item of a list): held as that text, parsed on first use.
    virtual base::SharedJson kept_dictionary(std::string_view text, int depth, std::string_view name);
    // Called with each list of texts read, and the text it was read from (its member's key
    // included): a reader may share repeated lists.
    virtual void kept_texts(std::string_view text, QStringList& list);

    const base::TextKeeper owner_;
    bool first_ = true;  // the next member is its object's first

private:
    // The characters of a number token (its grammar is checked by the caller).
    std::string_view number_token();
};

}  // namespace trade
