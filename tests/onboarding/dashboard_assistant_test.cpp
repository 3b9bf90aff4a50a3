/*
 * Clicks the assistant button on a fully loaded institution dashboard and checks the help popup it
 * opens and the rewards guide started from that popup. Every test starts from a new fixture, loads
 * the dashboard first and only then opens the popup, because a null result from either step means
 * there is nothing further to check. Popup actions and the guide dialog are found by object name,
 * so the tests rely on those names as well as on the visible titles. The guide starts after a
 * delay, so its checks wait on the event loop instead of looking once.
 */
#include "await_task.h"
#include "fake_institution_dashboard_dialogs.h"
#include "institution_dashboard_fixture.h"
#include "test_environment.h"

#include "core/error_zone.h"
#include "core/kestrova_application.h"
#include "onboarding/yarla_assistant_widget.h"
#include "platform/routing/navigator.h"
#include "screens/institution_dashboard/accepted_institution_dashboard.h"
#include "screens/institution_dashboard/institution_dashboard_state.h"
#include "ui/overlay_sheet.h"
#include "ui/reduced_motion.h"

#include <QDialog>
#include <QJsonArray>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

// Titles come in the order findChildren() walks the object tree, which need not be the order on
// screen.
QStringList actionTitles(const OverlaySheet *popup)
{
    QStringList titles;
    for (const QPushButton *button : popup->content()->findChildren<QPushButton *>(QStringLiteral("yarla-help-action")))
        titles.append(button->text());
    return titles;
}

// Matches the whole title exactly, and yields null when no action bears it.
QPushButton *actionButton(const OverlaySheet *popup, const QString &title)
{
    for (QPushButton *button : popup->content()->findChildren<QPushButton *>(QStringLiteral("yarla-help-action"))) {
        if (button->text() == title)
            return button;
    }
    return nullptr;
}

// Searches from the top-level window, so the dialog is found even if it is not a child of the
// widget passed in. Hidden dialogs are skipped: one that was closed but not yet deleted does not
// count as an open guide. The widget must not be null.
QDialog *rewardsGuide(const QWidget *root)
{
    for (QDialog *dialog : root->window()->findChildren<QDialog *>(QStringLiteral("rewardsGuideDialog"))) {
        if (dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

} // namespace

// The assistant button over the whole centre dashboard.
class DashboardAssistantTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<InstitutionDashboardFixture> m_fixture;

    AcceptedInstitutionDashboard *openDashboard()
    {
        // The route is replaced before open(), so the initial load already gets an empty student
        // list.
        m_fixture->backend().overrideRoute("GET", QStringLiteral("/v1/app/students"), FakeReply::json(QJsonArray()));
        AcceptedInstitutionDashboard *dashboard = m_fixture->open(QVariantMap{{"franchiseId", "C1"}});
        // A failed open and a load that takes over 10 seconds both end in null.
        if (!dashboard || !QTest::qWaitFor([dashboard] { return dashboard->state()->initialDataLoaded(); }, 10000))
            return nullptr;
        return dashboard;
    }

    OverlaySheet *openPopup(AcceptedInstitutionDashboard *dashboard)
    {
        // mouseClick() delivers the event before it returns, so the popup is read straight away
        // without waiting.
        QTest::mouseClick(dashboard->assistant()->helpButton(), Qt::LeftButton);
        return dashboard->assistant()->popup();
    }

private Q_SLOTS:
    void init()
    {
        ReducedMotion::setForTesting(true);
        m_fixture = std::make_unique<InstitutionDashboardFixture>();
        m_fixture->options().dialogs = std::make_shared<FakeInstitutionDashboardDialogs>();
        // The periods are set before any test opens the dashboard. An hour is far longer than the
        // waits in these tests, so no period runs out in the middle of one.
        for (auto *period : {&m_fixture->options().clockPeriod, &m_fixture->options().outboxPeriod,
                             &m_fixture->options().activityPeriod})
            *period = std::chrono::hours(1);
    }

    void cleanup()
    {
        ErrorZone::resetHandler();
        m_fixture.reset();
    }

    void reportCardTabListsItsToursFirst()
    {
        AcceptedInstitutionDashboard *dashboard = openDashboard();
        QVERIFY(dashboard);
        QToolButton *button = dashboard->assistant()->helpButton();
        QVERIFY(button->isVisible());
        QCOMPARE(button->y(), 0);
        // QRect::right() is left + width - 1, hence the added 1: a button at x 100 with width 40
        // has right() 139 and its edge at 140. That edge must lie 132 pixels short of the
        // assistant's right side.
        QCOMPARE(button->geometry().right() + 1, dashboard->assistant()->width() - 132);
        dashboard->state()->selectTab(InstitutionDashboardState::reportCardTab);
        OverlaySheet *popup = openPopup(dashboard);
        QVERIFY(popup);
        QCOMPARE(popup->title(), QStringLiteral("Reports & Report Card"));
        // Comparing the whole list catches a lost, added, doubled or moved action, not just a
        // wrong start.
        QCOMPARE(actionTitles(popup), (QStringList{
                                          "Reading Reports", "Report Card Records", "Student Dashboard",
                                          "Full Centre Tour", "Zentaro & Kestrova", "Roster",
                                          "Roster sync & weekly schedule", "Send the saved lesson home", "Students",
                                          "Catch Up & Home Lessons", "Story Builder", "XP, Revez & unlockables",
                                      }));
        // A second press while the popup is open does nothing.
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(dashboard->assistant()->popup(), popup);
        QCOMPARE(OverlaySheet::openOver(dashboard).size(), 1);
        popup->dismiss();
    }

    void rewardsGuideOpensAfterTheDelay_data()
    {
        QTest::addColumn<bool>("closeFirst");
        QTest::newRow("dashboard open") << false;
        QTest::newRow("dashboard closed meanwhile") << true;
    }

    void rewardsGuideOpensAfterTheDelay()
    {
        QFETCH(bool, closeFirst);
        AcceptedInstitutionDashboard *dashboard = openDashboard();
        QVERIFY(dashboard);
        // Replacing the page below may destroy the assistant. A QPointer then turns null and can
        // still be tested, where a plain pointer would dangle.
        QPointer<QWidget> window = dashboard->window();
        QPointer<YarlaAssistantWidget> assistant = dashboard->assistant();
        OverlaySheet *popup = openPopup(dashboard);
        QVERIFY(popup);
        QTest::mouseClick(actionButton(popup, QStringLiteral("XP, Revez & unlockables")), Qt::LeftButton);
        // Nothing may show directly after the click, which proves that the guide waits for its
        // delay.
        QVERIFY(!rewardsGuide(window));
        if (closeFirst) {
            m_fixture->navigator().replaceAll(new QWidget);
            // The delay ran out (or the page went with its timer) without opening anything.
            QTRY_VERIFY(!assistant || !assistant->guideRunning());
            // This check means something only after the wait above; during the delay it would pass
            // in any case.
            QVERIFY(!rewardsGuide(window));
            return;
        }
        QTRY_VERIFY(rewardsGuide(window));
        QVERIFY(dashboard->assistant()->guideRunning());
        // Nothing opens over a running guide.
        QTest::mouseClick(dashboard->assistant()->helpButton(), Qt::LeftButton);
        QVERIFY(!dashboard->assistant()->popup());
        // The dialog is looked up afresh and rejected as a user would close it. The running state
        // may clear a little later, so the next line retries.
        rewardsGuide(window)->reject();
        QTRY_VERIFY(!dashboard->assistant()->guideRunning());
    }
};

KESTROVA_WIDGET_TEST_MAIN(DashboardAssistantTest)
#include "dashboard_assistant_test.moc"
