/*
 * Opens the centre dashboard's pop-ups without blocking and turns each one's ending into the
 * result of an awaited task. Ordinary dialogs go through runDashboardDialog, which yields a result
 * code; roster and timetable panels go through runRosterSheet, which yields the value the panel
 * reported. A window may be gone by the time the caller resumes, so answers are copied into shared
 * storage while it still exists. The parent page is held weakly: apart from the two yes-or-no
 * questions, which are handed on, a method whose parent has gone ends at once without opening
 * anything. No method reads a member after its await.
 */
#include "features/centre/dashboard/views/institution_dashboard_dialogs.h"

#include "core/async.h"
#include "kit/ui/language_reread.h"
#include "kit/ui/overlay_sheet.h"
#include "kit/ui/reduced_motion.h"
#include "kit/shared/dashboard/dashboard_colours.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kCentreBadgePictureSide = 200;
constexpr int kCentreBadgeFadeMs = 180;

// Covers the dashboard's window with a dimmed layer and shows the badge card in its middle; a
// click on the dimmed layer closes it, a click on the card does not.
class EditFranchiseDialog : public QDialog
{
public:
    // The dialog has no layout of its own: the card is a plain child that resizeEvent places by
    // hand. m_card is created in the initialiser list so that it exists before any of the event
    // handlers below can run.
    explicit EditFranchiseDialog(QWidget *parent)
        : QDialog(parent ? parent->window() : nullptr, Qt::FramelessWindowHint | Qt::Dialog), m_card(new QWidget(this))
    {
        setObjectName(QStringLiteral("EditFranchiseDialog"));
        // Lets the window behind show through the half-transparent layer that paintEvent draws.
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_DeleteOnClose);
        setWindowModality(Qt::WindowModal);
        setWindowTitle(QStringLiteral("Centre badge"));

        m_card->setObjectName(QStringLiteral("centreBadgeCard"));
        m_card->setAttribute(Qt::WA_StyledBackground);
        // The selector names the card's object name, so the white rounded background does not
        // spread to the labels and the button inside. Changing the object name means changing it
        // here too.
        m_card->setStyleSheet(QStringLiteral("#centreBadgeCard { background: white; border-radius: 20px; }"));
        auto *title = new QLabel(QStringLiteral("Centre badge"), m_card);
        title->setObjectName(QStringLiteral("dialogTitle"));
        title->setTextFormat(Qt::PlainText);
        QFont titleFont = title->font();
        titleFont.setBold(true);
        titleFont.setPixelSize(20);
        title->setFont(titleFont);
        auto *picture = new QLabel(m_card);
        picture->setObjectName(QStringLiteral("centreBadgePicture"));
        // The fixed size keeps the card's shape even when the picture cannot be loaded and the
        // label stays empty.
        picture->setFixedSize(kCentreBadgePictureSide, kCentreBadgePictureSide);
        picture->setAlignment(Qt::AlignCenter);
        const QPixmap badge(QStringLiteral(":/assets/images/centre_badge.png"));
        // A picture that is not square keeps its proportions and is centred by the label: 400 by
        // 300 becomes 200 by 150.
        if (!badge.isNull())
            picture->setPixmap(badge.scaled(kCentreBadgePictureSide, kCentreBadgePictureSide, Qt::KeepAspectRatio,
                                            Qt::SmoothTransformation));
        auto *close = new QPushButton(QStringLiteral("Close"), m_card);
        close->setObjectName(QStringLiteral("centreBadgeClose"));
        // Push buttons in a QDialog are auto-default unless told otherwise, so without this Enter
        // could press Close.
        close->setAutoDefault(false);
        connect(close, &QPushButton::clicked, this, &QDialog::reject);

        auto *column = new QVBoxLayout(m_card);
        column->setContentsMargins(24, 20, 24, 16);
        column->setSpacing(16);
        column->addWidget(title);
        column->addWidget(picture, 0, Qt::AlignHCenter);
        column->addWidget(close, 0, Qt::AlignRight);
        m_card->adjustSize();

        // The parent is a whole window, and a dialog is placed in screen coordinates, so the
        // window's top left corner is mapped to the screen to cover exactly its area. Without a
        // parent the dialog is just the card with 24 pixels of dimmed layer on each side.
        if (parentWidget())
            setGeometry(QRect(parentWidget()->mapToGlobal(QPoint(0, 0)), parentWidget()->size()));
        else
            resize(m_card->sizeHint() + QSize(48, 48));
    }

    QWidget *card() const { return m_card; }

    // Must be called before the dialog is shown: the opacity drops to zero at once, so the first
    // frame does not flash at full strength. With reduced motion the opacity is left alone and the
    // dialog appears immediately.
    void fadeIn()
    {
        if (ReducedMotion::enabled())
            return;
        setWindowOpacity(0.0);
        // The animation deletes itself when it ends; being a child of the dialog, it also goes
        // with it if the dialog closes in the middle of the fade.
        auto *fade = new QPropertyAnimation(this, "windowOpacity", this);
        fade->setDuration(kCentreBadgeFadeMs);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        // Keeps the card at its preferred size and in the middle whatever the window's size: in a
        // dialog 1000 wide, a card 248 wide starts at x = (1000 - 248) / 2 = 376.
        const QSize size = m_card->sizeHint();
        m_card->setGeometry(QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size));
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // fromRgba keeps the alpha part of the colour; building a QColor straight from the same
        // number would drop it and paint an opaque layer.
        painter.fillRect(rect(), QColor::fromRgba(DashboardColour::dialogScrim));
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        // Presses that the card's labels do not handle travel up to the dialog, so the position
        // has to be tested here. Both the position and the card's geometry are in the dialog's
        // coordinates.
        if (!m_card->geometry().contains(event->position().toPoint()))
            reject();
        else
            QDialog::mousePressEvent(event);
    }

private:
    QWidget *m_card;
};

// Opens `dialog` and completes with its result; a dialog destroyed unanswered counts as rejected.
QCoro::Task<int> runDashboardDialog(QDialog *dialog)
{
    // The handlers hold copies of this result, so they can complete it while the coroutine is
    // suspended.
    SharedResult<int> result;
    QObject::connect(dialog, &QDialog::finished, dialog, [result](int code) mutable { result.complete(code); });
    // Covers a dialog deleted without finishing, for example along with its parent window; without
    // it the caller would wait forever. A dialog that deletes itself on close sends both signals,
    // finished first, so the first completion has to be the one that counts.
    QObject::connect(dialog, &QObject::destroyed, dialog, [result]() mutable { result.complete(int(QDialog::Rejected)); });
    // open() returns at once, so both connections must be in place before it.
    dialog->open();
    co_return co_await result;
}
} // namespace

WidgetInstitutionDashboardDialogs::WidgetInstitutionDashboardDialogs(QWidget *parent) : m_parent(parent) {}

QString WidgetInstitutionDashboardDialogs::language() const
{
    return LanguageReread::languageOf(m_parent);
}

QCoro::Task<> WidgetInstitutionDashboardDialogs::showCentreBadge()
{
    // The page may have been destroyed since this object was made; the weak pointer then reads as
    // null.
    if (!m_parent)
        co_return;
    auto *dialog = new EditFranchiseDialog(m_parent);
    dialog->fadeIn();
    co_await runDashboardDialog(dialog);
}

QCoro::Task<bool> WidgetInstitutionDashboardDialogs::confirm(QString title, QString text, QString cancelLabel,
                                                             QString okLabel)
{
    // Not a coroutine: the caller awaits the very task that askDashboardQuestion returns. m_parent
    // is passed on without a null test here.
    return askDashboardQuestion(m_parent, std::move(title), std::move(text), std::move(cancelLabel),
                                std::move(okLabel));
}

QCoro::Task<bool> WidgetInstitutionDashboardDialogs::confirmDestructive(QString title, QString text,
                                                                        QString cancelLabel, QString okLabel)
{
    // The last argument is the only difference from confirm().
    return askDashboardQuestion(m_parent, std::move(title), std::move(text), std::move(cancelLabel),
                                std::move(okLabel), true);
}

QCoro::Task<std::optional<QDate>> WidgetInstitutionDashboardDialogs::pickDate(QDate initial, QDate first, QDate last)
{
    if (!m_parent)
        co_return std::nullopt;
    auto *dialog = new QDialog(m_parent->window());
    dialog->setObjectName(QStringLiteral("rosterDatePicker"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    auto *calendar = new QCalendarWidget(dialog);
    calendar->setObjectName(QStringLiteral("rosterDateCalendar"));
    calendar->setDateRange(first, last);
    calendar->setSelectedDate(initial);
    calendar->setFirstDayOfWeek(Qt::Monday);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // A double click or Enter on a day accepts the dialog, with no need for the OK button.
    QObject::connect(calendar, &QCalendarWidget::activated, dialog, &QDialog::accept);
    auto *column = new QVBoxLayout(dialog);
    column->addWidget(calendar);
    column->addWidget(buttons);
    // Read before the dialog closes and deletes itself.
    auto picked = std::make_shared<QDate>(initial);
    // Each change replaces the starting value, so OK without any change returns `initial`.
    QObject::connect(calendar, &QCalendarWidget::selectionChanged, dialog,
                     [picked, calendar] { *picked = calendar->selectedDate(); });
    const int code = co_await runDashboardDialog(dialog);
    // An invalid `initial` that is accepted without choosing a day also counts as no answer.
    if (code != QDialog::Accepted || !picked->isValid())
        co_return std::nullopt;
    co_return *picked;
}

namespace {
// Shows `panel` as a bottom sheet and, once the sheet has closed, completes with what `answer`
// connects it to report, or none when it was dismissed unanswered.
template<typename T, typename Panel, typename Connect>
QCoro::Task<std::optional<T>> runRosterSheet(QWidget *parent, Panel *panel, QString title, Connect answer)
{
    // Two pieces of state: `answered` keeps the value and stays empty until the panel reports,
    // while `result` wakes the caller only when the sheet has gone.
    SharedResult<std::optional<T>> result;
    auto answered = std::make_shared<std::optional<T>>();
    OverlaySheet *sheet = OverlaySheet::showBottomSheet(parent, panel, title);
    // A weak pointer, since the panel could still report after the sheet has been destroyed.
    QPointer<OverlaySheet> held(sheet);
    // `answer` receives a callback to connect to the panel's signals. The value is stored before
    // dismiss() is called because the dismissed handler reads it; the other way round, an answer
    // could be taken for a dismissal.
    answer(panel, [answered, held](T value) {
        *answered = std::move(value);
        if (held)
            held->dismiss();
    });
    QObject::connect(sheet, &OverlaySheet::dismissed, sheet, [result, answered]() mutable { result.complete(*answered); });
    // The fallback for a sheet destroyed without being dismissed. It still delivers a value that
    // was already stored, and otherwise none.
    QObject::connect(sheet, &QObject::destroyed, [result, answered]() mutable { result.complete(*answered); });
    co_return co_await result;
}
} // namespace

QCoro::Task<std::optional<QStringList>> WidgetInstitutionDashboardDialogs::addStudentsToSlot(
    QString title, int remaining, QList<RosterSlotCandidate> candidates, std::function<bool(const QString &)> bookedElsewhere)
{
    if (!m_parent)
        co_return std::nullopt;
    auto *dialog = new RosterAddToSlotDialog(title, remaining, std::move(candidates), m_parent->window());
    // Set before the dialog opens, as the list asks it when it is drawn.
    dialog->setBookedElsewhere(std::move(bookedElsewhere));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    auto chosen = std::make_shared<QStringList>();
    // QDialog emits accepted before finished, so the ids are copied before the await below can
    // resume, while the dialog still exists.
    QObject::connect(dialog, &QDialog::accepted, dialog, [dialog, chosen] { *chosen = dialog->chosenIds(); });
    const int code = co_await runDashboardDialog(dialog);
    if (code != QDialog::Accepted)
        co_return std::nullopt;
    // An accepted dialog with nothing chosen gives an empty list, which callers can tell from the
    // none of a cancelled one.
    co_return *chosen;
}

QCoro::Task<std::optional<RosterSlotSessionChoice>> WidgetInstitutionDashboardDialogs::chooseSlotSession(
    RosterSlotSessionRequest request)
{
    if (!m_parent)
        co_return std::nullopt;
    // `request` is copied rather than moved, because the title below is read from it as well.
    auto *panel = new RosterSlotSessionPanel(request);
    co_return co_await runRosterSheet<RosterSlotSessionChoice>(
        m_parent, panel, RosterSlotSessionPanel::title(request), [](RosterSlotSessionPanel *from, auto done) {
            QObject::connect(from, &RosterSlotSessionPanel::chosen, from,
                             [done](const QString &slug) { done(RosterSlotSessionChoice{slug, false}); });
            // The flag marks a new session, not the empty slug: an empty slug with false means
            // clearing the slot's session.
            QObject::connect(from, &RosterSlotSessionPanel::createRequested, from,
                             [done] { done(RosterSlotSessionChoice{QString(), true}); });
        });
}

QCoro::Task<std::optional<RosterSpaceLinkChoice>> WidgetInstitutionDashboardDialogs::chooseTeachingSpace(
    RosterSpaceLinkRequest request)
{
    if (!m_parent)
        co_return std::nullopt;
    auto *panel = new RosterSpaceLinkPanel(request);
    co_return co_await runRosterSheet<RosterSpaceLinkChoice>(
        m_parent, panel, RosterSpaceLinkPanel::title(), [](RosterSpaceLinkPanel *from, auto done) {
            QObject::connect(from, &RosterSpaceLinkPanel::chosen, from,
                             [done](int index) { done(RosterSpaceLinkChoice{index, false}); });
            // As with sessions, the flag decides; -1 only fills the index. Choosing index 2 gives
            // {2, false}, asking for a new space gives {-1, true}.
            QObject::connect(from, &RosterSpaceLinkPanel::createRequested, from,
                             [done] { done(RosterSpaceLinkChoice{-1, true}); });
        });
}

QCoro::Task<std::optional<RosterTimeValues>> WidgetInstitutionDashboardDialogs::editRosterTime(RosterTimeRequest request)
{
    if (!m_parent)
        co_return std::nullopt;
    auto *panel = new RosterTimePanel(request);
    co_return co_await runRosterSheet<RosterTimeValues>(m_parent, panel, RosterTimePanel::title(),
                                                        [](RosterTimePanel *from, auto done) {
                                                            // The signal already carries the values, so the
                                                            // callback is connected directly with no lambda to
                                                            // build the answer.
                                                            QObject::connect(from, &RosterTimePanel::saved, from, done);
                                                        });
}

QCoro::Task<std::optional<TimetableSpecialSession>> WidgetInstitutionDashboardDialogs::editSpecialSession(
    std::optional<TimetableSpecialSession> initial, std::optional<QString> suggestedStart, QString rosterStart)
{
    if (!m_parent)
        co_return std::nullopt;
    // The arguments are moved into the editor and must not be read again below.
    auto *dialog = new SpecialSessionEditor(std::move(initial), std::move(suggestedStart), std::move(rosterStart),
                                            m_parent->window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    auto made = std::make_shared<std::optional<TimetableSpecialSession>>();
    // Reads the session while the editor is alive; `made` is empty until then and is only returned
    // after an accepted close.
    QObject::connect(dialog, &QDialog::accepted, dialog, [dialog, made] { *made = dialog->session(); });
    const int code = co_await runDashboardDialog(dialog);
    if (code != QDialog::Accepted)
        co_return std::nullopt;
    co_return *made;
}

QCoro::Task<std::optional<ClassSessionForm>> WidgetInstitutionDashboardDialogs::editClassSession(ClassSessionForm form)
{
    if (!m_parent)
        co_return std::nullopt;
    auto *sheet = new ClassSessionSheet(std::move(form));
    // The form has been moved into the sheet, so the title has to come from the sheet. The
    // submitted form is returned only after the sheet has gone, not at the press of its button.
    co_return co_await runRosterSheet<ClassSessionForm>(m_parent, sheet, sheet->title(),
                                                        [](ClassSessionSheet *from, auto done) {
                                                            QObject::connect(from, &ClassSessionSheet::submitted, from, done);
                                                        });
}

QCoro::Task<std::optional<TeachingSpaceForm>> WidgetInstitutionDashboardDialogs::editTeachingSpace(TeachingSpaceForm form)
{
    if (!m_parent)
        co_return std::nullopt;
    auto *sheet = new TeachingSpaceSheet(std::move(form));
    // Follows the same path as editClassSession: a submitted form is stored, the sheet is
    // dismissed, and only then does the caller resume; dismissing it without submitting gives
    // none.
    co_return co_await runRosterSheet<TeachingSpaceForm>(m_parent, sheet, sheet->title(),
                                                         [](TeachingSpaceSheet *from, auto done) {
                                                             QObject::connect(from, &TeachingSpaceSheet::submitted, from, done);
                                                         });
}
