/*
 * Checks a journal file in stages (presence, parsing, top-level object, "trades" member) and
 * returns the first failure as text, without looking at single trades.
 */
#include "kestrava/journal_readability.h"

#include "common/json_io.h"
#include "common/values.h"

namespace kestrava {

std::optional<QString> journal_read_problem(const QString& path)
{
    const common::JsonFileRead file = common::load_json_file(path);
    if (file.status == common::JsonFileStatus::Missing) {
        return std::nullopt;
    }
    if (file.status != common::JsonFileStatus::Ok) {
        return file.error.isEmpty() ? QStringLiteral("the file could not be read") : file.error;
    }
    // Valid JSON can still be no journal: a top-level [1, 2] stops here, before the member lookup.
    if (!file.value.is_object()) {
        return QStringLiteral("the file does not hold a journal object");
    }
    // An absent member passes, as does a non-list value that is_empty_value() accepts; other
    // non-lists are refused.
    const auto it = file.value.find("trades");
    if (it != file.value.end() && !it->is_array() && !common::is_empty_value(*it)) {
        return QStringLiteral("its \"trades\" member is not a list");
    }
    return std::nullopt;
}

}  // namespace kestrava
