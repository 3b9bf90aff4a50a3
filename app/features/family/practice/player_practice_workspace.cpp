/*
 * Builds a parent's workspace for one child's practice: five tabs, a status area and a bar that
 * sends the plan or mission. PlayerPracticeWorkspaceState holds the data; user actions go to it,
 * and its changed signal queues one rebuild() that redraws the parts from it. Tabs are built when
 * first opened, and the first two are redrawn on each rebuild while the others keep their own
 * widgets. Sending comes back to this page through the confirm hook, which awaits a dialog. Lost
 * access and a changed account replace the normal view.
 */
#include "features/family/practice/player_practice_workspace.h"

#include "features/players/revez/revez_wallet.h"
#include "core/async.h"
#include "core/error_zone.h"
#include "features/family/insights/learning_hub_screen.h"
#include "features/family/insights/parent_arcade_insights.h"
#include "kit/family/family_copy.h"
#include "kit/ui/language_reread.h"
#include "kit/family/player_sections.h"
#include "features/family/client/session_scoped_content.h"
#include "kit/zori/zori_icons.h"
#include "kit/zori/zori_look.h"
#include "kit/zori/zori_shell.h"
#include "kit/zori/zori_views.h"
#include "kit/rail/desktop_destination_rail.h"
#include "kit/ui/desktop_workspace.h"
#include "kit/ui/literal_ampersands.h"
#include "kit/ui/plain_label.h"
#include "kit/ui/see_through_page.h"
#include "kit/ui/text_colour.h"
#include "kit/ui/text_scale.h"
#include "kit/zori/zori_colours.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

// The position in this list is the tab number used throughout: ppwTabIcon, ensureTab, the overview
// tiles and choose() all count on this order. The labels must also differ from each other, since
// the rail reports a choice by its label.
const QStringList PlayerPracticeWorkspace::kTabLabels{QStringLiteral("Overview"), QStringLiteral("Practice plan"),
                                                      QStringLiteral("Insights"), QStringLiteral("Skill Packs"),
                                                      QStringLiteral("Checks")};

namespace {

const QString ppwDash = QStringLiteral("—");

// Numbers outside the range are clamped, so 7 gives the icon of tab 4 instead of reading past the
// array.
QIcon ppwTabIcon(int tab)
{
    static const char *const names[] = {"grid", "rocket_launch", "insights", "book", "task"};
    return zoriIcon(QLatin1String(names[qBound(0, tab, 4)]));
}

QPushButton *ppwButton(const QString &text, const QString &name, bool filled, QWidget *parent)
{
    // Escapes ampersands, which a button would otherwise take as the mark of a keyboard shortcut.
    auto *button = new QPushButton(literalAmpersands(text), parent);
    button->setObjectName(name);
    button->setProperty("zoriFilled", filled);
    button->setFlat(!filled);
    return button;
}

// Accepts a JSON number without a fraction and nothing else: 12 and 12.0 give 12, while 12.5, the
// string "12" and a missing value give no result. The round trip through qint64 is what finds a
// fraction.
std::optional<qint64> ppwInteger(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (number != double(qint64(number)))
        return std::nullopt;
    return qint64(number);
}

// Empties a holder before it is filled again. The holder must have a layout, and its widgets must
// sit directly in it, because widgets inside a nested layout would not be found.
void ppwClear(QWidget *holder)
{
    QLayout *layout = holder->layout();
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *old = item->widget()) {
            // Hidden before it loses its parent, so it cannot appear as a window of its own, and
            // deleted later because the clear may run while one of its signals is still being
            // handled.
            old->hide();
            old->setParent(nullptr);
            old->deleteLater();
        }
        // takeAt hands the layout item over to the caller, and the item does not delete its
        // widget.
        delete item;
    }
}

} // namespace

// The bold flag counts just together with a pixel size above 0; without a size the label keeps the
// default font of plainLabel.
QLabel *PlayerPracticeWorkspace::line(const QString &text, QWidget *parent, const QString &name, bool muted, int pixelSize, bool bold)
{
    QLabel *label = pixelSize > 0 ? plainLabel(text, parent, name, pixelSize, bold) : plainLabel(text, parent, name);
    setTextColour(label, muted ? ZoriLook::theme().mutedText : ZoriLook::theme().text);
    return label;
}

// A drop-down of `choices` (shown as `label` of each), on `current`; `chosen` hears a new choice.
QComboBox *PlayerPracticeWorkspace::choice(const QList<int> &choices, int current, const std::function<QString(int)> &label,
                                           const QString &name, QWidget *parent, std::function<void(int)> chosen)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(name);
    for (const int choice : choices)
        combo->addItem(label(choice), choice);
    // A current value that is not among the choices gives -1, which becomes the first entry.
    combo->setCurrentIndex(qMax(0, int(choices.indexOf(current))));
    // The activated signal comes from the user's choice and not from setCurrentIndex, so filling
    // the box never calls back. The value travels as item data, so choices need not match their
    // positions.
    QObject::connect(combo, &QComboBox::activated, combo, [combo, chosen](int index) { chosen(combo->itemData(index).toInt()); });
    return combo;
}

PlayerPracticeWorkspace::PlayerPracticeWorkspace(PracticeWorkspaceInputs inputs, QWidget *parent)
    : QWidget(parent), m_client(inputs.client), m_state(new PlayerPracticeWorkspaceState(std::move(inputs), this))
{
    setObjectName(QStringLiteral("practice-workspace"));
    ZoriLook::applyTo(this);
    const QPointer<PlayerPracticeWorkspace> self(this);
    // The state calls this before it sends. If the page is gone the answer is no, so nothing is
    // sent without a parent's consent.
    m_state->confirm = [self]() -> QCoro::Task<bool> {
        if (!self)
            return []() -> QCoro::Task<bool> { co_return false; }();
        return self->confirmSend();
    };

    m_refresh = new QToolButton;
    m_refresh->setObjectName(QStringLiteral("workspace-refresh"));
    m_refresh->setIcon(QIcon(zoriTintedPixmap(zoriIcon(QStringLiteral("refresh")), 24, ZoriLook::theme().text, devicePixelRatioF())));
    m_refresh->setIconSize(QSize(24, 24));
    m_refresh->setMinimumSize(48, 48);
    m_refresh->setAutoRaise(true);
    m_refresh->setToolTip(QStringLiteral("Refresh practice"));
    m_refresh->setAccessibleName(m_refresh->toolTip());
    connect(m_refresh, &QToolButton::clicked, this, [this] { later([this] { return m_state->load(); }); });

    m_workspaceBody = new QWidget;
    m_workspaceBody->setObjectName(QStringLiteral("workspace-body"));
    auto *column = new QVBoxLayout(m_workspaceBody);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    m_selectorHolder = new QWidget(m_workspaceBody);
    m_selectorHolder->setObjectName(QStringLiteral("workspace-selector"));
    auto *selector = new QVBoxLayout(m_selectorHolder);
    selector->setContentsMargins(16, 8, 16, 0);
    column->addWidget(m_selectorHolder);
    m_statusHolder = new QWidget(m_workspaceBody);
    m_statusHolder->setObjectName(QStringLiteral("workspace-status"));
    auto *status = new QVBoxLayout(m_statusHolder);
    status->setContentsMargins(16, 0, 16, 0);
    status->setSpacing(6);
    column->addWidget(m_statusHolder);
    m_tabs = new QStackedWidget(m_workspaceBody);
    m_tabs->setObjectName(QStringLiteral("workspace-tabs"));
    // Empty placeholders make each stack index equal its tab number from the start; ensureTab
    // swaps in the real page.
    for (int tab = 0; tab < 5; ++tab)
        m_tabs->addWidget(new QWidget);
    column->addWidget(m_tabs, 1);
    m_sendBar = new QWidget(m_workspaceBody);
    m_sendBar->setObjectName(QStringLiteral("workspace-send-bar"));
    auto *bar = new QHBoxLayout(m_sendBar);
    bar->setContentsMargins(16, 8, 16, 12);
    column->addWidget(m_sendBar);

    m_lostBody = new QWidget;
    m_lostBody->setObjectName(QStringLiteral("workspace-access-lost"));
    // The layout starts empty, but ppwClear needs it when access is lost.
    new QVBoxLayout(m_lostBody);

    m_pages = new QStackedWidget;
    m_pages->addWidget(m_workspaceBody);
    m_pages->addWidget(m_lostBody);

    ZoriShell::Options options;
    options.actions = {m_refresh};
    // A mission has no rail. rebuildRail recognises this by the missing holder, and wantedSelector
    // offers no other tab selector either.
    if (!m_state->missionMode()) {
        m_railHolder = new QWidget;
        m_railHolder->setObjectName(QStringLiteral("workspace-rail"));
        (new QVBoxLayout(m_railHolder))->setContentsMargins(0, 0, 0, 0);
        options.rail = m_railHolder;
    }
    m_shell = new ZoriShell(QString(), m_pages, options);

    // A second frame joins this stack if the account changes, and covers the whole shell with its
    // title and actions.
    m_frames = new QStackedLayout(this);
    m_frames->addWidget(m_shell);

    connect(m_state, &PlayerPracticeWorkspaceState::changed, this, &PlayerPracticeWorkspace::scheduleRebuild);
    LanguageReread::watch(this, [this] { scheduleRebuild(); });
    // Draws the page at once from what the state already has; the load is queued and follows when
    // control returns to the event loop.
    rebuild();
    later([this] { return m_state->load(); });
}

// Rejecting the dialog first ends a waiting confirmSend with a refusal, before the state is
// closed.
PlayerPracticeWorkspace::~PlayerPracticeWorkspace()
{
    if (m_dialog)
        m_dialog->reject();
    m_state->close();
}

// The account-change shell takes precedence once it exists, because it is the frame in front.
ZoriShell *PlayerPracticeWorkspace::shell() const
{
    return m_changedShell ? m_changedShell : m_shell;
}

// Null for a number out of range and for a tab that has not been opened yet.
QWidget *PlayerPracticeWorkspace::tabContent(int tab) const
{
    return tab >= 0 && tab < 5 ? m_tabContent[size_t(tab)] : nullptr;
}

// Starts the action from the event loop, after the handler of the clicked widget has returned.
// With this page as the context, the call is dropped if the page is destroyed first. The actions
// passed in return a task instead of being coroutines themselves, so their captures need not
// outlive the call.
void PlayerPracticeWorkspace::later(std::function<QCoro::Task<>()> action)
{
    QMetaObject::invokeMethod(
        this, [this, action] { ErrorZone::launch(action(), this); }, Qt::QueuedConnection);
}

void PlayerPracticeWorkspace::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Rebuilds just when the form of the selector changes. At normal text scale and without the
    // desktop layout, going from 400 to 380 pixels keeps the chips, while going on to 350 brings
    // the drop-down.
    if (m_state->current() && wantedSelector() != m_selector)
        rebuildSelector();
}

void PlayerPracticeWorkspace::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The page may have been built before it was placed in its window, so the width used then can
    // differ from the one it is shown with.
    if (m_state->current() && wantedSelector() != m_selector)
        rebuildSelector();
}

// Merges requests: three changes in one turn of the event loop give one rebuild. Queuing also
// keeps the rebuild from deleting a widget whose signal is still being handled.
void PlayerPracticeWorkspace::scheduleRebuild()
{
    if (m_rebuildPending)
        return;
    m_rebuildPending = true;
    QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
}

void PlayerPracticeWorkspace::rebuild()
{
    // Cleared first, so a change reported during this rebuild queues another one and is not lost.
    m_rebuildPending = false;
    // The account is checked before anything else, so the child's name and data are not drawn
    // again for a different session.
    if (!m_state->current()) {
        showAccountChanged();
        return;
    }
    const QString name = m_state->childName();
    m_shell->setTitle(m_state->missionMode() ? QStringLiteral("Send mission to ") + name : name + QStringLiteral("’s Kestrova"));
    m_refresh->setEnabled(!m_state->loading() && !m_state->sending());

    // The lost page is made anew each time, so its text and its retry button follow the state. The
    // return leaves the tabs behind it untouched until access is back.
    if (m_state->accessLost()) {
        ppwClear(m_lostBody);
        m_lostBody->layout()->addWidget(accessLostPage(m_lostBody));
        m_pages->setCurrentWidget(m_lostBody);
        return;
    }
    m_pages->setCurrentWidget(m_workspaceBody);
    rebuildRail();
    rebuildSelector();
    rebuildStatus();
    // The page must be in place before it is selected, because the swap in ensureTab removes a
    // widget and can move the stack's current index.
    ensureTab(m_state->tab());
    m_tabs->setCurrentIndex(m_state->tab());
    // Just the first two tabs draw from the state, and just once they have been opened. The other
    // three must not be rebuilt here, or they would lose what the parent was doing in them.
    for (int tab = 0; tab < 2; ++tab)
        if (m_lists[size_t(tab)])
            rebuildList(tab);
    rebuildSendBar();
}

// Built once; later calls return at once and the message stays in front. An open dialog is
// rejected first, so a confirmation begun for the earlier account cannot still be accepted.
void PlayerPracticeWorkspace::showAccountChanged()
{
    if (m_changedShell)
        return;
    if (m_dialog)
        m_dialog->reject();
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->addStretch(1);
    QLabel *text = line(PlayerPracticeWorkspaceState::kAccountChanged, body, QStringLiteral("workspace-account-changed"));
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    column->addStretch(1);
    ZoriShell::Options options;
    options.maxWidth = 980;
    m_changedShell = new ZoriShell(QStringLiteral("Kestrova"), body, options);
    m_frames->addWidget(m_changedShell);
    m_frames->setCurrentWidget(m_changedShell);
}

// Translated afresh on each call, so a change of language shows on the next rebuild. The order
// stays that of kTabLabels.
QStringList PlayerPracticeWorkspace::tabLabels() const
{
    const FamilyCopy copy = FamilyCopy::of(this);
    QStringList labels;
    for (const QString &label : kTabLabels)
        labels.append(copy.text(label));
    return labels;
}

void PlayerPracticeWorkspace::rebuildRail()
{
    if (!m_railHolder)
        return;
    ppwClear(m_railHolder);
    const QStringList labels = tabLabels();
    QList<DesktopDestinationRail::Entry> entries;
    for (int tab = 0; tab < 5; ++tab)
        entries.append({labels.at(tab), ppwTabIcon(tab)});
    const QPointer<PlayerPracticeWorkspace> self(this);
    // The rail knows its entries by label. The callback keeps the same list the rail was built
    // with, so a label still finds its number after a language change; an unknown label gives -1,
    // which choose() ignores.
    auto *rail = new DesktopDestinationRail(QStringLiteral("Kestrova"), labels.value(m_state->tab()), entries,
                                            [self, labels](const QString &label) {
                                                if (self)
                                                    self->choose(int(labels.indexOf(label)));
                                            },
                                            m_railHolder);
    m_railHolder->layout()->addWidget(rail);
}

// Picks the form that fits. Mission mode and the desktop workspace need none. Otherwise a window
// 340 wide gets the drop-down, as does one 400 wide at text scale 1.5, while 400 at scale 1.0 gets
// chips. Exactly 360 and exactly 1.3 still count as chips.
PlayerPracticeWorkspace::Selector PlayerPracticeWorkspace::wantedSelector() const
{
    if (m_state->missionMode() || desktopWorkspaceAvailable(this))
        return Selector::none;
    return window()->width() < 360 || textScaleFactor(this) > 1.3 ? Selector::dropDown : Selector::chips;
}

void PlayerPracticeWorkspace::rebuildSelector()
{
    // Remembers the form just built; the resize and show events compare against it.
    m_selector = wantedSelector();
    ppwClear(m_selectorHolder);
    m_selectorHolder->setVisible(m_selector != Selector::none);
    if (m_selector == Selector::none)
        return;
    const int selected = m_state->tab();
    if (m_selector == Selector::dropDown) {
        m_selectorHolder->layout()->addWidget(line(QStringLiteral("Explore Kestrova"), m_selectorHolder,
                                                   QStringLiteral("workspace-explore"), true, 13));
        QComboBox *combo = choice({0, 1, 2, 3, 4}, selected, [labels = tabLabels()](int tab) { return labels.at(tab); },
                                  QStringLiteral("workspace-tab-") + QString::number(selected), m_selectorHolder,
                                  [self = QPointer(this)](int tab) {
                                      if (self)
                                          self->choose(tab);
                                  });
        combo->setAccessibleName(QStringLiteral("Explore Kestrova"));
        for (int tab = 0; tab < 5; ++tab)
            combo->setItemIcon(tab, ppwTabIcon(tab));
        m_selectorHolder->layout()->addWidget(combo);
        return;
    }
    auto *chips = new QWidget(m_selectorHolder);
    chips->setObjectName(QStringLiteral("workspace-chips"));
    auto *row = new QHBoxLayout(chips);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // A button group is exclusive by default, so one chip stays checked and clicking the checked
    // one does not clear it.
    auto *group = new QButtonGroup(chips);
    const QStringList labels = tabLabels();
    for (int tab = 0; tab < 5; ++tab) {
        auto *chip = new QPushButton(QIcon(zoriTintedPixmap(ppwTabIcon(tab), 18, ZoriLook::theme().text, devicePixelRatioF())),
                                     labels.at(tab), chips);
        chip->setObjectName(QStringLiteral("workspace-chip-") + QString::number(tab));
        chip->setProperty("zoriChip", true);
        chip->setCheckable(true);
        chip->setChecked(tab == selected);
        group->addButton(chip);
        connect(chip, &QPushButton::clicked, this, [this, tab] { choose(tab); });
        row->addWidget(chip);
    }
    row->addStretch(1);
    m_selectorHolder->layout()->addWidget(chips);
}

// The rail, the chips, the drop-down, the overview tiles and the insights links all change tabs
// through here. A number outside 0 to 4 is ignored, including the -1 of an unknown label.
void PlayerPracticeWorkspace::choose(int tab)
{
    if (tab < 0 || tab > 4)
        return;
    m_state->selectTab(tab);
    // The state does not tell of a tab already selected: the selector shows it again.
    scheduleRebuild();
}

// Loading, error and notice are independent and can show together, in that order from the top.
void PlayerPracticeWorkspace::rebuildStatus()
{
    ppwClear(m_statusHolder);
    QLayout *column = m_statusHolder->layout();
    const ZoriTheme &theme = ZoriLook::theme();
    if (m_state->loading()) {
        auto *bar = new QProgressBar(m_statusHolder);
        bar->setObjectName(QStringLiteral("workspace-loading"));
        bar->setRange(0, 0);
        bar->setMaximumHeight(3);
        bar->setTextVisible(false);
        column->addWidget(bar);
        // Shown when an earlier workspace is still on the page; a first load has just the bar.
        if (m_state->workspace())
            column->addWidget(line(QStringLiteral("Showing saved details while updating…"), m_statusHolder,
                                   QStringLiteral("workspace-updating"), true, 12));
    }
    if (m_state->error()) {
        QLabel *error = line(*m_state->error(), m_statusHolder, QStringLiteral("workspace-error"));
        // Replaces the theme colour that line() has already set.
        keepTextColour(error, theme.error);
        column->addWidget(error);
        QPushButton *retry = ppwButton(QStringLiteral("Refresh / retry safely"), QStringLiteral("workspace-retry"), false, m_statusHolder);
        retry->setIcon(zoriIcon(QStringLiteral("refresh")));
        // Stays available during a load but not during a send, so a retry cannot overlap a send in
        // progress.
        retry->setEnabled(!m_state->sending());
        connect(retry, &QPushButton::clicked, this, [this] { later([this] { return m_state->refreshAndRetry(); }); });
        column->addWidget(retry);
    }
    if (m_state->notice()) {
        QLabel *notice = line(*m_state->notice(), m_statusHolder, QStringLiteral("workspace-notice"));
        keepTextColour(notice, QColor::fromRgba(ZoriColour::practiceConfirmed));
        column->addWidget(notice);
    }
    // With nothing to tell, the holder is hidden and takes up no room.
    m_statusHolder->setVisible(column->count() > 0);
}

// Builds a tab's page the first time it is needed and keeps it from then on, so a tab that is
// never opened costs nothing and an opened one keeps its state.
void PlayerPracticeWorkspace::ensureTab(int tab)
{
    if (tab < 0 || tab > 4 || m_tabContent[size_t(tab)])
        return;
    QWidget *content = nullptr;
    if (tab < 2) {
        // The list starts without content; rebuild() calls rebuildList right after this, which
        // fills it.
        auto *list = new QScrollArea;
        list->setWidgetResizable(true);
        list->setFrameShape(QFrame::NoFrame);
        m_lists[size_t(tab)] = list;
        content = list;
    } else if (tab == 2) {
        const QPointer<PlayerPracticeWorkspace> self(this);
        ParentArcadeInsights::Options options;
        options.client = m_client;
        options.familyId = m_state->familyId();
        options.playerId = m_state->playerId();
        // A learner without a slug or cloud ID is passed on as an empty string.
        options.arcadePlayerId = m_state->learnerSlug().value_or(QString());
        options.localPlayerId = m_state->cloudId().value_or(QString());
        // The callbacks hold a guarded pointer, so one that arrives after the page is gone does
        // nothing.
        options.onPlayGame = [self](const ArcadeGameDefinition &game) {
            if (self)
                self->m_state->pickFromInsights(game.id);
        };
        options.onPracticeRow = [self](const QJsonObject &row) {
            if (!self)
                return;
            const QString game = row.value(QStringLiteral("gameId")).toString();
            // A row whose difficulty is missing or not a whole number is picked at 1.
            self->m_state->pickPracticeRow(game, row.value(QStringLiteral("difficulty")).toInt(1),
                                           row.value(QStringLiteral("language")).toString());
        };
        options.onOpenPacks = [self] {
            if (self)
                self->choose(3);
        };
        options.onOpenChecks = [self] {
            if (self)
                self->choose(4);
        };
        content = new ParentArcadeInsights(std::move(options));
    } else {
        LearningHubScreen::Options options;
        options.client = m_client;
        options.learningPath = m_state->playerPath() + QStringLiteral("/learning");
        // Tabs 3 and 4 share one kind of screen and differ just in this view.
        options.view = tab == 3 ? QStringLiteral("packs") : QStringLiteral("checks");
        options.manageMode = true;
        options.centreMode = false;
        options.kidMode = false;
        options.embedded = true;
        // The workspace goes on using the same client, for the insights tab among others, so the
        // embedded screen must not close it.
        options.closeClientOnDispose = false;
        content = new LearningHubScreen(std::move(options));
    }
    content->setObjectName(QStringLiteral("workspace-page-") + QString::number(tab));
    m_tabContent[size_t(tab)] = content;
    QWidget *slot = m_tabs->widget(tab);
    // Taking the placeholder out and inserting the page at the same index keeps index and tab
    // number equal. removeWidget does not delete the placeholder, so that is done here.
    m_tabs->removeWidget(slot);
    slot->deleteLater();
    m_tabs->insertWidget(tab, content);
}

// Redraws tab 0 or 1 in full and keeps the scroll position. The list must already exist, which
// rebuild() checks.
void PlayerPracticeWorkspace::rebuildList(int tab)
{
    QScrollArea *list = m_lists[size_t(tab)];
    const int offset = list->verticalScrollBar()->value();
    auto *page = tab == 0 ? overviewPage(nullptr) : practicePage(nullptr);
    // takeWidget hands the old page over, so it has to be deleted here, and later because the
    // rebuild may stem from one of its buttons.
    if (QWidget *old = list->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    setSeeThroughPage(list, page);
    // The new page's scroll range is not settled until it has been laid out, and a value set now
    // would be cut to the old range. The list is the context, so the call lapses if the list goes;
    // an offset of 0 needs no restoring.
    if (offset > 0)
        QMetaObject::invokeMethod(
            list, [list, offset] { list->verticalScrollBar()->setValue(offset); }, Qt::QueuedConnection);
}

// A balance of 40 reads "40 family Reduz available" and 12.5 keeps its fraction. Without a
// workspace, or with a balance that is not a number, a dash takes the figure's place, so an
// unknown balance is not shown as 0.
QString PlayerPracticeWorkspace::reduzLine() const
{
    const QJsonValue balance = m_state->workspace()
        ? m_state->workspace()->value(QStringLiteral("allowance")).toObject().value(QStringLiteral("balance"))
        : QJsonValue();
    QString figure = ppwDash;
    if (const std::optional<qint64> whole = ppwInteger(balance))
        figure = QString::number(*whole);
    else if (balance.isDouble())
        figure = QString::number(balance.toDouble());
    return figure + QStringLiteral(" family Reduz available");
}

QWidget *PlayerPracticeWorkspace::overviewPage(QWidget *parent)
{
    auto *page = new QWidget(parent);
    page->setObjectName(QStringLiteral("workspace-overview"));
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(16, 12, 16, 24);
    column->setSpacing(14);
    const ZoriTheme &theme = ZoriLook::theme();
    column->addWidget(line(QStringLiteral("What’s next for ") + m_state->childName() + QStringLiteral("?"), page,
                           QStringLiteral("overview-heading"), false, 22, true));
    column->addWidget(line(QStringLiteral("Pick practice, explore skills or catch up on progress."), page,
                           QStringLiteral("overview-line"), true));

    struct Tile
    {
        const char *key;
        QString title;
        QString subtitle;
        int tab;
    };
    // The last value is the tab that the tile opens and the source of its icon; the first becomes
    // the button's object name.
    const QList<Tile> tiles{
        {"workspace-practice", QStringLiteral("Choose practice games"), QStringLiteral("Set a level, language and an optional Zori mission."), 1},
        {"workspace-insights", QStringLiteral("Learning insights"), QStringLiteral("See recent practice and developing skills."), 2},
        {"workspace-packs", QStringLiteral("Choose Skill Packs"), QStringLiteral("A guided collection of learning activities."), 3},
        {"workspace-checks", QStringLiteral("Choose Checks"), QStringLiteral("Short activities to see how they’re doing."), 4},
    };
    QList<QWidget *> buttons;
    const QPointer<PlayerPracticeWorkspace> self(this);
    for (const Tile &tile : tiles) {
        const int tab = tile.tab;
        auto *button = new PlayerActionTile(tile.title, tile.subtitle, ppwTabIcon(tab), theme.accent, [self, tab] {
            if (self)
                self->choose(tab);
        });
        button->setObjectName(QLatin1String(tile.key));
        buttons.append(button);
    }
    column->addWidget(new PlayerActionGrid(buttons, page));

    auto *progress = new QWidget;
    auto *progressColumn = new QVBoxLayout(progress);
    progressColumn->setContentsMargins(0, 0, 0, 0);
    progressColumn->addWidget(line(FamilyCopy::of(this).text(QStringLiteral("Kestrova progress")), progress, QStringLiteral("overview-progress-title"), false, 17, true));
    // Without a workspace this is an empty object, so the lookups below find nothing and the
    // fallback text appears.
    const QJsonObject figures = m_state->workspace() ? m_state->workspace()->value(QStringLiteral("progress")).toObject() : QJsonObject();
    const std::optional<qint64> units = ppwInteger(figures.value(QStringLiteral("balanceRevezUnits")));
    // The balance is shown as confirmed when the source is rewards_account and the units are a
    // whole number. Any other source, or a balance of 12.5 units, gives the general line.
    progressColumn->addWidget(line(figures.value(QStringLiteral("source")) == QJsonValue(QStringLiteral("rewards_account")) && units
                                       ? RevezWallet::formatUnits(*units) + QStringLiteral(" Revez · confirmed balance")
                                       : QStringLiteral("Confirmed learning totals appear when available."),
                                   progress, QStringLiteral("overview-revez")));
    // The XP comes either as a plain number or as an object with a total: 120 and {"total": 120}
    // both read "120 confirmed learning XP". Anything else adds no line, not a 0.
    const QJsonValue xp = figures.value(QStringLiteral("xp"));
    if (const std::optional<qint64> total = ppwInteger(xp.isObject() ? xp.toObject().value(QStringLiteral("total")) : xp))
        progressColumn->addWidget(line(QString::number(*total) + QStringLiteral(" confirmed learning XP"), progress,
                                       QStringLiteral("overview-xp")));
    progressColumn->addWidget(line(QStringLiteral("Find assigned missions and their history in My Team."), progress,
                                   QStringLiteral("overview-missions"), true));
    column->addWidget(new ZoriPanel(progress, theme.learning, 18, page));

    auto *reduz = new QWidget;
    auto *reduzColumn = new QVBoxLayout(reduz);
    reduzColumn->setContentsMargins(0, 0, 0, 0);
    reduzColumn->addWidget(line(reduzLine(), reduz, QStringLiteral("overview-reduz"), false, 17, true));
    reduzColumn->addWidget(line(QStringLiteral("Add a Zori bonus when you set a mission. Eligible learning also earns its usual Revez."),
                                reduz, QStringLiteral("overview-reduz-line"), true));
    QPushButton *insights = ppwButton(QStringLiteral("See learning insights"), QStringLiteral("overview-see-insights"), false, reduz);
    connect(insights, &QPushButton::clicked, this, [this] { choose(2); });
    reduzColumn->addWidget(insights, 0, Qt::AlignLeft);
    column->addWidget(new ZoriPanel(reduz, theme.rewards, 18, page));

    column->addWidget(line(QStringLiteral("Find centre lessons and formal reports in your Vuvivovo Dered. These insights describe game practice."),
                           page, QStringLiteral("overview-footnote"), true, 12));
    column->addStretch(1);
    return page;
}

// Shows the state's own error if there is one, else a general sentence. Retry runs a plain load
// and is disabled while one is running; a load that restores access brings the workspace back on
// the next rebuild.
QWidget *PlayerPracticeWorkspace::accessLostPage(QWidget *parent)
{
    auto *page = new QWidget(parent);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(16, 24, 16, 24);
    column->addStretch(1);
    QLabel *text = line(m_state->error().value_or(QStringLiteral("This player is no longer available to your account.")), page,
                        QStringLiteral("workspace-lost-text"));
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    QPushButton *retry = ppwButton(QStringLiteral("Retry access"), QStringLiteral("workspace-retry-access"), true, page);
    retry->setEnabled(!m_state->loading());
    connect(retry, &QPushButton::clicked, this, [this] { later([this] { return m_state->load(); }); });
    column->addWidget(retry, 0, Qt::AlignCenter);
    column->addStretch(1);
    return page;
}

void PlayerPracticeWorkspace::rebuildSendBar()
{
    ppwClear(m_sendBar);
    // Sending belongs to the practice plan, so the other tabs hide the bar and leave it empty.
    m_sendBar->setVisible(m_state->tab() == 1);
    if (m_state->tab() != 1)
        return;
    // Counts every pick, confirmed or not: picks with 5, 0 and 10 stars read "3 games selected ·
    // 15 possible Reduz".
    int stars = 0;
    for (const PracticePick &pick : m_state->picks())
        stars += pick.stars;
    const qsizetype count = m_state->picks().size();
    m_sendBar->layout()->addWidget(line(QString::number(count) + QStringLiteral(" games selected · ") + QString::number(stars)
                                            + QStringLiteral(" possible Reduz"),
                                        m_sendBar, QStringLiteral("workspace-send-summary")));
    const bool mission = m_state->missionMode();
    // Sending is tested before sent, so a send in progress shows its own label in either mode.
    const QString label = m_state->sending() ? QStringLiteral("Sending…")
        : m_state->sent()                    ? (mission ? QStringLiteral("Mission sent") : QStringLiteral("Plan sent"))
                                             : (mission ? QStringLiteral("Send mission") : QStringLiteral("Send practice plan"));
    QPushButton *send = ppwButton(label, QStringLiteral("workspace-send"), true, m_sendBar);
    send->setIcon(zoriIcon(m_state->sent() ? QStringLiteral("check") : QStringLiteral("arrow_forward")));
    send->setProperty("sentMark", m_state->sent());
    // Needs an editable plan that has not been sent and holds at least one pick.
    send->setEnabled(m_state->editable() && !m_state->sent() && count > 0);
    connect(send, &QPushButton::clicked, this, [this] { later([this] { return m_state->send(); }); });
    m_sendBar->layout()->addWidget(send);
}

// Asks the parent before a send and gives true just for an accepted dialog on a page that still
// exists. The coroutine waits without blocking the event loop, so the page or the dialog can be
// destroyed meanwhile; hence the guarded pointers.
QCoro::Task<bool> PlayerPracticeWorkspace::confirmSend()
{
    const QPointer<PlayerPracticeWorkspace> self(this);
    int missionStars = 0;
    // Confirmed picks are left out here, unlike in the send bar: with 5 confirmed stars and 10
    // unconfirmed ones the bar says 15 and the dialog says 10.
    for (const PracticePick &pick : m_state->picks())
        if (pick.stars > 0 && !pick.confirmed)
            missionStars += pick.stars;
    QPointer<QDialog> dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("workspace-confirm-dialog"));
    ZoriLook::applyTo(dialog);
    dialog->setMinimumWidth(360);
    auto *outer = new QVBoxLayout(dialog);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 22, 24, 18);
    column->setSpacing(12);
    const QString title = QStringLiteral("Send to ") + m_state->childName() + QStringLiteral("?");
    dialog->setWindowTitle(title);
    column->addWidget(line(title, content, QStringLiteral("workspace-confirm-title"), false, 18, true));
    column->addWidget(line(QString::number(m_state->picks().size()) + QStringLiteral(" practice picks · ") + QString::number(missionStars)
                               + QStringLiteral(" possible Reduz.\nZori missions are funded and verified separately. Existing "
                                                "missions stay in their history."),
                           content, QStringLiteral("workspace-confirm-text")));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton *review = ppwButton(QStringLiteral("Review"), QStringLiteral("workspace-confirm-review"), false, content);
    QPushButton *yes = ppwButton(m_state->missionMode() ? QStringLiteral("Send mission") : QStringLiteral("Send plan"),
                                 QStringLiteral("workspace-confirm-send"), true, content);
    // The Return key accepts the dialog.
    yes->setDefault(true);
    connect(review, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(yes, &QPushButton::clicked, dialog, &QDialog::accept);
    buttons->addWidget(review);
    buttons->addWidget(yes);
    column->addLayout(buttons);
    outer->addWidget(new SessionScopedContent(m_state->revision(), content, dialog));
    SharedResult<int> answered;
    // Both handlers hold copies of the same shared result, so whichever comes first ends the wait.
    connect(dialog, &QDialog::finished, dialog, [answered](int result) mutable { answered.complete(result); });
    // Covers a dialog deleted without being answered, for example along with its parent, which
    // would otherwise leave the coroutine waiting for ever. After a normal answer the deletion
    // completes the result a second time, when the answer has already been read.
    connect(dialog, &QObject::destroyed, [answered]() mutable { answered.complete(int(QDialog::Rejected)); });
    // Stored before the dialog opens, so the destructor and showAccountChanged can reject it.
    m_dialog = dialog;
    // open() returns at once, unlike exec(), which would run an event loop of its own inside this
    // call.
    dialog->open();
    const int answer = co_await answered;
    // The dialog may already be gone if its destruction was what ended the wait.
    if (dialog)
        dialog->deleteLater();
    co_return self && answer == QDialog::Accepted;
}
