// A staff member meets help on the centre dashboard: Zode's greeting, a guide found by a search in
// the help popup, the chat of its "Ask Zode" tab (whose first open fails and is retried), the guide
// the chat suggests, and a problem reported in the chat. A second start after the sign-out opens the
// same conversation from the sign-in screen's "Help & support", and "New chat" replaces it.
#include "road_screen.h"
#include "road_walks.h"

#include "features/help/support/support_chat_api.h"

#include "backend/auth/token_store.h"

#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTest>

#include <cstdio>

namespace {

using namespace Road;

constexpr const char *kAskPhase = "centreAsksZode";
constexpr const char *kChatAgainPhase = "centreChatsAfterSignOut";

const QString kGreeting = QStringLiteral("Beep boop! I’m Zode.");
const QString kPopupTitle = QStringLiteral("Hi, I’m Zode.");
const QString kChipPrompt = QStringLiteral("How do I start a reading lesson?");
const QString kChipReply = QStringLiteral("You said: ") + kChipPrompt;
const QString kProblem = QStringLiteral("The roster shows yesterday after I pick today.");
const QString kNotConfirmed = QStringLiteral("Support could not connect. Your message has not been confirmed. Please retry.");

// ---- the child: the program, walked -------------------------------------------------------------

// What the screen shows, each text that holds a message of the chat left out: a failure report
// never prints what was said there.
QString screenWithoutTheChat()
{
    return screenTextWithout({kChipPrompt, kProblem, FakeSupportService::greeting}, QStringLiteral("  <a message of the chat>"));
}

bool missing(const QString &what)
{
    std::fprintf(stderr, "%s; the screen shows:\n  %s\n", qPrintable(what), qPrintable(screenWithoutTheChat()));
    return false;
}

// Waits for `ready`; fails the walk with `what` and the screen, its chat left out.
#define CENTRE_HELP_WAIT(ready, what)                                                               \
    if (!QTest::qWaitFor([&] { return (ready); }, Road::kScreenLimitMs))                            \
    QVERIFY2(missing(what), qPrintable(QString(what)))

// As ROAD_TEXT_SHOWN and ROAD_CLICK, with the chat left out of a failure's report.
#define CENTRE_HELP_TEXT(text)                                                                      \
    CENTRE_HELP_WAIT(Road::textShown(text), QStringLiteral("'%1' is not on the screen").arg(text))
#define CENTRE_HELP_CLICK(name)                                                                     \
    do {                                                                                            \
        QAbstractButton *centre_help_button_ = nullptr;                                             \
        CENTRE_HELP_WAIT((centre_help_button_ = Road::shown<QAbstractButton>(name)) != nullptr,     \
                         QStringLiteral("no '%1' on the screen").arg(name));                        \
        QTest::mouseClick(centre_help_button_, Qt::LeftButton);                                     \
    } while (false)

// The shown button named `name` other than `other`.
QAbstractButton *shownOtherThan(const QString &name, const QAbstractButton *other)
{
    for (QAbstractButton *button : allShown<QAbstractButton>(name)) {
        if (button != other)
            return button;
    }
    return nullptr;
}

// The text of the shown label that matches `pattern` whole, or an empty text.
QString shownLabelMatching(const QRegularExpression &pattern)
{
    for (QWidget *widget : shownWidgets()) {
        auto *label = qobject_cast<QLabel *>(widget);
        if (label && pattern.match(label->text()).hasMatch())
            return label->text();
    }
    return {};
}

// The shown guide cards: buttons that end in "Show me".
int shownGuideCards()
{
    int cards = 0;
    for (QWidget *widget : shownWidgets()) {
        auto *button = qobject_cast<QAbstractButton *>(widget);
        if (!button)
            continue;
        for (const QLabel *label : button->findChildren<QLabel *>()) {
            if (label->isVisible() && label->text() == QLatin1String("Show me")) {
                ++cards;
                break;
            }
        }
    }
    return cards;
}

// The names of the shown buttons that are checked (the dashboard's selected tab and switches).
QStringList checkedButtons()
{
    QStringList checked;
    for (QWidget *widget : shownWidgets()) {
        if (auto *button = qobject_cast<QAbstractButton *>(widget); button && button->isCheckable() && button->isChecked())
            checked << button->text() + u'/' + accessibleName(button);
    }
    return checked;
}

// The popup over the dashboard, opened by `launcher`.
void openThePopup(QAbstractButton *&launcher)
{
    CENTRE_HELP_WAIT((launcher = shown<QAbstractButton>(QStringLiteral("Ask Zode"))) && launcher->isEnabled(), "no idle 'Ask Zode'");
    QTest::mouseClick(launcher, Qt::LeftButton);
    CENTRE_HELP_WAIT(textShown(kPopupTitle), "the help popup did not open");
}

// The popup → its "Ask Zode" tab → the chat with Zode's greeting.
void openTheChatTab(const QAbstractButton *launcher)
{
    QAbstractButton *tab = nullptr;
    CENTRE_HELP_WAIT((tab = shownOtherThan(QStringLiteral("Ask Zode"), launcher)) != nullptr, "no 'Ask Zode' tab");
    QTest::mouseClick(tab, Qt::LeftButton);
}

void popupClosed()
{
    CENTRE_HELP_WAIT(!textShown(kPopupTitle) && !textShown(QStringLiteral("Zode · AI guide")), "the help popup stayed open");
}

// The greeting once, then a search of the guides and the guide it finds, left at its first card.
// The support service hears nothing of it: the chat's first open, later, still meets the service's
// one refusal.
void greetingAndGuideSearch()
{
    ensureSignedIn();
    if (QTest::currentTestFailed())
        return;
    // Zode greets once (for 8 s), beside the centre's first-use welcome on this device.
    CENTRE_HELP_WAIT(textShown(kGreeting), "no greeting");
    QCOMPARE(allShown<QLabel>(kGreeting).size(), 1);
    CENTRE_HELP_CLICK(QStringLiteral("Skip"));
    CENTRE_HELP_WAIT(!textShown(QStringLiteral("Welcome to Kestrova")), "the welcome stayed");
    CENTRE_HELP_CLICK(QStringLiteral("Dismiss Zode’s greeting"));
    CENTRE_HELP_WAIT(!textShown(kGreeting), "the greeting stayed");
    // The Roster tab, drawn: its view-mode chips show.
    CENTRE_HELP_WAIT(shown<QAbstractButton>(QStringLiteral("Day")) && shown<QAbstractButton>(QStringLiteral("Session")),
                     "the roster is not drawn");
    const QStringList dashboard = checkedButtons();

    QAbstractButton *launcher = nullptr;
    openThePopup(launcher);
    if (QTest::currentTestFailed())
        return;
    CENTRE_HELP_TEXT(QStringLiteral("Zode · Roster"));
    ROAD_SHOWN(QLineEdit, QStringLiteral("Where is…? What does…?"), search);
    QTest::keyClicks(search, QStringLiteral("rooster"));
    static const QRegularExpression s_section(QStringLiteral("^(\\d+) MATCHING GUIDES?$"));
    QString section;
    CENTRE_HELP_WAIT(!(section = shownLabelMatching(s_section)).isEmpty(), "no section line of matches");
    const int matches = s_section.match(section).captured(1).toInt();
    QVERIFY2(matches > 0, qPrintable(section));
    QCOMPARE(shownGuideCards(), matches);
    CENTRE_HELP_CLICK(QStringLiteral("Roster sync & weekly schedule"));
    popupClosed();
    CENTRE_HELP_TEXT(QStringLiteral("One shared Centre roster"));
    CENTRE_HELP_TEXT(QStringLiteral("1 / 2"));
    CENTRE_HELP_CLICK(QStringLiteral("Exit"));
    CENTRE_HELP_WAIT(!textShown(QStringLiteral("ZODE’S FIELD GUIDE")), "the guide's card stayed");
    CENTRE_HELP_TEXT(kDashboardWelcome);
    // The roster redraws itself as its data arrives: its view-mode chips are compared once drawn.
    CENTRE_HELP_WAIT(checkedButtons() == dashboard,
                     QStringLiteral("the dashboard's choices changed from ") + dashboard.join(u';'));
}

// The chat tab, whose first open the service refuses, "Retry", a chip, and the guide its answer
// matches, shown from the chat.
void chatSuggestsAGuide()
{
    QAbstractButton *launcher = nullptr;
    openThePopup(launcher);
    if (QTest::currentTestFailed())
        return;
    openTheChatTab(launcher);
    CENTRE_HELP_WAIT(textShown(kNotConfirmed), "no refusal of the first open");
    QCOMPARE(allShown<QAbstractButton>(QStringLiteral("Retry")).size(), 1);
    CENTRE_HELP_CLICK(QStringLiteral("Retry"));
    CENTRE_HELP_WAIT(textShown(QStringLiteral("Zode · AI guide")) && textShown(FakeSupportService::greeting), "no conversation");
    QVERIFY2(!textShown(kNotConfirmed), qPrintable(screenWithoutTheChat()));
    for (const QString &chip : {QStringLiteral("Start a lesson"), QStringLiteral("Help with login"),
                                QStringLiteral("Help in Afrikaans"), QStringLiteral("Find a report")}) {
        QAbstractButton *button = nullptr;
        CENTRE_HELP_WAIT((button = shown<QAbstractButton>(chip)) && button->isEnabled(), chip);
    }
    CENTRE_HELP_CLICK(QStringLiteral("Start a lesson"));
    CENTRE_HELP_WAIT(textShown(kChipReply), "no answer to the chip");
    CENTRE_HELP_TEXT(QStringLiteral("MATCHING APP GUIDES"));
    // The first guide for "start", "reading" and "lesson": the home-lesson tour, whose first card
    // points at the roster's Edit.
    CENTRE_HELP_CLICK(QStringLiteral("Show me · Send the saved lesson home"));
    popupClosed();
    CENTRE_HELP_TEXT(QStringLiteral("Prepare the exact lesson"));
    CENTRE_HELP_TEXT(QStringLiteral("1 / 2"));
    CENTRE_HELP_CLICK(QStringLiteral("Exit"));
    CENTRE_HELP_WAIT(!textShown(QStringLiteral("ZODE’S FIELD GUIDE")), "the guide's card stayed");
}

// The chat again, a problem reported in it, its case shown; then the popup closed and the staff
// member signed out from the header.
void problemReportedInTheChat()
{
    QAbstractButton *launcher = nullptr;
    openThePopup(launcher);
    if (QTest::currentTestFailed())
        return;
    openTheChatTab(launcher);
    CENTRE_HELP_WAIT(textShown(kChipReply), "the conversation did not come back");
    CENTRE_HELP_CLICK(QStringLiteral("Report a problem"));
    CENTRE_HELP_TEXT(QStringLiteral("Describe the problem"));
    QPlainTextEdit *field = nullptr;
    CENTRE_HELP_WAIT((field = shownTextArea(QStringLiteral("Ask me how, what or where…"))) && field->isEnabled(), "no message field");
    QTest::keyClicks(field, kProblem);
    CENTRE_HELP_CLICK(QStringLiteral("Send message"));
    static const QRegularExpression s_case(QStringLiteral("^KV-\\d{6,} · NEW$"));
    CENTRE_HELP_WAIT(!shownLabelMatching(s_case).isEmpty(), "no new case");
    CENTRE_HELP_WAIT(textShown(kProblem), "the report is not in the conversation");
    // The report sent, the field is for messages again, and empty.
    CENTRE_HELP_WAIT(textShown(QStringLiteral("Message Zode")) && !textShown(QStringLiteral("Describe the problem"))
                         && field->toPlainText().isEmpty(),
                     "the chat stayed in report mode");
    CENTRE_HELP_CLICK(QStringLiteral("Close help"));
    popupClosed();

    CENTRE_HELP_CLICK(QStringLiteral("Settings"));
    CENTRE_HELP_CLICK(QStringLiteral("Log out"));
    ROAD_SHOWN(QLineEdit, QStringLiteral("Email"), email);
    closeTheWindow();
}

void walkAsksZode()
{
    greetingAndGuideSearch();
    if (!QTest::currentTestFailed())
        chatSuggestsAGuide();
    if (!QTest::currentTestFailed())
        problemReportedInTheChat();
}

// Signed out, "Help & support" opens the device's conversation; "New chat" starts another.
void walkChatsAfterSignOut()
{
    ROAD_SHOWN(QLineEdit, QStringLiteral("Email"), email);
    CENTRE_HELP_CLICK(QStringLiteral("Help & support"));
    CENTRE_HELP_TEXT(QStringLiteral("Chat with Zode"));
    CENTRE_HELP_WAIT(textShown(kChipReply) && textShown(kProblem), "not the same conversation");
    CENTRE_HELP_CLICK(QStringLiteral("New chat"));
    CENTRE_HELP_CLICK(QStringLiteral("Start new chat"));
    CENTRE_HELP_WAIT(textShown(FakeSupportService::greeting) && shown<QAbstractButton>(QStringLiteral("Start a lesson"))
                         && !textShown(kChipReply) && !textShown(kProblem),
                     "no new conversation");
    CENTRE_HELP_CLICK(QStringLiteral("Close help"));
    CENTRE_HELP_WAIT(!textShown(QStringLiteral("Chat with Zode")), "the chat stayed open");
    ROAD_SHOWN(QLineEdit, QStringLiteral("Email"), stillThere);
    closeTheWindow();
}

const WalkRegistration askWalk(kAskPhase, &walkAsksZode);
const WalkRegistration chatAgainWalk(kChatAgainPhase, &walkChatsAfterSignOut);

#undef CENTRE_HELP_WAIT
#undef CENTRE_HELP_TEXT
#undef CENTRE_HELP_CLICK

// ---- the parent: the support fake's records and the keychain ----------------------------------

QByteArray bearerOf(const FakeRequest &request)
{
    return request.header("Authorization").mid(int(qstrlen("Bearer ")));
}

} // namespace

namespace Road {

void askZodeOnTheDashboard(Backends &backends)
{
    FakeSupportService &support = backends.support;
    support.setReportStatus(std::nullopt);
    support.failRouteTimes("POST", FakeSupportService::sessionPath, 503, 1);
    const std::optional<QString> guestKey = SupportChatApi::sessionKeyFor(support.origin());
    QVERIFY(guestKey.has_value());

    runProgramPhase(backends, kAskPhase);
    if (QTest::currentTestFailed())
        return;
    // One conversation under one guest credential, the one the keychain holds: its first open
    // refused, then opened twice (the retry and the popup's second chat).
    const std::optional<QString> guest = backends.token(*guestKey);
    QVERIFY2(guest && support.bearers() == QStringList{*guest}, "not one guest credential, kept in the keychain");
    const QList<FakeRequest> requests = support.backend().requests();
    QVERIFY(!requests.isEmpty());
    int opens = 0;
    QList<QJsonObject> sent;
    for (const FakeRequest &request : requests) {
        QVERIFY2(bearerOf(request) == guest->toUtf8(), "a request without the guest credential");
        if (request.method == "POST" && request.path == FakeSupportService::sessionPath)
            ++opens;
        if (request.method == "POST" && request.path == FakeSupportService::messagesPath)
            sent.append(request.json().toObject());
    }
    QCOMPARE(requests.first().path, FakeSupportService::sessionPath);
    QCOMPARE(opens, 3);
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent.at(0).value(QStringLiteral("action")).toString(), QStringLiteral("chat"));
    QCOMPARE(sent.at(1).value(QStringLiteral("action")).toString(), QStringLiteral("report"));
    QVERIFY2(sent.at(1).value(QStringLiteral("text")).toString() == kProblem, "the report's text was not sent as typed");
    // The sign-out ended the session and left the device's chat.
    QVERIFY(!backends.token(TokenStore::kMainTokenKey).has_value());

    const int before = int(requests.size());
    runProgramPhase(backends, kChatAgainPhase);
    if (QTest::currentTestFailed())
        return;
    const std::optional<QString> fresh = backends.token(*guestKey);
    QVERIFY2(fresh && fresh != guest, "\"Start new chat\" kept the old guest credential");
    QVERIFY2(support.bearers().size() == 2 && support.bearers().contains(*fresh),
             "the new conversation is not under the new credential");
    const QList<FakeRequest> again = support.backend().requests().mid(before);
    QVERIFY(!again.isEmpty());
    QVERIFY2(bearerOf(again.first()) == guest->toUtf8(), "the second start did not reopen the device's conversation");
    QCOMPARE(support.messages(*fresh).size(), 1);
}

} // namespace Road
