/*
 * Builds a tabbed guide to XP and Revez and shows it in a dialog over the caller's window. Three
 * chips switch between three scrolling pages, and the first page holds a small earn-and-spend
 * example. The page and the example's step live in the controller; widgets are updated from it
 * after each change. The builder helpers create labels without text and register them with their
 * keys in m_texts, so the pages stay wordless until retranslate() runs at the end of the
 * constructor. The task of showZoraluneRewardsGuide() lasts as long as the dialog.
 */
#include "features/arcade/hub/revez/zoralune_rewards_guide.h"

#include "features/rewards/ledger/store/store_asset_image.h"
#include "core/async.h"
#include "kit/ui/literal_ampersands.h"
#include "kit/ui/rewards_copy.h"
#include "kit/ui/see_through_page.h"
#include "kit/shared/arcade/arcade_colours.h"
#include "kit/ui/language_reread.h"
#include "kit/ui/look_sheet.h"

#include <QAccessible>
#include <QButtonGroup>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>


namespace {
const QColor kGuideTeal = QColor::fromRgba(ArcadeColour::guideAccent);
const QColor kGuideGold = QColor::fromRgba(ArcadeColour::gold);
const QColor kGuideViolet = QColor::fromRgba(ArcadeColour::lilac);

// The hero card: the space garden under a navy veil.
class GuideHeroCard : public QFrame
{
public:
    // The artwork is decoded once here, so that repaints only have to draw it.
    explicit GuideHeroCard(QWidget *parent = nullptr)
        : QFrame(parent), m_garden(StoreAssetImage::decodeAsset(QStringLiteral("assets/images/arcade/space_garden.png"), 1024))
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 24, 24);
        // The clip comes first so that all three layers get the rounded corners. The page colour
        // lies under the artwork, and the scrim goes last so that it tints the artwork.
        painter.setClipPath(shape);
        painter.fillRect(rect(), QColor::fromRgba(ArcadeColour::page));
        StoreAssetImage::drawFitted(painter, QRectF(rect()), m_garden, ArtworkFit::cover);
        painter.fillRect(rect(), QColor::fromRgba(ArcadeColour::guideScrim));
    }

private:
    QImage m_garden;
};

// HexRgb gives #rrggbb without alpha, a form style sheets accept; card() writes its translucent
// border as rgba() instead.
QString guideColourName(const QColor &colour)
{
    return colour.name(QColor::HexRgb);
}
} // namespace

// Pages run from 0 to 2, in the order of the chips and the stack. Any other value leaves the page
// as it was.
void ZoraluneRewardsGuideController::selectPage(int page)
{
    if (page >= 0 && page <= 2)
        m_page = page;
}

// Earning counts only at step 0, so a repeated call adds nothing.
void ZoraluneRewardsGuideController::earn()
{
    if (m_step == 0)
        m_step = 1;
}

// Spending needs the earned step first; at step 0 or 2 the call does nothing.
void ZoraluneRewardsGuideController::spend()
{
    if (m_step == 1)
        m_step = 2;
}

// The balance is looked up from the step, not added up: earning takes 80 to 100, a gain of 20, and
// spending takes 100 to 70, a cost of 30.
int ZoraluneRewardsGuideController::exampleRevez() const
{
    return m_step == 0 ? 80 : m_step == 1 ? 100 : 70;
}

QString ZoraluneRewardsGuideController::stepTextKey() const
{
    return m_step == 0 ? QStringLiteral("guide.exampleStart")
           : m_step == 1 ? QStringLiteral("guide.exampleEarned")
                         : QStringLiteral("guide.exampleSpent");
}

// The second widget always gets a stretch. With equalWidths the first gets the same one; without
// it the first takes no share of the spare space. The pair starts stacked, and the first resize
// event picks the real direction.
GuideResponsivePair::GuideResponsivePair(QWidget *first, QWidget *second, int threshold, bool equalWidths, QWidget *parent)
    : QWidget(parent), m_layout(new QBoxLayout(QBoxLayout::TopToBottom, this)), m_threshold(threshold)
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(12);
    m_layout->addWidget(first, equalWidths ? 1 : 0);
    m_layout->addWidget(second, 1);
}

void GuideResponsivePair::resizeEvent(QResizeEvent *)
{
    // The pair's own width decides, not the window's. With a threshold of 440, a width of 440 goes
    // side by side and 439 stacks. The direction is set only when it differs, so ordinary resizes
    // do not touch the layout.
    const auto direction = width() >= m_threshold ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (m_layout->direction() != direction)
        m_layout->setDirection(direction);
}

ZoraluneRewardsGuide::ZoraluneRewardsGuide(bool forCentre, QWidget *parent) : QFrame(parent), m_forCentre(forCentre)
{
    setObjectName(QStringLiteral("rewardsGuide"));
    setAttribute(Qt::WA_StyledBackground);
    // Child widgets inherit this face; heading() replaces it with its own.
    QFont face(QStringLiteral("Sen"));
    face.setPixelSize(14);
    setFont(face);
    // The selectors in brackets match dynamic properties set while the widgets are built:
    // guideBody in body(), guideChip on the chips below, guideAction and guideText in example().
    // The names must stay equal on both sides, since a mismatch drops the styling without an
    // error.
    setStyleSheet(lookSheet(QStringLiteral(
        "#rewardsGuide { background: %arcade.guidePanel%; border: 1px solid %arcade.panelBorder%; border-radius: 28px; "
        "}"
        "QLabel { color: white; background: transparent; }"
        "QLabel[guideBody=\"true\"] { color: %arcade.guideBody%; }"
        "QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; border: none; }"
        "QPushButton[guideChip=\"true\"] { color: white; background: %arcade.guideChip%; border: 1px solid "
        "%arcade.panelBorder%;"
        " border-radius: 16px; padding: 6px 14px; }"
        "QPushButton[guideChip=\"true\"]:checked { color: %arcade.ink%; background: %arcade.gold%; border-color: "
        "%arcade.gold%; }"
        "QPushButton[guideAction=\"true\"] { color: %arcade.ink%; background: %arcade.gold%; border: none; "
        "border-radius: 16px;"
        " min-height: 48px; padding: 0 18px; font-weight: 700; }"
        "QPushButton[guideText=\"true\"] { color: %arcade.gold%; background: transparent; border: none; min-height: "
        "40px;"
        " font-weight: 700; }"
        "QToolButton { color: white; background: %arcade.iconButton%; border: none; border-radius: 16px; }"
        "QScrollBar:vertical { background: transparent; width: 8px; margin: 0; }"
        "QScrollBar::handle:vertical { background: %arcade.panelBorder%; border-radius: 4px; min-height: 24px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }")));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(12);

    // Widgets made without a parent here pass to the guide once their layout is attached to its
    // main layout.
    auto *header = new QHBoxLayout;
    auto *sparkle = new QLabel(QStringLiteral("\u2726"));
    sparkle->setStyleSheet(QStringLiteral("color: %1; font-size: 22px;").arg(guideColourName(kGuideGold)));
    header->addWidget(sparkle);
    auto *title = translated(new QLabel, QStringLiteral("guide.title"));
    title->setStyleSheet(QStringLiteral("color: %1; font-size: 12px; font-weight: 700; letter-spacing: 1px;")
                             .arg(guideColourName(kGuideTeal)));
    header->addWidget(title, 1);
    m_close = new QToolButton;
    m_close->setText(QStringLiteral("\u2715"));
    m_close->setFixedSize(40, 40);
    connect(m_close, &QToolButton::clicked, this, &ZoraluneRewardsGuide::closeRequested);
    header->addWidget(m_close);
    layout->addLayout(header);

    auto *chipRow = new QHBoxLayout;
    chipRow->setSpacing(8);
    // A button group is exclusive by default, so checking one chip unchecks the others.
    auto *group = new QButtonGroup(this);
    const QStringList chipKeys{QStringLiteral("guide.rewardsTab"), QStringLiteral("guide.earnTab"),
                               forCentre ? QStringLiteral("guide.centreTab") : QStringLiteral("guide.parentTab")};
    // The index ties a chip to its page: it is the group id and the argument of selectPage(), so
    // chipKeys must keep the order in which the pages are stacked below.
    for (int index = 0; index < chipKeys.size(); ++index) {
        auto *chip = new QPushButton;
        chip->setProperty("guideChip", true);
        chip->setCheckable(true);
        chip->setChecked(index == 0);
        m_texts.append({chip, chipKeys[index]});
        group->addButton(chip, index);
        chipRow->addWidget(chip);
        m_chips.append(chip);
        connect(chip, &QPushButton::clicked, this, [this, index] { selectPage(index); });
    }
    chipRow->addStretch(1);
    layout->addLayout(chipRow);

    auto *divider = new QFrame;
    divider->setFixedHeight(1);
    divider->setStyleSheet(lookSheet(QStringLiteral("background: %arcade.panelBorder%;")));
    layout->addWidget(divider);

    m_pages = new QStackedWidget;
    // Building the pages also registers their texts in m_texts. A braced list is evaluated from
    // left to right, and the stack takes the pages in that order: 0 for rewards, 1 for earning, 2
    // for the audience.
    for (QWidget *page : {rewardsPage(), earningPage(), audiencePage()}) {
        QScrollArea *scroll = scrollPage(page);
        m_scrolls.append(scroll);
        m_pages->addWidget(scroll);
    }
    layout->addWidget(m_pages, 1);

    // Has to follow the building of chips and pages, since it writes the registered texts, the
    // close button's tooltip and the example's values.
    retranslate();
    LanguageReread::watch(this, [this] { retranslate(); });
    refreshExample();
}

// The widgets follow the page the controller accepted, not the argument. selectPage(5) therefore
// keeps the current page and only scrolls it back to the top.
void ZoraluneRewardsGuide::selectPage(int page)
{
    m_controller.selectPage(page);
    m_pages->setCurrentIndex(m_controller.page());
    // A clicked chip is checked already; this keeps the chips right when the call does not come
    // from a click.
    m_chips.value(m_controller.page())->setChecked(true);
    m_scrolls.value(m_controller.page())->verticalScrollBar()->setValue(0);
}

// The content must already have a layout, because its margins are set through it here.
QScrollArea *ZoraluneRewardsGuide::scrollPage(QWidget *content)
{
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    content->layout()->setContentsMargins(20, 20, 20, 20);
    setSeeThroughPage(scroll, content);
    return scroll;
}

// The label comes back without text; retranslate() fills it from m_texts. A text label made
// without this helper has to be registered or written elsewhere, or it stays empty.
QLabel *ZoraluneRewardsGuide::translated(QLabel *label, const QString &key)
{
    label->setWordWrap(true);
    m_texts.append({label, key});
    return label;
}

QLabel *ZoraluneRewardsGuide::heading(const QString &key, bool compact)
{
    QLabel *label = translated(new QLabel, key);
    QFont display(QStringLiteral("Kids"));
    display.setPixelSize(compact ? 25 : 32);
    label->setFont(display);
    return label;
}

QLabel *ZoraluneRewardsGuide::body(const QString &key)
{
    QLabel *label = translated(new QLabel, key);
    // Set before the label is shown, so the guide's sheet finds the property when it first styles
    // the label.
    label->setProperty("guideBody", true);
    return label;
}

QWidget *ZoraluneRewardsGuide::card(const QString &icon, const QColor &accent, const QString &titleKey,
                                    const QString &bodyKey)
{
    auto *frame = new QFrame;
    frame->setObjectName(QStringLiteral("guideCard"));
    QColor border = accent;
    // 90 of 255 leaves the border about 35 percent opaque, while glyph and title keep the full
    // accent.
    border.setAlpha(90);
    // The id selector keeps background and border on the frame itself. QLabel is a QFrame too, and
    // a rule without a selector would reach the labels inside.
    frame->setStyleSheet(
        lookSheet(QStringLiteral("#guideCard { background: %arcade.guideCard%; border: 1px solid rgba(%1, %2, %3, %4);"
                                 " border-radius: 20px; }"))
            .arg(border.red())
            .arg(border.green())
            .arg(border.blue())
            .arg(border.alpha()));
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(8);
    auto *glyph = new QLabel(icon);
    glyph->setStyleSheet(QStringLiteral("color: %1; font-size: 28px;").arg(guideColourName(accent)));
    layout->addWidget(glyph);
    QLabel *title = translated(new QLabel, titleKey);
    title->setStyleSheet(QStringLiteral("color: %1; font-size: 18px; font-weight: 700;").arg(guideColourName(accent)));
    layout->addWidget(title);
    layout->addWidget(body(bodyKey));
    return frame;
}

// One name yields both keys: "xp" gives guide.xpTitle and guide.xpBody.
QWidget *ZoraluneRewardsGuide::copyCard(const QString &name, const QString &icon, const QColor &accent)
{
    return card(icon, accent, QStringLiteral("guide.%1Title").arg(name), QStringLiteral("guide.%1Body").arg(name));
}

QWidget *ZoraluneRewardsGuide::rewardsPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setSpacing(16);

    auto *hero = new GuideHeroCard;
    auto *heroLayout = new QVBoxLayout(hero);
    heroLayout->setContentsMargins(20, 20, 20, 20);
    auto *robot = new QLabel;
    robot->setFixedSize(120, 120);
    // Decoded for 240 pixels, twice the label's side, then scaled to fit 120. A null image leaves
    // a blank label of the same size, so the hero text keeps its place.
    const QImage robotImage = StoreAssetImage::decodeAsset(QStringLiteral("assets/images/zida_robot.png"), 240);
    if (!robotImage.isNull())
        robot->setPixmap(QPixmap::fromImage(robotImage).scaled(120, 120, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    auto *heroText = new QWidget;
    auto *textLayout = new QVBoxLayout(heroText);
    textLayout->setContentsMargins(0, 0, 0, 0);
    textLayout->addWidget(heading(QStringLiteral("guide.heroTitle"), false));
    textLayout->addWidget(body(QStringLiteral("guide.heroBody")));
    textLayout->addStretch(1);
    // The hero layout has margins of 20 on both sides, so a pair 440 wide means a card 480 wide.
    // The robot gets no stretch, and the text takes the rest of the row.
    m_heroPair = new GuideResponsivePair(robot, heroText, 480 - 40, false);
    heroLayout->addWidget(m_heroPair);
    layout->addWidget(hero);

    m_cardPair = new GuideResponsivePair(copyCard(QStringLiteral("xp"), QStringLiteral("\u279A"), kGuideTeal),
                                         copyCard(QStringLiteral("revez"), QStringLiteral("\u25CE"), kGuideGold));
    layout->addWidget(m_cardPair);
    layout->addWidget(example());
    layout->addStretch(1);
    return page;
}

// The cards form one column at full width, and the closing stretch holds them at the top when the
// view is taller. The lessonRevez card repeats the glyph and gold of the revez card on the rewards
// page.
QWidget *ZoraluneRewardsGuide::earningPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setSpacing(12);
    layout->addWidget(heading(QStringLiteral("guide.earnTitle"), false));
    layout->addWidget(body(QStringLiteral("guide.earnBody")));
    layout->addWidget(copyCard(QStringLiteral("journey"), QStringLiteral("\u270E"), kGuideTeal));
    layout->addWidget(copyCard(QStringLiteral("lessonXp"), QStringLiteral("\u2197"), kGuideTeal));
    layout->addWidget(copyCard(QStringLiteral("lessonRevez"), QStringLiteral("\u25CE"), kGuideGold));
    layout->addWidget(copyCard(QStringLiteral("arcade"), QStringLiteral("\u265E"), kGuideViolet));
    layout->addWidget(copyCard(QStringLiteral("streak"), QStringLiteral("\u2739"), kGuideGold));
    layout->addStretch(1);
    return page;
}

// The audience word becomes part of the keys: the heading is guide.centreTitle for a centre and
// guide.parentTitle otherwise. The same flag picks the third chip's text, so tab and page agree.
QWidget *ZoraluneRewardsGuide::audiencePage()
{
    const QString audience = m_forCentre ? QStringLiteral("centre") : QStringLiteral("parent");
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setSpacing(12);
    layout->addWidget(heading(QStringLiteral("guide.%1Title").arg(audience), false));
    layout->addWidget(body(QStringLiteral("guide.%1Intro").arg(audience)));
    // Calls card() directly because the body key, such as guide.parentProgress, lacks the Body
    // ending that copyCard() would add.
    layout->addWidget(card(m_forCentre ? QStringLiteral("\u263A") : QStringLiteral("\u2665"), kGuideTeal,
                           QStringLiteral("guide.%1ProgressTitle").arg(audience),
                           QStringLiteral("guide.%1Progress").arg(audience)));
    layout->addWidget(copyCard(QStringLiteral("store"), QStringLiteral("\u2302"), kGuideGold));
    layout->addWidget(copyCard(QStringLiteral("achievement"), QStringLiteral("\u272A"), kGuideViolet));
    layout->addWidget(copyCard(QStringLiteral("future"), QStringLiteral("\u2726"), kGuideGold));
    layout->addStretch(1);
    return page;
}

QWidget *ZoraluneRewardsGuide::example()
{
    auto *frame = new QFrame;
    frame->setObjectName(QStringLiteral("guideExample"));
    frame->setStyleSheet(
        lookSheet(QStringLiteral(
                      "#guideExample { background: %arcade.guideCard%; border: 2px solid %1; border-radius: 20px; }"))
            .arg(guideColourName(kGuideGold)));
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(10);
    layout->addWidget(heading(QStringLiteral("guide.exampleTitle"), true));
    layout->addWidget(body(QStringLiteral("guide.exampleBody")));

    // Fills the two members passed by reference. Only the label is registered for translation; the
    // number is written by refreshExample().
    auto balance = [this](const QString &labelKey, const QColor &accent, QLabel *&label, QLabel *&value) {
        auto *box = new QWidget;
        auto *boxLayout = new QVBoxLayout(box);
        boxLayout->setContentsMargins(0, 0, 0, 0);
        boxLayout->setSpacing(2);
        label = translated(new QLabel, labelKey);
        boxLayout->addWidget(label);
        value = new QLabel;
        value->setStyleSheet(QStringLiteral("color: %1; font-size: 25px; font-weight: 700;").arg(guideColourName(accent)));
        boxLayout->addWidget(value);
        return box;
    };
    QWidget *xp = balance(QStringLiteral("guide.exampleXp"), kGuideTeal, m_xpLabel, m_xpValue);
    QWidget *revez = balance(QStringLiteral("guide.exampleRevez"), kGuideGold, m_revezLabel, m_revezValue);
    m_balancePair = new GuideResponsivePair(xp, revez);
    // refreshExample() puts one accessible name for both balances on this widget.
    m_balances = m_balancePair;
    layout->addWidget(m_balancePair);

    m_stepText = new QLabel;
    m_stepText->setWordWrap(true);
    layout->addWidget(m_stepText);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    // All three buttons exist from the start; refreshExample() shows those the current step
    // permits.
    m_earn = new QPushButton;
    m_spend = new QPushButton;
    m_reset = new QPushButton;
    m_texts.append({m_earn, QStringLiteral("guide.exampleEarn")});
    m_texts.append({m_spend, QStringLiteral("guide.exampleSpend")});
    m_texts.append({m_reset, QStringLiteral("guide.exampleReset")});
    m_earn->setProperty("guideAction", true);
    m_spend->setProperty("guideAction", true);
    m_reset->setProperty("guideText", true);
    // In each handler the controller changes first, because refreshExample() reads the numbers,
    // the step text and the visible buttons from it.
    connect(m_earn, &QPushButton::clicked, this, [this] {
        m_controller.earn();
        refreshExample();
    });
    connect(m_spend, &QPushButton::clicked, this, [this] {
        m_controller.spend();
        refreshExample();
    });
    connect(m_reset, &QPushButton::clicked, this, [this] {
        m_controller.reset();
        refreshExample();
    });
    buttons->addWidget(m_earn);
    buttons->addWidget(m_spend);
    buttons->addWidget(m_reset);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    return frame;
}

void ZoraluneRewardsGuide::retranslate()
{
    const RewardsCopy copy = RewardsCopy::of(this);
    for (const auto &[widget, key] : std::as_const(m_texts)) {
        // Labels take the text as it is. Buttons go through literalAmpersands() because Qt reads a
        // single & in a button's text as a shortcut mark. A null widget fails both casts and is
        // skipped.
        if (auto *label = qobject_cast<QLabel *>(widget.data()))
            label->setText(copy.text(key));
        else if (auto *button = qobject_cast<QAbstractButton *>(widget.data()))
            button->setText(literalAmpersands(copy.text(key)));
    }
    // The close button shows a glyph, so its words go to the tooltip and the accessible name
    // instead of through m_texts.
    m_close->setToolTip(copy.text(QStringLiteral("guide.close")));
    m_close->setAccessibleName(copy.text(QStringLiteral("guide.close")));
    // Comes after the loop, because the accessible name is put together from the balance labels
    // just set.
    refreshExample();
}

void ZoraluneRewardsGuide::refreshExample()
{
    if (!m_stepText)
        return;
    const RewardsCopy copy = RewardsCopy::of(this);
    // The unit names stay as they are in every language.
    m_xpValue->setText(QString::number(m_controller.exampleXp()) + QStringLiteral(" XP"));
    m_revezValue->setText(QString::number(m_controller.exampleRevez()) + QStringLiteral(" Revez"));
    m_stepText->setText(copy.text(m_controller.stepTextKey()));
    m_earn->setVisible(m_controller.canEarn());
    m_spend->setVisible(m_controller.canSpend());
    m_reset->setVisible(m_controller.canReset());
    // Joins both labels and values into one sentence; after earning, it ends with the Revez label
    // and ": 100 Revez".
    const QString announced = m_xpLabel->text() + QStringLiteral(": ") + m_xpValue->text() + QStringLiteral(", ")
                              + m_revezLabel->text() + QStringLiteral(": ") + m_revezValue->text();
    // An unchanged text, as after a second refresh at the same step, is not announced again.
    if (m_balances->accessibleName() != announced) {
        m_balances->setAccessibleName(announced);
        QAccessibleEvent changed(m_balances, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&changed);
    }
}

namespace {
// The transparent surface over the page that holds the guide.
class RewardsGuideDialog : public QDialog
{
public:
    RewardsGuideDialog(QWidget *parent, bool forCentre)
        : QDialog(parent ? parent->window() : nullptr, Qt::FramelessWindowHint | Qt::Dialog),
          m_guide(new ZoraluneRewardsGuide(forCentre, this))
    {
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_DeleteOnClose);
        setModal(true);
        // The close button, a press outside the guide and the Escape key all end in reject(), and
        // WA_DeleteOnClose then deletes the dialog.
        connect(m_guide, &ZoraluneRewardsGuide::closeRequested, this, &QDialog::reject);

        // The dialog is a window of its own, so the parent's corner is turned into screen
        // coordinates. Without a parent, 924 by 884 is the guide's largest size, 900 by 860, plus
        // the margin of 12 on each side.
        if (parentWidget())
            setGeometry(QRect(parentWidget()->mapToGlobal(QPoint(0, 0)), parentWidget()->size()));
        else
            resize(924, 884);
    }


protected:
    void resizeEvent(QResizeEvent *) override
    {
        const QRect inner = rect().adjusted(12, 12, -12, -12);
        const QSize size(std::min(900, inner.width()), std::min(860, inner.height()));
        // QRect::center() rounds down for even sizes, hence the + 1. In a dialog 924 wide the
        // inner area runs from 12 to 911 with its centre at 461, and 461 - 450 + 1 puts the
        // guide's left edge at 12.
        m_guide->setGeometry(QRect(QPoint(inner.center().x() - size.width() / 2 + 1, inner.center().y() - size.height() / 2 + 1), size));
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        // The guide is a direct child, so its geometry and the event position share the dialog's
        // coordinates. Presses the guide leaves unhandled arrive here too and must not close it.
        if (!m_guide->geometry().contains(event->position().toPoint()))
            reject();
        else
            QDialog::mousePressEvent(event);
    }

private:
    ZoraluneRewardsGuide *m_guide;
};
} // namespace

QCoro::Task<> showZoraluneRewardsGuide(QWidget *parent, bool forCentre)
{
    auto *dialog = new RewardsGuideDialog(parent, forCentre);
    dialog->setObjectName(QStringLiteral("rewardsGuideDialog"));
    // The dialog's end, also when its window goes first and takes it along.
    SharedResult<> closed;
    // Both signals can fire for one dialog: finished on reject(), then destroyed on deletion. If
    // the parent window is deleted first, destroyed is the one that releases the waiting caller.
    QObject::connect(dialog, &QDialog::finished, [closed](int) mutable { closed.complete(); });
    QObject::connect(dialog, &QObject::destroyed, [closed]() mutable { closed.complete(); });
    // open() returns at once instead of blocking as exec() does, so the connections are made
    // before it and the waiting is left to the co_await.
    dialog->open();
    // The dialog may already be deleted when this resumes, so its pointer must not be used from
    // here on.
    co_await closed;
}

#include "moc_zoralune_rewards_guide.cpp"
