#pragma once

#include "features/family/client/family_records.h"
#include "backend/session/app_session.h"
#include "kit/zori/zori_colours.h"

#include <QAbstractButton>
#include <QList>
#include <QPixmap>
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

// One captain to choose: the picture 76 x 76, cropped to fill with soft corners, then 4 below it the
// label; the chosen tile's 3-point lime border fades in (and out on the others) over the family
// motion time. Announced as "Choose <label> avatar", checked for the chosen one.
class ParentAvatarTile : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int kPicture = 76;
    static constexpr int kDecodeWidth = 180;
    static constexpr int kGap = 4;
    static constexpr int kBorder = 3;
    static constexpr QRgb kLime = ZoriColour::child;

    // `wasCurrent`: whether the tile showed as chosen before this drawing (where the border starts).
    ParentAvatarTile(const QString &id, bool current, bool wasCurrent, QWidget *parent = nullptr);

    const QString &id() const { return m_id; }
    // 0 without the border, 1 with it fully shown.
    qreal selection() const { return m_selection; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_id;
    QPixmap m_picture;
    qreal m_selection = 0;
};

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
    // The avatar the tiles showed as chosen when last drawn.
    QString m_shownAvatar;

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
