/*
 * Shares one running recovery pass among callers with the same key and holds the rules by which a
 * pass decides to go on. The first caller stores a pass in a registry owned by the service and
 * starts the work; it then awaits the shared outcome just as later callers do. Whichever caller
 * resumes first removes the entry, so the next call with that key starts afresh.
 */
#include "features/rewards/ledger/rewards/reward_recovery_queue.h"

#include "core/app_exception.h"
#include "core/async.h"
#include "backend/session/session_scope_changes.h"
#include "features/rewards/ledger/rewards/arcade_cloud_service.h"
#include "core/utils/exact_json.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QVariantList>

namespace {

const QString kRrqRegistryName = QStringLiteral("rewardRecoveryPasses");

struct RrqPass
{
    // Tells this pass from a later one stored under the same key.
    quint64 serial = 0;
    SharedResult<> outcome;
};

// A child of the service: the passes end with the service, and hold no reference that keeps it.
class RrqRegistry : public QObject
{
public:
    explicit RrqRegistry(QObject *parent) : QObject(parent) { setObjectName(kRrqRegistryName); }

    QHash<QString, RrqPass> passes;
    quint64 nextSerial = 0;
};

RrqRegistry &rrqRegistryOf(ArcadeCloudService &service)
{
    // Only this file makes a child of that name.
    auto *registry = static_cast<RrqRegistry *>(service.findChild<QObject *>(kRrqRegistryName, Qt::FindDirectChildrenOnly));
    if (!registry)
        registry = new RrqRegistry(&service);
    return *registry;
}

QString rrqKey(const QString &kind, const QString &ownerScope, int revision, const QString &player)
{
    // Writing the parts as a JSON list keeps them apart: a comma or quote inside a scope or player
    // cannot make two different keys equal.
    return QString::fromUtf8(ExactJson::write(QVariantList{qint64(revision), ownerScope, player, kind}));
}

QCoro::Task<> rrqFeed(RewardRecoveryQueue::Work work, SharedResult<> outcome)
{
    // run() drops this coroutine's task, so the outcome is the only way a failure reaches the
    // callers. Without the catch they would wait for ever.
    try {
        co_await work();
        outcome.complete();
    } catch (...) {
        outcome.fail(std::current_exception());
    }
}

} // namespace

QCoro::Task<> RewardRecoveryQueue::run(QString kind, QString ownerScope, Work work, int revision, QString player,
                                       ArcadeCloudService &service)
{
    const QString key = rrqKey(kind, ownerScope, revision, player);
    // The service, and the registry with it, may be destroyed while the pass is awaited. The raw
    // pointer is therefore used after the wait only if the guard still holds.
    QPointer<QObject> guard(&rrqRegistryOf(service));
    auto *registry = static_cast<RrqRegistry *>(guard.data());
    RrqPass pass;
    if (registry->passes.contains(key)) {
        pass = registry->passes.value(key);
    } else {
        // Registered before the work starts, so a pass that ends at once still finds its entry.
        pass.serial = ++registry->nextSerial;
        registry->passes.insert(key, pass);
        rrqFeed(std::move(work), pass.outcome);
    }
    // The failure is kept until the entry has been removed; otherwise a failed pass would stay
    // registered and be handed to later callers.
    std::exception_ptr failure;
    try {
        co_await pass.outcome;
    } catch (...) {
        failure = std::current_exception();
    }
    if (guard) {
        const auto it = registry->passes.constFind(key);
        // Two callers may share pass 1. The first to resume erases it, and pass 2 may be stored
        // under the same key before the second resumes; that caller then sees serial 2 and leaves
        // it in place.
        if (it != registry->passes.cend() && it->serial == pass.serial)
            registry->passes.erase(it);
    }
    if (failure)
        std::rethrow_exception(failure);
}

bool RewardRecoveryQueue::sessionGone(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ArcadeCloudException &error) {
        const QString code = error.code().value_or(QString());
        return code == QLatin1String("REWARDS_SESSION_EXPIRED") || code == QLatin1String("REWARDS_SESSION_MISSING");
    } catch (...) {
        return false;
    }
}

QVariantMap RewardRecoveryQueue::decodeJournalled(const QVariant &text)
{
    const std::optional<QVariant> parsed = ExactJson::parse(text.toString().toUtf8());
    if (!parsed || parsed->typeId() != QMetaType::QVariantMap)
        throw FormatException(QStringLiteral("The journalled reward round could not be read."));
    return parsed->toMap();
}

bool RewardRecoveryQueue::passGoesOn(const QString &ownerScope, int revision, const std::optional<QString> &scope)
{
    // A missing scope never equals an owner scope, not even an empty one, so scopeHeldAt() giving
    // none stops the pass here.
    return scope == ownerScope && SessionScopeChanges::steady() && SessionScopeChanges::revision() == revision;
}

RewardRecoveryQueue::ScopeFunction RewardRecoveryQueue::scopeHeldAt(ScopeFunction scope, int revision)
{
    return [scope, revision]() -> QCoro::Task<std::optional<QString>> {
        // The lambda may be gone when the coroutine resumes: keep copies in its frame.
        const ScopeFunction scopeOf = scope;
        const int passRevision = revision;
        const std::optional<QString> current = co_await scopeOf();
        if (!SessionScopeChanges::steady() || SessionScopeChanges::revision() != passRevision)
            co_return std::nullopt;
        co_return current;
    };
}
