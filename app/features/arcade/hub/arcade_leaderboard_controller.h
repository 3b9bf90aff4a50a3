#pragma once

#include "features/arcade/hub/platform/presentation/arcade_copy.h"

#include "features/players/revez/revez_wallet.h"
#include "features/rewards/ledger/rewards/arcade_cloud_service.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <optional>

// Whose board the leaderboard screen shows. Centre mode is for centre staff (no learner of its own).
struct ArcadeLeaderboardSettings
{
    bool centreMode = false;
    QString learnerKey;
    // None: the single instance.
    QPointer<ArcadeCloudService> service;

    bool operator==(const ArcadeLeaderboardSettings &other) const
    {
        return centreMode == other.centreMode && learnerKey == other.learnerKey && service == other.service;
    }
};

// One learner's row of a board, as the screen shows it.
struct ArcadeLeaderboardRow
{
    enum class Emphasis { plain, own, gold };

    QString name;
    QString firstLine;
    // Empty outside the branch view.
    QString branchLine;
    QString nextLine;
    QString xpLine;
    Emphasis emphasis = Emphasis::plain;
    bool trophy = false;
    std::optional<QString> avatar;
    QString avatarId;
    QString frameId;

    // Owns the row's avatar and frame at price 0 and wears them.
    RevezWallet wallet() const;
};

// The leaderboard screen's state and texts, without widgets: the scope, the current load and its
// result, the refresh timer and the foreground flag.
class ArcadeLeaderboardScreenController : public QObject
{
    Q_OBJECT
public:
    // What the last finished load of the current board gave.
    struct Result
    {
        std::optional<QVariantMap> answer;
        QString failure;
    };

    static const QStringList kScopes;
    // The board's texts are English unless `copy` says otherwise.
    static QString scopeLabel(const QString &scope, const ArcadeCopy &copy = ArcadeCopy());

    explicit ArcadeLeaderboardScreenController(ArcadeLeaderboardSettings settings,
                                               std::chrono::milliseconds period = std::chrono::seconds(30),
                                               QObject *parent = nullptr);
    ~ArcadeLeaderboardScreenController() override;

    ArcadeLeaderboardSettings settings() const { return m_settings; }
    // Another learner, mode or service starts again on "centre" from nothing.
    void setSettings(const ArcadeLeaderboardSettings &settings);
    QString scope() const { return m_scope; }
    // Another scope starts from nothing; the same one reloads keeping what is shown.
    void setScope(const QString &scope);

    // The screen appeared: follow the application's state, load and start the timer.
    void start();
    // The screen closed: stop the timer and stop following the application's state.
    void stop();
    bool isShown() const { return m_shown; }
    bool timerActive() const { return m_timer.isActive(); }

    // Refresh, "Try again", the chips and pulling: a load at once, even while one runs.
    void reload();

    bool isLoading() const { return m_loading; }
    bool isForeground() const { return m_foreground; }
    int loadCounter() const { return m_counter; }
    const std::optional<Result> &result() const { return m_result; }
    // A load of the same board runs while the last result stays on screen.
    bool reloadingSameScope() const { return m_result.has_value() && m_waiting; }

    bool isLesson() const;
    bool branchView() const;
    bool namesView() const;
    QString title(const ArcadeCopy &copy = ArcadeCopy()) const;
    QString heroTitle(const ArcadeCopy &copy = ArcadeCopy()) const;
    QString eyebrow(const ArcadeCopy &copy = ArcadeCopy()) const;
    QString explanation(const ArcadeCopy &copy = ArcadeCopy()) const;
    bool hasEntries() const;
    QString heading(const ArcadeCopy &copy = ArcadeCopy()) const;
    // Empty while the board has entries.
    QString emptySentence(const ArcadeCopy &copy = ArcadeCopy()) const;
    QString footer(const ArcadeCopy &copy = ArcadeCopy()) const;
    QString failureText() const { return m_result ? m_result->failure : QString(); }
    QList<ArcadeLeaderboardRow> rows(const ArcadeCopy &copy = ArcadeCopy()) const;
    // Learner mode with a "me" entry only.
    std::optional<ArcadeLeaderboardRow> ownRow(const ArcadeCopy &copy = ArcadeCopy()) const;

    static QString failureTextOf(std::exception_ptr failure);
    // A failure the board wrote itself in `copy`'s language; the service's own messages as they came.
    static QString failureIn(const QString &failure, const ArcadeCopy &copy);

public Q_SLOTS:
    void didChangeAppLifecycleState(Qt::ApplicationState state);

Q_SIGNALS:
    void changed();
    // Every load ends with this, also one whose result is no longer wanted.
    void loadEnded(int loadNumber);

private:
    void load();
    QCoro::Task<> runLoad(int number, ArcadeLeaderboardSettings settings, QString scope);
    void tick();
    ArcadeLeaderboardRow rowOf(const QVariantMap &entry, bool own, const ArcadeCopy &copy) const;
    QString tenantTitle(const ArcadeCopy &copy) const;
    QString label() const;

    ArcadeLeaderboardSettings m_settings;
    QString m_scope = QStringLiteral("centre");
    std::optional<Result> m_result;
    bool m_waiting = false;
    bool m_foreground = true;
    bool m_loading = false;
    bool m_shown = false;
    int m_counter = 0;
    QTimer m_timer;
    QMetaObject::Connection m_lifecycle;
};
