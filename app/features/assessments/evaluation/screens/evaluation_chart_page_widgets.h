#pragma once

#include "features/assessments/evaluation/models/evaluation_models.h"

#include <QFrame>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <optional>

class QLineEdit;
class QPushButton;
class QVBoxLayout;

// The parts the four chart-entry pages share. Every part is built once and redrawn in place: a
// chip or tile that reports a choice is never rebuilt while its own signal runs.
namespace detail {

QString chartText(AppLanguage language, const QString &english, const QString &afrikaans);
// The column of a page whose whole content scrolls (20 px margins, 12 px apart); the column's
// widget is already the scroll area's content.
QVBoxLayout *scrollingPageColumn(QWidget *page);
// A page title: bold, 1.4 times the label's size.
void enlargePageTitle(QLabel *title);
// Gives `field` the stored text, cursor at the end, unless it already holds it (typing stays undisturbed).
void keepFieldText(QLineEdit *field, const QString &stored);

// Choice chips with one label each; the selected one is whatever the page is given. A tap reports
// the chip's index, also on the selected chip.
class ChoiceChipRow : public QWidget
{
    Q_OBJECT
public:
    ChoiceChipRow(const QStringList &objectNames, QWidget *parent = nullptr);
    void setLabels(const QStringList &labels);
    // -1 selects none.
    void setSelected(int index);
    QPushButton *chip(int index) const { return m_chips.value(index); }

Q_SIGNALS:
    void chosen(int index);

private:
    QList<QPushButton *> m_chips;
    int m_selected = -1;
};

// A row of score chips 0..`count - 1`, `places` places wide (the places past `count` stay empty).
// Choosing a chip reports its value, also when it is the selected one.
class ChartAScorePicker : public QWidget
{
    Q_OBJECT
public:
    ChartAScorePicker(int position, int count, int places, QWidget *parent = nullptr);
    void setScore(int score);

Q_SIGNALS:
    void scoreChosen(int value);

private:
    QList<QPushButton *> m_chips;
    int m_score = 0;
};

// Tiles numbered from 1 within their chart: a tick when marked, a minus when not. A tap reports
// (position, 1) for an unmarked tile and (position, 0) for a marked one.
class TileRow : public QWidget
{
    Q_OBJECT
public:
    TileRow(int firstPosition, int count, QWidget *parent = nullptr);
    void setValues(const QList<int> &displayInputs);

Q_SIGNALS:
    void tileTapped(int position, int value);

private:
    void paintTile(QPushButton *tile, bool marked, bool animate);

    int m_firstPosition;
    QList<QPushButton *> m_tiles;
    QList<int> m_values;
};

// Form perception chart A's heading: the title and a one-minute stopwatch that only shows time.
class ChartAHeader : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kSeconds = 60;

    ChartAHeader(const QString &title, std::chrono::milliseconds tickInterval, QWidget *parent = nullptr);
    ~ChartAHeader() override;
    void setTitle(const QString &title);
    int remainingSeconds() const { return m_remainingSeconds; }
    bool isRunning() const { return m_timer != nullptr; }

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void startStopwatch();
    void stopStopwatch();
    void tick();
    void cancel();
    void redraw();

    QLabel *m_title;
    QLabel *m_time;
    QPushButton *m_button;
    QPointer<QTimer> m_timer;
    std::chrono::milliseconds m_tickInterval;
    int m_remainingSeconds = kSeconds;
};

// A card with a title above its entries.
class ChartCard : public QFrame
{
    Q_OBJECT
public:
    explicit ChartCard(QWidget *parent = nullptr);
    QVBoxLayout *body() const { return m_body; }
    void setTitle(const QString &title);

private:
    QLabel *m_title;
    QVBoxLayout *m_body;
};

// Form perception: one card per chart, chart A with its stopwatch and score picker, the others tiles.
class GroupCard : public ChartCard
{
    Q_OBJECT
public:
    GroupCard(int firstPosition, int count, bool chartA, std::chrono::milliseconds stopwatchTick,
              QWidget *parent = nullptr);
    void setValues(const QString &title, const QList<int> &displayInputs);
    ChartAHeader *header() const { return m_header; }

Q_SIGNALS:
    void inputChosen(int position, int value);

private:
    int m_firstPosition;
    ChartAHeader *m_header = nullptr;
    ChartAScorePicker *m_picker = nullptr;
    TileRow *m_tiles = nullptr;
};

// Sequencing: one score picker per chart, chips 0..10 with the places above the chart's maximum empty.
class SequenceGroupCard : public ChartCard
{
    Q_OBJECT
public:
    SequenceGroupCard(int position, int maximum, QWidget *parent = nullptr);
    void setValues(const QString &title, const QList<int> &displayInputs);

Q_SIGNALS:
    void inputChosen(int position, int value);

private:
    int m_position;
    ChartAScorePicker *m_picker;
};

// Spatial relations: one row of tiles per chart.
class SpacialChartCard : public ChartCard
{
    Q_OBJECT
public:
    SpacialChartCard(int firstPosition, int count, QWidget *parent = nullptr);
    void setValues(const QString &title, const QList<int> &displayInputs);

Q_SIGNALS:
    void inputChosen(int position, int value);

private:
    TileRow *m_tiles;
};

// Auditory: one score picker per step, chips 0..the step's maximum.
class AuditoryStepCard : public ChartCard
{
    Q_OBJECT
public:
    AuditoryStepCard(int position, int maximum, QWidget *parent = nullptr);
    void setValues(const QString &title, const QList<int> &displayInputs);

Q_SIGNALS:
    void inputChosen(int position, int value);

private:
    int m_position;
    ChartAScorePicker *m_picker;
};

class LegendChip : public QLabel
{
    Q_OBJECT
public:
    LegendChip(const QString &objectName, const QString &fill, const QString &textColour, QWidget *parent = nullptr);
};

// Form perception's key: "Correct" in a marked tile's colour, "Wrong" in an unmarked one's.
class Legend : public QWidget
{
    Q_OBJECT
public:
    explicit Legend(QWidget *parent = nullptr);
    void setLanguage(AppLanguage language);

private:
    LegendChip *m_correct;
    LegendChip *m_wrong;
};

// The hand-entered total. A text that reads as a whole number reports it; anything else reports
// nothing. A redraw with a different total replaces the text, cursor at the end.
class ManualTotalField : public QWidget
{
    Q_OBJECT
public:
    // `zeroWhenAbsent`: form perception shows 0 for an absent total, the others an empty field.
    explicit ManualTotalField(bool zeroWhenAbsent, QWidget *parent = nullptr);
    void setValues(AppLanguage language, std::optional<int> total, int maximum);
    QLineEdit *field() const { return m_field; }

Q_SIGNALS:
    void totalOverridden(int total);

private:
    QLabel *m_label;
    QLineEdit *m_field;
    bool m_zeroWhenAbsent;
};

// The summary ("Total: n / max", "Band: x") and the manual total field.
class Footer : public QWidget
{
    Q_OBJECT
public:
    explicit Footer(bool zeroWhenAbsent, QWidget *parent = nullptr);
    void setValues(AppLanguage language, std::optional<int> total, int maximum, const QString &band);
    ManualTotalField *totalField() const { return m_totalField; }

Q_SIGNALS:
    void totalOverridden(int total);

private:
    QLabel *m_total;
    QLabel *m_band;
    ManualTotalField *m_totalField;
};

// The frame of a chart page: title, help line, an optional legend, the cards, the footer; the
// whole page scrolls.
class ChartPageFrame : public QWidget
{
    Q_OBJECT
public:
    ChartPageFrame(bool withLegend, bool zeroWhenAbsent, QWidget *parent = nullptr);
    void setTexts(AppLanguage language, const QString &title, const QString &help);
    // Removes the cards (never called from a card's own signal).
    void clearCards();
    void addCard(QWidget *card);
    Footer *footer() const { return m_footer; }

private:
    QLabel *m_title;
    QLabel *m_help;
    Legend *m_legend = nullptr;
    QVBoxLayout *m_cards;
    Footer *m_footer;
};

} // namespace detail
