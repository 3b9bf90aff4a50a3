#pragma once

#include "features/reports/report_cards/report_card_screen_state.h"
#include "data/models/student_result_metrics.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class DashboardViewScope;
class ReportCardBackground;
class StudentResultMetrics;
class YarlaAssistantWidget;
struct CoachmarkStep;
struct YarlaScreenHelpAction;
class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

// The report area of one learner, or only the learner's lesson history.
class ReportCardScreen : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString studentId READ studentId)
public:
    // Result rows are made in batches of this many as the list scrolls down.
    static constexpr int kRowBatch = 20;

    explicit ReportCardScreen(QString studentId, bool lessonHistoryOnly = false, QWidget *parent = nullptr,
                              ReportCardScreenOptions options = {});
    ~ReportCardScreen() override;

    const QString &studentId() const { return m_studentId; }
    // Another learner or mode: the same values change nothing; otherwise the learner's rows,
    // selections and filter are dropped and the overview shows the new learner.
    void setArguments(const QString &studentId, bool lessonHistoryOnly);
    bool lessonHistoryOnly() const { return m_lessonHistoryOnly; }
    // Null in the lesson history mode.
    ReportCardScreenState *state() const { return m_state; }
    QScrollArea *scrollArea() const { return m_scroll; }
    QToolButton *refreshButton() const { return m_refresh; }
    // The content of the last build; builds follow changes after the event loop turns.
    QWidget *content() const;
    // The scroll position kept for a "report:<slug>:<segment key>" identity.
    int keptScrollPosition(const QString &identity) const { return m_scrollPositions.value(identity); }

    YarlaAssistantWidget *assistant() const { return m_assistant; }
    // The four guided tours of the help assistant.
    QList<YarlaScreenHelpAction> reportCardHelpActions();
    // Shows the section the first step points at, waits a frame, then runs the steps here.
    QCoro::Task<> runReportCardCoachmarks(QList<CoachmarkStep> steps);

    // The sheet with one activity's rows of a lesson; "Open in All Results" shows them filtered.
    void showTypeDetails(const QString &title, const QList<QVariantMap> &rows, const QString &filterKey);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void setUpBody();
    void scheduleBuild();
    void build();
    QWidget *buildContent(const ReportCardView &view);
    QWidget *buildSharedReportsSection(bool canManage, const QList<ReportCardRecord> &reports, bool loading, bool failed);
    void addResultsSection(QVBoxLayout *column, const ReportCardView &view);
    void addSessionsSection(QVBoxLayout *column, const ReportCardView &view);
    QWidget *resultRow(const QVariantMap &row, bool wide);
    // Makes the next batch of result rows when the list is scrolled near their end.
    void growRows();
    QString scrollIdentity() const;

    QString m_studentId;
    bool m_lessonHistoryOnly;
    ReportCardScreenOptions m_options;
    ReportCardScreenState *m_state = nullptr;
    QWidget *m_body = nullptr;
    YarlaAssistantWidget *m_assistant = nullptr;
    ReportCardBackground *m_background = nullptr;
    QLabel *m_title = nullptr;
    DashboardViewScope *m_scope = nullptr;
    QScrollArea *m_scroll = nullptr;
    QToolButton *m_back = nullptr;
    QToolButton *m_refresh = nullptr;
    // Kept free in the top bar for the help button.
    QWidget *m_helpSlot = nullptr;
    bool m_buildQueued = false;
    bool m_building = false;
    QString m_shownIdentity;
    QHash<QString, int> m_scrollPositions;
    // View states kept while the screen lives ("report-game-rewards": the games section open).
    QHash<QString, QVariant> m_pageStorage;
    QPointer<QVBoxLayout> m_rowsColumn;
    QList<QVariantMap> m_pendingRows;
    bool m_wideRows = false;
    bool m_hasRows = false;
    // The learner's metrics of the last build, for rows made later as the list scrolls.
    std::optional<StudentResultMetrics> m_metrics;
};
