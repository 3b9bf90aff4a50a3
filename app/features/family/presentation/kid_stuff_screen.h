#pragma once

#include "features/family/player_repository.h"

#include <QWidget>

#include <optional>

class KidStuffController;
class QLabel;
class QPushButton;

// The child's "My stuff" page: counts of achievements and collected items and the notices that
// say how fresh they are. Its controller is made on first use and refreshed when the page opens.
class KidStuffScreen : public QWidget
{
    Q_OBJECT
public:
    KidStuffScreen(PlayerRepository client, std::optional<QString> arcadeId, std::optional<QString> rewardPlayerId,
                   QWidget *parent = nullptr);
    ~KidStuffScreen() override;

    KidStuffController &controller();

private:
    void render();
    void refresh();
    QString text(const char *english, const char *afrikaans) const;

    PlayerRepository m_client;
    std::optional<QString> m_arcadeId;
    std::optional<QString> m_rewardPlayerId;
    KidStuffController *m_controller = nullptr;
    QPushButton *m_refresh;
    QLabel *m_counts;
    QLabel *m_arcadeNotice;
    QLabel *m_achievementNotice;
    QLabel *m_collectionNotice;
};
