/*
 * Builds two cards of Reduz amounts: a wallet that paints its own gradient background, and a
 * budget banner that can be tapped as a whole. Each constructor moves the options into the card,
 * lays out empty labels and then calls refreshTexts() to fill them; the same method is handed to
 * LanguageReread so the wording can be written again in another language. The options do not
 * change after construction, so a new amount needs a new card. A missing amount shows as a dash
 * and is kept apart from zero throughout.
 */
#include "kit/family/family_wallet_cards.h"

#include "kit/ui/language_reread.h"
#include "kit/family/family_look.h"
#include "kit/family/family_copy.h"
#include "kit/zori/zori_icons.h"
#include "kit/zori/zori_views.h"
#include "kit/ui/kestrova_language_scope.h"
#include "kit/ui/plain_label.h"
#include "kit/ui/look_sheet.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

// Zero is a real amount and prints "0"; only an absent value gives the dash. Digits are not
// grouped, so 12500 prints as "12500".
QString fwcFigure(std::optional<qint64> value)
{
    return value ? QString::number(*value) : QStringLiteral("—");
}

// The label starts empty because its text comes later, from refreshTexts() or the constructor.
// Wrapping is on by default so that a long translation grows downwards; callers that need a single
// line turn it off.
QLabel *fwcLabel(QWidget *parent, const QString &name, int size, QFont::Weight weight = QFont::Normal,
                 Qt::Alignment alignment = Qt::AlignLeft)
{
    QLabel *label = plainLabel(QString(), parent, name);
    label->setFont(FamilyLook::theme().font(size, weight));
    label->setAlignment(alignment);
    label->setWordWrap(true);
    return label;
}

} // namespace

// The parameter `options` is moved from in the initialiser list, so the body must read m_options.
ZoriWalletCard::ZoriWalletCard(Options options, QWidget *parent) : QFrame(parent), m_options(std::move(options))
{
    setObjectName(m_options.parent ? QStringLiteral("parent-zori-wallet") : QStringLiteral("player-zori-wallet"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 18);
    column->setSpacing(8);
    // 1.
    auto *header = new QHBoxLayout;
    auto *icon = new QLabel(this);
    icon->setPixmap(zoriIcon(QStringLiteral("wallet")).pixmap(22, 22));
    header->addWidget(icon);
    m_heading = fwcLabel(this, QStringLiteral("zori-wallet-heading"), 17, QFont::Bold);
    header->addWidget(m_heading, 1);
    column->addLayout(header);
    // 2.
    column->addWidget(new ZoriCoin(58, this), 0, Qt::AlignHCenter);
    // 3.
    auto *figure = new QHBoxLayout;
    // The equal stretches before and after keep the figure and its unit centred as a pair, and the
    // baseline alignment sets the size 40 digits and the size 15 unit on one line of writing.
    figure->addStretch(1);
    QLabel *balance = fwcLabel(this, QStringLiteral("zori-wallet-balance"), 40, QFont::ExtraBold);
    // Digits do not depend on the language, so the balance is written once here and refreshTexts()
    // leaves it alone.
    balance->setText(fwcFigure(m_options.balance));
    balance->setWordWrap(false);
    figure->addWidget(balance, 0, Qt::AlignBaseline);
    m_unit = fwcLabel(this, QStringLiteral("zori-wallet-unit"), 15, QFont::Bold);
    m_unit->setWordWrap(false);
    m_unit->setStyleSheet(lookSheet(QStringLiteral("color: %zori.accent%;")));
    figure->addWidget(m_unit, 0, Qt::AlignBaseline);
    figure->addStretch(1);
    column->addLayout(figure);
    // 4. and 5.
    m_caption = fwcLabel(this, QStringLiteral("zori-wallet-caption"), 15, QFont::Bold, Qt::AlignHCenter);
    column->addWidget(m_caption);
    m_explanation = fwcLabel(this, QStringLiteral("zori-wallet-explanation"), 14, QFont::Normal, Qt::AlignHCenter);
    column->addWidget(m_explanation);
    // 6.
    if (m_options.note) {
        QLabel *note = fwcLabel(this, QStringLiteral("zori-wallet-note"), 13, QFont::Normal, Qt::AlignHCenter);
        // The note is shown exactly as the caller passed it and is not translated again on a
        // language change.
        note->setText(*m_options.note);
        column->addWidget(note);
    }
    // 7.
    if (!m_options.balance || m_options.saved) {
        // The status line exists only for a missing or saved balance. A balance of 40 with `saved`
        // false leaves m_status null; with `saved` true it reads "Last confirmed"; no balance
        // reads "Connect to check" whatever `saved` says.
        m_status = fwcLabel(this, QStringLiteral("zori-wallet-status"), 13, QFont::Normal, Qt::AlignHCenter);
        m_status->setStyleSheet(lookSheet(QStringLiteral("color: %zori.quietText%;")));
        column->addWidget(m_status);
    }
    // This must follow the creation of the labels: four of the pointers have no default value and
    // refreshTexts() uses them unchecked.
    refreshTexts();
    LanguageReread::watch(this, [this] { refreshTexts(); });
}

void ZoriWalletCard::refreshTexts()
{
    const FamilyCopy copy = FamilyCopy::of(this);
    const bool parent = m_options.parent;
    // A custom title applies to a child's wallet only; the parent's wallet ignores it.
    m_heading->setText(parent ? copy.text(QStringLiteral("Parent Zori wallet"))
                              : m_options.title.value_or(copy.text(QStringLiteral("Zori wallet"))));
    // The separating space is added outside the translated text, so no translation has to carry
    // it.
    m_unit->setText(QLatin1Char(' ') + copy.text(parent ? QStringLiteral("Reduz to give") : QStringLiteral("Reduz to use")));
    m_caption->setText(copy.text(parent ? QStringLiteral("Family Reduz available") : QStringLiteral("My Reduz")));
    m_explanation->setText(copy.text(
        parent ? QStringLiteral("Give Reduz through missions. Your child earns them when a mission is checked or approved.")
               : QStringLiteral("Earn Reduz through family missions. Use them for Family Rewards.")));
    if (m_status)
        m_status->setText(copy.text(m_options.balance ? QStringLiteral("Last confirmed · connect to refresh")
                                                      : QStringLiteral("Connect to check")));
}

void ZoriWalletCard::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // A one pixel pen is centred on its path, so the half pixel inset keeps the border inside the
    // widget: at a width of 200 the path runs from 0.5 to 199.5 and the stroke fills 0 to 200.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 26, 26);
    QLinearGradient fill(rect().topLeft(), rect().bottomRight());
    fill.setColorAt(0, QColor::fromRgba(ZoriColour::walletCardTop));
    fill.setColorAt(1, QColor::fromRgba(ZoriColour::walletCardBottom));
    painter.fillPath(shape, fill);
    painter.setPen(QPen(QColor::fromRgba(ZoriColour::walletCardBorder), 1));
    painter.drawPath(shape);
}


// The base class is initialised first, so it reads `options.onTap` before the options are moved
// into m_options.
ParentZoriBudgetBanner::ParentZoriBudgetBanner(Options options, QWidget *parent)
    : FamilyTapFrame(options.onTap, parent), m_options(std::move(options))
{
    setObjectName(QStringLiteral("team-parent-budget"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *panel = new ZoriPanel(nullptr, QColor::fromRgba(kViolet), 18, this);
    // The panel covers the whole banner; without this attribute it and its children would receive
    // the mouse presses meant for the tap frame.
    panel->setAttribute(Qt::WA_TransparentForMouseEvents);
    outer->addWidget(panel);
    QVBoxLayout *column = panel->column();
    // 1.
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(new ZoriCoin(46, panel));
    auto *texts = new QVBoxLayout;
    m_title = fwcLabel(panel, QStringLiteral("team-parent-budget-title"), 14, QFont::Bold);
    m_title->setStyleSheet(lookSheet(QStringLiteral("color: %zori.accent%;")));
    texts->addWidget(m_title);
    m_budget = fwcLabel(panel, QStringLiteral("team-parent-budget-amount"), 22, QFont::ExtraBold);
    texts->addWidget(m_budget);
    row->addLayout(texts, 1);
    auto *chevron = new QLabel(panel);
    chevron->setPixmap(zoriTintedPixmap(zoriIcon(QStringLiteral("chevron_right")), 22, QColor::fromRgba(kViolet),
                                        devicePixelRatioF()));
    row->addWidget(chevron);
    column->addLayout(row);
    // 2.
    m_funds = fwcLabel(panel, QStringLiteral("team-parent-budget-funds"), 14);
    column->addWidget(m_funds);
    // 3.
    auto *box = new QFrame(panel);
    box->setObjectName(QStringLiteral("team-parent-budget-child"));
    // The id selector limits the background to the box itself. A bare declaration would also reach
    // the label inside it.
    box->setStyleSheet(
        lookSheet(QStringLiteral("#team-parent-budget-child { background: %zori.sky/0.14%; border-radius: 16px; }")));
    auto *boxColumn = new QVBoxLayout(box);
    boxColumn->setContentsMargins(12, 10, 12, 10);
    m_child = fwcLabel(box, QStringLiteral("team-parent-budget-earned"), 14, QFont::Bold);
    boxColumn->addWidget(m_child);
    column->addWidget(box);
    // 4.
    if (!m_options.budget || m_options.saved) {
        // Only the budget decides this line: a missing `earned` shows a dash in its sentence but
        // adds no status.
        m_status = fwcLabel(panel, QStringLiteral("team-parent-budget-status"), 13);
        m_status->setStyleSheet(lookSheet(QStringLiteral("color: %zori.quietText%;")));
        column->addWidget(m_status);
    }
    refreshTexts();
    LanguageReread::watch(this, [this] { refreshTexts(); });
}

void ParentZoriBudgetBanner::refreshTexts()
{
    const FamilyCopy copy = FamilyCopy::of(this);
    m_title->setText(copy.text(QStringLiteral("Your Team’s reward budget")));
    // The amount sits inside a translated sentence, so it is formatted again on each refresh. A
    // budget of 250 gives "250 Reduz to reward with" in English.
    m_budget->setText(copy.format(QStringLiteral("{amount} Reduz to reward with"),
                                  {{QStringLiteral("amount"), fwcFigure(m_options.budget)}}));
    m_funds->setText(copy.text(QStringLiteral("Your parent budget funds missions and ready-made shop stock.")));
    m_child->setText(copy.format(QStringLiteral("{name} has earned {amount} Reduz to spend"),
                                 {{QStringLiteral("name"), m_options.name},
                                  {QStringLiteral("amount"), fwcFigure(m_options.earned)}}));
    if (m_status)
        m_status->setText(copy.text(m_options.budget ? QStringLiteral("Last confirmed · connect to refresh")
                                                     : QStringLiteral("Connect to check")));
    // This comes last because it joins the two texts just set, which keeps the spoken name in the
    // same language as the visible one.
    setAccessibleName(m_title->text() + QStringLiteral(". ") + m_budget->text());
}

