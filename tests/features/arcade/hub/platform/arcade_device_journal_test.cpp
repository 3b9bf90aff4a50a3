/*
 * Drives ArcadePlatformStore through a test Device and checks both what it returns and the exact
 * text it leaves in Preferences. A typical test opens a store, feeds it rounds built with Round or
 * checks built with battery_rounds, then compares the snapshot, the stored document and the
 * message from failureOf, which is empty when the task succeeded. Damage and other writers are
 * imitated by changing the stored text between two calls. The tests share process-wide state: the
 * clock, the preferences, the session revision and the work queue. So the device is rebuilt for
 * each test, and a test that makes preferences unwritable turns writing on again itself.
 */
#include "arcade_battery_rounds.h"
#include "arcade_journal_support.h"
#include "arcade_practice_rounds.h"
#include "test_environment.h"
#include "local/unsigned_jwt.h"

#include "features/arcade/hub/platform/models/arcade_achievement.h"
#include "backend/sync/keyed_serial_work.h"
#include "core/utils/exact_json_order.h"

#include <QSignalSpy>
#include <QTest>

#include <functional>

using arcade_journal::Device;
using arcade_journal::failureOf;
using practice_rounds::Round;

namespace {

// Both messages are compared in full, so a changed word in the store's text fails these tests.
// They also tell a round that breaks a rule of its own from one that is only out of order in its
// pack.
const QString kMismatch = QStringLiteral("This Arcade result does not match its player or game.");
const QString kPackStep = QStringLiteral("This activity does not match the next pack step.");

// The text needs the Z: without it Qt reads the time as local, and the day and streak tests would
// depend on the machine's time zone.
QDateTime journalClock(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs);
}

// A meteor_maths round worth 28 practice XP (difficulty 5, every answer right).
Round fullMarks(const QString &id)
{
    // Four of these make 112 and five would make 140, which is how the tests reach the 120 a game
    // can pay in a day.
    return Round().id(id).level(5).score(8, 8);
}

// A game with rewards of its own: it earns no practice XP but counts as a mission.
Round ownRewards(const QString &id)
{
    // Because such a round pays 0 itself, a change in the total after saving one can only come
    // from the daily challenge.
    return Round().id(id).game(QStringLiteral("hangman"));
}

// The amounts follow the order of sessions() and become strings so that a whole day can be
// compared with one literal list.
QStringList practiceXpOf(const ArcadePlatformSnapshot &snapshot)
{
    QStringList xp;
    for (const ArcadeGameSession &round : snapshot.sessions())
        xp.append(QString::number(round.practiceXp()));
    return xp;
}

} // namespace

class ArcadeDeviceJournalTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<Device> m_device;

private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row, so a row starts
    // with its own device. The clock is set to noon UTC on 1 March 2024, and the tests choose
    // their round times around that moment.
    void init()
    {
        m_device = std::make_unique<Device>();
        m_device->signIn();
        Clock::setNow(journalClock("2024-03-01T12:00:00.000Z"));
    }

    // Runs after a failed test too. Destroying the device here means the old one is gone before
    // init() builds the next; assigning over it in init() would construct the new one while the
    // old one still existed.
    void cleanup() { m_device.reset(); }

    // Pins how a journal is named and what an unused one looks like. The key is derived from the
    // scope and the player, so a change in either text, even in its JSON spacing, would lead to a
    // different key and leave saved progress behind under the old one.
    void opensTheSignedInPlayersJournal()
    {
        const ArcadePlatformStore store = Device::open();
        QCOMPARE(store.scope(), QStringLiteral("[\"u1\",\"t1\",\"c1\"]"));
        QCOMPARE(store.playerKey(), arcade_journal::kPlayer);
        QCOMPARE(store.openedRevision(), SessionScopeChanges::revision());
        // The scope is already JSON text, so writing it inside another array escapes its quotes,
        // as the next comparison spells out. The key is the prefix followed by the 64 hex digits
        // of the SHA-256 of exactly these bytes.
        const QByteArray owner = ExactJson::write(QVariantList{store.scope(), store.playerKey()});
        QCOMPARE(owner, QByteArray("[\"[\\\"u1\\\",\\\"t1\\\",\\\"c1\\\"]\",\"arcade_player:7\"]"));
        QCOMPARE(store.key(), QStringLiteral("arcade_platform_v1_")
                                  + QString::fromLatin1(QCryptographicHash::hash(owner, QCryptographicHash::Sha256).toHex()));
        QCOMPARE(failureOf(ArcadePlatformStore::forPlayer(QString())), QStringLiteral("A scoped Arcade player is required."));
        // The length limit is tried on both sides: 201 characters are refused and 200 are
        // accepted. An empty player gets the same message as one that is too long.
        QCOMPARE(failureOf(ArcadePlatformStore::forPlayer(QString(201, QLatin1Char('p')))),
                 QStringLiteral("A scoped Arcade player is required."));
        QCOMPARE(failureOf(ArcadePlatformStore::forPlayer(QString(200, QLatin1Char('p')))), QString());

        // The empty journal.
        QVERIFY(!awaitTask(store.hasSavedProfile()));
        // Loading an unused journal makes up default values in memory. The last check of this
        // block shows that it writes nothing, so merely looking at a journal does not create one.
        const ArcadePlatformSnapshot empty = awaitTask(store.load());
        QCOMPARE(empty.profile(), ArcadeProfile());
        QVERIFY(empty.sessions().isEmpty());
        QCOMPARE(empty.practiceXp(), 0);
        QCOMPARE(empty.dailyChallenge().id, QStringLiteral("three_missions:2024-03-01"));
        QVERIFY(Device::stored(store.key()).isEmpty());

        // Saving a profile is enough to create the document and turn hasSavedProfile() true,
        // without a round having been played.
        awaitTask(store.saveProfile(ArcadeProfile(ArcadeAgeBand::sixToSeven, 1, QStringLiteral("af"), 2)));
        QVERIFY(awaitTask(store.hasSavedProfile()));
        QCOMPARE(awaitTask(store.load()).profile().language(), QStringLiteral("af"));
    }

    // Two daily limits meet here: 120 for one game and 500 for all practice. The later rounds use
    // other games so that the limit of 120, already used up by the first game, cannot hide the
    // limit of 500.
    void capsPracticeXp()
    {
        const ArcadePlatformStore store = Device::open();
        // One game worth 28 a round: the game's 120 a day runs out on the fifth round.
        for (int i = 0; i < 6; ++i)
            awaitTask(store.saveSession(fullMarks(QStringLiteral("g%1").arg(i))));
        ArcadePlatformSnapshot snapshot = awaitTask(store.load());
        // Four rounds take 4 x 28 = 112, so the fifth gets the 8 that are left and the sixth gets
        // 0. The sixth is still kept as a session.
        QCOMPARE(practiceXpOf(snapshot), (QStringList{"28", "28", "28", "28", "8", "0"}));
        // The third mission claimed the day's challenge: 20 more, not on any round.
        QCOMPARE(snapshot.practiceXp(), 120 + 20);
        QVERIFY(snapshot.dailyChallenge().claimed);

        // 495 paid today: a round worth 20 gets the last 5.
        Device::patch(store, "{\"practiceDayXp\":495}");
        // Only the day's counter was patched, so the total is still 140. The day has 500 - 495 = 5
        // left, and the total becomes 145 although the round is worth 20.
        snapshot = awaitTask(store.saveSession(Round().id(QStringLiteral("worth-20")).game(QStringLiteral("alien_riddles")).score(7, 8)));
        QCOMPARE(snapshot.sessions().constLast().practiceXp(), 5);
        QCOMPARE(snapshot.practiceXp(), 145);
        snapshot = awaitTask(store.saveSession(Round().id(QStringLiteral("after-cap")).game(QStringLiteral("space_radar"))));
        QCOMPARE(snapshot.sessions().constLast().practiceXp(), 0);
        QCOMPARE(snapshot.practiceXp(), 145);

        // The next day starts again.
        Clock::setNow(journalClock("2024-03-01T22:00:00.000Z"));
        // It is still 1 March in UTC at 22:00, yet the round is paid in full. The day that the
        // limits follow therefore turns before UTC midnight, and code that took the UTC date here
        // would pay 0.
        snapshot = awaitTask(store.saveSession(fullMarks(QStringLiteral("next-day")).at("2024-03-01T22:00:00Z")));
        QCOMPARE(snapshot.sessions().constLast().practiceXp(), 28);
    }

    // The bonus is the smaller of 20 and what is left of the day's 500: at 490 that is 10, at 500
    // it is 0, and at 0 it is the whole 20.
    void dailyChallengeBonus_data()
    {
        QTest::addColumn<int>("paidToday");
        QTest::addColumn<int>("bonus");
        QTest::newRow("at 490") << 490 << 10;
        QTest::newRow("at 500") << 500 << 0;
        QTest::newRow("at 0") << 0 << 20;
    }

    void dailyChallengeBonus()
    {
        QFETCH(int, paidToday);
        const ArcadePlatformStore store = Device::open();
        awaitTask(store.saveSession(ownRewards(QStringLiteral("m1")).at("2024-03-01T09:00:00Z")));
        awaitTask(store.saveSession(ownRewards(QStringLiteral("m2")).at("2024-03-01T09:10:00Z")));
        // The patch has to come after the second mission and before the third, because the third
        // save is the one that works out the bonus. arg() replaces both places marked %1, so the
        // day's counter and the total start equal and the sum below is simply paidToday + bonus.
        Device::patch(store, QStringLiteral("{\"practiceDayXp\":%1,\"practiceXp\":%1}").arg(paidToday).toUtf8());
        ArcadePlatformSnapshot snapshot = awaitTask(store.saveSession(ownRewards(QStringLiteral("m3")).at("2024-03-01T09:20:00Z")));
        QFETCH(int, bonus);
        QCOMPARE(snapshot.practiceXp(), paidToday + bonus);
        QCOMPARE(snapshot.sessions().constLast().practiceXp(), 0);
        // The challenge counts as claimed even in the row where the bonus is 0. A day that was
        // already full does not leave it open to be paid later.
        QVERIFY(snapshot.dailyChallenge().claimed);
        // Once a day only.
        snapshot = awaitTask(store.saveSession(ownRewards(QStringLiteral("m4")).at("2024-03-01T09:30:00Z")));
        QCOMPARE(snapshot.practiceXp(), paidToday + bonus);
    }

    // Each row is a small command: the first word picks what to change in a valid round, and a
    // number after it gives the value. Most limits come as a pair of rows. For example, a round
    // spanning 10,000 ms may report 11,000 ms of play but not 11,001, a tolerance of one second.
    void refusesRoundsThatDoNotFit_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("299 s ahead") << "ahead 299" << true;
        QTest::newRow("301 s ahead") << "ahead 301" << false;
        QTest::newRow("10,000 ms over 10 s") << "duration 10000" << true;
        QTest::newRow("11,000 ms over 10 s") << "duration 11000" << true;
        QTest::newRow("11,001 ms over 10 s") << "duration 11001" << false;
        QTest::newRow("another player") << "player" << false;
        QTest::newRow("planned game") << "planned" << false;
        QTest::newRow("a check module") << "module" << false;
        QTest::newRow("difficulty 6 of 5") << "difficulty 6" << false;
        QTest::newRow("difficulty 13 of spelling_bee's 13") << "bee 13" << true;
        QTest::newRow("10,001 attempts") << "attempts 10001" << false;
        QTest::newRow("over four hours") << "hours" << false;
        QTest::newRow("unknown skill") << "skill" << false;
        QTest::newRow("ladder round without its stage") << "stage" << false;
        QTest::newRow("ladder round with level and stage") << "ladder" << true;
    }

    void refusesRoundsThatDoNotFit()
    {
        QFETCH(QString, change);
        // Rows of a single word leave words[1] missing, so only the branches whose rows carry a
        // number may read it.
        const QStringList words = change.split(QLatin1Char(' '));
        // This is the same moment that init() gave the clock, so "ahead 299" means 299 seconds
        // after the store's own idea of now.
        const ArcadeTime now = practice_rounds::moment("2024-03-01T12:00:00Z");
        Round round = Round().at(now);
        ArcadeGameSession built = round;
        // Each branch starts from a copy of the valid round and changes as little as it can, so
        // that a refusal has one cause. The "hours" row has to stretch the span along with the
        // duration: 14,400,001 ms is one millisecond over four hours, and with the span left short
        // the round would already fail the rule that play time must fit its span.
        if (words[0] == QLatin1String("ahead"))
            built = Round(round).at(now + std::chrono::seconds(words[1].toInt()));
        else if (words[0] == QLatin1String("duration"))
            built = Round(round).spanning(10000).lasting(words[1].toInt());
        else if (words[0] == QLatin1String("player"))
            built = Round(round).player(QStringLiteral("arcade_player:8"));
        else if (words[0] == QLatin1String("planned"))
            built = Round(round).game(QStringLiteral("echo_mission"));
        else if (words[0] == QLatin1String("module"))
            built = Round(round).metric(QStringLiteral("assessmentModule"), QVariant(qlonglong(1)));
        else if (words[0] == QLatin1String("difficulty"))
            built = Round(round).level(words[1].toInt());
        else if (words[0] == QLatin1String("bee"))
            built = Round(round).game(QStringLiteral("spelling_bee")).level(13);
        else if (words[0] == QLatin1String("attempts"))
            built = Round(round).score(1, words[1].toInt());
        else if (words[0] == QLatin1String("hours"))
            built = Round(round).lasting(14400001).spanning(14400001);
        else if (words[0] == QLatin1String("stage"))
            built = Round(round).metric(QStringLiteral("launchVersion"), QVariant(qlonglong(2)))
                        .metric(QStringLiteral("launchLevel"), QVariant(qlonglong(1)));
        else if (words[0] == QLatin1String("ladder"))
            built = Round(round).metric(QStringLiteral("launchVersion"), QVariant(qlonglong(2)))
                        .metric(QStringLiteral("launchLevel"), QVariant(qlonglong(1)))
                        .metric(QStringLiteral("launchStage"), QVariant(qlonglong(3)));
        // This round is made by merging the unknown skill into the stored JSON form and reading
        // that back. The row expects fromJson() to let the skill through and the save to be what
        // refuses it.
        if (words[0] == QLatin1String("skill")) {
            const ArcadeGameSession valid = round;
            built = ArcadeGameSession::fromJson(arcade_json::merged(arcade_json::storedForm(valid.toJson()),
                                                                    "{\"skillResults\":{\"telepathy\":0.5}}"));
        }
        const ArcadePlatformStore store = Device::open();
        QFETCH(bool, accepted);
        QCOMPARE(failureOf(store.saveSession(built)), accepted ? QString() : kMismatch);
        // The journal was empty before the save, so a refused round must leave no document at all,
        // not even an empty one.
        QCOMPARE(Device::stored(store.key()).isEmpty(), !accepted);
    }

    void keepsTheStreakByCalendarDays()
    {
        const ArcadePlatformStore store = Device::open();
        // The clock moves together with the round. With the clock left on 1 March, the round of
        // the next day would be hours ahead of now and would be refused by the limit of a few
        // minutes before the streak was looked at.
        const auto playOn = [&](const char *id, const char *at, const char *clock) {
            Clock::setNow(journalClock(clock));
            return awaitTask(store.saveSession(Round().id(QString::fromLatin1(id)).at(at)));
        };
        QCOMPARE(playOn("d1", "2024-03-01T08:00:00Z", "2024-03-01T12:00:00.000Z").currentStreak(), 1);
        QCOMPARE(playOn("d2", "2024-03-02T08:00:00Z", "2024-03-02T12:00:00.000Z").currentStreak(), 2);
        // Nothing was played on the 3rd, so the streak begins again at 1 while the best one keeps
        // the 2 reached on the 2nd.
        ArcadePlatformSnapshot snapshot = playOn("d4", "2024-03-04T08:00:00Z", "2024-03-04T12:00:00.000Z");
        QCOMPARE(snapshot.currentStreak(), 1);
        QCOMPARE(snapshot.bestStreak(), 2);
        // Saved late, completed on the first: nothing changes.
        snapshot = playOn("late", "2024-03-01T09:00:00Z", "2024-03-04T13:00:00.000Z");
        QCOMPARE(snapshot.currentStreak(), 1);
        QCOMPARE(snapshot.bestStreak(), 2);
        // Sessions are ordered by when they were played, not by when they were saved: the late
        // round of 09:00 on the 1st lands between d1 and d2, at index 1.
        QCOMPARE(snapshot.sessions().at(1).sessionId(), QStringLiteral("late"));
        // Shown as 0 two days on, while the stored streak stays.
        Clock::setNow(journalClock("2024-03-06T12:00:00.000Z"));
        QCOMPARE(awaitTask(store.load()).currentStreak(), 0);
        // The raw text is read because a snapshot cannot show the difference: the 0 is worked out
        // when loading, from the last day played and today, and is not written back.
        QVERIFY(Device::stored(store.key()).contains(QStringLiteral("\"currentStreak\":1")));
    }

    // Walks one run of a pack whose steps are word_rocket, spelling_bee, hangman and
    // story_detective. A step is accepted only if it has the next index, the expected game, the
    // language of the run and a start that does not overlap the step before. The refused attempts
    // leave the run where it was, since the right step is accepted after them.
    void keepsPackOrder()
    {
        const ArcadePlatformStore store = Device::open();
        // Returns the builder and not a finished round, so a single call can still change the
        // language or the level. The fixed 60,000 ms matter for the overlap case, whose time is
        // only 30 seconds after that of step 0.
        const auto step = [](const char *id, const char *game, qint64 index, const char *at) {
            return Round().id(QString::fromLatin1(id)).game(QString::fromLatin1(game))
                .inPack(QStringLiteral("reading_booster"), QStringLiteral("run-1"), index).at(at).lasting(60000);
        };
        // The game is right for index 1, but step 0 has not been saved yet. The next line has the
        // opposite fault: the right index with the wrong game.
        QCOMPARE(failureOf(store.saveSession(step("first", "spelling_bee", 1, "2024-03-01T09:00:00Z"))), kPackStep);
        QCOMPARE(failureOf(store.saveSession(step("wrong-game", "hangman", 0, "2024-03-01T09:00:00Z"))), kPackStep);
        QCOMPARE(failureOf(store.saveSession(step("zero", "word_rocket", 0, "2024-03-01T09:00:00Z"))), QString());
        QCOMPARE(failureOf(store.saveSession(step("af", "spelling_bee", 1, "2024-03-01T09:05:00Z").in(QStringLiteral("af")))),
                 kPackStep);
        // Started before the step before it finished.
        QCOMPARE(failureOf(store.saveSession(step("overlap", "spelling_bee", 1, "2024-03-01T09:00:30Z"))), kPackStep);
        // Same game, index and time as the refused "af" round, which shows that the language alone
        // was the reason for that refusal.
        QCOMPARE(failureOf(store.saveSession(step("one", "spelling_bee", 1, "2024-03-01T09:05:00Z"))), QString());
        QVERIFY(!awaitTask(store.load()).achievements().contains(arcade_achievement::firstBoosterSession));
        awaitTask(store.saveSession(step("two", "hangman", 2, "2024-03-01T09:10:00Z")));
        // The achievement is absent after the second step and present once the step with index 3,
        // the last of the four, is in.
        const ArcadePlatformSnapshot done = awaitTask(store.saveSession(step("three", "story_detective", 3, "2024-03-01T09:15:00Z").level(1)));
        QVERIFY(done.achievements().contains(arcade_achievement::firstBoosterSession));
    }

    // The journal keeps a digest for each round id and compares a repeated save with it. Equal
    // results are answered from what is stored, and different results under the same id are an
    // error. This is what lets a caller retry a save without being paid twice.
    void paysEachRoundOnce()
    {
        const ArcadePlatformStore store = Device::open();
        const ArcadeGameSession round = fullMarks(QStringLiteral("once"));
        const ArcadePlatformSnapshot first = awaitTask(store.saveSession(round));
        const QString text = Device::stored(store.key());
        // The practice XP that a caller puts on the round is not taken into account: 99 neither
        // makes it a different round nor gets paid. The stored text stays the same byte for byte.
        const ArcadePlatformSnapshot again = awaitTask(store.saveSession(round.withPracticeXp(99)));
        QCOMPARE(again, first);
        QCOMPARE(again.practiceXp(), 28);
        QCOMPARE(Device::stored(store.key()), text);
        QCOMPARE(failureOf(store.saveSession(fullMarks(QStringLiteral("once")).score(7, 8))),
                 QStringLiteral("This Arcade session was already saved with different results."));

        // A full journal refuses new rounds but still answers known ones.
        QVariantMap digests = arcade_json::exactMap(text.toUtf8()).value(QStringLiteral("sessionDigests")).toMap();
        // The document already has the digest of "once", so the loop adds 9,999 entries to reach
        // 10,000. They have no sessions behind them, which the journal accepts; the reverse, a
        // session without a digest, is treated as damage.
        for (int i = 0; digests.size() < 10000; ++i)
            digests.insert(QStringLiteral("old-%1").arg(i), QStringLiteral("0"));
        QVariantMap document = arcade_json::exactMap(text.toUtf8());
        document.insert(QStringLiteral("sessionDigests"), digests);
        Preferences::instance().setString(store.key(), QString::fromUtf8(ExactJson::write(document)));
        QCOMPARE(awaitTask(store.saveSession(round)).practiceXp(), 28);
        QCOMPARE(failureOf(store.saveSession(fullMarks(QStringLiteral("new")))),
                 QStringLiteral("This device journal is full. Existing Arcade progress is preserved."));
    }

    // A guest has no account to form a scope from, so a random installation id kept in Preferences
    // takes its place. The steps build on each other: the id is created, lost, damaged and finally
    // impossible to save.
    void guestJournals()
    {
        m_device->signOut();
        // With nobody signed in, a numbered player is refused in the same words as after a session
        // change; only the guest player can open a journal.
        QCOMPARE(failureOf(ArcadePlatformStore::forPlayer(arcade_journal::kPlayer)),
                 kSessionChangedOutcome);
        const ArcadePlatformStore guest = Device::open(QStringLiteral("arcade_guest"));
        const QString installation = Preferences::instance().getString(QStringLiteral("arcade_platform_installation_v1")).value_or(QString());
        QVERIFY(QRegularExpression(QStringLiteral("^[a-f0-9]{32}$")).match(installation).hasMatch());
        QCOMPARE(guest.scope(), QStringLiteral("guest:") + installation);
        // The second open finds the saved id and reaches the same key. If the id were made anew
        // each time, a guest would lose all progress on every start.
        QCOMPARE(Device::open(QStringLiteral("arcade_guest")).key(), guest.key());
        awaitTask(guest.saveSession(Round().player(QStringLiteral("arcade_guest"))));

        // Another installation, another journal.
        Preferences::instance().remove(QStringLiteral("arcade_platform_installation_v1"));
        // Losing the id gives a new one, and with it a new scope and key. The earlier guest's
        // round is still stored but is not reachable from here.
        const ArcadePlatformStore other = Device::open(QStringLiteral("arcade_guest"));
        QVERIFY(other.key() != guest.key());
        QVERIFY(awaitTask(other.load()).sessions().isEmpty());

        // A malformed id is reported as an error and not quietly replaced, since replacing it
        // would switch the guest to an empty journal.
        Preferences::instance().setString(QStringLiteral("arcade_platform_installation_v1"), QStringLiteral("ABC"));
        QCOMPARE(failureOf(ArcadePlatformStore::forPlayer(QStringLiteral("arcade_guest"))),
                 QStringLiteral("Invalid Arcade device identity."));
        // The bad id has to go first, or opening would stop at the message above and not get as
        // far as creating and saving a new id.
        Preferences::instance().remove(QStringLiteral("arcade_platform_installation_v1"));
        Device::setPreferencesWritable(false);
        QCOMPARE(failureOf(ArcadePlatformStore::forPlayer(QStringLiteral("arcade_guest"))),
                 QStringLiteral("The Arcade device identity could not be saved."));
        Device::setPreferencesWritable(true);

        // A scope resolving shuts the guest journal, though the revision did not move.
        const int revision = SessionScopeChanges::revision();
        // Writing a token with a full identity makes a scope available without announcing a
        // session change. The guest store must still close, so comparing revisions is not enough:
        // the store has to look at the current scope as well.
        awaitTask(SecureStorage().write(TokenStore::kNodeTokenKey,
                                        identityJwt(QStringLiteral("u1"), QStringLiteral("t1"), QStringLiteral("c1"))));
        QCOMPARE(SessionScopeChanges::revision(), revision);
        QCOMPARE(failureOf(other.load()), kSessionChangedOutcome);
    }

    // A store belongs to the session it was opened in, not just to the account. Signing out and in
    // again gives the same scope and key, but the revision has moved, so each operation on the old
    // store is refused and nothing is written.
    void refusesEverythingAfterASessionChange()
    {
        const ArcadePlatformStore store = Device::open();
        awaitTask(store.saveSession(Round()));
        const QString text = Device::stored(store.key());
        // checkOwner() hands out a function that can be called later. It passes now and must fail
        // after the change, so it has to check again at each call and not remember its first
        // answer.
        const auto checkOwner = store.checkOwner();
        awaitTask(checkOwner());

        // Signed out and back in as the same account.
        SessionScopeChanges::sessionChanged(false);
        SessionScopeChanges::sessionChanged(true);
        const QString changed = kSessionChangedOutcome;
        QCOMPARE(failureOf(store.load()), changed);
        QCOMPARE(failureOf(store.saveSession(Round().id(QStringLiteral("after")))), changed);
        QCOMPARE(failureOf(store.saveProfile(ArcadeProfile())), changed);
        QCOMPARE(failureOf(store.saveFactoryCheckpoint(QStringLiteral("ladder"), QVariantMap{{"a", 1}})), changed);
        QCOMPARE(failureOf(store.pendingLearning()), changed);
        QCOMPARE(failureOf(checkOwner()), changed);
        // Comparing the text proves that the refusals came before any write. The next line does
        // the same for the checkpoint, which would have had an entry of its own.
        QCOMPARE(Device::stored(store.key()), text);
        QVERIFY(!Preferences::instance().contains(store.key() + QStringLiteral("_factory_v1_ladder")));
        // A new store of the same account works.
        QCOMPARE(awaitTask(Device::open().load()).sessions().size(), 1);
    }

    // Two stores of one player share a key and therefore one queue, so order has to hold between
    // objects and not just within one. The tasks are started without waiting for them, so that
    // they really are pending at the same time.
    void runsWritesInCallOrder()
    {
        const ArcadePlatformStore first = Device::open();
        const ArcadePlatformStore second = Device::open();
        SharedResult<ArcadePlatformSnapshot> a;
        SharedResult<ArcadePlatformSnapshot> b;
        feedSharedResult(first.saveSession(fullMarks(QStringLiteral("a"))), a);
        feedSharedResult(second.saveSession(fullMarks(QStringLiteral("b"))), b);
        // A load started now waits for both.
        const ArcadePlatformSnapshot loaded = awaitTask(first.load());
        QVERIFY(a.isDone() && b.isDone());
        QCOMPARE(loaded.sessions().size(), 2);
        // Each result is the journal as it stood right after its own save: one round for a, two
        // for b, even though both are read at the end.
        QCOMPARE(a.get().sessions().size(), 1);
        QCOMPARE(b.get().sessions().size(), 2);

        // Updates of one record never lose each other's change, and a failed one blocks nothing.
        const auto append = [](QString letter) {
            return [letter](std::optional<QVariantMap> current) -> QCoro::Task<QVariant> {
                // The inner lambda is the coroutine and gets its data as parameters, because these
                // are copied into the coroutine's frame. Captures would stay in the lambda object,
                // which may be gone by the time the coroutine resumes after the yield.
                return [](QString letter, std::optional<QVariantMap> current) -> QCoro::Task<QVariant> {
                    QVariantMap record = current.value_or(QVariantMap());
                    // Gives the other update a chance to run between reading the record and
                    // changing it. Without the queue both would start from an empty record and the
                    // result would be "x" or "y" instead of "xy".
                    co_await yieldToEventLoop();
                    record.insert(QStringLiteral("text"), record.value(QStringLiteral("text")).toString() + letter);
                    co_return record;
                }(letter, current);
            };
        };
        SharedResult<QVariantMap> x;
        SharedResult<> broken;
        SharedResult<QVariantMap> y;
        feedSharedResult(first.updateFactoryCheckpoint(QStringLiteral("ladder"), append(QStringLiteral("x"))), x);
        // The capital letter makes this one fail its name check. It sits between the two updates
        // on purpose, to show that the second update still runs.
        feedSharedResult(second.saveFactoryCheckpoint(QStringLiteral("Ladder"), QVariantMap()), broken);
        feedSharedResult(second.updateFactoryCheckpoint(QStringLiteral("ladder"), append(QStringLiteral("y"))), y);
        QCOMPARE(awaitTask(first.factoryCheckpoint(QStringLiteral("ladder")))->value(QStringLiteral("text")).toString(),
                 QStringLiteral("xy"));
        QCOMPARE(x.get().value(QStringLiteral("text")).toString(), QStringLiteral("x"));
        QVERIFY_THROWS_EXCEPTION(FormatException, broken.get());
        QCOMPARE(y.get().value(QStringLiteral("text")).toString(), QStringLiteral("xy"));
        // Once the last task is done the queue forgets the key, so journals that are no longer in
        // use do not pile up in the process-wide map.
        QVERIFY(!KeyedSerialWork::processWide().isQueued(first.key()));
    }

    // A name becomes part of a preferences key. It must start with a small letter, may go on with
    // characters such as digits, dashes and underscores, and may be at most 80 characters long.
    void journalRecords_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("error");
        QTest::newRow("80 characters") << QString(80, QLatin1Char('a')) << QString();
        QTest::newRow("81 characters") << QString(81, QLatin1Char('a')) << "Invalid practice ID";
        QTest::newRow("starts with a digit") << "1abc" << "Invalid practice ID";
        QTest::newRow("capital") << "Ladder" << "Invalid practice ID";
        QTest::newRow("dash and underscore") << "l-1_x" << QString();
        QTest::newRow("a path") << "../x" << "Invalid practice ID";
    }

    void journalRecords()
    {
        QFETCH(QString, name);
        QFETCH(QString, error);
        const ArcadePlatformStore store = Device::open();
        QCOMPARE(failureOf(store.saveFactoryCheckpoint(name, QVariantMap{{"stars", 3}})), error);
        // Reading applies the same check as saving, so a bad name is an error and not just a
        // record that was not found.
        QCOMPARE(failureOf(store.factoryCheckpoint(name)), error);
        if (error.isEmpty()) {
            QCOMPARE(*awaitTask(store.factoryCheckpoint(name)), (QVariantMap{{"stars", qlonglong(3)}}));
            // Each record has an entry of its own next to the journal, under the journal's key
            // plus this suffix. Saving one does not need the journal document to exist.
            QVERIFY(Preferences::instance().contains(store.key() + QStringLiteral("_factory_v1_") + name));
        }
    }

    void recordSizeAndRefusedWrites()
    {
        const ArcadePlatformStore store = Device::open();
        // A record that was not saved comes back as an empty optional, not as an empty map, so
        // callers can tell the two apart.
        QVERIFY(!awaitTask(store.factoryCheckpoint(QStringLiteral("none"))));
        // {"t":"..."} is 8 characters around the text.
        QCOMPARE(failureOf(store.saveFactoryCheckpoint(QStringLiteral("big"), QVariantMap{{"t", QString(399992, QLatin1Char('a'))}})),
                 QString());
        // One character more makes 399,993 + 8 = 400,001. The limit of 400,000 applies to the
        // whole JSON text and not to the values alone.
        QCOMPARE(failureOf(store.saveFactoryCheckpoint(QStringLiteral("big"), QVariantMap{{"t", QString(399993, QLatin1Char('a'))}})),
                 QStringLiteral("Checkpoint size"));

        awaitTask(store.saveSession(Round()));
        const QString text = Device::stored(store.key());
        // From here on writes fail, and each kind of write has its own message. The update gets a
        // different one from the plain checkpoint save although both write the same record.
        Device::setPreferencesWritable(false);
        QCOMPARE(failureOf(store.saveSession(Round().id(QStringLiteral("refused")))),
                 QStringLiteral("The Arcade result could not be saved on this device."));
        QCOMPARE(failureOf(store.saveFactoryCheckpoint(QStringLiteral("ladder"), QVariantMap())),
                 QStringLiteral("Practice could not be saved. Pause and retry."));
        QCOMPARE(failureOf(store.updateFactoryCheckpoint(QStringLiteral("ladder"), [](std::optional<QVariantMap>) {
                     return []() -> QCoro::Task<QVariant> { co_return QVariantMap(); }();
                 })),
                 QStringLiteral("Mission could not be saved. Pause and retry."));
        Device::setPreferencesWritable(true);
        // All three refused writes must leave the journal's text alone. The retry below also
        // depends on the store not holding on to the round that failed: it is paid its normal 19.
        QCOMPARE(Device::stored(store.key()), text);
        // The refused round pays on its retry, once.
        QCOMPARE(awaitTask(store.saveSession(Round().id(QStringLiteral("refused")))).sessions().constLast().practiceXp(), 19);
    }

    void queuesLearningInOrder()
    {
        const ArcadePlatformStore store = Device::open();
        // The spy has to exist before the first save, since it only records signals sent while it
        // is connected.
        QSignalSpy changes(&ArcadeLearningChanges::instance(), &ArcadeLearningChanges::changed);
        // Ids that sort the other way round from the order they are queued in.
        for (int i = 0; i < 22; ++i)
            awaitTask(store.saveSession(Round().id(QStringLiteral("z%1").arg(99 - i)).at(practice_rounds::moment("2024-03-01T08:00:00Z") + std::chrono::minutes(i))));
        QCOMPARE(changes.size(), 22);
        QCOMPARE(changes.constLast().constFirst().toString(), arcade_journal::kPlayer);
        Preferences::instance().reload();
        const QList<OrderedJsonObject> pending = awaitTask(store.pendingLearning());
        // Of the 22 observations only the oldest 20 are handed out at a time, z99 to z80. Sorting
        // by id would have put z78 first.
        QCOMPARE(pending.size(), 20);
        QCOMPARE(pending.constFirst().value(QStringLiteral("id")).toString(), QStringLiteral("z99"));
        QCOMPARE(pending.constLast().value(QStringLiteral("id")).toString(), QStringLiteral("z80"));
        // The order of the keys is part of the check, not only their presence, because the
        // observations are ordered JSON objects.
        QCOMPARE(arcade_json::keysOf(pending.constFirst()),
                 (QStringList{"id", "kind", "gameId", "startedAt", "completedAt", "durationMs", "difficulty", "language",
                              "correct", "incorrect", "attempts", "protocol", "adaptive", "accuracy", "contentVersion"}));
        QCOMPARE(pending.constFirst().value(QStringLiteral("kind")).toString(), QStringLiteral("practice"));

        // Accepted and unchanged moves; a changed copy stays queued; nothing is announced.
        OrderedJsonObject altered = pending.at(1);
        altered.insert(QStringLiteral("correct"), qlonglong(0));
        // Three cases in one call: z99 is accepted and unchanged, so it leaves the queue; z98 is
        // accepted but its copy was altered, so it stays; z97 is unchanged but not among the
        // accepted keys. Accepted keys have the form kind:id.
        awaitTask(store.acknowledgeLearning({pending.at(0), altered, pending.at(2)},
                                            {QStringLiteral("practice:z99"), QStringLiteral("practice:z98")}));
        QCOMPARE(changes.size(), 22);
        QCOMPARE(awaitTask(store.pendingLearning()).constFirst().value(QStringLiteral("id")).toString(), QStringLiteral("z98"));
        // An accepted observation is never queued again, even when the round is re-saved.
        awaitTask(store.saveSession(Round().id(QStringLiteral("z99")).at("2024-03-01T08:00:00Z")));
        QCOMPARE(awaitTask(store.pendingLearning()).constFirst().value(QStringLiteral("id")).toString(), QStringLiteral("z98"));
    }

    // Checks the functions that turn a round or a battery check into an observation. They need no
    // store and no saved journal.
    void observations()
    {
        const ArcadeGameSession stage = Round()
                                            .metric(QStringLiteral("launchVersion"), QVariant(qlonglong(1)))
                                            .metric(QStringLiteral("launchLevel"), QVariant(qlonglong(2)))
                                            .metric(QStringLiteral("launchStage"), QVariant(qlonglong(3)))
                                            .metric(QStringLiteral("stageComplete"), QVariant(qlonglong(1)))
                                            .metric(QStringLiteral("adaptiveDifficulty"), QVariant(qlonglong(1)))
                                            .inPack(QStringLiteral("maths_booster"), QStringLiteral("run-9"), 0);
        const OrderedJsonObject observation = ArcadePlatformStore::learningObservation(stage);
        // stageComplete 1 becomes completed true. The last two values were not set on the round
        // and come out as 0 and false, so the keys are there in any case.
        QCOMPARE(ExactJson::write(observation.value(QStringLiteral("arcadeStage"))),
                 QByteArray("{\"version\":1,\"level\":2,\"stage\":3,\"completed\":true,\"revezUnits\":0,\"rewardConfirmed\":false}"));
        QCOMPARE(observation.value(QStringLiteral("adaptive")).toBool(), true);
        QCOMPARE(observation.value(QStringLiteral("packRunId")).toString(), QStringLiteral("run-9"));
        // A version of 3 without a level or stage gives no arcadeStage at all, not one with gaps.
        QVERIFY(!ArcadePlatformStore::learningObservation(Round().metric(QStringLiteral("launchVersion"), QVariant(qlonglong(3))))
                     .contains(QStringLiteral("arcadeStage")));
        // With no attempts there is no ratio to form, and the key is left out so that a round
        // without answers does not look like one with 0 accuracy.
        QVERIFY(!ArcadePlatformStore::learningObservation(Round().score(0, 0)).contains(QStringLiteral("accuracy")));

        // A battery check: sums over its modules, first module's values elsewhere, keys in place.
        const ArcadeAssessmentResult check = battery_rounds::battery(
            QStringLiteral("attention_profile"), QStringLiteral("check-1"),
            battery_rounds::moment("2024-03-01T09:00:00Z"), {60000, 90000}, 5);
        const OrderedJsonObject summary = ArcadePlatformStore::batteryObservation(check);
        QCOMPARE(summary.value(QStringLiteral("id")).toString(), QStringLiteral("check-1"));
        QCOMPARE(summary.value(QStringLiteral("kind")).toString(), QStringLiteral("check"));
        QCOMPARE(summary.value(QStringLiteral("gameId")).toString(), QStringLiteral("attention_profile"));
        // 60,000 + 90,000 = 150,000 ms, which also sets completedAt two and a half minutes after
        // the start. With 5 right in each module the correct answers add up to 10, and the
        // attempts to 16.
        QCOMPARE(summary.value(QStringLiteral("durationMs")).toLongLong(), 150000);
        QCOMPARE(summary.value(QStringLiteral("correct")).toLongLong(), 10);
        QCOMPARE(summary.value(QStringLiteral("attempts")).toLongLong(), 16);
        QCOMPARE(summary.value(QStringLiteral("startedAt")).toString(), QStringLiteral("2024-03-01T09:00:00.000Z"));
        QCOMPARE(summary.value(QStringLiteral("completedAt")).toString(), QStringLiteral("2024-03-01T09:02:30.000Z"));
        QCOMPARE(summary.value(QStringLiteral("protocol")).toString(), QStringLiteral("arcade-assessment-v1"));
        QCOMPARE(summary.value(QStringLiteral("contentVersion")).toString(), QStringLiteral("space_radar-v1"));
        QCOMPARE(summary.value(QStringLiteral("modules")).toList().size(), 2);
        // Index 8 is where "correct" stands in a single round's observation too. Replacing a value
        // with its sum must not move its key, and only "modules" is added, at the end.
        QCOMPARE(arcade_json::keysOf(summary).indexOf(QStringLiteral("correct")), 8);
        QCOMPARE(arcade_json::keysOf(summary).constLast(), QStringLiteral("modules"));
    }

    // Checks are kept beside practice: they show up among the battery results and performance
    // sessions, but add neither XP nor time played. Repeats follow the rule for rounds, where the
    // same id with equal results changes nothing and with different results is refused.
    void savesBatteryChecks()
    {
        const ArcadeAssessmentResult check = battery_rounds::battery(
            QStringLiteral("memory_check"), QStringLiteral("check-1"), battery_rounds::moment("2024-03-01T09:00:00Z"), {60000});
        const ArcadePlatformStore learner = Device::open(QStringLiteral("learner-1"));
        ArcadePlatformSnapshot snapshot = awaitTask(learner.saveBatteryAssessment(check));
        QCOMPARE(snapshot.batteryResults().size(), 1);
        QCOMPARE(snapshot.practiceXp(), 0);
        QCOMPARE(snapshot.performanceSessions().size(), 1);
        QCOMPARE(snapshot.timePlayedMs(), 0);
        QCOMPARE(awaitTask(learner.saveBatteryAssessment(check)), snapshot);
        const ArcadeAssessmentResult changed = battery_rounds::battery(
            QStringLiteral("memory_check"), QStringLiteral("check-1"), battery_rounds::moment("2024-03-01T09:00:00Z"), {60000}, 6);
        QCOMPARE(failureOf(learner.saveBatteryAssessment(changed)),
                 QStringLiteral("This check was already saved with different results."));
        // The check belongs to learner-1, and the default store is open for another player of the
        // same account. The account matching is not enough.
        QCOMPARE(failureOf(Device::open().saveBatteryAssessment(check)), QStringLiteral("This check does not match its Arcade player."));
        // The check joins the same learning queue as practice rounds and is listed under its own
        // id.
        QCOMPARE(awaitTask(learner.pendingLearning()).constFirst().value(QStringLiteral("id")).toString(), QStringLiteral("check-1"));
    }

    // Rounds a, b and c are the same game with 4, 6 and 6 of 8 right, and d is another game. That
    // gives two personal bests and a tie to settle.
    void snapshotFigures()
    {
        const ArcadePlatformStore store = Device::open();
        awaitTask(store.saveSession(Round().id(QStringLiteral("a")).score(4, 8).at("2024-03-01T08:00:00Z")));
        awaitTask(store.saveSession(Round().id(QStringLiteral("b")).score(6, 8).at("2024-03-01T08:10:00Z")));
        awaitTask(store.saveSession(Round().id(QStringLiteral("c")).score(6, 8).at("2024-03-01T08:20:00Z")));
        awaitTask(store.saveSession(Round().id(QStringLiteral("d")).game(QStringLiteral("colour_clash")).at("2024-03-01T08:30:00Z")));
        const ArcadePlatformSnapshot snapshot = awaitTask(store.load());
        QCOMPARE(snapshot.gamesPlayed(), 4);
        QCOMPARE(snapshot.timePlayedMs(), 240000);
        const QMap<QString, ArcadeGameSession> bests = snapshot.personalBests();
        QCOMPARE(bests.size(), 2);
        // b and c are equal, and the earlier one keeps the record. The key comes from a default
        // round, so the score is not part of what makes rounds comparable.
        QCOMPARE(bests.constFind(Round().build().comparisonKey())->sessionId(), QStringLiteral("b"));
    }

    // Each row spoils one thing in a valid document. Numbers are judged as they are written, so
    // 1.0 is not accepted where the version is 1. The empty patch stands for text cut off in the
    // middle, which merging could not produce.
    void damagedDocuments_data()
    {
        QTest::addColumn<QByteArray>("patch");
        QTest::addColumn<QString>("error");
        QTest::newRow("schema 2") << QByteArray("{\"schemaVersion\":2}") << "This Arcade journal uses another version.";
        QTest::newRow("schema 1.0") << QByteArray("{\"schemaVersion\":1.0}") << "This Arcade journal uses another version.";
        QTest::newRow("a counter of 1.5") << QByteArray("{\"practiceXp\":1.5}") << "Invalid saved Arcade progress.";
        QTest::newRow("a negative streak") << QByteArray("{\"bestStreak\":-1}") << "Invalid saved Arcade progress.";
        QTest::newRow("no digest") << QByteArray("{\"sessionDigests\":{}}") << "Invalid saved Arcade owner.";
        QTest::newRow("bad profile") << QByteArray("{\"profile\":{\"language\":\"de\"}}") << "Invalid Arcade preferences.";
        QTest::newRow("not JSON") << QByteArray() << "The saved Arcade journal could not be read.";
    }

    void damagedDocuments()
    {
        QFETCH(QByteArray, patch);
        const ArcadePlatformStore store = Device::open();
        // A real round is saved first, because the row without digests is only damaged if there is
        // a session that needs one.
        awaitTask(store.saveSession(Round()));
        if (patch.isEmpty())
            Preferences::instance().setString(store.key(), QStringLiteral("{\"schemaVersion\":1,"));
        else
            Device::patch(store, patch);
        const QString text = Device::stored(store.key());
        QFETCH(QString, error);
        QCOMPARE(failureOf(store.load()), error);
        // Saving reads the document first and must stop with the same error. If it started from an
        // empty journal instead, it would overwrite progress that might still be recovered.
        QCOMPARE(failureOf(store.saveSession(Round().id(QStringLiteral("more")))), error);
        QCOMPARE(Device::stored(store.key()), text);
    }

    // The document kept from the last operation must write exactly what one read from the stored
    // text would: each step runs once on the kept document and once after another writer put the
    // same document back (with a trailing space, so its text differs and is read again). The text
    // is also the generic writer's form of what it holds.
    void keptDocumentWritesWhatAReadOneWould()
    {
        // All steps use learner-1 because the battery check among them belongs to that player and
        // would be refused in another journal.
        const QString learner = QStringLiteral("learner-1");
        const auto round = [&](const char *id) { return Round().player(learner).id(QString::fromLatin1(id)); };
        // The order matters: the acknowledgement needs a and b at the head of the queue, and the
        // second save of a repeats a round that is already stored and acknowledged. The lambdas
        // refer to local variables, so the list must not outlive this function.
        const QList<std::function<void(const ArcadePlatformStore &)>> steps = {
            [](const ArcadePlatformStore &store) {
                awaitTask(store.saveProfile(ArcadeProfile(ArcadeAgeBand::sixToSeven, 1, QStringLiteral("af"), 2)));
            },
            [&](const ArcadePlatformStore &store) { awaitTask(store.saveSession(round("a").level(5).score(8, 8))); },
            // A whole accuracy, which the text writes as an integer.
            [&](const ArcadePlatformStore &store) { awaitTask(store.saveSession(round("b").accurate(1.0).at("2024-03-01T09:00:00Z"))); },
            [&](const ArcadePlatformStore &store) { awaitTask(store.saveSession(round("c").game(QStringLiteral("hangman")))); },
            [](const ArcadePlatformStore &store) {
                awaitTask(store.saveBatteryAssessment(battery_rounds::battery(
                    QStringLiteral("attention_profile"), QStringLiteral("check-1"),
                    battery_rounds::moment("2024-03-01T09:00:00Z"), {60000, 90000})));
            },
            [](const ArcadePlatformStore &store) {
                const QList<OrderedJsonObject> pending = awaitTask(store.pendingLearning());
                awaitTask(store.acknowledgeLearning(pending.mid(0, 2), {QStringLiteral("practice:a"), QStringLiteral("practice:b")}));
            },
            [&](const ArcadePlatformStore &store) { awaitTask(store.saveSession(round("a").level(5).score(8, 8))); },
            [&](const ArcadePlatformStore &store) { awaitTask(store.saveSession(round("d").responses(512.25, 1, 2).at("2024-03-01T11:00:00Z"))); },
        };
        const ArcadePlatformStore store = Device::open(learner);
        QStringList kept;
        for (const auto &step : steps) {
            step(store);
            kept.append(Device::stored(store.key()));
            // Parsing with the key order kept and writing again must give the same bytes, so a
            // faster way of building the text cannot drift from the generic one.
            QCOMPARE(ExactJson::write(*exact_json::parseKeepingOrder(kept.constLast().toUtf8())), kept.constLast().toUtf8());
        }
        // The second pass has to start from nothing, as the first did, or the saved rounds would
        // be recognised as repeats. There is no text to put back before step 0, hence the test for
        // i > 0.
        Preferences::instance().remove(store.key());
        for (qsizetype i = 0; i < steps.size(); ++i) {
            if (i > 0)
                Preferences::instance().setString(store.key(), Device::stored(store.key()) + QLatin1Char(' '));
            steps.at(i)(store);
            // A step that writes nothing leaves the other writer's space.
            QCOMPARE(Device::stored(store.key()).trimmed(), kept.at(i));
        }
    }

    void savesAJournalOfTodaysForm_data()
    {
        QTest::addColumn<bool>("inlineForm");
        QTest::newRow("inside the preferences file") << true;
        QTest::newRow("in a file of its own") << false;
    }

    // A large journal as today's builds keep it inside the preferences file, and as this build keeps
    // it: read, saved, changed by another writer, refused and retried, paid once.
    void savesAJournalOfTodaysForm()
    {
        QFETCH(bool, inlineForm);
        const ArcadePlatformStore store = Device::open();
        const QString seed = Device::largeJournal(arcade_journal::kPlayer);
        // A guard for the test itself: below the threshold the text would not go into a file of
        // its own, and the two rows would no longer differ.
        QVERIFY(seed.size() > preferences_value_files::threshold);
        if (inlineForm) {
            // Puts the text straight into the preferences file, past the normal route. The two
            // checks after it confirm that this row really starts in that form.
            Device::storeInline(store.key(), seed);
            QVERIFY(Device::preferencesFileHolds(QStringLiteral("seed-149")));
            QVERIFY(Device::valueFiles().isEmpty());
        } else {
            Preferences::instance().setString(store.key(), seed);
            QCOMPARE(Device::valueFiles().size(), 1);
        }
        const ArcadePlatformSnapshot loaded = awaitTask(store.load());
        QCOMPARE(loaded.sessions().size(), 150);
        QCOMPARE(loaded.practiceXp(), 1000);

        ArcadePlatformSnapshot saved = awaitTask(store.saveSession(fullMarks(QStringLiteral("new"))));
        QCOMPARE(saved.sessions().size(), 151);
        QCOMPARE(saved.practiceXp(), 1028);
        const QString text = Device::stored(store.key());
        QCOMPARE(awaitTask(store.saveSession(fullMarks(QStringLiteral("new")))), saved);
        QCOMPARE(Device::stored(store.key()), text);
        // After the first save both rows look alike: the journal has left the preferences file and
        // sits in one value file, with no older copy beside it.
        QVERIFY(!Device::preferencesFileHolds(QStringLiteral("seed-149")));
        QCOMPARE(Device::valueFiles().size(), 1);

        // Another writer's change is what the next save starts from.
        Device::patch(store, "{\"practiceXp\":2000}");
        // 2,000 + 28 = 2,028. A store that trusted the document it kept from its last operation
        // would arrive at 1,056 and wipe out the other writer's change.
        saved = awaitTask(store.saveSession(fullMarks(QStringLiteral("after-patch")).at("2024-03-01T10:30:00Z")));
        QCOMPARE(saved.practiceXp(), 2028);

        // A refused save changes nothing and leaves no file behind; its retry pays once (and, the
        // day's third mission, claims the challenge's 20).
        const QString beforeRefusal = Device::stored(store.key());
        Device::setPreferencesWritable(false);
        QCOMPARE(failureOf(store.saveSession(fullMarks(QStringLiteral("refused")).at("2024-03-01T10:40:00Z"))),
                 QStringLiteral("The Arcade result could not be saved on this device."));
        Device::setPreferencesWritable(true);
        QCOMPARE(Device::stored(store.key()), beforeRefusal);
        QCOMPARE(Device::valueFiles().size(), 1);
        // 2,028 + 28 for the round + 20 for the challenge = 2,076. The second call repeats a
        // stored round and adds nothing.
        QCOMPARE(awaitTask(store.saveSession(fullMarks(QStringLiteral("refused")).at("2024-03-01T10:40:00Z"))).practiceXp(), 2076);
        QCOMPARE(awaitTask(store.saveSession(fullMarks(QStringLiteral("refused")).at("2024-03-01T10:40:00Z"))).practiceXp(), 2076);
        // The 150 seeded rounds plus "new", "after-patch" and "refused", read by a fresh store so
        // that the count comes from what was saved.
        QCOMPARE(awaitTask(Device::open().load()).sessions().size(), 153);
    }

    // The session changes after the save was called but before its turn comes. The owner must
    // therefore be checked when the work runs, since a check made only at the call would let the
    // save through.
    void accountChangeWhileASaveWaits()
    {
        const ArcadePlatformStore store = Device::open();
        awaitTask(store.saveSession(fullMarks(QStringLiteral("first"))));
        const QString text = Device::stored(store.key());
        // A record update holds the chain until the gate opens; the save waits behind it.
        SharedResult<> gate;
        SharedResult<QVariantMap> held;
        SharedResult<ArcadePlatformSnapshot> waiting;
        feedSharedResult(store.updateFactoryCheckpoint(QStringLiteral("gate"), [gate](std::optional<QVariantMap>) {
            // The gate is passed on by value into the coroutine. Copies of a SharedResult share
            // one state, so completing the local one below wakes the copy that is awaited here.
            return [](SharedResult<> gate) -> QCoro::Task<QVariant> {
                co_await gate;
                co_return QVariantMap();
            }(gate);
        }), held);
        feedSharedResult(store.saveSession(fullMarks(QStringLiteral("second"))), waiting);
        // Proves that the save is really queued before the session changes. It also shows that
        // record updates and journal saves share one chain.
        QVERIFY(!waiting.isDone());

        // Signed out and back in as the same account while the save waits.
        SessionScopeChanges::sessionChanged(false);
        SessionScopeChanges::sessionChanged(true);
        gate.complete();
        // Both tasks need the event loop to go on after the gate opens, so this keeps it running
        // until they finish or the time runs out.
        QTRY_VERIFY(waiting.isDone() && held.isDone());
        // The type of the error matters here, not just its text. Any other exception would leave
        // the test unhandled.
        try {
            waiting.get();
            QFAIL("the waiting save was not refused");
        } catch (const SessionChangedError &) {
        }
        QCOMPARE(Device::stored(store.key()), text);
        QCOMPARE(failureOf(store.saveSession(fullMarks(QStringLiteral("second")))),
                 kSessionChangedOutcome);

        // Reopened, the journal holds the first round only, and the refused one pays once.
        const ArcadePlatformStore reopened = Device::open();
        QCOMPARE(awaitTask(reopened.load()).sessions().size(), 1);
        // 28 for "first" and 28 for "second" make 56. The refused save left no digest behind, so
        // the round counts as new this time.
        QCOMPARE(awaitTask(reopened.saveSession(fullMarks(QStringLiteral("second")))).practiceXp(), 56);
        QCOMPARE(awaitTask(reopened.saveSession(fullMarks(QStringLiteral("second")))).practiceXp(), 56);
    }

    void refusesRoundsOfAnotherPlayerInTheDocument()
    {
        const ArcadePlatformStore store = Device::open();
        awaitTask(store.saveSession(Round()));
        // The stored round is changed from the inside. Each toMap() and toList() gives a copy, so
        // the round has to be put back into the list and the list into the document before the
        // text is written.
        QVariantMap document = arcade_json::exactMap(Device::stored(store.key()).toUtf8());
        QVariantList rounds = document.value(QStringLiteral("sessions")).toList();
        QVariantMap round = rounds.constFirst().toMap();
        round.insert(QStringLiteral("playerId"), QStringLiteral("arcade_player:8"));
        rounds[0] = round;
        document.insert(QStringLiteral("sessions"), rounds);
        Preferences::instance().setString(store.key(), QString::fromUtf8(ExactJson::write(document)));
        // One foreign round makes the whole journal unreadable. It is not skipped, because leaving
        // it out would present another player's document as this player's own.
        QCOMPARE(failureOf(store.load()), QStringLiteral("Invalid saved Arcade owner."));
    }
};

// The class has Q_OBJECT and is defined in a .cpp file, so moc's output has to be included after
// it for the test slots to be linked in.
KESTROVA_GUILESS_TEST_MAIN(ArcadeDeviceJournalTest)
#include "arcade_device_journal_test.moc"
