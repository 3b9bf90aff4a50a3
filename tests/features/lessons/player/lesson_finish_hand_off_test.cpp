/*
 * Tests what follows a finished lesson: opening the arcade and showing the celebration dialog,
 * both of them coroutine tasks. The tests build a HandOffRig; the table-driven ones start the
 * task, let it run until it waits, check what is on screen, then close the page or dialog and
 * expect the task to finish. Two further tests replace the player page first and expect the task
 * to end without opening anything.
 */
#include "await_task.h"
#include "test_environment.h"
#include "test_metatypes.h"

#include "core/kestrova_application.h"
#include "platform/routing/navigator.h"
#include "features/lessons/player/lesson_finish_hand_off.h"
#include "features/lessons/player/presentation/lesson_celebration.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

// A navigator whose first page plays the part of the lesson player. The arcade route's lambda
// holds `this`, so a rig must stay where it was built.
struct HandOffRig
{
    explicit HandOffRig(bool withArcade)
    {
        RouteTable routes;
        routes.insert(QStringLiteral("/lesson"), [](const RouteSettings &) { return new QWidget; });
        // Without the route, the arcade request has an id but nowhere to go, which is the last row
        // of arcade_data().
        if (withArcade) {
            routes.insert(QStringLiteral("/arcade"), [this](const RouteSettings &settings) {
                arcadeArguments.append(settings.arguments.toMap());
                return new QWidget;
            });
        }
        navigator = std::make_unique<Navigator>(routes, QStringLiteral("/lesson"));
        navigator->resize(800, 600);
        navigator->show();
        player = navigator->topPage();
    }

    // Starts `task` and lets it run until it waits.
    SharedResult<> start(QCoro::Task<> task)
    {
        // The returned copy shares its result with the one fed here, so callers can watch isDone()
        // on it after this returns. A task that never has to wait is already done by then.
        SharedResult<> done;
        feedSharedResult<void>(std::move(task), done);
        QTest::qWait(0);
        return done;
    }

    // One entry per opening, so a comparison with a one-item list also catches a second opening.
    // Declared before the navigator, it outlives the pages and routes that write to it.
    QList<QVariantMap> arcadeArguments;
    std::unique_ptr<Navigator> navigator;
    // Becomes null when the page is deleted, so a test can hand over a player that has gone.
    QPointer<QWidget> player;
};

// Keeps duplicates and the order of findChildren(), which the checks on several chips and on the
// last result rely on.
QStringList handOffLabelTexts(const QWidget *root, const QString &name)
{
    QStringList texts;
    for (const QLabel *label : root->findChildren<QLabel *>(name))
        texts.append(label->text());
    return texts;
}

} // namespace

class LessonFinishHandOffTest : public QObject
{
    Q_OBJECT

private slots:
    // An empty `arguments` column means the arcade must stay closed and `notice` must be shown;
    // otherwise it is the exact map the arcade page receives.
    void arcade_data()
    {
        QTest::addColumn<QVariantMap>("student");
        QTest::addColumn<QString>("studentId");
        QTest::addColumn<bool>("withArcade");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QVariantMap>("arguments");

        const QString missing = QStringLiteral("Student ID missing. Open from the dashboard and try again.");
        // The word "unknown" counts as no id, and a name alone does not replace one.
        QTest::newRow("no id anywhere") << QVariantMap{{"name", "Amy"}} << "unknown" << true << missing << QVariantMap();
        QTest::newRow("blank argument") << QVariantMap() << "   " << true << missing << QVariantMap();
        // The map's slug wins over the argument "other" and loses its spaces, " amy " becoming
        // "amy". The level passes through untouched, while the absent name becomes "Player".
        QTest::newRow("slug trimmed, name defaulted")
            << QVariantMap{{"slug", " amy "}, {"level", 3}} << "other" << true << QString()
            << QVariantMap{{"slug", "amy"}, {"level", 3}, {"name", "Player"}, {"arcadeOnly", false}};
        // With no slug and an empty argument, "S-7" is copied into slug and "Zed" into name; the
        // source keys stay in the map.
        QTest::newRow("student number and screen name")
            << QVariantMap{{"studentNumber", "S-7"}, {"screen_name", "Zed"}} << "" << true << QString()
            << QVariantMap{{"studentNumber", "S-7"}, {"screen_name", "Zed"}, {"name", "Zed"}, {"slug", "S-7"},
                           {"arcadeOnly", false}};
        // Nothing in the map identifies the student, so the argument "amy" becomes the slug.
        QTest::newRow("argument as the id") << QVariantMap{{"name", "Amy"}} << "amy" << true << QString()
                                            << QVariantMap{{"name", "Amy"}, {"slug", "amy"}, {"arcadeOnly", false}};
        QTest::newRow("no arcade route") << QVariantMap{{"slug", "amy"}} << "" << false
                                         << QStringLiteral("Arcade screen not found.") << QVariantMap();
    }

    void arcade()
    {
        QFETCH(QVariantMap, student);
        QFETCH(QString, studentId);
        QFETCH(bool, withArcade);
        QFETCH(QString, notice);
        QFETCH(QVariantMap, arguments);

        HandOffRig rig(withArcade);
        SharedResult<> done = rig.start(openLessonArcade(rig.player, student, studentId));
        // Rows that open the arcade expect an empty message here.
        QCOMPARE(rig.navigator->snackBarMessage(), notice);
        // A refused request ends by itself, leaving the lesson page alone on the navigator.
        if (arguments.isEmpty()) {
            QVERIFY(done.isDone());
            QVERIFY(rig.arcadeArguments.isEmpty());
            QCOMPARE(rig.navigator->depth(), 1);
            return;
        }
        QCOMPARE(rig.arcadeArguments, QList<QVariantMap>{arguments});
        // The task stays pending as long as the arcade page is open, and popping that page lets it
        // finish.
        QVERIFY(!done.isDone());
        QVERIFY(rig.navigator->pop());
        QVERIFY(detail::spinUntil([&] { return done.isDone(); }, 2000));
    }

    void arcadeNeedsAnOpenPlayer()
    {
        HandOffRig rig(true);
        // Takes the player page off the navigator. The slug and the arcade route are both valid,
        // so the missing page is the one thing left to stop the opening.
        rig.navigator->replaceAll(new QWidget);
        QVERIFY(!Navigator::isMounted(rig.player));
        awaitTask(openLessonArcade(rig.player, QVariantMap{{"slug", "amy"}}, QString()));
        QVERIFY(rig.arcadeArguments.isEmpty());
    }

    void celebration_data()
    {
        QTest::addColumn<std::optional<QVariantMap>>("receipt");
        QTest::addColumn<QString>("revezLine");
        QTest::addColumn<QStringList>("details");

        // 1500 units read as 1.5 Revez, a thousand units to one.
        QTest::newRow("lesson receipt") << std::optional<QVariantMap>(
            QVariantMap{{"xpAwarded", 62}, {"revezAwardedUnits", 1500}, {"reason", "eligible"}})
                                        << "+1.5 Revez" << QStringList{"Completion reward confirmed"};
        // This map has no unit count, so `awarded` is shown whole: 3, split in the detail line
        // into base 2 and accuracy bonus 1.
        QTest::newRow("earlier scheme map")
            << std::optional<QVariantMap>(QVariantMap{{"awarded", 3}, {"eligible", true}, {"base", 2}, {"accuracyBonus", 1}})
            << "+3 Revez" << QStringList{QStringLiteral("Lesson +2  \u2022  Accuracy +1")};
        // An empty optional yields the waiting text and no detail label at all.
        QTest::newRow("no receipt") << std::optional<QVariantMap>() << "Revez awaiting sync" << QStringList();
    }

    void celebration()
    {
        QFETCH(std::optional<QVariantMap>, receipt);
        QFETCH(QString, revezLine);
        QFETCH(QStringList, details);

        // Shared by the rows, which differ only in the receipt. 62 returns in the XP chip, 1240 as
        // the total, and FIRST_LESSON as "First Lesson".
        LessonScoringOutcome scoring;
        scoring.xpEarned = 62;
        scoring.streak = 4;
        scoring.newTotalXp = 1240;
        scoring.achievements = {QStringLiteral("FIRST_LESSON")};
        scoring.unlock = UnlockResult{true, false, 2, QStringLiteral("frog-pond"), 1};

        HandOffRig rig(true);
        SharedResult<> done =
            rig.start(showMissionCompleteOverlay(rig.player, LessonSummary::forLocalScoring(scoring, receipt), 87.6, true));
        // The dialog is looked up beneath the player page, its parent.
        auto *dialog = rig.player->findChild<LessonCelebration *>();
        QVERIFY(dialog);
        QVERIFY(dialog->isModal());
        QVERIFY(dialog->isVisible());
        QCOMPARE(handOffLabelTexts(dialog, "revezLine"), QStringList{revezLine});
        QCOMPARE(handOffLabelTexts(dialog, "revezDetail"), details);
        QCOMPARE(handOffLabelTexts(dialog, "submittedLine"), QStringList{"Lesson submitted!"});
        // 87.6 is rounded to a whole percent, giving 88.
        QCOMPARE(handOffLabelTexts(dialog, "chip"), QStringList({"88% accuracy", "+62 lesson XP"}));
        QCOMPARE(handOffLabelTexts(dialog, "unlockMessage"), QStringList{"Next story unlocked: frog-pond"});
        QCOMPARE(handOffLabelTexts(dialog, "achievements"), QStringList{"First Lesson"});
        // Total XP has to be the last result pair; the ones before it are not compared.
        QCOMPARE(handOffLabelTexts(dialog, "resultLabel").last(), QStringLiteral("Total XP"));
        QCOMPARE(handOffLabelTexts(dialog, "resultValue").last(), QStringLiteral("1240"));
        QVERIFY(!done.isDone());

        QTest::mouseClick(dialog->findChild<QPushButton *>("closeButton"), Qt::LeftButton);
        QVERIFY(detail::spinUntil([&] { return done.isDone(); }, 2000));
        // Waited for separately, since the dialog may be deleted a little after the task
        // completes.
        QVERIFY(detail::spinUntil([&] { return !rig.player->findChild<LessonCelebration *>(); }, 2000));
    }

    void celebrationNeedsAnOpenPlayer()
    {
        HandOffRig rig(true);
        QPointer<QWidget> player = rig.player;
        rig.navigator->replaceAll(new QWidget);
        awaitTask(showMissionCompleteOverlay(player, LessonSummary{}, 50.0, false));
        // Holds whether the replaced page is already deleted or still waiting for deletion; in the
        // second case it must have gained no dialog.
        QVERIFY(!player || !player->findChild<LessonCelebration *>());
    }
};

KESTROVA_WIDGET_TEST_MAIN(LessonFinishHandOffTest)
#include "lesson_finish_hand_off_test.moc"
