#include "await_task.h"
#include "log_capture.h"
#include "test_environment.h"

#include "core/app_exception.h"
#include "platform/assets/arcade_audio_player.h"
#include "core/error_zone.h"
#include "core/kestrova_application.h"
#include "platform/routing/navigator.h"
#include "features/lessons/player/lesson_feedback.h"
#include "platform/preferences.h"
#include "features/services/app_services/arcade_audio_service.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Shared by the loader, which fills requestedKeys, and the player, which fills played. Both hold
// plain pointers to it, so the fixture that owns it must outlive the audio service built in
// init().
struct FeedbackSounds
{
    QStringList requestedKeys;
    QStringList played;
    bool playThrows = false;
};

class FeedbackRecordingPlayer : public ArcadeAudioPlayer
{
public:
    explicit FeedbackRecordingPlayer(FeedbackSounds *sounds) : m_sounds(sounds) {}
    void setVolume(int) override {}
    void setLooping(bool) override {}
    void setSource(const QString &) override {}
    void play(const QString &filePath) override
    {
        // Throwing before the append means a failed play leaves no entry in played.
        if (m_sounds->playThrows)
            throw AppException(QStringLiteral("speaker unplugged"));
        m_sounds->played << filePath;
    }
    void stop() override {}
    void dispose() override {}

private:
    FeedbackSounds *m_sounds;
};

// The key is taken by value so that the coroutine frame owns it, whatever happens to the caller's
// string. The request is noted before the bytes are returned, so a key is recorded even when
// playing then fails.
QCoro::Task<QByteArray> recordFeedbackAsset(FeedbackSounds *sounds, QString key)
{
    sounds->requestedKeys << key;
    co_return QByteArray("RIFF-test-sound");
}

// The page under the dialog: it records every key and mouse press that reaches it.
class FeedbackKeyRecorder : public QWidget
{
public:
    // Presses and releases go into the same list, so one full click of a key adds two entries.
    QList<std::pair<QEvent::Type, int>> keys;
    int mousePresses = 0;

    // Counts presses and releases together: a click of A gives 2, and 0 means that neither half
    // arrived.
    int countOf(int key) const
    {
        int count = 0;
        for (const auto &[type, recorded] : keys)
            count += recorded == key ? 1 : 0;
        return count;
    }

protected:
    void keyPressEvent(QKeyEvent *event) override { keys.append({event->type(), event->key()}); }
    void keyReleaseEvent(QKeyEvent *event) override { keys.append({event->type(), event->key()}); }
    void mousePressEvent(QMouseEvent *) override { ++mousePresses; }
};

// Finds the label by object name at any depth below root. A missing label and an empty one both
// read as an empty string, which is what dialogContent expects for the answer labels of a correct
// word.
QString feedbackText(const QWidget *root, const char *name)
{
    const auto *label = root->findChild<QLabel *>(QString::fromLatin1(name));
    return label ? label->text() : QString();
}

// Builds the event by hand because the tests must set the auto-repeat flag, which QTest::keyClick
// does not offer. sendEvent delivers at once, so an event on the stack is enough.
void sendFeedbackKey(QWidget *target, QEvent::Type type, Qt::Key key, bool autoRepeat)
{
    QKeyEvent event(type, key, Qt::NoModifier, QStringLiteral("\r"), autoRepeat);
    QApplication::sendEvent(target, &event);
}

} // namespace

class LessonAnswerFeedbackTest : public QObject
{
    Q_OBJECT

private:
    FeedbackSounds m_sounds;
    std::unique_ptr<Navigator> m_navigator;
    // A guarded pointer, because the page can be destroyed with the navigator while the fixture
    // lives on.
    QPointer<FeedbackKeyRecorder> m_screen;

    // A window with a page under the screen, so that the back move has somewhere to go.
    FeedbackKeyRecorder *openScreen()
    {
        // Two pages are pushed, so the depth is 2 with the recorder on top. The back-key test
        // relies on that number, and closingTheScreenEndsTheWait pops the upper page.
        m_navigator = std::make_unique<Navigator>(RouteTable{});
        m_navigator->resize(700, 560);
        ErrorZone::launch(m_navigator->push(new QWidget()));
        m_screen = new FeedbackKeyRecorder();
        m_screen->setFocusPolicy(Qt::StrongFocus);
        ErrorZone::launch(m_navigator->push(m_screen));
        m_navigator->show();
        m_navigator->activateWindow();
        // A widget has keyboard focus only in an active window, so the wait comes before
        // setFocus(). A timeout just warns here; the focus checks in the tests then show the
        // failure.
        if (!QTest::qWaitForWindowActive(m_navigator.get()))
            qWarning("the test window did not become active");
        m_screen->setFocus();
        return m_screen;
    }

    // The defaults describe a wrong English answer, "kat" for "cat", with more words to come. The
    // result is null if no dialog was made.
    static LessonWordFeedbackDialog *openFeedback(QWidget *screen, SharedResult<> &done, bool afrikaans = false,
                                                  bool correct = false, bool lastWord = false,
                                                  const QString &expected = QStringLiteral("cat"),
                                                  const QString &answer = QStringLiteral("kat"))
    {
        // launch() starts the task and returns while the dialog is still open; done is set once
        // the task ends. The lookup right after it relies on the dialog being created before the
        // task first suspends.
        ErrorZone::launch(
            feedSharedResult(showLessonWordFeedback(screen, afrikaans, correct, lastWord, expected, answer), done));
        return screen->findChild<LessonWordFeedbackDialog *>();
    }

private Q_SLOTS:
    void init()
    {
        // Runs before each test function and data row, so counts and the playThrows switch do not
        // carry over.
        m_sounds = FeedbackSounds();
        ArcadeAudioService::setInstanceForTesting(ArcadeAudioService::create(
            [this] { return std::make_shared<FeedbackRecordingPlayer>(&m_sounds); },
            [this](QString key) { return recordFeedbackAsset(&m_sounds, std::move(key)); }));
        // A stored setting from an earlier row would hide the "absent means on" case.
        Preferences::instance().remove(QStringLiteral("lesson_audio.effects"));
    }

    void cleanup()
    {
        // Pages and dialogs go first, then the service whose factories captured this fixture.
        m_navigator.reset();
        ArcadeAudioService::resetInstanceForTesting();
    }

    void answerSound_data()
    {
        QTest::addColumn<QString>("effects");
        QTest::addColumn<bool>("matched");
        QTest::addColumn<QStringList>("keys");

        const QString match = QStringLiteral("assets/sounds/memory_match/match.wav");
        const QString miss = QStringLiteral("assets/sounds/memory_match/miss.wav");
        // A null effects string tells the test to store nothing at all. The rows with "false"
        // expect an empty key list, so a switched-off sound is not even loaded.
        QTest::newRow("absent means on") << QString() << true << QStringList{match};
        QTest::newRow("switched off") << QStringLiteral("false") << true << QStringList();
        QTest::newRow("switched off, miss") << QStringLiteral("false") << false << QStringList();
        QTest::newRow("on, miss") << QStringLiteral("true") << false << QStringList{miss};
        // Text that is neither true nor false leaves the sound on.
        QTest::newRow("unreadable value means on") << QStringLiteral("loud") << false << QStringList{miss};
    }

    void answerSound()
    {
        QFETCH(QString, effects);
        QFETCH(bool, matched);
        QFETCH(QStringList, keys);
        if (!effects.isNull())
            Preferences::instance().setString(QStringLiteral("lesson_audio.effects"), effects);

        // Waiting for the task to end makes both lists final before they are compared.
        awaitTask(playLessonAnswerFeedback(matched));
        QCOMPARE(m_sounds.requestedKeys, keys);
        // The player gets a file path, not the asset key, so only the number of plays is compared.
        QCOMPARE(m_sounds.played.size(), keys.size());
    }

    void failingPlayerOnlyLogs()
    {
        // The asset still loads and the failure comes from play(). It must end as one log line,
        // without reaching the caller or the error zone's handler.
        m_sounds.playThrows = true;
        int unhandled = 0;
        ErrorZone::setHandler([&](std::exception_ptr) { ++unhandled; });
        LogCapture log;

        awaitTask(playLessonAnswerFeedback(false));
        // The handler refers to a local counter, so it is removed before the first check: a
        // failing QCOMPARE returns from the function at once.
        ErrorZone::resetHandler();
        QCOMPARE(m_sounds.requestedKeys, QStringList{QStringLiteral("assets/sounds/memory_match/miss.wav")});
        QCOMPARE(log.count(QStringLiteral("speaker unplugged")), 1);
        QCOMPARE(unhandled, 0);
    }

    void dialogContent_data()
    {
        QTest::addColumn<bool>("afrikaans");
        QTest::addColumn<bool>("correct");
        QTest::addColumn<bool>("lastWord");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("answerCaption");
        QTest::addColumn<QString>("answerShown");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("hint");

        const QString hint = QStringLiteral("Press Enter or tap to continue");
        const QString hintAf = QStringLiteral("Druk Enter of tik om voort te gaan");
        // An empty answer is shown as "No answer", while the rows with a correct word expect no
        // answer caption or text. Plain literals work here because Qt Test stores them as QString.
        QTest::newRow("wrong, empty answer") << false << false << false << "cat" << "" << "Keep practising!"
                                             << "Correct word" << "You spelled" << "No answer" << "Next word" << hint;
        QTest::newRow("right, last word") << false << true << true << "cat" << "cat" << "Well spelled!"
                                          << "Correct word" << "" << "" << "See results" << hint;
        QTest::newRow("afrikaans wrong") << true << false << false << "kat" << "kkat" << "Hou aan oefen!"
                                         << "Korrekte woord" << "Jy het gespel" << "kkat" << "Volgende woord" << hintAf;
        QTest::newRow("afrikaans empty, last") << true << false << true << "kat" << "" << "Hou aan oefen!"
                                               << "Korrekte woord" << "Jy het gespel" << "Geen antwoord"
                                               << "Sien uitslae" << hintAf;
        QTest::newRow("afrikaans right") << true << true << false << "kat" << "kat" << "Mooi gespel!"
                                         << "Korrekte woord" << "" << "" << "Volgende woord" << hintAf;
        // Words containing tags must appear letter for letter, not as bold or italic text.
        QTest::newRow("markup stays text") << false << false << false << "<b>dog</b>" << "<i>dgo</i>"
                                           << "Keep practising!" << "Correct word" << "You spelled" << "<i>dgo</i>"
                                           << "Next word" << hint;
    }

    void dialogContent()
    {
        QFETCH(bool, afrikaans);
        QFETCH(bool, correct);
        QFETCH(bool, lastWord);
        QFETCH(QString, expected);
        QFETCH(QString, answer);
        QFETCH(QString, answerCaption);
        QFETCH(QString, answerShown);

        QWidget *screen = openScreen();
        SharedResult<> done;
        LessonWordFeedbackDialog *dialog = openFeedback(screen, done, afrikaans, correct, lastWord, expected, answer);
        QVERIFY(dialog);
        // QTEST fetches the expected value from the named column itself, so these columns have no
        // QFETCH above.
        QTEST(feedbackText(dialog, "feedbackTitle"), "title");
        QTEST(feedbackText(dialog, "correctWordCaption"), "caption");
        QCOMPARE(feedbackText(dialog, "expectedWord"), expected);
        QCOMPARE(feedbackText(dialog, "answerCaption"), answerCaption);
        QCOMPARE(feedbackText(dialog, "answerText"), answerShown);
        QTEST(dialog->continueButton()->text(), "button");
        QTEST(feedbackText(dialog, "feedbackHint"), "hint");
        // Qt labels guess the format by default, so a word with tags could be rendered as rich
        // text unless PlainText is set.
        for (const QLabel *label : dialog->findChildren<QLabel *>()) {
            if (!label->text().isEmpty())
                QCOMPARE(label->textFormat(), Qt::PlainText);
        }
        // The window is 700 wide, so this limit comes from the panel and not from lack of room.
        QVERIFY(dialog->panel()->width() <= 440);
        QTRY_VERIFY(dialog->hasFocus());

        QTest::mouseClick(dialog->continueButton(), Qt::LeftButton);
        // Ending the task and deleting the dialog need the event loop, so both are polled.
        QTRY_VERIFY(done.isDone());
        QTRY_VERIFY(!screen->findChild<LessonWordFeedbackDialog *>());
    }

    void enterGoesOnOnceAndStaysOff_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("return") << int(Qt::Key_Return);
        QTest::newRow("keypad enter") << int(Qt::Key_Enter);
    }

    void enterGoesOnOnceAndStaysOff()
    {
        QFETCH(int, key);
        const auto enter = Qt::Key(key);
        FeedbackKeyRecorder *screen = openScreen();
        SharedResult<> done;
        QPointer<LessonWordFeedbackDialog> dialog = openFeedback(screen, done);
        QTRY_VERIFY(dialog->hasFocus());
        QSignalSpy wentOn(dialog.data(), &LessonWordFeedbackDialog::wentOn);

        // The first press goes on. The repeated press, the repeated release and a second plain
        // press must all be swallowed, as a held key would otherwise skip ahead, and wentOn stays
        // at 1.
        sendFeedbackKey(dialog, QEvent::KeyPress, enter, false);
        sendFeedbackKey(dialog, QEvent::KeyPress, enter, true);
        sendFeedbackKey(dialog, QEvent::KeyRelease, enter, true);
        sendFeedbackKey(dialog, QEvent::KeyPress, enter, false);
        QCOMPARE(wentOn.size(), 1);
        QVERIFY(dialog->isClosed());
        QTRY_VERIFY(done.isDone());
        // Until the key comes up the invisible panel still holds the keyboard.
        QVERIFY(dialog);
        // Only this real release lets the closed dialog be deleted. The page has then seen no part
        // of the Enter key, neither press nor release.
        sendFeedbackKey(dialog, QEvent::KeyRelease, enter, false);
        QTRY_VERIFY(!dialog);
        QCOMPARE(wentOn.size(), 1);
        QCOMPARE(screen->countOf(enter), 0);
    }

    void otherKeysReachTheScreenButBackAndClicksDoNot()
    {
        FeedbackKeyRecorder *screen = openScreen();
        SharedResult<> done;
        QPointer<LessonWordFeedbackDialog> dialog = openFeedback(screen, done);
        QTRY_VERIFY(dialog->hasFocus());

        QTest::keyClick(dialog, Qt::Key_A);
        // The count is 2 because both the press and the release are passed on.
        QCOMPARE(screen->countOf(Qt::Key_A), 2);

        QTest::keySequence(dialog, QKeySequence::Back);
        QCOMPARE(m_navigator->depth(), 2);
        QCOMPARE(m_navigator->topPage(), screen);

        const QPoint corner(3, 3);
        // Asks the window which widget really lies at the page's corner. It must belong to the
        // dialog, which shows that the dialog covers the page beyond its panel, and the click goes
        // to that widget.
        QWidget *under = m_navigator->childAt(m_navigator->mapFromGlobal(screen->mapToGlobal(corner)));
        QVERIFY(under);
        QVERIFY(dialog->isAncestorOf(under));
        QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFromGlobal(screen->mapToGlobal(corner)));
        QCOMPARE(screen->mousePresses, 0);

        // Lets pending events run, so a close queued by the back key or the click would show up in
        // the checks below.
        QTest::qWait(0);
        QVERIFY(dialog);
        QVERIFY(!dialog->isClosed());
        QVERIFY(!done.isDone());

        // A second call must be harmless, because the dialog may be asked to go on twice before it
        // is deleted.
        dialog->goOn();
        dialog->goOn();
        QTRY_VERIFY(done.isDone());
        QTRY_VERIFY(!dialog);
    }

    void closingTheScreenEndsTheWait()
    {
        FeedbackKeyRecorder *screen = openScreen();
        SharedResult<> done;
        QVERIFY(openFeedback(screen, done));
        // Popping the page takes the dialog away without any answer. The waiting task must still
        // end, or its caller would hang.
        QVERIFY(m_navigator->pop());
        QTRY_VERIFY(done.isDone());
    }
};

// The moc output is included after this because the Q_OBJECT class is defined in a .cpp file.
KESTROVA_WIDGET_TEST_MAIN(LessonAnswerFeedbackTest)
#include "lesson_answer_feedback_test.moc"
