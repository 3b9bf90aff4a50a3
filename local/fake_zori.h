#pragma once

#include "local/fake_backend.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

class FakeRewardsService;

// The Zori routes of the fake family service, under both bases: "/player/zori…" (the child's own
// credential, for `kidPlayerId`) and "/families/<f>/players/<p>/zori…". Each child has an
// allowance (Reduz the parent can still give), an earned balance, missions, rewards and
// redemptions. Commands apply each "requestId" once: a repeat answers the first answer with
// "replayed": true and changes nothing. Every applied Reduz move is kept in the ledger. Each change
// of a row raises that row's "revision"; a change of the allowance raises the allowance's. The
// lists are paged when a child's `pageSize` is set: further rows come from "zoriMissions",
// "zoriRewards" and "zoriRedemptions" under the presentation path, with the cursor as "after".
// Read from a rewards service (readRewardsFrom), a child with a `learner` has the "progress" of
// that learner's reward account, and "mission_verify" finds a mission's evidence only in a mission
// round that service settled for the mission's learner, game, level and language, at the
// mission's accuracy or better, after the mission's "proofBaselineRevision" (and in the round
// the command names, when it names one).
class FakeZori
{
public:
    struct Transfer
    {
        QString requestId;
        QString from; // "starter", "allowance" or "earned"
        QString to;   // "allowance", "earned" or "spent"
        qint64 amount = 0;
    };

    struct Child
    {
        qint64 allowance = 100;
        qint64 allowanceRevision = 1;
        qint64 earned = 0;
        QList<QJsonObject> missions;
        QList<QJsonObject> rewards;
        QList<QJsonObject> redemptions;
        QJsonObject progress{{QStringLiteral("accountRevision"), 1}};
        QJsonObject capabilities{{QStringLiteral("visuals"), true}, {QStringLiteral("catalogue"), true}};
        // What "allowance_claim" adds once, while "capabilities"."initialAllowance" is true.
        qint64 starterAllowance = 0;
        // Rows per page of "missions", "rewards" and "redemptions"; 0 puts every row on the first page.
        int pageSize = 0;
        // The reward ideas of GET ".../zori/catalogue" ({"items": catalogue}), or this answer instead.
        QList<QJsonObject> catalogue;
        std::optional<QJsonObject> catalogueAnswer;
        // The activity history, newest first: each applied Reduz move adds its entry ("source",
        // "reason" and the moves of its "entries").
        QList<QJsonObject> history;
        // The arcade learner whose reward account gives "progress" (with readRewardsFrom), and the
        // mission evidence of activities that name no "studentId".
        QString learner;
    };

    // What the command route does after applying a command (or answering a replay of one).
    enum class AfterApply { answer, drop, hang };

    QString kidPlayerId = QStringLiteral("p1");
    AfterApply afterApply = AfterApply::answer;

    // A failing service for a while, command by command (reset() clears both):
    // `refuseCommand` answers a command instead of the service when it gives a reply, and the
    // command is not applied (a busy service's 503); `dropAnswer` loses the answer to a command,
    // applied or replayed, when it says so, as when the connection drops after the service applied it.
    std::function<std::optional<FakeReply>(const QJsonObject &body)> refuseCommand;
    std::function<bool(const QJsonObject &body)> dropAnswer;

    void reset();
    Child &child(const QString &playerId) { return m_children[playerId]; }
    // A reward on offer: "id", "title", "stars", "status" "AVAILABLE".
    static QJsonObject reward(const QString &id, qint64 stars);
    // A mission object: "id", "occurrence", "status", "verification", "stars", "activity".
    static QJsonObject mission(const QString &id, qint64 stars, const QString &status = QStringLiteral("ACTIVE"),
                               qint64 occurrence = 0);
    // The game evidence "mission_verify" accepts: a mission id, or the reward session id it names.
    void markEvidence(const QString &missionOrSessionId) { m_evidence.insert(missionOrSessionId); }
    // Children with a `learner` read their progress and mission evidence from `rewards` (kept
    // across reset()).
    void readRewardsFrom(const FakeRewardsService *rewards) { m_rewards = rewards; }
    // The account revision of `learner` on the linked rewards service, or none.
    std::optional<qint64> accountRevision(const QString &learner) const;

    const QList<Transfer> &ledger() const { return m_ledger; }
    // How many times the command with `requestId` was applied (0 or 1).
    int applications(const QString &requestId) const { return m_applied.value(requestId); }
    QJsonObject presentation(const QString &playerId) const;

    // The answer of a Zori route, or none for another path (`path` is without the gateway prefix).
    std::optional<FakeReply> route(const FakeRequest &request, const QString &path);

private:
    FakeReply command(const QString &playerId, const QJsonObject &body);
    FakeReply apply(Child &child, const QJsonObject &body);
    FakeReply award(Child &child, QJsonObject &mission, const QString &requestId, qint64 index);
    FakeReply applyOther(Child &child, const QString &kind, const QJsonObject &body);
    QJsonObject progress(const Child &child) const;
    bool settledEvidence(const Child &child, const QJsonObject &mission, const QString &sessionId) const;
    std::optional<FakeReply> morePage(const Child &child, const QString &section, const QString &after) const;

    QHash<QString, Child> m_children;
    QSet<QString> m_evidence;
    QHash<QString, QJsonObject> m_answers;
    QHash<QString, int> m_applied;
    QList<Transfer> m_ledger;
    const FakeRewardsService *m_rewards = nullptr;
};
