#pragma once

#include "features/rewards/ledger/student_game_summary.h"
#include "features/student/dashboard/state/student_dashboard_controller.h"
#include "data/models/student_result_metrics.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

// One card of a stats group: the caption holds the title and, after " • ", its detail parts.
struct MetricCardData
{
    QString value;
    QString caption;
    QString icon;
    QString anchor;
};

// Lays its cards out in columns that follow the width: 4 from 880, 3 from 600, 2 from 270
// (1 when 14-point text reaches 22), else 1; 12 apart.
class MetricCardGroup : public QWidget
{
    Q_OBJECT
public:
    explicit MetricCardGroup(const QList<MetricCardData> &cards, QWidget *parent = nullptr);

    static int columnsFor(int width, double textScale);
    int columns() const;
    QList<QWidget *> cards() const { return m_cards; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place(int width);

    QList<QWidget *> m_cards;
};

// The results panel of the student dashboard: the learner's missions, XP and newest figures,
// the reading trail, stories and practice files, and rewards and activity. Each change of the
// results hands the speed and story adjustments to the learner's controller.
class StudentStats : public QWidget
{
    Q_OBJECT
public:
    StudentStats(StudentDashboardArgs args, std::function<void()> startLesson, QWidget *parent = nullptr);
    ~StudentStats() override;

    // "reading", "spelling", "comp", "perceptReading", "perceptSpelling", "missions", "xp".
    QWidget *guideAnchor(const QString &name) const;
    StudentDashboardController *controller() const;

    static QString getLastDate(const QList<QVariantMap> &rows);
    static QString getPreviousStory(const QString &currentStory, const QList<QVariantMap> &rows,
                                    const QMap<QString, QString> &centreStoryLabels);
    static QString labelForSlug(const QString &story, const QMap<QString, QString> &labels, const QString &label);
    // The newest and the previous sight-word files of the rows (newest first).
    static std::pair<std::optional<QString>, std::optional<QString>> sightWordFiles(const QList<QVariantMap> &rows);
    // The newest eight reading speeds, oldest first.
    static QList<int> readingTrail(const QList<QVariantMap> &rows);
    // The card's title and its detail lines.
    static std::pair<QString, QString> splitCaption(const QString &caption);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void connectController();
    void modelChanged();
    void handleResultsUpdate(const QList<QVariantMap> *rows);
    void scheduleEnsureAdjustments(const AdjustmentsInput &input);
    void scheduleRefresh();
    void refresh();
    const StudentResultMetrics &metrics(const QList<QVariantMap> &rows, const QVariantMap &record);
    QWidget *buildContent(const StudentDashboardState &state);
    QWidget *buildSection(const QString &title, bool *open, QWidget *body);
    QWidget *buildRewards(const StudentDashboardState &state, const StudentResultMetrics &metrics);

    StudentDashboardArgs m_args;
    std::function<void()> m_startLesson;
    StudentDashboardControllerFamily::Handle m_controller;
    AutoDisposeFamily<QString, StudentGameSummary>::Handle m_summary;
    QVBoxLayout *m_layout = nullptr;
    QWidget *m_content = nullptr;
    QMap<QString, QPointer<QWidget>> m_anchors;
    QPointer<StudentDashboardController> m_connected;
    bool m_storiesOpen = false;
    bool m_rewardsOpen = false;
    bool m_refreshQueued = false;
    bool m_handledFirst = false;
    std::optional<AdjustmentsInput> m_lastScheduled;
    std::optional<QList<QVariantMap>> m_lastRows;
    std::optional<QList<QVariantMap>> m_metricsRows;
    QVariantMap m_metricsRecord;
    std::unique_ptr<StudentResultMetrics> m_metrics;
};
