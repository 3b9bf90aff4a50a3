#pragma once

#include "features/family/family_repository.h"

#include <QJsonObject>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

// A learner's arcade learning pages over the family service, opened on one section ("insights",
// "checks", "leaderboard", or the skill packs).
class LearningHubScreen : public QWidget
{
    Q_OBJECT
public:
    // What the child's own home hands the hub: the child, whether it opens as the child's learning
    // galaxy, a play action ({"gameId", "difficulty", "language"}) and an open action (kind, id).
    // The parent-side switches stay off.
    struct Child
    {
        QString playerId;
        QString name;
        bool galaxy = false;
        std::function<void(const QJsonObject &)> onPlay;
        std::function<void(const QString &kind, const QString &id)> onOpen;
    };

    // `centreMode`: the centre staff's guidance variant.
    LearningHubScreen(FamilyRepository repository, QString learnerPath, QString view, bool centreMode,
                      QWidget *parent = nullptr);
    LearningHubScreen(FamilyRepository repository, QString learnerPath, QString view, Child child,
                      QWidget *parent = nullptr);

    const std::optional<Child> &child() const { return m_child; }

    const FamilyRepository &repository() const { return m_repository; }
    const QString &learnerPath() const { return m_learnerPath; }
    const QString &view() const { return m_view; }
    bool centreMode() const { return m_centreMode; }
    QString title() const;

Q_SIGNALS:
    // The parent picked a game here to make a family mission of.
    void gameChosen(const QString &gameId);

private:
    FamilyRepository m_repository;
    QString m_learnerPath;
    QString m_view;
    bool m_centreMode = false;
    std::optional<Child> m_child;
};
