/*
 * Tests the evaluation editor at two levels: its controller alone, for hints, limits and entry
 * checks, and the whole page, typed into and clicked over a fake backend. Saving a stored
 * evaluation sends a PATCH, while a new one first reads the student's list and sends a POST only
 * if that list is empty. The helper open() pushes the page, and m_result receives the saved
 * evaluation, or an invalid value when the page closes without saving. Session and navigator are
 * rebuilt around each test.
 */
#include "app_config_override.h"
#include "await_task.h"
#include "local/fake_backend.h"
#include "fake_institution_dashboard_dialogs.h"
#include "quiet_session_reports.h"
#include "reward_test_session.h"
#include "test_environment.h"

#include "core/error_zone.h"
#include "core/kestrova_application.h"
#include "platform/routing/navigator.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"
#include "features/assessments/evaluation/models/evaluation_messages.h"
#include "features/reports/report_cards/evaluations/student_evaluation_editor.h"
#include "features/reports/report_cards/evaluations/student_evaluation_editor_controller.h"
#include "features/assessments/zentaro_student/zentaro_student_api.h"
#include "platform/secure_storage.h"
#include "kit/ui/text_scale.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {
// Serves both the GET that looks for an existing evaluation and the POST that creates one; a PATCH
// goes to this path with the slug added.
const QString kEditorListPath = QStringLiteral("/v1/app/students/kid-1/zentaro-evaluations");

StudentEvaluation storedEvaluation(const QJsonObject &fields)
{
    return StudentEvaluation{QStringLiteral("ev-1"), QStringLiteral("Term one"), fields, {}, 3, std::nullopt};
}

// The slug "ev-9" differs from the stored "ev-1", so a result carrying it can only have come from
// the answer to the save.
QJsonObject savedItem(const QString &name = QStringLiteral("Saved"))
{
    return QJsonObject{{"item", QJsonObject{{"evaluationSlug", "ev-9"}, {"name", name}, {"fields", QJsonObject{}}}}};
}

// Entries every required field accepts at grade 3.
const QList<std::pair<QString, QString>> kValidEntries{{"one_minute_reading", "40"}, {"speed_reading", "90"},
                                                       {"form_perception", "12"},    {"sequence", "8"},
                                                       {"spacial_relations", "7"},   {"auditory", "30"}};
} // namespace

class StudentEvaluationEditorTest : public QObject
{
    Q_OBJECT

    FakeBackend m_cloud;
    SecureStorage m_secure;
    std::unique_ptr<AppConfigOverride> m_config;
    std::unique_ptr<SessionManager> m_manager;
    std::unique_ptr<Navigator> m_navigator;
    std::shared_ptr<FakeInstitutionDashboardDialogs> m_dialogs;
    // Holds the text "open" while the page is up. That is a valid QVariant, so a check for an
    // invalid one cannot pass before the page has really closed.
    std::shared_ptr<QVariant> m_result;

    // Pushes an editor and waits until it is shown; the page's result lands in m_result.
    StudentEvaluationEditor *open(int grade, std::optional<StudentEvaluation> evaluation = std::nullopt,
                                  std::chrono::milliseconds limit = ZentaroStudentApi::kTimeLimit)
    {
        // The limit is the client's time limit for requests. A test with a hanging route passes a
        // short one, so that the timeout falls well inside the default wait of the QTRY macros.
        auto client = std::make_shared<ZentaroStudentApi>(nullptr, std::nullopt, limit);
        auto *editor = new StudentEvaluationEditor(client, QStringLiteral("kid-1"), QStringLiteral("Ana Smit"), QString(),
                                                   grade, std::move(evaluation));
        editor->setDialogs(m_dialogs);
        m_result = std::make_shared<QVariant>(QStringLiteral("open"));
        ErrorZone::launch(pushAndKeep(m_navigator.get(), editor, m_result));
        // Visibility is all that is awaited, because opening a new evaluation sends no request;
        // localChecksSendNothing() relies on that.
        if (!QTest::qWaitFor([editor] { return editor->isVisible(); }, 5000))
            return nullptr;
        return editor;
    }

    // Takes the result pointer by value, so a task from an earlier open() keeps writing to its own
    // result after m_result has been replaced.
    static QCoro::Task<> pushAndKeep(Navigator *navigator, QWidget *page, std::shared_ptr<QVariant> result)
    {
        *result = co_await navigator->push(page);
    }

    static void fillValid(StudentEvaluationEditor *editor)
    {
        // Real key presses go through the same path as a user's typing. They add to the text
        // already in a field, so these fields must be empty beforehand.
        for (const auto &[key, text] : kValidEntries)
            QTest::keyClicks(editor->fieldInput(key), text);
    }

private Q_SLOTS:
    void init()
    {
        m_config = std::make_unique<AppConfigOverride>(m_cloud.baseUrl().toString());
        m_cloud.reset();
        m_manager = signInCentreTestSession(m_secure);
        setKestrovaSessionReportsForTesting(std::make_shared<QuietSessionReports>());
        m_navigator = std::make_unique<Navigator>(RouteTable{});
        // A bottom page for the navigator, so that closing the editor uncovers another page
        // instead of emptying the stack.
        ErrorZone::launch(m_navigator->push(new QWidget()));
        m_navigator->resize(900, 700);
        m_navigator->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_navigator.get()));
        m_dialogs = std::make_shared<FakeInstitutionDashboardDialogs>();
    }

    void cleanup()
    {
        // Closing the navigator ends the pages, and their tasks must have finished before the
        // session state below is reset. A failed wait returns from here and leaves the remaining
        // resets undone.
        m_navigator.reset();
        QTRY_COMPARE(ErrorZone::running(), 0);
        SessionScopeChanges::resetForTesting();
        SessionRuntime::resetForTesting();
        m_manager.reset();
        setKestrovaSessionReportsForTesting(nullptr);
        KestrovaSessionAuth::resetForTesting();
        m_config.reset();
    }

    void hintsAndMaxima()
    {
        // A null client is enough, since hints, checks and the starting name are worked out
        // without a request.
        StudentEvaluationEditorController three(nullptr, "kid-1", "Ana", QString(), 3, std::nullopt);
        QCOMPARE(three.hintFor("form_perception"), QStringLiteral("Required · 0–14"));
        QCOMPARE(three.suffixFor("form_perception"), QStringLiteral("/ 14"));
        // The maximum depends on the grade: at grade 3 this field ends at 14, so 15 is refused,
        // while the grade 4 controller below accepts 21.
        QCOMPARE(three.checkEntry("form_perception", "15"), std::optional<QString>("Enter a value from 0 to 14."));
        // Required but without a maximum at this grade, so the hint has no range and the suffix is
        // empty.
        QCOMPARE(three.hintFor("speed_reading"), QStringLiteral("Required"));
        QCOMPARE(three.suffixFor("speed_reading"), QString());
        QCOMPARE(three.hintFor("comprehension"), QStringLiteral("Optional · 0–100"));
        QCOMPARE(three.hintFor("wilkins_test"), QStringLiteral("Optional · up to 10 characters"));
        QCOMPARE(three.gradeLine(), QStringLiteral("School grade: 3. Taken from the student record."));
        StudentEvaluationEditorController four(nullptr, "kid-1", "Ana", QStringLiteral("Grade 4"), 4, std::nullopt);
        QCOMPARE(four.checkEntry("form_perception", "21"), std::nullopt);
        // A grade text from the student record is shown as it is. Without one the number is used,
        // as in "3" above, and 0 turns into Preschool / Grade R.
        QCOMPARE(four.gradeLine(), QStringLiteral("School grade: Grade 4. Taken from the student record."));
        QCOMPARE(StudentEvaluationEditorController(nullptr, "k", "A", QString(), 0, std::nullopt).gradeLine(),
                 QStringLiteral("School grade: Preschool / Grade R. Taken from the student record."));
        // A new evaluation starts with the dated name.
        QVERIFY(three.name().startsWith(QStringLiteral("Ana — Evaluation ")));
        // The ending is the first eight characters of the request id, so it is read from the
        // controller. The date between the two checked ends is left out of the comparison.
        QVERIFY(three.name().endsWith(three.requestId().left(8)));
    }

    // An empty error column means that the entry is accepted.
    void entryChecks_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        const QString whole = StudentEvaluationEditorController::kWholeNumber;
        QTest::newRow("-1") << "sequence" << "-1" << whole;
        QTest::newRow("2.5") << "sequence" << "2.5" << whole;
        // Surrounding spaces and a leading plus sign are tolerated, so this reads as 5.
        QTest::newRow(" +5 ") << "sequence" << " +5 " << QString();
        // A minus sign alone is no reason to refuse: -0 equals zero and passes, while -1 is below
        // the range.
        QTest::newRow("-0") << "sequence" << "-0" << QString();
        // 2^53 is refused and the number one below it accepted. A double cannot tell 2^53 from
        // 2^53 + 1, so 2^53 - 1 is the last whole number that stands for itself alone.
        QTest::newRow("2^53") << "one_minute_reading" << "9007199254740992" << whole;
        QTest::newRow("2^53 - 1") << "one_minute_reading" << "9007199254740991" << QString();
        // Whether an empty entry is an error depends on the field being required, as this row and
        // the next show.
        QTest::newRow("empty required") << "speed_reading" << "" << StudentEvaluationEditorController::kEnterScore;
        QTest::newRow("empty optional") << "comprehension" << "" << QString();
        QTest::newRow("11 characters") << "wilkins_test" << "abcdefghijk" << "Use at most 10 characters.";
        // Only five characters long, well under the limit of ten, so the line break alone causes
        // the refusal.
        QTest::newRow("line break") << "wilkins_test" << "ab\ncd" << "Use a single line of text.";
    }

    void entryChecks()
    {
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(QString, error);
        StudentEvaluationEditorController controller(nullptr, "kid-1", "Ana", QString(), 3, std::nullopt);
        // The column holds a plain string, so an empty one is turned into nullopt, which is what
        // the controller returns for an accepted entry.
        QCOMPARE(controller.checkEntry(key, text), error.isEmpty() ? std::nullopt : std::optional<QString>(error));
    }

    // The stored observation is text that the editor shows in the hint and not in the input.
    // Leaving the input blank must keep it, so the save has to leave the key out.
    void earlierObservationIsKeptAside()
    {
        const QJsonObject fields{{"eye_hand_ear", "fifteen letters"}, {"sequence", 4}, {"language", "afrikaans"}};
        m_cloud.overrideRoute("PATCH", kEditorListPath + QStringLiteral("/ev-1"), FakeReply::json(savedItem()));
        StudentEvaluationEditor *editor = open(3, storedEvaluation(fields));
        QVERIFY(editor);
        QCOMPARE(editor->titleLabel()->text(), QStringLiteral("Edit Zentaro evaluation"));
        QCOMPARE(editor->fieldInput("eye_hand_ear")->text(), QString());
        QCOMPARE(editor->fieldHint("eye_hand_ear")->text(),
                 QStringLiteral("Earlier observation: fifteen letters. Leave blank to keep it; enter a short observation to replace it."));
        QCOMPARE(editor->fieldInput("sequence")->text(), QStringLiteral("4"));
        QCOMPARE(editor->languageChoice()->currentText(), QStringLiteral("Afrikaans"));
        QCOMPARE(editor->nameInput()->text(), QStringLiteral("Term one"));

        // The sequence field already shows 4, and typing would add to it: "8" after "4" would make
        // 48. It is skipped, which also lets the test check that a loaded value is sent again
        // unchanged.
        for (const auto &[key, text] : kValidEntries) {
            if (key != QLatin1String("sequence"))
                QTest::keyClicks(editor->fieldInput(key), text);
        }
        QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
        // Until the page closes the variant holds a string, which gives a default evaluation with
        // an empty slug, so the comparison keeps waiting instead of passing early.
        QTRY_COMPARE(m_result->value<StudentEvaluation>().evaluationSlug, QStringLiteral("ev-9"));
        const QJsonObject sent = m_cloud.lastRequest().json().toObject();
        // The key must be absent and not sent as an empty text, which would contradict the hint's
        // promise to keep the observation. An optional score left empty is omitted in the same
        // way.
        QVERIFY(!sent.contains("eye_hand_ear"));
        QVERIFY(!sent.contains("comprehension"));
        QCOMPARE(sent.value("sequence").toInt(), 4);
        QCOMPARE(sent.value("language").toString(), QStringLiteral("afrikaans"));
        QCOMPARE(sent.value("name").toString(), QStringLiteral("Term one"));
    }

    void localChecksSendNothing()
    {
        StudentEvaluationEditor *editor = open(3);
        QVERIFY(editor);
        QCOMPARE(editor->titleLabel()->text(), QStringLiteral("First Zentaro evaluation"));
        // The error appears while typing: "1" is within range, and the second key makes it 15,
        // over the maximum of 14. The untouched required field beside it stays quiet until save is
        // clicked.
        QTest::keyClicks(editor->fieldInput("form_perception"), QStringLiteral("15"));
        QCOMPARE(editor->fieldErrorLabel("form_perception")->text(), QStringLiteral("Enter a value from 0 to 14."));
        QVERIFY(editor->fieldErrorLabel("speed_reading")->isHidden());
        QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
        QCOMPARE(editor->errorLabel()->text(), StudentEvaluationEditorController::kCheckScores);
        QCOMPARE(editor->fieldErrorLabel("speed_reading")->text(), StudentEvaluationEditorController::kEnterScore);
        QVERIFY(editor->fieldErrorLabel("comprehension")->isHidden());
        // Covers opening as well as saving: the local checks stop the save even before the list is
        // read.
        QVERIFY(m_cloud.requests().isEmpty());
    }

    void createThatNeverAnswersIsUnconfirmed()
    {
        // The create reads this list first and goes on to the POST only because it is empty.
        m_cloud.overrideRoute("GET", kEditorListPath,
                              FakeReply::json(QJsonObject{{"student", QJsonObject{}}, {"items", QJsonArray{}}}));
        m_cloud.overrideRoute("POST", kEditorListPath, FakeReply::hang());
        // With 300 ms the hanging POST runs out quickly, yet the saving state lasts long enough
        // for the checks on the disabled inputs.
        StudentEvaluationEditor *editor = open(3, std::nullopt, std::chrono::milliseconds(300));
        QVERIFY(editor);
        fillValid(editor);
        // Read before the click, so it can be compared with the id in the body that the backend
        // received.
        const QString requestId = editor->controller()->requestId();
        QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
        QTRY_COMPARE(editor->saveButton()->text(), QStringLiteral("Saving to Zentaro…"));
        QVERIFY(!editor->fieldInput("sequence")->isEnabled());
        QVERIFY(!editor->backToListButton()->isEnabled());
        QTRY_COMPARE(editor->errorLabel()->text(),
                     evaluationActionMessage(std::nullopt, ZentaroStudentApi::kCreateUnconfirmedCode));
        // Saving stays blocked because the backend did receive the create and may have stored it;
        // a second POST could add the evaluation twice.
        QVERIFY(!editor->saveButton()->isEnabled());
        QCOMPARE(m_cloud.lastRequest().json().toObject().value("requestId").toString(), requestId);

        QTest::mouseClick(editor->backToListButton(), Qt::LeftButton);
        // Leaving is possible again but asks first, with a text about the unconfirmed save. No
        // answer is queued, so the editor remains the top page.
        QTRY_COMPARE(m_dialogs->confirmationsShown.size(), 1);
        QCOMPARE(m_dialogs->confirmationsShown.first().title, QStringLiteral("Leave without saving?"));
        QVERIFY(m_dialogs->confirmationsShown.first().text.startsWith(QStringLiteral("Zentaro has not confirmed this save.")));
        QCOMPARE(m_dialogs->confirmationsShown.first().okLabel, QStringLiteral("Discard changes and leave"));
        QCOMPARE(m_navigator->topPage(), editor);
    }

    void serviceRejectionsShowUnderTheirFields()
    {
        m_cloud.overrideRoute("GET", kEditorListPath,
                              FakeReply::json(QJsonObject{{"student", QJsonObject{}}, {"items", QJsonArray{}}}));
        // The errors object maps a field to a list of messages, and the message must appear under
        // that very field and not only in the general error line.
        m_cloud.overrideRoute("POST", kEditorListPath,
                              FakeReply::json(QJsonObject{{"errors", QJsonObject{{"sequence", QJsonArray{"Too high for Zentaro"}}}}}, 422));
        StudentEvaluationEditor *editor = open(3);
        QVERIFY(editor);
        fillValid(editor);
        const QString firstId = editor->controller()->requestId();
        QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
        QTRY_COMPARE(editor->fieldErrorLabel("sequence")->text(), QStringLiteral("Too high for Zentaro"));
        QCOMPARE(editor->errorLabel()->text(), evaluationActionMessage(422));
        QVERIFY(editor->saveButton()->isEnabled());
        // A 422 is a definite refusal, so the next try counts as a new request and gets a new id.
        QVERIFY(editor->controller()->requestId() != firstId);

        // Typing clears the service's errors.
        QTest::keyClicks(editor->fieldInput("auditory"), QStringLiteral("1"));
        QVERIFY(editor->fieldErrorLabel("sequence")->isHidden());

        // A failure without a status keeps the request id for the next try.
        const QString secondId = editor->controller()->requestId();
        // A gateway page in HTML instead of JSON does not tell whether the create went through.
        // The page falls back to the message without a status and keeps the id, so a retry carries
        // the same id as the attempt in doubt.
        m_cloud.overrideRoute("POST", kEditorListPath, FakeReply::raw("<html>down</html>", "text/html", 502));
        // The backspace removes the "1" typed above, taking the field from 301 back to 30, so the
        // local checks pass and the same entries are sent again.
        QTest::keyClicks(editor->fieldInput("auditory"), QStringLiteral("\b"));
        QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
        QTRY_COMPARE(editor->errorLabel()->text(), evaluationActionMessage());
        QCOMPARE(editor->controller()->requestId(), secondId);
        QCOMPARE(m_cloud.lastRequest().json().toObject().value("requestId").toString(), secondId);
        QCOMPARE(editor->fieldInput("sequence")->text(), QStringLiteral("8"));
    }

    void existingEvaluationBlocksASecond()
    {
        m_cloud.overrideRoute("GET", kEditorListPath,
                              FakeReply::json(QJsonObject{{"student", QJsonObject{}},
                                                          {"items", QJsonArray{QJsonObject{{"evaluationSlug", "ev-1"},
                                                                                           {"name", "Old"},
                                                                                           {"fields", QJsonObject{}}}}}}));
        StudentEvaluationEditor *editor = open(3);
        QVERIFY(editor);
        fillValid(editor);
        QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
        QTRY_COMPARE(editor->errorLabel()->text(), StudentEvaluationEditorController::kAlreadyEvaluated);
        // The list read found "ev-1", so the save stops before any POST. The entries stay in place
        // and saving remains possible, unlike after an unconfirmed create.
        QCOMPARE(m_cloud.requestCount("POST", kEditorListPath), 0);
        QCOMPARE(editor->fieldInput("speed_reading")->text(), QStringLiteral("90"));
        QVERIFY(editor->saveButton()->isEnabled());
    }

    void leavingAsksWithChanges()
    {
        StudentEvaluationEditor *editor = open(3);
        QVERIFY(editor);
        // Unchanged: closes at once with no result.
        QTest::mouseClick(editor->backButton(), Qt::LeftButton);
        QTRY_VERIFY(!m_result->isValid());
        QVERIFY(m_dialogs->confirmationsShown.isEmpty());

        editor = open(3);
        QVERIFY(editor);
        QTest::keyClicks(editor->fieldInput("wilkins_test"), QStringLiteral("ok"));
        // Answering false keeps the page open with its text, so the typed "ok" must still be there
        // afterwards.
        m_dialogs->confirmAnswers = {false};
        QTest::mouseClick(editor->backButton(), Qt::LeftButton);
        QTRY_COMPARE(m_dialogs->confirmationsShown.size(), 1);
        QCOMPARE(m_dialogs->confirmationsShown.first().text,
                 QStringLiteral("The changes on this screen have not been saved to Zentaro. If you leave, these changes will be lost."));
        QCOMPARE(m_dialogs->confirmationsShown.first().cancelLabel, QStringLiteral("Keep editing"));
        QCOMPARE(m_navigator->topPage(), editor);
        QCOMPARE(editor->fieldInput("wilkins_test")->text(), QStringLiteral("ok"));

        m_dialogs->confirmAnswers = {true};
        // A second way out besides the back button: the pop request has to pass the same question.
        // The fake dialogs are not cleared in between, so the count goes from 1 to 2.
        QVERIFY(m_navigator->maybePop());
        QTRY_VERIFY(!m_result->isValid());
        QCOMPARE(m_dialogs->confirmationsShown.size(), 2);
    }

    void sessionChangeEmptiesThePage()
    {
        StudentEvaluationEditor *editor = open(3);
        QVERIFY(editor);
        QTest::keyClicks(editor->fieldInput("sequence"), QStringLiteral("5"));
        // The checks that follow do not wait, so the page must be emptied within this call.
        SessionScopeChanges::sessionChanged(true);
        QCOMPARE(editor->errorLabel()->text(), StudentEvaluationEditorController::kAccountChanged);
        QCOMPARE(editor->fieldInput("sequence")->text(), QString());
        QCOMPARE(editor->nameInput()->text(), QString());
        QVERIFY(!editor->saveButton()->isEnabled());
        QVERIFY(!editor->fieldInput("sequence")->isEnabled());
        QTest::mouseClick(editor->backButton(), Qt::LeftButton);
        QTRY_VERIFY(!m_result->isValid());
        // The typed 5 would normally count as an unsaved change. After the session change it is
        // gone, so leaving asks nothing.
        QVERIFY(m_dialogs->confirmationsShown.isEmpty());
    }

    void columnsFollowWidthAndTextScale()
    {
        // At normal text size 650 is the smallest width with two columns and 649 gives one. With
        // text at 1.5 times the size, 650 is no longer enough, so the needed width grows with the
        // scale.
        QCOMPARE(StudentEvaluationEditor::columnsFor(650, 1.0), 2);
        QCOMPARE(StudentEvaluationEditor::columnsFor(649, 1.0), 1);
        QCOMPARE(StudentEvaluationEditor::columnsFor(650, 1.5), 1);
        StudentEvaluationEditor *editor = open(3);
        QVERIFY(editor);
        QTRY_COMPARE(editor->columnCount(), 2);
        // The parent is the cell around the input. Two cells with the same y lie in one row, while
        // a larger y means the cell has moved below.
        const QWidget *first = editor->fieldInput("one_minute_reading")->parentWidget();
        const QWidget *second = editor->fieldInput("speed_reading")->parentWidget();
        QTRY_COMPARE(first->y(), second->y());
        // Goes from 900 to 500, below the two-column width. The two cell pointers are used again
        // afterwards, so the new layout must move the existing cells and not build new ones.
        m_navigator->resize(500, 700);
        QTRY_COMPARE(editor->columnCount(), 1);
        QTRY_VERIFY(second->y() > first->y());
    }
};

KESTROVA_WIDGET_TEST_MAIN(StudentEvaluationEditorTest)
#include "student_evaluation_editor_test.moc"
