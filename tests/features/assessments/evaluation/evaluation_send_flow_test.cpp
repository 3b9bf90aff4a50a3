/*
 * Shows the evaluation results screen in a real navigator window, with a local database and a fake
 * server, and checks what pressing its send button does. A test sets the server's list of existing
 * evaluations, opens the screen, waits until it is idle, clicks, and then checks the POST
 * requests, the panel texts and the snack bar. The session's link, that list and an explicit
 * replacement flag decide whether the assessment is published directly or goes through the
 * replacement dialog. Because the work runs in the event loop, waiting with idle() before and
 * after each click is what makes the checks dependable.
 */
#include "app_config_override.h"
#include "data/database/learner_rows.h"
#include "data/database/local_database.h"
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
#include "backend/session/session_scope_changes.h"
#include "features/assessments/evaluation/models/evaluation_messages.h"
#include "features/assessments/evaluation/providers/evaluation_notifier.h"
#include "features/assessments/evaluation/providers/evaluation_providers.h"
#include "features/assessments/evaluation/screens/evaluation_results_screen.h"
#include "features/assessments/evaluation/screens/evaluation_results_screen_controller.h"
#include "features/assessments/evaluation/services/evaluation_local_db.h"
#include "features/assessments/evaluation/views/evaluation_replacement_dialog.h"
#include "features/assessments/evaluation/views/evaluation_save_panel.h"
#include "features/assessments/evaluation/views/evaluation_send_button.h"
#include "platform/secure_storage.h"

#include <QApplication>
#include <QDialog>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

// The path contains the student id that sendComplete uses. A session for another student would not
// get the answers set on this route.
const QString kSendList = QStringLiteral("/v1/app/students/kid-1/zentaro-evaluations");
const QString kSendFingerprint = QString(64, QLatin1Char('b'));

// A session with every score filled in, so that nothing holds back a send. Tests remove or change
// single values to reach the other cases. The sequence total of 8 fits both maxima seen in
// theGradeLine_data, 10 and 24.
EvaluationSession sendComplete(int grade = 5, AppLanguage language = AppLanguage::en)
{
    return EvaluationSession::initial(QStringLiteral("send-1"), QStringLiteral("kid-1"), grade, QStringLiteral("Ana Smit"),
                                      language)
        .copyWith({.oneMinuteReadingScore = 45,
                   .gradedReadingSpeed = 96.5,
                   .comprehensionScore = 72.5,
                   .readingLevelUsed = 4,
                   .formPerceptionTotal = 10,
                   .sequenceTotal = 8,
                   .auditoryTotal = 20,
                   .spacialRelationsTotal = 6});
}

// The grade is the one the service holds for the student. It is compared with the session's own
// grade, so it has to match unless a test wants the mismatch.
FakeReply sendListReply(int grade, const QJsonArray &items)
{
    return FakeReply::json(QJsonObject{{"student", QJsonObject{{"grade", grade}, {"slug", "z-1"}}}, {"items", items}});
}

QJsonObject sendItem(const QString &slug)
{
    return QJsonObject{{"evaluationSlug", slug}, {"name", "Term 1"}, {"fields", QJsonObject{}}, {"grade", 5}};
}

// The success answer to a POST, installed by init. The service's "fully_synced" ends up as
// "synced" in the session.
QJsonObject sendPublished(const QString &slug = QStringLiteral("eval-77"))
{
    return QJsonObject{{"remoteEvaluationSlug", slug}, {"syncStatus", "fully_synced"}, {"firestorePath", "students/ana"}};
}

// A missing, a hidden and an empty label all read as an empty string, so tests can use isEmpty()
// for "not shown to the user".
QString sendLabelText(const QWidget *widget, const char *name)
{
    const auto *label = widget->findChild<QLabel *>(QString::fromLatin1(name));
    return label && label->isVisible() ? label->text() : QString();
}

// A dialog appears some time after the click, so this polls for up to five seconds and returns
// null if none shows up. Requiring visibility skips a closed dialog of the same name that has not
// been deleted yet.
template<typename T>
T *sendOpenTopLevel(const QString &objectName)
{
    T *found = nullptr;
    detail::spinUntil([&found, &objectName] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *candidate = qobject_cast<T *>(widget);
            if (candidate && candidate->objectName() == objectName && candidate->isVisible())
                found = candidate;
        }
        return found != nullptr;
    }, 5000);
    return found;
}

} // namespace

class EvaluationSendFlowTest : public QObject
{
    Q_OBJECT

    FakeBackend m_cloud;
    SecureStorage m_secure;
    std::unique_ptr<AppConfigOverride> m_config;
    std::unique_ptr<SessionManager> m_manager;
    std::unique_ptr<DatabaseFixture> m_fixture;
    std::unique_ptr<Navigator> m_navigator;

    // Counts only requests below the students path, so other traffic to the fake server is
    // ignored. An empty suffix accepts every path there.
    QList<FakeRequest> requests(const QByteArray &method, const QString &suffix = QString()) const
    {
        QList<FakeRequest> found;
        for (const FakeRequest &request : m_cloud.requests()) {
            if (request.method == method && request.path.startsWith(QLatin1String("/v1/app/students/"))
                && (suffix.isEmpty() || request.path.endsWith(suffix)))
                found.append(request);
        }
        return found;
    }

    // Stores the session before showing it, so the local copy exists when the screen starts to
    // work with it. With args the screen works through the shared notifier, as in
    // linkedModeSendsThroughTheNotifier.
    EvaluationResultsScreen *open(const EvaluationSession &session, std::optional<EvaluationSessionArgs> args = std::nullopt)
    {
        awaitTask(EvaluationLocalDb(LocalDatabase::instance()).saveSession(session));
        auto *screen = new EvaluationResultsScreen(session, args);
        feedSharedResult<QVariant>(m_navigator->push(screen), {});
        // An unlinked assessment is checked once the screen is up.
        const bool linked = !session.remoteEvaluationSlug.value_or(QString()).isEmpty();
        EvaluationResultsScreenController *controller = screen->controller();
        // Ends as soon as the check has started, has found evaluations or has left a message.
        // Without this wait idle() could see a check that has not begun yet and take the screen
        // for finished. A linked session is not checked, so the wait ends at once.
        detail::spinUntil([linked, controller] {
            return linked || controller->checkingZentaro() || controller->zentaroHasEvaluations()
                   || controller->syncMessage();
        }, 10000);
        return screen;
    }

    // Both sides are needed: no task may be running in the error zone, and the controller must
    // report neither a send nor a check. Returns false after 15 seconds, so callers wrap it in
    // QVERIFY.
    static bool idle(EvaluationResultsScreen *screen)
    {
        return detail::spinUntil(
            [screen] {
                return ErrorZone::running() == 0 && !screen->controller()->busy()
                       && !screen->controller()->checkingZentaro();
            },
            15000);
    }

    static QPushButton *sendButton(EvaluationResultsScreen *screen) { return screen->sendButton()->button(); }

private Q_SLOTS:
    void init()
    {
        m_config = std::make_unique<AppConfigOverride>(m_cloud.baseUrl().toString());
        m_cloud.reset();
        m_manager = signInCentreTestSession(m_secure);
        setKestrovaSessionReportsForTesting(std::make_shared<QuietSessionReports>());
        m_fixture = std::make_unique<DatabaseFixture>();
        // Opens the database before any screen exists, so the first save in a test does not also
        // have to wait for it to be set up.
        awaitTask(LocalDatabase::instance().database());
        RouteTable routes;
        // An empty start page, so that the results screen is pushed on top of something, as in the
        // application.
        routes.insert(QStringLiteral("/sendHome"), [](const RouteSettings &) { return new QWidget(); });
        m_navigator = std::make_unique<Navigator>(routes, QStringLiteral("/sendHome"));
        m_navigator->resize(800, 1200);
        // The window must really be shown: sendLabelText and sendOpenTopLevel accept visible
        // widgets only.
        m_navigator->show();
        // Any publish or replacement succeeds unless a test sets another answer for this route.
        m_cloud.overrideRoute("POST", QStringLiteral("/v1/app/students/*"), FakeReply::json(sendPublished()));
    }

    void cleanup()
    {
        // The navigator goes first so that no screen can start new work. The tasks still running
        // are then waited for, because they may use the providers and the database that are taken
        // down next.
        m_navigator.reset();
        QVERIFY(detail::spinUntil([] { return ErrorZone::running() == 0; }, 15000));
        EvaluationProviders::resetForTesting();
        m_fixture.reset();
        SessionScopeChanges::resetForTesting();
        SessionRuntime::resetForTesting();
        m_manager.reset();
        setKestrovaSessionReportsForTesting(nullptr);
        KestrovaSessionAuth::resetForTesting();
        m_config.reset();
    }

    void paths_data()
    {
        QTest::addColumn<QString>("linked");
        QTest::addColumn<bool>("explicitReplacement");
        QTest::addColumn<QJsonArray>("items");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("route");
        // A linked assessment is published to its own report without the dialog.
        QTest::newRow("linked") << QStringLiteral("eval-77") << false << QJsonArray{sendItem("eval-77")}
                                << QStringLiteral("Save changes to linked Zentaro report")
                                << QStringLiteral("/assessment-publish");
        // Evaluations exist but none is linked, so the user has to choose which one to update.
        // With the empty list of the next row there is nothing to replace, and a first one is
        // published.
        QTest::newRow("unlinked with evaluations") << QString() << false << QJsonArray{sendItem("ev-1")}
                                                   << QStringLiteral("Choose Zentaro evaluation to update")
                                                   << QStringLiteral("/assessment-replace-existing");
        QTest::newRow("first evaluation") << QString() << false << QJsonArray{}
                                          << QStringLiteral("Send first evaluation to Zentaro")
                                          << QStringLiteral("/assessment-publish");
        // The flag outweighs the link: although ev-1 is linked, the button leads to the
        // replacement dialog and not to a direct publish.
        QTest::newRow("explicit replacement") << QStringLiteral("ev-1") << true << QJsonArray{sendItem("ev-1")}
                                              << QStringLiteral("Choose Zentaro evaluation to update")
                                              << QStringLiteral("/assessment-replace-existing");
    }

    void paths()
    {
        QFETCH(QString, linked);
        QFETCH(bool, explicitReplacement);
        QFETCH(QJsonArray, items);
        QFETCH(QString, label);
        QFETCH(QString, route);
        m_cloud.overrideRoute("GET", kSendList, sendListReply(5, items));
        // Answers the dialog's request for the single evaluation that was picked. The dialog has
        // no preview to confirm until this reply has arrived.
        m_cloud.overrideRoute("GET", kSendList + QStringLiteral("/ev-1"),
                              FakeReply::json(QJsonObject{{"item", sendItem("ev-1")}, {"replacementFingerprint", kSendFingerprint}}));
        EvaluationSession session = sendComplete();
        if (!linked.isEmpty())
            session = session.copyWith({.remoteEvaluationSlug = linked});
        // The flag is kept as the text "true" among the session's extra values, not as a field of
        // its own.
        if (explicitReplacement)
            session = session.copyWith({.infoExtras = QMap<QString, QString>{{"zentaro_explicit_replacement", "true"}}});
        EvaluationResultsScreen *screen = open(session);
        QVERIFY(idle(screen));
        // Opening a linked session sends no GET, an unlinked one does. This is checked before the
        // click because sending may read the list as well.
        QCOMPARE(requests("GET").isEmpty(), !linked.isEmpty());
        QCOMPARE(sendButton(screen)->text(), label);
        // The note about existing evaluations is for unlinked sessions only, so the explicit
        // replacement row, which has a link, does not show it.
        QCOMPARE(!sendLabelText(screen, "panelAlready").isEmpty(), linked.isEmpty() && !items.isEmpty());

        QTest::mouseClick(sendButton(screen), Qt::LeftButton);
        if (route.endsWith(QLatin1String("replace-existing"))) {
            auto *dialog = sendOpenTopLevel<EvaluationReplacementDialog>(QStringLiteral("evaluationReplacementDialog"));
            QVERIFY(dialog);
            // The cards exist only after the list has loaded. Picking one starts a second load,
            // and the confirm button is pressed only when its preview is there.
            QVERIFY(detail::spinUntil([dialog] { return !dialog->busy(); }, 10000));
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("evaluationCard")), Qt::LeftButton);
            QVERIFY(detail::spinUntil([dialog] { return dialog->preview().has_value() && !dialog->busy(); }, 10000));
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("replacementConfirm")), Qt::LeftButton);
        }
        QVERIFY(idle(screen));
        const QList<FakeRequest> posts = requests("POST");
        // Exactly one, so neither a double send nor a publish in addition to a replacement can
        // pass.
        QCOMPARE(posts.size(), 1);
        QVERIFY2(posts.first().path.endsWith(route), qPrintable(posts.first().path));
        // The route does not say which evaluation is replaced. The body does, and it must name the
        // card that was clicked.
        if (route.endsWith(QLatin1String("replace-existing")))
            QCOMPARE(posts.first().json()["replacement"]["evaluationSlug"].toString(), QStringLiteral("ev-1"));
        QCOMPARE(screen->session().syncStatus, QStringLiteral("synced"));
        QCOMPARE(m_navigator->snackBarMessage(), QStringLiteral("Saved in Zentaro."));
        QCOMPARE(sendLabelText(screen, "panelStatus"), QStringLiteral("Zentaro: save confirmed"));
    }

    void requiredTests_data()
    {
        QTest::addColumn<EvaluationPath>("path");
        QTest::addColumn<AppLanguage>("language");
        QTest::addColumn<bool>("dropSequenceAndAuditory");
        QTest::addColumn<QString>("listed");
        // An empty list means that nothing required is missing, so the assessment is sent without
        // asking. The same gap in reading speed stops the scientific path.
        QTest::newRow("basic skills without speed") << EvaluationPath::basicSkills << AppLanguage::en << false << QString();
        QTest::newRow("scientific without speed") << EvaluationPath::scientific << AppLanguage::en << false
                                                  << QStringLiteral("reading speed");
        // The names follow the session's language and keep a fixed order: speed, sequence,
        // auditory.
        QTest::newRow("afrikaans") << EvaluationPath::scientific << AppLanguage::af << true
                                   << QStringLiteral("leesspoed, volgorde, ouditief");
    }

    void requiredTests()
    {
        QFETCH(EvaluationPath, path);
        QFETCH(AppLanguage, language);
        QFETCH(bool, dropSequenceAndAuditory);
        QFETCH(QString, listed);
        m_cloud.overrideRoute("GET", kSendList, sendListReply(5, {}));
        // An explicit nullopt clears the score, while fields left out of the braces keep the
        // values from sendComplete.
        EvaluationSession session = sendComplete(5, language).copyWith({.path = path, .gradedReadingSpeed = std::nullopt});
        if (dropSequenceAndAuditory)
            session = session.copyWith({.sequenceTotal = std::nullopt, .auditoryTotal = std::nullopt});
        EvaluationResultsScreen *screen = open(session);
        QVERIFY(idle(screen));
        // On the basic skills path the panel mentions the skipped test, since no dialog will do
        // so.
        QCOMPARE(!sendLabelText(screen, "panelSkipped").isEmpty(), path == EvaluationPath::basicSkills);
        QTest::mouseClick(sendButton(screen), Qt::LeftButton);
        if (listed.isEmpty()) {
            QVERIFY(idle(screen));
            QCOMPARE(requests("POST").size(), 1);
            return;
        }
        auto *dialog = sendOpenTopLevel<QDialog>(QStringLiteral("requiredTestsDialog"));
        QVERIFY(dialog);
        const QString text = dialog->findChild<QLabel *>(QStringLiteral("dialogText"))->text();
        // The colon before and the full stop after the names pin down the whole list, so one test
        // too many or too few fails here.
        QVERIFY2(text.contains(QStringLiteral(": ") + listed + QStringLiteral(".")), qPrintable(text));
        // While the dialog waits for an answer the controller must not count as busy, since
        // nothing is being sent yet.
        QVERIFY(!screen->controller()->busy());
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("dialogCancel")), Qt::LeftButton);
        QVERIFY(idle(screen));
        QVERIFY(requests("POST").isEmpty());
    }

    void aGradeMismatchSendsNothing()
    {
        // The service has the student in grade 4 while the assessment was made for grade 3, so the
        // two disagree.
        m_cloud.overrideRoute("GET", kSendList, sendListReply(4, {}));
        EvaluationResultsScreen *screen = open(sendComplete(3));
        QVERIFY(idle(screen));
        // The problem is already shown after opening, before any click. The text is remembered to
        // show that a send attempt leaves it as it was.
        const QString issue = sendLabelText(screen, "panelMessage");
        QVERIFY(!issue.isEmpty());
        QTest::mouseClick(sendButton(screen), Qt::LeftButton);
        QVERIFY(idle(screen));
        QCOMPARE(sendLabelText(screen, "panelMessage"), issue);
        // The snack bar only points to the panel and reassures the user, while the details stay in
        // the panel message.
        QCOMPARE(m_navigator->snackBarMessage(),
                 QStringLiteral("Check the school grade and scores above. Your assessment is still saved on this device."));
        QVERIFY(requests("POST").isEmpty());
    }

    void aFailedListDuringARun()
    {
        m_cloud.overrideRoute("GET", kSendList, sendListReply(5, {}));
        EvaluationResultsScreen *screen = open(sendComplete());
        QVERIFY(idle(screen));
        // The list could be read when the screen opened but fails now. The click therefore has to
        // read it again and must not go on with the earlier answer.
        m_cloud.overrideRoute("GET", kSendList, FakeReply::json(QJsonObject{{"error", "down"}}, 500));
        QTest::mouseClick(sendButton(screen), Qt::LeftButton);
        QVERIFY(idle(screen));
        // The user sees the text for status 500 in both places, not the "down" sent by the server.
        const QString expected = evaluationActionMessage(500);
        QCOMPARE(sendLabelText(screen, "panelMessage"), expected);
        QCOMPARE(m_navigator->snackBarMessage(), expected);
        QVERIFY(requests("POST").isEmpty());
    }

    void aCancelledReplacementKeepsTheNamedCopy()
    {
        // The session below has no student name, so it has to come from this learner row, without
        // the surrounding blanks.
        awaitTask(LearnerRows::createStudent(QVariantMap{{"slug", "kid-1"}, {"name", " Lerato Mokoena "}, {"school_grade", 5}, {"learning_language", "English"}}));
        m_cloud.overrideRoute("GET", kSendList, sendListReply(5, {sendItem("ev-1")}));
        EvaluationResultsScreen *screen = open(sendComplete().copyWith({.studentName = QString()}));
        QVERIFY(idle(screen));
        QTest::mouseClick(sendButton(screen), Qt::LeftButton);
        auto *dialog = sendOpenTopLevel<EvaluationReplacementDialog>(QStringLiteral("evaluationReplacementDialog"));
        QVERIFY(dialog);
        // Closes the dialog without a choice. The name is filled in before the choice is made, so
        // the cancelled send must still leave it in the database.
        dialog->reject();
        QVERIFY(idle(screen));
        QVERIFY(requests("POST").isEmpty());
        // Read back from the database and not from the screen, which proves that the named copy
        // was really saved.
        const std::optional<EvaluationSession> stored =
            awaitTask(EvaluationLocalDb(LocalDatabase::instance()).loadSession(QStringLiteral("send-1")));
        QVERIFY(stored);
        QCOMPARE(stored->studentName, QStringLiteral("Lerato Mokoena"));
    }

    void aFailedPublishShowsTheServiceText()
    {
        m_cloud.overrideRoute("GET", kSendList, sendListReply(5, {}));
        // A refusal with a code and a message. The session must be marked as failed, and the panel
        // and the snack bar must show the same text, whose wording is not fixed here.
        m_cloud.overrideRoute("POST", QStringLiteral("/v1/app/students/*"),
                              FakeReply::json(QJsonObject{{"code", "EVAL_BUSY"}, {"message", "busy"}}, 409));
        EvaluationResultsScreen *screen = open(sendComplete());
        QVERIFY(idle(screen));
        QTest::mouseClick(sendButton(screen), Qt::LeftButton);
        QVERIFY(idle(screen));
        QCOMPARE(screen->session().syncStatus, QStringLiteral("failed"));
        const QString shown = sendLabelText(screen, "panelMessage");
        QVERIFY(!shown.isEmpty());
        QCOMPARE(m_navigator->snackBarMessage(), shown);
    }

    void aSignOutDuringThePublish()
    {
        m_cloud.overrideRoute("GET", kSendList, sendListReply(5, {}));
        // The delay of 400 ms keeps the publish open long enough to see the sending state and to
        // end the session in the middle of it.
        m_cloud.overrideRoute("POST", QStringLiteral("/v1/app/students/*"),
                              FakeReply::json(sendPublished()).after(std::chrono::milliseconds(400)));
        EvaluationResultsScreen *screen = open(sendComplete());
        QVERIFY(idle(screen));
        QTest::mouseClick(sendButton(screen), Qt::LeftButton);
        QVERIFY(detail::spinUntil([screen] { return screen->controller()->syncing(); }, 10000));
        QCOMPARE(sendButton(screen)->text(), QStringLiteral("Sending\u2026"));
        // A disabled button prevents a second send of the same assessment while the first is on
        // its way.
        QVERIFY(!sendButton(screen)->isEnabled());
        // Ends the session while the reply is still outstanding. Whatever arrives later belongs to
        // the old account, so no success message may appear and the screen must switch to its
        // account page.
        SessionScopeChanges::sessionChanged(false);
        QVERIFY(idle(screen));
        QCOMPARE(m_navigator->snackBarMessage(), QString());
        QVERIFY(!screen->controller()->syncing());
        QVERIFY(screen->findChild<QWidget *>(QStringLiteral("accountChangedPage"))->isVisible());
    }

    void linkedModeSendsThroughTheNotifier()
    {
        // The same args fetch the notifier here and are given to the screen below, so both work on
        // one shared state.
        const EvaluationSessionArgs args{QStringLiteral("kid-1"), 5};
        EvaluationNotifierHandle notifier = evaluationNotifierProvider(args);
        awaitTask(notifier->initializeNewSession(5, QStringLiteral("kid-1"), AppLanguage::en, QStringLiteral("Ana")));
        const QString id = notifier->state().id;
        // These are the scores of sendComplete, entered through the notifier. Together they make
        // the assessment complete, so no dialog about missing tests gets in the way.
        awaitTask(notifier->updateOneMinuteReading(45));
        awaitTask(notifier->updateReadingResult({96.5, 72.5, 4}));
        awaitTask(notifier->overrideFormPerceptionTotal(10));
        awaitTask(notifier->overrideSequenceTotal(8));
        awaitTask(notifier->overrideAuditoryTotal(20));
        awaitTask(notifier->overrideSpacialRelationsTotal(6));
        m_cloud.overrideRoute("GET", kSendList, sendListReply(5, {}));
        EvaluationResultsScreen *screen = open(notifier->state(), args);
        QVERIFY(idle(screen));
        QCOMPARE(sendButton(screen)->text(), QStringLiteral("Send first evaluation to Zentaro"));
        QTest::mouseClick(sendButton(screen), Qt::LeftButton);
        QVERIFY(idle(screen));
        QCOMPARE(requests("POST", QStringLiteral("/assessment-publish")).size(), 1);
        // An unchanged id shows that the send updated the existing assessment and did not start a
        // new one. The new status is read from the notifier, since other screens get it from
        // there.
        QCOMPARE(notifier->state().id, id);
        QCOMPARE(notifier->state().syncStatus, QStringLiteral("synced"));
        QCOMPARE(m_navigator->snackBarMessage(), QStringLiteral("Saved in Zentaro."));
    }

    void theGradeLine_data()
    {
        QTest::addColumn<int>("grade");
        QTest::addColumn<AppLanguage>("language");
        QTest::addColumn<QString>("line");
        // Grade 0 is written as R. The sequence test is out of 10 in this row and the next, but
        // out of 24 for grade 5, and a score that was never set reads as not tested instead of 0.
        QTest::newRow("R") << 0 << AppLanguage::en << QStringLiteral("Assessment grade: R \u00B7 Sequence: Not tested / 10");
        QTest::newRow("3") << 3 << AppLanguage::en << QStringLiteral("Assessment grade: 3 \u00B7 Sequence: Not tested / 10");
        QTest::newRow("5") << 5 << AppLanguage::af
                           << QStringLiteral("Assesseringsgraad: 5 \u00B7 Opeenvolging: Nie getoets nie / 24");
    }

    void theGradeLine()
    {
        QFETCH(int, grade);
        QFETCH(AppLanguage, language);
        QFETCH(QString, line);
        // gradeLine is static and works from the session alone, so no screen has to be opened.
        QCOMPARE(EvaluationSavePanel::gradeLine(EvaluationSession::initial(QStringLiteral("g"), QStringLiteral("k"), grade,
                                                                           QString(), language)),
                 line);
    }
};

KESTROVA_WIDGET_TEST_MAIN(EvaluationSendFlowTest)
#include "evaluation_send_flow_test.moc"
