#include "kestrava/journal/journal_loader.h"

#include "base/pool_task.h"
#include "kestrava/app/allocator_tuning.h"
#include "kestrava/app/app_logging.h"
#include "shared/app_logging.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>

#include <utility>

namespace kestrava {
namespace {

const std::shared_ptr<spdlog::logger>& loader_log()
{
    static const std::shared_ptr<spdlog::logger> log = get_logger("kestrava.journal_loader");
    return log;
}

QString queue_key(const QString& path)
{
    return QFileInfo(path).absoluteFilePath();
}

}  // namespace

JournalLoader& JournalLoader::instance()
{
    // Never destroyed: a read still running when the process ends reports to it.
    static JournalLoader* const loader = [] {
        auto* made = new JournalLoader;
        if (QCoreApplication* app = QCoreApplication::instance()) {
            made->moveToThread(app->thread());
        }
        return made;
    }();
    return *loader;
}

void JournalLoader::read(const TradeStore& store, QObject* receiver, Done done)
{
    // The result goes back through a relay of this request's own in the receiver's thread, as
    // base::run_in_pool hands its results back: the pool thread never uses the receiver.
    QPointer<QObject> guard(receiver);
    Waiter waiter;
    waiter.relay = new QObject;
    waiter.relay->moveToThread(receiver->thread());
    waiter.deliver = std::make_shared<std::function<void(const JournalLoad&)>>(
        [guard, done = std::move(done)](const JournalLoad& load) {
            if (guard) {
                done(load);
            }
        });
    enqueue(store, std::move(waiter));
}

void JournalLoader::start(const TradeStore& store)
{
    enqueue(store, std::nullopt);
}

bool JournalLoader::busy(const QString& path) const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto found = queues_.find(queue_key(path));
    return found != queues_.end() && found->second.running;
}

void JournalLoader::enqueue(const TradeStore& store, std::optional<Waiter> waiter)
{
    const QString key = queue_key(store.path());
    const std::lock_guard<std::mutex> lock(mutex_);
    Queue& queue = queues_[key];
    queue.path = store.path();
    queue.clock = store.clock();
    if (waiter) {
        queue.waiting.push_back(std::move(*waiter));
    } else {
        queue.asked = true;
    }
    run_if_idle(queue, key);
}

void JournalLoader::read_ahead(const QString& path)
{
    const QString key = queue_key(path);
    const std::lock_guard<std::mutex> lock(mutex_);
    Queue& queue = queues_[key];
    if (queue.path.isEmpty()) {
        queue.path = path;
    }
    queue.ahead = true;
    run_if_idle(queue, key);
}

void JournalLoader::run_if_idle(Queue& queue, const QString& key)
{
    if (!queue.running) {
        queue.running = true;
        base::network_pool()->start([this, key] { run(key); });
    }
}

namespace {

// The read of one request, on the pool thread: its result, the stored journal it comes from,
// and whether it settled trades and wrote them.
struct QueueRead {
    std::shared_ptr<const JournalLoad> load;
    JournalReadNotes notes;
};

QueueRead read_journal_load(const QString& path, const TradeStore::Clock& clock, PriceSearches searches)
{
    QueueRead read;
    auto load = std::make_shared<JournalLoad>();
    try {
        TradeStore store(path, clock, searches);
        load->trades = store.read_shared_trades(&read.notes);
    } catch (const TradeStoreError& error) {
        loader_log()->error("Journal read failed: path={}\n{}", path.toStdString(), error.what());
        load->problem = QString::fromUtf8(error.what());
    } catch (...) {
        shared::log_exception(loader_log(), "Journal read failed: path=" + path.toStdString());
        load->problem = QStringLiteral("The journal file %1 could not be read.").arg(path);
    }
    read.load = std::move(load);
    return read;
}

}  // namespace

void JournalLoader::run(const QString& key)
{
    std::optional<QueueRead> last;
    bool worked = false;
    while (true) {
        QString path;
        TradeStore::Clock clock;
        std::vector<Waiter> batch;
        bool settle = false;
        bool ahead = false;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            Queue& queue = queues_[key];
            // Nothing more is read once the application is ending: its pool is being waited for.
            if ((queue.waiting.empty() && !queue.asked && !queue.ahead) || QCoreApplication::closingDown()) {
                queue.running = false;
                break;
            }
            batch = std::move(queue.waiting);
            queue.waiting.clear();
            settle = queue.asked;
            ahead = std::exchange(queue.ahead, false);
            path = queue.path;
            clock = queue.clock;
        }
        if (ahead) {
            // Into the cache, which the reads below then take it from.
            read_journal_ahead(path);
        }
        if (!batch.empty()) {
            // The journal as the last read left it while nobody has written the file since (a
            // window that asked during the program's first read gets that read's result), else
            // as it is stored now, read without waiting for a price: a read that finds trades due
            // asks for a settlement, which follows.
            bool current = false;
            if (last && !last->notes.written_meanwhile) {
                try {
                    current = TradeStore(path, clock).is_current(last->notes.revision);
                } catch (...) {
                    shared::log_exception(loader_log(), "Journal check failed: path=" + path.toStdString());
                }
            }
            if (!current) {
                last = read_journal_load(path, clock, PriceSearches::InBackground);
            }
            deliver(batch, last->load);
        }
        if (settle) {
            {
                // What was asked for until now, the read above's request included, this read serves.
                const std::lock_guard<std::mutex> lock(mutex_);
                queues_[key].asked = false;
            }
            // The read before goes first: a long journal's list of trades is not held twice.
            last.reset();
            last = read_journal_load(path, clock, PriceSearches::OnCaller);
            if (last->notes.wrote) {
                emit journal_settled(path);
            }
        }
        worked = true;
    }
    last.reset();
    if (worked) {
        // A long journal's read leaves what its passes made for themselves free in the heap,
        // beside the records it kept: handed back to the system once its results are out.
        return_free_memory();
    }
}

void JournalLoader::deliver(std::vector<Waiter>& batch, const std::shared_ptr<const JournalLoad>& load)
{
    for (Waiter& waiter : batch) {
        QMetaObject::invokeMethod(
            waiter.relay,
            [relay = waiter.relay, deliver = std::move(waiter.deliver), load] {
                relay->deleteLater();
                try {
                    (*deliver)(*load);
                } catch (...) {
                    shared::log_exception(loader_log(), "Failed showing the journal read");
                }
            },
            Qt::QueuedConnection);
    }
}

}  // namespace kestrava
