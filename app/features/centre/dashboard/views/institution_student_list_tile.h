#pragma once

#include "features/centre/dashboard/views/attendance_badges.h"

#include <QByteArray>
#include <QColor>
#include <QIcon>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class DashboardActionOrb;
class DashboardViewScope;
class PlayerAvatar;
class PlayerIdentity;
class QLabel;
class StudentTicketAction;

// What a learner tile shows of its row: rows with equal faces draw the same tile.
struct StudentTileFace
{
    QString id;
    QString name;
    std::optional<QString> avatar;
    bool online = false;
    QString details;
    bool homeLessons = false;
    // The guardian's answer for the learner's booking, when there is one.
    std::optional<QString> requestLabel;
    GuardianRequestKind requestKind = GuardianRequestKind::attention;
    bool ticket = false;

    bool operator==(const StudentTileFace &) const = default;
    QByteArray signature() const;
};

// The body of one learner tile: the avatar, beside it the learner's name card, the online mark and
// the detail lines, and the actions to the right from 700 wide or below, right-aligned, when
// narrower.
class InstitutionStudentListTile : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kActionsBesideFrom = 700;
    static constexpr int kAvatarSize = 48;
    static constexpr int kActionsBelowGap = 12;

    // Takes over `details` and `actions`.
    InstitutionStudentListTile(const QString &studentId, const QString &name, const std::optional<QString> &avatar,
                               bool online, QWidget *details, QWidget *actions, QWidget *parent = nullptr);
    // The tile of `student` showing `face`, its actions a row made by studentTileActionRow() (taken
    // over); the Ticket button joins them when the face has one.
    InstitutionStudentListTile(const StudentTileFace &face, std::shared_ptr<const QVariantMap> student,
                               QWidget *actions, QWidget *parent = nullptr);

    // Shows another learner, or the same one changed: only the parts whose face changed are touched.
    void setStudent(const StudentTileFace &face, std::shared_ptr<const QVariantMap> student);
    const StudentTileFace &face() const { return m_face; }
    // The row the tile shows now, as it is now; the actions read it when pressed.
    QVariantMap student() const { return m_student ? *m_student : QVariantMap(); }
    // The tile `widget` is part of, or null.
    static InstitutionStudentListTile *around(QWidget *widget);

    // Whether a body `width` wide shows the actions beside the learner.
    static bool actionsBesideAt(int width) { return width >= kActionsBesideFrom; }

    PlayerAvatar *avatarView() const { return m_avatar; }
    PlayerIdentity *identityView() const { return m_identity; }
    // Null when the learner is not online.
    QWidget *onlineMark() const { return m_face.online ? m_onlineMark : nullptr; }
    QWidget *details() const { return m_details; }
    QWidget *actions() const { return m_actions; }

private:
    void build(const QString &studentId, const QString &name, const std::optional<QString> &avatar, QWidget *details,
               QWidget *actions);
    void setOnline(bool online);
    void setBadges(const StudentTileFace &face);
    void setTicket(bool shown);
    // Tells the layouts from `changed` up to the card that sizes may have changed.
    void refit(QWidget *changed);

    StudentTileFace m_face;
    std::shared_ptr<const QVariantMap> m_student;
    PlayerAvatar *m_avatar = nullptr;
    PlayerIdentity *m_identity = nullptr;
    QWidget *m_info = nullptr;
    QWidget *m_onlineMark = nullptr;
    QWidget *m_details = nullptr;
    QLabel *m_detailsLine = nullptr;
    QWidget *m_homeLessonsBadge = nullptr;
    QWidget *m_requestBadge = nullptr;
    QWidget *m_actions = nullptr;
    StudentTicketAction *m_ticket = nullptr;
};

// A tile's frosted card: rounded, translucent, 12 in from the sides and 6 from its neighbours.
class InstitutionStudentTileCard : public QWidget
{
    Q_OBJECT
public:
    explicit InstitutionStudentTileCard(InstitutionStudentListTile *tile, QWidget *parent = nullptr);

    InstitutionStudentListTile *tile() const { return m_tile; }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void applyLook();

    InstitutionStudentListTile *m_tile;
    QPointer<DashboardViewScope> m_scope;
};

// The "Ticket" button of a learner row: opens the flashed letter-group exercise for the learner
// (inside a tile, the one the tile shows when pressed) without waiting for it.
class StudentTicketAction : public QPushButton
{
    Q_OBJECT
public:
    explicit StudentTicketAction(QVariantMap student, QWidget *parent = nullptr);

    const QVariantMap &student() const { return m_student; }

private:
    void open();

    QVariantMap m_student;
};

// A round action button of a learner tile.
DashboardActionOrb *studentListActionButton(const QColor &color, const QIcon &icon, std::function<void()> onPressed,
                                            const QString &tooltip);

// A row of action buttons 8 apart that wraps, each line at the end of the space. Takes over `actions`.
QWidget *studentTileActionRow(const QList<QWidget *> &actions);
// The column of a tile's detail line and badges; the line is plain text.
QWidget *studentTileDetails(const QString &line, const QList<QWidget *> &badges = {});
