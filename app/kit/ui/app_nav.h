#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class NavigatorKey;
class QWidget;

struct ParentDashboardMove
{
    bool clearStack = false;
    std::optional<QString> franchiseId = std::nullopt;
    bool replace = true;
};

// The application-wide navigation moves. The dashboard moves do nothing once the session
// authority ended the session. `context` is a widget inside the navigator to move; a
// context outside any navigator is a programming error (StateError).
class AppNav
{
public:
    // Makes the page that lets a child's player sign in again; the app's start-up sets it.
    static void setPlayerReconnectPage(std::function<QWidget *()> make);

    static void toPublicHome(QWidget *context);
    static void toParentDashboard(QWidget *context, bool showAffiliationCard, ParentDashboardMove move = {});
    static void toInstitutionDashboard(QWidget *context, const QString &franchiseId, const QString &franchiseName);
    // The player reconnect screen when the ended session was a child's player credential, else
    // "/apiLogin"; the whole stack is replaced. Does nothing while the key has no navigator.
    static void toApiLoginGlobal(NavigatorKey &navigatorKey);
    // Completes when the assessment page closes.
    static QCoro::Task<> toEvaluate(QWidget *context, QString studentId, int grade);
    static void toPublicLogin(QWidget *context, bool clearStack);
};
