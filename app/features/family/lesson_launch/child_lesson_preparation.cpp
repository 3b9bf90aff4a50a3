/*
 * Gets a child's reward account into the local store and then swaps the status page for the
 * lesson. The first show starts prepare(), which runs steps() and turns its exceptions into a
 * failure text, and render() picks the page from the flags. Work is suspended at many points, so
 * each run carries an attempt number, and a run whose number is no longer m_attempt must leave the
 * page alone. The scope key of the first run binds all later ones. A session change closes the
 * page for good, while other failures can be tried again.
 */
#include "features/family/lesson_launch/child_lesson_preparation.h"

#include "core/app_exception.h"
#include "core/error_zone.h"
#include "core/logging.h"
#include "features/family/lesson_launch/child_lesson_launch.h"
#include "features/family/client/child_rewards_repository.h"
#include "features/family/lesson_launch/kid_launch_overlay.h"
#include "kit/family/family_copy.h"
#include "kit/zori/zori_icons.h"
#include "features/rewards/ledger/rewards/reward_account_snapshot.h"
#include "features/rewards/ledger/rewards/reward_account_store.h"
#include "platform/routing/navigator.h"
#include "backend/session/session_scope_changes.h"
#include "kit/ui/literal_ampersands.h"
#include "kit/ui/reduced_motion.h"

#include <QAccessible>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

const QString ChildLessonPreparation::kSignedInChildRequired = QStringLiteral("A signed-in child is required.");
const QString ChildLessonPreparation::kChildSessionChanged = QStringLiteral("The child session changed.");
const QString ChildLessonPreparation::kLegacyRefused = QStringLiteral("A known reward fence cannot become a legacy lesson.");
const QString ChildLessonPreparation::kCacheUnavailable = QStringLiteral("The child reward cache is unavailable.");

namespace {
// The tenant of a scope key, the compact JSON list [user, tenant, centre].
QString tenantOf(const QString &scopeKey)
{
    // For example ["u1","t1","c1"] gives t1. Text that is not a JSON array gives an empty string,
    // as reading past the end of a QJsonArray yields an undefined value.
    return QJsonDocument::fromJson(scopeKey.toUtf8()).array().at(1).toString();
}

bool usable(const std::optional<RewardAccountState> &state)
{
    // A stored state without a snapshot, or one marked for refresh, counts as not usable although
    // it exists. steps() relies on that difference when it refuses a legacy answer.
    return state && state->snapshot && !state->needsRefresh;
}
} // namespace

ChildLessonPreparation::ChildLessonPreparation(QString learnerId, int revision, std::optional<QJsonObject> rewardAccount,
                                               Build lesson, QWidget *parent)
    : QWidget(parent)
    , m_learnerId(std::move(learnerId))
    , m_revision(revision)
    , m_rewardAccount(std::move(rewardAccount))
    , m_build(std::move(lesson))
    , m_stack(new QStackedLayout(this))
{
    setObjectName(QStringLiteral("ChildLessonPreparation"));
    m_stack->setContentsMargins(0, 0, 0, 0);
    render();
}

ChildLessonPreparation::~ChildLessonPreparation()
{
    dispose();
}

void ChildLessonPreparation::dispose()
{
    // A new number makes a suspended run stale: when it resumes it finds its own attempt outdated
    // and returns without touching the page.
    ++m_attempt;
    disconnect(m_revisionConnection);
    if (m_api)
        m_api->close();
}

bool ChildLessonPreparation::current() const
{
    // False also while the session is in the middle of changing, even if the revision number still
    // matches.
    return !m_closed && SessionScopeChanges::steady() && SessionScopeChanges::revision() == m_revision;
}

ChildRewardsRepository &ChildLessonPreparation::api()
{
    // Made on the first request, so a page served from the cache or from the start answer never
    // creates a client.
    if (!m_api)
        m_api = std::make_unique<ChildRewardsRepository>(false);
    return *m_api;
}

void ChildLessonPreparation::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A widget can be shown many times; only the first show connects and starts, later runs come
    // from the retry button.
    if (m_started)
        return;
    m_started = true;
    m_revisionConnection = connect(&SessionScopeChanges::instance(), &SessionScopeChanges::revisionChanged, this,
                                   &ChildLessonPreparation::sessionChanged);
    ErrorZone::launch(prepare(), this);
}

void ChildLessonPreparation::sessionChanged()
{
    ++m_attempt;
    if (m_api)
        m_api->close();
    // Nothing sets this back, so current() stays false from here on: prepare() returns at once and
    // the failure page offers only Back.
    m_closed = true;
    m_ready = false;
    m_preparing = false;
    render();
}

QCoro::Task<> ChildLessonPreparation::prepare()
{
    // A second call during a run ends here, so two runs cannot write the account side by side.
    if (!current() || m_ready || m_preparing)
        co_return;
    // The page may be deleted while this coroutine is suspended. The guarded pointer turns null
    // then, and it has to be tested before any member is read.
    const QPointer<ChildLessonPreparation> self(this);
    const int attempt = ++m_attempt;
    m_preparing = true;
    m_failure.clear();
    render();
    QString failure;
    try {
        co_await steps(attempt);
    } catch (const SessionChangedError &) {
        failure = kChildSessionChanged;
    } catch (const AppException &error) {
        failure = error.message();
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    // A stale run must not clear m_preparing or set a failure, because those now belong to a newer
    // run or to the closed state.
    if (!self || m_attempt != attempt)
        co_return;
    // This text goes to the log and to failure(); the child sees the fixed wording of
    // failurePage() instead.
    if (!failure.isEmpty()) {
        m_failure = failure;
        qCInfo(lcTeamShop).noquote() << "[lesson] reward preparation failed:" << failure;
    }
    m_preparing = false;
    render();
}

QCoro::Task<> ChildLessonPreparation::stillCurrent(int attempt, QString key)
{
    const QPointer<ChildLessonPreparation> self(this);
    // Tested before and after the wait below, since the session or the attempt can change while
    // the key is being read.
    const auto live = [&] { return self && self->current() && self->m_attempt == attempt; };
    if (!live())
        throw SessionChangedError();
    const std::optional<QString> now = co_await RewardAccountStore::currentScopeKey();
    // An empty optional differs from every key, so having no scope at all fails here as well.
    if (!live() || now != key)
        throw SessionChangedError();
}

QCoro::Task<> ChildLessonPreparation::steps(int attempt)
{
    const QPointer<ChildLessonPreparation> self(this);
    const QString learner = m_learnerId;
    // With a replacement set, the scope key and the store are not used at all; only the page and
    // the attempt are checked afterwards.
    if (const ChildLessonLaunch::Prepare replaced = ChildLessonLaunch::preparationForTesting()) {
        co_await replaced(learner);
        if (!self || !current() || m_attempt != attempt)
            throw SessionChangedError();
        m_ready = true;
        co_return;
    }
    const std::optional<QString> key = co_await RewardAccountStore::currentScopeKey();
    if (!self || !current() || !key)
        throw FormatException(kSignedInChildRequired);
    // The first run fixes the key. A later attempt that finds another one fails rather than
    // prepare the account of a different scope.
    if (!m_scopeKey)
        m_scopeKey = key;
    else if (*m_scopeKey != *key)
        throw SessionChangedError();

    RewardAccountStore &store = RewardAccountStore::instance();
    const std::optional<RewardAccountState> cached = co_await store.read(learner, *key);
    co_await stillCurrent(attempt, *key);
    // With a usable cached account neither the start answer nor the service is consulted.
    if (!usable(cached)) {
        QVariantMap document;
        if (m_rewardAccount) {
            document = m_rewardAccount->toVariantMap();
        } else {
            // A copy of the client, so that the request outlives a page that closes meanwhile.
            const ChildRewardsRepository client = api();
            document = co_await client.rewards(learner);
            co_await stillCurrent(attempt, *key);
        }
        if (document.value(QStringLiteral("status")) == QLatin1String("legacy")) {
            // A legacy lesson pays nothing here: it may open only for this learner and only where
            // no reward account was ever kept.
            const QVariant requested = document.value(QStringLiteral("requestedStudentId"));
            // The type is tested first because toString() would turn the number 42 into "42" and
            // let it match a learner of that name. A cached state refuses the legacy answer even
            // if it only needs a refresh.
            if (requested.typeId() != QMetaType::QString || requested.toString() != learner || cached)
                throw FormatException(kLegacyRefused);
        } else {
            const RewardAccountSnapshot snapshot = RewardAccountSnapshot::fromJson(document, learner, tenantOf(*key));
            co_await store.save(learner, *key, snapshot);
            co_await stillCurrent(attempt, *key);
            const std::optional<RewardAccountState> stored = co_await store.read(learner, *key);
            co_await stillCurrent(attempt, *key);
            // The account is read back after saving, and the lesson opens on what the store really
            // holds, not on the snapshot just received.
            if (!usable(stored))
                throw FormatException(kCacheUnavailable);
        }
    }
    co_await stillCurrent(attempt, *key);
    m_ready = true;
}

QString ChildLessonPreparation::text(const char *english, const char *afrikaans) const
{
    return QString::fromUtf8(FamilyCopy::of(this).isAfrikaans() ? afrikaans : english);
}

void ChildLessonPreparation::render()
{
    QWidget *next = nullptr;
    if (m_ready && current()) {
        // Built once, and only when ready, so the lesson does not start before its account is
        // stored. Later renders reuse it.
        if (!m_lesson)
            m_lesson = m_build();
        next = m_lesson;
    } else if (m_preparing && current()) {
        next = new KidRocketLaunch(QString(), QStringLiteral("your lesson"), nullptr, ReducedMotion::enabled());
        next->setObjectName(QStringLiteral("lessonPreparationRocket"));
    } else {
        next = failurePage();
    }
    // Status pages are made anew on each render, so only the lesson can already be the shown page.
    if (next == m_shown)
        return;
    if (m_stack->indexOf(next) < 0)
        m_stack->addWidget(next);
    m_stack->setCurrentWidget(next);
    // Only status pages are discarded; a lesson stays in the stack behind the failure page.
    // Deletion is deferred because a click on "Try again" leads here while the clicked button, a
    // child of the old page, is still emitting its signal.
    if (m_shown && m_shown != m_lesson) {
        m_stack->removeWidget(m_shown);
        m_shown->deleteLater();
    }
    m_shown = next;
}

QWidget *ChildLessonPreparation::failurePage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("lessonPreparationFailure"));
    auto *column = new QVBoxLayout(page);
    column->addStretch();
    const auto label = [page, column](const QString &value, const QString &name) {
        auto *line = new QLabel(value, page);
        line->setObjectName(name);
        line->setTextFormat(Qt::PlainText);
        line->setWordWrap(true);
        line->setAlignment(Qt::AlignCenter);
        column->addWidget(line);
        return line;
    };
    label(text("Lesson from your centre", "Les van jou sentrum"), QStringLiteral("lessonPreparationTitle"));
    QLabel *icon = label(QString(), QStringLiteral("lessonPreparationIcon"));
    icon->setPixmap(zoriIcon(QStringLiteral("book")).pixmap(48, 48));
    label(QStringLiteral("Yarla Halvery Reading Centre"), QStringLiteral("lessonPreparationCentre"));
    const bool live = current();
    const QString status =
        live ? text("Couldn’t get your lesson ready. Connect and try again. Your progress is safe.",
                    "Kon nie jou les gereed kry nie. Koppel en probeer weer. Jou vordering is veilig.")
             : text("Your player changed. Go back and open your lesson again.",
                    "Jou speler het verander. Gaan terug en maak jou les weer oop.");
    QLabel *statusLine = label(status, QStringLiteral("lessonPreparationStatus"));
    statusLine->setAccessibleName(status);
    // When the session has moved on, a retry could only return at once, so the button is left out.
    if (live && !m_preparing) {
        auto *retry = new QPushButton(literalAmpersands(text("Try again", "Probeer weer")), page);
        retry->setObjectName(QStringLiteral("lessonPreparationRetry"));
        connect(retry, &QPushButton::clicked, this, [this] { ErrorZone::launch(prepare(), this); });
        column->addWidget(retry, 0, Qt::AlignHCenter);
    }
    auto *back = new QPushButton(literalAmpersands(text("Back", "Terug")), page);
    back->setObjectName(QStringLiteral("lessonPreparationBack"));
    connect(back, &QPushButton::clicked, this, [this] {
        // The page leaves with the launch that holds it.
        QWidget *page = this;
        // The walk goes on to the top, so the outermost launch wins. Without one, the page itself
        // is what gets removed.
        for (QWidget *widget = this; widget; widget = widget->parentWidget()) {
            if (qobject_cast<ChildLessonLaunch *>(widget))
                page = widget;
        }
        if (Navigator *navigator = Navigator::of(page))
            navigator->remove(page);
    });
    column->addWidget(back, 0, Qt::AlignHCenter);
    column->addStretch();
    if (QAccessible::isActive()) {
        QAccessibleEvent announced(statusLine, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&announced);
    }
    return page;
}
