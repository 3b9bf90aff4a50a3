/*
 * Shows how far an activity has come, from a round number and a total given at construction.
 * progressFor turns the two into a fraction, which is stored first and then drives the bar, while
 * the counter prints the numbers as they were given. Nothing here changes the fraction later.
 */
#include "features/lessons/player/presentation/lesson_round_header.h"

#include "kit/shared/lesson/lesson_fonts.h"
#include "kit/shared/lesson/lesson_look.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {
// The bar takes whole numbers only, so the fraction is scaled to thousandths to keep its movement
// fine.
constexpr int kRoundBarSteps = 1000;
}

double LessonRoundHeader::progressFor(int current, int total)
{
    if (total < 1)
        return 0.0;
    // Round 3 of 5 gives 2 / 5 = 0.4, and the last round gives 0.8, so the bar is not full while
    // that round is still on screen. The clamp turns round 0, which would give −0.2, into 0.
    return std::clamp(double(current - 1) / double(total), 0.0, 1.0);
}

LessonRoundHeader::LessonRoundHeader(int current, int total, const QString &title, QWidget *parent)
    : QWidget(parent),
      m_progress(progressFor(current, total)),
      m_title(new QLabel(title, this)),
      m_counter(new QLabel(QStringLiteral("%1 / %2").arg(current).arg(total), this)),
      m_bar(new QProgressBar(this))
{
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(true);
    m_title->setFont(LessonFonts::font(LessonLook::displayFamily(), 24, QFont::Normal, this));
    QPalette titlePalette = m_title->palette();
    titlePalette.setColor(QPalette::WindowText, LessonLook::ink());
    m_title->setPalette(titlePalette);

    m_counter->setTextFormat(Qt::PlainText);
    m_counter->setFont(LessonFonts::font(LessonLook::textFamily(), 16, QFont::Bold, this));
    QPalette counterPalette = m_counter->palette();
    counterPalette.setColor(QPalette::WindowText, LessonLook::accent());
    m_counter->setPalette(counterPalette);

    m_bar->setRange(0, kRoundBarSteps);
    // Rounds to the nearest step instead of cutting off: 2 / 3 becomes 667, not 666.
    m_bar->setValue(int(std::lround(m_progress * kRoundBarSteps)));
    m_bar->setTextVisible(false);
    // The corner radius of 3 in the sheet below is half this height, which gives the bar round
    // ends.
    m_bar->setFixedHeight(6);
    m_bar->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 3px; }"
                                        "QProgressBar::chunk { background: %2; border-radius: 3px; }")
                             .arg(LessonLook::accent().lighter(170).name(), LessonLook::accent().name()));

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(m_title, 1);
    row->addWidget(m_counter, 0, Qt::AlignVCenter);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addLayout(row);
    layout->addWidget(m_bar);
}

#include "moc_lesson_round_header.cpp"
