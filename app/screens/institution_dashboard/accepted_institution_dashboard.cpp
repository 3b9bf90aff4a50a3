/*
 * Builds the centre dashboard's page as layers on one stage, with a scrolling column of header and
 * tab bodies on top, all fed from a single InstitutionDashboardState. The constructor makes the
 * state first, since header, bodies and help assistant read from it, and then wires two paths. A
 * change of the state runs render(), which pushes its values into the widgets; a change of the
 * view mode runs applyMode(), which swaps backgrounds and colours. Route arguments wait for the
 * first show.
 */
#include "screens/institution_dashboard/accepted_institution_dashboard.h"

#include "core/error_zone.h"
#include "features/arcade/hub/revez/zoralune_rewards_guide.h"
#include "features/help/onboarding/yarla_assistant_widget.h"
#include "features/help/support/yarla_icons.h"

#include "features/arcade/hub/platform/games/zoralune_backdrop.h"
#include "features/centre/dashboard/institution_dashboard.h"
#include "features/centre/dashboard/views/big_franchise_avatar.h"
#include "kit/shared/dashboard/dashboard_icons.h"
#include "features/centre/dashboard/views/institution_dashboard_header.h"
#include "kit/shared/dashboard/dashboard_view_mode_controller.h"
#include "kit/shared/dashboard/dashboard_view_scope.h"
#include "screens/institution_dashboard/institution_dashboard_state.h"
#include "kit/ui/see_through_page.h"
#include "kit/ui/text_colour.h"
#include "kit/ui/look_sheet.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
const QString kCentreBadgePicture = QStringLiteral(":/assets/images/centre_badge.png");
constexpr int kWatermarkWidth = 320;
constexpr int kCornerBadgeSide = 120;
constexpr int kPageSideMargin = 16;

// The picture is loaded on the first call, not at program start: a QPixmap needs the GUI
// application to exist, which a global would not wait for. Both badge pictures share the one copy.
const QPixmap &centreBadgePixmap()
{
    static const QPixmap s_badge(kCentreBadgePicture);
    return s_badge;
}

// The classic look's background: the palette's gradient under its overlay.
class InstitutionDashboardClassicBackground : public QWidget
{
public:
    explicit InstitutionDashboardClassicBackground(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("dashboardClassicBackground"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Read at each paint and not stored, so a repaint after a look change uses the new
        // colours.
        const DashboardPalette &palette = DashboardViewScope::paletteOf(this);
        QPainter painter(this);
        QLinearGradient background(0, 0, width(), height());
        background.setColorAt(0, palette.background);
        background.setColorAt(1, palette.backgroundAccent);
        painter.fillRect(rect(), background);
        QLinearGradient overlay(0, 0, 0, height());
        // The overlay's own colour at alpha 0: the layer changes in strength alone, from nothing
        // at the top edge to the full overlay at the bottom.
        QColor clear = palette.overlay;
        clear.setAlpha(0);
        overlay.setColorAt(0, clear);
        overlay.setColorAt(1, palette.overlay);
        painter.fillRect(rect(), overlay);
    }
};

// A picture of the centre badge drawn at a fixed width, centred, at an opacity; it takes no input.
class InstitutionDashboardBadgePicture : public QWidget
{
public:
    InstitutionDashboardBadgePicture(const QString &name, int pictureWidth, QWidget *parent)
        : QWidget(parent), m_pictureWidth(pictureWidth)
    {
        setObjectName(name);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    qreal opacity() const { return m_opacity; }
    void setOpacity(qreal opacity)
    {
        m_opacity = opacity;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const QPixmap &badge = centreBadgePixmap();
        if (badge.isNull() || m_opacity <= 0)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setOpacity(m_opacity);
        // The width bounds both sides, so the longer one gets it: at 320, a 400 by 200 picture
        // becomes 320 by 160. In a 400 by 600 widget it is then drawn at x = (400 - 320) / 2 = 40
        // and y = (600 - 160) / 2 = 220.
        const QSize size = badge.size().scaled(m_pictureWidth, m_pictureWidth, Qt::KeepAspectRatio);
        painter.drawPixmap(QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size), badge);
    }

private:
    int m_pictureWidth;
    qreal m_opacity = 1;
};

// Lays its layers over one another: every child fills it, except the corner badge at the top right.
class InstitutionDashboardStage : public QWidget
{
public:
    explicit InstitutionDashboardStage(QWidget *parent = nullptr) : QWidget(parent) {}

    // Tells resizeEvent() which child to keep small. Set it before the first resize, or the badge
    // is stretched over the whole stage until the next one.
    QWidget *cornerBadge = nullptr;

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        // There is no layout: layers get their place here, on a resize, so one added later keeps
        // its own geometry until the next. children() can also hold objects that are no widgets,
        // hence the cast. On a stage 800 wide the corner badge sits at x = 800 - 120 = 680.
        for (QObject *child : children()) {
            auto *layer = qobject_cast<QWidget *>(child);
            if (!layer)
                continue;
            if (layer == cornerBadge)
                layer->setGeometry(width() - kCornerBadgeSide, 0, kCornerBadgeSide, kCornerBadgeSide);
            else
                layer->setGeometry(rect());
        }
        QWidget::resizeEvent(event);
    }
};

QColor storiesTextColour(const DashboardPalette &palette)
{
    return palette.isClassic() ? palette.text : palette.textStrong;
}
} // namespace

// The state is built from the members, as the parameters are already moved from; this works
// because the header declares m_state after the three strings. As a child of the page it is
// deleted with it. In the body, the help assistant needs the scope and the header's help slot, and
// the first render() needs header, bodies and assistant.
AcceptedInstitutionDashboard::AcceptedInstitutionDashboard(QString franchiseId, QString franchiseName,
                                                           QString franchiseAvatar, InstitutionDashboardOptions options,
                                                           QWidget *parent)
    : QWidget(parent)
    , m_franchiseId(std::move(franchiseId))
    , m_franchiseName(std::move(franchiseName))
    , m_franchiseAvatar(std::move(franchiseAvatar))
    , m_state(new InstitutionDashboardState(m_franchiseId, m_franchiseName, m_franchiseAvatar, std::move(options), this))
{
    setObjectName(QStringLiteral("AcceptedInstitutionDashboard"));
    DashboardViewModeController &viewMode = dashboardViewModeProvider();

    // Siblings are stacked in the order they are made, later ones on top: backgrounds first, then
    // the badges, then the scroll area with the page's controls.
    auto *stage = new InstitutionDashboardStage();
    m_backdrop = new ZoraluneBackdrop(stage);
    m_classicBackground = new InstitutionDashboardClassicBackground(stage);
    m_watermark = new InstitutionDashboardBadgePicture(QStringLiteral("dashboardWatermark"), kWatermarkWidth, stage);
    m_cornerBadge = new InstitutionDashboardBadgePicture(QStringLiteral("dashboardCornerBadge"), kCornerBadgeSide, stage);
    stage->cornerBadge = m_cornerBadge;

    m_scroll = new QScrollArea(stage);
    m_scroll->setObjectName(QStringLiteral("dashboardScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto *content = new QWidget();
    content->setObjectName(QStringLiteral("dashboardContent"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(kPageSideMargin, 0, kPageSideMargin, 0);
    column->setSpacing(0);

    InstitutionDashboardHeader::Fields fields;
    fields.centreName = m_state->centreName();
    fields.dayLabel = InstitutionDashboardState::dayLabel(m_state->selectedDay());
    fields.selectedTab = m_state->selectedTab();
    fields.onTabSelected = [state = m_state](int index) { state->selectTab(index); };
    fields.tabAnchors = m_state->tabButtonTargets();
    // The QPointer turns null when the state is deleted, so a callback that comes later does
    // nothing. onState() wraps a void member function without arguments in that check.
    QPointer<InstitutionDashboardState> held(m_state);
    const auto onState = [held](void (InstitutionDashboardState::*operation)()) {
        return [held, operation] {
            if (held)
                (held.data()->*operation)();
        };
    };
    BigFranchiseAvatar::Actions badgeActions;
    // Not made with onState(), which takes void functions: this call returns a task that has to be
    // launched.
    badgeActions.notifications = [held] {
        if (held)
            ErrorZone::launch(held->openInstitutionNotificationsSheet(), held.data());
    };
    badgeActions.settings = onState(&InstitutionDashboardState::openSettingsSheet);
    badgeActions.editCentre = onState(&InstitutionDashboardState::openEditFranchiseDialog);
    badgeActions.badge = onState(&InstitutionDashboardState::openEditFranchiseDialog);
    m_badge = new BigFranchiseAvatar(std::move(badgeActions));
    fields.badge = m_badge;
    fields.onRewardsGuide = onState(&InstitutionDashboardState::openRewardsGuide);
    fields.onLeaderboard = onState(&InstitutionDashboardState::openCentreLeaderboard);
    m_header = new InstitutionDashboardHeader(std::move(fields), content);
    column->addWidget(m_header);

    // The Catch up body is filled by the catch-up board; until then it is empty.
    static const char *const kEmptyBodyNames[] = {"rosterTabBody", "studentsTabBody", "catchupTabBody",
                                                  "reportCardTabBody"};
    m_bodies = new QStackedWidget(content);
    m_bodies->setObjectName(QStringLiteral("dashboardTabBodies"));
    // A page's index in the stack must equal its tab's number, since render() passes selectedTab()
    // straight to setCurrentIndex(). The loop adds the pages below uploadStoriesTab in order and
    // the stories page follows as the next one. kEmptyBodyNames is read by the same index, so it
    // needs a name for each page of the loop.
    for (int index = 0; index < InstitutionDashboardState::uploadStoriesTab; ++index) {
        QWidget *body = index == InstitutionDashboardState::studentsTab     ? buildStudentsTab()
                        : index == InstitutionDashboardState::rosterTab     ? buildRosterTab()
                        : index == InstitutionDashboardState::catchupTab    ? buildCatchupTab()
                        : index == InstitutionDashboardState::reportCardTab ? m_state->reportCards().buildTab()
                                                                            : new QWidget();
        body->setObjectName(QString::fromLatin1(kEmptyBodyNames[index]));
        m_bodies->addWidget(body);
    }
    QPointer<InstitutionDashboardState> state(m_state);
    QWidget *stories = buildReportCardTab(
        [state] {
            if (state)
                state->openStoryBuilder();
        },
        m_state->tourTargets().storyBuilderButton);
    m_bodies->addWidget(stories);
    // Found by the name buildReportCardTab() gives it, as that function is static and cannot set
    // the member; applyMode() recolours it.
    m_storiesText = stories->findChild<QLabel *>(QStringLiteral("uploadStoriesText"));
    for (int index = 0; index < InstitutionDashboardState::kTabCount; ++index)
        m_state->tabBodyTargets().at(index)->attach(m_bodies->widget(index));
    column->addWidget(m_bodies, 1);
    setSeeThroughPage(m_scroll, content);

    m_scope = new DashboardViewScope(viewMode.state(), DashboardPalette::forMode(viewMode.state()), stage, this);
    YarlaButtonOffsets offsets;
    offsets.slot = m_header->helpSlot();
    const YarlaScreenHelpAction rewards{
        QStringLiteral("XP, Revez & unlockables"),
        QStringLiteral("Learn how lesson rewards, XP unlocks and Revez purchases work."),
        yarlaIcon(YarlaIcon::sparkle),
        [](QWidget *context) { return showZoraluneRewardsGuide(context, true); },
        {QStringLiteral("xp"), QStringLiteral("revez"), QStringLiteral("rewards"), QStringLiteral("unlock"),
         QStringLiteral("glow"), QStringLiteral("characters"), QStringLiteral("worlds")}};
    m_assistant = new YarlaAssistantWidget(m_scope, YarlaAreaSummary{}, QString(), {rewards}, offsets, this);
    m_assistant->setTourController(m_state->tours().controller(), m_state->selectedTab());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_assistant);

    // The page is the connection's context, so the connection ends with the page even if the
    // controller lives on.
    connect(&viewMode, &DashboardViewModeController::stateChanged, this, [this](DashboardViewMode mode) {
        applyMode(mode);
        // The roster column is built in the colours of one look.
        queueRosterRebuild();
    });
    connect(m_state, &InstitutionDashboardState::changed, this, &AcceptedInstitutionDashboard::render);
    applyMode(viewMode.state());
    render();
}

AcceptedInstitutionDashboard::~AcceptedInstitutionDashboard() = default;

// Returns the body without a parent, so the caller has to place it; the constructor gives it to
// the stack. A null `anchor` is allowed and leaves the button without a tour target.
QWidget *AcceptedInstitutionDashboard::buildReportCardTab(std::function<void()> open, const CoachmarkTarget &anchor)
{
    auto *body = new QWidget();
    body->setObjectName(QStringLiteral("uploadStoriesTabBody"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    column->setAlignment(Qt::AlignCenter);

    auto *icon = new QLabel(body);
    icon->setObjectName(QStringLiteral("uploadStoriesIcon"));
    icon->setPixmap(
        dashboardIcon(DashboardIcon::stories, QColor::fromRgba(DashboardColour::storiesIcon)).pixmap(72, 72));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon, 0, Qt::AlignHCenter);

    auto *text = new QLabel(QStringLiteral("Create and upload local stories for your centre."), body);
    text->setObjectName(QStringLiteral("uploadStoriesText"));
    text->setTextFormat(Qt::PlainText);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    column->addWidget(text, 0, Qt::AlignHCenter);

    auto *button = new QPushButton(dashboardIcon(DashboardIcon::edit, Qt::white), QStringLiteral("Open Story Builder"), body);
    button->setObjectName(QStringLiteral("openStoryBuilderButton"));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(
        lookSheet(QStringLiteral("QPushButton { background: %dashboard.spacePurple%; color: white; border: none;"
                                 " border-radius: 12px; padding: 10px 18px; font-weight: 600; }")));
    if (anchor)
        anchor->attach(button);
    // The callback is moved into the connection and so lives on after this function returns. It is
    // checked because calling an empty std::function throws.
    QObject::connect(button, &QPushButton::clicked, body, [open = std::move(open)] {
        if (open)
            open();
    });
    column->addWidget(button, 0, Qt::AlignHCenter);
    return body;
}

void AcceptedInstitutionDashboard::registerAsDashboardBody(InstitutionDashboardOptions options)
{
    // The options are captured by value, as the builder runs after this function has returned. Its
    // page has no parent, so whoever calls the builder must place it.
    InstitutionDashboard::setBodyBuilder(
        [options](const QString &franchiseId, const QString &franchiseName, const QString &franchiseAvatar) -> QWidget * {
            return new AcceptedInstitutionDashboard(franchiseId, franchiseName, franchiseAvatar, options);
        });
}

void AcceptedInstitutionDashboard::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Qt sends a show event again when the page comes back from being hidden; the work below
    // belongs to the first one. The flag is set before followNavigator(), so a show set off by
    // that call cannot repeat it.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    m_state->followNavigator();
    // The first page of a navigator is shown while it is being added, before the navigator
    // knows its route.
    if (m_state->isMounted())
        readRouteArguments();
    else
        QMetaObject::invokeMethod(this, &AcceptedInstitutionDashboard::readRouteArguments, Qt::QueuedConnection);
}

// Runs once per page, as both ways into it lie behind m_shownOnce. Qt drops the queued one if the
// page is deleted before its turn.
void AcceptedInstitutionDashboard::readRouteArguments()
{
    m_routeArgumentsRead = true;
    m_state->didChangeDependencies();
}

void AcceptedInstitutionDashboard::render()
{
    m_header->setCentreName(m_state->centreName());
    m_header->setDayLabel(InstitutionDashboardState::dayLabel(m_state->selectedDay()));
    m_header->setSelectedTab(m_state->selectedTab());
    m_assistant->setTabIndex(m_state->selectedTab());
    m_badge->setShowNotificationDot(m_state->newCentreNotificationCount() > 0);
    m_bodies->setCurrentIndex(m_state->selectedTab());
    // Comes after setCurrentIndex(), because this test and rebuildRosterTab() both compare the
    // current page with m_rosterBody. A change made while the Students tab is shown marks the
    // roster stale; switching to the Roster tab makes it the current page above, and the column is
    // built here at once.
    if (m_rosterStale && m_bodies->currentWidget() == m_rosterBody)
        rebuildRosterTab();
    m_state->reportCards().refreshTab();
}

void AcceptedInstitutionDashboard::applyMode(DashboardViewMode mode)
{
    const DashboardPalette &palette = DashboardPalette::forMode(mode);
    m_scope->setLook(mode, palette);
    const bool classic = palette.isClassic();
    m_backdrop->setVisible(!classic);
    m_classicBackground->setVisible(classic);
    // The header holds both badges as plain QWidget pointers, as their class is private to this
    // file. The static casts rest on the constructor putting nothing else there.
    auto *watermark = static_cast<InstitutionDashboardBadgePicture *>(m_watermark);
    watermark->setOpacity(palette.watermarkOpacity);
    watermark->setVisible(palette.watermarkOpacity > 0);
    static_cast<InstitutionDashboardBadgePicture *>(m_cornerBadge)->setOpacity(classic ? 0.75 : 1.0);
    if (m_storiesText)
        setTextColour(m_storiesText, storiesTextColour(palette));
}
