#pragma once

#include "features/gamification/rewards/section_reward_feedback.h"

#include <QDialog>
#include <QIcon>
#include <QList>
#include <QString>

#include <optional>

class LessonResultAction;
class LessonResultPanel;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QToolButton;

// One question of the round as the review lists it.
struct ComprehensionReviewEntry
{
    QString heading;
    QString body;
    bool correct = false;
};

// The modal dialog that ends a comprehension round: the score on a result panel, what the section
// earned, a collapsed review and the ways on. It closes only through one of its actions.
class ComprehensionCompletionDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kReviewMaxHeight = 220;

    struct Action
    {
        QString key;
        QString label;
        QIcon icon;
    };

    struct Inputs
    {
        QString eyebrow;
        int correct = 0;
        int total = 0;
        std::optional<SectionRewardFeedback> rewardFeedback;
        bool afrikaans = false;
        QString reviewTitle;
        QList<ComprehensionReviewEntry> review;
        QList<Action> actions;
    };

    explicit ComprehensionCompletionDialog(Inputs inputs, QWidget *parent = nullptr);

    // The key of the action the dialog closed with; empty until then (and when closed otherwise).
    QString chosenKey() const { return m_chosen; }
    QStringList actionKeys() const;
    int focusedAction() const { return m_focused; }
    // The button drawn for action `index`: the primary one while it has the focus.
    LessonResultAction *shownButton(int index) const;
    LessonResultPanel *panel() const { return m_panel; }
    // Null without review entries.
    QToolButton *reviewToggle() const { return m_reviewToggle; }
    QScrollArea *reviewList() const { return m_reviewList; }
    QList<QLabel *> reviewLabels() const { return m_reviewLabels; }

    void closeWith(const QString &key);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildReview();
    void moveFocus(int delta);
    void showFocus();

    Inputs m_inputs;
    QString m_chosen;
    int m_focused = 0;
    bool m_shown = false;
    LessonResultPanel *m_panel = nullptr;
    QList<QStackedWidget *> m_slots;
    QToolButton *m_reviewToggle = nullptr;
    QScrollArea *m_reviewList = nullptr;
    QList<QLabel *> m_reviewLabels;
};
