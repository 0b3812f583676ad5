#pragma once
// Whether the journal file can be read as a journal. A journal that exists but cannot be read
// looks empty to its readers; an action that rewrites the whole journal from what it read must
// refuse in that case, or it would replace the user's trades with its own list.
#include <QString>

#include <optional>

namespace kestrava {

// None when the file is missing or reads as a journal object whose trade objects can all be
// built; otherwise why it cannot be read. A trade that cannot be built is left out of what the
// readers get, so a rewrite from their list would drop it.
std::optional<QString> journal_read_problem(const QString& path);

}  // namespace kestrava
