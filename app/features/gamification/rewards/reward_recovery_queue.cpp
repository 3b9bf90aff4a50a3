/*
 * Lets callers that ask for the same recovery pass at the same time share one run of the work. The
 * first caller stores the pass and launches the work apart from its own wait; later ones await the
 * stored result, which relies on copies of SharedResult sharing one outcome. The first waiter to
 * resume erases the entry, and the key can then run afresh.
 */
#include "features/gamification/rewards/reward_recovery_queue.h"

#include "core/async.h"
#include "core/error_zone.h"
#include "features/gamification/rewards/arcade_cloud_service.h"

#include <QHash>
#include <QObject>

namespace {

struct RrqPass
{
    quint64 serial = 0;
    SharedResult<> result;
};

using RrqPasses = QHash<QString, RrqPass>;

// The running passes of each service, dropped with the service (which they do not keep alive).
QHash<const QObject *, RrqPasses> &rrqPassesByService()
{
    static QHash<const QObject *, RrqPasses> passes;
    return passes;
}

quint64 rrqNextSerial()
{
    static quint64 serial = 0;
    return ++serial;
}

QString rrqKey(int revision, const QString &ownerScope, const QString &player, const QString &kind)
{
    return QString::number(revision) + QLatin1Char('\n') + ownerScope + QLatin1Char('\n') + player + QLatin1Char('\n') + kind;
}

} // namespace

QCoro::Task<> RewardRecoveryQueue::run(QString kind, QString ownerScope, Work work, int revision, QString player,
                                       ArcadeCloudService *service)
{
    auto &byService = rrqPassesByService();
    if (!byService.contains(service)) {
        QObject::connect(service, &QObject::destroyed, service, [service] { rrqPassesByService().remove(service); });
        byService.insert(service, {});
    }
    const QString key = rrqKey(revision, ownerScope, player, kind);
    RrqPasses &passes = byService[service];
    RrqPass pass;
    if (passes.contains(key)) {
        pass = passes.value(key);
    } else {
        pass.serial = rrqNextSerial();
        passes.insert(key, pass);
        ErrorZone::launch(feedSharedResult(work(), pass.result));
    }
    std::exception_ptr failure;
    try {
        co_await pass.result;
    } catch (...) {
        failure = std::current_exception();
    }
    // Looked up again because the service may have gone during the wait, or the hash may have
    // moved its entries, leaving `passes` dangling.
    auto found = rrqPassesByService().find(service);
    if (found != rrqPassesByService().end()) {
        auto entry = found->find(key);
        // Waiters resume one after another: if pass 8 has taken the key by the time a waiter of
        // pass 7 resumes, the serials differ and pass 8 stays.
        if (entry != found->end() && entry->serial == pass.serial)
            found->erase(entry);
    }
    if (failure)
        std::rethrow_exception(failure);
}
