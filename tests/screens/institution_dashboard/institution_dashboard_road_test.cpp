/*
 * Walks one long path through the dashboard with real clicks and key presses, from the loaded
 * learner list to the login page after signing out. The fake backend answers the learner list and
 * the logout, and both answers must be set before the page opens or is used. Each step relies on
 * the page the step before it left on top, so the order can't be changed.
 */
#include "institution_dashboard_fixture.h"
#include "test_environment.h"

#include "core/error_zone.h"
#include "platform/routing/navigator.h"
#include "features/centre/dashboard/views/big_franchise_avatar.h"
#include "features/centre/dashboard/views/dashboard_action_icon.h"
#include "features/centre/dashboard/views/dashboard_settings_sheet.h"
#include "features/centre/dashboard/views/institution_dashboard_header.h"
#include "features/centre/dashboard/views/institution_students_panel.h"
#include "features/student/dashboard/student_dashboard.h"
#include "platform/preferences.h"
#include "screens/institution_dashboard/accepted_institution_dashboard.h"
#include "screens/institution_dashboard/institution_dashboard_state.h"
#include "kit/ui/overlay_sheet.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>

#include <memory>

// A member of the centre's staff, signed in, finds a learner, opens the learner's dashboard, comes
// back and signs out.
class InstitutionDashboardRoadTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void findALearnerOpenTheDashboardAndSignOut()
    {
        // The preferences are a single shared instance that outlives the fixture, so they are
        // cleared here and again at the end.
        Preferences::instance().clear();
        auto fixture = std::make_unique<InstitutionDashboardFixture>();
        // Replaced before open(), because the page starts loading its learners as it opens.
        fixture->backend().overrideRoute(
            "GET", QStringLiteral("/v1/app/students"),
            FakeReply::json(QJsonArray{QJsonObject{{"slug", "kid-a"}, {"name", "Alice"}},
                                       QJsonObject{{"slug", "kid-b"}, {"name", "Bob"}}}));
        fixture->backend().overrideRoute("POST", QStringLiteral("/v1/auth/logout"), FakeReply::empty(204));
        AcceptedInstitutionDashboard *dashboard = fixture->open();
        QVERIFY(dashboard);
        InstitutionDashboardState *state = dashboard->state();
        // The panel has no learners to show until the first load has ended, so nothing is clicked
        // before that.
        QTRY_VERIFY_WITH_TIMEOUT(state->initialDataLoaded(), 10000);

        QTest::mouseClick(dashboard->header()->tabButtons().at(InstitutionDashboardState::studentsTab), Qt::LeftButton);
        InstitutionStudentsPanel *panel = dashboard->studentsPanel();
        QTRY_VERIFY(panel->isVisible());
        QTRY_COMPARE(panel->column()->builtWidgets().size(), 2);

        QLineEdit *search = dashboard->studentsSearchField();
        QCOMPARE(search->placeholderText(), QStringLiteral("Search Student"));
        // "bo" in lower case must find "Bob" and drop "Alice", which takes the list from two tiles
        // to one.
        QTest::keyClicks(search, QStringLiteral("bo"));
        QTRY_COMPARE(panel->column()->builtWidgets().size(), 1);

        QAbstractButton *open = nullptr;
        // The button is found by its tooltip among the buttons of the one tile left. If none
        // matches, the pointer stays null and the check below stops the case.
        for (QAbstractButton *button : panel->tileAt(0)->findChildren<QAbstractButton *>()) {
            if (button->toolTip() == QLatin1String("Dashboard"))
                open = button;
        }
        QVERIFY(open);
        QTest::mouseClick(open, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<StudentDashboard *>(fixture->navigator().topPage()), 20000);
        QCOMPARE(qobject_cast<StudentDashboard *>(fixture->navigator().topPage())->studentData().value("name").toString(),
                 QStringLiteral("Bob"));

        // The learner's dashboard asks before it leaves; leaving without saving returns to the centre.
        qobject_cast<StudentDashboard *>(fixture->navigator().topPage())->closeDashboard();
        // Compares pointers, so the same dashboard must come back, not a new one built in its
        // place.
        QTRY_COMPARE_WITH_TIMEOUT(fixture->dashboard(), dashboard, 20000);

        // The badge may be scrolled out of view, and a click needs a visible target. The log out
        // button in the sheet gets the same treatment.
        dashboard->scrollArea()->ensureWidgetVisible(dashboard->centreBadge());
        QTest::mouseClick(dashboard->centreBadge()->settingsAction(), Qt::LeftButton);
        const QList<OverlaySheet *> sheets = OverlaySheet::openOver(dashboard);
        QCOMPARE(sheets.size(), 1);
        auto *settings = qobject_cast<DashboardSettingsSheet *>(sheets.first()->content());
        QVERIFY(settings);
        settings->scrollArea()->ensureWidgetVisible(settings->logOutButton());
        QTest::mouseClick(settings->logOutButton(), Qt::LeftButton);
        QTRY_COMPARE(fixture->navigator().topSettings().name, QStringLiteral("/apiLogin"));
        // A depth of 1 shows that signing out removed the dashboard from the stack, so there is no
        // way back to it.
        QCOMPARE(fixture->navigator().depth(), 1);

        // Waits for all running work to end before the fixture is destroyed, although the login
        // page is still on the stack.
        QTRY_COMPARE(ErrorZone::running(), 0);
        // The fixture goes before the preferences are cleared, so anything written while it shuts
        // down is cleared as well.
        fixture.reset();
        Preferences::instance().clear();
    }
};

KESTROVA_WIDGET_TEST_MAIN(InstitutionDashboardRoadTest)
#include "institution_dashboard_road_test.moc"
