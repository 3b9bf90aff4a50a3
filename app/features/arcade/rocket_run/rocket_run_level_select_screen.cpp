/*
 * Lets the player pick language, level and story from three drop-down boxes and start the game
 * with them. The picks live in shared holders and not in the widgets: a pick writes to its holder,
 * whose changed signal runs showHeld(), which sets the boxes from the holders again. A row's
 * number serves as the index into the matching fixed list in both directions, so the boxes must be
 * filled in the order of those lists.
 */
#include "features/arcade/rocket_run/rocket_run_level_select_screen.h"

#include "features/arcade/rocket_run/rocket_run_page.h"
#include "features/arcade/rocket_run/rocket_run_providers.h"
#include "kit/ui/look_sheet.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace rocket_run_levels {

QComboBox *list(const QString &name, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(name);
    box->setMinimumHeight(40);
    box->setMinimumWidth(260);
    box->setStyleSheet(lookSheet(QStringLiteral(
        "QComboBox { color: %arcade.text%; background: %arcade.text/0.10%; border: 1px solid %arcade.text/0.35%; "
        "border-radius: 10px; padding: 4px 12px; font-size: 16px; }"
        "QComboBox:focus { border: 2px solid %arcade.missionCyan%; }"
        "QComboBox QAbstractItemView { color: %arcade.text%; background: %arcade.missionDeep%; "
        "selection-background-color: %arcade.missionCyan%; selection-color: %arcade.onMissionCyan%; }")));
    return box;
}

// indexOf() compares by id or code, not by label. A held language "af" gives row 1; an empty
// holder, or a value that is not in the list, gives -1, which leaves the box with nothing
// selected.
template<typename T>
void select(QComboBox *box, const QList<T> &items, const std::optional<T> &held)
{
    // Keeps listeners of the box from hearing a change that only mirrors the holder.
    const QSignalBlocker quiet(box);
    box->setCurrentIndex(held ? int(items.indexOf(*held)) : -1);
}

} // namespace rocket_run_levels

RocketRunLevelSelectScreen::RocketRunLevelSelectScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("RocketRunLevelSelectScreen"));
    QVBoxLayout *layout = rocket_run_page::frame(this, QStringLiteral("Choose Mission"));
    layout->addSpacing(16);

    m_language = rocket_run_levels::list(QStringLiteral("rr-language"), this);
    for (const LanguageOption &language : rocketRunLanguages())
        m_language->addItem(language.label);
    m_level = rocket_run_levels::list(QStringLiteral("rr-level"), this);
    for (const GameLevel &level : rocketRunLevels())
        m_level->addItem(level.label);
    m_story = rocket_run_levels::list(QStringLiteral("rr-story"), this);
    for (const StoryInfo &story : rocketRunStories())
        m_story->addItem(story.title);

    auto *lists = new QVBoxLayout();
    lists->setSpacing(14);
    const auto add = [lists](QComboBox *box, const QString &name) {
        // No label stands beside the boxes, so this name is what a screen reader can announce.
        box->setAccessibleName(name);
        lists->addWidget(box);
    };
    add(m_language, QStringLiteral("Language"));
    add(m_level, QStringLiteral("Level"));
    add(m_story, QStringLiteral("Story"));
    auto *centred = new QHBoxLayout();
    centred->addStretch(1);
    centred->addLayout(lists);
    centred->addStretch(1);
    layout->addLayout(centred);
    layout->addStretch(1);

    auto *bottom = new QHBoxLayout();
    bottom->addStretch(1);
    QPushButton *start = rocket_run_page::button(QStringLiteral("Start Mission"), this);
    bottom->addWidget(start);
    layout->addLayout(bottom);

    // Needed once by hand, since the holders may already carry choices from an earlier visit that
    // no signal will announce.
    showHeld();
    connect(&rocketRunSelectedLanguageProvider(), &RocketRunSelectionSignals::changed, this, &RocketRunLevelSelectScreen::showHeld);
    connect(&rocketRunSelectedLevelProvider(), &RocketRunSelectionSignals::changed, this, &RocketRunLevelSelectScreen::showHeld);
    connect(&rocketRunSelectedStoryProvider(), &RocketRunSelectionSignals::changed, this, &RocketRunLevelSelectScreen::showHeld);
    // activated fires for the user's own picks and not for setCurrentIndex(), so showHeld() can't
    // write back into the holders.
    connect(m_language, &QComboBox::activated, this, [](int index) { rocketRunSelectedLanguageProvider().set(rocketRunLanguages().value(index)); });
    connect(m_level, &QComboBox::activated, this, [](int index) { rocketRunSelectedLevelProvider().set(rocketRunLevels().value(index)); });
    connect(m_story, &QComboBox::activated, this, [](int index) { rocketRunSelectedStoryProvider().set(rocketRunStories().value(index)); });
    connect(start, &QPushButton::clicked, this, &RocketRunLevelSelectScreen::start);
}

// Refreshes all three boxes whichever holder changed; a box that already shows the right row stays
// as it is.
void RocketRunLevelSelectScreen::showHeld()
{
    rocket_run_levels::select(m_language, rocketRunLanguages(), rocketRunSelectedLanguageProvider().value());
    rocket_run_levels::select(m_level, rocketRunLevels(), rocketRunSelectedLevelProvider().value());
    rocket_run_levels::select(m_story, rocketRunStories(), rocketRunSelectedStoryProvider().value());
}

void RocketRunLevelSelectScreen::start()
{
    // The session starts before the page opens, so the game screen finds it in place instead of
    // first showing its idle message. With a choice missing nothing starts and this page stays.
    if (startChosenSession())
        rocket_run_page::open(this, QStringLiteral("/rocket_run/game"));
}

#include "moc_rocket_run_level_select_screen.cpp"
