#pragma once

#include "features/rewards/ledger/student_game_summary.h"
#include "features/reports/report_cards/report_card_panels.h"

#include <QFrame>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

class QGridLayout;
class QToolButton;

// "C = Current", "T = Tested", "P = Previous" for the abbreviations the value holds, one a line;
// none when it holds none of them.
std::optional<QString> abbreviationTooltipMessage(const QString &value);

// The learner's round picture, or the initials of the name when there is no picture.
class StudentAvatarBadge : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kSize = 64;

    StudentAvatarBadge(const QString &name, const QString &imagePath, QWidget *parent = nullptr);

    // Trimmed and split at runs of white space: "S" without a part, the first letter of one, the
    // first letters of the first two, in upper case.
    static QString initialsFrom(const QString &name);

    const QString &initials() const { return m_initials; }
    bool showsPicture() const { return !m_picture.isNull(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_initials;
    QPixmap m_picture;
};

// A fully rounded "<label>: <value>" pill.
class MetaPill : public QLabel
{
    Q_OBJECT
public:
    MetaPill(const QString &label, const QString &value, QWidget *parent = nullptr);
};

// One key figure: icon, label, value (bold, two lines at most) and an optional sub-line.
class KpiTile : public QFrame
{
    Q_OBJECT
public:
    static constexpr int kMinimumWidth = 170;

    KpiTile(const QString &label, const QString &value, const QString &iconName,
            std::optional<QString> subLine = std::nullopt, QWidget *parent = nullptr);

    const QString &label() const { return m_label; }
    const QString &value() const { return m_value; }

private:
    QString m_label;
    QString m_value;
    QLabel *m_valueLabel;
};

// Tiles in equal cells 12 apart, ⌊(W + 12) ÷ (240·s + 12)⌋ columns (1 to 4) for the width W and
// the text scale s; the last row is padded with empty cells.
class ReportMetricGrid : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kGap = 12;

    explicit ReportMetricGrid(const QList<QWidget *> &tiles, QWidget *parent = nullptr);

    static int columnsFor(int width, double textScale);
    int columnCount() const { return m_columns; }
    int rowCount() const;
    // Filler cells of the last row.
    int emptyCellCount() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void place(int columns);

    QList<QWidget *> m_tiles;
    QList<QWidget *> m_fillers;
    QGridLayout *m_grid;
    int m_columns = 0;
};

// The learner header: avatar, name and pills, and in the overview the key figures and the games.
class HeaderSummaryCard : public PanelCard
{
    Q_OBJECT
public:
    static constexpr int kPillsUnderNameWidth = 600;

    // The games section starts open or closed as `gamesOpen` says and reports each change, so the
    // screen can keep it under "report-game-rewards" across builds.
    HeaderSummaryCard(const QVariantMap &learner, const QList<QVariantMap> &sortedRows, const StudentGameSummary &xp,
                      bool xpReady, bool overview, bool gamesOpen = false,
                      std::function<void(bool)> onGamesOpenChanged = {}, QWidget *parent = nullptr);

    // The newest parseable "date_taken" (else "date") written yyyy-MM-dd as stored; "--" without one.
    static QString latestSessionDate(const QList<QVariantMap> &rows);

    QString name() const;
    StudentAvatarBadge *avatar() const { return m_avatar; }
    bool pillsUnderName() const { return m_pillsUnderName; }
    // Null outside the overview.
    ReportMetricGrid *keyFigures() const { return m_keyFigures; }
    ReportMetricGrid *gameFigures() const { return m_gameFigures; }
    QToolButton *gamesToggle() const { return m_gamesToggle; }

protected:
    bool event(QEvent *event) override;
    void applyLook(const DashboardPalette &palette) override;

private:
    void arrange();

    QLabel *m_name = nullptr;
    StudentAvatarBadge *m_avatar = nullptr;
    QWidget *m_pills = nullptr;
    class QVBoxLayout *m_nameColumn = nullptr;
    class QVBoxLayout *m_column = nullptr;
    ReportMetricGrid *m_keyFigures = nullptr;
    ReportMetricGrid *m_gameFigures = nullptr;
    QToolButton *m_gamesToggle = nullptr;
    bool m_pillsUnderName = false;
    bool m_arranged = false;
};
