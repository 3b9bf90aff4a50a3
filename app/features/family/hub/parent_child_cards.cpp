/*
 * Turns the actions bound to one child into the cards of its overview, and opens the card action
 * screen for that child. The cards are appended without a parent to the lists in the inputs, so
 * whoever lays those lists out takes them over. A learner and a player share the practice, shop
 * and team cards and differ in the option cards' words and in the centre's work. The wrapped card
 * source is a separate path: it loads, checks the adult scope and only then records the family
 * target.
 */
#include "features/family/hub/parent_child_cards.h"

#include "features/family/hub/family_card_action_screen.h"
#include "features/family/hub/family_card_targets.h"
#include "kit/family/family_views.h"
#include "features/family/hub/parent_child_overview.h"
#include "kit/zori/zori_icons.h"
#include "platform/routing/navigator.h"
#include "kit/ui/kestrova_copy.h"
#include "kit/family/family_colours.h"

namespace {
const QColor kPractice = QColor::fromRgba(FamilyColour::practiceCard);
const QColor kShop = QColor::fromRgba(FamilyColour::shopCard);
const QColor kOptions = QColor::fromRgba(FamilyColour::primary);

QWidget *overviewCard(const QString &name, const QString &title, const QString &subtitle, const char *icon, FamilyAction onTap,
              const QColor &colour)
{
    auto *view = new FamilyActionCard(title, subtitle, zoriIcon(QLatin1String(icon)), std::move(onTap), colour);
    view->setObjectName(name);
    return view;
}

// A free coroutine taking its functions by value: they are copied into its frame and stay valid
// while `base` is awaited, even if the loader that started it is gone.
QCoro::Task<std::optional<QJsonObject>> loadRemembering(FamilyCardActionFlow::SourceLoader base,
                                                        std::function<bool()> sameAdultScope,
                                                        std::function<std::optional<QPair<FamilySummary, QString>>()> knownPlayer)
{
    std::optional<QJsonObject> source = base ? co_await base() : std::nullopt;
    // Asked after the wait, because the adult scope can change while the source loads. A missing
    // check counts as a changed scope, so the source is dropped and nothing is remembered.
    if (!sameAdultScope || !sameAdultScope())
        co_return std::nullopt;
    if (source && knownPlayer)
    {
        // Without a known family player the source is still returned; only the remembering is left
        // out.
        if (const std::optional<QPair<FamilySummary, QString>> known = knownPlayer())
            FamilyCardTargets::remember(FamilyCardTarget(known->first, known->second, *source));
    }
    co_return source;
}
} // namespace

void addParentChildCards(ParentChildOverviewInputs &inputs, const ParentChildCardActions &actions, const QWidget *context)
{
    const KestrovaCopy copy = KestrovaCopy::of(context);
    inputs.practiceCards.append(overviewCard(QStringLiteral("overview-practice"),
                                     copy.text(QStringLiteral("player.kestrova"), {{QStringLiteral("name"), actions.name}}),
                                     copy.text(QStringLiteral("player.practiceDetail")), "rocket_launch", actions.workspace,
                                     kPractice));
    inputs.practiceCards.append(overviewCard(QStringLiteral("overview-shop"), copy.text(QStringLiteral("shop.title")),
                                     copy.text(QStringLiteral("shop.detail")), "shop", actions.shop, kShop));
    // A player gets an empty function here even if `centreWork` was set, so the centre's work is
    // handed on for learners only.
    inputs.teamActions.append(new FamilyCardActions(actions.name, actions.source, actions.learner ? actions.centreWork : nullptr));
    if (actions.learner)
    {
        inputs.optionCards.append(overviewCard(QStringLiteral("overview-edit"), copy.text(QStringLiteral("student.edit")),
                                       copy.text(QStringLiteral("student.editDetail")), "school", actions.edit, kOptions));
        inputs.optionCards.append(overviewCard(QStringLiteral("overview-connect"), copy.text(QStringLiteral("worlds.connectMore")),
                                       copy.text(QStringLiteral("worlds.connectMoreDetail")), "globe", actions.connect,
                                       kOptions));
    }
    else
    {
        // The object names match the learner's cards above; only texts and icon tell the two kinds
        // apart.
        inputs.optionCards.append(overviewCard(QStringLiteral("overview-edit"), copy.text(QStringLiteral("player.edit")),
                                       copy.text(QStringLiteral("player.editDetail")), "face", actions.edit, kOptions));
        inputs.optionCards.append(overviewCard(QStringLiteral("overview-connect"), copy.text(QStringLiteral("player.connect")),
                                       copy.text(QStringLiteral("player.connectDetail")), "globe", actions.connect, kOptions));
    }
}

QCoro::Task<> openChildCardAction(QWidget *context, QString name, FamilyCardActionFlow::SourceLoader source, QString action,
                                  std::function<void()> centreWork)
{
    // With no context, or none of its navigators found, the coroutine ends at once and opens no
    // screen.
    Navigator *navigator = context ? Navigator::of(context) : nullptr;
    if (!navigator)
        co_return;
    FamilyCardActionFlow::Inputs inputs;
    inputs.name = std::move(name);
    inputs.destination = std::move(action);
    inputs.loadSource = std::move(source);
    co_await navigator->push(new FamilyCardActionScreen(std::move(inputs), std::move(centreWork)));
}

FamilyCardActionFlow::SourceLoader rememberingChildSource(
    FamilyCardActionFlow::SourceLoader base, std::function<bool()> sameAdultScope,
    std::function<std::optional<QPair<FamilySummary, QString>>()> knownPlayer)
{
    // The loader owns the three functions and can be called repeatedly; each call passes fresh
    // copies to its own coroutine.
    return [base = std::move(base), sameAdultScope = std::move(sameAdultScope), knownPlayer = std::move(knownPlayer)] {
        return loadRemembering(base, sameAdultScope, knownPlayer);
    };
}
