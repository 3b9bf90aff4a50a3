#pragma once

#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>

// Runs a view's action while the view shows itself busy. The view may leave the screen while the
// action runs: it is then never touched again. A failure clears busy and reaches the caller.
// `setBusy(view, busy)` shows or clears the view's busy state.
template<typename View, typename SetBusy>
QCoro::Task<> runWhileBusy(View *view, SetBusy setBusy, std::function<QCoro::Task<>()> action)
{
    setBusy(view, true);
    const QPointer<View> self(view);
    try {
        if (action)
            co_await action();
    } catch (...) {
        if (self)
            setBusy(self.data(), false);
        throw;
    }
    if (self)
        setBusy(self.data(), false);
}
