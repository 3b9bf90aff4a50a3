/*
 * Connects the sign-in screen's controller to the family account flows, in both directions. The
 * controller's public calls go down to one FamilySignInFlows object, built on first use, and that
 * object reaches back through AuthScreenFamilyHost. The host keeps no state of its own: it reads
 * and writes the controller's m_state by reference, so the flows and the rest of the screen share
 * one loading flag, one error and one info text. A direct write to that state here is followed by
 * changed(), which tells listeners to read it again.
 */
#include "screens/auth_screen_controller.h"

#include "screens/family_sign_in_flows.h"

#include <QWidget>

#include <memory>

// The family account flows of the sign-in screen. The controller keeps the screen's state and
// its step runner and lends both to the flows through this host.
class AuthScreenFamilyHost : public FamilySignInHost
{
public:
    explicit AuthScreenFamilyHost(AuthScreenController &controller) : m_controller(controller) {}

    bool loading() const override { return m_controller.m_state.loading; }
    bool centreAccountChosen() const override { return m_controller.m_state.useZentaro; }
    bool mounted() const override { return m_controller.mounted(); }
    QWidget *page() const override { return m_controller.m_page; }

    void beginLoading(std::optional<QString> phase) override
    {
        // Old error and info texts go as soon as new work starts. With a phase, the label goes
        // through setLoginPhase; changed() is emitted here only when there is none.
        AuthScreenState &state = m_controller.m_state;
        state.loading = true;
        state.error.reset();
        state.info.reset();
        if (phase)
            m_controller.setLoginPhase(*phase);
        else
            Q_EMIT m_controller.changed();
    }

    void endLoading(bool clearPhase) override
    {
        // Work may end after the screen has gone; then the state is left as it is and no signal is
        // sent.
        if (!m_controller.mounted())
            return;
        m_controller.m_state.loading = false;
        if (clearPhase)
            m_controller.m_state.loginPhase.reset();
        Q_EMIT m_controller.changed();
    }

    void setLoginPhase(const QString &label) override { m_controller.setLoginPhase(label); }
    void setError(const QString &message) override { m_controller.setError(message); }
    void setInfo(const QString &message) override { m_controller.setInfo(message); }

    void showLoginTabWithInfo(const QString &info) override
    {
        if (!m_controller.mounted())
            return;
        // Tab, error and info are all set before the single signal, so a listener never sees the
        // login tab with the previous error.
        AuthScreenState &state = m_controller.m_state;
        state.tab = AuthTab::login;
        state.error.reset();
        state.info = info;
        Q_EMIT m_controller.changed();
    }

    void showCentrePasswordHelp() override { Q_EMIT m_controller.centrePasswordHelpRequested(); }

    QCoro::Task<> step(QString label, std::function<QCoro::Task<>()> start, std::chrono::milliseconds limit,
                       std::function<void()> onAbandon) override
    {
        return m_controller.loginStep<void>(std::move(label), std::move(start), limit, std::move(onAbandon));
    }

private:
    AuthScreenController &m_controller;
};

FamilySignInFlows &AuthScreenController::familyFlows()
{
    // The host holds a plain reference to this controller, so the flows must not outlive it.
    if (!m_familyFlows)
        m_familyFlows = new FamilySignInFlows(std::make_unique<AuthScreenFamilyHost>(*this), m_limits.family, this);
    return *m_familyFlows;
}

void AuthScreenController::toggleShowConfirmPassword()
{
    m_state.showConfirmPassword = !m_state.showConfirmPassword;
    Q_EMIT changed();
}

void AuthScreenController::loginLeads(const QString &email, const QString &password)
{
    familyFlows().loginLeads(email, password);
}

void AuthScreenController::registerAccount(const QString &email, const QString &displayName, const QString &password,
                                           const QString &confirmPassword)
{
    if (m_state.loading)
        return;
    familyFlows().registerAccount(email, displayName, password, confirmPassword);
}

void AuthScreenController::continueWithGoogle()
{
    familyFlows().continueWithGoogle();
}

void AuthScreenController::sendPasswordReset(const QString &email)
{
    familyFlows().sendPublicPasswordReset(email);
}

void AuthScreenController::registerViaNearestFranchise()
{
    if (m_state.loading)
        return;
    familyFlows().openLocationRegistrationFlow();
}
