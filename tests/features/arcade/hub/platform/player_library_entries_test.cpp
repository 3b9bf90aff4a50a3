/*
 * Checks the list of games a player sees and the rules for launching one of them as assigned
 * practice. mergePlayerCatalogue starts from the bundled definitions of ArcadeGameRepository and
 * appends published entries whose ids are new, and the tests pin the resulting size, order and
 * sections. ArcadePracticeLaunch validates in its constructor, so a refused assignment shows up as
 * an exception and an accepted one as a value that can be compared and hashed. The test functions
 * share no state, so they can run in whichever order.
 */
#include "test_environment.h"

#include "features/arcade/hub/platform/data/arcade_game_repository.h"
#include "features/arcade/hub/platform/launch/arcade_practice_launch.h"
#include "features/arcade/hub/platform/models/player_catalogue_entry.h"
#include "core/app_exception.h"

#include <QSet>
#include <QTest>

class PlayerLibraryEntriesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // With nothing published the library is exactly the repository in its own order, minus the
    // checks. Planned games stay in the list: of its 27 entries 12 can be launched.
    void builtInLibrary()
    {
        const QList<PlayerCatalogueEntry> library = mergePlayerCatalogue({});
        QCOMPARE(library.size(), 27);
        QStringList expected;
        int playable = 0;
        // The expected ids are built from the repository itself, so the comparison below covers
        // order as well as content.
        for (const ArcadeGameDefinition &game : ArcadeGameRepository::all()) {
            if (!game.isCheck) {
                expected.append(game.id);
                playable += game.isLaunchable() ? 1 : 0;
            }
        }
        QStringList ids;
        for (const PlayerCatalogueEntry &entry : library) {
            ids.append(entry.id());
            QVERIFY(entry.definition() && !entry.definition()->isCheck);
            // Bundled entries carry editorial order 0 and no creator credit.
            QCOMPARE(entry.editorialOrder(), 0);
            QVERIFY(!entry.credit());
        }
        QCOMPARE(ids, expected);
        QCOMPARE(playable, 12);
        QCOMPARE(library.at(ids.indexOf(QStringLiteral("space_scan"))).section(), DevelopmentalSection::visual);
        const PlayerCatalogueEntry &bee = library.at(ids.indexOf(QStringLiteral("spelling_bee")));
        // One game may belong to several sections, which is why membership is asked through
        // inSection and not by comparing section().
        QVERIFY(bee.inSection(DevelopmentalSection::auditory) && bee.inSection(DevelopmentalSection::language));
    }

    void mergesPublishedEntries()
    {
        // Each entry tries one rule: hangman repeats a bundled id, beta gives its order as text,
        // gamma gives none and then comes again as revision 2, and zeta and alpha share order 2.
        const QList<PlayerCatalogueEntry> published = {
            PlayerCatalogueEntry::published(QStringLiteral("zeta"), DevelopmentalSection::maths, {{"editorialOrder", 2}}, 1),
            PlayerCatalogueEntry::published(QStringLiteral("hangman"), DevelopmentalSection::language, {{"editorialOrder", -5}}, 1),
            PlayerCatalogueEntry::published(QStringLiteral("beta"), DevelopmentalSection::visual, {{"editorialOrder", "1"}}, 1),
            PlayerCatalogueEntry::published(QStringLiteral("alpha"), DevelopmentalSection::visual,
                                            {{"editorialOrder", 2}, {"creatorCredit", "Mpho"}}, 1),
            PlayerCatalogueEntry::published(QStringLiteral("gamma"), DevelopmentalSection::memory, {}, 1),
            PlayerCatalogueEntry::published(QStringLiteral("gamma"), DevelopmentalSection::memory, {{"editorialOrder", 9}}, 2),
        };
        const QList<PlayerCatalogueEntry> library = mergePlayerCatalogue(published);
        // Six entries go in and four are added. The bundled hangman wins over the published one,
        // and the second gamma is dropped as a repeat.
        QCOMPARE(library.size(), 27 + 4);
        QStringList tail;
        for (qsizetype i = 27; i < library.size(); ++i)
            tail.append(library.at(i).id());
        // The tail follows editorial order and not the order of the list above: alpha comes ahead
        // of zeta at the same order 2 although zeta was given first. Neither the text "1" of beta
        // nor the missing order of gamma places an entry behind those with 2.
        QCOMPARE(tail, (QStringList{"beta", "gamma", "alpha", "zeta"}));
        QCOMPARE(library.at(29).credit(), std::optional<QString>(QStringLiteral("Mpho")));
        // Index 28 is gamma. Revision 1 shows that the first entry given for an id is kept, even
        // when a later one has a higher revision.
        QCOMPARE(library.at(28).revision(), std::optional<qint64>(1));
        QCOMPARE(std::count_if(library.cbegin(), library.cend(),
                               [](const PlayerCatalogueEntry &entry) { return entry.id() == QLatin1String("hangman"); }),
                 1);
        QVERIFY(library.at(27).inSection(DevelopmentalSection::visual));
        QVERIFY(!library.at(27).inSection(DevelopmentalSection::maths));
    }

    void availability_data()
    {
        QTest::addColumn<QString>("game");
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("available");
        QTest::newRow("en") << "word_rocket" << "en" << true;
        QTest::newRow("af") << "word_rocket" << "af" << true;
        QTest::newRow("de") << "word_rocket" << "de" << false;
        // A planned game is unavailable even in a language that the playable games support.
        QTest::newRow("planned, en") << "echo_mission" << "en" << false;
    }

    void availability()
    {
        QFETCH(QString, game);
        QFETCH(QString, language);
        // The result of byId is dereferenced without a check, so the rows above may only use ids
        // that the repository knows. QTEST compares with the "available" column of the current
        // row.
        QTEST(PlayerCatalogueEntry::bundled(*ArcadeGameRepository::byId(game)).available(language), "available");
    }

    // The rows sit on both sides of each limit: space_scan takes step 1 but not 2, and word_rocket
    // takes 5 but not 6. Language codes must match exactly, so "af" passes and "af-ZA" does not.
    void launchRefusals_data()
    {
        QTest::addColumn<QString>("game");
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("valid");
        QTest::newRow("a check") << "quick_reading_check" << 1 << "en" << false;
        QTest::newRow("planned") << "echo_mission" << 1 << "en" << false;
        QTest::newRow("unknown game") << "pinball" << 1 << "en" << false;
        QTest::newRow("step 2 of space_scan") << "space_scan" << 2 << "en" << false;
        QTest::newRow("step 1 of space_scan") << "space_scan" << 1 << "af" << true;
        QTest::newRow("step 6 of word_rocket") << "word_rocket" << 6 << "en" << false;
        QTest::newRow("step 5 of word_rocket") << "word_rocket" << 5 << "en" << true;
        QTest::newRow("step 4 of story_detective") << "story_detective" << 4 << "en" << false;
        QTest::newRow("language de") << "word_rocket" << 1 << "de" << false;
        QTest::newRow("language af-ZA") << "word_rocket" << 1 << "af-ZA" << false;
    }

    void launchRefusals()
    {
        QFETCH(QString, game);
        QFETCH(int, step);
        QFETCH(QString, language);
        QFETCH(bool, valid);
        try {
            // Validation happens in the constructor. The next line is reached only when nothing
            // was thrown, so a row marked invalid fails there if the launch was accepted.
            const ArcadePracticeLaunch launch(game, step, language, QStringLiteral("Practise with Gogo"));
            QVERIFY(valid);
            QCOMPARE(launch.gameId(), game);
            QCOMPARE(launch.step(), step);
        } catch (const FormatException &error) {
            QVERIFY(!valid);
            // Every refusal gives the same message, whichever of game, step or language was wrong.
            QCOMPARE(error.message(), QStringLiteral("This assigned Arcade activity is unavailable."));
        }
    }

    void launchEquality()
    {
        const ArcadePracticeLaunch a(QStringLiteral("hangman"), 2, QStringLiteral("af"), QStringLiteral("From Mom"));
        const ArcadePracticeLaunch same(QStringLiteral("hangman"), 2, QStringLiteral("af"), QStringLiteral("From Mom"));
        const ArcadePracticeLaunch otherCaption(QStringLiteral("hangman"), 2, QStringLiteral("af"), QStringLiteral("From Dad"));
        const ArcadePracticeLaunch otherStep(QStringLiteral("hangman"), 3, QStringLiteral("af"), QStringLiteral("From Mom"));
        QVERIFY(a == same);
        QCOMPARE(qHash(a), qHash(same));
        // Equal launches must also hash alike under a seed, because QSet and QHash mix their own
        // seed into the hash.
        QCOMPARE(qHash(a, 7), qHash(same, 7));
        QVERIFY(a != otherCaption);
        QVERIFY(a != otherStep);
        const QSet<ArcadePracticeLaunch> launches{a, same, otherCaption};
        // Three launches go in and two remain: "same" falls together with "a", while a different
        // caption alone is enough to make a separate launch.
        QCOMPARE(launches.size(), 2);
    }
};

KESTROVA_GUILESS_TEST_MAIN(PlayerLibraryEntriesTest)
#include "player_library_entries_test.moc"
