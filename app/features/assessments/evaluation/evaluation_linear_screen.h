#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

class AuditorySectionScreen;
class DominanceEyeMovementSectionScreen;
class EvaluationLinearScreenController;
class EvaluationSectionScreen;
class FormPerceptionSectionScreen;
class GradeReadingSection;
class JourneyNavButton;
class PathIndicatorBanner;
class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QToolButton;
class SequenceSectionScreen;
class SpacialRelationsSectionScreen;
class SpellingSectionScreen;
class StudentHeaderCard;

// Runs one learner's assessment section by section: eight pages, a learner header, the save
// status, and the exits (save and exit, another assessment, the results). Every entry goes to the
// learner's live assessment, which saves itself; the journey also stores the page it is on.
class EvaluationLinearScreen : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString studentId READ studentId CONSTANT)
    Q_PROPERTY(int grade READ grade CONSTANT)
public:
    static constexpr std::chrono::milliseconds kPageAnimation{220};

    EvaluationLinearScreen(QString studentId, int grade, std::optional<QString> evaluationId = {},
                           QWidget *parent = nullptr);
    ~EvaluationLinearScreen() override;

    const QString &studentId() const { return m_studentId; }
    int grade() const { return m_grade; }
    EvaluationLinearScreenController *controller() const { return m_controller; }
    // The page on show (0 to 7).
    int visiblePage() const;
    QWidget *sectionPage(int index) const;

    // Saves when the application leaves the foreground while the journey is on top.
    void didChangeAppLifecycleState(Qt::ApplicationState state);

    QCoro::Task<> changePage(int target);
    QCoro::Task<> handleEnterAdvance();
    QCoro::Task<> openResults();
    QCoro::Task<> saveAndExit();
    QCoro::Task<> startNewEvaluation();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QWidget *buildRestoringView();
    void buildJourneyView();
    QWidget *buildTitleBar(QWidget *parent);
    void buildPages();
    void redraw();
    void redrawPages();
    void redrawStatus();
    void jumpTo(int page);
    void goNext();
    void goPrevious();
    void launch(QCoro::Task<> task);

    QString m_studentId;
    int m_grade;
    EvaluationLinearScreenController *m_controller;

    QStackedWidget *m_views = nullptr;
    QLabel *m_restoringTitle = nullptr;
    QProgressBar *m_restoringBusy = nullptr;
    QLabel *m_restoreError = nullptr;
    QPushButton *m_retry = nullptr;
    QToolButton *m_restoringBack = nullptr;

    QWidget *m_journey = nullptr;
    QToolButton *m_back = nullptr;
    QLabel *m_title = nullptr;
    QToolButton *m_add = nullptr;
    QPushButton *m_saveExit = nullptr;
    // Kept free in the title bar for the help button.
    QWidget *m_helpSlot = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_sectionLine = nullptr;
    QFrame *m_failedBanner = nullptr;
    QLabel *m_failedText = nullptr;
    QPushButton *m_retrySave = nullptr;
    QLabel *m_statusLine = nullptr;
    StudentHeaderCard *m_header = nullptr;
    PathIndicatorBanner *m_pathBanner = nullptr;
    QStackedWidget *m_pages = nullptr;
    JourneyNavButton *m_previous = nullptr;
    JourneyNavButton *m_next = nullptr;

    EvaluationSectionScreen *m_oneMinute = nullptr;
    GradeReadingSection *m_reading = nullptr;
    FormPerceptionSectionScreen *m_formPerception = nullptr;
    SequenceSectionScreen *m_sequence = nullptr;
    AuditorySectionScreen *m_auditory = nullptr;
    SpacialRelationsSectionScreen *m_spacial = nullptr;
    DominanceEyeMovementSectionScreen *m_dominance = nullptr;
    SpellingSectionScreen *m_spelling = nullptr;
};
