#pragma once

#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <memory>

class PlayerAvatar;
class QBoxLayout;
class QFrame;
class QLabel;
class QToolButton;
struct RevezWallet;
template<typename Key, typename T>
class AutoDisposeEntry;

// Mission control's always-visible part: the learner's big avatar with its edit button, the name,
// and the Revez earned from the learner's wallet. From 560 wide the Revez part stands to the right
// behind a thin divider; narrower, below.
class MissionControlIdentity : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kRowWidth = 560;

    MissionControlIdentity(const QVariantMap &student, std::function<void()> onEditAvatar, QWidget *parent = nullptr);
    ~MissionControlIdentity() override;

    // The learner row changed (name, avatar).
    void setStudent(const QVariantMap &student);

    bool isStacked() const { return m_stacked; }
    QLabel *nameLabel() const { return m_name; }
    QToolButton *editButton() const { return m_edit; }
    PlayerAvatar *avatar() const { return m_avatar; }
    // The Revez part as drawn now.
    QWidget *revezPart() const { return m_revez; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void drawRevez();
    void arrange();

    QVariantMap m_student;
    std::shared_ptr<AutoDisposeEntry<QString, RevezWallet>> m_wallet;
    QBoxLayout *m_layout = nullptr;
    QWidget *m_who = nullptr;
    PlayerAvatar *m_avatar = nullptr;
    QLabel *m_name = nullptr;
    QToolButton *m_edit = nullptr;
    QFrame *m_divider = nullptr;
    QWidget *m_revezHolder = nullptr;
    QWidget *m_revez = nullptr;
    bool m_stacked = false;
};
