#include "features/reports/report_cards/management/report_review_dialog.h"

#include "core/app_exception.h"
#include "core/clock.h"
#include "core/error_zone.h"
#include "features/reports/report_cards/evaluations/student_evaluation_editor.h"
#include "features/reports/report_cards/management/reading_report_editor.h"
#include "features/reports/report_cards/management/report_management_workspace.h"
#include "features/reports/report_cards/models/report_sources.h"
#include "features/reports/report_cards/report_card_pdf_preview.h"
#include "features/reports/report_cards/services/report_card_repository.h"
#include "features/reports/report_cards/services/report_management_service.h"
#include "platform/documents/pdf_backend.h"
#include "platform/routing/navigator.h"
#include "backend/session/session_scope_changes.h"
#include "kit/ui/see_through_page.h"
#include "core/utils/json_read.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPdfView>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <QBuffer>
#include <cmath>

namespace {

std::function<void(ReportReviewDialog &)> &reviewOpeningHook()
{
    static std::function<void(ReportReviewDialog &)> hook;
    return hook;
}

const QString kRrdErrorStyle = QStringLiteral("color: #B3261E;");

// A line of the error colour, plain text.
QLabel *rrdErrorLine(const char *name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setStyleSheet(kRrdErrorStyle);
    return label;
}

QString rrdNumber(const std::optional<int> &value)
{
    return value ? QString::number(*value) : QString();
}

// The value a report field gets from the assessment when no saved report or queued submission
// supplies one.
QString rrdDefault(const QString &key, const std::optional<EvaluationSession> &assessment)
{
    if (!assessment)
        return QString();
    if (key == QLatin1String("feedback"))
        return assessment->infoFeedback;
    if (key == QLatin1String("current_wpm"))
        return rrdNumber(assessment->infoCurrentReadingSpeed);
    if (key == QLatin1String("current_comprehension"))
        return assessment->infoCurrentComprehension
                   ? QString::number(std::llround(*assessment->infoCurrentComprehension))
                   : QString();
    if (key == QLatin1String("test_level"))
        return rrdNumber(assessment->readingLevelUsed ? assessment->readingLevelUsed : assessment->infoTestLevel);
    if (key == QLatin1String("current_level"))
        return rrdNumber(assessment->infoCurrentLevel);
    if (key == QLatin1String("classes"))
        return rrdNumber(assessment->infoNoClasses);
    return assessment->infoExtras.value(key);
}

QString rrdYearText(const std::optional<qint64> &year)
{
    return QString::number(year ? *year : qint64(Clock::now().toLocalTime().date().year()));
}

} // namespace

ReportReviewDialog::ReportReviewDialog(ReportStudent student, ManagedReportType type, ReportManagementService &service,
                                       ReportReviewOptions options, QWidget *parent)
    : QDialog(parent), m_student(std::move(student)), m_type(type), m_service(service), m_options(std::move(options)),
      m_revision(SessionScopeChanges::revision()), m_report(m_options.report), m_saved(m_options.savedCards)
{
    if (m_options.report)
        m_saved.append(*m_options.report);
    setObjectName(QStringLiteral("ReportReviewDialog"));
    setModal(true);
    setWindowTitle(QStringLiteral("View & Edit \u00b7 ") + reportTypeLabel(m_type));
    setMaximumSize(900, 850);
    resize(760, 760);
    auto *outer = new QVBoxLayout(this);

    // Header.
    auto *header = new QHBoxLayout();
    auto *titles = new QVBoxLayout();
    auto *heading = new QLabel(QStringLiteral("View & Edit \u00b7 ") + reportTypeLabel(m_type), this);
    heading->setObjectName(QStringLiteral("reviewType"));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    titles->addWidget(heading);
    m_subtitle = new QLabel(this);
    m_subtitle->setObjectName(QStringLiteral("reviewStudent"));
    m_subtitle->setTextFormat(Qt::PlainText);
    m_subtitle->setText(m_student.name
                        + (m_options.position ? QStringLiteral(" \u00b7 ") + *m_options.position : QString()));
    titles->addWidget(m_subtitle);
    header->addLayout(titles, 1);
    m_close = new QToolButton(this);
    m_close->setObjectName(QStringLiteral("reviewClose"));
    m_close->setText(QStringLiteral("\u2715"));
    m_close->setToolTip(QStringLiteral("Close report"));
    connect(m_close, &QToolButton::clicked, this, &ReportReviewDialog::reject);
    header->addWidget(m_close, 0, Qt::AlignTop);
    outer->addLayout(header);
    m_bar = new QProgressBar(this);
    m_bar->setRange(0, 0);
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(4);
    outer->addWidget(m_bar);

    // The middle scrolls.
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget(scroll);
    auto *column = new QVBoxLayout(body);
    auto *instructions = new QLabel(
        m_type == ManagedReportType::evaluation
            ? QStringLiteral("Choose the synced Zentaro evaluation. Submit marks Evaluation Ready and selects it for both "
                             "Reading Report and Reading Skills Test. Print or Share generates the Evaluation Report when "
                             "needed.")
            : QStringLiteral("Check the details. Submit marks Ready; Share sends to the Parent app."),
        body);
    instructions->setWordWrap(true);
    column->addWidget(instructions);
    m_errorLabel = rrdErrorLine("reviewError", body);
    column->addWidget(m_errorLabel);
    column->addWidget(new QLabel(QStringLiteral("Evaluation data"), body));
    m_chooser = new QComboBox(body);
    m_chooser->setObjectName(QStringLiteral("reviewSource"));
    m_chooser->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_chooser->setMinimumContentsLength(20);
    connect(m_chooser, &QComboBox::activated, this, [this](int index) {
        chooseSource(m_chooser->itemData(index).toString());
    });
    column->addWidget(m_chooser);
    m_noSources = new QLabel(
        QStringLiteral("No evaluations available. Create or sync an evaluation in the existing Evaluations area first."), body);
    m_noSources->setObjectName(QStringLiteral("reviewNoSources"));
    m_noSources->setWordWrap(true);
    column->addWidget(m_noSources);
    m_sourceArea = new QWidget(body);
    m_sourceArea->setLayout(new QVBoxLayout());
    m_sourceArea->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_sourceArea);

    // Title, term and year (not for an evaluation report).
    m_headingBox = new QWidget(body);
    auto *form = new QFormLayout(m_headingBox);
    m_title = new QLineEdit(m_headingBox);
    m_title->setObjectName(QStringLiteral("reviewTitle"));
    m_title->setMaxLength(200);
    // A field with its message line under it.
    const auto withMessage = [this, form](const QString &label, QLineEdit *edit, const char *name) {
        QLabel *message = rrdErrorLine(name, m_headingBox);
        message->hide();
        auto *box = new QVBoxLayout();
        box->addWidget(edit);
        box->addWidget(message);
        form->addRow(label, box);
        return message;
    };
    m_titleError = withMessage(QStringLiteral("Report title"), m_title, "reviewTitleError");
    m_term = new QLineEdit(m_headingBox);
    m_term->setObjectName(QStringLiteral("reviewTerm"));
    m_term->setMaxLength(80);
    form->addRow(QStringLiteral("Term"), m_term);
    m_year = new QLineEdit(m_headingBox);
    m_year->setObjectName(QStringLiteral("reviewYear"));
    m_year->setInputMethodHints(Qt::ImhDigitsOnly);
    m_yearError = withMessage(QStringLiteral("Year"), m_year, "reviewYearError");
    for (QLineEdit *edit : {m_title, m_term, m_year}) {
        connect(edit, &QLineEdit::textEdited, this, [this] {
            m_changed = true;
            redraw();
        });
    }
    m_headingBox->setVisible(m_type != ManagedReportType::evaluation);
    column->addWidget(m_headingBox);
    setHeading(m_report, reportTypeLabel(m_type));

    m_editorBox = new QWidget(body);
    m_editorBox->setLayout(new QVBoxLayout());
    m_editorBox->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_editorBox);
    m_fieldHolder = new QWidget(this);
    m_fieldHolder->hide();

    // The pages come from the documents library, loaded on the first preview; without it the
    // preview's place says so, and saving and sharing still work.
    m_pdf = PdfBackend::instance();
    if (m_pdf) {
        m_previewDocument = m_pdf->newDocument(this);
        m_previewView = m_pdf->newPagesView(m_previewDocument, body);
        m_previewView->setObjectName(QStringLiteral("reviewPreview"));
        m_previewView->setFixedHeight(450);
        column->addWidget(m_previewView);
    } else {
        auto *unavailable = new QLabel(PdfBackend::unavailableText(), body);
        unavailable->setObjectName(QStringLiteral("reviewPreviewUnavailable"));
        unavailable->setWordWrap(true);
        m_previewUnavailable = unavailable;
        column->addWidget(unavailable);
    }

    m_noticeLabel = rrdErrorLine("reviewNotice", body);
    column->addWidget(m_noticeLabel);
    m_changedLabel = new QLabel(QStringLiteral("Your changes will be saved when you submit."), body);
    m_changedLabel->setObjectName(QStringLiteral("reviewChanged"));
    column->addWidget(m_changedLabel);
    column->addStretch(1);
    setSeeThroughPage(scroll, body);
    outer->addWidget(scroll, 1);

    auto *buttons = new QHBoxLayout();
    buttons->addStretch(1);
    const std::pair<const char *, QString> actions[] = {
        {"reviewSubmit", ReportSubmission::kSubmitMarkReady},
        {"reviewShare", ReportSubmission::kGenerateShare},
        {"reviewPrint", ReportSubmission::kGeneratePrint}};
    for (const auto &[name, label] : actions) {
        auto *button = new QPushButton(label, this);
        button->setObjectName(QLatin1String(name));
        const QString action = label == ReportSubmission::kSubmitMarkReady ? ReportSubmission::kSubmit : label;
        connect(button, &QPushButton::clicked, this, [this, action] { ErrorZone::launch(runAction(action)); });
        buttons->addWidget(button);
        m_actions.append(button);
    }
    outer->addLayout(buttons);

    connect(&SessionScopeChanges::instance(), &SessionScopeChanges::revisionChanged, this,
            &ReportReviewDialog::scopeChanged);
    connect(this, &QDialog::finished, this, [this] {
        m_open = false;
        disconnect(&SessionScopeChanges::instance(), nullptr, this, nullptr);
    });
    redraw();
    ErrorZone::launch(load());
    if (m_type == ManagedReportType::reading)
        ErrorZone::launch(watchLessonProgress());
}

ReportReviewDialog::~ReportReviewDialog() = default;

const QStringList &ReportReviewDialog::fieldKeys()
{
    static const QStringList keys = [] {
        QStringList all{QStringLiteral("feedback"),   QStringLiteral("current_wpm"),   QStringLiteral("current_comprehension"),
                        QStringLiteral("test_level"), QStringLiteral("current_level"), QStringLiteral("classes")};
        all.append(ReadingReportInfo::manualKeys());
        return all;
    }();
    return keys;
}

bool ReportReviewDialog::current() const
{
    return m_open && SessionScopeChanges::revision() == m_revision && SessionScopeChanges::steady();
}

void ReportReviewDialog::check() const
{
    if (m_options.checkScope)
        m_options.checkScope();
    if (!current())
        throw StateError(kAccountChanged);
}

std::optional<ReportSource> ReportReviewDialog::selectedSource() const
{
    if (!m_selectedKey)
        return std::nullopt;
    for (const ReportSource &source : m_sources) {
        if (source.key() == *m_selectedKey)
            return source;
    }
    return std::nullopt;
}

QString ReportReviewDialog::fieldText(const QString &key) const
{
    if (key == QLatin1String("feedback"))
        return m_feedback ? m_feedback->toPlainText() : QString();
    QLineEdit *edit = m_fields.value(key);
    return edit ? edit->text() : QString();
}

std::optional<QString> ReportReviewDialog::termFilter() const
{
    return m_options.defaultTerm.isEmpty() ? std::nullopt : std::optional<QString>(m_options.defaultTerm);
}

void ReportReviewDialog::setHeading(const std::optional<ReportCardRecord> &card, const QString &fallbackTitle)
{
    m_title->setText(card && !card->title.isEmpty() ? card->title : fallbackTitle);
    m_term->setText(card && card->term ? *card->term : m_options.defaultTerm);
    m_year->setText(rrdYearText(card && card->year ? card->year : m_options.defaultYear));
}

QCoro::Task<> ReportReviewDialog::load()
{
    const QPointer<ReportReviewDialog> self(this);
    ReportManagementService &service = m_service;
    const ReportStudent student = m_student;
    // 1. The saved cards are fetched while the evaluations are listed.
    auto savedTask = [](ReportCardRepository &repository, QString key) -> QCoro::Task<std::optional<ReportCardListResult>> {
        try {
            co_return co_await repository.listForStudent(key);
        } catch (...) {
            co_return std::nullopt;
        }
    }(service.repository(), student.key);
    // 2. The learner's evaluations.
    QList<ReportSource> remote;
    QString error;
    try {
        remote = co_await service.sources(student);
        if (!self)
            co_return;
        check();
        if (m_options.onSources)
            m_options.onSources(remote);
    } catch (...) {
        error = QStringLiteral("Zentaro evaluations could not be refreshed. ") + reportActionError(std::current_exception());
    }
    if (!self)
        co_return;
    // 3. Saved local assessments complete the reading documents' evaluations.
    QList<ReportSource> local;
    if (m_type != ManagedReportType::evaluation) {
        try {
            local = co_await service.localSources(student);
        } catch (...) {
            error = QStringLiteral("Some evaluation sources could not be loaded. Retry when connected.");
        }
        if (!self)
            co_return;
    }
    // 4.
    const std::optional<ReportCardListResult> saved = co_await std::move(savedTask);
    if (!self || !current())
        co_return;
    // 5.
    if (!saved || !saved->canManage) {
        error = QStringLiteral("Saved reports could not be confirmed. Close and retry before submitting.");
    } else {
        m_confirmed = true;
        m_saved = saved->items;
        if (m_options.report) {
            m_report.reset();
            for (const ReportCardRecord &card : std::as_const(m_saved)) {
                if (card.id == m_options.report->id)
                    m_report = card;
            }
        } else {
            m_report = latestReport(m_student, m_type, m_saved, std::nullopt, termFilter(), m_options.defaultYear);
        }
        if (m_report)
            setHeading(m_report, reportTypeLabel(m_type));
    }
    // 6. Only sources with an evaluation in the service.
    m_sources.clear();
    for (const ReportSource &source : mergeReportSources(remote, local)) {
        if (source.evaluation)
            m_sources.append(source);
    }
    // 7.
    std::optional<QString> wanted;
    if (m_options.queued && m_options.queued->source.evaluation)
        wanted = m_options.queued->source.evaluation->evaluationSlug;
    else if (m_options.selectedEvaluationSlug)
        wanted = m_options.selectedEvaluationSlug;
    else if (const std::optional<ReportCardRecord> chosen = selectedEvaluationReport(m_student, m_saved))
        wanted = chosen->sourceEvaluationSlug;
    // 8.
    m_selectedKey.reset();
    for (const ReportSource &source : std::as_const(m_sources)) {
        const QString slug = source.evaluation->evaluationSlug;
        const bool matches = m_options.queued ? source.key() == m_options.queued->source.key()
                             : wanted         ? slug == *wanted
                             : m_report       ? std::optional<QString>(slug) == m_report->sourceEvaluationSlug
                                              : false;
        if (matches) {
            m_selectedKey = source.key();
            break;
        }
    }
    if (!m_selectedKey && !wanted && !m_report && !m_sources.isEmpty())
        m_selectedKey = m_sources.first().key();
    // 9.
    if (wanted && m_selectedKey && (!m_report || reportSourceKey(*m_report) != m_selectedKey)) {
        m_report = latestReport(m_student, m_type, m_saved, m_selectedKey, termFilter(), m_options.defaultYear);
        setHeading(m_report, reportTypeLabel(m_type));
    }
    // 10. Never a substitute for the chosen evaluation.
    if (wanted && !m_selectedKey && !m_sources.isEmpty())
        error = QStringLiteral("The selected evaluation is unavailable. Choose a synced evaluation; another was not "
                               "selected automatically.");
    m_error = error;
    // 11.
    if (m_options.queued) {
        const ReportSubmission &queued = *m_options.queued;
        m_title->setText(queued.title);
        m_term->setText(queued.term.value_or(QString()));
        m_year->setText(rrdYearText(queued.year));
        m_changed = true;
        for (const QString &key : ReadingReportEditor::kCurrentKeys) {
            if (!queued.lessonDrivenKeys.contains(key))
                m_edited.insert(key);
        }
    }
    // 12.
    fillFields();
    // 13.
    if (m_options.queued) {
        for (auto it = m_options.queued->fields.cbegin(); it != m_options.queued->fields.cend(); ++it) {
            if (m_options.queued->lessonDrivenKeys.contains(it.key()))
                continue;
            if (it.key() == QLatin1String("feedback")) {
                if (m_feedback)
                    m_feedback->setPlainText(it.value());
            } else if (QLineEdit *edit = m_fields.value(it.key())) {
                edit->setText(it.value());
            }
        }
    }
    // 14.
    m_loading = false;
    rebuildChooser();
    rebuildSourceArea();
    redraw();
    // 15.
    if (m_report && m_report->hasFile() && !m_changed)
        co_await loadPreview();
}

void ReportReviewDialog::fillFields()
{
    const std::optional<ReportSource> source = selectedSource();
    const std::optional<EvaluationSession> assessment = source ? source->assessment : std::nullopt;
    for (const QString &key : fieldKeys()) {
        const auto saved = m_report ? m_report->reviewFields.constFind(key) : QMap<QString, QString>::const_iterator();
        const QString text = m_report && saved != m_report->reviewFields.cend() ? *saved : rrdDefault(key, assessment);
        if (key == QLatin1String("feedback")) {
            if (!m_feedback) {
                m_feedback = new QPlainTextEdit(m_fieldHolder);
                m_feedback->setPlaceholderText(QStringLiteral("Your feedback for the parent"));
                const int line = QFontMetrics(m_feedback->font()).lineSpacing();
                m_feedback->setMinimumHeight(line * 3 + 12);
                m_feedback->setMaximumHeight(line * 6 + 12);
                QPlainTextEdit *feedback = m_feedback;
                connect(feedback, &QPlainTextEdit::textChanged, this, [feedback] {
                    // At most 2000 characters.
                    if (feedback->toPlainText().size() > 2000) {
                        QString text = feedback->toPlainText().left(2000);
                        feedback->setPlainText(text);
                        feedback->moveCursor(QTextCursor::End);
                    }
                });
            }
            const QSignalBlocker quiet(m_feedback);
            m_feedback->setPlainText(text);
            continue;
        }
        QLineEdit *edit = m_fields.value(key);
        if (!edit) {
            edit = new QLineEdit(m_fieldHolder);
            const bool number = ReadingReportEditor::kCurrentKeys.contains(key) || key == QLatin1String("classes");
            edit->setMaxLength(number ? 10 : 80);
            edit->setInputMethodHints(Qt::ImhDigitsOnly);
            m_fields.insert(key, edit);
        }
        edit->setText(text);
    }
    applyLessonProgress(false);
    rebuildSourceArea();
}

QCoro::Task<> ReportReviewDialog::watchLessonProgress()
{
    const QPointer<ReportReviewDialog> self(this);
    m_refreshing = true;
    const auto take = [self](const ReadingProgressSection &section, bool refreshing) {
        if (!self || !self->current())
            return false;
        self->m_progress = section.value;
        self->m_refreshing = refreshing;
        self->m_refreshFailed = section.refreshFailed || section.localFailed;
        self->applyLessonProgress(false);
        self->redraw();
        return true;
    };
    try {
        const ReadingProgressSection last = co_await m_service.readingProgress(
            m_student, [take](const ReadingProgressSection &section) { return take(section, true); });
        take(last, false);
    } catch (...) {
        if (self && self->current()) {
            self->m_refreshing = false;
            self->m_refreshFailed = true;
            self->redraw();
        }
    }
}

void ReportReviewDialog::applyLessonProgress(bool reset)
{
    if (m_type != ManagedReportType::reading || !m_progress)
        return;
    for (const QString &key : ReadingReportEditor::kCurrentKeys) {
        QLineEdit *edit = m_fields.value(key);
        if (!edit || m_edited.contains(key))
            continue;
        const std::optional<qint64> value = ReadingReportEditor::lessonValue(*m_progress, key);
        if (!value && !reset)
            continue;
        const QString text = value ? QString::number(*value) : QString();
        if (text != edit->text()) {
            edit->setText(text);
            m_changed = true;
            dropPreview();
        }
    }
    QLineEdit *classes = m_fields.value(QStringLiteral("classes"));
    if (classes && classes->text().isEmpty() && m_progress->completedLessons > 0)
        classes->setText(QString::number(m_progress->completedLessons));
}

void ReportReviewDialog::useLatestLessonResults()
{
    for (const QString &key : ReadingReportEditor::kCurrentKeys)
        m_edited.remove(key);
    applyLessonProgress(true);
    redraw();
}

void ReportReviewDialog::fieldEdited(const QString &key)
{
    m_edited.insert(key);
    m_changed = true;
    dropPreview();
    redraw();
}

void ReportReviewDialog::dropPreview()
{
    m_preview.reset();
    // Loading nothing closes the shown document.
    if (m_pdf)
        m_pdf->load(m_previewDocument, new QBuffer(m_previewDocument));
}

QCoro::Task<> ReportReviewDialog::loadPreview()
{
    const QPointer<ReportReviewDialog> self(this);
    if (!m_report)
        co_return;
    try {
        const QByteArray bytes = co_await m_service.pdf(m_student, *m_report);
        if (!self)
            co_return;
        check();
        m_preview = bytes;
        if (m_pdf) {
            auto *buffer = new QBuffer(m_previewDocument);
            buffer->setData(bytes);
            buffer->open(QIODevice::ReadOnly);
            m_pdf->load(m_previewDocument, buffer);
        }
    } catch (...) {
        if (self && self->current())
            self->m_notice = QStringLiteral("The saved PDF could not be opened. Retry when connected.");
    }
    if (self)
        self->redraw();
}

void ReportReviewDialog::chooseSource(const QString &key)
{
    std::optional<ReportSource> chosen;
    for (const ReportSource &source : std::as_const(m_sources)) {
        if (source.key() == key)
            chosen = source;
    }
    if (!chosen)
        return;
    m_selectedKey = key;
    m_report = latestReport(m_student, m_type, m_saved, key, termFilter(), m_options.defaultYear);
    setHeading(m_report, reportTypeLabel(m_type) + QStringLiteral(" \u00b7 ") + chosen->evaluationName);
    m_changed = !m_report.has_value();
    dropPreview();
    m_edited.clear();
    fillFields();
    redraw();
}

void ReportReviewDialog::rebuildChooser()
{
    const QSignalBlocker quiet(m_chooser);
    m_chooser->clear();
    const QFontMetrics metrics(m_chooser->font());
    for (const ReportSource &source : std::as_const(m_sources)) {
        const QString label = QStringLiteral("Zentaro \u00b7 ") + source.evaluationName;
        m_chooser->addItem(metrics.elidedText(label, Qt::ElideRight, 600), source.key());
    }
    m_chooser->setCurrentIndex(m_selectedKey ? m_chooser->findData(*m_selectedKey) : -1);
}

void ReportReviewDialog::rebuildSourceArea()
{
    QLayout *layout = m_sourceArea->layout();
    while (QLayoutItem *item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (m_editor) {
        m_editor->releaseFields(m_fieldHolder);
        delete m_editor;
        m_editor = nullptr;
    }
    const std::optional<ReportSource> source = selectedSource();
    if (!source)
        return;
    if (m_type == ManagedReportType::evaluation) {
        layout->addWidget(new QLabel(QStringLiteral("Source: Zentaro"), m_sourceArea));
        auto *edit = new QPushButton(QStringLiteral("Edit evaluation in Zentaro"), m_sourceArea);
        edit->setObjectName(QStringLiteral("reviewEditZentaro"));
        edit->setEnabled(!m_busy);
        connect(edit, &QPushButton::clicked, this, [this] { ErrorZone::launch(editZentaro()); });
        layout->addWidget(edit);
    } else if (source->evaluation) {
        auto *toggle = new QToolButton(m_sourceArea);
        toggle->setText(QStringLiteral("Evaluation scores (read only)"));
        toggle->setCheckable(true);
        toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        toggle->setArrowType(Qt::RightArrow);
        layout->addWidget(toggle);
        auto *scores = new QWidget(m_sourceArea);
        scores->setObjectName(QStringLiteral("reviewScores"));
        auto *form = new QFormLayout(scores);
        const QJsonObject &fields = source->evaluation->fields;
        for (auto it = fields.begin(); it != fields.end(); ++it) {
            auto *name = new QLabel(QString(it.key()).replace(QLatin1Char('_'), QLatin1Char(' ')), scores);
            name->setTextFormat(Qt::PlainText);
            auto *value = new QLabel(scores);
            value->setTextFormat(Qt::PlainText);
            value->setText(QFontMetrics(value->font()).elidedText(textOf(it.value().toVariant()), Qt::ElideRight, 260));
            form->addRow(name, value);
        }
        scores->hide();
        layout->addWidget(scores);
        connect(toggle, &QToolButton::toggled, scores, [toggle, scores](bool open) {
            toggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
            scores->setVisible(open);
        });
    }
    if (m_type == ManagedReportType::reading && source->assessment) {
        ReadingReportEditor::Inputs inputs;
        inputs.assessment = *source->assessment;
        for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it) {
            if (it.key() != QLatin1String("test_level"))
                inputs.fields.insert(it.key(), it.value());
        }
        inputs.feedback = m_feedback;
        inputs.onFieldChanged = [this](const QString &key) { fieldEdited(key); };
        inputs.onUseLatest = [this] { useLatestLessonResults(); };
        m_editor = new ReadingReportEditor(std::move(inputs), m_editorBox);
        m_editorBox->layout()->addWidget(m_editor);
    }
}

bool ReportReviewDialog::validate()
{
    bool valid = true;
    if (m_type != ManagedReportType::evaluation) {
        const bool titled = !m_title->text().trimmed().isEmpty();
        m_titleError->setText(titled ? QString() : QStringLiteral("Enter a title"));
        m_titleError->setVisible(!titled);
        bool whole = false;
        const qint64 year = m_year->text().trimmed().toLongLong(&whole);
        const bool yearValid = whole && year >= 2000 && year <= 3000;
        m_yearError->setText(yearValid ? QString() : QStringLiteral("Enter a valid year"));
        m_yearError->setVisible(!yearValid);
        valid = titled && yearValid;
    }
    if (m_editor)
        valid = m_editor->validate() && valid;
    return valid;
}

QCoro::Task<> ReportReviewDialog::runAction(QString action)
{
    // 1.
    const std::optional<ReportSource> source = selectedSource();
    if (m_busy || !m_confirmed || !source || !validate())
        co_return;
    const QPointer<ReportReviewDialog> self(this);
    // 2 and 3.
    const bool reading = m_type == ManagedReportType::reading;
    QMap<QString, QString> fields;
    QSet<QString> lessonDriven;
    for (const QString &key : fieldKeys()) {
        const bool follows = reading && ReadingReportEditor::kCurrentKeys.contains(key) && !m_edited.contains(key);
        fields.insert(key, follows ? QString() : fieldText(key).trimmed());
        if (follows)
            lessonDriven.insert(key);
    }
    // 4 and 5.
    bool whole = false;
    const qint64 year = m_year->text().trimmed().toLongLong(&whole);
    const QString term = m_term->text().trimmed();
    ReportSubmission submission{m_student,
                                m_type,
                                *source,
                                action,
                                m_title->text().trimmed(),
                                term.isEmpty() ? std::nullopt : std::optional<QString>(term),
                                whole ? std::optional<qint64>(year) : std::nullopt,
                                m_report,
                                fields,
                                m_changed || (reading && m_refreshing),
                                lessonDriven};
    // 6.
    if (const std::optional<QString> problem = generationProblem(m_type, source)) {
        m_notice = *problem;
        redraw();
        co_return;
    }
    // 7. From the workspace the submission runs in the background.
    if (m_options.queue) {
        try {
            check();
            m_options.queue(submission);
            accept();
        } catch (...) {
            if (current()) {
                m_notice = reportActionError(std::current_exception());
                redraw();
            }
        }
        co_return;
    }
    // 8.
    m_busy = true;
    m_notice.clear();
    redraw();
    ReportManagementService &service = m_service;
    const std::shared_ptr<ReportPrinter> printer = m_printer ? m_printer : std::make_shared<SystemReportPrinter>();
    const auto guard = [self] {
        if (!self)
            throw StateError(kAccountChanged);
        self->check();
    };
    try {
        ReportCardRecord card = co_await service.submit(submission, guard);
        guard();
        if (m_options.onSaved)
            m_options.onSaved(card);
        if (action == ReportSubmission::kGenerateShare) {
            card = co_await service.repository().reviewAction(m_student.key, card, false);
            guard();
            if (m_options.onSaved)
                m_options.onSaved(card);
        } else if (action == ReportSubmission::kGeneratePrint) {
            const QByteArray bytes = co_await service.pdf(m_student, card, true);
            guard();
            co_await ReportPrinter::printBytes(printer, bytes, card.effectiveFileName(), this);
            guard();
        }
        m_busy = false;
        accept();
        co_return;
    } catch (...) {
        if (self && self->current())
            self->m_notice = reportActionError(std::current_exception());
    }
    if (self && self->m_open) {
        self->m_busy = false;
        self->redraw();
    }
}

QCoro::Task<> ReportReviewDialog::editZentaro()
{
    const std::optional<ReportSource> source = selectedSource();
    if (m_busy || !source || !source->evaluation)
        co_return;
    const std::optional<int> grade = source->evaluation->grade
                                         ? source->evaluation->grade
                                         : (source->assessment ? std::optional<int>(source->assessment->grade) : std::nullopt);
    if (!grade) {
        m_notice = QStringLiteral("The student\u2019s recorded grade is needed to edit this evaluation.");
        redraw();
        co_return;
    }
    const QPointer<ReportReviewDialog> self(this);
    // The editor is a page; it runs on a navigator of its own inside a dialog.
    QPointer<QDialog> host = new QDialog(this);
    host->setObjectName(QStringLiteral("reviewZentaroEditor"));
    host->setAttribute(Qt::WA_DeleteOnClose);
    host->setMaximumSize(900, 800);
    host->resize(900, 800);
    auto *layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *navigator = new Navigator(RouteTable{}, QString(), host);
    layout->addWidget(navigator);
    ErrorZone::launch(navigator->push(new QWidget));
    auto *editor = new StudentEvaluationEditor(m_service.zentaroClient(), m_student.key, m_student.name,
                                               QString::number(*grade), *grade, source->evaluation);
    host->open();
    const QVariant result = co_await navigator->push(editor);
    if (host)
        host->close();
    if (!self || !result.canConvert<StudentEvaluation>() || !current())
        co_return;
    const QString slug = result.value<StudentEvaluation>().evaluationSlug;
    m_busy = true;
    redraw();
    try {
        QList<ReportSource> listed = co_await m_service.sources(m_student);
        if (!self)
            co_return;
        check();
        m_sources.clear();
        for (const ReportSource &candidate : std::as_const(listed)) {
            if (candidate.evaluation)
                m_sources.append(candidate);
        }
        m_selectedKey.reset();
        for (const ReportSource &candidate : std::as_const(m_sources)) {
            if (candidate.evaluation->evaluationSlug == slug)
                m_selectedKey = candidate.key();
        }
        m_changed = true;
        dropPreview();
        if (m_options.onSources)
            m_options.onSources(listed);
        rebuildChooser();
        rebuildSourceArea();
    } catch (...) {
        if (self && self->current())
            self->m_notice = reportActionError(std::current_exception());
    }
    if (self && self->m_open) {
        self->m_busy = false;
        self->redraw();
    }
}

void ReportReviewDialog::scopeChanged()
{
    if (!m_open)
        return;
    m_sources.clear();
    m_progress.reset();
    m_edited.clear();
    m_selectedKey.reset();
    m_report.reset();
    dropPreview();
    for (QLineEdit *edit : std::as_const(m_fields))
        edit->clear();
    if (m_feedback)
        m_feedback->clear();
    m_title->clear();
    m_loading = false;
    m_busy = false;
    m_notice = kAccountChanged;
    rebuildChooser();
    rebuildSourceArea();
    redraw();
}

void ReportReviewDialog::redraw()
{
    const bool working = m_loading || m_busy;
    m_close->setEnabled(!m_busy);
    m_bar->setVisible(working);
    m_errorLabel->setText(m_error);
    m_errorLabel->setVisible(!m_error.isEmpty());
    m_chooser->setEnabled(!working && !m_sources.isEmpty());
    m_noSources->setVisible(!m_loading && m_sources.isEmpty());
    for (QLineEdit *edit : {m_title, m_term, m_year})
        edit->setEnabled(!m_busy);
    if (m_editor)
        m_editor->setState(m_progress, m_refreshing, m_refreshFailed, m_edited, !m_busy);
    if (m_previewView)
        m_previewView->setVisible(m_preview.has_value());
    if (m_previewUnavailable)
        m_previewUnavailable->setVisible(m_preview.has_value());
    m_noticeLabel->setText(m_notice);
    m_noticeLabel->setVisible(!m_notice.isEmpty());
    m_changedLabel->setVisible(m_changed);
    const bool runnable = !working && m_confirmed && selectedSource().has_value() && current();
    for (QPushButton *button : std::as_const(m_actions))
        button->setEnabled(runnable);
}

void ReportReviewDialog::reject()
{
    // Nothing closes the dialog while an action runs.
    if (m_busy)
        return;
    QDialog::reject();
}

void ReportReviewDialog::closeEvent(QCloseEvent *event)
{
    if (m_busy) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void ReportReviewDialog::setOpeningHookForTesting(std::function<void(ReportReviewDialog &)> hook)
{
    reviewOpeningHook() = std::move(hook);
}

void ReportReviewDialog::runOpeningHook(ReportReviewDialog &dialog)
{
    if (reviewOpeningHook())
        reviewOpeningHook()(dialog);
}

#include "moc_report_review_dialog.cpp"
