#pragma once
// Whether the journal file can be read as a journal. A journal that exists but cannot be read
// looks empty to its readers; an action that rewrites the whole journal from what it read must
// refuse in that case, or it would replace the user's trades with its own list.
#include <QString>

#include <optional>

namespace kestrava {

// None when the file is missing or reads as a journal object; otherwise why it cannot be read.
std::optional<QString> journal_read_problem(const QString& path);

}  // namespace kestrava
