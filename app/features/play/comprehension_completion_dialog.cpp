/*
 * Builds a result panel from the given inputs and lets the user leave it by mouse or keyboard. The
 * selected action is an index kept by the dialog, not Qt widget focus: the child controls refuse
 * focus, so key presses arrive at the dialog itself. Each action owns a two-page stack, and moving
 * the selection just flips pages. Clicks and keys both end in closeWith(), which records the
 * chosen key before finishing the dialog.
 */
#include "features/play/comprehension_completion_dialog.h"

#include "features/play/presentation/lesson_fonts.h"
#include "features/play/presentation/lesson_icons.h"
#include "features/play/presentation/lesson_look.h"
#include "features/play/presentation/lesson_result_action.h"
#include "features/play/presentation/lesson_result_panel.h"
#include "features/play/presentation/lesson_scaffold.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The heading and body of a review entry share one of these tones.
const QColor kComprehensionReviewCorrect(0x3D, 0xD6, 0x9B);
const QColor kComprehensionReviewWrong(0xFF, 0x9F, 0x43);

} // namespace

ComprehensionCompletionDialog::ComprehensionCompletionDialog(Inputs inputs, QWidget *parent)
    : QDialog(parent), m_inputs(std::move(inputs))
{
    setObjectName(QStringLiteral("ComprehensionCompletionDialog"));
    setModal(true);
    setFocusPolicy(Qt::StrongFocus);
    // The last action starts selected: index 2 of three. With no actions the index stays 0, and
    // the code that uses it checks the count first.
    m_focused = std::max(0, int(m_inputs.actions.size()) - 1);

    QList<QWidget *> actionViews;
    for (const Action &action : std::as_const(m_inputs.actions)) {
        // Copied so that the callback owns its key after the loop has moved on.
        const QString key = action.key;
        auto run = [this, key]() -> QCoro::Task<> {
            closeWith(key);
            co_return;
        };
        // Page 0 is the primary look and page 1 the secondary; showFocus() relies on this order.
        // Both buttons run the same callback and carry the action's key as object name.
        auto *slot = new QStackedWidget;
        auto *primary = new LessonResultAction(action.label, LessonIcons::arrowForward(LessonLook::ink()), run, false);
        auto *secondary = new LessonResultAction(action.label, action.icon, run, true);
        for (LessonResultAction *button : {primary, secondary}) {
            // A button with keyboard focus would take Space and the like before keyPressEvent()
            // here sees them.
            button->setFocusPolicy(Qt::NoFocus);
            button->setObjectName(key);
            slot->addWidget(button);
        }
        m_slots << slot;
        actionViews << slot;
    }

    LessonResultPanel::Inputs panel;
    panel.rewardFeedback = m_inputs.rewardFeedback;
    panel.eyebrow = m_inputs.eyebrow;
    panel.correct = m_inputs.correct;
    panel.total = m_inputs.total;
    panel.afrikaans = m_inputs.afrikaans;
    // Without review entries the panel gets no details, and the toggle, list and labels keep their
    // empty defaults.
    panel.details = m_inputs.review.isEmpty() ? nullptr : buildReview();
    panel.actions = actionViews;
    m_panel = new LessonResultPanel(std::move(panel));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new LessonViewport(m_panel, LessonViewport::kPanelWidth, this));
    // Takes the parent's full height, but its width only up to the panel width plus 48. Without a
    // parent the layout decides the size.
    if (parent)
        resize(std::min(parent->width(), LessonViewport::kPanelWidth + 48), parent->height());
    // Needs the slots filled above; it brings each stack in line with the starting selection.
    showFocus();
}

// Returns the section without a parent, to be handed to the panel, and fills the review members on
// the way. The entries sit in a scroll area that the toggle shows and hides.
QWidget *ComprehensionCompletionDialog::buildReview()
{
    auto *section = new QWidget;
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    m_reviewToggle = new QToolButton(section);
    m_reviewToggle->setObjectName(QStringLiteral("reviewToggle"));
    m_reviewToggle->setFocusPolicy(Qt::NoFocus);
    m_reviewToggle->setCheckable(true);
    // Unchecked, the right arrow and the hidden list below together form the collapsed state;
    // change them together.
    m_reviewToggle->setChecked(false);
    m_reviewToggle->setText(m_inputs.reviewTitle);
    m_reviewToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_reviewToggle->setArrowType(Qt::RightArrow);
    m_reviewToggle->setAutoRaise(true);
    m_reviewToggle->setFont(LessonFonts::font(LessonLook::textFamily(), 15, QFont::Bold, this));
    m_reviewToggle->setStyleSheet(QStringLiteral("QToolButton { color: white; }"));
    column->addWidget(m_reviewToggle);

    auto *entries = new QWidget;
    auto *list = new QVBoxLayout(entries);
    list->setContentsMargins(8, 4, 8, 4);
    list->setSpacing(10);
    for (const ComprehensionReviewEntry &entry : std::as_const(m_inputs.review)) {
        const QColor tone = entry.correct ? kComprehensionReviewCorrect : kComprehensionReviewWrong;
        for (const QString &text : {entry.heading, entry.body}) {
            // Prompts and options come from story files: never read as markup.
            auto *label = new QLabel(text, entries);
            label->setTextFormat(Qt::PlainText);
            label->setWordWrap(true);
            const bool heading = text == entry.heading;
            label->setFont(LessonFonts::font(LessonLook::textFamily(), heading ? 15 : 14,
                                             heading ? QFont::Bold : QFont::Normal, this));
            label->setStyleSheet(QStringLiteral("color: %1;").arg(tone.name()));
            list->addWidget(label);
            m_reviewLabels << label;
        }
    }
    // The stretch takes up spare height, so a short review stays packed at the top.
    list->addStretch(1);

    m_reviewList = new QScrollArea(section);
    m_reviewList->setObjectName(QStringLiteral("reviewList"));
    m_reviewList->setFrameShape(QFrame::NoFrame);
    m_reviewList->setFocusPolicy(Qt::NoFocus);
    m_reviewList->setWidgetResizable(true);
    m_reviewList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A long review scrolls inside this limit and does not push the actions further down.
    m_reviewList->setMaximumHeight(kReviewMaxHeight);
    m_reviewList->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_reviewList->viewport()->setAutoFillBackground(false);
    m_reviewList->setWidget(entries);
    m_reviewList->setVisible(false);
    column->addWidget(m_reviewList);

    connect(m_reviewToggle, &QToolButton::toggled, this, [this](bool open) {
        m_reviewToggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        m_reviewList->setVisible(open);
    });
    return section;
}

QStringList ComprehensionCompletionDialog::actionKeys() const
{
    QStringList keys;
    for (const Action &action : m_inputs.actions)
        keys << action.key;
    return keys;
}

LessonResultAction *ComprehensionCompletionDialog::shownButton(int index) const
{
    // An index outside the actions gives null, so callers must check the result.
    if (index < 0 || index >= m_slots.size())
        return nullptr;
    return qobject_cast<LessonResultAction *>(m_slots.at(index)->currentWidget());
}

void ComprehensionCompletionDialog::closeWith(const QString &key)
{
    // The first choice wins: a second click or key press cannot replace the recorded key or finish
    // the dialog again.
    if (!m_chosen.isEmpty())
        return;
    m_chosen = key;
    done(QDialog::Accepted);
}

void ComprehensionCompletionDialog::moveFocus(int delta)
{
    const int count = int(m_slots.size());
    if (count == 0)
        return;
    // Wraps at both ends. C++ keeps the sign in a remainder, hence the added count: from 0 by -1
    // with three actions, -1 + 3 gives 2; from 2 by +1, 3 % 3 gives 0.
    m_focused = ((m_focused + delta) % count + count) % count;
    showFocus();
}

void ComprehensionCompletionDialog::showFocus()
{
    // Exactly one slot shows its primary button, provided there are actions.
    for (int i = 0; i < m_slots.size(); ++i)
        m_slots.at(i)->setCurrentIndex(i == m_focused ? 0 : 1);
}

void ComprehensionCompletionDialog::keyPressEvent(QKeyEvent *event)
{
    const int count = int(m_inputs.actions.size());
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        moveFocus(-1);
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
    case Qt::Key_Tab:
        moveFocus(+1);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // Guards the lookup, since the selected index is 0 even when the list is empty.
        if (count > 0)
            closeWith(m_inputs.actions.at(m_focused).key);
        break;
    case Qt::Key_1:
        // Works only with exactly two actions, where 1 and 2 stand for first and last.
        if (count == 2)
            closeWith(m_inputs.actions.first().key);
        break;
    case Qt::Key_2:
        // Picks the last action for whatever count, so with one action it picks that one.
        if (count > 0)
            closeWith(m_inputs.actions.last().key);
        break;
    case Qt::Key_Escape:
        // Only an action closes the dialog.
        break;
    default:
        QDialog::keyPressEvent(event);
        return;
    }
    // Handled keys stop here, including Escape, which QDialog would otherwise turn into a reject.
    event->accept();
}

bool ComprehensionCompletionDialog::focusNextPrevChild(bool next)
{
    // Tab moves between the actions, never the widget focus.
    Q_UNUSED(next);
    // Returning false tells Qt that no focus change took place, so the Tab press goes on to
    // keyPressEvent(), which moves the selection.
    return false;
}

void ComprehensionCompletionDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Later show events, such as after a hide, do not schedule the focus requests again.
    if (m_shown)
        return;
    m_shown = true;
    QPointer<ComprehensionCompletionDialog> self(this);
    // Asks for focus at once and again after 60 and 160 ms, so the dialog regains the keyboard if
    // another widget takes it just after showing. A dialog already hidden by then is left alone.
    for (int delay : {0, 60, 160}) {
        QTimer::singleShot(delay, this, [self] {
            if (self && self->isVisible())
                self->setFocus(Qt::OtherFocusReason);
        });
    }
}

#include "moc_comprehension_completion_dialog.cpp"
