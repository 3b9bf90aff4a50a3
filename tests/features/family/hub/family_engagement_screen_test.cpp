/*
 * Checks the screen where a grown-up sends a child preset messages and the child marks them as
 * read, by pressing its real buttons against a fake service. A test sets the service's engagement
 * answer, opens the screen, waits until its controller is idle, and then compares the visible
 * widgets and the logged requests. The answer must be set before the screen opens or refreshes,
 * because the controller loads from it. The configuration has to point at the fake service before
 * sign-in and is restored last.
 */
#include "app_config_override.h"
#include "await_task.h"
#include "local/fake_family_service.h"
#include "family_sign_in.h"
#include "quiet_session_reports.h"
#include "test_environment.h"

#include "features/family/hub/family_engagement_controller.h"
#include "features/family/hub/family_engagement_screen.h"
#include "kit/zori/zori_cards.h"
#include "platform/routing/navigator.h"
#include "platform/secure_storage.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {
// The parent's command route for f1 and p1, the ids that open() uses. Kid mode posts to
// /family/commands instead.
const QString kCommands = QStringLiteral("/f1/players/p1/engagement/commands");

// A null readAt means unread and a time means read. The id and readAt are inserted after the
// fields, so they win over entries with the same names.
QJsonObject message(const QString &id, const QJsonObject &fields, bool read = false)
{
    QJsonObject object = fields;
    object.insert("id", id);
    object.insert("readAt", read ? QJsonValue("2026-03-01T08:00:00Z") : QJsonValue(QJsonValue::Null));
    return object;
}

// Each preset maps the key sent in a command to the text on its button: pressing "So proud of
// you!" sends "proud". A null cursor means there are no older messages, and a string such as "c2"
// brings up "More messages".
QJsonObject answer(const QJsonArray &items, const QJsonValue &cursor = QJsonValue::Null)
{
    return QJsonObject{{"capabilities", QJsonObject{{"familyMessages", true}}},
                       {"presets", QJsonObject{{"proud", "So proud of you!"}, {"hug", "Sending a hug"}}},
                       {"messages", QJsonObject{{"items", items}, {"nextCursor", cursor}}}};
}
} // namespace

class FamilyEngagementScreenTest : public QObject
{
    Q_OBJECT

    FakeFamilyService m_service;
    SecureStorage m_secure;
    std::unique_ptr<AppConfigOverride> m_config;
    std::unique_ptr<SessionManager> m_manager;
    std::unique_ptr<Navigator> m_navigator;
    // The navigator holds the screen; this pointer turns null when the screen is deleted, which
    // idle() checks for.
    QPointer<FamilyEngagementScreen> m_screen;

    FamilyEngagementScreen *open(bool kidMode = false)
    {
        m_navigator = std::make_unique<Navigator>(RouteTable());
        m_screen = new FamilyEngagementScreen("f1", "p1", "Ava", kidMode);
        m_navigator->replaceAll(m_screen);
        m_navigator->resize(900, 1200);
        m_navigator->show();
        return m_screen;
    }

    // Gives false when 10 seconds pass or the screen is gone, so a stuck request fails the test
    // instead of hanging it.
    bool idle() const
    {
        return detail::spinUntil([this] { return m_screen && !m_screen->controller()->busy(); }, 10000);
    }

    QAbstractButton *buttonNamed(const QString &text) const
    {
        for (QAbstractButton *button : m_screen->findChildren<QAbstractButton *>())
            if (button->isVisibleTo(m_screen) && button->text() == text)
                return button;
        return nullptr;
    }

    bool showsText(const QString &text) const
    {
        for (QLabel *label : m_screen->findChildren<QLabel *>())
            if (label->isVisibleTo(m_screen) && label->text() == text)
                return true;
        return buttonNamed(text) != nullptr;
    }

    // Looks the card up afresh on each call. A pointer kept across a reload could refer to a card
    // that has been replaced.
    ZoriExpandableCard *card(const QString &id) const
    {
        // Cards of an earlier drawing linger hidden until their deferred deletion.
        for (ZoriExpandableCard *found : m_screen->findChildren<ZoriExpandableCard *>("engagement-message-" + id))
            if (found->isVisibleTo(m_screen))
                return found;
        return nullptr;
    }

private Q_SLOTS:
    void init()
    {
        m_config = std::make_unique<AppConfigOverride>(m_service.origin());
        m_service.reset();
        m_manager = signInFamilyTestSession(m_secure);
    }

    // The screen goes first, while its session still exists. The manager is destroyed only after
    // the session scope and runtime have been reset, and the configuration goes last, so the steps
    // before it still see the fake service's address.
    void cleanup()
    {
        m_navigator.reset();
        SessionScopeChanges::resetForTesting();
        SessionRuntime::resetForTesting();
        m_manager.reset();
        KestrovaSessionAuth::resetForTesting();
        m_config.reset();
    }

    void aRetryResendsTheSameBodyAndAnAnswerBelow500DropsIt()
    {
        m_service.engagement = answer({});
        open();
        QVERIFY(idle());
        QVERIFY(showsText("For Ava"));
        // The connection ends without an answer, so the controller can't know whether the message
        // was delivered.
        m_service.failRoute(kCommands, FakeReply::dropped());
        QTest::mouseClick(buttonNamed("So proud of you!"), Qt::LeftButton);
        QVERIFY(idle());
        QVERIFY(m_screen->controller()->pending().has_value());
        // New messages are blocked while one is unconfirmed; only the retry remains open.
        QVERIFY(!buttonNamed("So proud of you!")->isEnabled());
        QAbstractButton *retry = buttonNamed("Retry confirmation");
        QVERIFY(retry && retry->isEnabled());
        const QByteArray first = m_service.requests(kCommands, "POST").last().body;
        QCOMPARE(QJsonDocument::fromJson(first).object().value("kind").toString(), QStringLiteral("message_send"));
        QCOMPARE(QJsonDocument::fromJson(first).object().value("preset").toString(), QStringLiteral("proud"));

        // Clears the request log, so the count of 1 below covers the retry alone. It is also why
        // the engagement answer is set again.
        m_service.reset();
        m_service.engagement = answer({});
        m_service.failRoute(kCommands, FakeFamilyService::refusal(409, "CONFLICT", "Already sent."));
        QTest::mouseClick(retry, Qt::LeftButton);
        QVERIFY(idle());
        QCOMPARE(m_service.requests(kCommands, "POST").size(), 1);
        // The bytes are identical, including the requestId, so the service can recognise the retry
        // as the same message and not a second one.
        QCOMPARE(m_service.requests(kCommands, "POST").last().body, first);
        // A 409 is a definite answer even though it is a refusal, so the command is dropped and
        // the retry button disappears.
        QVERIFY(!m_screen->controller()->pending());
        QVERIFY(m_screen->controller()->error().has_value());
        QVERIFY(showsText(*m_screen->controller()->error()));
        QVERIFY(!buttonNamed("Retry confirmation"));

        m_service.reset();
        m_service.engagement = answer({});
        QTest::mouseClick(buttonNamed("Sending a hug"), Qt::LeftButton);
        QVERIFY(idle());
        const QJsonObject next = m_service.requests(kCommands, "POST").last().json().toObject();
        // A new message gets its own requestId; reusing the old one would make it look like a
        // repeat of the first.
        QVERIFY(next.value("requestId").toString() != QJsonDocument::fromJson(first).object().value("requestId").toString());
        QCOMPARE(next.value("preset").toString(), QStringLiteral("hug"));
        QVERIFY(showsText(FamilyEngagementController::kSent));
    }

    void modesAndCardTexts_data()
    {
        QTest::addColumn<bool>("kidMode");
        QTest::newRow("parent") << false;
        QTest::newRow("kid") << true;
    }

    void modesAndCardTexts()
    {
        QFETCH(bool, kidMode);
        // One message for each kind of card: m1 is unread with a title and description, m2 is read
        // and its text takes precedence over its title, and m3 has no fields and falls back to a
        // default title.
        m_service.engagement = answer({message("m1", {{"title", "Well done"}, {"description", "You tried hard."}}),
                                       message("m2", {{"text", "Love you"}, {"title", "ignored"}}, true),
                                       message("m3", {})});
        open(kidMode);
        QVERIFY(idle());
        QCOMPARE(buttonNamed("So proud of you!") != nullptr, !kidMode);
        QCOMPARE(showsText("Messages from your grown-up."), kidMode);
        QVERIFY(card("m1") && card("m2") && card("m3"));
        QCOMPARE(card("m1")->header()->findChildren<QLabel *>().isEmpty(), false);
        // Looks at all labels in the card, visible or not, because part of an expandable card may
        // be collapsed.
        const auto cardShows = [this](const QString &id, const QString &text) {
            for (QLabel *label : card(id)->findChildren<QLabel *>())
                if (label->text() == text)
                    return true;
            return false;
        };
        QVERIFY(cardShows("m1", "Well done"));
        QVERIFY(cardShows("m1", "You tried hard."));
        QVERIFY(cardShows("m1", "From your family"));
        QVERIFY(cardShows("m2", "Love you"));
        QVERIFY(cardShows("m2", "Read"));
        QVERIFY(cardShows("m3", "Family encouragement"));
        int gotIt = 0;
        for (QPushButton *button : m_screen->findChildren<QPushButton *>())
            gotIt += button->text() == QLatin1String("Got it") ? 1 : 0;
        // In kid mode the unread m1 and m3 each have the button, and m2 does not because it is
        // already read. A parent gets none, since only the child confirms reading.
        QCOMPARE(gotIt, kidMode ? 2 : 0);
        QVERIFY(!showsText("Room for a little kindness"));
    }

    void markingReadSavesAndReReads()
    {
        m_service.engagement = answer({message("m1", {{"text", "Hi"}})});
        open(true);
        QVERIFY(idle());
        QPushButton *gotIt = nullptr;
        for (QPushButton *button : card("m1")->findChildren<QPushButton *>())
            if (button->text() == QLatin1String("Got it"))
                gotIt = button;
        QVERIFY(gotIt);
        // click() works without the button being in view, which a simulated mouse click would
        // need.
        gotIt->click();
        QVERIFY(idle());
        QVERIFY(showsText(FamilyEngagementController::kSaved));
        const QJsonObject command = m_service.requests("/family/commands", "POST").last().json().toObject();
        QCOMPARE(command.value("kind").toString(), QStringLiteral("message_read"));
        QCOMPARE(command.value("messageId").toString(), QStringLiteral("m1"));
        bool read = false;
        // The card is fetched again, because the screen reads the messages anew after saving and
        // gotIt may belong to the earlier drawing.
        for (QLabel *label : card("m1")->findChildren<QLabel *>())
            read = read || label->text() == QLatin1String("Read");
        QVERIFY(read);
    }

    void messagesPanelsAndPages()
    {
        // No "messages": neither the empty panel nor "More messages".
        m_service.engagement = QJsonObject{{"capabilities", QJsonObject{}}};
        open();
        QVERIFY(idle());
        QVERIFY(!showsText("Room for a little kindness"));
        QVERIFY(!buttonNamed("More messages"));

        // An empty first page that still has a cursor: the empty panel and "More messages" must
        // both appear.
        m_service.engagement = answer({}, "c2");
        // Older pages are stored under the cursor that asks for them. This one ends with a null
        // cursor, so the button goes away once it has loaded.
        m_service.olderMessages.insert("c2", QJsonObject{{"items", QJsonArray{message("old", {{"text", "Older"}})}},
                                                         {"nextCursor", QJsonValue::Null}});
        QTest::mouseClick(buttonNamed("Refresh"), Qt::LeftButton);
        QVERIFY(idle());
        QVERIFY(showsText("Room for a little kindness"));
        QTest::mouseClick(buttonNamed("More messages"), Qt::LeftButton);
        QVERIFY(idle());
        QVERIFY(card("old"));
        QVERIFY(!buttonNamed("More messages"));
        // The cursor from the first answer is sent back unchanged as "after".
        QCOMPARE(m_service.requests("/engagement/messages").last().queryValue("after"), QStringLiteral("c2"));
    }

    void anAccountChangeClosesTheScreen()
    {
        m_service.engagement = answer({message("m1", {{"text", "Hi"}})});
        open();
        QVERIFY(idle());
        SessionScopeChanges::sessionChanged(true);
        // No spin here: the messages and the refresh button must be gone as soon as sessionChanged
        // returns, so nothing of the old session stays on show.
        QVERIFY(showsText("Your session changed"));
        QVERIFY(!card("m1"));
        QVERIFY(!buttonNamed("Refresh"));
        QCOMPARE(m_screen->controller()->error().value_or(QString()), FamilyEngagementController::kAccountChanged);
    }

    void idsAreOneSegmentEach()
    {
        // A controller without a screen is enough, since the path is worked out from the ids and
        // the mode. "f/1" becomes f%2F1 and "p?1" becomes p%3F1, so neither id can split or end
        // the path.
        FamilyEngagementController controller("f/1", "p?1", false);
        QCOMPARE(controller.engagementPath(), QStringLiteral("/f%2F1/players/p%3F1/engagement"));
        FamilyEngagementController kid("f1", "p1", true);
        // Kid mode leaves both ids out of the path.
        QCOMPARE(kid.engagementPath(), QStringLiteral("/family"));
    }
};

KESTROVA_WIDGET_TEST_MAIN(FamilyEngagementScreenTest)
#include "family_engagement_screen_test.moc"
