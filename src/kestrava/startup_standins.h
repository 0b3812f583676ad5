#pragma once
// Temporary stand-ins for the journal store and the appearance settings, used by start-up and
// the app-data reset until kestrava/trade_store.h and kestrava/ui_settings.h exist. They write
// the same first-run files; delete this pair when switching to the real modules.
#include <QString>

namespace kestrava::startup_standin {

// Creates the empty journal file (version 1, no trades) at data_path("trade_journal.json").
class TradeStore {
public:
    explicit TradeStore(const QString& path = {});
    const QString& path() const { return path_; }
    bool ensure_store_exists();

private:
    QString path_;
};

struct UiSettings {
    QString theme = QStringLiteral("dark_graphite");
    double scale = 1.0;
};

// <data folder>/ui_settings.json.
QString ui_settings_path();

// Writes the default settings file when it is missing; returns whether it exists afterwards
// (false, and nothing written, when it existed already).
bool ensure_ui_settings_exists();

// The defaults (the real module reads the file).
UiSettings load_ui_settings();

}  // namespace kestrava::startup_standin
