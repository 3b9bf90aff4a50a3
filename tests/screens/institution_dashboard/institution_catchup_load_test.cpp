#include "await_task.h"
#include "institution_dashboard_fixture.h"
#include "log_capture.h"
#include "test_environment.h"

#include "core/app_exception.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/error_zone.h"
#include "database/db_helper.h"
#include "platform/preferences.h"
#include "screens/institution_dashboard/accepted_institution_dashboard.h"
#include "screens/institution_dashboard/institution_dashboard_state.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {
const QDateTime kCatchupMoment(QDate(2026, 3, 4), QTime(9, 15));
const QString kCatchupDay = QStringLiteral("2026-03-04");
} // namespace

class InstitutionCatchupLoadTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<InstitutionDashboardFixture> m_fixture;
    InstitutionDashboardState *m_state = nullptr;

    InstitutionDashboardFixture &fixture() { return *m_fixture; }

    void addCatchup(const QString &day, const QString &slot, const QString &slug, const QString &target)
    {
        awaitTask(DBHelper::instance().addCatchupRequest("C1", day, slot, slug, target, false, false));
    }

private Q_SLOTS:
    void init()
    {
        Preferences::instance().clear();
        Clock::setNow(kCatchupMoment);
        m_fixture = std::make_unique<InstitutionDashboardFixture>();
        fixture().backend().overrideRoute("GET", QStringLiteral("/v1/app/students"), FakeReply::json(QJsonArray{}));
        m_state = fixture().open(QVariantMap{{"franchiseId", "C1"}})->state();
        QTRY_VERIFY_WITH_TIMEOUT(m_state->initialDataLoaded(), 10000);
        QTRY_VERIFY(!m_state->catchupLoading());
    }

    void cleanup()
    {
        m_fixture.reset();
        Clock::reset();
    }

    void targetsOfTheDay()
    {
        addCatchup(kCatchupDay, "08:00", "kid-a", "center");
        addCatchup(kCatchupDay, "09:00", "kid-a", " Home ");
        addCatchup(kCatchupDay, "08:00", "kid-b", "center");
        addCatchup(kCatchupDay, "08:00", "kid-c", "");
        addCatchup("2026-03-05", "08:00", "kid-d", "center");
        fixture().side().exec("UPDATE catchup_requests SET status = 'completed' WHERE student_slug = 'kid-b'");
        QSignalSpy published(&m_state->studentsProviders().institutionCatchupTargetsProvider(),
                             &InstitutionStudentsHolder::changed);
        const int background = m_state->catchupBackgroundRefreshCounter();
        m_state->setInstitutionStudentsSearchQuery(QStringLiteral("ali"));

        awaitTask(m_state->loadCatchups());
        const CatchupTargets expected{{"kid-a", "home"}, {"kid-c", "center"}};
        QCOMPARE(m_state->catchupTargets(), expected);
        QCOMPARE(m_state->studentsProviders().institutionCatchupTargetsProvider().value(), expected);
        QCOMPARE(published.size(), 1);
        QCOMPARE(m_state->catchupBackgroundRefreshCounter(), background + 1);
        QCOMPARE(m_state->studentsProviders().institutionStudentsSearchQueryProvider().value(), QString());
    }

    void oneLoadAtATimeAndStaleResultsDropped()
    {
        QStringList days;
        QList<SharedResult<>> gates;
        m_state->setCatchupLoaderForTesting([&days, &gates](QString day, QString) -> QCoro::Task<CatchupSyncResult> {
            days.append(day);
            SharedResult<> gate;
            gates.append(gate);
            co_await gate;
            co_return CatchupSyncResult{{{QStringLiteral("kid-") + day, QStringLiteral("center")}}};
        });
        ErrorZone::launch(m_state->loadCatchups(), m_state);
        QTRY_COMPARE(days.size(), 1);
        ErrorZone::launch(m_state->loadCatchups(), m_state);
        ErrorZone::launch(m_state->loadCatchups(), m_state);
        // The day changes while the first load is held; the day change asks for a load as well.
        m_state->changeRosterDay(kCatchupMoment.addDays(1));
        gates[0].complete();
        QTRY_COMPARE(days.size(), 2);
        QCOMPARE(days.at(1), QStringLiteral("2026-03-05"));
        QVERIFY(m_state->catchupTargets().isEmpty());
        gates[1].complete();
        QTRY_VERIFY(!m_state->catchupLoading());
        QCOMPARE(days.size(), 2);
        QCOMPARE(m_state->catchupTargets(), (CatchupTargets{{"kid-2026-03-05", "center"}}));
        m_state->setCatchupLoaderForTesting({});
    }

    void failedLoadKeepsTheTargets()
    {
        addCatchup(kCatchupDay, "08:00", "kid-a", "center");
        awaitTask(m_state->loadCatchups());
        m_state->setCatchupLoaderForTesting([](QString, QString) -> QCoro::Task<CatchupSyncResult> {
            throw StateError(QStringLiteral("disk gone"));
            co_return CatchupSyncResult{};
        });
        LogCapture log;
        awaitTask(m_state->loadCatchups());
        QCOMPARE(m_state->catchupTargets(), (CatchupTargets{{"kid-a", "center"}}));
        QVERIFY(log.contains(QStringLiteral("[institution] _loadCatchups failed: ")));
        QVERIFY(!m_state->catchupLoading());
    }
};

KESTROVA_WIDGET_TEST_MAIN(InstitutionCatchupLoadTest)
#include "institution_catchup_load_test.moc"
