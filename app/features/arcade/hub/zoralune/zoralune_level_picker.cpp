/*
 * Builds a column of checkable cards, one for each level band, and animates their selection. A
 * click only reports the band's first level through the callback; the marks change when the owner
 * then calls setSelectedLevel, which tells each card whether its level matches. A card holds a
 * selection value between 0 and 1 that drives its border and fill, while the dot in the radio mark
 * follows the checked state at once.
 */
#include "features/arcade/hub/zoralune/zoralune_level_picker.h"

#include "kit/ui/plain_label.h"
#include "kit/ui/reduced_motion.h"
#include "kit/shared/arcade/arcade_colours.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {
constexpr QRgb kLevelCardFill = ArcadeColour::levelCard;
constexpr QRgb kLevelCardBorder = ArcadeColour::levelCardBorder;
constexpr QRgb kLevelObjectiveInk = ArcadeColour::smoke;
constexpr int kLevelCardPadding = 14;

QColor levelBlend(const QColor &from, const QColor &to, qreal t)
{
    return QColor::fromRgbF(from.redF() + (to.redF() - from.redF()) * t,
                            from.greenF() + (to.greenF() - from.greenF()) * t,
                            from.blueF() + (to.blueF() - from.blueF()) * t,
                            from.alphaF() + (to.alphaF() - from.alphaF()) * t);
}
} // namespace

ZoraluneLevelCard::ZoraluneLevelCard(const QString &title, const QString &objective, const QColor &accent,
                                     int firstLevel, bool selected, QWidget *parent)
    : QAbstractButton(parent), m_accent(accent), m_firstLevel(firstLevel), m_selection(selected ? 1 : 0),
      m_animation(new QVariantAnimation(this))
{
    setCheckable(true);
    setChecked(selected);
    setCursor(Qt::PointingHandCursor);
    // The button's own text is not painted by paintEvent; the visible title is the label made
    // below.
    setText(title);
    setAccessibleName(title);
    setAccessibleDescription(objective);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kLevelCardPadding, kLevelCardPadding, kLevelCardPadding, kLevelCardPadding);
    row->setSpacing(12);
    // Keeps the place free where paintEvent draws the radio mark, which is not a widget of its
    // own.
    row->addSpacing(kRadioSize);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = plainLabel(title, this);
    QFont titleFont = m_title->font();
    titleFont.setPixelSize(16);
    titleFont.setWeight(QFont::ExtraBold);
    m_title->setFont(titleFont);
    QPalette titleInk = m_title->palette();
    titleInk.setColor(QPalette::WindowText, Qt::white);
    m_title->setPalette(titleInk);
    m_objective = plainLabel(objective, this);
    QFont objectiveFont = m_objective->font();
    objectiveFont.setPixelSize(13);
    m_objective->setFont(objectiveFont);
    QPalette objectiveInk = m_objective->palette();
    objectiveInk.setColor(QPalette::WindowText, QColor::fromRgba(kLevelObjectiveInk));
    m_objective->setPalette(objectiveInk);
    for (QLabel *label : {m_title, m_objective}) {
        // Clicks on the words pass through to the card, so its whole area acts as the button.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(label);
    }
    row->addLayout(texts, 1);

    m_animation->setDuration(kSelectionMs);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_selection = value.toReal();
        update();
    });
}

QString ZoraluneLevelCard::title() const
{
    return m_title->text();
}

QString ZoraluneLevelCard::objective() const
{
    return m_objective->text();
}

void ZoraluneLevelCard::setSelected(bool selected)
{
    // An unchanged state returns early, which also lets a running animation finish undisturbed.
    if (selected == isChecked())
        return;
    setChecked(selected);
    const qreal target = selected ? 1 : 0;
    m_animation->stop();
    // With reduced motion the value jumps to its end and is repainted here, since no animation
    // step will do it.
    if (ReducedMotion::enabled()) {
        m_selection = target;
        update();
        return;
    }
    // Starting from the current value avoids a jump when the selection flips midway: a card at 0.6
    // that is deselected fades from 0.6 to 0.
    m_animation->setStartValue(m_selection);
    m_animation->setEndValue(target);
    m_animation->start();
}

QSize ZoraluneLevelCard::sizeHint() const
{
    return layout() ? layout()->sizeHint() : QSize(200, 64);
}

QSize ZoraluneLevelCard::minimumSizeHint() const
{
    return layout() ? layout()->minimumSize() : QSize(120, 64);
}

void ZoraluneLevelCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor fill = QColor::fromRgba(kLevelCardFill);
    const QColor border = QColor::fromRgba(kLevelCardBorder);
    const QColor lighter = fill.lighter(135);
    // The border changes colour and grows from 1 to 2 units; at a selection of 0.5 it is 1.5 wide.
    // The inset of 1 below fits the widest pen.
    painter.setPen(QPen(levelBlend(border, m_accent, m_selection), 1 + m_selection));
    painter.setBrush(levelBlend(fill, lighter, m_selection));
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 16, 16);

    // Centred vertically: a card 64 high puts the 22-unit mark at 21 from the top.
    const QRectF radio(kLevelCardPadding, (height() - kRadioSize) / 2.0, kRadioSize, kRadioSize);
    painter.setPen(QPen(m_accent, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(radio.adjusted(1, 1, -1, -1));
    if (isChecked()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_accent);
        // An inset of 6 on both sides leaves a dot 10 across.
        painter.drawEllipse(radio.adjusted(6, 6, -6, -6));
    }
    // Drawn last, so that the focus ring lies over the fill and inside the border.
    if (hasFocus()) {
        painter.setPen(QPen(Qt::white, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 15, 15);
    }
}

ZoraluneLevelPicker::ZoraluneLevelPicker(const ZoraluneExpedition &expedition, int selectedLevel,
                                         std::function<void(int)> onSelect, const QString &language, QWidget *parent)
    : QWidget(parent), m_onSelect(std::move(onSelect))
{
    const bool afrikaans = language == QLatin1String("af");
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // A lone band has nothing to be numbered against, so it gets a title without a number.
    const bool single = expedition.objectiveLevels.size() == 1;
    for (int n = 0; n < expedition.objectiveLevels.size(); ++n) {
        // The title counts bands, while the card carries the band's first level: with bands
        // starting at 1, 4 and 7 the third card reads "Level 3" and reports 7.
        const int level = expedition.objectiveLevels.at(n);
        const QString title = single ? (afrikaans ? QStringLiteral("Oefenmissie") : QStringLiteral("Practice mission"))
                                     : (afrikaans ? QStringLiteral("Vlak %1") : QStringLiteral("Level %1")).arg(n + 1);
        auto *card = new ZoraluneLevelCard(title, expedition.objective(level, language), expedition.accent(), level,
                                           level == selectedLevel, this);
        // The level is captured by value because it ends with this loop pass. A click on the card
        // already selected is reported too.
        connect(card, &QAbstractButton::clicked, this, [this, level] {
            if (m_onSelect)
                m_onSelect(level);
        });
        column->addWidget(card);
        m_cards.append(card);
    }
}

void ZoraluneLevelPicker::setSelectedLevel(int level)
{
    // Every card is told its state, so the old mark fades out while the new one fades in; cards
    // that keep their state ignore the call.
    for (ZoraluneLevelCard *card : std::as_const(m_cards))
        card->setSelected(card->firstLevel() == level);
}

#include "moc_zoralune_level_picker.cpp"
