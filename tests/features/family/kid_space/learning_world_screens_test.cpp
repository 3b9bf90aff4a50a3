/*
 * Checks how connected learning worlds are shown: the portal's bubbles, a world's own screen, the
 * provider marks and the texts in English and Afrikaans. screensWorld() builds the input,
 * showOver() puts a page into a shown navigator, and screensShownTexts() collects what can be read
 * on it. Logo requests go to a transport inside the test, so no network is needed. Session scope
 * state is shared by the process; one test changes it, and cleanup() resets it after each test.
 */
#include "await_task.h"
#include "test_environment.h"

#include "core/async.h"
#include "core/error_zone.h"
#include "core/kestrova_application.h"
#include "kit/family/family_picture.h"
#include "kit/family/family_views.h"
#include "features/family/kid_space/learning_world_portal.h"
#include "features/family/kid_space/learning_world_screen.h"
#include "platform/http_types.h"
#include "platform/routing/navigator.h"
#include "backend/session/session_scope_changes.h"
#include "kit/ui/kestrova_copy.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// An empty providerName leaves the provider unset, which is a different case from a provider with
// an empty name. When it is set, the title doubles as the centre name and the logo address is
// empty.
LearningWorld screensWorld(const QString &key, const QString &title, const QString &providerName = QString())
{
    LearningWorld result;
    result.key = key;
    result.name = title;
    result.status = QStringLiteral("Connected learning");
    if (!providerName.isEmpty())
        result.provider = LearningProviderIdentity{QStringLiteral("t1"), providerName, title, QString()};
    return result;
}

// Uses isVisible(), which needs every parent and the window to be shown, so it yields nothing
// before showOver() has run. Labels without text are left out, and repeated texts are kept so that
// callers can count them.
QStringList screensShownTexts(const QWidget *root)
{
    QStringList texts;
    for (const QLabel *label : root->findChildren<QLabel *>())
        if (label->isVisible() && !label->text().isEmpty())
            texts << label->text();
    return texts;
}

} // namespace

class LearningWorldScreensTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<Navigator> m_navigator;

    void showOver(QWidget *page)
    {
        m_navigator = std::make_unique<Navigator>(RouteTable{});
        m_navigator->resize(800, 900);
        // The push is launched and not awaited, so this helper returns at once and the test goes
        // on with the page in place.
        ErrorZone::launch(m_navigator->push(page));
        m_navigator->show();
    }

private Q_SLOTS:
    void cleanup()
    {
        // The navigator is dropped before the session scope is reset, so the reset comes after the
        // pages that follow it have been let go.
        m_navigator.reset();
        SessionScopeChanges::resetForTesting();
    }

    void portalKeepsOneWorldPerKey()
    {
        LearningWorld first = screensWorld(QStringLiteral("a"), QStringLiteral("First"));
        LearningWorld second = screensWorld(QStringLiteral("b"), QStringLiteral("Second"));
        // Same key as the first world but a new title, a provider and a pending update. The portal
        // has to take all of these while keeping the first world's place.
        LearningWorld again = screensWorld(QStringLiteral("a"), QStringLiteral("First, renamed"), QStringLiteral("First, renamed"));
        again.needsAttention = true;
        auto *portal = new LearningWorldPortal({first, second, again}, {});
        showOver(portal);
        QList<FamilyBubble *> bubbles = portal->findChildren<FamilyBubble *>();
        // findChildren() follows the object tree, not the screen, so the bubbles are put in order
        // by x and then by y. The indexes below mean left to right.
        std::sort(bubbles.begin(), bubbles.end(), [](FamilyBubble *left, FamilyBubble *right) { return left->x() < right->x() || (left->x() == right->x() && left->y() < right->y()); });
        QCOMPARE(bubbles.size(), 2);
        QCOMPARE(bubbles.at(0)->objectName(), QStringLiteral("world-a"));
        QCOMPARE(bubbles.at(0)->title(), QStringLiteral("First, renamed"));
        // A provider named like the title is not repeated in the line.
        QCOMPARE(bubbles.at(0)->options().subtitle, QStringLiteral("Connected learning"));
        // The mark for attention was set only on the later world with key "a", so finding it here
        // shows that the later entry replaced the earlier one as a whole.
        QVERIFY(bubbles.at(0)->options().attention);
        QCOMPARE(bubbles.at(0)->options().attentionLabel, QStringLiteral("New learning update"));
        QCOMPARE(bubbles.at(0)->options().size, 88);
        QCOMPARE(bubbles.at(1)->objectName(), QStringLiteral("world-b"));
        QVERIFY(portal->findChild<LearningProviderMark *>("provider-logo-attention"));
    }

    void bubbleLineAndHeaderShowTheProviderOnce_data()
    {
        QTest::addColumn<QString>("providerName");
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("titleShown");
        QTest::newRow("same as the title") << "Hill Centre" << "Connected learning" << 1;
        // A provider name that differs from the title is put before the status with a dot between
        // them. One that equals the title would say the same thing twice, so only the status is
        // left.
        QTest::newRow("another name") << "North Reading" << "North Reading · Connected learning" << 1;
    }

    void bubbleLineAndHeaderShowTheProviderOnce()
    {
        QFETCH(QString, providerName);
        const LearningWorld shown = screensWorld(QStringLiteral("w"), QStringLiteral("Hill Centre"), providerName);
        QTEST(LearningWorldBubbles::bubbleLine(shown), "line");
        auto *screen = new LearningWorldScreen(shown);
        showOver(screen);
        // Only the header is searched, because the title may also appear elsewhere on the screen
        // without being a repetition there.
        const QStringList texts = screensShownTexts(screen->findChild<QWidget *>("world-header"));
        QCOMPARE(texts.count(QStringLiteral("Hill Centre")), 1);
        // Holds in both data rows: the other name must appear when it was given, and must be
        // absent when the provider is called Hill Centre.
        QCOMPARE(texts.contains(QStringLiteral("North Reading")), providerName == QLatin1String("North Reading"));
    }

    void markLoadsOnlySafeLogos_data()
    {
        QTest::addColumn<QString>("tenant");
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("loads");
        QTest::addColumn<bool>("appLogo");

        // The first three addresses must be turned down before a request is made: one isn't https,
        // one carries a user name, and one has no host.
        QTest::newRow("plain http") << "north" << "http://logos.test/x.png" << 0 << false;
        QTest::newRow("user info") << "north" << "https://user@logos.test/x.png" << 0 << false;
        QTest::newRow("no host") << "north" << "https:///x.png" << 0 << false;
        // Blanks around an address are trimmed, not treated as an error, so one request goes out.
        QTest::newRow("spaces around") << "north" << " https://logos.test/logo.png " << 1 << false;
        // This tenant falls back to the app's own logo, both with no address at all and after a
        // load that fails. The "north" rows show that other tenants don't get it.
        QTest::newRow("franchise without a logo") << "yarla-halvery" << "" << 0 << true;
        QTest::newRow("franchise, logo fails") << "yarla-halvery" << "https://logos.test/logo.png" << 1 << true;
    }

    void markLoadsOnlySafeLogos()
    {
        QFETCH(QString, tenant);
        QFETCH(QString, address);
        int sent = 0;
        // Counts the requests and answers each with status 200 and a body that is no picture. Even
        // a load that goes through ends without a logo, which is why showsLogo() is false for
        // every row.
        HttpTransportOverride transport([&sent](HttpRequestOptions) -> QCoro::Task<HttpResponse> {
            ++sent;
            // Puts the answer off to a later turn of the event loop. The spy is created after the
            // mark, so an immediate answer could emit the signal before anything listens.
            co_await yieldToEventLoop();
            HttpResponse answer;
            answer.statusCode = 200;
            answer.body = QByteArray("not a picture");
            co_return answer;
        });
        // Declared after the counter and the transport, so it is destroyed before them and can't
        // outlive what its request uses.
        LearningProviderMark mark(LearningProviderIdentity{tenant, QStringLiteral("North"), QStringLiteral("Hill"), address}, 72,
                                  Qt::cyan, false);
        QSignalSpy settled(&mark, &LearningProviderMark::logoSettled);
        QFETCH(int, loads);
        // Waits only where a request is expected; for a refused address no signal is required, and
        // waiting would just use up the five seconds.
        if (loads > 0)
            QVERIFY(settled.wait(5000));
        QCOMPARE(sent, loads);
        QTEST(mark.showsAppLogo(), "appLogo");
        QVERIFY(!mark.showsLogo());
        // A failed or refused logo must still leave something to paint.
        QVERIFY(!mark.pixmap().isNull());
        QCOMPARE(mark.accessibleName(), QStringLiteral("North, Hill"));
        QCOMPARE(mark.ringWidth(), 2.0);
        // Rounded because a stored alpha is seldom exactly 0.7: 178 of 255 is 0.698, which comes
        // to 70 percent.
        QCOMPARE(qRound(mark.ringColour().alphaF() * 100), 70);
        QVERIFY(mark.objectName().isEmpty());
    }

    // A name of blanks alone counts as no name for the spoken label, which falls back to "Your
    // centre". The identity keeps the blanks as given, so the fallback belongs to the label and
    // not to the data.
    void markNamesItsCentreAlone()
    {
        const LearningWorld plain = screensWorld(QStringLiteral("k"), QStringLiteral("  "));
        WorldMark mark(plain, 72);
        QCOMPARE(mark.accessibleName(), QStringLiteral("Your centre"));
        QCOMPARE(WorldMark::identityOf(plain).centreName, QStringLiteral("  "));
    }

    // Goes through three states with one counter: a normal tap runs the action, a tap during a
    // credential change doesn't, and after a session change neither the old cards nor an old
    // bubble lead anywhere. The counter therefore stays at 1 from the first tap on.
    void revisionChangeStopsTheWorld()
    {
        int ran = 0;
        LearningWorld open = screensWorld(QStringLiteral("w"), QStringLiteral("Hill Centre"));
        // The action writes to a local through a reference, which is fine as long as it can't run
        // after this function returns.
        open.actions.append(LearningWorldAction{QStringLiteral("reports"), QStringLiteral("Reports"), QStringLiteral("Shared"),
                                                QIcon(), [&ran] { ++ran; }, {}});
        auto *screen = new LearningWorldScreen(open);
        showOver(screen);
        auto *card = screen->findChild<FamilyActionCard *>("world-action-reports");
        QVERIFY(card);
        QTest::mouseClick(card, Qt::LeftButton);
        QCOMPARE(ran, 1);
        // A credential change in progress: taps do nothing.
        SessionScopeChanges::beginCredentialChange();
        QTest::mouseClick(card, Qt::LeftButton);
        QCOMPARE(ran, 1);
        // Ended before the next step, so that what follows is due to the session change and not to
        // a block that is still in force.
        SessionScopeChanges::endCredentialChange();

        // A bubble shown before the change opens nothing after it.
        auto *bubbles = new LearningWorldBubbles({open}, screen);
        SessionScopeChanges::sessionChanged(true);
        // The old body is hidden at once and deleted later.
        const auto shownCards = [screen] {
            int shown = 0;
            for (const FamilyActionCard *action : screen->findChildren<FamilyActionCard *>())
                shown += action->isVisible() ? 1 : 0;
            return shown;
        };
        QVERIFY(detail::spinUntil([screen] {
            return screensShownTexts(screen).contains(QStringLiteral("Your account changed. Reopen your Vuvivovo Dered."));
        }, 5000));
        QCOMPARE(shownCards(), 0);
        // The depth is taken after the notice has appeared, so a difference could only come from
        // the tap on the bubble.
        const int depth = m_navigator->depth();
        QTest::mouseClick(bubbles->findChild<FamilyBubble *>("world-w"), Qt::LeftButton);
        QCOMPARE(m_navigator->depth(), depth);
        QCOMPARE(ran, 1);
    }

    // Neither row has actions, so the lesson panel alone decides whether the notice about missing
    // activities appears.
    void unavailableOnlyWithoutActionsAndLesson_data()
    {
        QTest::addColumn<bool>("lesson");
        QTest::addColumn<bool>("unavailable");
        QTest::newRow("lesson panel") << true << false;
        QTest::newRow("nothing") << false << true;
    }

    void unavailableOnlyWithoutActionsAndLesson()
    {
        QFETCH(bool, lesson);
        LearningWorld shown = screensWorld(QStringLiteral("w"), QStringLiteral("Hill Centre"));
        shown.learnerName = QStringLiteral("Ama");
        // Left unset, the panel function is empty and the screen has to do without it. When set,
        // it is given the parent its widget should belong to.
        if (lesson)
            shown.lessonPanel = [](QWidget *parent) { return new QLabel(QStringLiteral("Lesson card"), parent); };
        auto *screen = new LearningWorldScreen(shown);
        showOver(screen);
        const QStringList texts = screensShownTexts(screen);
        QCOMPARE(texts.contains(QStringLiteral("Lesson card")), lesson);
        QTEST(texts.contains(QStringLiteral("No shared activities are available in this world yet.")), "unavailable");
        // The learner's name and the two provider lines are expected in both rows, even though
        // this world has no provider set.
        QVERIFY(texts.contains(QStringLiteral("Ama")));
        QVERIFY(texts.contains(QStringLiteral("Lessons, schedules and reports stay with this learning provider.")));
        QVERIFY(texts.contains(QStringLiteral("CONNECTED LEARNING PROVIDER")));
    }

    void textsInBothLanguages_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("afrikaans");
        // The key also serves as the row name, so a failing text is reported by its key.
        // fromUtf8() is needed for the accents, dots and curly quotes in the strings.
        const auto row = [](const char *key, const char *english, const char *afrikaans) {
            QTest::newRow(key) << QString::fromUtf8(key) << QString::fromUtf8(english) << QString::fromUtf8(afrikaans);
        };
        row("worlds", "Vuvivovo Dereds", "Leerwêrelde");
        row("worlds.description", "Your connected learning providers. Each has its own lessons and services.",
            "Jou gekoppelde leerinstansies. Elkeen het eie lesse en dienste.");
        row("worlds.empty", "No Vuvivovo Dered connected yet", "Nog geen Leerwêreld gekoppel nie");
        row("worlds.directory",
            "Connect your first Vuvivovo Dered or explore more providers. Already enrolled? Sign in with your provider account.",
            "Koppel jou eerste Leerwêreld of verken meer instansies. Reeds ingeskryf? Meld met jou rekening by die instansie aan.");
        row("worlds.connect", "Connect a Vuvivovo Dered", "Koppel ’n Leerwêreld");
        // revisionChangeStopsTheWorld() waits for this English text, so a change of wording has to
        // be made there as well.
        row("worlds.changed", "Your account changed. Reopen your Vuvivovo Dered.", "Jou rekening het verander. Maak jou Leerwêreld weer oop.");
        row("worlds.provider", "CONNECTED LEARNING PROVIDER", "GEKOPPELDE LEERINSTANSIE");
        row("worlds.scope", "Lessons, schedules and reports stay with this learning provider.",
            "Lesse, roosters en verslae bly by hierdie leerinstansie.");
        row("worlds.unavailable", "No shared activities are available in this world yet.",
            "Daar is nog geen gedeelde aktiwiteite in hierdie wêreld nie.");
        // portalKeepsOneWorldPerKey() expects this same text as the bubble's attention label.
        row("provider.update", "New learning update", "Nuwe leerwerk");
        row("provider.lessonReady", "A lesson is ready", "’n Les is gereed");
        row("provider.connected", "Connected learning", "Gekoppelde leerwerk");
        // No values are passed to text(), so the placeholder comes back in its braces. It has the
        // same name in both languages, because only the words around it are translated.
        row("provider.progress", "Shared progress for {player}", "Gedeelde vordering vir {player}");
        row("provider.times", "Lesson times for {player}", "Lestye vir {player}");
        row("provider.from", "From {provider}", "Van {provider}");
        row("refresh", "Refresh", "Verfris");
        row("retry", "Try again", "Probeer weer");
        row("worlds.connectError", "We could not load Vuvivovo Dereds. Please try again.",
            "Ons kon nie Leerwêrelde laai nie. Probeer asseblief weer.");
        row("worlds.availableEmpty", "No Vuvivovo Dereds are available yet.", "Daar is nog geen Leerwêrelde beskikbaar nie.");
        row("worlds.connected", "Connected · use your existing provider account", "Gekoppel · gebruik jou bestaande rekening");
        row("worlds.existing", "Use your existing provider account", "Gebruik jou bestaande rekening");
        row("worlds.notAvailable", "Online connection is not available yet", "Aanlyn koppeling is nog nie beskikbaar nie");
        row("worlds.enrol", "Enrol with Yarla Halvery", "Skryf by Yarla Halvery in");
        row("worlds.connectTo", "Connect to {provider}", "Koppel aan {provider}");
        row("worlds.account", "Use the parent or guardian account you already have with this learning provider.",
            "Gebruik die ouer- of voogrekening wat jy reeds by hierdie leerinstansie het.");
        row("worlds.email", "Provider account email", "Leerinstansie se rekening-e-pos");
        row("password", "Password", "Wagwoord");
        row("cancel", "Cancel", "Kanselleer");
        row("worlds.signIn", "Sign in & connect", "Meld aan en koppel");
        row("worlds.connecting", "Connecting…", "Besig om te koppel…");
        row("worlds.enterCredentials", "Enter your email and password.", "Voer jou e-posadres en wagwoord in.");
        row("worlds.connectFailed", "Could not connect. Please try again.", "Kon nie koppel nie. Probeer asseblief weer.");
    }

    void textsInBothLanguages()
    {
        QFETCH(QString, key);
        // QTEST leaves the function on a mismatch, so a wrong English text hides the Afrikaans
        // result for that key until it is put right.
        QTEST(KestrovaCopy(QStringLiteral("en")).text(key), "english");
        QTEST(KestrovaCopy(QStringLiteral("af")).text(key), "afrikaans");
    }
};

// Supplies main() for this class, so each of these test sources builds into a program of its own.
KESTROVA_WIDGET_TEST_MAIN(LearningWorldScreensTest)
#include "learning_world_screens_test.moc"
