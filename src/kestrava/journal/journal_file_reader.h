#pragma once
// The fast read of a journal file in the layout the store writes. Only the trades' plain fields
// are parsed; their snapshots, thesis payloads and journal entry payloads are checked by a scan
// and kept as their text (parsed on first use, base::SharedJson), and each trade whose text is
// exactly what the store would write for it keeps that text, so writing it unchanged copies its
// bytes. A trade written in the layout but not in the store's own form (a member the store does
// not know, members in another order) is read the whole way on its own. A file in any other
// layout is not read here: the caller reads it the whole way.
#include "base/file_bytes.h"
#include "kestrava/journal/journal_cache.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <string_view>

namespace kestrava {

// Whether the store writes the document member `name` itself ("version", "updated_at",
// "trades"); every other member is one of the snapshot's extra members.
bool is_journal_member(std::string_view name);

// The journal in `file` (the whole file's bytes, kept alive by the snapshot), or none when the
// file is not in the store's layout. Trades and entries that cannot be built are skipped and
// logged as by the whole read (`path` names the file in the log).
std::optional<std::shared_ptr<JournalSnapshot>> read_journal_file_layout(std::shared_ptr<const QByteArray> file,
                                                                         const QString& path);
// The same for the file's bytes `text` in memory that `owner` keeps alive.
std::optional<std::shared_ptr<JournalSnapshot>> read_journal_file_layout(const base::TextKeeper& owner,
                                                                         std::string_view text, const QString& path);

// A trade's text in the file layout (two levels deep, as the store writes it) read back as the
// store keeps it: the record a later read of that text builds, holding its dictionaries as text.
// Throws (RecordFormatError, JsonParseError) when the text is no readable trade.
std::shared_ptr<const StoredTrade> read_stored_trade_text(std::string text, JournalTextPool* pool);

}  // namespace kestrava
