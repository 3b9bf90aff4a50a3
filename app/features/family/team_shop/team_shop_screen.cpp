/*
 * Shows the Team shop and asks the dialogs it needs, while TeamShopScreenState holds the data and
 * runs the actions. The state's changed signal queues rebuild(), which builds a whole new page
 * from the state, or, if pageKey() equals the key of the page on show, only runs the updates that
 * keepUpdated() collected. Clicks travel the other way: a queued call starts an action of the
 * state, whose changes come back as a new signal. The coroutines at the end each open a dialog or
 * sheet, wait for the answer and return it, and they check after waiting that the screen still
 * exists.
 */
#include "features/family/team_shop/team_shop_screen.h"

#include "core/async.h"
#include "core/error_zone.h"
#include "features/family/team_shop/kid_appearance_controller.h"
#include "features/family/team_shop/kid_cosmic_shelf.h"
#include "features/family/team_shop/kid_shop_wallets.h"
#include "kit/family/family_copy.h"
#include "features/family/client/session_scoped_content.h"
#include "features/family/team_shop/team_reward_editor.h"
#include "features/family/team_shop/team_reward_grid.h"
#include "features/family/team_shop/team_reward_picture.h"
#include "features/family/team_shop/team_reward_tile.h"
#include "features/family/team_shop/team_stock_sheet.h"
#include "kit/zori/zori_icons.h"
#include "kit/zori/zori_look.h"
#include "kit/zori/zori_sheet.h"
#include "kit/zori/zori_shell.h"
#include "kit/zori/zori_views.h"
#include "platform/routing/navigator.h"
#include "backend/session/session_scope_changes.h"
#include "kit/ui/plain_label.h"
#include "kit/ui/language_reread.h"
#include "core/utils/json_read.h"
#include "kit/ui/see_through_page.h"
#include "kit/ui/wrap_layout.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Gives the value only if it really is a string: a missing key or a number yields an empty string,
// so 7 does not turn into "7". Callers can thus compare statuses and ids without testing the type
// first.
QString tsText(const QVariantMap &map, const char *key)
{
    const QVariant value = map.value(QLatin1String(key));
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

// Keeps "no whole number" apart from zero: a value that isIntegerVariant refuses becomes nullopt.
// Callers then choose between a dash, as for a price, and value_or(0), as for the wallet amounts.
std::optional<qint64> tsInteger(const QVariant &value)
{
    return isIntegerVariant(value) ? std::optional<qint64>(value.toLongLong()) : std::nullopt;
}

// The text may be empty: the buy and stock buttons get theirs from keepUpdated() just after they
// are made. A null parent is allowed too, for buttons handed to a TeamRewardTile, which takes them
// over.
QPushButton *tsButton(const QString &text, const QString &name, bool filled, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setProperty("zoriFilled", filled);
    button->setFlat(!filled);
    return button;
}

QLabel *tsLine(const QString &text, const QString &name, QWidget *parent, const QString &style = {})
{
    QLabel *label = plainLabel(text, parent, name);
    if (!style.isEmpty())
        label->setStyleSheet(style);
    return label;
}

} // namespace

// The order matters here. The state gets its dialogs and its source of words first, then the shell
// and scroll area are made, because rebuild() uses both; the signals are connected before start(),
// so that no change it reports is missed. The first rebuild() runs directly, so a page already
// stands when start() is called.
TeamShopScreen::TeamShopScreen(TeamShopInputs inputs, QWidget *parent)
    : QWidget(parent), m_state(new TeamShopScreenState(std::move(inputs), this))
{
    setObjectName(QStringLiteral("team-shop-screen"));
    m_state->setDialogs(this);
    // The state keeps this function, so it holds a QPointer: once the screen is gone the pointer
    // reads as null instead of dangling.
    m_state->setCopy([self = QPointer<TeamShopScreen>(this)] { return FamilyCopy::of(self); });
    m_refresh = new QToolButton;
    m_refresh->setObjectName(QStringLiteral("team-shop-refresh"));
    m_refresh->setIcon(QIcon(zoriTintedPixmap(zoriIcon(QStringLiteral("refresh")), 24, ZoriLook::theme().text, devicePixelRatioF())));
    m_refresh->setIconSize(QSize(24, 24));
    m_refresh->setMinimumSize(48, 48);
    m_refresh->setAutoRaise(true);
    connect(m_refresh, &QToolButton::clicked, this, [this] { later([this] { return m_state->refresh(); }); });

    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("team-shop-list"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    const TeamShopInputs &given = m_state->inputs();
    ZoriShell::Options options;
    options.kidMode = !given.manageMode;
    options.actions = {m_refresh};
    options.maxWidth = 980;
    m_shell = new ZoriShell(QStringLiteral("My Team’s shop"), m_scroll, options, this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_shell);

    connect(m_state, &TeamShopScreenState::changed, this, &TeamShopScreen::scheduleRebuild);
    // Queued so that a rebuild queued earlier runs first. rebuild() puts the old scroll offset
    // back on the new page, which would undo a jump to the top made before it.
    connect(m_state, &TeamShopScreenState::scrollToTopRequested, this,
            [this] { QMetaObject::invokeMethod(this, [this] { scrollToTop(); }, Qt::QueuedConnection); });
    rebuild();
    // The language is not part of pageKey(), so the stored key is cleared: without that, an
    // otherwise unchanged page would pass as current and keep its old words.
    LanguageReread::watch(this, [this] {
        m_builtKey = QVariant();
        scheduleRebuild();
    });
    m_state->start();
}

// The state is a child object and would be deleted only by the base class, after this destructor's
// body. Closing it here does so while the screen's members still exist. A plain dialog from
// alert() has the screen as parent and is deleted with it; ask() turns that deletion into a
// rejection.
TeamShopScreen::~TeamShopScreen()
{
    // A sheet stands over the window, not inside the page: it goes with the page, answering none.
    if (auto *sheet = qobject_cast<ZoriSheet *>(m_dialog.data()))
        sheet->close();
    m_state->close();
}

// Brings the page up to date when it comes back into view. If its key has not changed, this costs
// no more than a run of the collected updates.
void TeamShopScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    scheduleRebuild();
}


// Starts an action from the event loop and not from inside the click: the button's signal has then
// been fully handled before the action can change the state. The call is bound to this screen, so
// one still waiting when the screen is destroyed is dropped. The function is copied into the call,
// since the caller's copy is gone by then.
void TeamShopScreen::later(std::function<QCoro::Task<>()> action)
{
    QMetaObject::invokeMethod(
        this, [this, action] { ErrorZone::launch(action(), this); }, Qt::QueuedConnection);
}

// Merges changes: if the state reports three in a row, the first one queues a rebuild and the
// other two find the flag set and return. rebuild() clears the flag.
void TeamShopScreen::scheduleRebuild()
{
    if (m_rebuildPending)
        return;
    m_rebuildPending = true;
    QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
}

// Describes what the page on show was built from; equal keys let rebuild() keep the page. An
// invalid QVariant means "do not compare" and forces a new page. Whoever adds a widget that
// depends on further state must either add that state here or refresh the widget through
// keepUpdated(), or it will show old values. Plain loading is left out on purpose of the
// comparison, as it comes and goes with each read, and is handled by the updates.
QVariant TeamShopScreen::pageKey() const
{
    const TeamShopInputs &given = m_state->inputs();
    const std::optional<QVariantMap> &document = m_state->document();
    // The child's own view also shows wallets, looks and cosmetics: built afresh each time.
    if ((given.kidMode && !given.manageMode) || !document)
        return {};
    // Each offer becomes one string of id, version, price and stock price: id "tea", version 3,
    // price 20 and stock price 50 give "tea:3:20:50". A changed price therefore changes the key.
    QStringList offers;
    for (const TeamRewardOffer &offer : m_state->offers())
        offers << offer.catalogueId + QLatin1Char(':') + QString::number(offer.catalogueVersion) + QLatin1Char(':')
                      + QString::number(offer.price) + QLatin1Char(':') + QString::number(offer.stockPrice);
    // addRewards() creates the message for an empty list or leaves it out, depending on
    // isLoading(); it does not hide it later. So for an empty list the end of a read has to change
    // the key, or the message would not appear.
    const bool emptyShown = m_state->items().isEmpty() || (m_state->stockUpTab() && offers.isEmpty());
    return QVariantList{*document,
                        offers,
                        m_state->filter(),
                        m_state->stockUpTab(),
                        m_state->errorText().value_or(QString()),
                        m_state->noticeText().value_or(QString()),
                        m_state->pendingCommand().has_value(),
                        m_state->isSending(),
                        m_state->current(),
                        // An empty shelf's message depends on whether a read runs.
                        emptyShown && m_state->isLoading()};
}

// Runs the update at once, for the widget's first state, and stores it for each later rebuild()
// that keeps the page. The function must read from the state whatever may change in between;
// values it captures stay as they were when the page was built. The stored pointer is a QPointer,
// so an update whose widget has been deleted does nothing. Call it only while building the page,
// since rebuild() empties the list before that.
void TeamShopScreen::keepUpdated(QWidget *widget, std::function<void(QWidget *)> update)
{
    update(widget);
    m_updates.push_back([target = QPointer<QWidget>(widget), update] {
        if (target)
            update(target);
    });
}

// Jumps when motion is off or the list is already at the top, and otherwise glides there. The
// animation has no start value, so it begins at the bar's current position. It belongs to the bar
// and deletes itself when it stops.
void TeamShopScreen::scrollToTop()
{
    QScrollBar *bar = m_scroll->verticalScrollBar();
    const int duration = ZoriLook::motion(this);
    if (duration <= 0 || bar->value() == 0) {
        bar->setValue(0);
        return;
    }
    auto *animation = new QPropertyAnimation(bar, "value", bar);
    animation->setDuration(duration);
    animation->setEndValue(0);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Refreshes the title and the refresh button on each run, then takes one of two ways: keep the
// page and run its updates, or build a new one and swap it in. The new page is complete before the
// old one is taken out, so the scroll area is not left empty while the widgets are made.
void TeamShopScreen::rebuild()
{
    // Cleared before anything else, so that a change reported while the page is being built queues
    // another rebuild instead of being lost.
    m_rebuildPending = false;
    const FamilyCopy copy = FamilyCopy::of(this);
    const TeamShopInputs &given = m_state->inputs();
    // Manage mode wins over kid mode: with both set, the page is the parent's, with the shop
    // header and the tabs and without the cosmetics.
    const bool childView = given.kidMode && !given.manageMode;
    m_shell->setTitle(copy.text(childView ? QStringLiteral("Zoralune candyshop") : QStringLiteral("My Team’s shop")));
    m_refresh->setToolTip(copy.text(QStringLiteral("Refresh Team shop")));
    m_refresh->setAccessibleName(m_refresh->toolTip());
    m_refresh->setEnabled(m_state->current() && !m_state->isLoading() && !m_state->isSending());

    // An answer equal to what the page shows (a reopened shop's fresh read of its cached
    // document) only changes what the page's controls allow: they are updated, nothing rebuilt.
    const QVariant key = pageKey();
    if (key.isValid() && key == m_builtKey && m_scroll->widget()) {
        for (const std::function<void()> &update : m_updates)
            update();
        return;
    }
    // The key is stored and the old updates dropped before building starts, because the builders
    // below fill m_updates with those of the new page. Clearing the list later would cut the new
    // widgets off from their updates.
    m_builtKey = key;
    m_updates.clear();
    ++m_builds;

    // Read before the swap and set again at the very end, so that a rebuild caused by a tap or an
    // answer does not throw the reader back to the top.
    const int offset = m_scroll->verticalScrollBar()->value();
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("team-shop-page"));
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(16, 12, 16, 24);
    column->setSpacing(14);
    const ZoriTheme &theme = ZoriLook::theme();

    column->addWidget(childView ? kidHeader(page) : shopHeader(page));
    // Without a document there is nothing to show yet, so a busy bar stands in; a range of 0 to 0
    // makes QProgressBar show movement without a percentage. With a document the line about
    // updating is put in even when no read runs, and merely hidden: a read that starts later can
    // then show it without a new page.
    if (m_state->isLoading() && !m_state->document()) {
        auto *bar = new QProgressBar(page);
        bar->setObjectName(QStringLiteral("shop-loading"));
        bar->setRange(0, 0);
        bar->setMaximumHeight(3);
        bar->setTextVisible(false);
        column->addWidget(bar);
    } else if (m_state->document()) {
        QLabel *updating = tsLine(QStringLiteral("Updating prices and availability…"), QStringLiteral("shop-updating"), page,
                                  QStringLiteral("font-size: 12px; color: %1;").arg(theme.mutedText.name()));
        column->addWidget(updating);
        keepUpdated(updating, [this](QWidget *line) { line->setVisible(m_state->isLoading()); });
    }
    if (m_state->errorText())
        column->addWidget(tsLine(*m_state->errorText(), QStringLiteral("shop-error"), page,
                                 QStringLiteral("color: %1;").arg(theme.error.name())));
    if (m_state->noticeText()) {
        auto *notice = new ZoriNotice(*m_state->noticeText(), page);
        notice->setObjectName(QStringLiteral("shop-notice"));
        column->addWidget(notice);
    }
    // A command is still waiting for its outcome, so the page offers to send it again. The button
    // is disabled during sending; both facts are part of pageKey(), so it needs no update of its
    // own.
    if (m_state->pendingCommand()) {
        QPushButton *retry = tsButton(copy.text(QStringLiteral("Retry the same request")), QStringLiteral("shop-retry"), true, page);
        retry->setIcon(zoriIcon(QStringLiteral("refresh")));
        retry->setEnabled(!m_state->isSending());
        connect(retry, &QPushButton::clicked, this, [this] { later([this] { return m_state->retry(); }); });
        column->addWidget(retry, 0, Qt::AlignLeft);
    }
    if (given.manageMode) {
        auto *row = new QWidget(page);
        auto *wrap = new WrapLayout(row, 10);
        // Makes one tab. A checkable button flips itself when clicked, so the checked state set
        // here comes from the state at each build. The lambda's references serve only during this
        // call; the click handler copies `tab`, because it runs long after.
        const auto chip = [&](const QString &text, const QString &name, bool selected, bool tab) {
            QPushButton *button = tsButton(copy.text(text), name, false, row);
            button->setProperty("zoriChip", true);
            button->setCheckable(true);
            button->setChecked(selected);
            button->setEnabled(m_state->current());
            connect(button, &QPushButton::clicked, this, [this, tab] {
                QMetaObject::invokeMethod(this, [this, tab] { m_state->setStockUpTab(tab); }, Qt::QueuedConnection);
            });
            wrap->addWidget(button);
        };
        chip(QStringLiteral("In your shop"), QStringLiteral("in-shop-tab"), !m_state->stockUpTab(), false);
        chip(QStringLiteral("Stock up"), QStringLiteral("stock-up-tab"), m_state->stockUpTab(), true);
        QPushButton *add = tsButton(copy.text(QStringLiteral("Add a Team reward")), QStringLiteral("add-team-reward"), false, row);
        // A flat button on the dark page: the icon takes the text's colour.
        add->setIcon(QIcon(zoriTintedPixmap(zoriIcon(QStringLiteral("edit")), 20, ZoriLook::theme().text, devicePixelRatioF())));
        add->setEnabled(m_state->canBrowse() && m_state->canManage());
        connect(add, &QPushButton::clicked, this, [this] { later([this] { return m_state->edit(); }); });
        wrap->addWidget(add);
        column->addWidget(row);
    }
    // The filter counts only in the child's own view. There "Zori treats" and "All goodies" show
    // the rewards, while with the looks or the XP filter this part is left out; in the other views
    // the rewards are shown whatever the filter says.
    if (!given.kidMode || given.manageMode || m_state->filter() == TeamShopScreenState::kAllGoodies
        || m_state->filter() == TeamShopScreenState::kZoriTreats)
        addRewards(column, page);
    if (childView)
        addCosmetics(column, page);
    addOrders(column, page);
    if (!given.kidMode && given.openRevezStore) {
        QPushButton *store = tsButton(copy.text(QStringLiteral("Kestrova shop · Revez")), QStringLiteral("revez-store"), false, page);
        store->setIcon(zoriIcon(QStringLiteral("shop")));
        store->setEnabled(m_state->current());
        // Copied out of the inputs so that the click handler holds its own function and needs no
        // reference to `given`, a local name that ends with this call.
        const std::function<void()> open = given.openRevezStore;
        connect(store, &QPushButton::clicked, this, [open] { open(); });
        column->addWidget(store, 0, Qt::AlignLeft);
    }
    column->addStretch(1);
    // QScrollArea deletes its widget as soon as it is given another. Taking the old page out first
    // leaves it to us: it is hidden at once and deleted from the event loop, after any handler
    // still running in one of its widgets has returned.
    QWidget *old = m_scroll->takeWidget();
    setSeeThroughPage(m_scroll, page);
    if (old) {
        old->hide();
        old->deleteLater();
    }
    m_scroll->verticalScrollBar()->setValue(offset);
}

// Serves the parent's manage view and the view that is neither managing nor the child's own. The
// first shows the parent's budget from allowance(), the second the wallet figures of the document.
QWidget *TeamShopScreen::shopHeader(QWidget *parent)
{
    const FamilyCopy copy = FamilyCopy::of(this);
    const ZoriTheme &theme = ZoriLook::theme();
    const bool manage = m_state->inputs().manageMode;
    const std::optional<QVariantMap> &document = m_state->document();
    auto *panel = new ZoriPanel(nullptr, theme.rewards, 18, parent);
    panel->setObjectName(QStringLiteral("shop-header"));
    panel->column()->addWidget(tsLine(copy.text(manage ? QStringLiteral("Parent Zori budget") : QStringLiteral("My Zori wallet")),
                                      QStringLiteral("header-label"), panel));
    QString amount;
    if (manage) {
        // An unknown budget appears as a dash and not as 0, which would read as an empty budget.
        const std::optional<qint64> budget = m_state->allowance();
        amount = copy.format(QStringLiteral("{amount} Reduz to reward with"),
                             {{QStringLiteral("amount"), budget ? QString::number(*budget) : QStringLiteral("—")}});
    } else if (!document) {
        amount = copy.text(m_state->isLoading() ? QStringLiteral("Loading your Reduz…") : QStringLiteral("Connect to check"));
    } else {
        // Here a figure that is missing or not a whole number counts as 0, unlike the budget
        // above.
        amount = QString::number(tsInteger(document->value(QStringLiteral("available"))).value_or(0)) + QStringLiteral(" Reduz available");
    }
    auto *row = new QHBoxLayout;
    row->addWidget(new ZoriCoin(28, panel));
    row->addWidget(tsLine(amount, QStringLiteral("header-amount"), panel, QStringLiteral("font-size: 20px; font-weight: 800;")), 1);
    panel->column()->addLayout(row);
    panel->column()->addWidget(tsLine(copy.text(manage ? QStringLiteral("Stock little treats. Celebrate big efforts.")
                                                       : QStringLiteral("Your effort. Your Reduz. Your next little treat.")),
                                      QStringLiteral("header-tagline"), panel, QStringLiteral("font-weight: 700;")));
    panel->column()->addWidget(
        tsLine(copy.text(manage ? QStringLiteral("Use your budget for missions and ready-made shop stock. Each child shops with their "
                                                 "own earned Reduz.")
                                : QStringLiteral("Choose a reward. Your parent approves it and makes it happen.")),
               QStringLiteral("header-explanation"), panel, QStringLiteral("color: %1;").arg(theme.mutedText.name())));
    // Only the wallet has this line; with reserved 20 and balance 50 it reads "20 reserved · 50
    // total". Without a document it is left out, as there would be no figures behind it.
    if (!manage && document) {
        panel->column()->addWidget(tsLine(QString::number(tsInteger(document->value(QStringLiteral("reserved"))).value_or(0))
                                              + QStringLiteral(" reserved · ")
                                              + QString::number(tsInteger(document->value(QStringLiteral("balance"))).value_or(0))
                                              + QStringLiteral(" total"),
                                          QStringLiteral("header-reserved"), panel));
    }
    // A document together with an error means that the figures come from an earlier successful
    // read. The line says so, so that they are not taken for the present amounts.
    if (document && m_state->errorText())
        panel->column()->addWidget(tsLine(copy.text(QStringLiteral("Last confirmed · connect to refresh")), QStringLiteral("header-stale"),
                                          panel, QStringLiteral("font-size: 12px; color: %1;").arg(theme.mutedText.name())));
    return panel;
}

// Shows the child's wallets and the filter chips. It needs no keepUpdated(): pageKey() is invalid
// in this view, so each rebuild makes the header anew.
QWidget *TeamShopScreen::kidHeader(QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    const std::optional<QVariantMap> &document = m_state->document();
    // Hands on nullopt when there is no document or the field is not a whole number, so the
    // wallets can tell an unknown amount from zero.
    const auto figure = [&](const char *key) -> std::optional<qint64> {
        return document ? tsInteger(document->value(QLatin1String(key))) : std::nullopt;
    };
    column->addWidget(new KidShopWallets(m_state->wallet(), figure("available"), figure("spent"), figure("reserved"), m_state->xp(),
                                         m_state->isLoading() || m_state->errorText().has_value(), box));
    auto *chips = new QWidget(box);
    auto *wrap = new WrapLayout(chips, 10);
    // The filter's own value is the chip's text and the end of its object name, so changing one of
    // these constants changes what the child reads as well. The click handlers copy `filter`,
    // since the loop's reference ends with each turn.
    for (const QString &filter : {TeamShopScreenState::kAllGoodies, TeamShopScreenState::kZoriTreats, TeamShopScreenState::kRevezLooks,
                                  TeamShopScreenState::kXpDiscoveries}) {
        QPushButton *chip = tsButton(filter, QStringLiteral("filter-") + filter, false, chips);
        chip->setProperty("zoriChip", true);
        chip->setCheckable(true);
        chip->setChecked(m_state->filter() == filter);
        connect(chip, &QPushButton::clicked, this, [this, filter] {
            QMetaObject::invokeMethod(this, [this, filter] { m_state->setFilter(filter); }, Qt::QueuedConnection);
        });
        wrap->addWidget(chip);
    }
    column->addWidget(chips);
    return box;
}

// Has two separate outcomes. In manage mode with the stock tab open it lists the collection's
// offers and returns; otherwise it lists the shop's items, for parent and child alike. Both hand
// their tiles to a TeamRewardGrid, also when there are none.
void TeamShopScreen::addRewards(QVBoxLayout *column, QWidget *parent)
{
    const FamilyCopy copy = FamilyCopy::of(this);
    const ZoriTheme &theme = ZoriLook::theme();
    const TeamShopInputs &given = m_state->inputs();
    if (given.manageMode && m_state->stockUpTab()) {
        column->addWidget(new ZoriSection(copy.text(QStringLiteral("Little rewards. Big smiles.")), QString(), {}, parent));
        column->addWidget(tsLine(copy.text(QStringLiteral("Pick a reward, buy its stock with your parent Reduz, then let your children "
                                                          "save for it.")),
                                 QStringLiteral("collection-intro"), parent, QStringLiteral("color: %1;").arg(theme.mutedText.name())));
        // Not said while a read runs, because the offers may still arrive. pageKey() takes loading
        // into account for an empty list, so the message comes when the read ends.
        if (m_state->offers().isEmpty() && !m_state->isLoading()) {
            auto *empty = new ZoriEmpty(copy.text(QStringLiteral("Reward collection unavailable")),
                                        copy.text(QStringLiteral("Your existing rewards are safe. Refresh to check the ready-made collection.")),
                                        zoriIcon(QStringLiteral("gift")), parent);
            empty->setObjectName(QStringLiteral("collection-empty"));
            column->addWidget(empty);
        }
        QList<QWidget *> tiles;
        for (const TeamRewardOffer &offer : m_state->offers())
            tiles.append(catalogueTile(offer, parent));
        column->addWidget(new TeamRewardGrid(tiles, parent));
        return;
    }
    const QString title = given.manageMode ? QStringLiteral("On your shelves")
                          : given.kidMode ? QStringLiteral("Zori treats · from your parent")
                                          : QStringLiteral("Pick your next reward");
    auto *section = new ZoriSection(copy.text(title), QString(), {}, parent);
    section->setObjectName(QStringLiteral("rewards-section"));
    column->addWidget(section);
    const QList<QVariantMap> items = m_state->items();
    if (!m_state->isLoading() && m_state->document() && items.isEmpty()) {
        auto *empty = new ZoriEmpty(copy.text(QStringLiteral("Your Team shop starts here")),
                                    copy.text(given.manageMode ? QStringLiteral("Choose a ready-made reward or create your own. Your "
                                                                                "whole Team shares this shop.")
                                                               : QStringLiteral("Your parent is choosing rewards for your Team. Keep "
                                                                                "earning Reduz for your first pick.")),
                                    zoriIcon(QStringLiteral("gift")), parent);
        empty->setObjectName(QStringLiteral("shop-empty"));
        // The way to the collection is offered only to a parent, and only when there are offers to
        // find behind it.
        if (given.manageMode && !m_state->offers().isEmpty()) {
            QPushButton *explore = tsButton(copy.text(QStringLiteral("Explore rewards")), QStringLiteral("explore-rewards"), true, empty);
            explore->setIcon(zoriIcon(QStringLiteral("shop")));
            connect(explore, &QPushButton::clicked, this, [this] {
                QMetaObject::invokeMethod(this, [this] { m_state->setStockUpTab(true); }, Qt::QueuedConnection);
            });
            empty->column()->addWidget(explore, 0, Qt::AlignLeft);
        }
        column->addWidget(empty);
    }
    // Collects the ids of rewards with a waiting order, so that itemTile() can look each one up
    // instead of walking the orders per tile. Orders with another status are passed over: a reward
    // that was approved or declined earlier can be requested again.
    QSet<QString> requested;
    for (const QVariantMap &order : m_state->orders()) {
        if (tsText(order, "status") == QLatin1String("PENDING"))
            requested.insert(tsText(order, "itemId"));
    }
    QList<QWidget *> tiles;
    for (const QVariantMap &item : items)
        tiles.append(itemTile(item, requested, parent));
    column->addWidget(new TeamRewardGrid(tiles, parent));
}

// Builds a card for one item in three variants: a ready-made reward under management can be
// stocked up, a parent's own reward can be edited, and outside manage mode the reward can be
// bought. In manage mode a second button hides the reward or shows it again. `requested` matters
// for the buying variant alone.
QWidget *TeamShopScreen::itemTile(const QVariantMap &item, const QSet<QString> &requested, QWidget *parent)
{
    const FamilyCopy copy = FamilyCopy::of(this);
    const bool manage = m_state->inputs().manageMode;
    const bool readyMade = item.value(QStringLiteral("catalogueId")).typeId() == QMetaType::QString;
    // A missing field does not equal true, so such an item counts as hidden.
    const bool shown = item.value(QStringLiteral("available")) == QVariant(true);
    const QVariant remainingValue = item.value(QStringLiteral("remaining"));
    const std::optional<qint64> remaining = tsInteger(remainingValue);
    const std::optional<qint64> price = tsInteger(item.value(QStringLiteral("price")));
    const QString priceText = price ? QString::number(*price) : QStringLiteral("—");
    const QString id = tsText(item, "id");
    TeamRewardTile::Options options;
    // Titles and descriptions of ready-made rewards go through FamilyCopy like the app's own
    // words; what a parent typed is shown exactly as written.
    options.title = readyMade ? copy.text(tsText(item, "title")) : tsText(item, "title");
    options.description = readyMade ? copy.text(tsText(item, "description")) : tsText(item, "description");
    options.visualId = tsText(item, "visualId");
    options.priceLine = priceText + QStringLiteral(" Reduz");
    // The first match wins. A hidden reward with 5 left says "Hidden" and not "5 in stock"; a null
    // `remaining` means that no stock is counted, which is different from 0, shown as "Sold out".
    if (!shown)
        options.badge = copy.text(QStringLiteral("Hidden"));
    else if (remainingValue.isNull())
        options.badge = copy.text(QStringLiteral("For your Team"));
    else if (remaining == 0)
        options.badge = copy.text(QStringLiteral("Sold out"));
    else
        options.badge = copy.format(QStringLiteral("{count} in stock"), {{QStringLiteral("count"), remaining.value_or(0)}});
    if (manage && readyMade)
        options.note = copy.text(QStringLiteral("Fixed price · parent-funded stock"));
    options.muted = !shown;
    options.actionFirst = !manage;
    if (manage && readyMade) {
        // The item knows just the id of its offer; stocking needs the offer itself, with its
        // present prices. If the state has no such offer, the button stays disabled and is not
        // connected.
        const std::optional<TeamRewardOffer> offer = m_state->offer(tsText(item, "catalogueId"));
        QPushButton *add = tsButton(copy.text(QStringLiteral("Add stock")), QStringLiteral("add-stock"), true, nullptr);
        add->setIcon(zoriIcon(QStringLiteral("plus")));
        add->setEnabled(m_state->canBrowse() && offer.has_value());
        if (offer)
            connect(add, &QPushButton::clicked, this, [this, offer] { later([this, offer] { return m_state->stock(*offer); }); });
        options.mainButton = add;
    } else if (manage) {
        QPushButton *edit = tsButton(copy.text(QStringLiteral("Edit")), QStringLiteral("edit-reward"), false, nullptr);
        edit->setEnabled(m_state->canBrowse());
        connect(edit, &QPushButton::clicked, this, [this, item] { later([this, item] { return m_state->edit(item); }); });
        options.mainButton = edit;
    } else {
        // Without a document the wallet counts as empty, and a reward without a readable price is
        // not affordable. With 30 available, a price of 30 can be paid and one of 40 cannot.
        const qint64 available = m_state->document() ? tsInteger(m_state->document()->value(QStringLiteral("available"))).value_or(0) : 0;
        const bool affordable = price && available >= *price;
        const bool isRequested = requested.contains(id);
        QPushButton *buy = tsButton(QString(), QStringLiteral("buy-reward"), true, nullptr);
        // Hidden rewards cannot be bought whatever their stock. For the rest, a null `remaining`
        // passes, and a counted stock needs at least 1.
        const bool inStock = shown && (remainingValue.isNull() || remaining.value_or(0) >= 1);
        // Captured values such as `affordable` belong to the document this page was built from,
        // and a changed document makes a new page. Loading and browsing are asked of the state
        // each time, because they change while the page stays.
        keepUpdated(buy, [this, copy, isRequested, affordable, inStock, priceText](QWidget *control) {
            auto *button = static_cast<QPushButton *>(control);
            if (m_state->isLoading())
                button->setText(copy.text(QStringLiteral("View reward")));
            else if (isRequested)
                button->setText(copy.text(QStringLiteral("Request sent")));
            else if (affordable)
                button->setText(QStringLiteral("Buy for ") + priceText + QStringLiteral(" Reduz"));
            else
                button->setText(copy.text(QStringLiteral("Keep saving")));
            // During a read the wallet may be out of date, so a reward that seems too dear can
            // still be opened, under the text "View reward". Being requested already or out of
            // stock blocks the button even then.
            button->setEnabled(m_state->canBrowse() && !isRequested && inStock && (m_state->isLoading() || affordable));
        });
        connect(buy, &QPushButton::clicked, this, [this, item] { later([this, item] { return m_state->buy(item); }); });
        options.mainButton = buy;
        // A tap on the card asks only whether browsing is allowed. It therefore still works for a
        // reward whose button is disabled because the child has to keep saving.
        options.onTap = [this, item] {
            if (m_state->canBrowse())
                later([this, item] { return m_state->buy(item); });
        };
    }
    if (manage) {
        QPushButton *second = tsButton(copy.text(shown ? QStringLiteral("Hide reward") : QStringLiteral("Show again")),
                                       shown ? QStringLiteral("hide-reward") : QStringLiteral("show-reward"), false, nullptr);
        // canAct() can change while the page stays, so the button is updated. `shown` may be fixed
        // in the click handler: it comes from the document, and a new document brings new tiles.
        keepUpdated(second, [this](QWidget *control) { control->setEnabled(m_state->canAct()); });
        connect(second, &QPushButton::clicked, this, [this, item, shown] {
            later([this, item, shown] { return shown ? m_state->archive(item) : m_state->restore(item); });
        });
        options.secondButton = second;
    }
    auto *tile = new TeamRewardTile(options, parent);
    tile->setObjectName(QStringLiteral("shop-item-") + id);
    return tile;
}

// Builds a card for one offer of the collection, with both prices on it: the stock price the
// parent pays, and in the note the price for the child.
QWidget *TeamShopScreen::catalogueTile(const TeamRewardOffer &offer, QWidget *parent)
{
    const FamilyCopy copy = FamilyCopy::of(this);
    TeamRewardTile::Options options;
    options.title = copy.text(offer.title);
    options.description = copy.text(offer.description);
    options.visualId = offer.visualId;
    options.badge = copy.text(QStringLiteral("Ready-made"));
    options.priceLine = copy.format(QStringLiteral("Stock for {amount} Reduz"), {{QStringLiteral("amount"), offer.stockPrice}});
    options.note = copy.format(QStringLiteral("Child redeems for {amount} Reduz"), {{QStringLiteral("amount"), offer.price}});
    QPushButton *stock = tsButton(QString(), QStringLiteral("stock-reward"), true, nullptr);
    // The stock price is copied, the budget is asked for at each update. An unknown budget counts
    // as 0; with a stock price of 50, a budget of 40 gives "More Reduz needed" and 50 gives "Stock
    // this reward". The budget decides the text alone, not whether the button can be pressed.
    keepUpdated(stock, [this, copy, stockPrice = offer.stockPrice](QWidget *control) {
        auto *button = static_cast<QPushButton *>(control);
        if (m_state->isLoading())
            button->setText(copy.text(QStringLiteral("Explore reward")));
        else if (m_state->allowance().value_or(0) < stockPrice)
            button->setText(copy.text(QStringLiteral("More Reduz needed")));
        else
            button->setText(copy.text(QStringLiteral("Stock this reward")));
    });
    stock->setIcon(zoriIcon(QStringLiteral("shop")));
    stock->setEnabled(m_state->canBrowse() && m_state->canManage());
    connect(stock, &QPushButton::clicked, this, [this, offer] { later([this, offer] { return m_state->stock(offer); }); });
    options.mainButton = stock;
    auto *tile = new TeamRewardTile(options, parent);
    tile->setObjectName(QStringLiteral("stock-tile-") + offer.catalogueId);
    return tile;
}

// Adds two shelves over the same catalogue: "All goodies" shows both, the looks and the XP filter
// one each, and "Zori treats" neither. The loading bar and the retry button stand above them under
// any filter, and the shelves are drawn from whatever catalogue the state holds, even while it
// loads or after it failed.
void TeamShopScreen::addCosmetics(QVBoxLayout *column, QWidget *parent)
{
    const ZoriTheme &theme = ZoriLook::theme();
    const QString filter = m_state->filter();
    if (m_state->cosmeticsLoading()) {
        auto *bar = new QProgressBar(parent);
        bar->setObjectName(QStringLiteral("cosmetics-loading"));
        bar->setRange(0, 0);
        bar->setMaximumHeight(3);
        bar->setTextVisible(false);
        column->addWidget(bar);
    }
    if (m_state->cosmeticsFailed()) {
        QPushButton *retry = tsButton(QStringLiteral("Connect to refresh space goodies"), QStringLiteral("cosmetics-retry"), false, parent);
        retry->setIcon(zoriIcon(QStringLiteral("refresh")));
        connect(retry, &QPushButton::clicked, this, [this] { later([this] { return m_state->loadCosmetics(); }); });
        column->addWidget(retry, 0, Qt::AlignLeft);
    }
    const QList<ArcadeCosmetic> catalogue = m_state->catalogue();
    const QString muted = QStringLiteral("color: %1;").arg(theme.mutedText.name());
    if (filter == TeamShopScreenState::kAllGoodies || filter == TeamShopScreenState::kRevezLooks) {
        auto *section = new ZoriSection(QStringLiteral("Revez looks · Zoralune collection"), QString(), {}, parent);
        section->setObjectName(QStringLiteral("revez-looks"));
        column->addWidget(section);
        column->addWidget(tsLine(QStringLiteral("Choose a look and buy it with your earned Revez."), QStringLiteral("revez-looks-line"),
                                 parent, muted));
        // Stays an empty function when Revez purchases are not offered, and the shelf is then
        // built without a way to buy. The XP shelf below gets an empty one in every case.
        KidCosmicShelf::Buy buy;
        if (m_state->revezOffered())
            buy = [this](const ArcadeCosmetic &item) { later([this, item] { return m_state->buyRevez(item); }); };
        column->addWidget(new KidCosmicShelf(catalogue, buy, m_state->wallet(), m_state->xp(), false, parent));
    }
    if (filter == TeamShopScreenState::kAllGoodies || filter == TeamShopScreenState::kXpDiscoveries) {
        auto *section = new ZoriSection(QStringLiteral("XP discoveries · keep learning!"), QString(), {}, parent);
        section->setObjectName(QStringLiteral("xp-discoveries"));
        column->addWidget(section);
        column->addWidget(tsLine(QStringLiteral("XP is your explorer power. You never spend it."), QStringLiteral("xp-line"), parent, muted));
        column->addWidget(new KidCosmicShelf(catalogue, {}, m_state->wallet(), m_state->xp(), true, parent));
    }
}

// Lists the orders in the state's order, in each of the views and under any filter, so a waiting
// request can be found again from anywhere in the shop.
void TeamShopScreen::addOrders(QVBoxLayout *column, QWidget *parent)
{
    const FamilyCopy copy = FamilyCopy::of(this);
    auto *section = new ZoriSection(copy.text(QStringLiteral("Orders")), QString(), {}, parent);
    section->setObjectName(QStringLiteral("orders-section"));
    column->addWidget(section);
    const QList<QVariantMap> orders = m_state->orders();
    if (orders.isEmpty())
        column->addWidget(tsLine(copy.text(QStringLiteral("Your reward requests will appear here.")), QStringLiteral("orders-empty"), parent));
    for (const QVariantMap &order : orders)
        column->addWidget(orderPanel(order, parent));
    // A non-empty cursor in the document means that further orders can be read. The button is held
    // back during a read or a sending and comes back through its update, without a new page.
    if (m_state->document() && !tsText(*m_state->document(), "nextCursor").isEmpty()) {
        QPushButton *more = tsButton(copy.text(QStringLiteral("More orders")), QStringLiteral("more-orders"), false, parent);
        keepUpdated(more, [this](QWidget *button) { button->setEnabled(!m_state->isLoading() && !m_state->isSending()); });
        connect(more, &QPushButton::clicked, this, [this] { later([this] { return m_state->load(true); }); });
        column->addWidget(more, 0, Qt::AlignLeft);
    }
}

// Builds the panel of one order: picture, title, price and status, and buttons while it waits for
// a decision. The parent also sees which player asked.
QWidget *TeamShopScreen::orderPanel(const QVariantMap &order, QWidget *parent)
{
    const FamilyCopy copy = FamilyCopy::of(this);
    const ZoriTheme &theme = ZoriLook::theme();
    const bool manage = m_state->inputs().manageMode;
    const QString id = tsText(order, "id");
    const QString status = tsText(order, "status");
    auto *panel = new ZoriPanel(nullptr, theme.accent, 14, parent);
    panel->setObjectName(QStringLiteral("order-") + id);
    auto *row = new QHBoxLayout;
    auto *picture = new TeamRewardPicture(tsText(order, "visualId"), panel);
    // Fixed at 68 by 56, as 68 divided by 1.22 is 55.7. With a fixed size the row's layout cannot
    // stretch the picture beside a long title.
    picture->setFixedSize(68, picture->heightForWidth(68));
    row->addWidget(picture, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->addWidget(tsLine(TeamRewardTile::breakable(tsText(order, "title")), QStringLiteral("order-title"), panel,
                            QStringLiteral("font-weight: 800;")));
    const std::optional<qint64> price = tsInteger(order.value(QStringLiteral("price")));
    QString line = (price ? QString::number(*price) : QStringLiteral("—")) + QStringLiteral(" Reduz");
    if (manage)
        line += QStringLiteral(" · ") + tsText(order, "playerName");
    texts->addWidget(tsLine(line, QStringLiteral("order-price"), panel));
    // The text for a status not listed below, or for a missing one, so an unknown value still
    // gives a readable line and no buttons.
    QString statusText = QStringLiteral("Check status");
    if (status == QLatin1String("PENDING"))
        statusText = QStringLiteral("Waiting for approval");
    else if (status == QLatin1String("APPROVED"))
        statusText = QStringLiteral("Purchased · enjoy your reward");
    else if (status == QLatin1String("DECLINED"))
        statusText = QStringLiteral("Declined · Reduz released");
    else if (status == QLatin1String("CANCELLED"))
        statusText = QStringLiteral("Cancelled · Reduz released");
    texts->addWidget(tsLine(copy.text(statusText), QStringLiteral("order-status"), panel,
                            QStringLiteral("color: %1;").arg(theme.accent.name())));
    row->addLayout(texts, 1);
    panel->column()->addLayout(row);
    // Only a waiting order can be decided or withdrawn. The parent gets approve and decline,
    // everyone else the cancel button.
    if (status == QLatin1String("PENDING")) {
        auto *actions = new QHBoxLayout;
        // `run` is copied into the click handler, which outlives this function; the surrounding
        // variables are used by reference only while the buttons are made. Each handler carries
        // its own copy of the order.
        const auto action = [&](const QString &text, const QString &name, bool filled, std::function<QCoro::Task<>()> run) {
            QPushButton *button = tsButton(copy.text(text), name, filled, panel);
            keepUpdated(button, [this](QWidget *control) { control->setEnabled(m_state->canAct()); });
            connect(button, &QPushButton::clicked, this, [this, run] { later(run); });
            actions->addWidget(button);
        };
        if (manage) {
            action(QStringLiteral("Approve"), QStringLiteral("order-approve"), true, [this, order] { return m_state->review(order, true); });
            action(QStringLiteral("Decline"), QStringLiteral("order-decline"), false, [this, order] { return m_state->review(order, false); });
        } else {
            action(QStringLiteral("Cancel request"), QStringLiteral("order-cancel"), false, [this, order] { return m_state->cancel(order); });
        }
        actions->addStretch(1);
        panel->column()->addLayout(actions);
    }
    return panel;
}

// Makes an empty dialog that the screen owns. Its layout has no content yet: the caller fills it
// through dialog->layout() and then passes the dialog to ask().
QDialog *TeamShopScreen::alert(const QString &name)
{
    auto *dialog = new QDialog(this);
    dialog->setObjectName(name);
    ZoriLook::applyTo(dialog);
    dialog->setMinimumWidth(360);
    auto *outer = new QVBoxLayout(dialog);
    outer->setContentsMargins(0, 0, 0, 0);
    return dialog;
}

// Opens the dialog without blocking and suspends until it is answered. The signals are connected
// before open(), so that no answer can slip by.
QCoro::Task<int> TeamShopScreen::ask(QDialog *dialog)
{
    SharedResult<int> answered;
    connect(dialog, &QDialog::finished, dialog, [answered](int result) mutable { answered.complete(result); });
    // Covers a dialog deleted without finishing, for instance together with the screen. Without
    // this the waiting coroutine would not be resumed.
    connect(dialog, &QObject::destroyed, [answered]() mutable { answered.complete(int(QDialog::Rejected)); });
    m_dialog = dialog;
    dialog->open();
    // The screen may be gone when this returns, so nothing after it touches a member; the callers
    // check their own pointer.
    const int answer = co_await answered;
    co_return answer;
}

// Asks whether to buy the item and returns it as the dialog last showed it, or nullopt for "Not
// now", a closed dialog or a screen that is gone. The item comes by value because the coroutine
// goes on using it after the caller's copy may have ended.
QCoro::Task<std::optional<QVariantMap>> TeamShopScreen::buyReward(QVariantMap item)
{
    const QPointer<TeamShopScreen> self(this);
    QPointer<QDialog> dialog = alert(QStringLiteral("team-buy-dialog"));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 22, 24, 18);
    dialog->layout()->addWidget(new SessionScopedContent(m_state->revision(), content, dialog));
    // Shared, since `draw` is copied into a signal connection and the confirm handler into
    // another; all of them and this coroutine must see the same slot.
    auto chosen = std::make_shared<std::optional<QVariantMap>>();
    // Fills the dialog from the state's present inputs, first directly and then at each
    // detailsChanged. Price, text, hint and the confirm button thus follow a change that arrives
    // while the dialog is open.
    const auto draw = [this, content, column, item, chosen, dialog] {
        // Empties the column before filling it again. The old widgets are hidden and detached at
        // once, because deleteLater() removes them only later and they would otherwise lie among
        // the new ones until then. The layout item itself is not a widget and is deleted directly.
        while (QLayoutItem *entry = column->takeAt(0)) {
            if (QWidget *old = entry->widget()) {
                old->hide();
                old->setParent(nullptr);
                old->deleteLater();
            }
            delete entry;
        }
        const TeamBuyInputs inputs = m_state->buyInputs(item);
        const QString price = QString::number(tsInteger(inputs.item.value(QStringLiteral("price"))).value_or(0));
        column->addWidget(tsLine(QStringLiteral("Buy ") + tsText(inputs.item, "title") + QStringLiteral("?"), QStringLiteral("buy-title"),
                                 content, QStringLiteral("font-weight: 700; font-size: 18px;")));
        column->addWidget(tsLine(price + (inputs.instant ? QStringLiteral(" Reduz will come from your earned Zori wallet. This reward is "
                                                                          "already stocked by your parent.")
                                                         : QStringLiteral(" Reduz will be reserved from your wallet. Your parent will "
                                                                          "review this order.")),
                                 QStringLiteral("buy-text"), content));
        if (!inputs.allowed)
            column->addWidget(tsLine(inputs.hint, QStringLiteral("buy-hint"), content));
        auto *buttons = new QHBoxLayout;
        buttons->addStretch(1);
        QPushButton *notNow = tsButton(QStringLiteral("Not now"), QStringLiteral("buy-not-now"), false, content);
        QPushButton *confirm = tsButton(QStringLiteral("Buy for ") + price + QStringLiteral(" Reduz"), QStringLiteral("buy-confirm"), true, content);
        confirm->setEnabled(inputs.allowed);
        connect(notNow, &QPushButton::clicked, dialog, &QDialog::reject);
        // `inputs` is captured with its button, so what is confirmed is the item whose title and
        // price stood in the dialog, not the one the call began with.
        connect(confirm, &QPushButton::clicked, dialog, [dialog, chosen, inputs] {
            *chosen = inputs.item;
            dialog->accept();
        });
        buttons->addWidget(notNow);
        buttons->addWidget(confirm);
        auto *row = new QWidget(content);
        row->setLayout(buttons);
        column->addWidget(row);
    };
    draw();
    // The dialog is the connection's context: once it is deleted, `draw` is no longer called and
    // its plain pointers to the content and column are not used.
    connect(m_state, &TeamShopScreenState::detailsChanged, dialog, [draw] { draw(); });
    const int answer = co_await ask(dialog);
    if (dialog)
        dialog->deleteLater();
    // Checked first because the wait may have ended through the deletion of the screen. In that
    // case the purchase is not pursued.
    if (!self || answer != QDialog::Accepted)
        co_return std::nullopt;
    co_return *chosen;
}

// The shared yes-or-no question behind confirmHide() and confirmRevez(). The prefix forms the
// object names: "hide" gives "hide-dialog", "hide-title" and "hide-confirm". Only the confirm
// button leads to true; closing the dialog or losing the screen counts as no. The strings are
// taken by value, so they live in the coroutine for as long as it waits.
QCoro::Task<bool> TeamShopScreen::confirm(QString prefix, QString title, QString text, QString notNow, QString yes)
{
    const QPointer<TeamShopScreen> self(this);
    QPointer<QDialog> dialog = alert(prefix + QStringLiteral("-dialog"));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 22, 24, 18);
    column->addWidget(tsLine(title, prefix + QStringLiteral("-title"), content, QStringLiteral("font-weight: 700; font-size: 18px;")));
    column->addWidget(tsLine(text, prefix + QStringLiteral("-text"), content));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton *no = tsButton(notNow, prefix + QStringLiteral("-not-now"), false, content);
    QPushButton *ok = tsButton(yes, prefix + QStringLiteral("-confirm"), true, content);
    connect(no, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    buttons->addWidget(no);
    buttons->addWidget(ok);
    column->addLayout(buttons);
    dialog->layout()->addWidget(new SessionScopedContent(m_state->revision(), content, dialog));
    const int answer = co_await ask(dialog);
    if (dialog)
        dialog->deleteLater();
    co_return self && answer == QDialog::Accepted;
}

// Not a coroutine itself: it prepares the words and passes on confirm()'s task, which owns copies
// of them. The reward is not named in the question, hence the unnamed parameter.
QCoro::Task<bool> TeamShopScreen::confirmHide(QVariantMap)
{
    const FamilyCopy copy = FamilyCopy::of(this);
    return confirm(QStringLiteral("hide"), copy.text(QStringLiteral("Hide this reward?")),
                   copy.text(QStringLiteral("Players will no longer see it in the shop. Existing requests and purchased stock stay "
                                            "safe. Stock purchases are not refunded.")),
                   copy.text(QStringLiteral("Not now")), copy.text(QStringLiteral("Hide reward")));
}

// An item named "Comet" priced at 40 is asked about as "Buy Comet?", with "Buy for 40 Revez" on
// the button.
QCoro::Task<bool> TeamShopScreen::confirmRevez(ArcadeCosmetic item)
{
    const QString price = QString::number(item.price);
    return confirm(QStringLiteral("revez-buy"), QStringLiteral("Buy ") + item.name + QStringLiteral("?"),
                   price + QStringLiteral(" Revez will come from your Revez wallet. Your Reduz stay in your Zori wallet."),
                   QStringLiteral("Not now"), QStringLiteral("Buy for ") + price + QStringLiteral(" Revez"));
}

// Opens the editor in a sheet and returns the fields it saved, or nullopt if the sheet could not
// be opened, was closed without saving, or the screen has gone.
QCoro::Task<std::optional<QVariantMap>> TeamShopScreen::editReward(std::optional<QVariantMap> item)
{
    const QPointer<TeamShopScreen> self(this);
    // The editor asks these functions again while it is open. They hold the state through a
    // QPointer, because the sheet stands outside the page; with the state gone, saving is refused
    // and the hint is empty.
    auto *editor = new TeamRewardEditor(item, m_state->detailsVersion(), [state = QPointer(m_state), item] {
        return state && state->canSave(item);
    }, [state = QPointer(m_state)] { return state ? state->saveHint() : QString(); });
    // Tells the open editor that the details have changed. The editor is the receiver, so the
    // connection ends with it.
    connect(m_state, &TeamShopScreenState::detailsChanged, editor, &TeamRewardEditor::setDetailsVersion);
    ZoriSheet::Options options;
    options.title = QStringLiteral("A reward for your Team");
    ZoriSheet *sheet = ZoriSheet::open(this, new SessionScopedContent(m_state->revision(), editor), options);
    if (!sheet)
        co_return std::nullopt;
    // Saving is what ends the sheet with a result: the fields travel as a QVariant through
    // finish() to the co_await below and are turned back into a map there.
    connect(editor, &TeamRewardEditor::saved, sheet, [sheet](const QVariantMap &fields) { sheet->finish(fields); });
    m_dialog = sheet;
    const std::optional<QVariant> result = co_await sheet->result();
    if (!self || !result)
        co_return std::nullopt;
    co_return result->toMap();
}

// Lets the parent pick a quantity of an offer and returns it together with the offer as it stood
// when confirmed. No sheet, no answer or no screen gives nullopt.
QCoro::Task<std::optional<TeamStockChoice>> TeamShopScreen::stockReward(TeamRewardOffer offer)
{
    const QPointer<TeamShopScreen> self(this);
    const TeamStockInputs first = m_state->stockInputs(offer);
    auto *stock = new TeamStockSheet(first.offer, first.budget, first.allowed, first.hint, nullptr);
    // Keeps the open sheet in step with the state: offer, budget, permission and hint are fetched
    // anew at each change. The state is tested first, as the sheet is not part of the page and
    // holds no claim on it.
    connect(m_state, &TeamShopScreenState::detailsChanged, stock, [state = QPointer(m_state), stock, offer] {
        if (!state)
            return;
        const TeamStockInputs now = state->stockInputs(offer);
        stock->setInputs(now.offer, now.budget, now.allowed, now.hint);
    });
    ZoriSheet *sheet = TeamStockSheet::open(this, stock, m_state->revision());
    if (!sheet)
        co_return std::nullopt;
    // Shared between this coroutine and the confirm handler. The offer cannot simply be the
    // argument, since setInputs() may have replaced it with one at another price in the meantime.
    auto offered = std::make_shared<TeamRewardOffer>();
    // The offer is stored before finish() is called, because finish() brings the result that lets
    // the coroutine read it. Quantity and offer therefore belong to the same confirmation.
    stock->setConfirm([sheet, stock, offered](int quantity) {
        *offered = stock->offer();
        sheet->finish(quantity);
    });
    m_dialog = sheet;
    const std::optional<QVariant> result = co_await sheet->result();
    if (!self || !result)
        co_return std::nullopt;
    co_return TeamStockChoice{*offered, result->toInt()};
}

// The message is stored first, so m_lastMessage holds it even when the screen stands under no
// Navigator and nothing can be shown.
void TeamShopScreen::showMessage(const QString &message)
{
    m_lastMessage = message;
    if (Navigator *navigator = Navigator::of(this))
        navigator->showSnackBar(message);
}
