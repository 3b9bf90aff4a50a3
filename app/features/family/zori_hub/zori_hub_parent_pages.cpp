// The parent's pages of the family hub: home, rewards, create and More.
#include "features/family/zori_hub/zori_hub.h"

#include "core/error_zone.h"
#include "kit/family/family_copy.h"
#include "kit/family/family_views.h"
#include "kit/family/family_wallet_cards.h"
#include "features/family/zori_hub/zori_controller.h"
#include "features/family/zori_hub/zori_hub_views.h"
#include "kit/zori/zori_icons.h"
#include "kit/zori/zori_views.h"
#include "kit/ui/look_sheet.h"
#include "kit/zori/zori_colours.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr QRgb kZppBlue = ZoriColour::sky;
constexpr QRgb kZppPeach = ZoriColour::peach;
constexpr QRgb kZppPurple = ZoriColour::accent;

// These are plain function pointers, so any default arguments of zoriHubColumn and zoriHubCard do
// not apply through them: each call has to pass every parameter itself.
constexpr auto zppColumn = &zoriHubColumn;
constexpr auto zppCard = &zoriHubCard;

// Builds one navigation row whose enabled state follows from its action. A caller switches a row
// off by passing an empty std::function; there is no separate flag to keep in step. The name
// becomes the Qt object name, through which the row can be looked up.
ZoriDestination *zppRow(const QString &name, const QString &title, const QString &subtitle, const QString &icon,
                        QRgb colour, std::function<void()> action, QWidget *parent)
{
    // This has to be read before the next line moves the action out. A moved-from std::function
    // has an unspecified state, so testing it afterwards could enable or disable the wrong rows.
    const bool enabled = bool(action);
    auto *row = new ZoriDestination(title, subtitle, zoriIcon(icon), QColor::fromRgba(colour), std::move(action), parent);
    row->setObjectName(name);
    row->setEnabled(enabled);
    return row;
}

// Reads a list that may arrive in two shapes: directly under the key, or as a map that holds it
// under "items". Both {"rewards": [a, b]} and {"rewards": {"items": [a, b]}} give two rows. With
// no presentation, a missing key or another type the result is an empty list, so callers need only
// test isEmpty().
QVariantList zppList(const std::optional<QVariantMap> &presentation, const char *key)
{
    if (!presentation)
        return {};
    const QVariant value = presentation->value(QLatin1String(key));
    if (value.typeId() == QMetaType::QVariantList)
        return value.toList();
    if (value.typeId() == QMetaType::QVariantMap)
        return value.toMap().value(QStringLiteral("items")).toList();
    return {};
}

} // namespace

// Builds the home page from the state as it is at this moment. Names, balances, counts and enabled
// flags are read once here, so a later change in the controller shows only when the page is built
// again. The click handlers look the state up again when they run.
QWidget *ZoriHub::parentHome(QWidget *parent)
{
    ZoriHubState *s = m_state;
    ZoriController *c = s->c;
    const FamilyCopy copy = FamilyCopy::of(this);
    // QPointer turns null when the state object is destroyed. The callbacks below hold this copy
    // and test it, since a tap can reach them after the hub's state has gone.
    const QPointer<ZoriHubState> state(s);
    QVBoxLayout *column = nullptr;
    // zppColumn hands back the page and also sets column, which is null until this call; widgets
    // can be added only after it.
    QWidget *page = zppColumn(parent, QStringLiteral("hub-page-Home"), column);
    // 1. and 2.
    column->addWidget(zoriHubLabel(copy.text(QStringLiteral("Missions & rewards")), QStringLiteral("hub-home-title"), page,
                               QStringLiteral("font-weight: 800; font-size: 22px;")));
    column->addWidget(zoriHubLabel(copy.text(QStringLiteral("Set a mission. Check the result. Let your player choose a Family Reward.")),
                               QStringLiteral("hub-home-lead"), page));
    // 3.
    ParentZoriBudgetBanner::Options banner;
    banner.budget = s->_allowance();
    banner.earned = s->_balance();
    banner.name = s->_childName();
    // Figures that the controller has not confirmed are marked as saved ones, so the banner can
    // tell them from confirmed figures.
    banner.saved = !c->confirmed;
    banner.onTap = [state] {
        if (state)
            state->_go(QStringLiteral("Zori"));
    };
    column->addWidget(new ParentZoriBudgetBanner(banner, page));
    // 4.
    const auto go = [state](const QString &tab) -> FamilyAction {
        // The returned action keeps its own copies of the pointer and the tab name. It therefore
        // does not depend on this function's locals, which are gone by the time a card is tapped.
        return [state, tab] {
            if (state)
                state->_go(tab);
        };
    };
    column->addWidget(zppCard(QStringLiteral("hub-home-missions"), copy.text(QStringLiteral("Missions")),
                              copy.text(QStringLiteral("Track progress and approve completed home tasks.")),
                              QStringLiteral("rocket"), kZppBlue, go(QStringLiteral("Missions")), page));
    column->addWidget(zppCard(QStringLiteral("hub-home-rewards"), copy.text(QStringLiteral("Family Rewards")),
                              copy.text(QStringLiteral("Manage the rewards players can buy with earned Reduz.")),
                              QStringLiteral("gift"), kZppPeach, go(QStringLiteral("Rewards")), page));
    column->addWidget(zppCard(QStringLiteral("hub-home-reduz"), copy.text(QStringLiteral("Reduz")),
                              copy.text(QStringLiteral("See your parent budget and this player’s earned balance.")),
                              QStringLiteral("sparkle"), kZppPurple, go(QStringLiteral("Zori")), page));
    // 5.
    if (s->inputs().familyId) {
        // Both learning cards need a family id and are left out altogether without one, rather
        // than shown disabled.
        const QString name = s->_childName();
        column->addWidget(zppCard(QStringLiteral("hub-home-packs"), copy.text(QStringLiteral("Learning packs")),
                                  copy.format(QStringLiteral("Add skill adventures and checks for {name}"), {{QStringLiteral("name"), name}}), QStringLiteral("book"),
                                  kZppBlue, [state] {
                                      if (state)
                                          state->_learningAdult(QStringLiteral("packs"));
                                  },
                                  page));
        column->addWidget(zppCard(QStringLiteral("hub-home-progress"), copy.text(QStringLiteral("Learning progress")),
                                  copy.format(QStringLiteral("Practice, checks and guidance for {name}"), {{QStringLiteral("name"), name}}),
                                  QStringLiteral("insights"), kZppPurple, [state] {
                                      if (state)
                                          state->_learningAdult(QStringLiteral("insights"));
                                  },
                                  page));
    }
    // 6.
    auto *create = new QPushButton(zoriIcon(QStringLiteral("plus")), copy.text(QStringLiteral("Create mission or reward")), page);
    create->setObjectName(QStringLiteral("hub-home-create"));
    // Evaluated once while building, so the button keeps this state until the page is rebuilt.
    create->setEnabled(s->openToCommands());
    // With s as the context object Qt drops the connection when the state is destroyed, even if
    // the button still exists.
    connect(create, &QPushButton::clicked, s, [state] {
        if (state)
            state->_go(QStringLiteral("Create"));
    });
    column->addWidget(create);
    // 7.
    const QVariantList reviews = zppList(c->presentation, "pendingReviews");
    if (!reviews.isEmpty())
        column->addWidget(zppRow(QStringLiteral("hub-home-reviews"), copy.text(QStringLiteral("Mission reviews")),
                                 QString::number(reviews.size()) + QLatin1Char(' ')
                                     + copy.text(QStringLiteral("waiting for your approval")),
                                 QStringLiteral("task"), kZppBlue, [state] {
                                     if (!state)
                                         return;
                                     // The filter is set before the tab changes, so that whatever
                                     // the change builds already sees it. In the other order the
                                     // Missions page could be built with the previous filter.
                                     state->missionFilter = QStringLiteral("Incomplete");
                                     state->_go(QStringLiteral("Missions"));
                                 },
                                 page));
    // 8.
    const QVariantList requests = s->_pendingRewards();
    if (!requests.isEmpty())
        column->addWidget(zppRow(QStringLiteral("hub-home-requests"), copy.text(QStringLiteral("Reward requests")),
                                 QString::number(requests.size()) + QLatin1Char(' ')
                                     + copy.text(QStringLiteral("waiting for your approval")),
                                 QStringLiteral("gift"), kZppPeach, go(QStringLiteral("Rewards")), page));
    // 9.
    column->addWidget(recentCard(page));
    return page;
}

// Offers the team shop and, when there is anything to manage, the earlier player rewards. Neither
// is shown inline: the shop is started as a task on the state, and the earlier rewards are
// requested through the flowRequested signal.
QWidget *ZoriHub::rewardsPage(QWidget *parent)
{
    ZoriHubState *s = m_state;
    ZoriController *c = s->c;
    const QPointer<ZoriHubState> state(s);
    QVBoxLayout *column = nullptr;
    QWidget *page = zppColumn(parent, QStringLiteral("hub-page-Rewards"), column);
    const FamilyCopy copy = FamilyCopy::of(this);
    // The action stays empty while the controller is locked. The card is added in either case, so
    // the page keeps its layout and only the way into the shop is missing.
    FamilyAction shop;
    if (!c->locked)
        shop = [state] {
            if (state)
                ErrorZone::launch(state->_teamShop(), state);
        };
    column->addWidget(zppCard(QStringLiteral("hub-rewards-shop"), copy.text(QStringLiteral("My Team’s shop")),
                              copy.text(QStringLiteral("Add once. Every player can save for it.")), QStringLiteral("shop"),
                              kZppPurple, shop, page));
    // One non-empty list is enough: with no rewards but two old redemptions the card still
    // appears, so requests stay reachable after their rewards are gone.
    if (!zppList(c->presentation, "rewards").isEmpty() || !zppList(c->presentation, "redemptions").isEmpty())
        column->addWidget(zppCard(QStringLiteral("hub-rewards-earlier"), copy.text(QStringLiteral("Earlier player rewards")),
                                  copy.text(QStringLiteral("Manage existing rewards and requests")), QStringLiteral("history"),
                                  kZppBlue, [state] {
                                      // The detail sheet with the family rewards page comes with the
                                      // missions page and the rewards page.
                                      if (state)
                                          Q_EMIT state->flowRequested(QStringLiteral("earlier-rewards"), {});
                                  },
                                  page));
    return page;
}

// Lets the parent choose between the two forms. The page holds no form of its own; each card calls
// into the state, which opens the next step.
QWidget *ZoriHub::createPage(QWidget *parent)
{
    ZoriHubState *s = m_state;
    const FamilyCopy copy = FamilyCopy::of(this);
    const QPointer<ZoriHubState> state(s);
    QVBoxLayout *column = nullptr;
    QWidget *page = zppColumn(parent, QStringLiteral("hub-page-Create"), column);
    column->addWidget(zoriHubLabel(copy.text(QStringLiteral("What would you like to create?")), QStringLiteral("hub-create-title"),
                               page, QStringLiteral("font-weight: 800; font-size: 22px;")));
    column->addWidget(zoriHubLabel(copy.text(QStringLiteral("Choose one. The next screen is the complete form.")),
                               QStringLiteral("hub-create-lead"), page));
    // Stricter than the create button on the home page, which tests openToCommands() alone. A
    // removed player can therefore still lead here, but both cards then come without an action.
    const bool open = s->openToCommands() && !s->c->removed;
    FamilyAction mission;
    FamilyAction reward;
    if (open) {
        mission = [state] {
            if (state)
                state->_createMission();
        };
        reward = [state] {
            if (state)
                state->_createReward();
        };
    }
    column->addWidget(zppCard(QStringLiteral("parent-create-mission"), copy.text(QStringLiteral("Create mission")),
                              copy.text(QStringLiteral("Choose an Arcade game, level and language. Attach Reduz for completion.")),
                              QStringLiteral("rocket"), kZppBlue, mission, page));
    column->addWidget(zppCard(QStringLiteral("parent-create-reward"), copy.text(QStringLiteral("Create Family Reward")),
                              copy.text(QStringLiteral("Add a treat or privilege your player can request with earned Reduz.")),
                              QStringLiteral("gift"), kZppPeach, reward, page));
    // The style goes through lookSheet because %zori.quietText% is not a colour that a Qt style
    // sheet understands by itself.
    column->addWidget(zoriHubLabel(copy.text(QStringLiteral("Centre lessons stay in your Centre’s Vuvivovo Dered.")),
                                   QStringLiteral("hub-create-note"), page,
                                   lookSheet(QStringLiteral("color: %zori.quietText%; font-size: 12px;"))));
    return page;
}

// Builds the More list. Rows fall into three groups: those that are there with a working action,
// those that stay visible but disabled through an empty action, and those left out when their
// condition fails.
QWidget *ZoriHub::moreScreen(QWidget *parent)
{
    ZoriHubState *s = m_state;
    ZoriController *c = s->c;
    // This reference serves only the conditions evaluated while building. The click handlers call
    // hub.inputs() again, so they use the callbacks that are set at the time of the tap.
    const ZoriHubInputs &in = s->inputs();
    const FamilyCopy copy = FamilyCopy::of(this);
    const QPointer<ZoriHubState> state(s);
    const QString name = s->_childName();
    QVBoxLayout *column = nullptr;
    QWidget *page = zppColumn(parent, QStringLiteral("hub-page-More"), column);
    column->addWidget(zoriHubLabel(copy.text(QStringLiteral("Your family, your way.")), QStringLiteral("hub-more-title"), page,
                               QStringLiteral("font-weight: 800; font-size: 20px;")));
    // Wraps work on the hub into a plain action that first checks that the state still exists. The
    // work can then take a reference, and the handlers below need no null test of their own.
    const auto run = [state](std::function<void(ZoriHubState &)> work) -> std::function<void()> {
        return [state, work = std::move(work)] {
            if (state)
                work(*state);
        };
    };
    // 1.
    column->addWidget(zppRow(QStringLiteral("hub-more-encourage"), copy.format(QStringLiteral("Encourage {name}"), {{QStringLiteral("name"), name}}),
                             copy.text(QStringLiteral("A little love from home")), QStringLiteral("heart"), kZppPeach,
                             c->locked ? std::function<void()>() : run([](ZoriHubState &hub) { hub._messages(); }), page));
    // 2. and 3.
    column->addWidget(zppRow(QStringLiteral("hub-more-progress"), copy.text(QStringLiteral("Kestrova progress")),
                             copy.text(QStringLiteral("Learning XP, achievements and Revez · separate from Reduz")),
                             QStringLiteral("insights"), kZppBlue, run([](ZoriHubState &hub) { hub._progressDetails(); }),
                             page));
    column->addWidget(zppRow(QStringLiteral("hub-more-history"), copy.text(QStringLiteral("Activity history")),
                             copy.text(QStringLiteral("Confirmed family moments")), QStringLiteral("history"), kZppPurple,
                             run([](ZoriHubState &hub) { Q_EMIT hub.flowRequested(QStringLiteral("history"), {}); }),
                             page));
    // 4.
    column->addWidget(zppRow(QStringLiteral("hub-more-devices"), copy.text(QStringLiteral("Player login & devices")),
                             copy.text(QStringLiteral("Connect their device or remove one device")), QStringLiteral("qr_code"),
                             kZppPurple, run([](ZoriHubState &hub) { hub._devices(); }), page));
    // 5.
    if (in.onManageFamily || in.canLinkPlayers)
        column->addWidget(zppRow(QStringLiteral("hub-more-members"), copy.text(QStringLiteral("Team members")),
                                 copy.text(QStringLiteral("Family-level links and settings")), QStringLiteral("people"), kZppPurple,
                                 run([](ZoriHubState &hub) {
                                     // The supplied callback takes precedence. When the row is
                                     // present only because canLinkPlayers is set, onManageFamily
                                     // is empty and calling it would throw std::bad_function_call,
                                     // so the hub's own flow runs instead.
                                     if (hub.inputs().onManageFamily)
                                         ErrorZone::launch(hub.inputs().onManageFamily(), &hub);
                                     else
                                         ErrorZone::launch(hub._manageFamily(), &hub);
                                 }),
                                 page));
    // 6.
    column->addWidget(zppRow(QStringLiteral("hub-more-wallet"), copy.text(QStringLiteral("Parent Zori wallet")),
                             copy.text(QStringLiteral("See your parent budget and this player’s earned balance.")),
                             QStringLiteral("stars"), kZppPurple,
                             run([](ZoriHubState &hub) { hub._go(QStringLiteral("Zori")); }), page));
    // 7.
    if (s->_canPlayOnThisPhone()) {
        // Two separate questions are answered here: whether this phone can offer play at all
        // decides if the row exists, and whether play can start now decides if it is enabled.
        // While a command is being sent, for example, the row stays in place but is disabled. An
        // unfinished launch also blocks a second one.
        const bool playable = !c->locked && !c->sending && !c->pendingCommand && !s->launching;
        column->addWidget(zppRow(QStringLiteral("hub-more-play"), copy.format(QStringLiteral("Play as {name}"), {{QStringLiteral("name"), name}}),
                                 copy.text(QStringLiteral("Open Kid Mode for this player.")), QStringLiteral("play"), kZppPurple,
                                 playable ? run([](ZoriHubState &hub) { ErrorZone::launch(hub._playOnThisPhone(), &hub); })
                                          : std::function<void()>(),
                                 page));
    }
    // 8.
    column->addWidget(zppRow(QStringLiteral("hub-more-sign-out"), copy.text(QStringLiteral("Sign out")),
                             copy.text(QStringLiteral("Sign out of this device only")), QStringLiteral("sign_out"), kZppPurple,
                             run([](ZoriHubState &hub) {
                                 // A supplied sign-out callback replaces the hub's own logout and
                                 // is called directly. The fallback is a task and so has to go
                                 // through ErrorZone::launch.
                                 if (hub.inputs().onSignOut)
                                     hub.inputs().onSignOut();
                                 else
                                     ErrorZone::launch(hub._logoutParent(), &hub);
                             }),
                             page));
    return page;
}
