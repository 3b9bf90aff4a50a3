#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class Navigator;

// Decides whether one view watches its arcade player and runs that one watch: a watch starts
// after the current frame and is refreshed once; every stop makes a planned start stale, and a
// stale start releases what it got at once, so no watch is ever left behind.
class ArcadePlayerWatchController : public QObject
{
    Q_OBJECT
public:
    explicit ArcadePlayerWatchController(QObject *parent = nullptr);
    ~ArcadePlayerWatchController() override;

    // Inputs of update(); setting one decides nothing by itself.
    void setPlayerKey(const QString &playerKey) { m_playerKey = playerKey; }
    QString playerKey() const { return m_playerKey; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool isEnabled() const { return m_enabled; }
    // Whether the view's page is its navigator's top page (true without a navigator).
    void setOnTopPage(bool onTop) { m_onTopPage = onTop; }
    void setViewVisible(bool visible) { m_viewVisible = visible; }

    // Whether every condition for a watch holds now.
    bool mayWatch() const;
    // Starts, stops or keeps the watch from the current inputs and session revision.
    void update();
    void stop();

    // "<session revision>:<player key>" of the planned or running watch; empty when none.
    QString activeKey() const { return m_activeKey; }
    int generation() const { return m_generation; }
    bool holdsWatch() const { return bool(m_stop); }

public Q_SLOTS:
    // Any state but Qt::ApplicationActive stops the watch; Active may start it again.
    void didChangeAppLifecycleState(Qt::ApplicationState state);
    // A new session revision always ends the running watch first.
    void sessionRevisionChanged();

private:
    void planStart(int generation, const QString &playerKey);
    QCoro::Task<> start(int generation, QString playerKey);

    QString m_playerKey;
    bool m_enabled = false;
    bool m_onTopPage = true;
    bool m_viewVisible = false;
    std::optional<Qt::ApplicationState> m_lifecycle;
    std::function<void()> m_stop;
    QString m_activeKey;
    int m_generation = 0;
};

// An invisible wrapper around `child` that keeps the player watched while the child is really in
// front of the user: shown, on the top page of its navigator, the app active and the session
// steady. It adds nothing to the screen.
class ArcadePlayerWatch : public QWidget
{
    Q_OBJECT
public:
    ArcadePlayerWatch(QString playerKey, QWidget *child, bool enabled, QWidget *parent = nullptr);
    ~ArcadePlayerWatch() override;

    QWidget *child() const { return m_child; }
    QString playerKey() const { return m_controller->playerKey(); }
    // A different key or flag stops the running watch before deciding anew.
    void setPlayerKey(const QString &playerKey);
    void setEnabled(bool enabled);
    ArcadePlayerWatchController &controller() const { return *m_controller; }

public Q_SLOTS:
    void didChangeAppLifecycleState(Qt::ApplicationState state);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void refresh();

    QPointer<QWidget> m_child;
    ArcadePlayerWatchController *m_controller;
    // Held as a plain object: the watch is hidden while its navigator is being destroyed, and a
    // typed pointer to a half-destroyed navigator must not be formed.
    QPointer<QObject> m_navigator;
    QMetaObject::Connection m_stackConnection;
};
