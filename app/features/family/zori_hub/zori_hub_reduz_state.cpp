// The family hub's Reduz views, state side: the open bonus total of the parent's budget card and
// the child's own learning insights.
#include "features/family/zori_hub/zori_hub_state.h"

#include "core/error_zone.h"
#include "features/family/insights/learning_hub_screen.h"
#include "features/family/zori_hub/zori_attempt_records.h"
#include "features/family/zori_hub/zori_catalogue_sheet.h"
#include "features/family/zori_hub/zori_controller.h"
#include "platform/routing/navigator.h"
#include "backend/session/session_scope_changes.h"

#include <QJsonObject>

// Adds up the stars of missions whose status is ACTIVE or PENDING. Stars that cannot be read as a
// whole number add 0. With ACTIVE 5, PENDING 3 and a mission in another status worth 10, the total
// is 8. Each mission counts once, so this is the sum for one completion of each.
qint64 ZoriHubState::openBonusTotal() const
{
    qint64 total = 0;
    for (const QVariantMap &mission : _rows(QStringLiteral("missions"))) {
        const QVariant status = mission.value(QStringLiteral("status"));
        if (status == QVariant(QStringLiteral("ACTIVE")) || status == QVariant(QStringLiteral("PENDING")))
            total += ZoriAttemptRecords::wholeNumber(mission.value(QStringLiteral("stars"))).value_or(0);
    }
    return total;
}

const QString ZoriHubState::kCatalogueMissing =
    QStringLiteral("Catalogue ideas need the Family update. Your custom missions and rewards still work.");

// Lets the parent pick a reward idea and sends it as a command. Missions skip the catalogue and go
// straight to the mission form. The session, the player and this object can change at each
// co_await, so what was checked before is checked again after it.
QCoro::Task<> ZoriHubState::_catalogue(bool missions)
{
    if (missions) {
        _createMission();
        co_return;
    }
    if (m_closed || m_inputs.kidMode || c->locked || c->sending || c->pendingCommand)
        co_return;
    // Without a presentation the map is empty, the capability test fails and the coroutine ends.
    // That is why the code further down can dereference c->presentation without a test.
    const QVariantMap capabilities = c->presentation ? c->presentation->value(QStringLiteral("capabilities")).toMap() : QVariantMap();
    if (capabilities.value(QStringLiteral("catalogue")) != QVariant(true)) {
        if (Navigator *navigator = m_host ? Navigator::of(m_host) : nullptr)
            navigator->showSnackBar(kCatalogueMissing, std::chrono::seconds(4));
        _compose();
        co_return;
    }
    const QPointer<ZoriHubState> self(this);
    // Remembers the session revision from before the sheet opens. A different number afterwards
    // means the session scope changed meanwhile, and the draft is dropped.
    const int revision = SessionScopeChanges::revision();
    const QVariant zone = c->presentation->value(QStringLiteral("timeZone"));
    const QString timeZone = zone.typeId() == QMetaType::QString && !zone.toString().isEmpty() ? zone.toString()
                                                                                                : QStringLiteral("Africa/Johannesburg");
    const std::optional<ZoriDraft> draft = co_await ZoriCatalogueSheet::open(
        m_host, c->repository, m_inputs.familyId.value_or(QString()), c->playerId, timeZone, c->children);
    // The order matters: self has to be tested before anything is read through it, because the hub
    // may have been destroyed while the sheet was open.
    if (!draft || !self || self->m_closed || !self->m_host || self->c->locked || SessionScopeChanges::revision() != revision)
        co_return;
    // The sheet was given the whole list of children, so the draft may be for another player than
    // the current one. That player is selected first; if the list no longer holds them, nothing is
    // sent. The match is copied into the coroutine, so it does not depend on the list while
    // select() runs.
    if (draft->playerId != self->c->playerId) {
        std::optional<FamilyPlayer> child;
        for (const FamilyPlayer &player : std::as_const(self->c->children))
            if (player.playerId() == draft->playerId)
                child = player;
        if (!child)
            co_return;
        co_await self->c->select(*child);
    }
    // Selecting a player may have suspended, so identity, session and permission to act are
    // checked again right before the command goes out.
    if (!self || !self->_sameIdentity(draft->playerId, revision) || !self->c->canAct())
        co_return;
    self->_go(QStringLiteral("Rewards"));
    co_await self->c->send(draft->body);
}
