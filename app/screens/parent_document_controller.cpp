#include "screens/parent_document_controller.h"

#include "features/notifications/inbox/activity_inbox_repository.h"
#include "backend/session/session_scope_changes.h"
#include "backend/session/sync_scope.h"

ParentDocumentController::ParentDocumentController(QObject *parent) : QObject(parent) {}

void ParentDocumentController::attach(std::function<bool()> mounted, Message message)
{
    m_mounted = std::move(mounted);
    m_message = std::move(message);
    connect(&SessionScopeChanges::instance(), &SessionScopeChanges::revisionChanged, this,
            [this](int) { sessionChanged(); });
}

bool ParentDocumentController::isShown() const
{
    return !m_mounted || m_mounted();
}

bool ParentDocumentController::isCurrent(int generation) const
{
    return generation == m_generation && isShown();
}

void ParentDocumentController::say(const QString &text) const
{
    if (m_message)
        m_message(text);
}

QCoro::Task<> ParentDocumentController::afterReceipt(QPointer<ParentDocumentController> self, int generation,
                                                     std::function<QCoro::Task<>()> forget, std::optional<QString> scope)
{
    if (!self || !self->isCurrent(generation))
        co_return;
    co_await forget();
    if (!self || !self->isCurrent(generation))
        co_return;
    ActivityInboxRepository::notifyDocumentViewed(scope);
}

QCoro::Task<> ParentDocumentController::openDocument(Opening opening)
{
    QPointer<ParentDocumentController> self(this);
    const int generation = m_generation;
    const std::optional<QString> scope = currentSyncScope();
    bool failed = false;
    try {
        const ReportCardBinaryFile file = co_await opening.download();
        if (self && isCurrent(generation)) {
            co_await opening.show(file, opening.viewedStep(generation, scope));
            // After a session change nothing loads until the parent asks.
            if (self && isCurrent(generation))
                co_await load(true);
        }
    } catch (...) {
        failed = true;
    }
    if (!self || !isShown())
        co_return;
    if (failed)
        say(opening.failure);
    opening.done();
    Q_EMIT changed();
}

QCoro::Task<> ParentDocumentController::nothingToDo()
{
    co_return;
}

#include "moc_parent_document_controller.cpp"
