/*
 * Drives the spelling bee page as a player would and checks what it shows, then tests the word
 * trail and the mascot as widgets on their own. Page tests open a screen through the shared rig
 * with a fixed list of English words, then click buttons by their text or call the controller
 * directly. To test a reopened round they write a checkpoint into the stored progress and let the
 * page load it. Widgets may be rebuilt after a change, so the tests let queued events run and look
 * them up again.
 */
#include "bee_test_rig.h"
#include "data/database/arcade_rows.h"

#include "features/arcade/hub/revez/revez_amount.h"
#include "data/database/sqlite_worker.h"
#include "features/arcade/spelling_bee/bee_decorations.h"
#include "kit/ui/reduced_motion.h"

#include <QComboBox>
#include <QGuiApplication>

#include <cmath>

namespace {
// The slug names the progress record that the tests write checkpoints to, and level 2 matches
// viewsRound() and the "Level 2" texts. Change one and the others must follow.
QVariantMap viewsRoute()
{
    return QVariantMap{{QStringLiteral("studentSlug"), QStringLiteral("lee")}, {QStringLiteral("level"), 2}};
}

// The list has ten spellings, so count may be at most ten. The words have a sentence but no
// recording.
QVariantList viewsWords(int count)
{
    static const QStringList spellings{"moon", "star", "sun", "comet", "orbit", "rocket", "planet", "space", "light", "cloud"};
    QVariantList words;
    for (int i = 0; i < count; ++i)
        words.append(QVariantMap{{QStringLiteral("text"), spellings.at(i)}, {QStringLiteral("sentence"), QStringLiteral("See the %1.").arg(spellings.at(i))}});
    return words;
}

// Builds a round from the same words the page is handed, with right answers only. validatedCopy()
// wants answers equal to index or one more, so (2, 1, 0) is a first word already answered.
BeeRound viewsRound(int count, int answers, int index)
{
    BeeRound round;
    round.sessionId = QStringLiteral("bee:restored");
    round.selection.level = 2;
    for (const QVariant &word : viewsWords(count))
        round.words.append(BeeWord::fromJson(QJsonValue::fromVariant(word)));
    for (int i = 0; i < answers; ++i)
        round.answers.append(BeeAnswer{round.words.at(i).text, true, false});
    round.index = index;
    return round.validatedCopy();
}
} // namespace

class BeeViewsTest : public QObject
{
    Q_OBJECT
private:
    // One rig serves all tests; init() gives it a new session and new fakes each time, and
    // cleanup() takes them down.
    BeeTestRig m_rig;

    // Returns once the page has loaded and the controller is idle, so a checkpoint meant for the
    // first load must be stored before this call.
    SpellingBeeScreen *openWith(int words, bool localPractice = false)
    {
        SpellingBeeArguments arguments = m_rig.arguments();
        arguments.contentWords = viewsWords(words);
        arguments.localPracticeOnly = localPractice;
        return m_rig.open(arguments, viewsRoute());
    }

    // Runs queued rebuilds before the lookup, so the result is the box as it stands now. Ask again
    // after a choice that may rebuild the page instead of keeping the pointer.
    QComboBox *combo(SpellingBeeScreen *screen, const QString &name)
    {
        BeeTestRig::settle();
        return screen->findChild<QComboBox *>(name);
    }

private Q_SLOTS:
    void init() { m_rig.init(); }
    void cleanup()
    {
        // Both settings are static and outlive a test. They are put back here because cleanup()
        // also runs after a test that stopped at a failed check.
        SqliteWorker::failWriteForTesting(0);
        ReducedMotion::setForTesting(std::nullopt);
        m_rig.cleanup();
    }

    void afrikaansTurnsEveryTextAfrikaans()
    {
        SpellingBeeScreen *screen = openWith(3);
        // Each pair is used twice: the English must show first, then the Afrikaans must show with
        // the English gone. That catches a text left untranslated as well as a missing one.
        const QList<QPair<QString, QString>> lobby{
            {"WELCOME TO THE HONEYCOMB GALAXY", "WELKOM BY DIE HEUNINGKOEKSTERRESTELSEL"},
            {"Little wings.\nMighty words.", "Klein vlerkies.\nGroot woorde."},
            {"Choose your word mission", "Kies jou woordmissie"},
            {"Story hives", "Storiekorwe"},
            {"Expert", "Meester"},
            {"Reading level", "Leesvlak"},
            {"Up to 10 shuffled words per flight. Replay the voice as often as you need.",
             "Tot 10 gemengde woorde per vlug. Luister weer so dikwels as wat jy wil."},
            {"Let’s spell!", "Kom ons spel!"},
            {"Spelling Bee", "Spelby"},
        };
        for (const auto &[english, afrikaans] : lobby)
            QVERIFY2(BeeTestRig::shows(screen, english), qPrintable(english));
        QVERIFY(BeeTestRig::click(screen, QStringLiteral("Afrikaans")));
        BeeTestRig::settle();
        for (const auto &[english, afrikaans] : lobby) {
            QVERIFY2(BeeTestRig::shows(screen, afrikaans), qPrintable(afrikaans));
            QVERIFY2(!BeeTestRig::shows(screen, english), qPrintable(english));
        }
        // These read the same in both languages, so they cannot go in the list above, where the
        // English has to disappear.
        for (const QString &same : {QStringLiteral("KESTROVA · SPACE ARCADE"), QStringLiteral("English"), QStringLiteral("Afrikaans")})
            QVERIFY2(BeeTestRig::shows(screen, same), qPrintable(same));
        QCOMPARE(screen->findChild<QWidget *>(QStringLiteral("bee-back"))->toolTip(), QStringLiteral("Stoor en gaan terug"));

        // The handed-in words are English: back to English to start, then the flight in Afrikaans.
        BeeSelection afrikaansRound = screen->controller()->selection();
        // The Afrikaans selection was copied just before this click, to be put into the saved
        // round further down.
        QVERIFY(BeeTestRig::click(screen, QStringLiteral("English")));
        QVERIFY(BeeTestRig::click(screen, QStringLiteral("Let’s spell!")));
        BeeController *game = screen->controller();
        QVERIFY(BeeTestRig::waitFor([game] { return game->canAnswer(); }));
        QVERIFY(BeeTestRig::click(screen, QStringLiteral("Save flight & choose mission")));
        // Waits until leaving the flight has finished its work; otherwise a save still under way
        // could overwrite the checkpoint stored below.
        QVERIFY(BeeTestRig::waitFor([game] { return !game->playing() && !game->busy(); }));
        // A round reopened in Afrikaans speaks Afrikaans everywhere.
        BeeRound round = *game->round();
        // Only the selection changes; the words stay English. The texts of the flight therefore
        // follow the round's language and not that of its words.
        round.selection = afrikaansRound;
        // The returned map replaces the whole progress record, leaving nothing but the checkpoint.
        awaitTask(ArcadeRows::updateGameProgress(QStringLiteral("lee"), QStringLiteral("spelling_bee"), [round](const QVariantMap &) {
            return QVariantMap{{QStringLiteral("checkpoint"), round.toJson().toVariantMap()}};
        }));
        // The page is already open, so the controller has to load again to see the changed record.
        // The Afrikaans continue button then shows that the round's own language was taken over.
        awaitTask(game->load());
        QVERIFY(BeeTestRig::click(screen, QStringLiteral("Gaan voort · Vlak 2")));
        QVERIFY(BeeTestRig::waitFor([game] { return game->canAnswer(); }));
        BeeTestRig::settle();
        const QList<QPair<QString, QString>> flight{
            {"What did you hear?", "Wat het jy gehoor?"},
            {"Hear word", "Hoor woord"},
            {"In a sentence", "In ’n sin"},
            {"Check my spelling", "Kontroleer my spelling"},
            {"Teach me this word", "Leer my hierdie woord"},
            {"Save flight & choose mission", "Stoor vlug en kies missie"},
            {"Your spelling", "Jou spelling"},
        };
        for (const auto &[english, afrikaans] : flight) {
            QVERIFY2(BeeTestRig::shows(screen, afrikaans), qPrintable(afrikaans));
            QVERIFY2(!BeeTestRig::shows(screen, english), qPrintable(english));
        }
        QVERIFY(BeeTestRig::shows(screen, QStringLiteral("Sommige Afrikaanse woorde kan verkeerd uitgespreek word wanneer hulle op hul eie "
                                                           "voorgelees word. Probeer “In ’n sin” vir meer konteks.")));
        // The trail's cell labels are expected in English even during an Afrikaans flight.
        QCOMPARE(screen->trail()->cellLabel(0), QStringLiteral("Word 1, current"));
        QCOMPARE(screen->trail()->cellLabel(1), QStringLiteral("Word 2, upcoming"));
    }

    void choicesStartTheStoryAfresh()
    {
        SpellingBeeScreen *screen = openWith(3);
        BeeController *game = screen->controller();
        QComboBox *stories = combo(screen, QStringLiteral("bee-story"));
        QCOMPARE(stories->currentText(), QStringLiteral("Shuffle all stories"));
        // One entry for all stories and one, shown as "Arcade words", whose stored value is
        // "native".
        QCOMPARE(stories->count(), 2);
        for (const QString &change : {QStringLiteral("mode"), QStringLiteral("language")}) {
            stories = combo(screen, QStringLiteral("bee-story"));
            stories->setCurrentIndex(1);
            // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the
            // user, so the test sends it itself.
            Q_EMIT stories->activated(1);
            QCOMPARE(game->selection().story, std::optional<QString>(QStringLiteral("native")));
            BeeTestRig::settle();
            QCOMPARE(combo(screen, QStringLiteral("bee-story"))->currentText(), QStringLiteral("Arcade words"));
            if (change == QLatin1String("mode")) {
                // Going there and back leaves the mode as it was, so a story that is still set
                // would show that the change did not clear it.
                QVERIFY(BeeTestRig::click(screen, QStringLiteral("Expert")));
                QVERIFY(BeeTestRig::click(screen, QStringLiteral("Story hives")));
            } else {
                QVERIFY(BeeTestRig::click(screen, QStringLiteral("Afrikaans")));
                QVERIFY(BeeTestRig::click(screen, QStringLiteral("English")));
            }
            // No value means all stories, which is why the box is back on its shuffle entry.
            QCOMPARE(game->selection().story, std::nullopt);
            QCOMPARE(combo(screen, QStringLiteral("bee-story"))->currentText(), QStringLiteral("Shuffle all stories"));
        }
        // The handed-in words are English only: Afrikaans offers no level and cannot start.
        QVERIFY(BeeTestRig::click(screen, QStringLiteral("Afrikaans")));
        QComboBox *levels = combo(screen, QStringLiteral("bee-level"));
        QCOMPARE(levels->count(), 0);
        // An empty combo box has no current entry, hence -1. The start button must be disabled in
        // that state, and switching to expert mode must not enable it.
        QCOMPARE(levels->currentIndex(), -1);
        QVERIFY(!BeeTestRig::button(screen, QStringLiteral("Kom ons spel!"))->isEnabled());
        QVERIFY(BeeTestRig::click(screen, QStringLiteral("Meester")));
        QVERIFY(BeeTestRig::shows(screen, QStringLiteral("Die kampioenuitdaging")));
        QVERIFY(!BeeTestRig::button(screen, QStringLiteral("Kom ons spel!"))->isEnabled());
        QVERIFY(BeeTestRig::click(screen, QStringLiteral("Storiekorwe")));
        QVERIFY(BeeTestRig::click(screen, QStringLiteral("English")));
        levels = combo(screen, QStringLiteral("bee-level"));
        // The level from the route comes back with English, although the box was empty in between.
        QCOMPARE(levels->currentText(), QStringLiteral("Level 2"));
        QVERIFY(BeeTestRig::button(screen, QStringLiteral("Let’s spell!"))->isEnabled());
    }

    void aRestoredAnsweredWordShowsItsAnswer_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("button");
        QTest::newRow("first of two") << 0 << QStringLiteral("Next word");
        QTest::newRow("last of two") << 1 << QStringLiteral("Finish flight");
    }
    void aRestoredAnsweredWordShowsItsAnswer()
    {
        QFETCH(int, index);
        QFETCH(QString, button);
        // One more answer than the index means the current word is answered but not yet left: 1
        // answer at index 0, 2 at index 1. Only the last word offers to finish.
        const BeeRound round = viewsRound(2, index + 1, index);
        // Stored before the page opens, so its first load finds the checkpoint and offers to
        // continue.
        awaitTask(ArcadeRows::updateGameProgress(QStringLiteral("lee"), QStringLiteral("spelling_bee"), [round](const QVariantMap &) {
            return QVariantMap{{QStringLiteral("checkpoint"), round.toJson().toVariantMap()}};
        }));
        SpellingBeeScreen *screen = openWith(2);
        QVERIFY(BeeTestRig::click(screen, QStringLiteral("Continue · Level 2")));
        QVERIFY(BeeTestRig::waitFor([screen] { BeeTestRig::settle(); return screen->view() == QLatin1String("flight"); }));
        QVERIFY(BeeTestRig::shows(screen, QStringLiteral("The word is")));
        QVERIFY(BeeTestRig::shows(screen, round.words.at(index).text));
        QVERIFY(BeeTestRig::shows(screen, QStringLiteral("Brilliant spelling!")));
        QVERIFY(BeeTestRig::button(screen, button)->isEnabled());
        // The word already has its answer, so the button for checking a spelling must not come
        // back and allow a second one.
        QVERIFY(!BeeTestRig::shows(screen, QStringLiteral("Check my spelling")));
        QCOMPARE(screen->trail()->cellLabel(index), QStringLiteral("Word %1, correct").arg(index + 1));
        QVERIFY(BeeTestRig::waitFor([screen, index] { return screen->trail()->cellFill(index) == QColor(bee_colours::kMint); }));
    }

    void theResultTellsWhatWasEarned_data()
    {
        // 9 of 10 is 90 and gets the top headline; 8 of 9 is 88.9, rounded to 89, and just misses
        // it. The points are two for each right word, so 9 right gives 18.
        QTest::addColumn<int>("words");
        QTest::addColumn<int>("right");
        QTest::addColumn<bool>("localPractice");
        QTest::addColumn<QString>("headline");
        QTest::addColumn<QString>("reward");
        QTest::newRow("90") << 10 << 9 << false << "You’re the buzz!" << "Earned this flight · 18 XP saved";
        QTest::newRow("89") << 9 << 8 << false << "Your word comet is ready!" << "Earned this flight · 16 XP saved";
        QTest::newRow("7 of 10") << 10 << 7 << false << "Your word comet is ready!" << "Earned this flight · 14 XP saved";
        QTest::newRow("local practice") << 3 << 3 << true << "You’re the buzz!" << "Practice saved · no Revez awarded";
    }
    void theResultTellsWhatWasEarned()
    {
        QFETCH(int, words);
        QFETCH(int, right);
        QFETCH(bool, localPractice);
        QFETCH(QString, headline);
        QFETCH(QString, reward);
        SpellingBeeScreen *screen = openWith(words, localPractice);
        BeeController *game = screen->controller();
        awaitTask(game->start());
        for (int n = 0; n < words; ++n) {
            QVERIFY(BeeTestRig::waitFor([game] { return game->canAnswer(); }));
            // "nope" is none of the spellings, so it counts as wrong. The answer goes straight to
            // the controller, without the text field.
            game->draft(n < right ? game->round()->current().text : QStringLiteral("nope"));
            awaitTask(game->submit());
            // Armed after the last submit() has been awaited and right before next(), so the
            // failure lands on the save that ends the round. Set earlier, it could fall on another
            // write.
            if (n == words - 1 && !localPractice)
                SqliteWorker::failWriteForTesting(1); // the final save fails first
            awaitTask(game->next());
        }
        // The headline must appear although the save has just failed: the result is shown from the
        // round itself.
        QVERIFY(BeeTestRig::waitFor([screen, &headline] { BeeTestRig::settle(); return BeeTestRig::shows(screen, headline); }));
        QCOMPARE(screen->view(), QStringLiteral("result"));
        if (!localPractice) {
            QVERIFY(BeeTestRig::shows(screen, QStringLiteral("Saving your flight…")));
            // The reward line must wait for the save, so the page does not claim points that are
            // not stored yet.
            QVERIFY(!BeeTestRig::shows(screen, reward));
            QVERIFY(BeeTestRig::click(screen, QStringLiteral("Retry")));
            QVERIFY(BeeTestRig::waitFor([game] { return game->finished(); }));
            BeeTestRig::settle();
            RevezAmount *amount = nullptr;
            QVERIFY(BeeTestRig::waitFor([&] {
                BeeTestRig::settle();
                amount = screen->findChild<RevezAmount *>(QStringLiteral("bee-revez"));
                return amount != nullptr;
            }));
            // The amount is in units of a thousandth: 9 right gives 18 points, so 18000 units are
            // formatted.
            QCOMPARE(amount->amountText(), RevezWallet::formatUnits(2 * qint64(right) * 1000));
        }
        QVERIFY(BeeTestRig::waitFor([screen, &reward] { BeeTestRig::settle(); return BeeTestRig::shows(screen, reward); }));
        QCOMPARE(screen->findChildren<QLabel *>(QStringLiteral("bee-star-earned")).size(), game->round()->stars());
        QVERIFY(BeeTestRig::shows(screen, QStringLiteral("Your word collection")));
        // The rig counts the calls to readWallet. A practice round has nothing to pay out and must
        // not read the wallet at all.
        QCOMPARE(m_rig.walletReads, localPractice ? 0 : 2);
    }

    void theTrailFitsItsWidth()
    {
        // Width is capped at 46 and height is 1.12 times the width. At 400 wide, ten cells of 34.6
        // take 346 and leave 54, which is nine gaps of 6; the height is 34.6 × 1.12 = 38.752.
        QCOMPARE(BeeFlightTrail::cellSize(1000, 10), QSizeF(46, 46 * 1.12));
        const QSizeF narrow = BeeFlightTrail::cellSize(400, 10);
        QVERIFY(qAbs(narrow.width() - 34.6) < 1e-9);
        QVERIFY(qAbs(narrow.height() - 38.752) < 1e-9);
        BeeFlightTrail trail;
        // Three answers at index 2: the current word has its answer, so its cell reads "correct"
        // and not "current", and the fourth is still upcoming.
        trail.setRound(viewsRound(10, 3, 2));
        trail.resize(400, trail.heightForWidth(400));
        QVERIFY(qAbs(trail.cellSize().width() - 34.6) < 1e-9);
        QCOMPARE(trail.cellLabel(2), QStringLiteral("Word 3, correct"));
        QCOMPARE(trail.cellLabel(3), QStringLiteral("Word 4, upcoming"));
        QCOMPARE(trail.cellFill(2), QColor(bee_colours::kMint));
        QCOMPARE(trail.cellFill(9), QColor(bee_colours::kDimHexagon));
        const QPainterPath hexagon = HexClipper::path(QSizeF(40, 44.8));
        // The outline starts at the top centre, x = 20 of 40. Its fourth point lies opposite, on
        // the bottom edge at 44.8.
        QCOMPARE(hexagon.elementAt(0).x, 20.0);
        QCOMPARE(hexagon.elementAt(3).y, 44.8);
    }

    void theMascotRestsUnlessItMayMove()
    {
        BeeMascot talking(140, true);
        talking.show();
        // It moves only because it is shown, was made with true and motion is allowed; the cases
        // below take such conditions away.
        QVERIFY(talking.moving());
        QCOMPARE(talking.barHeights().size(), 9);
        QCOMPARE(talking.height(), 158);

        BeeMascot resting(140, false);
        QVERIFY(!resting.moving());
        // At rest it has a fixed lift of 8 and no turn, and it shows no sound bars.
        QCOMPARE(resting.lift(), 8.0);
        QCOMPARE(resting.turn(), 0.0);
        QVERIFY(resting.barHeights().isEmpty());

        // The signal is sent by hand, so the test does not depend on the platform suspending
        // anything. The mascot must fall back to its resting lift and move again on the active
        // signal.
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationSuspended);
        QVERIFY(!talking.moving());
        QCOMPARE(talking.lift(), 8.0);
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        QVERIFY(talking.moving());

        // Set before the next mascot is made, so it starts out with reduced motion instead of
        // changing over.
        ReducedMotion::setForTesting(true);
        BeeMascot still(82, true);
        still.show();
        QVERIFY(!still.moving());
        QCOMPARE(still.turn(), 0.0);
        // Frozen at rest: the bars of t = 0.5.
        const QList<qreal> bars = still.barHeights();
        // Without motion it still has its nine bars, since it was made with true; they are just
        // frozen. The first is 7 + 10 × (sin 7 + 1), about 23.57.
        QCOMPARE(bars.size(), 9);
        for (int i = 0; i < 9; ++i)
            QVERIFY(qAbs(bars.at(i) - (7 + 10 * (std::sin(7.0 + i) + 1))) < 1e-9);
        QCOMPARE(BeeMascot::picture().width(), BeeMascot::kPictureWidth);
    }
};

KESTROVA_WIDGET_TEST_MAIN(BeeViewsTest)
#include "bee_views_test.moc"
