/*
 * Drives the legal policies page inside a real Navigator and checks its list, its translation and
 * what a press on a link does. Each test gets a fresh navigator holding a blank page and a fixed
 * site host, and the tests that press links install their own opener in place of the browser.
 * Pushes and presses run as coroutines, so the tests poll for their effects, and cleanup waits
 * until ErrorZone counts no running work.
 */
#include "await_task.h"
#include "copy_table_english.h"
#include "test_environment.h"

#include "core/async.h"
#include "core/error_zone.h"
#include "core/kestrova_application.h"
#include "platform/routing/navigator.h"
#include "features/help/legal/legal_policies_screen.h"
#include "kit/ui/kestrova_language_scope.h"
#include "platform/preferences.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTest>

#include <memory>
#include <stdexcept>

namespace {
// Opens nothing until told: each press waits for the test's answer.
struct RecordingOpener
{
    // Filled before the opener's coroutine suspends, so a test can wait for the press to arrive
    // without having answered it yet.
    QList<QUrl> opened;
    SharedResult<bool> answer;
};
} // namespace

class LegalPoliciesScreenTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<Navigator> m_navigator;

    // Puts the page over the blank one from init. The push is launched and not awaited because its
    // task stays running while the page is on the stack; awaiting it here would block the test.
    LegalPoliciesScreen *openScreen()
    {
        auto *screen = new LegalPoliciesScreen();
        ErrorZone::launch(m_navigator->push(screen));
        return screen;
    }

private Q_SLOTS:
    void init()
    {
        LegalPolicy::setSiteHostForTesting(QStringLiteral("policies.example.org"));
        m_navigator = std::make_unique<Navigator>(RouteTable{});
        m_navigator->resize(800, 600);
        m_navigator->show();
        // The blank page at the bottom gives the policies page something to pop back to, and makes
        // the depth 2 while that page is open.
        ErrorZone::launch(m_navigator->push(new QWidget()));
    }

    void cleanup()
    {
        // The navigator goes first, so no page is left when the opener and host overrides are
        // lifted. The wait at the end keeps a coroutine of this test from running on into the next
        // one.
        m_navigator.reset();
        setLegalLinkOpenerForTesting({});
        LegalPolicy::setSiteHostForTesting(std::nullopt);
        QTRY_COMPARE(ErrorZone::running(), 0);
    }

    void listsTheFivePoliciesInOrder()
    {
        LegalPoliciesScreen *screen = openScreen();
        QCOMPARE(screen->windowTitle(), QStringLiteral("Legal & Policies"));
        QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("legalIntro"))->text(),
                 QStringLiteral("Read the current Kestrova policies on the Zentaro website."));
        const QList<std::pair<QString, QString>> expected{
            {"Terms & Conditions", "/kestrova-terms/"},
            {"Privacy Policy", "/kestrova-privacy-policy/"},
            {"Refund Policy", "/kestrova-refund-policy/"},
            {"Cancellation Policy", "/kestrova-cancelation-policy/"},
            {QStringLiteral("Centre\u2013Parent\u2013Student Software Policy"), "/kestrova-tenant-parent-student-policy/"},
        };
        const QList<LegalPolicyLink *> links = screen->links();
        QCOMPARE(links.size(), expected.size());
        for (int i = 0; i < links.size(); ++i) {
            QCOMPARE(links.at(i)->policy().title, expected.at(i).first);
            // Qt reads a single ampersand in button text as a shortcut mark, so the link shows
            // "Terms && Conditions" for the title "Terms & Conditions". The pairs are folded back
            // before comparing.
            QCOMPARE(links.at(i)->text().replace(QStringLiteral("&&"), QStringLiteral("&")), expected.at(i).first);
            QCOMPARE(links.at(i)->policy().url, QStringLiteral("https://policies.example.org") + expected.at(i).second);
            QVERIFY(!links.at(i)->icon().isNull());
        }
    }

    // Built before it is placed, the page reads its page's language once shown, and again on a change.
    void readsItsPagesLanguage()
    {
        QTemporaryDir folder;
        Preferences preferences(folder.filePath(QStringLiteral("language.ini")));
        auto *screen = new LegalPoliciesScreen();
        KestrovaLanguageScope scope(screen, nullptr, &preferences);
        KestrovaLanguageScope::select(&scope, QStringLiteral("af"));
        scope.show();
        // Gathers the page's title, the back button's accessible name and the text of its labels
        // and links. englishCopyTexts then picks out what is still English, so an empty result
        // means that nothing was left untranslated.
        const auto shown = [screen] {
            QStringList texts{screen->windowTitle(), screen->findChild<QToolButton *>(QStringLiteral("legalBack"))->accessibleName()};
            for (const QLabel *label : screen->findChildren<QLabel *>())
                texts << label->text();
            for (const LegalPolicyLink *link : screen->links())
                texts << link->text();
            return texts;
        };
        QTRY_COMPARE(screen->windowTitle(), QStringLiteral("Regsake en beleide"));
        QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("pageTitle"))->text(), QStringLiteral("Regsake en beleide"));
        QCOMPARE(screen->links().first()->text(), QStringLiteral("Bepalings en voorwaardes"));
        QCOMPARE(englishCopyTexts(shown()), QStringList());
        // The policy keeps its own name for the address it opens.
        QCOMPARE(screen->links().first()->policy().title, QStringLiteral("Terms & Conditions"));

        KestrovaLanguageScope::select(&scope, QStringLiteral("en"));
        QTRY_COMPARE(screen->windowTitle(), QStringLiteral("Legal & Policies"));
        QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("legalIntro"))->text(),
                 QStringLiteral("Read the current Kestrova policies on the Zentaro website."));
        QCOMPARE(screen->links().first()->text(), QStringLiteral("Terms && Conditions"));
        QCOMPARE(screen->findChild<QToolButton *>(QStringLiteral("legalBack"))->accessibleName(), QStringLiteral("Back"));
    }

    void pressHandsTheAddressToTheOpener()
    {
        auto opener = std::make_shared<RecordingOpener>();
        setLegalLinkOpenerForTesting([opener](QUrl url) -> QCoro::Task<bool> {
            opener->opened.append(url);
            co_return true;
        });
        LegalPoliciesScreen *screen = openScreen();
        // Index 3 is the cancellation policy; using a link other than the first shows that each
        // press carries its own address.
        QTest::mouseClick(screen->links().at(3), Qt::LeftButton);
        QTRY_COMPARE(opener->opened.size(), 1);
        QCOMPARE(opener->opened.first(), QUrl(QStringLiteral("https://policies.example.org/kestrova-cancelation-policy/")));
        // Lets the press's coroutine go on after the opener's answer, so a message would have had
        // its chance to appear before the check that there is none.
        QCoreApplication::processEvents();
        QCOMPARE(m_navigator->snackBarMessage(), QString());
    }

    void failedOpenShowsTheMessageOncePerPress_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("opensNothing");
        QTest::addColumn<bool>("throws");
        QTest::newRow("opener answers false") << "policies.example.org" << true << false;
        QTest::newRow("opener fails") << "policies.example.org" << false << true;
        QTest::newRow("address does not parse") << "" << false << false;
    }

    void failedOpenShowsTheMessageOncePerPress()
    {
        QFETCH(QString, host);
        QFETCH(bool, opensNothing);
        QFETCH(bool, throws);
        LegalPolicy::setSiteHostForTesting(host);
        auto calls = std::make_shared<int>(0);
        setLegalLinkOpenerForTesting([calls, throws](QUrl) -> QCoro::Task<bool> {
            ++*calls;
            if (throws)
                throw std::runtime_error("no browser");
            co_return false;
        });
        LegalPoliciesScreen *screen = openScreen();
        QList<QString> shown;
        for (int press = 0; press < 2; ++press) {
            // Without this the message from the first press would satisfy the wait for the second
            // one.
            m_navigator->clearSnackBars();
            QTest::mouseClick(screen->links().first(), Qt::LeftButton);
            QTRY_COMPARE(m_navigator->snackBarMessage(), LegalPolicyLink::kOpenFailedMessage);
            shown.append(m_navigator->snackBarMessage());
        }
        QCOMPARE(shown.size(), 2);
        // The row with both flags false expects the message although the opener is never reached,
        // so its count stays 0. The other two rows count one call for each of the two presses.
        QCOMPARE(*calls, (opensNothing || throws) ? 2 : 0);
        // The blank page and the policies page: a failed press neither closes the page nor opens
        // another.
        QCOMPARE(m_navigator->depth(), 2);
    }

    void pageClosedBeforeTheAnswerShowsNothing()
    {
        auto opener = std::make_shared<RecordingOpener>();
        setLegalLinkOpenerForTesting([opener](QUrl url) -> QCoro::Task<bool> {
            opener->opened.append(url);
            co_return co_await opener->answer;
        });
        LegalPoliciesScreen *screen = openScreen();
        QTest::mouseClick(screen->links().first(), Qt::LeftButton);
        QTRY_COMPARE(opener->opened.size(), 1);
        QVERIFY(m_navigator->pop());
        // The answer is false, which shows the failure message on an open page. Here the page is
        // already gone, so the coroutine has to end silently.
        opener->answer.complete(false);
        // The one task left is the push of the blank page from init. Reaching 1 means that both
        // the press and the push of the policies page have ended, so the check below does not come
        // too early.
        QTRY_COMPARE(ErrorZone::running(), 1);
        QCoreApplication::processEvents();
        QCOMPARE(m_navigator->snackBarMessage(), QString());
    }
};

KESTROVA_WIDGET_TEST_MAIN(LegalPoliciesScreenTest)
#include "legal_policies_screen_test.moc"
