/*
 * Checks the ticket settings dialog alone and inside a running ride: what it shows, what saving or
 * cancelling does to the current ticket, and what is stored. The dialog edits a copy of the
 * settings, and the screen applies it only after a save. The helpers play the rider: they answer
 * tickets, open the dialog, change its controls and wait for the screen to settle. Sound, cloud
 * and reduced motion are replaced around each test, while the result rows and the sound switch are
 * read back from their files.
 */
#include "database_fixture.h"
#include "reward_test_session.h"
#include "silent_audio.h"
#include "test_environment.h"
#include "ticket_harness.h"

#include "platform/assets/arcade_audio_player.h"
#include "platform/assets/asset_manifest_cache.h"
#include "data/database/local_database.h"
#include "features/lessons/player/activities/ticket_settings_dialog.h"
#include "features/lessons/player/lesson_feedback.h"
#include "features/lessons/player/presentation/flash_speed_adjuster.h"
#include "features/lessons/player/presentation/lesson_result_action.h"
#include "features/records/student_sync/student_results_cloud_repository.h"
#include "platform/preferences.h"
#include "platform/secure_storage.h"
#include "features/services/app_services/arcade_audio_service.h"
#include "kit/ui/reduced_motion.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

// Stands in for the cloud so that a finished ride can sync its result without a network; each sync
// reports success.
class TicketSettingsCloud : public StudentResultsCloudRepository
{
public:
    QCoro::Task<bool> syncResult(QVariantMap) override { co_return true; }
};

// Serves both as the factory given to a screen's controller and as the source of the shared audio
// instance in `init`.
std::shared_ptr<ArcadeAudioService> ticketSettingsSilentService()
{
    return silentAudioService(QByteArrayLiteral("RIFF-ticket"));
}

// Must be the key the screen itself uses, since the tests read and clear the stored switch through
// it.
const QString kTicketSoundKey = QStringLiteral("ticket_audio.effects");

} // namespace

class TicketSettingsDialogTest : public QObject
{
    Q_OBJECT

    SecureStorage m_secure;
    std::unique_ptr<DatabaseFixture> m_fixture;
    std::unique_ptr<TicketHarness> m_h;
    // Lives as long as the test object, because `init` hands its plain address to the repository
    // and `cleanup` takes it back.
    TicketSettingsCloud m_cloud;

    // With `begin` false the ride stays on its start card, as a test of the time before the start
    // needs.
    TicketScreen *open(const QVariantMap &arguments, bool begin = true)
    {
        // Set before the harness opens the screen, because it is called while the route is being
        // built; later would be too late for that screen.
        m_h->configure = [](TicketScreen *screen) { screen->controller().setAudioFactory(ticketSettingsSilentService); };
        TicketScreen *screen = m_h->open(arguments);
        // A resumed assessment may already be running, so the ride is started only when it still
        // waits.
        if (screen && begin && screen->controller().notStarted())
            screen->controller().beginRide();
        return screen;
    }

    // The flash is kept to 100 ms, so with the 1000 ms lead-in a ticket reaches its answer panel
    // after 1100 ms.
    static QVariantMap ride(const QString &group)
    {
        return {{"ticket", group}, {"student", QVariantMap{{"slug", "amy"}}}, {"session_id", "s-1"}, {"ticketMs", 100}};
    }

    // Flashes the current ticket and answers it, going on from the feedback.
    bool answer(TicketScreen *screen, const QString &text)
    {
        // More than enough for the lead-in and the short flash; the panel then stays, so the
        // surplus does no harm.
        m_h->advance(3000);
        if (!screen->answerPanel())
            return false;
        // No button is pressed afterwards: typing the letter is expected to bring up the feedback
        // by itself.
        QTest::keyClicks(screen->answerPanel()->field(), text);
        LessonWordFeedbackDialog *dialog = nullptr;
        ticketSettle([&] {
            for (LessonWordFeedbackDialog *candidate : screen->findChildren<LessonWordFeedbackDialog *>()) {
                // Dialogs of earlier tickets can still be children of the screen, so the closed
                // ones are passed over.
                if (!candidate->isClosed())
                    dialog = candidate;
            }
            return dialog != nullptr;
        });
        if (!dialog)
            return false;
        dialog->goOn();
        // The next ticket must not be timed before the feedback is gone, so the caller gets
        // control back only then.
        return ticketSettle([&] { return !screen->controller().feedbackShowing(); });
    }

    bool answerAll(TicketScreen *screen, const QStringList &texts)
    {
        // Stops at the first ticket that fails, so a false result leaves the ride at that ticket.
        for (const QString &text : texts) {
            if (!answer(screen, text))
                return false;
        }
        return true;
    }

    static LessonResultAction *action(TicketScreen *screen, const QString &label)
    {
        // The actions exist only on the ride-complete panel; in the middle of a ride the answer is
        // null, which `openDialog` uses to choose its way in.
        if (!screen->rideComplete())
            return nullptr;
        for (LessonResultAction *candidate : screen->rideComplete()->actions()) {
            // Matches a part of the text, so a caller names only the words it needs.
            if (candidate->text().contains(label))
                return candidate;
        }
        return nullptr;
    }

    // Opens the dialog from the app bar, or from the ride-complete panel when it shows.
    static TicketSettingsDialog *openDialog(TicketScreen *screen)
    {
        if (LessonResultAction *adjust = action(screen, QStringLiteral("Adjust method")))
            adjust->click();
        else if (screen->settingsButton())
            screen->settingsButton()->click();
        // The outcome of the wait is not passed on; callers check the returned pointer before they
        // use it.
        ticketSettle([&] { return screen->settingsDialog() && screen->settingsDialog()->isVisible(); });
        return screen->settingsDialog();
    }

    static void pickGroup(TicketSettingsDialog *dialog, int steps)
    {
        // Sends one arrow key per entry, down for positive steps and up for negative ones: 3 steps
        // from Group 2 end at Group 5.
        for (int i = 0; i < std::abs(steps); ++i)
            QTest::keyClick(dialog->groupBox(), steps > 0 ? Qt::Key_Down : Qt::Key_Up);
    }

    // Clicks the switch's indicator (the row is wider than what a click toggles).
    static void toggleSound(TicketSettingsDialog *dialog)
    {
        QCheckBox *box = dialog->soundSwitch();
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    }

    static void typeSpeed(TicketSettingsDialog *dialog, const QString &text)
    {
        // Selects the old speed so that the typed text replaces it instead of being added to it.
        dialog->adjuster()->field()->selectAll();
        QTest::keyClicks(dialog->adjuster()->field(), text);
    }

    // Closes the dialog with a click and waits until the screen has applied it.
    bool closeWith(TicketScreen *screen, QPushButton *button)
    {
        QTest::mouseClick(button, Qt::LeftButton);
        // Closing is not enough: a changed group is loaded after the dialog has gone, so both
        // flags have to clear.
        return ticketSettle([&] { return !screen->controller().settingsOpen() && !screen->controller().loadingNextRide(); });
    }

    QList<QVariantMap> rows()
    {
        // Reads through a connection of its own, so only what has really been written to the
        // database file is seen, in the order of insertion.
        SideConnection side(m_fixture->databasePath());
        return side.rows(QStringLiteral("SELECT * FROM results WHERE type = 'ticket' ORDER BY rowid"));
    }

    static std::optional<bool> storedSound()
    {
        // A second object on the same file reads what was saved there, not what the running
        // instance holds in memory. An empty optional means that the switch was never stored.
        Preferences second(Preferences::instance().filePath());
        return second.getBool(kTicketSoundKey);
    }

private slots:
    void initTestCase()
    {
        AssetManifestCache::setBundleRootForTesting(QStringLiteral(":/ticket_screen_fixture"));
        startRewardTestSession(m_secure);
    }

    void cleanupTestCase() { AssetManifestCache::setBundleRootForTesting(QString()); }

    void init()
    {
        AssetManifestCache::setBundleRootForTesting(QStringLiteral(":/ticket_screen_fixture"));
        ReducedMotion::setForTesting(true);
        m_fixture = std::make_unique<DatabaseFixture>();
        awaitTask(LocalDatabase::instance().database());
        LessonRewardJournal::instance().resetForTesting();
        // The shared instances are replaced before any screen exists, so no screen can pick up the
        // real ones.
        StudentResultsCloudRepository::setInstanceForTesting(&m_cloud);
        ArcadeAudioService::setInstanceForTesting(ticketSettingsSilentService());
        // Starts without a stored switch, so sounds are on by default and a test can tell "never
        // stored" from "stored as on".
        Preferences::instance().remove(kTicketSoundKey);
        m_h = std::make_unique<TicketHarness>();
    }

    void cleanup()
    {
        // The replaced cloud and audio and the database stay in place until the background tasks
        // have ended, since a result may still be on its way to them.
        m_h.reset();
        QVERIFY(ticketSettle([] { return ErrorZone::running() == 0; }));
        ArcadeAudioService::setInstanceForTesting(nullptr);
        StudentResultsCloudRepository::setInstanceForTesting(nullptr);
        Preferences::instance().remove(kTicketSoundKey);
        m_fixture.reset();
        ReducedMotion::setForTesting(std::nullopt);
    }

    void groupChoice_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("shown");
        // Random rides share the sixth entry, so every spelling of random has to map to "6" for
        // the drop-down to find it.
        QTest::newRow("random") << "random" << "6" << "Group 6 · Random";
        QTest::newRow("Random ride") << "Random ride" << "6" << "Group 6 · Random";
        // Trimmed and read as a number: " 03 " becomes "3".
        QTest::newRow("leading zero and spaces") << " 03 " << "3" << "Group 3";
        QTest::newRow("6") << "6" << "6" << "Group 6 · Random";
        // The value is kept as it is although no entry matches, and the drop-down then shows no
        // selection instead of a wrong group.
        QTest::newRow("beyond the entries") << "9" << "9" << "";
        QTest::newRow("not a number") << "x" << "x" << "";
    }

    // The working copy's group choice and the entry the drop-down shows for it.
    void groupChoice()
    {
        QFETCH(QString, group);
        QFETCH(QString, choice);
        QFETCH(QString, shown);
        QCOMPARE(TicketScreenController::groupChoiceOf(group), choice);
        TicketSettingsDialog dialog({choice, 700, QStringLiteral("pictures"), true}, false);
        QCOMPARE(dialog.groupBox()->objectName(), QStringLiteral("ticket-settings-group"));
        QCOMPARE(dialog.groupBox()->currentText(), shown);
        // The entries are fixed and do not depend on the choice, so an unknown group adds none.
        QCOMPARE(dialog.groupBox()->count(), 6);
    }

    void labels_data()
    {
        QTest::addColumn<bool>("rideComplete");
        QTest::addColumn<QString>("unchanged");
        QTest::addColumn<QString>("note");
        // The doubled ampersand is how Qt writes a literal one in a button text; the user sees a
        // single character.
        QTest::newRow("in the middle of a ride") << false << "Save && play"
                                                 << "Changing group starts a new ride and clears the unfinished answers.";
        QTest::newRow("after a completed ride") << true << "Save && keep riding"
                                                << "Start a new ride with this group. Your completed lesson result stays saved.";
    }

    // The note and the main button follow the group choice at once, back to the initial one too.
    void labels()
    {
        QFETCH(bool, rideComplete);
        QFETCH(QString, unchanged);
        QFETCH(QString, note);
        TicketSettingsDialog dialog({QStringLiteral("3"), 700, QStringLiteral("pictures"), true}, rideComplete);
        dialog.show();
        QCOMPARE(dialog.mainButton()->text(), unchanged);
        QVERIFY(dialog.note()->isHidden());
        // Moves from Group 3 to Group 4, which alone must switch both the button and the note.
        pickGroup(&dialog, 1);
        QCOMPARE(dialog.settings().group, QStringLiteral("4"));
        QCOMPARE(dialog.mainButton()->text(), QStringLiteral("Start new group"));
        QVERIFY(!dialog.note()->isHidden());
        QCOMPARE(dialog.note()->text(), note);
        // The comparison is with the group the dialog opened with, not with whether the box was
        // touched, so going back restores the first texts.
        pickGroup(&dialog, -1);
        QCOMPARE(dialog.mainButton()->text(), unchanged);
        QVERIFY(dialog.note()->isHidden());

        QVERIFY(dialog.modeChip(QStringLiteral("pictures"))->isChecked());
        QTest::mouseClick(dialog.modeChip(QStringLiteral("words")), Qt::LeftButton);
        QCOMPARE(dialog.settings().mode, QStringLiteral("words"));
        // The chips exclude each other: choosing one has to clear the other.
        QVERIFY(!dialog.modeChip(QStringLiteral("pictures"))->isChecked());
    }

    // An issued assessment locks the settings: the snack bar only, and the ticket keeps flashing.
    void lockedByAssessment_data()
    {
        QTest::addColumn<bool>("fromCompletePanel");
        QTest::newRow("app bar Settings") << false;
        QTest::newRow("Adjust method") << true;
    }

    void lockedByAssessment()
    {
        QFETCH(bool, fromCompletePanel);
        // Group 2 has the three letters a, b, c, so three questions match it and the assessment is
        // accepted.
        const std::shared_ptr<SpellingRewardAttempt> attempt = m_h->attempt(QStringLiteral("2"), 3);
        QVariantMap arguments = ride(QStringLiteral("2"));
        arguments.insert("rewardAttempt", rewardAttemptArgument(attempt));
        TicketScreen *screen = open(arguments);
        QVERIFY(screen);
        const TicketScreenController &c = screen->controller();
        if (fromCompletePanel) {
            QVERIFY(answerAll(screen, {"a", "b", "c"}));
            // The panel appears only after the last answer has been processed, so its action is
            // waited for before the click.
            QVERIFY(ticketSettle([&] { return action(screen, QStringLiteral("Adjust method")) != nullptr; }));
            action(screen, QStringLiteral("Adjust method"))->click();
        } else {
            // Ends the lead-in exactly, so the ticket is showing when the button is clicked.
            m_h->advance(1000);
            QVERIFY(screen->ticketPicture());
            screen->settingsButton()->click();
        }
        QVERIFY(ticketSettle([&] { return !m_h->nav->snackBarMessage().isEmpty(); }));
        QCOMPARE(m_h->nav->snackBarMessage(), TicketScreenController::kSettingsLocked);
        QVERIFY(!screen->settingsDialog());
        QVERIFY(!c.settingsOpen());
        if (!fromCompletePanel) {
            QCOMPARE(screen->ticketPicture()->path(), QStringLiteral("assets/ticket/PICTURES/A.png"));
            // The flash still ends after its own 100 ms. Had the refused click paused or restarted
            // the ticket, the panel would not be here yet.
            m_h->advance(100);
            QVERIFY(screen->answerPanel());
        }
    }

    void cancelRestartsTicket_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Cancel") << false;
        QTest::newRow("Escape") << true;
    }

    // Any way out but saving: the same ticket flashes again after the lead-in, the letter is gone
    // and nothing is stored.
    void cancelRestartsTicket()
    {
        QFETCH(bool, escape);
        TicketScreen *screen = open(ride(QStringLiteral("2")));
        QVERIFY(screen);
        TicketScreenController &c = screen->controller();
        // One ticket is answered first, so that restarting the current ticket (index 1) can be
        // told from restarting the ride (index 0).
        QVERIFY(answer(screen, QStringLiteral("a")));
        m_h->advance(1000 + 100);
        QVERIFY(screen->answerPanel());
        // Put into the controller directly; the same letter typed into the field would be taken as
        // an answer.
        c.setTypedText(QStringLiteral("q"));

        TicketSettingsDialog *dialog = openDialog(screen);
        QVERIFY(dialog);
        QVERIFY(c.settingsOpen());
        QVERIFY(!screen->answerPanel());
        QVERIFY(!screen->ticketPicture());
        toggleSound(dialog);
        // Only the dialog's copy changes here; the screen's own switch is checked after the dialog
        // is gone.
        QVERIFY(!dialog->settings().soundsOn);
        // Far longer than lead-in and flash together, so a timer left running behind the dialog
        // would show itself.
        m_h->advance(5000);
        QVERIFY(!screen->ticketPicture());
        QVERIFY(!c.awaitingAnswer());

        if (escape) {
            QTest::keyClick(dialog, Qt::Key_Escape);
            QVERIFY(ticketSettle([&] { return !c.settingsOpen(); }));
        } else {
            QVERIFY(closeWith(screen, dialog->cancelButton()));
        }
        QVERIFY(c.typedText().isEmpty());
        QVERIFY(c.soundsOn());
        QCOMPARE(storedSound(), std::nullopt);
        // The whole lead-in runs again from the moment the dialog closes: nothing at 999 ms, the
        // ticket at 1000.
        m_h->advance(999);
        QVERIFY(!screen->ticketPicture());
        m_h->advance(1);
        QVERIFY(screen->ticketPicture());
        QCOMPARE(screen->ticketPicture()->path(), QStringLiteral("assets/ticket/PICTURES/B.png"));
        QCOMPARE(c.ticketIndex(), 1);
        // The first answer survives the cancel, and the ticket that was interrupted adds no
        // result.
        QCOMPARE(c.results(), QList<bool>{true});
    }

    void savedMidRide_data()
    {
        QTest::addColumn<QString>("speed");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("flashMs");
        QTest::addColumn<QString>("path");
        QTest::newRow("1200 ms") << "1200" << "pictures" << 1200 << "assets/ticket/PICTURES/B.png";
        // Leaves the speed alone, so the 100 ms from the route arguments must survive the change
        // of mode.
        QTest::newRow("Letters") << "" << "words" << 100 << "assets/ticket/LETTERS/B_L.png";
    }

    // Saving in the middle of a ride restarts the current ticket with the new settings.
    void savedMidRide()
    {
        QFETCH(QString, speed);
        QFETCH(QString, mode);
        QFETCH(int, flashMs);
        QFETCH(QString, path);
        TicketScreen *screen = open(ride(QStringLiteral("2")));
        QVERIFY(screen);
        const TicketScreenController &c = screen->controller();
        QVERIFY(answer(screen, QStringLiteral("a")));
        // Opens the dialog while the ticket is visible, whereas the cancel test opens it from the
        // answer panel.
        m_h->advance(1000);
        QVERIFY(screen->ticketPicture());

        TicketSettingsDialog *dialog = openDialog(screen);
        QVERIFY(dialog);
        if (!speed.isEmpty())
            typeSpeed(dialog, speed);
        QTest::mouseClick(dialog->modeChip(mode), Qt::LeftButton);
        QCOMPARE(dialog->mainButton()->text(), QStringLiteral("Save && play"));
        QVERIFY(closeWith(screen, dialog->mainButton()));

        QCOMPARE(c.flashDuration(), flashMs);
        QCOMPARE(c.mode(), mode);
        // Speed and mode do not make a new ride: the number and the current ticket stay, and only
        // the picture path changes.
        QCOMPARE(c.rideNumber(), 1);
        QCOMPARE(c.ticketIndex(), 1);
        QCOMPARE(screen->statusLabel()->text(), QStringLiteral("Ride 1 • Group 2 • %1 ms").arg(flashMs));
        m_h->advance(1000);
        QVERIFY(screen->ticketPicture());
        QCOMPARE(screen->ticketPicture()->path(), path);
        QCOMPARE(TicketScreenController::letterFor(c.rideItems().at(1)), QStringLiteral("b"));
        // Proves that the new duration is in force for the restarted ticket: with 1200 it is still
        // visible after 1199 ms and gone one later.
        m_h->advance(flashMs - 1);
        QVERIFY(screen->ticketPicture());
        m_h->advance(1);
        QVERIFY(screen->answerPanel());
        // Saving stores the switch even when it was not touched, so the default "on" is now
        // written down.
        QCOMPARE(storedSound(), std::optional<bool>(true));
    }

    // A random ride saved without picking another entry stays the same ride.
    void randomKept()
    {
        TicketScreen *screen = open(ride(QStringLiteral("random")));
        QVERIFY(screen);
        const TicketScreenController &c = screen->controller();
        const QStringList before = c.rideItems();
        QCOMPARE(before.size(), 6);
        TicketSettingsDialog *dialog = openDialog(screen);
        QVERIFY(dialog);
        QCOMPARE(dialog->groupBox()->currentText(), QStringLiteral("Group 6 · Random"));
        QVERIFY(closeWith(screen, dialog->mainButton()));
        // The same letters in the same order: a new shuffle would be a new ride even with the same
        // six letters.
        QCOMPARE(c.rideItems(), before);
        // The drop-down speaks of Group 6, but the untouched choice must not rewrite the group to
        // "6".
        QCOMPARE(c.group(), QStringLiteral("random"));
        QCOMPARE(c.rideNumber(), 1);
    }

    void sameGroupSaved_data()
    {
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("redo");
        QTest::addColumn<int>("rideNumber");
        QTest::addColumn<int>("ticketCount");
        QTest::newRow("mid ride") << QStringList{"l", "o"} << "Save && play" << false << 1 << 6;
        // Group 3 is l, o, b, i, m, u, so the two x miss b and i. Saving then opens a redo round
        // with just those two tickets, still in ride 1.
        QTest::newRow("complete with two wrong") << QStringList{"l", "o", "x", "x", "m", "u"} << "Save && keep riding" << true
                                                 << 1 << 2;
        // Nothing is left to redo, so saving starts ride 2 with all six tickets, as practice.
        QTest::newRow("complete all right") << QStringList{"l", "o", "b", "i", "m", "u"} << "Save && keep riding" << false
                                            << 2 << 6;
    }

    // The current group picked again is no change; after a completed ride saving keeps riding.
    void sameGroupSaved()
    {
        QFETCH(QStringList, typed);
        QFETCH(QString, label);
        QFETCH(bool, redo);
        QFETCH(int, rideNumber);
        QFETCH(int, ticketCount);
        TicketScreen *screen = open(ride(QStringLiteral("3")));
        QVERIFY(screen);
        TicketScreenController &c = screen->controller();
        QVERIFY(answerAll(screen, typed));
        TicketSettingsDialog *dialog = openDialog(screen);
        QVERIFY(dialog);
        // Nothing moves on while the dialog is open.
        awaitTask(c.keepRiding());
        // The ride may already be complete here, so a call that got through would have started a
        // redo round or the next ride.
        QCOMPARE(c.redoRound(), false);
        QCOMPARE(c.rideNumber(), 1);
        // Down and up again ends at the same entry, which must count as no change of group.
        pickGroup(dialog, 1);
        pickGroup(dialog, -1);
        QCOMPARE(dialog->groupBox()->currentText(), QStringLiteral("Group 3"));
        QCOMPARE(dialog->mainButton()->text(), label);
        QVERIFY(closeWith(screen, dialog->mainButton()));
        // Keeping on riding can follow after the dialog has closed, so the expected ride is waited
        // for before its details are read.
        QVERIFY(ticketSettle([&] { return c.rideNumber() == rideNumber && !c.loadingNextRide(); }));
        QCOMPARE(c.group(), QStringLiteral("3"));
        QCOMPARE(c.redoRound(), redo);
        QCOMPARE(c.rideItems().size(), ticketCount);
        QCOMPARE(c.practiceRide(), rideNumber == 2);
        // The result row is written in the background.
        QTRY_COMPARE(rows().size(), typed.size() == 6 ? 1 : 0);
    }

    void newGroup_data()
    {
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<bool>("keepRiding");
        QTest::addColumn<QString>("story");
        QTest::addColumn<int>("correct");
        QTest::addColumn<bool>("practice");
        // Four of five are right, so the stored row stays at story 1 with 4 correct, whatever is
        // answered in group 2 later.
        QTest::newRow("after a completed ride") << QStringList{"t", "a", "r", "s", "x"} << false << "1" << 4 << true;
        // Ride 1 was never completed, so it leaves no row; the full ride in group 2 writes the
        // only one, with 3 correct.
        QTest::newRow("in the middle of a ride") << QStringList{"t", "a"} << false << "2" << 3 << false;
        // Ride 1 is stored with 5 correct, ride 2 is left after one ticket, and the new group
        // becomes ride 3.
        QTest::newRow("from a practice ride") << QStringList{"t", "a", "r", "s", "e"} << true << "1" << 5 << true;
    }

    // A changed group builds a new ride that starts at once; the first completed ride keeps the
    // only row, and a ride after it is practice.
    void newGroup()
    {
        QFETCH(QStringList, typed);
        QFETCH(bool, keepRiding);
        QFETCH(QString, story);
        QFETCH(int, correct);
        QFETCH(bool, practice);
        TicketScreen *screen = open(ride(QStringLiteral("1")));
        QVERIFY(screen);
        const TicketScreenController &c = screen->controller();
        QVERIFY(answerAll(screen, typed));
        if (keepRiding) {
            LessonResultAction *keep = action(screen, QStringLiteral("Keep riding"));
            QVERIFY(keep);
            keep->click();
            QVERIFY(ticketSettle([&] { return c.rideNumber() == 2 && !c.loadingNextRide(); }));
            QVERIFY(answer(screen, QStringLiteral("t")));
        }
        // Taken after the optional practice ride, so the check below expects 2 or 3 depending on
        // the row.
        const int rideNumber = c.rideNumber();
        TicketSettingsDialog *dialog = openDialog(screen);
        QVERIFY(dialog);
        pickGroup(dialog, 1);
        QCOMPARE(dialog->mainButton()->text(), QStringLiteral("Start new group"));
        QVERIFY(closeWith(screen, dialog->mainButton()));
        QCOMPARE(c.group(), QStringLiteral("2"));
        QCOMPARE(c.rideNumber(), rideNumber + 1);
        QCOMPARE(c.practiceRide(), practice);
        QCOMPARE(c.rideItems(), (QStringList{"assets/ticket/PICTURES/A.png", "assets/ticket/PICTURES/B.png",
                                             "assets/ticket/PICTURES/C.png"}));
        QCOMPARE(c.ticketIndex(), 0);
        QVERIFY(c.results().isEmpty());
        QVERIFY(!c.roundComplete());
        // There is no start card for the new group, but the first ticket still gets its full 1000
        // ms lead-in.
        m_h->advance(999);
        QVERIFY(!screen->ticketPicture());
        m_h->advance(1);
        QCOMPARE(screen->ticketPicture()->path(), QStringLiteral("assets/ticket/PICTURES/A.png"));

        QVERIFY(answerAll(screen, {"a", "b", "c"}));
        QVERIFY(c.roundComplete());
        QVERIFY(screen->rideComplete());
        bool practiceLine = false;
        for (const QLabel *label : screen->rideComplete()->findChildren<QLabel *>())
            practiceLine = practiceLine || label->text() == QStringLiteral("Practice round · Original result unchanged");
        // The line must be there for a practice ride and absent otherwise, so both cases are
        // compared and not just its presence.
        QCOMPARE(practiceLine, practice);
        // The push of the open route stays running until the screen closes, so a count of one
        // means that the background writes are done and the rows can be counted.
        QVERIFY(ticketSettle([] { return ErrorZone::running() == 1; }));
        const QList<QVariantMap> written = rows();
        QCOMPARE(written.size(), 1);
        QCOMPARE(written.first().value("story").toString(), story);
        QCOMPARE(written.first().value("correct_answers").toInt(), correct);
    }

    // A group the file does not hold keeps the whole previous ride and every other setting.
    void groupNotLoaded()
    {
        AssetManifestCache::setBundleRootForTesting(QStringLiteral(":/ticket_four_fixture"));
        TicketScreen *screen = open(ride(QStringLiteral("2")));
        QVERIFY(screen);
        const TicketScreenController &c = screen->controller();
        // In this bundle group 2 starts with b, and the ticket after it is a; hence the A picture
        // at the end of the test.
        QVERIFY(answer(screen, QStringLiteral("b")));
        const QStringList before = c.rideItems();
        TicketSettingsDialog *dialog = openDialog(screen);
        QVERIFY(dialog);
        // The drop-down offers its entries whatever the bundle holds, so Group 5 can be chosen and
        // fails only when it is loaded.
        pickGroup(dialog, 3);
        QCOMPARE(dialog->groupBox()->currentText(), QStringLiteral("Group 5"));
        // Speed, mode and sound are changed as well, to show that a failed group drops the whole
        // save and not just the group.
        typeSpeed(dialog, QStringLiteral("900"));
        QTest::mouseClick(dialog->modeChip(QStringLiteral("words")), Qt::LeftButton);
        toggleSound(dialog);
        QCOMPARE(dialog->settings().flashMs, 900);
        QVERIFY(!dialog->settings().soundsOn);
        QVERIFY(closeWith(screen, dialog->mainButton()));

        QCOMPARE(m_h->nav->snackBarMessage(), TicketScreenController::kGroupLoadFailed);
        QCOMPARE(c.rideItems(), before);
        QCOMPARE(c.group(), QStringLiteral("2"));
        QCOMPARE(c.rideNumber(), 1);
        // The ride goes on from the ticket it had reached, with the earlier result kept.
        QCOMPARE(c.ticketIndex(), 1);
        QCOMPARE(c.results(), QList<bool>{true});
        QCOMPARE(c.flashDuration(), 100);
        QCOMPARE(c.mode(), QStringLiteral("pictures"));
        QVERIFY(c.soundsOn());
        QCOMPARE(storedSound(), std::nullopt);
        // The interrupted ticket begins again with its lead-in, just as after a cancel.
        m_h->advance(1000);
        QCOMPARE(screen->ticketPicture()->path(), QStringLiteral("assets/ticket/PICTURES/A.png"));
    }

    // Only a saved dialog stores the switch, and the next ticket screen reads it.
    void soundSwitchStored()
    {
        TicketScreen *screen = open(ride(QStringLiteral("2")));
        QVERIFY(screen);
        TicketSettingsDialog *dialog = openDialog(screen);
        QVERIFY(dialog);
        QCOMPARE(dialog->soundSwitch()->text(), QStringLiteral("Train sounds"));
        toggleSound(dialog);
        QVERIFY(closeWith(screen, dialog->mainButton()));
        QVERIFY(!screen->controller().soundsOn());
        QCOMPARE(storedSound(), std::optional<bool>(false));

        // The new harness is built before the old one is destroyed; from here on `screen` and
        // `dialog` belong to the old one and must not be used.
        m_h = std::make_unique<TicketHarness>();
        TicketScreen *next = open(ride(QStringLiteral("2")));
        QVERIFY(next);
        // The new controller has seen nothing of the first ride, so "off" can come only from the
        // stored preference.
        QVERIFY(!next->controller().soundsOn());
    }

    // A speed outside the range keeps the dialog open with the adjuster's message.
    void invalidSpeedKeepsOpen()
    {
        // The ride is not begun, because the test needs the start card and its Play button behind
        // the dialog.
        TicketScreen *screen = open(ride(QStringLiteral("2")), false);
        QVERIFY(screen);
        TicketScreenController &c = screen->controller();
        TicketSettingsDialog *dialog = openDialog(screen);
        QVERIFY(dialog);
        // While the dialog is open Play does nothing.
        QVERIFY(screen->playButton());
        screen->playButton()->click();
        QVERIFY(c.notStarted());

        // 5 lies below the lower limit of 10, so the adjuster refuses it.
        typeSpeed(dialog, QStringLiteral("5"));
        QTest::mouseClick(dialog->mainButton(), Qt::LeftButton);
        // Gives a close that was merely queued the chance to happen before the dialog is checked
        // to be still open.
        QCoreApplication::processEvents();
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->saved(), std::nullopt);
        QVERIFY(c.settingsOpen());
        QCOMPARE(dialog->adjuster()->message()->text(), QStringLiteral("Enter a speed from 10 to 2500 ms."));
        QVERIFY(!dialog->adjuster()->message()->isHidden());

        // Cancel works although the field still holds the refused speed, and the 100 ms from the
        // arguments stay.
        QVERIFY(closeWith(screen, dialog->cancelButton()));
        QCOMPARE(c.flashDuration(), 100);
        QVERIFY(c.notStarted());
        // The focus has to return to the start card, or the Enter key would no longer start the
        // ride.
        QCOMPARE(screen->window()->focusWidget(), screen->startCard());
        // The same click that did nothing behind the open dialog now starts the ride, so the block
        // ended with the dialog.
        screen->playButton()->click();
        QVERIFY(!c.notStarted());
    }
};

KESTROVA_WIDGET_TEST_MAIN(TicketSettingsDialogTest)

#include "ticket_settings_dialog_test.moc"
