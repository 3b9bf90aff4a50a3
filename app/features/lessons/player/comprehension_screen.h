#pragma once

#include "features/lessons/player/comprehension_quiz_state.h"

#include <QPointer>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class ComprehensionCompletionDialog;
class ComprehensionQuestionPage;
struct ComprehensionReviewEntry;
class LessonScaffold;
class QLabel;
class QProgressBar;
class QPropertyAnimation;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class QToolButton;
class SpellingRewardAttempt;

// The comprehension quiz after a story: one page per question, answered with the mouse, a swipe
// or the keyboard. With an issued assessment the questions come only from the verified file and
// the first answers already journalled come back locked.
class ComprehensionScreen : public QWidget
{
    Q_OBJECT
public:
    static const QString kVerificationFailed;
    // The question file could not be read, or holds no question.
    static const QString kQuestionsUnavailable;

    explicit ComprehensionScreen(QWidget *parent = nullptr);
    ~ComprehensionScreen() override;

    // The comprehension file of a story: double quotes removed, then the upper-cased name with
    // ".BGP" unless it already ends in ".BGP".
    static QString bgpFileName(const QString &story);
    // "assets/VLAK<level>/<NAME>" for an Afrikaans language, else "assets/LEVEL<level>/<NAME>"; none
    // when the story or level could leave its folder ("/", "\" or "..").
    static std::optional<QString> builtInBgpLocation(const QString &story, const QString &language,
                                                     const QString &level);
    // "language", else the learner record's "language", "online_language", "learning_language";
    // lower-cased, "eng" by default.
    static QString quizLanguage(const QVariantMap &arguments, const QVariantMap &student);
    // The learner record's "slug", then "student_slug", "studentSlug", "studentNumber", "slug".
    static QString learnerSlugOf(const QVariantMap &arguments, const QVariantMap &student);

    ComprehensionUiController &quiz() { return *m_quiz; }
    bool isAfrikaans() const { return m_afrikaans; }
    bool isLoaded() const { return m_loaded; }
    bool isSubmitting() const { return m_submitting; }
    bool isDialogOpen() const { return m_dialogOpen; }
    std::optional<QString> errorMessage() const { return m_errorMessage; }
    std::optional<QStringList> journalledFirstAnswers() const { return m_journalledFirstAnswers; }
    std::shared_ptr<SpellingRewardAttempt> rewardAttempt() const { return m_attempt; }
    QString learnerSlug() const { return m_slug; }
    QString storyLabel() const { return m_storyLabel; }
    QString language() const { return m_language; }

    // Chooses `letter` for question `position`; refused while a submit runs and, in the first
    // round, once the first answers are journalled.
    void selectOption(int position, const QString &letter);
    // Chooses the letter under the cursor and goes on (the last question submits).
    void submitCurrentAnswer();
    void goNext();
    void goPrev();
    // Submits the round; refused while a submit runs or the dialog is open.
    void submitAnswers();
    // The first round's wrong answers, as returned to the caller.
    QVariantList wrongAnswers() const { return m_wrongAnswers; }
    // The completion dialog while it is open.
    ComprehensionCompletionDialog *completionDialog() const;
    // Focus after the next frame, and again a little later.
    void requestKeyboardFocus();

    QLabel *titleLabel() const { return m_title; }
    QWidget *header() const { return m_header; }
    QLabel *assistantPicture() const { return m_assistant; }
    QLabel *counterLabel() const { return m_counter; }
    QProgressBar *progressBar() const { return m_progress; }
    QProgressBar *loadingIndicator() const { return m_loading; }
    QScrollArea *pageArea() const { return m_pageArea; }
    QList<ComprehensionQuestionPage *> pages() const { return m_pages; }
    QToolButton *previousButton() const { return m_previous; }
    QPushButton *confirmButton() const { return m_confirm; }
    // The page shown when a verified load fails; null until then.
    QWidget *messagePage() const { return m_messagePage; }

Q_SIGNALS:
    // The round was handed to its submit.
    void submitRequested();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<> runSubmit();
    QCoro::Task<> saveResult(int correct, int total);
    QCoro::Task<std::optional<QString>> showCompletionDialog(bool hasWrong, int correct, bool practice,
                                                            QList<ComprehensionReviewEntry> review, int total);
    void returnToCaller(int correct, bool practice, int total);
    void readArguments(const QVariantMap &arguments);
    QCoro::Task<> load();
    QCoro::Task<> loadVerified();
    void processBgpContent(const QString &text);
    void showVerificationFailure();
    void showMessagePage(const QString &text, const QString &name);
    bool handlesKey(const QKeyEvent *event) const;
    QWidget *makeAppBar(const QString &title, QLabel **titleOut);

    void render();
    void rebuildPages();
    void layoutPages();
    void showPage(int page, bool animate);
    void pageScrolled(int value);
    // The page a swipe may end on: one page either side of where it started, at most.
    void limitSwipe(int fromPage);

    ComprehensionUiController *m_quiz;
    bool m_shown = false;
    bool m_loadStarted = false;

    QVariantMap m_student;
    QString m_slug;
    std::optional<QString> m_story;
    QString m_storyLabel;
    QVariant m_sessionId;
    QString m_language = QStringLiteral("eng");
    QString m_level = QStringLiteral("1");
    QString m_bgpPath;
    bool m_isEvaluation = false;
    bool m_afrikaans = false;
    std::shared_ptr<SpellingRewardAttempt> m_attempt;

    std::optional<QString> m_errorMessage;
    std::optional<QStringList> m_journalledFirstAnswers;
    bool m_loaded = false;
    bool m_submitting = false;
    bool m_dialogOpen = false;
    std::optional<int> m_firstCorrect;
    std::optional<int> m_firstTotal;
    QVariantList m_wrongAnswers;
    QPointer<ComprehensionCompletionDialog> m_dialog;

    QList<BgpQuestion> m_pageQuestions;
    bool m_pagesForRedo = false;

    QStackedLayout *m_frames;
    LessonScaffold *m_quizFrame;
    QWidget *m_messagePage = nullptr;
    QLabel *m_title = nullptr;
    QWidget *m_header;
    QLabel *m_assistant;
    QLabel *m_counter;
    QProgressBar *m_progress;
    QProgressBar *m_loading;
    QScrollArea *m_pageArea;
    QWidget *m_pageStrip;
    QList<ComprehensionQuestionPage *> m_pages;
    QPropertyAnimation *m_pageAnimation;
    QToolButton *m_previous;
    QPushButton *m_confirm;
};
