/*
 * Drives the report card details form through real widgets: a session is stored in the local
 * database, the list is shown on a navigator page, a row's details button is clicked, and then the
 * dialog, the stored session and the requests seen by the fake backend are checked. Cloud results
 * come from a scripted repository that can hold its answer back, so a test can act while the form
 * is still being prepared. Sign-in and database set-up come before a session is saved. On the way
 * out, running tasks are waited for before the scripted repository is destroyed, because they may
 * still be using it.
 */
#include "app_config_override.h"
#include "data/database/local_database.h"
#include "centre_evaluation_test_case.h"
#include "await_task.h"
#include "database_fixture.h"
#include "local/fake_backend.h"
#include "quiet_session_reports.h"
#include "reward_test_session.h"
#include "test_environment.h"

#include "core/error_zone.h"
#include "platform/routing/navigator.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "features/assessments/evaluation/models/evaluation_messages.h"
#include "features/assessments/evaluation/providers/evaluation_providers.h"
#include "features/assessments/evaluation/screens/evaluation_results_screen.h"
#include "features/assessments/evaluation/services/evaluation_local_db.h"
#include "features/reports/report_cards/evaluations/evaluation_report_card_details.h"
#include "features/reports/report_cards/evaluations/evaluation_report_list.h"
#include "features/players/pill/institution_student_action_pill.h"
#include "features/records/student_sync/student_results_cloud_repository.h"
#include "platform/secure_storage.h"
#include "kit/ui/reduced_motion.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace {

// The star stands for the rest of the path. publishRequests() does not use this pattern; it looks
// for "assessment-" in the recorded path instead.
const QString kDetailsPublishRoute = QStringLiteral("/v1/app/students/*");

// The learner's cloud results as the test gives them; a gate holds the answer back.
class ScriptedCloudResults : public StudentResultsCloudRepository
{
public:
    QList<QVariantMap> rows;
    // Empty means that a read answers at once. A test emplaces the gate before the read starts and
    // calls complete() to let the waiting read go on.
    std::optional<SharedResult<>> gate;
    // Raised before the gate is awaited, so a test can tell that a read has begun while its answer
    // is still held.
    int reads = 0;

    // Both arguments are ignored, so the answer is the same whichever learner is asked for. A test
    // that cares about the learner puts the slug into the row itself.
    QCoro::Task<QList<QVariantMap>> loadRemoteResults(QString, bool) override
    {
        ++reads;
        if (gate)
            co_await *gate;
        // Taken after the wait, so a read that was held returns the rows as they are when the gate
        // opens, not as they were when it was called.
        auto copy = rows;
        co_return copy;
    }
};

// Builds a session of learner kid-1 with tested values of 70.4, 80 and 2. The caller's changes are
// applied last and win over these values, apart from lastUpdated, which is overwritten here.
EvaluationSession detailsSession(const QString &id, EvaluationSession::Changes changes = {})
{
    // Tests that expect no write compare the stored lastUpdated with this fixed time.
    changes.lastUpdated = QDateTime(QDate(2024, 3, 5), QTime(9, 7));
    EvaluationSession s = EvaluationSession::initial(id, QStringLiteral("kid-1"), 5, QStringLiteral("Ana Smit"), AppLanguage::en);
    return s.copyWith({.gradedReadingSpeed = 70.4, .comprehensionScore = 80, .readingLevelUsed = 2}).copyWith(changes);
}

// Complete enough to be published.
EvaluationSession publishableSession(const QString &id)
{
    // With these values, a slug and the synced status, the form offers to save straight to the
    // linked report. The sessions of the other form tests lack most of this and get the review
    // wording.
    return detailsSession(id, {.remoteEvaluationSlug = QStringLiteral("eval-1"),
                               .oneMinuteReadingScore = 45,
                               .formPerceptionTotal = 18,
                               .sequenceTotal = 20,
                               .auditoryTotal = 30,
                               .dominantEye = QStringLiteral("R"),
                               .dominantEar = QStringLiteral("R"),
                               .dominantHand = QStringLiteral("L"),
                               .crossDominance = true,
                               .spellingGrade = QStringLiteral("4"),
                               .wilkinsTest = false,
                               .spacialRelationsTotal = 12,
                               .syncStatus = QStringLiteral("synced")});
}

} // namespace

class EvaluationReportCardDetailsTest : public QObject
{
    Q_OBJECT
private:
    CentreEvaluationTestCase m_case;
    // Refers into m_case, so it has to stay declared after it: members are initialised in the
    // order of their declaration.
    FakeBackend &m_cloud = m_case.cloud;
    std::unique_ptr<Navigator> m_navigator;
    // The repository is handed a raw pointer to this object, so cleanup() takes that pointer out
    // again before it destroys the object.
    std::unique_ptr<ScriptedCloudResults> m_results;
    // A QPointer turns null when its widget is destroyed, so neither this nor m_list is left
    // dangling once the navigator has gone.
    QPointer<QWidget> m_home;
    QPointer<EvaluationReportList> m_list;

    void save(const EvaluationSession &session) { awaitTask(EvaluationLocalDb(LocalDatabase::instance()).saveSession(session)); }
    // Reads from the database rather than from the list, so it shows what was really written. A
    // session with this id has to exist, as value() is taken without a check.
    EvaluationSession stored(const QString &id)
    {
        return awaitTask(EvaluationLocalDb(LocalDatabase::instance()).loadSession(id)).value();
    }
    int publishRequests() const
    {
        int count = 0;
        // The conditional applies to the whole && expression, so a request adds 1 if it is a POST
        // and its path matches, and 0 otherwise.
        for (const FakeRequest &request : m_cloud.requests())
            count += request.method == "POST" && request.path.contains(QStringLiteral("assessment-")) ? 1 : 0;
        return count;
    }

    // Waits until loading has ended and there are as many rows as shown sessions. The row count
    // matters because pressDetails() goes through the rows once and does not wait for one to
    // appear.
    void showList()
    {
        m_list = new EvaluationReportList(QStringLiteral("kid-1"), std::nullopt, false, false, false);
        // Adding the list to the layout makes the page its parent, and so its owner.
        m_home->layout()->addWidget(m_list);
        QVERIFY(detail::spinUntil(
            [this] {
                return m_list->isVisible() && !m_list->controller()->isFirstLoad() && !m_list->controller()->isReloading()
                       && m_list->rows().size() == m_list->shownSessions().size();
            },
            10000));
    }

    // Finds the row by its sessionId property and clicks its button. The dialog need not exist yet
    // on return, since the cloud results are read before it opens; form() does that waiting.
    void pressDetails(const QString &id)
    {
        for (InstitutionStudentActionPill *row : m_list->rows()) {
            if (row->property("sessionId").toString() == id) {
                auto *button = row->findChild<QPushButton *>(QStringLiteral("reportListDetails"));
                QCOMPARE(button->toolTip(), QStringLiteral("Update report card info"));
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        }
        QFAIL("no such row");
    }

    // Polls the top-level widgets for up to 10 seconds and returns null if the form does not
    // appear, which is why callers check the pointer before using it.
    static QDialog *form()
    {
        QDialog *found = nullptr;
        detail::spinUntil(
            [&found] {
                for (QWidget *widget : QApplication::topLevelWidgets()) {
                    auto *dialog = qobject_cast<QDialog *>(widget);
                    // A dismissed dialog can stay among the top-level widgets until it is deleted,
                    // so the name alone is not enough when a form is opened twice in one test.
                    if (dialog && dialog->isVisible() && dialog->objectName() == QLatin1String("reportCardDetailsForm"))
                        found = dialog;
                }
                return found != nullptr;
            },
            10000);
        return found;
    }

    static QString field(QDialog *dialog, const char *name)
    {
        auto *input = dialog->findChild<QLineEdit *>(QString::fromLatin1(name));
        return input ? input->text() : QStringLiteral("<none>");
    }

    // Goes through key events instead of setText(), because QLineEdit emits textEdited for user
    // input and not for setText().
    static void type(QDialog *dialog, const char *name, const QString &text)
    {
        auto *input = dialog->findChild<QLineEdit *>(QString::fromLatin1(name));
        QVERIFY(input);
        input->selectAll();
        // Needed when the new text is empty: keyClicks() would then send nothing and the selected
        // old text would stay.
        QTest::keyClick(input, Qt::Key_Backspace);
        QTest::keyClicks(input, text);
    }

    static void press(QDialog *dialog, const char *name)
    {
        QTest::mouseClick(dialog->findChild<QPushButton *>(QString::fromLatin1(name)), Qt::LeftButton);
    }

    // Tells the two outcomes of a save apart: a save that needs review ends on the results screen,
    // while a published one leaves the list page on top.
    bool resultsOnTop() const { return qobject_cast<EvaluationResultsScreen *>(m_navigator->topPage()) != nullptr; }

private Q_SLOTS:
    void init()
    {
        m_case.signIn();
        m_results = std::make_unique<ScriptedCloudResults>();
        StudentResultsCloudRepository::setInstanceForTesting(m_results.get());
        m_case.openDatabase();
        RouteTable routes;
        // Runs when the navigator builds the page. The page gets its layout and is remembered
        // here, because showList() adds the list to that layout.
        routes.insert(QStringLiteral("/home"), [this](const RouteSettings &) {
            auto *page = new QWidget();
            new QVBoxLayout(page);
            m_home = page;
            return page;
        });
        m_navigator = std::make_unique<Navigator>(routes, QStringLiteral("/home"));
        m_navigator->resize(1000, 1200);
        m_navigator->show();
    }

    // The order matters. Open dialogs are rejected so that code waiting for them can finish, then
    // the widgets go, then running tasks are awaited, and after that the providers, the scripted
    // results and the sign-in are undone.
    void cleanup()
    {
        // topLevelWidgets() returns a list by value, so closing a dialog does not disturb this
        // loop.
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *dialog = qobject_cast<QDialog *>(widget); dialog && dialog->isVisible())
                dialog->reject();
        }
        m_navigator.reset();
        QVERIFY(detail::spinUntil([] { return ErrorZone::running() == 0; }, 10000));
        EvaluationProviders::resetForTesting();
        StudentResultsCloudRepository::setInstanceForTesting(nullptr);
        m_results.reset();
        m_case.signOut();
    }

    // Checks the parsing helpers without a form. Spaces around the number are accepted, but "2
    // levels" is refused rather than read as 2. readCount() turns down -1, whereas
    // readSignedWhole() takes -10.
    void readers()
    {
        using namespace report_card_details;
        QCOMPARE(readSignedWhole(QStringLiteral(" +2 ")), std::optional<int>(2));
        QCOMPARE(readSignedWhole(QStringLiteral("-10")), std::optional<int>(-10));
        QCOMPARE(readSignedWhole(QStringLiteral("2 levels")), std::nullopt);
        QCOMPARE(readCount(QStringLiteral("-1")), std::nullopt);
        QCOMPARE(readCount(QStringLiteral(" 7 ")), std::optional<int>(7));
        // Neither the padding nor the capital letter keeps " Failed " from getting the text for an
        // unconfirmed save.
        QCOMPARE(EvaluationReportList::syncFeedbackMessage(detailsSession(QStringLiteral("x"), {.syncStatus = QStringLiteral(" Failed ")})),
                 QStringLiteral("Saved on this device. Zentaro has not confirmed the save. Open the save options to check "
                                "before sending again."));
        // "syncing" with no send running was interrupted: not confirmed.
        QCOMPARE(EvaluationReportList::syncFeedbackMessage(detailsSession(QStringLiteral("x"), {.syncStatus = QStringLiteral("syncing")})),
                 QStringLiteral("Saved on this device. Zentaro has not confirmed the save. Open the save options to check "
                                "before sending again."));
    }

    // With no lesson results and no earlier entries, the tested values fill the current fields.
    // Progress is the typed value minus the tested one and is worked out again as the user types.
    void theTestedValuesStandInAndProgressFollowsTyping()
    {
        save(detailsSession(QStringLiteral("a1")));
        showList();
        pressDetails(QStringLiteral("a1"));
        QDialog *dialog = form();
        QVERIFY(dialog);
        // The tested speed of 70.4 appears as a whole number.
        QCOMPARE(field(dialog, "current_speed"), QStringLiteral("70"));
        QCOMPARE(field(dialog, "current_comprehension"), QStringLiteral("80"));
        QCOMPARE(field(dialog, "current_level"), QStringLiteral("2"));
        for (const char *name : {"progress_speed", "progress_comprehension", "progress_level"})
            QCOMPARE(field(dialog, name), QStringLiteral("0"));
        QCOMPARE(field(dialog, "noClasses"), QStringLiteral("0"));
        QCOMPARE(field(dialog, "testLevel"), QStringLiteral("2"));
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("reportCardDetected"))->text(),
                 QStringLiteral("Detected from play sessions: 0 classes"));
        QCOMPARE(dialog->findChild<QPushButton *>(QStringLiteral("saveReportCardDetails"))->text(),
                 QStringLiteral("Save and review Zentaro update"));

        // Against the tested 70, typing 85 gives 15 with a plus sign, 60 gives -10, and 70 gives 0
        // without a sign. Text that is not a number blanks the progress instead of leaving the
        // last value there.
        const QList<std::pair<QString, QString>> speeds{{"85", "+15"}, {"60", "-10"}, {"70", "0"}, {"fast", ""}};
        for (const auto &[typed, shown] : speeds) {
            type(dialog, "current_speed", typed);
            QCOMPARE(field(dialog, "progress_speed"), shown);
        }
        // 120 is not accepted as comprehension: progress goes blank instead of showing +40, and
        // after the save neither value is stored.
        type(dialog, "current_comprehension", QStringLiteral("120"));
        QCOMPARE(field(dialog, "progress_comprehension"), QString());
        // The word in front of the number is tolerated here, so progress is 4 - 2 = 2.
        type(dialog, "current_level", QStringLiteral("LEVEL 4"));
        QCOMPARE(field(dialog, "progress_level"), QStringLiteral("+2"));
        // The loop above left "fast" in this field, so a valid speed is typed again before saving.
        type(dialog, "current_speed", QStringLiteral("85"));
        type(dialog, "aim_speed", QStringLiteral("120"));
        press(dialog, "saveReportCardDetails");

        QVERIFY(detail::spinUntil([this] { return resultsOnTop(); }, 10000));
        const EvaluationSession saved = stored(QStringLiteral("a1"));
        QCOMPARE(saved.infoCurrentReadingSpeed, std::optional<int>(85));
        QCOMPARE(saved.infoProgressReadingSpeed, std::optional<int>(15));
        QVERIFY(!saved.infoCurrentComprehension.has_value());
        QVERIFY(!saved.infoExtras.contains(QStringLiteral("progress_comprehension")));
        QCOMPARE(saved.infoCurrentLevel, std::optional<int>(4));
        QCOMPARE(saved.infoTestLevel, std::optional<int>(2));
        // The plus sign belongs to the display; the stored text has none.
        QCOMPARE(saved.infoExtras.value(QStringLiteral("progress_level")), QStringLiteral("2"));
        QCOMPARE(saved.infoExtras.value(QStringLiteral("aim_reading_speed")), QStringLiteral("120"));
        // Saving leaves the session marked as still to be sent, and by now no publish request has
        // gone out.
        QCOMPARE(saved.syncStatus, QStringLiteral("pending"));
        QCOMPARE(publishRequests(), 0);
    }

    // Covers the order of precedence for the current speed: an earlier entry of 60 wins over the
    // tested 70.4, and a lesson result of 95 wins over both.
    void theLatestLessonSpeedWins()
    {
        save(detailsSession(QStringLiteral("a2"), {.infoCurrentReadingSpeed = 60}));
        showList();
        pressDetails(QStringLiteral("a2"));
        QDialog *dialog = form();
        QVERIFY(dialog);
        QCOMPARE(field(dialog, "current_speed"), QStringLiteral("60"));
        press(dialog, "cancelReportCardDetails");
        // Lets running work end first, so a write caused by cancelling would already show in the
        // time compared below.
        QVERIFY(detail::spinUntil([] { return ErrorZone::running() == 0; }, 10000));
        QCOMPARE(stored(QStringLiteral("a2")).lastUpdated, QDateTime(QDate(2024, 3, 5), QTime(9, 7)));

        // Added after the first form was closed, so opening the same session again shows that the
        // results are read afresh.
        m_results->rows = {QVariantMap{{"student_slug", "kid-1"}, {"type", "reading"}, {"reading_wpm", 95},
                                       {"date_taken", "2024-05-01T10:00:00"}, {"session_id", "s-1"}}};
        pressDetails(QStringLiteral("a2"));
        dialog = form();
        QVERIFY(dialog);
        QCOMPARE(field(dialog, "current_speed"), QStringLiteral("95"));
        QVERIFY(dialog->findChild<QLabel *>(QStringLiteral("reportCardDetected"))->text().endsWith(QStringLiteral(" • 95 WPM")));
        dialog->reject();
    }

    // Clearing a field removes its key from infoExtras instead of storing an empty text, and
    // entries that were not edited survive the save.
    void clearedEntriesGoAndTheReplacementStays()
    {
        save(detailsSession(QStringLiteral("a3"),
                            {.remoteEvaluationSlug = QStringLiteral("eval-3"),
                             .infoExtras = QMap<QString, QString>{{"aim_level", "5"},
                                                                  {"position_1", "3"},
                                                                  {"perception_2", "2"},
                                                                  {"zentaro_explicit_replacement", "true"},
                                                                  {"_kestrova_started_at", "x"}}}));
        showList();
        pressDetails(QStringLiteral("a3"));
        QDialog *dialog = form();
        QVERIFY(dialog);
        // A remote slug alone does not lead to a direct save: this session has one and is still
        // sent through review.
        QCOMPARE(dialog->findChild<QPushButton *>(QStringLiteral("saveReportCardDetails"))->text(),
                 QStringLiteral("Save and review Zentaro update"));
        QCOMPARE(field(dialog, "aim_level"), QStringLiteral("5"));
        type(dialog, "aim_level", QString());
        type(dialog, "position_1", QString());
        press(dialog, "saveReportCardDetails");
        QVERIFY(detail::spinUntil([this] { return resultsOnTop(); }, 10000));
        const QMap<QString, QString> extras = stored(QStringLiteral("a3")).infoExtras;
        QVERIFY(!extras.contains(QStringLiteral("aim_level")));
        QVERIFY(!extras.contains(QStringLiteral("position_1")));
        // These three were not edited in this test, so the save has to carry them over from the
        // stored session.
        QCOMPARE(extras.value(QStringLiteral("perception_2")), QStringLiteral("2"));
        QCOMPARE(extras.value(QStringLiteral("zentaro_explicit_replacement")), QStringLiteral("true"));
        QCOMPARE(extras.value(QStringLiteral("_kestrova_started_at")), QStringLiteral("x"));
        QCOMPARE(publishRequests(), 0);
    }

    void aLinkedAssessmentIsPublished_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("snack");
        QTest::newRow("confirmed") << 200 << "Report card details saved in Zentaro.";
        // The expected text comes from the same function that words such errors, so this row
        // follows a change of wording.
        QTest::newRow("500") << 500 << evaluationActionMessage(500, {}, false);
    }

    void aLinkedAssessmentIsPublished()
    {
        QFETCH(int, status);
        QFETCH(QString, snack);
        // Has to be in place before the save button is pressed, since that click sends the
        // request. The successful answer names the slug the session already carries.
        m_cloud.overrideRoute("POST", kDetailsPublishRoute,
                              status == 200 ? FakeReply::json(QJsonObject{{"remoteEvaluationSlug", "eval-1"}, {"syncStatus", "fully_synced"}})
                                            : FakeReply::json(QJsonObject{{"error", "boom"}}, status));
        save(publishableSession(QStringLiteral("a4")));
        showList();
        pressDetails(QStringLiteral("a4"));
        QDialog *dialog = form();
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QPushButton *>(QStringLiteral("saveReportCardDetails"))->text(),
                 QStringLiteral("Save changes to linked Zentaro report"));
        press(dialog, "saveReportCardDetails");
        QVERIFY(detail::spinUntil([this, &snack] { return m_navigator->snackBarMessage() == snack; }, 10000));
        // Holds for the 500 row too: when the message appears, the failed request has not been
        // repeated.
        QCOMPARE(publishRequests(), 1);
        QVERIFY(!resultsOnTop());
    }

    // The list is destroyed while the form is still being prepared. Once the cloud read finishes,
    // the code that waited for it must neither open a dialog nor write to the session.
    void nothingIsSavedWhenTheListCloses()
    {
        save(detailsSession(QStringLiteral("a5")));
        // Set before the click, so that the read caused by it stops at the gate.
        m_results->gate.emplace();
        showList();
        pressDetails(QStringLiteral("a5"));
        // Shows that the click has got as far as the cloud read, so the list is deleted in the
        // middle of the work and not before it starts.
        QVERIFY(detail::spinUntil([this] { return m_results->reads == 1; }, 10000));
        delete m_list;
        // Without this the held read would never end, and the wait for running tasks below would
        // time out.
        m_results->gate->complete();
        QVERIFY(detail::spinUntil([] { return ErrorZone::running() == 0; }, 10000));
        for (QWidget *widget : QApplication::topLevelWidgets())
            QVERIFY(!(qobject_cast<QDialog *>(widget) && widget->isVisible()));
        QCOMPARE(stored(QStringLiteral("a5")).lastUpdated, QDateTime(QDate(2024, 3, 5), QTime(9, 7)));
    }
};

KESTROVA_WIDGET_TEST_MAIN(EvaluationReportCardDetailsTest)
#include "evaluation_report_card_details_test.moc"
