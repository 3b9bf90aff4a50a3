#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

class QStackedLayout;

// The page before a child's rewarded arcade: it makes sure the child's reward account is known on
// the device for the signed-in scope and refreshed, then shows the arcade. While it prepares it
// shows the waiting view when one is given; a failure offers "Try again"; a session change ends
// it for good.
class ChildArcadePreparation : public QWidget
{
    Q_OBJECT
public:
    static const QString kSessionChanged;
    static const QString kFailed;
    static const QString kGettingReady;
    static const QString kOwnerRequired;
    static const QString kOwnerChanged;
    static constexpr std::chrono::milliseconds kRefreshLimit{15000};

    using Build = std::function<QWidget *()>;

    ChildArcadePreparation(QString learnerId, int revision, Build arcade, Build waiting, std::function<void()> back,
                           QWidget *parent = nullptr);
    ~ChildArcadePreparation() override;

    QCoro::Task<> prepare();
    void dispose();

    bool ready() const { return m_ready; }
    bool busy() const { return m_busy; }
    bool closed() const { return m_closed; }
    int attempt() const { return m_attempt; }
    const std::optional<QString> &error() const { return m_error; }
    bool current() const;
    // The arcade once prepared; null before.
    QWidget *arcade() const { return m_arcade; }

    // Tests: the wait for a refresh when no usable account is cached.
    static void setRefreshLimitForTesting(std::optional<std::chrono::milliseconds> limit);

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Ends quietly when the page or the attempt went stale; throws on a failure.
    QCoro::Task<> steps(int attempt);
    void sessionChanged();
    void goBack();
    void render();
    QWidget *statusPage();

    QString m_learnerId;
    int m_revision;
    Build m_buildArcade;
    Build m_buildWaiting;
    std::function<void()> m_back;
    bool m_ready = false;
    bool m_busy = true;
    bool m_closed = false;
    bool m_inFlight = false;
    bool m_started = false;
    int m_attempt = 0;
    std::optional<QString> m_error;
    QMetaObject::Connection m_revisionConnection;
    QStackedLayout *m_stack = nullptr;
    QPointer<QWidget> m_arcade;
    QPointer<QWidget> m_waiting;
    QPointer<QWidget> m_shown;
};
