#include "option_chain/chain_fetch.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

#include "net/request_scope.h"

namespace option_chain {

namespace {

using Clock = std::chrono::steady_clock;

// What the worker threads share with the thread that waits for them.
struct FetchJob {
    FetchJob(quote::QuoteClient& client_, const std::string& symbol_, const std::vector<std::string>& expirations_,
             Clock::time_point deadline_, const std::atomic<bool>* cancel_, const ChainWork& prepare_)
        : client(client_), symbol(symbol_), expirations(expirations_), deadline(deadline_), cancel(cancel_),
          prepare(prepare_), answers(expirations_.size()), ready(expirations_.size(), 0)
    {}

    quote::QuoteClient& client;
    const std::string& symbol;
    const std::vector<std::string>& expirations;
    Clock::time_point deadline;
    const std::atomic<bool>* cancel;
    const ChainWork& prepare;

    std::vector<FetchedChain> answers;
    // answers[i] is complete (guarded by mutex).
    std::vector<char> ready;
    std::atomic<std::size_t> next{0};
    // Set by the waiting thread when its own limits say stop; the workers' requests honour it.
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable done;
    int running = 0;

    bool stopped() const { return stop.load() || (cancel != nullptr && cancel->load()) || Clock::now() >= deadline; }
};

std::string stop_reason(const FetchJob& job)
{
    return (job.cancel != nullptr && job.cancel->load()) || job.stop.load() ? "the load was cancelled"
                                                                            : "the load ran out of time";
}

void fetch_one(FetchJob& job, std::size_t index)
{
    FetchedChain& answer = job.answers[index];
    auto fetched = job.client.option_chain(job.symbol, job.expirations[index]);
    if (!fetched) {
        answer.error = fetched.error();
    } else if (job.stopped()) {
        answer.error = stop_reason(job);  // an answer that came with the stop is dropped
    } else {
        answer.chain = std::move(*fetched);
    }
}

void mark_ready(FetchJob& job, std::size_t index)
{
    const std::lock_guard<std::mutex> lock(job.mutex);
    job.ready[index] = 1;
    job.done.notify_all();
}

void work(FetchJob& job)
{
    {
        // The requests of this thread end by the load's deadline, at its cancel and at a stop
        // of the waiting thread.
        const net::RequestScope load_limits(job.deadline, job.cancel);
        const net::RequestScope stop_limit(job.deadline, &job.stop);
        for (;;) {
            const std::size_t index = job.next.fetch_add(1);
            if (index >= job.expirations.size()) {
                break;
            }
            if (job.stopped()) {
                job.answers[index].error = stop_reason(job);
            } else {
                fetch_one(job, index);
                if (job.prepare) {
                    job.prepare(index, job.answers[index]);
                }
            }
            mark_ready(job, index);  // after a stop every later expiration gets the same reason
        }
    }
    const std::lock_guard<std::mutex> lock(job.mutex);
    --job.running;
    job.done.notify_all();
}

}  // namespace

void fetch_chains(quote::QuoteClient& client, const std::string& symbol, const std::vector<std::string>& expirations,
                  Clock::time_point deadline, const std::atomic<bool>* cancel, const ChainReceiver& receive,
                  int max_parallel, const ChainWork& prepare)
{
    // The calling thread's own limits hold for the requests made on its behalf.
    if (const auto outer = net::scope_deadline()) {
        deadline = std::min(deadline, *outer);
    }
    FetchJob job(client, symbol, expirations, deadline, cancel, prepare);
    if (net::scope_cancelled()) {
        job.stop = true;  // the caller is stopped already: no request is made for it
    }
    const std::size_t threads = std::min(expirations.size(), static_cast<std::size_t>(std::max(1, max_parallel)));
    std::vector<std::thread> workers;
    workers.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i) {
        {
            const std::lock_guard<std::mutex> lock(job.mutex);
            ++job.running;
        }
        try {
            workers.emplace_back([&job] { work(job); });
        } catch (const std::system_error&) {
            // No thread to spare: the threads already started (or this one, below) do the work.
            const std::lock_guard<std::mutex> lock(job.mutex);
            --job.running;
            break;
        }
    }
    if (workers.empty() && !expirations.empty()) {
        {
            const std::lock_guard<std::mutex> lock(job.mutex);
            ++job.running;
        }
        work(job);
    }
    // Answers are handed over in order while the workers go on; a failing receiver stops them.
    std::exception_ptr failure;
    {
        std::unique_lock<std::mutex> lock(job.mutex);
        std::size_t delivered = 0;
        while (delivered < expirations.size() || job.running > 0) {
            if (delivered < expirations.size() && job.ready[delivered] && !failure) {
                FetchedChain answer = std::move(job.answers[delivered]);
                const std::size_t index = delivered++;
                lock.unlock();
                try {
                    receive(index, std::move(answer));
                } catch (...) {
                    failure = std::current_exception();  // thrown on below, once the workers have ended
                    job.stop = true;
                }
                lock.lock();
                continue;
            }
            if (failure) {
                delivered = expirations.size();
            }
            if (delivered >= expirations.size() && job.running == 0) {
                break;
            }
            job.done.wait_for(lock, std::chrono::milliseconds(20));
            if (net::scope_cancelled()) {
                job.stop = true;
            }
        }
    }
    for (std::thread& t : workers) {
        t.join();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

std::vector<FetchedChain> fetch_chains(quote::QuoteClient& client, const std::string& symbol,
                                       const std::vector<std::string>& expirations, Clock::time_point deadline,
                                       const std::atomic<bool>* cancel, int max_parallel)
{
    std::vector<FetchedChain> answers(expirations.size());
    fetch_chains(
        client, symbol, expirations, deadline, cancel,
        [&answers](std::size_t index, FetchedChain&& answer) { answers[index] = std::move(answer); }, max_parallel);
    return answers;
}

}  // namespace option_chain
