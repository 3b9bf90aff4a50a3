/*
 * Draws one child's family hub by building a complete new ZoriShell from the current state, not by
 * patching widgets in place. ZoriHubState holds the tab, the inputs and the ZoriController. Its
 * rebuild signal leads to requestBuild(), which queues one build(), and build() gathers the title,
 * action buttons, header, navigation and scrolling body. Taps go the other way: a button calls the
 * state or the controller, and the result shows in a later frame. Enabled flags and texts are
 * therefore snapshots, and a change that raises no rebuild stays off the screen.
 */
#include "features/family/zori_hub/zori_hub.h"

#include "kit/ui/tinted_icon.h"
#include "core/error_zone.h"
#include "features/family/hub/family_player_avatar.h"
#include "kit/family/family_navigation.h"
#include "kit/family/family_copy.h"
#include "features/family/kid_mode/shared_phone_boundary.h"
#include "features/family/zori_hub/family_star_celebration.h"
#include "features/family/zori_hub/zori_controller.h"
#include "features/family/zori_hub/zori_hub_views.h"
#include "kit/zori/zori_icons.h"
#include "kit/zori/zori_look.h"
#include "kit/zori/zori_shell.h"
#include "kit/zori/zori_views.h"
#include "platform/routing/navigator.h"
#include "kit/ui/clamped_label.h"
#include "kit/ui/desktop_workspace.h"
#include "kit/ui/see_through_page.h"
#include "kit/ui/look_sheet.h"
#include "kit/zori/zori_colours.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Ring colours in the child switcher: the first marks the selected child, the second the others.
constexpr QRgb kZhPurple = ZoriColour::accent;
constexpr QRgb kZhBlue = ZoriColour::sky;

// The button shows an icon without text, so the label goes into both the tooltip and the
// accessible name; without it a screen reader would have nothing to read. Callers here pass a null
// parent and hand the button on to the shell through its options.
QToolButton *zhIconButton(const QString &name, const QString &label, const QString &icon, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(zoriIcon(icon));
    button->setToolTip(label);
    button->setAccessibleName(label);
    button->setMinimumSize(48, 48);
    return button;
}

} // namespace

// The order matters: the layout must exist before build() adds a shell to it, and the signals are
// connected before start(), so whatever the state emits while starting is already heard. A rebuild
// requested during start() is only queued, and the direct build() at the end takes its place.
ZoriHub::ZoriHub(ZoriHubInputs inputs, QWidget *parent, TimerFactory &timers) : QWidget(parent)
{
    setObjectName(QStringLiteral("zori-hub"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_state = new ZoriHubState(std::move(inputs), timers, this);
    connect(m_state, &ZoriHubState::rebuild, this, &ZoriHub::requestBuild);
    // The state names a flow by string and the hub opens it. A name outside these four is ignored,
    // so a new flow needs a branch here as well as its emitter.
    connect(m_state, &ZoriHubState::flowRequested, this, [this](const QString &flow, const QVariantMap &mission) {
        if (flow == QLatin1String("history"))
            history();
        else if (flow == QLatin1String("mission-detail"))
            missionDetail(mission);
        else if (flow == QLatin1String("earlier-rewards"))
            galaxy();
        else if (flow == QLatin1String("progress"))
            progressDetail();
    });
    // Reads m_scroll when the signal arrives, not when connecting, because every build() puts a
    // new scroll area there.
    connect(m_state, &ZoriHubState::scrollToTop, this, [this] {
        if (m_scroll)
            m_scroll->verticalScrollBar()->setValue(0);
    });
    m_state->start(this);
    // Start-up may have set the children after the first change was drawn.
    build();
}

// The state is a child object, which Qt deletes only after this body has run, so it is still valid
// here. The navigator handler may have called teardown() earlier, so teardown() has to tolerate a
// second call.
ZoriHub::~ZoriHub()
{
    m_state->teardown();
}

// Draws nothing itself: the new inputs reach the screen when the state emits rebuild. Callbacks
// held in the inputs can change here too, which is why the click handlers read them again instead
// of keeping copies.
void ZoriHub::setInputs(ZoriHubInputs inputs)
{
    m_state->updateInputs(std::move(inputs));
}

// These strings do double duty: they are the tab keys compared in pageContent() and titleFor(),
// and the English texts handed to FamilyCopy. Their order must match the icon list in parentBar().
const QStringList &ZoriHub::parentPages()
{
    static const QStringList pages{QStringLiteral("Home"), QStringLiteral("Missions"), QStringLiteral("Rewards"),
                                   QStringLiteral("More")};
    return pages;
}

// Kid mode ignores `focused`. For a parent, an unfocused hub keeps one title on every page:
// (false, false, "Rewards") gives "My Team", while (false, true, "Rewards") gives "Family
// Rewards". Pages without a special title return their own key, which build() then passes through
// FamilyCopy.
QString ZoriHub::titleFor(bool kidMode, bool focused, const QString &page)
{
    if (kidMode) {
        if (page == QLatin1String("Home"))
            return QStringLiteral("My Kestrova");
        if (page == QLatin1String("Do"))
            return QStringLiteral("My learning missions");
        return page;
    }
    if (!focused)
        return QStringLiteral("My Team");
    if (page == QLatin1String("Rewards"))
        return QStringLiteral("Family Rewards");
    if (page == QLatin1String("Zori"))
        return QStringLiteral("Reduz");
    return page;
}

// The scope and the navigator are looked up from this widget, which may not yet sit in its final
// place while being constructed, so the search waits until it is shown. This runs on every show,
// so watchNavigator() must be repeatable.
void ZoriHub::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    watchNavigator();
}

void ZoriHub::watchNavigator()
{
    // Tried again on each show until a scope is found, then connected once. The immediate build()
    // is needed because header() asks the scope whether to offer Parent Mode, and the frame drawn
    // in the constructor could not take this scope into account.
    if (!m_scope) {
        m_scope = SharedPhoneReturnScope::of(this);
        if (m_scope) {
            connect(m_scope, &SharedPhoneReturnScope::visibleChanged, this, &ZoriHub::requestBuild);
            build();
        }
    }
    // A navigator already found means the handler below is connected; going on would connect it
    // again on every show.
    if (m_navigator)
        return;
    m_navigator = Navigator::of(this);
    if (!m_navigator)
        return;
    // Stack changes that leave this hub mounted do nothing. Once it is no longer mounted the state
    // is torn down at once, without waiting for the widget to be destroyed.
    connect(m_navigator, &Navigator::stackChanged, this, [this] {
        if (!Navigator::isMounted(this))
            m_state->teardown();
    });
}

// True when no frame is queued and no list is still receiving cards, so what is on screen is
// complete for the current state.
bool ZoriHub::settled() const
{
    return !m_buildQueued && !m_filling;
}

void ZoriHub::requestBuild()
{
    // The list on screen takes no more cards: the coming frame replaces it.
    m_filling = nullptr;
    m_unfilled.clear();
    // Merges requests: three calls in one turn of the event loop set the flag once and post one
    // build().
    if (m_buildQueued)
        return;
    m_buildQueued = true;
    // Posted to this widget alone, so a caller can draw it without running the rest of the loop.
    QMetaObject::invokeMethod(this, [this] {
        // A direct build() may have run since this was posted. It clears the flag, so the posted
        // call finds nothing left to do and the same frame is not drawn twice.
        if (m_buildQueued)
            build();
    }, Qt::QueuedConnection);
}

void ZoriHub::build()
{
    // A frame drawn now serves any request still waiting, and the list of the frame it replaces
    // takes no more cards.
    m_buildQueued = false;
    m_filling = nullptr;
    m_unfilled.clear();
    // A closed state keeps its last frame on screen. If there is no shell yet, one is still drawn,
    // so the hub is never left without content.
    if (m_state->closed() && m_shell)
        return;
    const ZoriHubInputs &in = m_state->inputs();
    ZoriController *c = m_state->c;
    const FamilyCopy copy = FamilyCopy::of(this);

    ZoriShell::Options options;
    options.kidMode = in.kidMode;
    // A parent gets the back button in every view, a child only when the hub is focused.
    options.showBack = !in.kidMode || in.focused;
    options.actions = actions();
    options.header = header();
    // A locked controller has stopped for good, so no navigation is offered. A focused parent view
    // has none either, because it shows a page without the tab bar.
    if (!c->locked) {
        if (in.kidMode) {
            // Kid mode hands the shell both forms, each with its own widgets, since one widget
            // cannot sit in two places.
            options.bottomBar = kidNavigation(false);
            options.rail = kidNavigation(true);
        } else if (!in.focused) {
            options.bottomBar = parentBar();
        }
    }
    options.maxWidth = kMaxWidth;

    // body() has already pointed m_scroll at the new scroll area by the time the old shell is
    // removed below. The old area's scroll handler compares itself with m_scroll and so stops
    // saving positions.
    auto *shell = new ZoriShell(copy.text(titleFor(in.kidMode, in.focused, m_state->_tab)), body(), options, this);
    if (m_shell) {
        // Deletion is deferred because code belonging to a widget in the old shell may still be
        // running further up the call stack. Hiding it and taking it out of the layout keeps it
        // from showing or taking space until then.
        ZoriShell *old = m_shell;
        old->hide();
        m_layout->removeWidget(old);
        old->deleteLater();
    }
    m_shell = shell;
    m_layout->addWidget(shell);
    // The layout would show it only on the next turn of the event loop.
    shell->show();
    // Emitted last, when m_shell and m_scroll both belong to the new frame, so a listener can look
    // up widgets in it.
    Q_EMIT built();
}

// The list order is the order handed to the shell, with Refresh at the end. The buttons have no
// parent yet. Each connection uses the state as its context object, so Qt drops it if the state is
// destroyed first and the captured pointer is not used afterwards.
QList<QWidget *> ZoriHub::actions()
{
    const ZoriHubInputs &in = m_state->inputs();
    ZoriController *c = m_state->c;
    QList<QWidget *> list;
    if (!in.kidMode && !in.focused && !c->locked) {
        QToolButton *create = zhIconButton(QStringLiteral("hub-new-mission"), QStringLiteral("New mission"),
                                           QStringLiteral("plus"), nullptr);
        // The controller handles one command at a time and holds an unconfirmed one for retry, so
        // a new mission has to wait until neither is outstanding.
        create->setEnabled(!c->sending && !c->pendingCommand);
        connect(create, &QToolButton::clicked, m_state, [state = m_state] { state->_createMission(); });
        list.append(create);
    }
    // The kid bottom bar has no Home entry, so this button is the way back from the other tabs.
    if (in.kidMode && m_state->_tab != QLatin1String("Home") && !c->locked) {
        QToolButton *home = zhIconButton(QStringLiteral("hub-my-space"), FamilyCopy::of(this).text(QStringLiteral("My space")),
                                         QStringLiteral("home"), nullptr);
        connect(home, &QToolButton::clicked, m_state, [state = m_state] { state->_go(QStringLiteral("Home")); });
        list.append(home);
    }
    // Does not depend on the lock, so signing out of the device remains possible after the session
    // has changed.
    if (in.onSignOut) {
        QToolButton *help = zhIconButton(QStringLiteral("hub-device-help"), FamilyCopy::of(this).text(QStringLiteral("Device help")),
                                         QStringLiteral("help"), nullptr);
        help->setPopupMode(QToolButton::InstantPopup);
        // QToolButton::setMenu() does not take ownership, so the menu is given the button as
        // parent and goes away with it.
        auto *menu = new QMenu(help);
        QAction *signOut = menu->addAction(FamilyCopy::of(this).text(QStringLiteral("Sign out of this device")));
        signOut->setObjectName(QStringLiteral("hub-sign-out-device"));
        connect(signOut, &QAction::triggered, m_state, [state = m_state] {
            // Checked again at the click, because setInputs() may have replaced the inputs since
            // this menu was built, and calling an empty std::function throws.
            if (state->inputs().onSignOut)
                state->inputs().onSignOut();
        });
        help->setMenu(menu);
        list.append(help);
    }
    QToolButton *refresh =
        zhIconButton(QStringLiteral("hub-refresh"), QStringLiteral("Refresh"), QStringLiteral("refresh"), nullptr);
    // A pending command blocks Refresh as well; the body then offers "Retry confirmation" instead.
    refresh->setEnabled(!c->loading && !c->sending && !c->locked && !c->pendingCommand);
    connect(refresh, &QToolButton::clicked, m_state,
            [state = m_state] { ErrorZone::launch(state->_refreshKidView(), state); });
    list.append(refresh);
    return list;
}

// Gives one of four results: a Parent Mode row, null when locked, an empty box in kid mode, or the
// child switcher with a status line for a parent. Parent Mode is tested before the lock, so that
// button stays available on a locked hub.
QWidget *ZoriHub::header()
{
    const ZoriHubInputs &in = m_state->inputs();
    ZoriController *c = m_state->c;
    // When the shared-phone scope reports itself visible, the hub leaves out its own Parent Mode
    // button. watchNavigator() rebuilds on visibleChanged to keep this choice current.
    if (in.onParentMode && !SharedPhoneReturnScope::visibleOf(this)) {
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("hub-header"));
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addStretch(1);
        auto *button = new QPushButton(zoriIcon(QStringLiteral("lock_open")),
                                       FamilyCopy::of(this).text(QStringLiteral("Parent Mode")), row);
        button->setObjectName(QStringLiteral("hub-parent-mode"));
        button->setProperty("zoriOutlined", true);
        connect(button, &QPushButton::clicked, m_state, [state = m_state] {
            if (state->inputs().onParentMode)
                state->inputs().onParentMode();
        });
        layout->addWidget(button);
        return row;
    }
    if (c->locked)
        return nullptr;
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("hub-header"));
    if (in.kidMode)
        return box;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    // With a single child there is nothing to switch to, so the row appears from two children on.
    if (c->children.size() >= 2)
        column->addWidget(switcher());
    auto *status = new QWidget(box);
    auto *line = new QHBoxLayout(status);
    line->setContentsMargins(0, 0, 0, 0);
    auto *dot = new QLabel(status);
    dot->setFixedSize(8, 8);
    dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(lookSheet(QStringLiteral("%zori.child%"))));
    line->addWidget(dot);
    auto *managing = new ClampedLabel(
        FamilyCopy::of(this).format(QStringLiteral("Managing {name}"), {{QStringLiteral("name"), m_state->_childName()}}), 1, status);
    managing->setObjectName(QStringLiteral("hub-managing"));
    line->addWidget(managing, 1);
    QString progress;
    // Sending takes precedence over loading. "Refreshing" also covers a presentation that is shown
    // but not yet confirmed: with sending and loading both false, a presentation set and confirmed
    // false, the text is still "Refreshing". If none of these applies, the text stays empty and
    // the label is hidden.
    if (c->sending)
        progress = FamilyCopy::of(this).text(QStringLiteral("Confirming…"));
    else if (c->loading || (c->presentation && !c->confirmed))
        progress = FamilyCopy::of(this).text(QStringLiteral("Refreshing"));
    QLabel *state = zoriHubLabel(progress, QStringLiteral("hub-status"), status);
    state->setWordWrap(false);
    state->setVisible(!progress.isEmpty());
    line->addWidget(state);
    column->addWidget(status);
    return box;
}

QWidget *ZoriHub::switcher()
{
    ZoriController *c = m_state->c;
    auto *area = new QScrollArea;
    area->setObjectName(QStringLiteral("family-child-orbs"));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const int textHeight = QFontMetrics(font()).height();
    // The height follows the hub's font so that names under the orbs keep their room with larger
    // text. A font height of 16 gives int(51.2) + 64 = 115 pixels.
    area->setFixedHeight(int(3.2 * textHeight) + 64);
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kOrbSpacing);
    // Switching is blocked while a command is being sent or waits for confirmation, since that
    // command belongs to the child now selected.
    const bool enabled = !c->locked && !c->sending && !c->pendingCommand;
    for (const FamilyPlayer &player : std::as_const(c->children)) {
        const bool selected = player.playerId() == c->playerId;
        auto *cell = new QWidget(row);
        cell->setObjectName(QStringLiteral("child-orb-") + player.playerId());
        cell->setFixedWidth(kOrbCellWidth);
        auto *cellColumn = new QVBoxLayout(cell);
        cellColumn->setContentsMargins(0, 0, 0, 0);
        auto *avatar = new FamilyPlayerAvatar(FamilyPlayerLook::of(player), 50);
        // The orb takes a plain callback, not a connection with a context object, so nothing
        // disconnects it when the state goes away; the QPointer turns a late tap into a no-op. The
        // player is captured by value, because the children list may be replaced before the tap.
        const QPointer<ZoriHubState> state(m_state);
        // The icon is empty because the avatar widget fills the orb.
        auto *orb = new ZoriOrb(QIcon(),
                                FamilyCopy::of(this).format(QStringLiteral("Switch to {name}"),
                                                              {{QStringLiteral("name"), player.displayName()}}),
                                QColor::fromRgba(selected ? kZhPurple : kZhBlue), selected, 58,
                                [state, player] {
                                    if (state)
                                        state->selectChild(player);
                                },
                                avatar, cell);
        orb->setObjectName(QStringLiteral("child-orb-button-") + player.playerId());
        orb->setEnabled(enabled);
        cellColumn->addWidget(orb, 0, Qt::AlignHCenter);
        auto *name = new ClampedLabel(player.displayName(), 2, cell);
        name->setAlignment(Qt::AlignHCenter);
        if (selected) {
            QFont bold = name->font();
            bold.setBold(true);
            name->setFont(bold);
        }
        cellColumn->addWidget(name);
        layout->addWidget(cell);
    }
    // The spare width goes after the last child, which keeps a short row packed at its start.
    layout->addStretch(1);
    setSeeThroughPage(area, row);
    return area;
}

// Builds one button per entry of parentPages() and marks the one equal to the current tab. A tab
// outside that list, such as "Create" or "Zori", leaves every button unmarked.
QWidget *ZoriHub::parentBar()
{
    const FamilyCopy copy = FamilyCopy::of(this);
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("hub-bottom-bar"));
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(12, 8, 12, 12);
    // Matched to parentPages() by index, so a page added there needs its icon at the same
    // position; otherwise icons.at(i) goes out of range.
    static const QStringList icons{QStringLiteral("home"), QStringLiteral("rocket"), QStringLiteral("gift"),
                                   QStringLiteral("grid")};
    for (int i = 0; i < parentPages().size(); ++i) {
        const QString page = parentPages().at(i);
        const bool selected = page == m_state->_tab;
        auto *item = new QToolButton(bar);
        item->setObjectName(QStringLiteral("hub-nav-") + page);
        item->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        item->setText(copy.text(page));
        item->setCheckable(true);
        item->setChecked(selected);
        item->setMinimumHeight(56);
        item->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The page shown is a filled pill: it reads apart from the others at a glance.
        item->setStyleSheet(
            selected ? lookSheet(QStringLiteral("QToolButton { border: none; border-radius: 16px; font-weight: 700;"
                                                " padding: 4px 10px; background: %1; color: %zori.page%; }"))
                           .arg(lookSheet(QStringLiteral("%zori.child%")))
                     : lookSheet(
                         QStringLiteral("QToolButton { border: none; font-weight: 700; color: %zori.quietText%; }")));
        // Its symbol is drawn in its text colour, on the dark bar and on the pill alike.
        setTextTintedIcon(item, zoriIcon(icons.at(i)));
        // The page change is queued so that the click handler returns first: changing the tab can
        // lead to a new frame that discards this very button. The pointer is tested again on
        // delivery, since the state may be gone by then.
        const QPointer<ZoriHubState> state(m_state);
        connect(item, &QToolButton::clicked, m_state, [state, page] {
            if (state)
                QMetaObject::invokeMethod(state, [state, page] {
                    if (state)
                        state->_go(page);
                }, Qt::QueuedConnection);
        });
        layout->addWidget(item, 1);
    }
    return bar;
}

// The labels are also the keys FamilyNavigation hands back to chooseKid(), so renaming one means
// changing the comparison there too. The rail adds Home to the four entries that both forms share.
QWidget *ZoriHub::kidNavigation(bool rail)
{
    QList<FamilyNavigation::Destination> destinations;
    if (rail)
        destinations.append({QStringLiteral("Home"), zoriIcon(QStringLiteral("home"))});
    destinations.append({QStringLiteral("Play"), zoriIcon(QStringLiteral("game_controller"))});
    destinations.append({QStringLiteral("Do"), zoriIcon(QStringLiteral("rocket"))});
    destinations.append({QStringLiteral("Schedule"), zoriIcon(QStringLiteral("calendar"))});
    destinations.append({QStringLiteral("Rewards"), zoriIcon(QStringLiteral("gift"))});
    // Guards the hub itself, because the callback ends in chooseKid(). As in parentBar(), the
    // choice is queued so the navigation widget finishes handling the tap before it can be
    // replaced.
    const QPointer<ZoriHub> self(this);
    auto *navigation = new FamilyNavigation(
        m_state->_tab,
        [self](const QString &label) {
            if (self)
                QMetaObject::invokeMethod(self, [self, label] {
                    if (self)
                        self->chooseKid(label);
                }, Qt::QueuedConnection);
        },
        destinations);
    navigation->setObjectName(rail ? QStringLiteral("hub-kid-rail") : QStringLiteral("hub-kid-bar"));
    return navigation;
}

// Schedule and Play open something of their own instead of switching tabs. Opening the learning
// part is a coroutine, so it goes through ErrorZone::launch(). Any other label is treated as a tab
// key.
void ZoriHub::chooseKid(const QString &label)
{
    if (label == QLatin1String("Schedule"))
        m_state->_openCalendar();
    else if (label == QLatin1String("Play"))
        ErrorZone::launch(m_state->_openLearning(), m_state);
    else
        m_state->_go(label);
}

// For a parent, a tab without its own branch, "Home" included, falls through to parentHome(). In
// kid mode, kidPageContent() may return null for a tab it does not draw; an empty page named after
// the tab then stands in, so body() still has a widget to add.
QWidget *ZoriHub::pageContent(QWidget *parent)
{
    if (!m_state->kidMode()) {
        const QString &tab = m_state->_tab;
        if (tab == QLatin1String("Rewards"))
            return rewardsPage(parent);
        if (tab == QLatin1String("Create"))
            return createPage(parent);
        if (tab == QLatin1String("More"))
            return moreScreen(parent);
        if (tab == QLatin1String("Missions"))
            return missionsPage(parent);
        if (tab == QLatin1String("Zori"))
            return zoriPage(parent);
        return parentHome(parent);
    } else if (QWidget *page = kidPageContent(parent)) {
        return page;
    }
    auto *page = new QWidget(parent);
    page->setObjectName(QStringLiteral("hub-page-") + m_state->_tab);
    return page;
}

// Stacks the numbered sections from top to bottom: messages that need attention first, then the
// page, then the general retry. An outcome panel takes the place of the saved-progress panel, so
// the two never appear together. Error and notice panels are for parents only, whereas the waiting
// panel appears in both modes.
QWidget *ZoriHub::body()
{
    const ZoriHubInputs &in = m_state->inputs();
    ZoriController *c = m_state->c;
    auto *area = new QScrollArea;
    // Both values go into one arg() call, which replaces them in a single pass, so a percent sign
    // inside a player id is not taken for a placeholder. Player "p1" on "Home" gives
    // "family-scroll-p1-Home".
    area->setObjectName(QStringLiteral("family-scroll-%1-%2").arg(c->playerId, m_state->_tab));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("hub-body"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 24);
    column->setSpacing(14);
    setSeeThroughPage(area, content);
    m_scroll = area;

    // The message replaces every other section, because the controller no longer works after the
    // lock and none of their buttons could do anything useful.
    if (c->locked) {
        auto *changed = new ZoriEmpty(QStringLiteral("Your session changed"),
                                      QStringLiteral("Open Family again after signing in."),
                                      zoriIcon(QStringLiteral("sparkle")), content);
        changed->setObjectName(QStringLiteral("hub-session-changed"));
        column->addWidget(changed);
        column->addStretch(1);
        return area;
    }

    // 1.
    if (const std::optional<int> stars = m_state->celebrationStars()) {
        // The acknowledgement is queued so that the celebration's callback returns before a new
        // frame can remove the celebration widget.
        const QPointer<ZoriHubState> state(m_state);
        column->addWidget(new FamilyStarCelebration(*stars, FamilyCopy::of(this), [state] {
            if (state)
                QMetaObject::invokeMethod(state, [state] {
                    if (state)
                        state->acknowledgeCelebration();
                }, Qt::QueuedConnection);
        }, content));
    }
    // 2.
    if (!in.kidMode && c->error) {
        // An absent error code compares unequal to the string, so an error without a code gets the
        // general "Couldn’t confirm yet" panel.
        const bool funding = c->errorCode == QStringLiteral("ZORI_ALLOWANCE_INSUFFICIENT");
        auto *panel = new ZoriEmpty(FamilyCopy::of(this).text(funding ? QStringLiteral("Zori bonus waiting")
                                                                         : QStringLiteral("Couldn’t confirm yet")),
                                    FamilyCopy::of(this).text(*c->error), zoriIcon(funding ? QStringLiteral("stars") : QStringLiteral("cloud_off")),
                                    content);
        panel->setObjectName(QStringLiteral("hub-error"));
        column->addWidget(panel);
    }
    // 3.
    if (c->pendingCommand && !c->sending) {
        // Appears between attempts: a command is held but not on its way. The retry repeats that
        // held command under its first request id, so the service does not apply it twice.
        auto *panel = new ZoriPanel(nullptr, ZoriLook::theme().accent, 16, content);
        panel->setObjectName(QStringLiteral("hub-waiting"));
        const FamilyCopy copy = FamilyCopy::of(this);
        QLabel *title = zoriHubLabel(copy.text(QStringLiteral("Waiting for confirmation")), QStringLiteral("hub-waiting-title"), panel);
        title->setStyleSheet(QStringLiteral("font-weight: 700;"));
        panel->column()->addWidget(title);
        panel->column()->addWidget(zoriHubLabel(copy.text(QStringLiteral("We haven’t confirmed this request. Retry safely when connected.")),
                                           QStringLiteral("hub-waiting-text"), panel));
        auto *retry = new QPushButton(copy.text(QStringLiteral("Retry confirmation")), panel);
        retry->setObjectName(QStringLiteral("hub-retry-pending"));
        retry->setFlat(true);
        connect(retry, &QPushButton::clicked, m_state, [state = m_state] { state->_retryPending(); });
        panel->column()->addWidget(retry, 0, Qt::AlignLeft);
        column->addWidget(panel);
    }
    // 4.
    if (m_state->acceptedMission && !m_state->launching) {
        // Offered once a mission is accepted, and left out while a launch is under way so that it
        // cannot be started a second time from here.
        auto *open = new QPushButton(zoriIcon(QStringLiteral("play")), FamilyCopy::of(this).text(QStringLiteral("Open mission")),
                                     content);
        open->setObjectName(QStringLiteral("hub-open-mission"));
        open->setFlat(true);
        connect(open, &QPushButton::clicked, m_state, [state = m_state] { state->_resumeAccepted(); });
        column->addWidget(open, 0, Qt::AlignLeft);
    }
    // 5.
    if (in.kidMode && !m_state->savedAttempts.isEmpty() && !m_state->outcomeItem)
        column->addWidget(savedProgressPanel(content));
    // 6.
    if (m_state->outcomeItem)
        column->addWidget(outcomePanel(content));
    // 7.
    if (!in.kidMode && c->notice) {
        // The controller's messages are the table's English keys; a service's own text passes unchanged.
        auto *notice = new ZoriNotice(FamilyCopy::of(this).text(*c->notice), content);
        notice->setObjectName(QStringLiteral("hub-notice"));
        column->addWidget(notice);
    }
    // 8.
    column->addWidget(pageContent(content));
    // 9.
    if (!in.kidMode && c->error && !c->pendingCommand) {
        // Left out while a command is pending, because that case has its own retry in the waiting
        // panel. This one reads the presentation again and sends no held command.
        auto *again = new QPushButton(FamilyCopy::of(this).text(QStringLiteral("Try again")), content);
        again->setObjectName(QStringLiteral("hub-try-again"));
        again->setFlat(true);
        again->setEnabled(!c->loading && !c->sending);
        connect(again, &QPushButton::clicked, m_state,
                [state = m_state] { ErrorZone::launch(state->c->refresh(), state); });
        column->addWidget(again, 0, Qt::AlignLeft);
    }
    column->addStretch(1);

    // Each player and page keeps its own scroll position.
    const int target = m_state->scrollOffset();
    QScrollBar *bar = area->verticalScrollBar();
    // A new scroll area starts with an empty range, so the saved position cannot be set yet. The
    // flag stays on until the range is long enough, and meanwhile the start value of 0 does not
    // overwrite the saved one. A target of 0 needs no restoring.
    m_restoring = target > 0;
    connect(bar, &QScrollBar::rangeChanged, area, [this, bar, target](int, int maximum) {
        // With a target of 400, a range ending at 250 is passed over and one ending at 620 moves
        // the bar to 400. The flag then clears, so later growth, such as cards still being added,
        // does not pull the reader back.
        if (m_restoring && maximum >= target) {
            bar->setValue(target);
            m_restoring = false;
        }
    });
    connect(bar, &QScrollBar::valueChanged, area, [this, area](int value) {
        // Ignores movement during restoring, and movement of an area that has been replaced but
        // not yet deleted, whose position must not be saved for the frame now shown.
        if (!m_restoring && area == m_scroll)
            m_state->setScrollOffset(value);
    });
    return area;
}
