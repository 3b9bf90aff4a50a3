/*
 * Checks the arcade game catalogue, the category list and the skill table against expected values
 * written out in full. Two helpers reduce games to their ids, so a whole selection is compared in
 * one step, with its order included. The lookups, the filtered lists and the row counts all
 * describe the same table, so adding, moving or launching a game usually means changing several
 * expectations together. The test class has no data members, so no test relies on what another one
 * did.
 */
#include "test_environment.h"

#include "features/arcade/hub/platform/data/arcade_game_repository.h"
#include "features/arcade/hub/platform/models/arcade_skill_definition.h"

#include <QTest>

namespace {
QStringList idsOf(const QList<ArcadeGameDefinition> &games)
{
    QStringList ids;
    for (const ArcadeGameDefinition &game : games)
        ids.append(game.id);
    return ids;
}

// The parameter is a plain function pointer, so a lambda passed here must not capture anything.
// Matching ids come back in the order of all().
QStringList idsWhere(bool (*keep)(const ArcadeGameDefinition &))
{
    QStringList ids;
    for (const ArcadeGameDefinition &game : ArcadeGameRepository::all()) {
        if (keep(game))
            ids.append(game.id);
    }
    return ids;
}
} // namespace

// Qt Test runs the private slots as tests, and a slot whose name ends in _data supplies the rows
// for the slot of the same name.
class ArcadeGameCatalogueTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void byId_data()
    {
        QTest::addColumn<QString>("id");
        // A position of -1 stands for "no such game"; any other value is the zero-based index in
        // all(). Inserting a row ahead of one of these games shifts its number.
        QTest::addColumn<int>("position");
        QTest::newRow("first row") << "word_rocket" << 0;
        QTest::newRow("last row") << "school_readiness_profile" << 36;
        // The first 27 positions are taken by games that are not checks, and memory_check is the
        // fifth assessment, so its index is 27 + 4 = 31.
        QTest::newRow("a check") << "memory_check" << 31;
        // Lookup is by exact id: another letter case, an empty id or a trailing space finds
        // nothing instead of being normalised.
        QTest::newRow("other letter case") << "Word_Rocket" << -1;
        QTest::newRow("empty") << "" << -1;
        QTest::newRow("not in the table") << "chess" << -1;
        QTest::newRow("trailing space") << "hangman " << -1;
    }
    void byId()
    {
        QFETCH(QString, id);
        QFETCH(int, position);
        const std::optional<ArcadeGameDefinition> found = ArcadeGameRepository::byId(id);
        // This must come before the comparison below. If a row with position -1 did find a game,
        // the test stops here and never calls at(-1).
        QCOMPARE(found.has_value(), position >= 0);
        if (found)
            QCOMPARE(*found, ArcadeGameRepository::all().at(position));
    }

    void listsHoldTheirEntriesInCatalogueOrder()
    {
        // The groups checked below add up to this total: 12 playable games, 4 launchable checks,
        // 15 planned games and 6 planned checks make 37.
        QCOMPARE(ArcadeGameRepository::all().size(), 37);
        QCOMPARE(idsOf(ArcadeGameRepository::playable()),
                 QStringList({"word_rocket", "hangman", "spelling_bee", "memory_match", "cargo_recall", "space_radar",
                              "meteor_maths", "alien_riddles", "colour_clash", "mission_supplies", "space_scan",
                              "story_detective"}));
        QCOMPARE(idsOf(ArcadeGameRepository::assessments()),
                 QStringList({"quick_reading_check", "full_reading_profile", "attention_profile", "maths_profile",
                              "memory_check", "processing_profile", "language_profile", "visual_profile",
                              "auditory_profile", "school_readiness_profile"}));
        // Only four of the ten assessments can be launched; the other six are the planned checks
        // counted below.
        QCOMPARE(idsWhere([](const ArcadeGameDefinition &g) { return g.isLaunchable() && g.isCheck; }),
                 QStringList({"quick_reading_check", "attention_profile", "maths_profile", "memory_check"}));
        QCOMPARE(idsWhere([](const ArcadeGameDefinition &g) { return g.planned && !g.isCheck; }).size(), 15);
        QCOMPARE(idsWhere([](const ArcadeGameDefinition &g) { return g.planned && g.isCheck; }).size(), 6);
        // Exactly one of implemented and planned in every row; the shared rules of every row.
        for (const ArcadeGameDefinition &game : ArcadeGameRepository::all()) {
            QVERIFY2(game.implemented != game.planned, qPrintable(game.id));
            QCOMPARE(game.minDifficulty, 1);
            QCOMPARE(game.languages, QStringList({"en", "af"}));
            QVERIFY2(!game.skills.isEmpty(), qPrintable(game.id));
            // Each skill id named by a game must resolve in the skill table. On failure the
            // message gives the game id and the skill id, so the bad pair can be found directly.
            for (const QString &skill : game.skills)
                QVERIFY2(ArcadeSkillDefinition::byId(skill), qPrintable(game.id + QLatin1Char(' ') + skill));
        }
        // A returned list is the caller's own.
        QList<ArcadeGameDefinition> mine = ArcadeGameRepository::playable();
        mine.clear();
        // Still 12 after the copy above was emptied, so clearing it did not reach the repository's
        // own data.
        QCOMPARE(ArcadeGameRepository::playable().size(), 12);
        QVERIFY(ArcadeGameRepository() == ArcadeGameRepository());
    }

    void spotRows()
    {
        // The optional is dereferenced without a test, so the id passed in must exist in the
        // catalogue.
        const auto row = [](const char *id) { return *ArcadeGameRepository::byId(QString::fromLatin1(id)); };
        QCOMPARE(row("hangman").image, QStringLiteral("assets/images/zoralune/revazav.png"));
        QCOMPARE(row("hangman").kind, QStringLiteral("existing_diraziru"));
        QVERIFY(row("hangman").ownRewards);
        QCOMPARE(row("word_rocket").image, QStringLiteral("assets/images/zoralune/yarla.png"));
        // Space_radar records omission and commission errors on top of the reaction times, while
        // colour_clash below has the same reaction metrics without those two counts.
        QCOMPARE(row("space_radar").metrics,
                 QStringList({"accuracy", "reactionTimeMean", "reactionTimeMedian", "reactionTimeVariability",
                              "omissionErrors", "commissionErrors", "difficulty"}));
        QCOMPARE(row("colour_clash").metrics,
                 QStringList({"accuracy", "reactionTimeMean", "reactionTimeMedian", "reactionTimeVariability",
                              "difficulty"}));
        QCOMPARE(row("meteor_maths").metrics, QStringList({"accuracy", "difficulty", "durationMs"}));
        QCOMPARE(row("memory_match").maxDifficulty, 20);
        QCOMPARE(row("spelling_bee").maxDifficulty, 13);
        const ArcadeGameDefinition reading = row("quick_reading_check");
        QCOMPARE(reading.estimatedMinutes, 5);
        // A check can be launchable and still not count as a library game, so the two predicates
        // are not interchangeable.
        QVERIFY(reading.isCheck && reading.isLaunchable() && !reading.isLibraryGame());
        QCOMPARE(reading.metrics, QStringList({"selfTimedReadingWpm", "wordRecognitionAccuracy", "comprehensionAccuracy"}));
        const ArcadeGameDefinition echo = row("echo_mission");
        // A planned row is neither launchable nor marked as new.
        QVERIFY(echo.planned && !echo.implemented && !echo.isLaunchable() && !echo.isNew);
        QCOMPARE(echo.category, ArcadeCategory::auditory);
        QCOMPARE(row("cargo_recall").estimatedMinutes, 2);
        QCOMPARE(row("attention_profile").kind, QStringLiteral("assessment_battery"));
        QCOMPARE(row("attention_profile").title, QStringLiteral("Attention & Executive Skills"));
        QCOMPARE(row("space_scan").category, ArcadeCategory::focus);
        QCOMPARE(row("story_detective").title, QStringLiteral("Radur Avezereda"));
        // The wordProblems category has a name, label and subtitle, but no game is filed under it.
        // Adding the first such game makes this loop fail.
        for (const ArcadeGameDefinition &game : ArcadeGameRepository::all())
            QVERIFY(game.category != ArcadeCategory::wordProblems);
    }

    void categoriesInDeclarationOrder()
    {
        QStringList names;
        QStringList labels;
        // One pass fills both lists, so entry n of names and entry n of labels belong to the same
        // category, for example "brain" and "Brain Skills".
        for (ArcadeCategory category : arcadeCategories()) {
            names.append(arcadeCategoryName(category));
            labels.append(arcadeCategoryLabel(category));
        }
        QCOMPARE(names, QStringList({"reading", "words", "memory", "focus", "maths", "wordProblems", "logic", "brain",
                                     "visual", "auditory"}));
        QCOMPARE(labels, QStringList({"Reading", "Words", "Memory", "Focus", "Maths", "Word Problems", "Logic",
                                      "Brain Skills", "Visual Skills", "Auditory Skills"}));
        QCOMPARE(arcadeCategorySubtitle(ArcadeCategory::wordProblems), QStringLiteral("Solve everyday mission problems"));
        QCOMPARE(arcadeCategorySubtitle(ArcadeCategory::auditory), QStringLiteral("Listen, remember and follow clues"));
    }

    void skillsInCatalogueOrder()
    {
        QStringList ids;
        for (const ArcadeSkillDefinition &skill : ArcadeSkillDefinition::all())
            ids.append(skill.id);
        // Comparing the whole list pins the order as well as the 29 ids, so a new skill has to be
        // added here at its exact place.
        QCOMPARE(ids, QStringList({"reading_fluency", "reading_accuracy", "word_recognition", "decoding", "phonics",
                                   "vocabulary", "comprehension", "spelling", "visual_memory", "auditory_memory",
                                   "working_memory", "sequential_memory", "sustained_attention",
                                   "selective_attention", "inhibition", "processing_speed", "cognitive_flexibility",
                                   "number_sense", "arithmetic", "math_reasoning", "word_problems", "logic",
                                   "pattern_recognition", "problem_solving", "visual_discrimination",
                                   "visual_tracking", "spatial_reasoning", "auditory_discrimination",
                                   "auditory_processing"}));
        // Labels are display text and need not resemble the id: sustained_attention is shown as
        // "Focus".
        QCOMPARE(ArcadeSkillDefinition::byId(QStringLiteral("sustained_attention"))->label, QStringLiteral("Focus"));
        QCOMPARE(ArcadeSkillDefinition::byId(QStringLiteral("selective_attention"))->label,
                 QStringLiteral("Finding the right signal"));
        QCOMPARE(ArcadeSkillDefinition::byId(QStringLiteral("auditory_processing"))->label,
                 QStringLiteral("Listening skills"));
        // Skills are found by id, not by label. "Focus" is the label of sustained_attention, and
        // "Vocabulary" differs from the id vocabulary only in its capital letter; neither is
        // found.
        QVERIFY(!ArcadeSkillDefinition::byId(QStringLiteral("Focus")));
        QVERIFY(!ArcadeSkillDefinition::byId(QStringLiteral("Vocabulary")));
    }
};

// The .moc include below has to stay after the class: Q_OBJECT is used in a .cpp file here, so the
// generated meta-object code must be compiled as part of it.
KESTROVA_GUILESS_TEST_MAIN(ArcadeGameCatalogueTest)
#include "arcade_game_catalogue_test.moc"
