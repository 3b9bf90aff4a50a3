/*
 * Follows an assigned practice activity from its raw map to an open Arcade screen.
 * ZoriPracticeTarget::fromActivity() checks the map and throws FormatException with a message for
 * the user; the target then gives a label, a local game id and, through launch(), the practice
 * with its caption. ZoriPracticeLaunch wraps the same steps in a page for the navigator. The
 * tables start from one valid map and change it row by row, and the last tests cover a refused
 * launch and a negative star count.
 */
#include "../../rewards/ledger/journey_test_case.h"
#include "test_environment.h"

#include "features/arcade/hub/platform/arcade_platform_screen.h"
#include "core/app_exception.h"
#include "features/rewards/ledger/rewards/issued_reward_session.h"
#include "features/family/zori_hub/zori_practice_launch.h"
#include "features/family/zori_hub/zori_practice_target.h"
#include "platform/routing/navigator.h"

#include <QLabel>
#include <QTest>

namespace {

// The defaults form a map that is accepted, as the "valid" row proves, so a refusal elsewhere
// comes from the field that the row changed. It has no centreId, which makes that field optional.
QVariantMap zplActivity(const QString &game = QStringLiteral("word_rocket"), const QVariant &band = 1, int accuracy = 70)
{
    return QVariantMap{{"kind", "arcade_practice"}, {"arcadeRewards", true}, {"studentId", "amy"},
                       {"game", game},              {"language", "en"},       {"band", band},
                       {"minimumAccuracyPercent", accuracy}};
}

// The map is taken by value, so the caller's base stays as it was for the next row. An invalid
// QVariant removes the key, which is how a missing field is written in the tables.
QVariantMap zplWith(QVariantMap map, const QString &key, const QVariant &value)
{
    if (value.isValid())
        map.insert(key, value);
    else
        map.remove(key);
    return map;
}

// An empty result means the activity was accepted. Only FormatException is caught; an exception of
// another type is not taken for a refusal and leaves the helper.
QString zplFailure(const QVariantMap &activity)
{
    try {
        ZoriPracticeTarget::fromActivity(activity);
    } catch (const FormatException &error) {
        return error.message();
    }
    return {};
}

} // namespace

class ZoriPracticeLaunchTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void refusals_data()
    {
        QTest::addColumn<QVariantMap>("activity");
        QTest::addColumn<QString>("message");
        const QString unavailable = ZoriPracticeTarget::kUnavailable;
        const QVariantMap base = zplActivity();
        QTest::newRow("valid") << base << QString();
        // "hangman" is the local id of the game that activities call "diraziru". It is refused
        // here because an activity has to use its own name for the game.
        QTest::newRow("hangman") << zplActivity("hangman") << unavailable;
        // 101 and -1 lie just outside the percent range. 0 is inside it and has a label of its own
        // in the next table.
        QTest::newRow("accuracy 101") << zplActivity("word_rocket", 1, 101) << unavailable;
        QTest::newRow("accuracy -1") << zplActivity("word_rocket", 1, -1) << unavailable;
        QTest::newRow("no band") << zplWith(base, "band", QVariant()) << unavailable;
        // A band of 1.5 must be refused and not cut down to 1.
        QTest::newRow("fractional band") << zplWith(base, "band", 1.5) << unavailable;
        QTest::newRow("201-character student") << zplWith(base, "studentId", QString(201, QLatin1Char('s'))) << unavailable;
        QTest::newRow("blank student") << zplWith(base, "studentId", "  ") << unavailable;
        QTest::newRow("rewards false") << zplWith(base, "arcadeRewards", false) << unavailable;
        // The flag has to be a real boolean; the text "true" does not count, although QVariant
        // could convert it.
        QTest::newRow("rewards as text") << zplWith(base, "arcadeRewards", "true") << unavailable;
        // The centre may be left out, but if it is given it must not be blank.
        QTest::newRow("blank centre") << zplWith(base, "centreId", " ") << unavailable;
        QTest::newRow("another kind") << zplWith(base, "kind", "arcade") << unavailable;
        QTest::newRow("no producer") << zplActivity("memory_match") << ZoriPracticeTarget::kNoProducer;
        // Band 99 is a whole number, so the map is well formed, but there is no such practice
        // step. This case and the unknown language get a message different from that of a
        // malformed map.
        QTest::newRow("not a practice step") << zplActivity("word_rocket", 99)
                                             << QStringLiteral("This assigned Arcade activity is unavailable.");
        QTest::newRow("language the arcade lacks") << zplWith(base, "language", "fr")
                                                   << QStringLiteral("This assigned Arcade activity is unavailable.");
    }

    void refusals()
    {
        QFETCH(QVariantMap, activity);
        QFETCH(QString, message);
        QCOMPARE(zplFailure(activity), message);
    }

    void labelsAndNotes_data()
    {
        QTest::addColumn<QString>("game");
        QTest::addColumn<int>("accuracy");
        QTest::addColumn<QString>("label");
        // For word_rocket the percentage becomes a count out of 8 questions without cutting off
        // the fraction: 62% of 8 is 4.96 and asks for 5, 87% is 6.96 and asks for 7, and 75% is
        // exactly 6. At 0 no count is named. The word game keeps the percentage, as it is measured
        // in letters.
        QTest::newRow("62") << "word_rocket" << 62 << "Get at least 5 of 8 correct.";
        QTest::newRow("87") << "word_rocket" << 87 << "Get at least 7 of 8 correct.";
        QTest::newRow("75") << "word_rocket" << 75 << "Get at least 6 of 8 correct.";
        QTest::newRow("0") << "word_rocket" << 0 << "Complete all 8 questions.";
        QTest::newRow("word 70") << "diraziru" << 70 << "Solve the word with at least 70% letter accuracy.";
        QTest::newRow("word 0") << "diraziru" << 0 << "Solve the word.";
    }

    void labelsAndNotes()
    {
        QFETCH(QString, game);
        QFETCH(int, accuracy);
        QFETCH(QString, label);
        const ZoriPracticeTarget target = ZoriPracticeTarget::fromActivity(zplActivity(game, 1, accuracy));
        QCOMPARE(target.targetLabel(), label);
        QCOMPARE(target.localGameId(), game == QLatin1String("diraziru") ? QStringLiteral("hangman") : game);
        // With 0 stars the caption ends after the mission note. With 15, below, a sentence about
        // the Reduz is added at the end.
        const ArcadePracticeLaunch practice = target.launch(0);
        QCOMPARE(practice.gameId(), target.localGameId());
        QCOMPARE(practice.step(), 1);
        QCOMPARE(practice.caption(), QStringLiteral("Level 1 · English · ") + label
                                         + QStringLiteral("\nRevez and XP follow normal Zoralune rules. "
                                                          "Return to Family to check your mission."));
        QVERIFY(target.launch(15).caption().endsWith(
            QStringLiteral("15 Reduz for your Team planet after Kestrova confirms the target.")));
    }

    // The Arcade hub as the practice opens it, read back from the built screen inside a navigator.
    void opensTheArcadeOnTheMission_data()
    {
        QTest::addColumn<bool>("kidMode");
        QTest::addColumn<int>("stars");
        QTest::addColumn<QVariantMap>("activity");
        // The two rows differ in mode, stars, centre and language, so both sides of the conditions
        // in the test are used: one has a reward panel, a centreId and English, the other has none
        // of the first two and Afrikaans.
        QTest::newRow("kid mode, Reduz") << true << 15 << zplWith(zplActivity("diraziru", 1, 0), "centreId", "c1");
        QTest::newRow("parent, practice only") << false << 0 << zplWith(zplActivity(), "language", "af");
    }

    void opensTheArcadeOnTheMission()
    {
        QFETCH(bool, kidMode);
        QFETCH(int, stars);
        QFETCH(QVariantMap, activity);
        // The journey's set-up and tear-down are called by hand because this class does not derive
        // from it. They must stay paired around the block below.
        JourneyTestCase journey;
        journey.beforeAll();
        journey.beforeEach();
        {
            // The navigator lives in an inner scope so that it is destroyed before afterEach()
            // runs. Its single root route makes the depth 1 before the push and 2 after it.
            Navigator navigator(RouteTable{{QStringLiteral("/"), [](const RouteSettings &) -> QWidget * { return new QLabel; }}},
                                QStringLiteral("/"));
            navigator.resize(1000, 800);
            navigator.show();
            int closes = 0;
            int sessions = 0;
            auto *launch = new ZoriPracticeLaunch(
                activity, QStringLiteral("m-1"), 3, QStringLiteral("Ava"), stars, kidMode,
                [&] {
                    ++closes;
                    navigator.pop();
                },
                [&](const IssuedRewardSession &) { ++sessions; }, [](QWidget *parent) -> QWidget * { return new QLabel(QStringLiteral("result"), parent); });
            // The push is started and not awaited, because the page has to stay open while its
            // inputs are examined.
            ErrorZone::launch(navigator.push(launch));
            QCOMPARE(navigator.depth(), 2);
            const ArcadePlatformInputs &inputs = launch->screen()->state().inputs();
            const ZoriPracticeTarget target = ZoriPracticeTarget::fromActivity(activity);
            // The key is the studentId of the activity, while the name is the one handed to the
            // launch.
            QCOMPARE(inputs.playerKey, QStringLiteral("amy"));
            QCOMPARE(inputs.playerName, QStringLiteral("Ava"));
            QVariantMap player{{"name", "Ava"},
                               {"language", activity.value("language") == QLatin1String("af") ? "Afrikaans" : "English"}};
            if (activity.contains("centreId"))
                player.insert("centreId", activity.value("centreId"));
            QCOMPARE(inputs.student.value_or(QVariantMap()), player);
            QCOMPARE(inputs.initialTab.value_or(QString()), QStringLiteral("games"));
            QVERIFY(inputs.initialPractice == target.launch(stars));
            QCOMPARE(inputs.initialPractice->gameId(), target.localGameId());
            // The namespace joins the mission id and the number passed after it: "m-1" and 3 give
            // "family_mission:m-1:3".
            QCOMPARE(inputs.practiceNamespace.value_or(QString()), QStringLiteral("family_mission:m-1:3"));
            QCOMPARE(inputs.restricted, kidMode);
            QCOMPARE(inputs.childHome, kidMode);
            // The first page: play in kid mode, the home page otherwise.
            QCOMPARE(ArcadePlatformScreenState::initialPage(inputs.initialTab, inputs.childHome),
                     kidMode ? ArcadePlatformPage::play : ArcadePlatformPage::home);
            QCOMPARE(bool(inputs.assignedPracticePanel), stars >= 1);
            QVERIFY(inputs.onIssuedRewardSession);
            QVERIFY(!inputs.onRewardSessionIssued);
            struct Round final : IssuedRewardSession
            {
                QString id() const override { return QStringLiteral("round-1"); }
                QString ownerScope() const override { return {}; }
                int maximumMoves() const override { return 8; }
                QVariantMap toJson() const override { return {}; }
            };
            inputs.onIssuedRewardSession(Round());
            QCOMPARE(sessions, 1);
            // The exit callback pops the page, so neither launch nor inputs is read after this
            // call.
            inputs.onExit();
            QCOMPARE(closes, 1);
            QCOMPARE(navigator.depth(), 1);
        }
        journey.afterEach();
        journey.afterAll();
    }

    void aRefusedActivityMakesNoScreen()
    {
        QWidget host;
        try {
            // The constructor throws, so the empty callbacks are never called and new releases the
            // memory itself. The host is checked afterwards because a half-built page must not
            // remain as its child.
            new ZoriPracticeLaunch(zplActivity("memory_match"), QStringLiteral("m-1"), 0, QStringLiteral("Ava"), 5, true, {}, {},
                                   {}, &host);
            QFAIL("a launch was made for a game without a producer");
        } catch (const FormatException &error) {
            QCOMPARE(error.message(), ZoriPracticeTarget::kNoProducer);
        }
        QVERIFY(host.findChildren<QWidget *>().isEmpty());
    }

    void negativeStarsAreRefused()
    {
        const ZoriPracticeTarget target = ZoriPracticeTarget::fromActivity(zplActivity());
        try {
            // 0 is allowed and means practice without Reduz, so -1 is the first value to be
            // refused. The error must name the argument.
            target.launch(-1);
            QFAIL("launch(-1) gave a practice");
        } catch (const ArgumentError &error) {
            QVERIFY(error.message().contains(QStringLiteral("stars")));
        }
    }
};

KESTROVA_WIDGET_TEST_MAIN(ZoriPracticeLaunchTest)
#include "zori_practice_launch_test.moc"
