#pragma once

#include "features/arcade/hub/platform/arcade_content_access.h"
#include "features/arcade/hub/platform/models/arcade_platform_snapshot.h"
#include "features/arcade/hub/platform/models/skill_pack_definition.h"
#include "features/arcade/hub/platform/models/skill_pack_progress.h"
#include "features/arcade/hub/platform/services/arcade_platform_store.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// One skill pack's progress for one player, and its two actions. The state plays nothing itself:
// the hub runs the pack's activity or check, and the state reads the journal again afterwards.
class SkillPackScreenState : public QObject
{
    Q_OBJECT
public:
    // Plays `gameId` as the activity at `index` of the pack session `packSessionId`.
    using PlayAction = std::function<QCoro::Task<>(QString gameId, QString packSessionId, int index)>;
    using CheckAction = std::function<QCoro::Task<>(QString checkId)>;

    SkillPackScreenState(SkillPackDefinition pack, ArcadePlatformStore journal, PlayAction onPlay,
                         CheckAction onCheck, QObject *parent = nullptr);

    const SkillPackDefinition &pack() const { return m_pack; }
    // None until the first load answers.
    const std::optional<ArcadePlatformSnapshot> &snapshot() const { return m_snapshot; }
    // The last load failed; the screen shows only the load error.
    bool loadFailed() const { return m_loadFailed; }
    bool busy() const { return m_busy; }

    std::optional<SkillPackProgress> progress() const;
    // The last resumable run whose first round is in the profile's current language.
    std::optional<SkillPackRun> currentRun() const;
    // The rounds of the current run; the position of the next activity.
    int doneCount() const;
    ArcadeContentAccess access() const;
    // Every game of the pack can be played in the profile's language.
    bool canPlay() const;
    // The pack has a check that can be taken in the profile's language.
    bool checkAvailable() const;

    // Reads the journal; a failure of any kind shows the load error.
    QCoro::Task<> load();
    // Starts or continues the current pack session with its next activity; nothing while busy or
    // when the pack cannot be played. A failed activity clears busy, keeps the snapshot and fails
    // the task with the activity's error.
    QCoro::Task<> play();
    // Takes the pack's check, on the same terms as play().
    QCoro::Task<> check();
    // After close() no load changes anything.
    void close() { m_closed = true; }

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> runBusy(std::function<QCoro::Task<>()> action);
    void setBusy(bool busy);

    SkillPackDefinition m_pack;
    ArcadePlatformStore m_journal;
    PlayAction m_onPlay;
    CheckAction m_onCheck;
    std::optional<ArcadePlatformSnapshot> m_snapshot;
    bool m_loadFailed = false;
    bool m_busy = false;
    bool m_closed = false;
};
