/*
 * Lays a help button over a wrapped screen and turns a press on it into a popup and then a guide.
 * Events of the screen, the launcher and the widgets around the slot meet in one event filter,
 * which either moves the pill at once or queues a single placement for the next pass of the event
 * loop. A press runs showHelp() as a coroutine: it picks the texts, awaits the popup, waits out a
 * short delay and awaits the chosen action on the screen. The tour controller and tab index are
 * read at the press, so they may be set after construction.
 */
#include "features/help/onboarding/yarla_assistant_widget.h"

#include "core/error_zone.h"
#include "features/help/support/coachmark_runner.h"
#include "features/help/support/zida_help_launcher.h"
#include "features/help/onboarding/dashboard_tour_controller.h"
#include "features/help/onboarding/tour_registry.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorotimer.h>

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
    if (screen) {
        layout->addWidget(screen);
        screen->installEventFilter(this);
    }

    // A pill in a screen's bar is the compact one, its greeting below it.
    m_launcher = new ZidaHelpLauncher([this] { return showHelp(); }, nullptr, m_offsets.top.has_value() || m_offsets.slot,
                                      ZidaHelpLauncher::kMaxColumnWidth, this);
    m_launcher->installEventFilter(this);
    // Follows the creation of the launcher because a Move or Resize of a watched widget goes
    // straight to placeOnSlot(), which uses m_launcher.
    watchSlot();
    placeButton();
}

QAbstractButton *YarlaAssistantWidget::helpButton() const
{
    return m_launcher->button();
}

bool YarlaAssistantWidget::guideRunning() const
{
    return m_launcher->busy();
}

void YarlaAssistantWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeButton();
}

void YarlaAssistantWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The slot may have been put under other parents since the constructor ran, so the chain is
    // walked again. Installing the same filter twice does not deliver an event twice.
    watchSlot();
    placeButtonLater();
}

// Without a slot the loop ends at once. A slot that does not lie under this widget is followed up
// to its top-level window.
void YarlaAssistantWidget::watchSlot()
{
    // The slot moves with every widget between it and this one (a scroll area's page scrolls).
    for (QWidget *at = m_offsets.slot; at && at != this; at = at->parentWidget())
        at->installEventFilter(this);
}

bool YarlaAssistantWidget::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // The launcher is watched too, as its own height may change. Placing may resize it, which
    // comes back here and queues another pass; the height check there keeps a height that is
    // already right from being set again.
    if ((watched == m_screen || watched == m_launcher) && (type == QEvent::LayoutRequest || type == QEvent::Resize))
        placeButtonLater();
    // Placed at once, so the pill does not trail its slot while the page scrolls.
    if (m_offsets.slot && watched != m_launcher
        && (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show || type == QEvent::Hide))
        placeOnSlot();
    return QWidget::eventFilter(watched, event);
}

void YarlaAssistantWidget::placeButtonLater()
{
    if (m_placementQueued)
        return;
    m_placementQueued = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before placing, so that an event raised by the placement itself can queue the
        // next one.
        m_placementQueued = false;
        placeButton();
    });
}

// Needs a slot that is not null; both callers check it first.
void YarlaAssistantWidget::placeOnSlot()
{
    QWidget *slot = m_offsets.slot;
    const QSize pill = m_launcher->button()->sizeHint();
    // setFixedSize() can raise a Resize on the slot, which re-enters this method through the
    // filter. The comparison ends that recursion, since both limits then equal the pill's size.
    if (slot->minimumSize() != pill || slot->maximumSize() != pill)
        slot->setFixedSize(pill);
    // Asked relative to this widget, so the answer also holds before the first show, and a hidden
    // page between the two hides the pill with its slot.
    const bool shown = slot->isVisibleTo(this);
    if (m_launcher->isVisibleTo(this) != shown)
        m_launcher->setVisible(shown);
    if (!shown)
        return;
    const QPoint at = slot->mapTo(this, QPoint(0, 0));
    m_launcher->setMaxWidth(at.x() + slot->width() - 12);
    const int launcherHeight = m_launcher->hasHeightForWidth() ? m_launcher->heightForWidth(m_launcher->width())
                                                               : m_launcher->sizeHint().height();
    if (m_launcher->height() != launcherHeight) {
        m_launcher->resize(m_launcher->width(), launcherHeight);
        // The button's geometry is read just below, so the layout must run now and not with the
        // next event.
        m_launcher->layout()->activate();
    }
    const QRect face = m_launcher->button()->geometry();
    // The launcher can be larger than its pill, so it is the pill's right and top edges that are
    // lined up with the slot. With a slot at x 500, 120 wide, and a pill whose right() is 199, x
    // is 500 + 120 - 199 - 1 = 420. The 1 is there because QRect::right() is the last pixel
    // inside.
    m_launcher->move(at.x() + slot->width() - face.right() - 1, at.y() - face.top());
    m_launcher->raise();
}

void YarlaAssistantWidget::placeButton()
{
    if (m_offsets.slot) {
        placeOnSlot();
        return;
    }
    m_launcher->setMaxWidth(width() - m_offsets.right - 12);
    const int launcherWidth = m_launcher->width();
    const int launcherHeight = m_launcher->hasHeightForWidth() ? m_launcher->heightForWidth(launcherWidth)
                                                               : m_launcher->sizeHint().height();
    if (m_launcher->height() != launcherHeight) {
        m_launcher->resize(launcherWidth, launcherHeight);
        m_launcher->layout()->activate();
    }
    const int x = std::max(0, width() - m_offsets.right - launcherWidth);
    // A given top wins over the bottom offset. From the bottom, a height of 800 with an offset of
    // 20 and a launcher 60 high gives 720.
    const int y = m_offsets.top ? *m_offsets.top : height() - m_offsets.bottom - launcherHeight;
    QRect place(QPoint(x, std::max(0, y)), m_launcher->size());
    // The part of the column that is drawn: the pill, and the bubble while it shows.
    QRect drawn = m_launcher->button()->geometry();
    if (m_launcher->bubble()->isVisibleTo(m_launcher))
        drawn |= m_launcher->bubble()->geometry();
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
            // A control scrolled out of its area still counts as visible to Qt but has an empty
            // visible region, and so does not push the button away.
            if (control && child->isVisible() && !child->visibleRegion().isEmpty())
                controls.append(QRect(child->mapTo(this, QPoint(0, 0)), child->size()));
        }
        // A move up can land on the next control, so the check repeats, at most once per control
        // and not beyond the top edge.
        for (int moves = 0; moves < controls.size() && place.top() > 0; ++moves) {
            const QRect shown = drawn.translated(place.topLeft());
            const QRect around = shown.adjusted(-kClearance, -kClearance, kClearance, kClearance);
            // With the launcher's top at 700, its drawn part ending at 759 and a control starting
            // at 720, the new top is 720 - 8 - 60 = 652. The drawn part then ends at 711, and its
            // clearance just misses the control.
            int highest = place.top();
            for (const QRect &covered : std::as_const(controls)) {
                if (around.intersects(covered))
                    highest = std::min(highest, covered.top() - kClearance - (shown.bottom() + 1 - place.top()));
            }
            // An overlap gives a value above the present top, so an unchanged one means the place
            // is free.
            if (highest == place.top())
                break;
            place.moveTop(std::max(0, highest));
        }
        const QRect around = place.adjusted(-kClearance, -kClearance, kClearance, kClearance);
        if (std::any_of(controls.cbegin(), controls.cend(), [&](const QRect &covered) { return around.intersects(covered); }))
            place = corner;
    }
    m_launcher->move(place.topLeft());
    m_launcher->raise();
}

// The controller is not owned, and the actions from popupActions() hold the same pointer, so it
// must outlive their use. With null the popup falls back to the screen's own summary and actions.
void YarlaAssistantWidget::setTourController(DashboardTourController *controller, int tabIndex)
{
    m_tours = controller;
    m_tabIndex = tabIndex;
}

void YarlaAssistantWidget::setLauncherKey(const CoachmarkTarget &key)
{
    if (key)
        key->attach(m_launcher->button());
}

QList<YarlaScreenHelpAction> YarlaAssistantWidget::popupActions() const
{
    QList<YarlaScreenHelpAction> listed;
    if (m_tours) {
        const QList<YarlaMenuAction> recommended = TourRegistry::recommendedActionsForTab(m_tabIndex);
        // Recommended tours first, each group in catalogue order.
        QList<YarlaGuideEntry> entries = TourRegistry::allEntries();
        // The order within `recommended` has no effect: a catalogue of A, B, C, D with D and B
        // recommended is listed as B, D, A, C.
        std::stable_sort(entries.begin(), entries.end(), [&recommended](const YarlaGuideEntry &a, const YarlaGuideEntry &b) {
            return recommended.contains(a.action) && !recommended.contains(b.action);
        });
        // Copied to a local so the actions capture the controller and not this widget; the list
        // may outlive the widget.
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
    ErrorZone::launch(m_launcher->open(), m_launcher);
}

bool YarlaAssistantWidget::screenShown() const
{
    return CoachmarkRunner::isScreenMounted(m_screen) && m_screen->isVisible();
}

QCoro::Task<> YarlaAssistantWidget::showHelp()
{
    // The widget can be destroyed while the coroutine is suspended. After each wait `self` must be
    // tested before a member is touched.
    QPointer<YarlaAssistantWidget> self(this);
    const YarlaAreaSummary area = m_tours ? TourRegistry::currentAreaForTab(m_tabIndex) : m_summary;
    const QString title = area.title.isEmpty() ? QStringLiteral("Kestrova") : area.title;
    // The first text that is not empty wins: the area's description, the introduction, then the
    // default.
    QString description = area.description;
    if (description.isEmpty())
        description = m_introduction;
    if (description.isEmpty())
        description = kDefaultDescription;
    const std::optional<YarlaScreenHelpAction> chosen =
        co_await showYarlaHelpPopup(this, title, description, popupActions(), [self](YarlaHelpPopup *popup) {
            if (self)
                self->m_popup = popup;
        });
    if (!self || !chosen || !self->screenShown())
        co_return;
    // Let the popup's closing settle before the guide starts.
    co_await QCoro::sleepFor(m_actionDelay);
    // Asked again because the screen can be left during the delay. An action without a function
    // also ends here.
    if (!self || !self->screenShown() || !chosen->onSelected)
        co_return;
    // `chosen` lives in this coroutine's frame, which keeps the function and its captures alive
    // until the awaited guide has ended.
    co_await chosen->onSelected(m_screen);
}

#include "moc_yarla_assistant_widget.cpp"
