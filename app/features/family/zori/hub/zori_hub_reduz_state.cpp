// The family hub's Reduz views, state side: the open bonus total of the parent's budget card and
// the child's own learning insights.
#include "features/family/zori/hub/zori_hub_state.h"

#include "core/error_zone.h"
#include "features/family/learning/learning_hub_screen.h"
#include "features/family/zori/hub/zori_attempt_records.h"
#include "features/family/zori/hub/zori_controller.h"
#include "platform/routing/navigator.h"

#include <QJsonObject>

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

QCoro::Task<> ZoriHubState::_kidProgress()
{
    if (m_closed || c->locked || c->playerId != m_inputs.playerId)
        co_return;
    Navigator *navigator = m_host ? Navigator::of(m_host) : nullptr;
    if (!navigator)
        co_return;
    const QString recorded = c->playerId;
    const QPointer<ZoriHubState> self(this);
    LearningHubScreen::Child child;
    child.playerId = recorded;
    child.name = _childName();
    if (m_inputs.onSavedPractice)
        child.onPlay = [self, recorded](const QJsonObject &game) {
            if (!self || self->m_closed || !self->m_host || self->c->locked || self->c->playerId != recorded
                || self->m_inputs.playerId != recorded)
                return;
            ErrorZone::launch(self->_playKidGame(game.value(QStringLiteral("gameId")).toString(),
                                                 game.value(QStringLiteral("difficulty")).toInt(),
                                                 game.value(QStringLiteral("language")).toString(), false),
                              self);
        };
    auto *page = new LearningHubScreen(c->repository, QStringLiteral("/learning"), QStringLiteral("insights"), child);
    m_lastPage = page;
    co_await navigator->push(page, RouteSettings{QStringLiteral("/family/learning"), {}});
}
