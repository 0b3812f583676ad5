#include "kestrava/journal/journal_cache.h"

#include "base/file_bytes.h"
#include "base/json_layout.h"
#include "base/parallel_slices.h"
#include "trade/expiry_settlement.h"
#include "trade/trade_record_tables.h"

#include <QFile>
#include <QFileInfo>
#include <QHashFunctions>
#include <QStringView>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <functional>
#include <numeric>
#include <optional>
#include <string>
#include <utility>
#include <vector>
#include <sys/stat.h>

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace kestrava {
namespace {

// File systems stamp changes in steps: a file system that keeps whole seconds (or two, FAT)
// shows it in a change time without a fraction of a second, which the system alone sets; the
// others stamp with the kernel's coarse clock, which lags the time by at most a tick (10 ms at
// the slowest, 100 Hz; exFAT's steps are 10 ms too). A version whose last change was this close
// to the start of its read may share its time stamps with a later one: two steps.
constexpr qint64 RECENT_WHOLE_SECONDS_NS = 2'000'000'000;
constexpr qint64 RECENT_FINE_NS = 20'000'000;

// Longer texts are notes, nearly always unique: not worth a shared copy.
constexpr qsizetype SHARED_TEXT_MAX = 40;
// Longer dictionary and list texts are snapshots of prices, nearly always unique: not worth a
// lookup.
constexpr size_t SHARED_VALUE_TEXT_MAX = 512;

// Whether a later version of the file may share these time stamps, as of `at_ns`: the later of
// them is recent.
bool recently_changed(const JournalFileIdentity& identity, qint64 at_ns)
{
    const qint64 window = identity.ctime_ns % 1'000'000'000 == 0 ? RECENT_WHOLE_SECONDS_NS : RECENT_FINE_NS;
    return at_ns - std::max(identity.mtime_ns, identity.ctime_ns) <= window;
}

// A text is hashed in fixed blocks, so that any split of it into parts gives the same digest,
// and the blocks of a large text side by side. Two differently seeded hashes: an accidental match
// of a changed file is out of the question.
constexpr size_t DIGEST_BLOCK = 64 * 1024;
// A helper thread hashes at least this many blocks (1 MB).
constexpr size_t BLOCKS_PER_HASHER = 16;
constexpr size_t MAX_HASHERS = 7;

JournalDigest block_digest(std::string_view block)
{
    const QByteArrayView view(block.data(), static_cast<qsizetype>(block.size()));
    return {qHash(view, 0x9e3779b97f4a7c15ULL), qHash(view, 0x2545f4914f6cdd1dULL)};
}

// The blocks' digests folded in their order.
JournalDigest folded(const std::vector<JournalDigest>& blocks)
{
    JournalDigest digest{0, 0};
    for (const JournalDigest& block : blocks) {
        digest = {qHashMulti(digest.first, block.first), qHashMulti(digest.second, block.second)};
    }
    return digest;
}

size_t hashers_for(size_t blocks)
{
    return base::list_slices(blocks, BLOCKS_PER_HASHER, MAX_HASHERS);
}

// The digest of the file at `path`, or none when it cannot be read. Each helper reads its own
// range of blocks into a block of memory it reuses: a large journal needs no copy of its size.
std::optional<JournalDigest> file_digest(const QString& path)
{
#if defined(Q_OS_UNIX)
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        ::close(fd);
        return std::nullopt;
    }
    const auto size = static_cast<size_t>(info.st_size);
    const size_t count = std::max<size_t>(1, (size + DIGEST_BLOCK - 1) / DIGEST_BLOCK);
    std::vector<JournalDigest> hashes(count);
    std::atomic<bool> failed{false};
    // Reads [offset, offset + length) whole into `out`; a read past the end gives nothing more.
    const auto read_at = [fd](char* out, size_t length, size_t offset) {
        size_t got = 0;
        while (got < length) {
            const ssize_t n = ::pread(fd, out + got, length - got, static_cast<off_t>(offset + got));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                break;
            }
            got += static_cast<size_t>(n);
        }
        return got;
    };
    base::run_list_slices(count, hashers_for(count), [&](size_t, size_t begin, size_t end) {
        std::string buffer(DIGEST_BLOCK, '\0');
        for (size_t i = begin; i < end && !failed.load(std::memory_order_relaxed); ++i) {
            const size_t offset = i * DIGEST_BLOCK;
            const size_t length = std::min(DIGEST_BLOCK, size - std::min(size, offset));
            if (read_at(buffer.data(), length, offset) != length) {
                failed = true;  // the file shrank or a read failed
                return;
            }
            hashes[i] = block_digest(std::string_view(buffer.data(), length));
        }
    });
    // A file that grew meanwhile is not the one measured.
    char past_end = 0;
    const bool grew = read_at(&past_end, 1, size) != 0;
    ::close(fd);
    if (failed || grew) {
        return std::nullopt;
    }
    return folded(hashes);
#else
    const base::FileResult<std::shared_ptr<const base::FileBytes>> bytes = base::FileBytes::read(path);
    if (!bytes) {
        return std::nullopt;
    }
    return journal_digest({(*bytes)->text()});
#endif
}

}  // namespace

std::optional<JournalFileIdentity> journal_file_identity(const QString& path)
{
    struct stat info {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    JournalFileIdentity id;
    id.size = static_cast<qint64>(info.st_size);
    id.mtime_ns = static_cast<qint64>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
    id.ctime_ns = static_cast<qint64>(info.st_ctim.tv_sec) * 1'000'000'000 + info.st_ctim.tv_nsec;
    id.inode = static_cast<quint64>(info.st_ino);
    id.device = static_cast<quint64>(info.st_dev);
    return id;
}

void JournalTextPool::share(QString& text)
{
    if (text.size() <= SHARED_TEXT_MAX) {
        share_repeated(text);
    }
}

void JournalTextPool::share_repeated(QString& text)
{
    if (text.isEmpty()) {
        return;
    }
    const auto [found, added] = texts_.insert(text);
    if (!added) {
        text = *found;
    }
}

QString JournalTextPool::latin1(std::string_view ascii)
{
    const auto make = [ascii] { return QString::fromLatin1(ascii.data(), static_cast<qsizetype>(ascii.size())); };
    if (ascii.empty() || ascii.size() > static_cast<size_t>(SHARED_TEXT_MAX)) {
        return make();
    }
    const auto [found, added] = raw_texts_.try_emplace(ascii);
    if (added) {
        found->second = make();
    }
    return found->second;
}

base::SharedJson JournalTextPool::dictionary(const base::TextKeeper& owner, std::string_view text, int depth)
{
    if (text.size() > SHARED_VALUE_TEXT_MAX) {
        return base::SharedJson::from_file_text(owner.of(text), text, depth);
    }
    const auto [found, added] = dictionaries_.try_emplace(text);
    // The layout indents every inner line by the depth, so equal texts were written at one depth;
    // the check only guards a caller that mixes depths.
    if (added || !found->second.file_text(depth)) {
        auto own = std::make_shared<const std::string>(text);
        const std::string_view view(*own);
        found->second = base::SharedJson::from_file_text(std::move(own), view, depth);
    }
    return found->second;
}

void JournalTextPool::share(std::string_view text, QStringList& list)
{
    if (list.isEmpty() || text.size() > SHARED_VALUE_TEXT_MAX) {
        return;
    }
    const auto [found, added] = lists_.try_emplace(text, list);
    if (!added) {
        list = found->second;
    }
}

void JournalTextPool::share(trade::TradeRecord& trade)
{
    for (QString* text :
         {&trade.created_at, &trade.updated_at, &trade.asset_type, &trade.symbol, &trade.company_name, &trade.status,
          &trade.opened_at, &trade.closed_at, &trade.strategy_template, &trade.stock_position_side}) {
        share(*text);
    }
    for (QString& tag : trade.thesis_tags) {
        share(tag);
    }
    for (trade::OptionLegRecord& leg : trade.option_legs) {
        share(leg.side);
        share(leg.right);
        share(leg.expiration);
    }
    for (trade::JournalEntryRecord& entry : trade.journal_entries) {
        share(entry.created_at);
        share(entry.kind);
        share(entry.title);
    }
}

std::shared_ptr<const StoredTrade> make_stored_trade(trade::TradeRecord record, std::string_view text,
                                                     std::shared_ptr<const void> owner, JournalTextPool* pool)
{
    if (pool) {
        pool->share(record);
    }
    // Made from the record, not filled in after: a record made empty first takes a new id and
    // time stamps of its own.
    const QDateTime due = trade::settlement_due_at(record).value_or(QDateTime());
    return std::make_shared<StoredTrade>(
        StoredTrade{.record = std::move(record), .text = text, .text_owner = std::move(owner), .due = due});
}

std::shared_ptr<const StoredTrade> make_stored_trade(trade::TradeRecord record, std::string text, JournalTextPool* pool)
{
    if (text.empty()) {
        return make_stored_trade(std::move(record), std::string_view(), nullptr, pool);
    }
    auto owned = std::make_shared<const std::string>(std::move(text));
    const std::string_view view(*owned);
    return make_stored_trade(std::move(record), view, std::move(owned), pool);
}

namespace {

// Depths of the values a trade holds as text in the store's layout: its members', and its
// journal entries' members'.
constexpr int TRADE_MEMBER_DEPTH = STORED_TRADE_DEPTH + 1;
constexpr int ENTRY_MEMBER_DEPTH = STORED_TRADE_DEPTH + 3;

// Where the member `key` of a trade's text in the store's layout has its value: after the key on a
// line of the trade's own member depth, up to the next member. Strings never hold a line break and
// deeper lines are indented further, so the first such line is the member's own. None when it is
// not there or is the trade's last member.
std::optional<std::pair<size_t, size_t>> member_value_span(std::string_view text, std::string_view key)
{
    const std::string line = base::json_file_key_line(TRADE_MEMBER_DEPTH);
    std::string marker = line;
    marker.append(key).append("\": ");
    const size_t found = text.find(marker);
    if (found == std::string_view::npos) {
        return std::nullopt;
    }
    const size_t begin = found + marker.size();
    const size_t end = text.find(std::string(1, ',').append(line), begin);
    if (end == std::string_view::npos) {
        return std::nullopt;
    }
    return std::make_pair(begin, end);
}

// Where `view` stands in the text joined from `pieces`: within the first piece that holds all of
// it; none when no piece does.
std::optional<size_t> place_in(std::string_view view, const std::vector<std::string_view>& pieces)
{
    const std::less<const char*> before;
    size_t at = 0;
    for (const std::string_view piece : pieces) {
        if (!before(view.data(), piece.data()) && !before(piece.data() + piece.size(), view.data() + view.size())) {
            return at + static_cast<size_t>(view.data() - piece.data());
        }
        at += piece.size();
    }
    return std::nullopt;
}

// The value held as a text that one of `pieces` holds, held as its place in `text` (joined from
// them, kept alive by `keeper`) instead.
void move_held_text(const base::SharedJson& value, int depth, const std::vector<std::string_view>& pieces,
                    std::string_view text, const std::shared_ptr<const void>& keeper)
{
    const auto held = value.file_text_parts(depth);
    if (!held || !held->tail.empty()) {
        return;
    }
    if (const auto at = place_in(held->head, pieces)) {
        value.move_text(keeper, text.substr(*at, held->head.size()));
    }
}

// Each of the record's values held as a text that one of `pieces` holds, held as its place in
// `text` (joined from them, kept alive by `keeper`) instead. The record itself is only read: its
// values move in place, for it and for every copy of it.
void move_record_views(const trade::TradeRecord& record, const std::vector<std::string_view>& pieces,
                       std::string_view text, const std::shared_ptr<const void>& keeper)
{
    namespace table = trade::record_table;
    table::for_each_dictionary(table::TRADE_TABLE, [&](base::SharedJson trade::TradeRecord::*member, size_t) {
        move_held_text(record.*member, TRADE_MEMBER_DEPTH, pieces, text, keeper);
    });
    for (const trade::JournalEntryRecord& entry : record.journal_entries) {
        table::for_each_dictionary(table::ENTRY_TABLE,
                                   [&](base::SharedJson trade::JournalEntryRecord::*member, size_t) {
                                       move_held_text(entry.*member, ENTRY_MEMBER_DEPTH, pieces, text, keeper);
                                   });
    }
}

}  // namespace

std::optional<StoredStamp> stored_stamp(const QString& value)
{
    // Quoted as it is, when nothing in it is escaped.
    std::string out = "\"";
    for (const QChar c : value) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7e || c == QLatin1Char('"') || c == QLatin1Char('\\')) {
            return std::nullopt;
        }
        out += static_cast<char>(c.unicode());
    }
    out += '"';
    return StoredStamp{value, std::make_shared<const std::string>(std::move(out))};
}

void StoredTrade::append_text_parts(std::vector<std::string_view>& parts) const
{
    if (!has_text()) {
        return;
    }
    parts.push_back(text);
    if (rest) {
        parts.insert(parts.end(), {rest->live_head, rest->live_tail, rest->after});
    }
}

bool store_live_snapshot(std::shared_ptr<const StoredTrade>& stored, const base::SharedJson& live_snapshot,
                         const StoredStamp& updated_at, base::TextStretches& to)
{
    const auto live_text = live_snapshot.file_text_parts(TRADE_MEMBER_DEPTH);
    if (!stored || !stored->has_text() || !live_text || !updated_at.text) {
        return false;
    }
    // Where the two values stand: a trade stored this way before has its text up to its live
    // snapshot, the rest after it.
    const std::string_view head = stored->text;
    const auto stamp_at = member_value_span(head, "updated_at");
    std::optional<std::pair<size_t, size_t>> live_at;
    std::string_view after;
    if (stored->rest) {
        live_at = std::make_pair(head.size(), head.size());
        after = stored->rest->after;
    } else if ((live_at = member_value_span(head, "live_snapshot"))) {
        after = head.substr(live_at->second);
    }
    if (!stamp_at || !live_at || stamp_at->second > live_at->first) {
        return false;
    }
    // The text with the new time stamp up to the live snapshot, and what follows it.
    const std::vector<std::string_view> pieces = {head.substr(0, stamp_at->first), *updated_at.text,
                                                  head.substr(stamp_at->second, live_at->first - stamp_at->second),
                                                  after};
    const base::TextStretches::Written text = to.write(pieces);
    const size_t before_live = pieces[0].size() + pieces[1].size() + pieces[2].size();
    const QDateTime due = stored->due;
    trade::TradeRecord record;
    if (stored.use_count() == 1) {
        // The last other holder may have let go on another thread; see its last reads first.
        std::atomic_thread_fence(std::memory_order_acquire);
        record = std::move(const_cast<StoredTrade&>(*stored).record);  // made mutable, shared as const
    } else {
        record = stored->record;
    }
    move_record_views(record, pieces, text.text, text.keeper);
    // The old trade and its snapshot go first: their memory serves the new ones.
    record.live_snapshot = base::SharedJson();
    stored.reset();
    record.live_snapshot = live_snapshot;
    record.updated_at = updated_at.value;
    auto rest = std::make_unique<StoredTextRest>(
        StoredTextRest{live_text->head, live_text->tail, text.text.substr(before_live)});
    stored = std::make_shared<StoredTrade>(StoredTrade{.record = std::move(record),
                                                       .text = text.text.substr(0, before_live),
                                                       .text_owner = text.keeper,
                                                       .rest = std::move(rest),
                                                       .due = due});
    return true;
}

void move_stored_text(const StoredTrade& stored, base::TextStretches& to)
{
    if (!stored.has_text()) {
        return;
    }
    // The trade's own parts, one after another; a live snapshot a refresh holds stays where it is.
    const std::vector<std::string_view> pieces =
        stored.rest ? std::vector<std::string_view>{stored.text, stored.rest->after} : std::vector{stored.text};
    const base::TextStretches::Written text = to.write(pieces);
    move_record_views(stored.record, pieces, text.text, text.keeper);
    auto& trade = const_cast<StoredTrade&>(stored);  // made mutable, shared as const; its text is the writer's
    trade.text = text.text.substr(0, stored.text.size());
    if (trade.rest) {
        trade.rest->after = text.text.substr(trade.text.size());
    }
    trade.text_owner = text.keeper;
}

void index_snapshot(JournalSnapshot& snapshot)
{
    const auto& trades = snapshot.trades;
    snapshot.newest_first.resize(trades.size());
    std::iota(snapshot.newest_first.begin(), snapshot.newest_first.end(), size_t{0});
    // The store writes newest first: only a file in another order needs sorting, and the list of
    // keys that sort takes is made for it alone.
    const auto key_of = [&trades](size_t i) { return QStringView(trade::newest_first_key(trades[i]->record)); };
    bool in_order = true;
    for (size_t i = 1; i < trades.size() && in_order; ++i) {
        in_order = key_of(i - 1).compare(key_of(i)) >= 0;
    }
    if (in_order) {
        return;
    }
    // Each trade's key beside its place, so that the sort reads no record. Trades of one key keep
    // the file's order.
    std::vector<std::pair<QStringView, size_t>> keyed(trades.size());
    for (size_t i = 0; i < trades.size(); ++i) {
        keyed[i] = {key_of(i), i};
    }
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first.compare(b.first) > 0; });
    for (size_t i = 0; i < keyed.size(); ++i) {
        snapshot.newest_first[i] = keyed[i].second;
    }
}

JournalDigest journal_digest(const std::vector<std::string_view>& parts)
{
    size_t total = 0;
    for (const std::string_view part : parts) {
        total += part.size();
    }
    const size_t count = std::max<size_t>(1, (total + DIGEST_BLOCK - 1) / DIGEST_BLOCK);
    std::vector<JournalDigest> hashes(count);
    // Each helper hashes a range of blocks; a block across parts is gathered into a block of
    // memory the helper reuses. A helper finds its first part by walking the list from the start:
    // no list of where each part starts is made beside the parts (a long journal's write has
    // hundreds of thousands).
    base::run_list_slices(count, hashers_for(count), [&](size_t, size_t begin, size_t end) {
        std::string gathered;
        size_t part = 0;
        size_t start = 0;  // where `part` starts in the whole text
        for (size_t i = begin; i < end; ++i) {
            const size_t from = i * DIGEST_BLOCK;
            const size_t to = std::min(total, from + DIGEST_BLOCK);
            // The part holding the block's first byte: the parts that end at or before it, empty
            // ones too, are passed.
            while (part + 1 < parts.size() && start + parts[part].size() <= from) {
                start += parts[part].size();
                ++part;
            }
            if (part < parts.size() && to - start <= parts[part].size()) {
                hashes[i] = block_digest(parts[part].substr(from - start, to - from));
                continue;
            }
            gathered.clear();
            size_t k_start = start;
            for (size_t k = part; k < parts.size() && k_start < to; k_start += parts[k].size(), ++k) {
                const size_t lo = std::max(from, k_start);
                const size_t hi = std::min(to, k_start + parts[k].size());
                if (lo < hi) {
                    gathered.append(parts[k].substr(lo - k_start, hi - lo));
                }
            }
            hashes[i] = block_digest(gathered);
        }
    });
    return folded(hashes);
}

JournalCache& JournalCache::instance()
{
    static JournalCache cache;
    return cache;
}

QString JournalCache::key(const QString& path)
{
    return QFileInfo(path).absoluteFilePath();
}

qint64 file_clock_ns()
{
    return QDateTime::currentMSecsSinceEpoch() * 1'000'000;
}

FileVersion::FileVersion(const JournalFileIdentity& identity, const std::vector<std::string_view>& parts,
                         qint64 read_began_ns)
    : identity_(identity)
{
    if (recently_changed(identity, read_began_ns)) {
        recent_ = journal_digest(parts);
    }
}

bool FileVersion::current(const QString& path, const JournalFileIdentity& identity)
{
    if (!(identity_ == identity)) {
        return false;
    }
    if (recent_) {
        if (file_digest(path) != recent_) {
            return false;
        }
        if (!recently_changed(identity, file_clock_ns())) {
            recent_.reset();
        }
    }
    return true;
}

std::shared_ptr<const JournalSnapshot> JournalCache::find(const QString& path, const JournalFileIdentity& identity)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = entries_.find(key(path));
    if (found == entries_.end()) {
        return nullptr;
    }
    if (!found->second.version.current(path, identity)) {
        entries_.erase(found);
        return nullptr;
    }
    return found->second.snapshot;
}

void JournalCache::remember(const QString& path, const JournalFileIdentity& identity,
                            std::shared_ptr<const JournalSnapshot> snapshot, const std::vector<std::string_view>& parts,
                            qint64 read_began_ns)
{
    Entry entry{FileVersion(identity, parts, read_began_ns), std::move(snapshot)};
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.insert_or_assign(key(path), std::move(entry));
}

void JournalCache::forget(const QString& path)
{
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.erase(key(path));
}

bool JournalCache::take(const QString& path, const std::shared_ptr<const JournalSnapshot>& snapshot)
{
    bool taken = false;
    {
        // Copies are made from the cache under its lock alone: with it held, a count of the
        // cache's and the caller's references cannot grow.
        std::lock_guard<std::mutex> lock(mutex_);
        const auto found = entries_.find(key(path));
        if (found != entries_.end() && found->second.snapshot == snapshot) {
            taken = snapshot.use_count() == 2;
            if (taken) {
                entries_.erase(found);
            }
        } else {
            taken = snapshot.use_count() == 1;
        }
    }
    // Whoever let go of the snapshot last did so before the caller reads or changes it.
    std::atomic_thread_fence(std::memory_order_acquire);
    return taken;
}

void JournalCache::clear()
{
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.clear();
}

}  // namespace kestrava
