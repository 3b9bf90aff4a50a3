#pragma once

#include "features/arcade/hub/platform/data/arcade_game_definition.h"
#include "features/arcade/hub/platform/launch/arcade_launch_progress.h"
#include "features/arcade/hub/platform/launch/arcade_practice_grades.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// The levels screen of one launch game: the ladder of 5 levels × 3 stages on the player's current
// grade or tier, loaded from the journal, refreshed once from the server when it first shows, and
// reloaded after every stage game the page starts.
class ArcadeLaunchLevels : public QWidget
{
    Q_OBJECT

public:
    using StageAction = std::function<QCoro::Task<>(ArcadeStage)>;
    using Refresh = std::function<QCoro::Task<>()>;
    using LanguageChange = std::function<QCoro::Task<>(QString)>;

    static inline const QString kLoadFailedEn = QStringLiteral("Could not load progress. Please try again.");
    static inline const QString kLoadFailedAf = QStringLiteral("Vordering kon nie laai nie. Probeer weer.");
    static inline const QString kGradeFailedEn = QStringLiteral("Could not switch practice grade. Please try again.");
    static inline const QString kGradeFailedAf = QStringLiteral("Die oefengraad kon nie verander nie. Probeer weer.");
    static inline const QString kLanguageFailedEn = QStringLiteral("Could not save your language. Try again.");
    static inline const QString kLanguageFailedAf = QStringLiteral("Jou taal kon nie gestoor word nie. Probeer weer.");

    // `onRefresh` may be empty (practice-only hubs).
    ArcadeLaunchLevels(ArcadeGameDefinition game, StageAction onStage, QString language, Refresh onRefresh,
                       LanguageChange onLanguageChanged, ArcadePracticeGrades grades, QWidget *parent = nullptr);
    ~ArcadeLaunchLevels() override;

    const ArcadeGameDefinition &game() const { return m_game; }
    const QString &language() const { return m_language; }
    const std::optional<ArcadeLaunchProgress> &progress() const { return m_progress; }
    std::optional<int> track() const { return m_track; }
    int tier() const { return m_tier; }
    std::optional<int> offer() const { return m_offer; }
    const QList<int> &choices() const { return m_choices; }
    const std::optional<QString> &error() const { return m_error; }
    bool busy() const { return m_busy; }

    QString tr(const QString &english, const QString &afrikaans) const { return af() ? afrikaans : english; }
    bool af() const { return m_language == QLatin1String("af"); }

    // Loads the ladder of the current language's track; applied only while the screen is shown.
    QCoro::Task<> load();
    // The page's three actions, each ignored while another runs. A failing play clears busy,
    // reloads nothing and fails the task (the tap hands it to the error zone).
    QCoro::Task<> play(ArcadeStage stage);
    QCoro::Task<> chooseGrade(int grade);
    QCoro::Task<> changeLanguage(QString code);

    // The level rows' states.
    bool isCurrentLevel(int level) const;
    bool isLevelCleared(int level) const;
    // The stage the ladder proposes next, when it is not yet passed.
    bool isNextStage(const ArcadeStage &stage) const;
    // "Stage 1, 2 stars, playable" (Afrikaans "Fase …, … sterre, speelbaar / gesluit").
    QString stageAccessibleName(const ArcadeStage &stage) const;

Q_SIGNALS:
    // A load finished and its result (progress or error) was applied.
    void loaded();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QCoro::Task<> initialLoad();
    bool live() const { return !m_closed; }
    void rebuild();
    // The ladder page (arcade_launch_ladder_page.cpp).
    QWidget *buildLadderPage();
    QWidget *buildTopBar();
    QWidget *buildHero();
    QWidget *buildGradeCard();
    QWidget *buildSummary();
    QWidget *buildRules();
    QWidget *buildLevelRow(int level);
    void closeScreen();

    ArcadeGameDefinition m_game;
    StageAction m_onStage;
    QString m_language;
    Refresh m_onRefresh;
    LanguageChange m_onLanguageChanged;
    ArcadePracticeGrades m_grades;

    std::optional<ArcadeLaunchProgress> m_progress;
    std::optional<int> m_track;
    int m_tier = 1;
    std::optional<int> m_offer;
    QList<int> m_choices;
    std::optional<QString> m_error;
    bool m_busy = false;

    bool m_started = false;
    bool m_closed = false;
    quint64 m_generation = 0;
    QPointer<QWidget> m_page;
    bool m_rulesOpen = false;
};
