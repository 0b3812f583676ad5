#include "kestrava/scenarios/dual_path_store.h"

#include "base/json_io.h"
#include "base/values.h"
#include "kestrava/app/app_logging.h"
#include "kestrava/app/app_identity.h"
#include "shared/app_paths.h"
#include "base/file_bytes.h"
#include "kestrava/scenarios/dual_path_file_reader.h"
#include "kestrava/scenarios/dual_path_scenario_set.h"
#include "kestrava/journal/journal_write_lock.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <memory>
#include <optional>
#include <string_view>

namespace kestrava {
namespace {

const std::shared_ptr<spdlog::logger>& store_logger()
{
    static const std::shared_ptr<spdlog::logger> logger = get_logger("kestrava.dual_path_store");
    return logger;
}

enum class FileState { Missing, Readable, Unreadable };

// What one read of the scenario file found.
struct ScenarioFileRead {
    FileState state = FileState::Missing;
    QString error;                                 // why the file is unreadable
    bool log_failure = true;                       // a top level that is no object is not logged
    DualPathFileContent content;                   // the scenarios in file order and the kept elements
    std::shared_ptr<const base::FileBytes> bytes;  // what was read, when the file could be read
};

ScenarioFileRead unreadable(const QString& error, bool log = true)
{
    ScenarioFileRead r;
    r.state = FileState::Unreadable;
    r.error = error;
    r.log_failure = log;
    return r;
}

// The document of a file in no layout of ours, parsed whole.
ScenarioFileRead read_parsed_document(std::string_view text, const QString& path)
{
    Json doc;
    try {
        doc = base::parse_json_text(text);
    } catch (const std::exception& e) {
        return unreadable(QStringLiteral("Invalid JSON in %1: %2").arg(path, QString::fromUtf8(e.what())));
    }
    if (!doc.is_object()) {
        return unreadable(QStringLiteral("the file does not hold a scenarios object"), false);
    }
    ScenarioFileRead r;
    r.state = FileState::Readable;
    const Json& found = base::json_member(doc, "scenarios");
    if (base::is_empty_value(found)) {
        return r;
    }
    if (!found.is_array()) {
        // A text, an object, a number or true in place of the list holds nothing the store can
        // read as scenarios; writing over it would lose it.
        return unreadable(QStringLiteral("its \"scenarios\" member is not a list"),
                          !found.is_object() && !found.is_string());
    }
    // The parsed document is ours: each scenario takes its snapshots out of it instead of copying
    // them. An element that cannot be read is left whole and kept as it is.
    Json& items = doc["scenarios"];
    r.content.scenarios.reserve(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        add_dual_path_file_element(std::move(items[i]), i, path, r.content);
    }
    return r;
}

// One read of the file: a file in the store's own layout is scanned (its snapshots stay text
// until used), any other is parsed whole.
ScenarioFileRead read_scenario_file(const QString& path)
{
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        return {};
    }
    // The journal's reader: a large file costs far fewer page faults in its memory.
    base::FileResult<std::shared_ptr<const base::FileBytes>> read = base::FileBytes::read(path);
    if (!read) {
        return unreadable(read.error());
    }
    const std::shared_ptr<const base::FileBytes> bytes = std::move(read).value();
    try {
        if (std::optional<DualPathFileContent> scanned = read_dual_path_file_layout(bytes, bytes->text(), path)) {
            ScenarioFileRead r;
            r.state = FileState::Readable;
            r.content = std::move(*scanned);
            r.bytes = bytes;
            return r;
        }
    } catch (const std::exception& e) {
        // The scan checked every value it parses; should one still not read, the whole parse
        // below decides.
        store_logger()->error("What IF? scenarios file scan failed, reading it whole: path={} error={}",
                              path.toStdString(), e.what());
    }
    ScenarioFileRead r = read_parsed_document(bytes->text(), path);
    r.bytes = bytes;
    return r;
}

// The scenarios of a read, newest first; none, and logged, for an unreadable file.
std::vector<DualPathScenarioRecord> loaded_scenarios(ScenarioFileRead r, const QString& path)
{
    if (r.state == FileState::Unreadable) {
        if (r.log_failure) {
            store_logger()->error("Failed loading What IF? scenarios: path={}\n{}", path.toStdString(),
                                  r.error.toStdString());
        }
        return {};
    }
    sort_scenarios_newest_first(r.content.scenarios);
    return std::move(r.content.scenarios);
}

// How the user is told which file a message is about.
QString scenario_file_words(const QString& path)
{
    return QStringLiteral("The What IF? scenarios file %1").arg(QDir::toNativeSeparators(path));
}

QString unreadable_message(const QString& path, const QString& error)
{
    return QStringLiteral("%1 cannot be read (%2). Nothing was saved and the file was left unchanged; repair or "
                          "restore it, then try again.")
        .arg(scenario_file_words(path), error);
}

// The file's write lock, held across processes; a writer that cannot have it in time fails with
// DualPathStoreError, and nothing is written.
class ScenarioStoreLock : public StoreWriteLock<DualPathStoreError> {
public:
    explicit ScenarioStoreLock(const QString& path) : StoreWriteLock(path, scenario_file_words(path)) {}
};

// Writes the whole file atomically: the scenarios in the order given, then `kept` unchanged.
void write_scenario_file(const QString& path, const std::vector<DualPathScenarioRecord>& scenarios,
                         const std::vector<Json>& kept)
{
    Json list = Json::array();
    for (const DualPathScenarioRecord& s : scenarios) {
        list.push_back(s.to_dict());
    }
    for (const Json& raw : kept) {
        list.push_back(raw);
    }
    Json doc = Json::object();
    doc["version"] = 1;
    doc["updated_at"] = trade::utc_now_iso().toStdString();
    doc["scenarios"] = std::move(list);
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath())) {
        throw DualPathStoreError(QStringLiteral("The folder %1 could not be created; the What IF? scenarios were "
                                                "not saved.")
                                     .arg(QDir::toNativeSeparators(info.absolutePath()))
                                     .toStdString());
    }
    if (const base::FileResult<> written = base::write_json_file_atomic(path, doc); !written) {
        throw DualPathStoreError(QStringLiteral("The What IF? scenarios file %1 could not be written (%2); it was "
                                                "left unchanged.")
                                     .arg(QDir::toNativeSeparators(path), written.error())
                                     .toStdString());
    }
}

// The file's content for a change; refuses when the file exists but cannot be read.
ScenarioFileRead read_for_write(const QString& path)
{
    ScenarioFileRead r = read_scenario_file(path);
    if (r.state == FileState::Unreadable) {
        throw DualPathStoreError(unreadable_message(path, r.error).toStdString());
    }
    return r;
}

const QString& sort_key(const DualPathScenarioRecord& s)
{
    return s.updated_at.isEmpty() ? s.created_at : s.updated_at;
}

}  // namespace

void sort_scenarios_newest_first(std::vector<DualPathScenarioRecord>& scenarios)
{
    const auto newer = [](const DualPathScenarioRecord& a, const DualPathScenarioRecord& b) {
        return QString::compare(sort_key(a), sort_key(b), Qt::CaseSensitive) > 0;
    };
    // The store writes its file in this order, so a read usually is sorted already; a stable sort
    // would still move every record through a buffer of fresh memory.
    if (!std::is_sorted(scenarios.begin(), scenarios.end(), newer)) {
        std::stable_sort(scenarios.begin(), scenarios.end(), newer);
    }
}

DualPathStore::DualPathStore(const QString& path)
    : path_(path.isEmpty() ? app_paths().data_path(QStringLiteral("dual_path_trax.json")) : path)
{
    ensure_store_exists();
}

bool DualPathStore::ensure_store_exists()
{
    // An existing file is neither locked nor written: the lock file is made by writes alone.
    if (QFileInfo::exists(path_)) {
        return false;
    }
    try {
        const ScenarioStoreLock lock(path_);
        if (QFileInfo::exists(path_)) {
            return false;  // made by another writer while this one waited
        }
        write_scenario_file(path_, {}, {});
        return true;
    } catch (const std::exception& e) {
        store_logger()->error("Failed creating What IF? store: path={}\n{}", path_.toStdString(), e.what());
        return false;
    }
}

std::vector<DualPathScenarioRecord> DualPathStore::load_scenarios()
{
    try {
        return loaded_scenarios(read_scenario_file(path_), path_);
    } catch (const std::exception& e) {
        store_logger()->error("Failed loading What IF? scenarios: path={}\n{}", path_.toStdString(), e.what());
        return {};
    }
}

std::shared_ptr<const DualPathScenarioSet> DualPathStore::load_scenario_set()
{
    const std::lock_guard<std::mutex> lock(set_mutex_);
    // The identity before the bytes: a change after it gives the file a new one.
    const qint64 read_began_ns = file_clock_ns();
    const std::optional<JournalFileIdentity> identity = journal_file_identity(path_);
    if (identity && set_version_ && set_version_->current(path_, *identity)) {
        return set_;
    }
    set_version_.reset();
    set_.reset();
    try {
        ScenarioFileRead r = read_scenario_file(path_);
        // Kept only as the version of the file that was read: an unreadable one is read again.
        const bool keep = identity && r.state == FileState::Readable && r.bytes;
        const std::shared_ptr<const base::FileBytes> bytes = r.bytes;
        auto set = std::make_shared<const DualPathScenarioSet>(loaded_scenarios(std::move(r), path_));
        if (keep) {
            set_version_.emplace(*identity, std::vector<std::string_view>{bytes->text()}, read_began_ns);
            set_ = set;
        }
        return set;
    } catch (const std::exception& e) {
        store_logger()->error("Failed loading What IF? scenarios: path={}\n{}", path_.toStdString(), e.what());
        return std::make_shared<const DualPathScenarioSet>();
    }
}

void DualPathStore::save_scenarios(const std::vector<DualPathScenarioRecord>& scenarios)
{
    const ScenarioStoreLock lock(path_);
    const ScenarioFileRead r = read_for_write(path_);
    write_scenario_file(path_, scenarios, r.content.kept);
}

void DualPathStore::upsert_scenario(DualPathScenarioRecord& scenario)
{
    const ScenarioStoreLock lock(path_);
    ScenarioFileRead r = read_for_write(path_);
    sort_scenarios_newest_first(r.content.scenarios);
    scenario.updated_at = trade::utc_now_iso();
    bool replaced = false;
    for (DualPathScenarioRecord& stored : r.content.scenarios) {
        if (stored.scenario_id == scenario.scenario_id) {
            stored = scenario;
            replaced = true;
        }
    }
    if (!replaced) {
        r.content.scenarios.push_back(scenario);
    }
    sort_scenarios_newest_first(r.content.scenarios);
    write_scenario_file(path_, r.content.scenarios, r.content.kept);
}

std::vector<QString> DualPathStore::merge_scenarios(const std::vector<DualPathScenarioRecord>& changes,
                                                    const MergeFn& merge)
{
    std::vector<QString> replaced;
    if (changes.empty()) {
        return replaced;
    }
    const ScenarioStoreLock lock(path_);
    ScenarioFileRead r = read_for_write(path_);
    sort_scenarios_newest_first(r.content.scenarios);
    const QString now = trade::utc_now_iso();
    for (const DualPathScenarioRecord& change : changes) {
        const auto first = std::find_if(r.content.scenarios.begin(), r.content.scenarios.end(),
                                        [&change](const auto& s) { return s.scenario_id == change.scenario_id; });
        if (first == r.content.scenarios.end()) {
            continue;
        }
        DualPathScenarioRecord merged = merge(*first, change);
        merged.updated_at = now;
        for (DualPathScenarioRecord& stored : r.content.scenarios) {
            if (stored.scenario_id == merged.scenario_id) {
                stored = merged;
            }
        }
        replaced.push_back(merged.scenario_id);
    }
    if (replaced.empty()) {
        return replaced;
    }
    sort_scenarios_newest_first(r.content.scenarios);
    write_scenario_file(path_, r.content.scenarios, r.content.kept);
    return replaced;
}

bool DualPathStore::delete_scenario(const QString& scenario_id)
{
    const QString key = scenario_id.trimmed();
    if (key.isEmpty()) {
        return false;
    }
    const ScenarioStoreLock lock(path_);
    ScenarioFileRead r = read_scenario_file(path_);
    if (r.state != FileState::Readable) {
        return false;  // nothing readable to remove; an unreadable file is never written
    }
    sort_scenarios_newest_first(r.content.scenarios);
    const auto removed =
        std::erase_if(r.content.scenarios, [&key](const DualPathScenarioRecord& s) { return s.scenario_id == key; });
    if (removed == 0) {
        return false;
    }
    write_scenario_file(path_, r.content.scenarios, r.content.kept);
    return true;
}

int DualPathStore::delete_basket_window(const QString& basket_window_id)
{
    const QString key = basket_window_id.trimmed();
    if (key.isEmpty()) {
        return 0;
    }
    const ScenarioStoreLock lock(path_);
    ScenarioFileRead r = read_scenario_file(path_);
    if (r.state != FileState::Readable) {
        return 0;
    }
    sort_scenarios_newest_first(r.content.scenarios);
    const auto removed = std::erase_if(
        r.content.scenarios, [&key](const DualPathScenarioRecord& s) { return s.basket_window_id.trimmed() == key; });
    if (removed == 0) {
        return 0;
    }
    write_scenario_file(path_, r.content.scenarios, r.content.kept);
    return static_cast<int>(removed);
}

std::optional<DualPathScenarioRecord> DualPathStore::get_scenario(const QString& scenario_id)
{
    const QString key = scenario_id.trimmed();
    if (key.isEmpty()) {
        return std::nullopt;
    }
    for (DualPathScenarioRecord& s : load_scenarios()) {
        if (s.scenario_id == key) {
            return std::move(s);
        }
    }
    return std::nullopt;
}

}  // namespace kestrava
