/*
 * Exercises YarlaAnswerVoice and YarlaLocalAudioPlayer with fakes in place of the device voice,
 * the clip player and the support service; only the last case uses the media library. A case
 * starts a reading with avStart(), lets it end or interrupts it, then compares the speaking key,
 * the status text and the number of change signals with what the fakes recorded. The service is
 * shared by the cases and reset before each, while desks and decks belong to one case. openedApi()
 * resets the service's backend as well, so it is called before a route is held or made to fail.
 */
#include "app_config_override.h"
#include "await_task.h"
#include "fake_media.h"
#include "local/fake_support_service.h"
#include "log_capture.h"
#include "secure_storage_wipe.h"
#include "test_environment.h"

#include "core/app_config.h"
#include "core/kestrova_application.h"
#include "features/help/support/support_chat_api.h"
#include "features/help/support/yarla_answer_voice.h"
#include "platform/assets/media_backend.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

namespace {
// The status texts are spelled out here in full, so a change of wording in the voice has to be
// repeated in these constants.
const QString kAvGeneral = QStringLiteral("Voice is unavailable. You can still read the answer.");
const QString kAvNoCloud = QStringLiteral("Zode’s cloud voice is unavailable. Use device voice.");
const QString kAvNoId = QStringLiteral("This answer is not available for cloud speech. Use device voice.");
const QString kAvNotPlayed = QStringLiteral("The audio could not play. Try again or use device voice.");
const QString kAvNoAfrikaans =
    QStringLiteral("This device has no Afrikaans voice installed. Choose the studio voice or read the answer.");
const QString kAvNoEnglish =
    QStringLiteral("This device has no English voice installed. Choose the studio voice or read the answer.");
const QString kAvVoiceBusy = QStringLiteral("Voice is busy or its daily limit has been reached. Try later or use device voice.");

// QCOMPARE wants the same type on both sides, so "no key" and "no status" are compared with this
// typed empty optional.
const std::optional<QString> kAvNone;

constexpr qint64 kAvMiB = 1024 * 1024;

// A reading started in the background: its end can be awaited later.
struct AvReading
{
    // Becomes done when the reading ends, whether it was read out, failed, was stopped or was
    // replaced.
    SharedResult<> done;
    void await() const { awaitTask(awaitDone(done)); }
    // Takes the result by value, so the coroutine keeps its own copy and does not depend on the
    // AvReading it came from.
    static QCoro::Task<> awaitDone(SharedResult<> result) { co_await result; }
};

// Presses the button for one answer and returns without waiting for the reading to end. With
// service true the cloud voice is asked, otherwise the device voice; messageId matters to the
// cloud voice, which refuses an answer without one.
AvReading avStart(YarlaAnswerVoice &voice, QString key, QString text, bool service = false,
              QString language = QStringLiteral("en"), std::optional<QString> messageId = {})
{
    AvReading reading;
    feedSharedResult<void>(voice.toggle(std::move(key), std::move(text), service, std::move(language), std::move(messageId)),
                           reading.done);
    return reading;
}

// The desk is shared: the engine speaks into it while the test keeps its own pointer to steer it
// and read what was asked and spoken.
std::unique_ptr<YarlaSpeechEngine> avDeviceOn(std::shared_ptr<FakeSpeechDesk> desk)
{
    return std::make_unique<DeviceYarlaSpeech>(fakeSpeechEngine(std::move(desk)));
}

// The folder of the clip a fake player opened.
QString avClipFolderOf(const FakeClipDeck &deck)
{
    // Needs at least one opened clip, because constLast() must not be called on an empty list.
    return QFileInfo(deck.opened.constLast().toLocalFile()).absolutePath();
}
} // namespace

class AnswerVoiceTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeSupportService> m_service;
    // Points the support origin at the local service for the length of one case.
    std::unique_ptr<AppConfigOverride> m_config;

    // An opened client whose conversation holds the answers "m1" (the greeting) and "m2".
    std::shared_ptr<SupportChatApi> openedApi()
    {
        // Opening the conversation brings the greeting, and the sent message brings the second
        // answer; both have to exist before a test can ask for their speech.
        auto api = std::make_shared<SupportChatApi>();
        awaitTask(api->open());
        awaitTask(api->send(QStringLiteral("hello"), QStringLiteral("chat"), newSupportRequestId()));
        // Forgets the requests of this preparation, so tests count from zero.
        m_service->backend().reset();
        return api;
    }

    // Counts the speech requests since the last reset; each comparison adds 0 or 1. Clips served
    // from the cache do not show up here, which is how the tests tell a cached clip from a fetched
    // one.
    int speechRequests() const
    {
        int count = 0;
        for (const FakeRequest &request : m_service->backend().requests())
            count += request.path == FakeSupportService::speechPath;
        return count;
    }

private Q_SLOTS:
    void initTestCase()
    {
        trustFakeBackendCertificate();
        m_service = std::make_unique<FakeSupportService>();
    }

    void init()
    {
        // Nothing that one case left in secure storage may reach the next.
        wipeSecureStorageService(AppConfig::secureStorageService());
        m_service->backend().reset();
        // Goes back to a small clip, because the cache case raises the size to several MiB.
        m_service->setClip(1024);
        m_config = std::make_unique<AppConfigOverride>(
            [origin = m_service->origin()](AppConfig::Values &values) { values.supportServiceOrigin = origin; });
    }

    void cleanup() { m_config.reset(); }

    // Whole listed words are counted without regard to case, and Afrikaans needs strictly more of
    // them than English. "Kies die les vir the kind" has three against one and gives "af"; "die
    // the" is one against one and gives "en", as does a text with no listed word. In "lesse die
    // thesis" only "die" counts.
    void speechLanguage_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("language");
        QTest::newRow("three Afrikaans, one English") << QStringLiteral("Kies die les vir the kind") << QStringLiteral("af");
        QTest::newRow("nothing listed") << QStringLiteral("Bonjour tout le monde") << QStringLiteral("en");
        QTest::newRow("a tie") << QStringLiteral("die the") << QStringLiteral("en");
        QTest::newRow("capitals count") << QStringLiteral("DIE skerm") << QStringLiteral("af");
        QTest::newRow("parts of words do not") << QStringLiteral("lesse thesis") << QStringLiteral("en");
        QTest::newRow("parts of words beside one") << QStringLiteral("lesse die thesis") << QStringLiteral("af");
    }
    void speechLanguage()
    {
        QFETCH(QString, text);
        QFETCH(QString, language);
        QCOMPARE(yarlaSpeechLanguage(text), language);
    }

    // A web address becomes the word "link" whatever its path or query, and the comma right behind
    // the second one goes with it. Markup signs are dropped without leaving a space, so
    // "#tag_name" becomes "tagname".
    void preparedText()
    {
        QCOMPARE(YarlaAnswerVoice::preparedText(QStringLiteral("Open **Settings** at https://example.org/a?b=1 or http://x.y, `code` #tag_name")),
                 QStringLiteral("Open Settings at link or link code tagname"));
    }

    // Follows one voice through three presses: key "1" starts, key "2" replaces it, and key "2"
    // again only stops. The running totals of stops and changes are checked after each press, so
    // their order matters.
    void aSecondPressStopsAndAnotherKeyReplaces()
    {
        auto desk = std::make_shared<FakeSpeechDesk>();
        desk->voices = {QStringLiteral("en-ZA")};
        // The utterance never ends by itself, so each reading is still going when the next press
        // comes.
        desk->hangs = true;
        YarlaAnswerVoice voice(nullptr, avDeviceOn(desk));
        QSignalSpy changes(&voice, &YarlaAnswerVoice::changed);

        const AvReading first = avStart(voice, QStringLiteral("1"), QStringLiteral("First answer"));
        // The key is set before avStart() returns, while the desk may get the text only later;
        // that is why the spoken text is waited for and the key is not.
        QCOMPARE(voice.speakingKey(), std::optional<QString>(QStringLiteral("1")));
        QCOMPARE(changes.size(), 2);
        QTRY_COMPARE(desk->spoken, QStringList{QStringLiteral("First answer")});

        // Another answer: the first is stopped, then the second is read.
        const AvReading second = avStart(voice, QStringLiteral("2"), QStringLiteral("Second answer"));
        // Returns only because the replacement ends the first reading; the hanging utterance would
        // never do so.
        first.await();
        QCOMPARE(desk->stops, 1);
        QCOMPARE(voice.speakingKey(), std::optional<QString>(QStringLiteral("2")));
        // Two changes from the first press and two from the second: the replaced reading adds none
        // of its own.
        QCOMPARE(changes.size(), 4);
        QTRY_COMPARE(desk->spoken.size(), 2);
        QCOMPARE(desk->spoken.constLast(), QStringLiteral("Second answer"));

        // The same answer again: stopped, nothing new read, nothing shown.
        const AvReading third = avStart(voice, QStringLiteral("2"), QStringLiteral("Second answer"));
        // Both have to end: the reading that was stopped, and the press that stopped it without
        // starting another.
        second.await();
        third.await();
        QCOMPARE(desk->stops, 2);
        QCOMPARE(voice.speakingKey(), kAvNone);
        QCOMPARE(voice.statusText(), kAvNone);
        // Stopping adds a single change to the four before it.
        QCOMPARE(changes.size(), 5);
        // Leaves time for an utterance that was wrongly queued to reach the desk before the count
        // is checked again.
        QTest::qWait(20);
        QCOMPARE(desk->spoken.size(), 2);
    }

    // Languages are tried in order until one is installed: "en-ZA" is refused, "en-GB" is
    // accepted, and "en-US" is not asked for. The text reaches the desk already prepared, with the
    // asterisks gone and the address read as "link".
    void deviceVoiceTakesTheFirstInstalledLanguage()
    {
        auto desk = std::make_shared<FakeSpeechDesk>();
        desk->voices = {QStringLiteral("en-GB")};
        YarlaAnswerVoice voice(nullptr, avDeviceOn(desk));
        avStart(voice, QStringLiteral("1"), QStringLiteral("See *this* at https://kestrova.example/help")).await();
        QCOMPARE(desk->asked, (QStringList{QStringLiteral("en-ZA"), QStringLiteral("en-GB")}));
        QCOMPARE(desk->language, QStringLiteral("en-GB"));
        QCOMPARE(desk->rate, 0.45);
        QCOMPARE(desk->spoken, QStringList{QStringLiteral("See this at link")});
        QCOMPARE(voice.speakingKey(), kAvNone);
        QCOMPARE(voice.statusText(), kAvNone);
    }

    // Each row names the languages that have to be asked for, in order. If none is installed the
    // status names the missing language, and "auto" takes that language from the text. In the last
    // row "en-ZA" is installed but the utterance fails, so the search ends there and the general
    // message is shown.
    void deviceVoiceFailures_data()
    {
        QTest::addColumn<QStringList>("voices");
        QTest::addColumn<bool>("completes");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("asked");
        const QStringList english{QStringLiteral("en-ZA"), QStringLiteral("en-GB"), QStringLiteral("en-US")};
        const QStringList afrikaans{QStringLiteral("af-ZA"), QStringLiteral("af")};
        QTest::newRow("no Afrikaans voice") << english << true << QStringLiteral("af") << QStringLiteral("Hallo")
                                            << kAvNoAfrikaans << afrikaans;
        QTest::newRow("auto reads as Afrikaans") << english << true << QStringLiteral("auto")
                                                 << QStringLiteral("Kies jou les op die skerm") << kAvNoAfrikaans << afrikaans;
        QTest::newRow("no English voice") << QStringList{QStringLiteral("af-ZA")} << true << QStringLiteral("auto")
                                          << QStringLiteral("Choose your lesson") << kAvNoEnglish << english;
        QTest::newRow("the utterance fails") << QStringList{QStringLiteral("en-ZA")} << false << QStringLiteral("en")
                                             << QStringLiteral("Hello") << kAvGeneral << QStringList{QStringLiteral("en-ZA")};
    }
    void deviceVoiceFailures()
    {
        QFETCH(QStringList, voices);
        QFETCH(bool, completes);
        QFETCH(QString, language);
        QFETCH(QString, text);
        QFETCH(QString, status);
        QFETCH(QStringList, asked);
        auto desk = std::make_shared<FakeSpeechDesk>();
        desk->voices = voices;
        desk->completes = completes;
        YarlaAnswerVoice voice(nullptr, avDeviceOn(desk));
        QSignalSpy changes(&voice, &YarlaAnswerVoice::changed);
        avStart(voice, QStringLiteral("7"), text, false, language).await();
        QCOMPARE(desk->asked, asked);
        QCOMPARE(voice.statusText(), std::optional<QString>(status));
        QCOMPARE(voice.speakingKey(), kAvNone);
        // Two changes when the reading starts and one when it fails, so the status and the cleared
        // key arrive together.
        QCOMPARE(changes.size(), 3);

        // The next reading clears the failure.
        desk->voices = {QStringLiteral("en-ZA"), QStringLiteral("af-ZA")};
        desk->completes = true;
        const AvReading next = avStart(voice, QStringLiteral("8"), QStringLiteral("Hello"));
        // Checked before the wait: the old failure disappears when the new reading starts, not
        // when it ends.
        QCOMPARE(voice.statusText(), kAvNone);
        next.await();
        QCOMPARE(voice.statusText(), kAvNone);
    }

    // Stops a reading while it is still looking for an installed language. It may neither ask for
    // the next one nor speak.
    void stopDuringTheVoiceQuestionsSpeaksNothing()
    {
        auto desk = std::make_shared<FakeSpeechDesk>();
        YarlaAnswerVoice voice(nullptr, avDeviceOn(desk));
        const AvReading reading = avStart(voice, QStringLiteral("1"), QStringLiteral("Hello there"));
        QTRY_COMPARE(desk->asked.size(), 1);
        voice.stop();
        // stop() clears the key at once, although the reading itself has yet to wind down.
        QCOMPARE(voice.speakingKey(), kAvNone);
        reading.await();
        QCOMPARE(desk->asked.size(), 1);
        QVERIFY(desk->spoken.isEmpty());
        // A stopped search is not a failure, so no message about a missing voice appears.
        QCOMPARE(voice.statusText(), kAvNone);
    }

    // stop() with nothing being read leaves the last message in place, so the user can still see
    // why the reading failed. dispose() ends a running reading without a signal, and later presses
    // do nothing.
    void stopKeepsTheStatusAndDisposeAnnouncesNothing()
    {
        auto desk = std::make_shared<FakeSpeechDesk>();
        YarlaAnswerVoice voice(nullptr, avDeviceOn(desk));
        // The voice was built without a cloud engine, so asking for the cloud voice fails straight
        // away.
        avStart(voice, QStringLiteral("1"), QStringLiteral("Hello"), true).await();
        QCOMPARE(voice.statusText(), std::optional<QString>(kAvNoCloud));
        voice.stop();
        QCOMPARE(voice.statusText(), std::optional<QString>(kAvNoCloud));

        desk->voices = {QStringLiteral("en-ZA")};
        desk->hangs = true;
        const AvReading reading = avStart(voice, QStringLiteral("2"), QStringLiteral("Hello"));
        QTRY_COMPARE(desk->spoken.size(), 1);
        // Created after the reading has started, so it counts only what dispose() and later
        // presses emit.
        QSignalSpy changes(&voice, &YarlaAnswerVoice::changed);
        voice.dispose();
        reading.await();
        // Exactly one stop, from dispose(): the earlier stop() had no reading to end and did not
        // reach the desk.
        QCOMPARE(desk->stops, 1);
        QCOMPARE(changes.size(), 0);
        // The wait shows that a press on a disposed voice still finishes, though nothing is
        // spoken.
        avStart(voice, QStringLiteral("3"), QStringLiteral("Hello")).await();
        QCOMPARE(desk->spoken.size(), 1);
        QCOMPARE(changes.size(), 0);
    }

    // A clip is stored under the message id and the requested language, not under the reading key.
    // Keys "1" and "2" both read "m1" in "en" and cost one request, while "af" costs a second.
    void cloudVoiceCachesClipsByAnswerAndLanguage()
    {
        // Created first, so it captures whatever the whole case logs; the answer's text may not
        // appear there.
        LogCapture logs;
        auto deck = std::make_shared<FakeClipDeck>();
        const std::shared_ptr<SupportChatApi> api = openedApi();
        YarlaAnswerVoice voice(std::make_unique<YarlaCloudSpeech>(
            api, std::make_unique<YarlaLocalAudioPlayer>(fakeClipPlayback(deck))));
        const QString secret = QStringLiteral("A private answer text");

        avStart(voice, QStringLiteral("1"), secret, true, QStringLiteral("en"), QStringLiteral("m1")).await();
        QCOMPARE(voice.statusText(), kAvNone);
        QCOMPARE(speechRequests(), 1);
        QCOMPARE(deck->started, 1);
        avStart(voice, QStringLiteral("2"), secret, true, QStringLiteral("en"), QStringLiteral("m1")).await();
        QCOMPARE(speechRequests(), 1);
        QCOMPARE(deck->started, 2);
        avStart(voice, QStringLiteral("3"), secret, true, QStringLiteral("af"), QStringLiteral("m1")).await();
        QCOMPARE(speechRequests(), 2);
        QCOMPARE(voice.statusText(), kAvNone);
        QVERIFY(!logs.messages().join(QLatin1Char('\n')).contains(secret));

        // 3 MiB and then 2 MiB exceed the cache: the first clip goes.
        m_service->setClip(3 * kAvMiB);
        avStart(voice, QStringLiteral("4"), secret, true, QStringLiteral("en"), QStringLiteral("m2")).await();
        QCOMPARE(speechRequests(), 3);
        m_service->setClip(2 * kAvMiB);
        // "auto" has an entry of its own: although "m2" was just fetched for "en", this is a new
        // request, the fourth.
        avStart(voice, QStringLiteral("5"), secret, true, QStringLiteral("auto"), QStringLiteral("m2")).await();
        QCOMPARE(speechRequests(), 4);
        // The newest clip survived the eviction, so the count stays at four.
        avStart(voice, QStringLiteral("6"), secret, true, QStringLiteral("auto"), QStringLiteral("m2")).await();
        QCOMPARE(speechRequests(), 4);
        // The 3 MiB clip was the one dropped, so "en" has to be fetched again, which makes five.
        avStart(voice, QStringLiteral("7"), secret, true, QStringLiteral("en"), QStringLiteral("m2")).await();
        QCOMPARE(speechRequests(), 5);
        QCOMPARE(voice.statusText(), kAvNone);
    }

    // Abandons a reading between the request and its reply. The late reply may not start the
    // player, set a status or fill the cache.
    void stopWhileTheClipIsFetchedShowsNothingAndKeepsNothing()
    {
        auto deck = std::make_shared<FakeClipDeck>();
        const std::shared_ptr<SupportChatApi> api = openedApi();
        YarlaAnswerVoice voice(std::make_unique<YarlaCloudSpeech>(
            api, std::make_unique<YarlaLocalAudioPlayer>(fakeClipPlayback(deck))));
        // Keeps the reply back, so stop() is sure to come while the clip is still being fetched.
        m_service->holdRoute("POST", FakeSupportService::speechPath);
        const AvReading reading = avStart(voice, QStringLiteral("1"), QStringLiteral("Hi"), true, QStringLiteral("en"), QStringLiteral("m1"));
        QTRY_COMPARE(speechRequests(), 1);
        voice.stop();
        // The reading ends while the reply is still held, which shows that stopping does not wait
        // for the service.
        reading.await();
        m_service->backend().releaseHeld();
        QCOMPARE(voice.statusText(), kAvNone);
        QCOMPARE(voice.speakingKey(), kAvNone);
        QCOMPARE(deck->started, 0);

        m_service->backend().reset();
        avStart(voice, QStringLiteral("1"), QStringLiteral("Hi"), true, QStringLiteral("en"), QStringLiteral("m1")).await();
        // The count restarted at the reset, so one request means the clip was fetched anew; a clip
        // kept from the abandoned reading would give zero.
        QCOMPARE(speechRequests(), 1);
        QCOMPARE(deck->started, 1);
    }

    // A status of 0 leaves the speech route working. Every row ends with a message of its own, so
    // the user learns which part failed.
    void cloudVoiceFailures_data()
    {
        QTest::addColumn<bool>("cloud");
        QTest::addColumn<QString>("messageId");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("clipFails");
        QTest::addColumn<QString>("shown");
        QTest::newRow("no message id") << true << QString() << 0 << false << kAvNoId;
        QTest::newRow("no cloud engine") << false << QStringLiteral("m1") << 0 << false << kAvNoCloud;
        QTest::newRow("the player fails") << true << QStringLiteral("m1") << 0 << true << kAvNotPlayed;
        QTest::newRow("429 from the service") << true << QStringLiteral("m1") << 429 << false << kAvVoiceBusy;
    }
    void cloudVoiceFailures()
    {
        QFETCH(bool, cloud);
        QFETCH(QString, messageId);
        QFETCH(int, status);
        QFETCH(bool, clipFails);
        QFETCH(QString, shown);
        auto deck = std::make_shared<FakeClipDeck>();
        if (clipFails)
            deck->outcome = [](const QUrl &) { return FakeClipOutcome::fails; };
        const std::shared_ptr<SupportChatApi> api = openedApi();
        // Set after openedApi(), whose reset of the backend comes first.
        if (status)
            m_service->failRoute("POST", FakeSupportService::speechPath, status);
        auto desk = std::make_shared<FakeSpeechDesk>();
        // The device voice is present in every row, even the one without a cloud engine. The empty
        // spoken list below therefore proves that a cloud failure does not switch voices by
        // itself.
        YarlaAnswerVoice voice(cloud ? std::make_unique<YarlaCloudSpeech>(
                                           api, std::make_unique<YarlaLocalAudioPlayer>(fakeClipPlayback(deck)))
                                     : nullptr,
                               avDeviceOn(desk));
        // The table cannot leave a column out, so an empty id is turned into no id at all.
        avStart(voice, QStringLiteral("1"), QStringLiteral("Hi"), true, QStringLiteral("en"),
              messageId.isEmpty() ? std::nullopt : std::optional<QString>(messageId))
            .await();
        QCOMPARE(voice.statusText(), std::optional<QString>(shown));
        QCOMPARE(voice.speakingKey(), kAvNone);
        QVERIFY(desk->spoken.isEmpty());
    }

    // Five ways for a clip to end. Only playing to the end gives true, and the clip's folder has
    // to be gone after each of them.
    void localPlayerKeepsTheClipOnlyWhilePlaying_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::addColumn<bool>("played");
        QTest::newRow("end") << QStringLiteral("end") << true;
        QTest::newRow("stop") << QStringLiteral("stop") << false;
        QTest::newRow("failure") << QStringLiteral("failure") << false;
        QTest::newRow("time-out") << QStringLiteral("time-out") << false;
        QTest::newRow("dispose") << QStringLiteral("dispose") << false;
    }
    void localPlayerKeepsTheClipOnlyWhilePlaying()
    {
        QFETCH(QString, ending);
        QFETCH(bool, played);
        auto deck = std::make_shared<FakeClipDeck>();
        // "end" plays and "failure" fails; the other three hang, so that stop(), dispose() or the
        // time limit is what ends them.
        deck->outcome = [&ending](const QUrl &) {
            return ending == QLatin1String("end")       ? FakeClipOutcome::plays
                   : ending == QLatin1String("failure") ? FakeClipOutcome::fails
                                                        : FakeClipOutcome::hangs;
        };
        // Only the time-out row gets a short limit of 50 ms; the others get 30 seconds, so the
        // limit does not end them first.
        YarlaLocalAudioPlayer player(fakeClipPlayback(deck), std::chrono::milliseconds(ending == QLatin1String("time-out") ? 50 : 30000));
        const QByteArray clip(2048, '\x42');
        SharedResult<bool> result;
        feedSharedResult<bool>(player.play(clip), result);
        QTRY_COMPARE(deck->opened.size(), 1);
        const QString folder = avClipFolderOf(*deck);
        // The clip lies as "answer.mp3" in a prefixed folder directly under the system's temporary
        // folder, so the folder can be removed as a whole.
        QVERIFY(QFileInfo(folder).fileName().startsWith(QLatin1String(YarlaLocalAudioPlayer::kFolderPrefix)));
        QCOMPARE(QFileInfo(folder).absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
        QCOMPARE(QFileInfo(deck->opened.constLast().toLocalFile()).fileName(), QStringLiteral("answer.mp3"));
        // In the "end" and "failure" rows playing may be over by now and the file already removed,
        // so its bytes are compared only while the clip is still in use.
        if (!result.isDone()) {
            QFile file(deck->opened.constLast().toLocalFile());
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), clip);
        }

        if (ending == QLatin1String("stop"))
            player.stop();
        else if (ending == QLatin1String("dispose"))
            player.dispose();
        QTRY_VERIFY(result.isDone());
        QCOMPARE(result.get(), played);
        // Waits, because the folder may disappear slightly later than the result arrives.
        QTRY_VERIFY(!QFileInfo::exists(folder));
        if (ending == QLatin1String("dispose"))
            QCOMPARE(deck->disposals, 1);
    }

    // A clip the player refuses to open is thrown as an AppException, unlike one that fails while
    // playing, which gives false. The folder is already gone when the exception arrives, so no
    // wait is needed.
    void aRefusedClipFailsAndLeavesNoFolder()
    {
        auto deck = std::make_shared<FakeClipDeck>();
        deck->outcome = [](const QUrl &) { return FakeClipOutcome::refused; };
        YarlaLocalAudioPlayer player(fakeClipPlayback(deck));
        QVERIFY_THROWS_EXCEPTION(AppException, awaitTask(player.play(QByteArray(16, '\x01'))));
        QVERIFY(!QFileInfo::exists(avClipFolderOf(*deck)));
    }

    // Uses the voice as built by default, with no fakes, so the outcome depends on the machine. It
    // is skipped where there is no media library or where an Afrikaans voice is installed, since
    // the expected message could not appear there.
    void theMediaLibraryVoiceWithoutAfrikaans()
    {
        MediaBackend *backend = MediaBackend::instance();
        if (!backend)
            QSKIP("The media library is not built here");
        const std::unique_ptr<DeviceSpeechEngine> probe = backend->makeSpeechEngine();
        if (awaitTask(probe->isLanguageAvailable(QStringLiteral("af"))))
            QSKIP("This machine has an Afrikaans voice; the case needs a machine without one");
        YarlaAnswerVoice voice;
        avStart(voice, QStringLiteral("1"), QStringLiteral("Hallo"), false, QStringLiteral("af")).await();
        QCOMPARE(voice.statusText(), std::optional<QString>(kAvNoAfrikaans));
    }
};

KESTROVA_WIDGET_TEST_MAIN(AnswerVoiceTest)
#include "answer_voice_test.moc"
