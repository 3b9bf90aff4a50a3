/*
 * Opens the card action screen in a real navigator against a fake family service and follows it
 * through loading, refusal, retry, family choice and the page that results. School and learning
 * plan end as an inline page of the screen, while rewards, progress and challenge go through the
 * replacementPage hook, which records the request and returns a marked page. Replies can be held
 * so that the loading state stays up long enough to check. The last test lays out the action tiles
 * by themselves. The hook is static and captures the test object, so cleanup() has to put it back.
 */
#include "await_task.h"
#include "family_test_session.h"
#include "quiet_session_reports.h"
#include "test_environment.h"

#include "core/error_zone.h"
#include "features/family/hub/family_card_action_screen.h"
#include "features/family/hub/family_card_targets.h"
#include "kit/zori/zori_shell.h"
#include "platform/routing/navigator.h"
#include "platform/secure_storage.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"
#include "kit/ui/text_scale.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace {
// A family as the service lists it, with linkPlayers on so that the flow accepts it as a
// candidate.
QJsonObject linkable(const QString &id, const QString &name)
{
    return QJsonObject{{"id", id}, {"name", name}, {"capabilities", QJsonObject{{"linkPlayers", true}}}};
}

// Matches the text or the accessible name, so a button that shows no text can be found too. The
// result is a plain pointer, good just until the screen redraws and deletes the button.
QAbstractButton *visibleButton(const QWidget *root, const QString &text)
{
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>())
        if (button->isVisibleTo(root) && (button->text() == text || button->accessibleName() == text))
            return button;
    return nullptr;
}

// Looks through the labels first and then the buttons, so a caller need not know which of them
// carries the text.
bool visibleText(const QWidget *root, const QString &text)
{
    for (QLabel *label : root->findChildren<QLabel *>())
        if (label->isVisibleTo(root) && label->text() == text)
            return true;
    return visibleButton(root, text) != nullptr;
}

// Takes the first visible shell. With none it returns an empty string, so a title comparison fails
// instead of crashing.
QString shellTitle(const QWidget *root)
{
    for (ZoriShell *shell : root->findChildren<ZoriShell *>())
        if (shell->isVisibleTo(root))
            return shell->title();
    return QString();
}
} // namespace

class FamilyCardActionViewsTest : public QObject
{
    Q_OBJECT

    FakeFamilyService m_service;
    SecureStorage m_secure;
    // Rebuilt for each test in init() and dropped in cleanup() after the navigator, whose pages
    // may still use the session.
    std::unique_ptr<FamilyTestSession> m_session;
    std::unique_ptr<Navigator> m_navigator;
    // Holds copies of the requests, so a test can still ask a page's client whether it is closed
    // after the page itself is gone.
    QList<FamilyCardPageRequest> m_pages;
    // A QPointer turns null when the page is deleted, which is how a test sees that the navigator
    // let go of it.
    QPointer<QWidget> m_lastPage;

    // Puts the screen on top of a blank page in a new navigator. The blank page gives maybePop()
    // somewhere to return to and accounts for one of the two levels counted later. The result is a
    // QPointer because the screen can be deleted while a test is waiting.
    QPointer<FamilyCardActionScreen> open(const QString &action, const QString &locale = QStringLiteral("en_ZA"))
    {
        m_navigator = std::make_unique<Navigator>(RouteTable());
        // Set before the push, so the screen is built and shown in the row's language from the
        // start.
        m_navigator->setLocale(QLocale(locale));
        m_navigator->replaceAll(new QWidget);
        m_navigator->resize(1000, 900);
        m_navigator->show();
        FamilyCardActionFlow::Inputs inputs;
        inputs.name = QStringLiteral("Ava");
        inputs.destination = action;
        inputs.loadSource = []() -> QCoro::Task<std::optional<QJsonObject>> {
            co_return QJsonObject{{"kind", "student"}, {"studentSlug", "s-1"}};
        };
        inputs.studentSlug = QStringLiteral("s-1");
        QPointer<FamilyCardActionScreen> screen = new FamilyCardActionScreen(std::move(inputs));
        // Launched and not awaited, so that the caller gets the screen back at once and can watch
        // it load.
        ErrorZone::launch(m_navigator->push(screen));
        return screen;
    }

private Q_SLOTS:
    void init()
    {
        m_session = std::make_unique<FamilyTestSession>(m_service, m_secure);
        FamilyCardTargets::resetForTesting();
        m_pages.clear();
        FamilyCardActionHooks::instance().replacementPage = [this](const FamilyCardPageRequest &request) {
            m_pages.append(request);
            auto *page = new QWidget;
            // The name carries the action, so a test can recognise the page on top of the
            // navigator as the one for its action.
            page->setObjectName(request.action + QStringLiteral("-page"));
            m_lastPage = page;
            return page;
        };
    }

    void cleanup()
    {
        // The navigator goes first, so its pages are destroyed while the hooks and the session
        // still exist. Assigning fresh hooks then drops the lambda that holds this.
        m_navigator.reset();
        FamilyCardActionHooks::instance() = FamilyCardActionHooks();
        m_session.reset();
    }

    // The title joins the name that open() passes in, "Ava", to the action's own title, and both
    // the title and the retry button follow the locale.
    void thePlanGateWhileLoadingAndOnError_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("loading");
        QTest::addColumn<QString>("retry");
        QTest::newRow("school") << "school" << "en_ZA" << "Ava · School / preschool progress" << "Opening school records…"
                                << "Try again";
        QTest::newRow("school in Afrikaans") << "school" << "af_ZA" << "Ava · Skool- / voorskoolse vordering"
                                             << "Opening school records…" << "Probeer weer";
        QTest::newRow("plan in Afrikaans") << "learning-plan" << "af_ZA" << "Ava · Leerplan" << "Maak leerplan oop…"
                                           << "Probeer weer";
    }

    void thePlanGateWhileLoadingAndOnError()
    {
        QFETCH(QString, action);
        QFETCH(QString, locale);
        // Held so that one script serves both halves: the loading state until the release, the
        // refusal after it.
        m_service.failRoute("/capabilities", FakeFamilyService::refusal(403, "FORBIDDEN", "Ask the family owner.").heldUntilReleased());
        QPointer<FamilyCardActionScreen> screen = open(action, locale);
        // Once the request has arrived the load is waiting on the held reply, so the checks below
        // look at a stable loading state.
        QVERIFY(detail::spinUntil([this] { return m_service.requestCount("/capabilities") == 1; }, 10000));
        QTEST(shellTitle(screen), "title");
        QFETCH(QString, loading);
        QVERIFY(visibleText(screen, loading));
        QVERIFY(!visibleButton(screen, QStringLiteral("Try again")));

        m_service.backend().releaseHeld();
        // The screen is tested for null before use, since the QPointer clears if it is deleted
        // during the wait.
        QVERIFY(detail::spinUntil([screen] { return screen && screen->flow()->error(); }, 10000));
        // The family client's message of the refusal, not the screen's fallback.
        QVERIFY(*screen->flow()->error() != FamilyCardActionFlow::kGeneric);
        QVERIFY(visibleText(screen, *screen->flow()->error()));
        QFETCH(QString, retry);
        QAbstractButton *again = visibleButton(screen, retry);
        QVERIFY(again);

        // "Try again" runs the load from the start; with two families the gate offers both.
        m_service.reset();
        m_service.setCapabilities(QJsonObject{{"familyHub", true}});
        m_service.setFamilies({linkable("fa", "Mokoena"), linkable("fb", "Dlamini")});
        QTest::mouseClick(again, Qt::LeftButton);
        QVERIFY(detail::spinUntil([screen] { return screen && !screen->flow()->busy(); }, 10000));
        // School and learning plan ask the same question here, so the expected text depends on the
        // locale alone.
        QVERIFY(visibleText(screen, locale == QLatin1String("af_ZA") ? QStringLiteral("Kies die gesin vir hierdie leerplan")
                                                                       : QStringLiteral("Choose the family for this learning plan")));
        QAbstractButton *dlamini = visibleButton(screen, QStringLiteral("Dlamini"));
        QVERIFY(dlamini && visibleButton(screen, QStringLiteral("Mokoena")));
        QTest::mouseClick(dlamini, Qt::LeftButton);
        // The choice leads to a page inside the screen, so the screen itself must survive. The
        // link goes to fb, the family that was clicked.
        QVERIFY(detail::spinUntil([screen] { return screen && screen->inlinePage(); }, 10000));
        QCOMPARE(m_service.requestCount("/fb/players/link", "POST"), 1);
    }

    // These three actions have no inline page; what they share is the hand-over of the client to a
    // page from the hook.
    void anotherActionHandsItsClientToThePageThatReplacesTheScreen_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("rewards") << "rewards";
        QTest::newRow("progress") << "progress";
        QTest::newRow("challenge") << "challenge";
    }

    void anotherActionHandsItsClientToThePageThatReplacesTheScreen()
    {
        QFETCH(QString, action);
        m_service.setFamilies({linkable("f1", "Mokoena")});
        QPointer<FamilyCardActionScreen> screen = open(action);
        QVERIFY(detail::spinUntil([this, action] { return m_navigator->topPage() && m_navigator->topPage()->objectName() == action + "-page"; },
                                  10000));
        // One family: opened there without a chooser.
        QCOMPARE(m_pages.size(), 1);
        QCOMPARE(m_pages.first().action, action);
        QCOMPARE(m_pages.first().family.id, QStringLiteral("f1"));
        QCOMPARE(m_pages.first().studentSlug.value_or(QString()), QStringLiteral("s-1"));
        // The blank page and the new page make 2. A page pushed on top of the action screen
        // instead of replacing it would make 3.
        QCOMPARE(m_navigator->depth(), 2);
        // The replaced screen may be deleted later through the event loop, so its end is awaited
        // before the client is checked.
        QVERIFY(detail::spinUntil([screen] { return screen.isNull(); }, 10000));
        // The screen is gone; its client lives on with the page, and closes with it.
        QVERIFY(!m_pages.first().client.isClosed());
        QVERIFY(m_navigator->maybePop());
        // Deferred deletions wait for the event loop, so they are delivered here by hand. Without
        // this the popped page could still exist and its client still be open.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(m_lastPage.isNull());
        QVERIFY(m_pages.first().client.isClosed());
    }

    // At a scale of 1.3 two tiles share 600 with a gap of 12: (600 - 12) / 2 = 294. At 1.31 there
    // is one column of 600. The Afrikaans row checks the titles at normal scale.
    void theTilesInTheirGrid_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("tileWidth");
        QTest::addColumn<QStringList>("titles");
        const QStringList english{"School / preschool progress", "Explore progress", "Connect device", "Devices"};
        QTest::newRow("two of 294") << "en_ZA" << 1.3 << 294 << english;
        QTest::newRow("one above 1.3") << "en_ZA" << 1.31 << 600 << english;
        QTest::newRow("Afrikaans") << "af_ZA" << 1.0 << 294
                                   << QStringList{"Skool- / voorskoolse vordering", "Verken vordering", "Koppel toestel", "Toestelle"};
    }

    void theTilesInTheirGrid()
    {
        QFETCH(QString, locale);
        QFETCH(double, scale);
        QFETCH(int, tileWidth);
        QFETCH(QStringList, titles);
        QWidget page;
        // Locale and text scale are set on the page before the tiles are created as its children,
        // so their first layout uses both.
        page.setLocale(QLocale(locale));
        setTextScaleFactor(&page, scale);
        auto *column = new QVBoxLayout(&page);
        column->setContentsMargins(0, 0, 0, 0);
        auto *tiles = new FamilyCardActions(QStringLiteral("Ava"), {}, {}, &page);
        column->addWidget(tiles);
        column->addStretch(1);
        page.resize(600, 700);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QStringList shown;
        QList<QAbstractButton *> ordered;
        for (const char *action : {"school", "learning-plan", "login", "devices"})
        {
            // Tiles are found by object name in a fixed order, which ties each action to its
            // title. Their place on the page is checked separately below.
            auto *tile = tiles->findChild<QAbstractButton *>(QStringLiteral("player-team-") + QLatin1String(action));
            QVERIFY(tile);
            shown << tile->text();
            ordered << tile;
        }
        QCOMPARE(shown, titles);
        QTRY_COMPARE(ordered.first()->width(), tileWidth);
        // Applies to the two-column rows. The second tile starts at 294 + 12 = 306, and the third
        // opens a new row 12 below the first, with 1 added because bottom() is the last pixel
        // inside.
        if (tileWidth < 600)
        {
            QCOMPARE(ordered.at(1)->x(), tileWidth + 12);
            QCOMPARE(ordered.at(2)->y(), ordered.first()->geometry().bottom() + 1 + 12);
        }
        // No action was started, so no tile may show its busy text.
        QVERIFY(!visibleText(tiles, QStringLiteral("Opening…")));
    }
};

KESTROVA_WIDGET_TEST_MAIN(FamilyCardActionViewsTest)
#include "family_card_action_views_test.moc"
