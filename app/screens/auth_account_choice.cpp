/*
 * Builds the sign-in tab's account picker once, in the constructor; on each redraw setInputs moves
 * the drop-down, swaps the two explanations and stores the page's handler. A user's pick travels
 * the other way: the drop-down's activated signal reads the bool stored with the entry and passes
 * it to that handler. The closed field and the rows of the open menu both draw through the static
 * paintLabel, so they look alike. It takes font, colours and language as arguments, because it
 * paints for two different widgets.
 */
#include "screens/auth_account_choice.h"

#include "kit/ui/language_reread.h"
#include "kit/zori/zori_look.h"
#include "screens/auth_copy.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionComboBox>
#include <QStyledItemDelegate>
#include <QStylePainter>
#include <QVBoxLayout>

const QString AuthAccountChoice::kCentreTitle = QStringLiteral("Yarla Halvery Reading Centre");
const QString AuthAccountChoice::kFamilyTitle = QStringLiteral("Kestrova family");

namespace {
constexpr qreal kDisabledOpacity = 0.55;

const QPixmap &picture(bool centre)
{
    // Function-local statics, since a QPixmap needs the GUI application, which does not exist yet
    // when globals are initialised. The first call loads both pictures and later paints reuse
    // them.
    static const QPixmap s_centre(QStringLiteral(":/assets/images/centre_badge.png"));
    static const QPixmap s_family(QStringLiteral(":/assets/images/login_brand.png"));
    return centre ? s_centre : s_family;
}

// Each entry of the menu is drawn as the account's label.
class AccountLabelDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const ZoriTheme &theme = ZoriLook::theme();
        painter->save();
        // Every row paints its own dark ground: the popup is a window of its own and does not
        // take the page's palette, so a row left unpainted would show light on the default white.
        const bool lit = option.state & (QStyle::State_Selected | QStyle::State_MouseOver);
        painter->fillRect(option.rect, lit ? theme.card : theme.sheet);
        if (option.state & QStyle::State_HasFocus) {
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(QPen(theme.accent, 2));
            painter->setBrush(Qt::NoBrush);
            painter->drawRoundedRect(QRectF(option.rect).adjusted(2, 2, -2, -2), 10, 10);
        }
        // A row is 64 high by sizeHint, so taking 8 off above and below leaves the 48 of the
        // picture. The bool in UserRole picks the account, whatever language the entry's text is
        // in.
        AuthAccountChoice::paintLabel(*painter, option.rect.adjusted(12, 8, -12, -8), index.data(Qt::UserRole).toBool(),
                                      AuthCopy::of(option.widget), option.font, theme.text, theme.mutedText);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The extra 40 covers the two 12 pixel margins and the 12 pixel gap after the picture,
        // with 4 to spare. Change it together with the insets in paint and the gap in paintLabel.
        return QSize(QStyledItemDelegate::sizeHint(option, index).width() + AuthAccountChoice::kPictureSize + 40,
                     AuthAccountChoice::labelHeight() + 16);
    }
};

// A drop-down that shows the current account's label and the expand arrow.
class AccountDropdown : public QComboBox
{
public:
    using QComboBox::QComboBox;

    QSize sizeHint() const override
    {
        return QSize(QComboBox::sizeHint().width(), AuthAccountChoice::labelHeight() + 24);
    }
    // Long titles are elided, so narrow cards stay within the page.
    QSize minimumSizeHint() const override { return QSize(AuthAccountChoice::kPictureSize * 4, sizeHint().height()); }

    // The menu is made when it is first opened: most sign-ins never open it.
    void showPopup() override
    {
        if (!m_menuDressed) {
            // Set once, so that later openings do not make another delegate. The dressing runs
            // before the base call, which shows the rows.
            m_menuDressed = true;
            dressMenu();
        }
        QComboBox::showPopup();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QStylePainter painter(this);
        QStyleOptionComboBox option;
        initStyleOption(&option);
        option.currentText.clear();
        option.currentIcon = QIcon();
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        const ZoriTheme &theme = ZoriLook::theme();
        // The expand chevron in place of the style's arrow.
        const QRect arrow = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, this);
        // The chevron is 10 wide and 5 high, and the 2.5 centres it on the arrow area: with a
        // centre at y 36 the tip lies at 38.5 and the two ends at 33.5.
        const QPointF tip = QRectF(arrow).center() + QPointF(0, 2.5);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(theme.text, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPolyline(QPolygonF{tip + QPointF(-5, -5), tip, tip + QPointF(5, -5)});
        // With nothing selected, currentData is invalid and would read as false, which would show
        // the family account.
        if (currentIndex() < 0)
            return;
        const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
        // Centred on the field's middle, so the label keeps its 48 pixels whatever height the
        // style gives the field. A field from y 4 to 67 has its centre at 35 and the label's top
        // at 11.
        const int top = field.center().y() - AuthAccountChoice::labelHeight() / 2;
        AuthAccountChoice::paintLabel(painter, QRect(field.left(), top, field.width(), AuthAccountChoice::labelHeight()),
                                      currentData().toBool(), AuthCopy::of(this), font(), theme.text, theme.mutedText);
    }

private:
    void dressMenu()
    {
        setItemDelegate(new AccountLabelDelegate(this));
        const ZoriTheme &theme = ZoriLook::theme();
        QAbstractItemView *menu = view();
        menu->setObjectName(QStringLiteral("login-account-menu"));
        // The menu's frame and the space around its rows in the page's dark sheet colour.
        const QString sheet = theme.sheet.name();
        menu->setStyleSheet(QStringLiteral("QAbstractItemView { background: %1; color: %2; border: none; outline: 0; }")
                                .arg(sheet, theme.text.name()));
        if (QWidget *frame = menu->parentWidget()) {
            frame->setObjectName(QStringLiteral("login-account-menu-frame"));
            frame->setStyleSheet(QStringLiteral("#login-account-menu-frame { background: %1; border: 1px solid %2; }")
                                     .arg(sheet, theme.cardBorder.name()));
        }
    }

    bool m_menuDressed = false;
};
} // namespace

// The effect takes m_dropdown as its parent, so m_dropdown has to stay declared before m_dimmed in
// the class. The widgets made here without a parent get one when they are added to the layout.
AuthAccountChoice::AuthAccountChoice(QWidget *parent)
    : QWidget(parent), m_dropdown(new AccountDropdown), m_dimmed(new QGraphicsOpacityEffect(m_dropdown)),
      m_centrePanel(new QFrame), m_familyText(new QLabel)
{
    setObjectName(QStringLiteral("auth-account-choice"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    auto *title = new QLabel;
    AuthCopy::show(title, "account.signInWith");
    title->setObjectName(QStringLiteral("auth-account-choice-title"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);

    m_dropdown->setObjectName(QStringLiteral("login-account-dropdown"));
    // setInputs relies on this order: family is index 0 and centre is index 1. The bool is kept as
    // the entry's user data, where both the painting and the handler read it.
    m_dropdown->addItem(kFamilyTitle, false);
    m_dropdown->addItem(kCentreTitle, true);
    const auto describeDropdown = [dropdown = m_dropdown] {
        const QString choose = AuthCopy::of(dropdown).text("account.choose");
        dropdown->setToolTip(choose);
        dropdown->setAccessibleDescription(choose);
    };
    describeDropdown();
    LanguageReread::watch(m_dropdown, describeDropdown);
    // The centre's title is its name.
    LanguageReread::items(m_dropdown, {kFamilyTitle, kCentreTitle}, [dropdown = m_dropdown](const QString &title) {
        return title == kFamilyTitle ? AuthCopy::of(dropdown).text("account.familyTitle") : title;
    });
    m_dimmed->setOpacity(kDisabledOpacity);
    m_dimmed->setEnabled(false);
    m_dropdown->setGraphicsEffect(m_dimmed);
    // activated comes from the user's choice and not from setCurrentIndex, so setInputs can move
    // the drop-down without calling the handler back. The explanations below follow when setInputs
    // is called with the new choice.
    connect(m_dropdown, &QComboBox::activated, this, [this](int index) {
        if (m_handler)
            m_handler(m_dropdown->itemData(index).toBool());
    });
    layout->addWidget(m_dropdown);

    m_centrePanel->setObjectName(QStringLiteral("auth-centre-account-panel"));
    m_centrePanel->setProperty("zoriCard", true);
    auto *panel = new QVBoxLayout(m_centrePanel);
    panel->setContentsMargins(14, 12, 14, 12);
    panel->setSpacing(4);
    auto *heading = new QLabel;
    AuthCopy::show(heading, "account.centreHeading");
    heading->setObjectName(QStringLiteral("auth-centre-account-heading"));
    QFont small = heading->font();
    small.setBold(true);
    small.setPointSizeF(small.pointSizeF() * 0.85);
    small.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    heading->setFont(small);
    auto *centreText = new QLabel;
    AuthCopy::show(centreText, "account.centreText");
    centreText->setWordWrap(true);
    panel->addWidget(heading);
    panel->addWidget(centreText);
    layout->addWidget(m_centrePanel);

    m_familyText->setObjectName(QStringLiteral("auth-family-account-text"));
    AuthCopy::show(m_familyText, "account.familyText");
    m_familyText->setWordWrap(true);
    layout->addWidget(m_familyText);

    auto *hint = new QLabel;
    AuthCopy::show(hint, "account.hint");
    hint->setObjectName(QStringLiteral("auth-account-choice-hint"));
    hint->setWordWrap(true);
    layout->addWidget(hint);

    // Starts as the family account without a handler, so that the drop-down is dimmed and one
    // explanation, not both, is shown before the page first calls.
    setInputs(false, {});
}

void AuthAccountChoice::setInputs(bool centre, Handler handler)
{
    m_handler = std::move(handler);
    m_dropdown->setCurrentIndex(centre ? 1 : 0);
    // An empty std::function converts to false, so setInputs(true, {}) shows the centre account
    // but keeps the drop-down locked.
    const bool usable = bool(m_handler);
    m_dropdown->setEnabled(usable);
    m_dimmed->setEnabled(!usable);
    m_centrePanel->setVisible(centre);
    m_familyText->setVisible(!centre);
}

int AuthAccountChoice::labelHeight()
{
    return kPictureSize;
}

void AuthAccountChoice::paintLabel(QPainter &painter, const QRect &rect, bool centre, const AuthCopy &copy,
                                   const QFont &font, const QColor &text, const QColor &muted)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect pictureRect(rect.left(), rect.center().y() - kPictureSize / 2, kPictureSize, kPictureSize);
    QPainterPath rounded;
    rounded.addRoundedRect(pictureRect, 12, 12);
    painter.setClipPath(rounded);
    painter.drawPixmap(pictureRect, picture(centre));
    // The clip has to go before the text is drawn: the words lie to the right of the picture and
    // would be cut away.
    painter.setClipping(false);

    const QRect words = rect.adjusted(kPictureSize + 12, 0, 0, 0);
    QFont titleFont = font;
    titleFont.setBold(true);
    QFont subtitleFont = font;
    subtitleFont.setPointSizeF(font.pointSizeF() * 0.88);
    const int titleHeight = QFontMetrics(titleFont).height();
    const int subtitleHeight = QFontMetrics(subtitleFont).height();
    // Title, a gap of 2 and subtitle are centred as one block. With heights of 20 and 17 the block
    // is 39 and its half rounds down to 19, so a centre at y 36 puts the title at 17 and the
    // subtitle at 39.
    const int top = words.center().y() - (titleHeight + subtitleHeight + 2) / 2;
    painter.setFont(titleFont);
    painter.setPen(text);
    const QRect titleRect(words.left(), top, words.width(), titleHeight);
    // Measured with the bold font it is drawn in, as other metrics would cut at the wrong place. A
    // rect 200 wide leaves 140 for the words.
    painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(titleFont).elidedText(centre ? kCentreTitle : copy.text("account.familyTitle"),
                                                        Qt::ElideRight, words.width()));
    painter.setFont(subtitleFont);
    painter.setPen(muted);
    painter.drawText(QRect(words.left(), top + titleHeight + 2, words.width(), subtitleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     copy.text(centre ? "account.centreSubtitle" : "account.familySubtitle"));
    painter.restore();
}

#include "moc_auth_account_choice.cpp"
