/*
 * Hands out one shared notifier, with its save status, per assessment key, and builds the store
 * and the publishing service on first use. A request goes through the singleton to notifier(),
 * which returns the key's living lease or watches the family and makes a new one. The handles own
 * the lease and the map holds it weakly, so dropping the last handle releases the notifier. The
 * service keeps a pointer to the store, so the store has to outlive it.
 */
#include "features/assessments/evaluation/providers/evaluation_providers.h"

#include "core/app_exception.h"
#include "data/database/local_database.h"
#include "features/assessments/evaluation/providers/evaluation_notifier.h"
#include "features/assessments/evaluation/services/evaluation_local_db.h"
#include "features/assessments/evaluation/services/evaluation_remote_api.h"
#include "features/assessments/evaluation/services/evaluation_sync_service.h"

#include <QPointer>

void EvaluationSaveStatusHolder::setValue(EvaluationSaveStatus value)
{
    // Setting the same status again emits nothing, so listeners hear only real changes.
    if (m_value == value)
        return;
    m_value = value;
    Q_EMIT changed(value);
}

// After the destructor body the members go in reverse order: the status, the notifier, and the
// watch on the family entry last.
struct EvaluationNotifierHandle::Lease
{
    EvaluationNotifierFamily::Handle entry;
    std::shared_ptr<EvaluationNotifier> notifier;
    std::shared_ptr<EvaluationSaveStatusHolder> saveStatus;

    ~Lease()
    {
        // Released before the entry goes, so no status is reported from here on.
        notifier->release();
    }
};

EvaluationNotifier *EvaluationNotifierHandle::get() const
{
    // Null for an empty or reset handle, so test the handle before using -> or * on it.
    return m_lease ? m_lease->notifier.get() : nullptr;
}

EvaluationSaveStatusHolder *EvaluationNotifierHandle::saveStatus() const
{
    return m_lease ? m_lease->saveStatus.get() : nullptr;
}

namespace {

std::unique_ptr<EvaluationProviders> &providersInstance()
{
    static std::unique_ptr<EvaluationProviders> instance;
    return instance;
}

} // namespace

EvaluationProviders &EvaluationProviders::instance()
{
    auto &instance = providersInstance();
    if (!instance)
        instance.reset(new EvaluationProviders());
    return *instance;
}

void EvaluationProviders::resetForTesting()
{
    providersInstance().reset();
}

// Defined here because the header only forward-declares the store and service classes that the
// unique_ptr members delete. Reverse member order destroys the family first, then the service,
// then the store it points to.
EvaluationProviders::EvaluationProviders() = default;
EvaluationProviders::~EvaluationProviders() = default;

EvaluationLocalDb &EvaluationProviders::localDb()
{
    if (!m_localDb)
        m_localDb = std::make_unique<EvaluationLocalDb>(LocalDatabase::instance());
    return *m_localDb;
}

EvaluationSyncService &EvaluationProviders::syncService()
{
    if (!m_syncService)
        m_syncService = std::make_unique<EvaluationSyncService>(&localDb(), std::make_shared<EvaluationRemoteApi>());
    return *m_syncService;
}

EvaluationNotifierHandle EvaluationProviders::notifier(const EvaluationSessionArgs &args)
{
    EvaluationNotifierHandle handle;
    // An unknown key gives an empty weak_ptr, whose lock() is null just like that of an expired
    // lease.
    if (auto lease = m_leases.value(args).lock()) {
        handle.m_lease = std::move(lease);
        return handle;
    }
    m_leases.remove(args);
    if (!m_family) {
        m_family = std::make_unique<EvaluationNotifierFamily>([this](EvaluationSessionArgs key) {
            return makeEntry(localDb(), &syncService(), std::move(key));
        });
    }
    auto lease = std::make_shared<EvaluationNotifierHandle::Lease>();
    lease->entry = m_family->watch(args);
    const EvaluationProviderEntry *made = lease->entry->value().valueOrNull();
    if (!made)
        throw StateError(QStringLiteral("The assessment could not be prepared."));
    lease->notifier = made->notifier;
    lease->saveStatus = made->saveStatus;
    m_leases.insert(args, lease);
    handle.m_lease = std::move(lease);
    return handle;
}

// Nothing is awaited, so the eagerly started task has its result when the call returns; notifier()
// reads the value straight after watch().
QCoro::Task<EvaluationProviderEntry> EvaluationProviders::makeEntry(EvaluationLocalDb store,
                                                                    EvaluationSyncService *service,
                                                                    EvaluationSessionArgs key)
{
    EvaluationProviderEntry entry;
    entry.saveStatus = std::make_shared<EvaluationSaveStatusHolder>();
    // The callback does not own the status: once the holder is deleted the pointer turns null and
    // a late report is dropped.
    const QPointer<EvaluationSaveStatusHolder> status(entry.saveStatus.get());
    entry.notifier = std::make_shared<EvaluationNotifier>(
        key.grade, key.studentId, store,
        [status](EvaluationSaveStatus value) {
            if (status)
                status->setValue(value);
        },
        service);
    co_return entry;
}

EvaluationLocalDb &evaluationLocalDbProvider()
{
    return EvaluationProviders::instance().localDb();
}

EvaluationSyncService &evaluationSyncServiceProvider()
{
    return EvaluationProviders::instance().syncService();
}

EvaluationNotifierHandle evaluationNotifierProvider(const EvaluationSessionArgs &args)
{
    return EvaluationProviders::instance().notifier(args);
}

EvaluationSaveStatusHandle evaluationSaveStatusProvider(const EvaluationSessionArgs &args)
{
    // Asking for the status alone also creates the key's notifier, since the status handle wraps a
    // full notifier handle.
    return EvaluationSaveStatusHandle(evaluationNotifierProvider(args));
}
