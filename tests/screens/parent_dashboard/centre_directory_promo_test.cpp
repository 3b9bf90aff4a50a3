/*
 * Tests a learning centre's promo, first alone and then inside the directory of learning
 * providers. For the tests of the promo alone, showPromo() pushes it on a visible navigator, while
 * config overrides and a replaced link opener decide what it shows and how its website button
 * ends. The directory test signs in a family session against a fake backend, loads three tenants,
 * and checks where the promo stands, what the connect dialogs say and what changes in Afrikaans.
 * That test clears its own session state at the end; cleanup() handles only the link opener and
 * the shared navigator.
 */
#include "app_config_override.h"
#include "await_task.h"
#include "local/fake_backend.h"
#include "local/fake_family_service.h"
#include "family_sign_in.h"
#include "test_environment.h"

#include "core/error_zone.h"
#include "core/kestrova_application.h"
#include "features/family/public/parent_dashboard/parent_tenant_service.h"
#include "features/family/public/parent_dashboard/yarla_halvery_enrolment.h"
#include "platform/routing/navigator.h"
#include "platform/secure_storage.h"
#include "screens/parent_dashboard/parent_tenant_directory_screen.h"
#include "screens/parent_dashboard/yarla_halvery_promo.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"
#include "kit/ui/kestrova_language_scope.h"

#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <memory>

class CentreDirectoryPromoTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<Navigator> m_navigator;

    // Collects the non-empty label texts under a widget. Visibility is judged relative to the
    // window, so labels inside a hidden parent, such as the closed benefits, are left out.
    static QStringList texts(const QWidget *root)
    {
        QStringList result;
        for (const QLabel *label : root->findChildren<QLabel *>())
            if (label->isVisibleTo(root->window()) && !label->text().isEmpty())
                result << label->text();
        return result;
    }

    // A promo on its own page of a shown navigator.
    YarlaHalveryPromo *showPromo(std::function<void()> onEnrol = {})
    {
        // The route table is empty because the promo is pushed as a widget and not opened by name.
        m_navigator = std::make_unique<Navigator>(RouteTable{});
        // Wide enough for the two buttons to stand side by side; one test narrows the window to
        // 360 later.
        m_navigator->resize(700, 800);
        auto *promo = new YarlaHalveryPromo(std::move(onEnrol), QStringLiteral("Enrol with Yarla Halvery"));
        // push() returns a task that is not awaited here, so it is handed to ErrorZone to run.
        ErrorZone::launch(m_navigator->push(promo));
        m_navigator->show();
        return promo;
    }

private Q_SLOTS:
    void cleanup()
    {
        // The opener is kept outside the test object, and website() sets one that refers to its
        // local variables, so it must not outlast the test.
        setYarlaHalveryLinkOpener({});
        m_navigator.reset();
    }

    void promoShowsTheCentre()
    {
        // Set before the promo is built. The value is in mixed case and the expected label in
        // capitals, so the promo does the upper-casing.
        AppConfigOverride tagline([](AppConfig::Values &values) { values.centreTagline = QStringLiteral("Reading therapy"); });
        int enrolled = 0;
        YarlaHalveryPromo *promo = showPromo([&enrolled] { ++enrolled; });
        const QStringList shown = texts(promo);
        // The failure message is the text that was not found, since the loop alone would not tell
        // which one it was.
        for (const QString &text : {QStringLiteral("READING THERAPY"), QStringLiteral("Yarla Halvery"), QStringLiteral("Reading Centre"),
                                    QStringLiteral("A world of confident readers."), QStringLiteral("Enrol through app — coming soon")})
            QVERIFY2(shown.contains(text), qPrintable(text));
        QCOMPARE(promo->findChild<QLabel *>("promo-logo")->accessibleName(), QStringLiteral("Yarla Halvery Reading Centre logo"));
        QVERIFY(!promo->findChild<QLabel *>("promo-logo")->pixmap().isNull());
        // The benefits wait behind their heading.
        QVERIFY(!promo->benefits()->isVisible());
        QCOMPARE(promo->benefitsToggle()->text(), QStringLiteral("Why choose Yarla Halvery?"));
        QTest::mouseClick(promo->benefitsToggle(), Qt::LeftButton);
        QVERIFY(promo->benefits()->isVisible());
        QStringList titles;
        // The titles are read from the accessible names, so the check also fixes what a screen
        // reader is given, in this order.
        for (const Benefit *benefit : promo->benefits()->findChildren<Benefit *>())
            titles << benefit->accessibleName();
        QCOMPARE(titles, (QStringList{"Scientific Evaluation", "Personalised Programme", "Qualified Therapists", "Proven Results"}));
        // Label and click action are the two arguments that showPromo() passes to the promo.
        QCOMPARE(promo->enrolButton()->text(), QStringLiteral("Enrol with Yarla Halvery"));
        QTest::mouseClick(promo->enrolButton(), Qt::LeftButton);
        QCOMPARE(enrolled, 1);
        // Narrow: the two buttons stand one above the other.
        QVERIFY(!promo->buttonsWrapped());
        // The layout follows the new width through events, so the wrapped state is polled for and
        // not read at once.
        m_navigator->resize(360, 800);
        QVERIFY(detail::spinUntil([promo] { return promo->buttonsWrapped(); }, 5000));
    }

    // Each row sets the configured host, how the opener behaves, the links it should receive and
    // whether a message appears. In the last two rows the opener would succeed, so the message
    // there can only come from the host.
    void website_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("outcome"); // 1 opens, 0 refuses, -1 throws
        QTest::addColumn<QStringList>("opened");
        QTest::addColumn<bool>("snackBar");

        QTest::newRow("opens") << "www.example.org" << 1 << QStringList{"https://www.example.org/"} << false;
        QTest::newRow("refused") << "www.example.org" << 0 << QStringList{"https://www.example.org/"} << true;
        QTest::newRow("thrown") << "www.example.org" << -1 << QStringList{"https://www.example.org/"} << true;
        QTest::newRow("no site configured") << "" << 1 << QStringList{} << true;
        // A space and a slash cannot be part of a host name, so no link is opened.
        QTest::newRow("not a host") << "bad host/x" << 1 << QStringList{} << true;
    }

    void website()
    {
        QFETCH(QString, host);
        QFETCH(int, outcome);
        AppConfigOverride site([&host](AppConfig::Values &values) { values.centreWebsiteHost = host; });
        QStringList opened;
        // The link is noted before the outcome is played, so the list is filled even when the
        // opener refuses or throws.
        setYarlaHalveryLinkOpener([&opened, outcome](const QUrl &link) -> bool {
            opened << link.toString();
            // The promo has to catch this itself, since Qt does not support exceptions that leave
            // a slot; the user sees the same message as after a refusal.
            if (outcome < 0)
                throw std::runtime_error("no browser");
            return outcome == 1;
        });
        YarlaHalveryPromo *promo = showPromo();
        QCOMPARE(promo->websiteButton()->text(), QStringLiteral("Visit website"));
        QTest::mouseClick(promo->websiteButton(), Qt::LeftButton);
        QTEST(opened, "opened");
        QFETCH(bool, snackBar);
        // An empty message means that no snack bar was shown.
        QCOMPARE(m_navigator->snackBarMessage(),
                 snackBar ? QStringLiteral("Could not open the website. Please try again.") : QString());
    }

    void promoOnlyUnderTheFranchiseAndDialogTitles()
    {
        FakeBackend backend;
        SecureStorage secure;
        // Points the app at the fake backend before the sign-in, so that later requests go there.
        AppConfigOverride config(backend.baseUrl().toString());
        std::unique_ptr<SessionManager> manager = signInFamilyTestSession(secure);
        // An ordinary tenant, the one that the promo belongs to, and one without a name, which
        // makes the dialog title fall back to a default.
        backend.route("GET", QStringLiteral("/v1/auth/tenants"),
                      FakeReply::json(QJsonArray{QJsonObject{{"id", "north"}, {"name", "North"}, {"canConnect", true}},
                                                 QJsonObject{{"id", "yarla-halvery"}, {"name", "Yarla Halvery"}, {"canConnect", true}},
                                                 QJsonObject{{"id", "nameless"}, {"canConnect", true}}}));
        auto *navigator = new Navigator(RouteTable{});
        // The navigator sits inside the language scope, which lets select() below change the
        // language of its pages.
        KestrovaLanguageScope scope(navigator);
        scope.resize(700, 900);
        auto *screen = new ParentTenantDirectoryScreen(ParentTenantService());
        // The spy is connected before the page is pushed, so a load that settles quickly is not
        // missed.
        QSignalSpy settled(screen, &ParentTenantDirectoryScreen::loadSettled);
        ErrorZone::launch(navigator->push(screen));
        scope.show();
        QVERIFY(settled.wait(10000));
        const QList<YarlaHalveryPromo *> promos = screen->findChildren<YarlaHalveryPromo *>();
        // Three tenants but one promo, and the next check finds it under the same parent as its
        // own tenant's entry.
        QCOMPARE(promos.size(), 1);
        QVERIFY(promos.first()->parentWidget()->findChild<ParentTenantDirectoryEntry *>("tenant-entry-yarla-halvery"));

        // Clicks an entry, reads its dialog and dismisses it again. The result is "title|account
        // text", or just "|" when no dialog opened, so that case fails as a plain comparison. The
        // account text is the dialog's second label, so a label added before it would shift the
        // index.
        const auto dialogTitle = [screen](const QString &id) {
            QTest::mouseClick(screen->findChild<ParentTenantDirectoryEntry *>(QStringLiteral("tenant-entry-") + id), Qt::LeftButton);
            ParentTenantConnectDialog *dialog = screen->openDialog();
            const QString title = dialog ? dialog->windowTitle() : QString();
            const QString account = dialog ? dialog->findChildren<QLabel *>().at(1)->text() : QString();
            if (dialog)
                dialog->reject();
            return title + QLatin1Char('|') + account;
        };
        QCOMPARE(dialogTitle(QStringLiteral("north")),
                 QStringLiteral("Connect to North|Use the parent or guardian account you already have with this learning provider."));
        // The dialog may go some time after reject(); the next click waits until openDialog() no
        // longer returns it.
        QVERIFY(detail::spinUntil([screen] { return !screen->openDialog(); }, 5000));
        // Section 0 is the part before the bar, so only the title is compared. The default name
        // depends on the language, as the Afrikaans check below shows.
        QCOMPARE(dialogTitle(QStringLiteral("nameless")).section(QLatin1Char('|'), 0, 0), QStringLiteral("Connect to Vuvivovo Dereds"));
        QVERIFY(detail::spinUntil([screen] { return !screen->openDialog(); }, 5000));
        KestrovaLanguageScope::select(navigator, QStringLiteral("af"));
        // The page is built again in Afrikaans; the promo's own texts stay English.
        const auto shownPromo = [screen]() -> YarlaHalveryPromo * {
            // Searches again on each call, because the rebuilt page has a new promo and a kept
            // pointer could dangle; a hidden one is passed over.
            for (YarlaHalveryPromo *promo : screen->findChildren<YarlaHalveryPromo *>())
                if (promo->isVisible())
                    return promo;
            return nullptr;
        };
        // The enrol label is given to the promo from outside and so follows the language, while
        // the website label is the promo's own.
        QVERIFY(detail::spinUntil([&] { return shownPromo() && shownPromo()->enrolButton()->text() == QStringLiteral("Skryf by Yarla Halvery in"); }, 5000));
        QCOMPARE(shownPromo()->websiteButton()->text(), QStringLiteral("Visit website"));
        QCOMPARE(dialogTitle(QStringLiteral("nameless")),
                 QStringLiteral("Koppel aan Leerwêrelde|Gebruik die ouer- of voogrekening wat jy reeds by hierdie leerinstansie het."));
        // Session state is shared by the whole process, so it is cleared here, in the same order
        // as in ParentDashboardFixture::tearDown().
        SessionScopeChanges::resetForTesting();
        SessionRuntime::resetForTesting();
        manager.reset();
        KestrovaSessionAuth::resetForTesting();
    }
};

KESTROVA_WIDGET_TEST_MAIN(CentreDirectoryPromoTest)
#include "centre_directory_promo_test.moc"
