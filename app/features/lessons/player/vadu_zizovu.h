#pragma once

#include "features/help/support/coachmark_runner.h"

#include <QHash>
#include <QJsonObject>
#include <QMetaObject>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class ArcadeAudioService;
class LessonOverviewView;
class PlayProgressController;
class VaduZizovuController;
class QLabel;

// The lesson player of one learner.
class VaduZizovu : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString learner READ learner CONSTANT)
    Q_PROPERTY(QVariant sessionId READ sessionIdValue CONSTANT)
    Q_PROPERTY(QVariant franchiseId READ franchiseIdValue CONSTANT)
    Q_PROPERTY(bool atHome READ atHome CONSTANT)
    Q_PROPERTY(QVariant assignmentDay READ assignmentDayValue CONSTANT)
    Q_PROPERTY(QVariant assignmentSlot READ assignmentSlotValue CONSTANT)
    Q_PROPERTY(QVariant storyLabel READ storyLabelValue CONSTANT)
    Q_PROPERTY(QVariant lessonOverrides READ lessonOverridesValue CONSTANT)
public:
    VaduZizovu(QString learner, std::optional<QString> sessionId, std::optional<QString> franchiseId, bool atHome,
               std::optional<QString> assignmentDay, std::optional<QString> assignmentSlot,
               std::optional<QString> storyLabel, std::optional<QJsonObject> lessonOverrides,
               std::optional<QString> assignmentId = std::nullopt, bool returnLessonResult = false,
               QWidget *parent = nullptr);
    ~VaduZizovu() override;

    VaduZizovuController &controller() { return *m_controller; }
    // Tests: where players made from now on get their audio service (empty: the real one).
    static void setAudioFactoryForTesting(std::function<std::shared_ptr<ArcadeAudioService>()> factory);
    const std::optional<QString> &assignmentId() const { return m_assignmentId; }
    bool returnLessonResult() const { return m_returnLessonResult; }

    const QString &learner() const { return m_learner; }
    const std::optional<QString> &sessionId() const { return m_sessionId; }
    const std::optional<QString> &franchiseId() const { return m_franchiseId; }
    bool atHome() const { return m_atHome; }
    const std::optional<QString> &assignmentDay() const { return m_assignmentDay; }
    const std::optional<QString> &assignmentSlot() const { return m_assignmentSlot; }
    const std::optional<QString> &storyLabel() const { return m_storyLabel; }
    const std::optional<QJsonObject> &lessonOverrides() const { return m_lessonOverrides; }

    // The overview between sections; null while loading or when the lesson has no story.
    LessonOverviewView *overview() const { return m_overview; }
    // The page saying the learner is not set up on this device; null until it is needed.
    QWidget *missingStoryView() const { return m_missingStoryView; }
    // The guide target of `name`, labelled "lesson-guide-<name>", made on first use and kept for
    // the player's life.
    CoachmarkTarget guideKey(const QString &name);
    // The help popup of the lesson with its guided tours.
    QCoro::Task<> showLessonHelp();
    // The back move: nothing while the lesson is being submitted; otherwise the progress is saved
    // and the player closes with false.
    QCoro::Task<> leave();

public Q_SLOTS:
    // Where application lifecycle changes arrive (connected on first show under a GUI application).
    void didChangeAppLifecycleState(Qt::ApplicationState state);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void render();
    void showOverview();
    void showMissingStory();
    void watchProgress();
    bool isOpen() const;

    QVariant sessionIdValue() const { return m_sessionId ? QVariant::fromValue(*m_sessionId) : QVariant(); }
    QVariant franchiseIdValue() const { return m_franchiseId ? QVariant::fromValue(*m_franchiseId) : QVariant(); }
    QVariant assignmentDayValue() const { return m_assignmentDay ? QVariant::fromValue(*m_assignmentDay) : QVariant(); }
    QVariant assignmentSlotValue() const
    {
        return m_assignmentSlot ? QVariant::fromValue(*m_assignmentSlot) : QVariant();
    }
    QVariant storyLabelValue() const { return m_storyLabel ? QVariant::fromValue(*m_storyLabel) : QVariant(); }
    QVariant lessonOverridesValue() const
    {
        return m_lessonOverrides ? QVariant::fromValue(*m_lessonOverrides) : QVariant();
    }
    QString m_learner;
    std::optional<QString> m_sessionId;
    std::optional<QString> m_franchiseId;
    bool m_atHome;
    std::optional<QString> m_assignmentDay;
    std::optional<QString> m_assignmentSlot;
    std::optional<QString> m_storyLabel;
    std::optional<QJsonObject> m_lessonOverrides;
    std::optional<QString> m_assignmentId;
    bool m_returnLessonResult;
    std::unique_ptr<VaduZizovuController> m_controller;
    QMetaObject::Connection m_lifecycleConnection;
    bool m_shown = false;
    QWidget *m_loadingView = nullptr;
    LessonOverviewView *m_overview = nullptr;
    QWidget *m_missingStoryView = nullptr;
    QHash<QString, CoachmarkTarget> m_guideTargets;
    QPointer<PlayProgressController> m_watchedProgress;
    QMetaObject::Connection m_progressConnection;
};
