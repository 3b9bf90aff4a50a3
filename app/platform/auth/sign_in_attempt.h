#pragma once

#include "core/app_exception.h"
#include "platform/http_types.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

// A sign-in's answer came after its time ran out, or after a newer sign-in began; it was not stored.
class SignInSupersededException : public AppException
{
public:
    SignInSupersededException() : AppException(QStringLiteral("This sign-in ended before its answer could be saved.")) {}
};

// One sign-in (centre, family, Google, registration) from its first request to its last stored
// token. Beginning one supersedes every earlier one, and a step whose time limit passed abandons
// it: from then on its requests are cancelled and nothing it receives is stored, so a late answer
// can never replace the tokens of a newer account. A cheap value; copies share one state.
class SignInAttempt
{
public:
    static SignInAttempt begin();

    // A part of this attempt with a time limit of its own (the node session of a centre sign-in):
    // abandoning the part leaves the attempt going; abandoning the attempt ends the part as well.
    SignInAttempt stage() const;

    // Its time ran out: cancels its requests; nothing arriving later is stored.
    void abandon(const QString &reason = QStringLiteral("The sign-in took too long")) const;
    // Neither superseded nor abandoned.
    bool isCurrent() const;
    // Throws SignInSupersededException unless current.
    void ensureCurrent() const;
    // For every request the attempt sends.
    HttpCancelToken cancelToken() const;

    // Runs `write` (the stores of one answer) while the attempt is current, else throws
    // SignInSupersededException. The stores of all attempts run one at a time, so a late attempt
    // cannot interleave its writes with a newer one's.
    QCoro::Task<> store(std::function<QCoro::Task<>()> write) const;

    // Tests: no attempt current, no store waiting.
    static void resetForTesting();

private:
    struct State;
    explicit SignInAttempt(std::shared_ptr<State> state) : m_state(std::move(state)) {}
    static QCoro::Task<> storeIn(SignInAttempt self, std::function<QCoro::Task<>()> write);

    std::shared_ptr<State> m_state;
};
