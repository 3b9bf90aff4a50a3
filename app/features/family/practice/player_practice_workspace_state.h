#pragma once

#include "features/family/client/family_repository.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// One game a parent picked for a child: practice only (stars 0) or a one-time Zori mission.
struct PracticePick
{
    QString game;
    int band = 1;
    int stars = 0;
    int minimumAccuracy = 0;
    QString language = QStringLiteral("en");
    // New for every version of the pick, so a retry of an unchanged pick is recognised by the service.
    QString requestId;
    bool confirmed = false;
    // The mission command as first sent, re-sent unchanged until the pick changes.
    std::optional<QJsonObject> command;
};

// What the page is opened with.
struct PracticeWorkspaceInputs
{
    FamilyRepository client;
    QString familyId;
    QString playerId;
    QString childName;
    bool ownsClient = false;
    bool missionMode = false;
    int initialTab = 0;
    std::optional<QString> initialGame;
    std::optional<QString> learnerSlug;
    std::optional<QString> cloudId;
};

// The parent's practice workspace for one child: the workspace document (with the older service's
// Zori home as a fallback), the picks, and sending them as a focus plan plus one Zori mission per
// paid pick. Session-scoped: after a revision change it only shows the account-changed error.
class PlayerPracticeWorkspaceState : public QObject
{
    Q_OBJECT
public:
    static const QString kConnectText;
    static const QString kAccountChanged;
    static const QList<int> kStarChoices;
    static const QList<int> kTargetChoices;

    explicit PlayerPracticeWorkspaceState(PracticeWorkspaceInputs inputs, QObject *parent = nullptr);
    ~PlayerPracticeWorkspaceState() override;

    // Asked before anything is sent; only an explicit true goes on. The screen fills it.
    std::function<QCoro::Task<bool>()> confirm;

    // The games that can be picked, in catalogue order.
    static QStringList pickableGames();
    static bool pickable(const QString &game);
    static QList<int> levels(const QString &game);
    // "diraziru" is the catalogue's "hangman" and back.
    static QString catalogueGame(const QString &game);
    static QString serviceGame(const QString &game);

    const QString &familyId() const { return m_inputs.familyId; }
    const QString &playerId() const { return m_inputs.playerId; }
    const QString &childName() const { return m_inputs.childName; }
    bool missionMode() const { return m_inputs.missionMode; }
    const std::optional<QString> &learnerSlug() const { return m_inputs.learnerSlug; }
    const std::optional<QString> &cloudId() const { return m_inputs.cloudId; }
    const QString &playerPath() const { return m_playerPath; }
    QString cacheKey() const;

    int revision() const { return m_revision; }
    const QList<PracticePick> &picks() const { return m_picks; }
    const PracticePick *pick(const QString &game) const;
    const std::optional<QJsonObject> &workspace() const { return m_workspace; }
    const std::optional<QString> &error() const { return m_error; }
    const std::optional<QString> &notice() const { return m_notice; }
    int tab() const { return m_tab; }
    bool loading() const { return m_loading; }
    bool sending() const { return m_sending; }
    bool insightsOpened() const { return m_insightsOpened; }
    bool sent() const { return m_sent; }
    bool seeded() const { return m_seeded; }
    bool olderService() const { return m_olderService; }
    bool practiceActivitiesKnown() const { return m_practiceActivitiesKnown; }
    bool accessLost() const { return m_accessLost; }
    bool edited() const { return m_edited; }
    const QSet<int> &visitedTabs() const { return m_visitedTabs; }

    bool current() const;
    // Current, not loading, not sending and no error.
    bool editable() const;
    bool canManage() const;
    // "af" when the player's language is Afrikaans, else "en".
    QString defaultLanguage() const;

    QCoro::Task<> load();
    QCoro::Task<> send();
    // Load, then send again when the load left no error and a paid pick is unconfirmed.
    QCoro::Task<> refreshAndRetry();

    void selectTab(int tab);
    void toggleGame(const QString &game);
    void setLevel(const QString &game, int band);
    void setLanguage(const QString &game, const QString &language);
    void setZori(const QString &game, bool on);
    void setStars(const QString &game, int stars);
    void setTarget(const QString &game, int percent);
    // Picks from the insights tab: a game at its first level, or a practice row at the step that
    // fits its difficulty.
    void pickFromInsights(const QString &game);
    void pickPracticeRow(const QString &game, int difficulty, const QString &language);

    QList<QJsonObject> zoriOptions(const PracticePick &pick) const;
    QString zoriAvailabilityText(const PracticePick &pick) const;

    // Stops listening and closes the client when the page owns it.
    void close();

Q_SIGNALS:
    void changed();

private:
    bool picksEditable() const;
    bool paidChangeAllowed() const;
    void apply(const QJsonObject &document);
    void putPick(PracticePick pick);
    PracticePick *findPick(const QString &game);
    // Every change to an existing pick: new request id, no command, unconfirmed, not sent.
    void touch(PracticePick &pick);
    void markEdited();
    QJsonObject missionCommand(const PracticePick &pick) const;
    QJsonObject focusPlan() const;
    void onRevisionChanged();

    PracticeWorkspaceInputs m_inputs;
    QString m_playerPath;
    int m_revision;
    bool m_closed = false;
    QList<PracticePick> m_picks;
    std::optional<QJsonObject> m_workspace;
    std::optional<QString> m_error;
    std::optional<QString> m_notice;
    int m_tab;
    bool m_loading = true;
    bool m_sending = false;
    bool m_insightsOpened;
    bool m_sent = false;
    bool m_seeded = false;
    bool m_olderService = false;
    bool m_practiceActivitiesKnown = true;
    bool m_accessLost = false;
    bool m_edited = false;
    QSet<int> m_visitedTabs;
    QMetaObject::Connection m_listener;
};
