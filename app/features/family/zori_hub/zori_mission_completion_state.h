#pragma once

#include "core/timer_factory.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

class ZoriController;

// What the after-game panel of a Reduz practice mission knows and does, without widgets: it checks
// by itself (once after the first frame, again 250 ms after the last change of its learner's
// progress) whether the family service confirmed the mission, and accepts only an approved item of
// this very mission and occurrence with a positive whole number of Reduz. The service decides the
// award; the panel only reads the answer. GUI thread only; `changed` asks for a redraw.
class ZoriMissionCompletionState : public QObject
{
    Q_OBJECT
public:
    // Runs before a manual check, for example to send the learner's saved results.
    using Retry = std::function<QCoro::Task<>()>;

    static constexpr std::chrono::milliseconds kSettle{250};
    static constexpr std::chrono::milliseconds kRetryLimit{15000};

    ZoriMissionCompletionState(ZoriController *controller, QVariantMap mission, QString learnerId, QString language,
                               Retry retry, std::function<void()> onAward, TimerFactory &timers = TimerFactory::system(),
                               QObject *parent = nullptr);
    ~ZoriMissionCompletionState() override;

    // Listens to the controller and to progress changes and queues the first check.
    void start();
    // Stops listening and every timer; the panel then shows and accepts nothing.
    void dispose();

    bool afrikaans() const { return m_language == QLatin1String("af"); }
    bool checking() const { return m_checking; }
    bool attempted() const { return m_attempted; }
    std::optional<int> accepted() const { return m_accepted; }
    bool animate() const { return m_animate; }
    // Whether the "Check Reduz" button may run: the controller neither reads nor sends.
    bool canCheck() const;

    bool _current() const;
    bool _eligible() const;
    bool _matches(const QVariantMap &item) const;
    bool _accept(const QVariant &item, bool animate);
    void _queueCheck();
    QCoro::Task<> _check(bool retry);
    void _changed();

Q_SIGNALS:
    void changed();

private:
    // A "mission_verify" command of this mission and occurrence (absent = 0).
    bool verifiesThisMission(const QVariantMap &command) const;
    void progressChanged(const QString &learnerId);
    void settled();

    QPointer<ZoriController> m_controller;
    const QVariantMap m_mission;
    const QString m_learnerId;
    const QString m_language;
    Retry m_retry;
    std::function<void()> m_onAward;
    TimerFactory &m_timers;
    QString m_player;
    int m_sessionRevision = 0;
    bool m_disposed = false;
    bool m_attempted = false;
    bool m_checking = false;
    bool m_queued = false;
    bool m_recheck = false;
    std::optional<int> m_accepted;
    bool m_animate = false;
    TimerHandle m_settle;
    TimerHandle m_frame;
};
