/*
 * Drives the paged evaluation: it restores or creates a session, tracks the current page and saves
 * both locally. The session itself lives in the notifier, whose signals are passed on, while this
 * object holds the page, the flags and the student row. initializeJourney runs first and ends by
 * asking the view to jump to the stored page; saveProgress writes the session and then the page,
 * and startNewSession builds on it. Failures reach the view as a message or as the restore error,
 * not as exceptions from these steps.
 */
#include "evaluation/evaluation_linear_screen_controller.h"

#include "database/db_helper.h"
#include "evaluation/engine/grade_mapping_engine.h"
#include "evaluation/providers/evaluation_notifier.h"
#include "evaluation/services/evaluation_local_db.h"

#include <QPointer>
#include <QRegularExpression>

#include <algorithm>

const QString EvaluationLinearScreenController::kRestoreFailed =
    QStringLiteral("Could not restore the evaluation. Retry before entering scores.");
const QString EvaluationLinearScreenController::kSaveFailed =
    QStringLiteral("Could not save. Keep this evaluation open and retry.");
const QString EvaluationLinearScreenController::kNewSessionFailed = QStringLiteral(
    "Could not save the new evaluation. Your previous evaluation is retained. Retry saving before continuing.");
const QString EvaluationLinearScreenController::kRestored = QStringLiteral("Your saved evaluation has been restored.");

// The notifier's initialiser reads m_studentId and m_grade, so the class must declare those two
// members before m_notifier. The studentId parameter has already been moved from by then.
EvaluationLinearScreenController::EvaluationLinearScreenController(QString studentId, int grade,
                                                                   std::optional<QString> evaluationId, QObject *parent)
    : QObject(parent)
    , m_studentId(std::move(studentId))
    , m_grade(grade)
    , m_evaluationId(std::move(evaluationId))
    , m_notifier(evaluationNotifierProvider({m_studentId, m_grade}))
{
    connect(m_notifier.get(), &EvaluationNotifier::stateChanged, this, &EvaluationLinearScreenController::sessionChanged);
    connect(m_notifier.saveStatus(), &EvaluationSaveStatusHolder::changed, this,
            &EvaluationLinearScreenController::saveStatusChanged);
}

const EvaluationSession &EvaluationLinearScreenController::session() const
{
    return m_notifier->state();
}

void EvaluationLinearScreenController::setCurrentPage(int page)
{
    // Clamping comes before the comparison, so a request for page -1 while on page 0 emits
    // nothing.
    page = std::clamp(page, 0, kPageCount - 1);
    if (page == m_currentPage)
        return;
    m_currentPage = page;
    Q_EMIT changed();
}

// Unlike setCurrentPage, this setter and the two after it emit changed even when the value stays
// the same.
void EvaluationLinearScreenController::setAllowPop(bool allow)
{
    m_allowPop = allow;
    Q_EMIT changed();
}

void EvaluationLinearScreenController::setDialogOpen(bool open)
{
    m_dialogOpen = open;
    Q_EMIT changed();
}

void EvaluationLinearScreenController::setChangingPage(bool changing)
{
    m_changingPage = changing;
    Q_EMIT changed();
}

QString EvaluationLinearScreenController::t(const QString &english, const QString &afrikaans) const
{
    return session().language == AppLanguage::af ? afrikaans : english;
}

QString EvaluationLinearScreenController::liveBand(const EvaluationSession &session, EvaluationDomain domain,
                                                   std::optional<int> total)
{
    // Only a missing total gives the null string; a total of 0 is still mapped to a band.
    return total ? GradeMappingEngine::mapScore(domain, session.grade, *total) : QString();
}

QCoro::Task<> EvaluationLinearScreenController::initializeJourney()
{
    // "Retry" pressed while a restore runs starts no second one.
    if (m_restoring || !m_initializing)
        co_return;
    // Set before the first co_await, so a second call made while this one is suspended stops at
    // the guard above.
    m_restoring = true;
    // The controller may be destroyed while a co_await is suspended, so self is tested after each
    // one before any member is touched.
    const QPointer<EvaluationLinearScreenController> self(this);
    EvaluationNotifier *notifier = m_notifier.get();
    try {
        // Stays true when an evaluation id was given, so that path announces a restore and leaves
        // the session's profile alone. Only a false from resumeOrCreateSession lets the student
        // row fill in the profile.
        bool restored = true;
        if (m_evaluationId)
            co_await notifier->loadExistingSession(m_evaluationId);
        else
            restored = co_await notifier->resumeOrCreateSession();
        if (!self)
            co_return;
        // The page is stored under the session id, so this has to follow the load that settles
        // which session is current.
        const int stored = co_await evaluationLocalDbProvider().loadJourneyPage(self->session().id);
        if (!self)
            co_return;
        co_await self->loadStudentRow(!restored);
        if (!self)
            co_return;
        // Page and flags are final before the signals go out, so a slot that reads the controller
        // sees the restored state.
        self->m_currentPage = std::clamp(stored, 0, kPageCount - 1);
        self->m_initializing = false;
        self->m_restoring = false;
        self->m_restoreError.reset();
        Q_EMIT self->changed();
        Q_EMIT self->jumpRequested(self->m_currentPage);
        if (restored)
            Q_EMIT self->message(kRestored);
    } catch (...) {
        if (!self)
            co_return;
        // m_initializing stays true after a failure, which is what lets a retry pass the guard at
        // the top.
        self->m_restoreError = kRestoreFailed;
        self->m_restoring = false;
        Q_EMIT self->changed();
    }
}

QCoro::Task<> EvaluationLinearScreenController::loadStudentRow(bool applyProfile)
{
    if (m_studentId.isEmpty())
        co_return;
    const QPointer<EvaluationLinearScreenController> self(this);
    const QString key = m_studentId;
    std::optional<QVariantMap> row;
    // The id is tried as a slug first, and as a student number only when no slug matches.
    const QList<QVariantMap> bySlug = co_await DBHelper::instance().getStudentBySlug(key);
    if (!bySlug.isEmpty()) {
        row = bySlug.first();
    } else {
        std::optional<QVariantMap> byNumber = co_await DBHelper::instance().getStudentByNumber(key);
        if (byNumber && !byNumber->isEmpty())
            row = std::move(byNumber);
    }
    if (!self)
        co_return;
    // The row is kept even when the profile is not applied, and a failed lookup clears the
    // previous one.
    self->m_studentRow = row;
    Q_EMIT self->changed();
    if (!row || !applyProfile)
        co_return;
    const QVariant learning = row->value(QStringLiteral("learning_language"));
    const QString languageText = learning.isValid() && !learning.isNull()
                                     ? learning.toString()
                                     : row->value(QStringLiteral("online_language")).toString();
    int level = self->m_grade;
    static const QRegularExpression digits(QStringLiteral("\\d+"));
    // The first run of digits is the level: "Grade 7" gives 7 and "10-12" gives 10. With no
    // digits, or a number too large for int, the controller's own grade stands.
    const QRegularExpressionMatch match = digits.match(row->value(QStringLiteral("online_level")).toString());
    bool ok = false;
    const int parsed = match.hasMatch() ? match.captured().toInt(&ok) : 0;
    if (ok)
        level = parsed;
    co_await self->m_notifier->setStudentProfile(AppLanguageX::fromRaw(languageText), level,
                                                 row->value(QStringLiteral("name")).toString());
}

QCoro::Task<bool> EvaluationLinearScreenController::saveProgress(std::optional<int> page)
{
    const QPointer<EvaluationLinearScreenController> self(this);
    try {
        // The session is flushed first; if that throws, the page is not written, so the stored
        // page does not move ahead of the stored scores.
        co_await m_notifier->flushToLocal();
        if (!self)
            co_return false;
        co_await evaluationLocalDbProvider().saveJourneyPage(self->session().id, page.value_or(self->m_currentPage));
        co_return true;
    } catch (...) {
        if (self)
            Q_EMIT self->message(kSaveFailed);
        co_return false;
    }
}

QCoro::Task<> EvaluationLinearScreenController::startGradeReadingTest()
{
    // The result can be dropped because saveProgress has already sent the failure message.
    co_await saveProgress();
}

QCoro::Task<> EvaluationLinearScreenController::startNewSession()
{
    const QPointer<EvaluationLinearScreenController> self(this);
    // The old evaluation must be saved before it is replaced. On failure saveProgress has already
    // told the user, so this just leaves the current session in place.
    if (!co_await saveProgress() || !self)
        co_return;
    // A copy, because session() returns a reference to the notifier's live state, which the next
    // call sets up anew.
    const EvaluationSession current = session();
    try {
        co_await m_notifier->initializeNewSession(m_grade, current.studentId, current.language, current.studentName);
    } catch (...) {
        if (self)
            Q_EMIT self->message(kNewSessionFailed);
        co_return;
    }
    if (!self)
        co_return;
    // Reached only once the new session is in place, so a failed start leaves the user on the same
    // page.
    self->m_currentPage = 0;
    Q_EMIT self->changed();
    Q_EMIT self->jumpRequested(0);
}
