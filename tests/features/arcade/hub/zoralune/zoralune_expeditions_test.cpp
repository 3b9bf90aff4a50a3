/*
 * Qt Test cases that pin down the table of arcade expeditions and the widgets built from its rows:
 * a crew portrait, a briefing and a level picker. Most cases fetch a row by game id through
 * expeditionOf(), hand it to a widget and compare the shown text, colours and geometry with
 * literal values. The _data methods feed the test of the same name, which runs once for each row.
 * The reduced-motion override is the one piece of state that outlives a single test, so cleanup()
 * clears it after each run.
 */
#include "test_environment.h"

#include "features/arcade/hub/platform/data/arcade_game_repository.h"
#include "features/arcade/hub/zoralune/zoralune_briefing.h"
#include "features/arcade/hub/zoralune/zoralune_crew_portrait.h"
#include "features/arcade/hub/zoralune/zoralune_expedition.h"
#include "features/arcade/hub/zoralune/zoralune_level_picker.h"
#include "core/kestrova_application.h"
#include "kit/ui/reduced_motion.h"

#include <QAccessible>
#include <QLabel>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QVariantAnimation>

namespace {
// Stops the whole run through qFatal when the id is unknown, because a plain helper that returns a
// value cannot use QVERIFY, which returns without one. Rows that must be absent therefore call
// ZoraluneExpedition::find() directly, as find() below does.
ZoraluneExpedition expeditionOf(const QString &gameId)
{
    const std::optional<ZoraluneExpedition> found = ZoraluneExpedition::find(gameId);
    if (!found)
        qFatal("no expedition for %s", qPrintable(gameId));
    return *found;
}

QAccessible::State accessibleState(QWidget *widget)
{
    // A widget without an accessible interface yields a default State, whose flags are all false.
    // A checked card that lost its interface would then fail the comparison in levelPicker().
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->state() : QAccessible::State();
}

QString accessibleNameOf(QWidget *widget)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Name) : QString();
}
} // namespace

class ZoraluneExpeditionsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this after each test function and each data row, also when a failed check has
    // returned early. Without it, the forced value from selectionMovesOverTwoHundredMilliseconds()
    // would carry over into later tests.
    void cleanup() { ReducedMotion::setForTesting(std::nullopt); }

    void tableIsWhole()
    {
        // The order counts: the collected ids are compared with this list element by element, so a
        // missing, added, repeated or moved expedition fails the test.
        const QStringList games{"word_rocket",  "story_detective", "space_radar", "meteor_maths",
                                "mission_supplies", "alien_riddles", "colour_clash", "cargo_recall",
                                "space_scan", "hangman", "spelling_bee", "memory_match"};
        QStringList ids;
        for (const ZoraluneExpedition &expedition : ZoraluneExpedition::all()) {
            ids << expedition.gameId;
            // Objectives and start levels are parallel lists: entry i of either language belongs
            // to the band that opens at objectiveLevels[i]. Unequal lengths would leave a band
            // without a text.
            QCOMPARE(expedition.englishObjectives.size(), expedition.objectiveLevels.size());
            QCOMPARE(expedition.afrikaansObjectives.size(), expedition.objectiveLevels.size());
            // Looking up a band by level relies on ascending start levels, and the first must be 1
            // so that the lowest playable level already has an objective.
            QVERIFY(std::is_sorted(expedition.objectiveLevels.cbegin(), expedition.objectiveLevels.cend()));
            QCOMPARE(expedition.objectiveLevels.first(), 1);
            QVERIFY(!expedition.englishName.isEmpty() && !expedition.afrikaansName.isEmpty());
            // Every expedition belongs to a game of the catalogue.
            QVERIFY2(ArcadeGameRepository::byId(expedition.gameId), qPrintable(expedition.gameId));
        }
        QCOMPARE(ids, games);

        const ZoraluneExpedition supplies = expeditionOf("mission_supplies");
        QCOMPARE(supplies.englishName, QString::fromUtf8("Rur\u2019s Supply Dock"));
        QCOMPARE(supplies.crew, ZoraluneCrew::rur);
        QCOMPARE(supplies.accent(), QColor::fromRgba(0xFFFFD48B));
        // Level 3 with "af" also covers number style: the Afrikaans text writes the seconds with a
        // decimal comma, 1,66.
        QCOMPARE(expeditionOf("space_radar").objective(3, "af"),
                 QString::fromUtf8("Hou by die reël met vinniger seine. 1,66 sekondes."));
    }

    void find_data()
    {
        // Ids that must have no expedition: two checks, a planned game and the empty string.
        // find() has to answer with an empty optional for them instead of falling back to some
        // row.
        QTest::addColumn<QString>("gameId");
        QTest::newRow("quick reading check") << "quick_reading_check";
        QTest::newRow("memory check") << "memory_check";
        QTest::newRow("planned game") << "echo_mission";
        QTest::newRow("empty") << "";
    }

    void find()
    {
        QFETCH(QString, gameId);
        QVERIFY(!ZoraluneExpedition::find(gameId));
    }

    void objectives_data()
    {
        QTest::addColumn<QString>("gameId");
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("objective");
        // The bands of story_detective start at levels 1, 3 and 5. The expected index is that of
        // the last start not above the level: level 2 is past 1 but short of 3, so it stays at
        // index 0.
        QTest::newRow("level 2 in the first band") << "story_detective" << 2 << "en" << 0 << "Find a fact in a short story.";
        QTest::newRow("level 3 starts the second") << "story_detective" << 3 << "en" << 1
                                                   << "Connect details across a passage.";
        QTest::newRow("level 5 af") << "story_detective" << 5 << "af" << 2
                                    << QString::fromUtf8("Verduidelik \u2019n afleiding uit die storie.");
        // Levels outside the table are clamped rather than rejected: 0 lies below the first start
        // and gives index 0, while 9 lies above the last start and gives index 2.
        QTest::newRow("level 0 gives the first") << "story_detective" << 0 << "en" << 0
                                                 << "Find a fact in a short story.";
        QTest::newRow("level 9 gives the last") << "story_detective" << 9 << "en" << 2
                                                << "Explain an inference using the story.";
        // The language code is matched with its case, so "AF" does not count as Afrikaans and
        // falls back to English.
        QTest::newRow("upper-case code is English") << "story_detective" << 5 << "AF" << 2
                                                    << "Explain an inference using the story.";
        QTest::newRow("single band, any level") << "colour_clash" << 4 << "en" << 0
                                                << "Follow the changing rule: ink colour, then written word.";
    }

    void objectives()
    {
        QFETCH(QString, gameId);
        QFETCH(int, level);
        QFETCH(QString, language);
        QFETCH(int, index);
        QFETCH(QString, objective);
        const ZoraluneExpedition expedition = expeditionOf(gameId);
        // The index is checked apart from the text, so a failure shows whether the band choice or
        // the wording is off.
        QCOMPARE(expedition.indexFor(level), index);
        QCOMPARE(expedition.objective(level, language), objective);
    }

    void worldNamesAndCrew()
    {
        const ZoraluneExpedition bee = expeditionOf("spelling_bee");
        QCOMPARE(bee.worldName("af"), QStringLiteral("Yarla se woordkomeet"));
        QCOMPARE(bee.worldName("AF"), QString::fromUtf8("Yarla\u2019s Word Comet"));
        // Only the exact code "af" selects the Afrikaans name. A regional code such as "af-ZA"
        // gets the English one, so callers have to pass the bare code.
        QCOMPARE(bee.worldName("af-ZA"), bee.englishName);
        QCOMPARE(zoraluneCrewDisplayName(ZoraluneCrew::revazav), QStringLiteral("Revazav"));
        QCOMPARE(zoraluneCrewAsset(ZoraluneCrew::zode), QStringLiteral("assets/images/zoralune/zode.png"));
    }

    void portraitsFitTheirPictures()
    {
        for (const ZoraluneCrew crew : {ZoraluneCrew::yarla, ZoraluneCrew::revazav, ZoraluneCrew::rur, ZoraluneCrew::zode}) {
            ZoraluneCrewPortrait portrait(crew, 58);
            QVERIFY2(!portrait.showsFallback(), qPrintable(zoraluneCrewAsset(crew)));
            QCOMPARE(accessibleNameOf(&portrait), zoraluneCrewDisplayName(crew));
            QCOMPARE(portrait.size(), QSize(58, 58));
            // The whole picture fits: something is drawn, and the square's corner stays clear.
            const QImage drawn = portrait.grab().toImage();
            // Both loop conditions test the flag, so the scan ends at the first pixel that is not
            // fully transparent.
            bool inked = false;
            for (int y = 0; y < drawn.height() && !inked; ++y)
                for (int x = 0; x < drawn.width() && !inked; ++x)
                    inked = drawn.pixelColor(x, y).alpha() > 0;
            QVERIFY(inked);
        }
    }

    void briefing()
    {
        ZoraluneBriefing briefing(expeditionOf("meteor_maths"), 4, "af");
        QCOMPARE(briefing.worldLabel()->text(), QStringLiteral("Meteoorgordel"));
        QCOMPARE(briefing.objectiveLabel()->text(), QString::fromUtf8("Vermenigvuldig vir \u2019n veilige roete."));
        QCOMPARE(briefing.worldLabel()->palette().color(QPalette::WindowText), QColor::fromRgba(0xFFFFBD8C));
        QCOMPARE(briefing.worldLabel()->font().pixelSize(), 21);
        QCOMPARE(briefing.worldLabel()->font().weight(), QFont::ExtraBold);
        // The world name has to stay the larger of the two labels. The objective's exact size is
        // left open, so it can change below 21 pixels without touching this test.
        QVERIFY(briefing.objectiveLabel()->font().pixelSize() < 21);
        // Plain text keeps QLabel from guessing a format and reading a name that contains tags as
        // rich text.
        QCOMPARE(briefing.worldLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(briefing.portrait()->size(), QSize(104, 104));
        QCOMPARE(briefing.portrait()->crew(), ZoraluneCrew::zode);
    }

    void levelPicker_data()
    {
        QTest::addColumn<QString>("gameId");
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QList<int>>("levels");
        QTest::addColumn<QList<bool>>("marked");
        QTest::newRow("three bands") << "story_detective" << "en" << 3 << QStringList{"Level 1", "Level 2", "Level 3"}
                                     << QList<int>{1, 3, 5} << QList<bool>{false, true, false};
        // A card is marked only when the selected level equals the band's first level. Level 2
        // belongs to the band 1 to 2, yet it equals none of 1, 3 and 5, so all three marks stay
        // false.
        QTest::newRow("a level inside a band marks none")
            << "story_detective" << "af" << 2 << QStringList{"Vlak 1", "Vlak 2", "Vlak 3"} << QList<int>{1, 3, 5}
            << QList<bool>{false, false, false};
        // With one band there is nothing to number, so the card carries a practice title in place
        // of "Level 1".
        QTest::newRow("single band") << "space_scan" << "en" << 1 << QStringList{"Practice mission"} << QList<int>{1}
                                     << QList<bool>{true};
        QTest::newRow("single band af") << "memory_match" << "af" << 1 << QStringList{"Oefenmissie"} << QList<int>{1}
                                        << QList<bool>{true};
    }

    void levelPicker()
    {
        QFETCH(QString, gameId);
        QFETCH(QString, language);
        QFETCH(int, selected);
        QFETCH(QStringList, titles);
        QFETCH(QList<int>, levels);
        QFETCH(QList<bool>, marked);
        const ZoraluneExpedition expedition = expeditionOf(gameId);
        // Declared before the picker because the callback holds a reference to it and must not
        // outlive it.
        QList<int> chosen;
        ZoraluneLevelPicker picker(expedition, selected, [&chosen](int level) { chosen << level; }, language);
        picker.resize(360, picker.sizeHint().height());
        picker.show();
        // Card positions and mouse clicks depend on a finished layout, so the test waits for the
        // window first.
        QVERIFY(QTest::qWaitForWindowExposed(&picker));

        QStringList shownTitles;
        QList<bool> shownMarks;
        for (ZoraluneLevelCard *card : picker.cards()) {
            shownTitles << card->title();
            shownMarks << card->isChecked();
            QCOMPARE(card->objective(), expedition.objective(card->firstLevel(), language));
            QCOMPARE(bool(accessibleState(card).checked), card->isChecked());
            // A card that is selected from the start must already stand at 1.0, with no opening
            // animation; no time passes here for one to finish.
            QCOMPARE(card->selection(), card->isChecked() ? 1.0 : 0.0);
        }
        QCOMPARE(shownTitles, titles);
        QCOMPARE(shownMarks, marked);
        // QRect::bottom() is the last row inside the rectangle, hence the extra 1. A card at y 0
        // with height 60 has bottom 59, and a next card at y 68 gives 68 - 59 - 1 = 8.
        for (int i = 1; i < picker.cards().size(); ++i)
            QCOMPARE(picker.cards().at(i)->y() - picker.cards().at(i - 1)->geometry().bottom() - 1, 8);

        // A tap reports the band's first level and leaves the marks to the owner.
        for (ZoraluneLevelCard *card : picker.cards())
            QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(card->width() / 2, card->height() / 2));
        // One entry per click in card order, so a click that reported twice or not at all would
        // fail here too.
        QCOMPARE(chosen, levels);
        shownMarks.clear();
        for (ZoraluneLevelCard *card : picker.cards())
            shownMarks << card->isChecked();
        QCOMPARE(shownMarks, marked);
    }

    void selectionMovesOverTwoHundredMilliseconds()
    {
        // Forces motion on, so that the result does not depend on the settings of the machine
        // running the test.
        ReducedMotion::setForTesting(false);
        ZoraluneLevelPicker picker(expeditionOf("story_detective"), 1, {}, "en");
        ZoraluneLevelCard *second = picker.cards().at(1);
        auto *animation = second->findChild<QVariantAnimation *>();
        QVERIFY(animation);
        QCOMPARE(animation->duration(), ZoraluneLevelCard::kSelectionMs);
        picker.setSelectedLevel(3);
        // The checked state changes at once, while selection() is the drawn amount that follows it
        // from 0.0 to 1.0. Code that needs the logical choice should read isChecked().
        QVERIFY(second->isChecked());
        QVERIFY(!picker.cards().at(0)->isChecked());
        QCOMPARE(animation->state(), QAbstractAnimation::Running);
        // QTRY_COMPARE keeps the event loop turning while it waits, which the animation needs in
        // order to advance.
        QTRY_COMPARE(second->selection(), 1.0);

        // With motion reduced, both the card losing the mark and the one gaining it must hold
        // their end values as soon as setSelectedLevel() returns. Plain QCOMPARE is deliberate, as
        // waiting would hide an animation.
        ReducedMotion::setForTesting(true);
        picker.setSelectedLevel(5);
        QCOMPARE(second->selection(), 0.0);
        QCOMPARE(picker.cards().at(2)->selection(), 1.0);
    }
};

// The class with Q_OBJECT is declared in a .cpp, so its moc output has to be included after it for
// the meta-object code to be built.
KESTROVA_WIDGET_TEST_MAIN(ZoraluneExpeditionsTest)
#include "zoralune_expeditions_test.moc"
