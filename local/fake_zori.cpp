/*
 * Answers HTTP requests for a per-child board of missions, rewards and redemptions, held in
 * memory. A request is matched on its path, then either read straight from the child's state or
 * handed on as a command. A command passes a request id check, an optional refusal hook and a
 * replay lookup before it may change the child, and only applied answers are kept for replay. Star
 * moves go from allowance to earned to spent, each with a ledger entry and a history row. Progress
 * and mission evidence can come from an attached rewards service instead of the child's own data.
 */
#include "local/fake_zori.h"

#include "local/fake_rewards_service.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

#include <algorithm>
#include <tuple>

namespace {

// The message is the same for every refusal, so a client can tell refusals apart only by the code
// and the status.
FakeReply fzRefusal(int status, const QString &code)
{
    return FakeReply::json(QJsonObject{{QStringLiteral("code"), code}, {QStringLiteral("message"), QStringLiteral("Refused.")}},
                           status);
}

// The rows from `offset`, at most `size` of them (0: all); the cursor is the next row's offset.
QJsonObject fzPage(const QList<QJsonObject> &items, qsizetype offset = 0, int size = 0)
{
    QJsonArray list;
    // With 5 rows and a size of 2, offset 2 gives end 4, rows 2 and 3 and the cursor "4". Offset 4
    // gives end 5, the last row and a null cursor. An offset equal to the row count gives an empty
    // page.
    const qsizetype end = size > 0 ? std::min(items.size(), offset + size) : items.size();
    for (qsizetype i = offset; i < end; ++i)
        list.append(items.at(i));
    return QJsonObject{{QStringLiteral("items"), list},
                       {QStringLiteral("nextCursor"), end < items.size() ? QJsonValue(QString::number(end)) : QJsonValue::Null}};
}

// A history entry of one applied Reduz move: `moves` are {kind, direction, amount} triples.
QJsonObject fzHistory(const QString &source, const QString &reason,
                      const QList<std::tuple<QString, QString, qint64>> &moves)
{
    QJsonArray entries;
    for (const auto &[kind, direction, amount] : moves)
        entries.append(QJsonObject{{QStringLiteral("kind"), kind},
                                   {QStringLiteral("direction"), direction},
                                   {QStringLiteral("amount"), amount}});
    return QJsonObject{{QStringLiteral("source"), source}, {QStringLiteral("reason"), reason}, {QStringLiteral("entries"), entries}};
}

// A changed row carries a higher "revision".
void fzTouch(QJsonObject &row)
{
    // A row without a "revision" reads as 0, so its first change gives it revision 1.
    row.insert(QStringLiteral("revision"), row.value(QStringLiteral("revision")).toInteger() + 1);
}

// The row of `list` whose "id" is `id`, or -1.
qsizetype fzIndexOf(const QList<QJsonObject> &list, const QString &id)
{
    // The first match wins when several rows share an id.
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list.at(i).value(QStringLiteral("id")).toString() == id)
            return i;
    }
    return -1;
}

// The path's segments, each percent-decoded on its own, so an encoded "/" stays inside its id.
QStringList fzSegments(const QByteArray &rawPath)
{
    QByteArray path = rawPath;
    // The query goes before the split, so a "/" inside it can't add segments. Empty parts are
    // skipped below, so "/v1/families/a%2Fb/players/p1/zori" gives "v1", "families", "a/b",
    // "players", "p1", "zori".
    if (const qsizetype query = path.indexOf('?'); query >= 0)
        path.truncate(query);
    QStringList segments;
    for (const QByteArray &part : path.split('/')) {
        if (!part.isEmpty())
            segments.append(QUrl::fromPercentEncoding(part));
    }
    return segments;
}

} // namespace

// Forgets the kept answers together with the children, so a request id used before counts as new
// afterwards. The attached rewards service stays attached.
void FakeZori::reset()
{
    m_children.clear();
    m_evidence.clear();
    m_answers.clear();
    m_applied.clear();
    m_ledger.clear();
    kidPlayerId = QStringLiteral("p1");
    afterApply = AfterApply::answer;
    refuseCommand = {};
    dropAnswer = {};
}

// A new row carries no "revision"; fzTouch adds one at the first change. The activity is a plain
// "home" one until a caller replaces it.
QJsonObject FakeZori::mission(const QString &id, qint64 stars, const QString &status, qint64 occurrence)
{
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("occurrence"), occurrence},
                       {QStringLiteral("status"), status},
                       {QStringLiteral("verification"), QStringLiteral("parent_review")},
                       {QStringLiteral("stars"), stars},
                       {QStringLiteral("activity"), QJsonObject{{QStringLiteral("kind"), QStringLiteral("home")}}}};
}

QJsonObject FakeZori::reward(const QString &id, qint64 stars)
{
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("title"), id},
                       {QStringLiteral("stars"), stars},
                       {QStringLiteral("status"), QStringLiteral("AVAILABLE")}};
}

// Reads with value(), so asking for an unknown player shows an empty default child without
// creating one. The three paged lists start at their first row, and their cursors lead into
// morePage, which uses the same page size.
QJsonObject FakeZori::presentation(const QString &playerId) const
{
    const Child child = m_children.value(playerId);
    QJsonArray history;
    for (const QJsonObject &entry : child.history)
        history.append(entry);
    return QJsonObject{
        {QStringLiteral("missions"), fzPage(child.missions, 0, child.pageSize)},
        {QStringLiteral("rewards"), fzPage(child.rewards, 0, child.pageSize)},
        {QStringLiteral("redemptions"), fzPage(child.redemptions, 0, child.pageSize)},
        {QStringLiteral("allowance"),
         QJsonObject{{QStringLiteral("balance"), child.allowance}, {QStringLiteral("revision"), child.allowanceRevision}}},
        {QStringLiteral("earned"), QJsonObject{{QStringLiteral("balance"), child.earned}}},
        {QStringLiteral("progress"), progress(child)},
        {QStringLiteral("capabilities"), child.capabilities},
        {QStringLiteral("history"), history},
        {QStringLiteral("pendingReviews"), QJsonArray()},
        {QStringLiteral("player"), QJsonObject{{QStringLiteral("id"), playerId}}},
        {QStringLiteral("timeZone"), QStringLiteral("Africa/Johannesburg")},
    };
}

// Gives nothing when no service is attached, the learner is empty or the service has no document
// for the learner. The progress view takes that as the sign to fall back.
std::optional<qint64> FakeZori::accountRevision(const QString &learner) const
{
    if (!m_rewards || learner.isEmpty())
        return std::nullopt;
    const QVariantMap document = m_rewards->account(learner);
    if (document.isEmpty())
        return std::nullopt;
    return FakeRewardsService::wireInteger(document, QStringLiteral("revision"));
}

// The live account wins whenever it has a revision; otherwise the child's own preset progress goes
// out unchanged.
QJsonObject FakeZori::progress(const Child &child) const
{
    const std::optional<qint64> revision = accountRevision(child.learner);
    if (!revision)
        return child.progress;
    const QVariantMap account = m_rewards->account(child.learner).value(QStringLiteral("account")).toMap();
    return QJsonObject{{QStringLiteral("source"), QStringLiteral("rewards_account")},
                       {QStringLiteral("accountRevision"), *revision},
                       {QStringLiteral("balanceRevezUnits"), FakeRewardsService::wireInteger(account, QStringLiteral("balanceRevezUnits"))},
                       {QStringLiteral("xp"), QJsonObject::fromVariantMap(account.value(QStringLiteral("xp")).toMap())}};
}

// Looks for one settled round that proves the mission: same learner, game, band and language,
// accurate enough and newer than the baseline. An empty session id accepts a round of any session.
bool FakeZori::settledEvidence(const Child &child, const QJsonObject &mission, const QString &sessionId) const
{
    if (!m_rewards)
        return false;
    const QJsonObject activity = mission.value(QStringLiteral("activity")).toObject();
    // The activity may name its own student; without one the round must belong to the child's
    // learner.
    const QString learner = activity.value(QStringLiteral("studentId")).toString(child.learner);
    const qint64 minimum = activity.value(QStringLiteral("minimumAccuracyPercent")).toInteger();
    // Counts only when it is a number. With a baseline of 4, a round at account revision 4 is too
    // old and one at 5 passes, so play from before the mission can't complete it.
    const QJsonValue baseline = mission.value(QStringLiteral("proofBaselineRevision"));
    for (const FakeRewardsService::SettledMission &round : m_rewards->settledMissions()) {
        const QVariantMap &selection = round.selection;
        // Accuracy is compared by multiplying instead of dividing, so nothing is rounded: 7 of 10
        // against 70 is 700 to 700 and passes, 2 of 3 against 67 is 200 to 201 and fails. A round
        // without answers needs its own test, because 0 is not less than 0 and it would otherwise
        // pass.
        if (round.learner != learner || (!sessionId.isEmpty() && round.sessionId != sessionId)
            || selection.value(QStringLiteral("game")).toString() != activity.value(QStringLiteral("game")).toString()
            || selection.value(QStringLiteral("band")).toLongLong() != activity.value(QStringLiteral("band")).toInteger()
            || selection.value(QStringLiteral("language")).toString() != activity.value(QStringLiteral("language")).toString()
            || round.answered == 0 || qint64(round.correct) * 100 < minimum * round.answered
            || (baseline.isDouble() && round.accountRevision <= baseline.toInteger()))
            continue;
        return true;
    }
    return false;
}

// Gives nothing for a path outside both Zori bases, so the caller can tell it from a Zori path
// that matches no route, which gets a 404.
std::optional<FakeReply> FakeZori::route(const FakeRequest &request, const QString &path)
{
    // Works from the raw path, because in a decoded one a "/" inside an id would look like a
    // separator.
    QStringList segments = fzSegments(request.rawPath);
    if (!segments.isEmpty() && segments.first() == QLatin1String("v1"))
        segments.removeFirst();
    QString playerId;
    QStringList rest;
    // value() gives an empty string past the end, so short paths fail these comparisons without a
    // size check. The child's own base names no player and takes the configured one; the family
    // base takes the player from its fourth segment and doesn't look at the family id.
    if (segments.value(0) == QLatin1String("player") && segments.value(1) == QLatin1String("zori")) {
        playerId = kidPlayerId;
        rest = segments.mid(2);
    } else if (segments.value(0) == QLatin1String("families") && segments.value(2) == QLatin1String("players")
               && segments.value(4) == QLatin1String("zori") && segments.size() >= 5) {
        playerId = segments.value(3);
        rest = segments.mid(5);
    } else {
        Q_UNUSED(path);
        return std::nullopt;
    }
    if (rest.isEmpty() && request.method == "GET")
        return FakeReply::json(presentation(playerId));
    if (rest == QStringList{QStringLiteral("commands")} && request.method == "POST")
        return command(playerId, request.json().toObject());
    if (rest == QStringList{QStringLiteral("catalogue")} && request.method == "GET") {
        const Child child = m_children.value(playerId);
        // A preset answer replaces the whole document, so it can have a shape the normal list
        // never has.
        if (child.catalogueAnswer)
            return FakeReply::json(*child.catalogueAnswer);
        QJsonArray items;
        for (const QJsonObject &item : child.catalogue)
            items.append(item);
        return FakeReply::json(QJsonObject{{QStringLiteral("items"), items}});
    }
    if (rest.size() == 1 && request.method == "GET") {
        // An unknown section gives no page and falls through to the 404 below, while a bad cursor
        // on a known section is answered by morePage itself.
        if (std::optional<FakeReply> page = morePage(m_children.value(playerId), rest.first(), request.queryValue(QStringLiteral("after"))))
            return page;
    }
    return fzRefusal(404, QStringLiteral("API_ROUTE_UNAVAILABLE"));
}

// The order matters: the refusal hook runs before the replay lookup, so it can also refuse a
// repeat, and the losing of answers comes last, so a lost answer still belongs to an applied
// command.
FakeReply FakeZori::command(const QString &playerId, const QJsonObject &body)
{
    const QString requestId = body.value(QStringLiteral("requestId")).toString();
    if (requestId.isEmpty())
        return fzRefusal(400, QStringLiteral("ZORI_REQUEST_INVALID"));
    if (refuseCommand) {
        if (std::optional<FakeReply> refused = refuseCommand(body))
            return *refused;
    }
    FakeReply reply;
    // The id alone is the key, without the player or the body, so request ids must be unique
    // across all children. A repeat gets the first item back even if the row has changed since.
    if (m_answers.contains(requestId)) {
        QJsonObject replay = m_answers.value(requestId);
        replay.insert(QStringLiteral("replayed"), true);
        reply = FakeReply::json(replay);
    } else {
        // operator[] creates the child when the player is new, so a first command needs no set-up.
        reply = apply(m_children[playerId], body);
        // A refusal is neither kept nor counted, so the same request id can succeed later, for
        // instance once the allowance is large enough. It also goes out as it is, whatever the
        // loss settings say.
        if (reply.status != 200)
            return reply;
        m_answers.insert(requestId, QJsonDocument::fromJson(reply.body).object());
        m_applied[requestId] += 1;
    }
    // The transport may send a dropped request again by itself: a replay is lost the same way.
    if (afterApply == AfterApply::drop || (dropAnswer && dropAnswer(body)))
        return FakeReply::dropped();
    if (afterApply == AfterApply::hang)
        return FakeReply::hang();
    return reply;
}

// Pays the mission's stars and approves it. The mission is the caller's copy, so its new status
// reaches the child only through the write at the index. With an allowance of 10, 2 earned and 3
// stars, the result is 7 and 5.
FakeReply FakeZori::award(Child &child, QJsonObject &mission, const QString &requestId, qint64 index)
{
    const qint64 stars = mission.value(QStringLiteral("stars")).toInteger();
    // Checked before anything moves, so a refusal leaves both balances as they were. Stars equal
    // to the allowance still pass and leave it at 0.
    if (stars > child.allowance)
        return fzRefusal(409, QStringLiteral("ZORI_ALLOWANCE_INSUFFICIENT"));
    child.allowance -= stars;
    child.earned += stars;
    child.allowanceRevision += 1;
    m_ledger.append(Transfer{requestId, QStringLiteral("allowance"), QStringLiteral("earned"), stars});
    child.history.prepend(fzHistory(QStringLiteral("mission"), mission.value(QStringLiteral("title")).toString(),
                                    {{QStringLiteral("allowance"), QStringLiteral("debit"), stars},
                                     {QStringLiteral("earned"), QStringLiteral("credit"), stars}}));
    mission.insert(QStringLiteral("status"), QStringLiteral("APPROVED"));
    fzTouch(mission);
    child.missions[index] = mission;
    return FakeReply::json(QJsonObject{{QStringLiteral("replayed"), false}, {QStringLiteral("item"), mission}});
}

// Handles commands on existing missions and redemptions and passes the other kinds to applyOther.
// Each refusal returns before any state changes, which the caller relies on: it doesn't keep
// refusals, so a retry runs from the start.
FakeReply FakeZori::apply(Child &child, const QJsonObject &body)
{
    const QString kind = body.value(QStringLiteral("kind")).toString();
    const QString requestId = body.value(QStringLiteral("requestId")).toString();
    const bool approve = body.value(QStringLiteral("decision")).toString() == QLatin1String("approve");
    const auto conflict = [] { return fzRefusal(409, QStringLiteral("ZORI_ITEM_CONFLICT")); };
    const auto answer = [](const QJsonObject &item) {
        return FakeReply::json(QJsonObject{{QStringLiteral("replayed"), false}, {QStringLiteral("item"), item}});
    };

    // Creating a mission has no row to find yet, so it is left to applyOther.
    if (kind.startsWith(QLatin1String("mission_")) && kind != QLatin1String("mission_create")) {
        const QString id = body.value(QStringLiteral("missionId")).toString();
        const qint64 occurrence = body.value(QStringLiteral("occurrence")).toInteger();
        qint64 index = -1;
        // The loop runs to the end, so the last match wins. Occurrences share an id: with rows for
        // occurrences 1, 2 and 3, a cancel takes the last row, while the other kinds need the
        // exact occurrence, and a missing one reads as 0.
        for (qint64 i = 0; i < child.missions.size(); ++i) {
            const QJsonObject &m = child.missions.at(i);
            if (m.value(QStringLiteral("id")).toString() == id
                && (kind == QLatin1String("mission_cancel") || m.value(QStringLiteral("occurrence")).toInteger() == occurrence))
                index = i;
        }
        if (index < 0)
            return fzRefusal(404, QStringLiteral("ZORI_ITEM_MISSING"));
        QJsonObject mission = child.missions.at(index);
        const QString status = mission.value(QStringLiteral("status")).toString();
        if (kind == QLatin1String("mission_review")) {
            if (status != QLatin1String("PENDING"))
                return conflict();
            if (approve)
                return award(child, mission, requestId, index);
            // A declined mission goes back to active instead of ending, so the child can report it
            // done again.
            mission.insert(QStringLiteral("status"), QStringLiteral("ACTIVE"));
        } else if (kind == QLatin1String("mission_verify")) {
            // A second verify under a new request id finds the mission approved and must not pay
            // twice. It succeeds without a ledger entry or a new revision.
            if (status == QLatin1String("APPROVED"))
                return FakeReply::json(QJsonObject{{QStringLiteral("replayed"), false},
                                                   {QStringLiteral("alreadyConfirmed"), true},
                                                   {QStringLiteral("item"), mission}});
            const QString sessionId = body.value(QStringLiteral("sessionId")).toString();
            // Evidence may be registered under the mission id or the session id, or come from a
            // settled round; one of the three is enough.
            if (!m_evidence.contains(id) && !m_evidence.contains(sessionId) && !settledEvidence(child, mission, sessionId))
                return fzRefusal(409, QStringLiteral("ZORI_EVIDENCE_PENDING"));
            return award(child, mission, requestId, index);
        } else if (kind == QLatin1String("mission_done")) {
            if (status != QLatin1String("ACTIVE"))
                return conflict();
            // Reporting a mission done moves no stars; they wait for a parent's approval.
            mission.insert(QStringLiteral("status"), QStringLiteral("PENDING"));
        } else if (kind == QLatin1String("mission_cancel")) {
            if (status == QLatin1String("APPROVED") || status == QLatin1String("CANCELLED"))
                return conflict();
            mission.insert(QStringLiteral("status"), QStringLiteral("CANCELLED"));
        } else if (kind == QLatin1String("mission_start")) {
            // Starting only checks the status and hands back the activity. It returns before the
            // touch below, so the revision stays the same.
            if (status != QLatin1String("ACTIVE"))
                return conflict();
            child.missions[index] = mission;
            return FakeReply::json(QJsonObject{{QStringLiteral("replayed"), false},
                                               {QStringLiteral("item"), mission},
                                               {QStringLiteral("activity"), mission.value(QStringLiteral("activity"))}});
        }
        fzTouch(mission);
        child.missions[index] = mission;
        return answer(mission);
    }
    if (kind == QLatin1String("redemption_review")) {
        const QString id = body.value(QStringLiteral("redemptionId")).toString();
        // The reference edits the child's row in place, so unlike a mission it needs no write
        // back.
        for (QJsonObject &redemption : child.redemptions) {
            if (redemption.value(QStringLiteral("id")).toString() != id)
                continue;
            if (redemption.value(QStringLiteral("status")).toString() != QLatin1String("PENDING"))
                return conflict();
            if (approve) {
                const qint64 cost = redemption.value(QStringLiteral("stars")).toInteger();
                // A pending redemption reserves nothing; the balance is tested only on approval.
                // With 6 earned and two pending at 4, the first approval leaves 2 and the second
                // is refused and stays pending.
                if (cost > child.earned)
                    return fzRefusal(409, QStringLiteral("ZORI_BALANCE_INSUFFICIENT"));
                child.earned -= cost;
                m_ledger.append(Transfer{requestId, QStringLiteral("earned"), QStringLiteral("spent"), cost});
                child.history.prepend(fzHistory(QStringLiteral("reward"), redemption.value(QStringLiteral("title")).toString(),
                                                {{QStringLiteral("earned"), QStringLiteral("debit"), cost}}));
            }
            redemption.insert(QStringLiteral("status"), approve ? QStringLiteral("APPROVED") : QStringLiteral("DECLINED"));
            fzTouch(redemption);
            return answer(redemption);
        }
        return fzRefusal(404, QStringLiteral("ZORI_ITEM_MISSING"));
    }
    return applyOther(child, kind, body);
}

// Handles the kinds that create rows or change them without a parent's decision. An unknown kind
// falls to the end and is refused as invalid.
FakeReply FakeZori::applyOther(Child &child, const QString &kind, const QJsonObject &body)
{
    const QString requestId = body.value(QStringLiteral("requestId")).toString();
    const auto answer = [](const QJsonObject &item) {
        return FakeReply::json(QJsonObject{{QStringLiteral("replayed"), false}, {QStringLiteral("item"), item}});
    };
    const auto invalid = [] { return fzRefusal(400, QStringLiteral("ZORI_REQUEST_INVALID")); };
    if (kind == QLatin1String("allowance_claim")) {
        // A missing capability isn't true either, so it refuses as well. Clearing it below makes
        // the grant one-time even for a new request id, which the replay lookup wouldn't catch.
        if (child.capabilities.value(QStringLiteral("initialAllowance")) != QJsonValue(true))
            return fzRefusal(409, QStringLiteral("ZORI_GRANT_USED"));
        child.allowance += child.starterAllowance;
        child.allowanceRevision += 1;
        child.capabilities.insert(QStringLiteral("initialAllowance"), false);
        m_ledger.append(Transfer{requestId, QStringLiteral("starter"), QStringLiteral("allowance"), child.starterAllowance});
        child.history.prepend(fzHistory(QStringLiteral("allowance"), QStringLiteral("Starter Reduz"),
                                        {{QStringLiteral("allowance"), QStringLiteral("credit"), child.starterAllowance}}));
        return answer(QJsonObject{{QStringLiteral("balance"), child.allowance}, {QStringLiteral("revision"), child.allowanceRevision}});
    }
    if (kind == QLatin1String("reward_archive")) {
        const qsizetype index = fzIndexOf(child.rewards, body.value(QStringLiteral("rewardId")).toString());
        if (index < 0)
            return fzRefusal(404, QStringLiteral("ZORI_ITEM_MISSING"));
        // Archiving keeps the row in the list with a new status, so a second archive meets a
        // conflict rather than a missing item.
        QJsonObject &reward = child.rewards[index];
        if (reward.value(QStringLiteral("status")).toString() != QLatin1String("AVAILABLE"))
            return fzRefusal(409, QStringLiteral("ZORI_ITEM_CONFLICT"));
        reward.insert(QStringLiteral("status"), QStringLiteral("ARCHIVED"));
        fzTouch(reward);
        return answer(reward);
    }
    if (kind == QLatin1String("visual_update")) {
        const QString target = body.value(QStringLiteral("targetKind")).toString();
        // A null list marks an unknown target and is refused as invalid. The checks run from the
        // request's form, to the capability, to the row, so a malformed command gets 400 even when
        // visuals are off.
        QList<QJsonObject> *rows = target == QLatin1String("mission") ? &child.missions
            : target == QLatin1String("reward")                     ? &child.rewards
                                                                    : nullptr;
        const QJsonValue visualId = body.value(QStringLiteral("visualId"));
        if (!rows || !visualId.isString() || visualId.toString().isEmpty())
            return invalid();
        if (child.capabilities.value(QStringLiteral("visuals")) != QJsonValue(true))
            return fzRefusal(409, QStringLiteral("ZORI_ITEM_CONFLICT"));
        const qsizetype index = fzIndexOf(*rows, body.value(QStringLiteral("targetId")).toString());
        if (index < 0)
            return fzRefusal(404, QStringLiteral("ZORI_ITEM_MISSING"));
        QJsonObject &row = (*rows)[index];
        row.insert(QStringLiteral("visualId"), visualId);
        fzTouch(row);
        return answer(row);
    }
    if (kind == QLatin1String("catalogue_activate")) {
        const QJsonValue catalogueId = body.value(QStringLiteral("catalogueId"));
        const QJsonValue stars = body.value(QStringLiteral("stars"));
        // toInteger() gives 0 for a fraction, so 2.5 is compared with 0 and refused, while 5.0
        // counts as 5. The accepted range is 1 to 1000, both included.
        if (!catalogueId.isString() || catalogueId.toString().isEmpty() || !stars.isDouble()
            || stars.toDouble() != double(stars.toInteger()) || stars.toInteger() < 1 || stars.toInteger() > 1000)
            return invalid();
        if (child.capabilities.value(QStringLiteral("catalogue")) != QJsonValue(true))
            return fzRefusal(409, QStringLiteral("ZORI_ITEM_CONFLICT"));
        // The id comes from the row count: with 2 rewards the next is "catalogue-3". This stays
        // unique only while rows are never removed, and archiving doesn't remove them.
        QJsonObject reward = FakeZori::reward(QStringLiteral("catalogue-") + QString::number(child.rewards.size() + 1),
                                              stars.toInteger());
        // The reward takes the idea's name; an idea the fake does not list gives its id.
        QString title = catalogueId.toString();
        for (const QJsonObject &idea : std::as_const(child.catalogue))
            if (idea.value(QStringLiteral("id")) == catalogueId && idea.value(QStringLiteral("name")).isString())
                title = idea.value(QStringLiteral("name")).toString();
        reward.insert(QStringLiteral("title"), title);
        // Inserting an undefined value removes the key, so a field the command leaves out is
        // missing from the reward instead of null.
        for (const char *key : {"catalogueId", "version", "frequency", "maximumAwards"})
            reward.insert(QLatin1String(key), body.value(QLatin1String(key)));
        fzTouch(reward);
        child.rewards.append(reward);
        return answer(reward);
    }
    if (kind == QLatin1String("mission_create")) {
        // The id follows the row count, so cancelled missions must stay in the list to keep ids
        // unique.
        QJsonObject mission = FakeZori::mission(QStringLiteral("created-") + QString::number(child.missions.size() + 1),
                                                body.value(QStringLiteral("stars")).toInteger());
        mission.insert(QStringLiteral("verification"), QStringLiteral("server_completion"));
        // An undefined value removes its key here too, so a command without an "activity" also
        // loses the default "home" one.
        for (const char *key : {"title", "description", "activity", "dueAt"})
            mission.insert(QLatin1String(key), body.value(QLatin1String(key)));
        child.missions.append(mission);
        return answer(mission);
    }
    return fzRefusal(400, QStringLiteral("ZORI_REQUEST_INVALID"));
}

// Serves the later pages of the lists that the presentation starts. An unknown section gives
// nothing, which the route turns into a 404.
std::optional<FakeReply> FakeZori::morePage(const Child &child, const QString &section, const QString &after) const
{
    const QList<QJsonObject> *rows = section == QLatin1String("zoriMissions") ? &child.missions
        : section == QLatin1String("zoriRewards")                           ? &child.rewards
        : section == QLatin1String("zoriRedemptions")                       ? &child.redemptions
                                                                            : nullptr;
    if (!rows)
        return std::nullopt;
    bool ok = false;
    const qsizetype offset = after.toLongLong(&ok);
    // The cursor must be a whole number within the list, since a negative offset would read before
    // its start. An empty cursor doesn't parse and is refused. With 5 rows, "5" gives an empty
    // last page and "6" is refused.
    if (!ok || offset < 0 || offset > rows->size())
        return fzRefusal(400, QStringLiteral("ZORI_CURSOR_INVALID"));
    return FakeReply::json(fzPage(*rows, offset, child.pageSize));
}
