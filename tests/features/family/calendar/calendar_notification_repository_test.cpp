/*
 * Reads one calendar reminder by its id through the repository and checks both what comes back and
 * what goes out, against the fake service that the fixture starts before a test and stops after
 * it. One test scripts a reply per id and compares the returned map and the raw request path; the
 * other checks the calls that must end without a request.
 */
#include "calendar_fixture.h"
#include "test_environment.h"

#include "core/app_exception.h"
#include "features/family/calendar/calendar_notification_repository.h"

#include <QTest>

class CalendarNotificationRepositoryTest : public QObject
{
    Q_OBJECT

    CalendarFixture f;

private slots:
    void init() { f.start(); }
    void cleanup() { f.stop(); }

    void readsOneReminderByItsId_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QByteArray>("sentPath");
        // The slash has to leave as %2F, or "a/b c" would read as two path segments.
        QTest::newRow("slash and blank") << "a/b c" << QByteArray("/v1/player/calendar/notifications/a%2Fb%20c");
        // Dots matter only when they are the whole segment, so these stay unescaped.
        QTest::newRow("dots inside") << "a..b" << QByteArray("/v1/player/calendar/notifications/a..b");
    }

    void readsOneReminderByItsId()
    {
        QFETCH(QString, id);
        QFETCH(QByteArray, sentPath);
        const QJsonObject item{{QStringLiteral("id"), QStringLiteral("n1")},
                               {QStringLiteral("destination"), QStringLiteral("calendar")},
                               {QStringLiteral("day"), QStringLiteral("2026-03-04")},
                               {QStringLiteral("calendarId"), QStringLiteral("cal-7")},
                               {QStringLiteral("extra"), QJsonObject{{QStringLiteral("n"), 1}}}};
        // Scripted and looked up by the plain id; rawPath alone shows the escaping.
        f.service.failRoute(QStringLiteral("/calendar/notifications/") + id, FakeReply::json(item));
        CalendarNotificationRepository repository(FamilyRepository(QStringLiteral("/player")));
        QCOMPARE(awaitTask(repository.getById(id)), item.toVariantMap());
        const QList<FakeRequest> sent = f.service.requests(QStringLiteral("/calendar/notifications/") + id, "GET");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().rawPath, sentPath);
    }

    void refusesDotSegmentsAndKeepsNoReceipts()
    {
        CalendarNotificationRepository repository(FamilyRepository(QStringLiteral("/player")));
        // As a whole segment, either id would be path navigation.
        for (const QString &id : {QStringLiteral(".."), QStringLiteral(".")})
            QVERIFY_THROWS_EXCEPTION(ArgumentError, awaitTask(repository.getById(id)));
        awaitTask(repository.markRead(QStringLiteral("n1")));
        QCOMPARE(f.service.backend().requests().size(), 0);
    }
};

KESTROVA_GUILESS_TEST_MAIN(CalendarNotificationRepositoryTest)
#include "calendar_notification_repository_test.moc"
