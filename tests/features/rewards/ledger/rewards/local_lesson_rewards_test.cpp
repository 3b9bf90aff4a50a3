/*
 * Checks that LocalLessonRewardFactory prepares lesson reward sessions offline, and that the pay
 * estimates made from them are right. A preparing test builds a manifest, hands it with an account
 * snapshot to prepareLesson() and reads the resulting document back through small accessors. The
 * bundle root and the clock are process-wide, so init() pins both before a row runs and cleanup()
 * releases them. Expected hashes and canonical text are worked out here apart from the factory, so
 * a change of format shows as a mismatch. The estimate table feeds hand-made maps to
 * estimatePendingLessonData() and needs no session.
 */
#include "await_task.h"
#include "local/reward_docs.h"
#include "test_environment.h"

#include "core/app_exception.h"
#include "platform/assets/asset_manifest_cache.h"
#include "core/clock.h"
#include "features/rewards/ledger/rewards/lesson_reward_session.h"
#include "features/rewards/ledger/rewards/local_lesson_reward_factory.h"
#include "features/rewards/ledger/rewards/reward_account_snapshot.h"

#include <QCryptographicHash>
#include <QSet>
#include <QTest>
#include <QTimeZone>

namespace {

const QString kFixtureRoot = QStringLiteral(":/lesson_rewards_fixture");
const QString kGroupsKey = QStringLiteral("assets/ticket/GROUPS.CKT");
const QString kOwnerScope = QStringLiteral("[\"user-1\",\"t1\",\"centre-1\"]");
const QString kSessionId = QStringLiteral("lesson-session-1");

// Setting the fingerprint after withPolicy() ties the account to the policy that local preparation
// accepts. With withPolicy false the snapshot lacks it, and timesAndVerification() expects
// prepare() to throw for such an account.
RewardAccountSnapshot lessonAccount(bool withPolicy = true)
{
    RewardDocs docs = RewardDocs::centreLearner();
    if (withPolicy)
        docs.withPolicy().set(QStringLiteral("policy.fingerprint"), LocalLessonRewardFactory::kLocalLessonPolicyFingerprint);
    return RewardAccountSnapshot::fromJson(docs.map(), RewardDocs::kLearner, RewardDocs::kTenant);
}

QVariantMap lessonManifest(const QStringList &sections, const QString &story = QStringLiteral("S"),
                           const QString &ticketGroup = QStringLiteral("2"),
                           const QString &language = QStringLiteral("English"), qint64 level = 3)
{
    return lessonRewardManifest(language, level, story, QStringLiteral("ML51"), QStringLiteral("DA1"),
                                QStringLiteral("DA2"), ticketGroup, sections);
}

QString sha256Hex(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QByteArray fixtureBytes(const QString &key)
{
    return AssetManifestCache::loadAsset(key);
}

// A loader over the bundle that records what it was asked for and can serve another file in
// place of the groups file.
struct RecordingLoader
{
    QStringList requested;
    QString groupsFile = kGroupsKey;

    // The lambda captures this, so the RecordingLoader must outlive the factory that holds it; the
    // tests meet this by declaring it first. The list records the requested key, not the
    // substitute: with groupsFile set to assets/broken/FIVE.CKT it still shows
    // assets/ticket/GROUPS.CKT.
    LocalLessonRewardFactory::AssetLoader loader()
    {
        return [this](const QString &key) {
            requested << key;
            return AssetManifestCache::loadAsset(key == kGroupsKey ? groupsFile : key);
        };
    }
};

// Waits until the prepare task ends; an exception from it reaches the caller, which the
// missing-policy check relies on. Owner scope and session id are fixed, so a later parse() must be
// given the same two constants.
LessonRewardSession prepareLesson(const LocalLessonRewardFactory &factory, const QVariantMap &manifest,
                                  const RewardAccountSnapshot &account = lessonAccount())
{
    return awaitTask(factory.prepare(account, std::nullopt, manifest, kOwnerScope, kSessionId));
}

// An absent section converts to an empty map rather than failing, so callers compare concrete
// values or the size to notice that nothing was prepared.
QVariantMap assessmentOf(const LessonRewardSession &session, const QString &section)
{
    return session.document().value(QStringLiteral("assessments")).toMap().value(section).toMap();
}

QStringList answerKeysOf(const LessonRewardSession &session, const QString &section)
{
    return session.document().value(QStringLiteral("localAnswerKeys")).toMap().value(section).toStringList();
}

QStringList unavailableOf(const LessonRewardSession &session)
{
    return session.document().value(QStringLiteral("unavailableAssessments")).toStringList();
}

// The canonical text of one word question, written out by hand.
QString wordQuestionText(const QString &prompt, const QString &answer)
{
    // arg() with both strings fills the markers in one pass, so text inserted for %1 is not
    // scanned again. Nothing is escaped, so this suits only prompts and answers without quotes or
    // backslashes. Keys stand in alphabetical order because the hash is taken over the exact
    // bytes: l gives {"answer":"l","kind":"word","prompt":"L"}.
    return QStringLiteral("{\"answer\":\"%1\",\"kind\":\"word\",\"prompt\":\"%2\"}").arg(answer, prompt);
}

QVariantMap estimateData(const QVariantMap &keys, const QString &fingerprint = LocalLessonRewardFactory::kLocalLessonPolicyFingerprint,
                         const QVariant &preparation = QStringLiteral("lesson-offline-v1"))
{
    QVariantMap data{{QStringLiteral("policyFingerprint"), fingerprint}, {QStringLiteral("localAnswerKeys"), keys}};
    // An invalid QVariant leaves the key out altogether, which is how the estimate table builds
    // data that carries no mark of local preparation.
    if (preparation.isValid())
        data.insert(QStringLiteral("localPreparation"), preparation);
    return data;
}

QVariantList estimateKeys(int count, const QString &prefix)
{
    QVariantList keys;
    for (int i = 0; i < count; ++i)
        keys << QStringLiteral("%1%2").arg(prefix).arg(i);
    return keys;
}

} // namespace

class LocalLessonRewardsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        AssetManifestCache::setBundleRootForTesting(kFixtureRoot);
        Clock::setNow(QDateTime::fromMSecsSinceEpoch(1760000000000LL, QTimeZone::utc()));
    }
    void cleanup()
    {
        AssetManifestCache::setBundleRootForTesting(QString());
        Clock::reset();
    }

    void spellingPathsFollowTheLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("keys");
        // The language changes the folder name, LEVEL3 against VLAK3, while the digit comes from
        // the same manifest level. The word lists differ in length, 10 and 3, so the question
        // count has to follow the file.
        QTest::newRow("English") << QStringLiteral("English") << QStringLiteral("assets/LEVEL3/S.SPL")
                                 << QStringList{"cat", "dog", "sun", "hat", "map", "pen", "cup", "box", "fig", "jam"};
        QTest::newRow("Afrikaans") << QStringLiteral("Afrikaans") << QStringLiteral("assets/VLAK3/S.SPL")
                                   << QStringList{"kat", "hond", "son"};
    }
    void spellingPathsFollowTheLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, path);
        QFETCH(QStringList, keys);
        RecordingLoader recording;
        const LocalLessonRewardFactory factory(recording.loader());
        const auto session =
            prepareLesson(factory, lessonManifest({QStringLiteral("spelling")}, QStringLiteral("S"), {}, language));
        const QVariantMap entry = assessmentOf(session, QStringLiteral("spelling"));
        QCOMPARE(entry.value(QStringLiteral("assetPath")).toString(), path);
        QCOMPARE(entry.value(QStringLiteral("assetSha256")).toString(), sha256Hex(fixtureBytes(path)));
        QCOMPARE(entry.value(QStringLiteral("questionCount")).toLongLong(), keys.size());
        QCOMPARE(entry.size(), 4);
        QCOMPARE(answerKeysOf(session, QStringLiteral("spelling")), keys);
        // The whole list is compared, so this also proves that a spelling-only lesson loads one
        // file once and leaves the groups file alone.
        QCOMPARE(recording.requested, QStringList{path});
        QVERIFY(unavailableOf(session).isEmpty());
    }

    void ticketGroupOfOneLine()
    {
        const LocalLessonRewardFactory factory;
        const auto session = prepareLesson(factory, lessonManifest({QStringLiteral("ticket")}));
        const QVariantMap entry = assessmentOf(session, QStringLiteral("ticket"));
        // The hash covers the whole groups file although the asset path names one group, so an
        // edit to another group's line changes it too.
        const QString sha = sha256Hex(fixtureBytes(kGroupsKey));
        QCOMPARE(entry.value(QStringLiteral("assetPath")).toString(), QStringLiteral("assets/ticket/GROUPS.CKT#group-2"));
        QCOMPARE(entry.value(QStringLiteral("assetSha256")).toString(), sha);
        QCOMPARE(entry.value(QStringLiteral("questionCount")).toLongLong(), 6);
        QCOMPARE(entry.size(), 4);
        QVERIFY(!entry.contains(QStringLiteral("ticketLetters")));
        QCOMPARE(answerKeysOf(session, QStringLiteral("ticket")), (QStringList{"l", "o", "b", "i", "m", "u"}));

        // The content hash over the assessment content, its canonical text written out here.
        QStringList questions;
        for (const QString &letter : {"l", "o", "b", "i", "m", "u"})
            questions << wordQuestionText(letter.toUpper(), letter);
        const QString canonical = QStringLiteral("{\"assetPath\":\"assets/ticket/GROUPS.CKT#group-2\",\"assetSha256\":\"%1\","
                                                 "\"format\":\"lesson-assessment-content-v1\",\"questions\":[%2]}")
                                      .arg(sha, questions.join(QLatin1Char(',')));
        QCOMPARE(entry.value(QStringLiteral("contentHash")).toString(), sha256Hex(canonical.toUtf8()));
    }

    void ticketGroupOfRandomLetters()
    {
        // The letters found anywhere in the groups file, in lower case, form the pool that drawn
        // letters are checked against. isLetter() drops separators and digits, and the set removes
        // repeats between groups.
        const QSet<QString> fileLetters = [] {
            QSet<QString> letters;
            for (const QChar letter : QString::fromLatin1(fixtureBytes(kGroupsKey)).toLower()) {
                if (letter.isLetter())
                    letters.insert(QString(letter));
            }
            return letters;
        }();
        QList<QStringList> orders;
        // The second factory argument stands in for the random source and returns an index below
        // bound: for a bound of 10, script 0 gives 0 and script 1 gives 9. This makes both runs
        // repeatable.
        for (int script : {0, 1}) {
            // Scripted draws: always the first, or always the last, candidate.
            const LocalLessonRewardFactory factory({}, [script](int bound) { return script == 0 ? 0 : bound - 1; });
            const auto session = prepareLesson(factory, lessonManifest({QStringLiteral("ticket")}, QStringLiteral("S"),
                                                                       QStringLiteral("6")));
            const QVariantMap entry = assessmentOf(session, QStringLiteral("ticket"));
            // The fifth field is ticketLetters. Drawn letters cannot be read back from the file,
            // so the session has to carry them, and the answer keys must be the same letters in
            // the same order.
            QCOMPARE(entry.size(), 5);
            QCOMPARE(entry.value(QStringLiteral("assetPath")).toString(), QStringLiteral("assets/ticket/GROUPS.CKT#group-6"));
            const QStringList letters = entry.value(QStringLiteral("ticketLetters")).toStringList();
            QCOMPARE(letters.size(), 6);
            QCOMPARE(QSet<QString>(letters.cbegin(), letters.cend()).size(), 6);
            for (const QString &letter : letters) {
                QVERIFY(fileLetters.contains(letter));
                QCOMPARE(letter, letter.toLower());
            }
            QCOMPARE(answerKeysOf(session, QStringLiteral("ticket")), letters);
            orders << letters;
        }
        // The two scripts must lead to different letters or a different order; equal lists would
        // mean the injected draws had no effect.
        QVERIFY(orders.at(0) != orders.at(1));
    }

    void badContentMakesItsSectionUnavailable_data()
    {
        QTest::addColumn<QStringList>("sections");
        QTest::addColumn<QString>("story");
        QTest::addColumn<QString>("ticketGroup");
        QTest::addColumn<QString>("groupsFile");
        QTest::addColumn<QStringList>("unavailable");
        QTest::addColumn<QStringList>("prepared");
        const QStringList ticket{QStringLiteral("ticket")};
        const QStringList spelling{QStringLiteral("spelling")};
        const QString groups = kGroupsKey;
        // This row and the next keep a valid groups file and vary just the group, out of range or
        // not a number. The four after them ask for group 2 and swap the file served under the
        // groups key instead.
        QTest::newRow("group 7") << ticket << "S" << "7" << groups << ticket << QStringList();
        QTest::newRow("group x") << ticket << "S" << "x" << groups << ticket << QStringList();
        QTest::newRow("five-letter line") << ticket << "S" << "2" << "assets/broken/FIVE.CKT" << ticket << QStringList();
        QTest::newRow("repeated letter") << ticket << "S" << "2" << "assets/broken/REPEAT.CKT" << ticket << QStringList();
        QTest::newRow("four lines") << ticket << "S" << "2" << "assets/broken/FOUR.CKT" << ticket << QStringList();
        QTest::newRow("invalid UTF-8") << ticket << "S" << "2" << "assets/broken/BADUTF8.CKT" << ticket << QStringList();
        QTest::newRow("every line empty") << spelling << "EMPTY" << "" << groups << spelling << QStringList();
        QTest::newRow("missing file") << spelling << "NOPE" << "" << groups << spelling << QStringList();
        QTest::newRow("question without answer")
            << QStringList{"reading"} << "NOANSWER" << "" << groups << QStringList{"reading"} << QStringList();
        // The story becomes part of the path, so ../S would give assets/LEVEL3/../S.SPL. Such a
        // story must cost the lesson its section without a load; the next row does the same with a
        // single backslash in the name.
        QTest::newRow("parent folder") << spelling << "../S" << "" << groups << spelling << QStringList();
        QTest::newRow("backslash") << spelling << "A\\B" << "" << groups << spelling << QStringList();
        // Spelling and reading fail on the EMPTY story, while ticket does not depend on the story
        // and is still prepared. Writing and eye_kinetics are in neither list. String lists are
        // compared element by element, so order matters: reading is expected before spelling
        // although the call passes them the other way round.
        QTest::newRow("manifest order, the rest prepared")
            << QStringList{"writing", "ticket", "spelling", "reading", "eye_kinetics"} << "EMPTY" << "2" << groups
            << QStringList{"reading", "spelling"} << ticket;
        QTest::newRow("unassessed sections appear nowhere")
            << QStringList{"writing", "spelling", "eye_kinetics"} << "S" << "" << groups << QStringList() << spelling;
    }
    void badContentMakesItsSectionUnavailable()
    {
        QFETCH(QStringList, sections);
        QFETCH(QString, story);
        QFETCH(QString, ticketGroup);
        QFETCH(QString, groupsFile);
        QFETCH(QStringList, unavailable);
        QFETCH(QStringList, prepared);
        RecordingLoader recording;
        recording.groupsFile = groupsFile;
        const LocalLessonRewardFactory factory(recording.loader());
        const auto session = prepareLesson(
            factory, lessonManifest(sections, story, ticketGroup.isEmpty() ? QString() : ticketGroup));
        QCOMPARE(unavailableOf(session), unavailable);
        const QVariantMap assessments = session.document().value(QStringLiteral("assessments")).toMap();
        // QVariantMap::keys() returns sorted keys, so a prepared column with several names has to
        // be alphabetical. The next check wants the same names under localAnswerKeys, so no
        // assessment goes without answers and no answers without an assessment.
        QCOMPARE(assessments.keys(), prepared);
        QCOMPARE(session.document().value(QStringLiteral("localAnswerKeys")).toMap().keys(), prepared);
        // A key that leaves the bundle's plain paths is never even asked for.
        for (const QString &key : std::as_const(recording.requested)) {
            QVERIFY2(LocalLessonRewardFactory::isSafeAssetKey(key), qPrintable(key));
            QCOMPARE(recording.requested.count(key), 1);
        }
    }

    void safeAssetKeys_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("safe");
        QTest::newRow("plain") << "assets/LEVEL3/S.SPL" << true;
        QTest::newRow("outside assets") << "fonts/S.SPL" << false;
        QTest::newRow("absolute") << "/assets/LEVEL3/S.SPL" << false;
        // This key starts with assets/ and yet climbs out of it, so a check of the prefix alone is
        // not enough; the parts between the slashes count too, as the dot and empty component rows
        // also show.
        QTest::newRow("parent") << "assets/LEVEL3/../../S.SPL" << false;
        QTest::newRow("dot") << "assets/./S.SPL" << false;
        QTest::newRow("empty component") << "assets/LEVEL3//S.SPL" << false;
        QTest::newRow("backslash") << "assets/LEVEL3/A\\B.SPL" << false;
    }
    void safeAssetKeys()
    {
        QFETCH(QString, key);
        QFETCH(bool, safe);
        QCOMPARE(LocalLessonRewardFactory::isSafeAssetKey(key), safe);
    }

    void timesAndVerification()
    {
        const LocalLessonRewardFactory factory;
        const QVariantMap manifest = lessonManifest({QStringLiteral("spelling"), QStringLiteral("writing")});
        const auto session = prepareLesson(factory, manifest);
        const QVariantMap document = session.document();
        QCOMPARE(document.value(QStringLiteral("issuedAtMs")).toLongLong(), Clock::nowMs());
        // The session lives 24 hours: 24 x 60 x 60 x 1000 = 86400000 ms. Exact equality works
        // because init() froze the clock.
        QCOMPARE(document.value(QStringLiteral("expiresAtMs")).toLongLong(), Clock::nowMs() + 86400000LL);
        QCOMPARE(document.value(QStringLiteral("localPreparation")).toString(), QStringLiteral("lesson-offline-v1"));
        QCOMPARE(document.value(QStringLiteral("sessionId")).toString(), kSessionId);
        QVERIFY(document.value(QStringLiteral("assignmentId")).isNull());
        QVERIFY(session.isLocallyPrepared());
        QCOMPARE(session.ownerScope(), kOwnerScope);
        // The session has to survive a round trip through JSON. parse() gets the same manifest,
        // scope and session id, plus an account built afresh, so the match rests on content and
        // not on a shared object.
        const auto again = LessonRewardSession::parse(session.toJson(), lessonAccount(), std::nullopt, manifest,
                                                      kOwnerScope, kSessionId);
        QVERIFY(again == session);

        // QFAIL is reached only if prepare() returns normally. An exception of another type is not
        // caught here and fails the test, so the error type is checked as well as its message.
        try {
            prepareLesson(factory, manifest, lessonAccount(false));
            QFAIL("an account without a policy prepared a session");
        } catch (const FormatException &error) {
            QCOMPARE(error.message(), QStringLiteral("The reward lesson could not be verified."));
        }
    }

    void estimates_data()
    {
        QTest::addColumn<QVariantMap>("data");
        QTest::addColumn<QString>("module");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<qint64>("xp");
        QTest::addColumn<qint64>("units");
        const QVariantList spellingKeys = estimateKeys(10, QStringLiteral("w"));
        QStringList allRight;
        for (const QVariant &key : spellingKeys)
            allRight << key.toString().toUpper();
        const QStringList allWrong(10, QStringLiteral("nope"));
        QStringList spacedCat = allWrong;
        spacedCat[0] = QStringLiteral(" Cat ");
        QVariantList catKeys = spellingKeys;
        catKeys[0] = QStringLiteral("cat");
        const QVariantList choiceKeys{"A", "B", "C", "D", "A"};
        const QVariantMap spelling = estimateData({{QStringLiteral("spelling"), spellingKeys}});
        const QVariantMap reading = estimateData({{QStringLiteral("reading"), choiceKeys}});

        QTest::newRow("writing") << estimateData({}) << "writing" << QStringList() << qint64(2) << qint64(5000);
        QTest::newRow("eye kinetics") << estimateData({}) << "eye_kinetics" << QStringList{"x"} << qint64(1) << qint64(2500);
        QTest::newRow("spelling, all correct") << spelling << "spelling" << allRight << qint64(5) << qint64(5000);
        QTest::newRow("spelling, none correct") << spelling << "spelling" << allWrong << qint64(2) << qint64(4000);
        // The capital and the spaces around Cat are ignored, so one answer of ten is correct. Each
        // correct word adds 100 units to a base of 4000: 1 gives 4100, 10 give 5000. The xp moves
        // in coarser steps and stays at 2 here.
        QTest::newRow("spelling, spaced answer") << estimateData({{QStringLiteral("spelling"), catKeys}}) << "spelling"
                                                 << spacedCat << qint64(2) << qint64(4100);
        // The first four answers match whatever their case and the last B misses A: 10000 + 4 x
        // 500 = 12000 units. A fifth correct answer gives 12500.
        QTest::newRow("reading, four correct") << reading << "reading" << QStringList{"a", "B", "c", "D", "B"}
                                               << qint64(10) << qint64(12000);
        QTest::newRow("reading, five correct") << reading << "reading" << QStringList{"A", "B", "C", "D", "A"}
                                               << qint64(12) << qint64(12500);
        QTest::newRow("reading, empty choices") << reading << "reading" << QStringList(5, QString()) << qint64(5)
                                                << qint64(10000);
        // From here on the estimate is zero as a whole, not partial: four right answers against
        // five keys earn nothing, not even the base that five blank answers get.
        QTest::newRow("fewer answers than keys") << reading << "reading" << QStringList{"A", "B", "C", "D"} << qint64(0)
                                                 << qint64(0);
        QTest::newRow("no keys for the section") << reading << "spelling" << allRight << qint64(0) << qint64(0);
        QTest::newRow("issued by the service") << estimateData({}, LocalLessonRewardFactory::kLocalLessonPolicyFingerprint, QVariant())
                                               << "writing" << QStringList() << qint64(0) << qint64(0);
        QTest::newRow("another policy") << estimateData({{QStringLiteral("spelling"), spellingKeys}}, RewardDocs::hex64(QLatin1Char('d')))
                                        << "spelling" << allRight << qint64(0) << qint64(0);
        QTest::newRow("unknown section") << spelling << "dancing" << QStringList() << qint64(0) << qint64(0);
    }
    void estimates()
    {
        QFETCH(QVariantMap, data);
        QFETCH(QString, module);
        QFETCH(QStringList, answers);
        QFETCH(qint64, xp);
        QFETCH(qint64, units);
        QCOMPARE(estimatePendingLessonData(data, module, answers), (PendingLessonEstimate{xp, units}));
    }

    void estimateOfAPreparedSession()
    {
        const LocalLessonRewardFactory factory;
        const auto session = prepareLesson(factory, lessonManifest({QStringLiteral("spelling"), QStringLiteral("ticket")}));
        const QStringList spelling = answerKeysOf(session, QStringLiteral("spelling"));
        QCOMPARE(estimatePendingLessonSection(session, QStringLiteral("spelling"), spelling), (PendingLessonEstimate{5, 5000}));
        // Six question marks match the six ticket keys in number but none in value, so just the
        // base is left, 2 xp and 4000 units.
        QCOMPARE(estimatePendingLessonSection(session, QStringLiteral("ticket"), QStringList(6, QStringLiteral("?"))),
                 (PendingLessonEstimate{2, 4000}));
    }

    void shippedLessonsPrepareEverySection_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("story");
        QTest::newRow("English") << "English" << "PIP";
        QTest::newRow("Afrikaans") << "Afrikaans" << "KATJIE";
    }
    void shippedLessonsPrepareEverySection()
    {
        QFETCH(QString, language);
        QFETCH(QString, story);
        // Replaces the fixture root that init() installed, so it has to come before the first
        // preparation.
        AssetManifestCache::setBundleRootForTesting(QString());
        const LocalLessonRewardFactory factory;
        // Group 6 has its letters drawn, and no scripted draw is passed here, so its letters may
        // vary between runs; the checks therefore compare section names and not letters.
        for (const QString &group : {QStringLiteral("1"), QStringLiteral("5"), QStringLiteral("6")}) {
            const QVariantMap manifest = lessonManifest(LessonRewardSections::all(), story, group, language, 1);
            const auto session = prepareLesson(factory, manifest);
            QCOMPARE(unavailableOf(session), QStringList());
            QCOMPARE(session.document().value(QStringLiteral("assessments")).toMap().keys(),
                     (QStringList{"perceptual_spelling", "perceptual_spelling_adv", "reading", "spelling", "ticket"}));
        }
    }
};

KESTROVA_GUILESS_TEST_MAIN(LocalLessonRewardsTest)

#include "local_lesson_rewards_test.moc"
