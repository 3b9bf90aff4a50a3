/*
 * Draws the parent's family home as a page with four tabs and rebuilds that page whole instead of
 * updating widgets in place. New inputs, a tab choice, a language change, a new session revision
 * and a changed sound setting lead to rebuild(), which clears the layout and has content()
 * assemble header, tab column and navigation from m_inputs and m_selected. Clicks run actions
 * carried in the inputs; a tab change started inside the page is queued, because the rebuild
 * replaces the widget that was clicked. Once the session revision differs from the one taken at
 * construction, a short message replaces the family's data.
 */
#include "features/family/service/presentation/parent_family_home.h"

#include "core/clock.h"
#include "kit/family/family_grid_layout.h"
#include "kit/family/family_layout_reset.h"
#include "core/error_zone.h"
#include "features/family/service/presentation/family_attention_sections.h"
#include "kit/family/family_navigation.h"
#include "kit/family/family_pull_refresh.h"
#include "kit/family/family_v3_copy.h"
#include "kit/family/family_views.h"
#include "kit/family/parent_feedback.h"
#include "features/family/service/presentation/learning_world_portal.h"
#include "kit/zori/zori_backdrop.h"
#include "kit/zori/zori_icons.h"
#include "kit/zori/zori_look.h"
#include "kit/zori/zori_views.h"
#include "features/help/support/learning_world_guide_button.h"
#include "platform/routing/navigator.h"
#include "backend/session/session_scope_changes.h"
#include "kit/ui/desktop_workspace.h"
#include "kit/ui/kestrova_copy.h"
#include "kit/ui/kestrova_header.h"
#include "kit/ui/kestrova_language_scope.h"
#include "kit/ui/literal_ampersands.h"
#include "kit/ui/plain_label.h"
#include "kit/ui/see_through_page.h"
#include "kit/ui/text_scale.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

namespace {
// These English labels double as identifiers: m_selected holds one, chooseTab() compares them,
// header() uses them as keys for translated titles, and they end up in the scroll area's object
// name and the bug report. Changing the wording therefore changes more than the visible text.
const QString kHome = QStringLiteral("Home");
const QString kPlayers = QStringLiteral("Players");
const QString kCalendar = QStringLiteral("Calendar");
const QString kTeam = QStringLiteral("My Team");
const QString kYou = QStringLiteral("You");

// Columns made here have a QVBoxLayout, which add() relies on. The margins are zero so that nested
// columns do not indent their content further at each level.
QWidget *stack(QWidget *parent, int spacing = 12)
{
    auto *widget = new QWidget(parent);
    auto *column = new QVBoxLayout(widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return widget;
}

// The column must come from stack(), since the cast to QVBoxLayout is unchecked. Children are
// appended, so the order of add() calls is the order on screen.
void add(QWidget *column, QWidget *child)
{
    child->setParent(column);
    static_cast<QVBoxLayout *>(column->layout())->addWidget(child);
}

// An empty icon name gives a button without an icon, and an empty action gives one that does
// nothing when clicked. The text passes through literalAmpersands() because QPushButton otherwise
// reads "&" as a shortcut marker, which matters for labels such as "School & preschool".
QPushButton *button(const QString &text, const QString &icon, FamilyAction action, QWidget *parent)
{
    auto *pushButton = new QPushButton(literalAmpersands(text), parent);
    if (!icon.isEmpty())
        pushButton->setIcon(zoriIcon(icon));
    // The action is moved into the connection, so it does not depend on the inputs it came from,
    // which setInputs() may replace while the button exists.
    QObject::connect(pushButton, &QPushButton::clicked, pushButton, [action = std::move(action)] {
        if (action)
            action();
    });
    return pushButton;
}

// Actions in the inputs are optional; calling an empty std::function would throw, so they go
// through this check.
void run(const FamilyAction &action)
{
    if (action)
        action();
}
} // namespace

const QString ParentFamilyHome::kAccountChanged = QStringLiteral("Your account changed. Please reopen My Team.");

// The session revision is recorded here and serves as the reference for sessionCurrent() from then
// on. The signals are connected before the sound setting is loaded, so a change reported by that
// load also reaches rebuild().
ParentFamilyHome::ParentFamilyHome(ParentFamilyHomeInputs inputs, QWidget *parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
    , m_selected(kHome)
    , m_revision(SessionScopeChanges::revision())
    , m_root(new QVBoxLayout(this))
{
    m_root->setContentsMargins(0, 0, 0, 0);
    // The home stands on the family backdrop: its texts and buttons take the family look.
    ZoriLook::applyTo(this);
    connect(&SessionScopeChanges::instance(), &SessionScopeChanges::revisionChanged, this, &ParentFamilyHome::rebuild);
    connect(&ParentFeedback::enabled(), &ParentFeedbackState::changed, this, &ParentFamilyHome::rebuild);
    // The lambda captures nothing on purpose: the closure is a temporary that is gone after this
    // statement, while the coroutine may still be suspended. Anything it needed would have to be
    // passed as a parameter, as toggleSounds() does.
    ErrorZone::launch([]() -> QCoro::Task<> {
        try
        {
            co_await ParentFeedback::load();
        }
        catch (const std::exception &)
        {
            // The sounds stay off; the home works without them.
        }
    }(), this);
    rebuild();
}

// The selected tab is kept across new inputs; only the data and actions behind it are exchanged
// before the redraw.
void ParentFamilyHome::setInputs(ParentFamilyHomeInputs inputs)
{
    m_inputs = std::move(inputs);
    rebuild();
}

bool ParentFamilyHome::sessionCurrent() const
{
    return SessionScopeChanges::revision() == m_revision;
}

// Needs both a learning world and an action to open the schedule. The answer decides the second
// tab as well as the "Soon" section of the home column, so the two agree.
bool ParentFamilyHome::calendarShown() const
{
    return !m_inputs.learningWorlds.isEmpty() && bool(m_inputs.openSchedule);
}

// There are four tabs either way: Calendar takes the place of Players when it is shown. The
// Players view then stays reachable through the "All players" button, which appears in the home
// preview with more than four children.
QStringList ParentFamilyHome::tabs() const
{
    return calendarShown() ? QStringList{kHome, kCalendar, kTeam, kYou} : QStringList{kHome, kPlayers, kTeam, kYou};
}

void ParentFamilyHome::chooseTab(const QString &label)
{
    // Calendar opens another view and never becomes m_selected, so content() needs no branch for
    // it and the current tab stays selected behind it.
    if (label == kCalendar)
    {
        run(m_inputs.openSchedule);
        return;
    }
    // Choosing the current tab again neither plays the tap feedback nor rebuilds the page.
    if (label == m_selected)
        return;
    ParentFeedback::tap();
    m_selected = label;
    rebuild();
}

// Keeps the badge to three characters at most: 0 or less gives an empty string, 99 gives "99" and
// 100 gives "99+".
QString ParentFamilyHome::badgeText(int unread)
{
    if (unread <= 0)
        return QString();
    return unread > 99 ? QStringLiteral("99+") : QString::number(unread);
}

// Grade 0 is written as R, so 0 gives "School grade: Grade R" and 7 gives "School grade: Grade 7".
// A missing grade or one outside 0 to 12 gives an empty string, which callers take as a sign to
// leave the line out.
QString ParentFamilyHome::gradeLine(std::optional<int> grade)
{
    if (!grade || *grade < 0 || *grade > 12)
        return QString();
    return QStringLiteral("School grade: Grade ") + (*grade == 0 ? QStringLiteral("R") : QString::number(*grade));
}

// Texts are translated while the widgets are built, so a new language shows up only after a
// rebuild.
void ParentFamilyHome::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        rebuild();
}

void ParentFamilyHome::rebuild()
{
    ++m_builds;
    // These point into the page about to be cleared. They are reset first, and stay null when the
    // account message is drawn instead of the page, so code using them must allow for null.
    m_notifications = nullptr;
    m_badge = nullptr;
    m_menu = nullptr;
    m_scroll = nullptr;
    resetFamilyLayout(m_root);
    // Checked before content() runs, so nothing from m_inputs is drawn once the session has moved
    // on.
    if (!sessionCurrent())
    {
        auto *changed = plainLabel(FamilyV3Copy::of(this).text(kAccountChanged), this);
        changed->setAlignment(Qt::AlignCenter);
        m_root->addWidget(changed);
        changed->show();
        return;
    }
    QWidget *page = content();
    m_root->addWidget(page);
    // A rebuild often happens while the home is already visible, and a child added to a visible
    // parent is not shown at once by itself.
    page->show();
}

// Builds the page from the inside out: the column goes into a centred page, the page into the
// scroll area, and that with the navigation into the workspace and backdrop. The header comes
// first in the column and therefore scrolls with it.
QWidget *ParentFamilyHome::content()
{
    const FamilyV3Copy copy = FamilyV3Copy::of(this);
    m_scroll = new FamilyPullRefresh(m_inputs.refresh);
    m_scroll->setObjectName(QStringLiteral("parent-family-") + m_selected);
    auto *page = new QWidget;
    auto *centre = new QHBoxLayout(page);
    auto *column = stack(page, 20);
    // The column takes the available width up to this limit; what is left goes to the stretches on
    // both sides, which keeps it centred on wide windows.
    column->setMaximumWidth(desktopWorkspaceAvailable(this) ? 1360 : 960);
    centre->addStretch(0);
    centre->addWidget(column, 1);
    centre->addStretch(0);

    add(column, header());
    if (m_selected == kHome)
    {
        add(column, new DesktopColumns(children(true), homeColumn(), {1, 1}));
    }
    else if (m_selected == kPlayers)
    {
        add(column, children(false));
    }
    else if (m_selected == kTeam)
    {
        // Without children there are no panels to draw, so the tab falls back to children(false)
        // for its loading, failed or welcome text. The action cards follow in either case.
        add(column, m_inputs.children.isEmpty() ? children(false) : learningTeam());
        for (const FamilyViewFactory &card : std::as_const(m_inputs.actionCards))
            if (card)
                add(column, card(column));
    }
    else
    {
        // This last branch is the You tab. Empty factories are skipped, so an unset card leaves no
        // gap.
        for (const FamilyViewFactory &card : std::as_const(m_inputs.accountCards))
            if (card)
                add(column, card(column));
    }
    // Sits outside the tab branches, so the message and its retry button appear under whichever
    // tab is selected.
    if (m_inputs.refreshMessage)
    {
        auto *notice = new ZoriNotice(*m_inputs.refreshMessage);
        notice->setObjectName(QStringLiteral("parent-family-refresh-message"));
        add(column, notice);
        add(column, button(copy.text(QStringLiteral("Try again")), QStringLiteral("refresh"), m_inputs.retry, column));
    }
    // Takes up spare height so that short tabs stay at the top instead of spreading out.
    static_cast<QVBoxLayout *>(column->layout())->addStretch(1);
    setSeeThroughPage(m_scroll, page);

    QList<FamilyNavigation::Destination> destinations;
    for (const QString &tab : tabs())
    {
        const QString icon = tab == kHome       ? QStringLiteral("home")
                             : tab == kCalendar ? QStringLiteral("calendar")
                             : tab == kPlayers  ? QStringLiteral("face")
                             : tab == kTeam     ? QStringLiteral("people")
                                                : QStringLiteral("sun");
        destinations.append({tab, zoriIcon(icon)});
    }
    // The navigation belongs to the page that chooseTab() replaces. Queuing lets its click handler
    // return before that happens, and the guarded pointer is tested again on arrival because the
    // home may have been destroyed in between.
    const QPointer<ParentFamilyHome> self(this);
    auto *navigation = new FamilyNavigation(
        m_selected,
        [self](const QString &label) {
            if (self)
                QMetaObject::invokeMethod(self, [self, label] {
                    if (self)
                        self->chooseTab(label);
                }, Qt::QueuedConnection);
        },
        destinations);
    auto *workspace = new DesktopWorkspace(m_scroll, navigation);
    return new ZoriBackdrop(workspace, this);
}

QWidget *ParentFamilyHome::header()
{
    const FamilyV3Copy copy = FamilyV3Copy::of(this);
    const bool home = m_selected == kHome;
    QString title;
    if (!home)
        title = copy.text(m_selected);
    else if (!m_inputs.greetingName.trimmed().isEmpty())
        title = copy.format(QStringLiteral("Hello, {name}"), {{QStringLiteral("name"), m_inputs.greetingName}});
    else
        title = copy.text(QStringLiteral("Welcome home"));

    // The button has only an icon, so the tooltip and accessible name carry its meaning.
    m_notifications = new QToolButton;
    m_notifications->setObjectName(QStringLiteral("parent-family-notifications"));
    m_notifications->setIcon(zoriIcon(QStringLiteral("chat")));
    m_notifications->setToolTip(copy.text(QStringLiteral("All updates")));
    m_notifications->setAccessibleName(copy.text(QStringLiteral("All updates")));
    // m_inputs is read at the moment of the click, not captured here, so the action is the one
    // currently set.
    connect(m_notifications, &QToolButton::clicked, this, [this] { run(m_inputs.openNotifications); });
    m_badge = new QLabel(badgeText(m_inputs.unreadCount), m_notifications);
    m_badge->setObjectName(QStringLiteral("parent-family-unread"));
    m_badge->setTextFormat(Qt::PlainText);
    // Uses the same limit as badgeText(): the badge is hidden exactly when its text would be
    // empty.
    m_badge->setVisible(m_inputs.unreadCount > 0);

    auto *more = new QToolButton;
    more->setObjectName(QStringLiteral("parent-family-more"));
    more->setIcon(zoriIcon(QStringLiteral("grid")));
    more->setToolTip(copy.text(QStringLiteral("More options")));
    more->setAccessibleName(copy.text(QStringLiteral("More options")));
    more->setPopupMode(QToolButton::InstantPopup);
    m_menu = new QMenu(more);
    const bool afrikaans = KestrovaCopy::of(this).isAfrikaans();
    QAction *english = m_menu->addAction(QStringLiteral("English"));
    english->setCheckable(true);
    // English is the marked entry for any language other than Afrikaans, so one of the two is
    // marked when the menu is built.
    english->setChecked(!afrikaans);
    connect(english, &QAction::triggered, this, [this] { KestrovaLanguageScope::select(this, QStringLiteral("en")); });
    QAction *afrikaansEntry = m_menu->addAction(QStringLiteral("Afrikaans"));
    afrikaansEntry->setCheckable(true);
    afrikaansEntry->setChecked(afrikaans);
    connect(afrikaansEntry, &QAction::triggered, this,
            [this] { KestrovaLanguageScope::select(this, QStringLiteral("af")); });
    connect(m_menu->addAction(KestrovaCopy::of(this).text(QStringLiteral("worlds.connect"))), &QAction::triggered, this,
            [this] { run(m_inputs.connectWorlds); });
    m_menu->addSeparator();
    connect(m_menu->addAction(literalAmpersands(copy.text(QStringLiteral("Account & settings")))), &QAction::triggered, this,
            [this] { run(m_inputs.openSettings); });
    // The entry names what a click will do, not the present state. It stays right because a change
    // of the setting rebuilds the header.
    const QString sounds = ParentFeedback::enabled().value() ? QStringLiteral("Turn interface sounds off")
                                                             : QStringLiteral("Turn interface sounds on");
    connect(m_menu->addAction(copy.text(sounds)), &QAction::triggered, this, &ParentFamilyHome::toggleSounds);
    // The handler receives the untranslated label of the selected tab, such as "My Team", whatever
    // language is shown.
    connect(m_menu->addAction(copy.text(QStringLiteral("Report a problem"))), &QAction::triggered, this, [this] {
        if (m_inputs.bugReport)
            m_inputs.bugReport(m_selected);
    });
    more->setMenu(m_menu);

    const std::optional<QString> subtitle =
        home ? std::optional<QString>(copy.text(QStringLiteral("A little progress, every day."))) : std::nullopt;
    auto *kestrovaHeader = new KestrovaHeader(title, subtitle, {m_notifications, more});
    kestrovaHeader->setObjectName(QStringLiteral("parent-family-header"));
    return kestrovaHeader;
}

// Nothing is redrawn here directly; the setting's changed signal does that. The home is passed as
// a guarded pointer parameter, which the coroutine keeps in its own frame while it waits.
void ParentFamilyHome::toggleSounds()
{
    const bool next = !ParentFeedback::enabled().value();
    const QPointer<ParentFamilyHome> self(this);
    ErrorZone::launch([](QPointer<ParentFamilyHome> home, bool value) -> QCoro::Task<> {
        bool failed = false;
        try
        {
            co_await ParentFeedback::setEnabled(value);
        }
        catch (const std::exception &)
        {
            failed = true;
        }
        // The home may have been destroyed or hidden while the setting was being saved, and then
        // there is nowhere to show the message.
        if (failed && home && home->isVisible())
        {
            if (Navigator *navigator = Navigator::of(home))
                navigator->showSnackBar(FamilyV3Copy::of(home).text(QStringLiteral("Couldn’t save sound preference. Try again.")));
        }
    }(self, next), this);
}

// Sorts the attention items into now, soon and updates as of the current time, and draws each
// group under its own heading. The status texts come before the groups and do not replace them, so
// items already at hand stay visible after a failed refresh.
QWidget *ParentFamilyHome::homeColumn()
{
    const FamilyV3Copy copy = FamilyV3Copy::of(this);
    const FamilyAttentionSections sections = FamilyAttentionSections::compose(m_inputs.attention, Clock::now());
    QWidget *column = stack(this);
    add(column, new ZoriSection(copy.text(QStringLiteral("For you")), copy.text(QStringLiteral("All updates")),
                                m_inputs.openNotifications));
    // The order matters: a failure outranks "still loading", and "all caught up" appears only
    // after a successful load. Items in the soon group do not count here, because the schedule
    // below has its own texts.
    if (m_inputs.inboxFailed)
        add(column, new FamilyEmpty(copy.text(QStringLiteral("Updates couldn’t refresh")),
                                    copy.text(QStringLiteral("Your players and saved learning are still here. Open updates to try again.")),
                                    zoriIcon(QStringLiteral("cloud_off"))));
    else if (!m_inputs.inboxLoaded)
        add(column, plainLabel(copy.text(QStringLiteral("Checking for updates…")), column));
    else if (sections.now().isEmpty() && sections.updates().isEmpty())
        add(column, plainLabel(copy.text(QStringLiteral("You’re all caught up")), column));

    // Limits a group to its first three items: five give three rows, two give two. The rest is
    // left to the full lists behind the section links.
    const auto firstThree = [&](const QList<FamilyAttention> &items) {
        for (qsizetype index = 0; index < items.size() && index < 3; ++index)
            add(column, attention(items.at(index)));
    };
    if (!sections.now().isEmpty())
    {
        add(column, new ZoriSection(copy.text(QStringLiteral("Now"))));
        firstThree(sections.now());
    }
    if (calendarShown())
    {
        add(column, new ZoriSection(copy.text(QStringLiteral("Soon")), copy.text(QStringLiteral("Full schedule")),
                                    m_inputs.openSchedule));
        // A failure shows its text together with any saved classes. While still loading, the
        // waiting text appears only if there are no classes to show yet. "No centre classes" needs
        // a load that succeeded and came back empty, so it is never claimed on missing data.
        if (m_inputs.scheduleFailed)
            add(column, plainLabel(copy.text(QStringLiteral("Schedule couldn’t refresh. Saved times are shown where available.")), column));
        else if (!m_inputs.scheduleLoaded && sections.soon().isEmpty())
            add(column, plainLabel(copy.text(QStringLiteral("Getting your upcoming schedule…")), column));
        if (sections.soon().isEmpty() && m_inputs.scheduleLoaded && !m_inputs.scheduleFailed)
            add(column, plainLabel(copy.text(QStringLiteral("No centre classes in the next seven days.")), column));
        firstThree(sections.soon());
    }
    if (!sections.updates().isEmpty())
    {
        add(column, new ZoriSection(copy.text(QStringLiteral("Updates"))));
        firstThree(sections.updates());
    }
    add(column, new LearningWorldPortal(m_inputs.learningWorlds, m_inputs.connectWorlds));
    add(column, new LearningWorldGuideButton());
    return column;
}

// Empty parts are left out before joining, so no stray separators appear: subtitle "Maths", no
// source name and time label "Today" give "Maths · Today". A ready time label wins over startsAt,
// which is formatted in the default locale only when the label is empty.
QWidget *ParentFamilyHome::attention(const FamilyAttention &item)
{
    QStringList parts;
    if (!item.subtitle.isEmpty())
        parts.append(item.subtitle);
    if (!item.sourceName.isEmpty())
        parts.append(item.sourceName);
    if (!item.timeLabel.isEmpty())
        parts.append(item.timeLabel);
    else if (item.startsAt)
        parts.append(QLocale().toString(*item.startsAt, QStringLiteral("ddd, d MMM · HH:mm")));
    auto *row = new ZoriDestination(item.title, parts.join(QStringLiteral(" · ")), item.icon, ZoriLook::theme().accent, item.action);
    row->setObjectName(QStringLiteral("for-you-") + item.key);
    return row;
}

// Draws the compact card used by the home preview and the Players tab; learningTeam() builds the
// larger panel for the same child. Both use the object name "family-child-" plus the key.
QWidget *ParentFamilyHome::childCard(const FamilyChildSummary &child)
{
    const KestrovaCopy shared = KestrovaCopy::of(this);
    QStringList lines;
    QString world = child.worldName;
    if (child.homeLessonStartable)
        world += QStringLiteral(" · ") + shared.text(QStringLiteral("provider.lessonReady"));
    lines.append(world);
    const QString grade = gradeLine(child.schoolGrade);
    if (!grade.isEmpty())
        lines.append(grade);
    // Copied because child refers to an entry in m_inputs, which may be replaced while the card's
    // click handler still exists.
    const FamilyAction open = child.open;
    auto *card = new FamilyActionCard(child.name, lines.join(QLatin1Char('\n')), zoriIcon(QStringLiteral("face")),
                                      [open] {
                                          ParentFeedback::tap();
                                          run(open);
                                      },
                                      ZoriLook::theme().accent);
    card->setObjectName(QStringLiteral("family-child-") + child.key);
    if (child.portrait)
    {
        // The portrait takes the card's leading place, so the name starts beside it, never under it.
        QWidget *slot = card->leadingPlace(64);
        QWidget *portrait = child.portrait(slot);
        portrait->setFixedSize(64, 64);
        // Lets clicks on the picture, and on the mark placed inside it, reach the card beneath, so
        // the whole card opens the child.
        portrait->setAttribute(Qt::WA_TransparentForMouseEvents);
        portrait->move(0, 0);
        if (child.world && child.world->provider)
        {
            auto *mark = new LearningProviderMark(*child.world->provider, 25, ZoriLook::theme().accent, child.homeLessonStartable, portrait);
            // Puts the 25 pixel mark in the bottom right corner of the 64 pixel portrait: it
            // starts at 39 and ends flush with the edge.
            mark->move(64 - 25, 64 - 25);
        }
    }
    return card;
}

// With preview set, at most four cards are drawn: six children give four cards and an "All
// players" button, while four give four cards and no button. The full list and the preview share
// the empty states and the "Add a player" button.
QWidget *ParentFamilyHome::children(bool preview)
{
    const FamilyV3Copy copy = FamilyV3Copy::of(this);
    QWidget *column = stack(this);
    add(column, new ZoriSection(copy.text(QStringLiteral("Your players"))));
    const bool anyWorld = std::any_of(m_inputs.children.cbegin(), m_inputs.children.cend(),
                                      [](const FamilyChildSummary &child) { return child.world.has_value(); });
    // The text explains the provider badges, so it is left out when no child has a learning world.
    if (anyWorld)
    {
        QLabel *help = plainLabel(KestrovaCopy::of(this).text(QStringLiteral("provider.badgeHelp")), column);
        QFont small = help->font();
        small.setPointSizeF(small.pointSizeF() * 0.85);
        help->setFont(small);
        add(column, help);
    }
    if (m_inputs.children.isEmpty())
    {
        // Loading is tested before failure, so a retry in progress shows the waiting text. The
        // invitation to add a player remains for a list that is empty for neither reason. With
        // children present, these flags have no effect here.
        if (m_inputs.loading)
            add(column, new FamilyEmpty(copy.text(QStringLiteral("Getting your players ready")),
                                        copy.text(QStringLiteral("Your saved details will appear as they load.")),
                                        zoriIcon(QStringLiteral("hourglass"))));
        else if (m_inputs.failedWithoutData)
            add(column, new FamilyEmpty(copy.text(QStringLiteral("Your players couldn’t refresh")),
                                        copy.text(QStringLiteral("Please try again. Your saved learning is safe.")),
                                        zoriIcon(QStringLiteral("cloud_off"))));
        else
            add(column, new FamilyEmpty(copy.text(QStringLiteral("Your team starts here")),
                                        copy.text(QStringLiteral("Add a player or connect an existing learner.")),
                                        zoriIcon(QStringLiteral("people"))));
    }
    else
    {
        QList<QWidget *> cards;
        const qsizetype shown = preview ? qMin<qsizetype>(4, m_inputs.children.size()) : m_inputs.children.size();
        for (qsizetype index = 0; index < shown; ++index)
            cards.append(childCard(m_inputs.children.at(index)));
        add(column, new DesktopActionGrid(cards));
    }
    if (preview && m_inputs.children.size() > 4)
    {
        // Same reason as for the navigation: this button sits in the page that chooseTab()
        // replaces, so the change waits until the click has been handled.
        const QPointer<ParentFamilyHome> self(this);
        QPushButton *all = button(copy.text(QStringLiteral("All players")), QStringLiteral("people"), [self] {
            if (self)
                QMetaObject::invokeMethod(self, [self] {
                    if (self)
                        self->chooseTab(kPlayers);
                }, Qt::QueuedConnection);
        }, column);
        all->setObjectName(QStringLiteral("parent-family-all-players"));
        add(column, all);
    }
    add(column, button(copy.text(QStringLiteral("Add a player")), QStringLiteral("plus"), m_inputs.addChild, column));
    return column;
}

// Expects at least one child, since content() handles the empty list. Each child gets a panel with
// portrait, name button, an optional lesson notice and links to progress, school and profile.
QWidget *ParentFamilyHome::learningTeam()
{
    const FamilyV3Copy copy = FamilyV3Copy::of(this);
    QWidget *column = stack(this, 16);
    QLabel *title = plainLabel(copy.text(QStringLiteral("Every child. Their own learning story.")), column);
    title->setAccessibleDescription(QStringLiteral("heading"));
    add(column, title);
    add(column, plainLabel(copy.text(QStringLiteral("Choose a child to explore progress, understand their practice and see what comes next.")), column));
    QList<QWidget *> panels;
    for (const FamilyChildSummary &child : std::as_const(m_inputs.children))
    {
        // Starts without a parent and is handed to the FamilyPanel made at the end of this pass.
        QWidget *inside = stack(nullptr, 10);
        QStringList lines{child.name, child.worldName};
        const QString grade = gradeLine(child.schoolGrade);
        if (!grade.isEmpty())
            lines.append(grade);
        auto *row = new QPushButton(lines.join(QLatin1Char('\n')));
        row->setIcon(zoriIcon(QStringLiteral("arrow_forward")));
        // Right-to-left direction moves the arrow to the trailing side of the text, where it reads
        // as "go on".
        row->setLayoutDirection(Qt::RightToLeft);
        // Copies the action, since the loop's reference is into m_inputs and may not outlast the
        // button.
        connect(row, &QPushButton::clicked, row, [open = child.open] { run(open); });
        if (child.portrait)
        {
            QWidget *portrait = child.portrait(inside);
            portrait->setFixedSize(64, 64);
            add(inside, portrait);
        }
        add(inside, row);
        if (child.homeLessonStartable)
            add(inside, plainLabel(copy.text(QStringLiteral("A new centre lesson is ready")), inside));
        QPushButton *insights = button(copy.text(QStringLiteral("Explore progress")), QStringLiteral("insights"),
                                       child.openLearningPlan, inside);
        insights->setObjectName(QStringLiteral("team-insights-") + child.key);
        add(inside, insights);
        QPushButton *school = button(copy.text(QStringLiteral("School & preschool")), QStringLiteral("school"),
                                     child.openSchool, inside);
        school->setObjectName(QStringLiteral("team-school-") + child.key);
        add(inside, school);
        add(inside, button(copy.text(QStringLiteral("Profile & learning worlds")), QStringLiteral("globe"), child.open, inside));
        auto *panel = new FamilyPanel(inside, ZoriLook::theme().accent);
        panel->setObjectName(QStringLiteral("family-child-") + child.key);
        panels.append(panel);
    }
    auto *grid = new QWidget(column);
    // Two columns need both room and moderate text: 900 pixels at scale 1.0 gives two, while 900
    // at scale 1.5 or 799 at any scale gives one. Large text thus gets the full width.
    auto *layout = new FamilyGridLayout(grid, [grid](int width) {
        return width >= 800 && textScaleFactor(grid) < 1.5 ? 2 : 1;
    }, 16, 16);
    for (QWidget *panel : std::as_const(panels))
    {
        // The panels were created without a parent; they are placed under the grid widget whose
        // layout arranges them.
        panel->setParent(grid);
        layout->addWidget(panel);
    }
    add(column, grid);
    add(column, button(copy.text(QStringLiteral("Add a player")), QStringLiteral("plus"), m_inputs.addChild, column));
    return column;
}
