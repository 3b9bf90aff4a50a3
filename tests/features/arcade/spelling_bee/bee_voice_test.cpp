/*
 * Runs BeeSpeechVoice against a fake narration server, a fake clip player and a fake speech
 * engine, and compares what those fakes recorded with the label, notice and error the voice shows.
 * A spoken text goes to the narration service first, then to the clip player, and falls back to
 * the device's voice when either step fails; a word with approved recordings takes a separate path
 * that has no fallback. Every test starts from the fakes, configuration, token and clock that init
 * sets up, and cleanup waits for background work before undoing them. Slots run in declaration
 * order, which the checks on the mapped speech library depend on.
 */
#include "app_config_override.h"
#include "await_task.h"
#include "local/fake_backend.h"
#include "fake_media.h"
#include "log_capture.h"
#include "mapped_libraries.h"
#include "test_environment.h"
#include "local/unsigned_jwt.h"

#include "backend/auth/token_store.h"
#include "core/clock.h"
#include "core/error_zone.h"
#include "features/arcade/spelling_bee/bee_voice.h"
#include "platform/secure_storage.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {
const QString kNarrationPath = QStringLiteral("/api/narration/spelling-bee");
// The expected messages are compared character for character, curly apostrophes included, so a
// change of wording in the voice has to be repeated here.
const QString kNotice = QStringLiteral("The bee’s voice is unavailable right now. You are hearing your device’s voice.");
const QString kAfrikaansNotice = QStringLiteral("Die by se stem is tans nie beskikbaar nie. Jy hoor jou toestel se stem.");
const QString kEnglishError =
    QStringLiteral("The English voice could not play. Check your connection and retry, or install an English device voice.");
const QString kAfrikaansError = QStringLiteral(
    "Die Afrikaanse stem kon nie speel nie. Kontroleer jou verbinding en probeer weer, of installeer ’n Afrikaanse toestelstem.");
const QString kRecordingError = QStringLiteral("The approved recording could not play. Check your connection and retry.");
const QString kStudio = QStringLiteral("Bee voice · English · Studio");

// The narration service's answer for `text`: a clip on a host of its own.
QUrl clipOf(const QString &text)
{
    QUrl url(QStringLiteral("https://clips.test"));
    // Setting the text as a path lets QUrl encode it: "The owl hoots." becomes
    // /The%20owl%20hoots..mp3, with the sentence's own full stop before the extension.
    url.setPath(QLatin1Char('/') + text + QStringLiteral(".mp3"));
    return url;
}

// Builds the clip's address from the text in the request, so the address a test finds in the clip
// deck shows exactly which spelling was sent. The full encoding lets a text with spaces survive
// the trip through JSON and still equal clipOf.
FakeReply narrate(const FakeRequest &request)
{
    return FakeReply::json(QJsonObject{{QStringLiteral("audioUrl"), clipOf(request.json()[QLatin1String("text")].toString()).toString(QUrl::FullyEncoded)}});
}

// Text and sentence are both filled in, so there would be something to speak if a recording were
// refused. That is what lets the recordings test show that nothing is spoken in its place.
BeeWord recordedWord(const QJsonObject &audio)
{
    BeeWord word;
    word.text = QStringLiteral("bee");
    word.sentence = QStringLiteral("The bee buzzes.");
    word.audio = audio;
    return word;
}
} // namespace

// Only the server and the secure storage live for the whole run; the other members are set anew in
// init. The slot that loads the real speech library has to stay last, because initTestCase and its
// own first check need a process that has not mapped it yet.
class BeeVoiceTest : public QObject
{
    Q_OBJECT
private:
    FakeBackend m_narration;
    SecureStorage m_secure;
    QString m_token;
    // Shared with the voice under test, so a test can change the outcome or read the records while
    // the voice is in use.
    std::shared_ptr<FakeClipDeck> m_clips;
    std::shared_ptr<FakeSpeechDesk> m_speech;
    // Held by pointer so that a test can end this override and install another in the middle of
    // its run.
    std::unique_ptr<AppConfigOverride> m_config;

    // Hands the current fakes to a new voice, so init must have run, and a test that shortens a
    // limit must do so before calling this. The speech engine is passed in explicitly; the last
    // test leaves that part empty to get the real one.
    std::unique_ptr<BeeSpeechVoice> voice(BeeVoiceDurations durations = {})
    {
        return std::make_unique<BeeSpeechVoice>(BeeVoiceParts{{}, {}, fakeSpeechEngine(m_speech), fakeClipPlayback(m_clips)}, durations);
    }

    // Counts the requests the server received in the current test, since init clears the backend.
    // An unchanged count after a speak means that the clip came from the cache or that the cloud
    // was not asked.
    int narrations() const { return m_narration.requestCount("POST", kNarrationPath); }

private Q_SLOTS:
    void initTestCase()
    {
        // Start-up, and a voice that has not spoken through the device, map no speech library.
        QVERIFY(!libraryMapped("TextToSpeech"));
    }

    void init()
    {
        // The server outlives each test, so the routes that an earlier test or data row replaced
        // are cleared before the normal answer is installed.
        m_narration.reset();
        m_narration.clearRoutes();
        m_narration.route("POST", kNarrationPath, FakeBackend::Handler(narrate));
        m_clips = std::make_shared<FakeClipDeck>();
        m_speech = std::make_shared<FakeSpeechDesk>();
        m_speech->voices = {QStringLiteral("en-ZA"), QStringLiteral("af-ZA")};
        const QString base = m_narration.url(QString());
        // The recordings host differs from the clips.test host of narrated clips, so a test can
        // tell whether a recording's host was really checked.
        m_config = std::make_unique<AppConfigOverride>([base](AppConfig::Values &values) {
            values.narrationBase = base;
            values.recordingsHost = QStringLiteral("recordings.test");
        });
        m_token = identityJwt(QStringLiteral("u1"), QStringLiteral("t1"));
        // Stored tokens outlast a test too. The "no token" row removes the main token, and saving
        // it again here gives the next test a signed-in user.
        awaitTask(m_secure.remove(TokenStore::kNodeTokenKey));
        awaitTask(TokenStore().saveToken(m_token));
        // The clock stands still from here on, so the bee's rest after a failure runs out only
        // when a test calls Clock::advance.
        Clock::setNow(QDateTime(QDate(2025, 3, 7), QTime(9, 0)));
    }

    void cleanup()
    {
        // Work started by a voice may still be running when the test body returns. It has to end
        // before the configuration and the clock it may read are put back.
        QVERIFY(detail::spinUntil([] { return ErrorZone::running() == 0; }, 5000));
        m_config.reset();
        Clock::reset();
    }

    // --- the bee's voice -----------------------------------------------------------------------

    void aClipIsAskedForOnceAndAgainAfterAHundredOthers()
    {
        // Created before the voice, so the check at the end covers everything logged while it was
        // built and used.
        LogCapture log;
        const auto bee = voice();
        // Connected before the first speak, so the changes during that call are counted as well.
        QSignalSpy changes(bee.get(), &BeeSpeechVoice::changed);
        QCOMPARE(bee->voiceLabel(), QStringLiteral("Bee voice"));
        QVERIFY(awaitTask(bee->speak(QStringLiteral("Cat"), QStringLiteral("en-ZA"), false)));
        QCOMPARE(narrations(), 1);
        const FakeRequest request = m_narration.lastRequest();
        QCOMPARE(request.header("Authorization"), ("Bearer " + m_token).toUtf8());
        QVERIFY(request.header("Content-Type").startsWith("application/json"));
        QCOMPARE(request.json().toObject(),
                 (QJsonObject{{QStringLiteral("text"), QStringLiteral("Cat")}, {QStringLiteral("languageCode"), QStringLiteral("en-ZA")}}));
        QCOMPARE(bee->voiceLabel(), kStudio);
        QVERIFY(!bee->speaking() && !bee->audible());
        QVERIFY(bee->notice().isEmpty() && bee->error().isEmpty());
        // A lower bound, because the number of announcements during one speak is not fixed here,
        // only that the steps are announced.
        QVERIFY(changes.count() >= 3);

        // The same spelling, slowly: the cached clip at three quarters speed.
        QVERIFY(awaitTask(bee->speak(QStringLiteral("cat "), QStringLiteral("en-ZA"), true)));
        QCOMPARE(narrations(), 1);
        // Both entries are the clip of "Cat", the spelling first sent. The cache therefore ignores
        // case and outer spaces when it looks up "cat ", while the request itself keeps the text
        // as given.
        QCOMPARE(m_clips->opened, (QList<QUrl>{clipOf(QStringLiteral("Cat")), clipOf(QStringLiteral("Cat"))}));
        QCOMPARE(m_clips->rates, (QList<double>{1.0, 0.75}));
        // Another language is another clip.
        QVERIFY(awaitTask(bee->speak(QStringLiteral("cat"), QStringLiteral("af-ZA"), false)));
        QCOMPARE(narrations(), 2);
        QCOMPARE(bee->voiceLabel(), QStringLiteral("By se stem · Afrikaans · Studio"));

        for (int i = 0; i < BeeSpeechVoice::kClipCacheSize; ++i)
            QVERIFY(awaitTask(bee->speak(QStringLiteral("word%1").arg(i), QStringLiteral("en-ZA"), false)));
        // Two requests so far, plus one for each of the kClipCacheSize new words, gives 102, which
        // also fixes the size at 100.
        QCOMPARE(narrations(), 102);
        // A hundred newer clips have pushed this one out, so the same word costs request 103.
        QVERIFY(awaitTask(bee->speak(QStringLiteral("cat"), QStringLiteral("en-ZA"), false)));
        QCOMPARE(narrations(), 103);
        QVERIFY(m_speech->spoken.isEmpty());
        QVERIFY(!log.contains(m_token));
    }

    void aBrokenClipFallsBackAndTheBeeRests()
    {
        const auto bee = voice();
        // Only "moon" breaks. The other words would play if asked for, so device speech for "sun"
        // can come only from the rest and not from a second failure.
        m_clips->outcome = [](const QUrl &url) { return url == clipOf(QStringLiteral("moon")) ? FakeClipOutcome::fails : FakeClipOutcome::plays; };
        QVERIFY(awaitTask(bee->speak(QStringLiteral("moon"), QStringLiteral("en-ZA"), false)));
        QCOMPARE(narrations(), 1);
        QCOMPARE(m_speech->spoken, QStringList{QStringLiteral("moon")});
        QCOMPARE(m_speech->language, QStringLiteral("en-ZA"));
        // The device gets its own pace: 0.43 for normal speech and 0.3 for slow, unlike clips,
        // which play at 1.0 and 0.75.
        QCOMPARE(m_speech->rate, 0.43);
        QCOMPARE(m_speech->volume, 1.0);
        QCOMPARE(m_speech->pitch, 1.05);
        QCOMPARE(bee->voiceLabel(), QStringLiteral("English · South Africa"));
        QCOMPARE(bee->notice(), kNotice);
        QVERIFY(bee->error().isEmpty());

        // Resting: the device speaks, slower when asked, and the rest is not extended.
        Clock::advance(20000);
        QVERIFY(awaitTask(bee->speak(QStringLiteral("sun"), QStringLiteral("en-ZA"), true)));
        QCOMPARE(narrations(), 1);
        QCOMPARE(m_speech->rate, 0.3);
        // The conversion to the engine's scale must keep the order of the rates, so slow stays
        // below normal and normal below the middle value 0.5.
        QVERIFY(DeviceSpeechEngine::centredRate(0.3) < DeviceSpeechEngine::centredRate(0.43));
        QVERIFY(DeviceSpeechEngine::centredRate(0.43) < DeviceSpeechEngine::centredRate(0.5));
        // A pitch of 1.0 is the centre, so 1.05 becomes 0.05. QCOMPARE compares doubles with a
        // tolerance, which the subtraction needs.
        QCOMPARE(DeviceSpeechEngine::centredPitch(1.05), 0.05);
        // Another language is not resting.
        QVERIFY(awaitTask(bee->speak(QStringLiteral("son"), QStringLiteral("af-ZA"), false)));
        QCOMPARE(narrations(), 2);
        // Now 30001 ms after the failure. Had "sun" at 20000 ms started the rest afresh, the bee
        // would still be resting here and the count would stay at 2.
        Clock::advance(10001);
        QVERIFY(awaitTask(bee->speak(QStringLiteral("sun"), QStringLiteral("en-ZA"), false)));
        QCOMPARE(narrations(), 3);
        // A clip that plays also takes away the notice left by the earlier fallback.
        QVERIFY(bee->notice().isEmpty());

        // The broken clip left the cache; a retry lifts the rest at once.
        QVERIFY(awaitTask(bee->speak(QStringLiteral("moon"), QStringLiteral("en-ZA"), false)));
        QCOMPARE(narrations(), 4);
        QCOMPARE(bee->notice(), kNotice);
        // The clock has not moved since "moon" failed again, so without this call the next speak
        // would go to the device and the count would stay at 4.
        bee->retryCloud();
        QVERIFY(bee->notice().isEmpty());
        m_clips->outcome = [](const QUrl &) { return FakeClipOutcome::plays; };
        QVERIFY(awaitTask(bee->speak(QStringLiteral("moon"), QStringLiteral("en-ZA"), false)));
        QCOMPARE(narrations(), 5);
        QCOMPARE(bee->voiceLabel(), kStudio);
    }

    void narrationFailuresFallBack_data()
    {
        QTest::addColumn<QString>("failure");
        // The number of requests expected at the server. A request that fails is not repeated
        // within the same speak, so the highest value is 1.
        QTest::addColumn<int>("requests");
        QTest::newRow("status 500") << "500" << 1;
        QTest::newRow("hang past the limit") << "hang" << 1;
        QTest::newRow("ftp clip") << "ftp" << 1;
        QTest::newRow("clip without a host") << "no host" << 1;
        QTest::newRow("no audioUrl") << "no audioUrl" << 1;
        QTest::newRow("clip refused") << "refused" << 1;
        // Without a token nothing is sent at all, and the device speaks straight away.
        QTest::newRow("no token") << "no token" << 0;
    }

    void narrationFailuresFallBack()
    {
        QFETCH(QString, failure);
        LogCapture log;
        BeeVoiceDurations durations;
        if (failure == QLatin1String("hang")) {
            // Shortened so that the row need not sit out the normal limit.
            durations.narration = std::chrono::milliseconds(300);
            m_narration.overrideRoute("POST", kNarrationPath, FakeReply::hang());
        } else if (failure == QLatin1String("500")) {
            // The body holds a usable clip address, so the status alone has to cause the fallback.
            m_narration.overrideRoute("POST", kNarrationPath, FakeReply::json(QJsonObject{{"audioUrl", "https://clips.test/a.mp3"}}, 500));
        } else if (failure == QLatin1String("ftp")) {
            m_narration.overrideRoute("POST", kNarrationPath, FakeReply::json(QJsonObject{{"audioUrl", "ftp://clips.test/a.mp3"}}));
        } else if (failure == QLatin1String("no host")) {
            // Three slashes leave the host empty: the scheme is right, but the address names no
            // server.
            m_narration.overrideRoute("POST", kNarrationPath, FakeReply::json(QJsonObject{{"audioUrl", "https:///a.mp3"}}));
        } else if (failure == QLatin1String("no audioUrl")) {
            m_narration.overrideRoute("POST", kNarrationPath, FakeReply::json(QJsonObject{{"url", "https://clips.test/a.mp3"}}));
        } else if (failure == QLatin1String("refused")) {
            // Here the narration succeeds and the failure comes one step later, from the player.
            m_clips->outcome = [](const QUrl &) { return FakeClipOutcome::refused; };
        } else {
            awaitTask(m_secure.remove(TokenStore::kMainTokenKey));
        }
        const auto bee = voice(durations);
        QVERIFY(awaitTask(bee->speak(QStringLiteral("owl"), QStringLiteral("en-ZA"), false)));
        QTEST(narrations(), "requests");
        QCOMPARE(m_speech->spoken, QStringList{QStringLiteral("owl")});
        QCOMPARE(bee->notice(), kNotice);
        QVERIFY(bee->error().isEmpty());
        // In the other rows the failure comes before playback, so an unusable address must not
        // reach the player.
        if (failure != QLatin1String("refused"))
            QVERIFY(m_clips->opened.isEmpty());
        // The token must stay out of the log on the failure paths too, where errors are likely to
        // be written down.
        QVERIFY(!log.contains(m_token));
    }

    void deviceVoices_data()
    {
        QTest::addColumn<QStringList>("voices");
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("spoken");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("error");
        // No voice matches af-ZA exactly, so the plain "af" voice is taken, and the label then
        // names no region.
        QTest::newRow("afrikaans on an af voice") << QStringList{"en-ZA", "af"} << "af-ZA" << true << "Afrikaans" << "";
        // The exact match wins even though "af" comes first in the list.
        QTest::newRow("afrikaans of south africa") << QStringList{"af", "af-ZA"} << "af-ZA" << true << "Afrikaans · Suid-Afrika" << "";
        // With no South African voice, en-US is preferred to an English voice without a region,
        // again whatever the order of the list.
        QTest::newRow("english of the united states") << QStringList{"en", "en-US"} << "en-ZA" << true << "English · United States" << "";
        QTest::newRow("any english") << QStringList{"en"} << "en-ZA" << true << "English" << "";
        // The English voices are passed over: an Afrikaans word is not read out by a voice of
        // another language.
        QTest::newRow("no afrikaans voice") << QStringList{"en-ZA", "en"} << "af-ZA" << false << "Geen stem beskikbaar nie"
                                            << kAfrikaansError;
        QTest::newRow("no voice at all") << QStringList{} << "en-ZA" << false << "No voice available" << kEnglishError;
        // A matching voice that never finishes ends in the same label and error as having no voice
        // at all.
        QTest::newRow("utterance never ends") << QStringList{"en-ZA"} << "en-ZA" << false << "No voice available" << kEnglishError;
    }

    void deviceVoices()
    {
        QFETCH(QStringList, voices);
        QFETCH(QString, language);
        QFETCH(bool, spoken);
        QFETCH(QString, error);
        // Ended first because a plain assignment would build the new override while the old one
        // still exists.
        m_config.reset();
        // With no narration address the voice goes directly to the device, which is why the
        // request count stays at 0.
        m_config = std::make_unique<AppConfigOverride>([](AppConfig::Values &values) { values.narrationBase.clear(); });
        m_speech->voices = voices;
        BeeVoiceDurations durations;
        if (QByteArray(QTest::currentDataTag()) == "utterance never ends") {
            m_speech->hangs = true;
            durations.playback = std::chrono::milliseconds(200);
        }
        const auto bee = voice(durations);
        QCOMPARE(awaitTask(bee->speak(QStringLiteral("kat"), language, false)), spoken);
        QTEST(bee->voiceLabel(), "label");
        QCOMPARE(bee->error(), error);
        // The notice says that the device's voice is being heard, so it appears only when the
        // device really spoke. When that fails as well, the error stands alone.
        QCOMPARE(bee->notice(), spoken ? (language == QLatin1String("af-ZA") ? kAfrikaansNotice : kNotice) : QString());
        QVERIFY(!bee->speaking() && !bee->audible());
        QCOMPARE(narrations(), 0);
        // Giving up on an utterance must also stop it, or it could still sound after the error is
        // shown.
        if (m_speech->hangs)
            QVERIFY(m_speech->stops >= 1);
    }

    void onlyTheNewestRequestTouchesTheState()
    {
        // Only "first" is left hanging; other texts get the normal answer, so the second request
        // can finish while the first is still open.
        m_narration.overrideRoute("POST", kNarrationPath, [](const FakeRequest &request) {
            return request.json()[QLatin1String("text")].toString() == QLatin1String("first") ? FakeReply::hang() : narrate(request);
        });
        const auto bee = voice();
        SharedResult<bool> first;
        // Starts the request without waiting, and collects its answer in a result that can be read
        // later.
        feedSharedResult<bool>(bee->speak(QStringLiteral("first"), QStringLiteral("en-ZA"), false), first);
        // The first request must have reached the server before the second begins, or there would
        // be no open connection to drop.
        QTRY_COMPARE(narrations(), 1);
        QVERIFY(awaitTask(bee->speak(QStringLiteral("second"), QStringLiteral("en-ZA"), false)));
        // The first request's connection drops: its failure would have fallen back to the device.
        m_narration.reset();
        QVERIFY(detail::spinUntil([&] { return first.isDone(); }, 10000));
        // A request that has been replaced answers false, and the label, notice and error below
        // remain those of the second one.
        QCOMPARE(first.get(), false);
        QCOMPARE(bee->voiceLabel(), kStudio);
        QVERIFY(bee->notice().isEmpty() && bee->error().isEmpty());
        QVERIFY(!bee->speaking());
        QVERIFY(m_speech->spoken.isEmpty());
        QCOMPARE(m_clips->opened, QList<QUrl>{clipOf(QStringLiteral("second"))});
    }

    void stopEndsAClipWithFalse()
    {
        m_clips->outcome = [](const QUrl &) { return FakeClipOutcome::hangs; };
        const auto bee = voice();
        SharedResult<bool> spoken;
        feedSharedResult<bool>(bee->speak(QStringLiteral("drum"), QStringLiteral("en-ZA"), false), spoken);
        // Waits until the clip is really playing, because a stop before that point would test a
        // different path.
        QTRY_COMPARE(m_clips->started, 1);
        QVERIFY(bee->audible());
        bee->stop();
        QVERIFY(detail::spinUntil([&] { return spoken.isDone(); }, 5000));
        QCOMPARE(spoken.get(), false);
        QVERIFY(m_clips->stops >= 1);
        QVERIFY(!bee->speaking() && !bee->audible());
        // Being stopped is not a failure: there is no message, and the device does not take over
        // the word.
        QVERIFY(bee->notice().isEmpty() && bee->error().isEmpty());
        QVERIFY(m_speech->spoken.isEmpty());

        // Disposed: nothing more is said or announced.
        QSignalSpy changes(bee.get(), &BeeSpeechVoice::changed);
        bee->dispose();
        QCOMPARE(awaitTask(bee->speak(QStringLiteral("drum"), QStringLiteral("en-ZA"), false)), false);
        QCOMPARE(changes.count(), 0);
        // Counted while the voice still exists, so the disposal comes from dispose and not from
        // the destructor.
        QCOMPARE(m_clips->disposals, 1);
    }

    // --- approved recordings -------------------------------------------------------------------

    void recordings_data()
    {
        QTest::addColumn<QJsonObject>("audio");
        QTest::addColumn<bool>("sentence");
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("played");
        QTest::addColumn<QString>("opened");
        // The query is part of the address, and the check on the opened clip shows that it reaches
        // the player unchanged.
        const QString word = QStringLiteral("https://recordings.test/o/bee.mp3?alt=media");
        const QString sentence = QStringLiteral("https://recordings.test/o/bee-sentence.mp3");
        QTest::newRow("the word") << QJsonObject{{"wordUrl", word}, {"sentenceUrl", sentence}} << false << "en-ZA" << true << word;
        QTest::newRow("the sentence") << QJsonObject{{"wordUrl", word}, {"sentenceUrl", sentence}} << true << "af-ZA" << true << sentence;
        // The word's own recording is not played in place of the missing sentence; the request
        // fails.
        QTest::newRow("no sentence recording") << QJsonObject{{"wordUrl", word}} << true << "en-ZA" << false << "";
        QTest::newRow("a word url that is no text") << QJsonObject{{"wordUrl", 3}} << false << "af-ZA" << false << "";
        QTest::newRow("another host") << QJsonObject{{"wordUrl", "https://clips.test/o/bee.mp3"}} << false << "en-ZA" << false << "";
        // The host must match as a whole. This one begins with recordings.test but is a different
        // host.
        QTest::newRow("a longer host") << QJsonObject{{"wordUrl", "https://recordings.test.evil/bee.mp3"}} << false << "en-ZA" << false << "";
        QTest::newRow("http") << QJsonObject{{"wordUrl", "http://recordings.test/o/bee.mp3"}} << false << "en-ZA" << false << "";
        // The host is the right one here, but an address with a user name before it is refused all
        // the same.
        QTest::newRow("user information") << QJsonObject{{"wordUrl", "https://me@recordings.test/o/bee.mp3"}} << false << "en-ZA" << false << "";
        // This address passes the checks and is opened, then fails while playing, so it is the one
        // failing row with a clip in the list.
        QTest::newRow("a recording that breaks") << QJsonObject{{"wordUrl", "https://recordings.test/broken.mp3"}} << false << "en-ZA"
                                                 << false << "https://recordings.test/broken.mp3";
    }

    void recordings()
    {
        QFETCH(QJsonObject, audio);
        QFETCH(bool, sentence);
        QFETCH(QString, language);
        QFETCH(bool, played);
        QFETCH(QString, opened);
        m_clips->outcome = [](const QUrl &url) {
            return url.path().contains(QLatin1String("broken")) ? FakeClipOutcome::fails : FakeClipOutcome::plays;
        };
        const auto bee = voice();
        // The last argument asks for slow playback, hence the rate of 0.75 below. The label names
        // the recording even when it could not be played.
        QCOMPARE(awaitTask(bee->speakWord(recordedWord(audio), language, sentence, true)), played);
        QCOMPARE(bee->voiceLabel(), language == QLatin1String("af-ZA") ? QStringLiteral("Goedgekeurde opname") : QStringLiteral("Approved recording"));
        const QString error = language == QLatin1String("af-ZA")
                                  ? QStringLiteral("Die goedgekeurde opname kon nie speel nie. Kontroleer jou verbinding en probeer weer.")
                                  : kRecordingError;
        QCOMPARE(bee->error(), played ? QString() : error);
        QCOMPARE(m_clips->opened, opened.isEmpty() ? QList<QUrl>{} : QList<QUrl>{QUrl(opened)});
        if (played)
            QCOMPARE(m_clips->rates, QList<double>{0.75});
        // Never a synthetic voice.
        QVERIFY(m_speech->spoken.isEmpty() && m_speech->asked.isEmpty());
        QCOMPARE(narrations(), 0);
        QVERIFY(!bee->speaking() && !bee->audible());
    }

    void wordsWithoutRecordingsSpeakTheirText()
    {
        const auto bee = voice();
        BeeWord word;
        word.text = QStringLiteral("owl");
        // The sentence is asked for, but the word has none yet, so its text "owl" is spoken. Once
        // the sentence is set, the same call speaks that instead.
        QVERIFY(awaitTask(bee->speakWord(word, QStringLiteral("en-ZA"), true)));
        word.sentence = QStringLiteral("The owl hoots.");
        QVERIFY(awaitTask(bee->speakWord(word, QStringLiteral("en-ZA"), true)));
        QCOMPARE(m_clips->opened, (QList<QUrl>{clipOf(QStringLiteral("owl")), clipOf(QStringLiteral("The owl hoots."))}));
        // A text of spaces alone answers false without a request, so the count below stays at 2.
        QCOMPARE(awaitTask(bee->speakWord(BeeWord{QStringLiteral("  "), {}, {}, {}, {}, {}}, QStringLiteral("en-ZA"))), false);
        QCOMPARE(narrations(), 2);
    }

    // Last: the device's own engine, from the media library, loaded on the first device word.
    void theDeviceVoiceLoadsTheSpeechLibraryOnFirstUse()
    {
        m_config.reset();
        m_config = std::make_unique<AppConfigOverride>([](AppConfig::Values &values) { values.narrationBase.clear(); });
        BeeVoiceDurations durations;
        // Bounds the wait in case the machine's own engine never reports an end.
        durations.playback = std::chrono::seconds(5);
        // Built directly because voice() would pass in the fake engine; the empty third part makes
        // the voice use its own.
        BeeSpeechVoice bee(BeeVoiceParts{{}, {}, {}, fakeClipPlayback(m_clips)}, durations);
        QVERIFY(!libraryMapped("TextToSpeech"));
        // Whether this machine has a voice is its own affair; the answer and the state agree.
        const bool spoken = awaitTask(bee.speak(QStringLiteral("cat"), QStringLiteral("en-ZA"), false));
        QVERIFY(libraryMapped("TextToSpeech"));
        // Holds on machines with and without a voice: either the word was spoken and there is no
        // error, or it was not and there is one.
        QCOMPARE(bee.error().isEmpty(), spoken);
        QVERIFY(!bee.speaking());
    }
};

KESTROVA_GUILESS_TEST_MAIN(BeeVoiceTest)
#include "bee_voice_test.moc"
