/*
 * Draws the greeting card that opens a lesson and the thin progress bar at its foot. The header
 * builds its labels and bar once from the constructor's values and paints only the gradient card
 * behind them. Story and subtitle are fixed strings, while the greeting, the count and the bar's
 * accessible name are produced by closures registered with LanguageReread. The counts are captured
 * when the widgets are built, so new progress needs a new header.
 */
#include "features/lessons/player/presentation/lesson_journey_header.h"
#include "kit/family/family_copy.h"
#include "kit/ui/language_reread.h"
#include "features/lessons/player/presentation/lesson_text_label.h"

#include "kit/shared/lesson/lesson_fonts.h"
#include "kit/shared/lesson/lesson_look.h"
#include "kit/ui/role_alpha.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

// The fraction is settled once and kept within 0 to 1: 3 of 12 gives 0.25, 15 of 12 gives 1, and a
// total of zero or less gives 0 without dividing.
LessonJourneyBar::LessonJourneyBar(int completed, int total, QWidget *parent)
    : QWidget(parent),
      m_fraction(total > 0 ? std::clamp(double(completed) / double(total), 0.0, 1.0) : 0.0)
{
    setFixedHeight(9);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Captures the counts by value because the closure is also handed to LanguageReread and must
    // not refer to constructor arguments. The spoken name uses the raw counts, not the clamped
    // fraction.
    const auto read = [this, completed, total] {
        setAccessibleName(FamilyCopy::of(this).format(QStringLiteral("Lesson progress: {done} of {total} activities complete"),
                                                      {{QStringLiteral("done"), completed}, {QStringLiteral("total"), total}}));
    };
    read();
    LanguageReread::watch(this, read);
}

QColor LessonJourneyBar::trackColour()
{
    return roleAt(LessonColour::veil, 56);
}

QColor LessonJourneyBar::fillColour()
{
    return LessonLook::success();
}

QSize LessonJourneyBar::sizeHint() const
{
    return {200, 9};
}

void LessonJourneyBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    painter.fillRect(rect(), trackColour());
    // Adding 0.5 before the cut to int rounds to the nearest pixel: at width 200, 1 of 3 gives
    // 66.67 and fills 67. A tiny share such as 1 of 500 gives 0.4, rounds to 0 and draws no fill.
    const int filled = int(width() * m_fraction + 0.5);
    if (filled > 0)
        painter.fillRect(QRect(0, 0, filled, height()), fillColour());
}

LessonJourneyHeader::LessonJourneyHeader(QWidget *avatar, const QString &name, const QString &story,
                                         const QString &subtitle, int completed, int total, QWidget *parent)
    : QWidget(parent), m_avatar(avatar)
{
    QFont small = LessonFonts::font(LessonLook::textFamily(), 12, QFont::Bold, this);
    small.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    // The same words the family's player sheet keeps in English in every language.
    auto *kicker = lessonTextLabel(QStringLiteral("YOUR NEXT ADVENTURE"), small, roleAt(LessonColour::veil, 190), this);
    // Created empty because the closure below supplies the text; the same goes for the count
    // label.
    m_greeting = lessonTextLabel(QString(), LessonFonts::font(LessonLook::displayFamily(), 29, QFont::Normal, this), Qt::white,
                                 this);
    LanguageReread::text(m_greeting, [greeting = m_greeting, name] {
        return FamilyCopy::of(greeting).format(QStringLiteral("Let’s go, {name}!"), {{QStringLiteral("name"), name}});
    });
    m_story = lessonTextLabel(story, LessonFonts::font(LessonLook::displayFamily(), 28, QFont::Normal, this), Qt::white, this);
    m_subtitle = lessonTextLabel(subtitle, LessonFonts::font(LessonLook::textFamily(), 15, QFont::Normal, this),
                                 roleAt(LessonColour::veil, 210), this);
    m_count = lessonTextLabel(QString(), LessonFonts::font(LessonLook::textFamily(), 15, QFont::Bold, this), Qt::white, this);
    LanguageReread::text(m_count, [count = m_count, completed, total] {
        return FamilyCopy::of(count).format(QStringLiteral("{done} of {total} activities complete"),
                                            {{QStringLiteral("done"), completed}, {QStringLiteral("total"), total}});
    });
    m_bar = new LessonJourneyBar(completed, total, this);

    auto *greetingColumn = new QVBoxLayout;
    greetingColumn->setSpacing(2);
    greetingColumn->addWidget(kicker);
    greetingColumn->addWidget(m_greeting);
    auto *top = new QHBoxLayout;
    top->setSpacing(14);
    // Without an avatar the row holds only the greeting column, which then takes the full width.
    if (m_avatar) {
        m_avatar->setParent(this);
        top->addWidget(m_avatar, 0, Qt::AlignVCenter);
    }
    top->addLayout(greetingColumn, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 20, 22, 20);
    layout->setSpacing(8);
    layout->addLayout(top);
    layout->addSpacing(6);
    layout->addWidget(m_story);
    layout->addWidget(m_subtitle);
    layout->addSpacing(6);
    layout->addWidget(m_count);
    layout->addWidget(m_bar);
}

void LessonJourneyHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The gradient runs from the top left corner to the bottom right and is rebuilt on every
    // paint, since its end point depends on the current size.
    QLinearGradient card(0, 0, width(), height());
    card.setColorAt(0.0, QColor::fromRgba(LessonColour::journeyStart));
    card.setColorAt(1.0, QColor::fromRgba(LessonColour::journeyEnd));
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 24, 24);
    painter.fillPath(shape, card);
}

#include "moc_lesson_journey_header.cpp"
