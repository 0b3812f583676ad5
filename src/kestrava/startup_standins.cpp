/*
 * Creates the first-run journal and settings files when they are absent and leaves existing ones
 * alone. Constructing the store or loading the settings triggers the write, so both have a side
 * effect on disk.
 */
#include "kestrava/startup_standins.h"

#include "common/json_io.h"
#include "kestrava/app_logging.h"
#include "kestrava/app_paths.h"
#include "kestrava/settings_paths.h"
#include "kestrava/trade_models.h"

#include <QFileInfo>

namespace kestrava::startup_standin {

TradeStore::TradeStore(const QString& path)
    : path_(path.isEmpty() ? data_path(QStringLiteral("trade_journal.json")) : path)
{
    ensure_store_exists();
}

// True means the file was created by this call. False covers both an existing file and a failed
// write; the latter is logged and does not stop the constructor.
bool TradeStore::ensure_store_exists()
{
    if (QFileInfo::exists(path_)) {
        return false;
    }
    Json doc = Json::object();
    doc["version"] = 1;
    doc["updated_at"] = utc_now_iso().toStdString();
    doc["trades"] = Json::array();
    QString error;
    if (!common::write_json_file_atomic(path_, doc, &error)) {
        get_logger("kestrava.trade_store")
            ->error("Failed creating Kestrava journal: path={}\n{}", path_.toStdString(), error.toStdString());
        return false;
    }
    return true;
}

QString ui_settings_path()
{
    return resolve_settings_path(QStringLiteral("ui_settings.json"), {}, {QStringLiteral("ui_settings.json")});
}

bool ensure_ui_settings_exists()
{
    const QString path = ui_settings_path();
    if (QFileInfo::exists(path)) {
        return false;
    }
    Json ui = Json::object();
    ui["theme"] = "dark_graphite";
    ui["scale"] = 1.0;
    Json doc = Json::object();
    doc["ui"] = ui;
    common::write_json_file_atomic(path, doc);
    // The answer comes from checking the disk after the write, not from the write's own result.
    return QFileInfo::exists(path);
}

UiSettings load_ui_settings()
{
    ensure_ui_settings_exists();
    return UiSettings{};
}

}  // namespace kestrava::startup_standin
