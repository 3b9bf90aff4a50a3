/*
 * Drives the one-minute reading page through its own widgets and checks the countdown, the range
 * warning, the input field and the texts in two languages, then the same page wired to a notifier
 * and the local database. Most tests build the page with a tick interval of one hour and fire the
 * timer by hand, so a whole minute passes without waiting. Widgets are found by object name, which
 * makes those names part of what the page must keep. Each test runs between init, which opens a
 * new database fixture and records system feedback, and cleanup, which lets background work end
 * before the fixture goes.
 */
#include "await_task.h"
#include "data/database/local_database.h"
#include "database_fixture.h"
#include "test_environment.h"

#include "core/error_zone.h"
#include "kit/shared/dashboard/dashboard_colours.h"
#include "kit/ui/sheet_colour.h"
#include "features/assessments/evaluation/engine/section_engines.h"
#include "features/assessments/evaluation/providers/evaluation_notifier.h"
#include "features/assessments/evaluation/screens/evaluation_section_screen.h"
#include "features/assessments/evaluation/services/evaluation_local_db.h"
#include "platform/system_feedback.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <memory>

namespace {

const EvaluationSectionDefinition &oneMinute()
{
    return EvaluationSectionDefinition::of(EvaluationSectionType::oneMinuteReading);
}

// The total is worked out from the same inputs with calculateSectionTotal, so the subtotal shown
// cannot disagree with the field. An empty list stands for a section with nothing entered, which
// is not the same as a list holding 0.
EvaluationSectionData withInputs(QList<double> inputs, bool completed = false)
{
    EvaluationSectionData data = EvaluationSectionData::empty(EvaluationSectionType::oneMinuteReading);
    return data.copyWith(completed, inputs, calculateSectionTotal(inputs));
}

// A missing label gives a marker text with its name instead of a null pointer, so the comparison
// in the test fails and says which label was not found.
QString labelText(const QWidget &page, const char *name)
{
    const auto *label = page.findChild<QLabel *>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<missing %1>").arg(QLatin1String(name));
}

// The name must exist on the page: the result is null otherwise, and the callers use it directly.
QPushButton *button(const QWidget &page, const char *name)
{
    return page.findChild<QPushButton *>(QString::fromLatin1(name));
}

// One tick of the running countdown, as its timer gives it.
void tick(EvaluationSectionScreen &page, int times = 1)
{
    for (int n = 0; n < times; ++n) {
        // Looked up again for each tick, since the page may stop or replace its timer in between.
        // Only an active timer counts, so ticking a countdown that has already ended fails the
        // check below.
        QTimer *timer = nullptr;
        for (QTimer *candidate : page.findChildren<QTimer *>()) {
            if (candidate->isActive())
                timer = candidate;
        }
        // QVERIFY leaves only this helper: the test is marked as failed, the remaining ticks are
        // dropped and the caller goes on with its next line.
        QVERIFY(timer);
        // QTimer::timeout is a private signal and cannot be emitted from outside, so it is invoked
        // by name. The direct call runs the page's handling before it returns, which lets a test
        // compare the label straight away.
        QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection);
    }
}

// A page whose timer never fires by itself: the test gives every tick.
std::unique_ptr<EvaluationSectionScreen> manualPage(EvaluationSectionData data = withInputs({}),
                                                    AppLanguage language = AppLanguage::en)
{
    // The last argument is the time between two ticks.
    auto page = std::make_unique<EvaluationSectionScreen>(data, oneMinute(), language, std::chrono::hours(1));
    page->resize(480, 720);
    // The page has to be shown, because isVisible() is false for each child of a hidden window and
    // the range warning is checked that way.
    page->show();
    return page;
}

} // namespace

class EvaluationOneMinutePageTest : public QObject
{
    Q_OBJECT
private:
    // Built in init and destroyed in cleanup, so every test function and every data row gets a
    // database fixture of its own.
    std::unique_ptr<DatabaseFixture> m_fixture;

private Q_SLOTS:
    void init()
    {
        // The tests compare alert counts as absolute numbers, so they rely on the recording
        // starting from zero each time.
        SystemFeedback::setRecordingForTesting(true);
        m_fixture = std::make_unique<DatabaseFixture>();
    }

    void cleanup()
    {
        // Tasks started through ErrorZone may still be using the database, so the fixture may go
        // only once none is running.
        QVERIFY(detail::spinUntil([] { return ErrorZone::running() == 0; }, 10000));
        m_fixture.reset();
        SystemFeedback::setRecordingForTesting(false);
    }

    // --- the countdown ---------------------------------------------------------------------------

    void countdownRunsOut()
    {
        const auto page = manualPage();
        QCOMPARE(labelText(*page, "countdownSeconds"), QStringLiteral("60"));
        QVERIFY(!button(*page, "countdownStop")->isEnabled());
        QTest::mouseClick(button(*page, "countdownStart"), Qt::LeftButton);
        QVERIFY(page->isRunning());
        QVERIFY(button(*page, "countdownStop")->isEnabled());
        QVERIFY(!button(*page, "countdownStart")->isEnabled());
        tick(*page);
        QCOMPARE(labelText(*page, "countdownSeconds"), QStringLiteral("59"));
        QVERIFY(!page->isWarningLook());

        // One tick and 49 more leave 60 - 50 = 10 seconds. The warning look is off at 59 and on at
        // 10.
        tick(*page, 49);
        QCOMPARE(page->remainingSeconds(), 10);
        QVERIFY(page->isWarningLook());
        tick(*page, 9);
        QCOMPARE(page->remainingSeconds(), 1);
        // The warning look alone makes no alert: with one second left the count is still 0, and
        // the 60th tick brings exactly one.
        QCOMPARE(SystemFeedback::recordedForTesting().alerts, 0);
        tick(*page); // the 60th
        QCOMPARE(labelText(*page, "countdownSeconds"), QStringLiteral("0"));
        QVERIFY(!page->isRunning());
        QVERIFY(!page->hasActiveTimer());
        QCOMPARE(SystemFeedback::recordedForTesting().alerts, 1);
        QCOMPARE(SystemFeedback::recordedForTesting().heavyImpacts, 1);
        // The end of the countdown moves the focus to the field, ready for the score. The window
        // is asked for its focus widget because hasFocus() would also need the window to be
        // active.
        QCOMPARE(page->window()->focusWidget(), page->inputField(0));
        QVERIFY(page->isWarningLook());
        QVERIFY(button(*page, "countdownStart")->isEnabled());
    }

    void aRealTimerRunsOutByItself()
    {
        // With one millisecond between ticks the 60 ticks come from the running event loop, which
        // covers the timer connection that tick() triggers by hand elsewhere.
        EvaluationSectionScreen page(withInputs({}), oneMinute(), AppLanguage::en, std::chrono::milliseconds(1));
        page.show();
        QTest::mouseClick(button(page, "countdownStart"), Qt::LeftButton);
        QVERIFY(detail::spinUntil([&] { return !page.isRunning(); }, 10000));
        QCOMPARE(page.remainingSeconds(), 0);
        QCOMPARE(SystemFeedback::recordedForTesting().alerts, 1);
    }

    void stopKeepsTheSeconds()
    {
        const auto page = manualPage();
        QTest::mouseClick(button(*page, "countdownStart"), Qt::LeftButton);
        // 60 - 18 = 42 seconds are left, and stopping keeps that number on show. The next start
        // begins again at 60 and does not go on from 42.
        tick(*page, 18);
        QTest::mouseClick(button(*page, "countdownStop"), Qt::LeftButton);
        QCOMPARE(labelText(*page, "countdownSeconds"), QStringLiteral("42"));
        QVERIFY(!page->isRunning());
        QVERIFY(!page->hasActiveTimer());
        QVERIFY(!page->isWarningLook());
        QCOMPARE(page->window()->focusWidget(), page->inputField(0));
        QTest::mouseClick(button(*page, "countdownStart"), Qt::LeftButton);
        QCOMPARE(labelText(*page, "countdownSeconds"), QStringLiteral("60"));

        // 60 - 52 = 8 seconds are left, low enough for the warning look, which stays on after the
        // stop. Only the new start below clears it, together with the seconds.
        tick(*page, 52);
        QTest::mouseClick(button(*page, "countdownStop"), Qt::LeftButton);
        QCOMPARE(page->remainingSeconds(), 8);
        QVERIFY(page->isWarningLook());
        QVERIFY(page->findChild<QWidget *>(QStringLiteral("countdownCard"))
                    ->styleSheet()
                    .contains(sheetColour(QColor::fromRgba(DashboardColour::countdownWarning))));
        QTest::mouseClick(button(*page, "countdownStart"), Qt::LeftButton);
        QVERIFY(!page->isWarningLook());
        // Stopping by hand twice raised no alert: that is kept for a countdown that reaches 0.
        QCOMPARE(SystemFeedback::recordedForTesting().alerts, 0);
    }

    void enterInTheField()
    {
        const auto page = manualPage();
        page->activateWindow();
        // hasFocus() is true only in an active window, so the check on the field further down
        // needs this wait.
        QVERIFY(QTest::qWaitForWindowActive(page.get()));
        QLineEdit *field = page->inputField(0);
        field->setFocus();
        QTest::mouseClick(button(*page, "countdownStart"), Qt::LeftButton);
        // Clicking the start button may have moved the focus, so it is put back to have Return
        // arrive in the field.
        field->setFocus();
        tick(*page, 5);
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY(!page->isRunning());
        QCOMPARE(page->remainingSeconds(), 55);
        QVERIFY(field->hasFocus());

        // Once the countdown is stopped, Enter must do nothing: it neither starts a new countdown
        // nor changes the 55 seconds.
        QTest::keyClick(field, Qt::Key_Enter);
        QVERIFY(!page->isRunning());
        QCOMPARE(page->remainingSeconds(), 55);
        QVERIFY(button(*page, "countdownStart")->isEnabled());
    }

    void leavingThePageEndsTheCountdown()
    {
        auto page = manualPage();
        QTest::mouseClick(button(*page, "countdownStart"), Qt::LeftButton);
        // A QPointer turns null when its timer is destroyed, so the checks below can ask about the
        // timer without touching a deleted object.
        QPointer<QTimer> timer = page->findChild<QTimer *>();
        QVERIFY(timer && timer->isActive());
        page->hide();
        QVERIFY(!page->hasActiveTimer());
        // Hiding the page may either delete the timer or merely stop it; both are accepted.
        QVERIFY(!timer || !timer->isActive());
        QVERIFY(!page->isRunning());

        page->show();
        QTest::mouseClick(button(*page, "countdownStart"), Qt::LeftButton);
        timer = page->findChild<QTimer *>();
        // Destroyed while the countdown is still running: the timer must go with the page, or it
        // would tick into a deleted one.
        page.reset();
        QVERIFY(!timer);
    }

    // --- the range warning -----------------------------------------------------------------------

    void rangeWarning_data()
    {
        // Both ends of the range 38 to 130 are allowed, so 37 and 131 are the nearest values that
        // warn. An entered 0 warns as well, while an empty list does not, since nothing has been
        // scored yet.
        QTest::addColumn<QList<double>>("inputs");
        QTest::addColumn<bool>("warned");
        QTest::newRow("no inputs") << QList<double>() << false;
        QTest::newRow("0") << QList<double>{0} << true;
        QTest::newRow("37") << QList<double>{37} << true;
        QTest::newRow("38") << QList<double>{38} << false;
        QTest::newRow("130") << QList<double>{130} << false;
        QTest::newRow("131") << QList<double>{131} << true;
    }

    void rangeWarning()
    {
        QFETCH(QList<double>, inputs);
        QFETCH(bool, warned);
        const auto page = manualPage(withInputs(inputs));
        const QWidget *panel = page->findChild<QWidget *>(QStringLiteral("rangeWarning"));
        QCOMPARE(panel->isVisible(), warned);
        QCOMPARE(labelText(*page, "warningText"),
                 warned ? QStringLiteral("Score is outside the expected range (38-130).") : QString());
        // The same page gets the same data in the other language, so the warning text has to be
        // written anew while the visibility of the panel stays as it was.
        page->setData(withInputs(inputs), AppLanguage::af);
        QCOMPARE(labelText(*page, "warningText"),
                 warned ? QStringLiteral("Telling is buite die verwagte reeks (38-130).") : QString());
        QCOMPARE(panel->isVisible(), warned);
    }

    // --- the field -------------------------------------------------------------------------------

    void anEmptySection()
    {
        const auto page = manualPage();
        QLineEdit *field = page->inputField(0);
        QCOMPARE(field->text(), QString());
        QCOMPARE(field->placeholderText(), QStringLiteral("0-200"));
        QCOMPARE(labelText(*page, "inputLabel0"), QStringLiteral("One Minute Reading Test"));
        QCOMPARE(labelText(*page, "subtotal"), QStringLiteral("Subtotal: 0.00"));
        QCOMPARE(page->findChild<QLabel *>(QStringLiteral("statusMark"))->accessibleName(), QStringLiteral("pending"));
        QCOMPARE(button(*page, "markCompleted")->text(), QStringLiteral("Mark Completed"));
        QCOMPARE(labelText(*page, "secondsCaption"), QStringLiteral("seconds left"));
    }

    void onlyDigitsReachTheField()
    {
        const auto page = manualPage(withInputs({45}));
        QLineEdit *field = page->inputField(0);
        QCOMPARE(field->text(), QStringLiteral("45"));
        QSignalSpy changed(page.get(), &EvaluationSectionScreen::inputChanged);
        field->clear();
        // Clearing the field is reported as 0.0. Taking that entry out leaves the spy empty for
        // the count below.
        QCOMPARE(changed.takeLast(), (QVariantList{0, 0.0}));
        QTest::keyClicks(field, QStringLiteral("12a.5-"));
        QCOMPARE(field->text(), QStringLiteral("125"));
        QCOMPARE(changed.last(), (QVariantList{0, 125.0}));
        // Of the six typed characters only 1, 2 and 5 are accepted, giving 1, 12 and 125. The
        // three refused characters send no signal.
        QCOMPARE(changed.count(), 3);
    }

    void afrikaansTexts()
    {
        const auto page = manualPage(withInputs({45.5}, true), AppLanguage::af);
        QCOMPARE(labelText(*page, "sectionTitle"), QStringLiteral("Een Minuut Lees Toets"));
        QCOMPARE(labelText(*page, "subtotal"), QStringLiteral("Subtotaal: 45.50"));
        QCOMPARE(labelText(*page, "timerHeading"), QStringLiteral("Een Minuut Tydhouer"));
        QCOMPARE(labelText(*page, "secondsCaption"), QStringLiteral("sekondes oor"));
        QCOMPARE(button(*page, "countdownStart")->text(), QStringLiteral("Begin 60s"));
        QCOMPARE(button(*page, "countdownStop")->text(), QStringLiteral("Stop"));
        QCOMPARE(button(*page, "markCompleted")->text(), QStringLiteral("Voltooi"));
        // The limit to digits applies to typing; a stored value with a fraction is shown as it is.
        QCOMPARE(page->inputField(0)->text(), QStringLiteral("45.5"));
    }

    // --- through the notifier --------------------------------------------------------------------

    void throughTheNotifier()
    {
        awaitTask(LocalDatabase::instance().database());
        // No language is passed, and the texts expected below are the Afrikaans ones.
        EvaluationNotifier notifier(5, QStringLiteral("kid-1"), EvaluationLocalDb(LocalDatabase::instance()), {}, nullptr);
        const auto page = manualPage(notifier.state().sections.value(EvaluationSectionType::oneMinuteReading),
                                     notifier.state().language);
        // Typing goes from the page to the notifier, whose stateChanged then hands the new section
        // data back to the page through setData.
        connect(page.get(), &EvaluationSectionScreen::inputChanged, &notifier, [&notifier](int, double value) {
            ErrorZone::launch(notifier.updateOneMinuteReading(static_cast<int>(std::round(value))));
        });
        connect(page.get(), &EvaluationSectionScreen::markCompletedRequested, &notifier, [&notifier] {
            ErrorZone::launch(notifier.markSectionCompleted(EvaluationSectionType::oneMinuteReading));
        });
        // The page is the context object, so this connection ends with it. It is declared after
        // the notifier and therefore destroyed first.
        connect(&notifier, &EvaluationNotifier::stateChanged, page.get(), [&notifier, &page] {
            page->setData(notifier.state().sections.value(EvaluationSectionType::oneMinuteReading),
                          notifier.state().language);
        });

        QTest::keyClicks(page->inputField(0), QStringLiteral("250"));
        // The score is capped at 200, which is still above 130 and so shows the warning. The field
        // keeps the typed 250, so setData must not overwrite what the user is entering.
        QCOMPARE(notifier.state().oneMinuteReadingScore, 200);
        QCOMPARE(labelText(*page, "subtotal"), QStringLiteral("Subtotaal: 200.00"));
        QVERIFY(page->findChild<QWidget *>(QStringLiteral("rangeWarning"))->isVisible());
        QCOMPARE(page->inputField(0)->text(), QStringLiteral("250"));
        QCOMPARE(button(*page, "markCompleted")->text(), QStringLiteral("Voltooi"));

        QTest::mouseClick(button(*page, "markCompleted"), Qt::LeftButton);
        // A second click leaves the section completed; the button does not switch it back.
        QTest::mouseClick(button(*page, "markCompleted"), Qt::LeftButton);
        QVERIFY(button(*page, "markCompleted")->isEnabled());
        QVERIFY(notifier.state().sections.value(EvaluationSectionType::oneMinuteReading).completed);
        QCOMPARE(page->findChild<QLabel *>(QStringLiteral("statusMark"))->accessibleName(), QStringLiteral("completed"));
        // The updates were only launched, so their saves must have ended before the row is read.
        QVERIFY(detail::spinUntil([] { return ErrorZone::running() == 0; }, 10000));
        const std::optional<EvaluationSession> row =
            awaitTask(EvaluationLocalDb(LocalDatabase::instance()).loadSession(notifier.state().id));
        QVERIFY(row);
        QCOMPARE(row->oneMinuteReadingScore, 200);
    }
};

KESTROVA_WIDGET_TEST_MAIN(EvaluationOneMinutePageTest)
#include "evaluation_one_minute_page_test.moc"
