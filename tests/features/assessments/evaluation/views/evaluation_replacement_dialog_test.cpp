/*
 * Drives the dialog in which a user picks an existing Zentaro evaluation whose results an
 * assessment will replace. A fake backend serves the list and the preview, and each test opens the
 * real dialog through its coroutine, clicks its buttons and reads its labels by object name. The
 * coroutine's answer arrives in a shared slot that the tests poll. Routes must be set before the
 * dialog or click that requests them, and a test waits until the dialog is no longer busy before
 * it looks at the outcome of a request.
 */
#include "app_config_override.h"
#include "await_task.h"
#include "local/fake_backend.h"
#include "quiet_session_reports.h"
#include "reward_test_session.h"
#include "test_environment.h"

#include "core/async.h"
#include "core/error_zone.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"
#include "features/assessments/evaluation/models/evaluation_messages.h"
#include "features/assessments/evaluation/views/evaluation_replacement_dialog.h"
#include "features/assessments/zentaro_student/zentaro_student_api.h"
#include "platform/secure_storage.h"

#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <memory>

namespace {

// The preview of one evaluation lives under the same path with its slug appended, such as /ev-1.
// The kid-1 part matches the student id in dialogAssessment().
const QString kDialogList = QStringLiteral("/v1/app/students/kid-1/zentaro-evaluations");
// Sixteen hex digits repeated four times, 64 in all, the length the client accepts; a test below
// cuts it to 63.
const QString kDialogFingerprint = QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");

QJsonObject dialogEvaluationItem(const QString &slug, const QString &name, const QJsonObject &fields = {})
{
    return QJsonObject{{"evaluationSlug", slug}, {"name", name}, {"fields", fields}, {"grade", 3}};
}

FakeReply dialogListReply(const QJsonArray &items)
{
    return FakeReply::json(QJsonObject{{"student", QJsonObject{{"grade", 3}, {"slug", "z-1"}}}, {"items", items}});
}

// The name is the same whatever the slug; tests vary the fingerprint to have a preview refused, or
// the fields to fill the lines of current results.
FakeReply dialogPreviewReply(const QString &slug, const QString &fingerprint = kDialogFingerprint, const QJsonObject &fields = {})
{
    return FakeReply::json(QJsonObject{{"item", dialogEvaluationItem(slug, QStringLiteral("Term 1"), fields)},
                                       {"replacementFingerprint", fingerprint}});
}

// Takes the reply by value, so it can wrap a freshly built one. The delay leaves a window in which
// the dialog is still loading and a test can act.
FakeReply dialogDelayed(FakeReply reply, int ms)
{
    reply.delay = std::chrono::milliseconds(ms);
    return reply;
}

// Has the three scores set that the tests start from; a test that needs a missing score clears it
// with copyWith.
EvaluationSession dialogAssessment(AppLanguage language = AppLanguage::en)
{
    return EvaluationSession::initial(QStringLiteral("as-1"), QStringLiteral("kid-1"), 3, QStringLiteral("Mia Nel"), language)
        .copyWith({.oneMinuteReadingScore = 40, .gradedReadingSpeed = 70, .comprehensionScore = 60});
}

struct DialogOpened
{
    // Two levels of optional tell three states apart: an empty outer one means the dialog has not
    // answered yet, an outer one holding an empty inner one means it was cancelled, and a filled
    // inner one carries the choice. It is shared because the coroutine writes to it after open()
    // has returned.
    std::shared_ptr<std::optional<std::optional<EvaluationReplacement>>> outcome;
    // Becomes null by itself when the dialog is destroyed, so tests can ask whether it is still
    // there after it closes.
    QPointer<EvaluationReplacementDialog> dialog;
};

// Many labels share one object name, one for each result line, so all of them are collected.
QStringList dialogLinesNamed(const QWidget *dialog, const QString &name)
{
    QStringList lines;
    for (const QLabel *label : dialog->findChildren<QLabel *>(name))
        lines.append(label->text());
    return lines;
}

// A missing label and a label without text both give an empty string, so an empty result means
// that nothing is said, not that the label exists.
QString dialogTextOf(const QWidget *dialog, const QString &name)
{
    const auto *label = dialog->findChild<QLabel *>(name);
    return label ? label->text() : QString();
}

QList<QPushButton *> dialogCards(const QWidget *dialog)
{
    return dialog->findChildren<QPushButton *>(QStringLiteral("evaluationCard"));
}

// Requires the button to exist, be visible and be enabled; a negated call therefore passes when
// any one of these is not met.
bool dialogShownButton(const QWidget *dialog, const char *name)
{
    const auto *button = dialog->findChild<QPushButton *>(QString::fromLatin1(name));
    return button && button->isVisible() && button->isEnabled();
}

} // namespace

class EvaluationReplacementDialogTest : public QObject
{
    Q_OBJECT

    FakeBackend m_cloud;
    SecureStorage m_secure;
    std::unique_ptr<AppConfigOverride> m_config;
    std::unique_ptr<SessionManager> m_manager;
    std::unique_ptr<QWidget> m_window;

    // Starts the dialog's coroutine and finds the window it opened. The dialog pointer stays null
    // if no visible dialog exists by the time launch() returns.
    DialogOpened open(EvaluationSession session = dialogAssessment())
    {
        DialogOpened opened{std::make_shared<std::optional<std::optional<EvaluationReplacement>>>(), {}};
        // The lambda captures nothing and takes everything as parameters. Parameters are copied or
        // moved into the coroutine frame, while captures would sit in the temporary lambda object,
        // which is gone once this statement ends and the coroutine is still suspended.
        ErrorZone::launch([](QWidget *context, EvaluationSession s,
                             std::shared_ptr<std::optional<std::optional<EvaluationReplacement>>> out) -> QCoro::Task<> {
            *out = co_await chooseEvaluationReplacement(context, std::move(s), std::make_shared<ZentaroStudentApi>());
        }(m_window.get(), std::move(session), opened.outcome));
        // The coroutine does not hand out the dialog, so it is looked up among the application's
        // top-level windows, skipping hidden ones.
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *dialog = qobject_cast<EvaluationReplacementDialog *>(widget); dialog && dialog->isVisible())
                opened.dialog = dialog;
        }
        return opened;
    }

    // True as soon as the dialog is idle or gone, false after ten seconds. It does not tell
    // success from failure, so tests check the content afterwards.
    static bool settled(const DialogOpened &opened)
    {
        return detail::spinUntil([&opened] { return !opened.dialog || !opened.dialog->busy(); }, 10000);
    }

private Q_SLOTS:
    void init()
    {
        // The backend address has to point at the fake before the session is signed in and any
        // request is sent.
        m_config = std::make_unique<AppConfigOverride>(m_cloud.baseUrl().toString());
        m_cloud.reset();
        m_manager = signInCentreTestSession(m_secure);
        setKestrovaSessionReportsForTesting(std::make_shared<QuietSessionReports>());
        m_window = std::make_unique<QWidget>();
        m_window->resize(800, 800);
        // Child widgets report themselves as visible only inside a shown window, and the button
        // checks depend on visibility.
        m_window->show();
    }

    void cleanup()
    {
        m_window.reset();
        // Launched coroutines may still be running after a test has closed its dialog. They must
        // end before the session state they can use is reset below.
        QVERIFY(detail::spinUntil([] { return ErrorZone::running() == 0; }, 10000));
        SessionScopeChanges::resetForTesting();
        SessionRuntime::resetForTesting();
        m_manager.reset();
        setKestrovaSessionReportsForTesting(nullptr);
        KestrovaSessionAuth::resetForTesting();
        m_config.reset();
    }

    void offers_data()
    {
        QTest::addColumn<QString>("linked");
        QTest::addColumn<QJsonArray>("items");
        QTest::addColumn<QStringList>("offered");
        const QJsonArray three{dialogEvaluationItem("ev-1", "Term 1"), dialogEvaluationItem("ev-2", "Term 2"),
                               dialogEvaluationItem("ev-3", "Term 3")};
        QTest::newRow("unlinked") << QString() << three << QStringList{"ev-1", "ev-2", "ev-3"};
        // A link to an evaluation narrows the three items to that one.
        QTest::newRow("linked") << QStringLiteral("ev-2") << three << QStringList{"ev-2"};
        // When the linked evaluation is no longer listed, nothing is offered; the dialog must not
        // fall back to the other three, which would let the user overwrite an unrelated
        // evaluation.
        QTest::newRow("linked but gone") << QStringLiteral("ev-9") << three << QStringList{};
        QTest::newRow("none") << QString() << QJsonArray() << QStringList{};
    }

    void offers()
    {
        QFETCH(QString, linked);
        QFETCH(QJsonArray, items);
        QFETCH(QStringList, offered);
        m_cloud.overrideRoute("GET", kDialogList, dialogListReply(items));
        EvaluationSession session = dialogAssessment();
        // The unlinked rows leave the slug unset instead of setting it to empty text.
        if (!linked.isEmpty())
            session = session.copyWith({.remoteEvaluationSlug = linked});
        const DialogOpened opened = open(session);
        QVERIFY(opened.dialog);
        QVERIFY(settled(opened));
        QStringList shown;
        for (QPushButton *card : dialogCards(opened.dialog))
            shown.append(card->property("evaluationSlug").toString());
        // Compares the order too: the cards follow the backend's list.
        QCOMPARE(shown, offered);
        // The notice and the cards exclude each other: the text is empty exactly when something is
        // offered.
        QCOMPARE(dialogTextOf(opened.dialog, QStringLiteral("replacementNone")).isEmpty(), !offered.isEmpty());
        if (offered.isEmpty()) {
            QCOMPARE(dialogTextOf(opened.dialog, QStringLiteral("replacementNone")),
                     QStringLiteral("No eligible Zentaro evaluation is available. Your Kestrova assessment is still saved."));
            // An empty list is a valid answer and not a failure, so there is nothing to reload and
            // Cancel is the one button left among these four.
            QVERIFY(dialogShownButton(opened.dialog, "replacementCancel"));
            QVERIFY(!dialogShownButton(opened.dialog, "replacementReload"));
            QVERIFY(!dialogShownButton(opened.dialog, "replacementConfirm"));
            QVERIFY(!dialogShownButton(opened.dialog, "replacementDifferent"));
        } else {
            QVERIFY(dialogCards(opened.dialog).first()->text().contains(QStringLiteral("Grade 3")));
        }
        // Rejecting the dialog must still finish the coroutine: the outer optional gets a value,
        // the inner one stays empty.
        opened.dialog->reject();
        QVERIFY(detail::spinUntil([&opened] { return opened.outcome->has_value(); }, 5000));
        QVERIFY(!opened.outcome->value());
    }

    void thePreviewAndTheConfirmation()
    {
        m_cloud.overrideRoute("GET", kDialogList, dialogListReply({dialogEvaluationItem("ev-1", "Term 1")}));
        // One field arrives as a number and the other as text, and the rest are absent, so the
        // preview has to cope with a mix.
        m_cloud.overrideRoute("GET", kDialogList + QStringLiteral("/ev-1"),
                              dialogPreviewReply("ev-1", kDialogFingerprint, QJsonObject{{"one_minute_reading", 35}, {"sequence", "4"}}));
        // Basic skills without a graded speed, and no spelling term.
        const EvaluationSession basic = dialogAssessment().copyWith({.path = EvaluationPath::basicSkills,
                                                               .gradedReadingSpeed = std::nullopt});
        QStringList ids;
        // Goes through the whole choice twice with the same data, so that the two confirmation ids
        // can be compared at the end.
        for (int round = 0; round < 2; ++round) {
            const DialogOpened opened = open(basic);
            QVERIFY(opened.dialog);
            QVERIFY(settled(opened));
            QTest::mouseClick(dialogCards(opened.dialog).first(), Qt::LeftButton);
            QVERIFY(settled(opened));
            // Clicking a card only loads the preview; nothing is chosen until the confirm button
            // is pressed.
            QVERIFY(opened.dialog->preview());
            QCOMPARE(dialogTextOf(opened.dialog, QStringLiteral("replacementTitle")), QStringLiteral("Replace this report\u2019s results?"));
            const QStringList current = dialogLinesNamed(opened.dialog, QStringLiteral("currentLine"));
            // All 13 lines are shown even though the reply holds two fields. The number 35 appears
            // as it is, and a missing field such as the reading speed gets a dash.
            QCOMPARE(current.size(), 13);
            QVERIFY(current.contains(QStringLiteral("One Minute Reading: 35")));
            QVERIFY(current.contains(QStringLiteral("Speed Reading: \u2014")));
            const QStringList replaced = dialogLinesNamed(opened.dialog, QStringLiteral("replacementLine"));
            // The cleared graded speed must be announced as not tested, along with the 0 it will
            // become, so the user sees this before confirming.
            QVERIFY2(replaced.contains(QStringLiteral("Speed Reading: Not tested (0 with an explanation in Zentaro)")),
                     qPrintable(replaced.join(QLatin1Char('|'))));
            // The spelling term is left out entirely for this assessment, unlike the missing
            // speed, which keeps its line.
            for (const QString &line : replaced)
                QVERIFY(!line.startsWith(QLatin1String("Spelling Term")));
            QVERIFY(dialogShownButton(opened.dialog, "replacementDifferent"));
            QTest::mouseClick(opened.dialog->findChild<QPushButton *>(QStringLiteral("replacementConfirm")), Qt::LeftButton);
            QVERIFY(detail::spinUntil([&opened] { return opened.outcome->has_value(); }, 5000));
            const std::optional<EvaluationReplacement> result = opened.outcome->value();
            QVERIFY(result);
            QCOMPARE(result->evaluationSlug, QStringLiteral("ev-1"));
            // The fingerprint from the preview is passed on unchanged, so the replacement stays
            // tied to the state the user was shown.
            QCOMPARE(result->expectedFingerprint, kDialogFingerprint);
            // The form of a random UUID in lower case: the third group starts with the version
            // digit 4 and the fourth with 8, 9, a or b.
            QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"))
                        .match(result->confirmationId)
                        .hasMatch());
            ids.append(result->confirmationId);
        }
        // Each confirmation gets its own id, even for the same evaluation and fingerprint.
        QVERIFY(ids.at(0) != ids.at(1));
    }

    void anAccountChangeLeavesOnlyCancel()
    {
        m_cloud.overrideRoute("GET", kDialogList, dialogListReply({dialogEvaluationItem("ev-1", "Term 1")}));
        m_cloud.overrideRoute("GET", kDialogList + QStringLiteral("/ev-1"), dialogPreviewReply("ev-1"));
        const DialogOpened opened = open();
        QVERIFY(settled(opened));
        QTest::mouseClick(dialogCards(opened.dialog).first(), Qt::LeftButton);
        QVERIFY(settled(opened));
        // Shows that confirming was possible just before the change, so its absence afterwards is
        // caused by the change.
        QVERIFY(dialogShownButton(opened.dialog, "replacementConfirm"));
        SessionScopeChanges::sessionChanged(false);
        QVERIFY(!opened.dialog->preview());
        // Stricter than a negated dialogShownButton(): the button must be hidden, not merely
        // disabled.
        QVERIFY(!opened.dialog->findChild<QPushButton *>(QStringLiteral("replacementConfirm"))->isVisible());
        QVERIFY(!dialogShownButton(opened.dialog, "replacementReload"));
        QCOMPARE(dialogTextOf(opened.dialog, QStringLiteral("replacementError")),
                 QStringLiteral("The account changed. Reopen this assessment."));
        // Calls the slot directly, past the hidden button. With no preview left it must do
        // nothing, so the outcome stays open.
        opened.dialog->confirm();
        QVERIFY(!opened.outcome->has_value());
        // Cancel still has to work, since it is the way out that remains, and it gives the same
        // empty answer as any other cancellation.
        QTest::mouseClick(opened.dialog->findChild<QPushButton *>(QStringLiteral("replacementCancel")), Qt::LeftButton);
        QVERIFY(detail::spinUntil([&opened] { return opened.outcome->has_value(); }, 5000));
        QVERIFY(!opened.outcome->value());
    }

    void aLateListAfterAnAccountChangeIsDropped()
    {
        // The 300 ms delay keeps the list request open while the account changes.
        m_cloud.overrideRoute("GET", kDialogList, dialogDelayed(dialogListReply({dialogEvaluationItem("ev-1", "Term 1")}), 300));
        const DialogOpened opened = open();
        QVERIFY(opened.dialog);
        QVERIFY(opened.dialog->busy());
        SessionScopeChanges::sessionChanged(true);
        // The dialog must stop being busy even though the reply is unwanted, or it would stay
        // locked.
        QVERIFY(detail::spinUntil([&opened] { return !opened.dialog->busy(); }, 10000));
        // Checks both the stored list and the widgets, because either could keep data of the
        // previous account.
        QVERIFY(opened.dialog->offered().isEmpty());
        QVERIFY(dialogCards(opened.dialog).isEmpty());
        opened.dialog->reject();
    }

    void failures()
    {
        m_cloud.overrideRoute("GET", kDialogList, FakeReply::json(QJsonObject{{"error", "forbidden"}}, 403));
        const DialogOpened opened = open();
        QVERIFY(settled(opened));
        // The wording depends on the HTTP status, here 403, and the same function supplies the
        // expected text.
        QCOMPARE(dialogTextOf(opened.dialog, QStringLiteral("replacementError")), evaluationActionMessage(403));
        QVERIFY(dialogShownButton(opened.dialog, "replacementReload"));
        // The route is replaced before the click, so the reload meets a working list and must
        // clear the earlier error.
        m_cloud.overrideRoute("GET", kDialogList, dialogListReply({dialogEvaluationItem("ev-1", "Term 1")}));
        QTest::mouseClick(opened.dialog->findChild<QPushButton *>(QStringLiteral("replacementReload")), Qt::LeftButton);
        QVERIFY(settled(opened));
        QCOMPARE(dialogTextOf(opened.dialog, QStringLiteral("replacementError")), QString());
        QCOMPARE(dialogCards(opened.dialog).size(), 1);

        // A fingerprint one digit short is refused by the client.
        m_cloud.overrideRoute("GET", kDialogList + QStringLiteral("/ev-1"), dialogPreviewReply("ev-1", kDialogFingerprint.left(63)));
        QTest::mouseClick(dialogCards(opened.dialog).first(), Qt::LeftButton);
        QVERIFY(settled(opened));
        // The HTTP request itself succeeded, so the message is the general one, without a status.
        // The card remains, which lets the user try again without reloading the list.
        QVERIFY(!opened.dialog->preview());
        QCOMPARE(dialogTextOf(opened.dialog, QStringLiteral("replacementError")), evaluationActionMessage());
        QCOMPARE(dialogCards(opened.dialog).size(), 1);
        opened.dialog->reject();
    }

    void closingWhileThePreviewLoads()
    {
        m_cloud.overrideRoute("GET", kDialogList, dialogListReply({dialogEvaluationItem("ev-1", "Term 1")}));
        m_cloud.overrideRoute("GET", kDialogList + QStringLiteral("/ev-1"), dialogDelayed(dialogPreviewReply("ev-1"), 300));
        const DialogOpened opened = open();
        QVERIFY(settled(opened));
        QTest::mouseClick(dialogCards(opened.dialog).first(), Qt::LeftButton);
        QVERIFY(opened.dialog->busy());
        // Escape rejects a QDialog, and here it does so while the preview reply is still 300 ms
        // away.
        QTest::keyClick(opened.dialog, Qt::Key_Escape);
        QVERIFY(detail::spinUntil([&opened] { return opened.outcome->has_value(); }, 5000));
        QVERIFY(!opened.outcome->value());
        // Waits out the request that was left behind, so the last check runs after the late reply
        // could have arrived.
        QVERIFY(detail::spinUntil([] { return ErrorZone::running() == 0; }, 10000));
        // The dialog may already be destroyed; if it still exists, the late preview must not have
        // been taken over.
        QVERIFY(!opened.dialog || !opened.dialog->preview());
    }

    void afrikaans()
    {
        m_cloud.overrideRoute("GET", kDialogList, dialogListReply({dialogEvaluationItem("ev-1", "Term 1")}));
        // The dialog takes its language from the assessment, not from the application, so passing
        // af here is all that is needed.
        const DialogOpened opened = open(dialogAssessment(AppLanguage::af));
        QVERIFY(settled(opened));
        QCOMPARE(dialogTextOf(opened.dialog, QStringLiteral("replacementTitle")), QStringLiteral("Kies \u2019n bestaande Zentaro-evaluasie"));
        QCOMPARE(opened.dialog->findChild<QPushButton *>(QStringLiteral("replacementCancel"))->text(),
                 QStringLiteral("Kanselleer \u00B7 behou gestoorde kopie"));
        QVERIFY(dialogCards(opened.dialog).first()->text().contains(QStringLiteral("Graad 3")));
        opened.dialog->reject();
    }
};

// This test needs real widgets and mouse clicks, so it uses the widget main, not the one without a
// user interface.
KESTROVA_WIDGET_TEST_MAIN(EvaluationReplacementDialogTest)
#include "evaluation_replacement_dialog_test.moc"
