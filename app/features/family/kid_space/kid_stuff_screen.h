#pragma once

#include "features/family/client/player_repository.h"
#include "kit/zori/zori_colours.h"

#include <QWidget>

#include <optional>

class KidStuffController;
class QVBoxLayout;

// The child's "My stuff" page: the achievements earned in lessons and the arcade and the store
// items bought with Revez, with notices that say how fresh they are. Its controller is made on
// first use and refreshed when the page opens.
class KidStuffScreen : public QWidget
{
    Q_OBJECT
public:
    static constexpr QRgb kLime = ZoriColour::child;
    static constexpr QRgb kViolet = ZoriColour::accent;

    KidStuffScreen(PlayerRepository client, std::optional<QString> arcadeId, std::optional<QString> rewardPlayerId,
                   QWidget *parent = nullptr);
    ~KidStuffScreen() override;

    KidStuffController &controller();
    // The list's side space for a window `windowWidth` wide: 20, or what centres 1120 of content
    // on a window wider than 1160.
    static int sideSpaceFor(int windowWidth);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    void render();
    void refresh();
    void placeSides();
    QString text(const char *english, const char *afrikaans) const;

    PlayerRepository m_client;
    std::optional<QString> m_arcadeId;
    std::optional<QString> m_rewardPlayerId;
    KidStuffController *m_controller = nullptr;
    QVBoxLayout *m_root;
    QVBoxLayout *m_list = nullptr;
};
