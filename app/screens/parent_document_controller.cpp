/*
 * Carries one document opening from download through preview to the reload of the lists, and drops
 * results that arrive too late. openDocument remembers the generation and sync scope, and gives
 * the preview a viewed step wrapped in runViewedStep. The two share a mark, through which the
 * reload waits for a receipt still under way. The controller can be destroyed during a wait, so a
 * QPointer is tested before its members are used again.
 */
#include "screens/parent_document_controller.h"

#include "core/async.h"
#include "features/notifications/inbox/activity_inbox_repository.h"
#include "backend/session/session_scope_changes.h"
#include "backend/session/sync_scope.h"

#include <memory>

namespace {

using ViewedMark = std::shared_ptr<std::optional<SharedResult<>>>;

// Runs one viewed step of an opening and leaves its outcome in `mark` (the latest run's).
QCoro::Task<> runViewedStep(ParentDocumentController::ViewedStep step, ViewedMark mark)
{
    // Put in the mark before the step's first wait, so a preview closed in mid-receipt still
    // leaves openDocument something to wait for.
    SharedResult<> outcome;
    *mark = outcome;
    try {
        co_await step();
    } catch (...) {
        outcome.fail(std::current_exception());
        throw;
    }
    outcome.complete();
}

} // namespace

ParentDocumentController::ParentDocumentController(QObject *parent) : QObject(parent) {}

// Call once: a second call would add a second connection, and each session change would run
// sessionChanged() twice.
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

// Static, with a guarded pointer, because the controller may be gone when forget() returns; hence
// the same check on both sides of the wait.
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
    // Both are taken before the first wait, so the receipt belongs to the session in which the
    // opening began.
    const int generation = m_generation;
    const std::optional<QString> scope = currentSyncScope();
    bool failed = false;
    try {
        const ReportCardBinaryFile file = co_await opening.download();
        if (self && isCurrent(generation)) {
            const ViewedMark mark = std::make_shared<std::optional<SharedResult<>>>();
            const ViewedStep step = opening.viewedStep(generation, scope);
            co_await opening.show(file, [step, mark] { return runViewedStep(step, mark); });
            // A list read before the centre stored the document's viewed mark would still say
            // unread: the reload waits for the mark the preview sent, whatever its outcome.
            if (*mark) {
                try {
                    co_await **mark;
                } catch (...) {
                }
            }
            // After a session change nothing loads until the parent asks.
            if (self && isCurrent(generation))
                co_await load(true);
        }
    } catch (...) {
        failed = true;
    }
    // A session change alone does not stop here: done() still runs and clears the opening state.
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
