#pragma once

#include "features/arcade/hub/platform/services/developmental_selector.h"
#include "features/family/lesson_launch/child_learning_intent.h"
#include "features/family/client/family_records.h"
#include "features/family/client/family_repository.h"
#include "features/family/learning_plan/learning_assignments_panel.h"
#include "features/family/insights/learning_story_overview.h"

#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class FamilyPullRefresh;
class FamilyCopy;
class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class ZoriShell;

// A parent's page for one child's arcade learning, in three sections: "Progress" (what the child's
// recorded play shows), "Practice next" (suggestions from this computer's journal and the saved
// practice choices) and, for a centre learner, "From your centre" (the work the centre assigned).
// Games start only through the caller's play action, which opens Kid Mode for the child.
class ParentLearningPlan : public QWidget
{
    Q_OBJECT
public:
    using PlayAction = std::function<void(const ChildLearningIntent &)>;

    static constexpr int kShownSuggestions = 4;
    static constexpr int kSuggestionLimit = 100;

    // `onPlay` starts Kid Mode for the child with the intent; `onCentreWork` (a linked centre
    // learner only) opens the centre's work; `openResultsFirst` opens "Recent results" after the
    // first frame. The client stays the caller's.
    ParentLearningPlan(FamilySummary family, FamilyPlayer player, PlayAction onPlay, std::function<void()> onCentreWork,
                       FamilyRepository client, bool openResultsFirst, QWidget *parent = nullptr);
    ~ParentLearningPlan() override;

    static const QString kNoCentreWork;

    const FamilySummary &family() const { return m_family; }
    const FamilyPlayer &player() const { return m_player; }
    // The child's learning pages under the family service; each id is one path segment.
    QString learnerPath() const;
    // The same page for another child, family or client starts again; the same ones change nothing.
    void setInputs(FamilySummary family, FamilyPlayer player, FamilyRepository client);

    // Reads the child's progress and results at once, then the suggestions; one at a time.
    QCoro::Task<> refresh();
    // What to suggest from the child's journal on this computer. Throws when the child has no
    // arcade identity here or its progress cannot be read.
    static QCoro::Task<QList<ArcadeRecommendation>> loadSuggestions(FamilyPlayer player);
    // "af" for a child whose language is "af" or "afrikaans", else "en".
    static QString languageOf(const FamilyPlayer &player);
    QString language() const;

    void play(const ChildLearningIntent &intent) const;
    // Pushes "Recent results": the child's synced activity and this computer's insights.
    void openResults();
    // Pushes the learning hub on "packs" or "checks" to turn them on.
    void openPacks(const QString &view);
    void showSection(int index);

    bool current() const;
    bool loading() const { return m_loading; }
    int section() const { return m_section; }
    bool centreOpened() const { return m_centreOpened; }
    bool resultsFailed() const { return m_resultsFailed; }
    int resultsGeneration() const { return m_resultsGeneration; }
    const std::optional<FamilyPlayer> &loadedPlayer() const { return m_loadedPlayer; }
    const std::optional<QJsonObject> &results() const { return m_results; }
    const QList<ArcadeRecommendation> &suggestions() const { return m_suggestions; }
    const std::optional<QString> &planError() const { return m_planError; }
    const std::optional<QString> &suggestionsNote() const { return m_suggestionsNote; }
    LearningStoryOverview *storyOverview() const { return m_story; }
    LearningAssignmentsPanel *assignmentsPanel() const { return m_assignments; }

    static ChildLearningIntent gameIntent(const QString &gameId, int step, const QString &language);
    // A game intent from a results or assignment row's "gameId", "difficulty" and "language"; none
    // when the row names no game.
    static std::optional<ChildLearningIntent> rowIntent(const QJsonObject &row);

Q_SIGNALS:
    // The state shown changed (tests wait on it).
    void changed();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void sessionChanged();
    void scheduleRebuild();
    void rebuild();
    void rebuildProgress();
    void rebuildPractice();
    void rebuildCentre();
    QWidget *centreRows(const FamilyCopy &copy, QWidget *body);
    void playRow(const QJsonObject &row) const;
    int stepFor(const QString &gameId) const;
    QWidget *action(const QString &title, const QString &subtitle, const QString &icon, std::function<void()> onTap,
                    const QString &name, QWidget *parent);

    FamilySummary m_family;
    FamilyPlayer m_player;
    PlayAction m_onPlay;
    std::function<void()> m_onCentreWork;
    FamilyRepository m_api;
    bool m_resultsFirstPending;
    int m_revision = 0;
    bool m_accountChanged = false;

    std::optional<FamilyPlayer> m_loadedPlayer;
    QList<ArcadeRecommendation> m_suggestions;
    std::optional<QJsonObject> m_results;
    std::optional<QString> m_planError;
    std::optional<QString> m_suggestionsNote;
    bool m_resultsFailed = false;
    int m_generation = 0;
    bool m_loading = false;
    int m_resultsGeneration = 0;
    int m_section = 0;
    bool m_centreOpened = false;
    bool m_rebuildQueued = false;
    bool m_scrollToTop = false;

    ZoriShell *m_shell = nullptr;
    QToolButton *m_refresh = nullptr;
    FamilyPullRefresh *m_scroll = nullptr;
    QWidget *m_page = nullptr;
    QLabel *m_bannerName = nullptr;
    QLabel *m_bannerTitle = nullptr;
    QWidget *m_showcase = nullptr;
    QProgressBar *m_busy = nullptr;
    QWidget *m_errorBox = nullptr;
    QLabel *m_errorText = nullptr;
    QPushButton *m_retry = nullptr;
    QWidget *m_walletRow = nullptr;
    QLabel *m_xpChip = nullptr;
    QPushButton *m_revezChip = nullptr;
    QList<QPushButton *> m_sectionChips;
    QList<QWidget *> m_sectionBodies;
    QVBoxLayout *m_progressColumn = nullptr;
    QWidget *m_progressActions = nullptr;
    QWidget *m_resultsFailedPanel = nullptr;
    QVBoxLayout *m_practiceColumn = nullptr;
    QPointer<QWidget> m_practiceRows;
    QVBoxLayout *m_centreColumn = nullptr;
    QPointer<QWidget> m_centreRows;
    // What each body's rows were made from: they are made again only when it changes.
    QString m_progressBuiltFor;
    QString m_practiceBuiltFor;
    QString m_centreBuiltFor;
    QPointer<LearningStoryOverview> m_story;
    QString m_storyKey;
    QPointer<LearningAssignmentsPanel> m_assignments;
    int m_assignmentsGeneration = -1;
    QPointer<QWidget> m_accountText;
};
