#include "kestrava/scenarios/dual_path_file_reader.h"

#include "base/json_io.h"
#include "base/json_layout.h"
#include "base/parallel_slices.h"
#include "base/shared_json.h"
#include "kestrava/app/app_logging.h"
#include "kestrava/scenarios/dual_path_record_tables.h"
#include "kestrava/scenarios/dual_path_strict_scenario.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <optional>
#include <tuple>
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

// The close of a scenario object followed by the next element. Strings in the layout hold no
// line breaks and deeper lines are indented further, so this text marks nothing else.
constexpr std::string_view SCENARIO_THEN_NEXT = "\n    },";
// A list this long is read in a few parts side by side, each from one element boundary to the
// next part's.
constexpr size_t PARALLEL_TEXT = size_t(1) << 20;
// One reader per core, at most seven: on an eight-core machine one core stays with the window's
// own thread, which makes its widgets while the file is read.
constexpr unsigned MAX_READERS = 7;
constexpr const auto& SCENARIO_TABLE = record_table::SCENARIO_TABLE;
constexpr size_t MEMBERS = SCENARIO_TABLE.size;

// The members kept as their text: the snapshots (mappings) and their history.
constexpr bool is_kept(trade::record_table::Shape shape)
{
    return shape == trade::record_table::Shape::Dictionary || shape == trade::record_table::Shape::History;
}
constexpr auto KEPT_MEMBERS = [] {
    std::array<size_t, std::count_if(SCENARIO_TABLE.shapes.begin(), SCENARIO_TABLE.shapes.end(), is_kept)> kept{};
    for (size_t k = 0, n = 0; k < MEMBERS; ++k) {
        if (is_kept(SCENARIO_TABLE.shapes[k])) {
            kept[n++] = k;
        }
    }
    return kept;
}();
constexpr size_t HISTORY = trade::record_table::first_of_shape(SCENARIO_TABLE, trade::record_table::Shape::History);

// The member of `key` kept as its text, or MEMBERS.
size_t kept_member(std::string_view key)
{
    for (const size_t k : KEPT_MEMBERS) {
        if (SCENARIO_TABLE.keys[k] == key) {
            return k;
        }
    }
    return MEMBERS;
}

// A scenario as scanned: its other members parsed, its snapshots as text.
struct ScannedScenario {
    ScannedScenario() { plain.get_ref<Json::object_t&>().reserve(MEMBERS); }

    Json plain = Json::object();
    trade::record_table::DictionarySlots<decltype(SCENARIO_TABLE)> snapshots;
    std::optional<std::vector<base::SharedJson>> history;  // the object entries, in order
};

class ScenarioScanner : public base::JsonFileCursor {
public:
    ScenarioScanner(std::string_view text, std::shared_ptr<const void> owner, size_t pos = 0)
        : JsonFileCursor(text, pos), owner_(std::move(owner))
    {}

    std::string_view text() const { return s_; }

    // `"key": ` on its own line; keys written with escapes are not the layout's.
    bool member_key(int depth, std::string_view& key)
    {
        return line(depth) && base::scan_json_file_string(s_, p_, key) && key.find('\\') == std::string_view::npos &&
               literal(": ");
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
            const size_t k = kept_member(key);
            const bool history = k == HISTORY;
            if (k < MEMBERS && (history ? out.history.has_value() : out.snapshots[k].has_value())) {
                return false;  // repeated
            }
            if (k < MEMBERS && !history && text.front() == '{') {
                out.snapshots[k] = base::SharedJson::from_file_text(owner_, text, MEMBER_DEPTH);
            } else if (history && text.front() == '[') {
                out.history.emplace();
                if (!history_entries(text, *out.history)) {
                    return false;
                }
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
                out.push_back(
                    base::SharedJson::from_file_text(owner_, list.substr(begin, p - begin), MEMBER_DEPTH + 1));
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

// Adds one parsed element to `content`; the reason when it is an object that reads as no
// scenario (it is then kept as it is).
std::optional<std::string> add_element(Json&& element, DualPathFileContent& content)
{
    if (!element.is_object()) {
        content.kept.push_back(std::move(element));
        return std::nullopt;
    }
    try {
        content.scenarios.push_back(DualPathScenarioRecord::from_dict(std::move(element)));
        return std::nullopt;
    } catch (const std::exception& e) {
        content.kept.push_back(std::move(element));
        return std::string(e.what());
    }
}

// The record of a scanned scenario, its snapshots still text. Throws as from_dict.
DualPathScenarioRecord build_scanned(ScannedScenario& scanned)
{
    DualPathScenarioRecord s = DualPathScenarioRecord::from_dict(std::move(scanned.plain));
    trade::record_table::put_dictionaries(SCENARIO_TABLE, scanned.snapshots, s);
    if (scanned.history) {
        s.*std::get<HISTORY>(SCENARIO_TABLE.fields).member = std::move(*scanned.history);
    }
    return s;
}

// The elements of one stretch of the "scenarios" list. The skipped ones are logged by the caller,
// which knows their place in the whole list.
struct ListPart {
    DualPathFileContent content;
    std::vector<std::pair<size_t, std::string>> skipped;  // (element index within the part, reason)
    size_t elements = 0;
    size_t end = 0;  // past the part's last comma, or past the list's ']'
    bool in_layout = false;
};

// About how many scenarios text[begin, stop) holds (every one but the list's last is followed
// by the boundary text), never fewer.
size_t scenarios_between(std::string_view text, size_t begin, size_t stop)
{
    const std::string_view part = text.substr(begin, stop == std::string_view::npos ? stop : stop - begin);
    size_t count = 1;
    for (size_t at = part.find(SCENARIO_THEN_NEXT); at != std::string_view::npos;
         at = part.find(SCENARIO_THEN_NEXT, at + SCENARIO_THEN_NEXT.size())) {
        ++count;
    }
    return count;
}

// Reads elements from `begin` (the line break before an element) up to `stop`, a position past
// the comma after an element, or to the list's end when `stop` is npos.
ListPart read_list_part(std::string_view text, const std::shared_ptr<const void>& owner, size_t begin, size_t stop)
{
    ListPart part;
    // A record is large and every move of one fills fresh memory: room for all at once.
    part.content.scenarios.reserve(scenarios_between(text, begin, stop));
    ScenarioScanner scan(text, owner, begin);
    while (true) {
        if (!scan.line(SCENARIO_DEPTH)) {
            return part;
        }
        const size_t element_begin = scan.pos();
        const size_t index = part.elements++;
        if (scan.at_filled_object()) {
            // A scenario exactly as the store writes it is built from its text; any other has its
            // members parsed.
            size_t strict_end = element_begin;
            if (std::optional<DualPathScenarioRecord> quick = read_strict_scenario(text, strict_end, owner)) {
                part.content.scenarios.push_back(std::move(*quick));
                scan.set_pos(strict_end);
            } else {
                ScannedScenario scanned;
                if (!scan.scenario(scanned)) {
                    return part;
                }
                try {
                    part.content.scenarios.push_back(build_scanned(scanned));
                } catch (const std::exception& e) {
                    // Kept whole, as the file holds it.
                    part.skipped.emplace_back(index, e.what());
                    part.content.kept.push_back(base::parse_json_text(scan.text_from(element_begin)));
                }
            }
        } else {
            std::string_view value;
            if (!scan.value_text(SCENARIO_DEPTH, value)) {
                return part;
            }
            if (std::optional<std::string> error = add_element(base::parse_json_text(value), part.content)) {
                part.skipped.emplace_back(index, std::move(*error));
            }
        }
        if (!scan.literal(",")) {
            part.in_layout = stop == std::string_view::npos && scan.line(1) && scan.literal("]");
            part.end = scan.pos();
            return part;
        }
        if (scan.pos() >= stop) {
            part.in_layout = scan.pos() == stop;
            part.end = scan.pos();
            return part;
        }
    }
}

// Where the parts of the list from `begin` start: `begin`, then past the first element boundary
// after each further even share of the text.
std::vector<size_t> list_part_starts(std::string_view text, size_t begin)
{
    std::vector<size_t> starts{begin};
    const size_t size = text.size() - begin;
    const unsigned readers = base::text_slices(size, PARALLEL_TEXT, MAX_READERS);
    for (unsigned i = 1; i < readers; ++i) {
        const size_t from = std::max(begin + size * i / readers, starts.back());
        const size_t found = text.find(SCENARIO_THEN_NEXT, from);
        if (found == std::string_view::npos) {
            break;
        }
        const size_t start = found + SCENARIO_THEN_NEXT.size();
        if (start > starts.back()) {
            starts.push_back(start);
        }
    }
    return starts;
}

// The elements of the "scenarios" list, the cursor past its '['; false when not in the layout.
// A long list is read in parts side by side; each part must end exactly where the next begins, so
// together they check the whole list as one pass would.
bool scenario_list(ScenarioScanner& scan, const std::shared_ptr<const void>& owner, const QString& path,
                   DualPathFileContent& content)
{
    const std::string_view text = scan.text();
    const std::vector<size_t> starts = list_part_starts(text, scan.pos());
    std::vector<ListPart> parts(starts.size());
    base::run_slices(starts.size(), [&](size_t i) {
        const size_t stop = i + 1 < starts.size() ? starts[i + 1] : std::string_view::npos;
        parts[i] = read_list_part(text, owner, starts[i], stop);
    });
    size_t scenarios = 0;
    for (const ListPart& part : parts) {
        if (!part.in_layout) {
            return false;
        }
        scenarios += part.content.scenarios.size();
    }
    size_t index = 0;
    for (ListPart& part : parts) {
        for (const auto& [at, error] : part.skipped) {
            log_skipped(path, index + at, error.c_str());
        }
        index += part.elements;
        // A record is large: a list read in one part is taken whole, and the parts of a longer
        // one move into a list that has room for all.
        if (content.scenarios.empty()) {
            content.scenarios = std::move(part.content.scenarios);
            content.scenarios.reserve(scenarios);
        } else {
            std::move(part.content.scenarios.begin(), part.content.scenarios.end(),
                      std::back_inserter(content.scenarios));
        }
        std::move(part.content.kept.begin(), part.content.kept.end(), std::back_inserter(content.kept));
    }
    scan.set_pos(parts.back().end);
    return true;
}

}  // namespace

void add_dual_path_file_element(Json&& element, size_t index, const QString& path, DualPathFileContent& content)
{
    if (std::optional<std::string> error = add_element(std::move(element), content)) {
        log_skipped(path, index, error->c_str());
    }
}

std::optional<DualPathFileContent> read_dual_path_file_layout(std::shared_ptr<const QByteArray> file,
                                                              const QString& path)
{
    const std::string_view text(file->constData(), static_cast<size_t>(file->size()));
    return read_dual_path_file_layout(std::move(file), text, path);
}

std::optional<DualPathFileContent> read_dual_path_file_layout(std::shared_ptr<const void> owner, std::string_view text,
                                                              const QString& path)
{
    ScenarioScanner scan(text, owner);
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
            if (!scan.literal("]") && !scenario_list(scan, owner, path, content)) {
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
