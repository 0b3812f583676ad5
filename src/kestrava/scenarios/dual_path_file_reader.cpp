#include "kestrava/scenarios/dual_path_file_reader.h"

#include "base/json_io.h"
#include "base/json_layout.h"
#include "base/shared_json.h"
#include "kestrava/app/app_logging.h"

#include <string>
#include <string_view>
#include <utility>

namespace kestrava {
namespace {

const std::shared_ptr<spdlog::logger>& reader_logger()
{
    static const std::shared_ptr<spdlog::logger> logger = get_logger("kestrava.dual_path_store");
    return logger;
}

// Depths of the file layout: the document 0, its members 1, a scenario 2, its members 3, a
// history entry 4.
constexpr int SCENARIO_DEPTH = 2;
constexpr int MEMBER_DEPTH = 3;

// A scenario as scanned: its other members parsed, its snapshots as text.
struct ScannedScenario {
    Json plain = Json::object();
    std::optional<base::SharedJson> entry_snapshot, live_snapshot;
    std::optional<std::vector<base::SharedJson>> history;  // the object entries, in order
};

class ScenarioScanner : public base::JsonFileCursor {
public:
    ScenarioScanner(std::string_view text, std::shared_ptr<const void> owner)
        : JsonFileCursor(text), owner_(std::move(owner))
    {}

    // `"key": ` on its own line; keys written with escapes are not the layout's.
    bool member_key(int depth, std::string_view& key)
    {
        return line(depth) && base::scan_json_file_string(s_, p_, key) &&
               key.find('\\') == std::string_view::npos && literal(": ");
    }

    // A non-empty object at the cursor, the form the store writes a scenario in.
    bool at_filled_object() const { return at('{') && p_ + 1 < s_.size() && s_[p_ + 1] != '}'; }

    // The scenario object at the cursor; false when it is not in the layout (a repeated key
    // included, which a parse would read differently).
    bool scenario(ScannedScenario& out)
    {
        ++p_;  // '{'
        while (true) {
            std::string_view key;
            std::string_view text;
            if (!member_key(MEMBER_DEPTH, key) || out.plain.contains(key) || !value_text(MEMBER_DEPTH, text)) {
                return false;
            }
            const bool object = text.front() == '{';
            if (key == "entry_snapshot" && object && !out.entry_snapshot) {
                out.entry_snapshot = base::SharedJson::from_file_text(owner_, text, MEMBER_DEPTH);
            } else if (key == "live_snapshot" && object && !out.live_snapshot) {
                out.live_snapshot = base::SharedJson::from_file_text(owner_, text, MEMBER_DEPTH);
            } else if (key == "snapshot_history" && text.front() == '[' && !out.history) {
                out.history.emplace();
                if (!history_entries(text, *out.history)) {
                    return false;
                }
            } else if ((key == "entry_snapshot" && out.entry_snapshot) || (key == "live_snapshot" && out.live_snapshot) ||
                       (key == "snapshot_history" && out.history)) {
                return false;  // repeated
            } else {
                out.plain.emplace(std::string(key), base::parse_checked_file_value(text));
            }
            if (literal(",")) {
                continue;
            }
            return line(SCENARIO_DEPTH) && literal("}");
        }
    }

private:
    // The object entries of a checked history list (the record keeps only those).
    bool history_entries(std::string_view list, std::vector<base::SharedJson>& out) const
    {
        size_t p = 1;  // past '['
        if (list.substr(p) == "]") {
            return true;
        }
        while (true) {
            if (!base::skip_json_file_line(list, p, MEMBER_DEPTH + 1)) {
                return false;
            }
            const size_t begin = p;
            if (!base::skip_json_file_value(list, p, MEMBER_DEPTH + 1)) {
                return false;
            }
            if (list[begin] == '{') {
                out.push_back(base::SharedJson::from_file_text(owner_, list.substr(begin, p - begin), MEMBER_DEPTH + 1));
            }
            if (p < list.size() && list[p] == ',') {
                ++p;
                continue;
            }
            return base::skip_json_file_line(list, p, MEMBER_DEPTH) && list.substr(p) == "]";
        }
    }

    std::shared_ptr<const void> owner_;
};

void log_skipped(const QString& path, size_t index, const char* error)
{
    reader_logger()->error("Skipped unreadable What IF? scenario: path={} index={} error={}", path.toStdString(), index,
                           error);
}

// The record of a scanned scenario, its snapshots still text. Throws as from_dict.
DualPathScenarioRecord build_scanned(ScannedScenario& scanned)
{
    DualPathScenarioRecord s = DualPathScenarioRecord::from_dict(std::move(scanned.plain));
    if (scanned.entry_snapshot) {
        s.entry_snapshot = std::move(*scanned.entry_snapshot);
    }
    if (scanned.live_snapshot) {
        s.live_snapshot = std::move(*scanned.live_snapshot);
    }
    if (scanned.history) {
        s.snapshot_history = std::move(*scanned.history);
    }
    return s;
}

// The elements of the "scenarios" list, the cursor past its '['; false when not in the layout.
bool scenario_list(ScenarioScanner& scan, const QString& path, DualPathFileContent& content)
{
    for (size_t index = 0;; ++index) {
        if (!scan.line(SCENARIO_DEPTH)) {
            return false;
        }
        const size_t begin = scan.pos();
        if (scan.at_filled_object()) {
            ScannedScenario scanned;
            if (!scan.scenario(scanned)) {
                return false;
            }
            try {
                content.scenarios.push_back(build_scanned(scanned));
            } catch (const std::exception& e) {
                // Kept whole, as the file holds it.
                log_skipped(path, index, e.what());
                content.kept.push_back(base::parse_json_text(scan.text_from(begin)));
            }
        } else {
            std::string_view text;
            if (!scan.value_text(SCENARIO_DEPTH, text)) {
                return false;
            }
            add_dual_path_file_element(base::parse_json_text(text), index, path, content);
        }
        if (!scan.literal(",")) {
            return scan.line(1) && scan.literal("]");
        }
    }
}

}  // namespace

void add_dual_path_file_element(Json&& element, size_t index, const QString& path, DualPathFileContent& content)
{
    if (!element.is_object()) {
        content.kept.push_back(std::move(element));
        return;
    }
    try {
        content.scenarios.push_back(DualPathScenarioRecord::from_dict(std::move(element)));
    } catch (const std::exception& e) {
        log_skipped(path, index, e.what());
        content.kept.push_back(std::move(element));
    }
}

std::optional<DualPathFileContent> read_dual_path_file_layout(std::shared_ptr<const QByteArray> file,
                                                              const QString& path)
{
    const std::string_view s(file->constData(), static_cast<size_t>(file->size()));
    ScenarioScanner scan(s, file);
    DualPathFileContent content;
    if (!scan.literal("{")) {
        return std::nullopt;
    }
    bool listed = false;
    while (true) {
        std::string_view key;
        if (!scan.member_key(1, key)) {
            return std::nullopt;
        }
        if (key != "scenarios") {
            std::string_view ignored;
            if (!scan.value_text(1, ignored)) {
                return std::nullopt;
            }
        } else if (listed || !scan.literal("[")) {
            return std::nullopt;  // repeated, or no list: the whole read tells what it holds
        } else {
            listed = true;
            if (!scan.literal("]") && !scenario_list(scan, path, content)) {
                return std::nullopt;
            }
        }
        if (scan.literal(",")) {
            continue;
        }
        if (!scan.line(0) || !scan.literal("}") || !scan.at_end()) {
            return std::nullopt;
        }
        return content;
    }
}

}  // namespace kestrava
