#pragma once

#include "core/auto_dispose_family.h"
#include "backend/session/session_scope_changes.h"
#include "features/rewards/ledger/progress_changes.h"
#include "features/rewards/ledger/rewards/reward_presentation.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

namespace detail {
template<typename T>
QCoro::Task<T> loadLearnerRewards(std::function<QCoro::Task<T>(QString)> loader, T placeholder, QString slug)
{
    const bool guest = slug == QLatin1String("arcade_guest");
    co_return co_await loadRewardsPresentation<T>([loader, slug] { return loader(slug); }, std::move(placeholder), guest);
}
} // namespace detail

// A family of one reward figure per learner slug (kept under the slug exactly as given): the
// loader's value while the signed-in session may show it, else `placeholder`. An entry reloads
// when its learner's progress changes, and on a session change shows the placeholder at once
// and reloads, so one account's figures never stay up under another sign-in.
template<typename T>
class LearnerRewardsFamily : public AutoDisposeFamily<QString, T>
{
public:
    using Loader = std::function<QCoro::Task<T>(QString slug)>;

    LearnerRewardsFamily(Loader loader, T placeholder)
        : AutoDisposeFamily<QString, T>(
              [loader, placeholder](QString slug) { return detail::loadLearnerRewards<T>(loader, placeholder, slug); },
              [placeholder](AutoDisposeEntry<QString, T> &entry) {
                  auto *target = &entry;
                  entry.listen(&ProgressChanges::instance(), &ProgressChanges::changed,
                               [target](const QString &studentId) {
                                   if (studentId == target->key().trimmed())
                                       target->invalidate();
                               });
                  entry.listen(&SessionScopeChanges::instance(), &SessionScopeChanges::revisionChanged,
                               [target, placeholder] {
                                   target->setData(placeholder);
                                   target->invalidate();
                               });
              })
    {
    }
};
