/*
 * Opens the whole centre dashboard on a fake backend and drives its help button: the cards in the
 * popup, the guide or tour that a card starts, and the popup's short layout. A test goes from
 * openDashboard, which waits for the first data, through openPopup to a press on a card. The free
 * helpers read the popup by object name and look through the window for the overlay or dialog that
 * a card opened. Guides start after a delay, so the tests poll for them and also check that
 * nothing shows too early.
 */
#include "await_task.h"
#include "fake_institution_dashboard_dialogs.h"
#include "institution_dashboard_fixture.h"
#include "test_environment.h"

#include "core/error_zone.h"
#include "core/kestrova_application.h"
#include "features/help/support/coachmark_overlay.h"
#include "features/help/support/yarla_help_popup.h"
#include "features/help/support/zida_avatar.h"
#include "features/help/support/zida_help_launcher.h"
#include "features/centre/dashboard/views/institution_dashboard_header.h"
#include "features/help/onboarding/yarla_assistant_widget.h"
#include "platform/routing/navigator.h"
#include "screens/institution_dashboard/accepted_institution_dashboard.h"
#include "screens/institution_dashboard/institution_dashboard_state.h"
#include "kit/ui/reduced_motion.h"

#include <QDialog>
#include <QLabel>
#include <QJsonArray>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

namespace {

// Keeps the order in which findChildren walks the popup, which the first test compares with the
// expected list. isVisibleTo drops cards hidden inside the popup without asking whether the popup
// itself is on screen.
QStringList actionTitles(const YarlaHelpPopup *popup)
{
    QStringList titles;
    for (const YarlaGuideCard *card : popup->findChildren<YarlaGuideCard *>(QStringLiteral("yarla-guide-card"))) {
        if (card->isVisibleTo(popup))
            titles.append(card->accessibleName());
    }
    return titles;
}

QPushButton *actionButton(const YarlaHelpPopup *popup, const QString &title)
{
    for (YarlaGuideCard *card : popup->findChildren<YarlaGuideCard *>(QStringLiteral("yarla-guide-card"))) {
        if (card->isVisibleTo(popup) && card->accessibleName() == title)
            return card;
    }
    return nullptr;
}

// Takes the first label of that name that is not hidden within the popup. A hidden or absent label
// gives an empty string, which is how the short header test sees that the area line is gone.
QString popupText(const YarlaHelpPopup *popup, const char *name)
{
    for (const QLabel *label : popup->findChildren<QLabel *>(QString::fromLatin1(name))) {
        if (label->isVisibleTo(popup))
            return label->text();
    }
    return QString();
}

void closePopup(YarlaHelpPopup *popup)
{
    QTest::mouseClick(popup->findChild<QToolButton *>(QStringLiteral("yarla-popup-close")), Qt::LeftButton);
}

// Looks through the whole window, since the overlay need not be a child of the widget passed in.
// Overlays that exist but are not visible are skipped, so null means that no coach mark is
// showing.
CoachmarkOverlay *coachmark(const QWidget *root)
{
    for (CoachmarkOverlay *overlay : root->window()->findChildren<CoachmarkOverlay *>()) {
        if (overlay->isVisible())
            return overlay;
    }
    return nullptr;
}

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

    // The route is replaced before the page opens, because opening it starts the loading. Null
    // means that the page did not open or its first data did not arrive within 10 seconds, so
    // callers check the result before using it.
    AcceptedInstitutionDashboard *openDashboard()
    {
        m_fixture->backend().overrideRoute("GET", QStringLiteral("/v1/app/students"), FakeReply::json(QJsonArray()));
        AcceptedInstitutionDashboard *dashboard = m_fixture->open(QVariantMap{{"franchiseId", "C1"}});
        if (!dashboard || !QTest::qWaitFor([dashboard] { return dashboard->state()->initialDataLoaded(); }, 10000))
            return nullptr;
        return dashboard;
    }

    // The result of the wait is dropped on purpose: after 5 seconds without a popup the getter
    // returns null, and the caller's QVERIFY reports it.
    YarlaHelpPopup *openPopup(AcceptedInstitutionDashboard *dashboard)
    {
        QTest::mouseClick(dashboard->assistant()->helpButton(), Qt::LeftButton);
        (void)QTest::qWaitFor([dashboard] { return dashboard->assistant()->popup() != nullptr; }, 5000);
        return dashboard->assistant()->popup();
    }

private Q_SLOTS:
    void init()
    {
        ReducedMotion::setForTesting(true);
        m_fixture = std::make_unique<InstitutionDashboardFixture>();
        m_fixture->options().dialogs = std::make_shared<FakeInstitutionDashboardDialogs>();
        // An hour is far longer than a test runs, so these periodic jobs do not fire in the middle
        // of one.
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
        QAbstractButton *button = dashboard->assistant()->helpButton();
        ZidaHelpLauncher *launcher = dashboard->assistant()->launcher();
        QVERIFY(button->isVisible());
        QVERIFY(launcher->compact());
        // The pill lies on the place the header keeps for it, at the size its face asks, and stays
        // there while the page scrolls.
        QWidget *slot = dashboard->header()->helpSlot();
        // The button and the slot have different parents, so both rectangles are mapped into the
        // assistant's coordinates before they are compared.
        const auto onSlot = [&] {
            return QRect(button->mapTo(dashboard->assistant(), QPoint()), button->size())
                   == QRect(slot->mapTo(dashboard->assistant(), QPoint()), slot->size());
        };
        QVERIFY(onSlot());
        QCOMPARE(button->size(), button->sizeHint());
        QVERIFY(button->height() >= launcher->avatar()->avatarSize());
        QScrollBar *scroll = dashboard->scrollArea()->verticalScrollBar();
        // On a page too short to scroll by 40 pixels, the next check would pass without anything
        // having moved.
        QVERIFY(scroll->maximum() > 40);
        scroll->setValue(40);
        QVERIFY(onSlot());
        scroll->setValue(0);
        // The tab has to be chosen before the press, since the popup's section line and its first
        // cards depend on it.
        dashboard->state()->selectTab(InstitutionDashboardState::reportCardTab);
        YarlaHelpPopup *popup = openPopup(dashboard);
        QVERIFY(popup);
        QCOMPARE(popupText(popup, "yarla-guide-section"), QStringLiteral("EXPLORE REPORTS & REPORT CARD"));
        // The recommended tours first in catalogue order, then the rest of the catalogue, then the
        // dashboard's own guide.
        QCOMPARE(actionTitles(popup), (QStringList{
                                          "Student Dashboard", "Reading Reports", "Report Card Records",
                                          "Full Centre Tour", "Zentaro & Kestrova", "Roster",
                                          "Roster sync & weekly schedule", "Send the saved lesson home", "Students",
                                          "Catch Up & Home Lessons", "Story Builder", "XP, Revez & unlockables",
                                      }));
        // A second press while the popup is open does nothing.
        QTest::mouseClick(button, Qt::LeftButton);
        // The same pointer and a single dialog in the window show that the second press neither
        // replaced the popup nor stacked another on it.
        QCOMPARE(dashboard->assistant()->popup(), popup);
        QCOMPARE(dashboard->window()->findChildren<YarlaPopupDialog *>().size(), 1);
        // The QPointer turns null when the popup is destroyed, so the wait below proves that
        // closing deletes it and does not just hide it.
        QPointer<YarlaHelpPopup> open = popup;
        closePopup(popup);
        QTRY_VERIFY(!open);
        // "Close help" leaves the dashboard as it was.
        QTRY_VERIFY(!dashboard->assistant()->guideRunning());
        QCOMPARE(dashboard->state()->selectedTab(), InstitutionDashboardState::reportCardTab);
    }

    void chosenGuideRunsAfterTheDelay_data()
    {
        QTest::addColumn<QString>("card");
        QTest::addColumn<bool>("closeFirst");
        QTest::newRow("dashboard guide") << QStringLiteral("XP, Revez & unlockables") << false;
        QTest::newRow("dashboard guide, dashboard closed meanwhile") << QStringLiteral("XP, Revez & unlockables") << true;
        QTest::newRow("tour") << QStringLiteral("Roster") << false;
        QTest::newRow("tour, dashboard closed within the delay") << QStringLiteral("Roster") << true;
    }

    void chosenGuideRunsAfterTheDelay()
    {
        QFETCH(QString, card);
        QFETCH(bool, closeFirst);
        // The card's title decides what the test looks for: "Roster" starts a tour with coach
        // marks, the other card opens the rewards dialog.
        const bool tour = card == QLatin1String("Roster");
        AcceptedInstitutionDashboard *dashboard = openDashboard();
        QVERIFY(dashboard);
        // Replacing the page can destroy these objects while a guide is still pending. The
        // QPointers let the later checks ask about them without touching deleted memory.
        QPointer<QWidget> window = dashboard->window();
        QPointer<YarlaAssistantWidget> assistant = dashboard->assistant();
        // The rewards guide is a dialog; a tour starts with its first coach mark.
        const auto guideShown = [window, tour]() -> QWidget * {
            if (!window)
                return nullptr;
            return tour ? static_cast<QWidget *>(coachmark(window)) : rewardsGuide(window);
        };
        YarlaHelpPopup *popup = openPopup(dashboard);
        QVERIFY(popup);
        QTest::mouseClick(actionButton(popup, card), Qt::LeftButton);
        // Checked with no wait: the press only starts the delay, and nothing may be open yet.
        QVERIFY(!guideShown());
        if (closeFirst) {
            m_fixture->navigator().replaceAll(new QWidget);
            // The delay ran out (or the page went with it) without opening anything.
            QTRY_VERIFY(!assistant || !assistant->guideRunning());
            // Absence checked at once would prove little, so a late guide gets another 300 ms to
            // show itself.
            QTest::qWait(300);
            QVERIFY(!guideShown());
            return;
        }
        QTRY_VERIFY(guideShown());
        QVERIFY(assistant->guideRunning());
        // Nothing opens over a running guide.
        QTest::mouseClick(assistant->helpButton(), Qt::LeftButton);
        QVERIFY(!assistant->popup());
        QCOMPARE(window->findChildren<YarlaPopupDialog *>().size(), 0);
        if (tour) {
            // The button is found by its text, and the loop stops after the click because ending
            // the tour may take the overlay and its buttons with it.
            for (QPushButton *exit : coachmark(window)->findChildren<QPushButton *>()) {
                if (exit->text() == QLatin1String("Exit")) {
                    QTest::mouseClick(exit, Qt::LeftButton);
                    break;
                }
            }
        } else {
            rewardsGuide(window)->reject();
        }
        // Leaving by Exit or by rejecting the dialog must both clear the running state; while it
        // is set, the help button opens nothing, as checked above.
        QTRY_VERIFY(!assistant->guideRunning());
    }

    void shortWindowShowsTheShortHeader()
    {
        AcceptedInstitutionDashboard *dashboard = openDashboard();
        QVERIFY(dashboard);
        // Resized before the popup opens. A window 470 pixels high is enough to make it choose the
        // short form, with a 44-pixel avatar and no area line.
        dashboard->window()->resize(900, 470);
        YarlaHelpPopup *popup = openPopup(dashboard);
        QVERIFY(popup);
        QTRY_VERIFY(popup->isShort());
        QCOMPARE(popupText(popup, "yarla-popup-title"), QStringLiteral("Ask Zode"));
        QCOMPARE(popup->findChild<YarlaAvatar *>()->avatarSize(), 44);
        QVERIFY(popupText(popup, "yarla-popup-area").isEmpty());
        closePopup(popup);
    }
};

KESTROVA_WIDGET_TEST_MAIN(DashboardAssistantTest)
#include "dashboard_assistant_test.moc"
