#pragma once

#include "features/lessons/player/lesson_overview_details.h"
#include "features/help/support/coachmark_runner.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class LessonEarningsCounter;
class LessonJourneyHeader;
class LessonRevezGuide;
class LessonRewardCoordinator;
class LessonStepCard;
class PlayerAvatar;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

// What the overview's controls do; the lesson player fills them in.
struct LessonOverviewHooks
{
    std::function<void()> back;
    std::function<void()> help;
    std::function<void()> toggleMusic;
    std::function<void()> toggleEffects;
    std::function<void()> finish;
    std::function<void()> arcade;
    std::function<void(LessonSection)> start;
    // The guide target of a name, made on first use; unset: no targets.
    std::function<CoachmarkTarget(const QString &name)> guideKey;
    // Not owned; the earnings counter reads the lesson's totals from it.
    LessonRewardCoordinator *rewards = nullptr;
};

// The state of the lesson's sound switches.
struct LessonOverviewAudio
{
    bool loaded = false;
    bool music = false;
    bool effects = false;
};

// The section cards in one column, or in two of (width − 16) / 2 from a width of 740, 16 apart.
class LessonStepGrid : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kTwoColumnWidth = 740;
    static constexpr int kGap = 16;

    explicit LessonStepGrid(QWidget *parent = nullptr);

    static int columnsFor(int width) { return width >= kTwoColumnWidth ? 2 : 1; }
    void setCards(const QList<QWidget *> &cards);
};

// The lesson overview between sections: title bar with help and sound switches, the journey
// header, the Revez guide, "Lesson details", one card per chosen section and the bottom bar with
// the earnings counter, the finish button and the arcade button. Rebuilt from a model; the
// scroll position, the avatar and the earnings counter survive a rebuild.
class LessonOverviewView : public QWidget
{
    Q_OBJECT

public:
    explicit LessonOverviewView(LessonOverviewHooks hooks, QWidget *parent = nullptr);

    void setModel(const LessonOverviewModel &model);
    void setAudio(const LessonOverviewAudio &audio);
    const LessonOverviewModel &model() const { return m_model; }

    // The bottom sheet of a card's details, and the Lesson Setup sheet.
    void showStepDetails(LessonSection section);
    void showLessonDetails();
    // The Lesson Setup card of the "Lesson details" sheet.
    // Worded in Afrikaans when `afrikaans`.
    static QWidget *buildSetupCard(const QList<LessonSetupPill> &pills, bool afrikaans = false);

    QScrollArea *scrollArea() const { return m_scroll; }
    LessonStepGrid *stepGrid() const { return m_grid; }
    QList<LessonStepCard *> cards() const { return m_cards; }
    LessonStepCard *card(LessonSection section) const;
    LessonJourneyHeader *header() const { return m_header; }
    PlayerAvatar *avatar() const { return m_avatar; }
    LessonRevezGuide *revezGuide() const { return m_guide; }
    LessonEarningsCounter *earnings() const { return m_earnings; }
    QToolButton *backButton() const { return m_back; }
    QToolButton *helpButton() const { return m_help; }
    QToolButton *musicButton() const { return m_music; }
    QToolButton *effectsButton() const { return m_effects; }
    QPushButton *detailsButton() const { return m_details; }
    QPushButton *finishButton() const { return m_finish; }
    QPushButton *arcadeButton() const { return m_arcade; }

private:
    void attach(const QString &name, QWidget *widget);
    void rebuildHeader();
    void rebuildCards();
    void updateBottomBar();

    LessonOverviewHooks m_hooks;
    LessonOverviewModel m_model;
    bool m_hasModel = false;
    LessonOverviewAudio m_audio;

    QToolButton *m_back = nullptr;
    QToolButton *m_help = nullptr;
    QToolButton *m_music = nullptr;
    QToolButton *m_effects = nullptr;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_content = nullptr;
    LessonJourneyHeader *m_header = nullptr;
    PlayerAvatar *m_avatar = nullptr;
    LessonRevezGuide *m_guide = nullptr;
    QPushButton *m_details = nullptr;
    LessonStepGrid *m_grid = nullptr;
    QList<LessonStepCard *> m_cards;
    LessonEarningsCounter *m_earnings = nullptr;
    QPushButton *m_finish = nullptr;
    QPushButton *m_arcade = nullptr;
};
