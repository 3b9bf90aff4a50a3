/*
 * Runs table-driven Qt tests over the parsing of issued arcade missions, their trials and their
 * reward receipts. A mission row builds a document that should pass, applies one edit function,
 * makes the fingerprint again unless the edit opts out, and then parses; the row expects either a
 * session of eight trials or a FormatException with an exact text. Receipt rows work alike, but
 * edit a finish answer and parse it against a session and an older cached account. Each row builds
 * its documents anew, so no row depends on another. The edit has to come before the new
 * fingerprint, or the edited rule would not be what decides.
 */
#include "local/mission_docs.h"
#include "local/reward_docs.h"
#include "test_environment.h"

#include "features/services/game_kit/rules/arcade_mission_trial.h"
#include "features/services/game_kit/rules/cognitive_challenge.h"
#include "core/app_exception.h"
#include "features/rewards/ledger/rewards/arcade_reward_session.h"

#include <QTest>

#include <functional>
#include <type_traits>

namespace {
// Compared word for word with the thrown message. Refused mission rows all expect this one text,
// whichever rule refuses them, so a new row should break a single rule and keep the rest of the
// document valid.
const QString kMissionRefused = QStringLiteral("The issued mission could not be verified.");
const QString kMissionReceiptRefused = QStringLiteral("The mission reward receipt could not be verified.");
// Expected where the account inside the finish answer cannot itself be read, as opposed to a
// receipt that disagrees with a readable account.
const QString kAccountRefused = QStringLiteral("The rewards account could not be verified.");
// The scope that parsedMission() uses by default; the stored-form test passes another one to show
// that the argument wins over what was stored.
const QString kMissionScope = QStringLiteral("scope-a");

// What one parse of a session gets.
struct MissionInput
{
    // The session document that is parsed, including its echo of the selection. It is kept apart
    // from the asked selection below, so that an edit can make the two disagree.
    QVariantMap answer;
    QVariantMap selection;
    QString requestId = MissionDocs::kSessionId;
    // False makes parsedMission() use an account built without withPolicy(), while the document
    // stays as it was made for an account with one.
    bool accountHasPolicy = true;
    // Make the content fingerprint again after the edit, so that only the edited rule decides.
    bool resign = true;
};

using MissionEdit = std::function<void(MissionInput &)>;
// A type of its own: a bare std::function of a map is registered by other tests of this folder.
struct MissionAnswerEdit
{
    // Lets an empty value exist for the meta-type system. Calling such a value throws
    // std::bad_function_call, because apply holds no function yet.
    MissionAnswerEdit() = default;
    // Not explicit, so a lambda can be returned or assigned where a MissionAnswerEdit is expected.
    // The constraint leaves copies of a MissionAnswerEdit to the implicit copy constructor.
    template <typename Edit>
        requires(!std::is_same_v<std::decay_t<Edit>, MissionAnswerEdit>)
    MissionAnswerEdit(Edit edit) : apply(std::move(edit))
    {
    }
    // Const, because missionReceiptEdits() calls its edits through const references.
    void operator()(QVariantMap &answer) const { apply(answer); }

    std::function<void(QVariantMap &)> apply;
};

// The account state that missions are issued for and that receipts meet as the cached one.
// missionUpdatedDocs() starts from the same state, so both sides share learner, scheme and policy.
RewardDocs missionCachedDocs()
{
    return RewardDocs::centreLearner().withPolicy();
}

RewardAccountSnapshot missionAccount(const RewardDocs &docs = missionCachedDocs())
{
    return RewardAccountSnapshot::fromJson(docs.map(), RewardDocs::kLearner, RewardDocs::kTenant);
}

// Sets a value at a dotted path of nested maps, as ExactJson reads `json`.
void missionSetAt(QVariantMap &map, const QString &path, const QByteArray &json)
{
    // Takes one key off the path per call. For "selection.band" the first call takes "selection"
    // and passes "band" on; the second call finds no keys left and writes the value.
    QStringList keys = path.split(QLatin1Char('.'));
    const QString key = keys.takeFirst();
    if (keys.isEmpty()) {
        if (json.isEmpty())
            map.remove(key);
        else
            map.insert(key, RewardDocs::json(json));
        return;
    }
    // A missing or non-map value becomes an empty map here, so a path that does not exist yet is
    // created on the way down.
    QVariantMap inner = map.value(key).toMap();
    missionSetAt(inner, keys.join(QLatin1Char('.')), json);
    // value() gave a copy, so the changed inner map has to be put back, or the edit would be lost.
    map.insert(key, inner);
}

// An empty `json` removes the key.
MissionEdit missionSetting(const QString &path, const QByteArray &json)
{
    // Captures by value, because the edit runs in the test slot, after the data function that made
    // it has returned.
    return [path, json](MissionInput &input) { missionSetAt(input.answer, path, json); };
}

// Wraps an edit of one trial. The list and the trial are both copies taken out of the answer, so
// each is written back after the edit. The index must lie within the list, since at() does not
// accept one outside it.
MissionEdit missionTrialEdit(int index, const std::function<void(QVariantMap &)> &edit)
{
    return [index, edit](MissionInput &input) {
        QVariantList trials = input.answer.value("trials").toList();
        QVariantMap trial = trials.at(index).toMap();
        edit(trial);
        trials[index] = trial;
        input.answer.insert("trials", trials);
    };
}

// The key goes through missionSetAt(), so an empty json removes it from the trial.
MissionEdit missionTrialSetting(int index, const QString &key, const QByteArray &json)
{
    return missionTrialEdit(index, [key, json](QVariantMap &trial) { missionSetAt(trial, key, json); });
}

// The same selection asked and echoed.
MissionEdit missionBothSelections(const QString &key, const QByteArray &json)
{
    // Changing one side alone would be refused as a mismatch. With both sides equal, the value
    // itself decides: band 6 is asked and echoed as 6, so a refusal is due to the 6.
    return [key, json](MissionInput &input) {
        missionSetAt(input.selection, key, json);
        missionSetAt(input.answer, "selection." + key, json);
    };
}

MissionEdit missionUnsigned(const MissionEdit &edit)
{
    // Runs the edit first and clears the flag last, so the document keeps the fingerprint of its
    // unedited content.
    return [edit](MissionInput &input) {
        edit(input);
        input.resign = false;
    };
}

// Rows that use this replace the options and leave the answer alone, so "star" leads the list to
// keep that answer among them. A count of 20 gives "star" and "word-1" to "word-19". A count of 0
// would still give "star", which is why the row without options builds its own empty list.
QVariantList missionTextOptions(int count)
{
    QVariantList options{"star"};
    for (int i = 1; i < count; ++i)
        options.append(QStringLiteral("word-%1").arg(i));
    return options;
}

// The mission a row starts from: a plain one of `game`, or a cognitive one at track 2, level 5.
MissionInput missionBase(const QString &game, bool cognitive)
{
    // The document is built from the same account state that parsedMission() parses against, so an
    // unedited input agrees with it on identity and policy.
    const RewardAccountSnapshot account = missionAccount();
    MissionInput input;
    input.selection = cognitive ? MissionDocs::cognitiveSelection(game, 2, 5) : MissionDocs::selection(game);
    input.answer = cognitive ? MissionDocs::cognitiveSession(account, game, 2, 5) : MissionDocs::session(account, input.selection);
    return input;
}

ArcadeRewardSession parsedMission(const MissionInput &input, const QString &scope = kMissionScope)
{
    // Builds the account anew on each call, so an edit reaches it through the flag and not through
    // the document.
    const RewardDocs docs = input.accountHasPolicy ? missionCachedDocs() : RewardDocs::centreLearner();
    return ArcadeRewardSession::parse(input.answer, missionAccount(docs), scope, input.selection, input.requestId);
}

// The account after the award. Total XP 154 less arcade XP 54 leaves 100 lesson XP, and the
// receipt rows keep that 100 whenever they move arcadeXp and totalXp together. Revision 6 is the
// number they count up and down from.
RewardDocs missionUpdatedDocs()
{
    return missionCachedDocs()
        .set("revision", 6)
        .set("account.xp.total", 154)
        .set("account.xp.arcade", 54)
        .set("account.earnedRevezUnits", 1500)
        .set("account.balanceRevezUnits", 1200);
}

// Paths start at the top of the finish answer, as in "receipt.xpAwarded" or
// "rewardAccount.revision". An empty json removes the key.
MissionAnswerEdit missionReceiptSetting(const QString &path, const QByteArray &json)
{
    return [path, json](QVariantMap &answer) { missionSetAt(answer, path, json); };
}

// Runs the edits in list order. It serves rows where one change would break a second rule:
// arcadeXp 53 needs totalXp 153 beside it, or the sum would be what refuses the receipt.
MissionAnswerEdit missionReceiptEdits(const QList<MissionAnswerEdit> &edits)
{
    return [edits](QVariantMap &answer) {
        for (const MissionAnswerEdit &edit : edits)
            edit(answer);
    };
}
} // namespace

// Lets both edit types travel through QTest columns. The macro has to stand at global scope, so it
// follows the unnamed namespace, and it has to come before the first addColumn() that uses either
// type.
Q_DECLARE_METATYPE(MissionEdit)
Q_DECLARE_METATYPE(MissionAnswerEdit)

class MissionRewardSessionTest : public QObject
{
    Q_OBJECT

private slots:

    // Qt Test pairs a slot with the one of the same name ending in _data, runs that one first, and
    // then runs the test once for each row. Renaming one of a pair without the other breaks the
    // link.
    void verifiesIssuedMissions_data();
    void verifiesIssuedMissions();
    void storedFormReadsBackUnderTheNewScope();
    void issuedTrialsRaiseTheReaderError();
    void stepForTracksAndLevels_data();
    void stepForTracksAndLevels();
    void readsTrialFields();
    void trialReaderNamesTheWrongKind_data();
    void trialReaderNamesTheWrongKind();
    void verifiesReceipts_data();
    void verifiesReceipts();
};

void MissionRewardSessionTest::verifiesIssuedMissions_data()
{
    // Column names and types must match the QFETCH lines of the test slot, and each row must
    // stream its values in this order.
    QTest::addColumn<QString>("game");
    QTest::addColumn<bool>("cognitive");
    QTest::addColumn<MissionEdit>("edit");
    QTest::addColumn<bool>("accepted");
    // Typed as MissionEdit, because a streamed value must have the type of its column and a bare
    // lambda has a type of its own. Lambdas in the rows below are wrapped for the same reason.
    const MissionEdit none = [](MissionInput &) {};

    QTest::newRow("plain mission") << "word_rocket" << false << none << true;
    QTest::newRow("meteor_maths mission") << "meteor_maths" << false << none << true;
    QTest::newRow("cognitive track 2 level 5 band 5 step 10") << "space_scan" << true << none << true;

    // Trial count and order.
    QTest::newRow("7 trials") << "word_rocket" << false << MissionEdit([](MissionInput &input) {
        QVariantList trials = input.answer.value("trials").toList();
        trials.removeLast();
        input.answer.insert("trials", trials);
    }) << false;
    QTest::newRow("9 trials") << "word_rocket" << false << MissionEdit([](MissionInput &input) {
        QVariantList trials = input.answer.value("trials").toList();
        trials.append(MissionDocs::trial(8, "word_rocket"));
        input.answer.insert("trials", trials);
    }) << false;
    // The count stays at eight and the ids run from trial_1 to trial_8, so the numbering alone is
    // at fault.
    QTest::newRow("ids from trial_1") << "word_rocket" << false << MissionEdit([](MissionInput &input) {
        QVariantList trials;
        for (int i = 0; i < 8; ++i) {
            QVariantMap trial = MissionDocs::trial(i, "word_rocket");
            trial.insert("trialId", QStringLiteral("trial_%1").arg(i + 1));
            trials.append(trial);
        }
        input.answer.insert("trials", trials);
    }) << false;
    QTest::newRow("trials not a list") << "word_rocket" << false << missionSetting("trials", "{}") << false;
    QTest::newRow("a trial not a map") << "word_rocket" << false << MissionEdit([](MissionInput &input) {
        QVariantList trials = input.answer.value("trials").toList();
        // The text equals the id that belongs at this place, yet an entry has to be a map.
        trials[4] = QStringLiteral("trial_4");
        input.answer.insert("trials", trials);
    }) << false;

    // Options and answers.
    QTest::newRow("answer not among options") << "word_rocket" << false << missionTrialSetting(2, "answer", "\"planet\"") << false;
    QTest::newRow("answer missing") << "word_rocket" << false << missionTrialSetting(2, "answer", "") << false;
    // A game where the trial carries a boolean target in place of an answer, so the rule that an
    // answer must be present does not hold for it. The next row shows that the text "true" does
    // not pass as a boolean.
    QTest::newRow("space_radar boolean target, no answer") << "space_radar" << false << none << true;
    QTest::newRow("space_radar target as text") << "space_radar" << false << missionTrialSetting(0, "target", "\"true\"") << false;
    QTest::newRow("0 options") << "word_rocket" << false << missionTrialEdit(1, [](QVariantMap &trial) {
        trial.insert("options", QVariantList{});
    }) << false;
    // Together with the next row this fixes the upper limit: 20 options pass and 21 do not.
    QTest::newRow("20 options") << "word_rocket" << false << missionTrialEdit(1, [](QVariantMap &trial) {
        trial.insert("options", missionTextOptions(20));
    }) << true;
    QTest::newRow("21 options") << "word_rocket" << false << missionTrialEdit(1, [](QVariantMap &trial) {
        trial.insert("options", missionTextOptions(21));
    }) << false;
    QTest::newRow("an option not a text") << "word_rocket" << false << missionTrialSetting(1, "options", "[\"star\",7]") << false;
    QTest::newRow("sequence missing") << "word_rocket" << false << missionTrialSetting(1, "sequence", "") << false;
    QTest::newRow("clue as number") << "word_rocket" << false << missionTrialSetting(3, "clue", "3") << false;
    // Null counts as absent for an optional text, whereas the number in the row above is the wrong
    // kind and is refused.
    QTest::newRow("passage null") << "word_rocket" << false << missionTrialSetting(3, "passage", "null") << true;

    // Numbers.
    QTest::newRow("frameInk 4294967295") << "word_rocket" << false << missionTrialSetting(5, "frameInk", "4294967295") << true;
    QTest::newRow("frameInk 4294967296") << "word_rocket" << false << missionTrialSetting(5, "frameInk", "4294967296") << false;
    QTest::newRow("frameInk -1") << "word_rocket" << false << missionTrialSetting(5, "frameInk", "-1") << false;
    QTest::newRow("frameInk 5.0") << "word_rocket" << false << missionTrialSetting(5, "frameInk", "5.0") << false;
    QTest::newRow("ink 1.5") << "word_rocket" << false << missionTrialSetting(5, "ink", "1.5") << false;

    // Cognitive missions.
    QTest::newRow("cognitive word_rocket") << "word_rocket" << true << none << false;
    QTest::newRow("cognitive colour_clash: plain prompt, pattern sequence") << "colour_clash" << true << none << true;
    QTest::newRow("cognitive cargo_recall") << "cargo_recall" << true << none << true;
    QTest::newRow("cognitive space_radar") << "space_radar" << true << none << true;
    // The swapped-in trial is made for step 10 like the others, so the step cannot be the reason;
    // its content does not fit the game of the mission.
    QTest::newRow("the colour_clash trial in space_scan") << "space_scan" << true << missionTrialEdit(0, [](QVariantMap &trial) {
        const QVariantMap clash = MissionDocs::trial(0, "colour_clash", 10);
        trial = clash;
    }) << false;
    // Asked and echoed alike, so the refusal comes from the band not fitting track 2, level 5,
    // which calls for band 5.
    QTest::newRow("band 4 for track 2 level 5") << "space_scan" << true << missionBothSelections("band", "4") << false;
    // The other seven trials stay at step 10. Each trial has to carry the step of the track and
    // level, not just the first.
    QTest::newRow("one trial at step 9") << "space_scan" << true << missionTrialSetting(6, "cognitiveStep", "9") << false;
    QTest::newRow("cognitiveStep missing") << "space_scan" << true << missionTrialSetting(6, "cognitiveStep", "") << false;
    // These four rows fix the response window at 500 to 30000 with both ends allowed, by testing
    // each end and the value just outside it.
    QTest::newRow("responseWindowMs 499") << "space_scan" << true << missionTrialSetting(0, "responseWindowMs", "499") << false;
    QTest::newRow("responseWindowMs 500") << "space_scan" << true << missionTrialSetting(0, "responseWindowMs", "500") << true;
    QTest::newRow("responseWindowMs 30000") << "space_scan" << true << missionTrialSetting(0, "responseWindowMs", "30000") << true;
    QTest::newRow("responseWindowMs 30001") << "space_scan" << true << missionTrialSetting(0, "responseWindowMs", "30001") << false;
    QTest::newRow("previewMs 999") << "space_scan" << true << missionTrialSetting(0, "previewMs", "999") << false;
    // The preview time may be left out of a cognitive trial, but a value that is present still has
    // to be in range, as the row above shows.
    QTest::newRow("previewMs absent") << "space_scan" << true << missionTrialSetting(0, "previewMs", "") << true;
    QTest::newRow("bad reference") << "space_scan" << true << missionTrialSetting(2, "reference", "\"cg2:6,0,0,0\"") << false;
    // A single flanker is refused, while null in the next row passes as having none.
    QTest::newRow("one flanker") << "space_scan" << true << missionTrialSetting(2, "flankers", "[\"cg2:0,0,0,0\"]") << false;
    QTest::newRow("flankers null") << "space_scan" << true << missionTrialSetting(2, "flankers", "null") << true;
    // The answer is set to the first option, so it is still among the options and the word "moon"
    // alone decides.
    QTest::newRow("space_scan option not a pattern") << "space_scan" << true << missionTrialEdit(7, [](QVariantMap &trial) {
        trial.insert("options", QVariantList{"cg2:0,0,0,0", "moon"});
        trial.insert("answer", "cg2:0,0,0,0");
    }) << false;
    QTest::newRow("colour_clash sequence of words") << "colour_clash" << true
        << missionTrialSetting(4, "sequence", "[\"cg2:0,0,0,0\",\"red\"]") << false;
    QTest::newRow("space_radar prompt not a pattern") << "space_radar" << true << missionTrialSetting(1, "prompt", "\"Find it\"") << false;
    // A cognitive mission must carry its stage binding. The next rows keep the binding and change
    // one of its fields at a time.
    QTest::newRow("stage binding missing") << "space_scan" << true << missionSetting("arcadeStage", "") << false;
    QTest::newRow("stage 4") << "space_scan" << true << missionSetting("arcadeStage.stage", "4") << false;
    QTest::newRow("stage of another game") << "space_scan" << true << missionSetting("arcadeStage.game", "\"cargo_recall\"") << false;
    QTest::newRow("stage version v2") << "space_scan" << true << missionSetting("arcadeStage.version", "\"arcade-stages-v2\"") << false;

    // Selection.
    QTest::newRow("echo with keys in another order") << "word_rocket" << false
        << missionSetting("selection", "{\"contentVersion\":\"arcade-missions-v1\",\"band\":2,\"language\":\"en\",\"game\":\"word_rocket\"}")
        << true;
    // The row above shows that key order does not matter in the echo, so values are compared. The
    // next row shows that 2.0 does not count as 2.
    QTest::newRow("band 3 echoed where 2 asked") << "word_rocket" << false << missionSetting("selection.band", "3") << false;
    QTest::newRow("band 2.0 echoed") << "word_rocket" << false << missionSetting("selection.band", "2.0") << false;
    // From here to the end of the group both sides change together, so each row tests whether the
    // value is allowed at all and not whether the echo matches.
    QTest::newRow("band as text") << "word_rocket" << false << missionBothSelections("band", "\"2\"") << false;
    QTest::newRow("band 6") << "word_rocket" << false << missionBothSelections("band", "6") << false;
    QTest::newRow("unknown game") << "word_rocket" << false << missionBothSelections("game", "\"memory_match\"") << false;
    QTest::newRow("language de") << "word_rocket" << false << missionBothSelections("language", "\"de\"") << false;
    QTest::newRow("language af") << "word_rocket" << false << missionBothSelections("language", "\"af\"") << true;
    QTest::newRow("unknown content version") << "word_rocket" << false << missionBothSelections("contentVersion", "\"arcade-missions-v0\"") << false;

    // Fingerprints and identity.
    QTest::newRow("one character changed in the first trial") << "word_rocket" << false
        << missionUnsigned(missionTrialSetting(0, "prompt", "\"Which word comes next! 0\"")) << false;
    // Paired with the row for the first trial, this shows that the fingerprint covers the content
    // through to the last trial.
    QTest::newRow("one character changed in the last trial") << "space_scan" << true
        << missionUnsigned(missionTrialSetting(7, "clue", "\"Look up at night!\"")) << false;
    // The digits are the same and only their case differs. Leaving out the new fingerprint matters
    // here, as it would replace the upper-case text.
    QTest::newRow("fingerprint in upper case") << "word_rocket" << false << missionUnsigned([](MissionInput &input) {
        input.answer.insert("contentFingerprint", input.answer.value("contentFingerprint").toString().toUpper());
    }) << false;
    QTest::newRow("another producer fingerprint") << "word_rocket" << false
        << missionSetting("producerPolicyFingerprint", "\"" + RewardDocs::hex64(QLatin1Char('e')).toUtf8() + "\"") << false;
    QTest::newRow("another policy fingerprint") << "word_rocket" << false
        << missionSetting("policyFingerprint", "\"" + RewardDocs::hex64(QLatin1Char('e')).toUtf8() + "\"") << false;
    // The document still names a policy, but the account has none to compare it with, so the
    // mission is refused.
    QTest::newRow("account without a policy") << "word_rocket" << false << MissionEdit([](MissionInput &input) {
        input.accountHasPolicy = false;
    }) << false;
    QTest::newRow("another account id") << "word_rocket" << false
        << missionSetting("accountId", "\"" + RewardDocs::hex64(QLatin1Char('c')).toUtf8() + "\"") << false;
    QTest::newRow("another scheme") << "word_rocket" << false << missionSetting("schemeId", "\"scheme-2\"") << false;
    // The document keeps its own session id and the request changes, so an answer to another
    // request is not taken.
    QTest::newRow("sessionId is not the request id") << "word_rocket" << false << MissionEdit([](MissionInput &input) {
        input.requestId = QStringLiteral("mission-session-2");
    }) << false;

    // Times.
    QTest::newRow("issuedAtMs equals expiresAtMs") << "word_rocket" << false << missionSetting("expiresAtMs", "1000") << false;
    QTest::newRow("issuedAtMs 1000.0") << "word_rocket" << false << missionSetting("issuedAtMs", "1000.0") << false;
    // Passes because parsing compares the two times with each other and not with the present
    // clock. Code that cares whether a mission has run out must check that for itself.
    QTest::newRow("expiry long past") << "word_rocket" << false << missionSetting("expiresAtMs", "1001") << true;
}

void MissionRewardSessionTest::verifiesIssuedMissions()
{
    QFETCH(QString, game);
    QFETCH(bool, cognitive);
    QFETCH(MissionEdit, edit);
    QFETCH(bool, accepted);

    MissionInput input = missionBase(game, cognitive);
    edit(input);
    // Without this step a content edit would be refused for its stale fingerprint, and the row
    // would pass without reaching the rule it names.
    if (input.resign)
        input.answer = MissionDocs::resigned(input.answer, input.selection);

    if (accepted) {
        // Stands outside any try block, so an unwanted refusal escapes as an exception and fails
        // the row.
        const ArcadeRewardSession session = parsedMission(input);
        QCOMPARE(session.id(), MissionDocs::kSessionId);
        QCOMPARE(session.trials().size(), 8);
        return;
    }
    // Only a FormatException counts as a proper refusal; another kind of exception is not caught
    // here and fails the row.
    try {
        parsedMission(input);
        QFAIL("the mission was accepted");
    } catch (const FormatException &error) {
        QCOMPARE(error.message(), kMissionRefused);
    }
}

void MissionRewardSessionTest::storedFormReadsBackUnderTheNewScope()
{
    MissionInput input = missionBase("colour_clash", true);
    // Planted to show that the scope passed to the parser replaces one found in the document. The
    // fingerprint is not made again after these two inserts, yet parsing must succeed, so neither
    // key is part of what it covers.
    input.answer.insert("ownerScope", "scope-old");
    // A key that the session has no accessor for in this test. It must survive being stored and
    // read back.
    input.answer.insert("nativeContent", QVariantMap{{"pack", "p1"}});
    const ArcadeRewardSession issued = parsedMission(input);
    QCOMPARE(issued.ownerScope(), kMissionScope);
    QCOMPARE(issued.toJson().value("ownerScope").toString(), kMissionScope);
    // One move for each of the eight trials.
    QCOMPARE(issued.maximumMoves(), 8);
    QCOMPARE(issued.policyFingerprint(), RewardDocs::hex64(QLatin1Char('d')));

    // Keeps the selection and the request id of the first parse and swaps in the stored form, so
    // the second parse goes through the same checks as the first.
    MissionInput stored = input;
    stored.answer = issued.toJson();
    const ArcadeRewardSession again = parsedMission(stored, QStringLiteral("scope-b"));
    QCOMPARE(again.ownerScope(), QStringLiteral("scope-b"));
    QCOMPARE(again.toJson().value("ownerScope").toString(), QStringLiteral("scope-b"));
    QCOMPARE(again.trials(), issued.trials());
    QCOMPARE(again.document().value("nativeContent"), input.answer.value("nativeContent"));
    // The scope is added by toJson() and left out of document(), so the document stays free of the
    // owner it was read for.
    QVERIFY(!again.document().contains("ownerScope"));

    // Fresh copies: editing one leaves the session alone.
    QList<QVariantMap> copies = again.trials();
    copies[0].insert("prompt", "changed");
    QCOMPARE(again.trials().at(0), issued.trials().at(0));

    // Turns the stored maps into typed trials, which is a step after parsing and can fail by
    // itself, as the next test shows.
    const QList<ArcadeMissionTrial> played = again.issuedTrials();
    QCOMPARE(played.size(), 8);
    for (int i = 0; i < played.size(); ++i) {
        QCOMPARE(played.at(i).options, MissionDocs::trial(i, "colour_clash", 10).value("options").toStringList());
        QCOMPARE(played.at(i).cognitiveStep, std::optional<qint64>(10));
        QCOMPARE(played.at(i).flankers.size(), 2);
    }
    // Written out in full, so the order of the options does not rest on MissionDocs::trial()
    // alone.
    QCOMPARE(played.at(0).options, (QStringList{"moon", "star", "comet"}));
}

void MissionRewardSessionTest::issuedTrialsRaiseTheReaderError()
{
    // The checks leave "target" open outside "space_radar"; the trial reader still refuses it.
    MissionInput input = missionBase("word_rocket", false);
    // The helper returns an edit, which is called at once on this input.
    missionTrialSetting(3, "target", "\"yes\"")(input);
    input.answer = MissionDocs::resigned(input.answer, input.selection);
    // Parsed before the try block, so the mission is shown to pass and the TypeError can come from
    // issuedTrials() alone.
    const ArcadeRewardSession session = parsedMission(input);
    try {
        session.issuedTrials();
        QFAIL("no type error");
    } catch (const TypeError &error) {
        // The message has to name the key, quotes included, so that a bad trial can be traced to
        // its field.
        QVERIFY2(error.message().contains("\"target\""), qPrintable(error.message()));
    }
}

void MissionRewardSessionTest::stepForTracksAndLevels_data()
{
    // The accepted rows follow (track - 1) * 5 + level: track 2, level 5 gives 10 and track 3,
    // level 1 gives 11, so steps run from 1 to 25 without a gap.
    QTest::addColumn<int>("track");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("step");
    QTest::newRow("1,1") << 1 << 1 << 1;
    QTest::newRow("5,5") << 5 << 5 << 25;
    QTest::newRow("2,5") << 2 << 5 << 10;
    QTest::newRow("3,1") << 3 << 1 << 11;
    // Step 0 is not a result. It marks rows that expect an ArgumentError, and the test slot
    // branches on it.
    QTest::newRow("track 0") << 0 << 3 << 0;
    QTest::newRow("track 6") << 6 << 3 << 0;
    QTest::newRow("level 0") << 3 << 0 << 0;
    QTest::newRow("level 6") << 3 << 6 << 0;
}

void MissionRewardSessionTest::stepForTracksAndLevels()
{
    QFETCH(int, track);
    QFETCH(int, level);
    QFETCH(int, step);
    if (step > 0) {
        QCOMPARE(CognitiveChallenge::stepFor(track, level), step);
        return;
    }
    try {
        CognitiveChallenge::stepFor(track, level);
        QFAIL("no argument error");
    } catch (const ArgumentError &error) {
        QCOMPARE(error.message(), QStringLiteral("Invalid cognitive track"));
    }
}

void MissionRewardSessionTest::readsTrialFields()
{
    QVariantMap map = MissionDocs::trial(3, "space_radar", 7);
    // An absent list has to read as an empty one and not as an error.
    map.remove("flankers");
    // Goes through RewardDocs::json(), so the number has the type that a parsed document would
    // give it.
    map.insert("ink", RewardDocs::json("255"));
    // A key that is present with null must read the same as a key that is absent.
    map.insert("rule", RewardDocs::json("null"));
    const ArcadeMissionTrial trial = ArcadeMissionTrial::fromJson(map);
    QCOMPARE(trial.prompt, MissionDocs::pattern(5));
    QCOMPARE(trial.sequence, (QStringList{MissionDocs::pattern(3), MissionDocs::pattern(4)}));
    QVERIFY(trial.flankers.isEmpty());
    // Compared with an optional holding false, so a target that was read as false is told apart
    // from one that is missing.
    QCOMPARE(trial.target, std::optional<bool>(false));
    QCOMPARE(trial.answer, std::nullopt);
    QCOMPARE(trial.rule, std::nullopt);
    QCOMPARE(trial.clue, std::optional<QString>("Look up at night."));
    QCOMPARE(trial.ink, std::optional<qint64>(255));
    // Larger than 2147483647, the top of a signed 32-bit integer, so the field needs its 64-bit
    // type to keep the value positive.
    QCOMPARE(trial.frameInk, std::optional<qint64>(4278190335));
    QCOMPARE(trial.cognitiveStep, std::optional<qint64>(7));
    QCOMPARE(trial.previewMs, std::optional<qint64>(2000));
    QCOMPARE(trial.responseWindowMs, std::optional<qint64>(4000));
    QCOMPARE(trial.reference, std::optional<QString>(MissionDocs::pattern(3)));
}

void MissionRewardSessionTest::trialReaderNamesTheWrongKind_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("json");
    // The json is wrapped in QByteArray because a bare literal would be streamed as a QString and
    // not match its column.
    QTest::newRow("target yes") << "target" << QByteArray("\"yes\"");
    QTest::newRow("ink 1.5") << "ink" << QByteArray("1.5");
    QTest::newRow("frameInk 5.0") << "frameInk" << QByteArray("5.0");
    // An empty json removes the key, so this row tests a required field that is missing, where the
    // others test a value of the wrong kind.
    QTest::newRow("prompt missing") << "prompt" << QByteArray();
    QTest::newRow("options with a number") << "options" << QByteArray("[\"a\",1]");
    QTest::newRow("flankers a text") << "flankers" << QByteArray("\"cg2:0,0,0,0\"");
    QTest::newRow("answer a number") << "answer" << QByteArray("2");
}

void MissionRewardSessionTest::trialReaderNamesTheWrongKind()
{
    QFETCH(QString, key);
    QFETCH(QByteArray, json);
    // An unedited trial for this game would read without error, so the one changed key is what the
    // message has to name.
    QVariantMap map = MissionDocs::trial(0, "word_rocket");
    missionSetAt(map, key, json);
    try {
        ArcadeMissionTrial::fromJson(map);
        QFAIL("no type error");
    } catch (const TypeError &error) {
        QVERIFY2(error.message().contains("\"" + key + "\""), qPrintable(error.message()));
    }
}

void MissionRewardSessionTest::verifiesReceipts_data()
{
    QTest::addColumn<MissionAnswerEdit>("edit");
    // An empty text means the receipt is accepted; otherwise this is the exact message to expect.
    QTest::addColumn<QString>("error");
    const MissionAnswerEdit none = [](QVariantMap &) {};

    QTest::newRow("eligible award") << none << QString();

    // Caps.
    QTest::newRow("xpAwarded 5") << missionReceiptSetting("receipt.xpAwarded", "5") << kMissionReceiptRefused;
    // Lowering accountRevision to 5 frees the totals from having to equal the account at revision
    // 6, and 100 + 3 = 103 keeps the sum right. What remains is an award of 4 that is larger than
    // the arcade XP of 3 it should be part of.
    QTest::newRow("xpAwarded 4 with arcadeXp 3") << missionReceiptEdits({missionReceiptSetting("receipt.accountRevision", "5"),
                                                                 missionReceiptSetting("receipt.arcadeXp", "3"),
                                                                 missionReceiptSetting("receipt.totalXp", "103")})
                                                 << kMissionReceiptRefused;
    // The award stays at 500 here, so a proposal may exceed what was granted; the next row shows
    // that it stops at 9000.
    QTest::newRow("proposed 9000") << missionReceiptSetting("receipt.revezProposedUnits", "9000") << QString();
    QTest::newRow("proposed 9001") << missionReceiptSetting("receipt.revezProposedUnits", "9001") << kMissionReceiptRefused;
    QTest::newRow("awarded 20001") << missionReceiptEdits({missionReceiptSetting("receipt.revezAwardedUnits", "20001"),
                                                   missionReceiptSetting("receipt.revezProposedUnits", "20001")})
                                   << kMissionReceiptRefused;
    // The award is 500, so a proposal of 499 is one too small to cover it.
    QTest::newRow("awarded above proposed") << missionReceiptSetting("receipt.revezProposedUnits", "499") << kMissionReceiptRefused;
    QTest::newRow("xpAwarded 4.0") << missionReceiptSetting("receipt.xpAwarded", "4.0") << kMissionReceiptRefused;
    QTest::newRow("xpAwarded -1") << missionReceiptSetting("receipt.xpAwarded", "-1") << kMissionReceiptRefused;
    QTest::newRow("lessonXp 2^53") << missionReceiptSetting("receipt.lessonXp", "9007199254740992") << kMissionReceiptRefused;

    // Revisions.
    QTest::newRow("new account older than the cached one")
        << missionReceiptEdits({missionReceiptSetting("rewardAccount.revision", "4"), missionReceiptSetting("receipt.accountRevision", "4")})
        << kMissionReceiptRefused;
    // The receipt and the account both stand at revision 6, so their totals must agree, and the
    // account has a balance of 1200.
    QTest::newRow("equal revisions, balance off by one") << missionReceiptSetting("receipt.balanceRevezUnits", "1201")
                                                         << kMissionReceiptRefused;
    // 100 + 53 = 153 keeps the sum right, so the difference from the account's 54 is what refuses
    // the receipt.
    QTest::newRow("equal revisions, arcadeXp off by one")
        << missionReceiptEdits({missionReceiptSetting("receipt.arcadeXp", "53"), missionReceiptSetting("receipt.totalXp", "153")})
        << kMissionReceiptRefused;
    // A receipt written at an earlier revision may differ from the account as it is now. Its own
    // sum must still hold: 100 + 50 = 150.
    QTest::newRow("older accountRevision, other totals")
        << missionReceiptEdits({missionReceiptSetting("receipt.accountRevision", "5"), missionReceiptSetting("receipt.balanceRevezUnits", "700"),
                         missionReceiptSetting("receipt.arcadeXp", "50"), missionReceiptSetting("receipt.totalXp", "150")})
        << QString();
    // A receipt cannot come from a revision that the account, at 6, has not reached.
    QTest::newRow("accountRevision above the account") << missionReceiptSetting("receipt.accountRevision", "7") << kMissionReceiptRefused;
    // 100 + 54 makes 154, so 155 is one too many.
    QTest::newRow("totalXp not lesson plus arcade") << missionReceiptSetting("receipt.totalXp", "155") << kMissionReceiptRefused;

    // Event and source.
    QTest::newRow("eventId memory_") << missionReceiptSetting("receipt.eventId", "\"memory_mission-session-1\"") << kMissionReceiptRefused;
    QTest::newRow("referenceId of another session") << missionReceiptSetting("receipt.referenceId", "\"mission_mission-session-2\"")
                                                    << kMissionReceiptRefused;
    QTest::newRow("source arcade_mission") << missionReceiptSetting("receipt.source", "\"arcade_mission\"") << kMissionReceiptRefused;
    QTest::newRow("kind purchase") << missionReceiptSetting("receipt.kind", "\"purchase\"") << kMissionReceiptRefused;
    QTest::newRow("schemaVersion 2") << missionReceiptSetting("receipt.schemaVersion", "2") << kMissionReceiptRefused;
    QTest::newRow("revezSpentUnits 1") << missionReceiptSetting("receipt.revezSpentUnits", "1") << kMissionReceiptRefused;
    QTest::newRow("another policyId") << missionReceiptSetting("receipt.policyId", "\"policy-2\"") << kMissionReceiptRefused;

    // Reasons and shape.
    QTest::newRow("unreviewed_loss with no award")
        << missionReceiptEdits({missionReceiptSetting("receipt.reason", "\"unreviewed_loss\""), missionReceiptSetting("receipt.xpAwarded", "0"),
                         missionReceiptSetting("receipt.revezAwardedUnits", "0"), missionReceiptSetting("receipt.revezProposedUnits", "0")})
        << QString();
    // Reasons are matched exactly, without trimming.
    QTest::newRow("reason with a trailing space") << missionReceiptSetting("receipt.reason", "\"eligible \"") << kMissionReceiptRefused;
    QTest::newRow("replayed missing") << missionReceiptSetting("replayed", "") << kMissionReceiptRefused;
    QTest::newRow("replayed as text") << missionReceiptSetting("replayed", "\"false\"") << kMissionReceiptRefused;
    QTest::newRow("receipt a list") << missionReceiptSetting("receipt", "[]") << kMissionReceiptRefused;

    // Identity and account.
    QTest::newRow("another canonicalStudentId") << missionReceiptSetting("rewardAccount.account.scope.studentId", "\"student-bob\"")
                                                << kMissionReceiptRefused;
    QTest::newRow("account under another policy fingerprint")
        << missionReceiptSetting("rewardAccount.policy.fingerprint", "\"" + RewardDocs::hex64(QLatin1Char('e')).toUtf8() + "\"")
        << kMissionReceiptRefused;
    // A revision given as text makes the account itself unreadable, so the account's own message
    // is expected and not the receipt's.
    QTest::newRow("broken rewardAccount") << missionReceiptSetting("rewardAccount.revision", "\"6\"") << kAccountRefused;
}

void MissionRewardSessionTest::verifiesReceipts()
{
    QFETCH(MissionAnswerEdit, edit);
    QFETCH(QString, error);

    const RewardAccountSnapshot cached = missionAccount();
    const MissionInput input = missionBase("word_rocket", false);
    const ArcadeRewardSession session = parsedMission(input);
    // The answer carries the updated account at revision 6 with an award of 4 XP and 500 units,
    // while the cached snapshot keeps the earlier state. Receipts are thus judged against both.
    QVariantMap answer = MissionDocs::finish(missionUpdatedDocs(), MissionDocs::kSessionId, 4, 500);
    edit(answer);

    if (error.isEmpty()) {
        const ArcadeRewardResult result = ArcadeRewardResult::parse(answer, cached, session, RewardDocs::kLearner);
        // Read from the edited answer, because accepted rows differ in their award: the loss row
        // grants 0 where the plain row grants 4.
        const QVariantMap receipt = answer.value("receipt").toMap();
        QCOMPARE(result.xp(), receipt.value("xpAwarded").toLongLong());
        QCOMPARE(result.revezUnits(), receipt.value("revezAwardedUnits").toLongLong());
        QCOMPARE(result.reason(), receipt.value("reason").toString());
        QCOMPARE(result.receipt(), receipt);
        // Fixed numbers will do here, as none of the accepted rows edits rewardAccount. They also
        // show that the result holds the updated account and not the cached one.
        QCOMPARE(result.account().revision(), 6);
        QCOMPARE(result.account().arcadeXp(), 54);
        return;
    }
    try {
        ArcadeRewardResult::parse(answer, cached, session, RewardDocs::kLearner);
        QFAIL("the receipt was accepted");
    } catch (const FormatException &thrown) {
        // The caught exception is called thrown so that it does not hide the fetched error text it
        // is compared with.
        QCOMPARE(thrown.message(), error);
    }
}

// The .moc include that follows is needed because a class with Q_OBJECT is declared in this source
// file and not in a header; without it the meta-object code would be missing at link time.
KESTROVA_GUILESS_TEST_MAIN(MissionRewardSessionTest)
#include "mission_reward_session_test.moc"
