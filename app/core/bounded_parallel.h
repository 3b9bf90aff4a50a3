#pragma once

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace bounded_parallel_detail {

inline QCoro::Task<> worker(std::shared_ptr<int> next, int count, std::function<QCoro::Task<>(int)> make)
{
    while (*next < count) {
        const int index = (*next)++;
        try {
            co_await make(index);
        } catch (...) {
            // Each task answers for its own failure; the others still run.
        }
    }
}

} // namespace bounded_parallel_detail

// Runs make(0) .. make(count - 1), at most `limit` of them at a time, in order of index, and
// ends when all have ended. A failure of one task is dropped: tasks handle their own.
inline QCoro::Task<> forEachBounded(int count, int limit, std::function<QCoro::Task<>(int)> make)
{
    auto next = std::make_shared<int>(0);
    std::vector<QCoro::Task<>> workers;
    const int width = std::clamp(limit, 1, std::max(count, 1));
    for (int at = 0; at < width && at < count; ++at)
        workers.push_back(bounded_parallel_detail::worker(next, count, make));
    for (QCoro::Task<> &running : workers)
        co_await std::move(running);
}
