#include "features/family/team_shop/team_stock_sheet.h"

#include "kit/family/family_copy.h"
#include "features/family/client/session_scoped_content.h"
#include "features/family/team_shop/team_reward_picture.h"
#include "kit/zori/zori_icons.h"
#include "kit/zori/zori_look.h"
#include "kit/zori/zori_sheet.h"
#include "kit/zori/zori_views.h"
#include "kit/ui/plain_label.h"
#include "kit/ui/language_reread.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TeamStockSheet::TeamStockSheet(TeamRewardOffer offer, qint64 budget, bool allowed, QString hint, Confirm onConfirm,
                               QWidget *parent)
    : QWidget(parent), m_offer(std::move(offer)), m_budget(budget), m_allowed(allowed), m_hint(std::move(hint)),
      m_onConfirm(std::move(onConfirm))
{
    setObjectName(QStringLiteral("team-stock-sheet"));
    m_confirm = new QPushButton(this);
    m_confirm->setObjectName(QStringLiteral("confirm-team-stock"));
    m_confirm->setIcon(zoriIcon(QStringLiteral("shop")));
    connect(m_confirm, &QPushButton::clicked, this, [this] {
        if (m_allowed && enough() && m_onConfirm)
            m_onConfirm(m_quantity);
    });
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(10);
    redraw();
    LanguageReread::watch(this, [this] { redraw(); });
}

ZoriSheet *TeamStockSheet::open(QWidget *context, TeamStockSheet *sheet, int revision)
{
    const FamilyCopy copy = FamilyCopy::of(context);
    ZoriSheet::Options options;
    options.title = copy.text(QStringLiteral("Stock your Team shop"));
    options.subtitle = copy.text(QStringLiteral("A real treat. A clear promise."));
    options.primaryAction = sheet->confirmButton();
    return ZoriSheet::open(context, new SessionScopedContent(revision, sheet), options);
}

void TeamStockSheet::setInputs(TeamRewardOffer offer, qint64 budget, bool allowed, QString hint)
{
    m_offer = std::move(offer);
    m_budget = budget;
    m_allowed = allowed;
    m_hint = std::move(hint);
    redraw();
}

void TeamStockSheet::setQuantity(int quantity)
{
    m_quantity = std::clamp(quantity, 1, 10);
    redraw();
}


void TeamStockSheet::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    redraw();
}

void TeamStockSheet::redraw()
{
    while (QLayoutItem *entry = m_column->takeAt(0)) {
        if (QWidget *old = entry->widget()) {
            // Out of the tree at once, so nothing finds the old copy; deleted once its signals end.
            old->hide();
            old->setParent(nullptr);
            old->deleteLater();
        }
        delete entry;
    }
    const FamilyCopy copy = FamilyCopy::of(this);
    const ZoriTheme &theme = ZoriLook::theme();
    const auto amount = [&](const QString &english, qint64 value) {
        return copy.format(english, {{QStringLiteral("amount"), value}});
    };
    m_confirm->setText(amount(QStringLiteral("Buy stock · {amount} Reduz"), total()));
    m_confirm->setEnabled(m_allowed && enough());

    auto *picture = new TeamRewardPicture(m_offer.visualId, this);
    picture->setFixedHeight(180);
    picture->setStyleSheet(QStringLiteral("border-radius: 20px;"));
    m_column->addWidget(picture);
    QLabel *title = plainLabel(copy.text(m_offer.title), this, QStringLiteral("stock-title"));
    title->setStyleSheet(QStringLiteral("font-size: 22px; font-weight: 800;"));
    m_column->addWidget(title);
    m_column->addWidget(plainLabel(copy.text(m_offer.description), this, QStringLiteral("stock-description")));
    m_column->addWidget(plainLabel(copy.text(QStringLiteral("How many rewards?")), this, QStringLiteral("stock-quantity-label")));
    auto *quantity = new QComboBox(this);
    quantity->setObjectName(QStringLiteral("stock-quantity"));
    for (int count = 1; count <= 10; ++count)
        quantity->addItem(QString::number(count), count);
    quantity->setCurrentIndex(m_quantity - 1);
    connect(quantity, &QComboBox::activated, this, [this, quantity](int index) {
        const int chosen = quantity->itemData(index).toInt();
        // Rebuilding inside the box's own signal would delete it under its feet.
        QMetaObject::invokeMethod(this, [this, chosen] { setQuantity(chosen); }, Qt::QueuedConnection);
    });
    m_column->addWidget(quantity);

    auto *panel = new ZoriPanel(nullptr, theme.rewards, 16, this);
    panel->setObjectName(QStringLiteral("stock-summary"));
    panel->column()->addWidget(plainLabel(amount(QStringLiteral("You pay {amount} Reduz now"), total()), panel,
                                          QStringLiteral("stock-pay")));
    if (m_allowed) {
        const QString left = enough() ? QString::number(m_budget - total()) : QStringLiteral("—");
        panel->column()->addWidget(plainLabel(
            copy.format(QStringLiteral("After purchase: {amount} Reduz left"), {{QStringLiteral("amount"), left}}), panel,
            QStringLiteral("stock-left")));
    } else {
        panel->column()->addWidget(plainLabel(m_hint, panel, QStringLiteral("stock-hint")));
    }
    panel->column()->addWidget(plainLabel(amount(QStringLiteral("Your child pays {amount} earned Reduz for one reward."), m_offer.price),
                                          panel, QStringLiteral("stock-child-pays")));
    m_column->addWidget(panel);
    QLabel *footnote = plainLabel(copy.text(QStringLiteral("You provide the reward and approve each request. Stock purchases use "
                                                           "your parent budget; hiding a reward does not refund that purchase.")),
                                  this, QStringLiteral("stock-footnote"));
    footnote->setStyleSheet(QStringLiteral("font-size: 12px; color: %1;").arg(theme.mutedText.name()));
    m_column->addWidget(footnote);
    if (m_allowed && !enough()) {
        QLabel *warning = plainLabel(copy.text(QStringLiteral("Not enough parent Reduz for this quantity.")), this,
                                     QStringLiteral("stock-short"));
        warning->setStyleSheet(QStringLiteral("color: %1;").arg(theme.error.name()));
        m_column->addWidget(warning);
    }
}
