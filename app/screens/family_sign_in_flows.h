#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

struct FirebaseUser;
class QWidget;
class SignInAttempt;

// How long the family account flows wait for each of their steps.
struct FamilySignInLimits
{
    using ms = std::chrono::milliseconds;

    ms contactFirebaseLogin{20000};
    ms createAccount{20000};
    ms firebaseToken{20000};
    ms readDeviceId{12000};
    ms resolveSession{55000};
    ms saveParentSession{12000};
    // The browser's return to the app's loopback listener.
    ms googleCallback{45000};
    ms googleFirebaseSignIn{20000};
    ms passwordReset{20000};

    static FamilySignInLimits uniform(ms limit);
};

// What the Google step hands on (both trimmed; empty when Google gave none).
struct GoogleAccountIdentity
{
    QString email;
    QString displayName;
};

// The sign-in screen as the family flows see it. The screen keeps the state and the step runner;
// every state change it makes checks that the screen is still open.
class FamilySignInHost
{
public:
    virtual ~FamilySignInHost() = default;

    virtual bool loading() const = 0;
    virtual bool centreAccountChosen() const = 0;
    virtual bool mounted() const = 0;
    virtual QWidget *page() const = 0;

    // loading on, both banners cleared, and the phase when one is given.
    virtual void beginLoading(std::optional<QString> phase) = 0;
    // loading off (and the phase cleared when asked).
    virtual void endLoading(bool clearPhase) = 0;
    virtual void setLoginPhase(const QString &label) = 0;
    virtual void setError(const QString &message) = 0;
    virtual void setInfo(const QString &message) = 0;
    // The e-mail is known already: back to the sign-in tab with `info` and no error.
    virtual void showLoginTabWithInfo(const QString &info) = 0;
    virtual void showCentrePasswordHelp() = 0;
    // The screen's step runner: phase, log, and at most `limit` of waiting; `onAbandon` runs when
    // the limit passes.
    virtual QCoro::Task<> step(QString label, std::function<QCoro::Task<>()> start, std::chrono::milliseconds limit,
                               std::function<void()> onAbandon) = 0;
};

// The family account's sign-in with e-mail or Google, registration, password reset and the way
// into the registration through a nearby centre. Firebase signs the user in; the identity service
// exchanges that sign-in for the app's session and the gateway bootstrap opens the home.
class FamilySignInFlows : public QObject
{
    Q_OBJECT
public:
    FamilySignInFlows(std::unique_ptr<FamilySignInHost> host, FamilySignInLimits limits, QObject *parent = nullptr);
    ~FamilySignInFlows() override;

    void loginLeads(const QString &email, const QString &password);
    void registerAccount(const QString &email, const QString &displayName, const QString &password,
                         const QString &confirmPassword);
    void continueWithGoogle();
    void sendPublicPasswordReset(const QString &email);
    void openLocationRegistrationFlow();

private:
    // Whether the session exchange's reply names an account that belongs to a centre.
    static bool affiliatedFromReply(const QJsonObject &reply);

    QCoro::Task<> runLoginLeads(QString email, QString password);
    QCoro::Task<> runRegister(QString email, QString displayName, QString password);
    QCoro::Task<> completePublicFirebaseSession(FirebaseUser user, QString fallbackDisplayName, SignInAttempt attempt);
    QCoro::Task<> runContinueWithGoogle();
    QCoro::Task<GoogleAccountIdentity> signInWithGoogleAccount(SignInAttempt attempt);
    QCoro::Task<> runSendPublicPasswordReset(QString email);
    QCoro::Task<> runOpenLocationRegistrationFlow();

    // A step of `attempt`: when its limit passes the attempt is abandoned.
    template<typename T>
    QCoro::Task<T> step(QString label, std::function<QCoro::Task<T>()> start, std::chrono::milliseconds limit,
                        SignInAttempt attempt);

    std::unique_ptr<FamilySignInHost> m_host;
    FamilySignInLimits m_limits;
};
