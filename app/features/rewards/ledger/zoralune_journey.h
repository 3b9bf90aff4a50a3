#pragma once

#include "features/rewards/ledger/source_achievements.h"
#include "features/rewards/ledger/zoralune_journey_map.h"
#include "features/rewards/ledger/zoralune_progress.h"
#include "features/rewards/ledger/zoralune_source_collection.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class Navigator;
class QVBoxLayout;
class ZoraluneJourneyController;

// One learner's galaxy journey panel: the journey map and, once the service has told where the
// learner's XP came from, the source collection. It shows nothing until the learner's reward
// account carries a reward policy.
class ZoraluneJourney : public QWidget
{
    Q_OBJECT
public:
    // `onOpenWorld` gets a world id when the learner leaves a discovery to explore it.
    ZoraluneJourney(QString learnerKey, std::function<void(const QString &)> onOpenWorld, int refreshToken = 0,
                    QWidget *parent = nullptr);
    ~ZoraluneJourney() override;

    QString learnerKey() const;
    void setLearnerKey(const QString &learnerKey);
    int refreshToken() const;
    void setRefreshToken(int refreshToken);

    ZoraluneJourneyController *controller() const { return m_controller; }
    // Null while nothing is drawn.
    ZoraluneJourneyMap *map() const { return m_map; }
    ZoraluneSourceCollection *sourceCollection() const { return m_collection; }
    // The open source announcement, if any.
    QDialog *sourceDialog() const { return m_sourceDialog; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void redraw();
    void openWorld(const QString &worldId);
    bool isOnTopPage() const;
    void closeSourceDialog();
    static QCoro::Task<std::optional<QString>> pushReveal(QPointer<Navigator> navigator, QList<QList<ZoraluneRule>> groups,
                                                          std::function<QCoro::Task<>(QList<ZoraluneRule>)> acknowledge);
    static QCoro::Task<bool> announceAchievements(QPointer<ZoraluneJourney> view, QList<SourceAchievement> candidates);

    std::function<void(const QString &)> m_onOpenWorld;
    ZoraluneJourneyController *m_controller = nullptr;
    QVBoxLayout *m_column = nullptr;
    QPointer<ZoraluneJourneyMap> m_map;
    QPointer<ZoraluneSourceCollection> m_collection;
    // What the collection was drawn from.
    QByteArray m_collectionDocument;
    bool m_collectionStale = false;
    QPointer<QDialog> m_sourceDialog;
};
