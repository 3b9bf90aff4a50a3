/*
 * Shows LearningAssignmentsPanel inside a real Navigator, with a fake service behind it, for the
 * three audiences: staff who assign, the child, and the parent. A test plants a document, calls
 * open(), which waits for the first load, and then finds buttons, cards and labels by object name
 * or text. Clicks travel through the panel to its controller and on to the service, whose list of
 * received commands shows what was sent. The assignment form is tested alone for its input rules
 * and once more through the panel from first click to finished card.
 */
#include "await_task.h"
#include "family_test_session.h"
#include "test_environment.h"

#include "features/arcade/hub/platform/data/developmental_catalogue.h"
#include "features/family/learning_plan/learning_assignment_controller.h"
#include "features/family/learning_plan/learning_assignment_form.h"
#include "features/family/learning_plan/learning_assignments_panel.h"
#include "features/family/insights/learning_hub_screen.h"
#include "platform/routing/navigator.h"
#include "platform/secure_storage.h"
#include "backend/session/session_scope_changes.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace {
// The staff client's base is /app/arcade, so base and path together lead to the document stored
// under app/arcade/students/ada.
const QString kStaffPath = QStringLiteral("/students/ada/learning/assignments-v1");
const QString kStaffKey = QStringLiteral("app/arcade/students/ada");

// done and target are JSON values, so a test can give text or zero where a count of rounds is
// expected.
QJsonObject assignment(const QString &id, const QString &status, const QString &game, int level, const QJsonValue &done,
                       const QJsonValue &target)
{
    return QJsonObject{{"id", id},           {"status", status}, {"title", "Title " + id}, {"message", ""},
                       {"centreName", "Bright Minds"}, {"assignedBy", QJsonObject{{"name", "Ms Dlamini"}}},
                       {"gameId", game},     {"difficulty", level}, {"language", "en"}, {"targetRounds", target},
                       {"completedRounds", done}, {"dueAt", QJsonValue::Null}};
}

// By default one activity is offered, with levels 1, 3 and 9, of which the game has no step 9.
// Passing Undefined leaves the activities field out.
QJsonObject staffDocument(const QJsonArray &items = {}, const QJsonValue &activities = QJsonArray{QJsonObject{
                                                                             {"gameId", "meteor_maths"}, {"levels", QJsonArray{1, 3, 9}}}})
{
    QJsonObject document{{"version", "learning-assignments-v1"}, {"items", items}, {"canAssign", true}, {"shared", true}};
    if (!activities.isUndefined())
        document.insert("activities", activities);
    return document;
}

// Takes the place of the date dialog and answers at once with a fixed day, so no window has to be
// operated.
QCoro::Task<std::optional<QDate>> pickJanuary15(QWidget *, QDate, QDate, QDate)
{
    co_return QDate(2027, 1, 15);
}
} // namespace

class LearningAssignmentsPanelTest : public QObject
{
    Q_OBJECT

    FakeFamilyService m_service;
    SecureStorage m_secure;
    std::unique_ptr<FamilyTestSession> m_session;
    std::unique_ptr<Navigator> m_navigator;
    // The panel belongs to the page it sits on, not to this class. The QPointer turns null when
    // that page is destroyed.
    QPointer<LearningAssignmentsPanel> m_panel;

    // assignMode decides before kidMode, and with both false the panel is the parent's. A second
    // call replaces the navigator, and from then on the helpers look at the new panel.
    LearningAssignmentsPanel *open(bool assignMode, bool kidMode, LearningAssignmentsPanel::Play play = {},
                                   const QString &path = kStaffPath)
    {
        m_navigator = std::make_unique<Navigator>(RouteTable());
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        LearningAssignmentsPanel::Options options;
        options.client = FamilyRepository(assignMode ? QStringLiteral("/app/arcade") : kidMode ? QStringLiteral("/player") : QStringLiteral("/families"));
        options.assignmentsPath = path;
        options.assignMode = assignMode;
        options.kidMode = kidMode;
        options.ownsController = true;
        options.playerId = kidMode ? QStringLiteral("p1") : QString();
        options.onPlayAssignment = std::move(play);
        // The panel makes its own controller from the client and path, so the tests reach it
        // through m_panel->controller().
        m_panel = new LearningAssignmentsPanel(options, page);
        column->addWidget(m_panel);
        column->addStretch(1);
        m_navigator->replaceAll(page);
        m_navigator->resize(900, 1400);
        m_navigator->show();
        settle();
        return m_panel;
    }

    // The controller can be idle before the widgets have caught up, so queued events are delivered
    // before a test looks at the cards.
    void settle() const
    {
        QVERIFY(detail::spinUntil([this] { return m_panel && !m_panel->controller()->busy(); }, 10000));
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    // A hidden button counts as missing, so a negated call means not offered, whether the widget
    // is hidden or was never made. Each card has buttons of the same names, so pass the card to
    // pick out its own.
    QAbstractButton *button(const QString &name, QWidget *within = nullptr) const
    {
        QWidget *root = within ? within : m_panel.data();
        for (QAbstractButton *found : root->findChildren<QAbstractButton *>(name))
            if (found->isVisibleTo(root))
                return found;
        return nullptr;
    }

    // Stops the whole run when the card is missing, as callers use the result straight away. To
    // ask whether a card exists, use hasCard().
    QWidget *card(const QString &id) const
    {
        QWidget *found = m_panel->findChild<QWidget *>("assignment-" + id);
        if (!found)
            qFatal("no card %s", qPrintable(id));
        return found;
    }
    bool hasCard(const QString &id) const { return m_panel->findChild<QWidget *>("assignment-" + id) != nullptr; }

    // The text must match in full, and a label that is hidden within the panel does not count.
    bool shows(const QString &text) const
    {
        for (QLabel *label : m_panel->findChildren<QLabel *>())
            if (label->isVisibleTo(m_panel) && label->text() == text)
                return true;
        return false;
    }

private Q_SLOTS:
    void init() { m_session = std::make_unique<FamilyTestSession>(m_service, m_secure); }

    void cleanup()
    {
        m_navigator.reset();
        // Runs the event loop once more, so deletions put off by the closing widgets happen while
        // the session still exists.
        QTest::qWait(1);
        m_session.reset();
    }

    void assignableActivities_data()
    {
        QTest::addColumn<QJsonValue>("activities");
        QTest::addColumn<QJsonArray>("offered");
        QTest::newRow("none") << QJsonValue(QJsonValue::Undefined) << QJsonArray{};
        // The first three entries name games that cannot be assigned, and the bare 7 is not an
        // object at all. None may be offered, and none may break the list.
        QTest::newRow("only checks, planned and unknown games")
            << QJsonValue(QJsonArray{QJsonObject{{"gameId", "quick_reading_check"}, {"levels", QJsonArray{1}}},
                                     QJsonObject{{"gameId", "echo_mission"}, {"levels", QJsonArray{1}}},
                                     QJsonObject{{"gameId", "moon_golf"}, {"levels", QJsonArray{1}}}, 7})
            << QJsonArray{};
        // The service offers 1, 3 and 9, and level 9 is taken out because the game has no such
        // step. The activity itself stays with [1, 3].
        QTest::newRow("levels it plays") << QJsonValue(QJsonArray{QJsonObject{{"gameId", "meteor_maths"}, {"levels", QJsonArray{1, 3, 9}}}})
                                         << QJsonArray{QJsonObject{{"gameId", "meteor_maths"}, {"levels", QJsonArray{1, 3}}}};
    }

    void assignableActivities()
    {
        QFETCH(QJsonValue, activities);
        QFETCH(QJsonArray, offered);
        const QList<int> steps = DevelopmentalCatalogue::byId("meteor_maths").steps;
        // Checks the ground the last row stands on: if the game gained a step 9, this line would
        // fail and explain why the expected list is out of date.
        QVERIFY(steps.contains(1) && steps.contains(3) && !steps.contains(9));
        QJsonArray found;
        for (const QJsonObject &activity : LearningAssignmentsPanel::assignableActivities(staffDocument({}, activities)))
            found.append(activity);
        QCOMPARE(found, offered);

        // With nothing to offer, "Assign practice" opens nothing.
        m_service.assignmentDocuments[kStaffKey] = staffDocument({}, activities);
        open(true, false);
        QSignalSpy opened(m_panel, &LearningAssignmentsPanel::formOpened);
        QAbstractButton *assign = button("assignPractice");
        // The button stays enabled even when there is nothing to assign; what changes is that a
        // click opens no form.
        QVERIFY(assign && assign->isEnabled());
        QTest::mouseClick(assign, Qt::LeftButton);
        QCoreApplication::processEvents();
        QCOMPARE(opened.size(), offered.isEmpty() ? 0 : 1);
        // The form is searched from the window, as it need not lie inside the panel, and is closed
        // so that it does not stay open into cleanup.
        if (auto *form = m_navigator->window()->findChild<LearningAssignmentForm *>())
            form->reject();
    }

    void theFormsRules()
    {
        // Two levels are passed in, which is why the level box below has two entries, 1 and 3.
        LearningAssignmentForm form({QJsonObject{{"gameId", "meteor_maths"}, {"levels", QJsonArray{1, 3}}}}, SessionScopeChanges::revision(),
                                    nullptr, pickJanuary15);
        form.show();
        auto *title = form.findChild<QLineEdit *>("assignmentTitle");
        QAbstractButton *preview = button("assignmentPreview", &form);
        QVERIFY(title && preview);
        QVERIFY(!preview->isEnabled());
        // Spaces alone are not a title, so the preview stays out of reach.
        QTest::keyClicks(title, "   ");
        QVERIFY(!preview->isEnabled());
        title->clear();
        // 101 typed characters become 100: the extra one is dropped and the title stays valid.
        QTest::keyClicks(title, QString(101, QLatin1Char('t')));
        QCOMPARE(title->text().size(), 100);
        QVERIFY(preview->isEnabled());
        auto *rounds = form.findChild<QComboBox *>("assignmentRounds");
        // The entries run from 1 to 20, so the number of rounds is the index plus one. The
        // untouched box at index 0 gives the targetRounds of 1 checked at the end.
        QCOMPARE(rounds->count(), 20);
        QCOMPARE(rounds->itemText(0), QStringLiteral("1"));
        QCOMPARE(rounds->itemText(19), QStringLiteral("20"));
        QCOMPARE(rounds->currentIndex(), 0);
        auto *levels = form.findChild<QComboBox *>("assignmentLevel");
        QCOMPARE(levels->count(), 2);
        QCOMPARE(levels->itemText(1), QStringLiteral("3"));
        auto *message = form.findChild<QPlainTextEdit *>("assignmentMessage");
        // QPlainTextEdit has no length limit of its own, so the form must cut the text itself.
        // Setting it in one go, as a paste would, checks more than typing: 450 becomes 400.
        message->setPlainText(QString(450, QLatin1Char('m')));
        QCOMPARE(message->toPlainText().size(), 400);

        // The due day is 23:59 local time of the chosen day, sent in UTC.
        QTest::mouseClick(button("assignmentDue", &form), Qt::LeftButton);
        // The picker is a coroutine, so the form may take up the date a little after the click.
        QTRY_VERIFY(button("assignmentRemoveDue", &form));
        const QDateTime due(QDate(2027, 1, 15), QTime(23, 59));
        // The expected value is worked out in the machine's own time zone, so the test holds
        // anywhere. At UTC+2, for example, 23:59 on 15 January is sent as
        // 2027-01-15T21:59:00.000Z.
        QCOMPARE(form.body().value("dueAt").toString(), due.toUTC().toString(Qt::ISODateWithMs));
        QCOMPARE(button("assignmentDue", &form)->text(), QStringLiteral("Due 2027-01-15"));

        // Kept from before the first preview: going back to edit and previewing again must not
        // give the command a new id.
        const QString requestId = form.requestId();
        QTest::mouseClick(preview, Qt::LeftButton);
        QVERIFY(form.previewing());
        // The preview shows the local time, not the UTC value that is sent.
        QCOMPARE(form.findChild<QLabel *>("assignmentPreviewLine5")->text(), QStringLiteral("Due 2027-01-15 23:59:00.000"));
        QTest::mouseClick(button("assignmentEdit", &form), Qt::LeftButton);
        QVERIFY(!form.previewing());
        QCOMPARE(title->text().size(), 100);
        QTest::mouseClick(button("assignmentRemoveDue", &form), Qt::LeftButton);
        // Removing the date sends an explicit null.
        QVERIFY(form.body().value("dueAt").isNull());
        QTest::mouseClick(preview, Qt::LeftButton);
        QTest::mouseClick(button("assignmentConfirm", &form), Qt::LeftButton);
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QCOMPARE(form.command()->value("requestId").toString(), requestId);
        QCOMPARE(form.command()->value("targetRounds"), QJsonValue(1));
        QCOMPARE(form.command()->value("message").toString().size(), 400);
    }

    void kidCards()
    {
        // The child's client has the base /player and a path without any learner id, hence the
        // short document key.
        m_service.assignmentDocuments["player"] = QJsonObject{
            {"version", "learning-assignments-v1"},
            {"items", QJsonArray{assignment("a", "assigned", "meteor_maths", 3, 3, 4), assignment("b", "assigned", "meteor_maths", 1, 2, 0),
                                 assignment("c", "completed", "meteor_maths", 1, 5, 4), assignment("d", "assigned", "moon_golf", 1, "x", 4)}}};
        QList<QJsonObject> played;
        open(false, true, [&](const QJsonObject &item) { played.append(item); }, QStringLiteral("/learning/assignments-v1"));
        const auto bar = [this](const QString &id) { return card(id)->findChild<QProgressBar *>("assignmentProgress")->value(); };
        // The bar counts in thousandths: 3 of 4 rounds gives 750. A target of 0 gives 0 instead of
        // a division by zero, 5 of 4 is capped at 1000, and a count given as text is taken as 0.
        QCOMPARE(bar("a"), 750);
        QCOMPARE(bar("b"), 0);
        QCOMPARE(bar("c"), 1000);
        QCOMPARE(bar("d"), 0);
        // A completed card offers its results and no longer a game to play.
        QVERIFY(!button("assignmentPlay", card("c")));
        QVERIFY(button("assignmentResults", card("c")));
        // The game of card d is unknown here, so the card stays visible with a note that an update
        // is needed, but it cannot be played.
        QVERIFY(!button("assignmentPlay", card("d")));
        QVERIFY(card("d")->findChild<QLabel *>("assignmentNeedsUpdate"));
        QVERIFY(!card("a")->findChild<QLabel *>("assignmentNeedsUpdate"));
        QVERIFY(shows("Missions from your centre"));
        QTest::mouseClick(button("assignmentPlay", card("a")), Qt::LeftButton);
        QCOMPARE(played.size(), 1);
        // The callback receives the item itself with its own level, so the game can start at
        // difficulty 3 and be credited to assignment a.
        QCOMPARE(played.constFirst().value("difficulty"), QJsonValue(3));
        QCOMPARE(played.constFirst().value("id"), QJsonValue("a"));
    }

    // A pending command disables assign and cancel and offers the retry; the parent never sees
    // any of the three.
    void whoSeesTheStaffActions()
    {
        m_service.assignmentDocuments[kStaffKey] = staffDocument({assignment("a", "assigned", "meteor_maths", 1, 0, 2)});
        // Only the first command is refused. The retry gets the service's usual handling, which
        // really cancels the assignment.
        m_service.assignmentReplies = {FakeFamilyService::refusal(500, "BROKEN")};
        open(true, false);
        QVERIFY(button("assignPractice")->isEnabled());
        QVERIFY(button("assignmentCancel", card("a"))->isEnabled());
        QVERIFY(!button("assignmentRetry"));
        awaitTask(m_panel->send(QJsonObject{{"version", "learning-assignments-v1"}, {"kind", "cancel"}, {"requestId", "r-1"},
                                            {"assignmentId", "a"}}));
        settle();
        QVERIFY(shows(LearningAssignmentController::kNotConfirmedMessage));
        QVERIFY(!button("assignPractice")->isEnabled());
        QVERIFY(!button("assignmentCancel", card("a"))->isEnabled());
        QAbstractButton *retry = button("assignmentRetry");
        QVERIFY(retry && retry->isEnabled());
        QTest::mouseClick(retry, Qt::LeftButton);
        // Waiting for the second command comes first, because right after the click settle() might
        // find the controller not yet busy and return too early.
        QVERIFY(detail::spinUntil([this] { return m_service.assignmentCommands.size() == 2; }, 10000));
        settle();
        // The retry must repeat the same command, request id included, so that it is not taken for
        // a new one.
        QCOMPARE(m_service.assignmentCommands.at(1), m_service.assignmentCommands.at(0));
        // The card changes only after the panel has caught up with the finished send, so these
        // checks poll instead of looking once.
        QTRY_VERIFY(!button("assignmentRetry"));
        QTRY_COMPARE(card("a")->findChild<QLabel *>("assignmentRounds")->text(), QStringLiteral("0/2 rounds · cancelled"));

        // The parent's form on a document that allows assigning.
        m_service.assignmentDocuments["families/f1/players/p1"] = staffDocument({assignment("b", "assigned", "meteor_maths", 1, 0, 2)});
        // This document also says canAssign is true, so the buttons are missing because of the
        // parent's mode and not for lack of permission.
        open(false, false, [](const QJsonObject &) {}, QStringLiteral("/f1/players/p1/learning/assignments-v1"));
        QVERIFY(hasCard("b"));
        QVERIFY(!button("assignPractice"));
        QVERIFY(!button("assignmentCancel", card("b")));
        QVERIFY(!button("assignmentRetry"));
        QVERIFY(button("assignmentPlay", card("b")));
        QVERIFY(shows("Games your centre assigned"));
    }

    void aSignOutLeavesOnlyTheAccountLine()
    {
        m_service.assignmentDocuments[kStaffKey] = staffDocument({assignment("a", "assigned", "meteor_maths", 1, 0, 2)});
        open(true, false);
        QVERIFY(hasCard("a"));
        // false announces a session change without a signed-in account. The assignments on screen
        // belong to the former one and must disappear without a reload by the user.
        SessionScopeChanges::sessionChanged(false);
        QTRY_VERIFY(!hasCard("a"));
        QVERIFY(shows("Your account changed. Reopen this player."));
        QVERIFY(!button("assignPractice"));
    }

    // An empty learnerPath stands for a refused id, where no hub page may open.
    void viewResultsOpensTheHubOnTheEncodedId_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("learnerPath");
        QTest::newRow("plain") << "as-1" << kStaffPath + "/as-1";
        // The id becomes one segment of a request path. Left as it is, the slash in a/b would
        // split it in two and address something else.
        QTest::newRow("slash stays in its segment") << "a/b" << kStaffPath + "/a%2Fb";
        // Percent-encoding does not change dots, and a .. segment means the level above, so this
        // id has to be refused outright.
        QTest::newRow("dot-dot opens nothing") << ".." << QString();
    }

    void viewResultsOpensTheHubOnTheEncodedId()
    {
        QFETCH(QString, id);
        QFETCH(QString, learnerPath);
        m_service.assignmentDocuments[kStaffKey] = staffDocument({assignment(id, "completed", "meteor_maths", 1, 2, 2)});
        open(true, false);
        QTest::mouseClick(button("assignmentResults", card(id)), Qt::LeftButton);
        QCoreApplication::processEvents();
        // The cast gives null when the top page is still the panel's own, which is the expected
        // result for the refused id.
        auto *hub = qobject_cast<LearningHubScreen *>(m_navigator->topPage());
        QCOMPARE(hub != nullptr, !learnerPath.isEmpty());
        if (hub) {
            QCOMPARE(hub->learnerPath(), learnerPath);
            QCOMPARE(hub->view(), QStringLiteral("insights"));
        }
    }

    // "Assign practice" → a title → "Preview" → "Assign practice" sends once and shows the card.
    void anAssignmentIsMadeThroughTheForm()
    {
        m_service.assignmentDocuments[kStaffKey] = staffDocument();
        open(true, false);
        QVERIFY(shows("No assigned Arcade practice yet. You can still explore games."));
        QSignalSpy opened(m_panel, &LearningAssignmentsPanel::formOpened);
        QTest::mouseClick(button("assignPractice"), Qt::LeftButton);
        QTRY_COMPARE(opened.size(), 1);
        // The signal hands over the form it opened, so the test need not search for it among the
        // windows.
        auto *form = opened.constFirst().constFirst().value<LearningAssignmentForm *>();
        QVERIFY(form);
        QTRY_VERIFY(form->isVisible());
        // Only the title is filled in. Game, level and rounds keep the form's starting choices,
        // and meteor_maths is the single activity on offer.
        QTest::keyClicks(form->findChild<QLineEdit *>("assignmentTitle"), "Count the comets");
        QTest::mouseClick(button("assignmentPreview", form), Qt::LeftButton);
        QTest::mouseClick(button("assignmentConfirm", form), Qt::LeftButton);
        QVERIFY(detail::spinUntil([this] { return m_service.assignmentCommands.size() == 1; }, 10000));
        const QJsonObject sent = m_service.assignmentCommands.constFirst();
        QCOMPARE(sent.value("kind"), QJsonValue("create"));
        QCOMPARE(sent.value("title"), QJsonValue("Count the comets"));
        QCOMPARE(sent.value("gameId"), QJsonValue("meteor_maths"));
        QCOMPARE(sent.value("requestId").toString().size(), 36);
        // as-1 is the id the service gives the new assignment, so its card can appear only from
        // the service's answer and not from the form's input.
        QTRY_VERIFY(hasCard("as-1"));
        QCOMPARE(card("as-1")->findChild<QLabel *>("assignmentTitle")->text(), QStringLiteral("Count the comets"));
        // Counted again at the very end, after the card has appeared, to catch a second send that
        // came late.
        QCOMPARE(m_service.assignmentCommands.size(), 1);
    }
};

KESTROVA_WIDGET_TEST_MAIN(LearningAssignmentsPanelTest)
#include "learning_assignments_panel_test.moc"
