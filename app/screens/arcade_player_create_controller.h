#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <optional>

// The state of the page on which a parent creates, edits or deletes a personal arcade player.
// Widget-free: the page shows it and forwards the parent's choices.
class ArcadePlayerCreateScreenController : public QObject
{
    Q_OBJECT
public:
    // Without `player` the page creates a new player.
    ArcadePlayerCreateScreenController(qint64 parentId, std::optional<QVariantMap> player, QObject *parent = nullptr);

    bool isEditing() const { return m_player.has_value(); }
    qint64 parentId() const { return m_parentId; }
    // The id of the player this page creates; the same for every attempt on this page.
    const QString &localId() const { return m_localId; }
    // The row id of the edited player, when it is an integer.
    std::optional<qint64> playerId() const;

    const QStringList &avatarChoices() const { return m_avatarChoices; }
    const QString &chosenAvatar() const { return m_chosenAvatar; }
    bool avatarChanged() const { return m_avatarChanged; }
    // Owned store avatar path → item id.
    const QHash<QString, QString> &ownedAvatars() const { return m_ownedAvatars; }
    void chooseAvatar(const QString &path);

    const QString &name() const { return m_name; }
    void setName(const QString &name);
    std::optional<int> grade() const { return m_grade; }
    void setGrade(std::optional<int> grade);
    const QString &language() const { return m_language; }
    void setLanguage(const QString &language);

    bool isSaving() const { return m_saving; }
    bool isDeleting() const { return m_deleting; }
    bool isBusy() const { return m_saving || m_deleting; }

    // The check texts of the last save attempt (empty when passed).
    const QString &nameError() const { return m_nameError; }
    const QString &gradeError() const { return m_gradeError; }

    // Adds the owned store avatars of the edited player; failures are ignored.
    QCoro::Task<> loadOwnedAvatars();
    // Creates or updates the player; true when it succeeded (finished(true) was emitted).
    QCoro::Task<bool> save();
    // Deletes the edited player (the caller has asked for confirmation).
    QCoro::Task<bool> remove();

    static const QString kBuiltInAvatar;
    static const QString kNameRequiredText;
    static const QString kGradeRequiredText;

Q_SIGNALS:
    void changed();
    void finished(bool done);
    void failed(const QString &message);

private:
    bool check();
    QString playerKey() const;

    qint64 m_parentId;
    std::optional<QVariantMap> m_player;
    QString m_localId;
    QStringList m_avatarChoices;
    QString m_chosenAvatar;
    bool m_avatarChanged = false;
    QHash<QString, QString> m_ownedAvatars;
    QString m_name;
    std::optional<int> m_grade;
    QString m_language = QStringLiteral("English");
    bool m_saving = false;
    bool m_deleting = false;
    QString m_nameError;
    QString m_gradeError;
};
