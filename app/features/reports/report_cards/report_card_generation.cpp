// Making report cards from an assessment on the report card screen: listing and choosing the
// assessment, the create dialog, building the documents and filing them on the node API.

#include "features/reports/report_cards/report_card_generation.h"

#include "core/app_exception.h"
#include "core/async.h"
#include "core/error_zone.h"
#include "platform/routing/navigator.h"
#include "backend/session/session_scope_changes.h"
#include "features/reports/report_cards/management/report_review_dialog.h"
#include "features/reports/report_cards/models/report_sources.h"
#include "features/reports/report_cards/report_card_screen_state.h"
#include "features/reports/report_cards/services/kestrova_reading_report_service.h"
#include "features/reports/report_cards/services/kestrova_reading_skills_test_service.h"
#include "features/reports/report_cards/services/report_card_repository.h"
#include "features/reports/report_cards/services/report_management_service.h"
#include "kit/ui/overlay_sheet.h"
#include "kit/ui/see_through_page.h"
#include "kit/ui/look_sheet.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace {
const QString kGeneratorStudentChanged = QStringLiteral("The selected student changed. Reopen the report.");
const QString kNoEvaluations =
    QStringLiteral("No evaluations available. Sync a Zentaro evaluation or save a Kestrova assessment first.");

// The account check of a state that may have gone while a step ran.
void checkGeneratorStateScope(const QPointer<ReportCardScreenState> &state)
{
    // A null pointer means the state was destroyed while a coroutine was suspended. It raises the
    // same exception type as a changed session, so callers handle both in one catch block.
    if (!state)
        throw SessionChangedError();
    state->checkGeneratorScope();
}

// Narrows the 64-bit year to the int the document builders are given; an unset year stays unset
// rather than becoming 0.
std::optional<int> printedYear(const std::optional<qint64> &year)
{
    return year ? std::optional<int>(static_cast<int>(*year)) : std::nullopt;
}
} // namespace

void GeneratorSources::clear()
{
    // Both containers are emptied together: every id in the order list must have an entry in the
    // hash, because values() looks each one up without checking.
    m_order.clear();
    m_sources.clear();
}

void GeneratorSources::insert(const QString &id, const ReportSource &source)
{
    // Appending a known id again would put it in the order list twice, and values() would then
    // return its source twice.
    if (m_sources.contains(id))
        return;
    m_order.append(id);
    m_sources.insert(id, source);
}

void GeneratorSources::replace(const QString &id, const ReportSource &source)
{
    if (!m_sources.contains(id))
        m_order.append(id);
    m_sources.insert(id, source);
}

std::optional<ReportSource> GeneratorSources::value(const QString &id) const
{
    // The source is handed out as a copy, so a coroutine can keep it across a suspension even if
    // the list is cleared or refilled meanwhile.
    const auto found = m_sources.constFind(id);
    return found == m_sources.cend() ? std::nullopt : std::optional<ReportSource>(*found);
}

QList<ReportSource> GeneratorSources::values() const
{
    QList<ReportSource> list;
    // The hash has no stable order, so the walk follows the id list. With ids inserted as b, a, b
    // the result is the sources of b and a.
    for (const QString &id : m_order)
        list.append(m_sources.value(id));
    return list;
}

EvaluationSourceEntry evaluationSourceEntry(const EvaluationSession &assessment,
                                            const std::optional<ReportSource> &source, const QString &slug,
                                            const QString &dateFormat)
{
    EvaluationSourceEntry entry;
    // The title falls through three candidates: the evaluation name of the source, then the
    // trimmed student name, then the slug. A source whose evaluation name is empty falls through
    // just like a missing source.
    entry.title = source ? source->evaluationName : QString();
    if (entry.title.isEmpty())
        entry.title = assessment.studentName.trimmed();
    if (entry.title.isEmpty())
        entry.title = slug;
    // A synced evaluation shows a fixed text without a date; the path and the date of the last
    // update appear just for assessments that have no evaluation behind them.
    if (source && source->evaluation) {
        entry.subtitle = QStringLiteral("Synced with Zentaro");
    } else {
        // The time is converted to local time before the date is cut off, so the day matches the
        // user's calendar: 23:30 UTC is shown as the next day in a zone two hours ahead.
        entry.subtitle = (assessment.path == EvaluationPath::basicSkills ? QStringLiteral("Basic Skills")
                                                                         : QStringLiteral("Scientific"))
                         + QStringLiteral(" \u2022 ") + assessment.lastUpdated.toLocalTime().date().toString(dateFormat);
    }
    // Warns ahead of the choice: generateKestrovaReadingReportFromSession() asks for this text
    // before anything else when it is blank.
    if (assessment.infoFeedback.trimmed().isEmpty())
        entry.subtitle += QStringLiteral(" \u2022 missing description");
    return entry;
}

EvaluationSourcePicker::EvaluationSourcePicker(const QList<EvaluationSourceEntry> &entries, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("evaluationSourcePicker"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *help = new QLabel(kHelp, this);
    help->setWordWrap(true);
    layout->addWidget(help);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *list = new QWidget(scroll);
    list->setObjectName(QStringLiteral("evaluationSourceList"));
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        // The line break puts the subtitle under the title on the same button. The accessible name
        // and description carry the two parts separately, so a screen reader does not run them
        // together.
        auto *button = new QPushButton(entries[i].title + QLatin1Char('\n') + entries[i].subtitle, list);
        button->setObjectName(QStringLiteral("evaluationSourceEntry"));
        button->setAccessibleName(entries[i].title);
        button->setAccessibleDescription(entries[i].subtitle);
        // The signal carries the position in `entries`, captured by value. The receiver uses it to
        // index its own list, so entries and assessments must be built in the same order.
        const int index = static_cast<int>(i);
        connect(button, &QPushButton::clicked, this, [this, index]() { Q_EMIT picked(index); });
        column->addWidget(button);
        m_entries.append(button);
    }
    // Takes up the spare height, so a short list stays at the top instead of spreading its buttons
    // apart.
    column->addStretch(1);
    setSeeThroughPage(scroll, list);
    layout->addWidget(scroll, 1);
}

void EvaluationSourcePicker::darken(QWidget *panel)
{
    // Set on the panel, the sheet also reaches the picker inside it. The transparent rules let the
    // panel's dark background show through the scroll area, and the selectors depend on the object
    // names given in the constructor.
    panel->setStyleSheet(lookSheet(QStringLiteral(
        "#overlay-sheet-panel { background: %dashboard.slate900%; border: none; border-top-left-radius: 18px; "
        "border-top-right-radius: 18px; } QLabel, QToolButton { color: %dashboard.slate200%; } "
        "#evaluationSourceList, QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; } "
        "QPushButton#evaluationSourceEntry { text-align: left; color: %dashboard.sourceEntryText%; background: "
        "%dashboard.sourceEntry%; border: none; "
        "border-radius: 12px; padding: 10px 14px; } QPushButton#evaluationSourceEntry:hover { background: "
        "%dashboard.slate700%; }")));
}

// Loads synced and saved sources in two separate try blocks, so a failure of one still leaves the
// other to choose from. The merged result is stored in m_sources, where the later steps look up a
// picked assessment by its id, and returned as plain assessments.
QCoro::Task<QList<EvaluationSession>> ReportCardScreenState::availableGeneratorSessions()
{
    const QPointer<ReportCardScreenState> self(this);
    m_sources.clear();
    m_generatorMessage.reset();
    const ReportManagementService &service = reportGeneratorServiceProvider();
    // Remembered before the first suspension, so the results can be dropped if another student is
    // selected by the time they arrive.
    const QString slug = m_slug;
    const ReportStudent student = generatorStudent();
    std::optional<QString> message;

    QList<ReportSource> remote;
    try {
        checkGeneratorScope();
        remote = co_await service.sources(student);
        checkGeneratorStateScope(self);
    } catch (...) {
        // Results are discarded as well as the error noted, because the scope check can fail after
        // the list has already been assigned.
        remote.clear();
        message = reportFailure(std::current_exception(), QStringLiteral("Load Zentaro evaluations")).message();
    }
    QList<ReportSource> local;
    try {
        local = co_await service.localSources(student);
        checkGeneratorStateScope(self);
    } catch (...) {
        local.clear();
        // Overwrites a message left by the first block; when both loads fail, the one about saved
        // assessments remains.
        message = reportFailure(std::current_exception(), QStringLiteral("Load saved assessments")).message();
    }
    // The blocks above swallow the exception thrown for a destroyed state, so the pointer has to
    // be tested again before a member is touched.
    if (!self)
        co_return {};
    self->m_generatorMessage = message;
    // Gives up if the screen was hidden, the student changed or the session moved on during the
    // loads; otherwise m_sources would be filled with another context's data.
    if (!self->isShown() || self->m_slug != slug || SessionScopeChanges::revision() != self->m_sessionRevision
        || !SessionScopeChanges::steady())
        co_return {};

    const QList<ReportSource> merged = mergeReportSources(remote, local);
    QList<ReportCardRecord> cards;
    // Cards that are not loaded leave this list empty, and the assessments then go on without
    // earlier review fields.
    if (const SharedReportCards *shared = self->m_shared->value().valueOrNull())
        cards = shared->value.items;
    QStringList incomplete;
    for (ReportSource source : merged) {
        // A source without an assessment cannot be offered. Its name is collected for the message,
        // and skipping it here is what lets the code below dereference `assessment` unchecked.
        if (!source.assessment) {
            incomplete << source.evaluationName;
            continue;
        }
        // Fields from the latest matching reading card are laid over the assessment before it is
        // stored, so the picker and the report start from the reviewed values.
        if (const std::optional<ReportCardRecord> card =
                latestReport(student, ManagedReportType::reading, cards, source.key()))
            source.assessment = applyReportFields(*source.assessment, card->reviewFields);
        self->m_sources.insert(source.assessment->id, source);
    }
    // Replaces a load failure noted earlier. Two skipped sources named A and B end the text with
    // "A, B.".
    if (!incomplete.isEmpty())
        self->m_generatorMessage =
            QStringLiteral("Some evaluations need a recorded grade and language: ") + incomplete.join(QStringLiteral(", "))
            + QLatin1Char('.');
    // Shown here when there is still something to pick. With an empty list
    // chooseGeneratorSession() shows the message instead, so it does not appear twice.
    if (self->m_generatorMessage && !self->m_sources.isEmpty())
        self->showMessage(*self->m_generatorMessage);

    QList<EvaluationSession> sessions;
    for (const ReportSource &source : self->m_sources.values())
        sessions.append(*source.assessment);
    co_return sessions;
}

QCoro::Task<std::optional<EvaluationSession>>
ReportCardScreenState::pickEvaluationSessionForReadingReport(QList<EvaluationSession> sessions)
{
    // Newest first; the stable sort leaves assessments with equal times in the order they were
    // listed. It sorts the coroutine's own copy, which stays unchanged during the wait, so the
    // picked index still fits afterwards.
    std::stable_sort(sessions.begin(), sessions.end(), [](const EvaluationSession &a, const EvaluationSession &b) {
        return a.lastUpdated > b.lastUpdated;
    });
    if (!isShown())
        co_return std::nullopt;
    QList<EvaluationSourceEntry> entries;
    for (const EvaluationSession &assessment : std::as_const(sessions))
        entries.append(evaluationSourceEntry(assessment, m_sources.value(assessment.id), m_slug, m_dateFormat));

    auto *picker = new EvaluationSourcePicker(entries);
    OverlaySheet *sheet = OverlaySheet::showBottomSheet(m_host, picker, EvaluationSourcePicker::kTitle);
    if (!sheet)
        co_return std::nullopt;
    EvaluationSourcePicker::darken(sheet->panel());
    SharedResult<std::optional<int>> choice;
    // The index is delivered before dismiss(), because the dismissed signal completes the same
    // choice with nothing. In the other order a pick could be taken for a cancel.
    connect(picker, &EvaluationSourcePicker::picked, sheet, [choice, sheet](int index) mutable {
        choice.complete(index);
        sheet->dismiss();
    });
    connect(sheet, &OverlaySheet::dismissed, sheet, [choice]() mutable { choice.complete(std::nullopt); });
    // Covers a sheet deleted without being dismissed, for example along with its parent; otherwise
    // the coroutine would stay suspended.
    connect(sheet, &QObject::destroyed, sheet, [choice]() mutable { choice.complete(std::nullopt); });
    const QPointer<ReportCardScreenState> self(this);
    const std::optional<int> index = co_await choice;
    if (!self || !self->isShown() || !index)
        co_return std::nullopt;
    co_return sessions.value(*index);
}

QCoro::Task<std::optional<ReportCardDraftInput>> ReportCardScreenState::showCreateReportDialog(QString reportType,
                                                                                            QString defaultTitle)
{
    return ReportCardCreateDialog::ask(m_host, std::move(reportType), std::move(defaultTitle));
}

QCoro::Task<ReportCardRecord> ReportCardScreenState::saveOriginalGeneratedReport(EvaluationSession assessment,
                                                                                 ReportCardDraftInput input,
                                                                                 QByteArray bytes, QString fileName)
{
    const QPointer<ReportCardScreenState> self(this);
    checkGeneratorScope();
    // The assessment was picked before dialogs and a build that take time. If the selected student
    // is a different one by now, the report would be filed under the wrong slug, so the save stops
    // before anything is created.
    if (assessment.studentId != m_slug)
        throw StateError(kGeneratorStudentChanged);
    const std::optional<ReportSource> source = m_sources.value(assessment.id);
    std::optional<QString> evaluationSlug;
    std::optional<QString> sessionId;
    // Exactly one of the two references is set: the evaluation slug for a synced source, the
    // assessment id as session id for a saved or unknown one.
    if (source && source->evaluation)
        evaluationSlug = source->evaluation->evaluationSlug;
    else
        sessionId = assessment.id;
    // Local copies keep the repository alive and the slug fixed across the awaits below, even if
    // this state is destroyed or moves to another student.
    const std::shared_ptr<ReportCardRepository> repository = m_repository;
    const QString slug = m_slug;

    ReportCardRecord card = co_await repository->create(input.reportType, reportFields(assessment), input.source,
                                                        evaluationSlug, studentDisplayName(), slug, input.term,
                                                        input.title, input.year, fileName, sessionId);
    checkGeneratorStateScope(self);
    // The upload needs the id that create() returned, so the record has to exist first. The scope
    // is checked again after each await, which stops the sequence as soon as the session or the
    // state has changed.
    card = co_await repository->uploadPdf(bytes, fileName, card.id, slug);
    checkGeneratorStateScope(self);
    if (input.publish) {
        // Publishing takes two review calls, with the flag true and then false, the second working
        // on the card returned by the first. Without `publish` the card stays as the upload left
        // it.
        card = co_await repository->reviewAction(slug, card, true);
        checkGeneratorStateScope(self);
        card = co_await repository->reviewAction(slug, card, false);
        checkGeneratorStateScope(self);
    }
    co_return card;
}

QCoro::Task<> ReportCardScreenState::generatePdfFromZentaro()
{
    const QPointer<ReportCardScreenState> self(this);
    ReportReviewOptions options;
    // The callbacks hold the guarded pointer rather than `this`, since the dialog belongs to the
    // window and may outlive this state.
    options.checkScope = [self]() { checkGeneratorStateScope(self); };
    options.onSaved = [self](ReportCardRecord) {
        if (self)
            self->refreshReportCard();
    };
    auto *dialog = new ReportReviewDialog(generatorStudent(), ManagedReportType::evaluation,
                                          reportGeneratorServiceProvider(), std::move(options),
                                          m_host ? m_host->window() : nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    SharedResult<> closed;
    connect(dialog, &QDialog::finished, dialog, [closed]() mutable { closed.complete(); });
    // `finished` covers an ordinary close and `destroyed` a deletion without one, so the wait
    // below ends either way.
    connect(dialog, &QObject::destroyed, dialog, [closed]() mutable { closed.complete(); });
    dialog->open();
    // Has to run between open() and the wait: open() returns at once, while anything after the
    // co_await would run when the dialog is already closed.
    ReportReviewDialog::runOpeningHook(*dialog);
    co_await closed;
}

QCoro::Task<std::optional<EvaluationSession>> ReportCardScreenState::chooseGeneratorSession()
{
    const QPointer<ReportCardScreenState> self(this);
    const QList<EvaluationSession> sessions = co_await availableGeneratorSessions();
    // Every way of ending without a choice gives the same empty result, be it a destroyed or
    // hidden screen, an empty list or a dismissed sheet, so callers simply stop.
    if (!self || !self->isShown())
        co_return std::nullopt;
    if (sessions.isEmpty()) {
        // A specific reason from the load, such as a failure or incomplete evaluations, goes
        // before the general hint.
        self->showMessage(self->m_generatorMessage.value_or(kNoEvaluations));
        co_return std::nullopt;
    }
    co_return co_await self->pickEvaluationSessionForReadingReport(sessions);
}

QCoro::Task<> ReportCardScreenState::generateKestrovaReadingSkillsTest()
{
    const QPointer<ReportCardScreenState> self(this);
    const std::optional<EvaluationSession> picked = co_await chooseGeneratorSession();
    if (!self || !picked)
        co_return;
    const std::optional<ReportCardDraftInput> input = co_await self->showCreateReportDialog(
        QStringLiteral("reading-skills-test"), QStringLiteral("Kestrova Reading Skills Test"));
    if (!self || !input || !self->isShown())
        co_return;
    self->showBusySnackBar(QStringLiteral("Generating Kestrova reading skills test..."));
    try {
        const std::optional<ReportSource> source = self->m_sources.value(picked->id);
        // The build below dereferences `source` with no test of its own, so a missing source has
        // to be stopped at this point. The thrown text reaches the user through the catch block.
        if (const std::optional<QString> problem = generationProblem(ManagedReportType::skills, source))
            throw StateError(*problem);
        // The local shared pointer keeps the service alive while its build is suspended, even if
        // this state goes away.
        const std::shared_ptr<KestrovaReadingSkillsTestService> builder = self->m_skillsTestService;
        const GeneratedKestrovaReadingSkillsTest report = co_await builder->build(
            self->reportCentreName(), skillsTestOverrides(*source), *picked, self->studentAvatarAssetPath(),
            self->studentDisplayName(), input->term, input->title, printedYear(input->year));
        checkGeneratorStateScope(self);
        co_await self->saveOriginalGeneratedReport(*picked, *input, report.bytes, report.fileName);
        checkGeneratorStateScope(self);
        self->refreshSharedReportCards();
    } catch (...) {
        // A failure is reported just while the state exists and its screen is shown; a scope check
        // that threw because the state was destroyed therefore ends silently.
        if (self && self->isShown()) {
            self->hideSnackBar();
            self->showMessage(
                reportFailure(std::current_exception(), QStringLiteral("Generate Reading Skills Test")).message());
        }
        co_return;
    }
    // The pointer needs no new test: the last scope check would have thrown for a destroyed state,
    // and nothing has been awaited since.
    if (!self->isShown())
        co_return;
    self->hideSnackBar();
    self->showMessage(input->publish ? QStringLiteral("Kestrova reading skills test generated and published.")
                                     : QStringLiteral("Kestrova reading skills test generated as draft."));
}

QCoro::Task<> ReportCardScreenState::generateKestrovaReadingReport()
{
    const QPointer<ReportCardScreenState> self(this);
    const std::optional<EvaluationSession> picked = co_await chooseGeneratorSession();
    if (!self || !picked)
        co_return;
    co_await self->generateKestrovaReadingReportFromSession(*picked);
}

QCoro::Task<> ReportCardScreenState::updateReportCardInfoAndGenerateReadingReport()
{
    const QPointer<ReportCardScreenState> self(this);
    const std::optional<EvaluationSession> picked = co_await chooseGeneratorSession();
    if (!self || !picked)
        co_return;
    // Leaving the info dialog without a result ends the whole action, so no report is made from
    // the old values.
    const std::optional<EvaluationSession> updated = co_await self->updateReportCardInfoForSession(*picked);
    if (!self || !updated)
        co_return;
    // The values just saved are printed as they are.
    co_await self->generateKestrovaReadingReportFromSession(*updated, false);
}

QCoro::Task<> ReportCardScreenState::generateKestrovaReadingReportFromSession(EvaluationSession assessment,
                                                                             bool refreshCurrent)
{
    const QPointer<ReportCardScreenState> self(this);
    // The report prints the comment as the learner's description: it is asked for first.
    if (assessment.infoFeedback.trimmed().isEmpty()) {
        // Once a description has been saved the method calls itself with the updated assessment.
        // The test for a non-blank text keeps this to one level, since the inner call passes the
        // check above; a cancel or a text left blank ends here.
        const std::optional<EvaluationSession> updated = co_await updateReportCardInfoForSession(assessment);
        if (self && updated && !updated->infoFeedback.trimmed().isEmpty())
            co_await self->generateKestrovaReadingReportFromSession(*updated, false);
        co_return;
    }
    const std::optional<ReportCardDraftInput> input =
        co_await showCreateReportDialog(QStringLiteral("reading-report"), QStringLiteral("Kestrova Reading Report"));
    if (!self || !input || !self->isShown())
        co_return;
    self->showBusySnackBar(QStringLiteral("Generating Kestrova reading report..."));
    try {
        // Loaded whether or not the current values are refreshed, because the document prints the
        // progress too.
        const ReadingReportProgress progress = co_await self->loadReportCardProgressSummary(assessment);
        checkGeneratorStateScope(self);
        EvaluationSession printed = assessment;
        // Replaces the current speed, comprehension and level with values derived from the
        // progress just loaded. The change goes into a copy, and a comprehension that cannot be
        // derived clears the field instead of keeping the old number.
        if (refreshCurrent) {
            const ReadingReportInfo info(assessment, progress, true);
            printed.infoCurrentReadingSpeed = info.currentReadingSpeed();
            const std::optional<int> comprehension = info.currentComprehension();
            printed.infoCurrentComprehension = comprehension ? std::optional<double>(*comprehension) : std::nullopt;
            printed.infoCurrentLevel = info.currentLevel();
        }
        const std::optional<ReportSource> source = self->m_sources.value(assessment.id);
        const ReportStudent student = self->generatorStudent();
        ReadingReportInput document;
        document.centreName = self->reportCentreName();
        // Gives a synced evaluation its own labels; for other sources the defaults of the input
        // structure stay in place.
        if (source && source->evaluation) {
            document.learningPathLabel = QStringLiteral("Zentaro evaluation");
            document.lastUpdateLabel = QStringLiteral("Not supplied by Zentaro");
        }
        document.progress = progress;
        document.assessment = printed;
        document.avatar = self->studentAvatarAssetPath();
        document.birthDate = student.birthDate;
        document.grade = student.grade;
        document.studentId = self->m_slug;
        document.studentName = self->studentDisplayName();
        document.term = input->term;
        document.title = input->title;
        document.year = printedYear(input->year);
        const std::shared_ptr<KestrovaReadingReportService> builder = self->m_readingReportService;
        // The document is moved into the build, but `printed` was copied into it, so it can still
        // be used for saving.
        const GeneratedKestrovaReadingReport report = co_await builder->build(std::move(document));
        checkGeneratorStateScope(self);
        // Files `printed` and not `assessment`, so the fields recorded on the card match the
        // numbers in the PDF.
        co_await self->saveOriginalGeneratedReport(printed, *input, report.bytes, report.fileName);
        checkGeneratorStateScope(self);
        self->refreshSharedReportCards();
    } catch (...) {
        if (self && self->isShown()) {
            self->hideSnackBar();
            self->showMessage(reportFailure(std::current_exception(), QStringLiteral("Generate Reading Report")).message());
        }
        // Leaves here so that the success message below cannot follow a failure.
        co_return;
    }
    if (!self->isShown())
        co_return;
    self->hideSnackBar();
    self->showMessage(input->publish ? QStringLiteral("Kestrova reading report generated and published.")
                                     : QStringLiteral("Kestrova reading report generated as draft."));
}
