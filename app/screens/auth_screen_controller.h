#pragma once

#include "core/app_exception.h"
#include "backend/session/session_data.h"
#include "screens/family_sign_in_flows.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

class Preferences;
class QWidget;

// The sign-in screen's two tabs, in this order. ("register" is a C++ keyword.)
enum class AuthTab { login, register_ };

// How long each step of the sign-in screen may take before the screen stops waiting for it.
struct AuthScreenLimits
{
    using ms = std::chrono::milliseconds;

    // Automatic restore.
    ms watchdog{18000};
    ms openSavedPreferences{12000};
    ms clearSkipFlag{10000};
    ms readSavedAppSession{12000};
    ms restoreAccountType{10000};
    ms restoreGatewaySession{18000};
    ms restoreDashboardRoute{10000};
    ms readParentToken{10000};
    ms readAppVersion{10000};

    // Centre account sign-in.
    ms readSavedSession{12000};
    ms contactLoginServer{55000};
    ms checkCentreCache{12000};
    ms saveSessionLocally{12000};
    ms openLocalPreferences{12000};
    ms saveLoginPreferences{12000};
    ms loadGatewayProfile{28000};

    // Family account sign-in, registration and password reset.
    FamilySignInLimits family;

    // Every limit set to `limit` (tests).
    static AuthScreenLimits uniform(ms limit);
};

// The automatic restore as a whole took too long.
class StartupWatchdogExpired : public TimeoutException
{
public:
    StartupWatchdogExpired();
};

// What the sign-in screen shows; every change is announced with changed().
struct AuthScreenState
{
    bool loading = false;
    bool useZentaro = false;
    bool showPassword = false;
    bool showConfirmPassword = false;
    std::optional<QString> error;
    std::optional<QString> info;
    std::optional<QString> loginPhase;
    AuthTab tab = AuthTab::login;
    bool restoring = true;
};

// The sign-in screen's state and flows: the automatic restore of a saved sign-in, the centre
// account sign-in, the reset of a saved sign-in, and the family account flows (FamilySignInFlows,
// which borrow this state and the step runner). Every step runs through one step runner with
// its own time limit. Owned by its page; every await is followed by a check that the page is
// still open, and navigation moves that page's navigator.
class AuthScreenController : public QObject
{
    Q_OBJECT
public:
    AuthScreenController(QWidget *page, bool autoRestore, AuthTab initialTab, std::optional<bool> useZentaroAccount,
                         AuthScreenLimits limits = {});

    const AuthScreenState &state() const { return m_state; }
    const AuthScreenLimits &limits() const { return m_limits; }

    // The account choice of the selector; remembered for the next start.
    void selectAccount(bool centreAccount);
    void toggleTab(AuthTab tab);
    void toggleShowPassword();
    void toggleShowConfirmPassword();
    // The "Log in" action with what the fields hold.
    void login(const QString &email, const QString &password);
    void resetSavedSignIn();
    // The "Create account" action with what the registration fields hold.
    void registerAccount(const QString &email, const QString &displayName, const QString &password,
                         const QString &confirmPassword);
    void continueWithGoogle();
    // The button under the password field: the centre's password help for a centre account
    // (centrePasswordHelpRequested), else a reset e-mail to `email`.
    void sendPasswordReset(const QString &email);
    void registerViaNearestFranchise();

    static const QString kSessionExpiredText;
    static const QString kUseZentaroKey;

Q_SIGNALS:
    void changed();
    // The page shows the centre's password help.
    void centrePasswordHelpRequested();

private:
    friend class AuthScreenFamilyHost;

    QCoro::Task<> open(bool autoRestore, std::optional<bool> preset);

    void setLoginPhase(const QString &label);
    void setError(const QString &message);
    void setInfo(const QString &message);
    bool mounted() const;

    template<typename T>
    QCoro::Task<T> loginStep(QString label, std::function<QCoro::Task<T>()> start, std::chrono::milliseconds limit,
                             std::function<void()> onAbandon = {});

    QCoro::Task<> attemptAutoRestore(bool choice);
    QCoro::Task<> restorePersistedSession(bool choice);
    QCoro::Task<bool> routeCachedStartupSession(SessionData record, bool institution);
    static bool isInstitutionSession(const SessionData &record);
    QCoro::Task<> routeAfterLogin(SessionData record);
    void openInstitutionDashboard(const SessionData &record);
    QCoro::Task<> migrateStartupPreferences(Preferences *preferences);

    QCoro::Task<> loginLegacy(QString email, QString password);
    void loginLeads(const QString &email, const QString &password);
    static QCoro::Task<> resetCentreScopedCacheIfNeeded(QString newCentreId, SessionData previous);
    QString loginFailureMessage(const std::exception_ptr &error) const;
    QCoro::Task<> runResetSavedSignIn();
    FamilySignInFlows &familyFlows();

    QPointer<QWidget> m_page;
    AuthScreenLimits m_limits;
    AuthScreenState m_state;
    FamilySignInFlows *m_familyFlows = nullptr;
};
