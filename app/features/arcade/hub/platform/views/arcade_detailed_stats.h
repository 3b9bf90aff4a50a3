#pragma once

#include "features/arcade/hub/platform/models/arcade_comparison_group.h"
#include "features/arcade/hub/platform/models/arcade_game_session.h"

#include <QFrame>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QComboBox;
class QVBoxLayout;

// The drawn line of one chart: the values over five grid lines, 110 high, on the full width.
class ArcadeStatsChart : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 110;
    static constexpr int kInset = 4;
    static constexpr qreal kDotRadius = 3.5;

    explicit ArcadeStatsChart(QWidget *parent = nullptr);

    // Repaints only when the values or the top differ from those shown.
    void setValues(const QList<double> &values, double top);
    const QList<double> &values() const { return m_values; }
    double top() const { return m_top; }
    // Where each value sits at `width`: a single one at half the width, else spread from 4 to
    // width − 4; the top of the scale 4 below the upper edge.
    QList<QPointF> points(int width) const;
    int repaintRequests() const { return m_repaintRequests; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<double> m_values;
    double m_top = 1.0;
    int m_repaintRequests = 0;
};

// A titled chart of the last twelve rounds: their accuracy (top 100) or difficulty (top the highest
// shown, at least 1), the scale and day labels, and for an accuracy chart the personal best and trend.
class ArcadeStatsChartPanel : public QFrame
{
    Q_OBJECT
public:
    enum class Measure { accuracy, difficulty };
    static constexpr int kShownRounds = 12;

    ArcadeStatsChartPanel(Measure measure, const QString &title, const QString &subtitle,
                          const QList<ArcadeGameSession> &rounds, std::optional<double> trend = std::nullopt,
                          std::optional<double> personalBest = std::nullopt, QWidget *parent = nullptr);

    ArcadeStatsChart *chart() const { return m_chart; }

    // "+30.0 percentage points · three recent rounds compared with three earlier rounds".
    static QString trendText(double trend);
    // What assistive technology reads in place of the chart.
    static QString accessibleText(Measure measure, const QList<ArcadeGameSession> &rounds);

private:
    ArcadeStatsChart *m_chart = nullptr;
};

// A player's saved rounds for parents: the rounds of one results language, optionally of one
// activity, charted by difficulty and by comparable accuracy, and the most recent listed.
class ArcadeDetailedStats : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kAccuracyCharts = 6;
    static constexpr int kRecentRounds = 12;

    ArcadeDetailedStats(QList<ArcadeGameSession> sessions, const QString &language, QWidget *parent = nullptr);

    // New inputs: a changed language replaces the results language; a selected activity without any
    // of the new rounds is cleared.
    void setInputs(QList<ArcadeGameSession> sessions, const QString &language);
    const QString &resultsLanguage() const { return m_resultsLanguage; }
    const std::optional<QString> &selectedActivity() const { return m_activity; }
    void chooseLanguage(const QString &code);
    void chooseActivity(const std::optional<QString> &gameId);

    QComboBox *languageBox() const { return m_languageBox; }
    QComboBox *activityBox() const { return m_activityBox; }
    QWidget *body() const { return m_body; }

    // The catalogue title, else the id itself.
    static QString activityName(const QString &gameId);
    // "3 saved rounds in English".
    static QString countLine(qsizetype rounds, const QString &language);
    // The lines of a round's card, top to bottom.
    static QStringList cardLines(const ArcadeGameSession &round);

private:
    void fillActivities();
    void rebuild();

    QList<ArcadeGameSession> m_sessions;
    QString m_inputLanguage;
    QString m_resultsLanguage;
    std::optional<QString> m_activity;
    QComboBox *m_languageBox = nullptr;
    QComboBox *m_activityBox = nullptr;
    QVBoxLayout *m_column = nullptr;
    QPointer<QWidget> m_body;
};
