#include "features/arcade/rocket_mission/rocket_mission_overview_screen.h"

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
QWidget *overviewRow(const QString &glyph, const QString &sentence, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    QLabel *icon = mission_page::text(glyph, row, 22);
    icon->setFixedWidth(34);
    layout->addWidget(icon);
    layout->addWidget(mission_page::text(sentence, row, 15), 1);
    return row;
}
} // namespace

RocketMissionOverviewScreen::RocketMissionOverviewScreen(QJsonObject arguments, QWidget *parent)
    : QWidget(parent), m_arguments(std::move(arguments))
{
    setObjectName(QStringLiteral("RocketMissionOverviewScreen"));
    QVBoxLayout *layout = mission_page::frame(this, QStringLiteral("Yarla's Rocket Mission"));
    const RocketLaunch launch = RocketLaunch::read(m_arguments);
    const QString name = launch.studentName.isEmpty() ? QStringLiteral("Pilot") : launch.studentName;
    layout->addWidget(mission_page::text(QStringLiteral("Welcome, ") + name, this, 24, true,
                                         lookSheet(QStringLiteral("%arcade.text%"))));
    layout->addWidget(mission_page::text(
        QStringLiteral("Fly from Earth to Planet Zedevudav. Reading, spelling, perceptual, and comprehension missions reuse the real "
                       "stories and SPL/BGP/TXT assets already in your lessons."),
        this, 15));
    layout->addWidget(overviewRow(QStringLiteral("🔥"), QStringLiteral("Gravity pulls you down over time."), this));
    layout->addWidget(overviewRow(QStringLiteral("🚀"), QStringLiteral("Correct answers give thrust. Faster = bigger boost."), this));
    layout->addWidget(overviewRow(QStringLiteral("⏱"), QStringLiteral("Reading speed estimates WPM and suggests level moves."), this));
    layout->addStretch(1);
    m_start = new QPushButton(this);
    m_start->setObjectName(QStringLiteral("rocket-start"));
    m_start->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    m_start->setMinimumHeight(48);
    layout->addWidget(m_start);
    connect(m_start, &QPushButton::clicked, this, &RocketMissionOverviewScreen::openSectors);
    connect(&RocketMissionSelections::instance(), &RocketMissionSelections::sectorsChanged, this, &RocketMissionOverviewScreen::refreshButton);
    refreshButton();
    // After the first frame.
    QMetaObject::invokeMethod(this, &RocketMissionOverviewScreen::bootstrapSectors, Qt::QueuedConnection);
}

void RocketMissionOverviewScreen::bootstrapSectors()
{
    RocketMissionSelections &selections = RocketMissionSelections::instance();
    const RocketLaunch launch = RocketLaunch::read(m_arguments);
    // The list outlives the screens, but a learner never flies another learner's story.
    if (selections.sectorsBuiltFor(launch.level, launch.language, launch.storyId))
        return;
    selections.setSectors(buildDefaultSectors(launch.language, launch.level, launch.storyId), launch.level, launch.language, launch.storyId);
}

void RocketMissionOverviewScreen::refreshButton()
{
    const qsizetype count = RocketMissionSelections::instance().sectors().size();
    m_start->setText(count == 0 ? QStringLiteral("Load sectors") : QStringLiteral("Choose sector (%1)").arg(count));
}

void RocketMissionOverviewScreen::openSectors()
{
    if (Navigator *navigator = Navigator::of(this))
        ErrorZone::launch(navigator->push(new SectorSelectScreen(m_arguments)));
}

#include "moc_rocket_mission_overview_screen.cpp"
