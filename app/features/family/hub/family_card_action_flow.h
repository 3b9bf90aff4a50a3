#pragma once

#include "features/family/lesson_launch/child_learning_intent.h"
#include "features/family/client/family_records.h"
#include "features/family/client/family_repository.h"
#include "features/family/hub/family_card_targets.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// The step between a child's card and a family tool: finds (or links, creating the parent's first
// family when needed) the child's player in a family once per session, then asks its screen to
// open the destination for that family player. Widget-free; the screen draws its state.
class FamilyCardActionFlow : public QObject
{
    Q_OBJECT
public:
    using SourceLoader = std::function<QCoro::Task<std::optional<QJsonObject>>()>;
    // Starts Kid Mode on this phone for the child; finishes when the start has ended (opened or not).
    using KidModeStarter = std::function<QCoro::Task<>(const FamilySummary &family, const QString &playerId,
                                                       const std::optional<ChildLearningIntent> &intent)>;

    struct Inputs
    {
        QString name;
        QString destination;
        SourceLoader loadSource;
        std::optional<FamilyCardTarget> target;
        std::function<void(const FamilyCardTarget &)> onTarget;
        std::optional<ChildLearningIntent> intent;
        KidModeStarter startKidMode;
        // For the pages of the other actions: the learner's slug (or "arcade_player:" and a player
        // id), a player's cloud id and the game of a mission ("challenge").
        std::optional<QString> studentSlug;
        std::optional<QString> cloudId;
        std::optional<QString> missionGame;
    };

    static const QString kNoSource;
    static const QString kLessonNeedsLearner;
    static const QString kNoLesson;
    static const QString kNotEnabled;
    static const QString kNoKidMode;
    static const QString kIntentMismatch;
    static const QString kGeneric;
    static const QString kAccountChanged;

    explicit FamilyCardActionFlow(Inputs inputs, QObject *parent = nullptr);
    ~FamilyCardActionFlow() override;

    // "play", "lesson" or "kid".
    bool kidModeDestination() const;
    // "learning-plan", "workspace", "insights" or "school": shown in place of the screen.
    bool inlineDestination() const;
    // "login" or "devices".
    bool deviceDestination() const;
    const QString &destination() const { return m_inputs.destination; }
    const QString &name() const { return m_inputs.name; }
    const Inputs &inputs() const { return m_inputs; }
    // Mounted and still in the session revision it was made in.
    bool isCurrent() const;
    // The child's progress read for an inline destination, once read.
    const std::optional<FamilyPlayer> &player() const { return m_player; }
    const std::optional<QJsonObject> &source() const { return m_source; }
    const QList<FamilySummary> &families() const { return m_families; }
    const std::optional<QString> &error() const { return m_error; }
    bool busy() const { return m_busy; }
    const std::optional<FamilyCardTarget> &resumeTarget() const { return m_resume; }
    const FamilyRepository &client();
    // The client now belongs to the page that replaced the screen; close() leaves it open.
    void handOver() { m_handedOver = true; }

    QCoro::Task<> load();
    // Links the child into `family` (created first when none) and opens the destination.
    QCoro::Task<> open(std::optional<FamilySummary> family);
    // Starts Kid Mode again for the held resume target, without another request.
    QCoro::Task<> resume();
    // Ends the work with `message` shown with "Try again" (while current).
    void refuse(const QString &message) { fail(nullptr, message); }
    // Stops listening and closes the client unless handed over.
    void close();

Q_SIGNALS:
    void changed();
    // The destination opens for this player of `family`: for Kid Mode with `intent` (none for "kid")
    // just before the start; for an inline destination once the child's progress is read.
    void navigate(const FamilySummary &family, const QString &playerId, const std::optional<ChildLearningIntent> &intent);

private:
    QCoro::Task<> finish(FamilySummary family, QString playerId);
    void fail(const std::exception *failure, const QString &fallback = QString());

    Inputs m_inputs;
    const int m_revision;
    std::optional<FamilyRepository> m_client;
    std::optional<QJsonObject> m_source;
    QList<FamilySummary> m_families;
    std::optional<QString> m_error;
    std::optional<FamilyCardTarget> m_resume;
    std::optional<FamilyPlayer> m_player;
    bool m_busy = true;
    bool m_handedOver = false;
    bool m_closed = false;
};
