/*
 * Feeds one list of inbox items from the repository to its listeners and keeps it in step with
 * process-wide notices. A refresh starts a single read, which shows the saved list on its first
 * run and then the loaded one, emitting changed after each step. Results that arrive after the
 * session or scope moved, or after dispose, are dropped. The shared state is m_inFlight, which
 * later callers wait on, and m_forceAgain, which asks the running read for another round.
 */
#include "features/notifications/inbox/activity_inbox_controller.h"

#include "core/error_zone.h"
#include "features/notifications/inbox/activity_inbox_repository.h"
#include "backend/session/session_scope_changes.h"
#include "backend/session/sync_scope.h"
#include "core/utils/json_read.h"

#include <QPointer>

ActivityInboxController::ActivityInboxController(std::shared_ptr<ActivityInboxRepository> repository, QObject *parent)
    : QObject(parent)
    , m_repository(std::move(repository))
    , m_revision(SessionScopeChanges::revision())
    , m_scope(currentSyncScope())
{
    connect(&SessionScopeChanges::instance(), &SessionScopeChanges::revisionChanged, this,
            [this](int) { invalidate(); });
    connect(&ActivityInboxRepository::opened(), &InboxNotice::changed, this,
            [this](const QVariant &value) { onOpened(value); });
    connect(&ActivityInboxRepository::documentViewed(), &InboxNotice::changed, this,
            [this](const QVariant &value) { onDocumentViewed(value); });
}

ActivityInboxController::~ActivityInboxController() = default;

bool ActivityInboxController::isCurrent() const
{
    return !m_disposed && !m_invalidated && SessionScopeChanges::steady()
           && SessionScopeChanges::revision() == m_revision && m_scope == currentSyncScope();
}

QCoro::Task<> ActivityInboxController::refresh(bool force)
{
    // A controller made before a scope existed takes it up here; isCurrent then still demands the
    // original revision.
    if (!m_scope)
        m_scope = currentSyncScope();
    if (!isCurrent())
        co_return;
    if (m_inFlight) {
        if (force)
            m_forceAgain = true;
        // Copied, because the read resets m_inFlight while this caller is still waiting.
        const SharedResult<> running = *m_inFlight;
        co_await running;
        co_return;
    }
    SharedResult<> result;
    // Stored before the read starts: a read that finished at once would otherwise clear m_inFlight
    // first and leave a finished result in it, so later refreshes would join that and load
    // nothing.
    m_inFlight = result;
    ErrorZone::launch(feedSharedResult(read(force), result), this);
    co_await result;
}

QCoro::Task<> ActivityInboxController::read(bool force)
{
    QPointer<ActivityInboxController> self(this);
    const std::shared_ptr<ActivityInboxRepository> repository = m_repository;
    // Goes through the guarded pointer, since the controller may be destroyed during an await.
    const auto finish = [self] {
        if (self)
            self->m_inFlight.reset();
    };
    try {
        if (!m_savedListTried) {
            m_savedListTried = true;
            const QVariantList saved = co_await repository->cached();
            if (!self || !self->isCurrent()) {
                finish();
                co_return;
            }
            if (!saved.isEmpty()) {
                m_items = saved;
                m_loaded = true;
                Q_EMIT changed();
            }
        }
        bool forced = force;
        for (;;) {
            // Cleared before each load, so only forced requests made during that load cause
            // another round.
            m_forceAgain = false;
            std::optional<QVariantList> loaded;
            try {
                loaded = co_await repository->load(forced);
            } catch (...) {
            }
            if (!self || !self->isCurrent()) {
                finish();
                co_return;
            }
            if (loaded) {
                m_items = *loaded;
                m_loaded = true;
                m_failed = false;
            } else {
                m_failed = true;
            }
            Q_EMIT changed();
            if (!m_forceAgain || !isCurrent())
                break;
            forced = true;
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

// m_inFlight stays: a read under way fails its next isCurrent check and clears it itself.
void ActivityInboxController::invalidate()
{
    m_invalidated = true;
    m_items.clear();
    m_loaded = false;
    m_forceAgain = false;
    if (!m_disposed)
        Q_EMIT changed();
}

void ActivityInboxController::onOpened(const QVariant &value)
{
    if (!isCurrent() || value.typeId() != QMetaType::QVariantMap)
        return;
    const QVariantMap notice = value.toMap();
    // Only the parent inbox of the same account and revision is touched; a notice without a key
    // never matches.
    if (notice.value(QStringLiteral("institution")).toBool()
        || notice.value(QStringLiteral("revision")).toInt() != m_revision
        || notice.value(QStringLiteral("key")).toString() != ActivityInboxRepository::inboxKeyFor(false))
        return;
    const QString id = textOf(notice.value(QStringLiteral("id")));
    for (QVariant &entry : m_items) {
        QVariantMap item = entry.toMap();
        if (textOf(item.value(QStringLiteral("id"))) != id)
            continue;
        item.insert(QStringLiteral("isNew"), false);
        item.insert(QStringLiteral("is_new"), false);
        item.insert(QStringLiteral("openedAt"), QStringLiteral("opened"));
        entry = item;
    }
    Q_EMIT changed();
}

void ActivityInboxController::onDocumentViewed(const QVariant &value)
{
    if (!isCurrent() || !value.isValid() || value.toString() != m_scope)
        return;
    ErrorZone::launch(refresh(true), this);
}

// A read under way ends at its next isCurrent check without emitting changed.
void ActivityInboxController::dispose()
{
    m_disposed = true;
    disconnect(&SessionScopeChanges::instance(), nullptr, this, nullptr);
    disconnect(&ActivityInboxRepository::opened(), nullptr, this, nullptr);
    disconnect(&ActivityInboxRepository::documentViewed(), nullptr, this, nullptr);
}
