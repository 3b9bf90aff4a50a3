/*
 * Turns each application-wide move into one Navigator call: replace the whole stack, replace one
 * page or push a new one. Most moves find their navigator through a widget, while the global one
 * is given a key and so needs no widget. The dashboard moves and the global move first ask
 * KestrovaSessionAuth about the session. The maker of the reconnect page is kept here from
 * start-up until the global move needs it.
 */
#include "kit/ui/app_nav.h"

#include "core/app_exception.h"
#include "core/error_zone.h"
#include "platform/routing/navigator.h"
#include "backend/session/kestrova_session_auth.h"

#include <QVariantMap>

namespace {
const QString kApiLogin = QStringLiteral("/apiLogin");

// Built on first use, so setting the maker does not depend on the order in which static objects
// are constructed.
std::function<QWidget *()> &playerReconnectPage()
{
    static std::function<QWidget *()> s_make;
    return s_make;
}
} // namespace

void AppNav::setPlayerReconnectPage(std::function<QWidget *()> make)
{
    playerReconnectPage() = std::move(make);
}

void AppNav::toPublicHome(QWidget *context)
{
    Navigator::require(context).replaceAllNamed(kApiLogin);
}

void AppNav::toParentDashboard(QWidget *context, bool showAffiliationCard, ParentDashboardMove move)
{
    // A late answer must not reopen a dashboard for a session the backend ended.
    if (KestrovaSessionAuth::instance().sessionEnded())
        return;
    QVariantMap arguments;
    if (move.franchiseId)
        arguments.insert(QStringLiteral("franchiseId"), *move.franchiseId);
    arguments.insert(QStringLiteral("showAffiliationCard"), showAffiliationCard);
    const QString route = QStringLiteral("/parentDashboard");
    Navigator &navigator = Navigator::require(context);
    // clearStack wins over replace. Since replace defaults to true, a default move replaces, and a
    // push needs both flags false.
    if (move.clearStack)
        navigator.replaceAllNamed(route, arguments);
    else if (move.replace)
        navigator.replaceNamed(route, arguments);
    else
        ErrorZone::launch(navigator.pushNamed(route, arguments));
}

void AppNav::toInstitutionDashboard(QWidget *context, const QString &franchiseId, const QString &franchiseName)
{
    if (KestrovaSessionAuth::instance().sessionEnded())
        return;
    const QVariantMap arguments{{QStringLiteral("franchiseId"), franchiseId},
                                {QStringLiteral("franchiseName"), franchiseName},
                                {QStringLiteral("franchiseAvatar"), QString()}};
    Navigator::require(context).replaceNamed(QStringLiteral("/institutionDashboard"), arguments);
}

void AppNav::toApiLoginGlobal(NavigatorKey &navigatorKey)
{
    Navigator *navigator = navigatorKey.navigator();
    if (!navigator)
        return;
    // An unset maker is an empty std::function, which throws when called; testing it first falls
    // back to the login route.
    if (KestrovaSessionAuth::instance().endedSessionWasPlayer() && playerReconnectPage())
        navigator->replaceAll(playerReconnectPage()());
    else
        navigator->replaceAllNamed(kApiLogin);
}

// studentId is taken by value so that the coroutine owns its copy while it is suspended.
QCoro::Task<> AppNav::toEvaluate(QWidget *context, QString studentId, int grade)
{
    const QVariantMap arguments{{QStringLiteral("studentId"), studentId}, {QStringLiteral("grade"), grade}};
    co_await Navigator::require(context).pushNamed(QStringLiteral("/evaluate"), arguments);
}

void AppNav::toPublicLogin(QWidget *context, bool clearStack)
{
    Navigator &navigator = Navigator::require(context);
    if (clearStack)
        navigator.replaceAllNamed(kApiLogin);
    else
        ErrorZone::launch(navigator.pushNamed(kApiLogin));
}
