/*
 * Runs a guide as one coroutine: prepare a step, scroll its target into place, show a card, then
 * move the index by the user's answer. SharedResult turns Qt signals into something to await, and
 * the card and the scroll animation complete it when they end or are destroyed. Such a wait lets
 * the event loop run, so the screen or the target may be gone afterwards; widgets are therefore
 * held in QPointers and tested again after a wait.
 */
#include "features/help/support/coachmark_runner.h"

#include "core/async.h"
#include "platform/routing/navigator.h"
#include "features/help/support/coachmark_overlay.h"
#include "kit/ui/reduced_motion.h"

#include <QApplication>
#include <QEasingCurve>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

const QString CoachmarkStep::kDefaultMissingText = QStringLiteral(
    "This control is not visible on this screen yet. Close the guide and check the selected tab, expanded section "
    "or student list.");

namespace {

// Shows one card over the screen's window and completes with the user's choice, or with none when
// the screen or its window went away first.
QCoro::Task<std::optional<CoachmarkResult>> showCoachmark(QPointer<QWidget> screen, CoachmarkStep step, int index,
                                                          int count)
{
    // An ordinary run calls complete() more than once: deleting the overlay below fires destroyed,
    // which completes the outcome again after the answer has been read.
    SharedResult<std::optional<CoachmarkResult>> outcome;
    QPointer<CoachmarkOverlay> overlay = new CoachmarkOverlay(step, index, count, screen->window(), screen);
    QObject::connect(overlay, &CoachmarkOverlay::finished, overlay,
                     [outcome](CoachmarkResult result) mutable { outcome.complete(std::optional(result)); });
    QObject::connect(overlay, &QObject::destroyed, qApp, [outcome]() mutable { outcome.complete(std::nullopt); });
    // The overlay is the context of this connection and the next one, so both end with it and
    // leave nothing attached to the screen or navigator once the card is gone.
    QObject::connect(screen, &QObject::destroyed, overlay,
                     [outcome]() mutable { outcome.complete(std::nullopt); });
    if (Navigator *navigator = Navigator::of(screen)) {
        QObject::connect(navigator, &Navigator::stackChanged, overlay, [outcome, screen]() mutable {
            if (!CoachmarkRunner::isScreenMounted(screen))
                outcome.complete(std::nullopt);
        });
    }
    overlay->show();
    overlay->raise();
    overlay->setFocus(Qt::OtherFocusReason);

    const std::optional<CoachmarkResult> result = co_await outcome;
    delete overlay.data();
    co_return result;
}

// Animates (or under reduced motion jumps) a scroll bar to `value` and completes when it is there.
QCoro::Task<> scrollBarTo(QPointer<QScrollBar> bar, int value)
{
    if (!bar || bar->value() == value)
        co_return;
    if (ReducedMotion::enabled()) {
        bar->setValue(value);
        co_return;
    }
    SharedResult<> done;
    auto *animation = new QPropertyAnimation(bar, "value", bar);
    animation->setDuration(CoachmarkRunner::kRevealMs);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->setStartValue(bar->value());
    animation->setEndValue(value);
    QObject::connect(animation, &QAbstractAnimation::finished, animation, [done]() mutable { done.complete(); });
    // The bar owns the animation, so a bar that dies in mid-scroll takes it along without
    // finished; destroyed then ends a wait that would otherwise hang.
    QObject::connect(animation, &QObject::destroyed, qApp, [done]() mutable { done.complete(); });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    co_await done;
}

} // namespace

bool CoachmarkRunner::isScreenMounted(const QWidget *screen)
{
    if (!screen)
        return false;
    // A screen outside any navigator counts as mounted for as long as it exists.
    return !Navigator::of(screen) || Navigator::isMounted(screen);
}

QCoro::Task<bool> CoachmarkRunner::runSequence(QWidget *context, QList<CoachmarkStep> steps)
{
    QPointer<QWidget> screen = context;
    if (QWidget *focused = QApplication::focusWidget())
        focused->clearFocus();
    const int count = int(steps.size());
    int index = 0;
    while (true) {
        // An empty list ends here with true, before the screen is looked at.
        if (index >= count)
            co_return true;
        if (!isScreenMounted(screen))
            co_return false;
        const CoachmarkStep step = steps.at(index);
        if (step.beforeShow) {
            co_await step.beforeShow();
            if (!isScreenMounted(screen))
                co_return false;
        }
        co_await revealTarget(step.targetKey, screen);
        if (!isScreenMounted(screen))
            co_return false;
        const std::optional<CoachmarkResult> result = co_await showCoachmark(screen, step, index, count);
        if (!isScreenMounted(screen) || !result || *result == CoachmarkResult::exit)
            co_return false;
        // With three steps, next goes from 0 to 1, and from 2 to 3, which ends the run with true;
        // back on step 0 gives -1, raised to 0, so the first card is shown again.
        index = std::max(0, index + (*result == CoachmarkResult::back ? -1 : 1));
    }
}

QCoro::Task<> CoachmarkRunner::revealTarget(CoachmarkTarget key, QWidget *context)
{
    Q_UNUSED(context);
    if (!key || !key->widget())
        co_return;
    // Innermost scroll area first, so the outer ones move the already placed target.
    QList<QPointer<QScrollArea>> areas;
    for (QWidget *widget = key->widget()->parentWidget(); widget; widget = widget->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(widget))
            areas.append(area);
    }
    for (const QPointer<QScrollArea> &area : areas) {
        // Read again for each area, since the control may have been rebuilt or removed during the
        // previous scroll.
        QWidget *target = key->widget();
        if (!area || !target || !area->widget() || !area->widget()->isAncestorOf(target))
            continue;
        QScrollBar *bar = area->verticalScrollBar();
        const int top = target->mapTo(area->widget(), QPoint(0, 0)).y();
        // A target 1000 pixels down the content in a 600 pixel viewport wants 1000 - 72 = 928; if
        // the bar ends at 700 it stops there, and the target sits lower than planned.
        const int wanted = top - qRound(kRevealAlignment * area->viewport()->height());
        co_await scrollBarTo(bar, std::clamp(wanted, bar->minimum(), bar->maximum()));
    }
    co_await yieldToEventLoop();
}

QCoro::Task<> CoachmarkRunner::revealLazyTarget(CoachmarkTarget key, QScrollArea *scrollArea)
{
    QPointer<QScrollArea> area = scrollArea;
    const auto built = [&key] { return key && key->widget(); };
    if (built() || !area)
        co_return;
    // Starting from the top lets the search cover rows above the current position too.
    area->verticalScrollBar()->setValue(0);
    co_await yieldToEventLoop();
    for (int jump = 0; jump < kLazyRevealSteps; ++jump) {
        if (built() || !area)
            co_return;
        QScrollBar *bar = area->verticalScrollBar();
        if (bar->value() >= bar->maximum())
            co_return;
        // Four fifths of the viewport makes neighbouring views overlap: a height of 500 gives 400.
        // The floor of 100 keeps the search moving when the viewport is tiny or has no height yet.
        const int step = std::max(100, int(0.8 * area->viewport()->height()));
        bar->setValue(std::min(bar->maximum(), bar->value() + step));
        co_await yieldToEventLoop();
    }
}

std::optional<QRectF> CoachmarkRunner::findRect(const CoachmarkTarget &key)
{
    if (!key)
        return std::nullopt;
    QWidget *widget = key->widget();
    if (!widget || !widget->isVisible() || widget->width() <= 0 || widget->height() <= 0)
        return std::nullopt;
    const QPointF offset = widget->mapTo(widget->window(), QPointF(0, 0));
    if (!std::isfinite(offset.x()) || !std::isfinite(offset.y()))
        return std::nullopt;
    return QRectF(offset, QSizeF(widget->size()));
}
