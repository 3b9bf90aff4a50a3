#pragma once

#include "features/family/school_records/school_progress_timeline.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QScrollArea;
class QVBoxLayout;

// What the parent picked on the overview; none means the default choice.
struct SchoolProgressOverviewState
{
    std::optional<QString> selectedKey;
    std::optional<QString> selectedDate;
    std::optional<QStringList> shown;
};

// The line chart of the plotted subjects over a timeline's dates, painted by hand.
class SchoolProgressPlot : public QWidget
{
    Q_OBJECT
public:
    struct Line
    {
        qsizetype subject; // index in the timeline's subjects
        QColor colour;
    };

    explicit SchoolProgressPlot(QWidget *parent = nullptr);

    void setInputs(const SchoolProgressTimeline &timeline, QList<Line> lines, qsizetype dateIndex, QString fontFamily,
                   QStringList labels, QColor background);
    // The date index a press at `x` picks on a chart `width` wide with `count` dates.
    static qsizetype indexAt(double x, double width, qsizetype count);
    // Where the date `index` of `count` sits on a chart `width` wide.
    static double xAt(qsizetype index, double width, qsizetype count);
    static double yAt(double percent, double height);

Q_SIGNALS:
    void dateChosen(qsizetype index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    std::optional<SchoolProgressTimeline> m_timeline;
    QList<Line> m_lines;
    qsizetype m_dateIndex = 0;
    QString m_fontFamily;
    QStringList m_labels;
    QColor m_background;
};

// Per comparable school context: how each subject's marks moved over the report dates.
class SchoolProgressOverview : public QWidget
{
    Q_OBJECT
public:
    using OpenFile = std::function<void(const SchoolRecord &)>;

    static const QList<QColor> &subjectPalette();
    static QColor warningColour();

    SchoolProgressOverview(QList<SchoolProgressTimeline> timelines, bool afrikaans, bool partial, OpenFile onFile = {},
                           QWidget *parent = nullptr);

    // Redraws with new inputs; what the parent picked stays.
    void setInputs(QList<SchoolProgressTimeline> timelines, bool afrikaans, bool partial, OpenFile onFile = {});
    const SchoolProgressOverviewState &state() const { return m_state; }

    static QString periodLabel(const SchoolProgressTimeline &timeline, qsizetype index, bool afrikaans);
    static QString contextLabel(const SchoolProgressTimeline &timeline, bool afrikaans);
    static QColor subjectColour(const SchoolProgressTimeline &timeline, const QString &subjectKey);

private:
    void rebuild();
    void buildTimeline(QVBoxLayout *column, const SchoolProgressTimeline &timeline);
    QWidget *resultCard(const SchoolProgressTimeline &timeline, const SchoolProgressSubject &subject, qsizetype dateIndex);
    QString tr2(const char *english, const char *afrikaans) const;
    void chooseContext(const QString &key);
    void chooseDate(const QString &date);
    void showSubject(const QString &key, bool shown, const QStringList &current);

    QList<SchoolProgressTimeline> m_timelines;
    bool m_afrikaans = false;
    bool m_partial = false;
    OpenFile m_onFile;
    SchoolProgressOverviewState m_state;
    QVBoxLayout *m_column = nullptr;
    QPointer<QWidget> m_body;
};
