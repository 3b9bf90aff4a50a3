/*
 * Builds a two-step dialog in which one set of input widgets feeds an edit face, a read-only
 * preview and, on confirmation, a JSON create command. The constructor lays out both faces, wires
 * the signals and then selects the first game, which fills the level list and runs the first
 * refresh. Refreshing keeps the buttons and the due-date text in step with the title and the
 * chosen day. Confirming stores the command before the dialog closes, so whoever waits for the
 * dialog to finish can read it; closing from either face leaves it unset.
 */
#include "features/family/learning_plan/learning_assignment_form.h"

#include "features/arcade/hub/platform/data/developmental_catalogue.h"
#include "core/clock.h"
#include "core/error_zone.h"
#include "features/family/learning_plan/learning_assignment_controller.h"
#include "kit/family/family_copy.h"
#include "features/family/client/session_scoped_content.h"
#include "kit/zori/zori_icons.h"
#include "kit/ui/calendar_date_dialog.h"
#include "kit/ui/plain_label.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QUuid>
#include <QVBoxLayout>

// Walks the catalogue on each call. The form's game list, its preview line and the panel's cards
// all go through here, so a game reads the same in each place.
QString assignmentGameTitle(const QString &gameId)
{
    for (const DevelopmentalActivity &activity : DevelopmentalCatalogue::activities()) {
        if (activity.game.id == gameId)
            return activity.game.title;
    }
    return gameId;
}

// An empty picker is replaced by the calendar dialog. refresh() must not run before both faces are
// built, because it writes to buttons on each of them.
LearningAssignmentForm::LearningAssignmentForm(QList<QJsonObject> activities, int revision, QWidget *parent, DatePicker picker)
    : QDialog(parent), m_activities(std::move(activities)),
      m_picker(picker ? std::move(picker)
                      : DatePicker([](QWidget *owner, QDate initial, QDate first, QDate last) {
                            return pickCalendarDate(owner, initial, first, last, QStringLiteral("assignmentDueDialog"));
                        })),
      m_requestId(QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    setObjectName(QStringLiteral("LearningAssignmentForm"));
    setWindowModality(Qt::WindowModal);
    const FamilyCopy copy = FamilyCopy::of(parent ? parent : this);
    // Captures the copy by value because the handler of the Edit button keeps this lambda and
    // calls it long after the constructor's locals are gone.
    const auto tr = [copy](const char *english) { return copy.text(QString::fromUtf8(english)); };
    setWindowTitle(tr("Assign practice"));

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    m_heading = plainLabel(tr("Assign practice"), content, QStringLiteral("assignmentFormHeading"));
    QFont headingFont = m_heading->font();
    headingFont.setBold(true);
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.3);
    m_heading->setFont(headingFont);
    column->addWidget(m_heading);
    m_faces = new QStackedWidget(content);
    column->addWidget(m_faces);

    // Edit face.
    auto *edit = new QWidget(m_faces);
    auto *editColumn = new QVBoxLayout(edit);
    auto *fields = new QFormLayout;
    m_title = new QLineEdit(edit);
    m_title->setObjectName(QStringLiteral("assignmentTitle"));
    m_title->setMaxLength(kTitleLimit);
    m_title->setPlaceholderText(tr("Assignment title"));
    fields->addRow(tr("Assignment title"), m_title);
    m_game = new QComboBox(edit);
    m_game->setObjectName(QStringLiteral("assignmentGame"));
    // Row n of the game list stands for entry n of m_activities, and chooseGame() uses the row as
    // an index. Sorting or filtering this list alone would make the form send another game than
    // the one shown.
    for (const QJsonObject &activity : std::as_const(m_activities))
        m_game->addItem(assignmentGameTitle(activity.value(QStringLiteral("gameId")).toString()));
    fields->addRow(tr("Game"), m_game);
    m_level = new QComboBox(edit);
    m_level->setObjectName(QStringLiteral("assignmentLevel"));
    fields->addRow(tr("Level"), m_level);
    m_language = new QComboBox(edit);
    m_language->setObjectName(QStringLiteral("assignmentLanguage"));
    // The second argument is the language code that body() sends; the first is just the visible
    // name, which is not translated.
    m_language->addItem(QStringLiteral("English"), QStringLiteral("en"));
    m_language->addItem(QStringLiteral("Afrikaans"), QStringLiteral("af"));
    fields->addRow(tr("Language"), m_language);
    m_rounds = new QComboBox(edit);
    m_rounds->setObjectName(QStringLiteral("assignmentRounds"));
    for (int rounds = 1; rounds <= kMostRounds; ++rounds)
        m_rounds->addItem(QString::number(rounds), rounds);
    fields->addRow(tr("Completed rounds"), m_rounds);
    m_message = new QPlainTextEdit(edit);
    m_message->setObjectName(QStringLiteral("assignmentMessage"));
    m_message->setTabChangesFocus(true);
    // Room for three lines of text, the frame at top and bottom and 8 extra pixels: with a line
    // spacing of 16 and a frame of 1 that is 48 + 2 + 8 = 58.
    m_message->setFixedHeight(m_message->fontMetrics().lineSpacing() * 3 + 2 * m_message->frameWidth() + 8);
    fields->addRow(tr("Message (optional)"), m_message);
    editColumn->addLayout(fields);
    m_dueButton = new QPushButton(zoriIcon(QStringLiteral("calendar")), QString(), edit);
    m_dueButton->setObjectName(QStringLiteral("assignmentDue"));
    m_dueButton->setFlat(true);
    m_removeDue = new QPushButton(tr("Remove due date"), edit);
    m_removeDue->setObjectName(QStringLiteral("assignmentRemoveDue"));
    m_removeDue->setFlat(true);
    auto *dueRow = new QHBoxLayout;
    dueRow->addWidget(m_dueButton);
    dueRow->addWidget(m_removeDue);
    dueRow->addStretch(1);
    editColumn->addLayout(dueRow);
    auto *editActions = new QHBoxLayout;
    editActions->addStretch(1);
    auto *close = new QPushButton(tr("Close"), edit);
    close->setObjectName(QStringLiteral("assignmentClose"));
    m_preview = new QPushButton(tr("Preview"), edit);
    m_preview->setObjectName(QStringLiteral("assignmentPreview"));
    m_preview->setDefault(true);
    editActions->addWidget(close);
    editActions->addWidget(m_preview);
    editColumn->addLayout(editActions);
    // The edit face must be added first: previewing(), showPreview() and the Edit button address
    // the faces by index, 0 for edit and 1 for preview.
    m_faces->addWidget(edit);

    // Preview face.
    auto *preview = new QWidget(m_faces);
    auto *previewColumn = new QVBoxLayout(preview);
    // Object names count from 1 but the list from 0, so "assignmentPreviewLine4" is
    // m_previewLines[3], the message. showPreview() fills the six slots in a fixed order: title,
    // game, rounds, message, due time, note on what counts.
    for (int line = 1; line <= 6; ++line) {
        QLabel *label = plainLabel(QString(), preview, QStringLiteral("assignmentPreviewLine%1").arg(line));
        previewColumn->addWidget(label);
        m_previewLines.append(label);
    }
    auto *previewActions = new QHBoxLayout;
    previewActions->addStretch(1);
    auto *previewClose = new QPushButton(tr("Close"), preview);
    previewClose->setObjectName(QStringLiteral("assignmentPreviewClose"));
    auto *back = new QPushButton(tr("Edit"), preview);
    back->setObjectName(QStringLiteral("assignmentEdit"));
    m_confirm = new QPushButton(tr("Assign practice"), preview);
    m_confirm->setObjectName(QStringLiteral("assignmentConfirm"));
    previewActions->addWidget(previewClose);
    previewActions->addWidget(back);
    previewActions->addWidget(m_confirm);
    previewColumn->addLayout(previewActions);
    m_faces->addWidget(preview);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new SessionScopedContent(revision, content, this));

    // Connected after the lists are filled, so adding the first game does not call chooseGame() on
    // a half-built form. The call at the end of the constructor does that first selection instead.
    connect(m_title, &QLineEdit::textChanged, this, &LearningAssignmentForm::refresh);
    connect(m_game, &QComboBox::currentIndexChanged, this, &LearningAssignmentForm::chooseGame);
    connect(m_message, &QPlainTextEdit::textChanged, this, [this] {
        // The field takes no character past the limit.
        const QString text = m_message->toPlainText();
        if (text.size() > kMessageLimit) {
            // Without the blocker, setPlainText() would emit textChanged and enter this handler
            // again. Pasting 450 characters keeps the first 400; the cursor is then moved to the
            // end because replacing the text puts it back at the start.
            const QSignalBlocker blocker(m_message);
            m_message->setPlainText(text.left(kMessageLimit));
            m_message->moveCursor(QTextCursor::End);
        }
    });
    connect(m_dueButton, &QPushButton::clicked, this, [this] { ErrorZone::launch(pickDue(), this); });
    connect(m_removeDue, &QPushButton::clicked, this, [this] {
        m_due.reset();
        refresh();
    });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(previewClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_preview, &QPushButton::clicked, this, &LearningAssignmentForm::showPreview);
    connect(back, &QPushButton::clicked, this, [this, tr] {
        m_faces->setCurrentIndex(0);
        m_heading->setText(tr("Assign practice"));
        setWindowTitle(m_heading->text());
        refresh();
    });
    connect(m_confirm, &QPushButton::clicked, this, [this] {
        if (m_title->text().trimmed().isEmpty())
            return;
        // Must be stored before accept(): that emits finished, and the panel waiting on this
        // signal reads command() next. A dialog closed in another way leaves it empty, which the
        // panel takes as no assignment.
        m_command = body();
        accept();
    });
    chooseGame(0);
}

bool LearningAssignmentForm::previewing() const
{
    return m_faces->currentIndex() == 1;
}

void LearningAssignmentForm::chooseGame(int index)
{
    // A combo box reports -1 when nothing is selected; the clamp turns that into the first
    // activity.
    m_activity = std::clamp(index, 0, int(m_activities.size()) - 1);
    // The levels belong to the chosen game, so the earlier choice is dropped. The first level
    // added to the emptied box becomes the current one, and its integer data is what body() sends
    // as "difficulty".
    m_level->clear();
    if (m_activity >= 0)
        for (const QJsonValue &level : m_activities.at(m_activity).value(QStringLiteral("levels")).toArray())
            m_level->addItem(QString::number(level.toInt()), level.toInt());
    refresh();
}

void LearningAssignmentForm::refresh()
{
    const FamilyCopy copy = FamilyCopy::of(this);
    // A title of spaces counts as missing, in line with body(), which trims it. Both buttons
    // follow the same test, so neither face can go on without a title.
    const bool titled = !m_title->text().trimmed().isEmpty();
    m_preview->setEnabled(titled);
    m_confirm->setEnabled(titled);
    m_dueButton->setText(m_due ? copy.text(QStringLiteral("Due")) + QLatin1Char(' ') + m_due->date().toString(QStringLiteral("yyyy-MM-dd"))
                               : copy.text(QStringLiteral("Add due date (optional)")));
    m_removeDue->setVisible(m_due.has_value());
}

QString LearningAssignmentForm::gameLine() const
{
    const FamilyCopy copy = FamilyCopy::of(this);
    // value() gives an empty object for an index outside the list, so this line and body() need no
    // range check of their own.
    const QJsonObject activity = m_activities.value(m_activity);
    return assignmentGameTitle(activity.value(QStringLiteral("gameId")).toString()) + QStringLiteral(" · ")
           + copy.text(QStringLiteral("Level")) + QLatin1Char(' ') + QString::number(m_level->currentData().toInt())
           + QStringLiteral(" · ") + (m_language->currentData().toString() == QLatin1String("af") ? QStringLiteral("Afrikaans")
                                                                                                 : QStringLiteral("English"));
}

// Copies the current field values into the labels; they do not follow later edits, but the fields
// can only be reached again through the Edit button, and the next preview copies them anew. Empty
// message and due lines are hidden so they leave no gap.
void LearningAssignmentForm::showPreview()
{
    if (m_title->text().trimmed().isEmpty())
        return;
    const FamilyCopy copy = FamilyCopy::of(this);
    m_previewLines[0]->setText(m_title->text());
    m_previewLines[1]->setText(gameLine());
    m_previewLines[2]->setText(QString::number(m_rounds->currentData().toInt()) + QLatin1Char(' ') + copy.text(QStringLiteral("rounds")));
    m_previewLines[3]->setText(m_message->toPlainText());
    m_previewLines[3]->setVisible(!m_message->toPlainText().isEmpty());
    m_previewLines[4]->setText(m_due ? copy.text(QStringLiteral("Due")) + QLatin1Char(' ')
                                           + m_due->toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))
                                     : QString());
    m_previewLines[4]->setVisible(m_due.has_value());
    m_previewLines[5]->setText(
        copy.text(QStringLiteral("Only matching completed practice after assignment counts. Normal game rewards stay unchanged.")));
    m_faces->setCurrentIndex(1);
    m_heading->setText(copy.text(QStringLiteral("Preview assignment")));
    setWindowTitle(m_heading->text());
    refresh();
}

QCoro::Task<> LearningAssignmentForm::pickDue()
{
    // The form can be destroyed while the picker is open, so no member may be touched after the
    // await before this pointer is tested. A picker closed without a day keeps the earlier due
    // date.
    const QPointer<LearningAssignmentForm> self(this);
    const QDate today = Clock::now().toLocalTime().date();
    const QDate initial = m_due ? m_due->date() : today;
    const std::optional<QDate> day = co_await m_picker(this, initial, today, today.addYears(1));
    if (!self || !day)
        co_return;
    // The assignment is due in the last minute of the chosen day in local time. At UTC+2, 23:59 is
    // sent by body() as 21:59:00.000Z, and the panel's card turns it back into 23:59:00.
    m_due = QDateTime(*day, QTime(23, 59));
    refresh();
}

// Reads the widgets afresh on each call but takes the stored request id, so two calls on one form
// name the same request. Without a due day "dueAt" is sent as an explicit null rather than left
// out.
QJsonObject LearningAssignmentForm::body() const
{
    const QJsonObject activity = m_activities.value(m_activity);
    return QJsonObject{
        {QStringLiteral("version"), LearningAssignmentController::kVersion},
        {QStringLiteral("kind"), QStringLiteral("create")},
        {QStringLiteral("requestId"), m_requestId},
        {QStringLiteral("title"), m_title->text().trimmed()},
        {QStringLiteral("message"), m_message->toPlainText().trimmed().left(kMessageLimit)},
        {QStringLiteral("gameId"), activity.value(QStringLiteral("gameId"))},
        {QStringLiteral("difficulty"), m_level->currentData().toInt()},
        {QStringLiteral("language"), m_language->currentData().toString()},
        {QStringLiteral("targetRounds"), m_rounds->currentData().toInt()},
        {QStringLiteral("dueAt"), m_due ? QJsonValue(m_due->toUTC().toString(Qt::ISODateWithMs)) : QJsonValue(QJsonValue::Null)},
    };
}
