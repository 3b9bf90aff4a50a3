/*
 * Lays out the start sheet and its two tiles, and passes each press on to the action the caller
 * supplied. A tile is a button that paints only its rounded background; the labels in its inner
 * layout draw the icon and the words, and that layout also decides the tile's size. The sheet
 * builds its labels and tiles without words first, then fills them in at the end of its
 * constructor. The look's theme is read in the constructors.
 */
#include "features/family/hub/player_start_sheet.h"

#include "kit/zori/zori_icons.h"
#include "kit/zori/zori_look.h"
#include "kit/ui/plain_label.h"
#include "kit/ui/text_colour.h"
#include "kit/zori/zori_colours.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {
// The parent must not be null: its device pixel ratio sets the resolution at which the icon is
// tinted, so the symbol stays sharp on dense screens.
QLabel *startSheetSymbol(const QString &name, int size, const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setFixedSize(size, size);
    label->setAlignment(Qt::AlignCenter);
    label->setPixmap(zoriTintedPixmap(zoriIcon(name), size, colour, parent->devicePixelRatioF()));
    return label;
}

// Starts from the label's current font, so the family is kept and only size, weight and spacing
// change. A spacing of 0, the default, leaves the font's own letter spacing alone.
void startSheetTextStyle(QLabel *label, int pixelSize, bool bold, const QColor &colour, qreal spacing = 0)
{
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    if (spacing > 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    label->setFont(font);
    // Through the kit: the family look's label rule and a button's own text colour would win over a palette.
    setTextColour(label, colour);
}

const QColor kStartRocketAccent = QColor::fromRgba(ZoriColour::startRocket);
const QColor kStartGlobeAccent = QColor::fromRgba(ZoriColour::startGlobe);
} // namespace

LaunchChoice::LaunchChoice(const QIcon &icon, const QColor &accent, std::function<void()> onTap, QWidget *parent)
    : QPushButton(parent)
    , m_accent(accent)
{
    // The layout is set on the button itself, so the labels become its children and the button has
    // to take its size from them; see sizeHint() and heightForWidth().
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    const ZoriTheme &theme = ZoriLook::theme();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(18, 16, 18, 18);
    column->setSpacing(8);
    auto *top = new QHBoxLayout;
    top->setSpacing(12);
    auto *box = new QLabel(this);
    box->setFixedSize(44, 44);
    box->setAlignment(Qt::AlignCenter);
    // The box uses the accent at 22% opacity, written as #AARRGGBB so that the style sheet keeps
    // the alpha.
    QColor tint = accent;
    tint.setAlphaF(0.22f);
    box->setStyleSheet(QStringLiteral("background: %1; border-radius: 14px;").arg(tint.name(QColor::HexArgb)));
    box->setPixmap(zoriTintedPixmap(icon, 26, accent, devicePixelRatioF()));
    top->addWidget(box);
    m_eyebrow = plainLabel(QString(), this);
    startSheetTextStyle(m_eyebrow, 12, true, accent, 1.4);
    // Stretch 1 gives the eyebrow the spare width, which pushes the arrow to the right edge.
    top->addWidget(m_eyebrow, 1, Qt::AlignVCenter);
    top->addWidget(startSheetSymbol(QStringLiteral("arrow_forward"), 22, accent, this));
    column->addLayout(top);
    m_title = plainLabel(QString(), this);
    startSheetTextStyle(m_title, 21, true, theme.text);
    column->addWidget(m_title);
    m_description = plainLabel(QString(), this);
    startSheetTextStyle(m_description, 15, false, theme.mutedText);
    column->addWidget(m_description);
    // Runs after the last label is added, so it covers the icon, the arrow and the three texts.
    // Mouse events then go to the button beneath, and a press on a word counts as a press on the
    // tile.
    for (QLabel *label : findChildren<QLabel *>())
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(this, &QPushButton::clicked, this, [onTap = std::move(onTap)] {
        if (onTap)
            onTap();
    });
}

void LaunchChoice::setTexts(const QString &title, const QString &description, const QString &eyebrow)
{
    // The button's own text is never painted, because paintEvent() does not call the base class.
    // It is set so that title() can return it; the visible title is the label.
    setText(title);
    setAccessibleName(title);
    setAccessibleDescription(description);
    m_title->setText(title);
    m_description->setText(description);
    m_eyebrow->setText(eyebrow);
    // The size hints come from the labels, so the outer layout has to ask for them again after the
    // words change.
    updateGeometry();
}

QString LaunchChoice::description() const { return m_description->text(); }
QString LaunchChoice::eyebrow() const { return m_eyebrow->text(); }

// QPushButton would measure its own text and icon and know nothing of the inner layout, so the
// size questions go to the layout instead.
QSize LaunchChoice::sizeHint() const { return layout()->sizeHint(); }
QSize LaunchChoice::minimumSizeHint() const { return layout()->minimumSize(); }
// The total height includes the layout's margins: a narrower tile can ask for more height when its
// texts wrap.
int LaunchChoice::heightForWidth(int width) const { return layout()->totalHeightForWidth(width); }

void LaunchChoice::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = m_accent;
    // Pressed wins over hovered: 0.2 while held down, 0.14 under the mouse, 0.09 at rest.
    fill.setAlphaF(isDown() ? 0.2f : (underMouse() ? 0.14f : 0.09f));
    QColor border = m_accent;
    border.setAlphaF(hasFocus() ? 0.9f : 0.4f);
    painter.setBrush(fill);
    painter.setPen(QPen(border, hasFocus() ? 2 : 1));
    // The inset of 1 keeps the border inside the widget: the focused pen is 2 wide and centred on
    // the outline, so it covers 0 to 2 from the edge and is not cut off.
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 22, 22);
}

PlayerStartSheet::PlayerStartSheet(Actions actions, QWidget *parent) : QWidget(parent), m_actions(std::move(actions))
{
    setMaximumWidth(kMaxWidth);
    const ZoriTheme &theme = ZoriLook::theme();
    // Its light words need the look's dark sheet behind them, whatever panel holds it.
    QPalette ground = palette();
    ground.setColor(QPalette::Window, theme.sheet);
    setPalette(ground);
    // A plain child widget does not paint its palette's window colour unless this is on; without
    // it the sheet colour set above would not show.
    setAutoFillBackground(true);
    // Wraps a copy of an action so that an empty one makes its button do nothing, where calling an
    // empty std::function would throw.
    const auto run = [](const std::function<void()> &action) {
        return [action] {
            if (action)
                action();
        };
    };
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 24);
    column->setSpacing(0);
    auto *top = new QHBoxLayout;
    top->setSpacing(10);
    top->addWidget(startSheetSymbol(QStringLiteral("sparkle"), 22, QColor::fromRgba(ZoriColour::startSparkle), this));
    m_eyebrow = plainLabel(QString(), this, QStringLiteral("player-start-eyebrow"));
    startSheetTextStyle(m_eyebrow, 12, true, theme.accent, 1.6);
    top->addWidget(m_eyebrow, 1, Qt::AlignVCenter);
    // The symbol in the sheet's text colour: the icon's own ink is dark.
    m_close = new QPushButton(QIcon(zoriTintedPixmap(zoriIcon(QStringLiteral("close")), 24, theme.text, devicePixelRatioF())),
                              QString(), this);
    m_close->setObjectName(QStringLiteral("player-start-close"));
    m_close->setFlat(true);
    m_close->setFixedSize(48, 48);
    top->addWidget(m_close);
    column->addLayout(top);
    column->addSpacing(8);
    m_heading = plainLabel(QString(), this, QStringLiteral("player-start-heading"));
    startSheetTextStyle(m_heading, 27, true, theme.text);
    column->addWidget(m_heading);
    column->addSpacing(6);
    m_line = plainLabel(QString(), this, QStringLiteral("player-start-line"));
    startSheetTextStyle(m_line, 15, false, theme.mutedText);
    column->addWidget(m_line);
    column->addSpacing(20);
    m_create = new LaunchChoice(zoriIcon(QStringLiteral("rocket")), kStartRocketAccent, run(m_actions.createPlayer), this);
    m_create->setObjectName(QStringLiteral("player-start-create"));
    column->addWidget(m_create);
    column->addSpacing(kChoiceGap);
    m_connect = new LaunchChoice(zoriIcon(QStringLiteral("globe")), kStartGlobeAccent, run(m_actions.connectWorld), this);
    m_connect->setObjectName(QStringLiteral("player-start-connect"));
    column->addWidget(m_connect);
    connect(m_close, &QPushButton::clicked, this, run(m_actions.close));
    // The sheet's texts are English in every app language.
    m_eyebrow->setText(QStringLiteral("YOUR NEXT ADVENTURE"));
    m_heading->setText(QStringLiteral("Ready for lift-off?"));
    m_line->setText(QStringLiteral("A new player. A new world. Choose where your adventure begins."));
    m_create->setTexts(QStringLiteral("Create a game player"),
                       QStringLiteral("Create a fun player profile for arcade and word games. No evaluation needed."),
                       QStringLiteral("PLAY & EXPLORE"));
    m_connect->setTexts(QStringLiteral("Connect to a Vuvivovo Dered"),
                        QStringLiteral("Find your learning provider, or connect to another world."),
                        QStringLiteral("LEARN & GROW"));
    m_close->setToolTip(QStringLiteral("Close"));
    // The button shows only an icon and has no text, so a screen reader needs this name.
    m_close->setAccessibleName(m_close->toolTip());
}
