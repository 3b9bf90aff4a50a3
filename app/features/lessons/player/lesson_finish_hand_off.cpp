/*
 * Shows the closing dialog of a lesson and opens the arcade, each as a coroutine that stays
 * suspended until the learner is done there. Both check that the player is still mounted before
 * they put anything over it. The dialog signals its end through a shared result, while the arcade
 * waits on the navigator's push.
 */
#include "features/lessons/player/lesson_finish_hand_off.h"

#include "core/app_exception.h"
#include "core/async.h"
#include "platform/routing/navigator.h"
#include "features/lessons/player/presentation/lesson_celebration.h"

#include <QLoggingCategory>

#include <memory>

Q_LOGGING_CATEGORY(lcLessonHandOff, "kestrova.play.handoff")

namespace {

// The pointer is tested first, then the navigator: a widget that still exists but is no longer
// mounted counts as closed.
bool handOffPlayerOpen(const QPointer<QWidget> &player)
{
    return player && Navigator::isMounted(player.data());
}

void handOffNotice(const QPointer<QWidget> &player, const QString &message)
{
    if (Navigator *navigator = player ? Navigator::of(player.data()) : nullptr)
        navigator->showSnackBar(message);
    else
        qCInfo(lcLessonHandOff).noquote() << message;
}

// The first present (non-null) value of `keys` as text.
QString handOffFirstPresent(const QVariantMap &record, std::initializer_list<const char *> keys, const QString &fallback)
{
    // An empty string is present too and stops the search. An empty "slug" beside studentNumber
    // "7" gives "", and the arcade then reports a missing ID.
    for (const char *key : keys) {
        const QVariant value = record.value(QLatin1String(key));
        if (value.isValid() && !value.isNull())
            return value.toString();
    }
    return fallback;
}

} // namespace

QCoro::Task<> showMissionCompleteOverlay(QPointer<QWidget> player, LessonSummary summary, double accuracy,
                                         bool submitted, bool afrikaans)
{
    if (!handOffPlayerOpen(player))
        co_return;
    LessonCelebrationContent content;
    content.submitted = submitted;
    content.afrikaans = afrikaans;
    content.lessonXp = summary.xpShown;
    content.accuracy = accuracy;
    content.rewardStatus = summary.rewardStatus;
    content.unlockMessage = summary.unlockMessage();
    content.resultRows = summary.resultRows();
    content.achievements = summary.achievementLabels();

    // The close action may run after this frame has ended (a second tap while closing).
    auto handle = std::make_shared<QPointer<LessonCelebration>>();
    // The close action needs the very dialog it is passed to, so it looks it up in `handle`, which
    // is filled right after construction. Once the dialog is deleted the QPointer inside reads
    // null and a late tap does nothing.
    auto *dialog = new LessonCelebration(
        std::move(content),
        [handle] {
            if (*handle)
                (*handle)->accept();
        },
        player.data());
    *handle = dialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);

    SharedResult<> closed;
    QObject::connect(dialog, &QDialog::finished, dialog, [closed]() mutable { closed.complete(); });
    // Covers a dialog deleted without finishing, for example together with its parent, which would
    // otherwise leave the wait below hanging. A normal close triggers both connections, so
    // complete() has to accept a second call.
    QObject::connect(dialog, &QObject::destroyed, [closed]() mutable { closed.complete(); });
    dialog->open();
    co_await closed;
}

QCoro::Task<> openLessonArcade(QPointer<QWidget> player, QVariantMap student, QString studentId)
{
    const QString learnerId = handOffFirstPresent(student, {"slug", "studentNumber"}, studentId).trimmed();
    if (learnerId.isEmpty() || learnerId == QLatin1String("unknown")) {
        handOffNotice(player, QStringLiteral("Student ID missing. Open from the dashboard and try again."));
        co_return;
    }
    // Starts from the whole student record; the entries inserted below replace those with the same
    // key.
    QVariantMap arguments = student;
    arguments.insert(QStringLiteral("name"), handOffFirstPresent(student, {"name", "screen_name"}, QStringLiteral("Player")));
    arguments.insert(QStringLiteral("slug"), learnerId);
    arguments.insert(QStringLiteral("arcadeOnly"), false);

    Navigator *navigator = handOffPlayerOpen(player) ? Navigator::of(player.data()) : nullptr;
    if (!navigator)
        co_return;
    try {
        co_await navigator->pushNamed(QStringLiteral("/arcade"), arguments);
    } catch (const std::exception &error) {
        qCWarning(lcLessonHandOff).noquote() << "Arcade could not open:" << error.what();
        handOffNotice(player, QStringLiteral("Arcade screen not found."));
    } catch (...) {
        handOffNotice(player, QStringLiteral("Arcade screen not found."));
    }
}
