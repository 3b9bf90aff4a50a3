// The lesson reward operations of the rewards service client.
#include "features/rewards/ledger/rewards/arcade_reward_rounds.h"

#include "features/rewards/ledger/rewards/arcade_cloud_service.h"

#include "core/app_exception.h"
#include "features/rewards/ledger/rewards/arcade_cloud_rules.h"
#include "features/rewards/ledger/rewards/local_lesson_reward_factory.h"
#include "features/rewards/ledger/rewards/reward_account_store.h"

namespace {
// A missing text stays in the request as an explicit null, so the key is present either way.
QVariant lessonTextOrNull(const std::optional<QString> &text)
{
    return text ? QVariant(*text) : QVariant::fromValue(nullptr);
}

} // namespace

// Opens a lesson round from the service, or from the saved document when one is given. Both ways
// need a session, a matching scope and a usable cached account, and both end in the same parse, so
// a saved document is checked against the account and the request like a new one.
QCoro::Task<LessonRewardSession> ArcadeRewardRounds::startLessonRewards(QString learner, std::optional<QString> assignmentId,
                                                                      QVariantMap expected, QString scopeKey,
                                                                      QString requestId, std::optional<QVariantMap> saved)
{
    const std::optional<ArcadeCloudSession> cloud = co_await m_cloud.session();
    if (!cloud)
        throw ArcadeCloudException(QStringLiteral("Connect to start this reward lesson."));
    // The signed-in scope must equal the caller's, and a saved document must name that scope as
    // well; a document without an ownerScope reads as empty text and is compared as such.
    if (arcade_cloud_rules::scopeKeyOf(*cloud) != scopeKey
        || (saved && saved->value(QStringLiteral("ownerScope")).toString() != scopeKey))
        throw ArcadeCloudException(QStringLiteral("This saved lesson belongs to another account session."));
    const std::optional<RewardAccountSnapshot> account
        = arcade_cloud_rules::usableAccount(co_await RewardAccountStore::instance().read(learner, scopeKey));
    // A saved session is restored even when the account can no longer earn.
    if (!account || (!saved && !account->canEarn()))
        throw ArcadeCloudException(QStringLiteral("Reward lessons are not enabled for this learner."));
    // Reading the store suspended this coroutine, so the account is confirmed again before
    // anything is sent in its name.
    co_await m_cloud.checkAccount(*cloud);

    QVariantMap document;
    if (saved) {
        document = *saved;
    } else {
        // The fingerprint of the cached account goes along; an account that has none sends an
        // empty text instead of leaving the entry out.
        const QVariantMap body{{QStringLiteral("requestId"), requestId},
                               {QStringLiteral("assignmentId"), lessonTextOrNull(assignmentId)},
                               {QStringLiteral("expected"), expected},
                               {QStringLiteral("policyFingerprint"), account->policyFingerprint().value_or(QString())},
                               {QStringLiteral("assessmentCatalogVersion"), qint64(3)}};
        document = co_await m_cloud.request(*cloud, rewardPlayerPath(learner) + QStringLiteral("/rewards/lessons/start"), body);
    }
    // Runs for a saved document too, so neither way returns a session after a switch of account.
    co_await m_cloud.checkAccount(*cloud);
    co_return LessonRewardSession::parse(document, *account, assignmentId, expected, scopeKey, requestId);
}

// Prepares a round from the cached account through the local factory, without a start request from
// this method. The result is a session that finishLessonRewards can later claim.
QCoro::Task<LessonRewardSession> ArcadeRewardRounds::prepareLocalLessonRewards(QString learner,
                                                                             std::optional<QString> assignmentId,
                                                                             QVariantMap expected, QString scopeKey,
                                                                             QString requestId)
{
    const std::optional<ArcadeCloudSession> cloud = co_await m_cloud.session();
    if (!cloud)
        throw ArcadeCloudException(QStringLiteral("Sign in before preparing lesson rewards."));
    if (arcade_cloud_rules::scopeKeyOf(*cloud) != scopeKey)
        throw SessionChangedError();
    const std::optional<RewardAccountSnapshot> account
        = arcade_cloud_rules::usableAccount(co_await RewardAccountStore::instance().read(learner, scopeKey));
    // There is no saved session to restore here, so an account that cannot earn is always refused,
    // unlike in startLessonRewards.
    if (!account || !account->canEarn())
        throw ArcadeCloudException(QStringLiteral("Refresh this learner’s rewards account before starting."));
    LessonRewardSession prepared
        = co_await m_cloud.localLessonRewardFactory().prepare(*account, assignmentId, expected, scopeKey, requestId);
    // The session is read afresh and compared with the one from the start, so a round prepared
    // across an account switch is dropped.
    const std::optional<ArcadeCloudSession> after = co_await m_cloud.session();
    if (!cloud->sameAccount(after))
        throw SessionChangedError();
    co_return prepared;
}

// Claims the reward for one section, or for the whole lesson when no section is given. The order
// matters: scope and cached account are checked first, then the claim is sent, its answer parsed,
// and only a parsed result is stored.
QCoro::Task<LessonRewardResult> ArcadeRewardRounds::finishLessonRewards(QString learner, LessonRewardSession session,
                                                                      QStringList completedSections,
                                                                      std::optional<QVariantMap> assessments,
                                                                      std::optional<QString> section)
{
    const std::optional<ArcadeCloudSession> cloud = co_await m_cloud.session();
    if (!cloud)
        throw ArcadeCloudException(QStringLiteral("Connect to confirm your lesson reward."));
    if (arcade_cloud_rules::scopeKeyOf(*cloud) != session.ownerScope())
        throw SessionChangedError();
    const QVariantMap &document = session.document();
    const std::optional<RewardAccountSnapshot> account
        = arcade_cloud_rules::usableAccount(co_await RewardAccountStore::instance().read(learner, session.ownerScope()));
    // The cached account must still fit the document and fingerprint the round was issued under;
    // otherwise the claim stops here, before a request is made.
    if (!account || !arcade_cloud_rules::matchesIssuedDocument(*account, document, session.policyFingerprint()))
        throw ArcadeCloudException(QStringLiteral("Refresh this learner’s rewards account before retrying."));
    co_await m_cloud.checkAccount(*cloud);

    QString suffix;
    QVariantMap body;
    // Three routes follow: a section of a locally prepared session, a section of any other
    // session, and the whole lesson. A locally prepared session without a section takes the
    // whole-lesson route.
    if (section && session.isLocallyPrepared()) {
        // This route describes the round in full, with its manifest and account ids, and the
        // session id travels as requestId; the other routes send just the sessionId.
        suffix = QStringLiteral("/rewards/lessons/offline/sections/finish");
        body = {{QStringLiteral("format"), QStringLiteral("lesson-offline-section-v1")},
                {QStringLiteral("requestId"), session.sessionId()},
                {QStringLiteral("assignmentId"), document.value(QStringLiteral("assignmentId"), QVariant::fromValue(nullptr))},
                {QStringLiteral("expected"), session.manifest()},
                {QStringLiteral("accountId"), document.value(QStringLiteral("accountId"))},
                {QStringLiteral("schemeId"), document.value(QStringLiteral("schemeId"))},
                {QStringLiteral("migrationId"), document.value(QStringLiteral("migrationId"))}};
        // Ticket letters are added only for the "ticket" section, and only when its assessment
        // holds them; otherwise the key is left out.
        const std::optional<QVariantMap> issued = session.assessment(*section);
        if (*section == QLatin1String("ticket") && issued && issued->contains(QStringLiteral("ticketLetters")))
            body.insert(QStringLiteral("ticketLetters"), issued->value(QStringLiteral("ticketLetters")));
    } else {
        suffix = section ? QStringLiteral("/rewards/lessons/sections/finish") : QStringLiteral("/rewards/lessons/finish");
        body = {{QStringLiteral("sessionId"), session.sessionId()}};
    }
    body.insert(QStringLiteral("policyFingerprint"), session.policyFingerprint());
    // The string list becomes a list of variants, so the entry has the general list type used in
    // request bodies.
    body.insert(QStringLiteral("completedSections"), QVariant(completedSections).toList());
    if (assessments)
        body.insert(QStringLiteral("assessments"), *assessments);

    const QVariantMap answer = co_await m_cloud.claimRequest(*cloud, rewardPlayerPath(learner) + suffix, body);

    // Parsing comes before the save, so an answer that fails it leaves the stored account as it
    // was.
    LessonRewardResult result = LessonRewardResult::parse(answer, *account, section, session, learner);
    // Checked on both sides of the save: before it, so that a switch during the claim stops the
    // write, and after it, so that a switch during the write withholds the result.
    co_await m_cloud.checkAccount(*cloud);
    co_await RewardAccountStore::instance().save(learner, session.ownerScope(), result.rewardAccount());
    co_await m_cloud.checkAccount(*cloud);
    co_return result;
}
