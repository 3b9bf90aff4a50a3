#pragma once

#include "core/auto_dispose_family.h"
#include "features/assessments/evaluation/models/evaluation_models.h"

#include <QObject>

#include <memory>

class EvaluationLocalDb;
class EvaluationNotifier;
class EvaluationSyncService;

// The save status of one learner's assessment, for the journey to show.
class EvaluationSaveStatusHolder : public QObject
{
    Q_OBJECT
public:
    EvaluationSaveStatus value() const { return m_value; }
    void setValue(EvaluationSaveStatus value);

Q_SIGNALS:
    void changed(EvaluationSaveStatus value);

private:
    EvaluationSaveStatus m_value = EvaluationSaveStatus::saved;
};

// What one key's entry holds: the notifier and its save status, made and released together.
struct EvaluationProviderEntry
{
    std::shared_ptr<EvaluationNotifier> notifier;
    std::shared_ptr<EvaluationSaveStatusHolder> saveStatus;
};

using EvaluationNotifierFamily = AutoDisposeFamily<EvaluationSessionArgs, EvaluationProviderEntry>;

// A watch of one key's entry. Every handle of a key shares one notifier while any of them lives;
// when the last one goes the notifier is released (its queued writes still finish) and the next
// watch starts a fresh assessment.
class EvaluationNotifierHandle
{
public:
    EvaluationNotifierHandle() = default;

    EvaluationNotifier *get() const;
    EvaluationNotifier *operator->() const { return get(); }
    EvaluationNotifier &operator*() const { return *get(); }
    explicit operator bool() const { return m_lease != nullptr; }
    EvaluationSaveStatusHolder *saveStatus() const;
    void reset() { m_lease.reset(); }

private:
    friend class EvaluationProviders;
    struct Lease;
    std::shared_ptr<Lease> m_lease;
};

// The handle of a key's save status; it keeps the key's entry alive like a notifier handle.
class EvaluationSaveStatusHandle
{
public:
    EvaluationSaveStatusHandle() = default;
    explicit EvaluationSaveStatusHandle(EvaluationNotifierHandle entry) : m_entry(std::move(entry)) {}

    EvaluationSaveStatusHolder *get() const { return m_entry.saveStatus(); }
    EvaluationSaveStatusHolder *operator->() const { return get(); }
    explicit operator bool() const { return bool(m_entry); }

private:
    EvaluationNotifierHandle m_entry;
};

// The assessment subsystem's shared objects, one per process.
class EvaluationProviders
{
public:
    static EvaluationProviders &instance();
    // Tests: drops the store, the publishing service and the family. Release every handle first.
    static void resetForTesting();

    ~EvaluationProviders();

    EvaluationLocalDb &localDb();
    EvaluationSyncService &syncService();
    EvaluationNotifierHandle notifier(const EvaluationSessionArgs &args);

private:
    EvaluationProviders();
    static QCoro::Task<EvaluationProviderEntry> makeEntry(EvaluationLocalDb store, EvaluationSyncService *service,
                                                          EvaluationSessionArgs key);

    std::unique_ptr<EvaluationLocalDb> m_localDb;
    std::unique_ptr<EvaluationSyncService> m_syncService;
    std::unique_ptr<EvaluationNotifierFamily> m_family;
    // The lease each live key's handles share, so the notifier is released with the last one.
    QHash<EvaluationSessionArgs, std::weak_ptr<EvaluationNotifierHandle::Lease>> m_leases;
};

EvaluationLocalDb &evaluationLocalDbProvider();
EvaluationSyncService &evaluationSyncServiceProvider();
EvaluationNotifierHandle evaluationNotifierProvider(const EvaluationSessionArgs &args);
EvaluationSaveStatusHandle evaluationSaveStatusProvider(const EvaluationSessionArgs &args);
