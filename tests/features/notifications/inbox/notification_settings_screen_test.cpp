/*
 * Drives the notification settings screen against a fake backend, through loading, saving, both
 * kinds of failure and the way back. Loading and saving use the same POST route, so a test first
 * sets the reply for the load, opens the screen, and then replaces the reply before it clicks a
 * topic. The fixture signs in a centre session and puts a plain page under the screen, so that
 * going back has somewhere to land.
 */
#include "app_config_override.h"
#include "await_task.h"
#include "local/fake_backend.h"
#include "inbox_test_session.h"
#include "reward_test_session.h"
#include "test_environment.h"

#include "core/error_zone.h"
#include "core/kestrova_application.h"
#include "features/notifications/inbox/activity_inbox_screen.h"
#include "platform/routing/navigator.h"
#include "backend/session/device_token_service.h"
#include "backend/session/session_runtime.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

class NotificationSettingsScreenTest : public QObject
{
    Q_OBJECT
private:
    FakeBackend m_backend;
    SecureStorage m_secure;
    // Optional because the override can be made only once the backend's address is known. It is
    // declared after the backend and so is destroyed before it.
    std::optional<AppConfigOverride> m_config;
    std::unique_ptr<SessionManager> m_manager;
    std::unique_ptr<Navigator> m_navigator;
    // The navigator may delete the screen when it is popped; a QPointer then turns null instead of
    // dangling.
    QPointer<NotificationSettingsScreen> m_screen;
    const QString m_route = QStringLiteral("/v1/app/device-token/preferences");

    // Sets the reply for the next load or save. With `after` the reply is held back, which leaves
    // time to look at the screen while the request is still running.
    void answerTopics(const QJsonObject &topics, std::chrono::milliseconds after = {})
    {
        m_backend.overrideRoute("POST", m_route, FakeReply::json(QJsonObject{{"preferences", topics}}).after(after));
    }
    void open()
    {
        m_screen = new NotificationSettingsScreen;
        ErrorZone::launch(m_navigator->push(m_screen));
    }
    QCheckBox *topic(const QString &key) const { return m_screen->findChild<QCheckBox *>("topic_" + key); }
    QString error() const
    {
        const QLabel *label = m_screen->findChild<QLabel *>("settingsError");
        // isHidden() tells whether the label itself was hidden, whatever the state of its parents,
        // so an old text in a hidden label does not count as an error.
        return label->isHidden() ? QString() : label->text();
    }
    // Gives null while there is no such button, so a caller waits for the load error first.
    QPushButton *retry() const
    {
        for (QPushButton *button : m_screen->findChildren<QPushButton *>()) {
            if (button->text() == "Retry")
                return button;
        }
        return nullptr;
    }

private Q_SLOTS:
    void initTestCase() { m_config.emplace(m_backend.baseUrl().toString()); }

    void init()
    {
        m_backend.reset();
        m_manager = signInCentreTestSession(m_secure);
        awaitTask(m_secure.write(TokenStore::kMainTokenKey,
                                 identityJwt(QStringLiteral("u1"), QStringLiteral("t1"), QStringLiteral("c1"))));
        DeviceTokenService::resetForTesting();
        m_navigator = std::make_unique<Navigator>(RouteTable{});
        ErrorZone::launch(m_navigator->push(new QWidget));
    }

    void cleanup()
    {
        // Undone in the reverse order of init(): the pages go first, and the manager is still
        // alive while the runtime is reset.
        m_navigator.reset();
        SessionRuntime::resetForTesting();
        m_manager.reset();
    }

    void missingTopicShowsOnAndAChangeSendsTheWholeMap()
    {
        // "calendar" is left out on purpose: a topic the backend doesn't mention has to show as
        // on.
        answerTopics({{"lessons", true}, {"reports", false}, {"invoices", true}, {"roster", true}});
        open();
        QTRY_VERIFY(topic("calendar"));
        QStringList labels;
        for (const auto &[key, label] : NotificationSettingsScreen::kTopics)
            labels.append(topic(key)->text());
        QCOMPARE(labels, (QStringList{"Lessons and completed results", "New reports", "New invoices", "Roster changes",
                                      "Calendar tasks and lesson reminders"}));
        QVERIFY(topic("calendar")->isChecked());
        QVERIFY(!topic("reports")->isChecked());

        // The save's reply is held for 200 ms. In that time the box must keep its old value and be
        // disabled, and it takes the new value when the reply arrives.
        answerTopics({{"lessons", true}, {"reports", true}, {"invoices", true}, {"roster", true}, {"calendar", true}},
                     std::chrono::milliseconds(200));
        topic("reports")->click();
        QVERIFY(!topic("reports")->isChecked()); // the old value until the answer
        QTRY_VERIFY(!topic("reports")->isEnabled());
        QTRY_VERIFY(topic("reports")->isEnabled());
        QVERIFY(topic("reports")->isChecked());
        const QJsonObject sent = m_backend.lastRequest().json().toObject().value("preferences").toObject();
        // The request holds the four loaded topics with "reports" flipped. "calendar" is on by
        // default on the screen but was not loaded, so it is not sent.
        QCOMPARE(sent, (QJsonObject{{"lessons", true}, {"reports", true}, {"invoices", true}, {"roster", true}}));
    }

    void failedSaveKeepsTheOldValue()
    {
        answerTopics({{"roster", true}});
        open();
        QTRY_VERIFY(topic("roster"));
        m_backend.overrideRoute("POST", m_route, FakeReply::empty(500));
        topic("roster")->click();
        QTRY_COMPARE(error(), "Your setting wasn’t saved. Please try again.");
        // The box is back to its value from before the click and can be clicked again.
        QVERIFY(topic("roster")->isChecked());
        QVERIFY(topic("roster")->isEnabled());
    }

    void failedLoadOffersRetry()
    {
        m_backend.overrideRoute("POST", m_route, FakeReply::empty(500));
        open();
        QTRY_COMPARE(error(), "Connect to the internet to load notification settings.");
        // A failed load creates no topic boxes, so the defaults can't be mistaken for saved
        // settings.
        QVERIFY(!topic("lessons"));
        answerTopics({{"lessons", false}});
        retry()->click();
        QTRY_VERIFY(topic("lessons"));
        QVERIFY(!topic("lessons")->isChecked());
        QCOMPARE(error(), QString());
    }

    void enableShowsTheHintAndBackLeadsToTheInbox()
    {
        answerTopics({});
        open();
        m_screen->findChild<QPushButton *>("enablePhoneNotifications")->click();
        QCOMPARE(m_navigator->snackBarMessage(),
                 "If alerts are disabled, allow Kestrova notifications in your phone’s Settings.");
        m_screen->findChild<QPushButton *>("inboxBack")->click();
        // The page pushed in init() is the one that remains.
        QCOMPARE(m_navigator->depth(), 1);
    }
};

KESTROVA_WIDGET_TEST_MAIN(NotificationSettingsScreenTest)

#include "notification_settings_screen_test.moc"
