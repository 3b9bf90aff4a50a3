/*
 * Runs the booking form from opening to the stored row, with a database file, a navigator and a
 * frozen clock. Each case starts with a fresh fixture from init(); it then opens the form through
 * the route table or directly, or builds a controller on its own. The date and time dialogs are
 * normally replaced by functions that give preset answers and record what they were asked. Saving
 * can finish after the click returns, so cases wait for a result or a signal before they read the
 * table. cleanup() then takes everything down in a fixed order.
 */
#include "await_task.h"
#include "database_fixture.h"
#include "test_environment.h"

#include "core/async.h"
#include "core/clock.h"
#include "core/error_zone.h"
#include "core/kestrova_application.h"
#include "platform/routing/navigator.h"
#include "data/database/local_database.h"
#include "data/database/sqlite_worker.h"
#include "features/assessments/evaluation/evaluation_booking_screen.h"
#include "features/assessments/evaluation/evaluation_booking_screen_controller.h"
#include "startup/app_routes.h"
#include "kit/ui/clamped_label.h"
#include "kit/ui/kestrova_language_scope.h"
#include "kit/ui/kestrova_shell.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Local time of every case: 10:30 on 5 March 2026.
QDateTime bookingNow()
{
    // The 45 seconds matter: the time picker is offered 10:30:45, while a moment that takes its
    // time from now is stored as 10:30:00.
    return QDateTime(QDate(2026, 3, 5), QTime(10, 30, 45));
}

// Takes the place of the date dialog and finishes without waiting. An empty answer means the user
// cancelled. The date is passed by value, so the coroutine holds its own copy.
QCoro::Task<std::optional<QDate>> answerDate(std::optional<QDate> date)
{
    co_return date;
}

QCoro::Task<std::optional<QTime>> answerTime(std::optional<QTime> time)
{
    co_return time;
}

// What the form handed to the pickers, with one entry for each opening.
struct BookingPickerCalls
{
    QList<QList<QDate>> dates; // initial, first, last
    QList<QTime> times;
};

} // namespace

class EvaluationBookingTest : public QObject
{
    Q_OBJECT
private:
    // Has to outlive the widgets and the running tasks, since these may still use the database.
    // cleanup() therefore resets it after them.
    std::unique_ptr<DatabaseFixture> m_fixture;
    std::unique_ptr<KestrovaLanguageScope> m_scope;
    // Never deleted through this pointer. cleanup() only clears it, once the scope built around
    // the navigator is gone.
    Navigator *m_navigator = nullptr;
    // Receives the value the form is closed with. init() does not clear it; the open helpers put
    // in a new one, so that a finished result from an earlier case cannot be taken for the current
    // one.
    SharedResult<QVariant> m_result;
    BookingPickerCalls m_calls;

    // A navigator whose first page stands below the form.
    void showNavigator(RouteTable routes)
    {
        // Added to whatever table the caller passes, so the navigator has a first page even when
        // openDirect gives it an empty table.
        routes.insert(QStringLiteral("/bookingBase"), [](const RouteSettings &) -> QWidget * { return new QWidget(); });
        m_navigator = new Navigator(std::move(routes), QStringLiteral("/bookingBase"));
        m_scope = std::make_unique<KestrovaLanguageScope>(m_navigator);
        m_scope->resize(800, 700);
        // isVisible() is true only when all parents are shown as well, so the spinner checks
        // depend on this.
        m_scope->show();
    }

    // The form opened through the route table over a base page, shown offscreen.
    EvaluationBookingScreen *openRoute(const QVariantMap &arguments)
    {
        showNavigator(appRoutes());
        m_result = SharedResult<QVariant>();
        // The page must be on the navigator before the launched task first waits, because
        // topPage() is read on the next line without a turn of the event loop. If another page is
        // on top, the cast gives null, and the callers check for that with QVERIFY.
        ErrorZone::launch(feedSharedResult<QVariant>(m_navigator->pushNamed(QStringLiteral("/evaluationBooking"), arguments), m_result));
        auto *screen = qobject_cast<EvaluationBookingScreen *>(m_navigator->topPage());
        if (screen)
            usePickers(screen);
        return screen;
    }

    // Hands slug and name straight to the constructor, so that either can be absent on its own.
    // The route table is not involved, and the other arguments are fixed.
    EvaluationBookingScreen *openDirect(std::optional<QString> slug, std::optional<QString> name)
    {
        showNavigator(RouteTable());
        auto *screen = new EvaluationBookingScreen(7, QStringLiteral("c-9"), QStringLiteral("North"), slug, name);
        usePickers(screen);
        m_result = SharedResult<QVariant>();
        ErrorZone::launch(feedSharedResult<QVariant>(m_navigator->push(screen), m_result));
        return screen;
    }

    // The answers the pickers will give; an empty one acts as a cancel. They are read when a
    // picker opens, so set them before the click. An answer stays in place after use until it is
    // changed or init() resets it.
    std::optional<QDate> m_nextDate;
    std::optional<QTime> m_nextTime;

    void usePickers(EvaluationBookingScreen *screen)
    {
        // The call is recorded before the answer is given, even for a cancel, so a case can wait
        // for the call itself when nothing on the form is going to change.
        screen->setDatePicker([this](QWidget *, QDate initial, QDate first, QDate last) {
            m_calls.dates.append({initial, first, last});
            return answerDate(m_nextDate);
        });
        screen->setTimePicker([this](QWidget *, QTime initial) {
            m_calls.times.append(initial);
            return answerTime(m_nextTime);
        });
    }

    // Reads the database file through a connection of its own, so a row is found only once it has
    // been written there. Sorting by id gives first() a fixed meaning.
    QList<QVariantMap> requestRows()
    {
        SideConnection side(m_fixture->databasePath());
        return side.rows(QStringLiteral("SELECT * FROM evaluation_requests ORDER BY id"));
    }

    static void click(QPushButton *button) { QTest::mouseClick(button, Qt::LeftButton); }

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<DatabaseFixture>();
        // Waits until the database is open, because some cases query evaluation_requests before
        // anything was saved and the table has to exist by then.
        awaitTask(LocalDatabase::instance().database());
        Clock::setNow(bookingNow());
        m_calls = {};
        m_nextDate.reset();
        m_nextTime.reset();
    }

    // The order matters. The forced write failure is switched off first, so it cannot leak into
    // the next case. Then the widgets go, and the wait lets tasks that were still tied to the form
    // come to an end. Only after that may the database and the frozen clock be taken away.
    void cleanup()
    {
        SqliteWorker::failWriteForTesting(0);
        m_scope.reset();
        m_navigator = nullptr;
        QTRY_COMPARE_WITH_TIMEOUT(ErrorZone::running(), 0, 5000);
        m_fixture.reset();
        Clock::reset();
    }

    // An invalid variant stands for an absent value. With a slug but no name the two texts fall
    // back differently: the notes say Reader, the summary says Selected reader. With neither, the
    // notes start empty and there is no summary.
    void start_data()
    {
        QTest::addColumn<QVariant>("slug");
        QTest::addColumn<QVariant>("name");
        QTest::addColumn<QString>("notes");
        QTest::addColumn<QVariant>("summary");
        const QVariant none;
        QTest::newRow("slug and name") << QVariant("ann-1") << QVariant("Ann") << "Player: Ann (slug: ann-1)" << QVariant("Ann");
        QTest::newRow("slug only") << QVariant("ann-1") << none << "Player: Reader (slug: ann-1)" << QVariant("Selected reader");
        QTest::newRow("name only") << none << QVariant("Ann") << "Player: Ann" << QVariant("Ann");
        QTest::newRow("neither") << none << none << "" << none;
    }

    void start()
    {
        QFETCH(QVariant, slug);
        QFETCH(QVariant, name);
        QFETCH(QString, notes);
        QFETCH(QVariant, summary);
        const auto optional = [](const QVariant &value) {
            return value.isValid() ? std::optional<QString>(value.toString()) : std::nullopt;
        };
        EvaluationBookingScreen *screen = openDirect(optional(slug), optional(name));
        QCOMPARE(screen->notesField()->toPlainText(), notes);
        QCOMPARE(screen->controller()->playerSummary(), optional(summary));
        // The label is not created at all without a summary, so the pointer has to be tested
        // before its text is read.
        QCOMPARE(screen->summaryLabel() != nullptr, summary.isValid());
        if (screen->summaryLabel()) {
            QCOMPARE(screen->summaryLabel()->text(), summary.toString());
            // With plain text, a name that contains markup is shown as typed and not rendered.
            QCOMPARE(screen->summaryLabel()->textFormat(), Qt::PlainText);
        }
    }

    // Works on the controller alone. Each applied pick sends one change signal, and seconds are
    // dropped: 09:07:33 becomes 09:07:00.
    void pickersSetTheMoment()
    {
        EvaluationBookingScreenController controller(1, QStringLiteral("c"));
        QSignalSpy changed(&controller, &EvaluationBookingScreenController::preferredAtChanged);
        // A time alone takes today's date.
        controller.applyPickedTime(QTime(9, 7, 33));
        QCOMPARE(controller.preferredAt(), std::optional<QDateTime>(QDateTime(QDate(2026, 3, 5), QTime(9, 7))));
        // A date afterwards keeps the time.
        controller.applyPickedDate(QDate(2026, 4, 1));
        QCOMPARE(controller.preferredAt(), std::optional<QDateTime>(QDateTime(QDate(2026, 4, 1), QTime(9, 7))));
        QCOMPARE(changed.count(), 2);

        // A date alone takes the hour and minute of now, seconds 0.
        EvaluationBookingScreenController fresh(1, QStringLiteral("c"));
        fresh.applyPickedDate(QDate(2026, 3, 20));
        QCOMPARE(fresh.preferredAt(), std::optional<QDateTime>(QDateTime(QDate(2026, 3, 20), QTime(10, 30))));
    }

    void buttonsShowTheMoment()
    {
        EvaluationBookingScreen *screen = openRoute({{"parentId", 3}});
        QVERIFY(screen);
        QCOMPARE(screen->dateButton()->text(), QStringLiteral("Pick date"));
        QCOMPARE(screen->timeButton()->text(), QStringLiteral("Pick time"));

        // Cancelling changes nothing.
        click(screen->timeButton());
        // The picker answers with nothing here, so the button text cannot be waited for; the
        // recorded call shows that the click arrived.
        QTRY_COMPARE(m_calls.times.size(), 1);
        QCOMPARE(m_calls.times.first(), QTime(10, 30, 45));
        QCOMPARE(screen->timeButton()->text(), QStringLiteral("Pick time"));

        m_nextTime = QTime(9, 7);
        click(screen->timeButton());
        QTRY_COMPARE(screen->timeButton()->text(), QStringLiteral("09:07"));
        // Picking only a time also fills in today's date, and both buttons show it.
        QCOMPARE(screen->dateButton()->text(), QStringLiteral("2026-03-05"));

        m_nextDate = QDate(2026, 3, 6);
        click(screen->dateButton());
        QTRY_COMPARE(screen->dateButton()->text(), QStringLiteral("2026-03-06"));
        QCOMPARE(screen->timeButton()->text(), QStringLiteral("09:07"));
        // The picker was opened on the date chosen so far, the 5th, because the call is recorded
        // before the 6th is applied. The range runs from today to 90 days later: 26 days left in
        // March, 30 in April, 31 in May and 3 in June.
        QCOMPARE(m_calls.dates.last(), (QList<QDate>{QDate(2026, 3, 5), QDate(2026, 3, 5), QDate(2026, 6, 3)}));
    }

    void dateDialogLimits()
    {
        EvaluationBookingScreen *screen = openRoute({{"parentId", 3}});
        QVERIFY(screen);
        // Puts the calendar dialog back in place of the preset answers. It must not block: the
        // click has to return while the dialog is still open, or the lines below would never run.
        screen->setDatePicker(&EvaluationBookingScreen::pickDateWithCalendar);
        click(screen->dateButton());
        QCalendarWidget *calendar = nullptr;
        QTRY_VERIFY((calendar = screen->findChild<QCalendarWidget *>()) != nullptr);
        QCOMPARE(calendar->minimumDate(), QDate(2026, 3, 5));
        QCOMPARE(calendar->maximumDate(), QDate(2026, 6, 3));
        QCOMPARE(calendar->selectedDate(), QDate(2026, 3, 5));
        auto *dialog = qobject_cast<QDialog *>(calendar->parentWidget());
        QVERIFY(dialog);
        dialog->reject();
        // findChild() also finds hidden widgets, so this holds only when the rejected dialog is
        // deleted and not just closed.
        QTRY_VERIFY(!screen->findChild<QCalendarWidget *>());
        QCOMPARE(screen->dateButton()->text(), QStringLiteral("Pick date"));
        QVERIFY(!screen->controller()->preferredAt());
    }

    // Notes are trimmed before they are stored, and notes of nothing but spaces are stored as
    // NULL.
    void savesTheRow_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("blank") << "   " << QVariant();
        QTest::newRow("trimmed") << " hi " << QVariant("hi");
    }

    void savesTheRow()
    {
        QFETCH(QString, typed);
        QFETCH(QVariant, stored);
        EvaluationBookingScreen *screen = openRoute({{"parentId", 12}, {"franchiseId", "c-4"}, {"franchiseName", "North"}});
        QVERIFY(screen);
        screen->notesField()->setPlainText(typed);
        // Today, earlier than now: the pickers limit the date only.
        m_nextTime = QTime(9, 7);
        click(screen->timeButton());
        QTRY_VERIFY(screen->controller()->preferredAt().has_value());

        click(screen->saveButton());
        // The second click must not write a second row, whether the first save is still running or
        // already done. The row count below checks this.
        click(screen->saveButton());
        QTRY_VERIFY(m_result.isDone());
        QCOMPARE(m_result.get(), QVariant(true));
        // The message is read from the navigator, so it is still there after the form has closed
        // with true.
        QCOMPARE(m_navigator->snackBarMessage(), QStringLiteral("Request saved on this device. It has not been sent to your centre."));

        const QList<QVariantMap> rows = requestRows();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().value("status").toString(), QStringLiteral("requested"));
        QCOMPARE(rows.first().value("franchise_id").toString(), QStringLiteral("c-4"));
        QCOMPARE(rows.first().value("parent_id").toLongLong(), 12);
        // The moment is stored as local time with milliseconds and no zone mark.
        QCOMPARE(rows.first().value("preferred_datetime").toString(), QStringLiteral("2026-03-05T09:07:00.000"));
        QCOMPARE(rows.first().value("notes").isNull(), !stored.isValid());
        if (stored.isValid())
            QCOMPARE(rows.first().value("notes").toString(), stored.toString());
    }

    void routeDefaults()
    {
        EvaluationBookingScreen *screen = openRoute({});
        QVERIFY(screen);
        auto *subtitle = screen->shell()->findChild<ClampedLabel *>(QStringLiteral("shellSubtitle"));
        QVERIFY(subtitle);
        QCOMPARE(subtitle->fullText(), QStringLiteral("Centre"));
        QCOMPARE(screen->shell()->findChild<ClampedLabel *>(QStringLiteral("shellTitle"))->fullText(), QStringLiteral("Prepare a request"));

        // Without a parent id nothing is written, whatever was picked.
        click(screen->saveButton());
        // The parent id is checked before the moment: both are missing at this click, yet the
        // message names the parent. The refusal comes within the click, so no waiting is needed.
        QCOMPARE(m_navigator->snackBarMessage(), QStringLiteral("Missing parent record"));
        m_nextTime = QTime(11, 0);
        click(screen->timeButton());
        QTRY_VERIFY(screen->controller()->preferredAt().has_value());
        click(screen->saveButton());
        QCOMPARE(m_navigator->snackBarMessage(), QStringLiteral("Missing parent record"));
        QVERIFY(requestRows().isEmpty());
        QCOMPARE(m_navigator->topPage(), screen);
    }

    void missingMomentAndEmptyCentre()
    {
        EvaluationBookingScreen *screen = openRoute({{"parentId", 5}});
        QVERIFY(screen);
        click(screen->saveButton());
        QCOMPARE(m_navigator->snackBarMessage(), QStringLiteral("Pick a date and time"));
        QVERIFY(requestRows().isEmpty());

        m_nextDate = QDate(2026, 3, 9);
        click(screen->dateButton());
        QTRY_VERIFY(screen->controller()->preferredAt().has_value());
        click(screen->saveButton());
        QTRY_VERIFY(m_result.isDone());
        const QList<QVariantMap> rows = requestRows();
        QCOMPARE(rows.size(), 1);
        // A missing franchiseId does not stop the save, unlike a missing parentId or a missing
        // moment.
        QCOMPARE(rows.first().value("franchise_id"), QVariant(QString()));
        // Only a date was picked, so the time is the 10:30 of now with the seconds set to 0.
        QCOMPARE(rows.first().value("preferred_datetime").toString(), QStringLiteral("2026-03-09T10:30:00.000"));
    }

    void failedWriteKeepsTheForm()
    {
        EvaluationBookingScreen *screen = openDirect(QStringLiteral("ann-1"), QStringLiteral("Ann"));
        QSignalSpy saving(screen->controller(), &EvaluationBookingScreenController::savingChanged);
        screen->notesField()->setPlainText(QStringLiteral("Mornings please"));
        m_nextDate = QDate(2026, 3, 10);
        click(screen->dateButton());
        QTRY_VERIFY(screen->controller()->preferredAt().has_value());

        // What the button shows while saving, read when saving starts: a failure may come back
        // before the click returns.
        bool busyLook = false;
        // Qt calls slots in the order they were connected, so a handler the form connected earlier
        // has already changed the button when this one looks at it.
        connect(screen->controller(), &EvaluationBookingScreenController::savingChanged, this, [&busyLook, screen](bool on) {
            if (on)
                busyLook = !screen->saveButton()->isEnabled() && screen->saveSpinner()->isVisible()
                           && screen->saveButton()->text().isEmpty();
        });
        // Set right before the click, so that the save is the write that fails. It affects one
        // write only, as the second save below goes through.
        SqliteWorker::failWriteForTesting(1);
        click(screen->saveButton());
        QTRY_VERIFY(m_navigator->snackBarMessage().startsWith(QLatin1String("Failed to save: ")));
        QTRY_VERIFY(screen->saveButton()->isEnabled());
        // One signal for the start of the save and one for its end. The failure has to send the
        // second one too, or the button would stay disabled.
        QCOMPARE(saving.count(), 2);
        QVERIFY(busyLook);
        QVERIFY(!screen->saveSpinner()->isVisible());
        QCOMPARE(screen->saveButton()->text(), QStringLiteral("Save request on this device"));
        QCOMPARE(m_navigator->topPage(), screen);
        QCOMPARE(screen->notesField()->toPlainText(), QStringLiteral("Mornings please"));
        QCOMPARE(screen->dateButton()->text(), QStringLiteral("2026-03-10"));
        QVERIFY(requestRows().isEmpty());

        // The same form can be saved again without typing anything anew. One row in the table
        // afterwards shows that the failed try left nothing behind.
        click(screen->saveButton());
        QTRY_VERIFY(m_result.isDone());
        QCOMPARE(m_result.get(), QVariant(true));
        QCOMPARE(requestRows().size(), 1);
        QCOMPARE(requestRows().first().value("notes").toString(), QStringLiteral("Mornings please"));
    }

    // Calls save() three times: at first, again straight after it, and once more when the form has
    // been written. Only the first may write a row, and the other two do nothing without any
    // message.
    void writtenFormSavesNoMore()
    {
        EvaluationBookingScreenController controller(4, QStringLiteral("c-1"));
        QSignalSpy saved(&controller, &EvaluationBookingScreenController::saved);
        QSignalSpy messages(&controller, &EvaluationBookingScreenController::message);
        controller.applyPickedTime(QTime(12, 0));
        controller.save();
        controller.save();
        QTRY_COMPARE(saved.count(), 1);
        // Waits for the first save to end, so that the third call is refused because the form is
        // already written and not because a save is still running.
        QTRY_VERIFY(!controller.saving());
        controller.save();
        QVERIFY(!controller.saving());
        // Lets every task finish before counting, since a late second write would otherwise be
        // missed.
        QTRY_COMPARE(ErrorZone::running(), 0);
        QCOMPARE(saved.count(), 1);
        QCOMPARE(messages.count(), 0);
        QCOMPARE(requestRows().size(), 1);
    }

    // Changes the language while the form is open, so the texts have to change in place without
    // building the form again.
    void afrikaans()
    {
        EvaluationBookingScreen *screen = openRoute({{"parentId", 5}});
        QVERIFY(screen);
        KestrovaLanguageScope::select(screen, QStringLiteral("af"));
        // Only this first text is waited for. The others are compared at once, so they must have
        // changed by the time the title has.
        QTRY_COMPARE(screen->shell()->findChild<ClampedLabel *>(QStringLiteral("shellTitle"))->fullText(),
                     QStringLiteral("Berei ’n versoek voor"));
        QCOMPARE(screen->dateButton()->text(), QStringLiteral("Kies datum"));
        QCOMPARE(screen->timeButton()->text(), QStringLiteral("Kies tyd"));
        QCOMPARE(screen->saveButton()->text(), QStringLiteral("Stoor versoek op hierdie toestel"));
        QCOMPARE(screen->dateHeading()->text(), QStringLiteral("Voorkeurdatum en -tyd"));
        // The form's own messages stay English.
        click(screen->saveButton());
        QCOMPARE(m_navigator->snackBarMessage(), QStringLiteral("Pick a date and time"));
        KestrovaLanguageScope::select(screen, QStringLiteral("en"));
        QTRY_COMPARE(screen->dateButton()->text(), QStringLiteral("Pick date"));
    }
};

KESTROVA_WIDGET_TEST_MAIN(EvaluationBookingTest)

#include "evaluation_booking_test.moc"
