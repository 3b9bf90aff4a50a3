/*
 * Presents a finished round and waits for the learner to pick one of at most two ways on. The
 * constructor decides the action keys, gives each an empty slot in the result panel and lets
 * drawActions() fill the slots with buttons. m_keys, m_slots and m_actions therefore share one
 * index, and m_focused points into them. Clicks and keys both end in closeWith(), which stores the
 * choice and closes the dialog, and run() passes that choice to the awaiting caller.
 */
#include "features/lessons/player/comprehension_completion_dialog.h"

#include "kit/shared/lesson/lesson_look.h"
#include "features/lessons/player/presentation/lesson_result_action.h"
#include "features/lessons/player/presentation/lesson_result_panel.h"
#include "features/lessons/player/presentation/lesson_scaffold.h"
#include "kit/ui/see_through_page.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A kind other than "forward" or "refresh" gets the tick.
QIcon completionIcon(const QString &kind)
{
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 4.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (kind == QLatin1String("forward")) {
        p.drawLine(QPointF(10, 24), QPointF(38, 24));
        p.drawPolyline(QPolygonF{QPointF(26, 11), QPointF(39, 24), QPointF(26, 37)});
    } else if (kind == QLatin1String("refresh")) {
        // QPainter counts angles in sixteenths of a degree, counter-clockwise from three o'clock.
        // The arc starts at 60 degrees and sweeps 290, leaving a 70 degree gap at the upper right
        // for the arrowhead.
        p.drawArc(QRectF(10, 10, 28, 28), 60 * 16, 290 * 16);
        p.drawPolyline(QPolygonF{QPointF(30, 6), QPointF(33, 13), QPointF(26, 16)});
    } else {
        p.drawPolyline(QPolygonF{QPointF(10, 25), QPointF(20, 35), QPointF(38, 13)});
    }
    p.end();
    return QIcon(pixmap);
}

} // namespace

ComprehensionCompletionDialog::ComprehensionCompletionDialog(Options options, QWidget *parent)
    : QDialog(parent)
    , m_options(std::move(options))
{
    setModal(true);
    // The dialog itself takes the keyboard focus, while the action buttons, the review toggle and
    // its list refuse it, so arrows, digits and Enter arrive in keyPressEvent().
    setFocusPolicy(Qt::StrongFocus);
    const bool af = m_options.afrikaans;
    // "Back" is always added, last, and starts focused. A first round with mistakes gives redo and
    // back with m_focused 1; a practice round, or one without mistakes, gives back alone with
    // m_focused 0.
    if (!m_options.practiceRound && m_options.hasWrongAnswers)
        m_keys << kRedo;
    m_keys << kBack;
    m_focused = static_cast<int>(m_keys.indexOf(kBack));
    setWindowTitle(af ? QStringLiteral("Begripstoets") : QStringLiteral("Comprehension"));

    LessonResultPanel::Inputs inputs;
    inputs.eyebrow = m_options.practiceRound
                         ? (af ? QStringLiteral("Begripstoets • Oefenronde") : QStringLiteral("Comprehension • Practice round"))
                         : (af ? QStringLiteral("Begripstoets") : QStringLiteral("Comprehension"));
    inputs.correct = m_options.correct;
    inputs.total = m_options.total;
    inputs.rewardFeedback = m_options.feedback;
    inputs.afrikaans = af;
    // The panel receives these holders once; later redraws swap only the button inside, so the
    // panel needn't be rebuilt when the focus moves.
    for (int i = 0; i < m_keys.size(); ++i) {
        auto *slot = new QWidget;
        auto *column = new QVBoxLayout(slot);
        column->setContentsMargins(0, 0, 0, 0);
        m_slots << slot;
        inputs.actions << slot;
    }

    if (!m_options.review.isEmpty()) {
        auto *details = new QWidget;
        auto *column = new QVBoxLayout(details);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(6);
        m_reviewToggle = new QToolButton(details);
        m_reviewToggle->setText(af ? QStringLiteral("Hersien jou antwoorde") : QStringLiteral("Review your answers"));
        m_reviewToggle->setCheckable(true);
        m_reviewToggle->setChecked(false);
        m_reviewToggle->setArrowType(Qt::RightArrow);
        m_reviewToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        m_reviewToggle->setFocusPolicy(Qt::NoFocus);
        m_reviewToggle->setStyleSheet(QStringLiteral("QToolButton { color: white; border: none; font-weight: bold; }"));
        column->addWidget(m_reviewToggle);

        m_reviewList = new QScrollArea(details);
        m_reviewList->setWidgetResizable(true);
        m_reviewList->setFrameShape(QFrame::NoFrame);
        m_reviewList->setMaximumHeight(220);
        m_reviewList->setFocusPolicy(Qt::NoFocus);
        auto *entries = new QWidget;
        auto *rows = new QVBoxLayout(entries);
        rows->setContentsMargins(8, 8, 8, 8);
        rows->setSpacing(10);
        for (const ComprehensionReviewEntry &entry : m_options.review) {
            const QColor tone = entry.correct ? QColor::fromRgba(LessonColour::answerRight)
                                              : QColor::fromRgba(LessonColour::answerWrong);
            auto *heading = new QLabel(entries);
            // Plain text keeps characters such as "<" in a question or answer from being read as
            // markup.
            heading->setTextFormat(Qt::PlainText);
            heading->setWordWrap(true);
            heading->setText(entry.heading);
            heading->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(tone.name()));
            auto *body = new QLabel(entries);
            body->setTextFormat(Qt::PlainText);
            body->setWordWrap(true);
            body->setText(entry.body);
            body->setStyleSheet(QStringLiteral("color: %1;").arg(tone.name()));
            rows->addWidget(heading);
            rows->addWidget(body);
        }
        rows->addStretch(1);
        setSeeThroughPage(m_reviewList, entries);
        m_reviewList->setVisible(false);
        column->addWidget(m_reviewList);
        connect(m_reviewToggle, &QToolButton::toggled, this, [this](bool open) {
            m_reviewToggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
            m_reviewList->setVisible(open);
        });
        inputs.details = details;
    }

    m_panel = new LessonResultPanel(std::move(inputs));
    auto *viewport = new LessonViewport(m_panel, LessonViewport::kPanelWidth, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(viewport);
    resize(560, 760);
    drawActions();
}

QString ComprehensionCompletionDialog::label(const QString &key) const
{
    const bool af = m_options.afrikaans;
    if (key == kRedo)
        return af ? QStringLiteral("Oefen verkeerde antwoorde") : QStringLiteral("Practise wrong answers");
    return af ? QStringLiteral("Terug na les") : QStringLiteral("Back to lesson");
}

void ComprehensionCompletionDialog::drawActions()
{
    // The focused action is drawn as the primary one; the buttons are made again for the new look.
    for (LessonResultAction *action : std::as_const(m_actions))
        action->deleteLater();
    // The old buttons live on until the event loop deletes them, so the list is emptied now to
    // hold only current ones.
    m_actions.clear();
    for (int i = 0; i < m_keys.size(); ++i) {
        const QString key = m_keys[i];
        const bool focused = i == m_focused;
        // With redo focused, redo shows the arrow and back the tick; with back focused, back shows
        // the arrow and redo the refresh sign.
        const QIcon icon = focused ? completionIcon(QStringLiteral("forward"))
                                   : completionIcon(key == kRedo ? QStringLiteral("refresh") : QStringLiteral("check"));
        // The guarded pointer lets an action that runs after the dialog is gone do nothing.
        QPointer<ComprehensionCompletionDialog> self(this);
        auto *action = new LessonResultAction(label(key), icon, [self, key]() -> QCoro::Task<> {
            if (self)
                self->closeWith(key);
            co_return;
        }, !focused, m_slots[i]);
        action->setFocusPolicy(Qt::NoFocus);
        action->setObjectName(key);
        m_slots[i]->layout()->addWidget(action);
        m_actions << action;
    }
}

void ComprehensionCompletionDialog::moveFocus(int step)
{
    const int count = static_cast<int>(m_keys.size());
    // Adding count before the second remainder handles C++'s negative remainders: from 0 with step
    // -1 and two actions, -1 becomes 1, the last action. With one action the index stays 0. The
    // count is never zero, since "back" is always present.
    m_focused = ((m_focused + step) % count + count) % count;
    drawActions();
}

void ComprehensionCompletionDialog::closeWith(const QString &key)
{
    // The first choice wins; a second click or key press during closing changes nothing. m_chosen
    // has to be set before done(), whose finished signal makes run() read it.
    if (m_chosen)
        return;
    m_chosen = key;
    done(QDialog::Accepted);
}

// QDialog routes Escape and close requests through reject(), so the empty body blocks both.
// closeWith() gets past it by calling done() directly.
void ComprehensionCompletionDialog::reject()
{
    // Only the actions close it: neither Escape nor the window's close button leaves a round's result
    // without a choice.
}

// Tab has to be caught here because QWidget's own event handling uses it for focus changes before
// keyPressEvent() would see it. Shift+Tab arrives as Backtab and steps backwards.
bool ComprehensionCompletionDialog::event(QEvent *event)
{
    // Tab moves between the actions instead of through the widgets.
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            moveFocus(key->key() == Qt::Key_Tab ? 1 : -1);
            return true;
        }
    }
    return QDialog::event(event);
}

void ComprehensionCompletionDialog::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        moveFocus(-1);
        return;
    case Qt::Key_Right:
    case Qt::Key_Down:
        moveFocus(1);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        closeWith(m_keys[m_focused]);
        return;
    case Qt::Key_1:
        // The digits keep their meaning whatever the number of actions: 1 is redo and does nothing
        // when redo isn't offered, while 2 is back even when it stands alone.
        if (m_keys.size() == 2)
            closeWith(m_keys.first());
        return;
    case Qt::Key_2:
        closeWith(m_keys.last());
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void ComprehensionCompletionDialog::takeFocus()
{
    // A delayed call can arrive after the dialog was closed, when it must not pull the focus back.
    if (isVisible()) {
        activateWindow();
        setFocus(Qt::OtherFocusReason);
    }
}

void ComprehensionCompletionDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A dialog can be shown more than once; only the first show schedules the focus calls. Passing
    // this as the timers' context drops pending calls if the dialog is destroyed.
    if (m_focusScheduled)
        return;
    m_focusScheduled = true;
    // After the first frame, and again when the window system has settled.
    for (int delay : {0, 60, 160})
        QTimer::singleShot(delay, this, [this] { takeFocus(); });
}

QCoro::Task<std::optional<QString>> ComprehensionCompletionDialog::ask(QWidget *parent, Options options)
{
    return run(new ComprehensionCompletionDialog(std::move(options), parent));
}

QCoro::Task<std::optional<QString>> ComprehensionCompletionDialog::run(ComprehensionCompletionDialog *created)
{
    QPointer<ComprehensionCompletionDialog> dialog = created;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    SharedResult<std::optional<QString>> closed;
    // finished delivers the choice before the delete-on-close destruction fires the handler below,
    // so that later empty completion must not replace it.
    QObject::connect(dialog, &QDialog::finished, dialog, [closed, dialog]() mutable {
        closed.complete(dialog ? dialog->chosen() : std::nullopt);
    });
    // A parent that goes first takes the dialog with it: the wait ends with no choice.
    QObject::connect(dialog, &QObject::destroyed, [closed]() mutable { closed.complete(std::nullopt); });
    dialog->open();
    co_return co_await closed;
}

#include "moc_comprehension_completion_dialog.cpp"
