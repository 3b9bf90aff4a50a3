/*
 * Prepares a child's reward account and then shows the arcade, with a waiting or status page until
 * that is done. The first show event starts prepare(), which runs steps() and turns the outcome
 * into flags; render() picks the page from those flags. An attempt number and the session revision
 * given at construction decide whether a result still counts after a wait. Once the session
 * changes, the widget closes for good and offers only the way back.
 */
#include "features/family/lesson_launch/child_arcade_preparation.h"

#include "core/app_exception.h"
#include "core/async.h"
#include "core/error_zone.h"
#include "core/logging.h"
#include "features/family/lesson_launch/child_lesson_launch.h"
#include "features/rewards/ledger/rewards/arcade_cloud_service.h"
#include "features/rewards/ledger/rewards/arcade_reward_accounts.h"
#include "features/rewards/ledger/rewards/reward_account_store.h"
#include "backend/session/session_scope_changes.h"
#include "kit/ui/literal_ampersands.h"

#include <QAccessible>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

const QString ChildArcadePreparation::kSessionChanged = QStringLiteral("Your session changed. Return and open Zoralune again.");
const QString ChildArcadePreparation::kFailed =
    QStringLiteral("Zoralune couldn’t connect yet. Your saved progress is safe. Try again.");
const QString ChildArcadePreparation::kGettingReady = QStringLiteral("Getting Zoralune ready…");
// steps() throws these two, and prepare() writes them to the log; the child sees kFailed instead.
const QString ChildArcadePreparation::kOwnerRequired = QStringLiteral("A signed-in owner is required.");
const QString ChildArcadePreparation::kOwnerChanged = QStringLiteral("The player owner changed.");

namespace {
// Returns a reference to one shared value, so the setter changes the limit for every instance.
// While it is empty, kRefreshLimit applies.
std::optional<std::chrono::milliseconds> &refreshLimitOverride()
{
    static std::optional<std::chrono::milliseconds> limit;
    return limit;
}

// A refresh left running behind an arcade that already opens: its failure changes nothing here.
QCoro::Task<> quietly(QCoro::Task<std::optional<QString>> refresh)
{
    try {
        co_await std::move(refresh);
    } catch (...) {
    }
}
} // namespace

ChildArcadePreparation::ChildArcadePreparation(QString learnerId, int revision, Build arcade, Build waiting,
                                               std::function<void()> back, QWidget *parent)
    : QWidget(parent)
    , m_learnerId(std::move(learnerId))
    , m_revision(revision)
    , m_buildArcade(std::move(arcade))
    , m_buildWaiting(std::move(waiting))
    , m_back(std::move(back))
    , m_stack(new QStackedLayout(this))
{
    setObjectName(QStringLiteral("ChildArcadePreparation"));
    m_stack->setContentsMargins(0, 0, 0, 0);
    render();
}

ChildArcadePreparation::~ChildArcadePreparation()
{
    dispose();
}

void ChildArcadePreparation::setRefreshLimitForTesting(std::optional<std::chrono::milliseconds> limit)
{
    refreshLimitOverride() = limit;
}

// Raising the attempt number makes work that is still waiting fail its live() check, and the
// disconnect stops session changes from rendering again.
void ChildArcadePreparation::dispose()
{
    ++m_attempt;
    disconnect(m_revisionConnection);
}

// Needs a steady session that still has the revision this widget was made for. A higher revision
// never matches again, so a new widget is required after a change.
bool ChildArcadePreparation::current() const
{
    return !m_closed && SessionScopeChanges::steady() && SessionScopeChanges::revision() == m_revision;
}

void ChildArcadePreparation::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Qt sends a show event each time the widget is shown again; only the first may connect the
    // signal and start the preparation.
    if (m_started)
        return;
    m_started = true;
    m_revisionConnection = connect(&SessionScopeChanges::instance(), &SessionScopeChanges::revisionChanged, this,
                                   &ChildArcadePreparation::sessionChanged);
    ErrorZone::launch(prepare(), this);
}

// Ends any running attempt and resets the flags before rendering, which leaves the status page
// with the session message. A coroutine still waiting finds its attempt number outdated and marks
// nothing ready.
void ChildArcadePreparation::sessionChanged()
{
    ++m_attempt;
    m_closed = true;
    m_ready = false;
    m_busy = false;
    m_error.reset();
    render();
}

void ChildArcadePreparation::goBack()
{
    if (m_back)
        m_back();
}

QCoro::Task<> ChildArcadePreparation::prepare()
{
    // m_inFlight is separate from m_busy because sessionChanged() clears m_busy while the
    // coroutine may still be waiting. This keeps two preparations from overlapping.
    if (!current() || m_ready || m_inFlight)
        co_return;
    const QPointer<ChildArcadePreparation> self(this);
    m_inFlight = true;
    const int attempt = ++m_attempt;
    m_busy = true;
    m_error.reset();
    render();
    bool failed = false;
    try {
        co_await steps(attempt);
    } catch (const std::exception &error) {
        failed = true;
        qCInfo(lcTeamShop).noquote() << "[arcade] reward preparation failed:" << error.what();
    }
    if (!self)
        co_return;
    // Only the attempt that is still current may set the error or clear m_busy. m_inFlight is
    // cleared in either case, since this coroutine is over.
    const bool same = current() && m_attempt == attempt;
    if (failed && same)
        m_error = kFailed;
    m_inFlight = false;
    if (same)
        m_busy = false;
    render();
}

// Returning early means the attempt no longer counts, throwing means it failed, and only reaching
// the end sets m_ready. live() is asked again after each wait before any member is touched.
QCoro::Task<> ChildArcadePreparation::steps(int attempt)
{
    const QPointer<ChildArcadePreparation> self(this);
    const QString player = m_learnerId;
    const auto live = [&] { return self && self->current() && self->m_attempt == attempt; };
    // A preparation set for testing replaces all the account steps below.
    if (const ChildLessonLaunch::Prepare replaced = ChildLessonLaunch::preparationForTesting()) {
        co_await replaced(player);
        if (live())
            m_ready = true;
        co_return;
    }

    const std::optional<QString> key = co_await RewardAccountStore::currentScopeKey();
    if (!live())
        co_return;
    if (!key)
        throw FormatException(kOwnerRequired);
    RewardAccountStore &store = RewardAccountStore::instance();
    const std::optional<RewardAccountState> cached = co_await store.read(player, *key);
    if (!live())
        co_return;
    // With nothing cached, the account is marked before the refresh begins, so the mark is stored
    // even if the refresh then fails.
    if (!cached) {
        co_await store.markUpgradeRequired(player, *key);
        if (!live())
            co_return;
    }
    // A cached snapshot that needs no refresh lets the arcade open at once while the refresh runs
    // behind it. With no snapshot, or with needsRefresh set, the child waits for the refresh, up
    // to the time limit.
    const bool usable = cached && cached->snapshot && !cached->needsRefresh;
    QCoro::Task<std::optional<QString>> refresh = ArcadeCloudService::instance().accounts().refreshRewardAccount(player);
    if (usable)
        ErrorZone::launch(quietly(std::move(refresh)));
    else
        co_await withTimeLimit(std::move(refresh), refreshLimitOverride().value_or(kRefreshLimit),
                               QStringLiteral("arcade reward account"));
    if (!live())
        co_return;
    // The scope key is read again because the owner may have changed during the refresh. A
    // different or missing key fails the attempt instead of opening the arcade for the wrong
    // owner.
    const std::optional<QString> keyNow = co_await RewardAccountStore::currentScopeKey();
    if (!live())
        co_return;
    if (keyNow != key)
        throw FormatException(kOwnerChanged);
    m_ready = true;
}

// The arcade and waiting pages are built on first need and reused, while a status page is made new
// for each call that needs one, so its text fits the present flags. Without a waiting builder, the
// status page also covers the busy time.
void ChildArcadePreparation::render()
{
    const bool live = current();
    QWidget *next = nullptr;
    if (m_ready && live) {
        if (!m_arcade)
            m_arcade = m_buildArcade();
        next = m_arcade;
    } else if (m_busy && live && m_buildWaiting) {
        if (!m_waiting)
            m_waiting = m_buildWaiting();
        next = m_waiting;
    }
    if (!next)
        next = statusPage();
    if (next == m_shown)
        return;
    if (m_stack->indexOf(next) < 0)
        m_stack->addWidget(next);
    m_stack->setCurrentWidget(next);
    // Only a status page is thrown away. deleteLater() is needed because this can run inside the
    // click of that page's own retry button.
    if (m_shown && m_shown != m_arcade && m_shown != m_waiting) {
        m_stack->removeWidget(m_shown);
        m_shown->deleteLater();
    }
    m_shown = next;
}

QWidget *ChildArcadePreparation::statusPage()
{
    const bool live = current();
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("arcadePreparationStatusPage"));
    auto *column = new QVBoxLayout(page);
    auto *bar = new QHBoxLayout;
    auto *back = new QToolButton(page);
    back->setObjectName(QStringLiteral("arcadePreparationBack"));
    back->setArrowType(Qt::LeftArrow);
    back->setToolTip(QStringLiteral("Back"));
    back->setAccessibleName(QStringLiteral("Back"));
    connect(back, &QToolButton::clicked, this, &ChildArcadePreparation::goBack);
    bar->addWidget(back);
    auto *title = new QLabel(QStringLiteral("Zoralune"), page);
    title->setObjectName(QStringLiteral("arcadePreparationTitle"));
    title->setTextFormat(Qt::PlainText);
    bar->addWidget(title, 1);
    column->addLayout(bar);
    column->addStretch();
    // A range of 0 to 0 makes Qt show a busy bar without a percentage, as the steps report no
    // progress.
    if (m_busy && live) {
        auto *progress = new QProgressBar(page);
        progress->setRange(0, 0);
        progress->setTextVisible(false);
        column->addWidget(progress);
    }
    // A changed session takes precedence over an error, and retry is then left out, because
    // prepare() would return at once.
    const QString status = !live ? kSessionChanged : m_error.value_or(kGettingReady);
    auto *statusLine = new QLabel(status, page);
    statusLine->setObjectName(QStringLiteral("arcadePreparationNotice"));
    statusLine->setTextFormat(Qt::PlainText);
    statusLine->setWordWrap(true);
    statusLine->setAlignment(Qt::AlignCenter);
    statusLine->setAccessibleName(status);
    column->addWidget(statusLine);
    if (m_error && live) {
        auto *retry = new QPushButton(literalAmpersands(QStringLiteral("Try again")), page);
        retry->setObjectName(QStringLiteral("arcadePreparationRetry"));
        retry->setEnabled(!m_busy);
        connect(retry, &QPushButton::clicked, this, [this] { ErrorZone::launch(prepare(), this); });
        column->addWidget(retry, 0, Qt::AlignHCenter);
    }
    auto *leave = new QPushButton(literalAmpersands(QStringLiteral("Back to learning")), page);
    leave->setObjectName(QStringLiteral("arcadePreparationLeave"));
    connect(leave, &QPushButton::clicked, this, &ChildArcadePreparation::goBack);
    column->addWidget(leave, 0, Qt::AlignHCenter);
    column->addStretch();
    // Tells a running screen reader about the new message, since the page can change without the
    // child having done anything.
    if (QAccessible::isActive()) {
        QAccessibleEvent announced(statusLine, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&announced);
    }
    return page;
}
