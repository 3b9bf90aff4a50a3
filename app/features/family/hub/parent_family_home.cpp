/*
 * Draws the parent's home from one set of inputs and keeps it up to date with as little rebuilding
 * as it can. The page has a frame (session, tab, tab bar, desktop width) and up to four parts:
 * header, body, side and notice. New inputs go through redraw(), which builds everything again if
 * the frame changed and otherwise refills just the parts whose recorded text differs. Buttons look
 * their action up in the inputs at the moment of the press, because parts outlive the inputs they
 * were drawn from. Once the session revision differs from the one taken at construction, a single
 * line replaces the page.
 */
#include "features/family/hub/parent_family_home.h"

#include "core/clock.h"
#include "kit/family/family_grid_layout.h"
#include "kit/family/family_layout_reset.h"
#include "core/error_zone.h"
#include "features/family/hub/family_attention_sections.h"
#include "kit/family/family_navigation.h"
#include "kit/family/family_pull_refresh.h"
#include "kit/family/family_copy.h"
#include "kit/family/family_views.h"
#include "kit/family/parent_feedback.h"
#include "features/family/kid_space/learning_world_portal.h"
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
#include "kit/ui/language_reread.h"
#include "kit/ui/literal_ampersands.h"
#include "kit/ui/look_sheet.h"
#include "kit/ui/plain_label.h"
#include "kit/ui/see_through_page.h"
#include "kit/ui/text_scale.h"

#include <QBoxLayout>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>

namespace {
// The English labels are also the identity of the tabs: m_selected holds one of them, the scroll
// area's object name ends with it and FamilyCopy translates it for the title. They are compared
// untranslated.
const QString kHome = QStringLiteral("Home");
const QString kPlayers = QStringLiteral("Players");
const QString kCalendar = QStringLiteral("Calendar");
const QString kTeam = QStringLiteral("My Team");
const QString kYou = QStringLiteral("You");

// Makes a widget with a vertical layout and no margins. add() and fill() rely on that layout being
// a QVBoxLayout.
QWidget *stack(QWidget *parent, int spacing = 12)
{
    auto *widget = new QWidget(parent);
    auto *column = new QVBoxLayout(widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return widget;
}

// Only for a column made by stack(): the layout is cast without a check.
void add(QWidget *column, QWidget *child)
{
    child->setParent(column);
    static_cast<QVBoxLayout *>(column->layout())->addWidget(child);
}

// Ampersands are made literal, since Qt would otherwise read one as the mark of a shortcut letter.
// The handler belongs to the button and goes with it; an empty action leaves a button that does
// nothing.
QPushButton *button(const QString &text, const QString &icon, FamilyAction action, QWidget *parent)
{
    auto *pushButton = new QPushButton(literalAmpersands(text), parent);
    if (!icon.isEmpty())
        pushButton->setIcon(zoriIcon(icon));
    QObject::connect(pushButton, &QPushButton::clicked, pushButton, [action = std::move(action)] {
        if (action)
            action();
    });
    return pushButton;
}

// By value: an action may hand the home new inputs, which replace the one that runs.
void run(FamilyAction action)
{
    if (action)
        action();
}

// The texts below cannot compare functions, so they record only whether one is set. That is enough
// because a press fetches the current function from the inputs.
QString flag(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

// No provider gives an empty text, while a provider whose four fields are empty gives three tabs,
// so the two still compare as different.
QString providerOf(const std::optional<LearningProviderIdentity> &provider)
{
    if (!provider)
        return QString();
    return QStringList{provider->tenantId, provider->providerName, provider->centreName, provider->logoAddress}.join(QLatin1Char('\t'));
}

// What a child's card draws as its picture: the portrait and the provider's mark on it.
QString lookOf(const FamilyChildSummary &child)
{
    return QStringList{flag(bool(child.portrait)), child.portraitKey,
                       child.world ? providerOf(child.world->provider) : QString(), flag(child.homeLessonStartable)}
        .join(QLatin1Char('\t'));
}

// Holds what the body shows or offers for a child besides the picture. A missing grade is empty
// and grade 0 is "0", so going from one to the other is noticed.
QString wordsOf(const FamilyChildSummary &child)
{
    return QStringList{child.key, child.name, child.worldName, child.schoolGrade ? QString::number(*child.schoolGrade) : QString(),
                       flag(bool(child.open)), flag(bool(child.openLearningPlan)), flag(bool(child.openSchool))}
        .join(QLatin1Char('\t'));
}

// An icon is compared by its cache key, not by its pixels, so an equal-looking icon made afresh
// can count as a change. That costs a refill and nothing else.
QString attentionOf(const FamilyAttention &item)
{
    return QStringList{item.key, item.title, item.subtitle, item.sourceName, item.timeLabel,
                       item.startsAt ? item.startsAt->toString(Qt::ISODate) : QString(), QString::number(item.icon.cacheKey()),
                       flag(bool(item.action))}
        .join(QLatin1Char('\t'));
}

// The avatar and the lesson panel count only as present or absent; a different factory in their
// place isn't noticed by itself. The actions go in with key and texts, so a changed order is
// noticed too.
QString worldOf(const LearningWorld &world)
{
    QStringList parts{world.key, world.name, world.status, providerOf(world.provider), world.logoAddress, world.learnerName,
                      flag(world.needsAttention), world.accent.name(QColor::HexArgb), flag(bool(world.avatar)),
                      flag(bool(world.lessonPanel))};
    for (const LearningWorldAction &action : world.actions)
        parts << action.key << action.title << action.subtitle << flag(bool(action.action));
    return parts.join(QLatin1Char('\t'));
}
} // namespace

const QString ParentFamilyHome::kAccountChanged = QStringLiteral("Your account changed. Please reopen My Team.");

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
    // Both signals lead to redraw(), which decides how much to build. A moved revision changes the
    // first field of the frame and so replaces the page; a changed sound setting only alters the
    // header's record.
    connect(&SessionScopeChanges::instance(), &SessionScopeChanges::revisionChanged, this, &ParentFamilyHome::redraw);
    connect(&ParentFeedback::enabled(), &ParentFeedbackState::changed, this, &ParentFamilyHome::redraw);
    // The loading runs beside the first build, so the home doesn't wait for it. When the setting
    // arrives and changes, the signal connected above redraws the header.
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
    // Every text is read again in the language the home is shown in.
    LanguageReread::watch(this, [this] { rebuild(); });
}

// Replaces the inputs whole, so pointers into the old ones, such as those from child(), end here.
// The pull refresh is stopped first, because redraw() may keep the same scroll area and would
// leave it refreshing.
void ParentFamilyHome::setInputs(ParentFamilyHomeInputs inputs)
{
    m_inputs = std::move(inputs);
    if (m_scroll)
        m_scroll->setRefreshing(false);
    redraw();
}

// The result points into m_inputs and holds only until the next setInputs(). With duplicate keys
// the first child wins.
const FamilyChildSummary *ParentFamilyHome::child(const QString &key) const
{
    for (const FamilyChildSummary &summary : m_inputs.children)
        if (summary.key == key)
            return &summary;
    return nullptr;
}

// The parts stay on the page across new inputs, so what they run is read from the inputs of the
// moment they are used.
FamilyAction ParentFamilyHome::current(FamilyAction ParentFamilyHomeInputs::*action) const
{
    // An unset action yields an empty one, so the control can tell it has nothing to run. Should
    // it be set later, the part's recorded flag (for `openSchedule` the tab bar in the frame)
    // changes and the control is built again.
    if (!(m_inputs.*action))
        return {};
    const QPointer<const ParentFamilyHome> self(this);
    return [self, action] {
        if (self)
            run(self->m_inputs.*action);
    };
}

// Keeps the child's key, not its pointer or function. At the press the child is looked up again:
// one that has left the inputs does nothing, one with a newer action runs that.
FamilyAction ParentFamilyHome::currentOfChild(const QString &key, FamilyAction FamilyChildSummary::*action) const
{
    const FamilyChildSummary *summary = child(key);
    if (!summary || !(summary->*action))
        return {};
    const QPointer<const ParentFamilyHome> self(this);
    return [self, key, action] {
        if (!self)
            return;
        if (const FamilyChildSummary *now = self->child(key))
            run(now->*action);
    };
}

// The revision was taken in the constructor, so a home that has fallen behind has to be replaced,
// as its message says.
bool ParentFamilyHome::sessionCurrent() const
{
    return SessionScopeChanges::revision() == m_revision;
}

// The schedule needs both a connected learning world and an action to open it. This one answer
// decides the tab bar and the "Soon" section, which keeps the two in step.
bool ParentFamilyHome::calendarShown() const
{
    return !m_inputs.learningWorlds.isEmpty() && bool(m_inputs.openSchedule);
}

// Calendar takes the place of Players, so the bar has four tabs either way. Players can still be
// the selected tab then, through the "All players" button.
QStringList ParentFamilyHome::tabs() const
{
    return calendarShown() ? QStringList{kHome, kCalendar, kTeam, kYou} : QStringList{kHome, kPlayers, kTeam, kYou};
}

// Calendar is a way out, not a tab to stay on: it opens the schedule and leaves m_selected as it
// was, so the page behind it doesn't change. Choosing the tab already shown does nothing, without
// a sound or a rebuild.
void ParentFamilyHome::chooseTab(const QString &label)
{
    if (label == kCalendar)
    {
        run(m_inputs.openSchedule);
        return;
    }
    if (label == m_selected)
        return;
    ParentFeedback::tap();
    m_selected = label;
    rebuild();
}

// Zero and below give no text, 99 gives "99" and 100 gives "99+".
QString ParentFamilyHome::badgeText(int unread)
{
    if (unread <= 0)
        return QString();
    return unread > 99 ? QStringLiteral("99+") : QString::number(unread);
}

// Grade 0 reads "School grade: Grade R" and 7 reads "School grade: Grade 7". A missing grade or
// one outside 0 to 12 gives an empty text, which the callers leave out of their lines.
QString ParentFamilyHome::gradeLine(std::optional<int> grade)
{
    if (!grade || *grade < 0 || *grade > 12)
        return QString();
    return QStringLiteral("School grade: Grade ") + (*grade == 0 ? QStringLiteral("R") : QString::number(*grade));
}

// What can't be changed by refilling a part. If the first learning world arrives and a schedule
// action is set, for example, Players becomes Calendar in this text and the whole page is built
// again. Anything new that content() decides outside the parts belongs here too.
QString ParentFamilyHome::frame() const
{
    return QStringList{sessionCurrent() ? QStringLiteral("1") : QStringLiteral("0"), m_selected, tabs().join(QLatin1Char('|')),
                       desktopWorkspaceAvailable(this) ? QStringLiteral("1") : QStringLiteral("0")}
        .join(QLatin1Char('\n'));
}

// With the frame unchanged, each part is judged alone: if only the unread count goes from 3 to 4,
// the header is refilled while the body and the scroll area stay. A part not on the page has no
// holder and is skipped, such as the side on any tab but Home.
void ParentFamilyHome::redraw()
{
    if (frame() != m_frame)
    {
        rebuild();
        return;
    }
    for (Part *each : {&m_header, &m_body, &m_side, &m_notice})
        if (each->holder && drawnOf(*each) != each->drawn)
            fill(*each);
}

// The holder stays in the column for as long as the page does; fill() swaps only the view inside
// it, so the part keeps its place among its neighbours.
QWidget *ParentFamilyHome::part(Part &part, QWidget *column)
{
    part.holder = stack(column, 0);
    fill(part);
    return part.holder;
}

// Swaps the view of a part in a fixed order: note the old widgets, record the state, build the new
// view, then drop the old. The old ones are noted before building, so that only they are removed.
void ParentFamilyHome::fill(Part &part)
{
    auto *layout = static_cast<QVBoxLayout *>(part.holder->layout());
    QList<QWidget *> old;
    for (int index = 0; index < layout->count(); ++index)
        if (QWidget *widget = layout->itemAt(index)->widget())
            old.append(widget);
    // Recorded from the same inputs the view is built from. Without it the next redraw() would
    // compare with an older state and refill the part again.
    part.drawn = drawnOf(part);
    // Built before the old view goes, so the cards it keeps move over from it.
    QWidget *view = build(part);
    for (QWidget *widget : std::as_const(old))
    {
        layout->removeWidget(widget);
        widget->hide();
        widget->deleteLater();
    }
    if (view)
    {
        // Changing the parent hides a widget, so the view needs the show() that follows.
        view->setParent(part.holder);
        layout->addWidget(view);
        view->show();
    }
    // An empty part takes no room and no spacing in its column.
    part.holder->setVisible(view != nullptr);
}

// Gives a text of everything build() would draw for this part, and redraw() compares it with the
// recorded one. A value that a part comes to show has to be added here, or a change in it leaves
// the old view standing. The part is recognised by its address, so it has to be the member itself,
// not a copy.
QString ParentFamilyHome::drawnOf(const Part &part) const
{
    QStringList drawn;
    if (&part == &m_header)
    {
        drawn << m_inputs.greetingName.trimmed() << QString::number(m_inputs.unreadCount)
              << flag(ParentFeedback::enabled().value()) << flag(bool(m_inputs.openNotifications));
    }
    else if (&part == &m_body)
    {
        if (m_selected == kYou)
            return QString();
        drawn << flag(m_inputs.loading) << flag(m_inputs.failedWithoutData) << flag(bool(m_inputs.addChild));
        // Home shows the first four children, so a change in the fifth doesn't refill it. The
        // total is recorded as well, because from five on the "All players" button appears.
        const bool preview = m_selected == kHome;
        const qsizetype shown = preview ? qMin<qsizetype>(4, m_inputs.children.size()) : m_inputs.children.size();
        drawn << QString::number(m_inputs.children.size());
        // Stands for the line explaining the badges, which children() draws if any child has a
        // world. The team view has no such line.
        if (m_selected != kTeam)
            drawn << flag(std::any_of(m_inputs.children.cbegin(), m_inputs.children.cend(),
                                      [](const FamilyChildSummary &each) { return each.world.has_value(); }));
        for (qsizetype index = 0; index < shown; ++index)
            drawn << wordsOf(m_inputs.children.at(index)) << lookOf(m_inputs.children.at(index));
    }
    else if (&part == &m_side)
    {
        // The sections are composed for the present moment, so they may differ from the last time
        // although the inputs are the same. As in homeColumn(), at most three items of each
        // section are drawn, hence only those are recorded beside the size.
        const FamilyAttentionSections sections = FamilyAttentionSections::compose(m_inputs.attention, Clock::now());
        drawn << flag(m_inputs.inboxFailed) << flag(m_inputs.inboxLoaded) << flag(m_inputs.scheduleFailed)
              << flag(m_inputs.scheduleLoaded) << flag(bool(m_inputs.connectWorlds)) << flag(bool(m_inputs.openNotifications));
        for (const QList<FamilyAttention> *section : {&sections.now(), &sections.soon(), &sections.updates()})
        {
            drawn << QString::number(section->size());
            for (qsizetype index = 0; index < section->size() && index < 3; ++index)
                drawn << attentionOf(section->at(index));
        }
        for (const LearningWorld &world : m_inputs.learningWorlds)
            drawn << worldOf(world);
    }
    else if (&part == &m_notice)
    {
        drawn << flag(m_inputs.refreshMessage.has_value()) << m_inputs.refreshMessage.value_or(QString())
              << flag(bool(m_inputs.retry));
    }
    return drawn.join(QLatin1Char('\n'));
}

// Returns a view without a parent, which fill() places, or null for a part with nothing to show.
// The address decides the part here too; what passes the first three checks is the body, chosen by
// tab.
QWidget *ParentFamilyHome::build(const Part &part)
{
    if (&part == &m_header)
        return header();
    if (&part == &m_side)
        return homeColumn();
    if (&part == &m_notice)
    {
        if (!m_inputs.refreshMessage)
            return nullptr;
        QWidget *column = stack(nullptr, 20);
        auto *notice = new ZoriNotice(*m_inputs.refreshMessage);
        notice->setObjectName(QStringLiteral("parent-family-refresh-message"));
        add(column, notice);
        add(column, button(FamilyCopy::of(this).text(QStringLiteral("Try again")), QStringLiteral("refresh"),
                           current(&ParentFamilyHomeInputs::retry), column));
        return column;
    }
    if (m_selected == kHome)
        return children(true);
    if (m_selected == kPlayers)
        return children(false);
    // With no children the team tab borrows the players' view, which explains the empty state and
    // offers to add one.
    if (m_selected == kTeam)
        return m_inputs.children.isEmpty() ? children(false) : learningTeam();
    return nullptr;
}

// Builds the page from nothing. The parts and the pointers to single widgets are cleared before
// the layout is emptied, so none of them refers to the old page while the new one is made.
void ParentFamilyHome::rebuild()
{
    ++m_builds;
    // Taken before building, so that the next redraw() measures against the state this page was
    // made for.
    m_frame = frame();
    for (Part *each : {&m_header, &m_body, &m_side, &m_notice})
        *each = {};
    m_notifications = nullptr;
    m_badge = nullptr;
    m_menu = nullptr;
    m_scroll = nullptr;
    resetFamilyLayout(m_root);
    // Returns before content(), so nothing from the inputs is drawn. The parts remain without
    // holders, and a later redraw() finds nothing to refill.
    if (!sessionCurrent())
    {
        auto *changed = plainLabel(FamilyCopy::of(this).text(kAccountChanged), this);
        changed->setAlignment(Qt::AlignCenter);
        m_root->addWidget(changed);
        changed->show();
        return;
    }
    QWidget *page = content();
    m_root->addWidget(page);
    page->show();
}

QWidget *ParentFamilyHome::content()
{
    // The refresh and the navigation handlers sit in other widgets, so they hold the home through
    // a guarded pointer and do nothing once it is gone.
    const QPointer<ParentFamilyHome> self(this);
    m_scroll = new FamilyPullRefresh([self] {
        if (self)
            run(self->m_inputs.refresh);
    });
    m_scroll->setObjectName(QStringLiteral("parent-family-") + m_selected);
    auto *page = new QWidget;
    auto *centre = new QHBoxLayout(page);
    auto *column = stack(page, 20);
    // Beyond this width the column stops growing and the stretches on both sides share the rest,
    // which centres it: on a desktop page 1600 wide, 1600 - 1360 leaves 240, about 120 on each
    // side.
    column->setMaximumWidth(desktopWorkspaceAvailable(this) ? 1360 : 960);
    centre->addStretch(0);
    centre->addWidget(column, 1);
    centre->addStretch(0);

    add(column, part(m_header, column));
    if (m_selected == kHome)
    {
        // Only Home has the side part. The other tabs never call part() for it, so its holder
        // stays unset and redraw() passes over it.
        QWidget *players = part(m_body, column);
        add(column, new DesktopColumns(players, part(m_side, column), {1, 1}));
    }
    else if (m_selected == kPlayers)
    {
        add(column, part(m_body, column));
    }
    else if (m_selected == kTeam)
    {
        add(column, part(m_body, column));
        // These cards come from factories and stand outside the four parts: they are made when the
        // page is built, not when a part is refilled. An empty factory is skipped.
        for (const FamilyViewFactory &card : std::as_const(m_inputs.actionCards))
            if (card)
                add(column, card(column));
    }
    else
    {
        for (const FamilyViewFactory &card : std::as_const(m_inputs.accountCards))
            if (card)
                add(column, card(column));
    }
    add(column, part(m_notice, column));
    // Takes up the spare height, so a short page keeps its parts together at the top.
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
    // chooseTab() can rebuild the page, and with it this navigation. The choice is therefore
    // queued and runs after the press has been handled; the pointer is checked again because the
    // home may go in between.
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
    const FamilyCopy copy = FamilyCopy::of(this);
    // The tab's English label is the title on the other tabs. Only Home greets, and without a name
    // it falls back to a plain welcome.
    const bool home = m_selected == kHome;
    QString title;
    if (!home)
        title = copy.text(m_selected);
    else if (!m_inputs.greetingName.trimmed().isEmpty())
        title = copy.format(QStringLiteral("Hello, {name}"), {{QStringLiteral("name"), m_inputs.greetingName}});
    else
        title = copy.text(QStringLiteral("Welcome home"));

    m_notifications = new QToolButton;
    m_notifications->setObjectName(QStringLiteral("parent-family-notifications"));
    m_notifications->setIcon(zoriIcon(QStringLiteral("chat")));
    m_notifications->setToolTip(copy.text(QStringLiteral("All updates")));
    m_notifications->setAccessibleName(copy.text(QStringLiteral("All updates")));
    connect(m_notifications, &QToolButton::clicked, this, [this] { run(m_inputs.openNotifications); });
    // The count stands as a pill on the button's top-right corner: left where a child widget starts,
    // its words sat half on the button's edge.
    constexpr int kActionSide = 36;
    constexpr int kBadgeHeight = 16;
    m_notifications->setIconSize(QSize(20, 20));
    m_notifications->setFixedSize(kActionSide, kActionSide);
    m_badge = new QLabel(badgeText(m_inputs.unreadCount), m_notifications);
    m_badge->setObjectName(QStringLiteral("parent-family-unread"));
    m_badge->setTextFormat(Qt::PlainText);
    m_badge->setAlignment(Qt::AlignCenter);
    // The sheet comes before adjustSize(), since its padding and font size count in the measured
    // width. The radius of 8 is half the height of 16, which rounds the ends fully.
    m_badge->setStyleSheet(lookSheet(QStringLiteral("QLabel#parent-family-unread { background: %zori.accent%; color: %zori.onAccent%;"
                                                    " border-radius: 8px; padding: 0 4px; font-size: 10px; font-weight: 700; }")));
    m_badge->setFixedHeight(kBadgeHeight);
    m_badge->adjustSize();
    // Never narrower than it is high. A text measured at 12 becomes 16 wide and starts at 36 - 16
    // = 20; one measured at 24 stays so and starts at 12, so the right edge always meets the
    // button's.
    m_badge->resize(std::max(kBadgeHeight, m_badge->width()), kBadgeHeight);
    m_badge->move(kActionSide - m_badge->width(), 0);
    m_badge->setVisible(m_inputs.unreadCount > 0);

    auto *more = new QToolButton;
    more->setObjectName(QStringLiteral("parent-family-more"));
    more->setIcon(zoriIcon(QStringLiteral("grid")));
    more->setToolTip(copy.text(QStringLiteral("More options")));
    more->setAccessibleName(copy.text(QStringLiteral("More options")));
    more->setPopupMode(QToolButton::InstantPopup);
    more->setIconSize(QSize(20, 20));
    more->setFixedSize(kActionSide, kActionSide);
    m_menu = new QMenu(more);
    // The ticks are set from the language at build time. Choosing an entry changes the language
    // scope, and the language watch set up in the constructor then rebuilds the home with its
    // menu.
    const bool afrikaans = KestrovaCopy::of(this).isAfrikaans();
    QAction *english = m_menu->addAction(QStringLiteral("English"));
    english->setCheckable(true);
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
    // The entry names what a press will do, not the present state. The setting is part of the
    // header's record, so a change builds the menu again with the other wording.
    const QString sounds = ParentFeedback::enabled().value() ? QStringLiteral("Turn interface sounds off")
                                                             : QStringLiteral("Turn interface sounds on");
    connect(m_menu->addAction(copy.text(sounds)), &QAction::triggered, this, &ParentFamilyHome::toggleSounds);
    connect(m_menu->addAction(copy.text(QStringLiteral("Report a problem"))), &QAction::triggered, this, [this] {
        // Receives the English label of the tab, whatever language the home is shown in.
        if (m_inputs.bugReport)
            m_inputs.bugReport(m_selected);
    });
    more->setMenu(m_menu);

    // Outside Home there is no subtitle at all, rather than an empty one.
    const std::optional<QString> subtitle =
        home ? std::optional<QString>(copy.text(QStringLiteral("A little progress, every day."))) : std::nullopt;
    auto *kestrovaHeader = new KestrovaHeader(title, subtitle, {m_notifications, more});
    kestrovaHeader->setObjectName(QStringLiteral("parent-family-header"));
    return kestrovaHeader;
}

void ParentFamilyHome::toggleSounds()
{
    const bool next = !ParentFeedback::enabled().value();
    const QPointer<ParentFamilyHome> self(this);
    // Pointer and value are passed as parameters, which the coroutine copies into its frame.
    // Captures would live in the temporary lambda and be gone after the first suspension.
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
        // The home may have been closed or hidden while the setting was being saved. The message
        // then has no place and is dropped.
        if (failed && home && home->isVisible())
        {
            if (Navigator *navigator = Navigator::of(home))
                navigator->showSnackBar(FamilyCopy::of(home).text(QStringLiteral("Couldn’t save sound preference. Try again.")));
        }
    }(self, next), this);
}

QWidget *ParentFamilyHome::homeColumn()
{
    const FamilyCopy copy = FamilyCopy::of(this);
    const FamilyAttentionSections sections = FamilyAttentionSections::compose(m_inputs.attention, Clock::now());
    QWidget *column = stack(nullptr);
    add(column, new ZoriSection(copy.text(QStringLiteral("For you")), copy.text(QStringLiteral("All updates")),
                                current(&ParentFamilyHomeInputs::openNotifications)));
    // A failure outranks the other states, even if an earlier load succeeded. "All caught up"
    // looks at Now and Updates only, as coming classes have their own section and words below. The
    // lines don't replace items: what the inputs still hold is listed in any case.
    if (m_inputs.inboxFailed)
        add(column, new FamilyEmpty(copy.text(QStringLiteral("Updates couldn’t refresh")),
                                    copy.text(QStringLiteral("Your players and saved learning are still here. Open updates to try again.")),
                                    zoriIcon(QStringLiteral("cloud_off"))));
    else if (!m_inputs.inboxLoaded)
        add(column, plainLabel(copy.text(QStringLiteral("Checking for updates…")), column));
    else if (sections.now().isEmpty() && sections.updates().isEmpty())
        add(column, plainLabel(copy.text(QStringLiteral("You’re all caught up")), column));

    // The limit is per section, so the column lists up to nine items. The rest are reached through
    // the links in the headings.
    const auto firstThree = [&](const QList<FamilyAttention> &items) {
        for (qsizetype index = 0; index < items.size() && index < 3; ++index)
            add(column, attention(items.at(index)));
    };
    if (!sections.now().isEmpty())
    {
        add(column, new ZoriSection(copy.text(QStringLiteral("Now"))));
        firstThree(sections.now());
    }
    // Without a learning world or a schedule action the whole section is left out, including any
    // soon items in the inputs.
    if (calendarShown())
    {
        add(column, new ZoriSection(copy.text(QStringLiteral("Soon")), copy.text(QStringLiteral("Full schedule")),
                                    current(&ParentFamilyHomeInputs::openSchedule)));
        // Failure and saved times can stand together: the line comes first and the items follow.
        // The waiting line appears only while there is nothing to list, and "no classes" only
        // after a load that succeeded, so an unknown schedule isn't reported as an empty one.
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
    add(column, new LearningWorldPortal(m_inputs.learningWorlds, current(&ParentFamilyHomeInputs::connectWorlds)));
    add(column, new LearningWorldGuideButton());
    return column;
}

QWidget *ParentFamilyHome::attention(const FamilyAttention &item)
{
    QStringList parts;
    if (!item.subtitle.isEmpty())
        parts.append(item.subtitle);
    if (!item.sourceName.isEmpty())
        parts.append(item.sourceName);
    // A ready label wins over the start time, which is formatted here only when there is no label.
    // Empty pieces are left out, so the separators stand only between words.
    if (!item.timeLabel.isEmpty())
        parts.append(item.timeLabel);
    else if (item.startsAt)
        parts.append(QLocale().toString(*item.startsAt, QStringLiteral("ddd, d MMM · HH:mm")));
    FamilyAction action;
    if (item.action)
    {
        const QPointer<ParentFamilyHome> self(this);
        // The row may still be on the page when newer inputs arrive, so it keeps the item's key
        // and searches the list at the press. An item that has gone does nothing.
        action = [self, key = item.key] {
            if (!self)
                return;
            for (const FamilyAttention &now : std::as_const(self->m_inputs.attention))
                if (now.key == key)
                {
                    run(now.action);
                    return;
                }
        };
    }
    auto *row = new ZoriDestination(item.title, parts.join(QStringLiteral(" · ")), item.icon, ZoriLook::theme().accent, action);
    row->setObjectName(QStringLiteral("for-you-") + item.key);
    return row;
}

// Returns the child's card, reusing the kept one while its look is the same so that the portrait
// isn't made again. A changed name, world or grade alone only sets texts. The caller places the
// card; a kept one still sits in its former grid until then.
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
    const QString subtitle = lines.join(QLatin1Char('\n'));
    // Creates an empty entry for a key seen for the first time, which the check below treats as
    // having no card.
    KeptCard &kept = m_cards[child.key];
    const QString look = lookOf(child);
    if (kept.card && kept.look == look)
    {
        if (kept.card->text() != child.name || kept.card->subtitle() != subtitle)
            kept.card->setTexts(child.name, subtitle);
        return kept.card;
    }
    const QPointer<ParentFamilyHome> self(this);
    auto *card = new FamilyActionCard(
        child.name, subtitle, zoriIcon(QStringLiteral("face")),
        [self, key = child.key] {
            ParentFeedback::tap();
            if (!self)
                return;
            if (const FamilyChildSummary *now = self->child(key))
                run(now->open);
        },
        ZoriLook::theme().accent);
    card->setObjectName(QStringLiteral("family-child-") + child.key);
    // The look has changed, so the former card is given up. It goes from the event loop, as it can
    // still be in the grid being replaced.
    if (kept.card)
        kept.card->deleteLater();
    kept = {card, look};
    if (child.portrait)
    {
        // The portrait takes the card's leading place, so the name starts beside it, never under it.
        QWidget *slot = card->leadingPlace(64);
        QWidget *portrait = child.portrait(slot);
        portrait->setFixedSize(64, 64);
        // Presses on the picture pass through to the card, which opens the child.
        portrait->setAttribute(Qt::WA_TransparentForMouseEvents);
        portrait->move(0, 0);
        if (child.world && child.world->provider)
        {
            auto *mark = new LearningProviderMark(*child.world->provider, 25, ZoriLook::theme().accent,
                                                  child.homeLessonStartable, portrait);
            // 64 - 25 = 39 in both directions, which puts a mark of 25 into the lower right corner
            // of the portrait.
            mark->move(64 - 25, 64 - 25);
        }
    }
    return card;
}

// Serves both Home, as a preview of four, and the Players tab with all children. The button to add
// a player stands in either case, also when the list is empty.
QWidget *ParentFamilyHome::children(bool preview)
{
    const FamilyCopy copy = FamilyCopy::of(this);
    QWidget *column = stack(nullptr);
    add(column, new ZoriSection(copy.text(QStringLiteral("Your players"))));
    const bool anyWorld = std::any_of(m_inputs.children.cbegin(), m_inputs.children.cend(),
                                      [](const FamilyChildSummary &child) { return child.world.has_value(); });
    if (anyWorld)
    {
        QLabel *help = plainLabel(KestrovaCopy::of(this).text(QStringLiteral("provider.badgeHelp")), column);
        QFont small = help->font();
        small.setPointSizeF(small.pointSizeF() * 0.85);
        help->setFont(small);
        add(column, help);
    }
    // Only an empty list gets one of these messages. With children at hand a running or failed
    // load doesn't hide them. Loading is asked before failure, so a new attempt shows as such.
    if (m_inputs.children.isEmpty())
    {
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
        // A kept card moved over from the grid it was in, which hid it.
        for (QWidget *card : std::as_const(cards))
            card->show();
    }
    // With six children Home shows four cards and this button; with exactly four nothing is hidden
    // and there is none.
    if (preview && m_inputs.children.size() > 4)
    {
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
    add(column, button(copy.text(QStringLiteral("Add a player")), QStringLiteral("plus"), current(&ParentFamilyHomeInputs::addChild), column));
    return column;
}

// Makes a panel for every child, without the preview's limit. Unlike the cards of children(), the
// panels aren't kept: each refill of the body makes them and their portraits again.
QWidget *ParentFamilyHome::learningTeam()
{
    const FamilyCopy copy = FamilyCopy::of(this);
    QWidget *column = stack(nullptr, 16);
    QLabel *title = plainLabel(copy.text(QStringLiteral("Every child. Their own learning story.")), column);
    title->setAccessibleDescription(QStringLiteral("heading"));
    add(column, title);
    add(column, plainLabel(copy.text(QStringLiteral("Choose a child to explore progress, understand their practice and see what comes next.")), column));
    QList<QWidget *> panels;
    for (const FamilyChildSummary &child : std::as_const(m_inputs.children))
    {
        QWidget *inside = stack(nullptr, 10);
        QStringList lines{child.name, child.worldName};
        const QString grade = gradeLine(child.schoolGrade);
        if (!grade.isEmpty())
            lines.append(grade);
        auto *row = new QPushButton(lines.join(QLatin1Char('\n')));
        row->setIcon(zoriIcon(QStringLiteral("arrow_forward")));
        // Only moves the arrow to the far side of the words; it has nothing to do with the
        // language.
        row->setLayoutDirection(Qt::RightToLeft);
        // The action may be empty when the child can't be opened; run() then does nothing, so the
        // row is shown but has no effect.
        connect(row, &QPushButton::clicked, row, [open = currentOfChild(child.key, &FamilyChildSummary::open)] { run(open); });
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
                                       currentOfChild(child.key, &FamilyChildSummary::openLearningPlan), inside);
        insights->setObjectName(QStringLiteral("team-insights-") + child.key);
        add(inside, insights);
        QPushButton *school = button(copy.text(QStringLiteral("School & preschool")), QStringLiteral("school"),
                                     currentOfChild(child.key, &FamilyChildSummary::openSchool), inside);
        school->setObjectName(QStringLiteral("team-school-") + child.key);
        add(inside, school);
        add(inside, button(copy.text(QStringLiteral("Profile & learning worlds")), QStringLiteral("globe"),
                           currentOfChild(child.key, &FamilyChildSummary::open), inside));
        auto *panel = new FamilyPanel(inside, ZoriLook::theme().accent);
        panel->setObjectName(QStringLiteral("family-child-") + child.key);
        panels.append(panel);
    }
    auto *grid = new QWidget(column);
    // Two columns need both room and ordinary text: 900 wide at scale 1 gives two, 900 at scale
    // 1.5 gives one, and so does 799 at any scale. The grid is passed along because the text scale
    // is read from it.
    auto *layout = new FamilyGridLayout(grid, [grid](int width) {
        return width >= 800 && textScaleFactor(grid) < 1.5 ? 2 : 1;
    }, 16, 16);
    for (QWidget *panel : std::as_const(panels))
    {
        panel->setParent(grid);
        layout->addWidget(panel);
    }
    add(column, grid);
    add(column, button(copy.text(QStringLiteral("Add a player")), QStringLiteral("plus"), current(&ParentFamilyHomeInputs::addChild), column));
    return column;
}
