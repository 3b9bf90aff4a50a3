#pragma once

#include "features/reports/report_cards/services/report_card_providers.h"
#include "data/models/lesson_history_model.h"
#include "kit/family/family_copy.h"

#include <QDate>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class ReportPrinter;

// A chosen span of days, both ends included.
struct LessonHistoryRange
{
    QDate start;
    QDate end;

    friend bool operator==(const LessonHistoryRange &, const LessonHistoryRange &) = default;
};

// One learner's lesson history without widgets: the learner's merged result rows grouped into
// sessions, the place and date filters, and printing. Frozen once the session revision moves.
class LessonHistoryScreenController : public QObject
{
    Q_OBJECT
public:
    static inline const QString kCouldNotPrepare = QStringLiteral("Could not prepare the report. Please try again.");
    static inline const QString kJobName = QStringLiteral("Zentaro lesson history");

    // The dialog that picks a range between `first` and `last`, starting on `current`; none when
    // cancelled.
    using RangePicker = std::function<QCoro::Task<std::optional<LessonHistoryRange>>(
        QWidget *parent, QDate first, QDate last, std::optional<LessonHistoryRange> current)>;
    // Reports a message to the person (a snack bar).
    using Notify = std::function<void(const QString &)>;

    LessonHistoryScreenController(QString slug, QString name, QObject *parent = nullptr);
    ~LessonHistoryScreenController() override;

    static const QStringList &filters();

    // Starts watching the learner's rows and the session; `host` is the page whose being shown
    // every late step checks.
    void start(QWidget *host, Notify notify);

    const QString &slug() const { return m_slug; }
    const QString &name() const { return m_name; }
    // False while the name is the stand-in "Learner".
    bool named() const { return m_named; }
    const QString &filter() const { return m_filter; }
    const std::optional<LessonHistoryRange> &range() const { return m_range; }
    bool busy() const { return m_busy; }
    bool validScope() const;

    bool loading() const;
    bool failed() const;
    bool refreshing() const;
    // "Refreshing online results; saved records shown.", the incomplete-sources line or
    // "Available recorded results".
    QString statusLine() const;
    // The sessions the filter and range keep, newest first.
    const QList<LessonHistorySession> &shownSessions() const { return m_shown; }
    // In English unless `copy` says otherwise, as the printed history names it.
    QString filterLabel(const FamilyCopy &copy = FamilyCopy()) const;
    // "d/M/yyyy – d/M/yyyy", or "Date range" without a range.
    QString rangeLabel(const FamilyCopy &copy = FamilyCopy()) const;
    QString countLine(const FamilyCopy &copy = FamilyCopy()) const;

    void setFilter(const QString &filter);
    void setRange(std::optional<LessonHistoryRange> range);
    void refresh();

    void setRangePicker(RangePicker picker) { m_rangePicker = std::move(picker); }
    void setPrinter(std::shared_ptr<ReportPrinter> printer) { m_printer = std::move(printer); }

    QCoro::Task<> chooseRange();
    // Prints the sessions: nothing while busy, after an account change or without sessions.
    QCoro::Task<> print(QList<LessonHistorySession> sessions, QString statusLine);

Q_SIGNALS:
    void changed();
    void busyChanged(bool busy);

private:
    bool isShown() const;
    bool current() const { return isShown() && validScope(); }
    void rowsChanged();
    void applyFilters();
    QCoro::Task<> loadName();

    QString m_slug;
    QString m_name;
    bool m_nameGiven = false;
    bool m_named = false;
    int m_revision = 0;
    QString m_filter;
    std::optional<LessonHistoryRange> m_range;
    bool m_busy = false;
    QPointer<QWidget> m_host;
    Notify m_notify;
    RangePicker m_rangePicker;
    std::shared_ptr<ReportPrinter> m_printer;
    ReportCardStreamFamily<ReportCardResults>::Handle m_results;
    QList<LessonHistorySession> m_sessions;
    QList<LessonHistorySession> m_shown;
};
