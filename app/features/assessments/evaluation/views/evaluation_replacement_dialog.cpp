/*
 * Lets staff pick the Zentaro evaluation that a saved assessment will overwrite, and answers with
 * the confirmed choice; it sends no update itself. chooseEvaluationReplacement opens the dialog,
 * calls start and awaits the answer. load fills the list, choose fetches a preview of one entry,
 * and confirm turns that preview into the replacement. These steps change members and then call
 * redraw, which builds the whole page again from them. After each request the dialog may be
 * deleted, closed or under another account, so results are stored only while current() holds.
 */
#include "features/assessments/evaluation/views/evaluation_replacement_dialog.h"

#include "core/async.h"
#include "core/error_zone.h"
#include "backend/session/session_scope_changes.h"
#include "features/assessments/evaluation/models/evaluation_messages.h"
#include "features/assessments/evaluation/services/evaluation_remote_api.h"
#include "kit/shared/lesson/lesson_icons.h"
#include "features/assessments/zentaro_student/zentaro_student_api.h"
#include "kit/ui/see_through_page.h"
#include "kit/shared/dashboard/dashboard_colours.h"
#include "kit/ui/look_sheet.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QUuid>
#include <QVBoxLayout>

#include <utility>

namespace {

// Stands for a grade or value that is missing, so the line is still shown.
const QString kDash = QStringLiteral("\u2014");

struct ReplacementField
{
    const char *key;
    const char *label;
};

// One table drives both halves of the preview, so current and new values appear in the same order
// under the same labels. The key is looked up in the JSON as written here; a misspelled one would
// show a dash above and no line below.
constexpr ReplacementField kReplacementFields[] = {
    {"one_minute_reading", "One Minute Reading"},
    {"speed_reading", "Speed Reading"},
    {"comprehension", "Comprehension"},
    {"form_perception", "Form Perception"},
    {"sequence", "Sequence"},
    {"spacial_relations", "Spatial Relations"},
    {"auditory", "Auditory"},
    {"eye_hand_ear", "Eye / Hand / Ear"},
    {"cross_dominance", "Cross Dominance"},
    {"eye_muscle_movement", "Eye Muscle Movement"},
    {"wilkins_test", "Wilkins Test"},
    {"spelling_grade", "Spelling Grade"},
    {"spelling_term", "Spelling Term"},
};

// The text form of a JSON value as the service holds it; none for null or a missing value.
std::optional<QString> replacementValueText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return std::nullopt;
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double:
        // Up to 15 significant digits without trailing zeros: 7.0 reads "7", 7.5 reads "7.5", and
        // a sum such as 0.1 + 0.2 reads "0.3".
        return QString::number(value.toDouble(), 'g', 15);
    case QJsonValue::String:
        // An empty string stays an empty text and does not become the dash, which is kept for null
        // and missing values.
        return value.toString();
    case QJsonValue::Array:
        // Nested values are shown as one line of JSON, for example [1,2].
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    }
    return std::nullopt;
}

QLabel *replacementLabel(const QString &text, QWidget *parent, const QString &objectName)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(objectName);
    // QLabel guesses the format by default, so a learner or evaluation name containing something
    // like <b> would be drawn as markup. Plain text shows it as typed.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

QString gradeText(const std::optional<int> &grade)
{
    return grade ? QString::number(*grade) : kDash;
}

} // namespace

// Builds the parts that last: the scroll area and the four buttons, connected once. The page
// inside the scroll area is replaced by redraw. Nothing is requested until start is called.
EvaluationReplacementDialog::EvaluationReplacementDialog(EvaluationSession session, std::shared_ptr<ZentaroStudentApi> api,
                                                         QWidget *parent)
    : QDialog(parent), m_session(std::move(session)), m_api(std::move(api))
{
    setObjectName(QStringLiteral("evaluationReplacementDialog"));
    setFixedWidth(600);
    setMinimumHeight(420);
    auto *column = new QVBoxLayout(this);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("replacementScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    column->addWidget(scroll, 1);

    auto *buttons = new QHBoxLayout();
    m_cancel = new QPushButton(this);
    m_cancel->setObjectName(QStringLiteral("replacementCancel"));
    m_different = new QPushButton(this);
    m_different->setObjectName(QStringLiteral("replacementDifferent"));
    m_reload = new QPushButton(this);
    m_reload->setObjectName(QStringLiteral("replacementReload"));
    m_replace = new QPushButton(this);
    m_replace->setObjectName(QStringLiteral("replacementConfirm"));
    m_replace->setDefault(true);
    buttons->addWidget(m_cancel);
    buttons->addStretch(1);
    buttons->addWidget(m_different);
    buttons->addWidget(m_reload);
    buttons->addWidget(m_replace);
    column->addLayout(buttons);

    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // m_offered is still filled, so dropping the preview brings the list back without a new
    // request.
    connect(m_different, &QPushButton::clicked, this, [this] {
        if (m_busy || !current())
            return;
        m_preview.reset();
        redraw();
    });
    connect(m_reload, &QPushButton::clicked, this, [this] {
        if (!m_busy)
            ErrorZone::launch(load(), this);
    });
    connect(m_replace, &QPushButton::clicked, this, &EvaluationReplacementDialog::confirm);
    // Has to come last: redraw finds the scroll area by its object name and sets the text and
    // visibility of all four buttons.
    redraw();
}

// The language is that of the assessment, so the dialog matches the report being replaced and not
// a setting of the application.
QString EvaluationReplacementDialog::t(const QString &english, const QString &afrikaans) const
{
    return m_session.language == AppLanguage::af ? afrikaans : english;
}

// True only between start and done, under the account the dialog was started with. m_revision is
// empty before start, and it is tested before it is dereferenced. Once m_accountChanged is set,
// nothing here clears it, so the dialog stays unusable even if the scope is steady again.
bool EvaluationReplacementDialog::current() const
{
    return m_open && !m_accountChanged && SessionScopeChanges::steady() && m_revision
           && SessionScopeChanges::revision() == *m_revision;
}

void EvaluationReplacementDialog::start()
{
    // Both members must be set before load, which returns at once while current() is false.
    m_open = true;
    m_revision = SessionScopeChanges::revision();
    connect(&SessionScopeChanges::instance(), &SessionScopeChanges::revisionChanged, this,
            &EvaluationReplacementDialog::scopeChanged);
    ErrorZone::launch(load(), this);
}

// Accepting and rejecting both pass through here. m_open is cleared first, so a request that
// answers later neither stores its result nor redraws, and the disconnect keeps a late account
// change from touching a closed dialog.
void EvaluationReplacementDialog::done(int result)
{
    m_open = false;
    disconnect(&SessionScopeChanges::instance(), nullptr, this, nullptr);
    QDialog::done(result);
}

void EvaluationReplacementDialog::scopeChanged()
{
    if (!m_open)
        return;
    // Everything read under the old account leaves the page. With no preview and current() false,
    // the other three buttons are hidden and only Cancel remains. m_busy is left to the request
    // that set it, which clears it on return.
    m_accountChanged = true;
    m_preview.reset();
    m_offered.clear();
    m_error = t(QStringLiteral("The account changed. Reopen this assessment."),
                QStringLiteral("Die rekening het verander. Maak die evaluasie weer oop."));
    redraw();
}

// Sets the message only; load and choose redraw afterwards. When the account has changed, the text
// from scopeChanged has to stay, so this returns before overwriting it.
void EvaluationReplacementDialog::failed(std::exception_ptr error)
{
    if (!m_open || !current())
        return;
    try {
        std::rethrow_exception(error);
    } catch (const StudentApiFailure &failure) {
        m_error = evaluationActionMessage(failure.statusCode(), failure.code(), m_session.language == AppLanguage::af);
    } catch (...) {
        m_error = t(QStringLiteral("Could not load evaluations. Try again."),
                    QStringLiteral("Kon nie die evaluasies laai nie. Probeer weer."));
    }
}

QCoro::Task<> EvaluationReplacementDialog::load()
{
    if (!current())
        co_return;
    // Closing the dialog deletes it, possibly while the request runs. The pointer then turns null,
    // and no member may be touched after the await until it has been checked.
    const QPointer<EvaluationReplacementDialog> self(this);
    // Set before redraw, so the page shows the progress bar in place of the list and the click
    // handlers ignore further clicks.
    m_busy = true;
    m_error.reset();
    redraw();
    // This copy keeps the API object alive for the whole request, even if the dialog and its own
    // pointer go.
    const std::shared_ptr<ZentaroStudentApi> api = m_api;
    std::exception_ptr error;
    try {
        const EvaluationIndex index = co_await api->list(m_session.studentId);
        if (self && self->current()) {
            // An assessment already tied to an evaluation may replace only that one. With slugs a,
            // b and c in the list, a link to b offers b alone and no link offers all three; a link
            // to something not in the list offers nothing.
            const QString linked = self->m_session.remoteEvaluationSlug.value_or(QString()).trimmed();
            self->m_offered.clear();
            for (const StudentEvaluation &item : index.items) {
                if (linked.isEmpty() || item.evaluationSlug == linked)
                    self->m_offered.append(item);
            }
            self->m_preview.reset();
        }
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    if (error)
        failed(error);
    // Tests m_open and not current(): after an account change the progress bar must still go away,
    // leaving the message from scopeChanged.
    if (m_open) {
        m_busy = false;
        redraw();
    }
}

// The slug is taken by value because the redraw below discards the card that supplied it, while
// the request still needs the text. If the preview fails, m_preview stays empty and the list
// returns with the error above it.
QCoro::Task<> EvaluationReplacementDialog::choose(QString evaluationSlug)
{
    if (!current())
        co_return;
    const QPointer<EvaluationReplacementDialog> self(this);
    m_busy = true;
    m_error.reset();
    redraw();
    const std::shared_ptr<ZentaroStudentApi> api = m_api;
    std::exception_ptr error;
    try {
        EvaluationReplacementPreview preview = co_await api->previewReplacement(m_session.studentId, evaluationSlug);
        if (self && self->current())
            self->m_preview = std::move(preview);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    if (error)
        failed(error);
    if (m_open) {
        m_busy = false;
        redraw();
    }
}

void EvaluationReplacementDialog::confirm()
{
    if (!m_preview || m_busy || !current())
        return;
    // Slug and fingerprint both come from the preview staff have just seen, and each confirmation
    // gets a new id. This must be set before accept, because accept emits finished and the handler
    // in chooseEvaluationReplacement reads the replacement there.
    m_replacement = EvaluationReplacement{m_preview->item.evaluationSlug, m_preview->replacementFingerprint,
                                          QUuid::createUuid().toString(QUuid::WithoutBraces)};
    accept();
}

// Builds a complete new page from the members instead of changing labels in place, so any change
// of state needs only this call. The preview, the list and the progress bar are chosen by
// m_preview and m_busy.
void EvaluationReplacementDialog::redraw()
{
    auto *scroll = findChild<QScrollArea *>(QStringLiteral("replacementScroll"));
    auto *content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("replacementContent"));
    auto *column = new QVBoxLayout(content);
    const bool isCurrent = current();

    QLabel *title = replacementLabel(m_preview ? t(QStringLiteral("Replace this report\u2019s results?"),
                                                   QStringLiteral("Vervang hierdie verslag se resultate?"))
                                               : t(QStringLiteral("Choose an existing Zentaro evaluation"),
                                                   QStringLiteral("Kies \u2019n bestaande Zentaro-evaluasie")),
                                     content, QStringLiteral("replacementTitle"));
    QFont font = title->font();
    font.setBold(true);
    // A 10 point font becomes 12.5 points.
    font.setPointSizeF(font.pointSizeF() * 1.25);
    title->setFont(font);
    setWindowTitle(title->text());
    column->addWidget(title);
    column->addWidget(replacementLabel(m_session.studentName, content, QStringLiteral("replacementLearner")));
    if (m_busy) {
        auto *progress = new QProgressBar(content);
        progress->setObjectName(QStringLiteral("replacementProgress"));
        // A range from 0 to 0 makes the bar run without a percentage, as the length of the request
        // is not known.
        progress->setRange(0, 0);
        progress->setTextVisible(false);
        column->addWidget(progress);
    }
    if (m_error) {
        QLabel *error = replacementLabel(*m_error, content, QStringLiteral("replacementError"));
        error->setStyleSheet(lookSheet(QStringLiteral("color: %dashboard.error%;")));
        column->addWidget(error);
    }
    const QString gradeWord = t(QStringLiteral("Grade"), QStringLiteral("Graad"));
    if (!m_preview && !m_busy) {
        column->addWidget(replacementLabel(
            t(QStringLiteral("Choose the report to update with this saved assessment. Nothing changes until you confirm."),
              QStringLiteral("Kies die verslag wat jy met hierdie gestoorde assessering wil bywerk. Niks word verander "
                             "totdat jy bevestig nie.")),
            content, QStringLiteral("replacementIntro")));
        // After an error an empty list may only mean that it could not be read, so this text is
        // left out and the error speaks for itself.
        if (m_offered.isEmpty() && !m_error)
            column->addWidget(replacementLabel(
                t(QStringLiteral("No eligible Zentaro evaluation is available. Your Kestrova assessment is still saved."),
                  QStringLiteral("Geen geskikte Zentaro-evaluasie is beskikbaar nie. Jou Kestrova-assessering bly gestoor.")),
                content, QStringLiteral("replacementNone")));
        for (const StudentEvaluation &item : std::as_const(m_offered)) {
            auto *card = new QPushButton(content);
            card->setObjectName(QStringLiteral("evaluationCard"));
            card->setProperty("evaluationSlug", item.evaluationSlug);
            // Two lines, such as the name above "Grade 4", or "Grade —" when the service gave no
            // grade.
            card->setText(item.name + QLatin1Char('\n') + gradeWord + QLatin1Char(' ') + gradeText(item.grade));
            card->setIcon(LessonIcons::arrowForward(QColor::fromRgba(DashboardColour::ink)));
            // Puts the arrow to the right of the text; a button normally draws its icon on the
            // left.
            card->setLayoutDirection(Qt::RightToLeft);
            card->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 10px; }"));
            card->setEnabled(isCurrent);
            // The handler needs its own copy: item refers into m_offered, which load and
            // scopeChanged clear.
            const QString slug = item.evaluationSlug;
            connect(card, &QPushButton::clicked, this, [this, slug] {
                if (!m_busy)
                    ErrorZone::launch(choose(slug), this);
            });
            column->addWidget(card);
        }
    }
    if (m_preview) {
        const StudentEvaluation &item = m_preview->item;
        QLabel *name = replacementLabel(item.name, content, QStringLiteral("previewName"));
        QFont bold = name->font();
        bold.setBold(true);
        name->setFont(bold);
        column->addWidget(name);
        column->addWidget(replacementLabel(gradeWord + QLatin1Char(' ') + gradeText(item.grade), content,
                                           QStringLiteral("previewGrade")));
        column->addWidget(replacementLabel(t(QStringLiteral("Current results in Zentaro"),
                                             QStringLiteral("Huidige resultate in Zentaro")),
                                           content, QStringLiteral("previewCurrentHeading")));
        // Every field of the table gets a line here, with a dash where the evaluation holds
        // nothing, so staff can see which results are empty now.
        for (const ReplacementField &field : kReplacementFields) {
            const QString label = QString::fromUtf8(field.label);
            column->addWidget(replacementLabel(
                label + QStringLiteral(": ")
                    + replacementValueText(item.fields.value(QLatin1String(field.key))).value_or(kDash),
                content, QStringLiteral("currentLine")));
        }
        auto *divider = new QFrame(content);
        divider->setFrameShape(QFrame::HLine);
        column->addWidget(divider);
        column->addWidget(replacementLabel(t(QStringLiteral("Will be replaced with:"), QStringLiteral("Word vervang met:")),
                                           content, QStringLiteral("previewReplacedHeading")));
        // sync stores the result of this same function as the name of the submission.
        column->addWidget(replacementLabel(evaluationSubmissionName(m_session), content, QStringLiteral("submissionName")));
        const QJsonObject values = EvaluationRemoteApi::assessmentPreviewFields(m_session);
        const QStringList untested = basicSkillsUnassessedFields(m_session);
        for (const ReplacementField &field : kReplacementFields) {
            const QString key = QString::fromLatin1(field.key);
            // A field the assessment does not supply gets no line in this half, while its current
            // value still stands above.
            if (!values.contains(key))
                continue;
            // The untested list is asked before the value: otherwise the 0 sent for a skill that
            // was not assessed would read as a real score.
            const QString value = untested.contains(key)
                                      ? t(QStringLiteral("Not tested (0 with an explanation in Zentaro)"),
                                          QStringLiteral("Nie getoets nie (0 met \u2019n verduideliking in Zentaro)"))
                                      : replacementValueText(values.value(key)).value_or(kDash);
            column->addWidget(replacementLabel(QString::fromUtf8(field.label) + QStringLiteral(": ") + value, content,
                                               QStringLiteral("replacementLine")));
        }
        column->addWidget(replacementLabel(
            t(QStringLiteral("This updates the results and report information in the selected Zentaro report. Links to "
                             "that report will show the new results. Your saved Kestrova assessments remain available. "
                             "This does not create a separate Zentaro report."),
              QStringLiteral("Die resultate en verslaginligting in hierdie Zentaro-verslag sal bygewerk word. Skakels na "
                             "di\u00E9 verslag sal die nuwe resultate wys. Jou gestoorde Kestrova-assesserings bly "
                             "behoue. Dit skep nie \u2019n aparte Zentaro-verslag nie.")),
            content, QStringLiteral("previewClosing")));
    }
    column->addStretch(1);
    // The old content may hold the card whose click is being handled.
    if (QWidget *old = scroll->takeWidget()) {
        // A scroll area deletes its widget at once when another is set, so the old page is taken
        // out first and becomes this function's to dispose of. deleteLater waits for the event
        // loop, after the click handler has returned.
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
    setSeeThroughPage(scroll, content);

    m_cancel->setText(t(QStringLiteral("Cancel \u00B7 keep saved copy"), QStringLiteral("Kanselleer \u00B7 behou gestoorde kopie")));
    m_different->setText(t(QStringLiteral("Choose a different report"), QStringLiteral("Kies \u2019n ander verslag")));
    m_reload->setText(t(QStringLiteral("Reload evaluations"), QStringLiteral("Herlaai evaluasies")));
    m_replace->setText(t(QStringLiteral("Replace this report\u2019s results"),
                         QStringLiteral("Vervang hierdie verslag se resultate")));
    m_different->setVisible(m_preview.has_value());
    m_different->setEnabled(!m_busy && isCurrent);
    // Offered only after an error and under the same account, since load returns without doing
    // anything once current() is false.
    m_reload->setVisible(m_error.has_value() && isCurrent);
    m_reload->setEnabled(!m_busy);
    m_replace->setVisible(m_preview.has_value());
    m_replace->setEnabled(!m_busy && isCurrent);
}

// The dialog deletes itself on closing, so nothing here frees it. context is used only before the
// first await and may be gone by the time the answer arrives. Cancelling gives an empty answer.
QCoro::Task<std::optional<EvaluationReplacement>> chooseEvaluationReplacement(QWidget *context, EvaluationSession session,
                                                                               std::shared_ptr<ZentaroStudentApi> api)
{
    auto *dialog = new EvaluationReplacementDialog(std::move(session), std::move(api), context ? context->window() : nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    SharedResult<std::optional<EvaluationReplacement>> answer;
    // Runs while the dialog still exists, so the choice can be read from it.
    QObject::connect(dialog, &QDialog::finished, dialog, [answer, dialog](int) mutable {
        answer.complete(dialog->replacement());
    });
    // Covers a dialog deleted without being finished, for example along with its parent window;
    // the await would otherwise never end. After a normal close this runs as well, but later, so
    // the answer from finished has to be the one that counts. It must not use the dialog, which is
    // already being destroyed.
    QObject::connect(dialog, &QObject::destroyed, [answer]() mutable {
        answer.complete(std::optional<EvaluationReplacement>());
    });
    // open returns at once instead of running its own event loop, so start can follow and begin
    // loading.
    dialog->open();
    dialog->start();
    co_return co_await answer;
}

#include "moc_evaluation_replacement_dialog.cpp"
