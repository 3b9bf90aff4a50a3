/*
 * Routes a parent's tap on a child's arcade tab, or on an assessment request, to the right
 * destination. Centre learners are identified by slug and arcade players by a numeric id that is
 * looked up as a cloud binding; both become a source loader handed to the child card action or the
 * lesson launcher. The assessment part only computes a route and opens nothing itself.
 */
#include "features/family/hub/parent_child_arcade.h"

#include "core/values/dropdown_safe.h"
#include "features/family/hub/parent_child_cards.h"
#include "features/family/hub/parent_lesson_launcher.h"
#include "features/rewards/ledger/rewards/arcade_cloud_database.h"

#include <QJsonObject>

#include <cmath>

namespace {
// Returns the first value that reads as non-empty text, in key order, so numbers count too.
// {"name": "", "screen_name": "Zed"} gives "Zed"; a text of blanks counts as present.
QString firstPresentText(const QVariantMap &map, std::initializer_list<const char *> keys, const QString &fallback)
{
    for (const char *key : keys)
    {
        const QVariant value = map.value(QLatin1String(key));
        if (value.isValid() && !value.isNull() && !value.toString().isEmpty())
            return value.toString();
    }
    return fallback;
}

// Accepts whole numbers only; text and booleans give none, so callers that allow text convert it
// themselves.
std::optional<qint64> wholeNumberOf(const QVariant &value)
{
    switch (value.typeId())
    {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return value.toLongLong();
    case QMetaType::Double: {
        const double number = value.toDouble();
        // Doubles are exact for whole numbers up to 2^53, the limit here; beyond it neighbouring
        // ids could merge. 12.0 gives 12, while 12.5 and infinity give none.
        if (std::isfinite(number) && number == std::floor(number) && std::abs(number) <= 9007199254740992.0)
            return qint64(number);
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}
} // namespace

std::optional<qint64> arcadePlayerId(const QVariantMap &player)
{
    return wholeNumberOf(player.value(QStringLiteral("id")));
}

// Takes the player by value because the coroutine may outlive the caller's map. Id 7 is looked up
// as "arcade_player:7"; a missing binding or a remote id that is not non-empty text gives no
// source.
QCoro::Task<std::optional<QJsonObject>> personalSource(QVariantMap player)
{
    const std::optional<qint64> id = arcadePlayerId(player);
    if (!id)
        co_return std::nullopt;
    const std::optional<QVariantMap> binding =
        co_await ArcadeCloudDatabase::arcadeCloudBinding(QStringLiteral("arcade_player:") + QString::number(*id));
    const QVariant remote = binding ? binding->value(QStringLiteral("remote_id")) : QVariant();
    if (remote.typeId() != QMetaType::QString || remote.toString().isEmpty())
        co_return std::nullopt;
    co_return QJsonObject{{QStringLiteral("kind"), QStringLiteral("personal")}, {QStringLiteral("arcadePlayerId"), remote.toString()}};
}

QVariantMap learnerArcadeArguments(const QVariantMap &learner, const QString &slug, ArcadeTab tab)
{
    // Starts from the whole learner map, so its other keys travel along; the inserts after it
    // replace keys of the same name and must stay last.
    QVariantMap arguments = learner;
    arguments.insert(QStringLiteral("slug"), slug);
    arguments.insert(QStringLiteral("name"), firstPresentText(learner, {"name", "screen_name"}, QStringLiteral("Player")));
    arguments.insert(QStringLiteral("avatar"), learner.value(QStringLiteral("avatar")));
    arguments.insert(QStringLiteral("language"), firstPresentText(learner, {"learning_language", "language"}, QStringLiteral("English")));
    arguments.insert(QStringLiteral("arcadeOnly"), false);
    arguments.insert(QStringLiteral("arcadeTab"), arcadeTabName(tab));
    arguments.insert(QStringLiteral("destinationOnly"), true);
    arguments.insert(QStringLiteral("parentView"), true);
    return arguments;
}

QCoro::Task<> launchStudentArcade(QWidget *context, QVariantMap learner, ArcadeTab tab, ParentLessonLauncher &launcher,
                                  std::function<QCoro::Task<>(QVariantMap arguments)> openStore)
{
    const QString slug = ParentLessonLauncher::learnerSlug(learner);
    if (slug.isEmpty())
        co_return;
    const QJsonObject source = ParentLessonLauncher::learnerSource(slug);
    // The source is already known, so the loader answers without waiting. A coroutine lambda reads
    // its captures from the lambda object, so loadSource has to stay alive until the task it
    // returned is done.
    const FamilyCardActionFlow::SourceLoader loadSource = [source]() -> QCoro::Task<std::optional<QJsonObject>> {
        co_return source;
    };
    switch (tab)
    {
    case ArcadeTab::stats:
        // This title reads "name" alone; the games tab also accepts "screen_name".
        co_await openChildCardAction(context, firstPresentText(learner, {"name"}, QStringLiteral("Your child")), loadSource,
                                     QStringLiteral("insights"));
        break;
    case ArcadeTab::games:
        co_await launcher.playOnThisPhone(context, ChildLearningIntent::arcade(),
                                          firstPresentText(learner, {"name", "screen_name"}, QStringLiteral("Your child")), loadSource);
        break;
    case ArcadeTab::store:
        // Without an opener the store tab does nothing.
        if (openStore)
            co_await openStore(learnerArcadeArguments(learner, slug, tab));
        break;
    }
}

QCoro::Task<> playArcadeAs(QWidget *context, QVariantMap player, ArcadeTab tab, ParentLessonLauncher &launcher)
{
    // Checked up front so that a player without a whole-number id opens nothing. The binding
    // itself is looked up only when the loader runs.
    if (!arcadePlayerId(player))
        co_return;
    const QString name = firstPresentText(player, {"screen_name"}, QStringLiteral("Your child"));
    const FamilyCardActionFlow::SourceLoader loadSource = [player] { return personalSource(player); };
    if (tab == ArcadeTab::stats)
    {
        co_await openChildCardAction(context, name, loadSource, QStringLiteral("insights"));
        co_return;
    }
    ChildLearningIntent intent;
    // Store and games share one launcher call and differ only in the destination of the intent.
    intent.destination = tab == ArcadeTab::store ? ChildLearningDestination::store : ChildLearningDestination::arcade;
    co_await launcher.playOnThisPhone(context, intent, name, loadSource);
}

// Decides in a fixed order: a request that is not current gets the default route, one without a
// matching centre asks for a provider, and one with a centre goes to booking or the directory
// depending on the parent id.
AssessmentRequestRoute assessmentRequestRoute(bool current, const QString &tenantCentreId, const QString &sessionCentreId,
                                              const QVariantList &bootstrapCentres, const QVariantMap &learner,
                                              const QVariant &parentId)
{
    AssessmentRequestRoute route;
    if (!current)
        return route;
    // The tenant's centre wins; the session's is used only when the tenant's is empty.
    const QString centreId = !tenantCentreId.isEmpty() ? tenantCentreId : sessionCentreId;
    QSet<QString> aliases;
    for (const QVariant &entry : bootstrapCentres)
    {
        const QVariantMap centre = entry.toMap();
        const QVariant slug = centre.value(QStringLiteral("franchiseSlug"));
        // Only the slugs of the chosen centre become aliases, so a learner is not matched through
        // another centre's slug.
        if (centre.value(QStringLiteral("centreId")).toString() == centreId && slug.typeId() == QMetaType::QString)
            aliases.insert(slug.toString());
    }
    const std::optional<QString> centre =
        assessmentCentreForStudent(aliases, centreId, QJsonObject::fromVariantMap(learner));
    if (!centre)
    {
        route.kind = AssessmentRequestRoute::chooseProvider;
        return route;
    }
    // A digits-only text counts as the number it spells.
    std::optional<qint64> parent = wholeNumberOf(parentId);
    // The text "42" gives 42; text that does not parse leaves the parent unset.
    if (!parent && parentId.typeId() == QMetaType::QString)
    {
        bool ok = false;
        const qint64 number = parentId.toString().toLongLong(&ok);
        if (ok)
            parent = number;
    }
    // Booking needs a positive id. With a known centre, a parent id of 0, "-3" or "abc" ends in
    // the directory, which carries neither centre nor parent.
    if (parent && *parent > 0)
    {
        route.kind = AssessmentRequestRoute::booking;
        route.centreId = *centre;
        route.parentId = *parent;
        return route;
    }
    route.kind = AssessmentRequestRoute::directory;
    return route;
}
