/*
 * Builds the card of one activity and connects its two buttons to the callbacks given. The
 * constructor settles everything that depends on `number`, `completed` and `locked`: accent,
 * badge, button words, icon, colours and whether the start button works. The badge, the details
 * tooltip and the replay label go through LanguageReread, while title and description are shown as
 * given. paintEvent draws the card behind its children and takes the outline from borderColour,
 * which rests on the stored completion.
 */
#include "features/lessons/player/presentation/lesson_step_card.h"
#include "kit/family/family_copy.h"
#include "kit/ui/language_reread.h"
#include "kit/ui/literal_ampersands.h"
#include "features/lessons/player/presentation/lesson_text_label.h"

#include "kit/shared/lesson/lesson_fonts.h"
#include "kit/shared/lesson/lesson_icons.h"
#include "kit/shared/lesson/lesson_look.h"
#include "kit/ui/role_alpha.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// QColor::name() leaves out the alpha, so translucent colours are written for style sheets in this
// form, with alpha as a whole number from 0 to 255.
QString stepCardRgba(const QColor &colour)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(colour.alpha());
}

} // namespace

QColor LessonStepCard::accentFor(int number)
{
    // Built once, on the first call; the success colour in this table is read at that moment and
    // then kept.
    static const QColor accents[] = {QColor::fromRgba(LessonColour::stepAccentOne),
                                     QColor::fromRgba(LessonColour::stepAccentTwo), LessonLook::success(),
                                     QColor::fromRgba(LessonColour::stepAccentFour)};
    // In C++ the remainder of a negative number is negative, so 4 is added before the second
    // remainder. Number 5 gives slot 0, and number 0 gives −1, then 3, which stays inside the
    // table.
    const int slot = ((number - 1) % 4 + 4) % 4;
    return accents[slot];
}

QColor LessonStepCard::slate()
{
    return LessonLook::slate();
}

LessonStepCard::LessonStepCard(const QString &title, const QString &description, const QString &primaryLabel,
                               const QIcon &icon, int number, bool completed, bool locked, std::function<void()> start,
                               std::function<void()> details, QWidget *parent)
    : QWidget(parent), m_accent(accentFor(number)), m_completed(completed)
{
    auto *tile = new QLabel(this);
    tile->setFixedSize(46, 46);
    tile->setAlignment(Qt::AlignCenter);
    // Only this copy is made translucent; m_accent stays opaque for the icon, the badge and the
    // button.
    QColor tint = m_accent;
    tint.setAlpha(46);
    tile->setStyleSheet(QStringLiteral("background: %1; border-radius: 12px;").arg(stepCardRgba(tint)));
    // Without an icon the tinted tile stays empty but keeps its size, so the heading does not
    // move.
    if (!icon.isNull()) {
        // Recolour the icon to the accent: its own pixels only give the shape.
        QPixmap shape = icon.pixmap(QSize(26, 26), devicePixelRatioF());
        QPainter painter(&shape);
        // SourceIn keeps the alpha of the pixels already there and takes the colour from the fill.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(shape.rect(), m_accent);
        // Painting has to end before the tile takes the pixmap, so that no painter is still active
        // on it when it is shared.
        painter.end();
        tile->setPixmap(shape);
    }

    QFont badgeFont = LessonFonts::font(LessonLook::textFamily(), 12, QFont::Bold, this);
    badgeFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    m_badge = lessonTextLabel(QString(), badgeFont, completed ? LessonLook::success() : m_accent, this);
    // Completion wins over the number: step 3 reads "ACTIVITY 3" until it is done, then the mark
    // alone.
    LanguageReread::text(m_badge, [badge = m_badge, completed, number] {
        const FamilyCopy copy = FamilyCopy::of(badge);
        return completed ? copy.text(QStringLiteral("✓ COMPLETED"))
                         : copy.format(QStringLiteral("ACTIVITY {number}"), {{QStringLiteral("number"), number}});
    });
    m_title = lessonTextLabel(title, LessonFonts::font(LessonLook::displayFamily(), 23, QFont::Normal, this), Qt::white,
                            this);

    m_details = new QToolButton(this);
    m_details->setIcon(LessonIcons::moreDots(roleAt(LessonColour::veil, 200)));
    m_details->setIconSize(QSize(22, 22));
    m_details->setAutoRaise(true);
    const auto readDetails = [button = m_details, title] {
        button->setToolTip(FamilyCopy::of(button).format(QStringLiteral("{title} details"), {{QStringLiteral("title"), title}}));
        // The button shows only an icon, so it needs a name for screen readers. Reading it back
        // from the tooltip keeps the two equal.
        button->setAccessibleName(button->toolTip());
    };
    // Sets the first texts at once; the same closure is then handed to LanguageReread::watch.
    readDetails();
    LanguageReread::watch(m_details, readDetails);
    m_details->setCursor(Qt::PointingHandCursor);
    connect(m_details, &QToolButton::clicked, this, [details = std::move(details)] {
        if (details)
            details();
    });

    m_description = lessonTextLabel(description, LessonFonts::font(LessonLook::textFamily(), 15, QFont::Normal, this),
                                    roleAt(LessonColour::veil, 200), this);

    // Qt reads a single & in a button label as a shortcut mark, so the label given by the caller
    // is passed through literalAmpersands.
    m_start = new QPushButton(literalAmpersands(primaryLabel), this);
    // A completed step replaces the caller's label; an unfinished one keeps it.
    if (completed)
        LanguageReread::text(m_start, [start = m_start] { return FamilyCopy::of(start).text(QStringLiteral("Play again")); });
    const QColor buttonText = completed ? QColor(Qt::white) : LessonLook::ink();
    const QColor buttonFill = completed ? slate() : m_accent;
    m_start->setIcon(completed ? LessonIcons::replay(buttonText) : LessonIcons::play(buttonText));
    m_start->setIconSize(QSize(22, 22));
    m_start->setMinimumHeight(50);
    m_start->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_start->setFont(LessonFonts::font(LessonLook::textFamily(), 17, QFont::Bold, this));
    m_start->setCursor(Qt::PointingHandCursor);
    // The button's own sheet wins over the QPushButton rules of a page around it. The opaque
    // colours can use name(), but the disabled ones are translucent and need stepCardRgba.
    m_start->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 16px;"
                                          " padding: 0 18px; }"
                                          "QPushButton:disabled { background: %3; color: %4; }")
                               .arg(buttonFill.name(), buttonText.name(), stepCardRgba(roleAt(LessonColour::veil, 40)),
                                    stepCardRgba(roleAt(LessonColour::veil, 120))));
    // A disabled button sends no clicks, so `start` cannot run from a locked card.
    m_start->setEnabled(!locked);
    connect(m_start, &QPushButton::clicked, this, [start = std::move(start)] {
        if (start)
            start();
    });

    auto *heading = new QVBoxLayout;
    heading->setSpacing(2);
    heading->addWidget(m_badge);
    heading->addWidget(m_title);
    auto *top = new QHBoxLayout;
    top->setSpacing(12);
    top->addWidget(tile, 0, Qt::AlignTop);
    top->addLayout(heading, 1);
    top->addWidget(m_details, 0, Qt::AlignTop);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 18, 18, 18);
    layout->setSpacing(12);
    layout->addLayout(top);
    layout->addWidget(m_description);
    layout->addWidget(m_start);
}

QColor LessonStepCard::borderColour() const
{
    return m_completed ? LessonLook::success() : roleAt(LessonColour::veil, 31);
}

void LessonStepCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // Half of the 1.5 wide outline, 0.75, falls outside the path, and the inset of 1 leaves room
    // for it.
    shape.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 22, 22);
    painter.fillPath(shape, roleAt(LessonColour::nightCard, 230));
    painter.setPen(QPen(borderColour(), 1.5));
    painter.drawPath(shape);
}

#include "moc_lesson_step_card.cpp"
