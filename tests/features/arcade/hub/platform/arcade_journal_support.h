#pragma once

// A signed-in or guest device with the arcade journal's preferences, for the journal's tests and
// the stores that share its owner.

#include "arcade_json_fixture.h"
#include "session_change.h"
#include "arcade_practice_rounds.h"
#include "await_task.h"
#include "reward_test_session.h"

#include "features/arcade/hub/platform/models/stored_arcade_state.h"
#include "features/arcade/hub/platform/services/arcade_platform_store.h"
#include "backend/auth/token_store.h"
#include "core/clock.h"
#include "platform/preferences.h"
#include "platform/preferences_value_files.h"
#include "platform/secure_storage.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <memory>

namespace arcade_journal {

inline const QString kPlayer = QStringLiteral("arcade_player:7");

class Device
{
public:
    Device() { Preferences::instance().clear(); }
    ~Device()
    {
        setPreferencesWritable(true);
        signOut();
        ArcadePlatformStore::setBeforeSessionWriteForTesting({});
        Clock::reset();
        preferences_value_files::setBetweenStepsForTesting({});
        Preferences::instance().clear();
    }

    void signIn() { m_manager = signInCentreTestSession(m_secure); }

    // Nobody signed in and no session change under way: only the guest journal opens.
    void signOut()
    {
        SessionScopeChanges::resetForTesting();
        SessionRuntime::resetForTesting();
        m_manager.reset();
        KestrovaSessionAuth::resetForTesting();
        awaitTask(m_secure.remove(TokenStore::kNodeTokenKey));
        awaitTask(m_secure.remove(TokenStore::kMainTokenKey));
    }

    static ArcadePlatformStore open(const QString &player = kPlayer)
    {
        return awaitTask(ArcadePlatformStore::forPlayer(player));
    }

    static QString stored(const QString &key)
    {
        Preferences::instance().reload();
        return Preferences::instance().getString(key).value_or(QString());
    }

    // Sets the keys of the JSON object `json` over the stored journal.
    static void patch(const ArcadePlatformStore &store, const QByteArray &json)
    {
        const QVariantMap document = arcade_json::merged(arcade_json::exactMap(stored(store.key()).toUtf8()), json);
        Preferences::instance().setString(store.key(), QString::fromUtf8(ExactJson::write(document)));
    }

    // A journal of `rounds` rounds of `player`, none of them paid today: long enough for a file of
    // its own beside the preferences.
    static QString largeJournal(const QString &player, int rounds = 150)
    {
        StoredArcadeState state;
        for (int n = 0; n < rounds; ++n) {
            const ArcadeGameSession round = practice_rounds::Round()
                                                .player(player)
                                                .id(QStringLiteral("seed-%1").arg(n))
                                                .at(practice_rounds::moment("2024-02-01T08:00:00Z") + std::chrono::minutes(n));
            state.sessions.append(round);
            state.sessionDigests.insert(round.sessionId(), QString(64, QLatin1Char('a')));
        }
        state.practiceXp = 1000;
        return QString::fromUtf8(state.write());
    }

    // Stores the text as builds before value files did: inside the preferences file.
    static void storeInline(const QString &key, const QString &text)
    {
        Preferences::instance().remove(key);
        Preferences::instance().flush();
        QSettings(Preferences::defaultFilePath(), QSettings::IniFormat).setValue(key, text);
        Preferences::instance().reload();
    }

    static bool preferencesFileHolds(const QString &text)
    {
        Preferences::instance().flush();
        QFile file(Preferences::defaultFilePath());
        return file.open(QIODevice::ReadOnly) && file.readAll().contains(text.toUtf8());
    }

    // The large values' files beside the preferences file, once the writes are in.
    static QStringList valueFiles()
    {
        Preferences::instance().flush();
        const QFileInfo ini(Preferences::defaultFilePath());
        return QDir(ini.absolutePath() + QLatin1Char('/') + ini.completeBaseName() + QStringLiteral(".values"))
            .entryList(QDir::Files);
    }

    // Unwritable, the preferences file is set aside and a folder stands in its place, so every
    // write fails, also for a superuser, who may write a file without write permission.
    static void setPreferencesWritable(bool writable)
    {
        const QString path = Preferences::defaultFilePath();
        const QString aside = path + QStringLiteral(".aside");
        if (!writable && !QFileInfo(path).isDir()) {
            QFile::remove(aside);
            QFile::rename(path, aside);
            QDir().mkpath(path);
        } else if (writable && QFileInfo(path).isDir()) {
            QDir(path).removeRecursively();
            QFile::rename(aside, path);
            Preferences::instance().reload();
        }
    }

private:
    SecureStorage m_secure;
    std::unique_ptr<SessionManager> m_manager;
};

// The message of the error `task` fails with (the mark of a session change); empty when it succeeds.
template<typename T>
QString failureOf(QCoro::Task<T> task)
{
    try {
        awaitTask(std::move(task));
        return QString();
    } catch (const SessionChangedError &) {
        return kSessionChangedOutcome;
    } catch (const AppException &error) {
        return error.message();
    }
}

} // namespace arcade_journal
