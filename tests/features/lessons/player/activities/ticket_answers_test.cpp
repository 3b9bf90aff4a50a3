/*
 * Drives a ticket lesson screen through whole rides: tickets are flashed, letters typed and
 * feedback dismissed, then the controller, the answer journal, the results table and the route's
 * closing value are checked. Before a test, init() builds a fresh database and harness and
 * installs doubles for cloud sync and sound; cleanup() removes them once background work has
 * drained. Most tests start with open(), which hooks in a recording train sound and begins the
 * ride, then step through tickets with answer() or answerAll(). Timed waits are crossed with
 * m_h->advance(), while ticketSettle() waits for asynchronous results, so a check on saved data
 * has to come after a settle.
 */
#include "database_fixture.h"
#include "log_capture.h"
#include "reward_test_session.h"
#include "shown_texts.h"
#include "test_environment.h"
#include "ticket_harness.h"

#include "platform/assets/arcade_audio_player.h"
#include "platform/assets/asset_manifest_cache.h"
#include "core/kestrova_application.h"
#include "data/database/local_database.h"
#include "features/lessons/player/lesson_feedback.h"
#include "features/lessons/player/presentation/lesson_result_action.h"
#include "features/records/student_sync/student_results_cloud_repository.h"
#include "platform/preferences.h"
#include "platform/secure_storage.h"
#include "features/services/app_services/arcade_audio_service.h"
#include "kit/ui/reduced_motion.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <qcoro/qcorosignal.h>

namespace {

// Reports a result as synced straight away, so a finished ride never waits on a real cloud call.
class TicketResultsCloud : public StudentResultsCloudRepository
{
public:
    QCoro::Task<bool> syncResult(QVariantMap) override { co_return true; }
};

// Turns playback into a list of file paths. Only play() leaves a trace, so the size of the list is
// the number of clips played.
class TicketRecordingPlayer : public ArcadeAudioPlayer
{
public:
    explicit TicketRecordingPlayer(QStringList *played) : m_played(played) {}
    void setVolume(int) override {}
    void setLooping(bool) override {}
    void setSource(const QString &) override {}
    void play(const QString &filePath) override { *m_played << filePath; }
    void stop() override {}
    void dispose() override {}

private:
    // Not owned. The list has to outlive the services that hold players; the tests pass lists that
    // are members of the test object.
    QStringList *m_played;
};

// Holds sounds back until it opens.
class TicketSoundGate : public QObject
{
    Q_OBJECT

Q_SIGNALS:
    // The signal keeps no state: a sound that starts waiting after it was emitted waits for the
    // next emission.
    void opened();
};

// `gate`, when given, holds every sound back until it opens.
std::shared_ptr<ArcadeAudioService> ticketRecordingService(QStringList *played, TicketSoundGate *gate = nullptr)
{
    // The loader can run long after this call. If the gate has been destroyed by then, the
    // QPointer is null and the load goes ahead without waiting.
    QPointer<TicketSoundGate> held(gate);
    return ArcadeAudioService::create([played] { return std::make_shared<TicketRecordingPlayer>(played); },
                                      [held](QString) -> QCoro::Task<QByteArray> {
                                          // A coroutine lambda's captures live in the closure, not
                                          // in the coroutine frame. `held` is read only before the
                                          // suspension, so nothing after the resumption depends on
                                          // the closure.
                                          if (held)
                                              co_await qCoro(held.data(), &TicketSoundGate::opened);
                                          // The recording player never decodes these bytes; it
                                          // only notes the path.
                                          co_return QByteArray("RIFF-ticket");
                                      });
}

} // namespace

// Each test gets its own database, harness, log and counters from init(). Tests with a _data()
// partner run once per row, with init() and cleanup() around each row.
class TicketAnswersTest : public QObject
{
    Q_OBJECT

    SecureStorage m_secure;
    std::unique_ptr<DatabaseFixture> m_fixture;
    std::unique_ptr<TicketHarness> m_h;
    std::unique_ptr<LogCapture> m_log;
    TicketResultsCloud m_cloud;
    // Clips from the service that the screen's controller makes for itself. They are kept apart
    // from m_cuePlays, which the app-wide service from init() fills, so train clips can be counted
    // without the other cues.
    QStringList m_trainPlays;
    QStringList m_cuePlays;
    // Counts calls of the audio factory, which shows whether the controller reuses its train
    // service or makes a new one.
    int m_trainServices = 0;
    TicketSoundGate m_gate;
    // Read when the factory runs, not when the hook is installed, so a test must set it before
    // open().
    bool m_gated = false;

    TicketScreen *open(const QVariantMap &arguments)
    {
        // Set before m_h->open(), because the hook receives the screen that call creates and must
        // have the factory in place before the ride can ask for sound.
        m_h->configure = [this](TicketScreen *screen) {
            screen->controller().setAudioFactory([this] {
                ++m_trainServices;
                return ticketRecordingService(&m_trainPlays, m_gated ? &m_gate : nullptr);
            });
        };
        TicketScreen *screen = m_h->open(arguments);
        // The ride is begun only if the screen is still waiting to start. A null screen is passed
        // back for the caller's QVERIFY.
        if (screen && screen->controller().notStarted())
            screen->controller().beginRide();
        return screen;
    }

    // Flashes the current ticket, types `text` and, unless the answer is refused, goes on from
    // the feedback. Gives the feedback's answer line ("" when the answer was right).
    std::optional<QString> answer(TicketScreen *screen, const QString &text)
    {
        // One jump covers both the wait and the flash: redoRounds() sees a picture 1500 ms after a
        // round starts, and plainRide() sets ticketMs to 100. Without it there is no answer panel
        // yet.
        m_h->advance(3000);
        if (!screen->answerPanel())
            return std::nullopt;
        // Typing a letter submits it, so no Enter follows.
        QTest::keyClicks(screen->answerPanel()->field(), text);
        LessonWordFeedbackDialog *dialog = nullptr;
        // A refused answer never opens a dialog, so the end of saving also ends the wait. This
        // relies on savingAnswer() being set by the key press itself; otherwise the wait could
        // stop before the dialog arrives.
        ticketSettle([&] {
            dialog = openDialog(screen);
            return dialog || !screen->controller().savingAnswer();
        });
        if (!dialog)
            return std::nullopt;
        const auto *line = dialog->findChild<QLabel *>(QStringLiteral("answerText"));
        // A missing label becomes an empty string, while nullopt is kept for a step that failed.
        // Callers can therefore tell a right answer from a ride that got stuck.
        const QString shown = line ? line->text() : QString();
        dialog->goOn();
        if (!ticketSettle([&] { return !screen->controller().feedbackShowing(); }))
            return std::nullopt;
        return shown;
    }

    // A closed dialog can still be a child of the screen, so it is skipped; otherwise the second
    // ticket could pick up the first ticket's feedback.
    static LessonWordFeedbackDialog *openDialog(TicketScreen *screen)
    {
        for (LessonWordFeedbackDialog *dialog : screen->findChildren<LessonWordFeedbackDialog *>()) {
            if (!dialog->isClosed())
                return dialog;
        }
        return nullptr;
    }

    // Tests whether each step went through, not whether the answer was right: a miss gives
    // optional("q"), which counts as true here. It stops at the first step that fails.
    bool answerAll(TicketScreen *screen, const QStringList &texts)
    {
        for (const QString &text : texts) {
            if (!answer(screen, text))
                return false;
        }
        return true;
    }

    // Matches part of the button's text. Gives null before the ride is complete or when nothing
    // matches, and callers click the result directly, so they must finish the ride first.
    static LessonResultAction *action(TicketScreen *screen, const QString &label)
    {
        if (!screen->rideComplete())
            return nullptr;
        for (LessonResultAction *candidate : screen->rideComplete()->actions()) {
            if (candidate->text().contains(label))
                return candidate;
        }
        return nullptr;
    }

    // Reads through a separate connection opened for each call, so it sees what was written to the
    // database file rather than anything the app holds in memory. The oldest row comes first.
    QList<QVariantMap> rows()
    {
        SideConnection side(m_fixture->databasePath());
        return side.rows(QStringLiteral("SELECT * FROM results WHERE type = 'ticket' ORDER BY rowid"));
    }

    // The slug is what makes a ride write a results row; withoutSlug() leaves it out. Judging by
    // the answers the tests expect, group 1 asks for t a r s e, group 2 for a b c and group 3 for
    // l o b i m u.
    static QVariantMap plainRide(const QString &group)
    {
        return {{"ticket", group}, {"student", QVariantMap{{"slug", "amy"}}}, {"session_id", "s-1"}, {"ticketMs", 100}};
    }

private slots:
    void initTestCase()
    {
        // Process-wide, so it is set once for the run and put back in cleanupTestCase().
        AssetManifestCache::setBundleRootForTesting(QStringLiteral(":/ticket_screen_fixture"));
        startRewardTestSession(m_secure);
    }

    void cleanupTestCase() { AssetManifestCache::setBundleRootForTesting(QString()); }

    void init()
    {
        ReducedMotion::setForTesting(true);
        m_fixture = std::make_unique<DatabaseFixture>();
        // Waits until the database is open before the harness and its screens are built.
        awaitTask(LocalDatabase::instance().database());
        LessonRewardJournal::instance().resetForTesting();
        StudentResultsCloudRepository::setInstanceForTesting(&m_cloud);
        // The service holds only a pointer to the list, so clearing the list further down does not
        // detach it.
        ArcadeAudioService::setInstanceForTesting(ticketRecordingService(&m_cuePlays));
        // Sounds are on unless a test says otherwise. trainSound() overrides this before opening
        // its screen, and cleanup() removes the key so the choice doesn't carry over.
        Preferences::instance().setBool(QStringLiteral("ticket_audio.effects"), true);
        m_h = std::make_unique<TicketHarness>();
        m_log = std::make_unique<LogCapture>();
        m_trainPlays.clear();
        m_cuePlays.clear();
        m_trainServices = 0;
        m_gated = false;
    }

    void cleanup()
    {
        // The harness goes first because an open route keeps one task of its own running, and the
        // count below could not reach zero while it does.
        m_h.reset();
        // Remaining tasks may still use the database or the installed doubles, so they must end
        // before either is taken away.
        QVERIFY(ticketSettle([] { return ErrorZone::running() == 0; }));
        ArcadeAudioService::setInstanceForTesting(nullptr);
        StudentResultsCloudRepository::setInstanceForTesting(nullptr);
        Preferences::instance().remove(QStringLiteral("ticket_audio.effects"));
        m_log.reset();
        m_fixture.reset();
        ReducedMotion::setForTesting(std::nullopt);
    }

    void typedAnswer_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("right");
        QTest::addColumn<QString>("shown");
        QTest::newRow("upper case") << "A" << true << "";
        QTest::newRow("lower case") << "a" << true << "";
        // A lone space is trimmed to nothing but still counts as an answer: it is judged wrong,
        // journalled as an empty string and shown as "No answer".
        QTest::newRow("a space") << " " << false << "No answer";
        QTest::newRow("another letter") << "q" << false << "q";
    }

    // The first answer is judged without case and journalled exactly as typed (trimmed).
    void typedAnswer()
    {
        QFETCH(QString, typed);
        QFETCH(bool, right);
        QFETCH(QString, shown);
        const std::shared_ptr<SpellingRewardAttempt> attempt = m_h->attempt(QStringLiteral("2"), 3);
        TicketScreen *screen = open({{"ticket", "2"}, {"rewardAttempt", rewardAttemptArgument(attempt)}});
        QVERIFY(screen);
        // Comparing with an optional checks two things at once: that the step went through, and
        // which text the feedback showed.
        QCOMPARE(answer(screen, typed), std::optional<QString>(shown));
        QCOMPARE(screen->controller().results(), QList<bool>{right});
        QCOMPARE(TicketHarness::journalled(), QStringList{typed.trimmed()});
        // Right or wrong, the first answer moves the ride on to the second ticket.
        QCOMPARE(screen->controller().ticketIndex(), 1);
    }

    // The lesson launch passes its "language": an Afrikaans lesson's answer feedback is Afrikaans.
    void feedbackSpeaksTheLessonLanguage_data()
    {
        QTest::addColumn<QVariant>("language");
        QTest::addColumn<QStringList>("missTexts");
        QTest::addColumn<QStringList>("hitTexts");
        const QStringList afrikaansMiss{"Hou aan oefen!", "Korrekte woord", "Jy het gespel", "Volgende woord"};
        const QStringList afrikaansHit{"Mooi gespel!", "Korrekte woord", "Volgende woord"};
        const QStringList englishMiss{"Keep practising!", "Correct word", "You spelled", "Next word"};
        const QStringList englishHit{"Well spelled!", "Correct word", "Next word"};
        QTest::newRow("Afrikaans lesson") << QVariant("Afrikaans") << afrikaansMiss << afrikaansHit;
        QTest::newRow("af lesson") << QVariant("af") << afrikaansMiss << afrikaansHit;
        QTest::newRow("English lesson") << QVariant("English") << englishMiss << englishHit;
        // An invalid QVariant means the "language" argument is left out altogether, and the
        // feedback is then expected in English.
        QTest::newRow("no language") << QVariant() << englishMiss << englishHit;
    }

    void feedbackSpeaksTheLessonLanguage()
    {
        QFETCH(QVariant, language);
        QFETCH(QStringList, missTexts);
        QFETCH(QStringList, hitTexts);
        QVariantMap arguments = plainRide(QStringLiteral("2"));
        if (language.isValid())
            arguments.insert(QStringLiteral("language"), language);
        TicketScreen *screen = open(arguments);
        QVERIFY(screen);
        const auto shownTexts = [](LessonWordFeedbackDialog *dialog) {
            QStringList texts;
            // The fixed order of names gives the order of the expected lists. A hit has no
            // "answerCaption" label, which is why its list has three texts and a miss has four.
            for (const char *name : {"feedbackTitle", "correctWordCaption", "answerCaption"})
                if (const auto *label = dialog->findChild<QLabel *>(QLatin1String(name)))
                    texts << label->text();
            texts << dialog->continueButton()->text();
            return texts;
        };
        // A miss on the first ticket ("a"), then a hit on the second ("b").
        for (const auto &[typed, expected] : {std::pair{QStringLiteral("q"), missTexts}, std::pair{QStringLiteral("b"), hitTexts}}) {
            m_h->advance(3000);
            QVERIFY(screen->answerPanel());
            QTest::keyClicks(screen->answerPanel()->field(), typed);
            LessonWordFeedbackDialog *dialog = nullptr;
            // The assignment sits inside the condition so that the dialog that ended the wait is
            // the one checked below.
            QVERIFY(ticketSettle([&] { return (dialog = openDialog(screen)) != nullptr; }));
            QCOMPARE(shownTexts(dialog), expected);
            dialog->goOn();
            // The feedback must be gone before the next pass moves the clock, or the second ticket
            // would not be asked.
            QVERIFY(ticketSettle([&] { return !screen->controller().feedbackShowing(); }));
        }
    }

    // Every text of the ride follows the lesson's language, from the start card through the
    // prompt to the ride-complete panel, started by Enter and answered by typing.
    void rideSpeaksTheLessonLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("start");
        QTest::addColumn<QStringList>("asking");
        // Two right out of three is 66.7%, which the panel rounds to 67%.
        QTest::addColumn<QStringList>("complete");
        QTest::newRow("Afrikaans")
            << "Afrikaans" << QStringList{"Kaartjietrein", "Instellings", "Druk Speel (of Enter) om te begin", "Speel"}
            << QStringList{"Almal aan boord!", "Onthou jou kaartjie!", "Kaartjie 1 / 3", "Tik jou kaartjieletter",
                           "Kontroleer antwoord", "Jou antwoord", "Rit 1 • Groep 2 • 100 ms"}
            << QStringList{"Rit voltooi", "Toet toet!", "Goeie rit! Kom ons versamel saam daardie moeilike kaartjies.",
                           "2 / 3 kaartjies versamel · 67%", "Ry verder", "Verstel metode", "Terug na les"};
        QTest::newRow("English")
            << "English" << QStringList{"Ticket Train", "Settings", "Press Play (or Enter) to begin", "Play"}
            << QStringList{"All aboard!", "Remember your ticket!", "Ticket 1 / 3", "Type your ticket letter",
                           "Check answer", "Your answer", "Ride 1 • Group 2 • 100 ms"}
            << QStringList{"Ride complete", "Choo choo!", "Good ride! Let’s collect those tricky tickets together.",
                           "2 / 3 tickets collected · 67%", "Keep riding", "Adjust method", "Back to lesson"};
    }

    void rideSpeaksTheLessonLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QStringList, start);
        QFETCH(QStringList, asking);
        QFETCH(QStringList, complete);
        QVariantMap arguments = plainRide(QStringLiteral("2"));
        arguments.insert(QStringLiteral("language"), language);
        // Goes to the harness directly, because open() would begin the ride and the start card
        // could not be checked.
        TicketScreen *screen = m_h->open(arguments);
        QVERIFY(screen);
        const auto shown = [screen] { return shownTexts(screen); };
        // Gives an empty string when every text is found, otherwise a message naming the first
        // missing one, which QCOMPARE then prints. The screen is read anew on each call, so the
        // same lambda serves all three stages.
        const auto showsAll = [&shown](const QStringList &expected) {
            const QStringList texts = shown();
            for (const QString &text : expected)
                if (!texts.contains(text))
                    return text + QStringLiteral(" missing from ") + texts.join(u'|');
            return QString();
        };
        QCOMPARE(showsAll(start), QString());
        QVERIFY(screen->controller().notStarted());
        // The key goes to whichever widget has focus, so this also shows that Enter works on the
        // start card without a click first.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(!screen->controller().notStarted());
        m_h->advance(3000);
        QVERIFY(screen->answerPanel());
        QCOMPARE(showsAll(asking), QString());

        // One miss of three ("a", "b", "c").
        QVERIFY(answerAll(screen, {"q", "b", "c"}));
        QVERIFY(screen->rideComplete());
        QCOMPARE(showsAll(complete), QString());
    }

    // A resumed issued ride completes at once when all is journalled; otherwise its last answer
    // submits the section and the panel shows what the section earned.
    void resumedIssuedRide_data()
    {
        QTest::addColumn<int>("journalledBefore");
        QTest::newRow("all 5 journalled") << 5;
        QTest::newRow("4 of 5 journalled") << 4;
    }

    void resumedIssuedRide()
    {
        QFETCH(int, journalledBefore);
        const std::shared_ptr<SpellingRewardAttempt> attempt = m_h->attempt(QStringLiteral("1"), 5);
        const QStringList letters{"t", "a", "r", "s", "e"};
        // With 4 journalled, t a r s are recorded and only the fifth ticket is left. It is
        // answered below with "E", which matches "e" because case is ignored.
        for (int i = 0; i < journalledBefore; ++i)
            awaitTask(attempt->record(i, letters.at(i)));
        QVariantMap arguments = plainRide(QStringLiteral("1"));
        arguments.insert("rewardAttempt", rewardAttemptArgument(attempt));
        TicketScreen *screen = open(arguments);
        QVERIFY(screen);
        if (journalledBefore < 5)
            QVERIFY(answer(screen, QStringLiteral("E")));
        // With all 5 journalled nothing is typed, so both the panel and the row have to come from
        // opening the screen alone.
        QVERIFY(ticketSettle([&] { return screen->rideComplete() && rows().size() == 1; }));
        QCOMPARE(rows().first().value("correct_answers").toInt(), 5);
        QVERIFY(ticketSettle([&] { return attempt->isSubmitted() && screen->controller().rewardFeedback(); }));
        // The section is submitted exactly once, whether the ride was already complete or finished
        // by typing.
        QCOMPARE(m_h->sectionSubmits, 1);
        QCOMPARE(screen->controller().rewardFeedback()->message(), QStringLiteral("Ticket bonus earned"));
        QVERIFY(screen->rideComplete()->rewardBuilder());
    }

    // 4 of 6: one row; the wrong tickets are ridden again until right; the row stays as it was.
    void redoRounds()
    {
        TicketScreen *screen = open(plainRide(QStringLiteral("3")));
        QVERIFY(screen);
        const TicketScreenController &c = screen->controller();
        // Group 3 is l o b i m u, so the two "x" miss tickets 3 and 4 (b and i) and "U" is a hit:
        // 4 of 6.
        QVERIFY(answerAll(screen, {"l", "o", "x", "x", "m", "U"}));
        QVERIFY(screen->rideComplete());
        QVERIFY(ticketSettle([&] { return rows().size() == 1; }));
        const QVariantMap row = rows().first();
        QCOMPARE(row.value("student_slug").toString(), QStringLiteral("amy"));
        QCOMPARE(row.value("story").toString(), QStringLiteral("3"));
        QCOMPARE(row.value("session_id").toString(), QStringLiteral("s-1"));
        QCOMPARE(row.value("total_questions").toInt(), 6);
        QCOMPARE(row.value("correct_answers").toInt(), 4);
        // The row keeps the unrounded percentage, about 66.67.
        QCOMPARE(row.value("score").toDouble(), 4.0 / 6.0 * 100.0);
        QCOMPARE(c.completedRides(), 1);

        action(screen, QStringLiteral("Keep riding"))->click();
        QVERIFY(c.redoRound());
        // The redo round holds only the missed tickets, in their original order.
        QCOMPARE(c.rideItems(), (QStringList{"assets/ticket/PICTURES/B.png", "assets/ticket/PICTURES/I.png"}));
        // Pins the delay before the first redo picture: nothing at 1499 ms, the picture at 1500
        // ms.
        m_h->advance(1499);
        QVERIFY(!screen->ticketPicture());
        m_h->advance(1);
        QCOMPARE(screen->ticketPicture()->path(), QStringLiteral("assets/ticket/PICTURES/B.png"));

        // "z" misses b again and "i" is right, so the next cycle is left with b alone.
        QVERIFY(answerAll(screen, {"z", "i"}));
        QVERIFY(m_log->contains(QStringLiteral("Redo round complete with some incorrect answers. Preparing next redo cycle.")));
        QCOMPARE(c.rideItems(), QStringList{"assets/ticket/PICTURES/B.png"});
        // The next cycle starts without a button press, and its picture comes after 1300 ms rather
        // than 1500.
        m_h->advance(1299);
        QVERIFY(!screen->ticketPicture());
        m_h->advance(1);
        QVERIFY(screen->ticketPicture());

        QVERIFY(answer(screen, QStringLiteral("b")));
        QVERIFY(m_log->contains(QStringLiteral("All incorrect words now correct. Ending test.")));
        QVERIFY(screen->rideComplete());
        // The panel counts the last round only, so one ticket out of one gives 100% although the
        // recorded result was 4 of 6.
        QCOMPARE(screen->rideComplete()->scoreLine(), QStringLiteral("1 / 1 tickets collected · 100%"));
        QVERIFY(!screen->rideComplete()->findChildren<QLabel *>().isEmpty());
        bool practiceLine = false;
        for (const QLabel *label : screen->rideComplete()->findChildren<QLabel *>())
            practiceLine = practiceLine || label->text() == QStringLiteral("Practice round · Original result unchanged");
        QVERIFY(practiceLine);
        // The first pass and the finished redo count as one ride each; the redo cycle that still
        // had a miss added nothing.
        QCOMPARE(c.completedRides(), 2);
        // Only the route's own wait is left running.
        QVERIFY(ticketSettle([] { return ErrorZone::running() == 1; }));
        QCOMPARE(rows().size(), 1);
        QCOMPARE(rows().first().value("correct_answers").toInt(), 4);

        m_h->nav->maybePop();
        QCOMPARE(m_h->closedWith(), std::optional<QVariant>(true));
    }

    // All right: a practice ride of the same group follows and writes nothing.
    void practiceRide()
    {
        TicketScreen *screen = open(plainRide(QStringLiteral("2")));
        QVERIFY(screen);
        const TicketScreenController &c = screen->controller();
        // With no miss there is nothing to redo, so "Keep riding" starts ride 2 with the whole
        // group.
        QVERIFY(answerAll(screen, {"a", "b", "c"}));
        QVERIFY(ticketSettle([&] { return rows().size() == 1; }));
        action(screen, QStringLiteral("Keep riding"))->click();
        QVERIFY(ticketSettle([&] { return c.rideNumber() == 2; }));
        QVERIFY(c.practiceRide());
        QVERIFY(!c.redoRound());
        QCOMPARE(c.ticketIndex(), 0);
        QCOMPARE(screen->statusLabel()->text(), QStringLiteral("Ride 2 • Group 2 • 100 ms"));
        // Two of three tickets are answered, one of them wrong, so the practice ride is left
        // unfinished with a miss in it.
        QVERIFY(answerAll(screen, {"a", "x"}));
        QVERIFY(!c.roundComplete());

        // In the middle of the practice ride the recorded result still counts.
        m_h->nav->maybePop();
        QCOMPARE(m_h->closedWith(), std::optional<QVariant>(true));
        QVERIFY(ticketSettle([] { return ErrorZone::running() == 0; }));
        // The abandoned practice ride added no row and left the recorded 3 of 3 unchanged.
        QCOMPARE(rows().size(), 1);
        QCOMPARE(rows().first().value("correct_answers").toInt(), 3);
    }

    // Without a slug no row is written and only a completed ride on screen counts.
    void withoutSlug()
    {
        TicketScreen *screen = open({{"ticket", "2"}, {"ticketMs", 100}});
        QVERIFY(screen);
        QVERIFY(answerAll(screen, {"a", "x", "c"}));
        QVERIFY(screen->rideComplete());
        QVERIFY(!screen->controller().resultRecorded());
        // Leaving the completed panel for a new round is what makes the route close with false: no
        // result was recorded, and no completed ride is on screen any more.
        action(screen, QStringLiteral("Keep riding"))->click();
        QVERIFY(!screen->controller().roundComplete());
        m_h->nav->maybePop();
        QCOMPARE(m_h->closedWith(), std::optional<QVariant>(false));
        QVERIFY(ticketSettle([] { return ErrorZone::running() == 0; }));
        QVERIFY(rows().isEmpty());
    }

    // A refused journal write keeps the ticket waiting with its letter; a second submit journals it.
    void journalRefusal()
    {
        const std::shared_ptr<SpellingRewardAttempt> attempt = m_h->attempt(QStringLiteral("2"), 3);
        TicketScreen *screen = open({{"ticket", "2"}, {"rewardAttempt", rewardAttemptArgument(attempt)}});
        QVERIFY(screen);
        {
            SideConnection side(m_fixture->databasePath());
            // Both answer tables refuse inserts, so the test does not depend on which of them the
            // attempt writes to. The name fills both %1 places, giving for example
            // refuse_rewards_lesson_answers on rewards_lesson_answers.
            for (const char *table : {"rewards_lesson_answers", "rewards_lesson_module_answers"}) {
                QVERIFY(side.exec(QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE INSERT ON %1 BEGIN "
                                                 "SELECT RAISE(ABORT, 'journal refused'); END")
                                      .arg(QLatin1String(table))));
            }
        }
        m_h->advance(3000);
        LessonAnswerPanel *panel = screen->answerPanel();
        QVERIFY(panel);
        QTest::keyClicks(panel->field(), QStringLiteral("A"));
        QVERIFY(ticketSettle([&] { return !m_h->nav->snackBarMessage().isEmpty(); }));
        QCOMPARE(m_h->nav->snackBarMessage(), TicketScreenController::kSaveFailed);
        // Both flags must clear before the panel can take a second submit.
        QVERIFY(ticketSettle([&] { return !screen->controller().savingAnswer() && !panel->isBusy(); }));
        // The same panel object must survive the refusal, since a rebuilt one would lose the typed
        // letter.
        QCOMPARE(screen->answerPanel(), panel);
        QCOMPARE(panel->field()->text(), QStringLiteral("A"));
        QVERIFY(screen->controller().awaitingAnswer());
        QCOMPARE(screen->controller().ticketIndex(), 0);
        // An empty list and an empty first entry both mean that nothing was journalled for this
        // ticket.
        QVERIFY(TicketHarness::journalled().isEmpty() || TicketHarness::journalled().value(0).isEmpty());
        {
            SideConnection side(m_fixture->databasePath());
            for (const char *table : {"rewards_lesson_answers", "rewards_lesson_module_answers"})
                QVERIFY(side.exec(QStringLiteral("DROP TRIGGER refuse_%1").arg(QLatin1String(table))));
        }
        // The letter is still in the field, so Enter alone submits it again.
        QTest::keyClick(panel->field(), Qt::Key_Return);
        LessonWordFeedbackDialog *dialog = nullptr;
        QVERIFY(ticketSettle([&] { return (dialog = openDialog(screen)) != nullptr; }));
        QCOMPARE(TicketHarness::journalled().value(0), QStringLiteral("A"));
        dialog->goOn();
        QVERIFY(ticketSettle([&] { return screen->controller().ticketIndex() == 1; }));
    }

    // A lost row is logged; the section still closes as done.
    void failedRowWrite()
    {
        TicketScreen *screen = open(plainRide(QStringLiteral("2")));
        QVERIFY(screen);
        {
            SideConnection side(m_fixture->databasePath());
            // Renamed only after the screen has opened, so the opening runs against a normal
            // database and just the later insert finds no table.
            QVERIFY(side.exec(QStringLiteral("ALTER TABLE results RENAME TO results_gone")));
        }
        QVERIFY(answerAll(screen, {"a", "b", "c"}));
        QVERIFY(ticketSettle([&] { return m_log->contains(QStringLiteral("Failed to save ticket result: ")); }));
        // True even though the write failed, so resultRecorded() is no proof that a row exists.
        QVERIFY(screen->controller().resultRecorded());
        m_h->nav->maybePop();
        QCOMPARE(m_h->closedWith(), std::optional<QVariant>(true));
    }

    void trainSound_data()
    {
        QTest::addColumn<bool>("soundsOn");
        QTest::newRow("sounds on") << true;
        QTest::newRow("sounds off") << false;
    }

    // One train clip per completed ride while sounds are on; the steam counts rides regardless.
    void trainSound()
    {
        QFETCH(bool, soundsOn);
        Preferences::instance().setBool(QStringLiteral("ticket_audio.effects"), soundsOn);
        TicketScreen *screen = open(plainRide(QStringLiteral("2")));
        QVERIFY(screen);
        QCOMPARE(screen->controller().soundsOn(), soundsOn);
        QVERIFY(answerAll(screen, {"a", "b", "c"}));
        QCOMPARE(screen->controller().completedRides(), 1);
        action(screen, QStringLiteral("Keep riding"))->click();
        QVERIFY(ticketSettle([&] { return screen->controller().rideNumber() == 2; }));
        QVERIFY(answerAll(screen, {"a", "b", "c"}));
        QCOMPARE(screen->controller().completedRides(), 2);
        // Waits for the clip work to finish before counting; the one task left belongs to the open
        // route.
        QVERIFY(ticketSettle([] { return ErrorZone::running() == 1; }));
        QCOMPARE(m_trainPlays.size(), soundsOn ? 2 : 0);
        // Two rides share one train service. With sounds off the factory is never called.
        QCOMPARE(m_trainServices, soundsOn ? 1 : 0);
        // Holds for both data rows: the setting silences the train clip, not the app-wide cues.
        QVERIFY(!m_cuePlays.isEmpty());
    }

    // A ride completed as the screen closes plays no train clip.
    void noSoundAfterClose()
    {
        const std::shared_ptr<SpellingRewardAttempt> attempt = m_h->attempt(QStringLiteral("1"), 5);
        // All five answers are "t", so most are wrong. A resumed ride is complete once every
        // ticket is journalled, right or not.
        for (int i = 0; i < 5; ++i)
            awaitTask(attempt->record(i, QStringLiteral("t")));
        QVariantMap arguments = plainRide(QStringLiteral("1"));
        arguments.insert("rewardAttempt", rewardAttemptArgument(attempt));
        m_gated = true;
        TicketScreen *screen = open(arguments);
        QVERIFY(screen);
        QCOMPARE(screen->controller().completedRides(), 1);
        // The train service already exists when the screen closes, and the gate keeps its sound
        // from loading until then.
        QCOMPARE(m_trainServices, 1);
        m_h->nav->maybePop();
        QCOMPARE(m_h->closedWith(), std::optional<QVariant>(true));
        // Opens the gate from the event loop, after the route has closed, so the held load resumes
        // with the screen gone.
        QTimer::singleShot(0, &m_gate, &TicketSoundGate::opened);
        // Waiting for zero tasks lets the released load run to its end; without it the empty list
        // would prove nothing.
        QVERIFY(ticketSettle([] { return ErrorZone::running() == 0; }));
        QCOMPARE(m_trainPlays.size(), 0);
    }
};

// The .moc include below must come after the classes, because both Q_OBJECT classes are declared
// in this source file and not in a header.
KESTROVA_WIDGET_TEST_MAIN(TicketAnswersTest)

#include "ticket_answers_test.moc"
