/*
 * Supplies timetable controllers per franchise id and replaces them when the sync scope changes. A
 * timer-driven watch resolves the scope and emits a signal on a new value; each entry of the
 * family answers by invalidating itself, which leads to buildController making a fresh controller.
 * The entries share one watch through Shared, created for the first entry and released when the
 * last one is destroyed. Until the watch has a value, the result is a null controller pointer.
 */
#include "features/centre/dashboard/timetable/institution_timetable_controller.h"

#include "core/error_zone.h"
#include "backend/session/sync_scope.h"

#include <QTimer>

// ---- Identity watch ----

TimetableIdentityWatch::TimetableIdentityWatch(std::chrono::milliseconds period, QObject *parent)
    : QObject(parent)
    , m_timer(new QTimer(this))
{
    m_timer->setInterval(period);
    connect(m_timer, &QTimer::timeout, this, &TimetableIdentityWatch::poll);
    m_timer->start();
    poll();
}

TimetableIdentityWatch::~TimetableIdentityWatch() = default;

bool TimetableIdentityWatch::isRunning() const
{
    return m_timer->isActive();
}

void TimetableIdentityWatch::stop()
{
    m_timer->stop();
}

void TimetableIdentityWatch::poll()
{
    // A slow resolution makes later ticks pass without effect, so two results can never arrive out
    // of order.
    if (m_resolving)
        return;
    // Set before the launch, because the coroutine may finish within that call and clear the flag;
    // setting it afterwards would block every later poll.
    m_resolving = true;
    ErrorZone::launch(resolveInto(QPointer<TimetableIdentityWatch>(this)), this);
}

QCoro::Task<> TimetableIdentityWatch::resolveInto(QPointer<TimetableIdentityWatch> self)
{
    std::optional<QString> scope;
    bool resolved = true;
    try {
        scope = co_await resolveCurrentSyncScope();
    } catch (...) {
        resolved = false;
    }
    // The watch may have been deleted during the wait, so no member may be touched before this
    // test.
    if (!self)
        co_return;
    self->m_resolving = false;
    // A failed resolution keeps the last value, and the next tick tries again. Without a value so
    // far even an empty scope is reported, since it counts as an answer.
    if (!resolved || (self->m_hasValue && self->m_value == scope))
        co_return;
    // Stored before the signal, because a rebuild started by a listener asks hasValue().
    self->m_hasValue = true;
    self->m_value = scope;
    Q_EMIT self->changed(scope);
}

// ---- Providers ----

namespace timetable_controller_detail {

QCoro::Task<TimetableControllerPtr> buildController(std::weak_ptr<TimetableControllerFamily::Shared> weakShared,
                                                    QString franchiseId)
{
    const std::shared_ptr<TimetableControllerFamily::Shared> shared = weakShared.lock();
    // No controller before the first identity value: that value builds the first one.
    if (!shared || !shared->watch || !shared->watch->hasValue())
        co_return TimetableControllerPtr();
    auto controller = std::make_shared<InstitutionTimetableController>(shared->makeRepository(), franchiseId);
    // Not awaited, so the holder gets the controller at once and follows the load through its
    // signals.
    ErrorZone::launch(controller->loadInitial(), controller.get());
    co_return controller;
}

void deleteIdentityWatch(TimetableIdentityWatch *watch)
{
    // The last release happens in a slot that has this watch as its receiver, so the deletion
    // waits for the event loop. The timer is stopped first so that no tick polls in the meantime.
    watch->stop();
    watch->deleteLater();
}

} // namespace timetable_controller_detail

using namespace timetable_controller_detail;

TimetableControllerFamily::TimetableControllerFamily(std::chrono::milliseconds identityPeriod,
                                                     std::function<TimetableRepository()> makeRepository)
    : m_shared(std::make_shared<Shared>())
{
    m_shared->period = identityPeriod;
    m_shared->makeRepository = makeRepository ? std::move(makeRepository) : []() { return TimetableRepository(); };
    // The closures hold Shared weakly, so an entry that outlives the family cannot keep the watch
    // running.
    const std::weak_ptr<Shared> weakShared = m_shared;
    auto load = [weakShared](QString franchiseId) { return buildController(weakShared, std::move(franchiseId)); };
    auto setup = [weakShared](AutoDisposeEntry<QString, TimetableControllerPtr> &entry) {
        const std::shared_ptr<Shared> shared = weakShared.lock();
        if (!shared)
            return;
        if (!shared->watch)
            shared->watch = {new TimetableIdentityWatch(shared->period), &deleteIdentityWatch};
        // Counts entries, not handles. With two franchises open the count is 2; closing one leaves
        // 1 and the watch stays, closing the other resets it. A later entry then starts with a new
        // watch that has no value yet.
        ++shared->holders;
        TimetableIdentityWatch *watch = shared->watch.get();
        entry.listen(watch, &TimetableIdentityWatch::changed,
                     [target = &entry](const std::optional<QString> &) { target->invalidate(); });
        QObject::connect(&entry, &QObject::destroyed, watch, [weakShared]() {
            const std::shared_ptr<Shared> owner = weakShared.lock();
            if (owner && --owner->holders == 0)
                owner->watch.reset();
        });
    };
    m_family = std::make_unique<AutoDisposeFamily<QString, TimetableControllerPtr>>(std::move(load), std::move(setup));
}

TimetableControllerHandle TimetableControllerFamily::watch(const QString &franchiseId)
{
    return m_family->watch(franchiseId);
}

TimetableControllerFamily &timetableControllerProvider()
{
    static TimetableControllerFamily family;
    return family;
}

TimetableControllerHandle timetableControllerProvider(const QString &franchiseId)
{
    return timetableControllerProvider().watch(franchiseId);
}

TimetableIdentityWatch *timetableIdentityProvider()
{
    // The family owns the watch, so fetch the pointer anew instead of storing it past the last
    // handle.
    return timetableControllerProvider().identityWatch();
}
