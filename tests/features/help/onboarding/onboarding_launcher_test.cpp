/*
 * Runs OnboardingLauncher::maybeStart in the background over a shown page and plays the user's
 * part against the widgets it opens. A case calls start(), waits for the welcome or the sheet,
 * answers it, and waits on finished() before it reads the preferences, since the outcome is
 * settled only when the run ends. Page, navigator, controller and preferences are rebuilt by
 * init() for each case, while the preferences file stays in one folder and is cleared instead. The
 * tour's dashboard is replaced by callbacks that only note the requested tab.
 */
#include "await_task.h"
#include "copy_table_english.h"
#include "shown_texts.h"
#include "test_environment.h"

#include "core/kestrova_application.h"

#include "core/error_zone.h"
#include "features/help/support/coachmark_overlay.h"
#include "features/help/support/student_dashboard_guide.h"
#include "features/help/onboarding/dashboard_tour_controller.h"
#include "features/help/onboarding/onboarding_launcher.h"
#include "features/help/onboarding/onboarding_service.h"
#include "platform/preferences.h"
#include "platform/routing/navigator.h"
#include "kit/ui/overlay_sheet.h"
#include "kit/ui/reduced_motion.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Matches the whole text and skips hidden buttons, so it returns null until the dialog or sheet is
// on screen. Callers pass the result straight to a click, so they wait for the widget first.
QPushButton *buttonTitled(const QWidget *root, const QString &text)
{
    for (QPushButton *button : root->findChildren<QPushButton *>()) {
        if (button->text() == text && button->isVisible())
            return button;
    }
    return nullptr;
}

} // namespace

// The welcome and Zode's introduction over a page of a real navigator, with the done flags in a
// preferences file of the test's own.
class OnboardingLauncherTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // service() hands out the raw pointer, so this object has to outlive the run that uses it;
    // cleanup() resets it last.
    std::unique_ptr<Preferences> m_preferences;
    std::unique_ptr<Navigator> m_navigator;
    // Popping the route can destroy the page, and the QPointer then turns null, which welcome()
    // checks before it searches.
    QPointer<QWidget> m_page;
    std::unique_ptr<DashboardTourController> m_controller;
    // The tabs the tour asked for, in order; an empty list shows that no tour step requested one.
    QList<int> m_tabs;
    // Holds the end of the latest run only, because start() replaces it.
    std::optional<SharedResult<>> m_run;

    OnboardingService service() { return OnboardingService(m_preferences.get()); }

    void start(const QString &key)
    {
        // A fresh result for each run: without it, the second start() of a case would find the
        // first run's result already done and finished() would pass at once.
        m_run.emplace();
        feedSharedResult<>(OnboardingLauncher::maybeStart(m_page, key, m_controller.get(), service()), *m_run);
    }

    // Spins the event loop for up to 3 seconds and returns null on time-out. Only a visible dialog
    // counts, since one answered earlier may still be a child of the page while it waits for
    // deletion.
    QDialog *welcome()
    {
        QDialog *dialog = nullptr;
        detail::spinUntil([&] {
            if (!m_page)
                return false;
            for (QDialog *shown : m_page->findChildren<QDialog *>(QStringLiteral("onboarding-welcome"))) {
                if (shown->isVisible())
                    dialog = shown;
            }
            return dialog != nullptr;
        }, 3000);
        return dialog;
    }

    // Gives the run 5 seconds and then returns false, so a run that never ends fails the case
    // instead of hanging it.
    bool finished() { return detail::spinUntil([this] { return m_run->isDone(); }, 5000); }

    // Asks the service instead of reading the stored flag, so its rule about the version applies
    // too.
    bool done(const QString &key) { return awaitTask(service().isCompleted(key)); }

private Q_SLOTS:
    void init()
    {
        ReducedMotion::setForTesting(true);
        m_preferences = std::make_unique<Preferences>(m_dir.filePath(QStringLiteral("prefs.ini")));
        // The folder belongs to the test object and the file name never changes, so flags written
        // by the previous case would otherwise still be there.
        m_preferences->clear();
        m_navigator = std::make_unique<Navigator>(RouteTable{{QStringLiteral("/"), [](const RouteSettings &) { return new QWidget; }}},
                                                  QStringLiteral("/"));
        m_page = new QWidget;
        // The page goes on top of the "/" route, which leaves the navigator a route to return to
        // when a case pops it. Nobody needs the value of that pop, so its result is a throwaway.
        feedSharedResult<QVariant>(m_navigator->push(m_page), SharedResult<QVariant>());
        m_navigator->resize(1000, 800);
        m_navigator->show();
        // The helpers accept visible widgets only, so the window has to be on screen before a case
        // starts.
        QVERIFY(QTest::qWaitForWindowExposed(m_navigator.get()));
        m_tabs.clear();
        m_controller = std::make_unique<DashboardTourController>(
            DashboardTourTargets::create(),
            [this](int tab) -> QCoro::Task<> {
                // The lambda is a plain function, not a coroutine, so the tab is noted at the call
                // itself and not when the returned task is awaited.
                m_tabs.append(tab);
                return yieldToEventLoop();
            },
            [](CoachmarkTarget) { return yieldToEventLoop(); });
        // This flag lives outside the fixture, so it is cleared both before and after a case to
        // keep one from affecting the next.
        setPendingStudentDashboardGuide(false);
    }

    void cleanup()
    {
        // The navigator goes first and the pending deletions are delivered next, so widgets are
        // destroyed while the controller and the preferences still exist.
        m_navigator.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_controller.reset();
        m_preferences.reset();
        setPendingStudentDashboardGuide(false);
    }

    // With an empty key the run ends by itself, and not even a version is written.
    void emptyCentreShowsNothing()
    {
        start(QString());
        QVERIFY(finished());
        QVERIFY(!m_page->findChild<QDialog *>());
        QVERIFY(m_preferences->keys().isEmpty());
    }

    void skipIsRememberedPerCentre()
    {
        start(QStringLiteral("C1"));
        QDialog *dialog = welcome();
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("onboarding-welcome-title"))->text(),
                 QStringLiteral("Welcome to Kestrova 👋"));
        QCOMPARE(dialog->findChildren<QLabel *>(QStringLiteral("onboarding-welcome-paragraph")).size(), 5);
        QTest::mouseClick(buttonTitled(dialog, QStringLiteral("Skip")), Qt::LeftButton);
        QVERIFY(finished());
        QCOMPARE(m_preferences->getBool(QStringLiteral("onboarding_completed_C1")), std::optional<bool>(true));
        QCOMPARE(m_preferences->getInt(QStringLiteral("onboarding_version_C1")), std::optional<qint64>(1));

        start(QStringLiteral("C1"));
        QVERIFY(finished());
        // The old dialog may still exist as a hidden child, so being hidden counts as not shown
        // again.
        const QDialog *left = m_page->findChild<QDialog *>(QStringLiteral("onboarding-welcome"));
        QVERIFY(!left || !left->isVisible());

        // Another centre gets its own welcome; Escape answers it as "Skip" does.
        start(QStringLiteral("C2"));
        QVERIFY(welcome());
        QTest::keyClick(welcome(), Qt::Key_Escape);
        QVERIFY(finished());
        QVERIFY(done(QStringLiteral("C2")));
    }

    // Both rows store a true flag, once without a version and once with 0. Neither may count as
    // done, whereas the version 1 that "Skip" writes does.
    void storedFlagNeedsItsVersion_data()
    {
        QTest::addColumn<std::optional<qint64>>("version");
        QTest::newRow("no version") << std::optional<qint64>();
        QTest::newRow("version 0") << std::optional<qint64>(0);
    }

    void storedFlagNeedsItsVersion()
    {
        QFETCH(std::optional<qint64>, version);
        m_preferences->setBool(QStringLiteral("onboarding_completed_C1"), true);
        if (version)
            m_preferences->setInt(QStringLiteral("onboarding_version_C1"), *version);
        QVERIFY(!done(QStringLiteral("C1")));
        start(QStringLiteral("C1"));
        QVERIFY(welcome());
        QTest::mouseClick(buttonTitled(welcome(), QStringLiteral("Skip")), Qt::LeftButton);
        QVERIFY(finished());
        QVERIFY(done(QStringLiteral("C1")));
    }

    // The run lasts as long as the chosen tour: the centre is still not done while the card is
    // open, and becomes done after its exit button is pressed, even though the tour was left
    // early.
    void chosenTourRunsBeforeItIsRecorded()
    {
        start(QStringLiteral("C1"));
        QTest::mouseClick(buttonTitled(welcome(), QStringLiteral("Start Tour")), Qt::LeftButton);
        OverlaySheet *sheet = nullptr;
        QVERIFY(detail::spinUntil([&] {
            const QList<OverlaySheet *> open = OverlaySheet::openOver(m_page);
            sheet = open.isEmpty() ? nullptr : open.last();
            return sheet != nullptr;
        }, 3000));
        QCOMPARE(sheet->heightFraction(), 0.6);
        // Drags are held between 0.4 and 0.95 of the height: 0.2 ends at 0.4 and 1.0 ends at 0.95.
        sheet->dragToHeightFraction(0.2);
        QCOMPARE(sheet->heightFraction(), 0.4);
        sheet->dragToHeightFraction(1.0);
        QCOMPARE(sheet->heightFraction(), 0.95);
        QStringList buttons;
        for (const QPushButton *button : sheet->content()->findChildren<QPushButton *>(QStringLiteral("onboarding-intro-button")))
            buttons.append(button->text());
        QCOMPARE(buttons, (QStringList{"Roster", "Students", "Student dashboard", "Catch up", "Evaluate", "Upload stories"}));
        QTest::mouseClick(buttonTitled(sheet->content(), QStringLiteral("Students")), Qt::LeftButton);

        CoachmarkOverlay *card = nullptr;
        QVERIFY(detail::spinUntil([&] { return (card = m_navigator->findChild<CoachmarkOverlay *>()) != nullptr; }, 3000));
        // "Students" asks for tab 1, once, and has done so by the time the card exists.
        QCOMPARE(m_tabs, QList<int>{1});
        QCOMPARE(card->findChild<QLabel *>(QStringLiteral("zida-guide-title"))->text(), QStringLiteral("Find your explorer"));
        QVERIFY(!done(QStringLiteral("C1")));
        QTest::mouseClick(card->findChild<QPushButton *>(QStringLiteral("zida-guide-exit")), Qt::LeftButton);
        QVERIFY(finished());
        QVERIFY(done(QStringLiteral("C1")));
    }

    // On an Afrikaans page the welcome and Zode's introduction speak Afrikaans.
    void theWelcomeAndTheIntroductionSpeakThePagesLanguage()
    {
        // maybeStart() is given no language, so the page's locale is what the texts have to
        // follow, and it is set before the run starts.
        m_page->setLocale(QLocale(QStringLiteral("af_ZA")));
        start(QStringLiteral("C1"));
        QDialog *dialog = welcome();
        QVERIFY(dialog);
        // No shown text may still be in the English copy table, which also catches labels this
        // case does not name.
        QCOMPARE(englishCopyTexts(shownTexts(dialog)), QStringList());
        QTest::mouseClick(buttonTitled(dialog, QStringLiteral("Begin toer")), Qt::LeftButton);
        OverlaySheet *sheet = nullptr;
        QVERIFY(detail::spinUntil([&] {
            const QList<OverlaySheet *> open = OverlaySheet::openOver(m_page);
            sheet = open.isEmpty() ? nullptr : open.last();
            return sheet != nullptr;
        }, 3000));
        QCOMPARE(sheet->content()->findChild<QLabel *>(QStringLiteral("onboarding-intro-heading"))->text(),
                 QStringLiteral("Hallo! Ek is Zode 👋"));
        QStringList buttons;
        for (const QPushButton *button : sheet->content()->findChildren<QPushButton *>(QStringLiteral("onboarding-intro-button")))
            buttons.append(button->text());
        QCOMPARE(buttons, (QStringList{"Rooster", "Leerders", "Leerderpaneelbord", "Inhaalwerk", "Evalueer", "Laai stories op"}));
        QCOMPARE(englishCopyTexts(shownTexts(sheet->content())), QStringList());
        sheet->dismiss();
        QVERIFY(finished());
    }

    // Closing the sheet without a choice starts no tour but still counts as an answer, so the
    // welcome does not come back.
    void sheetClosedWithoutChoiceIsRecorded()
    {
        start(QStringLiteral("C1"));
        QTest::mouseClick(buttonTitled(welcome(), QStringLiteral("Start Tour")), Qt::LeftButton);
        QVERIFY(detail::spinUntil([&] { return !OverlaySheet::openOver(m_page).isEmpty(); }, 3000));
        OverlaySheet::openOver(m_page).last()->dismiss();
        QVERIFY(finished());
        QVERIFY(m_tabs.isEmpty());
        QVERIFY(done(QStringLiteral("C1")));
    }

    void leavingRecordsNothing_data()
    {
        QTest::addColumn<bool>("atSheet");
        QTest::newRow("welcome open") << false;
        QTest::newRow("sheet open") << true;
    }

    // Popping the page has to end the run by itself, whichever of the two widgets is open, and
    // unlike "Skip" it leaves the centre unanswered.
    void leavingRecordsNothing()
    {
        QFETCH(bool, atSheet);
        start(QStringLiteral("C1"));
        QVERIFY(welcome());
        if (atSheet) {
            QTest::mouseClick(buttonTitled(welcome(), QStringLiteral("Start Tour")), Qt::LeftButton);
            QVERIFY(detail::spinUntil([&] { return !OverlaySheet::openOver(m_page).isEmpty(); }, 3000));
        }
        m_navigator->pop();
        QVERIFY(finished());
        QVERIFY(m_tabs.isEmpty());
        // Looks for the key itself: done() would also be false for a flag stored without a
        // version, and here nothing may be stored.
        QVERIFY(!m_preferences->contains(QStringLiteral("onboarding_completed_C1")));
    }
};

KESTROVA_WIDGET_TEST_MAIN(OnboardingLauncherTest)
#include "onboarding_launcher_test.moc"
