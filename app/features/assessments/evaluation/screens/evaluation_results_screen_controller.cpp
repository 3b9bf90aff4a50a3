/*
 * Runs the work behind the evaluation results: it looks up a learner's evaluations in Zentaro,
 * checks an assessment, sends it and turns the outcome into messages. handleGenerateAndSync
 * screens a request and wraps runSend, which picks one of three ways to send and leaves the result
 * in the notifier or the standalone copy. The coroutines that touch members after a wait hold a
 * QPointer to the controller and test it first, because the controller can be destroyed during the
 * wait. Lasting state reaches the widgets through changed(), one-off texts through message().
 */
#include "features/assessments/evaluation/screens/evaluation_results_screen_controller.h"

#include "core/app_config.h"
#include "core/app_exception.h"
#include "backend/session/session_scope_changes.h"
#include "features/assessments/evaluation/models/evaluation_messages.h"
#include "features/assessments/evaluation/providers/evaluation_notifier.h"
#include "features/help/support/coachmark_runner.h"
#include "features/assessments/zentaro_student/zentaro_student_api.h"
#include "features/assessments/zentaro_student/zentaro_student_records.h"
#include "core/utils/uri_component.h"

#include "core/clock.h"
#include "core/error_zone.h"
#include "data/database/learner_rows.h"
#include "features/assessments/evaluation/engine/reading_report_calculator.h"
#include "features/assessments/evaluation/services/evaluation_local_db.h"
#include "features/assessments/evaluation/services/evaluation_sync_service.h"

#include <QDesktopServices>
#include <QHash>
#include <QPointer>
#include <QTimer>

const QString EvaluationResultsScreenController::kCouldNotOpenZentaro = QStringLiteral("Could not open Zentaro page.");

// The scope revision is taken once, here, and never updated; current() compares against it for the
// rest of the controller's life.
EvaluationResultsScreenController::EvaluationResultsScreenController(EvaluationSession session,
                                                                     std::optional<EvaluationSessionArgs> args,
                                                                     QObject *parent)
    : QObject(parent)
    , m_standaloneSession(std::move(session))
    , m_args(std::move(args))
    , m_scopeRevision(SessionScopeChanges::revision())
    , m_openUrl([](const QUrl &url) { return QDesktopServices::openUrl(url); })
    , m_headerKey(CoachmarkTargetKey::create(QStringLiteral("results header")))
    , m_summaryKey(CoachmarkTargetKey::create(QStringLiteral("results summary")))
    , m_savePanelKey(CoachmarkTargetKey::create(QStringLiteral("results save panel")))
{
    // With a key, each state change of the notifier is passed on as changed(), so widgets listen
    // to one signal in both modes.
    if (m_args) {
        m_notifier = evaluationNotifierProvider(*m_args);
        connect(m_notifier.get(), &EvaluationNotifier::stateChanged, this, &EvaluationResultsScreenController::changed);
    }
    connect(&SessionScopeChanges::instance(), &SessionScopeChanges::revisionChanged, this,
            &EvaluationResultsScreenController::scopeChanged);
}

EvaluationResultsScreenController::~EvaluationResultsScreenController() = default;

// When linked, the standalone copy is not refreshed from the notifier. start() and checkZentaro()
// still take the slug, learner and language from that copy, while displayed values should come
// from here.
const EvaluationSession &EvaluationResultsScreenController::currentSession() const
{
    return m_notifier ? m_notifier->state() : m_standaloneSession;
}

void EvaluationResultsScreenController::setStandaloneSession(EvaluationSession session)
{
    m_standaloneSession = std::move(session);
    Q_EMIT changed();
}

// The simple setters emit changed() even when the value stays the same. Code that alters several
// fields writes the members directly and emits once, so listeners don't see a half-made state.
void EvaluationResultsScreenController::setBusy(bool busy)
{
    m_busy = busy;
    Q_EMIT changed();
}

void EvaluationResultsScreenController::setSyncing(bool syncing)
{
    m_syncing = syncing;
    Q_EMIT changed();
}

void EvaluationResultsScreenController::setSyncMessage(std::optional<QString> message)
{
    m_syncMessage = std::move(message);
    Q_EMIT changed();
}

void EvaluationResultsScreenController::setCheckingZentaro(bool checking)
{
    m_checkingZentaro = checking;
    Q_EMIT changed();
}

void EvaluationResultsScreenController::setZentaroHasEvaluations(std::optional<bool> value)
{
    m_zentaroHasEvaluations = value;
    Q_EMIT changed();
}

bool EvaluationResultsScreenController::current() const
{
    const bool open = !m_closed && (!m_openCheck || m_openCheck());
    return open && SessionScopeChanges::steady() && SessionScopeChanges::revision() == m_scopeRevision;
}

void EvaluationResultsScreenController::close()
{
    m_closed = true;
}

// The lookup result and message belong to the former scope, so they are dropped before the widgets
// redraw. Running work is not cancelled here; it finds current() false after its next wait.
void EvaluationResultsScreenController::scopeChanged()
{
    if (m_closed)
        return;
    m_zentaroHasEvaluations.reset();
    m_syncMessage.reset();
    Q_EMIT changed();
}

// Created on first use and then shared. A coroutine keeps its own shared_ptr, so the object lives
// through a request even if the controller goes.
std::shared_ptr<ZentaroStudentApi> EvaluationResultsScreenController::zentaroApi()
{
    if (!m_zentaroApi)
        m_zentaroApi = std::make_shared<ZentaroStudentApi>();
    return m_zentaroApi;
}

void EvaluationResultsScreenController::start()
{
    const std::optional<QString> &slug = m_standaloneSession.remoteEvaluationSlug;
    // A linked assessment already proves that an evaluation exists, so no request is made. A blank
    // slug counts as unlinked.
    if (slug && !slug->trimmed().isEmpty()) {
        m_zentaroHasEvaluations = true;
        return;
    }
    // With the controller as context, the queued call is dropped if the controller is destroyed
    // before it runs.
    QTimer::singleShot(0, this, [this] { ErrorZone::launch(checkZentaro(), this); });
}

namespace {

// What is needed to word a failure. studentApi separates a StudentApiFailure from any other
// exception, for which status and code stay empty.
struct FailureDetails
{
    bool studentApi = false;
    std::optional<int> status;
    std::optional<QString> code;
};

// An exception_ptr can only be inspected by rethrowing it. The pointer must not be null, so
// callers pass it only after a catch has filled it.
FailureDetails failureDetails(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const StudentApiFailure &failure) {
        return {true, failure.statusCode(), failure.code()};
    } catch (...) {
        return {};
    }
}

QString resultsInLanguage(bool af, const char *english, const char *afrikaans)
{
    return QString::fromUtf8(af ? afrikaans : english);
}

} // namespace

// Refuses to start during another check or a send, since both write m_syncMessage and
// m_zentaroHasEvaluations.
QCoro::Task<> EvaluationResultsScreenController::checkZentaro()
{
    if (!current() || m_checkingZentaro || m_busy)
        co_return;
    const QPointer<EvaluationResultsScreenController> self(this);
    m_checkingZentaro = true;
    // Empty means unknown, which differs from false, so an old answer is not shown while the new
    // one is fetched.
    m_zentaroHasEvaluations.reset();
    m_syncMessage.reset();
    Q_EMIT changed();
    const bool af = m_standaloneSession.language == AppLanguage::af;
    std::optional<EvaluationIndex> index;
    std::exception_ptr error;
    try {
        const std::shared_ptr<ZentaroStudentApi> api = zentaroApi();
        index = co_await api->list(m_standaloneSession.studentId);
    } catch (...) {
        // The exception is stored rather than handled here, so that the test of self comes before
        // any member is touched.
        error = std::current_exception();
    }
    if (!self)
        co_return;
    // An answer that arrives after the scope has moved is discarded. An empty list gives false,
    // one item or more gives true.
    if (self->current()) {
        if (index) {
            self->m_zentaroHasEvaluations = !index->items.isEmpty();
            self->m_syncMessage = evaluationGradeOrScoreIssue(self->currentSession(), index->grade);
        } else {
            const FailureDetails details = failureDetails(error);
            self->m_syncMessage = evaluationActionMessage(details.status, details.code, af);
        }
    }
    // Runs even when the answer was discarded; otherwise the checking flag would stay set and
    // block later checks.
    if (!self->m_closed) {
        self->m_checkingZentaro = false;
        Q_EMIT self->changed();
    }
}

// Fills a blank name from the learner's row, and from the id if there is no row or its name is
// blank: id "s12" without a row gives the name "s12". The session is taken by value, so the
// coroutine owns it across the database wait.
QCoro::Task<EvaluationSession> EvaluationResultsScreenController::withLearnerName(EvaluationSession session)
{
    if (!session.studentName.trimmed().isEmpty())
        co_return session;
    const QList<QVariantMap> rows = co_await LearnerRows::getStudentBySlug(session.studentId);
    QString name = rows.isEmpty() ? QString() : rows.first().value(QStringLiteral("name")).toString().trimmed();
    if (name.isEmpty())
        name = session.studentId;
    co_return session.copyWith({.studentName = name});
}

// Ends early with a question if required tests are missing; otherwise it owns the busy flag around
// runSend and reports what that throws.
QCoro::Task<> EvaluationResultsScreenController::handleGenerateAndSync(EvaluationSession assessment,
                                                                      bool chooseReplacement)
{
    if (m_busy || !current())
        co_return;
    const QPointer<EvaluationResultsScreenController> self(this);
    const bool af = assessment.language == AppLanguage::af;

    const QStringList missing = missingEvaluationSyncFields(assessment);
    if (!missing.isEmpty()) {
        // The keys must equal the names given by missingEvaluationSyncFields; a name not found
        // here is shown in English even in Afrikaans text.
        static const QHash<QString, QString> afrikaans{
            {QStringLiteral("one minute reading"), QStringLiteral("eenminuutlees")},
            {QStringLiteral("reading speed"), QStringLiteral("leesspoed")},
            {QStringLiteral("form perception"), QStringLiteral("vormpersepsie")},
            {QStringLiteral("sequence"), QStringLiteral("volgorde")},
            {QStringLiteral("auditory"), QStringLiteral("ouditief")},
            {QStringLiteral("spacial relations"), QStringLiteral("ruimtelike verhoudings")},
        };
        QStringList names;
        for (const QString &field : missing)
            names.append(af ? afrikaans.value(field, field) : field);
        const QString list = names.join(QStringLiteral(", "));
        if (!m_ui.ask)
            co_return;
        const bool goOn = co_await m_ui.ask(
            resultsInLanguage(af, "Complete the required tests", "Voltooi die vereiste toetse"),
            af ? QStringLiteral("Jou assessering is op hierdie toestel gestoor. Voltooi hierdie toetse voordat jy dit "
                                "stuur: ")
                     + list + QStringLiteral(". Opsionele toetse in Basiese Vaardighede kan as Nie getoets nie bly.")
               : QStringLiteral("Your assessment is saved on this device. Complete these tests before sending: ") + list
                     + QStringLiteral(". Optional Basic Skills tests may stay marked Not tested."),
            resultsInLanguage(af, "Keep saved copy", "Hou gestoorde kopie"),
            resultsInLanguage(af, "Continue assessment", "Gaan voort met assessering"));
        // The question may have stayed open for long, so the controller and scope are tested again
        // before the journey opens.
        if (!self || !self->current() || !goOn || !self->m_ui.openJourney)
            co_return;
        co_await self->m_ui.openJourney(assessment.studentId, assessment.grade, assessment.id);
        if (!self || !self->current())
            co_return;
        // The journey works on the stored assessment, so the stored version is read again by id.
        // If there is none, the shown session stays as it is.
        const std::optional<EvaluationSession> stored = co_await evaluationLocalDbProvider().loadSession(assessment.id);
        if (!self || !self->current() || !stored)
            co_return;
        if (self->m_notifier)
            co_await self->m_notifier->loadExistingSession(assessment.id);
        else
            self->setStandaloneSession(*stored);
        // Returning from the journey does not resume the send; it has to be requested again, and
        // the required tests are then checked afresh.
        co_return;
    }

    // Set before the first wait of the send, so a second request is refused. m_syncing is still
    // false, so checkingShown() is true until the upload begins.
    m_busy = true;
    m_syncMessage.reset();
    Q_EMIT changed();
    std::exception_ptr error;
    try {
        co_await runSend(assessment, chooseReplacement);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    // Failures of the student service are worded from status and code, others from the exception
    // itself. After a scope change nothing is reported.
    if (error && self->current()) {
        const FailureDetails details = failureDetails(error);
        const QString text = details.studentApi ? evaluationActionMessage(details.status, details.code, af)
                                                : evaluationSyncFailureMessage(error, af);
        self->m_syncMessage = text;
        Q_EMIT self->message(text);
    }
    // Reached on success, on failure and on each early return of runSend, so that function never
    // has to clear the flags.
    if (!self->m_closed) {
        self->m_busy = false;
        self->m_syncing = false;
        Q_EMIT self->changed();
    }
}

// Does the send itself. Exceptions pass through to handleGenerateAndSync, and an early return
// means the user stopped or the screen is no longer current.
QCoro::Task<> EvaluationResultsScreenController::runSend(EvaluationSession assessment, bool chooseReplacement)
{
    const QPointer<EvaluationResultsScreenController> self(this);
    const bool af = assessment.language == AppLanguage::af;
    const auto stillCurrent = [&self] { return self && self->current(); };
    const std::shared_ptr<ZentaroStudentApi> api = zentaroApi();
    // The list is fetched anew rather than trusting the earlier check, because the choice between
    // first evaluation and replacement depends on it.
    const EvaluationIndex index = co_await api->list(assessment.studentId);
    if (!stillCurrent())
        co_return;
    self->m_zentaroHasEvaluations = !index.items.isEmpty();
    Q_EMIT self->changed();
    // A grade or score problem stops the send before anything is uploaded.
    if (const std::optional<QString> issue = evaluationGradeOrScoreIssue(assessment, index.grade)) {
        self->m_syncMessage = issue;
        Q_EMIT self->changed();
        Q_EMIT self->message(resultsInLanguage(
            af, "Check the school grade and scores above. Your assessment is still saved on this device.",
            "Gaan die skoolgraad en tellings hierbo na. Jou assessering is steeds op hierdie toestel gestoor."));
        co_return;
    }
    const bool linked = !assessment.remoteEvaluationSlug.value_or(QString()).trimmed().isEmpty();
    // An unlinked assessment of a learner with two evaluations goes to replacement even if not
    // asked for; with none it is sent as the first. A linked one is replaced only on request.
    const bool replace = chooseReplacement || (!linked && !index.items.isEmpty());
    // Held here, so the notifier outlives the waits even if the screen closes meanwhile.
    const EvaluationNotifierHandle notifier = self->m_notifier;

    if (replace) {
        if (notifier) {
            // The notifier writes its state first, so the named copy saved below is the later
            // write.
            co_await notifier->flushToLocal();
            if (!stillCurrent())
                co_return;
        }
        const EvaluationSession named = co_await self->withLearnerName(assessment);
        if (!stillCurrent())
            co_return;
        // Saved before the choice is offered, so cancelling there leaves the assessment with its
        // name on the device.
        co_await evaluationLocalDbProvider().saveSession(named);
        if (!stillCurrent() || !self->m_ui.chooseReplacement)
            co_return;
        const std::optional<EvaluationReplacement> chosen = co_await self->m_ui.chooseReplacement(named, api);
        if (!stillCurrent() || !chosen)
            co_return;
        const EvaluationSession prepared =
            named.copyWith({.report = generateReport(named), .reportGenerated = true, .lastUpdated = Clock::now()});
        // The same service instance must be asked for the failure afterwards, as failureFor is
        // read from the object that did the upload.
        const auto service = std::make_shared<EvaluationSyncService>();
        self->setSyncing(true);
        const EvaluationSession returned = co_await service->updateExisting(prepared, *chosen);
        if (!stillCurrent())
            co_return;
        self->m_syncMessage = service->failureFor(returned.id);
        if (notifier) {
            // When linked, currentSession() reads the notifier, so the result has to be loaded
            // there to become visible.
            co_await notifier->loadExistingSession(returned.id);
            if (!stillCurrent())
                co_return;
        } else {
            self->m_standaloneSession = returned;
        }
        Q_EMIT self->changed();
    } else if (notifier) {
        self->setSyncing(true);
        // The notifier produces the report and sends it, so this path only copies its failure
        // text.
        co_await notifier->generateReport();
        if (!stillCurrent())
            co_return;
        self->m_syncMessage = notifier->syncFailure();
        Q_EMIT self->changed();
    } else {
        const EvaluationSession named = co_await self->withLearnerName(assessment);
        if (!stillCurrent())
            co_return;
        // Stored as pending before it is queued, so the device holds the finished report whatever
        // becomes of the upload.
        const EvaluationSession prepared =
            named.copyWith({.syncStatus = QStringLiteral("pending"), .report = generateReport(named),
                            .reportGenerated = true, .lastUpdated = Clock::now()});
        co_await evaluationLocalDbProvider().saveSession(prepared);
        if (!stillCurrent())
            co_return;
        const auto service = std::make_shared<EvaluationSyncService>();
        self->setSyncing(true);
        const EvaluationSession returned = co_await service->queueForSync(prepared);
        if (!self)
            co_return;
        self->m_syncMessage = service->failureFor(returned.id);
        if (!self->m_closed)
            self->m_standaloneSession = returned;
        Q_EMIT self->changed();
    }

    if (!stillCurrent())
        co_return;
    // Read only now, because the branches above have put the returned session in place. A failure
    // prefers the specific message already set and falls back to a general one.
    const QString status = self->currentSession().syncStatus;
    QString text;
    if (status == QLatin1String("synced"))
        text = resultsInLanguage(af, "Saved in Zentaro.", "In Zentaro gestoor.");
    else if (status == QLatin1String("failed"))
        text = self->m_syncMessage && !self->m_syncMessage->isEmpty() ? *self->m_syncMessage
                                                                      : evaluationActionMessage({}, {}, af);
    else if (status == QLatin1String("syncing"))
        text = resultsInLanguage(af, "Sending to Zentaro.", "Word na Zentaro gestuur.");
    else
        text = evaluationStorageLabel(status, af);
    Q_EMIT self->message(text);
}

// A slug "abc-12" gives the web base followed by /student/evaluation/abc-12/edit. A blank slug, or
// an ArgumentError while building, gives no address.
std::optional<QString> EvaluationResultsScreenController::zentaroPageAddress(const EvaluationSession &session)
{
    const QString slug = session.remoteEvaluationSlug.value_or(QString()).trimmed();
    if (slug.isEmpty())
        return std::nullopt;
    try {
        return AppConfig::zentaroWebBase() + QStringLiteral("/student/evaluation/") + encodePathSegment(slug)
               + QStringLiteral("/edit");
    } catch (const ArgumentError &) {
        return std::nullopt;
    }
}

void EvaluationResultsScreenController::openZentaroPage(const QString &address)
{
    // An address without scheme or host is ignored without a message; only a failed opening, or an
    // empty opener, is reported.
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return;
    if (!m_openUrl || !m_openUrl(url))
        Q_EMIT message(kCouldNotOpenZentaro);
}

// Follows the language of the session shown at the moment of the call, whereas a running send
// keeps the language it began with.
QString EvaluationResultsScreenController::t(const QString &english, const QString &afrikaans) const
{
    return currentSession().language == AppLanguage::af ? afrikaans : english;
}

#include "moc_evaluation_results_screen_controller.cpp"
