/*
 * Shows the welcome page of the rocket mission and makes sure the shared sector list fits this
 * launch before the learner moves on. The constructor builds the page and queues bootstrapSectors,
 * which runs once control is back in the event loop. The list lives in RocketMissionSelections,
 * shared between screens, and its sectorsChanged signal brings the start button's text up to date.
 * A press hands the same launch arguments to the sector screen.
 */
#include "features/arcade/rocket_mission/rocket_mission_overview_screen.h"

#include "kit/ui/language_reread.h"
#include "features/arcade/hub/platform/presentation/arcade_copy.h"
#include "core/error_zone.h"
#include "platform/routing/navigator.h"
#include "features/arcade/rocket_mission/mission_flow_screens.h"
#include "features/arcade/rocket_mission/mission_helpers.h"
#include "features/services/game_kit/common/mission_page.h"
#include "features/arcade/rocket_mission/rocket_mission_selections.h"
#include "kit/ui/look_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {
// `sentence` is a key of the arcade table, not the text itself. The icon's fixed width makes the
// sentences of all rows start at the same edge.
QWidget *overviewRow(const QString &glyph, const char *sentence, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    QLabel *icon = mission_page::text(glyph, row, 22);
    icon->setFixedWidth(34);
    layout->addWidget(icon);
    QLabel *line = mission_page::text(QString(), row, 15);
    missionSays(line, sentence);
    layout->addWidget(line, 1);
    return row;
}
} // namespace

RocketMissionOverviewScreen::RocketMissionOverviewScreen(QJsonObject arguments, QWidget *parent)
    : QWidget(parent), m_arguments(std::move(arguments))
{
    setObjectName(QStringLiteral("RocketMissionOverviewScreen"));
    QLabel *title = nullptr;
    // The frame hands back its title label through the last argument, so the text can be bound to
    // the language afterwards.
    QVBoxLayout *layout = mission_page::frame(this, QString(), &title);
    missionSays(title, "rocket.title");
    const RocketLaunch launch = RocketLaunch::read(m_arguments);
    QLabel *welcome = mission_page::text(QString(), this, 24, true, lookSheet(QStringLiteral("%arcade.text%")));
    LanguageReread::text(welcome, [welcome, name = launch.studentName] {
        const ArcadeCopy copy = ArcadeCopy::of(welcome);
        return copy.text(QStringLiteral("rocket.welcome"),
                         {{QStringLiteral("name"), name.isEmpty() ? copy.text(QStringLiteral("rocket.pilot")) : name}});
    });
    layout->addWidget(welcome);
    QLabel *intro = mission_page::text(QString(), this, 15);
    missionSays(intro, "rocket.intro");
    layout->addWidget(intro);
    layout->addWidget(overviewRow(QStringLiteral("🔥"), "rocket.gravity", this));
    layout->addWidget(overviewRow(QStringLiteral("🚀"), "rocket.thrust", this));
    layout->addWidget(overviewRow(QStringLiteral("⏱"), "rocket.speed", this));
    layout->addStretch(1);
    m_start = new QPushButton(this);
    m_start->setObjectName(QStringLiteral("rocket-start"));
    m_start->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    m_start->setMinimumHeight(48);
    LanguageReread::watch(m_start, [this] { refreshButton(); });
    layout->addWidget(m_start);
    connect(m_start, &QPushButton::clicked, this, &RocketMissionOverviewScreen::openSectors);
    // The selections object outlives this screen; with `this` as receiver, Qt drops the connection
    // when the screen is destroyed.
    connect(&RocketMissionSelections::instance(), &RocketMissionSelections::sectorsChanged, this, &RocketMissionOverviewScreen::refreshButton);
    refreshButton();
    // After the first frame.
    QMetaObject::invokeMethod(this, &RocketMissionOverviewScreen::bootstrapSectors, Qt::QueuedConnection);
}

void RocketMissionOverviewScreen::bootstrapSectors()
{
    RocketMissionSelections &selections = RocketMissionSelections::instance();
    // The comparison uses the values after fallbacks, so a launch without a story matches a list
    // already built for the default one.
    const RocketLaunch launch = RocketLaunch::read(m_arguments);
    // The list outlives the screens, but a learner never flies another learner's story.
    if (selections.sectorsBuiltFor(launch.level, launch.language, launch.storyId))
        return;
    // setSectors takes the level first, buildDefaultSectors the language. All are QString, so the
    // compiler would not notice a swap.
    selections.setSectors(buildDefaultSectors(launch.language, launch.level, launch.storyId), launch.level, launch.language, launch.storyId);
}

void RocketMissionOverviewScreen::refreshButton()
{
    // An empty list shows the loading text; with the three built-in sectors the count passed to
    // the text is 3. m_start must exist before this runs.
    const qsizetype count = RocketMissionSelections::instance().sectors().size();
    const ArcadeCopy copy = ArcadeCopy::of(this);
    m_start->setText(count == 0 ? copy.text(QStringLiteral("rocket.loadSectors"))
                                : copy.text(QStringLiteral("rocket.chooseSectorOf"), {{QStringLiteral("count"), qint64(count)}}));
}

void RocketMissionOverviewScreen::openSectors()
{
    // Without a Navigator above this widget the press does nothing, and no sector screen is
    // created.
    if (Navigator *navigator = Navigator::of(this))
        ErrorZone::launch(navigator->push(new SectorSelectScreen(m_arguments)));
}

#include "moc_rocket_mission_overview_screen.cpp"
