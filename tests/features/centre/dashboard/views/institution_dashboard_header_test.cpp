/*
 * Opens the accepted dashboard on a fake backend, works its header, centre badge and settings
 * sheet by mouse and key, and reads the outcome from widgets, navigator, preferences and recorded
 * requests. openSettings needs the dashboard from openDashboard, which scrolls the badge into view
 * before its settings action is pressed. Options such as the dialogs take effect only if they are
 * set between init and openDashboard. The language case for the header builds that widget alone,
 * without a dashboard.
 */
#include "await_task.h"
#include "copy_table_english.h"
#include "fake_institution_dashboard_dialogs.h"
#include "institution_dashboard_fixture.h"
#include "test_environment.h"

#include "features/arcade/hub/arcade_leaderboard_screen.h"
#include "backend/auth/token_store.h"
#include "core/error_zone.h"
#include "core/kestrova_application.h"
#include "platform/routing/navigator.h"
#include "features/centre/dashboard/services/institution_dashboard_facade.h"
#include "features/centre/dashboard/views/big_franchise_avatar.h"
#include "features/centre/dashboard/views/dashboard_action_icon.h"
#include "features/centre/dashboard/views/dashboard_settings_sheet.h"
#include "features/centre/dashboard/views/institution_dashboard_header.h"
#include "features/rewards/ledger/rewards/arcade_cloud_service.h"
#include "features/help/legal/legal_policies_screen.h"
#include "kit/shared/dashboard/dashboard_view_mode_controller.h"
#include "kit/shared/dashboard/dashboard_view_scope.h"
#include "features/arcade/hub/revez/zoralune_rewards_guide.h"
#include "platform/preferences.h"
#include "screens/desktop_updates_screen.h"
#include "screens/institution_dashboard/accepted_institution_dashboard.h"
#include "screens/institution_dashboard/institution_dashboard_state.h"
#include "kit/ui/kestrova_language_scope.h"
#include "kit/ui/overlay_sheet.h"
#include "kit/ui/reduced_motion.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVariantAnimation>

#include <memory>
#include <stdexcept>

namespace {
const QString kGatewayLogout = QStringLiteral("/v1/auth/logout");

// A user scrolls the sheet to an entry before pressing it.
void pressInSheet(DashboardSettingsSheet *sheet, QWidget *target)
{
    sheet->scrollArea()->ensureWidgetVisible(target);
    QTest::mouseClick(target, Qt::LeftButton);
}

// Looks through the visible top-level windows, so a dialog that is closed but not yet deleted does
// not count as open. Gives null when none has the name, or when the widget with that name is not a
// QDialog.
QDialog *openDialogNamed(const QString &name)
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == name && widget->isVisible())
            return qobject_cast<QDialog *>(widget);
    }
    return nullptr;
}

// The object name differs from the title the user sees, which is "Centre badge".
QDialog *openCentreBadgeDialog()
{
    return openDialogNamed(QStringLiteral("EditFranchiseDialog"));
}
} // namespace

class InstitutionDashboardHeaderTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<InstitutionDashboardFixture> m_fixture;

    // Valid only between init and cleanup, since m_fixture is empty outside them.
    InstitutionDashboardFixture &fixture() { return *m_fixture; }

    // Can return null, so cases check the result before they use it. The badge is scrolled into
    // view because the clicks that follow are aimed at it and its actions.
    AcceptedInstitutionDashboard *openDashboard()
    {
        AcceptedInstitutionDashboard *dashboard = fixture().open();
        if (dashboard)
            dashboard->scrollArea()->ensureWidgetVisible(dashboard->centreBadge());
        return dashboard;
    }

    // Presses the settings action and returns the sheet inside the overlay. Gives null unless
    // exactly one overlay is open, or when its content is another kind of widget, so a second
    // sheet left open by mistake fails the case.
    DashboardSettingsSheet *openSettings(AcceptedInstitutionDashboard *dashboard)
    {
        QTest::mouseClick(dashboard->centreBadge()->settingsAction(), Qt::LeftButton);
        const QList<OverlaySheet *> open = OverlaySheet::openOver(dashboard);
        if (open.size() != 1)
            return nullptr;
        return qobject_cast<DashboardSettingsSheet *>(open.first()->content());
    }

private Q_SLOTS:
    void init()
    {
        // A sign-out of an earlier case leaves its marks in the preferences.
        Preferences::instance().clear();
        m_fixture = std::make_unique<InstitutionDashboardFixture>();
        // Sets all three periods to an hour before the dashboard is opened, so no periodic work
        // sends requests or changes state during a case.
        for (auto *period : {&fixture().options().clockPeriod, &fixture().options().outboxPeriod,
                             &fixture().options().activityPeriod})
            *period = std::chrono::hours(1);
    }

    void cleanup()
    {
        // Takes back the forced motion setting, which would otherwise carry over into the next
        // case.
        ReducedMotion::setForTesting(std::nullopt);
        ErrorZone::resetHandler();
        m_fixture.reset();
    }

    // The expected corners lie on a circle of radius 116 around (115, 77), with y growing
    // downwards. At 90 degrees that gives 77 + 116 = 193. At 120 degrees left is 115 - 58 = 57 and
    // top is 77 + 116 * 0.8660254 = 177.45889, and 60 degrees mirrors it to 173.
    void orbitActionsSitOnTheArc_data()
    {
        QTest::addColumn<double>("angle");
        QTest::addColumn<QString>("action");
        QTest::addColumn<double>("left");
        QTest::addColumn<double>("top");
        QTest::newRow("Notifications, below left") << 120.0 << "orbitNotifications" << 57.0 << 177.45889;
        QTest::newRow("Settings, straight below") << 90.0 << "orbitSettings" << 115.0 << 193.0;
        QTest::newRow("Edit Centre, below right") << 60.0 << "orbitEditCentre" << 173.0 << 177.45889;
    }

    void orbitActionsSitOnTheArc()
    {
        QFETCH(double, angle);
        QFETCH(QString, action);
        QFETCH(double, left);
        QFETCH(double, top);
        const QPointF at = BigFranchiseAvatar::avatarOrbitPosition(angle);
        // The rows carry five decimals, so the computed position is compared within a tolerance
        // and not exactly.
        QVERIFY2(std::abs(at.x() - left) < 1e-4 && std::abs(at.y() - top) < 1e-4,
                 qPrintable(QStringLiteral("%1, %2").arg(at.x()).arg(at.y())));

        AcceptedInstitutionDashboard *dashboard = openDashboard();
        QVERIFY(dashboard);
        auto *orbit = dashboard->centreBadge()->findChild<AvatarOrbitAction *>(action);
        QVERIFY(orbit);
        // The widget sits on whole pixels: a top of 177.45889 becomes 177. The position is the
        // corner of the 50 by 50 button, not its middle.
        QCOMPARE(orbit->pos(), at.toPoint());
        QCOMPARE(orbit->size(), QSize(50, 50));
        QCOMPARE(orbit->toolTip(), orbit->text());
    }

    void tabPressSwitchesAtOnceAndAnimatesTheLook_data()
    {
        QTest::addColumn<bool>("reducedMotion");
        QTest::newRow("animated") << false;
        QTest::newRow("reduced motion") << true;
    }

    // Separates the switch itself from how it looks: tab index, page body and selected flags are
    // checked right after the press in both rows, while only the progress of the highlight depends
    // on the motion setting.
    void tabPressSwitchesAtOnceAndAnimatesTheLook()
    {
        QFETCH(bool, reducedMotion);
        // Set before the dashboard is opened, so the buttons are built and pressed under the same
        // setting.
        ReducedMotion::setForTesting(reducedMotion);
        AcceptedInstitutionDashboard *dashboard = openDashboard();
        QVERIFY(dashboard);
        const QList<DashboardActionIcon *> tabs = dashboard->header()->tabButtons();
        QStringList labels;
        for (DashboardActionIcon *tab : tabs)
            labels.append(tab->text());
        // The order counts, since the index of a button is also the index of its tab and body: 2
        // is Catch up.
        QCOMPARE(labels, QStringList({"Roster", "Students", "Catch up", "Report Card", "Upload Stories"}));

        QTest::mouseClick(tabs.at(2), Qt::LeftButton);
        QCOMPARE(dashboard->state()->selectedTab(), 2);
        QCOMPARE(dashboard->tabBodies()->currentIndex(), 2);
        QVERIFY(tabs.at(2)->isSelected());
        QVERIFY(tabs.at(2)->labelWidget()->font().bold());
        QVERIFY(!tabs.at(0)->isSelected());
        if (reducedMotion) {
            // Without motion both buttons must already be at their end values, with no animation
            // left running.
            QCOMPARE(tabs.at(2)->selectionProgress(), 1.0);
            QCOMPARE(tabs.at(0)->selectionProgress(), 0.0);
            QCOMPARE(tabs.at(2)->selectionAnimation()->state(), QAbstractAnimation::Stopped);
        } else {
            QCOMPARE(tabs.at(2)->selectionAnimation()->state(), QAbstractAnimation::Running);
            QCOMPARE(tabs.at(2)->selectionAnimation()->duration(), 200);
            // Read straight after the press, while the 200 ms animation is under way; the end
            // values are then waited for.
            QVERIFY(tabs.at(2)->selectionProgress() < 1.0);
            // The old tab fades out as the new one fades in, so both ends are awaited.
            QTRY_COMPARE(tabs.at(2)->selectionProgress(), 1.0);
            QTRY_COMPARE(tabs.at(0)->selectionProgress(), 0.0);
        }
    }

    // Goes from none to two and back to none, so the dot is seen to disappear as well as to
    // appear.
    void notificationDotFollowsTheCount()
    {
        AcceptedInstitutionDashboard *dashboard = openDashboard();
        QVERIFY(dashboard);
        AvatarOrbitAction *notifications = dashboard->centreBadge()->notificationsAction();
        QVERIFY(!notifications->showsDot());
        dashboard->state()->setNewCentreNotificationCount(2);
        QVERIFY(notifications->showsDot());
        dashboard->state()->setNewCentreNotificationCount(0);
        QVERIFY(!notifications->showsDot());
        // The count belongs to the notifications action alone; the settings action beside it gets
        // no dot.
        QVERIFY(!dashboard->centreBadge()->settingsAction()->showsDot());
    }

    void badgeAndEditCentreOpenTheCentreBadge()
    {
        auto fake = std::make_shared<FakeInstitutionDashboardDialogs>();
        // The dialogs have to be replaced before the dashboard opens; after that the counter in
        // the fake shows each request for the badge.
        fixture().options().dialogs = fake;
        AcceptedInstitutionDashboard *dashboard = openDashboard();
        QVERIFY(dashboard);
        BigFranchiseAvatar *badge = dashboard->centreBadge();
        // Aimed at the middle of the circle, because a click without a position goes to the middle
        // of the whole widget, which also has room for the orbit actions.
        QTest::mouseClick(badge, Qt::LeftButton, {}, badge->badgeCircle().center());
        QCOMPARE(fake->centreBadgeShown, 1);
        QTest::mouseClick(badge->editCentreAction(), Qt::LeftButton);
        QCOMPARE(fake->centreBadgeShown, 2);
        // The other actions are not the badge.
        QTest::mouseClick(badge->notificationsAction(), Qt::LeftButton);
        QCOMPARE(fake->centreBadgeShown, 2);
        // None of the three presses may open a sheet over the page either.
        QVERIFY(OverlaySheet::openOver(dashboard).isEmpty());
    }

    void centreBadgeDialogClosesByCloseAndByTheDimmedArea()
    {
        AcceptedInstitutionDashboard *dashboard = openDashboard();
        QVERIFY(dashboard);
        const QString title = dashboard->header()->titleLabel()->text();
        // Both ways of closing run on the same dashboard, so the second round also shows that the
        // dialog can be opened again after the first.
        for (const bool outside : {false, true}) {
            QTest::mouseClick(dashboard->centreBadge()->editCentreAction(), Qt::LeftButton);
            QTRY_VERIFY(openCentreBadgeDialog());
            QDialog *dialog = openCentreBadgeDialog();
            // Becomes null when the dialog is deleted, so the wait below checks that it is
            // destroyed and not merely hidden.
            QPointer<QDialog> held(dialog);
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Centre badge"));
            auto *card = dialog->findChild<QWidget *>(QStringLiteral("centreBadgeCard"));
            QVERIFY(card);
            QCOMPARE(dialog->findChild<QWidget *>(QStringLiteral("centreBadgePicture"))->size(), QSize(200, 200));
            // A click on the card itself keeps it open.
            QTest::mouseClick(dialog, Qt::LeftButton, {}, card->geometry().topLeft() + QPoint(4, 4));
            // The point was 4 pixels inside the corner of the card, so the dimmed area must not
            // count it as outside.
            QVERIFY(dialog->isVisible());
            if (outside)
                QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(3, 3));
            else
                QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("centreBadgeClose")), Qt::LeftButton);
            QTRY_VERIFY(!held);
        }
        // Looking at the badge changes nothing: the title is the same and no page was pushed.
        QCOMPARE(dashboard->header()->titleLabel()->text(), title);
        QCOMPARE(fixture().navigator().depth(), 1);
    }

    void confirmAnswersYesOnlyForItsOkButton_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("answer");
        QTest::newRow("ok") << "ok" << true;
        QTest::newRow("cancel") << "cancel" << false;
        QTest::newRow("escape") << "escape" << false;
    }

    // Runs the real confirm dialog as a task in the background and answers it from outside. The
    // task writes its answer into a shared optional, which stays empty until the dialog is closed.
    void confirmAnswersYesOnlyForItsOkButton()
    {
        QFETCH(QString, how);
        QFETCH(bool, answer);
        AcceptedInstitutionDashboard *dashboard = openDashboard();
        QVERIFY(dashboard);
        auto dialogs = std::make_shared<WidgetInstitutionDashboardDialogs>(dashboard);
        // The outer pointer is shared with the task, and the optional inside tells "no answer yet"
        // from the answer false.
        auto result = std::make_shared<std::optional<bool>>();
        // The dialogs and the result go in as parameters, which are copied into the coroutine
        // frame. Captures would live in the temporary lambda and be gone once this statement ends,
        // while the task is still waiting.
        ErrorZone::launch(
            [](std::shared_ptr<WidgetInstitutionDashboardDialogs> held,
               std::shared_ptr<std::optional<bool>> out) -> QCoro::Task<> {
                *out = co_await held->confirm(QStringLiteral("Remove <b>learner</b>?"), QStringLiteral("It cannot be undone."),
                                              QStringLiteral("Keep"), QStringLiteral("Remove"));
            }(dialogs, result));
        QTRY_VERIFY(openDialogNamed(QStringLiteral("dashboardConfirm")));
        auto *box = qobject_cast<QMessageBox *>(openDialogNamed(QStringLiteral("dashboardConfirm")));
        QVERIFY(box);
        QCOMPARE(box->windowModality(), Qt::WindowModal);
        QCOMPARE(box->text(), QStringLiteral("It cannot be undone."));
        // With plain text Qt shows tags in the message as they are; its default would guess and
        // might draw them as formatting.
        QCOMPARE(box->textFormat(), Qt::PlainText);
        QStringList labels;
        for (QAbstractButton *button : box->buttons())
            labels.append(button->text());
        // The order of buttons in a message box differs between platforms, so the labels are
        // sorted before they are compared.
        labels.sort();
        QCOMPARE(labels, QStringList({"Keep", "Remove"}));
        if (how == QLatin1String("escape")) {
            QTest::keyClick(box, Qt::Key_Escape);
        } else {
            for (QAbstractButton *button : box->buttons()) {
                // The ok row presses Remove and the cancel row presses Keep: the buttons carry the
                // labels passed to confirm.
                if (button->text() == (how == QLatin1String("ok") ? QLatin1String("Remove") : QLatin1String("Keep")))
                    QTest::mouseClick(button, Qt::LeftButton);
            }
        }
        QTRY_VERIFY(result->has_value());
        // The first star opens the shared pointer and the second the optional, which the wait
        // above has shown to hold a value.
        QCOMPARE(**result, answer);
    }

    // Follows one choice through all that depends on it: the shared view mode, the open sheet, the
    // page behind it and the saved preference. The drag of the sheet is checked first, on the same
    // overlay.
    void classicRedrawsSheetAndPageAtOnceAndSavesOnce()
    {
        AcceptedInstitutionDashboard *dashboard = openDashboard();
        QVERIFY(dashboard);
        DashboardViewModeController &viewMode = dashboardViewModeProvider();
        // The stored mode is loaded asynchronously, so the starting value means something only
        // after this.
        QTRY_VERIFY(viewMode.isLoaded());
        QCOMPARE(viewMode.state(), DashboardViewMode::colourful);
        DashboardSettingsSheet *sheet = openSettings(dashboard);
        QVERIFY(sheet);
        OverlaySheet *overlay = OverlaySheet::openOver(dashboard).first();
        QCOMPARE(overlay->title(), QStringLiteral("Settings"));
        QCOMPARE(overlay->heightFraction(), 0.34);
        QVERIFY(overlay->dragHandle());
        // Dragging the handle: up past the upper limit, then down to 30 % of the window.
        QWidget *handle = overlay->dragHandle();
        QTest::mousePress(handle, Qt::LeftButton, {}, handle->rect().center());
        // A fifth from the top asks for a sheet of 0.8 of the height, which is cut to the upper
        // limit of 0.48.
        QTest::mouseMove(handle, handle->mapFrom(overlay, QPoint(overlay->width() / 2, overlay->height() / 5)));
        QCOMPARE(overlay->heightFraction(), 0.48);
        QTest::mouseMove(handle, handle->mapFrom(overlay, QPoint(overlay->width() / 2, overlay->height() * 7 / 10)));
        // The pointer moves in whole pixels, so the fraction can be slightly off 0.3.
        QVERIFY(std::abs(overlay->heightFraction() - 0.3) < 0.01);
        QTest::mouseRelease(handle, Qt::LeftButton, {}, handle->rect().center());
        // Adding 0.5 before the cut to int rounds to the nearest pixel, as the panel does.
        QCOMPARE(overlay->panel()->height(), int(overlay->height() * overlay->heightFraction() + 0.5));
        // 0.1 is below the lower limit, so the sheet stops at 0.24 and does not shrink away.
        overlay->dragToHeightFraction(0.1);
        QCOMPARE(overlay->heightFraction(), 0.24);
        QVERIFY(sheet->colourfulSegment()->isChecked());
        QVERIFY(!sheet->classicSegment()->isChecked());

        pressInSheet(sheet, sheet->classicSegment());
        QCOMPARE(viewMode.state(), DashboardViewMode::classic);
        QCOMPARE(sheet->drawnMode(), DashboardViewMode::classic);
        QVERIFY(sheet->classicSegment()->isChecked());
        QVERIFY(!sheet->colourfulSegment()->isChecked());
        // The page has to change while the sheet is still open, not when it closes.
        QCOMPARE(dashboard->viewScope()->mode(), DashboardViewMode::classic);
        QVERIFY(dashboard->classicBackground()->isVisible());
        QCOMPARE(Preferences::instance().getString(DashboardViewModeController::kPreferenceKey),
                 std::optional<QString>(QStringLiteral("classic")));
        // Choosing a mode leaves the sheet open, unlike the entries that lead to a page.
        QCOMPARE(OverlaySheet::openOver(dashboard).size(), 1);

        // Choosing the selected one again writes nothing.
        Preferences::instance().setString(DashboardViewModeController::kPreferenceKey, QStringLiteral("untouched"));
        pressInSheet(sheet, sheet->classicSegment());
        // Lets queued work run first, so a save made a moment later would also overwrite the
        // marker and be noticed.
        QCoreApplication::processEvents();
        QVERIFY(sheet->classicSegment()->isChecked());
        QCOMPARE(Preferences::instance().getString(DashboardViewModeController::kPreferenceKey),
                 std::optional<QString>(QStringLiteral("untouched")));
    }

    void settingsEntriesCloseTheSheetThenOpenTheirPage_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("page");
        QTest::newRow("about and updates") << "settingsAboutUpdates" << "About & updates" << "DesktopUpdatesScreen";
        QTest::newRow("legal and policies") << "settingsLegal" << "Legal & Policies" << "LegalPoliciesScreen";
    }

    // Checks that the sheet is already gone when the new page is on top, so that coming back does
    // not land on an open sheet.
    void settingsEntriesCloseTheSheetThenOpenTheirPage()
    {
        QFETCH(QString, entry);
        QFETCH(QString, label);
        QFETCH(QString, page);
        AcceptedInstitutionDashboard *dashboard = openDashboard();
        QVERIFY(dashboard);
        DashboardSettingsSheet *sheet = openSettings(dashboard);
        QVERIFY(sheet);
        auto *button = sheet->findChild<QPushButton *>(entry);
        // A button text doubles "&" so that it is drawn and not taken as a shortcut mark; the pair
        // is folded back before the comparison with the visible label.
        QCOMPARE(button->text().replace(QStringLiteral("&&"), QStringLiteral("&")), label);
        pressInSheet(sheet, button);
        QVERIFY(OverlaySheet::openOver(dashboard).isEmpty());
        // The dashboard stays below the new page, which makes two.
        QCOMPARE(fixture().navigator().depth(), 2);
        QCOMPARE(fixture().navigator().topPage()->objectName(), page);
    }

    // The two buttons lead to different places: the guide is a dialog over the page and leaves the
    // navigator at depth 1, while the leaderboard is a page of its own and raises it to 2.
    void headerButtonsOpenTheGuideAndTheCentreLeaderboard()
    {
        AcceptedInstitutionDashboard *dashboard = openDashboard();
        QVERIFY(dashboard);
        // Shown with a single "&": a doubled one is how a button shows it.
        QCOMPARE(dashboard->header()->rewardsGuideButton()->text(), QStringLiteral("XP && Revez guide"));
        QCOMPARE(dashboard->header()->leaderboardButton()->text(), QStringLiteral("Centre leaderboard"));
        QTest::mouseClick(dashboard->header()->rewardsGuideButton(), Qt::LeftButton);
        QTRY_VERIFY(openDialogNamed(QStringLiteral("rewardsGuideDialog")));
        QPointer<QDialog> guide(openDialogNamed(QStringLiteral("rewardsGuideDialog")));
        // The same guide widget must be told that it is shown to a centre.
        QVERIFY(guide->findChild<ZoraluneRewardsGuide *>()->forCentre());
        guide->reject();
        // Waits for the dialog to be deleted, so that it does not cover the button pressed next.
        QTRY_VERIFY(!guide);
        QCOMPARE(fixture().navigator().depth(), 1);

        QTest::mouseClick(dashboard->header()->leaderboardButton(), Qt::LeftButton);
        QCOMPARE(fixture().navigator().depth(), 2);
        auto *board = qobject_cast<ArcadeLeaderboardScreen *>(fixture().navigator().topPage());
        QVERIFY(board);
        // The leaderboard screen has to be opened in its centre mode, which is what sets this
        // entry apart.
        QVERIFY(board->controller().settings().centreMode);
        QCOMPARE(board->controller().settings().learnerKey, QString());
    }

    // Under an Afrikaans page the greeting, the guide and leaderboard buttons and the tabs read
    // Afrikaans, the centre's name kept as it is; back in English they read English again.
    void theHeaderSpeaksItsPagesLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("guide");
        QTest::addColumn<QString>("leaderboard");
        QTest::addColumn<QString>("firstTab");
        QTest::newRow("Afrikaans") << "af" << "Welkom, Hill-sentrum" << "XP- en Revez-gids" << "Sentrumranglys" << "Rooster";
        QTest::newRow("English") << "en" << "Welcome, Hill Centre" << "XP && Revez guide" << "Centre leaderboard" << "Roster";
    }

    // Builds the header inside a language scope of its own. It starts in the other language, so
    // the expected texts can appear only if the header reads them again when the language changes.
    void theHeaderSpeaksItsPagesLanguage()
    {
        QFETCH(QString, language);
        QTemporaryDir folder;
        // The language is kept in a file in a temporary folder, apart from the shared preferences.
        // The folder is declared first, so it is removed after the preferences object is gone.
        Preferences preferences(folder.filePath(QStringLiteral("language.ini")));
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        KestrovaLanguageScope scope(page, nullptr, &preferences);
        // The other language first: the texts are read again on the change.
        KestrovaLanguageScope::select(page, language == QLatin1String("af") ? QStringLiteral("en") : QStringLiteral("af"));
        // The lambda is called on the spot, so a single field can be set while the rest keep their
        // defaults.
        auto *header = new InstitutionDashboardHeader([] {
            InstitutionDashboardHeader::Fields fields;
            fields.centreName = QStringLiteral("Ridge");
            return fields;
        }());
        column->addWidget(header);
        scope.show();
        // Renamed while the other language is still selected, so the title must later combine the
        // new name with the new language: "Hill" becomes "Hill-sentrum" or "Hill Centre".
        header->setCentreName(QStringLiteral("Hill"));
        KestrovaLanguageScope::select(page, language);
        // QTEST takes the expected value from the named column of the current row.
        QTEST(header->titleLabel()->text(), "title");
        QTEST(header->rewardsGuideButton()->text(), "guide");
        QTEST(header->leaderboardButton()->text(), "leaderboard");
        QTEST(header->tabButtons().first()->text(), "firstTab");
        if (language == QLatin1String("af")) {
            QStringList shown{header->titleLabel()->text()};
            for (const QAbstractButton *button : header->findChildren<QAbstractButton *>())
                shown << button->text();
            // Gathers the title and all button texts and expects none of them to be found among
            // the English copy, which also covers buttons without a column of their own.
            QCOMPARE(englishCopyTexts(shown), QStringList());
        }
    }

    // The settings sheet and its title read the dashboard's language, English again after a change back.
    void theSettingsSheetSpeaksItsPagesLanguage()
    {
        AcceptedInstitutionDashboard *dashboard = openDashboard();
        QVERIFY(dashboard);
        QTemporaryDir folder;
        Preferences preferences(folder.filePath(QStringLiteral("language.ini")));
        // The scope takes the navigator as its child and would delete it together with itself. The
        // guard below is declared later and so runs earlier, handing the navigator back before
        // that can happen.
        KestrovaLanguageScope scope(&fixture().navigator(), nullptr, &preferences);
        // The navigator is the fixture's own.
        const auto release = qScopeGuard([this] { fixture().navigator().setParent(nullptr); });
        scope.resize(1280, 900);
        scope.show();
        KestrovaLanguageScope::select(&scope, QStringLiteral("af"));
        DashboardSettingsSheet *sheet = openSettings(dashboard);
        QVERIFY(sheet);
        OverlaySheet *overlay = OverlaySheet::openOver(dashboard).first();
        // The title belongs to the overlay and not to the sheet inside it, so it has to change
        // language on its own.
        auto *title = overlay->findChild<QLabel *>(QStringLiteral("overlay-sheet-title"));
        QVERIFY(title);
        // Collects the texts anew at each call, so the same lambda serves both languages.
        const auto shown = [overlay] {
            QStringList texts;
            for (const QLabel *label : overlay->findChildren<QLabel *>())
                texts << label->text();
            for (const QAbstractButton *button : overlay->findChildren<QAbstractButton *>())
                texts << button->text();
            return texts;
        };
        // Waits for the first text to change; the ones after it are then compared directly.
        QTRY_COMPARE(sheet->logOutButton()->text(), QStringLiteral("Meld af"));
        QCOMPARE(title->text(), QStringLiteral("Instellings"));
        QCOMPARE(sheet->aboutButton()->text(), QStringLiteral("Oor en opdaterings"));
        QCOMPARE(sheet->classicSegment()->text(), QStringLiteral("Klassiek"));
        // Catches English left in any label or button of the overlay, including those not named
        // above.
        QCOMPARE(englishCopyTexts(shown()), QStringList());
        // Tool tips and accessible names are both checked across the two languages, since a new
        // language has to reach each of them.
        QCOMPARE(dashboard->centreBadge()->settingsAction()->toolTip(), QStringLiteral("Instellings"));
        QCOMPARE(dashboard->centreBadge()->notificationsAction()->toolTip(), QStringLiteral("Kennisgewings"));
        QCOMPARE(dashboard->centreBadge()->editCentreAction()->accessibleName(), QStringLiteral("Wysig sentrum"));

        // The way back matters too: the sheet is still open and must replace the texts it has just
        // set.
        KestrovaLanguageScope::select(&scope, QStringLiteral("en"));
        QTRY_COMPARE(sheet->logOutButton()->text(), QStringLiteral("Log out"));
        QCOMPARE(dashboard->centreBadge()->settingsAction()->accessibleName(), QStringLiteral("Settings"));
        QCOMPARE(dashboard->centreBadge()->notificationsAction()->accessibleName(), QStringLiteral("Notifications"));
        QCOMPARE(dashboard->centreBadge()->editCentreAction()->toolTip(), QStringLiteral("Edit Centre"));
        QCOMPARE(title->text(), QStringLiteral("Settings"));
        QCOMPARE(sheet->aboutButton()->text(), QStringLiteral("About && updates"));
        QCOMPARE(sheet->legalButton()->text(), QStringLiteral("Legal && Policies"));
        QCOMPARE(sheet->colourfulSegment()->text(), QStringLiteral("Colourful"));
        QVERIFY(shown().contains(QStringLiteral("Dashboard view")));
    }

    void logOutSignsOutAndOpensSignIn()
    {
        // Read before the sign-out, because the stored token is erased by it and the request
        // header is compared with it afterwards.
        const std::optional<QString> nodeToken = awaitTask(fixture().secure().read(TokenStore::kNodeTokenKey));
        QVERIFY(nodeToken && !nodeToken->isEmpty());
        fixture().backend().overrideRoute("POST", kGatewayLogout, FakeReply::empty(204));
        AcceptedInstitutionDashboard *dashboard = openDashboard();
        QVERIFY(dashboard);
        // State and timer may be deleted along with the page, so guarded pointers are used to look
        // at them later.
        QPointer<InstitutionDashboardState> state(dashboard->state());
        QPointer<QTimer> clock(state->clockTimer());
        QVERIFY(clock->isActive());

        DashboardSettingsSheet *sheet = openSettings(dashboard);
        QVERIFY(sheet);
        pressInSheet(sheet, sheet->logOutButton());
        QVERIFY(OverlaySheet::openOver(dashboard).isEmpty());
        // Sign-in takes the place of the dashboard and is not put on top of it: the depth stays 1,
        // so there is no page to go back to.
        QTRY_COMPARE(fixture().navigator().topSettings().name, QStringLiteral("/apiLogin"));
        QCOMPARE(fixture().navigator().depth(), 1);

        QCOMPARE(fixture().backend().requestCount("POST", kGatewayLogout), 1);
        // The dashboard's own loads may answer after the sign-out: look at the sign-out itself.
        QByteArray authorization;
        for (const FakeRequest &request : fixture().backend().requests()) {
            if (request.method == "POST" && request.path == kGatewayLogout)
                authorization = request.header("Authorization");
        }
        // The request must carry the token held before the sign-out, so it has to be sent while
        // the token is still known.
        QCOMPARE(authorization, ("Bearer " + *nodeToken).toUtf8());
        // An empty optional means that the entry is gone from the store, not that it holds empty
        // text.
        QCOMPARE(awaitTask(fixture().secure().read(TokenStore::kNodeTokenKey)), std::optional<QString>());
        // Either outcome will do: the state is deleted already, or it still exists but is
        // disposed. The timer below is treated in the same way.
        QVERIFY(!state || state->isDisposed());
        QVERIFY(!clock || !clock->isActive());
    }

    void secondLogOutWhileOneRunsSendsNothingMore()
    {
        FakeReply slow = FakeReply::empty(204);
        // Keeps the first sign-out open for 400 ms, which leaves time to open the sheet and press
        // the button again.
        slow.delay = std::chrono::milliseconds(400);
        fixture().backend().overrideRoute("POST", kGatewayLogout, slow);
        AcceptedInstitutionDashboard *dashboard = openDashboard();
        QVERIFY(dashboard);
        QPointer<InstitutionDashboardState> state(dashboard->state());
        {
            DashboardSettingsSheet *settings = openSettings(dashboard);
            QVERIFY(settings);
            pressInSheet(settings, settings->logOutButton());
        }
        // Waits until the first request has reached the backend, so that the second press surely
        // falls within a running sign-out.
        QTRY_COMPARE(fixture().backend().requestCount("POST", kGatewayLogout), 1);
        QVERIFY(state->signingOut());

        DashboardSettingsSheet *again = openSettings(dashboard);
        QVERIFY(again);
        pressInSheet(again, again->logOutButton());
        QTRY_COMPARE(fixture().navigator().topSettings().name, QStringLiteral("/apiLogin"));
        // Counted after sign-in is shown, when a second request would have been sent already.
        QCOMPARE(fixture().backend().requestCount("POST", kGatewayLogout), 1);
    }

    // An error in the clean-up must not leave the dashboard stuck: it goes to the error handler,
    // the signing-out flag is taken back, the page stays, and a second press starts the whole path
    // again.
    void failedCleanupReachesTheHandlerAndLogOutRunsAgain()
    {
        // Held by a shared pointer and captured by value, because the handler stays set until
        // cleanup, after the locals of this case are gone.
        auto handled = std::make_shared<QStringList>();
        ErrorZone::setHandler([handled](std::exception_ptr error) { handled->append(describeError(error)); });
        AcceptedInstitutionDashboard *dashboard = openDashboard();
        QVERIFY(dashboard);
        InstitutionDashboardState *state = dashboard->state();
        auto runs = std::make_shared<int>(0);
        state->facade().setSessionCleanup([runs]() -> QCoro::Task<> {
            ++*runs;
            throw std::runtime_error("clean-up failed");
            // Not reached, but its presence makes the lambda a coroutine. The error is then kept
            // in the task and thrown where it is awaited, and not at the call itself.
            co_return;
        });

        {
            DashboardSettingsSheet *settings = openSettings(dashboard);
            QVERIFY(settings);
            pressInSheet(settings, settings->logOutButton());
        }
        QTRY_COMPARE(handled->size(), 1);
        QVERIFY(handled->first().contains(QStringLiteral("clean-up failed")));
        // If the flag stayed set, the second press would be ignored like one made during a running
        // sign-out.
        QVERIFY(!state->signingOut());
        QCOMPARE(fixture().navigator().topPage()->findChild<AcceptedInstitutionDashboard *>(), dashboard);

        {
            DashboardSettingsSheet *settings = openSettings(dashboard);
            QVERIFY(settings);
            pressInSheet(settings, settings->logOutButton());
        }
        QTRY_COMPARE(handled->size(), 2);
        // Two runs and two handled errors show that the second press went through the clean-up
        // again.
        QCOMPARE(*runs, 2);
        QCOMPARE(fixture().navigator().depth(), 1);
    }
};

KESTROVA_WIDGET_TEST_MAIN(InstitutionDashboardHeaderTest)
#include "institution_dashboard_header_test.moc"
