/*
 * Opens the results screen on a navigator and checks its cards, its back arrow, its reaction to an
 * account change, its web link and its guided tour. A screen is fed either a fixed session or a
 * session plus arguments, and in the second case it follows the shared notifier for those
 * arguments. Most checks read labels by object name, while the rest go through the screen's
 * controller. Configuration, providers, session scope and reduced motion are process-wide, so init
 * and cleanup put them back around each test, and the navigator is taken down before the data
 * below it.
 */
#include "await_task.h"
#include "data/database/local_database.h"
#include "database_fixture.h"
#include "test_environment.h"
#include "test_metatypes.h"

#include "core/app_config.h"
#include "core/error_zone.h"
#include "platform/routing/navigator.h"
#include "backend/session/session_scope_changes.h"
#include "features/assessments/evaluation/providers/evaluation_notifier.h"
#include "features/assessments/evaluation/providers/evaluation_providers.h"
#include "features/assessments/evaluation/screens/evaluation_results_screen.h"
#include "features/assessments/evaluation/screens/evaluation_results_screen_controller.h"
#include "features/assessments/evaluation/services/evaluation_local_db.h"
#include "features/help/support/coachmark_overlay.h"
#include "features/help/support/coachmark_runner.h"
#include "features/help/onboarding/yarla_assistant_widget.h"
#include "kit/ui/reduced_motion.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

// Returns a marker for an absent label. Besides avoiding a null dereference, this lets a test
// prove that a row does not exist by comparing with the marker.
QString shown(const QWidget &widget, const QString &name)
{
    const auto *label = widget.findChild<QLabel *>(name);
    return label ? label->text() : QStringLiteral("<missing %1>").arg(name);
}

// Value labels are named "value:" followed by the name of the row, so a missing row reads
// "<missing value:Relative Efficiency>".
QString rowValue(const QWidget &widget, const QString &label)
{
    return shown(widget, QStringLiteral("value:") + label);
}

// A session with reading scores and four perception totals but no one-minute score. The gaps are
// deliberate inputs too: they produce the dashes and the absent report rows.
EvaluationSession scoredSession()
{
    EvaluationSession session = EvaluationSession::initial(QStringLiteral("res-1"), QStringLiteral("kid-7"), 5,
                                                           QStringLiteral("Noah Dlamini"), AppLanguage::en);
    return session.copyWith({.gradedReadingSpeed = 84.6,
                             .comprehensionScore = 80,
                             .formPerceptionTotal = 5,
                             .sequenceTotal = 12,
                             .auditoryTotal = 20,
                             .spacialRelationsTotal = 7,
                             .lastUpdated = QDateTime(QDate(2026, 3, 5), QTime(9, 7))});
}

// Spins the event loop until no launched task is left, and gives false if that takes more than ten
// seconds.
bool resultsIdle()
{
    return detail::spinUntil([] { return ErrorZone::running() == 0; }, 10000);
}

} // namespace

class EvaluationResultsScreenTest : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<DatabaseFixture> m_fixture;
    // Declared after the fixture, so it is destroyed first: its pages may be reading from the
    // database.
    std::unique_ptr<Navigator> m_navigator;

    // Passing args puts the screen in linked mode, where it follows a notifier; without them it
    // shows the given session. The returned pointer is for lookups and is good while the page
    // stays on the navigator, so it is not to be deleted by the test.
    EvaluationResultsScreen *open(EvaluationSession session, std::optional<EvaluationSessionArgs> args = std::nullopt)
    {
        auto *screen = new EvaluationResultsScreen(std::move(session), std::move(args));
        // The push completes when the page is popped, so its result is sent to a throwaway object
        // rather than awaited, which would block the test here.
        feedSharedResult<QVariant>(m_navigator->push(screen), {});
        return screen;
    }

private Q_SLOTS:
    void init()
    {
        // Set before any widget is built, so that page changes and overlays do not depend on the
        // timing of animations.
        ReducedMotion::setForTesting(true);
        SessionScopeChanges::resetForTesting();
        m_fixture = std::make_unique<DatabaseFixture>();
        // The database is opened up front, so that work started by a screen does not have to wait
        // for it.
        awaitTask(LocalDatabase::instance().database());
        RouteTable routes;
        // An empty home page lies under the results screen, so going back has somewhere to land.
        routes.insert(QStringLiteral("/resultsHome"), [](const RouteSettings &) { return new QWidget(); });
        m_navigator = std::make_unique<Navigator>(routes, QStringLiteral("/resultsHome"));
        m_navigator->resize(800, 1200);
        m_navigator->show();
    }

    void cleanup()
    {
        // The order matters. Removing the pages first stops them from starting new work, then the
        // running tasks finish, and after that the providers and the database they use can go.
        m_navigator.reset();
        QVERIFY(resultsIdle());
        EvaluationProviders::resetForTesting();
        m_fixture.reset();
        SessionScopeChanges::resetForTesting();
        AppConfig::resetForTesting();
        // An empty optional lifts the override, whereas false would itself be a forced setting.
        ReducedMotion::setForTesting(std::nullopt);
    }

    void theCardsOfAScoredAssessment()
    {
        EvaluationResultsScreen *screen = open(scoredSession());
        QCOMPARE(shown(*screen, QStringLiteral("resultsTitle")), QStringLiteral("Evaluation Results"));
        QCOMPARE(screen->findChild<QToolButton *>(QStringLiteral("resultsBack"))->toolTip(),
                 QStringLiteral("Back to evaluations"));
        // The text-less arrow is named for assistive technology.
        QCOMPARE(screen->findChild<QToolButton *>(QStringLiteral("resultsBack"))->accessibleName(),
                 QStringLiteral("Back to evaluations"));
        QCOMPARE(shown(*screen, QStringLiteral("lastSaved")), QStringLiteral("Last saved: 05/03/2026 09:07"));
        QCOMPARE(shown(*screen, QStringLiteral("syncSentence")),
                 QStringLiteral("Results saved. Review them before sending to Zentaro."));
        // The tile rounds 84.6 to 85, while the detailed row further down keeps the decimal.
        QCOMPARE(shown(*screen, QStringLiteral("speedTileValue")), QStringLiteral("85 WPM"));
        QCOMPARE(shown(*screen, QStringLiteral("comprehensionTileValue")), QStringLiteral("80%"));
        QCOMPARE(rowValue(*screen, QStringLiteral("Graded Reading Speed")), QStringLiteral("84.6"));
        QCOMPARE(rowValue(*screen, QStringLiteral("One Minute Reading")), QStringLiteral("-"));
        // Neither a one-minute score nor a report: only the four reading rows.
        QCOMPARE(rowValue(*screen, QStringLiteral("Relative Efficiency")), QStringLiteral("<missing value:Relative Efficiency>"));
        // Rows show a band rather than the raw total: 5 becomes 1 and 12 becomes 2. The four bands
        // add up to 7 of a possible 16, and 7 / 4 gives the average of 1.75.
        QCOMPARE(rowValue(*screen, QStringLiteral("Form Perception")), QStringLiteral("1"));
        QCOMPARE(rowValue(*screen, QStringLiteral("Sequencing")), QStringLiteral("2"));
        QCOMPARE(rowValue(*screen, QStringLiteral("Total")), QStringLiteral("7 / 16"));
        QCOMPARE(rowValue(*screen, QStringLiteral("Average")), QStringLiteral("1.75"));
        // Checks that a band was found without tying the test to its wording.
        QVERIFY(rowValue(*screen, QStringLiteral("Form Band")) != QStringLiteral("-"));
        // An unanswered yes/no question shows a dash, so that it cannot be mistaken for an answer
        // of no.
        QCOMPARE(rowValue(*screen, QStringLiteral("Cross Dominance")), QStringLiteral("-"));
        QCOMPARE(rowValue(*screen, QStringLiteral("Wilkins Test")), QStringLiteral("-"));
        QCOMPARE(rowValue(*screen, QStringLiteral("Spelling Term")), QStringLiteral("-"));
    }

    void aOneMinuteScoreAddsTheReportRows()
    {
        // A one-minute score is what brings in the report rows. The two yes/no answers are set to
        // opposite values, so that a false answer is seen to give "No" and not the dash of a
        // missing one.
        EvaluationResultsScreen *screen = open(scoredSession().copyWith(
            {.language = AppLanguage::af, .oneMinuteReadingScore = 60, .crossDominance = true, .wilkinsTest = false}));
        QCOMPARE(rowValue(*screen, QStringLiteral("One Minute Reading")), QStringLiteral("60"));
        // The names of these report rows follow the session's language, while the rows checked
        // below are still found under their English names.
        QVERIFY(screen->findChild<QLabel *>(QStringLiteral("value:Relatiewe Doeltreffendheid")));
        QVERIFY(screen->findChild<QLabel *>(QStringLiteral("value:Leesouderdom")));
        QCOMPARE(rowValue(*screen, QStringLiteral("Cross Dominance")), QStringLiteral("Yes"));
        QCOMPARE(rowValue(*screen, QStringLiteral("Wilkins Test")), QStringLiteral("No"));
        QCOMPARE(shown(*screen, QStringLiteral("resultsTitle")), QStringLiteral("Evaluasie Resultate"));
    }

    void emptyNamesAndUntestedTiles_data()
    {
        QTest::addColumn<AppLanguage>("language");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("untested");
        QTest::newRow("en") << AppLanguage::en << QStringLiteral("Saved assessment") << QStringLiteral("Not tested");
        QTest::newRow("af") << AppLanguage::af << QStringLiteral("Gestoorde assessering") << QStringLiteral("Nie getoets nie");
    }

    void emptyNamesAndUntestedTiles()
    {
        QFETCH(AppLanguage, language);
        QFETCH(QString, heading);
        QFETCH(QString, untested);
        EvaluationResultsScreen *screen = open(EvaluationSession::initial(QStringLiteral("res-2"), QStringLiteral("kid-7"),
                                                                          3, QString(), language));
        // The search starts at the header, because a lookup from the screen could find the title
        // of another card with the same object name.
        QCOMPARE(screen->findChild<QWidget *>(QStringLiteral("resultsHeader"))->findChild<QLabel *>(QStringLiteral("cardTitle"))->text(),
                 heading);
        // A missing score gives words instead of a number, so an untested pupil does not appear to
        // have scored zero.
        QCOMPARE(shown(*screen, QStringLiteral("speedTileValue")), untested);
        QCOMPARE(shown(*screen, QStringLiteral("comprehensionTileValue")), untested);
    }

    void linkedModeFollowsTheNotifier()
    {
        const EvaluationSessionArgs args{QStringLiteral("kid-7"), 5};
        // The provider is looked up by these arguments, and the screen gets the same ones, so both
        // reach one notifier. The handle is held for the whole test.
        EvaluationNotifierHandle notifier = evaluationNotifierProvider(args);
        // Awaited before opening, so that the state passed to the screen is already the new
        // session.
        awaitTask(notifier->initializeNewSession(5, QStringLiteral("kid-7"), AppLanguage::en, QStringLiteral("Noah")));
        EvaluationResultsScreen *screen = open(notifier->state(), args);
        QCOMPARE(screen->findChild<QToolButton *>(QStringLiteral("resultsBack"))->toolTip(),
                 QStringLiteral("Back to assessment"));
        QCOMPARE(screen->findChild<QToolButton *>(QStringLiteral("resultsBack"))->accessibleName(),
                 QStringLiteral("Back to assessment"));
        // The change is made on the notifier and not on the screen, so the row can pick it up just
        // by listening.
        awaitTask(notifier->updateSpellingInfo({.spellingGrade = QStringLiteral("Grade 4")}));
        QCOMPARE(rowValue(*screen, QStringLiteral("Spelling Grade")), QStringLiteral("Grade 4"));
    }

    void backWaitsWhileBusy()
    {
        EvaluationResultsScreen *screen = open(scoredSession());
        auto *back = screen->findChild<QToolButton *>(QStringLiteral("resultsBack"));
        screen->controller()->setBusy(true);
        QVERIFY(!back->isEnabled());
        // Disabling the arrow is not enough, since a page can also be left through the navigator.
        // A busy page has to refuse that request as well.
        m_navigator->maybePop();
        QCOMPARE(m_navigator->topPage(), screen);
        screen->controller()->setBusy(false);
        QVERIFY(back->isEnabled());
        QTest::mouseClick(back, Qt::LeftButton);
        // The screen may be gone after the pop, so its pointer is compared but not dereferenced.
        QVERIFY(m_navigator->topPage() != screen);
    }

    void anAccountChangeIsForGood()
    {
        EvaluationResultsScreen *screen = open(scoredSession());
        QVERIFY(screen->controller()->current());
        // From here the results belong to an account that is no longer current, so they are
        // covered by a notice and the controller stops being current.
        SessionScopeChanges::sessionChanged(false);
        QVERIFY(!screen->controller()->current());
        QVERIFY(screen->findChild<QWidget *>(QStringLiteral("accountChangedPage"))->isVisible());
        QCOMPARE(shown(*screen, QStringLiteral("accountChangedTitle")), QStringLiteral("Evaluation"));
        // Neither a second session change nor a late message from work begun earlier may bring the
        // old results back. The screen stays closed off until it is opened anew.
        SessionScopeChanges::sessionChanged(true);
        screen->controller()->setSyncMessage(QStringLiteral("later"));
        QVERIFY(screen->findChild<QWidget *>(QStringLiteral("accountChangedPage"))->isVisible());
        QVERIFY(!screen->controller()->current());
    }

    void theZentaroAddress_data()
    {
        QTest::addColumn<QString>("slug");
        QTest::addColumn<std::optional<QString>>("address");
        // Spaces around the slug are dropped before it goes into the address.
        QTest::newRow("plain") << QStringLiteral(" ev-12 ")
                               << std::optional<QString>(QStringLiteral("https://web.test/student/evaluation/ev-12/edit"));
        // Slash, question mark and hash are percent-encoded, which keeps the slug a single path
        // segment: otherwise "?" would start a query and "#" a fragment.
        QTest::newRow("reserved characters")
            << QStringLiteral("a/b?c#d")
            << std::optional<QString>(QStringLiteral("https://web.test/student/evaluation/a%2Fb%3Fc%23d/edit"));
        // Dots are not changed by percent-encoding, and ".." as a segment means one level up, so
        // no address is given at all.
        QTest::newRow("dot dot") << QStringLiteral("..") << std::optional<QString>();
        // After trimming nothing is left, which counts as having no slug.
        QTest::newRow("blank") << QStringLiteral("  ") << std::optional<QString>();
    }

    void theZentaroAddress()
    {
        QFETCH(QString, slug);
        QFETCH(std::optional<QString>, address);
        AppConfig::Values values = AppConfig::values();
        // The base ends in a slash, yet the expected address has a single one before "student", so
        // the join must not double it. The other settings keep their current values.
        values.zentaroWebBase = QStringLiteral("https://web.test/");
        AppConfig::setForTesting(values);
        QCOMPARE(EvaluationResultsScreenController::zentaroPageAddress(
                     scoredSession().copyWith({.remoteEvaluationSlug = slug})),
                 address);
    }

    void openingTheZentaroPage()
    {
        EvaluationResultsScreen *screen = open(scoredSession().copyWith({.remoteEvaluationSlug = QStringLiteral("ev-1")}));
        QList<QUrl> opened;
        // Captured by reference, so that the same opener can first refuse and later accept.
        bool accept = false;
        // Stands in for the system browser and records each address it is given.
        screen->controller()->setUrlOpener([&opened, &accept](const QUrl &url) {
            opened.append(url);
            return accept;
        });
        // Text that is not a web address is dropped before it reaches the opener, and without a
        // message.
        screen->controller()->openZentaroPage(QStringLiteral("not a web address"));
        QVERIFY(opened.isEmpty());
        QCOMPARE(m_navigator->snackBarMessage(), QString());
        screen->controller()->openZentaroPage(QStringLiteral("https://web.test/student/evaluation/ev-1/edit"));
        QCOMPARE(opened.size(), 1);
        // The opener was called but returned false, and that refusal is what the user is told
        // about.
        QCOMPARE(m_navigator->snackBarMessage(), QStringLiteral("Could not open Zentaro page."));
        // Cleared so that the empty message after the next attempt proves success and is not just
        // the old one gone.
        m_navigator->clearSnackBars();
        accept = true;
        screen->controller()->openZentaroPage(QStringLiteral("https://web.test/student/evaluation/ev-1/edit"));
        QCOMPARE(opened.size(), 2);
        QCOMPARE(m_navigator->snackBarMessage(), QString());
        // A linked assessment needs no check.
        QCOMPARE(screen->controller()->zentaroHasEvaluations(), std::optional<bool>(true));
    }

    void theHelpActions()
    {
        EvaluationResultsScreen *screen = open(scoredSession());
        YarlaAssistantOverlay *assistant = screen->assistant();
        QCOMPARE(assistant->summary().title, QStringLiteral("Evaluation Results"));
        const QList<YarlaScreenHelpAction> &actions = assistant->actions();
        QCOMPARE(actions.size(), 3);
        QCOMPARE(actions.at(0).title, QStringLiteral("Read the Summary"));
        QCOMPARE(actions.at(1).title, QStringLiteral("Sync and Submission"));
        QCOMPARE(actions.at(2).title, QStringLiteral("Zentaro Link"));
        // The tour finds its targets through these keys, so they must point at the very widgets on
        // screen.
        QCOMPARE(screen->controller()->headerKey()->widget(), screen->findChild<QWidget *>(QStringLiteral("resultsHeader")));
        QCOMPARE(screen->controller()->summaryKey()->widget(), screen->findChild<QWidget *>(QStringLiteral("summaryCard")));

        // The first tour points at the header, then at the summary card.
        SharedResult<void> tour;
        // The task and the result are parameters and not captures, because a coroutine copies its
        // parameters into its frame, while captures live in the lambda object, which is destroyed
        // at the end of this statement. The result is a shared handle, so completing the copy is
        // seen through tour.
        ErrorZone::launch([](QCoro::Task<> run, SharedResult<void> done) -> QCoro::Task<> {
            co_await std::move(run);
            done.complete();
        }(actions.at(0).onSelected(screen), tour));
        // A QPointer turns null when the overlay is deleted, so the comparison below does not use
        // a dangling address.
        QPointer<CoachmarkOverlay> overlay;
        const QStringList titles{QStringLiteral("Read the Summary"), QStringLiteral("Evaluation Summary")};
        for (int i = 0; i < titles.size(); ++i) {
            CoachmarkOverlay *found = nullptr;
            QVERIFY(detail::spinUntil([&] {
                for (CoachmarkOverlay *candidate : m_navigator->findChildren<CoachmarkOverlay *>()) {
                    // The overlay of the previous step can still be a child for a moment after its
                    // button was clicked, so it is passed over until a different one appears.
                    if (candidate != overlay.data())
                        found = candidate;
                }
                return found != nullptr;
            }, 5000));
            overlay = found;
            QCOMPARE(overlay->findChild<QLabel *>(QStringLiteral("zida-guide-title"))->text(), titles.at(i));
            QVERIFY(overlay->target().has_value());
            for (QPushButton *button : overlay->findChildren<QPushButton *>()) {
                // The last step has another button: with two titles, i = 0 looks for "Next" and i
                // = 1 for "Finish".
                if (button->text() == (i + 1 == titles.size() ? QStringLiteral("Finish") : QStringLiteral("Next"))) {
                    QTest::mouseClick(button, Qt::LeftButton);
                    // The click may tear down the overlay with its buttons, so the loop must not
                    // go on to the next pointer.
                    break;
                }
            }
        }
        // The action's task ends after the last step is closed, not when the tour opens.
        QVERIFY(detail::spinUntil([&tour] { return tour.isDone(); }, 5000));
    }
};

// As the class is declared in this .cpp, the moc source has to follow it in the same translation
// unit.
KESTROVA_WIDGET_TEST_MAIN(EvaluationResultsScreenTest)
#include "evaluation_results_screen_test.moc"
