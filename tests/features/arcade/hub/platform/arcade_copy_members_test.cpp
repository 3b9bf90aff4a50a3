/*
 * Pins the wording ArcadeCopy gives in English and Afrikaans, and the behaviour of the language
 * button. ArcadeCopy(true) is the Afrikaans copy; many checks look at ids without a text of their
 * own, where packs, games and skills fall back to the text they carry. The button tests compare
 * face, tooltip and menu marks with the language code the button was given, then click it to see
 * what reaches the callback.
 */
#include "test_environment.h"

#include "features/arcade/hub/platform/data/arcade_game_repository.h"
#include "features/arcade/hub/platform/models/arcade_category.h"
#include "features/arcade/hub/platform/models/developmental_activity.h"
#include "features/arcade/hub/platform/models/skill_pack_definition.h"
#include "features/arcade/hub/platform/presentation/arcade_language_button.h"
#include "features/arcade/hub/platform/presentation/arcade_copy.h"
#include "core/kestrova_application.h"

#include <QAction>
#include <QMenu>
#include <QTest>

namespace {
// Returns a copy, so a test can change its id or description without touching the catalogue. An
// unknown id ends the program with a message that names it.
ArcadeGameDefinition membersGame(const QString &id)
{
    const std::optional<ArcadeGameDefinition> game = ArcadeGameRepository::byId(id);
    if (!game)
        qFatal("no catalogue game %s", qPrintable(id));
    return *game;
}

// Gives one mark per menu entry in menu order, English first and then Afrikaans.
QList<bool> languageMarks(const ArcadeLanguageButton &button)
{
    QList<bool> marks;
    for (QAction *action : button.languageMenu()->actions())
        marks.append(action->isChecked());
    return marks;
}
} // namespace

class ArcadeCopyMembersTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void packTexts()
    {
        const SkillPackDefinition reading = *skillPackById(QStringLiteral("reading_booster"));
        QCOMPARE(ArcadeCopy(false).pack(reading), QStringLiteral("Reading Booster"));
        QCOMPARE(ArcadeCopy(true).pack(reading), QStringLiteral("Leesversterker"));
        QCOMPARE(ArcadeCopy(true).packSummary(reading), QStringLiteral("Oefen woorde, spelling en storiebegrip."));

        // A pack the table does not name keeps its own texts rather than showing a key.
        SkillPackDefinition unnamed = reading;
        // The new id is what misses the table. Title and description change as well, so the texts
        // of reading_booster cannot pass for the fallback.
        unnamed.id = QStringLiteral("reading_booster_trial");
        unnamed.title = QStringLiteral("Trial Booster");
        unnamed.description = QStringLiteral("Built-in description.");
        for (const bool afrikaans : {false, true}) {
            QCOMPARE(ArcadeCopy(afrikaans).pack(unnamed), unnamed.title);
            QCOMPARE(ArcadeCopy(afrikaans).packSummary(unnamed), unnamed.description);
        }
    }

    void gameTexts_data()
    {
        QTest::addColumn<QString>("gameId");
        QTest::addColumn<bool>("afrikaans");
        QTest::addColumn<QString>("summary");
        QTest::newRow("table en") << "space_scan" << false << "Match a shown shape to the same shape.";
        QTest::newRow("table af") << "space_scan" << true << "Pas die gegewe vorm by dieselfde vorm.";
        // The Afrikaans copy expects an English sentence here: the catalogue description is shown
        // as it stands, without a translation.
        QTest::newRow("planned game: catalogue description")
            << "echo_mission" << true << "Listen to a signal, remember it and send it back.";
    }

    void gameTexts()
    {
        QFETCH(QString, gameId);
        QFETCH(bool, afrikaans);
        QFETCH(QString, summary);
        QCOMPARE(ArcadeCopy(afrikaans).gameSummary(membersGame(gameId)), summary);
    }

    void gameSummaryFallsBackToTheActivitysOwnSummary()
    {
        // A catalogue game outside the table: the activity's own summary comes before the catalogue's.
        ArcadeGameDefinition scan = membersGame(QStringLiteral("space_scan"));
        // The changed description does not show while the id is known, so a summary found by id
        // wins over the catalogue's text. Once the id is unknown too, that text is the last
        // resort.
        scan.description = QStringLiteral("catalogue text");
        QCOMPARE(ArcadeCopy(false).gameSummary(scan), QStringLiteral("Match a shown shape to the same shape."));
        ArcadeGameDefinition stranger = scan;
        stranger.id = QStringLiteral("not_a_game");
        QCOMPARE(ArcadeCopy(false).gameSummary(stranger), QStringLiteral("catalogue text"));
    }

    // A game can have a different title in one section. spelling_bee has one for the auditory
    // section; in the language section, and for space_scan in the auditory one, the result is the
    // plain game() title.
    void gameInSection()
    {
        const ArcadeGameDefinition bee = membersGame(QStringLiteral("spelling_bee"));
        QCOMPARE(ArcadeCopy(false).gameInSection(bee, DevelopmentalSection::auditory), QStringLiteral("Listen & Spell"));
        QCOMPARE(ArcadeCopy(true).gameInSection(bee, DevelopmentalSection::auditory), QStringLiteral("Luister en spel"));
        QCOMPARE(ArcadeCopy(false).gameInSection(bee, DevelopmentalSection::language), ArcadeCopy(false).game(bee));
        const ArcadeGameDefinition scan = membersGame(QStringLiteral("space_scan"));
        QCOMPARE(ArcadeCopy(true).gameInSection(scan, DevelopmentalSection::auditory), ArcadeCopy(true).game(scan));
    }

    // The ArcadeCopy calls are made while the rows are built, and the test itself only compares
    // texts. That lets one test cover categories, sections and skills, whose methods take
    // different argument types.
    void sectionsCategoriesAndSkills_data()
    {
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("afrikaans");
        QTest::addColumn<QString>("fromEnglish");
        QTest::addColumn<QString>("fromAfrikaans");
        const ArcadeCopy en(false);
        const ArcadeCopy af(true);
        QTest::newRow("category wordProblems") << "Word Problems" << "Woordprobleme"
                                               << en.category(ArcadeCategory::wordProblems)
                                               << af.category(ArcadeCategory::wordProblems);
        QTest::newRow("category auditory") << "Listening" << "Luister" << en.category(ArcadeCategory::auditory)
                                           << af.category(ArcadeCategory::auditory);
        QTest::newRow("section attention") << "Attention & Self-Regulation" << "Fokus en beheer"
                                           << en.section(DevelopmentalSection::attention)
                                           << af.section(DevelopmentalSection::attention);
        QTest::newRow("skill in the map") << "Arithmetic" << "Rekenkunde" << en.skill("Arithmetic")
                                          << af.skill("Arithmetic");
        // A skill that the map lacks comes back unchanged in both languages.
        QTest::newRow("skill outside the map") << "Logic" << "Logic" << en.skill("Logic") << af.skill("Logic");
    }

    void sectionsCategoriesAndSkills()
    {
        QFETCH(QString, english);
        QFETCH(QString, afrikaans);
        QFETCH(QString, fromEnglish);
        QFETCH(QString, fromAfrikaans);
        QCOMPARE(fromEnglish, english);
        QCOMPARE(fromAfrikaans, afrikaans);
    }

    // Walks the full lists, so a section or category added to them later is covered without a new
    // row. A text that starts with the key prefix means that the key was shown in place of a
    // translation.
    void everySectionAndCategoryHasItsText()
    {
        for (const DevelopmentalSection section : developmentalSections())
            QVERIFY(!ArcadeCopy(true).section(section).startsWith(QLatin1String("section.")));
        for (const ArcadeCategory category : arcadeCategories())
            QVERIFY(!ArcadeCopy(true).category(category).startsWith(QLatin1String("category.")));
    }

    // Codes must match exactly. For "de" and "AF" the face and tooltip fall back to English, yet
    // neither entry is ticked, so the face alone does not tell whether English was really set.
    void languageButtonFace_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("face");
        QTest::addColumn<QString>("tooltip");
        QTest::addColumn<QList<bool>>("marks");
        QTest::newRow("af") << "af" << "Afrikaans" << "Kies jou taal" << QList<bool>{false, true};
        QTest::newRow("en") << "en" << "English" << "Choose your language" << QList<bool>{true, false};
        QTest::newRow("other code") << "de" << "English" << "Choose your language" << QList<bool>{false, false};
        QTest::newRow("upper case") << "AF" << "English" << "Choose your language" << QList<bool>{false, false};
    }

    void languageButtonFace()
    {
        QFETCH(QString, code);
        QFETCH(QString, face);
        QFETCH(QString, tooltip);
        QFETCH(QList<bool>, marks);
        ArcadeLanguageButton button(code, [](const QString &) {}, true);
        QCOMPARE(button.objectName(), QStringLiteral("arcade-language"));
        QCOMPARE(button.text(), face);
        QCOMPARE(button.toolTip(), tooltip);
        QStringList entries;
        // Label and data are joined, so the check covers the code behind each entry as well as its
        // text and position.
        for (QAction *action : button.languageMenu()->actions())
            entries << action->text() + "=" + action->data().toString();
        QCOMPARE(entries, (QStringList{"English=en", "Afrikaans=af"}));
        QCOMPARE(languageMarks(button), marks);
    }

    // Picking a language reports its code but leaves the button alone: face and marks keep showing
    // the code it was built with. Showing the new language is left to whoever receives the
    // callback.
    void languageButtonPickLeavesItsFace()
    {
        QStringList picked;
        ArcadeLanguageButton button(QStringLiteral("en"), [&picked](const QString &code) { picked << code; }, true);
        // mouseClick() aims at the centre of the widget, so the button first gets its natural size
        // and is shown.
        button.resize(button.sizeHint());
        button.show();
        QTest::mouseClick(&button, Qt::LeftButton);
        // The menu may open only after the click has returned, so this waits for it up to a time
        // limit instead of checking once.
        QTRY_VERIFY(button.languageMenu()->isVisible());
        // trigger() picks Afrikaans without a mouse click and does not close the menu, hence the
        // close() at the end. Triggering a checkable action normally switches its mark, which is
        // why the marks are compared again afterwards.
        button.languageMenu()->actions().at(1)->trigger();
        QCOMPARE(picked, QStringList{QStringLiteral("af")});
        QCOMPARE(button.text(), QStringLiteral("English"));
        QCOMPARE(languageMarks(button), (QList<bool>{true, false}));
        button.languageMenu()->close();
    }

    void disabledLanguageButtonDoesNotOpen()
    {
        int picks = 0;
        ArcadeLanguageButton button(QStringLiteral("af"), [&picks](const QString &) { ++picks; }, false);
        button.resize(button.sizeHint());
        button.show();
        QTest::mouseClick(&button, Qt::LeftButton);
        // Lets any waiting events run first. Otherwise the menu could count as closed merely
        // because its opening was still queued.
        QCoreApplication::processEvents();
        QVERIFY(!button.languageMenu()->isVisible());
        // A disabled button still shows the language it was given.
        QCOMPARE(button.text(), QStringLiteral("Afrikaans"));
        QCOMPARE(picks, 0);
    }
};

KESTROVA_WIDGET_TEST_MAIN(ArcadeCopyMembersTest)
#include "arcade_copy_members_test.moc"
