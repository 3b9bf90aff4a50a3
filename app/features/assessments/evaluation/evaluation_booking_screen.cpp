/*
 * Builds the booking form and ties it to its controller. User edits and picks go to the
 * controller, and its signals drive the show methods, so the moment, the notes and the saving
 * state have one owner. Fixed texts are set in retranslate, which also refreshes the parts that
 * depend on state. Picking a date or time is a coroutine that may outlast the screen, so it holds
 * the screen through a QPointer and checks it after the wait. A completed save closes the screen
 * through the Navigator.
 */
#include "features/assessments/evaluation/evaluation_booking_screen.h"

#include "kit/ui/calendar_date_dialog.h"

#include "core/clock.h"
#include "core/error_zone.h"
#include "platform/routing/navigator.h"
#include "features/assessments/evaluation/evaluation_booking_screen_controller.h"
#include "kit/ui/kestrova_copy.h"
#include "kit/ui/kestrova_shell.h"
#include "kit/ui/see_through_page.h"
#include "kit/ui/language_reread.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

namespace {

// A head and shoulders, drawn in the text colour.
class BookingPersonIcon : public QWidget
{
public:
    // The fixed size matches paintEvent, whose coordinates are absolute within a 28 by 28 square.
    explicit BookingPersonIcon(QWidget *parent) : QWidget(parent) { setFixedSize(28, 28); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // The colour is read at each paint, so the icon follows a palette change without keeping a
        // copy.
        painter.setBrush(palette().color(QPalette::WindowText));
        painter.drawEllipse(QRectF(9, 3, 10, 10));
        QPainterPath shoulders;
        shoulders.moveTo(4, 26);
        // Both control points lie at y 16, so the curve rises from 26 to 18.5 at its middle and
        // leaves a gap below the head, which ends at 13.
        shoulders.cubicTo(4, 16, 24, 16, 24, 26);
        shoulders.closeSubpath();
        painter.drawPath(shoulders);
    }
};

} // namespace

// The controller is built from m_parentId and m_franchiseId, not from the parameters, which have
// been moved from by then. The pickers start as the real dialogs.
EvaluationBookingScreen::EvaluationBookingScreen(std::optional<int> parentId, QString franchiseId,
                                                 QString franchiseName, std::optional<QString> playerSlug,
                                                 std::optional<QString> playerName, QWidget *parent)
    : QWidget(parent)
    , m_parentId(std::move(parentId))
    , m_franchiseId(std::move(franchiseId))
    , m_franchiseName(std::move(franchiseName))
    , m_controller(new EvaluationBookingScreenController(m_parentId, m_franchiseId, std::move(playerSlug),
                                                         std::move(playerName), this))
    , m_datePicker(&EvaluationBookingScreen::pickDateWithCalendar)
    , m_timePicker(&EvaluationBookingScreen::pickTimeWithEditor)
{
    setObjectName(QStringLiteral("EvaluationBookingScreen"));

    auto *content = new QWidget();
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    m_localOnly = new QLabel(content);
    m_localOnly->setObjectName(QStringLiteral("bookingLocalOnly"));
    m_localOnly->setWordWrap(true);
    m_localOnly->setTextFormat(Qt::PlainText);
    column->addWidget(m_localOnly);

    // Without a summary there is no card and m_summary stays null, so code that uses it must
    // check. The text is set only here; retranslate does not touch it.
    if (const std::optional<QString> &summary = m_controller->playerSummary()) {
        auto *card = new QFrame(content);
        card->setObjectName(QStringLiteral("bookingPlayerCard"));
        card->setFrameShape(QFrame::StyledPanel);
        auto *row = new QHBoxLayout(card);
        row->setContentsMargins(12, 10, 12, 10);
        row->addWidget(new BookingPersonIcon(card));
        m_summary = new QLabel(*summary, card);
        m_summary->setObjectName(QStringLiteral("bookingPlayerSummary"));
        // The summary is data, so it is shown literally; by default QLabel would guess the format
        // and might render tags in it.
        m_summary->setTextFormat(Qt::PlainText);
        m_summary->setWordWrap(true);
        QFont bold = m_summary->font();
        bold.setBold(true);
        m_summary->setFont(bold);
        row->addWidget(m_summary, 1);
        column->addWidget(card);
    }

    m_dateHeading = new QLabel(content);
    m_dateHeading->setObjectName(QStringLiteral("bookingDateHeading"));
    m_dateHeading->setTextFormat(Qt::PlainText);
    QFont headingFont = m_dateHeading->font();
    headingFont.setBold(true);
    m_dateHeading->setFont(headingFont);
    column->addWidget(m_dateHeading);

    auto *pickers = new QHBoxLayout();
    pickers->setSpacing(12);
    m_dateButton = new QPushButton(content);
    m_dateButton->setObjectName(QStringLiteral("bookingDateButton"));
    m_timeButton = new QPushButton(content);
    m_timeButton->setObjectName(QStringLiteral("bookingTimeButton"));
    pickers->addWidget(m_dateButton, 1);
    pickers->addWidget(m_timeButton, 1);
    column->addLayout(pickers);

    m_notesLabel = new QLabel(content);
    m_notesLabel->setTextFormat(Qt::PlainText);
    column->addWidget(m_notesLabel);
    m_notes = new QPlainTextEdit(content);
    m_notes->setObjectName(QStringLiteral("bookingNotes"));
    // Filled before textChanged is connected below, so restoring the notes does not send them back
    // to the controller.
    m_notes->setPlainText(m_controller->notes());
    m_notesLabel->setBuddy(m_notes);
    const QFontMetrics metrics(m_notes->font());
    // Three lines of text plus the document margin and the frame, each counted at top and bottom.
    // Longer notes scroll inside the field.
    m_notes->setFixedHeight(metrics.lineSpacing() * 3 + 2 * int(m_notes->document()->documentMargin()) + 2 * m_notes->frameWidth());
    column->addWidget(m_notes);

    m_saveButton = new QPushButton(content);
    m_saveButton->setObjectName(QStringLiteral("bookingSaveButton"));
    m_saveButton->setMinimumHeight(40);
    // A layout on the button itself centres the spinner on its face, where showSaving clears the
    // text to make room.
    auto *inside = new QHBoxLayout(m_saveButton);
    inside->setContentsMargins(0, 0, 0, 0);
    m_spinner = new QProgressBar(m_saveButton);
    // An empty range puts the bar in its busy state, as a save has no measurable progress here.
    m_spinner->setRange(0, 0);
    m_spinner->setTextVisible(false);
    m_spinner->setFixedSize(48, 8);
    m_spinner->hide();
    inside->addWidget(m_spinner, 0, Qt::AlignCenter);
    column->addWidget(m_saveButton);
    column->addStretch(1);

    auto *scroll = new QScrollArea();
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    setSeeThroughPage(scroll, content);

    // The title stays empty until retranslate sets it at the end of the constructor.
    m_shell = new KestrovaShell(QString(), m_franchiseName, scroll, {}, this);
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(m_shell);

    connect(m_notes, &QPlainTextEdit::textChanged, m_controller,
            [this] { m_controller->setNotes(m_notes->toPlainText()); });
    // The argument turns into a QPointer at the call, so the running task does not rely on the
    // screen staying alive.
    connect(m_dateButton, &QPushButton::clicked, this, [this] { ErrorZone::launch(pickDate(this), this); });
    connect(m_timeButton, &QPushButton::clicked, this, [this] { ErrorZone::launch(pickTime(this), this); });
    connect(m_saveButton, &QPushButton::clicked, m_controller, &EvaluationBookingScreenController::save);
    connect(m_controller, &EvaluationBookingScreenController::preferredAtChanged, this, &EvaluationBookingScreen::showMoment);
    connect(m_controller, &EvaluationBookingScreenController::savingChanged, this, &EvaluationBookingScreen::showSaving);
    connect(m_controller, &EvaluationBookingScreenController::message, this, &EvaluationBookingScreen::showMessage);
    connect(m_controller, &EvaluationBookingScreenController::saved, this, &EvaluationBookingScreen::closeSaved);

    // Must follow the creation of the shell, labels and buttons, since it writes to them without
    // null checks.
    retranslate();
    LanguageReread::watch(this, [this] { retranslate(); });
}

// The picker and save buttons show state as well as text, so they are redrawn from the
// controller's current values. A language change during a save thus leaves the button disabled and
// the spinner visible.
void EvaluationBookingScreen::retranslate()
{
    const KestrovaCopy copy = KestrovaCopy::of(this);
    m_shell->setTitle(copy.text(QStringLiteral("assessment.draft")));
    m_localOnly->setText(copy.text(QStringLiteral("assessment.localOnly")));
    m_dateHeading->setText(copy.text(QStringLiteral("assessment.date")));
    m_notesLabel->setText(copy.text(QStringLiteral("assessment.notes")));
    m_notes->setAccessibleName(copy.text(QStringLiteral("assessment.notes")));
    showMoment();
    showSaving(m_controller->saving());
}

// Both buttons read one optional moment, so they change from prompt to value together, even if
// only one picker was used. The patterns are purely numeric and do not vary with the language.
void EvaluationBookingScreen::showMoment()
{
    const KestrovaCopy copy = KestrovaCopy::of(this);
    const std::optional<QDateTime> &moment = m_controller->preferredAt();
    m_dateButton->setText(moment ? moment->toString(QStringLiteral("yyyy-MM-dd")) : copy.text(QStringLiteral("assessment.pickDate")));
    m_timeButton->setText(moment ? moment->toString(QStringLiteral("HH:mm")) : copy.text(QStringLiteral("assessment.pickTime")));
}

// The disabled button keeps a second click from asking for another save while one is running. This
// method must be called with false to bring the text back.
void EvaluationBookingScreen::showSaving(bool saving)
{
    m_saveButton->setEnabled(!saving);
    m_saveButton->setText(saving ? QString() : KestrovaCopy::of(this).text(QStringLiteral("assessment.save")));
    m_spinner->setVisible(saving);
}

// The message is dropped when no navigator is found.
void EvaluationBookingScreen::showMessage(const QString &text)
{
    if (Navigator *navigator = Navigator::of(this))
        navigator->showSnackBar(text, std::chrono::seconds(4));
}

void EvaluationBookingScreen::closeSaved()
{
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        return;
    // The text is looked up through this screen, so it comes before the pop, which may end the
    // screen's life.
    navigator->showSnackBar(KestrovaCopy::of(this).text(QStringLiteral("assessment.saved")));
    // Passes true as the result of the screen, marking that a booking was saved.
    navigator->pop(true);
}

// Static, so that no raw this is kept across the wait. The screen must be alive on entry, because
// self is used unchecked until the await.
QCoro::Task<> EvaluationBookingScreen::pickDate(QPointer<EvaluationBookingScreen> self)
{
    const QDate first = EvaluationBookingScreenController::firstPickableDate();
    const QDate last = EvaluationBookingScreenController::lastPickableDate();
    // A local copy keeps the callable, with anything it captured, alive while its task is
    // suspended, even if the screen goes away or the picker is replaced.
    const DatePicker picker = self->m_datePicker;
    // The calendar opens on the first allowed day, even when a date was chosen earlier.
    const std::optional<QDate> picked = co_await picker(self, first, first, last);
    // If the screen is gone, the picker was dismissed or the date is invalid, nothing reaches the
    // controller.
    if (self && picked && picked->isValid())
        self->m_controller->applyPickedDate(*picked);
}

QCoro::Task<> EvaluationBookingScreen::pickTime(QPointer<EvaluationBookingScreen> self)
{
    const TimePicker picker = self->m_timePicker;
    // Starts from the current time, not from a time chosen earlier. Unlike the date, no range is
    // passed.
    const std::optional<QTime> picked = co_await picker(self, Clock::now().time());
    if (self && picked && picked->isValid())
        self->m_controller->applyPickedTime(*picked);
}

QCoro::Task<std::optional<QDate>> EvaluationBookingScreen::pickDateWithCalendar(QWidget *parent, QDate initial, QDate first,
                                                                                 QDate last)
{
    return pickCalendarDate(parent, initial, first, last, QStringLiteral("bookingDateDialog"));
}

QCoro::Task<std::optional<QTime>> EvaluationBookingScreen::pickTimeWithEditor(QWidget *parent, QTime initial)
{
    // The dialog is a child of parent and is deleted with it, possibly during the wait; the
    // QPointer then turns null.
    QPointer<QDialog> dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("bookingTimeDialog"));
    // Seconds are dropped, so accepting the editor unchanged gives a whole minute: 14:37:52 starts
    // as 14:37:00.
    auto *editor = new QTimeEdit(QTime(initial.hour(), initial.minute()), dialog);
    editor->setDisplayFormat(QStringLiteral("HH:mm"));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    auto *layout = new QVBoxLayout(dialog);
    layout->addWidget(editor);
    layout->addWidget(buttons);
    // open() shows the dialog as window modal and returns at once, so the coroutine can suspend;
    // exec() would block in a nested event loop.
    dialog->open();
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    // The editor belongs to the dialog, so this check also guards the read below.
    if (!dialog)
        co_return std::nullopt;
    const QTime picked = editor->time();
    // Runs for both outcomes, so a cancelled dialog does not linger under its parent. Deletion is
    // deferred because this code may be running inside the dialog's own finished signal.
    dialog->deleteLater();
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    co_return picked;
}

#include "moc_evaluation_booking_screen.cpp"
