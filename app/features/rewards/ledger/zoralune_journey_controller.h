#pragma once

#include "features/rewards/ledger/source_achievements.h"
#include "features/rewards/ledger/zoralune_progress.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// The state and loading of one learner's journey panel: the device's cached journey first, then
// the two exchanges with the rewards service. Every wait is followed by a check of the view's
// generation and of the reward scope, so one account's journey never lands in another's keys.
class ZoraluneJourneyController : public QObject
{
    Q_OBJECT
public:
    // What the view does for a presentation.
    struct Presenter
    {
        // Whether the view's page is its navigator's top page.
        std::function<bool()> isTopPage;
        // Shows the reveal of `groups`; completes with the world id it was left with, or none.
        std::function<QCoro::Task<std::optional<QString>>(QList<QList<ZoraluneRule>>,
                                                          std::function<QCoro::Task<>(QList<ZoraluneRule>)>)>
            reveal;
        // Announces the achievements; completes with true only for the announcement's own button.
        std::function<QCoro::Task<bool>(QList<SourceAchievement>)> announceSource;
        // Forgets the open announcement and closes it after the current frame.
        std::function<void()> closeSourceAnnouncement;
        std::function<void(const QString &)> openWorld;
    };

    explicit ZoraluneJourneyController(QString learnerKey, int refreshToken = 0, QObject *parent = nullptr);
    void setPresenter(Presenter presenter) { m_presenter = std::move(presenter); }
    ~ZoraluneJourneyController() override;

    // The view was first shown: listens to the session and to the learner's progress, then loads.
    void start();
    // The view goes: late results are dropped and both listeners end.
    void close();
    // Started and not closed.
    bool isShown() const { return m_shown; }

    QString learnerKey() const { return m_learnerKey; }
    int refreshToken() const { return m_refreshToken; }
    // A new learner: the previous one's journey goes, then a load.
    void setLearnerKey(const QString &learnerKey);
    // A new token asks for a new load and a new presentation.
    void setRefreshToken(int refreshToken);

    const ZoraluneProgress &progress() const { return m_progress; }
    const QSet<QString> &seenHere() const { return m_seenHere; }
    const QSet<QString> &sourceSeenHere() const { return m_sourceSeenHere; }
    const std::optional<SourceAchievements> &source() const { return m_source; }
    const std::optional<QString> &sourceKey() const { return m_sourceKey; }
    bool sourceFromCache() const { return m_sourceFromCache; }
    const std::optional<QString> &seenKey() const { return m_seenKey; }
    bool isLoading() const { return m_loading; }
    bool isPresenting() const { return m_presenting; }
    bool presentedThisVisit() const { return m_presentedThisVisit; }
    bool hasPolicy() const { return m_hasPolicy; }
    bool refreshQueued() const { return m_refreshQueued; }
    int generation() const { return m_generation; }
    // Presentation attempts asked for so far (each runs after the current frame).
    int presentationRequests() const { return m_presentationRequests; }

    // Loads the journey (one load at a time; a request during a load runs once after it).
    void refresh();
    // Drops everything of the previous account.
    void scopeChanged();
    void queuePresentation();
    void closeSourceReveal();

Q_SIGNALS:
    // Any item of the state changed; the view redraws.
    void changed();
    void presentationQueued();

private:
    // The device stage, the rules exchange and the source exchange; false when the load ended
    // early. The caller finishes the load whatever happens.
    QCoro::Task<bool> load(int generation);
    QCoro::Task<> loadAndFinish(int generation);
    void attemptPresentation();
    void presentSource();
    QCoro::Task<> presentReveal(QList<QList<ZoraluneRule>> groups);
    QCoro::Task<> announceSource(QList<SourceAchievement> candidates);
    static QCoro::Task<> acknowledgeGroup(QPointer<ZoraluneJourneyController> self, int generation, QList<ZoraluneRule> group);
    bool stillCurrent(int generation) const { return m_shown && m_generation == generation; }
    void finishLoad();

    QString m_learnerKey;
    int m_refreshToken = 0;
    bool m_shown = false;
    bool m_closed = false;

    ZoraluneProgress m_progress;
    QSet<QString> m_seenHere;
    QSet<QString> m_sourceSeenHere;
    std::optional<SourceAchievements> m_source;
    std::optional<QString> m_sourceKey;
    bool m_sourceFromCache = true;
    std::optional<QString> m_seenKey;
    // A load was skipped while the session was settling: the next settled revision loads.
    bool m_awaitingSteady = false;
    bool m_loading = false;
    bool m_presenting = false;
    bool m_presentedThisVisit = false;
    bool m_hasPolicy = false;
    bool m_refreshQueued = false;
    int m_generation = 0;
    int m_presentationRequests = 0;
    Presenter m_presenter;
    QMetaObject::Connection m_scopeConnection;
    QMetaObject::Connection m_progressConnection;
};
