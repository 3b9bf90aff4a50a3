// The family hub's Reduz views: the parent's "Zori" page, the progress sheet, the "Revez + Reduz"
// explainer, the family rewards page with its reward and reward request cards.
#include "features/family/zori_hub/zori_hub.h"

#include "features/players/revez/revez_wallet.h"
#include "core/error_zone.h"
#include "kit/family/family_picture.h"
#include "kit/family/family_copy.h"
#include "kit/family/family_wallet_cards.h"
#include "features/family/zori_hub/zori_attempt_records.h"
#include "features/family/zori_hub/zori_controller.h"
#include "features/family/zori_hub/zori_hub_views.h"
#include "kit/zori/zori_cards.h"
#include "kit/zori/zori_icons.h"
#include "kit/zori/zori_sheet.h"
#include "kit/zori/zori_views.h"
#include "kit/ui/clamped_label.h"
#include "kit/zori/zori_colours.h"

#include <QHBoxLayout>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr QRgb kZhrPeach = ZoriColour::peach;
constexpr QRgb kZhrPurple = ZoriColour::accent;

// Gives the star amount as text for card headings. A value that is not a whole number is shown as
// it came, and a missing one gives an empty text. zhrFigure differs here: it puts a dash in place
// of anything unreadable.
QString zhrStars(const QVariantMap &map)
{
    const std::optional<qint64> stars = ZoriAttemptRecords::wholeNumber(map.value(QStringLiteral("stars")));
    return stars ? QString::number(*stars) : map.value(QStringLiteral("stars")).toString();
}

// Creates the page's buttons in one style. An unfilled button is set flat, which is how secondary
// actions are told from the main one. The icon is set only when a name is given.
QPushButton *zhrButton(const QString &text, const QString &name, bool filled, QWidget *parent, const QString &icon = {})
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setFlat(!filled);
    if (!icon.isEmpty())
        button->setIcon(zoriIcon(icon));
    return button;
}

// Returns a section of the presentation only if it is a map, and an empty map otherwise. Callers
// can therefore chain value() calls without testing for a missing presentation, a missing key or a
// wrong type; each of these simply reads as "nothing there".
QVariantMap zhrSection(const std::optional<QVariantMap> &presentation, const char *key)
{
    if (!presentation)
        return {};
    const QVariant value = presentation->value(QLatin1String(key));
    return value.typeId() == QMetaType::QVariantMap ? value.toMap() : QVariantMap();
}

// A capability has to be present and true. If the presentation, the section or the key is missing,
// the lookup gives an invalid QVariant, which does not equal true, so unknown features count as
// off.
bool zhrCapability(const std::optional<QVariantMap> &presentation, const char *key)
{
    return zhrSection(presentation, "capabilities").value(QLatin1String(key)) == QVariant(true);
}

// A non-empty string cursor means that there is another page to load. Null, absent and empty
// cursors all mean the end of the list.
bool zhrHasCursor(const QVariantMap &section)
{
    const QVariant cursor = section.value(QStringLiteral("nextCursor"));
    return cursor.typeId() == QMetaType::QString && !cursor.toString().isEmpty();
}

// A whole number as text, "—" for anything else.
QString zhrFigure(const QVariant &value)
{
    const std::optional<qint64> whole = ZoriAttemptRecords::wholeNumber(value);
    return whole ? QString::number(*whole) : QStringLiteral("—");
}

} // namespace

// Shows the parent's budget next to the player's earned balance, with the starter claim when it is
// offered. The two figures come from different sources, _allowance() and _balance(), and must not
// be swapped: missions are funded from the first and rewards are paid from the second.
QWidget *ZoriHub::zoriPage(QWidget *parent)
{
    ZoriHubState *s = m_state;
    ZoriController *c = s->c;
    const FamilyCopy copy = FamilyCopy::of(this);
    const QPointer<ZoriHubState> state(s);
    auto *page = new QWidget(parent);
    page->setObjectName(QStringLiteral("hub-page-Zori"));
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // 1. and 2.
    column->addWidget(zoriHubLabel(copy.text(QStringLiteral("Reduz")), QStringLiteral("zori-page-title"), page,
                                   QStringLiteral("font-weight: 800; font-size: 22px;")));
    column->addWidget(zoriHubLabel(
        copy.text(QStringLiteral("Your budget funds mission bonuses. Players use earned Reduz for Family Rewards.")),
        QStringLiteral("zori-page-line"), page));
    // 3. and 4.
    ZoriWalletCard::Options budget;
    budget.balance = s->_allowance();
    budget.parent = true;
    budget.saved = !c->confirmed;
    // The total is worked out afresh each time the page is built. Open missions worth 5 and 3 give
    // the note "8 Reduz per completion across open missions". It describes the cost of one
    // completion each and does not change the balance above it.
    budget.note = QString::number(s->openBonusTotal()) + QLatin1Char(' ')
        + copy.text(QStringLiteral("Reduz per completion across open missions"));
    auto *budgetCard = new ZoriWalletCard(budget, page);
    budgetCard->setObjectName(QStringLiteral("zori-page-budget"));
    column->addWidget(budgetCard);
    ZoriWalletCard::Options earned;
    earned.balance = s->_balance();
    earned.title = s->_childName();
    earned.saved = !c->confirmed;
    auto *earnedCard = new ZoriWalletCard(earned, page);
    earnedCard->setObjectName(QStringLiteral("zori-page-earned"));
    column->addWidget(earnedCard);
    // 5.
    QPushButton *topUp = zhrButton(copy.text(QStringLiteral("Top Up — Coming Soon")), QStringLiteral("zori-top-up"), false, page);
    // No click handler is connected to this button, so it has to stay disabled.
    topUp->setEnabled(false);
    column->addWidget(topUp, 0, Qt::AlignLeft);
    // 6.
    if (zhrCapability(c->presentation, "initialAllowance")) {
        auto *panel = new ZoriPanel(nullptr, QColor::fromRgba(kZhrPurple), 16, page);
        panel->setObjectName(QStringLiteral("zori-starter"));
        panel->column()->addWidget(zoriHubLabel(copy.text(QStringLiteral("Starter Reduz available")),
                                                QStringLiteral("zori-starter-title"), panel, QStringLiteral("font-weight: 700;")));
        panel->column()->addWidget(zoriHubLabel(
            copy.text(QStringLiteral("Claim the existing starter allowance for your parent budget. Players earn it through missions.")),
            QStringLiteral("zori-starter-line"), panel));
        QPushButton *receive = zhrButton(copy.text(QStringLiteral("Receive Reduz")), QStringLiteral("zori-receive"), true, panel);
        // canAct() is read while building, so the button keeps this state until the page is built
        // again.
        receive->setEnabled(c->canAct());
        // The claim goes out without a confirmation step. The state is tested first because both
        // the command and the task's context are taken from it.
        connect(receive, &QPushButton::clicked, s, [state] {
            if (state)
                ErrorZone::launch(state->c->send(QVariantMap{{QStringLiteral("kind"), QStringLiteral("allowance_claim")}}),
                                  state);
        });
        panel->column()->addWidget(receive, 0, Qt::AlignLeft);
        column->addWidget(panel);
    }
    // 7. and 8.
    QPushButton *history = zhrButton(copy.text(QStringLiteral("Activity history")), QStringLiteral("zori-history"), false, page);
    // The explicit this-> is needed: inside this function the name history means the button
    // declared above, which hides the method.
    connect(history, &QPushButton::clicked, this, [this] { this->history(); });
    column->addWidget(history, 0, Qt::AlignLeft);
    QPushButton *help = zhrButton(copy.text(QStringLiteral("How Reduz and Revez work")), QStringLiteral("zori-help"), false, page);
    connect(help, &QPushButton::clicked, this, [this] { worldsHelp(); });
    column->addWidget(help, 0, Qt::AlignLeft);
    return page;
}

// Chooses the progress view by mode. Kid mode runs the state's own flow as a task and stops there;
// the parent's side goes on to legacyProgressDetail().
void ZoriHub::progressDetail()
{
    if (m_state->kidMode()) {
        ErrorZone::launch(m_state->_kidProgress(), m_state);
        return;
    }
    legacyProgressDetail();
}

// A parent with a family id gets the practice workspace. In all other cases a detail sheet shows
// the confirmed figures. The kid mode test is repeated here, so that a direct call in kid mode
// does not open the workspace either.
void ZoriHub::legacyProgressDetail()
{
    if (!m_state->kidMode() && m_state->inputs().familyId) {
        ErrorZone::launch(m_state->_practiceWorkspace(std::nullopt, false, 2), m_state);
        return;
    }
    const QPointer<ZoriHub> self(this);
    // The sheet's content is made by this builder, which reads the presentation when it runs and
    // not when the sheet is requested. If the hub has gone by then, it returns an empty list.
    detail(FamilyCopy::of(this).text(QStringLiteral("Kestrova progress")), [self](QWidget *parent) {
        QList<QWidget *> views;
        if (!self)
            return views;
        const QVariantMap progress = zhrSection(self->m_state->c->presentation, "progress");
        // Figures are shown only when the section names the rewards account as its source. With no
        // progress section, or any other source, the sheet explains that a connection is needed
        // instead of showing numbers it cannot vouch for.
        if (ZoriAttemptRecords::text(progress, "source") != QLatin1String("rewards_account")) {
            auto *empty = new ZoriEmpty(QStringLiteral("Their learning stays with them"),
                                        QStringLiteral("Connect to view confirmed Kestrova achievements."),
                                        zoriIcon(QStringLiteral("school")), parent);
            empty->setObjectName(QStringLiteral("progress-empty"));
            views.append(empty);
            return views;
        }
        auto *panel = new ZoriPanel(nullptr, QColor::fromRgba(kZhrPurple), 16, parent);
        panel->setObjectName(QStringLiteral("progress-revez"));
        auto *row = new QHBoxLayout;
        auto *coin = new QLabel(panel);
        coin->setPixmap(QPixmap(QStringLiteral(":/assets/images/arcade/revez_coin.png"))
                            .scaled(30, 30, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        // The picture keeps its proportions when scaled and may come out narrower or lower than 30
        // pixels. The fixed size keeps the text beside it in the same place.
        coin->setFixedSize(30, 30);
        row->addWidget(coin);
        // The balance is held in units and has to pass through formatUnits before display. An
        // unreadable balance gives "— Revez", so it cannot be mistaken for a real zero.
        const std::optional<qint64> units = ZoriAttemptRecords::wholeNumber(progress.value(QStringLiteral("balanceRevezUnits")));
        row->addWidget(zoriHubLabel((units ? RevezWallet::formatUnits(*units) : QStringLiteral("—")) + QStringLiteral(" Revez"),
                                    QStringLiteral("progress-balance"), panel, QStringLiteral("font-weight: 700;")));
        row->addStretch(1);
        panel->column()->addLayout(row);
        // XP may be a plain number or a map with a "total". Both 120 and {"total": 120} read as
        // "120 learning XP", and with a streak of 4 the line ends in "4 day streak". Anything else
        // shows a dash, since zhrFigure rejects it.
        const QVariant xp = progress.value(QStringLiteral("xp"));
        const QString xpText = zhrFigure(xp.typeId() == QMetaType::QVariantMap ? xp.toMap().value(QStringLiteral("total")) : xp);
        panel->column()->addWidget(zoriHubLabel(xpText + QStringLiteral(" learning XP · ")
                                                    + zhrFigure(progress.value(QStringLiteral("streak")))
                                                    + QStringLiteral(" day streak"),
                                                QStringLiteral("progress-xp"), panel));
        panel->column()->addWidget(zoriHubLabel(
            QStringLiteral("Earned in Kestrova learning and games. Reduz never change Revez, learning XP or mastery."),
            QStringLiteral("progress-note"), panel));
        views.append(panel);
        return views;
    });
}

// Opens a fixed explanation that needs no state, so the builder captures nothing and can run
// whatever happens to the hub. Its texts are passed on directly and do not go through FamilyCopy.
void ZoriHub::worldsHelp()
{
    detail(QStringLiteral("Revez + Reduz"), [](QWidget *parent) {
        // Headings share one object name and lines share another, so a lookup by name finds a
        // group of labels and not a single one.
        const auto heading = [parent](const QString &text) {
            return zoriHubLabel(text, QStringLiteral("help-heading"), parent, QStringLiteral("font-weight: 700;"));
        };
        const auto line = [parent](const QString &text) { return zoriHubLabel(text, QStringLiteral("help-line"), parent); };
        // The list order is the reading order. A braced list is evaluated from left to right, so
        // the widgets are also created in that order. The label built with true opens the part on
        // Revez, and the one built with false opens the parts on Reduz.
        return QList<QWidget *>{
            new ZoriWorldLabel(true, parent),
            heading(QStringLiteral("1. Learn & play")),
            line(QStringLiteral("Kestrova activities award Revez and XP under their normal rules. Use Revez in the Zoralune Store.")),
            new ZoriWorldLabel(false, parent),
            heading(QStringLiteral("2. Earn a Reduz bonus")),
            line(QStringLiteral("Your parent picks learning practice, a level and a target, then adds Reduz. Meet that target to "
                                "earn the bonus. Your normal Revez stays yours.")),
            line(QStringLiteral("Complete the selected game to earn its attached Reduz. Kestrova checks the result. Offline "
                                "results wait for confirmation; home tasks are approved separately.")),
            heading(QStringLiteral("3. Choose a family reward")),
            line(QStringLiteral("Use your Reduz to ask for a reward your parent provides. Reduz are spent when your parent "
                                "approves the reward.")),
            line(QStringLiteral("Home tasks are optional extras. Reduz and Revez are separate; they do not convert into each other.")),
        };
    });
}

// Opens the family rewards as a detail sheet. The content comes from galaxyViews() each time the
// builder runs, and the list is empty if the hub no longer exists.
void ZoriHub::galaxy()
{
    const QPointer<ZoriHub> self(this);
    detail(FamilyCopy::of(this).text(QStringLiteral("Family Rewards")), [self](QWidget *parent) {
        return self ? self->galaxyViews(parent) : QList<QWidget *>();
    });
}

// Puts together the family rewards page: the balance, the ways to create a reward, the reward
// cards and then the requests. The views are returned in display order and are created under the
// given parent; placing them is left to the caller.
QList<QWidget *> ZoriHub::galaxyViews(QWidget *parent)
{
    ZoriHubState *s = m_state;
    ZoriController *c = s->c;
    const FamilyCopy copy = FamilyCopy::of(this);
    const QPointer<ZoriHubState> state(s);
    QList<QWidget *> views;
    // 1. to 3.
    views.append(zoriHubLabel(copy.text(QStringLiteral("Family Rewards")), QStringLiteral("galaxy-title"), parent,
                              QStringLiteral("font-weight: 800; font-size: 20px;")));
    views.append(zoriHubLabel(copy.text(QStringLiteral("Add rewards your player can request with earned Reduz. You approve each "
                                                       "request and provide the reward.")),
                              QStringLiteral("galaxy-line"), parent));
    views.append(starPill(s->_balance(), copy.text(QStringLiteral("Reduz to use")), parent));
    // 4.
    const bool open = s->openToCommands();
    QPushButton *create = zhrButton(copy.text(QStringLiteral("Create Family Reward")), QStringLiteral("create-family-reward"), true,
                                    parent, QStringLiteral("plus"));
    create->setEnabled(open);
    connect(create, &QPushButton::clicked, s, [state] {
        if (state)
            state->_createReward();
    });
    views.append(create);
    // 5.
    if (zhrCapability(c->presentation, "catalogue")) {
        QPushButton *ideas = zhrButton(copy.text(QStringLiteral("Reward ideas")), QStringLiteral("reward-ideas"), false, parent,
                                       QStringLiteral("lightbulb"));
        ideas->setEnabled(open);
        connect(ideas, &QPushButton::clicked, s, [state] {
            if (state)
                ErrorZone::launch(state->_catalogue(false), state);
        });
        views.append(ideas);
    }
    // 6. and 7.
    const QVariantMap rewards = zhrSection(c->presentation, "rewards");
    const QVariantList rewardRows = rewards.value(QStringLiteral("items")).toList();
    // An empty list has two meanings. Before the controller has confirmed its data it says nothing
    // about the family, so the unconfirmed view is shown; after that it really means no rewards,
    // and the invitation to create one appears.
    if (rewardRows.isEmpty()) {
        if (!c->confirmed) {
            views.append(unconfirmed(QStringLiteral("rewards"), parent));
        } else {
            auto *empty = new ZoriEmpty(copy.text(QStringLiteral("A galaxy of possibilities")),
                                        copy.text(QStringLiteral("Create a home reward or a shared family moment.")),
                                        zoriIcon(QStringLiteral("gift")), parent);
            empty->setObjectName(QStringLiteral("galaxy-empty"));
            views.append(empty);
        }
    }
    // Rows that are not maps are passed over, since a card has to read its fields by name.
    for (const QVariant &row : rewardRows)
        if (row.typeId() == QMetaType::QVariantMap)
            views.append(rewardCard(row.toMap(), parent));
    // 8.
    if (zhrHasCursor(rewards)) {
        QPushButton *more = zhrButton(copy.text(QStringLiteral("More rewards")), QStringLiteral("more-rewards"), false, parent);
        more->setEnabled(c->canAct());
        connect(more, &QPushButton::clicked, s, [state] {
            if (state)
                ErrorZone::launch(state->_more(QStringLiteral("rewards"), QStringLiteral("zoriRewards")), state);
        });
        views.append(more);
    }
    // 9. to 11.
    views.append(new ZoriSection(copy.text(QStringLiteral("Reward requests")), QString(), {}, parent));
    const QVariantMap redemptions = zhrSection(c->presentation, "redemptions");
    const QVariantList requestRows = redemptions.value(QStringLiteral("items")).toList();
    // "All caught up" is a claim about the data, so it waits for confirmation. While the data is
    // unconfirmed and no rows are held, only the section heading appears.
    if (requestRows.isEmpty() && c->confirmed)
        views.append(zoriHubLabel(copy.text(QStringLiteral("All caught up. New requests will appear here.")),
                                  QStringLiteral("galaxy-caught-up"), parent));
    for (const QVariant &row : requestRows)
        if (row.typeId() == QMetaType::QVariantMap)
            views.append(redemptionCard(row.toMap(), parent));
    // 12.
    if (zhrHasCursor(redemptions)) {
        QPushButton *more = zhrButton(copy.text(QStringLiteral("More requests")), QStringLiteral("more-requests"), false, parent);
        more->setEnabled(c->canAct());
        connect(more, &QPushButton::clicked, s, [state] {
            if (state)
                ErrorZone::launch(state->_more(QStringLiteral("redemptions"), QStringLiteral("zoriRedemptions")), state);
        });
        views.append(more);
    }
    return views;
}

// Makes a card for one reward, with its actions in the body and price and status in the heading.
// The buttons keep copies of the values they need, so a click works on the reward as it was when
// the card was built.
QWidget *ZoriHub::rewardCard(const QVariantMap &reward, QWidget *parent)
{
    ZoriHubState *s = m_state;
    const QPointer<ZoriHubState> state(s);
    const QPointer<ZoriHub> self(this);
    // The body is created without a parent and handed to the expandable card at the end, once its
    // content is complete.
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // The texts are called words here because copy is the name of the shop draft further down.
    const FamilyCopy words = FamilyCopy::of(this);
    auto *description = new ClampedLabel(ZoriAttemptRecords::text(reward, "description"), 2, body);
    description->setObjectName(QStringLiteral("reward-description"));
    column->addWidget(description);
    QPushButton *copyButton = zhrButton(words.text(QStringLiteral("Copy to My Team’s shop")), QStringLiteral("reward-copy"), false, body,
                                        QStringLiteral("copy"));
    copyButton->setEnabled(s->c->canAct());
    const QString visual = ZoriAttemptRecords::text(reward, "visualId");
    // Turns the reward into a draft for the team shop. The stars become the price with their value
    // unchanged, and a reward without a picture id gets reward_ice_cream. The stock key is there
    // with a null value, which differs from leaving the key out: contains("stock") is true.
    const QVariantMap copy{{QStringLiteral("title"), reward.value(QStringLiteral("title"))},
                           {QStringLiteral("description"), ZoriAttemptRecords::text(reward, "description")},
                           {QStringLiteral("price"), reward.value(QStringLiteral("stars"))},
                           {QStringLiteral("visualId"), visual.isEmpty() ? QStringLiteral("reward_ice_cream") : visual},
                           {QStringLiteral("stock"), QVariant::fromValue(nullptr)}};
    connect(copyButton, &QPushButton::clicked, s, [state, copy] {
        if (state)
            ErrorZone::launch(state->_teamShop(copy), state);
    });
    column->addWidget(copyButton, 0, Qt::AlignLeft);
    QPushButton *details = zhrButton(words.text(QStringLiteral("Open reward details")), QStringLiteral("reward-open-details"), false, body);
    // The whole reward map is captured by value, so the detail sheet does not depend on this
    // call's argument, which is only a reference.
    connect(details, &QPushButton::clicked, this, [self, reward] {
        if (self)
            self->rewardDetail(reward);
    });
    column->addWidget(details, 0, Qt::AlignLeft);

    // AVAILABLE is the one status shown as a family reward; any other, a missing one included,
    // reads as archived. A reward of 20 stars gives "20 Reduz · Family reward" or "20 Reduz ·
    // Archived".
    const bool available = ZoriAttemptRecords::text(reward, "status") == QLatin1String("AVAILABLE");
    ZoriExpandableCard::Options options;
    options.status = zhrStars(reward) + QStringLiteral(" Reduz · ")
        + words.text(available ? QStringLiteral("Family reward") : QStringLiteral("Archived"));
    options.icon = zoriIcon(QStringLiteral("gift"));
    options.accent = QColor::fromRgba(kZhrPeach);
    // The card's picture gets the reward's own visual id, even when it is empty. The
    // reward_ice_cream fallback applies to the shop draft alone.
    options.picture = new FamilyPicture(visual, {}, false, 52);
    // The id serves as the card's key and as its object name, so a reward with id r7 becomes
    // "reward-r7". Request cards use another prefix, which keeps the two kinds apart in the
    // cardGroup they share.
    const QString id = QStringLiteral("reward-") + ZoriAttemptRecords::text(reward, "id");
    auto *card = new ZoriExpandableCard(id, ZoriAttemptRecords::text(reward, "title"), body, s->cardGroup, options, parent);
    card->setObjectName(id);
    return card;
}

// Opens the details of one reward from a copy of its map. The texts and the price stay as they
// were when the sheet was requested, while the capability and the permission to act are read when
// the builder runs.
void ZoriHub::rewardDetail(const QVariantMap &reward)
{
    const QPointer<ZoriHub> self(this);
    detail(ZoriAttemptRecords::text(reward, "title"), [self, reward](QWidget *parent) {
        QList<QWidget *> views;
        if (!self)
            return views;
        ZoriHubState *s = self->m_state;
        const QPointer<ZoriHubState> state(s);
        const FamilyCopy copy = FamilyCopy::of(self);
        views.append(zoriHubLabel(ZoriAttemptRecords::text(reward, "description"), QStringLiteral("reward-detail-description"), parent));
        // The optional is passed on as it is, so the pill itself receives "no value" when the
        // stars are not a whole number.
        views.append(starPill(ZoriAttemptRecords::wholeNumber(reward.value(QStringLiteral("stars"))), QStringLiteral("Reduz"), parent));
        if (zhrCapability(s->c->presentation, "visuals")) {
            QPushButton *picture = zhrButton(copy.text(QStringLiteral("Change picture")), QStringLiteral("reward-change-picture"), false,
                                             parent, QStringLiteral("image"));
            QObject::connect(picture, &QPushButton::clicked, s, [state, reward] {
                if (state)
                    ErrorZone::launch(state->_editPicture(reward, QStringLiteral("reward")), state);
            });
            views.append(picture);
        }
        // Archiving is offered only for an available reward. For one in any other status the sheet
        // just shows the details and, where supported, the picture change.
        if (ZoriAttemptRecords::text(reward, "status") == QLatin1String("AVAILABLE")) {
            QPushButton *archive = zhrButton(copy.text(QStringLiteral("Archive reward")), QStringLiteral("reward-archive"), false, parent);
            archive->setEnabled(s->c->canAct());
            // The command is built on the click but goes to _confirm() together with its question
            // instead of being sent here. The copy object is captured by value because the
            // builder's local is gone when the button is used.
            QObject::connect(archive, &QPushButton::clicked, s, [state, reward, copy] {
                if (state)
                    ErrorZone::launch(state->_confirm(QVariantMap{{QStringLiteral("kind"), QStringLiteral("reward_archive")},
                                                                  {QStringLiteral("rewardId"), reward.value(QStringLiteral("id"))}},
                                                      copy.text(QStringLiteral("Archive reward?")),
                                                      copy.text(QStringLiteral("Existing reward history stays saved."))),
                                      state);
            });
            views.append(archive);
        }
        return views;
    });
}

// Translates a request's status into an English sentence, which the caller still has to pass
// through FamilyCopy. The comparison is exact, including upper case. An unknown or missing status
// does not count as declined; it asks for a refresh instead, so that no decision is reported that
// was never read.
QString ZoriHub::redemptionStatus(const QString &status)
{
    if (status == QLatin1String("PENDING"))
        return QStringLiteral("Waiting for parent approval");
    if (status == QLatin1String("APPROVED"))
        return QStringLiteral("Reward approved · Reduz spent");
    if (status == QLatin1String("DECLINED"))
        return QStringLiteral("Not approved");
    if (status == QLatin1String("CANCELLED"))
        return QStringLiteral("Request cancelled");
    return QStringLiteral("Refresh to check status");
}

// Makes a card for one reward request. While the request is pending, the body holds the two
// decisions; afterwards it holds a note, and the heading tells the outcome.
QWidget *ZoriHub::redemptionCard(const QVariantMap &request, QWidget *parent)
{
    ZoriHubState *s = m_state;
    const QPointer<ZoriHubState> state(s);
    const FamilyCopy copy = FamilyCopy::of(this);
    const QString status = ZoriAttemptRecords::text(request, "status");
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // Only a pending request can still be decided. The buttons are not created for other statuses,
    // so a settled request cannot be reviewed a second time from its card.
    if (status == QLatin1String("PENDING")) {
        const QString stars = zhrStars(request);
        const QVariantMap approveCommand{{QStringLiteral("kind"), QStringLiteral("redemption_review")},
                                         {QStringLiteral("redemptionId"), request.value(QStringLiteral("id"))},
                                         {QStringLiteral("decision"), QStringLiteral("approve")}};
        // The refusal starts as a copy of the approval and replaces only the decision, because
        // insert() overwrites an existing key. Kind and request id thus stay the same in both
        // commands.
        QVariantMap declineCommand = approveCommand;
        declineCommand.insert(QStringLiteral("decision"), QStringLiteral("not_yet"));
        auto *row = new QHBoxLayout;
        QPushButton *approve = zhrButton(copy.text(QStringLiteral("Approve reward")), QStringLiteral("redemption-approve"), true, body);
        approve->setEnabled(s->c->canAct());
        // Approval spends the player's Reduz, so it asks first and names the amount: for 15 stars,
        // {count} in the question becomes 15. The amount is the text read when the card was built.
        connect(approve, &QPushButton::clicked, s, [state, approveCommand, stars, copy] {
            if (state)
                ErrorZone::launch(state->_confirm(approveCommand, copy.text(QStringLiteral("Approve family reward?")),
                                                  copy.format(QStringLiteral("Spend {count} earned Reduz? You provide the reward."),
                                                              {{QStringLiteral("count"), stars}})),
                                  state);
        });
        row->addWidget(approve);
        QPushButton *notYet = zhrButton(copy.text(QStringLiteral("Not yet")), QStringLiteral("redemption-not-yet"), false, body);
        notYet->setEnabled(s->c->canAct());
        // "Not yet" is sent at once without a question, since this answer carries no spending
        // step. It reaches the controller's send() directly, whereas an approval goes through
        // _confirm().
        connect(notYet, &QPushButton::clicked, s, [state, declineCommand] {
            if (state)
                ErrorZone::launch(state->c->send(declineCommand), state);
        });
        row->addWidget(notYet);
        row->addStretch(1);
        column->addLayout(row);
    } else {
        column->addWidget(zoriHubLabel(copy.text(QStringLiteral("This family moment stays in your history.")),
                                       QStringLiteral("redemption-history"), body));
    }
    ZoriExpandableCard::Options options;
    // The status sentence is translated here, after redemptionStatus() has chosen it. A declined
    // request of 15 stars has the heading "15 Reduz · Not approved" in English.
    options.status = zhrStars(request) + QStringLiteral(" Reduz · ") + copy.text(redemptionStatus(status));
    options.icon = zoriIcon(QStringLiteral("gift_card"));
    options.accent = QColor::fromRgba(kZhrPurple);
    // The prefix differs from the one on reward cards, so a reward and a request with the same id
    // do not collide within the shared cardGroup.
    const QString id = QStringLiteral("redemption-") + ZoriAttemptRecords::text(request, "id");
    auto *card = new ZoriExpandableCard(id, ZoriAttemptRecords::text(request, "title"), body, s->cardGroup, options, parent);
    card->setObjectName(id);
    return card;
}
