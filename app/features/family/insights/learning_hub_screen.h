#pragma once

#include "features/family/client/family_repository.h"

#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class LearningProgressPanel;
class LearningStoryOverview;
class QCheckBox;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class ZoriShell;

// A learner's arcade learning at the family service, for one of four audiences: a parent turning
// packs and checks on (manage mode), the child's own packs, checks and result story (kid mode),
// centre staff reading shared guidance (centre mode), and a page that embeds the results body.
class LearningHubScreen : public QWidget
{
    Q_OBJECT
public:
    using ReplayRound = std::function<QCoro::Task<>(QJsonObject round)>;
    using OpenItem = std::function<QCoro::Task<>(QString kind, QString id)>;
    using PracticeGame = std::function<void(const QString &gameId)>;
    using PracticeRow = std::function<void(const QJsonObject &row)>;

    struct Options
    {
        FamilyRepository client;
        // Below the client's base path: "/learning", "/<family>/players/<player>/learning" or
        // "/students/<slug>/learning".
        QString learningPath;
        // "packs", "checks", "insights" or "leaderboard".
        QString view = QStringLiteral("packs");
        bool manageMode = false;
        bool centreMode = false;
        // The screen owns `client` and closes it when it goes.
        bool closeClientOnDispose = false;
        // Only the body, without the frame.
        bool embedded = false;
        bool kidMode = false;
        QString kidPlayerId;
        QString kidName;
        // Starts a game again from a result round; awaited before the reload.
        ReplayRound onReplayRound;
        // Opens an activated pack or check (kind, id); awaited before the reload.
        OpenItem onOpenItem;
        PracticeGame onPracticeGame;
        // Wins over onPracticeGame.
        PracticeRow onPracticeRow;
    };

    explicit LearningHubScreen(Options options, QWidget *parent = nullptr);
    ~LearningHubScreen() override;

    const Options &options() const { return m_options; }
    const FamilyRepository &repository() const { return m_options.client; }
    const QString &learnerPath() const { return m_options.learningPath; }
    const QString &view() const { return m_options.view; }
    bool centreMode() const { return m_options.centreMode; }
    QString title() const;
    QString cacheKey() const;

    // Another client object, path, view, kid id or kid mode ends the screen's account for good.
    void setInputs(Options options);

    // The five built-in packs, then the published checks, as {"id", "kind", "title"}.
    static QList<QJsonObject> builtInCatalogue();
    // The tile picture of a catalogue item.
    static QString tilePicture(const QString &itemId);

    const std::optional<QJsonObject> &document() const { return m_document; }
    const std::optional<QString> &errorText() const { return m_error; }
    bool loading() const { return m_loading; }
    bool busy() const { return m_busy; }
    bool accountChanged() const { return m_accountChanged; }
    bool accessLost() const { return m_accessLost; }

    QCoro::Task<> load();
    QCoro::Task<> command(QJsonObject body);
    QCoro::Task<> replayRound(QJsonObject round);
    QCoro::Task<> openItem(QString kind, QString id);

Q_SIGNALS:
    // The parent picked a game here to make a family mission of.
    void gameChosen(const QString &gameId);
    // The state shown changed (tests wait on it).
    void changed();

private:
    bool current() const;
    void invalidate();
    void setLoading(bool loading);
    void setBusy(bool busy);
    void scheduleRebuild();
    void rebuild();
    QWidget *catalogueRows(QWidget *parent);
    QWidget *leaderboardRows(QWidget *parent);
    void insightsRows(QVBoxLayout *column, QWidget *parent);

    Options m_options;
    int m_revision = 0;
    bool m_revisionFixed = false;
    std::optional<QJsonObject> m_document;
    std::optional<QString> m_error;
    bool m_inFlight = false;
    bool m_loading = true;
    bool m_busy = false;
    bool m_accountChanged = false;
    bool m_accessLost = false;
    bool m_rebuildQueued = false;

    ZoriShell *m_shell = nullptr;
    QToolButton *m_refresh = nullptr;
    QScrollArea *m_scroll = nullptr;
    QPointer<QWidget> m_page;
    // Kept across rebuilds so their chosen period and open pages stay.
    QPointer<LearningStoryOverview> m_story;
    QPointer<LearningProgressPanel> m_panel;
};
