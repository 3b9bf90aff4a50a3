#include "features/arcade/rocket_run/rocket_run_level_select_screen.h"

#include "features/arcade/rocket_run/rocket_run_page.h"
#include "features/arcade/rocket_run/rocket_run_providers.h"
#include "kit/ui/look_sheet.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace rr_levels {

QComboBox *list(const QString &name, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(name);
    box->setMinimumHeight(40);
    box->setMinimumWidth(260);
    box->setStyleSheet(lookSheet(QStringLiteral("QComboBox { color: %arcade.text%; background: %arcade.text/0.10%; border: 1px solid %arcade.text/0.35%; "
                                                "border-radius: 10px; padding: 4px 12px; font-size: 16px; }"
                                                "QComboBox:focus { border: 2px solid %arcade.missionCyan%; }"
                                                "QComboBox QAbstractItemView { color: %arcade.text%; background: %arcade.missionDeep%; "
                                                "selection-background-color: %arcade.missionCyan%; selection-color: %arcade.onMissionCyan%; }")));
    return box;
}

template<typename T>
void select(QComboBox *box, const QList<T> &items, const std::optional<T> &held)
{
    const QSignalBlocker quiet(box);
    box->setCurrentIndex(held ? int(items.indexOf(*held)) : -1);
}

} // namespace rr_levels

RRLevelSelectScreen::RRLevelSelectScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("RRLevelSelectScreen"));
    QVBoxLayout *layout = rr_page::frame(this, QStringLiteral("Choose Mission"));
    layout->addSpacing(16);

    m_language = rr_levels::list(QStringLiteral("rr-language"), this);
    for (const LanguageOption &language : rrLanguages())
        m_language->addItem(language.label);
    m_level = rr_levels::list(QStringLiteral("rr-level"), this);
    for (const GameLevel &level : rrLevels())
        m_level->addItem(level.label);
    m_story = rr_levels::list(QStringLiteral("rr-story"), this);
    for (const StoryInfo &story : rrStories())
        m_story->addItem(story.title);

    auto *lists = new QVBoxLayout();
    lists->setSpacing(14);
    const auto add = [lists](QComboBox *box, const QString &name) {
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
    QPushButton *start = rr_page::button(QStringLiteral("Start Mission"), this);
    bottom->addWidget(start);
    layout->addLayout(bottom);

    showHeld();
    connect(&rrSelectedLanguageProvider(), &RRSelectionSignals::changed, this, &RRLevelSelectScreen::showHeld);
    connect(&rrSelectedLevelProvider(), &RRSelectionSignals::changed, this, &RRLevelSelectScreen::showHeld);
    connect(&rrSelectedStoryProvider(), &RRSelectionSignals::changed, this, &RRLevelSelectScreen::showHeld);
    connect(m_language, &QComboBox::activated, this, [](int index) { rrSelectedLanguageProvider().set(rrLanguages().value(index)); });
    connect(m_level, &QComboBox::activated, this, [](int index) { rrSelectedLevelProvider().set(rrLevels().value(index)); });
    connect(m_story, &QComboBox::activated, this, [](int index) { rrSelectedStoryProvider().set(rrStories().value(index)); });
    connect(start, &QPushButton::clicked, this, &RRLevelSelectScreen::start);
}

void RRLevelSelectScreen::showHeld()
{
    rr_levels::select(m_language, rrLanguages(), rrSelectedLanguageProvider().value());
    rr_levels::select(m_level, rrLevels(), rrSelectedLevelProvider().value());
    rr_levels::select(m_story, rrStories(), rrSelectedStoryProvider().value());
}

void RRLevelSelectScreen::start()
{
    if (startChosenSession())
        rr_page::open(this, QStringLiteral("/rocket_run/game"));
}

#include "moc_rocket_run_level_select_screen.cpp"
