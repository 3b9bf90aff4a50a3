/*
 * Tests the evaluation journey as a whole: restoring an assessment, moving between its pages, its
 * confirm dialogs, saving in the background and opening the results. Tests seed assessments
 * through the evaluation store, open the screen on a real navigator with the app's routes, and act
 * through clicks, keys or controller calls. They then wait for launched work to end and compare
 * the visible page with what a second database connection reads back. The learner has no row in
 * the database unless a test adds one. The grade reading card is also checked alone, without a
 * navigator.
 */
#include "await_task.h"
#include "data/database/learner_rows.h"
#include "data/database/local_database.h"
#include "database_fixture.h"
#include "test_environment.h"

#include "core/error_zone.h"
#include "platform/routing/navigator.h"
#include "data/database/sqlite_worker.h"
#include "features/assessments/evaluation/evaluation_linear_screen.h"
#include "features/assessments/evaluation/evaluation_linear_screen_controller.h"
#include "features/assessments/evaluation/providers/evaluation_notifier.h"
#include "features/assessments/evaluation/providers/evaluation_providers.h"
#include "features/assessments/evaluation/screens/evaluation_results_screen.h"
#include "features/assessments/evaluation/screens/grade_reading_section.h"
#include "features/assessments/evaluation/services/evaluation_local_db.h"
#include "startup/app_routes.h"
#include "kit/ui/app_nav.h"
#include "kit/ui/reduced_motion.h"

#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

const QString kJourneyLearner = QStringLiteral("ana-slug");

// Returns a new store object on each call; what the calls share is the LocalDatabase instance
// behind it.
EvaluationLocalDb journeyStore()
{
    return EvaluationLocalDb(LocalDatabase::instance());
}

// Returns false if launched work is still running at the limit, so callers check it with QVERIFY.
bool journeyIdle()
{
    return detail::spinUntil([] { return ErrorZone::running() == 0; }, 15000);
}

QString journeyText(const QWidget &widget, const char *name)
{
    const auto *label = widget.findChild<QLabel *>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<missing %1>").arg(QLatin1String(name));
}

// findChild matches the type as well as the name. The icon buttons are QToolButtons and must be
// asked for as such, since the default type would give nullptr for them.
template<typename T = QPushButton>
T *journeyButton(const QWidget &widget, const char *name)
{
    return widget.findChild<T *>(QString::fromLatin1(name));
}

// The dialog is a window of its own and opens some time after the click, so the top-level widgets
// are polled. The visibility check skips an earlier dialog of the same name that is closed but not
// yet deleted. Returns nullptr if none shows up in time.
QDialog *openConfirm()
{
    QDialog *found = nullptr;
    detail::spinUntil([&found] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<QDialog *>(widget);
            if (dialog && dialog->objectName() == QLatin1String("journeyConfirmDialog") && dialog->isVisible())
                found = dialog;
        }
        return found != nullptr;
    }, 5000);
    return found;
}

} // namespace

class EvaluationJourneyTest : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<DatabaseFixture> m_fixture;
    std::unique_ptr<SideConnection> m_side;
    std::unique_ptr<Navigator> m_navigator;

    // The home page is an empty widget that stays at the bottom of the stack, so a depth of 1
    // means the journey has closed.
    void openNavigator()
    {
        RouteTable routes = appRoutes();
        routes.insert(QStringLiteral("/journeyTestHome"), [](const RouteSettings &) { return new QWidget(); });
        m_navigator = std::make_unique<Navigator>(routes, QStringLiteral("/journeyTestHome"));
        m_navigator->resize(900, 1000);
        m_navigator->show();
    }

    // Opens the journey through "/evaluate" and waits for its restore.
    EvaluationLinearScreen *openJourney(int grade = 4, std::optional<QString> id = std::nullopt, bool waitRestore = true)
    {
        // Not counted among the launched work: the push ends only when the page closes.
        if (id)
            feedSharedResult<QVariant>(m_navigator->push(new EvaluationLinearScreen(kJourneyLearner, grade, id)), {});
        else
            feedSharedResult<void>(AppNav::toEvaluate(m_navigator.get(), kJourneyLearner, grade), {});
        // The page is read right after the push, without waiting, which lets tests that pass
        // waitRestore as false see the screen while it is still restoring. The cast gives nullptr
        // if another page is on top.
        auto *screen = qobject_cast<EvaluationLinearScreen *>(m_navigator->topPage());
        if (screen && waitRestore) {
            // Three things must hold: the restore has ended, the visible page has caught up with
            // the controller's page, and no launched work is left. The first alone could let a
            // test act on a page that is about to change.
            const bool restored = detail::spinUntil(
                [screen] {
                    return !screen->controller()->initializing()
                           && screen->visiblePage() == screen->controller()->currentPage() && ErrorZone::running() == 0;
                },
                15000);
            if (!restored)
                return nullptr;
        }
        return screen;
    }

    int storedPage(const QString &id)
    {
        const QVariant page =
            m_side->value(QStringLiteral("SELECT page FROM evaluation_journey_progress WHERE sessionId = ?"), {id});
        // -100 stands for "no row". It differs from real pages and also from the -1 that the clamp
        // test stores, so "not saved" cannot be confused with page 0.
        return page.isValid() ? page.toInt() : -100;
    }

    void saveAssessment(const EvaluationSession &session, std::optional<int> page = std::nullopt)
    {
        // The session is stored first, then the page that refers to its id.
        awaitTask(journeyStore().saveSession(session));
        if (page)
            awaitTask(journeyStore().saveJourneyPage(session.id, *page));
    }

    void addLearnerRow()
    {
        // The name and the Afrikaans language are here to be found again in a newly started
        // session.
        awaitTask(LearnerRows::createStudent(QVariantMap{{"slug", kJourneyLearner},
                                                                 {"name", "Ana Smit"},
                                                                 {"learning_language", "Afrikaans"},
                                                                 {"online_level", "Level 4"},
                                                                 {"school_grade", 4}}));
    }

private Q_SLOTS:
    void init()
    {
        ReducedMotion::setForTesting(true);
        m_fixture = std::make_unique<DatabaseFixture>();
        awaitTask(LocalDatabase::instance().database());
        awaitTask(journeyStore().listAll());
        m_side = std::make_unique<SideConnection>(m_fixture->databasePath());
        openNavigator();
    }

    void cleanup()
    {
        // Clears a planned write failure that a test did not use up, before closing the pages can
        // cause more writes.
        SqliteWorker::failWriteForTesting(0);
        // Pages close first, then their remaining work is waited for, and only after that do the
        // providers, the side connection and the database go away.
        m_navigator.reset();
        QVERIFY(journeyIdle());
        EvaluationProviders::resetForTesting();
        m_side.reset();
        m_fixture.reset();
        ReducedMotion::setForTesting(std::nullopt);
    }

    // --- restore ---------------------------------------------------------------------------------

    void reopensOnTheStoredPage()
    {
        // The journey is opened without an id, so the screen has to find this open assessment
        // through the learner.
        const EvaluationSession saved = EvaluationSession::initial(QStringLiteral("open-1"), kJourneyLearner, 4);
        saveAssessment(saved, 3);
        EvaluationLinearScreen *screen = openJourney();
        QVERIFY(screen);
        QVERIFY(detail::spinUntil([screen] { return screen->visiblePage() == 3; }, 5000));
        QCOMPARE(screen->controller()->session().id, QStringLiteral("open-1"));
        QCOMPARE(m_navigator->snackBarMessage(), QStringLiteral("Your saved evaluation has been restored."));
        // Pages count from 0 and the section line from 1, so page 3 reads as section 4 of 8.
        QCOMPARE(journeyText(*screen, "sectionLine"), QStringLiteral("Afdeling 4 van 8"));
    }

    void aReportedAssessmentStartsOver()
    {
        // The learner row must exist before the journey opens, because the new session takes its
        // name and language from it.
        addLearnerRow();
        // Page 5 is stored with the finished assessment to show that it is not carried over: the
        // new session opens on page 0, under another id and without the restore message.
        saveAssessment(EvaluationSession::initial(QStringLiteral("done-1"), kJourneyLearner, 4)
                           .copyWith({.reportGenerated = true}), 5);
        EvaluationLinearScreen *screen = openJourney();
        QVERIFY(screen);
        QVERIFY(journeyIdle());
        const EvaluationSession &session = screen->controller()->session();
        QVERIFY(session.id != QStringLiteral("done-1"));
        QCOMPARE(screen->visiblePage(), 0);
        QCOMPARE(session.studentName, QStringLiteral("Ana Smit"));
        QCOMPARE(session.language, AppLanguage::af);
        QCOMPARE(session.readingLevelUsed, 4);
        QCOMPARE(m_navigator->snackBarMessage(), QString());

        // Afrikaans texts, the section line too.
        QCOMPARE(journeyText(*screen, "journeyTitle"), QStringLiteral("Evaluasie Reis"));
        QCOMPARE(journeyButton(*screen, "previousSection")->text(), QStringLiteral("Vorige afdeling"));
        QCOMPARE(journeyButton(*screen, "nextSection")->text(), QStringLiteral("Volgende afdeling"));
        // The text-less back arrow is named for assistive technology.
        QCOMPARE(journeyButton<QToolButton>(*screen, "journeyBack")->accessibleName(), QStringLiteral("Terug na evaluasies"));
        QCOMPARE(journeyText(*screen, "studentName"), QStringLiteral("Ana Smit"));
        awaitTask(screen->changePage(2));
        QCOMPARE(journeyText(*screen, "sectionLine"), QStringLiteral("Afdeling 3 van 8"));
    }

    void storedPagesAreClamped_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("shown");
        // The eight sections have pages 0 to 7, so a stored 9 is shown as 7 and a stored -1 as 0.
        QTest::newRow("9") << 9 << 7;
        QTest::newRow("-1") << -1 << 0;
    }

    void storedPagesAreClamped()
    {
        QFETCH(int, stored);
        QFETCH(int, shown);
        saveAssessment(EvaluationSession::initial(QStringLiteral("clamp-1"), kJourneyLearner, 4), stored);
        EvaluationLinearScreen *screen = openJourney();
        QVERIFY(screen);
        QVERIFY(detail::spinUntil([screen, shown] { return screen->visiblePage() == shown; }, 5000));
        // The controller must hold the clamped page too, or the next move would start from a page
        // that does not exist.
        QCOMPARE(screen->controller()->currentPage(), shown);
    }

    void anUnknownIdCannotBeRestored()
    {
        // The wait is turned off because this restore does not succeed: initializing() stays true,
        // and the helper would time out and return nullptr.
        EvaluationLinearScreen *screen = openJourney(4, QStringLiteral("nope"), false);
        QVERIFY(screen);
        // Going back is blocked while the restore runs and allowed again once it has failed, so
        // the user is not stuck on the error.
        QVERIFY(Navigator::blocksBack(screen));
        QVERIFY(detail::spinUntil([screen] { return screen->controller()->restoreError().has_value(); }, 5000));
        const QString failed = QStringLiteral("Could not restore the evaluation. Retry before entering scores.");
        QCOMPARE(journeyText(*screen, "restoreError"), failed);
        QVERIFY(!Navigator::blocksBack(screen));
        // Two quick clicks on retry must end in the same error state. The id is still unknown, so
        // trying again cannot succeed.
        QTest::mouseClick(journeyButton(*screen, "restoreRetry"), Qt::LeftButton);
        QTest::mouseClick(journeyButton(*screen, "restoreRetry"), Qt::LeftButton);
        QVERIFY(journeyIdle());
        QCOMPARE(journeyText(*screen, "restoreError"), failed);
        QVERIFY(screen->controller()->initializing());
        // The restoring view has a back button of its own, separate from the journey's. Only the
        // home page is left after the click.
        auto *back = journeyButton<QToolButton>(*screen, "restoringBack");
        QVERIFY(back->isVisible());
        QTest::mouseClick(back, Qt::LeftButton);
        QCOMPARE(m_navigator->depth(), 1);
    }

    // --- page moves ------------------------------------------------------------------------------

    void aFailedFlushKeepsThePage()
    {
        EvaluationLinearScreen *screen = openJourney();
        QVERIFY(screen);
        // Waiting here lets the writes of the opening finish. Otherwise the failure planned below
        // could hit one of those and not the save made by the page move.
        QVERIFY(journeyIdle());
        const QString id = screen->controller()->session().id;
        SqliteWorker::failWriteForTesting(1);
        QTest::mouseClick(journeyButton(*screen, "nextSection"), Qt::LeftButton);
        QVERIFY(journeyIdle());
        QCOMPARE(screen->visiblePage(), 0);
        QCOMPARE(m_navigator->snackBarMessage(), QStringLiteral("Could not save. Keep this evaluation open and retry."));
        // The failed save left no progress row, and the cleared changingPage() flag lets the user
        // press the button again.
        QCOMPARE(storedPage(id), -100);
        QVERIFY(!screen->controller()->changingPage());
    }

    void nextTwiceMovesOnePage()
    {
        EvaluationLinearScreen *screen = openJourney();
        QVERIFY(screen);
        QVERIFY(journeyIdle());
        QPushButton *next = journeyButton(*screen, "nextSection");
        QTest::mouseClick(next, Qt::LeftButton);
        // The second click arrives while the first move is still saving and is dropped, so both
        // the visible and the stored page are 1 and not 2.
        QTest::mouseClick(next, Qt::LeftButton);
        QVERIFY(journeyIdle());
        QCOMPARE(screen->visiblePage(), 1);
        QCOMPARE(storedPage(screen->controller()->session().id), 1);
        QVERIFY(journeyButton(*screen, "previousSection")->isEnabled());
    }

    void enterAndNext()
    {
        EvaluationLinearScreen *screen = openJourney();
        QVERIFY(screen);
        QVERIFY(journeyIdle());
        EvaluationNotifier *notifier = screen->controller()->notifier();
        const QString id = notifier->state().id;

        // Page 1 without a graded speed: Enter starts the test, which saves first.
        awaitTask(screen->changePage(1));
        // The move to page 1 has already stored that page. With the row deleted, the 1 found after
        // Enter must come from the save that Enter caused.
        QVERIFY(m_side->exec(QStringLiteral("DELETE FROM evaluation_journey_progress")));
        QTest::keyClick(screen, Qt::Key_Return);
        QVERIFY(journeyIdle());
        QCOMPARE(screen->visiblePage(), 1);
        QCOMPARE(storedPage(id), 1);

        awaitTask(screen->changePage(6));
        QTest::mouseClick(journeyButton(*screen, "nextSection"), Qt::LeftButton);
        QVERIFY(journeyIdle());
        QCOMPARE(screen->visiblePage(), 7);
        // Pressing Next on page 6 without entering anything moves on but does not mark the section
        // as completed.
        QVERIFY(!notifier->state().sections.value(EvaluationSectionType::dominanceEyeMovement).completed);
        QCOMPARE(journeyButton(*screen, "nextSection")->text(), QStringLiteral("Gaan resultate na"));

        // Key_Enter is the keypad key, while the earlier step used Key_Return, so both are
        // covered. On the last page it opens the results.
        QTest::keyClick(screen, Qt::Key_Enter);
        QVERIFY(detail::spinUntil([this] { return qobject_cast<EvaluationResultsScreen *>(m_navigator->topPage()); }, 5000));
        // Unlike the section skipped before, spelling is marked as completed on the way to the
        // results.
        QVERIFY(notifier->state().sections.value(EvaluationSectionType::spelling).completed);
        auto *results = qobject_cast<EvaluationResultsScreen *>(m_navigator->topPage());
        QCOMPARE(results->session().id, id);
        QCOMPARE(results->args()->studentId, kJourneyLearner);
        QCOMPARE(journeyText(*results, "resultsTitle"), QStringLiteral("Evaluasie Resultate"));
        // The results lie on top of the journey, so popping them brings back the same screen
        // object.
        m_navigator->pop();
        QCOMPARE(m_navigator->topPage(), screen);
    }

    // --- dialogs ---------------------------------------------------------------------------------

    void dialogs()
    {
        EvaluationLinearScreen *screen = openJourney();
        QVERIFY(screen);
        QVERIFY(journeyIdle());
        const QString first = screen->controller()->session().id;

        // Save and exit: a click beside the card does nothing; "Continue assessment" changes nothing.
        QTest::mouseClick(journeyButton(*screen, "journeySaveExit"), Qt::LeftButton);
        QDialog *dialog = openConfirm();
        QVERIFY(dialog);
        QCOMPARE(journeyButton(*dialog, "dialogCancel")->text(), QStringLiteral("Gaan voort met assessering"));
        // The point is close to the dialog's corner, beside the card but still inside the dialog
        // widget.
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(4, 4));
        QVERIFY(dialog->isVisible());
        QTest::mouseClick(journeyButton(*dialog, "dialogCancel"), Qt::LeftButton);
        QVERIFY(journeyIdle());
        QVERIFY(!screen->controller()->dialogOpen());
        QCOMPARE(m_navigator->topPage(), screen);

        // Start another: a click beside the card keeps the assessment; confirming starts a new one.
        QTest::mouseClick(journeyButton<QToolButton>(*screen, "journeyAdd"), Qt::LeftButton);
        dialog = openConfirm();
        QVERIFY(dialog);
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(4, 4));
        QVERIFY(journeyIdle());
        QCOMPARE(screen->controller()->session().id, first);
        // Moving the first assessment to page 2 gives it progress that can be recognised later:
        // after the second one has started on page 0, the first must still be stored with page 2.
        awaitTask(screen->changePage(2));
        QTest::mouseClick(journeyButton<QToolButton>(*screen, "journeyAdd"), Qt::LeftButton);
        dialog = openConfirm();
        QVERIFY(dialog);
        QTest::mouseClick(journeyButton(*dialog, "dialogConfirm"), Qt::LeftButton);
        QVERIFY(journeyIdle());
        QVERIFY(detail::spinUntil([screen] { return screen->visiblePage() == 0; }, 5000));
        const QString second = screen->controller()->session().id;
        QVERIFY(second != first);
        QVERIFY(awaitTask(journeyStore().loadSession(first)).has_value());
        QCOMPARE(storedPage(first), 2);

        // The back move asks too; confirming saves and closes the journey.
        QVERIFY(m_navigator->maybePop());
        dialog = openConfirm();
        QVERIFY(dialog);
        QCOMPARE(m_navigator->topPage(), screen);
        QTest::mouseClick(journeyButton(*dialog, "dialogConfirm"), Qt::LeftButton);
        QVERIFY(detail::spinUntil([this] { return m_navigator->depth() == 1; }, 5000));
        // The new assessment was left on its first page, and confirming the exit stored that page
        // before the journey closed.
        QCOMPARE(storedPage(second), 0);
    }

    // --- lifecycle -------------------------------------------------------------------------------

    void backgroundSavesOnlyOnTop()
    {
        // Opened without the wait, so that the first lifecycle change reaches the screen in the
        // middle of its restore. Saving at that point would store a page for a session that is not
        // loaded yet.
        EvaluationLinearScreen *screen = openJourney(4, std::nullopt, false);
        QVERIFY(screen);
        screen->didChangeAppLifecycleState(Qt::ApplicationInactive); // still restoring
        QVERIFY(detail::spinUntil([screen] { return !screen->controller()->initializing(); }, 5000));
        QVERIFY(journeyIdle());
        const QString id = screen->controller()->session().id;
        QCOMPARE(storedPage(id), -100);

        // With another page on top, suspending the app must not make the covered journey save.
        feedSharedResult<QVariant>(m_navigator->push(new QWidget()), {});
        screen->didChangeAppLifecycleState(Qt::ApplicationSuspended);
        QVERIFY(journeyIdle());
        QCOMPARE(storedPage(id), -100);
        m_navigator->pop();

        // Becoming active again is no reason to save. Just the hidden state that follows, with the
        // journey on top, writes page 0.
        screen->didChangeAppLifecycleState(Qt::ApplicationActive);
        QVERIFY(journeyIdle());
        QCOMPARE(storedPage(id), -100);
        screen->didChangeAppLifecycleState(Qt::ApplicationHidden);
        QVERIFY(journeyIdle());
        QCOMPARE(storedPage(id), 0);
    }

    void gradeReadingCard()
    {
        const EvaluationSession untested = EvaluationSession::initial(QStringLiteral("r-1"), kJourneyLearner, 4, QString(),
                                                                      AppLanguage::en);
        GradeReadingSection card(untested, false, QStringLiteral("Start Test"), QStringLiteral("note"));
        // The card has to be shown first, because isVisible() is false for children of a hidden
        // parent and the checks on the note and the spinner would prove nothing.
        card.show();
        QCOMPARE(journeyText(card, "readingTitle"), QStringLiteral("Grade Reading + Comprehension Test"));
        // Values that were not measured appear as a dash, not as 0.
        QCOMPARE(journeyText(card, "metricWpm"), QStringLiteral("-"));
        QCOMPARE(journeyText(card, "metricLevel"), QStringLiteral("-"));
        QVERIFY(!card.findChild<QLabel *>(QStringLiteral("basicSkillsNote"))->isVisible());
        QSignalSpy start(&card, &GradeReadingSection::startRequested);
        QTest::mouseClick(journeyButton(card, "startReadingTest"), Qt::LeftButton);
        // The card just emits the signal on a click; starting the test is left to whoever is
        // connected to it.
        QCOMPARE(start.count(), 1);

        const EvaluationSession tested = untested.copyWith({.path = EvaluationPath::basicSkills,
                                                            .gradedReadingSpeed = 72,
                                                            .comprehensionScore = 80,
                                                            .readingLevelUsed = 3});
        // The same card gets new values and the running flag. It must show the numbers with one
        // decimal, show the note because of the basicSkills path, disable its button and show the
        // spinner.
        card.setValues(tested, true, QStringLiteral("Start Test"), QStringLiteral("note"));
        QCOMPARE(journeyText(card, "metricWpm"), QStringLiteral("72.0"));
        QCOMPARE(journeyText(card, "metricComprehension"), QStringLiteral("80.0"));
        QCOMPARE(journeyText(card, "metricLevel"), QStringLiteral("3.0"));
        QVERIFY(card.findChild<QLabel *>(QStringLiteral("basicSkillsNote"))->isVisible());
        QVERIFY(!journeyButton(card, "startReadingTest")->isEnabled());
        QVERIFY(card.findChild<QProgressBar *>(QStringLiteral("readingSpinner"))->isVisible());
    }

    void toEvaluateOpensTheJourney()
    {
        // This learner has no row in the database, so the student id and grade in the session must
        // come from the call itself. The title is in Afrikaans, the language used when no learner
        // row sets another.
        feedSharedResult<void>(AppNav::toEvaluate(m_navigator.get(), QStringLiteral("kid-42"), 6), {});
        auto *screen = qobject_cast<EvaluationLinearScreen *>(m_navigator->topPage());
        QVERIFY(screen);
        QCOMPARE(screen->studentId(), QStringLiteral("kid-42"));
        QCOMPARE(screen->grade(), 6);
        QVERIFY(detail::spinUntil([screen] { return !screen->controller()->initializing(); }, 5000));
        QCOMPARE(screen->controller()->session().studentId, QStringLiteral("kid-42"));
        QCOMPARE(screen->controller()->session().grade, 6);
        QCOMPARE(journeyText(*screen, "journeyTitle"), QStringLiteral("Evaluasie Reis"));
    }
};

// The moc include below has to follow the class, because Q_OBJECT is used in a .cpp file.
KESTROVA_WIDGET_TEST_MAIN(EvaluationJourneyTest)
#include "evaluation_journey_test.moc"
