/*
 * Floats a help button over a wrapped screen, keeps it off the screen's controls, and runs the
 * guide or action picked in its popup. Resizing, showing and layout changes of the screen all lead
 * to placeButton(), the latter two through a queued call that merges bursts. A click runs
 * openHelp(), which stores the listed actions in m_shown; the chosen index goes to choose(), which
 * closes the popup, waits, and launches the action as a coroutine. m_popup and m_guideRunning
 * together keep a second popup from opening while one is up or an action is pending or running.
 */
#include "onboarding/yarla_assistant_widget.h"

#include "core/error_zone.h"
#include "features/support/coachmark_runner.h"
#include "onboarding/dashboard_tour_controller.h"
#include "onboarding/tour_registry.h"
#include "ui/overlay_sheet.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

const QString YarlaAssistantWidget::kDefaultDescription =
    QStringLiteral("Find your way around, ask a question, or get a helping hand.");

YarlaAssistantWidget::YarlaAssistantWidget(QWidget *screen, YarlaAreaSummary summary, QString helpIntroduction,
                                             QList<YarlaScreenHelpAction> actions, YarlaButtonOffsets offsets,
                                             QWidget *parent, std::chrono::milliseconds actionDelay)
    : QWidget(parent), m_screen(screen), m_summary(std::move(summary)), m_introduction(std::move(helpIntroduction)),
      m_actions(std::move(actions)), m_offsets(offsets), m_actionDelay(actionDelay)
{
    setObjectName(QStringLiteral("yarla-assistant-overlay"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The screen may be null; then there is only the button, and a chosen action will not run.
    if (screen) {
        layout->addWidget(screen);
        // Layout changes inside the screen need not resize this widget, so they are watched for on
        // the screen itself.
        screen->installEventFilter(this);
    }

    // The button is left out of the layout so that it can overlap the screen; placeButton() alone
    // decides its position.
    m_button = new QToolButton(this);
    m_button->setObjectName(QStringLiteral("yarla-help-button"));
    m_button->setText(QStringLiteral("Help"));
    m_button->setToolTip(QStringLiteral("Help"));
    m_button->setAccessibleName(QStringLiteral("Help"));
    m_button->setIcon(style()->standardIcon(QStyle::SP_DialogHelpButton));
    m_button->setIconSize(QSize(28, 28));
    m_button->setFixedSize(56, 56);
    // A radius of 28 is half of the fixed 56 pixel side, which makes the button a circle.
    m_button->setStyleSheet(QStringLiteral("QToolButton { background: #6541C6; border-radius: 28px; }"));
    connect(m_button, &QToolButton::clicked, this, &YarlaAssistantWidget::openHelp);
    placeButton();
}

OverlaySheet *YarlaAssistantWidget::popup() const
{
    return m_popup;
}

void YarlaAssistantWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeButton();
}

// While the widget is hidden placeButton() uses the plain offsets only, so the check against the
// controls has to run once it is shown.
void YarlaAssistantWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    placeButtonLater();
}

// Only observes: the event goes on to the base class and still reaches the screen.
bool YarlaAssistantWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_screen && (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize))
        placeButtonLater();
    return QWidget::eventFilter(watched, event);
}

// Five layout requests in one pass of the event loop cause one placement. The timer is bound to
// this widget and is dropped if the widget is destroyed first.
void YarlaAssistantWidget::placeButtonLater()
{
    if (m_placementQueued)
        return;
    m_placementQueued = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before placing, so that a layout change caused by the placement can queue
        // another pass.
        m_placementQueued = false;
        placeButton();
    });
}

void YarlaAssistantWidget::placeButton()
{
    // At 800 by 600 with the default offsets the button's corner lies at 724, 524. In a window too
    // small for the offsets the position stops at 0.
    const int x = std::max(0, width() - m_offsets.right - m_button->width());
    const int y = m_offsets.top ? *m_offsets.top : height() - m_offsets.bottom - m_button->height();
    QRect place(QPoint(x, std::max(0, y)), m_button->size());
    // The button never covers a control of the screen: it moves up above the controls it would
    // cover. Where no place up to the top is free it keeps its corner: what lies under it there
    // scrolls away, a header's buttons at the top do not.
    if (m_screen && isVisible()) {
        const QRect corner = place;
        constexpr int kClearance = 8;
        QList<QRect> controls;
        for (QWidget *child : m_screen->findChildren<QWidget *>()) {
            const bool control = qobject_cast<QAbstractButton *>(child) || qobject_cast<QLineEdit *>(child)
                                 || qobject_cast<QComboBox *>(child) || qobject_cast<QAbstractSpinBox *>(child)
                                 || qobject_cast<QAbstractSlider *>(child);
            // Controls scrolled or clipped completely out of view are ignored; one that shows in
            // part counts with its whole rectangle.
            if (control && child->isVisible() && !child->visibleRegion().isEmpty())
                controls.append(QRect(child->mapTo(this, QPoint(0, 0)), child->size()));
        }
        // Each pass lifts the button above the highest control it touches, and the new place may
        // touch others, hence the repetition. A button at top 524 over a control at top 530 moves
        // to 530 - 8 - 56 = 466. The number of controls bounds the passes.
        for (int moves = 0; moves < controls.size() && place.top() > 0; ++moves) {
            const QRect around = place.adjusted(-kClearance, -kClearance, kClearance, kClearance);
            int highest = place.top();
            for (const QRect &covered : std::as_const(controls)) {
                if (around.intersects(covered))
                    highest = std::min(highest, covered.top() - kClearance - place.height());
            }
            if (highest == place.top())
                break;
            place.moveTop(std::max(0, highest));
        }
        // The climb can end at the top edge or at the pass limit while still touching a control,
        // so the final place is tested once more.
        const QRect around = place.adjusted(-kClearance, -kClearance, kClearance, kClearance);
        if (std::any_of(controls.cbegin(), controls.cend(), [&](const QRect &covered) { return around.intersects(covered); }))
            place = corner;
    }
    m_button->move(place.topLeft());
    // The screen is a sibling widget, so the button must be on top to be seen and clicked.
    m_button->raise();
}

// The controller is borrowed, not owned, and the actions from popupActions() hold the same
// pointer, so it has to outlive them. A popup already open keeps the list it was built with.
void YarlaAssistantWidget::setTourController(DashboardTourController *controller, int tabIndex)
{
    m_tours = controller;
    m_tabIndex = tabIndex;
}

void YarlaAssistantWidget::setLauncherKey(const CoachmarkTarget &key)
{
    if (key)
        key->attach(m_button);
}

// With recommended tours C, A and a registry of A, B, C the order is C, A, B, followed by the
// screen's own actions. A recommended action without a registry entry is left out.
QList<YarlaScreenHelpAction> YarlaAssistantWidget::popupActions() const
{
    QList<YarlaScreenHelpAction> listed;
    if (m_tours) {
        const QList<YarlaMenuAction> recommended = TourRegistry::recommendedActionsForTab(m_tabIndex);
        QList<YarlaGuideEntry> entries;
        for (const YarlaMenuAction action : recommended) {
            if (const std::optional<YarlaGuideEntry> entry = TourRegistry::entryFor(action))
                entries.append(*entry);
        }
        for (const YarlaGuideEntry &entry : TourRegistry::allEntries()) {
            if (!recommended.contains(entry.action))
                entries.append(entry);
        }
        // A local copy lets the lambdas capture the controller itself and not this widget.
        DashboardTourController *tours = m_tours;
        for (const YarlaGuideEntry &entry : std::as_const(entries)) {
            listed.append(YarlaScreenHelpAction{entry.title, entry.description, entry.icon,
                                                [tours, action = entry.action](QWidget *context) {
                                                    return tours->runTour(context, action);
                                                },
                                                entry.keywords});
        }
    }
    listed.append(m_actions);
    return listed;
}

void YarlaAssistantWidget::openHelp()
{
    if (m_popup || m_guideRunning)
        return;
    // With a controller the area follows the current tab, and the summary given at construction is
    // not used.
    YarlaAreaSummary summary = m_tours ? TourRegistry::currentAreaForTab(m_tabIndex) : m_summary;
    if (summary.title.isEmpty())
        summary.title = QStringLiteral("Kestrova");
    // The area's description comes first, then the screen's introduction, then the default text.
    QString description = summary.description;
    if (description.isEmpty())
        description = m_introduction;
    if (description.isEmpty())
        description = kDefaultDescription;
    // The click handlers below carry only an index, so the list is frozen here; a tab change while
    // the popup is open cannot shift what an index means.
    m_shown = popupActions();
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("yarla-help-popup"));
    auto *column = new QVBoxLayout(content);
    column->setSpacing(10);
    auto *subtitle = new QLabel(description, content);
    subtitle->setObjectName(QStringLiteral("yarla-help-subtitle"));
    // Plain text, so that any markup characters in a description appear as written.
    subtitle->setTextFormat(Qt::PlainText);
    subtitle->setWordWrap(true);
    column->addWidget(subtitle);
    for (int i = 0; i < m_shown.size(); ++i) {
        const YarlaScreenHelpAction &action = m_shown.at(i);
        auto *button = new QPushButton(action.icon, action.title, content);
        button->setObjectName(QStringLiteral("yarla-help-action"));
        button->setToolTip(action.description);
        connect(button, &QPushButton::clicked, this, [this, i] { choose(i); });
        column->addWidget(button);
        auto *text = new QLabel(action.description, content);
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        column->addWidget(text);
    }
    m_popup = OverlaySheet::showPopup(this, content, summary.title);
}

namespace {

// A free function taking its arguments by value: the coroutine keeps its own copy of the action
// while suspended, even if the assistant is destroyed. done writes to the assistant, so it is
// called only while the QPointer is still set. A failure clears the running state first and then
// travels on to the launcher.
QCoro::Task<> runChosenAction(QPointer<YarlaAssistantWidget> assistant, YarlaScreenHelpAction action, QWidget *screen,
                              std::function<void()> done)
{
    try {
        co_await action.onSelected(screen);
    } catch (...) {
        if (assistant)
            done();
        throw;
    }
    if (assistant)
        done();
}

} // namespace

void YarlaAssistantWidget::choose(int index)
{
    if (m_popup)
        m_popup->dismiss();
    if (index < 0 || index >= m_shown.size())
        return;
    // Copied out of m_shown, because the action runs later and must not depend on that list.
    const YarlaScreenHelpAction action = m_shown.at(index);
    // Set before the delay starts, so the help button does nothing during the wait as well as
    // during the run.
    m_guideRunning = true;
    QTimer::singleShot(m_actionDelay, this, [this, action] {
        // The screen may have been closed or hidden during the delay. The flag must be cleared on
        // this path too, or help could not be opened again.
        if (!CoachmarkRunner::isScreenMounted(m_screen) || !m_screen->isVisible() || !action.onSelected) {
            m_guideRunning = false;
            return;
        }
        ErrorZone::launch(runChosenAction(this, action, m_screen, [this] { m_guideRunning = false; }), m_screen);
    });
}

#include "moc_yarla_assistant_widget.cpp"
