#pragma once
// File operations around the whole journal: the JSON backup export, the exports and backups
// folders, time-stamped store backups and the restore of a chosen file over the journal.
#include <functional>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include "trade/trade_models.h"

namespace kestrava {

// Writes {"version": 1, "updated_at": now, "trades": [...]} in the journal's own layout to `path`
// (through a temporary file) and returns the number of trades written. `kept_raw` are stored
// trade objects the store could not build; they follow the trades unchanged.
int export_json_backup(const std::vector<trade::TradeRecord>& trades, const QString& path,
                       const std::vector<Json>& kept_raw = {});

// The folders "exports" and "backups" in the data folder, created when missing; when that fails,
// a per-user folder of the same name below the system temporary folder.
QString default_export_dir();
QString default_backup_dir();
QString writable_data_subdir(const QString& name);

// The per-user fallback folder below the system temporary folder, created owner-only. Throws
// FileOperationError when it cannot be created or is not safely ours.
QString private_temp_dir();

// Copies the journal file byte for byte (with its times and permission bits) into `backup_dir`
// (default: the backups folder) as trade_journal_backup_<local time>.json; a name already taken
// gets a counter, so no backup is ever replaced. Returns the new file's path. `now` fixes the
// time stamp for tests.
QString create_store_backup(const QString& store_path, const std::optional<QString>& backup_dir = std::nullopt,
                            const std::optional<QDateTime>& now = std::nullopt);

// The content of `source_path` once it is accepted as a backup to restore: a journal-shaped object
// whose "trades" list is empty or holds trade records, and not the journal itself. Throws
// FileNotFoundError / FileOperationError otherwise; nothing is written either way.
QByteArray verified_store_backup(const QString& source_path, const QString& store_path);

// Replaces the journal with `source_path` after checking that the source is a journal (an object
// whose "trades" hold trade records) and not the journal itself; the replacement is atomic
// (temporary file and rename) and made under the journal's write lock, as every save is (a lock
// another copy of the program keeps past the wait is a FileOperationError, and nothing changes).
// A journal path that is a link keeps its link: the file it names is replaced, as every save
// writes through it.
void restore_store_backup(const QString& source_path, const QString& store_path);
// The same with `verified_bytes`, what verified_store_backup gave for `source_path`: the file is
// not read and checked again. `before_replacing` (the safety backup) runs under the lock first;
// what it throws stops the restore.
void restore_store_backup(const QString& source_path, const QString& store_path, const QByteArray& verified_bytes,
                          const std::function<void()>& before_replacing = {});

}  // namespace kestrava
