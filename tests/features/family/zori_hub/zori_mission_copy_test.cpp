/*
 * Pins down what a mission map becomes for the user: its group, its awarded stars, its completion
 * time and its texts in English and Afrikaans, for child and parent. Missions are plain
 * QVariantMap values, built inline or by two small helpers, and handed straight to
 * ZoriMissionPresentation or ZoriMissionCopy, so no hub or service is involved. The larger tests
 * are table driven: Qt Test runs the matching _data slot first and then the test slot once for
 * each row. Column names and types must therefore agree between the two slots. The last tests
 * check derived facts and the merging of two mission lists without a table.
 */
#include "test_environment.h"

#include "features/arcade/hub/platform/data/arcade_game_repository.h"
#include "features/family/zori_hub/zori_mission_copy.h"
#include "features/family/zori_hub/zori_mission_presentation.h"

#include <QTest>

#include <limits>

namespace {

// Builds an active, server-checked mission with a targeted arcade practice. The game, band,
// language and accuracy sit in the nested activity map and stars at the top level, so zmcWith can
// change stars alone but can only swap the activity as a whole. An accuracy of 0 means no target:
// it is expected to read "Solve one word", while 80 reads "Solve a word with at least 80%
// accuracy".
QVariantMap zmcPractice(const QString &game, int band, int accuracy, const QString &language, int stars)
{
    return QVariantMap{{"status", "ACTIVE"},
                       {"verification", "server_completion"},
                       {"stars", stars},
                       {"activity", QVariantMap{{"kind", "arcade_practice"},
                                                {"game", game},
                                                {"band", band},
                                                {"language", language},
                                                {"minimumAccuracyPercent", accuracy}}}};
}

// Takes the map by value and returns the changed copy, so the base missions shared by many rows
// stay as they were. insert() replaces an existing key, which lets a call override status or
// stars; calls are nested to change two keys.
QVariantMap zmcWith(QVariantMap mission, const QString &key, const QVariant &value)
{
    mission.insert(key, value);
    return mission;
}

} // namespace

// Holds no members, so each test depends only on the maps it builds and the tests can run in any
// order.
class ZoriMissionCopyTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void groupsAndReduz_data()
    {
        QTest::addColumn<QVariantMap>("mission");
        QTest::addColumn<QString>("group");
        QTest::addColumn<qint64>("awarded"); // -1: none
        // An active mission has 5 stars on offer but none awarded yet; only the APPROVED rows
        // below expect an amount.
        QTest::newRow("running") << QVariantMap{{"status", "ACTIVE"}, {"stars", 5}} << "ZoriMissionGroup.running" << qint64(-1);
        QTest::newRow("approved") << QVariantMap{{"status", "APPROVED"}, {"stars", 5}} << "ZoriMissionGroup.completed" << qint64(5);
        // Zero is a real award and differs from none: approved practice gives 0, not the -1
        // marker.
        QTest::newRow("approved practice") << QVariantMap{{"status", "APPROVED"}, {"stars", 0}} << "ZoriMissionGroup.completed"
                                           << qint64(0);
        // A star count that is not whole gives no award at all, rather than being rounded to 2 or
        // 3, while the mission still counts as completed.
        QTest::newRow("approved, fractional stars") << QVariantMap{{"status", "APPROVED"}, {"stars", 2.5}}
                                                    << "ZoriMissionGroup.completed" << qint64(-1);
        QTest::newRow("pending") << QVariantMap{{"status", "PENDING"}, {"stars", 5}} << "ZoriMissionGroup.incomplete" << qint64(-1);
        // A status the app does not know shares the incomplete group with PENDING, so the mission
        // is still placed somewhere.
        QTest::newRow("unknown status") << QVariantMap{{"status", "SOMETHING"}} << "ZoriMissionGroup.incomplete" << qint64(-1);
    }

    void groupsAndReduz()
    {
        QFETCH(QVariantMap, mission);
        QFETCH(QString, group);
        QFETCH(qint64, awarded);
        const ZoriMissionPresentation presentation(mission);
        QCOMPARE(toString(presentation.group()), group);
        // value_or() folds an empty result into the table's -1 marker, which works because no row
        // expects a negative award.
        QCOMPARE(presentation.awardedReduz().value_or(-1), awarded);
    }

    void completedAt_data()
    {
        QTest::addColumn<QVariantMap>("mission");
        QTest::addColumn<qint64>("ms"); // -1: none
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        // The LL suffix makes this a qlonglong, which QVariant can be built from. Without it the
        // literal is a long on some platforms, and that conversion is ambiguous.
        QTest::newRow("whole") << QVariantMap{{"completedAtMs", 1700000000000LL}} << qint64(1700000000000);
        // The fraction is cut off, not rounded: 1700000000123.9 must give ...123, where rounding
        // would give ...124.
        QTest::newRow("fraction dropped") << QVariantMap{{"completedAtMs", 1700000000123.9}} << qint64(1700000000123);
        QTest::newRow("approved when completed is absent") << QVariantMap{{"approvedAtMs", 5000}} << qint64(5000);
        // approvedAtMs is a fallback for a missing completedAtMs, not for a bad one. Here -1 is
        // present but unusable, so the result is none and not 5000.
        QTest::newRow("negative completed hides approved") << QVariantMap{{"completedAtMs", -1}, {"approvedAtMs", 5000}}
                                                           << qint64(-1);
        QTest::newRow("NaN") << QVariantMap{{"completedAtMs", nan}} << qint64(-1);
        QTest::newRow("infinity") << QVariantMap{{"completedAtMs", inf}} << qint64(-1);
        // This value and the next lie below 2^53, so a double holds both exactly and the two rows
        // really test the limit and one millisecond past it.
        QTest::newRow("largest date") << QVariantMap{{"completedAtMs", 8640000000000000.0}} << qint64(8640000000000000);
        QTest::newRow("beyond the largest date") << QVariantMap{{"completedAtMs", 8640000000000001.0}} << qint64(-1);
        // QVariant could convert "5000" to a number, so this row makes sure that text is refused
        // instead of being converted.
        QTest::newRow("text") << QVariantMap{{"completedAtMs", "5000"}} << qint64(-1);
    }

    void completedAt()
    {
        QFETCH(QVariantMap, mission);
        QFETCH(qint64, ms);
        const std::optional<QDateTime> at = ZoriMissionPresentation(mission).completedAt();
        // Any ms of 0 or more means a time is expected; the -1 marker means none. The check on
        // has_value() comes first so that a missing time fails here and is not skipped by the if
        // below.
        QCOMPARE(at.has_value(), ms >= 0);
        if (at) {
            QCOMPARE(at->toMSecsSinceEpoch(), ms);
            // Milliseconds since the epoch are the same in every time zone, so the comparison
            // above cannot notice a UTC result. The time spec needs its own check.
            QCOMPARE(at->timeSpec(), Qt::LocalTime);
        }
    }

    // Every text of a mission, by language and audience. An empty expected text is not checked.
    void copy_data()
    {
        // Each row gives the mission, the two flags and then the texts in the order of these
        // columns. Because an empty string means "not checked", a row states only the texts it is
        // about, and no row can demand that a text be empty.
        QTest::addColumn<QVariantMap>("mission");
        QTest::addColumn<bool>("af");
        QTest::addColumn<bool>("kid");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("checker");
        QTest::addColumn<QString>("reward");
        QTest::addColumn<QString>("goal");
        QTest::addColumn<QString>("instructions");
        // Titles come from the repository, so renaming a game does not break the rows. The
        // practice missions carry the game "diraziru" but are expected to show the title stored
        // under "hangman". Both ids must exist, since the result is dereferenced at once.
        const QString word = ArcadeGameRepository::byId("hangman")->title;
        const QString rocket = ArcadeGameRepository::byId("word_rocket")->title;
        // Base missions without an activity: one reviewed by a parent, one checked by the server.
        // Most rows are one of these with a key or two replaced.
        const QVariantMap home{{"status", "ACTIVE"}, {"verification", "parent_review"}, {"stars", 5}};
        const QVariantMap checked{{"status", "ACTIVE"}, {"verification", "server_completion"}, {"stars", 3}};
        // Zero stars turn the reward into "Practice only · no Reduz", so these two cover missions
        // that are done for practice.
        const QVariantMap arcade = zmcWith(zmcWith(checked, "activity", QVariantMap{{"kind", "arcade"}}), "stars", 0);
        const QVariantMap lessonReview = zmcWith(zmcWith(home, "activity", QVariantMap{{"kind", "lesson"}}), "stars", 0);

        // With no activity, parent review makes the mission a home task, which decides the start,
        // type and instruction texts together.
        QTest::newRow("home task, child") << home << false << true << "Read task" << "Home task" << "Parent approval" << "5 Reduz"
            << "Complete one round" << "Finish the home task, then tap I finished. Your parent checks it before you earn Reduz.";
        QTest::newRow("home task, parent") << home << false << false << "" << "" << "" << ""
            << "" << "Your child completes the task in Kid Mode and taps I finished. You check it before awarding Reduz.";
        QTest::newRow("home task, af child") << home << true << true << "Lees taak" << "Huistaak" << "Ouergoedkeuring" << "5 Reduz"
            << "Voltooi een rondte" << "Voltooi die huistaak en tik Ek is klaar. Jou ouer gaan dit na voordat jy Reduz verdien.";
        // The languages are not word for word translations: the English parent text speaks of the
        // task, this one of the activity. Each language therefore needs its own expected text.
        QTest::newRow("home task, af parent") << home << true << false << "" << "" << "" << "" << ""
            << "Jou speler voltooi die aktiwiteit in Kindermodus en tik Ek is klaar. Jy gaan dit na voordat Reduz toegeken word.";
        QTest::newRow("lesson reviewed, child") << lessonReview << false << true << "Open lesson" << "Kestrova lesson" << ""
            << "Practice only · no Reduz" << "" << "Complete the lesson, then tap I finished. Your parent checks it.";
        QTest::newRow("lesson reviewed, parent") << lessonReview << false << false << "" << "" << "" << "" << ""
            << "Your child completes the activity in Kid Mode and taps I finished. You check it.";
        QTest::newRow("lesson reviewed, af child") << lessonReview << true << true << "Maak les oop" << "Kestrova-les" << "" << ""
            << "" << "Voltooi die aktiwiteit en tik Ek is klaar. Jou ouer gaan dit na.";
        // Only the activity is replaced, so the 5 stars of the base remain and the text keeps
        // "before you earn Reduz". The reviewed lesson above has 0 stars and ends at "Your parent
        // checks it."
        QTest::newRow("arcade reviewed, child") << zmcWith(home, "activity", QVariantMap{{"kind", "arcade"}}) << false << true
            << "Open Arcade" << "Arcade activity" << "" << "" << ""
            << "Play the Arcade activity, then tap I finished. Your parent checks it before you earn Reduz.";
        // Also has no activity, but the server checks it, so the fallback is a general Kestrova
        // activity and not a home task.
        QTest::newRow("no activity, checked") << checked << false << true << "Open activity" << "Kestrova activity"
            << "Checked by Kestrova" << "3 Reduz" << "" << "Complete your Kestrova lesson. Kestrova checks completion before awarding Reduz.";
        QTest::newRow("no activity, checked, af") << checked << true << false << "Maak aktiwiteit oop" << "Kestrova-aktiwiteit"
            << "Deur Kestrova nagegaan" << "3 Reduz" << ""
            << "Voltooi jou Kestrova-les. Kestrova gaan voltooiing na. Gewone Revez- en XP-reëls geld. Keer terug na My Span om die Zori-bonus te bevestig.";
        QTest::newRow("arcade checked, no Reduz") << arcade << false << true << "Open Arcade" << "Arcade activity" << ""
            << "Practice only · no Reduz" << ""
            << "Complete one Arcade mission. Other games do not finish this mission. Revez and XP follow normal Kestrova rules. "
               "Return to My Team to confirm these Reduz. Kestrova checks completion.";
        QTest::newRow("arcade checked, af") << arcade << true << true << "Maak Arcade oop" << "Arcade-aktiwiteit" << "" << "" << ""
            << "Voltooi een Arcade-missie. Ander speletjies voltooi nie hierdie missie nie. Kestrova gaan voltooiing na. "
               "Gewone Revez- en XP-reëls geld. Keer terug na My Span om voltooiing te bevestig.";
        // The language named in the text is the one the mission is practised in, not the one the
        // app is shown in. Here an English screen says "Afrikaans"; the next row has an Afrikaans
        // screen that says "Engels".
        QTest::newRow("word practice, p 0") << zmcPractice("diraziru", 2, 0, "af", 7) << false << true << "Start practice"
            << word + " · Level 2" << "Checked by Kestrova" << "7 Reduz" << "Solve one word"
            << "Solve one word in " + word + ", Level 2, Afrikaans. Kestrova checks your result. Keep your normal Revez and XP; "
               "return to My Team to confirm the extra Reduz.";
        QTest::newRow("word practice, p 80, af") << zmcPractice("diraziru", 2, 80, "en", 0) << true << true << "Begin oefen"
            << word + " · Vlak 2" << "" << "Slegs oefening · geen Reduz" << "Los ’n woord met minstens 80% akkuraatheid op"
            << "Los ’n woord met minstens 80% akkuraatheid op in " + word + ", Vlak 2, Engels. Kestrova gaan voltooiing na. "
               "Gewone Revez- en XP-reëls geld. Keer terug na My Span om voltooiing te bevestig.";
        // With 0 stars the ending changes to "to confirm completion"; the row with 7 stars ends in
        // "to confirm the extra Reduz".
        QTest::newRow("word practice, p 80") << zmcPractice("diraziru", 1, 80, "en", 0) << false << false << "" << "" << "" << ""
            << "Solve a word with at least 80% accuracy"
            << "Solve a word with at least 80% accuracy in " + word + ", Level 1, English. Kestrova checks your result. "
               "Keep your normal Revez and XP; return to My Team to confirm completion.";
        // This game states its target as correct answers out of 8. 70% of 8 is 5.6, shown as 6,
        // because 5 of 8 would be only 62.5%. The next row gives 100% as 8 of 8.
        QTest::newRow("game practice, p 70, af") << zmcPractice("word_rocket", 1, 70, "af", 4) << true << true << ""
            << rocket + " · Vlak 1" << "" << "4 Reduz" << "Kry minstens 6 uit 8 reg" << "";
        QTest::newRow("game practice, p 100") << zmcPractice("word_rocket", 1, 100, "en", 4) << false << true << "" << "" << ""
            << "" << "Get at least 8 of 8 correct" << "";
        // Replacing the activity drops the game, language and accuracy set by the helper. The type
        // falls back to a general name but keeps the band as "Vlak 3", and the goal becomes one
        // round.
        QTest::newRow("practice without a game") << zmcWith(zmcPractice("", 3, 0, "en", 4), "activity",
                                                            QVariantMap{{"kind", "arcade_practice"}, {"band", 3}})
            << true << true << "" << "Arcade practice · Vlak 3" << "" << "" << "Voltooi een rondte" << "";
        QTest::newRow("approved, no Reduz") << zmcWith(zmcWith(home, "status", "APPROVED"), "stars", 0) << false << true << ""
            << "" << "" << "Practice only · no Reduz" << "" << "Practice completed and checked.";
        // Approval turns the offer into a result: an active mission with 3 stars shows "3 Reduz",
        // an approved one with 9 shows "9 Reduz earned", and the instructions report the outcome
        // instead of what to do.
        QTest::newRow("approved") << zmcWith(zmcWith(checked, "status", "APPROVED"), "stars", 9) << false << false << "" << ""
            << "" << "9 Reduz earned" << "" << "Completed and checked. This award is saved in your Reduz history.";
        QTest::newRow("approved, af") << zmcWith(zmcWith(checked, "status", "APPROVED"), "stars", 9) << true << true << "" << ""
            << "" << "9 Reduz verdien" << "" << "Voltooi en nagegaan. Die beloning is in jou Zori-geskiedenis gestoor.";
        QTest::newRow("approved practice, af") << zmcWith(zmcWith(checked, "status", "APPROVED"), "stars", 0) << true << true
            << "" << "" << "" << "" << "" << "Oefening voltooi en nagegaan.";
        // While a mission is pending, the child's text mentions Reduz only if there are stars: 5
        // gives "have not been awarded yet", and 0 in the next row gives just "Sent to your parent
        // for approval."
        QTest::newRow("pending, child") << zmcWith(home, "status", "PENDING") << false << true << "" << "" << "" << "" << ""
            << "Sent to your parent. Your Reduz have not been awarded yet.";
        QTest::newRow("pending practice, child") << zmcWith(zmcWith(home, "status", "PENDING"), "stars", 0) << false << true
            << "" << "" << "" << "" << "" << "Sent to your parent for approval.";
        QTest::newRow("pending, parent") << zmcWith(home, "status", "PENDING") << false << false << "" << "" << "" << "" << ""
            << "Check the completed activity, then approve or ask your child to try again.";
        QTest::newRow("pending, af child") << zmcWith(home, "status", "PENDING") << true << true << "" << "" << "" << "" << ""
            << "Aan jou ouer gestuur vir goedkeuring. Jou Reduz is nog nie toegeken nie.";
        QTest::newRow("pending practice, af child") << zmcWith(zmcWith(home, "status", "PENDING"), "stars", 0) << true << true
            << "" << "" << "" << "" << "" << "Aan jou ouer gestuur vir goedkeuring.";
        QTest::newRow("pending, af parent") << zmcWith(home, "status", "PENDING") << true << false << "" << "" << "" << "" << ""
            << "Gaan die voltooide aktiwiteit na. Keur dit goed of vra jou speler om weer te probeer.";
        // Cancelled and expired missions have one text per language; the audience is switched
        // between the two rows of each pair.
        QTest::newRow("cancelled") << zmcWith(home, "status", "CANCELLED") << false << true << "" << "" << "" << "" << ""
            << "This mission has been cancelled.";
        QTest::newRow("cancelled, af") << zmcWith(home, "status", "CANCELLED") << true << false << "" << "" << "" << "" << ""
            << "Hierdie missie is gekanselleer.";
        QTest::newRow("expired") << zmcWith(home, "status", "EXPIRED") << false << false << "" << "" << "" << "" << ""
            << "The deadline for this mission has passed.";
        QTest::newRow("expired, af") << zmcWith(home, "status", "EXPIRED") << true << true << "" << "" << "" << "" << ""
            << "Die sperdatum vir hierdie missie is verby.";
        // Has no verification and no stars, so checker and reward must say that they are not
        // confirmed instead of assuming a default. The lesson activity is still known and still
        // sets the start and type texts.
        const QVariantMap unknown{{"status", "PAUSED"}, {"activity", QVariantMap{{"kind", "lesson"}}}};
        QTest::newRow("unknown status and checker") << unknown << false << true << "Open lesson" << "Kestrova lesson"
            << "Completion check needed" << "Reduz not confirmed" << ""
            << "Connect and refresh to confirm how this mission is checked.";
        QTest::newRow("unknown status and checker, af") << unknown << true << false << "" << "" << "Voltooiing moet nagegaan word"
            << "Reduz is nie bevestig nie" << "" << "Koppel en verfris om te bevestig hoe hierdie missie nagegaan word.";
        // An unknown status with a known checker reads like an active mission: the expected text
        // equals that of the "home task, parent" row.
        QTest::newRow("unknown status, reviewed") << zmcWith(home, "status", "PAUSED") << false << false << "" << "" << "" << ""
            << "" << "Your child completes the task in Kid Mode and taps I finished. You check it before awarding Reduz.";
        // An activity that is not a map is no activity; stars as text are not confirmed.
        QTest::newRow("activity as text, stars as text") << zmcWith(zmcWith(home, "activity", "arcade"), "stars", "5") << false
            << true << "Read task" << "Home task" << "" << "Reduz not confirmed" << ""
            << "Finish the home task, then tap I finished. Your parent checks it.";
    }

    void copy()
    {
        QFETCH(QVariantMap, mission);
        QFETCH(bool, af);
        QFETCH(bool, kid);
        // Language is fixed when the object is built, while the audience is passed only to
        // instructions(), so the other texts are the same for child and parent.
        const ZoriMissionCopy copy(af, mission);
        // The names are used below to look up the table columns, so they must match the
        // addColumn() names exactly.
        const QList<std::pair<const char *, QString>> texts{{"start", copy.start()},     {"type", copy.type()},
                                                            {"checker", copy.checker()}, {"reward", copy.reward()},
                                                            {"goal", copy.goal()},       {"instructions", copy.instructions(kid)}};
        for (const auto &[column, actual] : texts) {
            // Does by hand what QFETCH does, because QFETCH needs the column name written in the
            // code and here it varies. The cast relies on these columns being declared as QString.
            const QString expected = *static_cast<QString *>(QTest::qData(column, qMetaTypeId<QString>()));
            // QFAIL leaves the slot at the first mismatch, so the message names the column. The
            // remaining texts of that row are not compared, but later rows still run.
            if (!expected.isEmpty() && actual != expected)
                QFAIL(qPrintable(QStringLiteral("%1: \"%2\", expected \"%3\"").arg(QLatin1String(column), actual, expected)));
        }
    }

    void derivedFacts()
    {
        // A missing activity gives an empty kind and an empty activity map, and with parent review
        // that makes a home task.
        const ZoriMissionCopy none(false, QVariantMap{{"verification", "parent_review"}});
        QVERIFY(!none.kind());
        QVERIFY(none.homeTask());
        QVERIFY(none.activity().isEmpty());
        const ZoriMissionCopy practice(false, zmcPractice("diraziru", 1, 0, "en", 1));
        QVERIFY(practice.targeted());
        QVERIFY(practice.appCheck());
        QVERIFY(!practice.homeTask());
        QCOMPARE(practice.gameName(), ArcadeGameRepository::byId("hangman")->title);
        // Parent review alone does not make a home task: once an activity is present, homeTask()
        // must be false even though a parent still reviews the mission.
        const ZoriMissionCopy lesson(false, QVariantMap{{"verification", "parent_review"}, {"activity", QVariantMap{{"kind", "lesson"}}}});
        QVERIFY(!lesson.homeTask());
        QVERIFY(lesson.parentReview());
    }

    void mergeKeepsTheFirstSeen()
    {
        // The "from" entry is not part of a mission's identity; it shows which list a surviving
        // mission came from.
        const QVariantMap first{{"id", "m1"}, {"occurrence", 2}, {"from", "first"}};
        const QVariantMap second{{"id", "m1"}, {"occurrence", 2}, {"from", "second"}};
        const QVariantMap noOccurrence{{"id", "m2"}, {"from", "first"}};
        // A missing occurrence counts as 0, so this is the same mission as noOccurrence and must
        // be dropped as a duplicate.
        const QVariantMap zero{{"id", "m2"}, {"occurrence", 0}, {"from", "second"}};
        const QVariantMap other{{"id", "m3"}};
        const QList<QVariantMap> merged =
            ZoriMissionPresentation::merge({first, noOccurrence}, {other, second, zero});
        // Missions match by id and occurrence together. The first list keeps its order and wins
        // over duplicates, and new missions of the second list follow: from {other, second, zero}
        // only other is added.
        QCOMPARE(merged, (QList<QVariantMap>{first, noOccurrence, other}));
    }
};

// The Q_OBJECT class is defined in a .cpp file, so its moc output has to be included here, after
// the class.
KESTROVA_GUILESS_TEST_MAIN(ZoriMissionCopyTest)
#include "zori_mission_copy_test.moc"
