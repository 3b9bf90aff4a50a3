#pragma once

#include "features/rewards/ledger/rewards/section_reward_feedback.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

class LessonResultAction;
class LessonResultPanel;
class QToolButton;
class QScrollArea;

// One question of the review list: its heading and the two answer lines.
struct ComprehensionReviewEntry
{
    QString heading;
    QString body;
    bool correct = false;
};

// The dialog that ends a comprehension round: the result panel with the round's score, what the
// section earned, the answers to review and the ways on ("redo" and "back"). Driven by keys as well
// as clicks; it closes only through one of its actions.
class ComprehensionCompletionDialog : public QDialog
{
    Q_OBJECT

public:
    struct Options
    {
        bool practiceRound = false;
        bool hasWrongAnswers = false;
        int correct = 0;
        int total = 0;
        std::optional<SectionRewardFeedback> feedback;
        bool afrikaans = false;
        QList<ComprehensionReviewEntry> review;
    };

    static inline const QString kRedo = QStringLiteral("redo");
    static inline const QString kBack = QStringLiteral("back");

    explicit ComprehensionCompletionDialog(Options options, QWidget *parent = nullptr);

    // Opens the dialog over `parent` and completes with the chosen action's key once it closes.
    static QCoro::Task<std::optional<QString>> ask(QWidget *parent, Options options);
    // Opens `dialog` (deleted once closed) and completes with its choice.
    static QCoro::Task<std::optional<QString>> run(ComprehensionCompletionDialog *dialog);

    QStringList actionKeys() const { return m_keys; }
    int focusedIndex() const { return m_focused; }
    std::optional<QString> chosen() const { return m_chosen; }
    LessonResultPanel *panel() const { return m_panel; }
    QList<LessonResultAction *> actions() const { return m_actions; }
    // The review list's toggle and its scrolling body (null without entries).
    QToolButton *reviewToggle() const { return m_reviewToggle; }
    QScrollArea *reviewList() const { return m_reviewList; }

    void closeWith(const QString &key);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void reject() override;

private:
    QString label(const QString &key) const;
    void drawActions();
    void moveFocus(int step);
    void takeFocus();

    Options m_options;
    QStringList m_keys;
    int m_focused = 0;
    std::optional<QString> m_chosen;
    LessonResultPanel *m_panel = nullptr;
    QList<QWidget *> m_slots;
    QList<LessonResultAction *> m_actions;
    QToolButton *m_reviewToggle = nullptr;
    QScrollArea *m_reviewList = nullptr;
    bool m_focusScheduled = false;
};
