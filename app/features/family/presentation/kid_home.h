#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

// What the kid home block shows and the ways on it offers; an absent action hides its control.
struct KidHomeInputs
{
    QString name;
    QString avatar;
    QString prompt;
    std::optional<int> schoolGrade;
    std::optional<qint64> xp;
    // The Revez balance as text; none when the child has no balance.
    std::optional<QString> balanceText;
    bool offline = false;
    std::function<void()> onMissions;
    std::function<void()> onRewards;
    std::function<void()> onAvatar;
    std::function<void()> onGames;
    std::function<void()> onWorlds;
    std::function<void()> onCalendar;
};

// The child's start page block: the hero (name and avatar; a tap runs the avatar action), the
// school grade, the wallet and four ways on: missions, play, rewards, and the learning worlds or
// the child's schedule. It shows what its owner passes and loads nothing.
class KidHome : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kShortHeight = 720;

    explicit KidHome(KidHomeInputs inputs, QWidget *parent = nullptr);

    // The missions bubble's text for a window `height` high.
    static QString missionsLabel(const QString &prompt, int height, bool afrikaans = false);

protected:
    void showEvent(QShowEvent *event) override;

private:
    KidHomeInputs m_inputs;
    QVBoxLayout *m_column = nullptr;
    QLabel *m_wallet = nullptr;
    QPushButton *m_missions = nullptr;
    bool m_afrikaans = false;
};
