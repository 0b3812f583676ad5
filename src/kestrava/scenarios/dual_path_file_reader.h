#pragma once
// The reading of the "What IF?" scenario file into records. A file in the layout the store
// writes is read by a scan: every value is checked, a scenario exactly as the store writes it is
// built straight from its text (dual_path_strict_scenario), the plain fields and lanes of any
// other are parsed, and the snapshots (entry, live and every history entry, the bulk of the file)
// stay as their text until first use (base::SharedJson). A file in any other layout is parsed
// whole; all give the same records.
#include "kestrava/scenarios/dual_path_models.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace kestrava {

// The elements of the file's "scenarios" list.
struct DualPathFileContent {
    std::vector<DualPathScenarioRecord> scenarios;  // in file order
    std::vector<Json> kept;                         // elements that are no readable scenario, unchanged
};

// The content of `text` (the whole file's bytes, kept alive by `owner` for as long as the records'
// snapshots hold parts of it), or none when the file is not in the store's layout. A scenario
// that cannot be read is logged (`path` names the file) and kept.
std::optional<DualPathFileContent> read_dual_path_file_layout(std::shared_ptr<const void> owner, std::string_view text,
                                                              const QString& path);
// The same for the bytes of `file`, which it keeps alive.
std::optional<DualPathFileContent> read_dual_path_file_layout(std::shared_ptr<const QByteArray> file,
                                                              const QString& path);

// Adds one parsed element of the "scenarios" list to `content`: an object that reads as a
// scenario to its records, anything else to its kept elements (logged when it is an object).
void add_dual_path_file_element(Json&& element, size_t index, const QString& path, DualPathFileContent& content);

}  // namespace kestrava
