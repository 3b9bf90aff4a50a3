// Help for the family: the support chat from the sign-in screen before anyone signs in (the chat
// belongs to the device); Zode's guide to Vuvivovo Dereds in English and in Afrikaans; and a bug
// report whose answer is lost with the connection, the program killed, and the report retried after
// the restart, which the support service receives once.
#include "road_family.h"
#include "road_screen.h"
#include "road_walks.h"

#include "features/help/support/parent_bug_report_controller.h"
#include "features/help/support/support_chat_api.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <cstdio>
#include <cstdlib>

namespace FamilyRoad {
namespace {

using namespace Road;

constexpr const char *kChatPhase = "familyChatsBeforeSignIn";
constexpr const char *kGuideAndReportPhase = "familyGuideAndBugReport";
constexpr const char *kRetryPhase = "familyBugReportRetried";

const QString kProblem = QStringLiteral("The invoice page stays blank after I tap it twice.");
const QString kExpected = QStringLiteral("The invoice opens.");
const QString kExpectedField = QStringLiteral("What should have happened? (optional)");
const QString kNotConfirmed = QStringLiteral("Report not confirmed yet. Retry safely when connected.");
const QString kReportArea = QStringLiteral("Parent mode · Home");
const QString kReportHint = QStringLiteral("What did you tap, and what went wrong?");

// ---- the child: the program, walked -------------------------------------------------------------

// What the screen shows, the report's text left out: a failure report never prints it.
bool missing(const QString &what)
{
    const QString shown = screenTextWithout({kProblem, kExpected, FakeSupportService::greeting}, QStringLiteral("  <a message to support>"));
    std::fprintf(stderr, "%s; the screen shows:\n  %s\n", qPrintable(what), qPrintable(shown));
    return false;
}

#define FAMILY_HELP_WAIT(ready, what)                                                               \
    if (!QTest::qWaitFor([&] { return (ready); }, Road::kScreenLimitMs))                            \
    QVERIFY2(missing(what), qPrintable(QString(what)))
#define FAMILY_HELP_TEXT(text)                                                                      \
    FAMILY_HELP_WAIT(Road::textShown(text), QStringLiteral("'%1' is not on the screen").arg(text))
#define FAMILY_HELP_CLICK(name)                                                                     \
    do {                                                                                            \
        QAbstractButton *family_help_button_ = nullptr;                                             \
        FAMILY_HELP_WAIT((family_help_button_ = Road::shown<QAbstractButton>(name)) != nullptr,     \
                         QStringLiteral("no '%1' on the screen").arg(name));                        \
        QTest::mouseClick(family_help_button_, Qt::LeftButton);                                     \
    } while (false)

// Whether a button reads a confirmed case reference.
bool caseReferenceShown()
{
    static const QRegularExpression s_case(QStringLiteral("^KV-\\d{6,}$"));
    for (QWidget *widget : shownWidgets()) {
        if (auto *button = qobject_cast<QAbstractButton *>(widget); button && s_case.match(button->text()).hasMatch())
            return true;
    }
    return false;
}

// The button `opener` (named by its tooltip or accessible name) pops up its menu; the item `text`
// is picked with the keys once the menu shows.
void chooseFromMenu(const QString &opener, const QString &text)
{
    QToolButton *button = nullptr;
    FAMILY_HELP_WAIT((button = shown<QToolButton>(opener)) && button->menu(), QStringLiteral("no '%1' menu").arg(opener));
    QMenu *menu = button->menu();
    bool chosen = false;
    const QMetaObject::Connection pick = QObject::connect(
        menu, &QMenu::aboutToShow, menu,
        [menu, text, &chosen] {
            // The menu runs its own loop from here: the pick waits for it to be on screen.
            QTimer::singleShot(0, menu, [menu, text, &chosen] {
                for (QAction *action : menu->actions()) {
                    if (action->text() == text && action->isEnabled()) {
                        chosen = true;
                        menu->setActiveAction(action);
                        QTest::keyClick(menu, Qt::Key_Return);
                        return;
                    }
                }
                menu->close();
            });
        },
        Qt::SingleShotConnection);
    // The press returns once the menu has closed again.
    QTest::mouseClick(button, Qt::LeftButton);
    QObject::disconnect(pick);
    QVERIFY2(chosen || missing(QStringLiteral("no '%1' in the menu").arg(text)), qPrintable(text));
}

// Signed out, the sign-in screen's "Help & support" opens the chat, which greets; "Close help".
void walkChatsBeforeSignIn()
{
    ROAD_SHOWN(QLineEdit, QStringLiteral("Email"), email);
    FAMILY_HELP_CLICK(QStringLiteral("Help & support"));
    FAMILY_HELP_TEXT(QStringLiteral("Chat with Zode"));
    FAMILY_HELP_TEXT(FakeSupportService::greeting);
    FAMILY_HELP_CLICK(QStringLiteral("Close help"));
    FAMILY_HELP_WAIT(!textShown(QStringLiteral("Chat with Zode")), QStringLiteral("the chat stayed open"));
    closeTheWindow();
}

// The guide from the family home, in English, then in Afrikaans with the home switched to it.
void readTheGuide()
{
    ensureFamilySignedIn();
    if (QTest::currentTestFailed())
        return;
    FAMILY_HELP_CLICK(QStringLiteral("Zode: how Vuvivovo Dereds work"));
    FAMILY_HELP_TEXT(QStringLiteral("Your Vuvivovo Dereds,"));
    for (const QString &topic : {QStringLiteral("One family, two ways to sign in"), QStringLiteral("Connect your Vuvivovo Dered"),
                                 QStringLiteral("Find centre learning in its world"), QStringLiteral("Keep exploring at home"),
                                 QStringLiteral("Hand over safely")})
        FAMILY_HELP_TEXT(topic);
    FAMILY_HELP_CLICK(QStringLiteral("Close guide"));
    FAMILY_HELP_WAIT(!textShown(QStringLiteral("Your Vuvivovo Dereds,")), QStringLiteral("the guide stayed open"));
    FAMILY_HELP_TEXT(kLinkedLearner);

    chooseFromMenu(QStringLiteral("More options"), QStringLiteral("Afrikaans"));
    FAMILY_HELP_CLICK(QStringLiteral("Zode: hoe Leerwêrelde werk"));
    FAMILY_HELP_TEXT(QStringLiteral("Jou Leerwêrelde,"));
    FAMILY_HELP_TEXT(QStringLiteral("Een gesin, twee maniere om aan te meld"));
    QVERIFY2(!textShown(QStringLiteral("One family, two ways to sign in")), qPrintable(screenText()));
    FAMILY_HELP_CLICK(QStringLiteral("Sluit gids"));
    FAMILY_HELP_WAIT(!textShown(QStringLiteral("Jou Leerwêrelde,")), QStringLiteral("the guide stayed open"));
    chooseFromMenu(QStringLiteral("Meer opsies"), QStringLiteral("English"));
    ROAD_SHOWN(QAbstractButton, QStringLiteral("Zode: how Vuvivovo Dereds work"), english);
    Q_UNUSED(english);
}

// "More options" → "Report a problem": the report page for the home.
void openTheBugReport()
{
    chooseFromMenu(QStringLiteral("More options"), QStringLiteral("Report a problem"));
    FAMILY_HELP_TEXT(QStringLiteral("Report a bug"));
    FAMILY_HELP_TEXT(kReportArea);
}

// The guide, then a report whose answer the connection loses; the program is killed at once.
void walkGuideAndBugReport()
{
    readTheGuide();
    if (QTest::currentTestFailed())
        return;
    openTheBugReport();
    if (QTest::currentTestFailed())
        return;
    QPlainTextEdit *problem = nullptr;
    FAMILY_HELP_WAIT((problem = shownTextArea(kReportHint)) && problem->isEnabled(), QStringLiteral("no problem field"));
    QTest::keyClicks(problem, kProblem);
    QPlainTextEdit *expected = nullptr;
    FAMILY_HELP_WAIT((expected = shownTextArea(kExpectedField)) != nullptr, QStringLiteral("no expected field"));
    QTest::keyClicks(expected, kExpected);
    FAMILY_HELP_CLICK(QStringLiteral("Send bug report"));
    FAMILY_HELP_TEXT(kNotConfirmed);
    FAMILY_HELP_WAIT(shown<QAbstractButton>(QStringLiteral("Retry report")), QStringLiteral("no 'Retry report'"));
    std::fflush(nullptr);
    std::_Exit(0);
}

// After the restart: the saved report, its texts in disabled fields, retried and confirmed; "Done".
void walkBugReportRetried()
{
    ensureFamilySignedIn();
    if (QTest::currentTestFailed())
        return;
    openTheBugReport();
    if (QTest::currentTestFailed())
        return;
    QAbstractButton *retry = nullptr;
    FAMILY_HELP_WAIT((retry = shown<QAbstractButton>(QStringLiteral("Retry report"))) && retry->isEnabled(),
                     QStringLiteral("no 'Retry report'"));
    // The first run's texts, in fields that no longer take typing.
    const QPlainTextEdit *problem = shownTextArea(kReportHint);
    const QPlainTextEdit *expected = shownTextArea(kExpectedField);
    QVERIFY2((problem && expected && problem->toPlainText() == kProblem && expected->toPlainText() == kExpected)
                 || missing(QStringLiteral("not the saved texts")),
             "the saved texts");
    QVERIFY(!problem->isEnabled() && !expected->isEnabled());
    QTest::mouseClick(retry, Qt::LeftButton);
    FAMILY_HELP_TEXT(QStringLiteral("Bug report received"));
    FAMILY_HELP_WAIT(caseReferenceShown(), QStringLiteral("no case reference"));
    FAMILY_HELP_CLICK(QStringLiteral("Done"));
    FAMILY_HELP_WAIT(!textShown(QStringLiteral("Report a bug")) && textShown(kLinkedLearner), QStringLiteral("not back home"));
    closeTheWindow();
}

const WalkRegistration chatWalk(kChatPhase, &walkChatsBeforeSignIn);
const WalkRegistration guideAndReportWalk(kGuideAndReportPhase, &walkGuideAndBugReport);
const WalkRegistration retryWalk(kRetryPhase, &walkBugReportRetried);

#undef FAMILY_HELP_WAIT
#undef FAMILY_HELP_TEXT
#undef FAMILY_HELP_CLICK

// ---- the parent: the support fake's records and the keychain ----------------------------------

QByteArray bearerOf(const FakeRequest &request)
{
    return request.header("Authorization").mid(int(qstrlen("Bearer ")));
}

} // namespace

QString supportGuestKey(FamilyBackends &backends)
{
    return SupportChatApi::sessionKeyFor(backends.support.origin()).value_or(QString());
}

void chatBeforeSignIn(FamilyBackends &backends)
{
    Road::runProgramPhase(backends, kChatPhase);
    if (QTest::currentTestFailed())
        return;
    const std::optional<QString> guest = backends.token(supportGuestKey(backends));
    QVERIFY2(guest && backends.support.bearers() == QStringList{*guest}, "the chat's credential is not the keychain's");
}

void guideAndBugReportAcrossARestart(FamilyBackends &backends)
{
    FakeSupportService &support = backends.support;
    const std::optional<QString> guest = backends.token(supportGuestKey(backends));
    // The service records the report and the connection drops before its answer, on every attempt
    // of this run (the network stack's own repeat of the request included).
    support.dropAfterRecordRoute("POST", FakeSupportService::messagesPath);
    Road::runProgramPhase(backends, kGuideAndReportPhase);
    if (QTest::currentTestFailed())
        return;
    // The account of the tenant the gateway named, across the restart as before it.
    const QString accountKey = QString::fromUtf8(
        QJsonDocument(QJsonArray{backends.firebase.account(kParentEmail).uid, QStringLiteral("t1")}).toJson(QJsonDocument::Compact));
    const QString reportKey = ParentBugReportController::storageKeyFor(accountKey);
    const std::optional<QString> stored = backends.token(reportKey);
    QVERIFY2(stored && !stored->isEmpty(), "no saved report in the keychain");
    const QJsonObject saved = QJsonDocument::fromJson(stored->toUtf8()).object();
    const QString token = saved.value(QStringLiteral("token")).toString();
    const QString requestId = saved.value(QStringLiteral("requestId")).toString();
    QVERIFY2(!token.isEmpty() && !requestId.isEmpty(), "the saved report lacks its token or request id");
    QCOMPARE(saved.value(QStringLiteral("area")).toString(), QStringLiteral("Home"));

    support.answerRoute("POST", FakeSupportService::messagesPath);
    Road::runProgramPhase(backends, kRetryPhase);
    if (QTest::currentTestFailed())
        return;
    // One report at the service, under the report's own session: every attempt carried the saved
    // token and request id.
    int attempts = 0;
    for (const FakeRequest &request : support.backend().requests()) {
        if (request.method != "POST" || request.path != FakeSupportService::messagesPath)
            continue;
        ++attempts;
        QVERIFY2(bearerOf(request) == token.toUtf8(), "a report attempt under another session");
        QVERIFY2(request.json().toObject().value(QStringLiteral("request_id")).toString() == requestId,
                 "a report attempt with another request id");
        QCOMPARE(request.json().toObject().value(QStringLiteral("action")).toString(), QStringLiteral("report"));
    }
    QVERIFY2(attempts >= 2, qPrintable(QString::number(attempts)));
    int reports = 0;
    for (const FakeSupportService::Message &message : support.messages(token)) {
        if (message.role == QLatin1String("user")) {
            ++reports;
            QVERIFY2(message.text.contains(kProblem) && message.text.contains(QStringLiteral("Area: Home"))
                         && message.text.endsWith(QStringLiteral("Expected: ") + kExpected),
                     "the report did not carry the parent's texts");
        }
    }
    QCOMPARE(reports, 1);
    QVERIFY2(backends.token(reportKey) == QString(), "the confirmed report is still saved");
    // The report's session is its own: the device's chat kept its credential.
    QVERIFY2(backends.token(supportGuestKey(backends)) == guest, "the report replaced the device's chat");
}

} // namespace FamilyRoad
