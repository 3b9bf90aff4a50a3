/*
 * Builds a shop card from an Options value: the constructor stacks the picture, texts and buttons
 * in a layout, paintEvent draws the rounded ground and border behind them, and mouseReleaseEvent
 * turns a left click into onTap. The options are kept for the card's life, because painting and
 * clicking read them again.
 */
#include "features/family/team_shop/team_reward_tile.h"

#include "features/family/team_shop/team_reward_picture.h"
#include "kit/zori/zori_look.h"
#include "kit/ui/plain_label.h"
#include "kit/ui/look_sheet.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

// Copies the text and counts the characters since the last space or break. A word of 40 letters
// gets breaks after 18 and 36 letters, one of 18 gets none. No break goes between the halves of a
// surrogate pair, which counts once, or before a combining mark. A zero-width space already there
// restarts the count, so text passed through twice gains no second break.
QString TeamRewardTile::breakable(const QString &text)
{
    // Words up to this length wrap as words; a longer one is broken into pieces of this length.
    constexpr int kLongest = 18;
    QString out;
    out.reserve(text.size());
    int run = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isSpace() || c == QChar(0x200B)) {
            run = 0;
        } else if (run >= kLongest && !c.isLowSurrogate() && !c.isMark()) {
            out.append(QChar(0x200B));
            run = 0;
        }
        out.append(c);
        if (!c.isSpace() && !c.isHighSurrogate() && c != QChar(0x200B))
            ++run;
    }
    return out;
}

TeamRewardTile::TeamRewardTile(Options options, QWidget *parent) : QFrame(parent), m_options(std::move(options))
{
    setProperty("muted", m_options.muted);
    setCursor(m_options.onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
    const ZoriTheme &theme = ZoriLook::theme();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 14);
    outer->setSpacing(8);
    m_picture = new TeamRewardPicture(m_options.visualId, this);
    outer->addWidget(m_picture);
    // A child of the picture and in no layout: it lies over the picture's top left corner.
    m_badge = plainLabel(m_options.badge, m_picture, QStringLiteral("tile-badge"));
    m_badge->setWordWrap(false);
    m_badge->setStyleSheet(
        lookSheet(QStringLiteral("background: %zori.rewardBadge%; color: %1; border-radius: 9px; padding: 3px 9px;"
                                 " font-size: 12px; font-weight: 700;")
                      .arg(theme.text.name())));
    m_badge->setVisible(!m_options.badge.isEmpty());
    m_badge->move(10, 10);

    auto *column = new QVBoxLayout;
    column->setContentsMargins(14, 0, 14, 0);
    column->setSpacing(6);
    QLabel *title = plainLabel(breakable(m_options.title), this, QStringLiteral("tile-title"));
    title->setStyleSheet(QStringLiteral("font-weight: 800; font-size: 16px; color: %1;").arg(theme.text.name()));
    column->addWidget(title);
    // With actionFirst the order is title, main button, description, price, note, second button;
    // otherwise the main button comes after the note.
    if (m_options.actionFirst && m_options.mainButton) {
        column->addSpacing(4);
        column->addWidget(m_options.mainButton);
    }
    QLabel *description = plainLabel(breakable(m_options.description), this, QStringLiteral("tile-description"));
    description->setStyleSheet(QStringLiteral("font-size: 12px; color: %1;").arg(theme.mutedText.name()));
    description->setVisible(!m_options.description.isEmpty());
    column->addWidget(description);
    QLabel *price = plainLabel(m_options.priceLine, this, QStringLiteral("tile-price"));
    price->setStyleSheet(QStringLiteral("font-weight: 800; color: %1;").arg(theme.accent.name()));
    column->addWidget(price);
    if (m_options.note) {
        QLabel *note = plainLabel(breakable(*m_options.note), this, QStringLiteral("tile-note"));
        note->setStyleSheet(QStringLiteral("font-size: 12px; color: %1;").arg(theme.mutedText.name()));
        column->addWidget(note);
    }
    if (!m_options.actionFirst && m_options.mainButton)
        column->addWidget(m_options.mainButton);
    if (m_options.secondButton)
        column->addWidget(m_options.secondButton);
    column->addStretch(1);
    outer->addLayout(column, 1);
    // From here the card owns its buttons and deletes them with itself; either may be null.
    for (QPushButton *button : {m_options.mainButton, m_options.secondButton}) {
        if (button)
            button->setParent(this);
    }
}

void TeamRewardTile::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    // No layout sizes the badge, so it is fitted to its text here.
    m_badge->adjustSize();
}

void TeamRewardTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ZoriTheme &theme = ZoriLook::theme();
    QPainterPath card;
    // Half a pixel inwards, so that the border's one-pixel line falls on whole pixels and is not
    // cut at the edge.
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    painter.fillPath(card, theme.card);
    QColor border = theme.accent;
    border.setAlphaF(m_options.muted ? 0.12 : 0.35);
    painter.setPen(QPen(border, 1));
    painter.drawPath(card);
}

void TeamRewardTile::mouseReleaseEvent(QMouseEvent *event)
{
    QFrame::mouseReleaseEvent(event);
    // A press dragged off the card and released outside does not count as a tap.
    if (event->button() == Qt::LeftButton && m_options.onTap && rect().contains(event->position().toPoint()))
        m_options.onTap();
}
