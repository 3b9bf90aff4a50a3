#pragma once

#include "features/family/lesson_launch/child_learning_intent.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QWidget;

// The return operation exitSharedPhone uses; SharedPhoneSession::unlock by default.
using KidModeUnlock = std::function<QCoro::Task<>(std::optional<QString> pin)>;

// Hands the parent's device to a child: the protection choice, the rocket, Kid Mode entry (with
// the PIN set-up when the service asks for one) and the child's home as the only page. One start
// at a time on a navigator; every failure ends in one message at the bottom of the screen.
QCoro::Task<> startSharedPhone(QWidget *context, QString familyId, QString playerId,
                               std::optional<ChildLearningIntent> intent, QString name);
// Back to the parent: the PIN when the vault asks for one, the return, the saved session record
// and the parent dashboard as the only page. One return at a time on a navigator.
QCoro::Task<> exitSharedPhone(QWidget *context, KidModeUnlock unlock = {});

// "Play as kid": true (use a parent PIN), false (enter without one), nothing (cancelled).
QCoro::Task<std::optional<bool>> kidModeProtectionDialog(QWidget *context);
// The six-digit parent PIN, or nothing when cancelled.
QCoro::Task<std::optional<QString>> parentPinDialog(QWidget *context, bool setup = false);

// The entries the screens call (card actions, the Kid Mode bar, the child's home), so that those
// screens can be tested without running Kid Mode.
class KidModeActions
{
public:
    using Start = std::function<void(QWidget *context, const QString &familyId, const QString &playerId,
                                     const std::optional<ChildLearningIntent> &intent, const QString &name)>;
    // Completes when the return has ended, whichever way.
    using Exit = std::function<QCoro::Task<>(QWidget *context)>;

    static void start(QWidget *context, const QString &familyId, const QString &playerId,
                      const std::optional<ChildLearningIntent> &intent, const QString &name);
    // The same start for a caller that waits until it has ended (a replaced start ends at once).
    static QCoro::Task<> enter(QWidget *context, QString familyId, QString playerId,
                               std::optional<ChildLearningIntent> intent, QString name);
    static QCoro::Task<> exit(QWidget *context);

    // Empty functions go back to the real actions.
    static void setForTesting(Start start, Exit exit);
};
