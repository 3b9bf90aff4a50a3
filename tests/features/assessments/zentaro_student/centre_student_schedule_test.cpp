/*
 * Drives the weekly schedule widget, and the dialog that hosts it, against canned replies and
 * compares the texts of its named labels. A test sets the reply of the schedule-mirror route, in
 * some cases also stores a saved window in the preferences, then builds the sheet, waits for its
 * load to end and reads the labels. The pinned clock decides which lessons fall into view, and the
 * default locale or a language scope decides the wording. Preferences, clock, locale and session
 * are process-wide, so the cases depend on init and cleanup running around each of them.
 */
#include "app_config_override.h"
#include "await_task.h"
#include "local/fake_backend.h"
#include "quiet_session_reports.h"
#include "reward_test_session.h"
#include "test_environment.h"

#include "core/clock.h"
#include "core/error_zone.h"
#include "core/kestrova_application.h"
#include "features/records/schedule/parent_centre_schedule_repository.h"
#include "features/assessments/zentaro_student/centre_student_schedule.h"
#include "kit/ui/kestrova_language_scope.h"
#include "platform/preferences.h"
#include "platform/secure_storage.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"
#include "backend/session/sync_scope.h"

#include <QDialog>
#include <QJsonDocument>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {
// 12 March 2025 is a Wednesday. Seen from here the 11th is past and the 13th is the coming
// Thursday, which is why the lessons below use these dates.
const QDateTime kScheduleWednesday(QDate(2025, 3, 12), QTime(9, 0));

// Builds one item of a schedule reply. The end time is fixed at 09:45 whatever the slot, so a
// lesson at 10:00 reads "10:00 – 09:45". A session or room that is left out is sent as an empty
// string; its key stays in the object.
QJsonObject sheetLesson(const QString &learner, const QString &day, const QString &slot, const QString &session = {},
                        const QString &room = {})
{
    return QJsonObject{{"studentSlug", learner}, {"centreId", "c1"},         {"day", day},        {"slot", slot},
                       {"endTime", "09:45"},    {"classSessionName", session}, {"teachingSpaceName", room}};
}

FakeReply sheetReply(const QJsonArray &items)
{
    return FakeReply::json(QJsonObject{{"source", "centre_roster"}, {"items", items}, {"requestsAvailable", true}});
}

// Returns the texts in the order findChildren gives them. A label is skipped when its direct
// parent is hidden; its own hidden flag and those of farther ancestors are not asked. The test is
// isHidden rather than isVisible because most cases never show the sheet, and nothing inside an
// unshown window counts as visible.
QStringList sheetTexts(const QWidget *sheet, const QString &name)
{
    QStringList texts;
    for (const QLabel *label : sheet->findChildren<QLabel *>(name)) {
        if (!label->parentWidget() || !label->parentWidget()->isHidden())
            texts.append(label->text());
    }
    return texts;
}
} // namespace

// One learner's weekly centre schedule over the real repository against the fake backend, with a
// signed-in centre session, the real preferences and a manual clock.
class CentreStudentScheduleTest : public QObject
{
    Q_OBJECT

    FakeBackend m_cloud;
    // Members are destroyed in reverse order, so the backend and this store outlive the config and
    // the session manager that init builds from them.
    SecureStorage m_secure;
    std::unique_ptr<AppConfigOverride> m_config;
    std::unique_ptr<SessionManager> m_manager;

    // Waits up to 20 seconds for the sheet to have no load running. Without the early return, a
    // load that ended before the spy was attached would be waited for until the time ran out.
    // loading() is asked again after the signal, so a newer load still on its way counts as not
    // finished.
    bool finished(CentreStudentSchedule &sheet)
    {
        if (!sheet.loading())
            return true;
        QSignalSpy ended(&sheet, &CentreStudentSchedule::loadFinished);
        return ended.wait(20000) && !sheet.loading();
    }

    // Stores a saved copy under the key made from the current sync scope and the learner. It needs
    // the session that init signs in, because the scope is resolved at the time of the call.
    void saveWindow(const QString &learner, const QJsonArray &items)
    {
        const std::optional<QString> scope = awaitTask(resolveCurrentSyncScope());
        // The window covers 14 days, 10 to 23 March. That is wider than what the sheet shows, so a
        // test can save a lesson that must stay out of view.
        QJsonObject entry{{"fromDay", "2025-03-10"}, {"toDay", "2025-03-23"}, {"items", items}};
        Preferences::instance().setString(ParentCentreScheduleRepository::cacheKey(scope.value_or(QString()), learner),
                                          QString::fromUtf8(QJsonDocument(entry).toJson(QJsonDocument::Compact)));
    }

    // Opens Ana's schedule over `page` through the centre repository.
    static QDialog *openDialog(QWidget &page)
    {
        page.resize(900, 800);
        page.show();
        // Launched rather than awaited, so the test can go on to find the dialog and work with it.
        ErrorZone::launch(showCentreStudentSchedule(&page, "Ana", &centreStudentScheduleProvider(), "kid-1"));
        QDialog *dialog = nullptr;
        // The lambda assigns the pointer while testing it. If no dialog turns up within 10
        // seconds, null is returned, and the callers check for that before using it.
        detail::spinUntil([&] { return (dialog = page.findChild<QDialog *>("centre-student-schedule")) != nullptr; }, 10000);
        return dialog;
    }

private Q_SLOTS:
    void init()
    {
        // Weekday names and sentences follow the default locale. The Afrikaans cases replace it
        // before they build the sheet.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        m_config = std::make_unique<AppConfigOverride>(m_cloud.baseUrl().toString());
        m_cloud.reset();
        m_manager = signInCentreTestSession(m_secure);
        setKestrovaSessionReportsForTesting(std::make_shared<QuietSessionReports>());
        // A window saved by an earlier case could otherwise be found by a case that expects none.
        Preferences::instance().clear();
        Clock::setNow(kScheduleWednesday);
    }

    void cleanup()
    {
        // Launched tasks may still use the session and the config, so they have to end before the
        // lines below take these down.
        QVERIFY(detail::spinUntil([] { return ErrorZone::running() == 0; }, 20000));
        SessionRuntime::resetForTesting();
        m_manager.reset();
        setKestrovaSessionReportsForTesting(nullptr);
        KestrovaSessionAuth::resetForTesting();
        m_config.reset();
        Clock::reset();
        QLocale::setDefault(QLocale::c());
    }

    void offlineShowsTheSavedCopy_data()
    {
        QTest::addColumn<bool>("saved");
        QTest::newRow("with a saved copy") << true;
        QTest::newRow("without") << false;
    }
    void offlineShowsTheSavedCopy()
    {
        QFETCH(bool, saved);
        // The lesson of the 13th lies ahead of the pinned Wednesday and has to show. The one of
        // the 11th is inside the saved window but already past, so "Old" must not appear among the
        // sessions.
        if (saved)
            saveWindow("kid-1", {sheetLesson("kid-1", "2025-03-13", "09:00", "Reading", "Room 1"),
                                 sheetLesson("kid-1", "2025-03-11", "08:00", "Old")});
        m_cloud.route("GET", "/v1/app/students/kid-1/schedule-mirror", FakeReply::dropped());
        CentreStudentSchedule sheet("Ana", "kid-1");
        QVERIFY(finished(sheet));
        // With no copy to fall back on, only the failure line shows. The empty line must stay away
        // too: an unanswered read does not tell whether there are classes.
        if (!saved) {
            QVERIFY(sheet.lessons().isEmpty());
            QCOMPARE(sheetTexts(&sheet, "scheduleMessage"), QStringList{"Your centre’s schedule could not refresh."});
            QVERIFY(sheetTexts(&sheet, "scheduleSaved").isEmpty());
            QVERIFY(sheetTexts(&sheet, "scheduleEmpty").isEmpty());
            return;
        }
        // Only the coming seven days of the saved window show.
        QCOMPARE(sheetTexts(&sheet, "scheduleLessonWhen"), QStringList{"Thursday · 09:00 – 09:45"});
        QCOMPARE(sheetTexts(&sheet, "scheduleLessonSession"), QStringList{"Reading"});
        QCOMPARE(sheetTexts(&sheet, "scheduleLessonRoom"), QStringList{"Room 1"});
        QCOMPARE(sheetTexts(&sheet, "scheduleSaved"), QStringList{"Saved schedule · last available on this device"});
        QCOMPARE(sheetTexts(&sheet, "scheduleMessage"), QStringList{"Showing the saved schedule. Connect to refresh."});
        // A failed load must leave the button usable, since it is the way to try again.
        QVERIFY(sheet.refreshButton()->isEnabled());
    }

    void aFreshReadReplacesTheSavedCopy()
    {
        // The saved lesson differs from the served one in day, time, session and room, so anything
        // left over from it would show in the compares below.
        saveWindow("kid-1", {sheetLesson("kid-1", "2025-03-13", "09:00", "Reading", "Room 1")});
        m_cloud.route("GET", "/v1/app/students/kid-1/schedule-mirror",
                      sheetReply({sheetLesson("kid-1", "2025-03-12", "10:00")}));
        CentreStudentSchedule sheet("Ana", "kid-1");
        QVERIFY(finished(sheet));
        QCOMPARE(sheetTexts(&sheet, "scheduleLessonWhen"), QStringList{"Wednesday · 10:00 – 09:45"});
        // An empty session name is replaced by a general one, while an empty room shows no room
        // label at all.
        QCOMPARE(sheetTexts(&sheet, "scheduleLessonSession"), QStringList{"Scheduled session"});
        QVERIFY(sheetTexts(&sheet, "scheduleLessonRoom").isEmpty());
        QVERIFY(sheetTexts(&sheet, "scheduleSaved").isEmpty());
        QCOMPARE(sheetTexts(&sheet, "scheduleLearner"), QStringList{"Ana"});
        QCOMPARE(sheetTexts(&sheet, "scheduleIntro"),
                 QStringList{"Your centre’s class times. Times are local to your centre."});

        // A read that succeeds with no items gives the empty line, unlike the failed read without
        // a saved copy.
        m_cloud.overrideRoute("GET", "/v1/app/students/kid-1/schedule-mirror", sheetReply({}));
        QTest::mouseClick(sheet.refreshButton(), Qt::LeftButton);
        // This relies on the click having started the load already: were loading() still false,
        // finished would return at once and the old lesson would be read.
        QVERIFY(finished(sheet));
        QCOMPARE(sheetTexts(&sheet, "scheduleEmpty"), QStringList{"No classes scheduled."});
    }

    void anotherLearnerReplacesARunningRead()
    {
        FakeReply slow = sheetReply({sheetLesson("kid-1", "2025-03-12", "08:00", "First")});
        // The delay keeps the first learner's answer back until well after the second one's, so
        // the two reads overlap and end in reverse order.
        slow.delay = std::chrono::milliseconds(300);
        m_cloud.route("GET", "/v1/app/students/kid-1/schedule-mirror", slow);
        m_cloud.route("GET", "/v1/app/students/kid-2/schedule-mirror",
                      sheetReply({sheetLesson("kid-2", "2025-03-12", "11:00", "Second")}));
        CentreStudentSchedule sheet("Ana", "kid-1");
        sheet.setLearnerSlug("kid-2");
        QVERIFY(finished(sheet));
        QCOMPARE(sheetTexts(&sheet, "scheduleLessonSession"), QStringList{"Second"});
        // The first read ends later and changes nothing.
        QVERIFY(detail::spinUntil([] { return ErrorZone::running() == 0; }, 20000));
        // If the late answer were applied, this would read "First".
        QCOMPARE(sheetTexts(&sheet, "scheduleLessonSession"), QStringList{"Second"});
    }

    void anAccountChangeLeavesOnlyItsLine()
    {
        m_cloud.route("GET", "/v1/app/students/kid-1/schedule-mirror",
                      sheetReply({sheetLesson("kid-1", "2025-03-12", "08:00", "First")}));
        CentreStudentSchedule sheet("Ana", "kid-1");
        QVERIFY(finished(sheet));
        // Makes sure there is a lesson to clear, so the empty lists below prove something.
        QCOMPARE(sheet.lessons().size(), 1);
        // The checks follow without any wait, so the sheet has to drop the learner's name and
        // lessons within this call.
        SessionScopeChanges::sessionChanged(false);
        QCOMPARE(sheetTexts(&sheet, "scheduleAccountChanged"), QStringList{"The active account changed."});
        QVERIFY(sheetTexts(&sheet, "scheduleLessonSession").isEmpty());
        QVERIFY(sheetTexts(&sheet, "scheduleLearner").isEmpty());
        QVERIFY(sheet.lessons().isEmpty());
        // cleanup has no reset for this state, so the signed-in state is put back by hand.
        SessionScopeChanges::sessionChanged(true);
    }

    // Each row names one label and its text. An unanswered read with a saved copy is the state in
    // which all five labels show together.
    void afrikaansReadsEveryLine_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::newRow("intro") << "scheduleIntro" << "Jou sentrum se klastye. Tye is in jou sentrum se plaaslike tyd.";
        QTest::newRow("saved") << "scheduleSaved" << "Gestoorde rooster · laaste beskikbaar op hierdie toestel";
        QTest::newRow("message") << "scheduleMessage"
                                 << "Die gestoorde rooster word gewys. Koppel aan om te verfris.";
        QTest::newRow("unnamed session") << "scheduleLessonSession" << "Geskeduleerde sessie";
        QTest::newRow("day") << "scheduleLessonWhen" << "Donderdag · 09:00 – 09:45";
    }
    void afrikaansReadsEveryLine()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QLocale::setDefault(QLocale(QLocale::Afrikaans, QLocale::SouthAfrica));
        // The lesson has no session name, which brings up the general name one row expects, and
        // its date, a Thursday, gives "Donderdag".
        saveWindow("kid-1", {sheetLesson("kid-1", "2025-03-13", "09:00")});
        m_cloud.route("GET", "/v1/app/students/kid-1/schedule-mirror", FakeReply::dropped());
        CentreStudentSchedule sheet("Ana", "kid-1");
        QVERIFY(finished(sheet));
        QCOMPARE(sheet.refreshButton()->text(), QStringLiteral("Verfris rooster"));
        QCOMPARE(sheetTexts(&sheet, name), QStringList{text});
    }

    // Shown under a language scope, the sheet reads its language; a switch reads every line again at once.
    void aLanguageSwitchReadsTheSheetAgain()
    {
        // The default locale stays English, so Afrikaans texts can only come from the language
        // scope.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        m_cloud.route("GET", "/v1/app/students/kid-1/schedule-mirror", sheetReply({sheetLesson("kid-1", "2025-03-13", "09:00")}));
        // The order of these locals matters: the scope holds a pointer to the preferences, whose
        // file lies in the directory, and they are destroyed in reverse.
        QTemporaryDir dir;
        Preferences preferences(dir.filePath(QStringLiteral("language.ini")));
        auto *sheet = new CentreStudentSchedule("Ana", "kid-1");
        KestrovaLanguageScope scope(sheet, nullptr, &preferences);
        KestrovaLanguageScope::select(sheet, QStringLiteral("af"));
        scope.show();
        QVERIFY(finished(*sheet));
        QCOMPARE(sheet->refreshButton()->text(), QStringLiteral("Verfris rooster"));
        QCOMPARE(sheetTexts(sheet, "scheduleLessonWhen"), QStringList{"Donderdag · 09:00 – 09:45"});
        // No wait follows: the loaded lesson has to be worded anew inside this call.
        KestrovaLanguageScope::select(sheet, QStringLiteral("en"));
        QCOMPARE(sheet->refreshButton()->text(), QStringLiteral("Refresh schedule"));
        QCOMPARE(sheetTexts(sheet, "scheduleLessonWhen"), QStringList{"Thursday · 09:00 – 09:45"});
    }

    void theDialogReadsAfrikaans()
    {
        QLocale::setDefault(QLocale(QLocale::Afrikaans, QLocale::SouthAfrica));
        m_cloud.route("GET", "/v1/app/students/kid-1/schedule-mirror", sheetReply({}));
        QWidget page;
        QDialog *dialog = openDialog(page);
        QVERIFY(dialog);
        auto *sheet = dialog->findChild<CentreStudentSchedule *>();
        QVERIFY(finished(*sheet));
        // The texts are copied while the dialog is open and compared once it is gone. A failing
        // compare returns from the test, and by then nothing is left open.
        const QString title = dialog->windowTitle();
        const QString closeTip = dialog->findChild<QToolButton *>("schedule-close")->toolTip();
        const QString refresh = sheet->refreshButton()->text();
        dialog->reject();
        QTRY_VERIFY(!page.findChild<QDialog *>("centre-student-schedule"));
        QCOMPARE(title, QStringLiteral("Weeklikse rooster"));
        QCOMPARE(closeTip, QStringLiteral("Maak rooster toe"));
        QCOMPARE(refresh, QStringLiteral("Verfris rooster"));
    }

    void theDialogUsesTheCentreRepository()
    {
        QVERIFY(centreStudentScheduleProvider().centreAccess());
        // Both calls must give the same address, as the compare with the sheet's repository below
        // depends on one shared object.
        QCOMPARE(&centreStudentScheduleProvider(), &centreStudentScheduleProvider());
        m_cloud.route("GET", "/v1/app/students/kid-1/schedule-mirror", sheetReply({}));
        QWidget page;
        QDialog *dialog = openDialog(page);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Weekly schedule"));
        // openDialog makes the page 900 by 800, so both limits lie below the size of the page.
        QVERIFY(dialog->maximumWidth() <= 700);
        QCOMPARE(dialog->maximumHeight(), 680);
        auto *sheet = dialog->findChild<CentreStudentSchedule *>();
        QCOMPARE(sheet->repository(), &centreStudentScheduleProvider());
        QVERIFY(finished(*sheet));
        auto *close = dialog->findChild<QToolButton *>("schedule-close");
        QCOMPARE(close->toolTip(), QStringLiteral("Close schedule"));
        QTest::mouseClick(close, Qt::LeftButton);
        QTRY_VERIFY(!page.findChild<QDialog *>("centre-student-schedule"));
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its moc output has to be included after
// the class.
KESTROVA_WIDGET_TEST_MAIN(CentreStudentScheduleTest)

#include "centre_student_schedule_test.moc"
