#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

// The common wrapper of timed operations.
class AppPerformance
{
public:
    // Runs `action` and passes its result, or its failure, through unchanged.
    template<typename Action>
    static auto measure(QString label, Action action) -> decltype(action())
    {
        Q_UNUSED(label);
        co_return co_await action();
    }
};
