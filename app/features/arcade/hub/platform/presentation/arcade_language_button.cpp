/*
 * Draws a pill-shaped language picker by hand and opens a two-entry menu under it. The code given
 * at construction fixes the face, the tooltip and the checked entry; a pick only calls the handler
 * with the entry's code. sizeHint and paintEvent add up the same padding, icon, gap and chevron
 * constants, so a change to one needs the same change in the other.
 */
#include "features/arcade/hub/platform/presentation/arcade_language_button.h"
#include "kit/shared/arcade/arcade_colours.h"
#include "kit/ui/role_alpha.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int kLanguageIconSide = 18;
constexpr int kLanguageChevronSide = 16;
constexpr int kLanguagePadding = 12;
constexpr int kLanguageGap = 6;
} // namespace

ArcadeLanguageButton::ArcadeLanguageButton(const QString &code, std::function<void(const QString &)> onSelected,
                                           bool enabled, QWidget *parent)
    : QToolButton(parent), m_code(code), m_onSelected(std::move(onSelected)), m_menu(new QMenu(this))
{
    setObjectName(QStringLiteral("arcade-language"));
    // Codes other than "af" get the English face, while the check mark needs an exact match. An
    // empty code therefore reads "English" with neither entry checked.
    const bool afrikaans = code == QLatin1String("af");
    setText(afrikaans ? QStringLiteral("Afrikaans") : QStringLiteral("English"));
    setToolTip(afrikaans ? QStringLiteral("Kies jou taal") : QStringLiteral("Choose your language"));
    setAccessibleDescription(toolTip());
    setIcon(QIcon(QStringLiteral(":/assets/images/icons/language.svg")));
    setIconSize(QSize(kLanguageIconSide, kLanguageIconSide));
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);
    setCursor(Qt::PointingHandCursor);

    const std::pair<const char *, const char *> choices[] = {{"English", "en"}, {"Afrikaans", "af"}};
    for (const auto &[label, value] : choices) {
        QAction *action = m_menu->addAction(QString::fromLatin1(label));
        action->setData(QString::fromLatin1(value));
        action->setCheckable(true);
        connect(action, &QAction::triggered, this, [this, action] {
            // The mark stays on the code the button was built with until its owner rebuilds it.
            markCurrent();
            // An empty std::function throws when it is called, so a picker without a handler just
            // closes its menu.
            if (m_onSelected)
                m_onSelected(action->data().toString());
        });
    }
    markCurrent();

    // Only the value true enables the picker; a disabled one still shows its face.
    setEnabled(enabled);
    connect(this, &QToolButton::clicked, this, &ArcadeLanguageButton::openMenu);
}

void ArcadeLanguageButton::markCurrent()
{
    // Triggering a checkable action flips its own check, so both marks are set again from m_code.
    for (QAction *action : m_menu->actions())
        action->setChecked(action->data().toString() == m_code);
}

void ArcadeLanguageButton::openMenu()
{
    if (!isEnabled())
        return;
    const QList<QAction *> actions = m_menu->actions();
    QAction *current = nullptr;
    for (QAction *action : actions) {
        if (action->isChecked())
            current = action;
    }
    // The menu opens with the current entry at the button's lower left corner. With no checked
    // entry, current is null and the menu's top goes there.
    m_menu->popup(mapToGlobal(QPoint(0, height())), current);
}

QSize ArcadeLanguageButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    // The fixed parts come to 12 * 2 + 18 + 6 + 6 + 16 = 70, so a text 60 px wide asks for 130 px.
    const int width = kLanguagePadding * 2 + kLanguageIconSide + kLanguageGap + metrics.horizontalAdvance(text())
                      + kLanguageGap + kLanguageChevronSide;
    // A font 18 px high would give 34 and is raised to 36; one 24 px high gives 40.
    return QSize(width, std::max(36, metrics.height() + 16));
}

void ArcadeLanguageButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the 1 px outline, which is centred on its path, inside the
    // widget.
    const QRectF pill = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = pill.height() / 2;
    painter.setPen(QPen(roleAt(ArcadeColour::veil, 64), 1));
    painter.setBrush(roleAt(ArcadeColour::veil, underMouse() ? 46 : 30));
    painter.drawRoundedRect(pill, radius, radius);

    const QColor ink = Qt::white;
    int x = kLanguagePadding;
    QPixmap glyph = icon().pixmap(iconSize(), devicePixelRatioF());
    if (!glyph.isNull()) {
        // SourceIn keeps the glyph's alpha and replaces its colour with the ink. This painter ends
        // with the block, before the pixmap is drawn.
        QPainter tint(&glyph);
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(glyph.rect(), ink);
    }
    painter.drawPixmap(QPoint(x, (height() - kLanguageIconSide) / 2), glyph);
    x += kLanguageIconSide + kLanguageGap;

    const QFontMetrics metrics(font());
    const int textWidth = metrics.horizontalAdvance(text());
    painter.setPen(ink);
    painter.setFont(font());
    // The extra pixel keeps rounding of the advance from clipping the last letter.
    painter.drawText(QRect(x, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    x += textWidth + kLanguageGap;

    // The expand-more chevron.
    const qreal cx = x + kLanguageChevronSide / 2.0;
    const qreal cy = height() / 2.0;
    QPainterPath chevron;
    chevron.moveTo(cx - 4, cy - 2);
    chevron.lineTo(cx, cy + 2);
    chevron.lineTo(cx + 4, cy - 2);
    painter.setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(chevron);

    if (hasFocus()) {
        painter.setPen(QPen(ink, 2));
        painter.drawRoundedRect(pill.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
    }
}

#include "moc_arcade_language_button.cpp"
