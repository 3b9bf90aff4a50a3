/*
 * Drives the spelling bee page as a player would: a test opens it with a route, types answers,
 * clicks buttons by their captions, then reads the outcome from the screen, its controller and the
 * navigator. Rounds, saving and rewards finish asynchronously, so steps wait on a condition with
 * waitFor and call settle before checking what the page shows. The rig supplies the fake server,
 * the wallet counter and, in all but one test, the navigator. Write failures are armed through a
 * static switch outside the rig, so that switch is put back separately.
 */
#include "bee_test_rig.h"
#include "data/database/arcade_rows.h"

#include "data/database/sqlite_worker.h"
#include "startup/app_routes.h"

#include <QDialog>

namespace {
// Gives the slug as a top-level route value, which becomes the player key; the tests read saved
// progress and choose accounts by that same slug.
QVariantMap learnerRoute(const QString &slug)
{
    return QVariantMap{{QStringLiteral("arcade"), true}, {QStringLiteral("studentSlug"), slug}, {QStringLiteral("language"), QStringLiteral("English")},
                       {QStringLiteral("level"), 1}};
}
} // namespace

// Qt Test runs init before and cleanup after each test function, and around each row of a
// data-driven one, so no row sees pages or counters left by the row before. cleanup also runs when
// a check has failed.
class SpellingBeeScreenTest : public QObject
{
    Q_OBJECT
private:
    BeeTestRig m_rig;

    // Plays every word of the open flight right, with typed keys and clicks.
    void playFlight(SpellingBeeScreen *screen)
    {
        // QVERIFY returns from the function it stands in, so a failed check here ends this helper
        // and marks the test failed, while the calling test goes on with its next line.
        BeeController *game = screen->controller();
        while (game->round() && !game->round()->over()) {
            QVERIFY(BeeTestRig::spell(screen, game->round()->current().text));
            // Worked out before the click, because the click moves the round on. With three words,
            // indexes 0 and 1 look for "Next word" and index 2 for "Finish flight".
            const bool last = game->round()->index == game->round()->words.size() - 1;
            QVERIFY(BeeTestRig::click(screen, last ? QStringLiteral("Finish flight") : QStringLiteral("Next word")));
            // The loop condition reads the round again, so the controller has to be done with the
            // click first; otherwise the same word could be spelled twice.
            QVERIFY(BeeTestRig::waitFor([game] { return !game->busy(); }));
        }
    }

private Q_SLOTS:
    void init() { m_rig.init(); }
    void cleanup()
    {
        // Comes before the rig's cleanup, so that a failure armed by a test that stopped early is
        // not left to hit a write made there or in the next test.
        SqliteWorker::failWriteForTesting(0);
        m_rig.cleanup();
    }

    void routeArgumentsNameThePlayer_data()
    {
        QTest::addColumn<QVariantMap>("route");
        QTest::addColumn<QString>("player");
        QTest::addColumn<bool>("afrikaans");
        QTest::addColumn<int>("level");
        // The id alone makes the key, with a prefix: 42 becomes "arcade_player:42". The name
        // beside it plays no part.
        const QVariantMap onlyId{{QStringLiteral("student"), QVariantMap{{QStringLiteral("id"), 42}, {QStringLiteral("name"), QStringLiteral("Nia")}}}};
        QTest::newRow("only an id") << onlyId << "arcade_player:42" << false << 1;
        QTest::newRow("nothing") << QVariantMap() << "arcade_guest" << false << 1;
        // Two rules in one row: the route's own slug wins over the one inside "student", and the
        // spaces around it are trimmed.
        QTest::newRow("route slug first") << QVariantMap{{"studentSlug", " zoe "}, {"student", QVariantMap{{"slug", "other"}}}} << "zoe" << false << 1;
        // A slug of blanks counts as no slug, so the search goes on to the student number instead
        // of giving an empty key.
        QTest::newRow("blank slug passed over") << QVariantMap{{"student", QVariantMap{{"slug", "  "}, {"studentNumber", "S-9"}}}} << "S-9" << false << 1;
        // The number is taken out of the text, but an Afrikaans word in the level does not switch
        // the language: the flight stays English.
        QTest::newRow("Graad 3") << QVariantMap{{"level", "Graad 3"}} << "arcade_guest" << false << 3;
        QTest::newRow("R") << QVariantMap{{"level", "R"}} << "arcade_guest" << false << 1;
        // Levels above the range are pulled down to 13 rather than refused.
        QTest::newRow("20") << QVariantMap{{"level", 20}} << "arcade_guest" << false << 13;
        // The reverse of "Graad 3": here the text stands under "language", so it selects
        // Afrikaans, and its 4 is not used as the level.
        QTest::newRow("Vlak 4") << QVariantMap{{"language", "Vlak 4"}} << "arcade_guest" << true << 1;
        QTest::newRow("af-ZA from the learner") << QVariantMap{{"learning_language", "af-ZA"}, {"online_level", "Level 2"}} << "arcade_guest" << true << 2;
    }
    void routeArgumentsNameThePlayer()
    {
        QFETCH(QVariantMap, route);
        QFETCH(QString, player);
        QFETCH(bool, afrikaans);
        QFETCH(int, level);
        SpellingBeeScreen *screen = m_rig.open(m_rig.arguments(), route);
        QCOMPARE(screen->launch().playerKey, player);
        QCOMPARE(screen->controller()->selection().afrikaans(), afrikaans);
        QCOMPARE(screen->controller()->selection().level, level);
        QCOMPARE(screen->view(), QStringLiteral("lobby"));
    }

    void theNamedRouteOpensFreePlay()
    {
        // Builds its own navigator from the application's route table instead of using the rig's
        // open, so the page gets no test arguments and no learner, hence the guest key.
        Navigator navigator(appRoutes(), QStringLiteral("/spelling-bee"));
        navigator.resize(1000, 800);
        navigator.show();
        auto *screen = qobject_cast<SpellingBeeScreen *>(navigator.topPage());
        QVERIFY(screen);
        // The controller is tested for null before it is asked about loading, since this wait may
        // begin before the page has one.
        QVERIFY(BeeTestRig::waitFor([screen] { return screen->controller() && !screen->controller()->loading(); }));
        BeeTestRig::settle();
        QCOMPARE(screen->view(), QStringLiteral("lobby"));
        QVERIFY(!screen->controller()->round());
        QCOMPARE(screen->launch().playerKey, QStringLiteral("arcade_guest"));
        // A resize that lands after the first build builds the lobby again, and its new buttons show
        // a turn later.
        QVERIFY(BeeTestRig::waitFor([screen] { return BeeTestRig::shows(screen, QStringLiteral("Let’s spell!")); }));
    }

    void aFreeFlightIsPlayedAndReportedOnce()
    {
        QList<BeeRound> reported;
        int rewards = 0;
        SpellingBeeArguments arguments = m_rig.arguments();
        arguments.contentWords = QVariantList{QVariantMap{{"text", "moon"}}, QVariantMap{{"text", "star"}}, QVariantMap{{"text", "sun"}}};
        // The co_return is what makes this lambda a coroutine; without it the body would end
        // without returning a task. The round comes by value, so the coroutine holds its own copy.
        arguments.onCompleted = [&reported](BeeRound round) -> QCoro::Task<> {
            reported.append(round);
            co_return;
        };
        arguments.onReward = [&rewards](qint64, qint64) { ++rewards; };
        SpellingBeeScreen *screen = m_rig.open(arguments, learnerRoute(QStringLiteral("lee")));
        QVERIFY(BeeTestRig::click(screen, QStringLiteral("Let’s spell!")));
        BeeController *game = screen->controller();
        QVERIFY(BeeTestRig::waitFor([game] { return game->canAnswer(); }));
        BeeTestRig::settle();
        QCOMPARE(screen->view(), QStringLiteral("flight"));
        // A free flight leaves the answer field without focus, unlike a stage, where
        // aStageReportIsRetriedUntilSaved waits for the field to take it.
        QVERIFY(screen->window()->focusWidget() != screen->answerField());
        playFlight(screen);
        QVERIFY(BeeTestRig::waitFor([&reported] { return !reported.isEmpty(); }));
        BeeTestRig::settle();
        QCOMPARE(screen->view(), QStringLiteral("result"));
        QVERIFY(BeeTestRig::shows(screen, QStringLiteral("You’re the buzz!")));
        QVERIFY(BeeTestRig::shows(screen, QStringLiteral("Earned this flight · 6 XP saved")));
        QCOMPARE(reported.size(), 1);
        // The finished round stays on the controller after the flight, so the reported copy can be
        // matched to it by session.
        QCOMPARE(reported.first().sessionId, game->round()->sessionId);
        QCOMPARE(reported.first().correct(), 3);
        // The page shows 6 XP for the three right words, yet the reward callback is not called in
        // this flight.
        QCOMPARE(rewards, 0);
        game->firstLetter(); // more notices report nothing again
        BeeTestRig::settle();
        QCOMPARE(reported.size(), 1);
        // Opening the page accounts for one read, as localPracticeNeverReadsTheWallet shows, so
        // the whole flight adds just one more.
        QCOMPARE(m_rig.walletReads, 2);
    }

    void aStageReportIsRetriedUntilSaved()
    {
        m_rig.storeAccount(QStringLiteral("amy"));
        // The server issues the words for this account's stage, so the test spells whatever the
        // current word is instead of relying on an order.
        m_rig.fake.setIssuedWords(BeeTestRig::spokenIssuedWords({QStringLiteral("apple"), QStringLiteral("river")}));
        int rewards = 0;
        int completions = 0;
        QList<qint64> paid;
        SpellingBeeArguments arguments = m_rig.arguments();
        arguments.arcadeStage = QVariantMap{{QStringLiteral("track"), qint64(1)}, {QStringLiteral("level"), qint64(2)}};
        arguments.stageMode = true;
        arguments.progressKey = QStringLiteral("arcade_stage_1_2");
        arguments.onReward = [&rewards, &paid](qint64 xp, qint64 units) {
            ++rewards;
            paid = {xp, units};
        };
        arguments.onCompleted = [&completions](BeeRound) -> QCoro::Task<> {
            // Calls 1 and 2 throw and call 3 succeeds. The exception is kept in the task and
            // surfaces where the task is awaited, which is how the page learns that the save
            // failed.
            if (++completions < 3)
                throw StateError(QStringLiteral("The stage could not be saved."));
            co_return;
        };
        SpellingBeeScreen *screen = m_rig.open(arguments, learnerRoute(QStringLiteral("amy")), 700);
        BeeController *game = screen->controller();
        // No start button is clicked: a stage goes straight into its flight without the lobby.
        QVERIFY(BeeTestRig::waitFor([game] { return game->canAnswer(); }));
        QVERIFY(BeeTestRig::waitFor([screen] { return screen->window()->focusWidget() == screen->answerField(); }));
        QCOMPARE(screen->view(), QStringLiteral("stageFlight"));
        QVERIFY(BeeTestRig::spell(screen, game->round()->current().text));
        QVERIFY(BeeTestRig::click(screen, QStringLiteral("Next word")));
        // The next word takes the focus again by itself.
        QVERIFY(BeeTestRig::waitFor([game] { return game->canAnswer(); }));
        QVERIFY(BeeTestRig::waitFor([screen] { return screen->window()->focusWidget() == screen->answerField(); }));
        QVERIFY(BeeTestRig::spell(screen, game->round()->current().text));
        QVERIFY(BeeTestRig::click(screen, QStringLiteral("Finish flight")));

        const QString saveError = QStringLiteral("Your round is saved, but stage progress needs another try.");
        // settle runs inside the condition so that pending widget work is handled on each poll;
        // the message may appear only after a rebuild.
        QVERIFY(BeeTestRig::waitFor([screen, &saveError] { BeeTestRig::settle(); return BeeTestRig::shows(screen, saveError); }));
        QCOMPARE(screen->view(), QStringLiteral("stageCompletion"));
        QCOMPARE(completions, 1);
        QVERIFY(BeeTestRig::click(screen, QStringLiteral("Retry saving stage")));
        // The message from the first failure may still be on the page, so the count is awaited
        // first. Looking for the text at once could pass before the second attempt had run.
        QVERIFY(BeeTestRig::waitFor([&completions] { return completions == 2; }));
        QVERIFY(BeeTestRig::waitFor([screen, &saveError] { BeeTestRig::settle(); return BeeTestRig::shows(screen, saveError); }));
        QVERIFY(BeeTestRig::click(screen, QStringLiteral("Retry saving stage")));
        QVERIFY(BeeTestRig::waitFor([screen] { BeeTestRig::settle(); return BeeTestRig::shows(screen, QStringLiteral("Stage saved")); }));
        QVERIFY(BeeTestRig::shows(screen, QStringLiteral("Stage complete")));
        QCOMPARE(completions, 3);
        // The reward callback runs with each of the three attempts, but the server has made a
        // single award: a retry repeats the report and does not pay again.
        QCOMPARE(rewards, 3);
        QCOMPARE(paid, (QList<qint64>{12, 1500}));
        QCOMPARE(m_rig.fake.totalAwards(), 1);
        game->firstLetter();
        BeeTestRig::settle();
        QCOMPARE(completions, 3);
    }

    void anAccentKeyReplacesTheSelectionOrAppends()
    {
        SpellingBeeArguments arguments = m_rig.arguments();
        arguments.contentWords = QVariantList{QVariantMap{{"text", "café"}}};
        SpellingBeeScreen *screen = m_rig.open(arguments, learnerRoute(QStringLiteral("lee")));
        QVERIFY(BeeTestRig::click(screen, QStringLiteral("Let’s spell!")));
        BeeController *game = screen->controller();
        QVERIFY(BeeTestRig::waitFor([game] { return game->canAnswer(); }));
        QVERIFY(BeeTestRig::click(screen, QStringLiteral("Accents & punctuation")));
        QLineEdit *field = screen->answerField();
        QTest::keyClicks(field, QStringLiteral("cafe"));
        BeeTestRig::settle();
        // Selects one character from position 3, the plain "e" of "cafe". The accent key replaces
        // it, so the length stays 4 and the cursor ends behind the new letter.
        field->setSelection(3, 1);
        QVERIFY(BeeTestRig::click(screen, QStringLiteral("é")));
        QCOMPARE(field->text(), QStringLiteral("café"));
        QCOMPARE(field->cursorPosition(), 4);
        field->deselect();
        // With neither selection nor focus, the key still adds its character at the end, and the
        // round's draft follows the field although nothing was typed.
        field->clearFocus();
        QVERIFY(BeeTestRig::click(screen, QStringLiteral("-")));
        QCOMPARE(field->text(), QStringLiteral("café-"));
        QCOMPARE(game->round()->draft, QStringLiteral("café-"));
    }

    void backWhileBusyDoesNothing()
    {
        m_rig.storeAccount(QStringLiteral("amy"));
        // The start request is left hanging, which holds the controller busy long enough for the
        // back move to arrive in the middle of it.
        m_rig.fake.failRoute(QStringLiteral("/rewards/words/start"), FakeReply::hang());
        SpellingBeeScreen *screen = m_rig.open(m_rig.arguments(), learnerRoute(QStringLiteral("amy")));
        QVERIFY(BeeTestRig::click(screen, QStringLiteral("Let’s spell!")));
        QVERIFY(screen->controller()->busy());
        m_rig.navigator->maybePop();
        BeeTestRig::settle();
        // Depth 2 is the bee's page on top of the rig's first page; a back move that got through
        // would make it 1.
        QCOMPARE(m_rig.navigator->depth(), 2);
        // The hanging request is given up in the end, with an error on the controller. From then
        // on the same back move works.
        QVERIFY(BeeTestRig::waitFor([screen] { return !screen->controller()->busy(); }));
        QCOMPARE(screen->controller()->error(), QStringLiteral("Could not start this flight. Please try again."));
        QCOMPARE(m_rig.navigator->depth(), 2);
        m_rig.navigator->maybePop();
        QVERIFY(BeeTestRig::waitFor([this] { return m_rig.navigator->depth() == 1; }));
    }

    // Inside a page of its own (an arcade stage's frame), leaving closes that page.
    void leavingInsideAFrameClosesTheFrame()
    {
        SpellingBeeScreen *screen = m_rig.open(m_rig.arguments(), learnerRoute(QStringLiteral("lee")), 1000, true);
        QCOMPARE(m_rig.navigator->depth(), 2);
        // The last argument of open puts the screen inside another page, so the navigator's top
        // page is the frame and the screen is its content.
        QVERIFY(m_rig.navigator->topPage() != screen);
        QTest::mouseClick(screen->findChild<QAbstractButton *>(QStringLiteral("bee-back")), Qt::LeftButton);
        QVERIFY(BeeTestRig::waitFor([this] { return m_rig.navigator->depth() == 1; }));
    }

    // The window's back move on a page holding the bee (an arcade stage's frame) leaves the way the
    // bee's own back arrow does: the round under way is saved first, and a failed save keeps the page.
    void theWindowsBackInsideAFrameSavesFirst()
    {
        SpellingBeeScreen *screen = m_rig.open(m_rig.arguments(), learnerRoute(QStringLiteral("lee")), 1000, true);
        Navigator::setBackReachesContent(m_rig.navigator->topPage(), true);
        QVERIFY(BeeTestRig::click(screen, QStringLiteral("Let’s spell!")));
        BeeController *game = screen->controller();
        QVERIFY(BeeTestRig::waitFor([game] { return game->canAnswer(); }));
        // Arms one failure, so the first back move meets it and the second one saves and leaves.
        SqliteWorker::failWriteForTesting(1);
        QTest::keySequence(m_rig.navigator.get(), QKeySequence::Back);
        QVERIFY(BeeTestRig::waitFor([this] { return m_rig.navigator->snackBarMessage() == QStringLiteral("Please retry saving before leaving."); }));
        QCOMPARE(m_rig.navigator->depth(), 2);
        QTest::keySequence(m_rig.navigator.get(), QKeySequence::Back);
        QVERIFY(BeeTestRig::waitFor([this] { return m_rig.navigator->depth() == 1; }));
    }

    void aFailedSaveKeepsTheChildOnThePage()
    {
        SpellingBeeScreen *screen = m_rig.open(m_rig.arguments(), learnerRoute(QStringLiteral("lee")));
        QVERIFY(BeeTestRig::click(screen, QStringLiteral("Let’s spell!")));
        BeeController *game = screen->controller();
        QVERIFY(BeeTestRig::waitFor([game] { return game->canAnswer(); }));
        SqliteWorker::failWriteForTesting(1);
        QTest::mouseClick(screen->findChild<QAbstractButton *>(QStringLiteral("bee-back")), Qt::LeftButton);
        QVERIFY(BeeTestRig::waitFor([this] { return m_rig.navigator->snackBarMessage() == QStringLiteral("Please retry saving before leaving."); }));
        QCOMPARE(m_rig.navigator->depth(), 2);
        QTest::mouseClick(screen->findChild<QAbstractButton *>(QStringLiteral("bee-back")), Qt::LeftButton);
        QVERIFY(BeeTestRig::waitFor([this] { return m_rig.navigator->depth() == 1; }));
        // Leaving has stored the unfinished round: the learner's progress row holds a checkpoint
        // with a session id, from which the flight can be taken up again.
        QVERIFY(awaitTask(ArcadeRows::getGameProgress(QStringLiteral("lee"), QStringLiteral("spelling_bee")))
                    .value(QStringLiteral("checkpoint"))
                    .toMap()
                    .contains(QStringLiteral("session_id")));
    }

    void aFreshFlightIsAskedFor()
    {
        SpellingBeeScreen *screen = m_rig.open(m_rig.arguments(), learnerRoute(QStringLiteral("lee")));
        QVERIFY(BeeTestRig::click(screen, QStringLiteral("Let’s spell!")));
        BeeController *game = screen->controller();
        QVERIFY(BeeTestRig::waitFor([game] { return game->canAnswer(); }));
        const QString first = game->round()->sessionId;
        QVERIFY(BeeTestRig::click(screen, QStringLiteral("Save flight & choose mission")));
        QVERIFY(BeeTestRig::waitFor([game] { return !game->playing(); }));
        BeeTestRig::settle();
        QVERIFY(BeeTestRig::shows(screen, QStringLiteral("Continue · Level 1")));

        // Keeping comes first, because it must leave the saved flight as it was for the second
        // pass, which then replaces it. Either way the session id shows which flight is held.
        for (const bool fresh : {false, true}) {
            QVERIFY(BeeTestRig::click(screen, QStringLiteral("Start a new flight")));
            QDialog *dialog = nullptr;
            QVERIFY(BeeTestRig::waitFor([&] {
                dialog = screen->findChild<QDialog *>(QStringLiteral("bee-fresh-flight"));
                return dialog && dialog->isVisible();
            }));
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Start a fresh flight?"));
            QVERIFY(BeeTestRig::click(dialog, fresh ? QStringLiteral("New flight") : QStringLiteral("Keep flight")));
            QVERIFY(BeeTestRig::waitFor([game] { return !game->busy(); }));
            BeeTestRig::settle();
            QCOMPARE(game->round()->sessionId == first, !fresh);
            // Keeping the flight only closes the question and does not resume play; a new flight
            // starts at once.
            QCOMPARE(game->playing(), fresh);
            // The next pass finds its dialog by the same object name, so the old one must be gone
            // or it could be picked up again.
            if (!fresh)
                QVERIFY(BeeTestRig::waitFor([screen] { return !screen->findChild<QDialog *>(QStringLiteral("bee-fresh-flight")); }));
        }
    }

    void localPracticeNeverReadsTheWallet()
    {
        SpellingBeeArguments arguments = m_rig.arguments();
        arguments.localPracticeOnly = true;
        SpellingBeeScreen *screen = m_rig.open(arguments, learnerRoute(QStringLiteral("lee")));
        QVERIFY(!screen->controller()->rewards());
        QCOMPARE(m_rig.walletReads, 0);
        // The second page, opened without the local flag in the same rig, shows that the counter
        // does work, so the zero above means that no read took place.
        SpellingBeeScreen *other = m_rig.open(m_rig.arguments(), learnerRoute(QStringLiteral("lee")));
        QVERIFY(other->controller()->rewards());
        QCOMPARE(m_rig.walletReads, 1);
    }
};

// The class is declared in a .cpp file, so the moc output is included below it; without that the
// Q_OBJECT code would be missing at link time.
KESTROVA_WIDGET_TEST_MAIN(SpellingBeeScreenTest)
#include "spelling_bee_screen_test.moc"
