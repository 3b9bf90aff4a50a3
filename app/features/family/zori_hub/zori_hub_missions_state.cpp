// The family hub's mission lists: wording, grouping, paging and mission commands.
#include "features/family/zori_hub/zori_hub_state.h"

#include "features/family/zori_hub/zori_attempt_records.h"
#include "features/family/zori_hub/zori_controller.h"
#include "backend/session/session_scope_changes.h"

#include <QJsonArray>
#include <QTimer>

namespace {

// Reads text without converting it: a missing key or a value of another type gives an empty
// string, so a number 5 stored under the key comes back as "" and not as "5".
QString zmsText(const QVariantMap &map, const char *key)
{
    const QVariant value = map.value(QLatin1String(key));
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

// A mission without an activity map gives an empty map, whose kind then reads as empty text; the
// built-in tests for home tasks and targeted missions both answer false for it.
QVariantMap zmsActivity(const QVariantMap &mission)
{
    return mission.value(QStringLiteral("activity")).toMap();
}

} // namespace

const QString ZoriHubState::kMoreFailed = QStringLiteral("Couldn’t load more yet. Try again.");

// One wording table shared by all hubs in the process. A filled slot replaces the built-in text or
// test of the method that reads it; an empty slot leaves that method's fallback in charge.
ZoriMissionWording &ZoriHubState::missionWording()
{
    static ZoriMissionWording wording;
    return wording;
}

QString ZoriHubState::missionType(const QVariantMap &mission, bool afrikaans) const
{
    if (missionWording().type)
        return missionWording().type(mission, afrikaans);
    return missionHomeTask(mission) ? QStringLiteral("Home task") : QStringLiteral("Learning mission");
}

QString ZoriHubState::missionReward(const QVariantMap &mission, bool afrikaans) const
{
    if (missionWording().reward)
        return missionWording().reward(mission, afrikaans);
    // Stars of 5 read "5 Reduz"; a value that gives no whole number reads "— Reduz", so a missing
    // reward is not shown as zero.
    const std::optional<qint64> stars = ZoriAttemptRecords::wholeNumber(mission.value(QStringLiteral("stars")));
    return (stars ? QString::number(*stars) : QStringLiteral("—")) + QStringLiteral(" Reduz");
}

QString ZoriHubState::missionChecker(const QVariantMap &mission, bool afrikaans) const
{
    if (missionWording().checker)
        return missionWording().checker(mission, afrikaans);
    return zmsText(mission, "verification") == QLatin1String("parent_review") ? QStringLiteral("Parent check")
                                                                               : QStringLiteral("App check");
}

QString ZoriHubState::missionStart(const QVariantMap &mission, bool afrikaans) const
{
    if (missionWording().start)
        return missionWording().start(mission, afrikaans);
    return QStringLiteral("Start mission");
}

QString ZoriHubState::missionInstructions(const QVariantMap &mission, bool afrikaans) const
{
    if (missionWording().instructions)
        return missionWording().instructions(mission, m_inputs.kidMode, afrikaans);
    return QString();
}

bool ZoriHubState::missionHomeTask(const QVariantMap &mission) const
{
    if (missionWording().homeTask)
        return missionWording().homeTask(mission);
    return zmsText(zmsActivity(mission), "kind") == QLatin1String("home");
}

bool ZoriHubState::missionTargeted(const QVariantMap &mission) const
{
    if (missionWording().targeted)
        return missionWording().targeted(mission);
    return zmsText(zmsActivity(mission), "kind") == QLatin1String("arcade_practice");
}

// Gives the suffix with its own leading separator, so it can be appended directly to other text: 1
// gives " · daily", 3 gives " · every 3 days", and no whole number gives nothing.
QString ZoriHubState::_repeat(const QVariantMap &mission)
{
    const std::optional<qint64> days = ZoriAttemptRecords::wholeNumber(mission.value(QStringLiteral("repeatDays")));
    if (!days)
        return QString();
    if (*days == 1)
        return QStringLiteral(" · daily");
    return QStringLiteral(" · every %1 days").arg(*days);
}

ZoriMissionGroup ZoriHubState::filterGroup() const
{
    if (missionFilter == QLatin1String("Incomplete"))
        return ZoriMissionGroup::incomplete;
    if (missionFilter == QLatin1String("Completed"))
        return ZoriMissionGroup::completed;
    // Any filter text other than the two above, an empty one included, selects the running
    // missions.
    return ZoriMissionGroup::running;
}

// Reads a section's loaded rows defensively: a missing presentation, a section that is not a map
// or items that are not a list give an empty result, and single rows that are not maps are
// skipped.
QList<QVariantMap> ZoriHubState::_rows(const QString &section) const
{
    QList<QVariantMap> rows;
    if (!c->presentation)
        return rows;
    const QVariant node = c->presentation->value(section);
    if (node.typeId() != QMetaType::QVariantMap)
        return rows;
    const QVariant items = node.toMap().value(QStringLiteral("items"));
    if (items.typeId() != QMetaType::QVariantList)
        return rows;
    for (const QVariant &row : items.toList())
        if (row.typeId() == QMetaType::QVariantMap)
            rows.append(row.toMap());
    return rows;
}

QList<QVariantMap> ZoriHubState::_reviews() const
{
    QList<QVariantMap> rows;
    if (!c->presentation)
        return rows;
    const QVariant items = c->presentation->value(QStringLiteral("pendingReviews"));
    if (items.typeId() != QMetaType::QVariantList)
        return rows;
    for (const QVariant &row : items.toList())
        if (row.typeId() == QMetaType::QVariantMap)
            rows.append(row.toMap());
    return rows;
}

QList<QVariantMap> ZoriHubState::filteredMissions() const
{
    const ZoriMissionGroup group = filterGroup();
    QList<QVariantMap> kept;
    // The mission rows and the pending reviews are merged before grouping, so a mission is sorted
    // by its merged state and not by one source alone.
    for (const QVariantMap &mission : ZoriMissionPresentation::merge(_rows(QStringLiteral("missions")), _reviews()))
        if (ZoriMissionPresentation(mission).group() == group)
            kept.append(mission);
    return kept;
}

// Finds the currently loaded row for a mission that a caller may have held since before a refresh.
// The mission list is searched before the reviews, and the caller's own copy is returned when
// neither has a match.
QVariantMap ZoriHubState::freshestMission(const QVariantMap &mission) const
{
    const QVariant id = mission.value(QStringLiteral("id"));
    const QVariant occurrence = mission.value(QStringLiteral("occurrence"));
    const auto same = [&](const QVariantMap &row) {
        // The id alone is not enough, because a repeating mission can share it between
        // occurrences. Presence is compared as well as the number: a row without the key and one
        // with an unreadable value both give no number, yet must not match.
        return row.value(QStringLiteral("id")) == id
            && row.contains(QStringLiteral("occurrence")) == mission.contains(QStringLiteral("occurrence"))
            && ZoriAttemptRecords::wholeNumber(row.value(QStringLiteral("occurrence")))
                   == ZoriAttemptRecords::wholeNumber(occurrence);
    };
    for (const QVariantMap &row : _rows(QStringLiteral("missions")))
        if (same(row))
            return row;
    for (const QVariantMap &row : _reviews())
        if (same(row))
            return row;
    return mission;
}

QVariantMap ZoriHubState::_missionCommand(const QString &kind, const QVariantMap &mission)
{
    return QVariantMap{{QStringLiteral("kind"), kind},
                       {QStringLiteral("missionId"), mission.value(QStringLiteral("id"))},
                       {QStringLiteral("occurrence"),
                        ZoriAttemptRecords::wholeNumber(mission.value(QStringLiteral("occurrence"))).value_or(0)}};
}

QCoro::Task<> ZoriHubState::_more(QString section, QString path)
{
    // 1.
    if (!c->canAct() || confirming || m_closed)
        co_return;
    // The flag is shared with the confirmation dialog, so a second page load or a confirmation is
    // refused until this one ends. Each way out while the hub still exists must clear it again.
    confirming = true;
    const QPointer<ZoriHubState> self(this);
    const QString player = c->playerId;
    const int revision = SessionScopeChanges::revision();
    // 2.
    const QVariantMap node = c->presentation ? c->presentation->value(section).toMap() : QVariantMap();
    const QVariant cursor = node.value(QStringLiteral("nextCursor"));
    // A missing or empty cursor means there is no further page to ask for, so the flag is released
    // without a request or a rebuild.
    if (cursor.typeId() != QMetaType::QString || cursor.toString().isEmpty()) {
        confirming = false;
        co_return;
    }
    Q_EMIT rebuild();
    // 3.
    const FamilyRepository client = c->repository;
    const QString url = c->path() + QLatin1Char('/') + path;
    bool failed = false;
    QJsonObject answer;
    try {
        answer = co_await client.request(url, cursor.toString());
    } catch (...) {
        failed = true;
    }
    // The hub may be destroyed while the request is waiting. From here on members are reached
    // through the guarded pointer, and only after this check.
    if (!self)
        co_return;
    self->confirming = false;
    const bool shown = !self->m_closed && SessionScopeChanges::revision() == revision;
    // An answer without an items array counts as a failed load, so the rows already on screen stay
    // as they are.
    if (!failed && !answer.value(QStringLiteral("items")).isArray())
        failed = true;
    // 4.
    if (!failed && shown && self->c->playerId == player && self->c->presentation) {
        // The rows are read again after the wait and not taken from the earlier copy, so a refresh
        // that finished meanwhile is kept. With 20 rows loaded and 10 in the answer, the section
        // ends up with 30.
        QVariantList items = self->c->presentation->value(section).toMap().value(QStringLiteral("items")).toList();
        items.append(answer.value(QStringLiteral("items")).toArray().toVariantList());
        QVariantMap replaced{{QStringLiteral("items"), items}};
        // The section is rebuilt from nothing, so the old cursor disappears unless the answer
        // brings a new one. After the last page the next call therefore stops at the cursor check.
        if (answer.value(QStringLiteral("nextCursor")).isString())
            replaced.insert(QStringLiteral("nextCursor"), answer.value(QStringLiteral("nextCursor")).toString());
        self->c->presentation->insert(section, replaced);
    } else if (failed && shown) {
        // 5.
        self->c->error = kMoreFailed;
    }
    if (shown)
        Q_EMIT self->rebuild();
}

void ZoriHubState::_revealMissionStatus()
{
    const QString player = c->playerId;
    const int revision = SessionScopeChanges::revision();
    const QString tab = _tab;
    const QPointer<ZoriHubState> self(this);
    // Waits for the next turn of the event loop, so work already under way can finish first. The
    // scroll is dropped if the child, session or tab has changed by then.
    QTimer::singleShot(0, this, [self, player, revision, tab] {
        if (self && self->_sameIdentity(player, revision) && self->_tab == tab)
            Q_EMIT self->scrollToTop();
    });
}
