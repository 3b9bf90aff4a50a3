/*
 * Draws the centre dashboard's tabs and a learner's dashboard in each look and fails a case when
 * the picture holds text too faint to read. A case sets the look first, opens its screen, waits
 * for content that arrives late and then passes the scroll area, the parts to measure and the
 * window to faintTextsScrolled. That call returns the faint texts, and an empty list is a pass.
 * The row's tag goes along with the call, and looks and tabs travel through the test tables as
 * plain ints.
 */
#include "centre_look_screens.h"
#include "look_measure.h"
#include "test_environment.h"

#include "core/kestrova_application.h"
#include "features/centre/dashboard/roster/roster_card.h"
#include "features/players/identity/player_identity.h"
#include "features/centre/dashboard/views/institution_dashboard_header.h"
#include "features/centre/dashboard/views/institution_students_panel.h"
#include "kit/shared/dashboard/dashboard_view_mode_controller.h"
#include "screens/institution_dashboard/accepted_institution_dashboard.h"
#include "screens/institution_dashboard/institution_dashboard_state.h"
#include "kit/ui/colour_contrast.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTextDocumentFragment>
#include <QToolButton>
#include <QScrollBar>

#include <algorithm>

using LookMeasure::faintTextsScrolled;

// Every text on the centre dashboard's tabs and on a learner's dashboard can be read in both looks:
// the picture each screen draws offscreen is measured around every text.
class DashboardContrastTest : public QObject, public CentreLookScreens
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before all cases; the flag set here stays on for the whole run.
    void initTestCase()
    {
        LookMeasure::setWaitForSettledPicture(true);
        fixtureInitTestCase();
    }

    // Runs before every row: the clock then stands at 09:00, an hour after the booked 08:00 slot.
    void init() { lookInit(); }
    // Drops the centre before the clock and the look go back, so no open dashboard sees them
    // change. After the learner's cases there is no centre, and the reset does nothing.
    void cleanup() { lookCleanup(); }

    void centreTabsCanBeRead_data()
    {
        QTest::addColumn<int>("look");
        QTest::addColumn<int>("tab");
        // std::pair deduces the names as const char*, so names of different length still give
        // pairs of one type, which the braced list needs. Two looks by four tabs make eight rows,
        // tagged like "classic roster".
        for (const auto &[look, lookName] : {std::pair{DashboardViewMode::colourful, "colourful"},
                                             std::pair{DashboardViewMode::classic, "classic"}}) {
            for (const auto &[tab, tabName] : {std::pair{int(InstitutionDashboardState::rosterTab), "roster"},
                                               std::pair{int(InstitutionDashboardState::studentsTab), "students"},
                                               std::pair{int(InstitutionDashboardState::catchupTab), "catch up"},
                                               std::pair{int(InstitutionDashboardState::reportCardTab), "report card"}})
                QTest::addRow("%s %s", lookName, tabName) << int(look) << tab;
        }
    }

    void centreTabsCanBeRead()
    {
        QFETCH(int, look);
        QFETCH(int, tab);
        useLook(DashboardViewMode(look));
        // openCentre dereferences m_centre, so the fixture has to exist before the call.
        m_centre = std::make_unique<InstitutionDashboardFixture>();
        AcceptedInstitutionDashboard *dashboard = openCentre();
        QVERIFY(dashboard);
        dashboard->state()->selectTab(tab);
        // The panel's widgets are not there at once. Measured too early, it would have no learner
        // texts to judge and the case would pass for nothing.
        if (tab == InstitutionDashboardState::studentsTab)
            QTRY_VERIFY(!dashboard->studentsPanel()->column()->builtWidgets().isEmpty());
        if (tab == InstitutionDashboardState::rosterTab) {
            // The pills' honours arrive after the card: their title and badges are read too.
            const auto titled = [dashboard] {
                // Looked up again on every poll, since the card may not exist yet. No card gives
                // an empty list, any_of is then false and the wait goes on.
                const RosterCard *card = dashboard->rosterCard();
                const QList<PlayerIdentity *> identities = card ? card->findChildren<PlayerIdentity *>() : QList<PlayerIdentity *>();
                return std::any_of(identities.cbegin(), identities.cend(),
                                   [](const PlayerIdentity *identity) { return !identity->titleText().isEmpty(); });
            };
            // One titled identity is enough to stop waiting; the limit is 20 seconds instead of
            // the macro's default of 5.
            QTRY_VERIFY_WITH_TIMEOUT(titled(), 20000);
        }
        // The header with its five tabs, then the tab's own body.
        const QStringList faint = faintTextsScrolled(dashboard->scrollArea(), {dashboard->header(), dashboard->tabBodies()->currentWidget()},
                                                     m_centre->navigator().window(), QString::fromLatin1(QTest::currentDataTag()));
        // value(0) yields an empty string on an empty list, where at(0) would be out of range.
        QVERIFY2(faint.isEmpty(), qPrintable(QStringLiteral("%1 texts too faint, first %2").arg(faint.size()).arg(faint.value(0))));
    }

    void learnerDashboardCanBeRead_data()
    {
        QTest::addColumn<int>("look");
        QTest::newRow("colourful") << int(DashboardViewMode::colourful);
        QTest::newRow("classic") << int(DashboardViewMode::classic);
    }

    void learnerDashboardCanBeRead()
    {
        QFETCH(int, look);
        useLook(DashboardViewMode(look));
        // Called by hand because only these cases need the learner's fixture, not the centre ones.
        fixtureInit();
        StudentDashboard *dashboard = open(ana());
        m_navigator->resize(1280, 800);
        const QStringList faint = faintTextsScrolled(dashboard->scrollArea(), {dashboard}, m_navigator->window(),
                                                     QString::fromLatin1(QTest::currentDataTag()));
        // Comes before the check: a failing QVERIFY2 returns at once and would skip the cleanup.
        // The list holds its own strings, so it can still be read afterwards.
        fixtureCleanup();
        QVERIFY2(faint.isEmpty(), qPrintable(QStringLiteral("%1 texts too faint, first %2").arg(faint.size()).arg(faint.value(0))));
    }
};

KESTROVA_WIDGET_TEST_MAIN(DashboardContrastTest)
#include "dashboard_contrast_test.moc"
