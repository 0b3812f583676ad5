#pragma once
// Work split in a few slices that run side by side on helper threads of the caller's own, joined
// before the call returns: for work that a pool thread may itself be waiting in, where waiting
// for further pool tasks could starve the pool.
#include <QThread>

#include <algorithm>
#include <cstddef>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace base {

// The cores this process may run on, at least one. A process held to a few cores (a container's
// CPU set, taskset) counts those, not every core of the machine: more threads than that only take
// turns and each slice ends later.
inline unsigned usable_cores()
{
    return static_cast<unsigned>(std::max(1, QThread::idealThreadCount()));
}

// The slices a text of `size` bytes is read in: one below `threshold`, where a helper thread costs
// more than it saves; above it one per core, at most `most`.
inline unsigned text_slices(size_t size, size_t threshold, unsigned most)
{
    return size < threshold ? 1u : std::clamp(usable_cores(), 1u, most);
}

// Calls work(i) for every i below `slices`: slice 0 on the calling thread, the others on helper
// threads (a slice whose thread cannot be started runs on the calling thread too). Returns when
// every slice has ended; the first exception a slice threw is then rethrown.
template <typename Work>
void run_slices(size_t slices, Work work)
{
    std::vector<std::exception_ptr> errors(slices);
    auto run = [&](size_t i) {
        try {
            work(i);
        } catch (...) {
            errors[i] = std::current_exception();
        }
    };
    std::vector<std::thread> helpers;
    helpers.reserve(slices > 0 ? slices - 1 : 0);
    for (size_t i = 1; i < slices; ++i) {
        try {
            helpers.emplace_back(run, i);
        } catch (const std::system_error&) {
            run(i);
        }
    }
    if (slices > 0) {
        run(0);
    }
    for (std::thread& helper : helpers) {
        helper.join();
    }
    for (const std::exception_ptr& error : errors) {
        if (error) {
            std::rethrow_exception(error);
        }
    }
}

// The slices a list of `count` items is worked in: one per `per_slice` items, one per core (less
// `spare_cores`, kept for other work), at most `most`, and at least one.
inline size_t list_slices(size_t count, size_t per_slice, size_t most, unsigned spare_cores = 0)
{
    const unsigned cores = usable_cores();
    const size_t usable = cores > spare_cores ? cores - spare_cores : 1;
    return std::max<size_t>(1, std::min({most, usable, count / std::max<size_t>(1, per_slice)}));
}

// Calls work(slice, begin, end) for `slices` contiguous ranges that cover [0, count) in order,
// side by side as run_slices does.
template <typename Work>
void run_list_slices(size_t count, size_t slices, Work work)
{
    const size_t step = (count + slices - 1) / std::max<size_t>(1, slices);
    run_slices(slices, [&](size_t slice) {
        const size_t begin = std::min(count, slice * step);
        work(slice, begin, std::min(count, begin + step));
    });
}

// Calls work(i) for every i below `count`, the indexes cut in `slices` contiguous ranges worked
// side by side: for a list whose items are each worked out on their own.
template <typename Work>
void run_each_in_slices(size_t count, size_t slices, Work work)
{
    run_list_slices(count, slices, [&](size_t, size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) {
            work(i);
        }
    });
}

}  // namespace base
