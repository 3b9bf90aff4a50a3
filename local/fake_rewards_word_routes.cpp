// The word game routes of the fake rewards service.
#include "local/fake_rewards_service.h"

#include "local/reward_docs.h"
#include "core/app_exception.h"
#include "features/arcade/diraziru/diraziru_content.h"
#include "platform/assets/asset_manifest_cache.h"
#include "core/utils/exact_json.h"

namespace {
// The words a selection gets: ten for the bee and a stage, one for a single mystery word.
int frwWordCount(const QVariantMap &selection)
{
    // Either key is enough on its own: a bee gets ten words even without a roundMode, and a stage
    // round gets ten in any game.
    if (selection.value(QStringLiteral("game")).toString() == QLatin1String("bee")
        || selection.value(QStringLiteral("roundMode")).toString() == QLatin1String("stage-10-v1"))
        return 10;
    return 1;
}

// The first `count` words of the shipped band a word mystery selection names, with their clues;
// none for any other selection, and for a band the shipped file does not hold.
std::optional<QVariantList> frwBandWords(const QVariantMap &selection, int count)
{
    // The clues come from the shipped file, so a selection made for another content version gets
    // none of them, and wordStart falls back to RewardDocs::issuedWords.
    if (selection.value(QStringLiteral("contentVersion")).toString() != diraziru::kContentVersion)
        return std::nullopt;
    const QVariant level = selection.value(QStringLiteral("band"));
    std::optional<ArcadeDiraziruSelection> band;
    try {
        // The type is checked before toInt, which would also convert text such as "3". A band of
        // another type, or one whose constructor throws ArgumentError, leaves `band` empty.
        if (level.typeId() == QMetaType::LongLong || level.typeId() == QMetaType::Int)
            band.emplace(selection.value(QStringLiteral("language")).toString(), level.toInt());
    } catch (const ArgumentError &) {
    }
    if (!band)
        return std::nullopt;
    const DiraziruClues clues = band->decode(AssetManifestCache::loadText(diraziru::kContentFile));
    QVariantList words;
    // A band with fewer than `count` words gives a shorter list, and a word without a clue still
    // carries the key, with an empty text.
    for (const QString &text : clues.words().mid(0, count)) {
        QVariantMap word = RewardDocs::issuedWord(text);
        word.insert(QStringLiteral("clue"), clues.clue(text).value_or(QString()));
        words.append(word);
    }
    return words;
}

} // namespace

FakeReply FakeRewardsService::wordRoute(const QString &learner, const QString &route, const QVariantMap &body)
{
    if (route == QLatin1String("/rewards/words/start"))
        return wordStart(learner, body);
    if (route == QLatin1String("/rewards/words/finish"))
        return wordFinish(learner, body);
    return FakeReply::empty(404);
}

FakeReply FakeRewardsService::wordStart(const QString &learner, const QVariantMap &body)
{
    const QString requestId = body.value(QStringLiteral("requestId")).toString();
    if (requestId.isEmpty())
        return refusal(400, QStringLiteral("BAD_REQUEST"));
    // The round is built once per requestId. A repeated start gets the stored round back, even
    // when its selection or the learner's account has changed since.
    if (!m_wordRounds.contains(requestId)) {
        const QVariantMap selection = body.value(QStringLiteral("selection")).toMap();
        const int count = frwWordCount(selection);
        // Words set in m_issuedWords win, then the band's, then the stock ones. The arguments of
        // value_or are evaluated first, so the band is looked up even when its words are not used.
        const QVariantList words =
            m_issuedWords.value_or(frwBandWords(selection, count).value_or(RewardDocs::issuedWords(count)));
        QVariantMap round = RewardDocs::issuedWordRound(requestId, selection, words, m_accounts.value(learner));
        // These keys are copied only when the request has them, so an absent key stays absent in
        // the round instead of turning into a null.
        for (const char *key : {"arcadeStage", "nativeContent"}) {
            if (body.contains(QLatin1String(key)))
                round.insert(QLatin1String(key), body.value(QLatin1String(key)));
        }
        // The key is the requestId, and wordFinish looks the round up under the same text as
        // sessionId.
        m_wordRounds.insert(requestId, FakeRewardsService::wire(round).toMap());
    }
    return answer(m_wordRounds.value(requestId));
}

FakeReply FakeRewardsService::wordFinish(const QString &learner, const QVariantMap &body)
{
    const QString sessionId = body.value(QStringLiteral("sessionId")).toString();
    if (!m_wordRounds.contains(sessionId))
        return refusal(404, QStringLiteral("REWARDS_SESSION_MISSING"));
    const QVariantMap round = m_wordRounds.value(sessionId);
    const QVariantMap evidence = body.value(QStringLiteral("evidence")).toMap();
    const QString game = round.value(QStringLiteral("selection")).toMap().value(QStringLiteral("game")).toString();
    // Only the bee has its answers counted: a round of ten words needs ten answers, right or
    // wrong.
    if (game == QLatin1String("bee")
        && evidence.value(QStringLiteral("answers")).toList().size() != round.value(QStringLiteral("words")).toList().size())
        return refusal(400, QStringLiteral("REWARDS_EVIDENCE_INVALID"));
    QVariantMap document = m_accounts.value(learner);
    // This check stands before the award, so a refused finish changes no account and can be sent
    // again with the current fingerprint.
    if (body.value(QStringLiteral("policyFingerprint")) != document.value(QStringLiteral("policy")).toMap().value(QStringLiteral("fingerprint")))
        return refusal(409, QStringLiteral("REWARDS_POLICY_CHANGED"));

    // Session "abc" gives event "word_abc". A receipt under that id marks the round as paid, so a
    // second finish awards nothing and answers with `replayed` true.
    const QString eventId = QStringLiteral("word_") + sessionId;
    const bool replayed = m_receipts.contains(eventId);
    if (!replayed) {
        // Without an award set for "word", a finish pays 12 xp and 1500 units.
        const auto award = m_awards.value(QStringLiteral("word"), {12, 1500});
        applyAward(learner, eventId, body.value(QStringLiteral("policyFingerprint")),
                   {.xp = award.first, .units = award.second, .source = game});
    }
    // The hang comes after the award, so the caller loses the answer but not the reward, and a
    // later finish finds the receipt.
    if (m_mode == Mode::applyThenHang)
        return FakeReply::hang();
    // The account is read again here because `document` is a copy taken before the award.
    QVariantMap map{{QStringLiteral("receipt"), m_receipts.value(eventId)},
                    {QStringLiteral("rewardAccount"), m_accounts.value(learner)},
                    {QStringLiteral("replayed"), replayed}};
    if (m_edit)
        m_edit(map);
    return answer(FakeRewardsService::wire(map).toMap());
}
