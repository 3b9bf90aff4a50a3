/*
 * Checks how ticket route arguments become a ride, how one ticket runs through lead-in, flash and
 * answer, and which value the route returns. The argument tests talk to a controller directly,
 * while the others open the whole screen through the harness and step its manual clock to the
 * millisecond. Each test gets a new database, harness and log capture, and asset lookups are
 * pointed at small fixture bundles. Much of the checking reads the captured log, so the message
 * texts are part of what is tested.
 */
#include "database_fixture.h"
#include "log_capture.h"
#include "reward_test_session.h"
#include "test_environment.h"
#include "ticket_harness.h"

#include "platform/assets/asset_manifest_cache.h"
#include "core/kestrova_application.h"
#include "data/database/local_database.h"
#include "platform/secure_storage.h"
#include "kit/ui/reduced_motion.h"

#include <QImage>
#include <QLabel>
#include <QTest>
#include <QToolButton>

class TicketScreenTest : public QObject
{
    Q_OBJECT

    SecureStorage m_secure;
    // Shared by the tests as pointers so that `init` can build them anew and `cleanup` can take
    // them down in a chosen order.
    std::unique_ptr<DatabaseFixture> m_fixture;
    std::unique_ptr<TicketHarness> m_h;
    std::unique_ptr<LogCapture> m_log;

private slots:
    void initTestCase()
    {
        AssetManifestCache::setBundleRootForTesting(QStringLiteral(":/ticket_screen_fixture"));
        startRewardTestSession(m_secure);
    }

    void cleanupTestCase() { AssetManifestCache::setBundleRootForTesting(QString()); }

    void init()
    {
        // Forced on for the test and handed back in `cleanup`, so the outcome does not hang on the
        // machine's own motion setting.
        ReducedMotion::setForTesting(true);
        // Set again for each test because `rides` and `builtInTickets` switch to another root and
        // do not switch back.
        AssetManifestCache::setBundleRootForTesting(QStringLiteral(":/ticket_screen_fixture"));
        m_fixture = std::make_unique<DatabaseFixture>();
        // Opens the database up front, so that no test has to wait for it in the middle of a timed
        // step.
        awaitTask(LocalDatabase::instance().database());
        // The journal is one shared instance; without the reset, answers recorded by one test
        // could turn up in the next.
        LessonRewardJournal::instance().resetForTesting();
        m_h = std::make_unique<TicketHarness>();
        m_log = std::make_unique<LogCapture>();
    }

    void cleanup()
    {
        // The order matters: the screen goes first, then the background tasks run out, and only
        // then does the database they may still be using go away.
        m_h.reset();
        QVERIFY(ticketSettle([] { return ErrorZone::running() == 0; }));
        m_log.reset();
        m_fixture.reset();
        ReducedMotion::setForTesting(std::nullopt);
    }

    void rides_data()
    {
        QTest::addColumn<QString>("bundle");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QStringList>("letters");
        // Above zero it marks a shuffled ride, for which only the size and the lack of repeats are
        // checked. With zero and no letters the row expects a missing group.
        QTest::addColumn<int>("randomCount");
        QTest::addColumn<QString>("suffix");

        const QString five = QStringLiteral(":/ticket_screen_fixture");
        const QString four = QStringLiteral(":/ticket_four_fixture");
        QTest::newRow("group 2 after blank lines") << five << "2" << "" << QStringList{"a", "b", "c"} << 0 << ".png";
        // The spaces around the 1 must be trimmed before the lookup, and the last letter must come
        // out without a carriage return.
        QTest::newRow("group 1 without its CR") << five << " 1 " << "pictures" << QStringList{"t", "a", "r", "s", "e"} << 0 << ".png";
        QTest::newRow("letters mode") << five << "2" << "LETTERS" << QStringList{"a", "b", "c"} << 0 << "_L.png";
        QTest::newRow("Random") << five << "Random" << "" << QStringList() << 6 << ".png";
        QTest::newRow("6") << five << "6" << "words" << QStringList() << 6 << "_L.png";
        // The bundle has only four different letters, so a random ride shrinks to four tickets
        // instead of repeating some to reach six.
        QTest::newRow("random from four letters") << four << "random" << "" << QStringList() << 4 << ".png";
        QTest::newRow("0") << five << "0" << "" << QStringList() << 0 << "";
        QTest::newRow("9") << five << "9" << "" << QStringList() << 0 << "";
        QTest::newRow("x") << five << "x" << "" << QStringList() << 0 << "";
    }

    // The ride a group builds, read through the screen's route arguments.
    void rides()
    {
        QFETCH(QString, bundle);
        QFETCH(QString, group);
        QFETCH(QString, mode);
        QFETCH(QStringList, letters);
        QFETCH(int, randomCount);
        QFETCH(QString, suffix);
        AssetManifestCache::setBundleRootForTesting(bundle);

        // A controller of its own, without a screen: the data rows need only the argument
        // handling, and `initFromArgs` can be awaited to its end.
        TicketScreenController controller(m_h->clock);
        controller.setShuffleSeed(42);
        awaitTask(controller.initFromArgs(QVariantMap{{"ticket", group}, {"mode", mode}}));
        // The mode is normalized: "LETTERS" in the arguments is reported as "words", and a group
        // that is not found still has a mode.
        QCOMPARE(controller.mode(), suffix == QLatin1String("_L.png") ? QStringLiteral("words") : QStringLiteral("pictures"));

        QStringList ride;
        for (const QString &path : controller.rideItems()) {
            // "A_L.png" also ends with ".png", so a picture ride needs the second test to rule out
            // letter glyphs.
            QVERIFY2(path.endsWith(suffix) && (suffix != QLatin1String(".png") || !path.endsWith(QLatin1String("_L.png"))),
                     qPrintable(path));
            // Goes from path to letter and back to a path, which proves that the two helpers undo
            // each other for the current mode.
            QCOMPARE(path, TicketScreenController::imagePathFor(TicketScreenController::letterFor(path), controller.mode()));
            ride << TicketScreenController::letterFor(path);
        }
        if (randomCount > 0) {
            QCOMPARE(ride.size(), randomCount);
            // As many different letters as tickets means that none repeats; the order is left
            // open.
            QCOMPARE(QSet<QString>(ride.begin(), ride.end()).size(), randomCount);
        } else if (letters.isEmpty()) {
            QVERIFY(ride.isEmpty());
            QVERIFY(m_log->contains(QStringLiteral("Group ID \"%1\" not found in GROUPS.CKT").arg(group)));
        } else {
            // A numbered group keeps the order of the file, so the lists are compared element by
            // element.
            QCOMPARE(ride, letters);
            QVERIFY(m_log->contains(QStringLiteral("Using image directory: ")
                                    + (suffix == QLatin1String("_L.png") ? "LETTERS" : "PICTURES")));
        }
        // The glyph suffix is dropped and the letter lowered: "A_L.png" gives "a".
        QCOMPARE(TicketScreenController::letterFor(QStringLiteral("assets/ticket/LETTERS/A_L.png")), QStringLiteral("a"));
    }

    void flashDuration_data()
    {
        QTest::addColumn<QVariantMap>("arguments");
        QTest::addColumn<int>("ms");
        QTest::addColumn<QString>("logged");

        // Clamped to the upper limit: 3000.7 becomes 2500, just as 3 becomes 10 at the lower end.
        QTest::newRow("real above the range") << QVariantMap{{"ticketMs", 3000.7}} << 2500 << "";
        QTest::newRow("text") << QVariantMap{{"ticketMs", "1234"}} << 1234 << "";
        // Text that does not parse falls back to 2000 and is not clamped to a limit.
        QTest::newRow("text that is no number") << QVariantMap{{"flashMs", "fast"}} << 2000 << "";
        QTest::newRow("a list") << QVariantMap{{"ms", QVariantList{1, 2}}} << 2000
                                << "Warning: Unknown type for flash duration: ";
        QTest::newRow("absent") << QVariantMap() << 2000 << "Warning: No flash duration received, defaulting to 2000 ms";
        QTest::newRow("below the range") << QVariantMap{{"ticketMs", 3}} << 10 << "";
        // Both keys are valid here, so 700 instead of 900 shows that flashMs is looked up before
        // ms.
        QTest::newRow("first present key wins") << QVariantMap{{"flashMs", 700}, {"ms", 900}} << 700 << "";
        // Infinity counts as unusable and gives the default 2000; clamping it would have given
        // 2500.
        QTest::newRow("not finite") << QVariantMap{{"ticketMs", qInf()}} << 2000 << "";
    }

    void flashDuration()
    {
        QFETCH(QVariantMap, arguments);
        QFETCH(int, ms);
        QFETCH(QString, logged);
        QCOMPARE(TicketScreenController::flashDurationOf(arguments), ms);
        // Rows without an expected text make no claim about the log.
        if (!logged.isEmpty())
            QVERIFY(m_log->contains(logged));
    }

    void missingGroup_data()
    {
        QTest::addColumn<QVariant>("arguments");
        QTest::addColumn<QString>("logged");
        QTest::newRow("no map") << QVariant() << "No ticket or group found in arguments!";
        QTest::newRow("neither key") << QVariant(QVariantMap{{"mode", "words"}}) << "No ticket or group found in arguments!";
        // The keys exist but hold nothing, which is reported differently from keys that are
        // absent.
        QTest::newRow("empty group") << QVariant(QVariantMap{{"ticket", QVariant()}, {"group", ""}})
                                     << "No ticket or group value provided!";
        QTest::newRow("no such group") << QVariant(QVariantMap{{"group", "9"}}) << "not found in GROUPS.CKT";
    }

    // Nothing to ride: a short message instead of an endless indicator, and back gives false.
    void missingGroup()
    {
        QFETCH(QVariant, arguments);
        QFETCH(QString, logged);
        // An invalid QVariant turns into an empty map here, so the screen cannot show the case of
        // no arguments at all; the bare controller below covers it.
        TicketScreen *screen = m_h->open(arguments.toMap());
        QVERIFY(screen);
        if (!arguments.isValid()) {
            // A push without arguments: the controller reads none.
            TicketScreenController bare(m_h->clock);
            awaitTask(bare.initFromArgs(QVariant()));
            QVERIFY(bare.rideUnavailable());
        }
        QVERIFY(m_log->contains(logged));
        QVERIFY(screen->messageLabel());
        QVERIFY(screen->controller().rideItems().isEmpty());
        m_h->nav->maybePop();
        // The optional must hold a QVariant that is false; an empty one would mean that the route
        // never closed.
        QCOMPARE(m_h->closedWith(), std::optional<QVariant>(false));
    }

    // Nothing for the lead-in, the ticket for the flash duration, then the answer panel.
    void flashCycle()
    {
        TicketScreen *screen = m_h->open({{"ticket", "2"}, {"ticketMs", 400}});
        QVERIFY(screen);
        QVERIFY(m_log->contains(QStringLiteral("Flash duration applied: 400 ms")));
        QVERIFY(m_log->contains(QStringLiteral("Loaded ticket letters for group 2: ")));
        QVERIFY(screen->startCard());
        QVERIFY(ticketSettle([&] { return screen->startCard() && screen->startCard()->hasFocus(); }));
        QCOMPARE(screen->startCard()->accessibleName(), QStringLiteral("Ticket start"));
        QCOMPARE(screen->playButton()->objectName(), QStringLiteral("ticket-play"));
        QCOMPARE(screen->statusLabel()->text(), QStringLiteral("Ride 1 • Group 2 • 400 ms"));
        QVERIFY(screen->settingsButton() && screen->settingsButton()->isEnabled());
        // The lead-in starts with the ride, not with the screen, so three seconds on the start
        // card change nothing.
        m_h->advance(3000);
        QVERIFY(screen->startCard());

        QTest::keyClick(screen->startCard(), Qt::Key_Enter);
        QVERIFY(!screen->controller().notStarted());
        QVERIFY(!screen->startCard());
        // Splits the 1000 ms lead-in as 500 + 499 + 1 around the second start. Had that start
        // begun the lead-in again, the ticket would appear at 1500 ms instead of 1000.
        m_h->advance(500);
        screen->controller().beginRide(); // a second Enter restarts nothing
        m_h->advance(499);
        QVERIFY(!screen->ticketPicture());
        QVERIFY(!screen->answerPanel());
        m_h->advance(1);
        QVERIFY(screen->ticketPicture());
        QCOMPARE(screen->ticketPicture()->path(), QStringLiteral("assets/ticket/PICTURES/A.png"));
        QCOMPARE(screen->ticketPicture()->height(), 180);
        QCOMPARE(screen->ticketPicture()->scale(), 1.0);
        // The flash lasts exactly the 400 ms from the arguments: still there after 399, gone one
        // later.
        m_h->advance(399);
        QVERIFY(screen->ticketPicture());
        m_h->advance(1);
        QVERIFY(!screen->ticketPicture());
        QVERIFY(screen->answerPanel());
        QVERIFY(screen->controller().awaitingAnswer());
        QCOMPARE(screen->answerPanel()->letterCount(), 1);
        QCOMPARE(screen->answerPanel()->submitButton()->text(), QStringLiteral("Check answer"));
        // The screen now waits for the rider alone; a timer left over could change the ticket
        // under the answer.
        QCOMPARE(m_h->clock.pendingTimers(), 0);
    }

    // A resumed issued ride goes on at its first unanswered ticket; a refused one shows the message.
    void issuedRide_data()
    {
        QTest::addColumn<int>("questions");
        QTest::addColumn<bool>("refused");
        QTest::newRow("3 of 5 restored") << 5 << false;
        // Group 1 has five letters, so an assessment issued for six questions does not fit it and
        // the ride is refused.
        QTest::newRow("wrong group count") << 6 << true;
    }

    void issuedRide()
    {
        QFETCH(int, questions);
        QFETCH(bool, refused);
        const std::shared_ptr<SpellingRewardAttempt> attempt = m_h->attempt(QStringLiteral("1"), questions);
        if (!refused) {
            // Recorded before the screen opens, so that loading finds them. Against t, a, r the
            // answers "T", "x" and " r " count as right, wrong, right: case and outer spaces are
            // ignored, which gives two stars and index 3.
            awaitTask(attempt->record(0, QStringLiteral("T")));
            awaitTask(attempt->record(1, QStringLiteral("x")));
            awaitTask(attempt->record(2, QStringLiteral(" r ")));
        }
        TicketScreen *screen = m_h->open({{"ticket", "1"}, {"rewardAttempt", rewardAttemptArgument(attempt)}});
        QVERIFY(screen);
        const TicketScreenController &c = screen->controller();
        if (refused) {
            QCOMPARE(c.errorText(), std::optional<QString>(TicketScreenController::kVerificationFailed));
            QCOMPARE(screen->messageLabel()->text(), TicketScreenController::kVerificationFailed);
            QVERIFY(m_log->contains(QStringLiteral("Error loading GROUPS.CKT file")));
            m_h->nav->maybePop();
            QVERIFY(m_h->closedWith());
            // A refused assessment closes with no value at all, unlike a missing group, which
            // closes with false.
            QVERIFY(!m_h->result->isValid());
            return;
        }
        QCOMPARE(c.ticketIndex(), 3);
        QCOMPARE(c.rightCount(), 2);
        QVERIFY(!c.notStarted());
        QVERIFY(!screen->startCard());
        auto *header = screen->findChild<TicketAdventureHeader *>();
        QVERIFY(header);
        QCOMPARE(header->footer(), QStringLiteral("Ticket 4 / 5"));
        QCOMPARE(header->strip()->accessibleName(), QStringLiteral("Ticket 4 of 5. 2 stars earned."));
        // No start is needed: the lead-in of a resumed ride is already running, and the fourth
        // letter of group 1 is s.
        m_h->advance(1000);
        QCOMPARE(screen->ticketPicture()->path(), QStringLiteral("assets/ticket/PICTURES/S.png"));
    }

    // Every letter of the built-in groups has its letter glyph and its ticket picture.
    void builtInTickets()
    {
        // Without the fixture root the assets come from the application's own bundle.
        AssetManifestCache::setBundleRootForTesting(QString());
        const QString groups = QString::fromUtf8(AssetManifestCache::loadAsset(TicketScreenController::kGroupsFile));
        QSet<QChar> letters;
        for (const QChar c : groups) {
            if (!c.isSpace())
                letters.insert(c);
        }
        // Guards the loop below, which would pass without checking anything if the groups file
        // came back empty.
        QVERIFY(letters.size() >= 12);
        for (const QChar c : letters) {
            for (const QString &mode : {QStringLiteral("words"), QStringLiteral("pictures")}) {
                const QString path = TicketScreenController::imagePathFor(QString(c), mode);
                QVERIFY2(!QImage::fromData(AssetManifestCache::loadAsset(path)).isNull(), qPrintable(path));
            }
        }
    }

    // The window's back move closes with the screen's own value, like its back button.
    void routeResult_data()
    {
        QTest::addColumn<bool>("backKey");
        QTest::newRow("app bar back") << false;
        QTest::newRow("window back key") << true;
    }

    void routeResult()
    {
        QFETCH(bool, backKey);
        TicketScreen *screen = m_h->open({{"ticket", "2"}});
        QVERIFY(screen);
        screen->controller().beginRide();
        // No duration was passed, so the default applies: 1000 ms lead-in and 2000 ms flash end
        // exactly at 3000.
        m_h->advance(3000);
        QVERIFY(screen->answerPanel());
        if (backKey) {
            QVERIFY(m_h->nav->maybePop(true));
        } else {
            // Takes the first tool button found in the view, so another one placed ahead of the
            // back button would be clicked instead.
            auto *back = screen->currentView()->findChild<QToolButton *>();
            QVERIFY(back);
            back->click();
        }
        QCOMPARE(m_h->closedWith(), std::optional<QVariant>(false));
        QVERIFY(screen->controller().isClosed());
    }
};

KESTROVA_WIDGET_TEST_MAIN(TicketScreenTest)

#include "ticket_screen_test.moc"
