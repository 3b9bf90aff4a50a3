/*
 * Shows the counts, pace and altitude as labels that setFigures rewrites in place. The constructor
 * builds the chips and keeps their value labels; the text getters read those labels back, so they
 * report what is on show.
 */
#include "features/arcade/rocket_run/hud_stats_bar.h"

#include "features/services/game_kit/common/mission_page.h"
#include "kit/ui/look_sheet.h"

#include <QHBoxLayout>
#include <QLabel>

#include <cmath>

namespace rocket_run_hud {

// Adds a name and a value to the row as one chip and returns the value label, the part that
// changes later.
QLabel *chip(const QString &name, QHBoxLayout *row, QWidget *bar)
{
    auto *chip = new QFrame(bar);
    // A QLabel is a QFrame too: without this name in the sheet's selector, the labels inside would
    // also take the chip's background.
    chip->setObjectName(QStringLiteral("hud-chip"));
    chip->setStyleSheet(
        lookSheet(QStringLiteral("QFrame#hud-chip { background: %arcade.text/0.10%; border-radius: 14px; }")));
    auto *inside = new QHBoxLayout(chip);
    inside->setContentsMargins(12, 4, 12, 4);
    inside->setSpacing(6);
    QLabel *label = mission_page::text(name, chip, 13, false, lookSheet(QStringLiteral("%arcade.missionSoft%")));
    label->setWordWrap(false);
    QLabel *value = mission_page::text(QStringLiteral("0"), chip, 15, true, lookSheet(QStringLiteral("%arcade.text%")));
    value->setWordWrap(false);
    inside->addWidget(label);
    inside->addWidget(value);
    row->addWidget(chip);
    return value;
}

} // namespace rocket_run_hud

HudStatsBar::HudStatsBar(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("HudStatsBar"));
    setStyleSheet(
        lookSheet(QStringLiteral("QFrame#HudStatsBar { background: %arcade.shade/0.45%; border-radius: 16px; }")));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);
    m_correct = rocket_run_hud::chip(QStringLiteral("Correct"), row, this);
    m_wrong = rocket_run_hud::chip(QStringLiteral("Wrong"), row, this);
    m_wpm = rocket_run_hud::chip(QStringLiteral("WPM"), row, this);
    // The stretch takes the spare width and so pushes the altitude to the right end.
    row->addStretch(1);
    m_altitude = mission_page::text(QString(), this, 15, true, lookSheet(QStringLiteral("%arcade.missionCyan%")));
    m_altitude->setWordWrap(false);
    row->addWidget(m_altitude);
    // 0.2 is the height a new session state starts with, so the bar opens at "Altitude 20%".
    setFigures(0, 0, 0, 0.2);
}

void HudStatsBar::setFigures(int correct, int wrong, double wpm, double rocketHeight)
{
    m_correct->setText(QString::number(correct));
    m_wrong->setText(QString::number(wrong));
    m_wpm->setText(QString::number(wpm, 'f', 0));
    // arg() replaces %1 and leaves the last percent sign as text; a height of 0.346 reads 35%.
    m_altitude->setText(QStringLiteral("Altitude %1%").arg(std::lround(100 * rocketHeight)));
}

QString HudStatsBar::correctText() const
{
    // The chip's name is not kept as a member, so it is repeated here and must match the
    // constructor's.
    return QStringLiteral("Correct ") + m_correct->text();
}

QString HudStatsBar::wrongText() const
{
    return QStringLiteral("Wrong ") + m_wrong->text();
}

QString HudStatsBar::wpmText() const
{
    return QStringLiteral("WPM ") + m_wpm->text();
}

QString HudStatsBar::altitudeText() const
{
    // This label already holds its own word, so nothing is put in front.
    return m_altitude->text();
}

#include "moc_hud_stats_bar.cpp"
