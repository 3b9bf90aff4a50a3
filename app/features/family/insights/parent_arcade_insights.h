#pragma once

#include "features/arcade/hub/platform/data/arcade_game_definition.h"
#include "features/arcade/hub/platform/models/arcade_platform_snapshot.h"
#include "features/arcade/hub/platform/models/arcade_skill_insights_report.h"
#include "features/family/client/family_repository.h"
#include "features/family/insights/learning_hub_screen.h"

#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QPushButton;
class QVBoxLayout;

// A parent's view of one child's arcade results: "Synced activity" (what the family service holds
// from every device, through an embedded learning hub) or "Original insights" (the skill insights,
// checks and statistics of the child's journal on this computer).
class ParentArcadeInsights : public QWidget
{
    Q_OBJECT
public:
    struct Options
    {
        FamilyRepository client;
        QString familyId;
        QString playerId;
        // An arcade id the caller already holds for this child.
        QString arcadePlayerId;
        // The personal local id the caller holds for this child.
        QString localPlayerId;
        std::function<void(const ArcadeGameDefinition &)> onPlayGame;
        std::function<void(const QJsonObject &row)> onPracticeRow;
        std::function<void()> onOpenPacks;
        std::function<void()> onOpenChecks;
    };

    explicit ParentArcadeInsights(Options options, QWidget *parent = nullptr);
    ~ParentArcadeInsights() override;

    const Options &options() const { return m_options; }
    // Another client object, family, player or given id ends the view's account for good.
    void setInputs(Options options);

    // The arcade journal that holds the child's rounds on this computer. Throws a
    // FamilyRequestException of the requests, else an AppException naming the reason.
    static QCoro::Task<QString> arcadeIdentity(FamilyRepository client, QString familyId, FamilyPlayer player,
                                               QString arcadePlayerId, QString localPlayerId);
    // The identity a learning identity document names for `playerId`.
    static QString identityFromDocument(const QJsonObject &document, const QString &playerId);

    void showSynced();
    void showDevice();
    QCoro::Task<> load();

    bool synced() const { return m_synced; }
    bool loading() const { return m_loading; }
    bool accountChanged() const { return m_accountChanged; }
    const std::optional<QString> &errorText() const { return m_error; }
    const std::optional<ArcadePlatformSnapshot> &snapshot() const { return m_snapshot; }
    // The journal the device view opened last.
    const QString &journalPlayer() const { return m_journalPlayer; }
    LearningHubScreen *syncedHub() const { return m_hub; }

Q_SIGNALS:
    void changed();

private:
    bool current() const;
    void invalidate();
    void rebuild();
    void scheduleRebuild();
    void practiceGame(const QString &gameId) const;

    Options m_options;
    int m_revision = 0;
    bool m_synced = true;
    bool m_loading = false;
    bool m_accountChanged = false;
    bool m_rebuildQueued = false;
    std::optional<QString> m_error;
    std::optional<ArcadePlatformSnapshot> m_snapshot;
    std::optional<ArcadeSkillInsightsReport> m_report;
    QString m_journalPlayer;

    QVBoxLayout *m_layout = nullptr;
    QPushButton *m_deviceChip = nullptr;
    QPushButton *m_syncedChip = nullptr;
    QPointer<QWidget> m_body;
    QPointer<LearningHubScreen> m_hub;
};
