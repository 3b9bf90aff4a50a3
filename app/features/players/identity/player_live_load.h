#pragma once

#include "backend/session/session_scope_changes.h"
#include "features/rewards/ledger/progress_changes.h"

#include <QMetaObject>
#include <QObject>
#include <QString>

#include <functional>

// The life of a learner's card piece that shows something loaded: it starts loading when first
// shown, reloads when the learner's progress or the session changes, and stops for good once
// closed. A load is current only while started and while no newer load or stop came after it.
class PlayerLiveLoad
{
public:
    struct Hooks
    {
        // The learner's key as stored (compared trimmed).
        std::function<QString()> key;
        // Loads again; calls beginLoad() for its generation.
        std::function<void()> load;
        // The session changed: drop what was loaded (a load follows).
        std::function<void()> dropLoaded;
        // Optional: runs when the piece starts, before its first load.
        std::function<void()> started;
    };

    PlayerLiveLoad(QObject *owner, Hooks hooks) : m_owner(owner), m_hooks(std::move(hooks)) {}
    ~PlayerLiveLoad() { stop(); }
    PlayerLiveLoad(const PlayerLiveLoad &) = delete;
    PlayerLiveLoad &operator=(const PlayerLiveLoad &) = delete;

    // From the owner's showEvent and closeEvent.
    void shown()
    {
        if (!m_started && !m_closed)
            start();
    }
    void closed()
    {
        m_closed = true;
        stop();
    }

    void stop()
    {
        m_started = false;
        ++m_generation;
        QObject::disconnect(m_progressConnection);
        QObject::disconnect(m_scopeConnection);
    }

    bool isStarted() const { return m_started; }
    // The generation of a load starting now.
    int beginLoad() { return ++m_generation; }
    bool isCurrent(int generation) const { return m_started && generation == m_generation; }

private:
    void start()
    {
        m_started = true;
        m_progressConnection = QObject::connect(&ProgressChanges::instance(), &ProgressChanges::changed, m_owner,
                                                [this](const QString &studentId) {
                                                    if (studentId == m_hooks.key().trimmed())
                                                        m_hooks.load();
                                                });
        m_scopeConnection = QObject::connect(&SessionScopeChanges::instance(), &SessionScopeChanges::revisionChanged,
                                             m_owner, [this] {
                                                 ++m_generation;
                                                 m_hooks.dropLoaded();
                                                 m_hooks.load();
                                             });
        if (m_hooks.started)
            m_hooks.started();
        m_hooks.load();
    }

    QObject *m_owner;
    Hooks m_hooks;
    int m_generation = 0;
    bool m_started = false;
    bool m_closed = false;
    QMetaObject::Connection m_progressConnection;
    QMetaObject::Connection m_scopeConnection;
};
