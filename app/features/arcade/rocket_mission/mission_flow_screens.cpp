/*
 * Leads the player from the sector list through the mission list to the run, and shows the results
 * afterwards. The pages pass choices through the shared RocketMissionSelections: a click stores
 * the sector or mission first and then pushes the next page, which reads it from there. Both lists
 * are rebuilt from scratch when the language or their data changes, inside a scroll column that
 * outlives the rebuild. The results page takes its figures from its arguments or from the run's
 * state, and can unwind the navigator to the page the mission was opened from.
 */
#include "features/arcade/rocket_mission/mission_flow_screens.h"

#include "kit/ui/language_reread.h"
#include "features/arcade/rocket_mission/mission_helpers.h"
#include "features/arcade/hub/platform/presentation/arcade_copy.h"
#include "core/error_zone.h"
#include "platform/routing/navigator.h"
#include "features/services/game_kit/common/mission_page.h"
#include "features/arcade/rocket_mission/rocket_mission_overview_screen.h"
#include "features/arcade/rocket_mission/rocket_mission_selections.h"
#include "features/arcade/rocket_mission/rocket_run_controller.h"
#include "features/arcade/rocket_mission/rocket_run_screen.h"
#include "kit/ui/see_through_page.h"
#include "kit/ui/look_sheet.h"
#include "kit/shared/arcade/arcade_colours.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace {
// One decimal at least: 80 -> "80.0", 78.5 -> "78.5".
QString decimalText(double value)
{
    // Rounding to six places also hides binary noise: 0.57 * 100 is slightly under 57 and still
    // reads "57.0". The loop stops at ".0", so zeros before the point, as in 80, are not cut.
    QString text = QString::number(value, 'f', 6);
    while (text.endsWith(QLatin1Char('0')) && !text.endsWith(QStringLiteral(".0")))
        text.chop(1);
    return text;
}

QWidget *chip(const QString &text, QWidget *parent)
{
    QLabel *label = mission_page::text(text, parent, 13, false, lookSheet(QStringLiteral("%arcade.missionLabel%")));
    // A chip stays on one line; wrapping would let the layout squeeze it into a narrow, tall box.
    label->setWordWrap(false);
    label->setStyleSheet(lookSheet(QStringLiteral(
        "color: %arcade.missionLabel%; background: %arcade.text/0.08%; border-radius: 10px; padding: 4px 10px;")));
    return label;
}

// A button whose face is laid out with labels; the labels let clicks through to it.
void clickThrough(QWidget *face)
{
    // The search goes through all levels below the face, but it sees just the children that exist
    // now, so call it after the last label is added.
    for (QWidget *child : face->findChildren<QWidget *>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents, true);
}

QScrollArea *scrollingColumn(QWidget *page, QWidget **column)
{
    auto *scroll = new QScrollArea(page);
    // Lets the column follow the width of the scroll area, so that tiles fill the line and long
    // texts can wrap.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    *column = new QWidget(scroll);
    setSeeThroughPage(scroll, *column);
    return scroll;
}

// Empties a column for a rebuild. The children are deleted at once, so it must not run from a
// signal of one of them.
void clearColumn(QWidget *column)
{
    // Deleting a layout leaves its widgets alive, so they are deleted one by one. Direct children
    // are enough: each takes its own children along, and listing those too would delete them
    // twice.
    for (QWidget *child : column->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        delete child;
    // A widget holds one layout at a time, so the old one has to go before the caller installs a
    // new one. On the first build there is none, and deleting null does nothing.
    delete column->layout();
}
} // namespace

// --- the sector list -------------------------------------------------------------------------------

SectorSelectScreen::SectorSelectScreen(QJsonObject arguments, QWidget *parent) : QWidget(parent), m_arguments(std::move(arguments))
{
    setObjectName(QStringLiteral("SectorSelectScreen"));
    QLabel *title = nullptr;
    QVBoxLayout *layout = mission_page::frame(this, QString(), &title);
    missionSays(title, "rocket.chooseSector");
    // Sets m_tiles, which rebuild() needs, so this comes before the first rebuild.
    layout->addWidget(scrollingColumn(this, &m_tiles), 1);
    LanguageReread::watch(this, [this] { rebuild(); });
    connect(&RocketMissionSelections::instance(), &RocketMissionSelections::sectorsChanged, this, &SectorSelectScreen::rebuild);
    rebuild();
}

void SectorSelectScreen::rebuild()
{
    clearColumn(m_tiles);
    auto *column = new QVBoxLayout(m_tiles);
    column->setSpacing(12);
    // Fetched anew on each rebuild, so that a language change reaches the tile texts.
    const ArcadeCopy copy = ArcadeCopy::of(this);
    for (const RocketSector &sector : RocketMissionSelections::instance().sectors()) {
        auto *tile = new QPushButton(m_tiles);
        tile->setObjectName(QStringLiteral("sector-tile"));
        // The button has no text of its own, just labels inside, so a screen reader needs the name
        // set here.
        tile->setAccessibleName(sectorTextShown(sector.name, copy));
        tile->setCursor(Qt::PointingHandCursor);
        tile->setStyleSheet(lookSheet(QStringLiteral(
            "QPushButton#sector-tile { background: %arcade.text/0.06%; border: 1px solid %arcade.missionLine%; "
            "border-radius: 16px; text-align: left; }")));
        auto *row = new QHBoxLayout(tile);
        row->setContentsMargins(14, 12, 14, 12);
        QLabel *globe = mission_page::text(QStringLiteral("🌐"), tile, 28);
        globe->setFixedWidth(40);
        row->addWidget(globe, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout();
        texts->addWidget(mission_page::text(sectorTextShown(sector.name, copy), tile, 18, true,
                                            lookSheet(QStringLiteral("%arcade.text%"))));
        texts->addWidget(mission_page::text(copy.text(QStringLiteral("rocket.missions"), {{QStringLiteral("count"), qint64(sector.missions.size())}}),
                                            tile, 13, false, lookSheet(QStringLiteral("%arcade.missionMuted%"))));
        texts->addWidget(mission_page::text(sectorTextShown(sector.description, copy), tile, 14));
        auto *chips = new QHBoxLayout();
        chips->addWidget(chip(copy.text(QStringLiteral("rocket.targetWpm"), {{QStringLiteral("wpm"), decimalText(sector.targetWpm)}}), tile));
        // The accuracy is stored as a fraction: 0.85 is shown as 85.0.
        chips->addWidget(chip(copy.text(QStringLiteral("rocket.minAccuracy"),
                                        {{QStringLiteral("percent"), decimalText(sector.minAccuracy * 100)}}),
                              tile));
        chips->addStretch(1);
        texts->addLayout(chips);
        row->addLayout(texts, 1);
        clickThrough(tile);
        // A push button works out its size from its own text and icon and ignores a layout placed
        // inside it. Without this minimum the column would press the tile flat.
        tile->setMinimumHeight(row->sizeHint().height());
        // The sector is captured by value, so the click does not depend on the list still being
        // the one this tile was built from.
        connect(tile, &QPushButton::clicked, this, [this, sector] {
            // Has to come before the push: the MissionMapScreen constructor calls rebuild(), which
            // reads the selected sector straight away.
            RocketMissionSelections::instance().selectSector(sector);
            if (Navigator *navigator = Navigator::of(this))
                ErrorZone::launch(navigator->push(new MissionMapScreen(m_arguments)));
        });
        column->addWidget(tile);
    }
    column->addStretch(1);
}

// --- the mission list ------------------------------------------------------------------------------

MissionMapScreen::MissionMapScreen(QJsonObject arguments, QWidget *parent) : QWidget(parent), m_arguments(std::move(arguments))
{
    setObjectName(QStringLiteral("MissionMapScreen"));
    // Keeps the title label in m_title because, unlike the fixed titles of the other pages, it
    // changes with the sector; rebuild() sets it.
    QVBoxLayout *layout = mission_page::frame(this, QString(), &m_title);
    layout->addWidget(scrollingColumn(this, &m_cards), 1);
    LanguageReread::watch(this, [this] { rebuild(); });
    connect(&RocketMissionSelections::instance(), &RocketMissionSelections::selectedSectorChanged, this, &MissionMapScreen::rebuild);
    rebuild();
}

// Without a selected sector the page still stands, with a general title and an empty column. A
// later selectedSectorChanged fills it in.
void MissionMapScreen::rebuild()
{
    const std::optional<RocketSector> &sector = RocketMissionSelections::instance().selectedSector();
    const ArcadeCopy copy = ArcadeCopy::of(this);
    m_title->setText(sector ? sectorTextShown(sector->name, copy) : copy.text(QStringLiteral("rocket.sector")));
    clearColumn(m_cards);
    auto *column = new QVBoxLayout(m_cards);
    column->setSpacing(10);
    if (sector) {
        for (const RocketMission &mission : sector->missions) {
            column->addWidget(new MissionCard(
                mission,
                [this, mission] {
                    // Chosen before the run screen is built. It is also the mission a mini-mission
                    // screen falls back to when its arguments carry none.
                    RocketMissionSelections::instance().selectMission(mission);
                    if (Navigator *navigator = Navigator::of(this))
                        ErrorZone::launch(navigator->push(new RocketRunScreen(m_arguments)));
                },
                m_cards));
        }
    }
    column->addStretch(1);
}

// --- a mission card --------------------------------------------------------------------------------

QColor MissionCard::accentOf(MissionType type)
{
    // There is no default label, so a compiler can warn when a mission type without a colour is
    // added. The white below serves values outside the four cases.
    switch (type) {
    case MissionType::readingBoost:
        return QColor::fromRgba(ArcadeColour::missionReading);
    case MissionType::spellingBurn:
        return QColor::fromRgba(ArcadeColour::missionSpelling);
    case MissionType::perceptMeteor:
        return QColor::fromRgba(ArcadeColour::missionMeteor);
    case MissionType::oxygenLeak:
        return QColor::fromRgba(ArcadeColour::missionOxygen);
    }
    return Qt::white;
}

MissionCard::MissionCard(RocketMission mission, std::function<void()> onTap, QWidget *parent) : QPushButton(parent), m_mission(std::move(mission))
{
    setObjectName(QStringLiteral("MissionCard"));
    // Reads m_mission, not the parameter, which has been moved from by the time the body runs.
    setAccessibleName(missionTitleShown(m_mission.type, ArcadeCopy::of(this)));
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(lookSheet(QStringLiteral("QPushButton#MissionCard { background: %arcade.text/0.06%; border: 1px "
                                           "solid %arcade.missionLine%; border-radius: 16px; }")));
    // Indexed by the mission type's number, so the order must match the enum and a new type needs
    // an entry here; there is no range check.
    static const char *const kIcons[] = {"📖", "⚙", "⚡", "💨"};
    const QColor accent = accentOf(m_mission.type);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    QLabel *icon = mission_page::text(QString::fromUtf8(kIcons[int(m_mission.type)]), this, 24);
    icon->setObjectName(QStringLiteral("mission-icon"));
    icon->setAlignment(Qt::AlignCenter);
    icon->setFixedSize(48, 48);
    // The accent colours the icon in full and its tile at an opacity of 0.22. The channels are
    // passed one by one because name() gives a hex colour without alpha.
    icon->setStyleSheet(QStringLiteral("color: %1; background: rgba(%2,%3,%4,0.22); border-radius: 12px;")
                            .arg(accent.name())
                            .arg(accent.red())
                            .arg(accent.green())
                            .arg(accent.blue()));
    row->addWidget(icon);
    auto *texts = new QVBoxLayout();
    const ArcadeCopy copy = ArcadeCopy::of(this);
    texts->addWidget(mission_page::text(missionTitleShown(m_mission.type, copy), this, 17, true,
                                        lookSheet(QStringLiteral("%arcade.text%"))));
    texts->addWidget(mission_page::text(copy.text(QStringLiteral("rocket.missionLine"),
                                                  {{QStringLiteral("level"), m_mission.level},
                                                   {QStringLiteral("language"), m_mission.language.toUpper()},
                                                   {QStringLiteral("story"), m_mission.storyId}}),
                                        this, 13, false, lookSheet(QStringLiteral("%arcade.missionMuted%"))));
    row->addLayout(texts, 1);
    row->addWidget(
        mission_page::text(QStringLiteral("›"), this, 26, true, lookSheet(QStringLiteral("%arcade.missionMuted%"))));
    // Runs after the icon, texts and arrow are in place; a label added later would swallow clicks
    // meant for the card.
    clickThrough(this);
    setMinimumHeight(row->sizeHint().height());
    // The callback is moved into the connection and lives as long as it does. An empty one is
    // allowed and makes the click do nothing.
    connect(this, &QPushButton::clicked, this, [onTap = std::move(onTap)] {
        if (onTap)
            onTap();
    });
}

// --- the results -----------------------------------------------------------------------------------

std::optional<QString> MissionResultsScreen::levelSuggestion(const QString &level, double wpm, double accuracy,
                                                             const ArcadeCopy &copy)
{
    // A level that is not a number counts as 1 for the step up, so the advice becomes level 2. The
    // advice to repeat shows the level's text unchanged.
    bool ok = false;
    int number = level.toInt(&ok);
    if (!ok)
        number = 1;
    // Both limits are exclusive. At level 3, 130 words per minute with 0.90 accuracy suggests
    // level 4, while exactly 120 falls through to the next test. The sum is done in 64 bits, so
    // the largest int cannot overflow.
    if (wpm > 120 && accuracy * 100 > 85)
        return copy.text(QStringLiteral("rocket.tryLevel"), {{QStringLiteral("level"), qint64(number) + 1}});
    // The middle band gives no advice: 130 with 0.80 or 70 with 0.65 stays as it is. Missing
    // either limit, such as 90 with 0.50, leads to the advice to repeat.
    if (wpm >= 70 && accuracy * 100 >= 65)
        return std::nullopt;
    return copy.text(QStringLiteral("rocket.repeatLevel"), {{QStringLiteral("level"), level}});
}

MissionResultsScreen::MissionResultsScreen(QJsonObject arguments, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MissionResultsScreen"));
    const std::optional<RocketMission> mission = RocketMission::fromJson(arguments.value(QLatin1String("mission")));
    // The run as it stood when the results opened: the run screen discards it right after.
    const RocketRunState run = RocketMissionSelections::instance().runController().state();
    // A result in the arguments wins over the run as a whole; the two are not mixed. The headline
    // below goes by the run's isGameOver in both cases.
    if (const auto given = RocketMissionResult::fromJson(arguments.value(QLatin1String("result")))) {
        m_result = *given;
    } else {
        // The run's state is not asked for a mission type, so it comes from the mission argument,
        // with readingBoost when there is none.
        m_result.type = mission ? mission->type : MissionType::readingBoost;
        m_result.wpm = run.currentWpm;
        m_result.accuracy = run.avgAccuracy;
        m_result.correctCount = run.correctCount;
        m_result.wrongCount = run.wrongCount;
        m_result.duration = run.elapsed;
    }

    QLabel *title = nullptr;
    QVBoxLayout *layout = mission_page::frame(this, QString(), &title);
    missionSays(title, "rocket.results");
    QLabel *headline = mission_page::text(QString(), this, 28, true,
                                          lookSheet(run.isGameOver ? QStringLiteral("%arcade.missionStalled%")
                                                                   : QStringLiteral("%arcade.missionGreen%")));
    missionSays(headline, run.isGameOver ? "rocket.stalled" : "rocket.burn");
    headline->setObjectName(QStringLiteral("results-headline"));
    layout->addWidget(headline);
    // A figure under its name, the name being a key of the arcade table (a key it lacks reads as itself).
    const auto row = [this, layout](const char *label, const QString &value) {
        QLabel *line = mission_page::text(QString(), this, 17);
        // The value is formatted once and captured; a language change replaces just the name in
        // front of it.
        LanguageReread::text(line, [line, label, value] {
            return ArcadeCopy::of(line).text(QString::fromLatin1(label)) + QStringLiteral(": ") + value;
        });
        layout->addWidget(line);
    };
    row("WPM", QString::number(m_result.wpm, 'f', 1));
    row("rocket.accuracy", QString::number(m_result.accuracy * 100, 'f', 1) + QLatin1Char('%'));
    row("rocket.correctWrong", QStringLiteral("%1 / %2").arg(m_result.correctCount).arg(m_result.wrongCount));
    // Whole-number division drops the started second: a count of 18999 reads 18s.
    row("rocket.duration", QString::number(m_result.duration.count() / 1000) + QLatin1Char('s'));
    const QString level = mission ? mission->level : QStringLiteral("1");
    // Asked here just to learn whether there is advice at all. That depends on the figures and not
    // on the language, so the label is either made once or left out; the text itself is built
    // again below for each language.
    if (levelSuggestion(level, m_result.wpm, m_result.accuracy)) {
        QLabel *advice = mission_page::text(QString(), this, 17);
        const double wpm = m_result.wpm;
        const double accuracy = m_result.accuracy;
        // Captures copies of the figures instead of the page, so the label's text depends on
        // nothing but the label and these values.
        LanguageReread::text(advice, [advice, level, wpm, accuracy] {
            const ArcadeCopy copy = ArcadeCopy::of(advice);
            return copy.text(QStringLiteral("rocket.readingLevel")) + QStringLiteral(": ")
                   + levelSuggestion(level, wpm, accuracy, copy).value_or(QString());
        });
        layout->addWidget(advice);
    }
    layout->addStretch(1);
    auto *buttons = new QHBoxLayout();
    auto *toSectors = new QPushButton(this);
    missionSays(toSectors, "rocket.backToSectors");
    auto *repeat = new QPushButton(this);
    missionSays(repeat, "rocket.repeat");
    buttons->addWidget(toSectors);
    buttons->addWidget(repeat);
    layout->addLayout(buttons);
    connect(toSectors, &QPushButton::clicked, this, [this] {
        if (Navigator *navigator = Navigator::of(this))
            leaveMission(*navigator);
    });
    // Closes this page alone and uncovers the one beneath it, where the other button may unwind
    // several pages.
    connect(repeat, &QPushButton::clicked, this, [this] {
        if (Navigator *navigator = Navigator::of(this))
            navigator->pop();
    });
}

void MissionResultsScreen::leaveMission(Navigator &navigator)
{
    // Back to whatever opened the mission: the page under its overview. Without an overview in the
    // stack (the results opened on their own), back to the first page.
    const QList<QWidget *> pages = navigator.pages();
    // The number of pages to leave standing. The first page always stays, as the search below does
    // not test index 0 and the value is never less than 1.
    qsizetype keep = 1;
    // Searches from the top, so the nearest overview counts if there are several. With home, list,
    // overview, sectors, missions, run and results, the overview has index 2, so two pages stay:
    // home and list.
    for (qsizetype i = pages.size() - 1; i > 0; --i) {
        QWidget *page = pages.at(i);
        // A page may be the overview itself or a wrapper that holds it, hence the second search
        // among its children.
        if (page && (qobject_cast<RocketMissionOverviewScreen *>(page) || page->findChild<RocketMissionOverviewScreen *>())) {
            keep = i;
            break;
        }
    }
    // Pops one page at a time and gives up when a pop is refused, which would otherwise loop for
    // ever. This page is itself among those popped, so the loop uses just the navigator and a
    // local and touches no member.
    while (navigator.depth() > keep && navigator.pop()) {
    }
}

#include "moc_mission_flow_screens.cpp"
