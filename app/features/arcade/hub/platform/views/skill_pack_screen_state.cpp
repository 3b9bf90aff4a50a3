/*
 * Derives what the screen shows from one journal snapshot and runs the pack's two actions through
 * a shared busy path. Progress, current run and next index are worked out from the snapshot on
 * each call, so replacing it in load() updates them together. play() and check() test their
 * conditions, then hand the action to runBusy(), which reloads the journal after a success.
 * changed() goes out when a load settles or busy flips.
 */
#include "features/arcade/hub/platform/views/skill_pack_screen_state.h"

#include "features/arcade/hub/platform/data/arcade_game_repository.h"
#include "features/arcade/hub/platform/services/skill_pack_progress_service.h"

#include <QPointer>
#include <QUuid>

#include <exception>

SkillPackScreenState::SkillPackScreenState(SkillPackDefinition pack, ArcadePlatformStore journal, PlayAction onPlay,
                                           CheckAction onCheck, QObject *parent)
    : QObject(parent), m_pack(std::move(pack)), m_journal(std::move(journal)), m_onPlay(std::move(onPlay)),
      m_onCheck(std::move(onCheck))
{
}

std::optional<SkillPackProgress> SkillPackScreenState::progress() const
{
    if (!m_snapshot)
        return std::nullopt;
    return SkillPackProgressService::progress(m_pack, m_snapshot->sessions());
}

std::optional<SkillPackRun> SkillPackScreenState::currentRun() const
{
    const std::optional<SkillPackProgress> shown = progress();
    if (!shown)
        return std::nullopt;
    const QString &language = m_snapshot->profile().language();
    std::optional<SkillPackRun> current;
    // The loop does not stop at a match, so a later resumable run replaces an earlier one.
    for (const SkillPackRun &run : shown->runs()) {
        if (run.resumable() && run.sessions().constFirst().language() == language)
            current = run;
    }
    return current;
}

int SkillPackScreenState::doneCount() const
{
    const std::optional<SkillPackRun> run = currentRun();
    return run ? int(run->sessions().size()) : 0;
}

ArcadeContentAccess SkillPackScreenState::access() const
{
    return ArcadeContentAccess(m_snapshot ? m_snapshot->profile().language() : QStringLiteral("en"));
}

bool SkillPackScreenState::canPlay() const
{
    const ArcadeContentAccess content = access();
    for (const QString &id : m_pack.games) {
        const std::optional<ArcadeGameDefinition> game = ArcadeGameRepository::byId(id);
        if (!game || content.game(*game) != ArcadeContentAvailability::available)
            return false;
    }
    // An empty pack passes the loop unchecked, so it is refused here.
    return !m_pack.games.isEmpty();
}

bool SkillPackScreenState::checkAvailable() const
{
    if (!m_pack.checkId)
        return false;
    const std::optional<ArcadeGameDefinition> check = ArcadeGameRepository::byId(*m_pack.checkId);
    return check && access().game(*check) == ArcadeContentAvailability::available;
}

QCoro::Task<> SkillPackScreenState::load()
{
    QPointer<SkillPackScreenState> self(this);
    // The coroutine owns this copy because the state may be destroyed while the read is suspended;
    // self tells afterwards whether members may still be used.
    const ArcadePlatformStore journal = m_journal;
    std::optional<ArcadePlatformSnapshot> loaded;
    try {
        loaded = co_await journal.load();
    } catch (...) {
        // Any failure, a changed account included, leaves only the load error on the screen.
    }
    if (!self || m_closed)
        co_return;
    if (loaded) {
        m_snapshot = std::move(loaded);
        m_loadFailed = false;
    } else {
        // The earlier snapshot stays, so progress() still answers after a failed reload.
        m_loadFailed = true;
    }
    emit changed();
}

QCoro::Task<> SkillPackScreenState::play()
{
    if (m_busy || !canPlay())
        co_return;
    // With two rounds done the index is 2, the third game; without a run it is 0 and a fresh key
    // opens the session.
    const int index = doneCount();
    if (index >= m_pack.games.size())
        co_return;
    const std::optional<SkillPackRun> run = currentRun();
    const QString key = run ? run->key() : QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString game = m_pack.games.at(index);
    PlayAction action = m_onPlay;
    co_await runBusy([action, game, key, index] { return action(game, key, index); });
}

QCoro::Task<> SkillPackScreenState::check()
{
    if (m_busy || !checkAvailable())
        co_return;
    CheckAction action = m_onCheck;
    const QString id = *m_pack.checkId;
    co_await runBusy([action, id] { return action(id); });
}

QCoro::Task<> SkillPackScreenState::runBusy(std::function<QCoro::Task<>()> action)
{
    QPointer<SkillPackScreenState> self(this);
    setBusy(true);
    std::exception_ptr failure;
    try {
        co_await action();
    } catch (...) {
        failure = std::current_exception();
    }
    // Reloading while still busy keeps a second play() from starting with the old index. The load
    // can suspend, so self is tested again below.
    if (self && !failure)
        co_await load();
    if (self)
        setBusy(false);
    // Rethrown last, so busy is already cleared when the caller sees the error.
    if (failure)
        std::rethrow_exception(failure);
}

void SkillPackScreenState::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit changed();
}
