#pragma once

#include "features/family/family_records.h"
#include "session/app_session.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class ParentProfileController;
class FamilyPullRefresh;
class QAbstractButton;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The preference that keeps the parent's chosen avatar: "guardian_avatar_" and the parent's id,
// else the parent's name trimmed and lower-cased, else "default".
QString guardianAvatarPreferenceKey(std::optional<int> parentId, const QString &parentName);

// The parent's own page: the captain avatar, the parent ID to copy, the account and the family,
// and the family's creation when there is none. It belongs to the account it was opened for:
// after a change it shows only a line asking to reopen it and hands no more avatars out.
class ParentProfileScreen : public QWidget
{
    Q_OBJECT
public:
    using AvatarSaved = std::function<QCoro::Task<>(QString assetPath)>;

    static const QString kAccountChanged;

    ParentProfileScreen(QString name, std::optional<FamilySummary> family, AvatarSaved onAvatar,
                        QWidget *parent = nullptr);
    ~ParentProfileScreen() override;

    ParentProfileController *controller() const { return m_controller; }
    bool sessionValid() const;
    // The profile's "parentId", else the stable ID of the session's user, else a sign-in line.
    QString shownParentId() const;

    // Null while the page shows the account-change line.
    QPushButton *copyButton() const { return m_copy; }
    const QList<QAbstractButton *> &avatarTiles() const { return m_tiles; }
    FamilyPullRefresh *scrollArea() const { return m_scroll; }

    // Loads the profile and, while the page is valid, hands its avatar out.
    QCoro::Task<> loadProfile();

private:
    void rebuild();
    void chooseAvatar(const QString &id);
    QString currentAvatarId() const;

    const QString m_name;
    AvatarSaved m_onAvatar;
    const int m_revision;
    const std::optional<AppSession> m_session;
    ParentProfileController *m_controller;
    QVBoxLayout *m_root;
    QPushButton *m_copy = nullptr;
    QList<QAbstractButton *> m_tiles;
    FamilyPullRefresh *m_scroll = nullptr;
};
