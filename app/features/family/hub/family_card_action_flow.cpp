/*
 * Takes a child's card to a family tool in stages: load() reads the card's source, finds a known
 * target or a family, open() links the child into that family, and finish() opens the destination.
 * With several families to choose from, load() stops and waits for open() to be called with one.
 * The stages share m_source, m_busy and m_error, and changed() tells the screen to draw them
 * again. After an await the flow checks that it still exists and that isCurrent() holds before it
 * goes on, because the session or the screen may have ended meanwhile.
 */
#include "features/family/hub/family_card_action_flow.h"

#include "core/app_exception.h"
#include "features/family/client/family_records.h"
#include "backend/session/session_scope_changes.h"

#include <QPointer>

const QString FamilyCardActionFlow::kNoSource = QStringLiteral("Connect and let this player sync first, then reopen their card.");
const QString FamilyCardActionFlow::kLessonNeedsLearner = QStringLiteral("A centre lesson is available only for a linked centre learner.");
const QString FamilyCardActionFlow::kNoLesson =
    QStringLiteral("No assigned home lesson is ready. Refresh your child’s card or ask your centre.");
const QString FamilyCardActionFlow::kNotEnabled = QStringLiteral("Family tools are not available for this account yet.");
const QString FamilyCardActionFlow::kNoKidMode = QStringLiteral("Kid Mode is not available for this account.");
const QString FamilyCardActionFlow::kIntentMismatch = QStringLiteral("Reopen the matching learning activity from this child’s card.");
const QString FamilyCardActionFlow::kGeneric = QStringLiteral("Connect to open this child’s Family tools.");
const QString FamilyCardActionFlow::kAccountChanged = QStringLiteral("Your account changed. Reopen the child’s card.");

namespace {
// A failure with a message chosen here rather than by the service.
class FlowRefusal : public std::exception
{
};
} // namespace

FamilyCardActionFlow::FamilyCardActionFlow(Inputs inputs, QObject *parent)
    : QObject(parent)
    , m_inputs(std::move(inputs))
    , m_revision(SessionScopeChanges::revision())
{
    // A new session revision drops the choices and the resume target, which belong to the earlier
    // account. m_revision is const, so isCurrent() no longer holds: work still waiting stops at
    // its next check, and fail() cannot overwrite this message.
    connect(&SessionScopeChanges::instance(), &SessionScopeChanges::revisionChanged, this, [this] {
        if (m_closed)
            return;
        m_resume.reset();
        m_player.reset();
        m_busy = false;
        m_families.clear();
        m_error = kAccountChanged;
        Q_EMIT changed();
    });
}

FamilyCardActionFlow::~FamilyCardActionFlow()
{
    close();
}

bool FamilyCardActionFlow::kidModeDestination() const
{
    return m_inputs.destination == QLatin1String("play") || m_inputs.destination == QLatin1String("lesson")
           || m_inputs.destination == QLatin1String("kid");
}

bool FamilyCardActionFlow::inlineDestination() const
{
    return m_inputs.destination == QLatin1String("learning-plan") || m_inputs.destination == QLatin1String("workspace")
           || m_inputs.destination == QLatin1String("insights") || m_inputs.destination == QLatin1String("school");
}

bool FamilyCardActionFlow::deviceDestination() const
{
    return m_inputs.destination == QLatin1String("login") || m_inputs.destination == QLatin1String("devices");
}

// Made on first use, so a flow that ends before it needs the service has no client to close.
const FamilyRepository &FamilyCardActionFlow::client()
{
    if (!m_client)
        m_client.emplace(QStringLiteral("/families"));
    return *m_client;
}

bool FamilyCardActionFlow::isCurrent() const
{
    return !m_closed && SessionScopeChanges::revision() == m_revision;
}

// A message from the service comes first, then the fallback, then kGeneric. A null failure is
// fine, as dynamic_cast of a null pointer gives null and so selects the fallback.
void FamilyCardActionFlow::fail(const std::exception *failure, const QString &fallback)
{
    if (!isCurrent())
        return;
    m_busy = false;
    if (const auto *service = dynamic_cast<const FamilyRequestException *>(failure))
        m_error = service->message();
    else
        m_error = fallback.isEmpty() ? kGeneric : fallback;
    Q_EMIT changed();
}

QCoro::Task<> FamilyCardActionFlow::load()
{
    if (!isCurrent())
        co_return;
    m_busy = true;
    m_error.reset();
    m_families.clear();
    m_resume.reset();
    Q_EMIT changed();
    const QPointer<FamilyCardActionFlow> self(this);
    try
    {
        std::optional<QJsonObject> source = m_inputs.loadSource ? co_await m_inputs.loadSource() : std::nullopt;
        // self is tested first, because isCurrent() reads members that are gone once the flow is
        // deleted.
        if (!self || !isCurrent())
            co_return;
        if (!source)
        {
            fail(nullptr, kNoSource);
            co_return;
        }
        m_source = source;
        if (m_inputs.destination == QLatin1String("lesson"))
        {
            if (source->value(QStringLiteral("kind")) != QLatin1String("student"))
            {
                fail(nullptr, kLessonNeedsLearner);
                co_return;
            }
            // A lesson needs an intent for a lesson with a non-blank assignment id; an id of two
            // spaces trims to empty and is refused with kNoLesson. Checking here avoids linking
            // the child for a lesson that cannot open.
            if (!m_inputs.intent || m_inputs.intent->destination != ChildLearningDestination::lesson
                || m_inputs.intent->assignmentId.value_or(QString()).trimmed().isEmpty())
            {
                fail(nullptr, kNoLesson);
                co_return;
            }
        }
        // A target given in the inputs wins over the remembered one. If it does not match the
        // source, the remembered one is not tried and the family is looked up from the service.
        const std::optional<FamilyCardTarget> known = m_inputs.target ? m_inputs.target : FamilyCardTargets::get(*source);
        if (known && known->matches(*source))
        {
            co_await finish(known->family(), known->playerId());
            co_return;
        }
        // A copy kept in the coroutine, so the calls below do not depend on m_client while they
        // wait.
        const FamilyRepository repository = client();
        QCoro::Task<bool> enabledTask = repository.enabled();
        // QCoro tasks start when they are created, so both requests are under way before the first
        // await and the page of families does not wait for the enabled answer.
        QCoro::Task<FamilyPage<FamilySummary>> firstTask = repository.families();
        const bool enabled = co_await std::move(enabledTask);
        FamilyPage<FamilySummary> page = co_await std::move(firstTask);
        if (!self || !isCurrent())
            co_return;
        if (!enabled)
        {
            fail(nullptr, kNotEnabled);
            co_return;
        }
        QList<FamilySummary> families;
        // Reads pages until one has no next cursor, keeping the families with linkPlayers set. The
        // choice below needs the full list: one match on page one and another on page two must
        // lead to a question, not to the first family.
        while (true)
        {
            for (const FamilySummary &family : std::as_const(page.items))
                if (family.linkPlayers)
                    families.append(family);
            if (!page.nextCursor)
                break;
            page = co_await repository.families(page.nextCursor);
            if (!self || !isCurrent())
                co_return;
        }
        // No family passes nullopt, which makes open() create one; a single family is opened
        // directly. With two or more, the list is published and m_busy cleared so that one can be
        // picked.
        if (families.size() <= 1)
        {
            co_await open(families.isEmpty() ? std::nullopt : std::optional<FamilySummary>(families.first()));
            co_return;
        }
        m_families = families;
        m_busy = false;
        Q_EMIT changed();
    }
    catch (const std::exception &failure)
    {
        if (self)
            fail(&failure);
    }
}

QCoro::Task<> FamilyCardActionFlow::open(std::optional<FamilySummary> family)
{
    // m_source is set by load(), so open() does nothing before a load has got that far.
    if (!isCurrent() || !m_source)
        co_return;
    m_busy = true;
    Q_EMIT changed();
    const QPointer<FamilyCardActionFlow> self(this);
    const FamilyRepository repository = client();
    const QJsonObject source = *m_source;
    try
    {
        if (!family)
        {
            family = co_await repository.create();
            if (!self || !isCurrent())
                co_return;
        }
        const QJsonObject answer =
            co_await repository.request(FamilyRepository::path({family->id, QStringLiteral("players"), QStringLiteral("link")}),
                                        std::nullopt, source);
        if (!self || !isCurrent())
            co_return;
        const QJsonValue playerId = answer.value(QStringLiteral("playerId"));
        if (!playerId.isString())
            throw TypeError(QStringLiteral("Family record key \"playerId\" is not text."));
        const FamilyCardTarget target(*family, playerId.toString(), source);
        // Remembered before the destination opens, so a later load for the same source can skip
        // the link request even if the opening fails.
        FamilyCardTargets::remember(target);
        if (m_inputs.onTarget)
            m_inputs.onTarget(target);
        co_await finish(*family, playerId.toString());
    }
    catch (const std::exception &failure)
    {
        if (self)
            fail(&failure);
    }
}

QCoro::Task<> FamilyCardActionFlow::resume()
{
    if (!isCurrent() || !m_resume)
        co_return;
    // Copied, because finish() assigns m_resume again and a session change resets it.
    const FamilyCardTarget target = *m_resume;
    m_busy = true;
    m_error.reset();
    Q_EMIT changed();
    const QPointer<FamilyCardActionFlow> self(this);
    try
    {
        co_await finish(target.family(), target.playerId());
    }
    catch (const std::exception &failure)
    {
        if (self)
            fail(&failure);
    }
}

// Family and player id are taken by value, so they outlive the caller's variables across the
// awaits. Exceptions are not caught here; load(), open() and resume() do that and report them
// through fail().
QCoro::Task<> FamilyCardActionFlow::finish(FamilySummary family, QString playerId)
{
    if (!isCurrent())
        co_return;
    const QPointer<FamilyCardActionFlow> self(this);
    if (kidModeDestination())
    {
        if (!family.linkPlayers)
        {
            fail(nullptr, kNoKidMode);
            co_return;
        }
        std::optional<ChildLearningIntent> intent;
        // "kid" carries no intent, while "play" without one falls back to the arcade.
        if (m_inputs.destination != QLatin1String("kid"))
            intent = m_inputs.intent.value_or(ChildLearningIntent::arcade());
        const bool lessonIntent = intent && intent->destination == ChildLearningDestination::lesson;
        // The destination and the intent must agree on whether this is a lesson: "play" with a
        // lesson intent is refused, and so is "lesson" with an arcade intent. "kid" passes, as
        // neither side is a lesson.
        if ((m_inputs.destination == QLatin1String("lesson")) != lessonIntent)
        {
            fail(nullptr, kIntentMismatch);
            co_return;
        }
        // Held before the start is tried, so resume() can repeat a start that failed without
        // linking the child again.
        m_resume = FamilyCardTarget(family, playerId, m_source.value_or(QJsonObject()));
        Q_EMIT navigate(family, playerId, intent);
        if (!m_inputs.startKidMode)
            throw StateError(QStringLiteral("Kid Mode cannot start from here."));
        co_await m_inputs.startKidMode(family, playerId, intent);
        if (!self || !isCurrent())
            co_return;
        m_busy = false;
        Q_EMIT changed();
        co_return;
    }
    if (inlineDestination())
    {
        FamilyPlayer player = co_await client().progress(family.id, playerId);
        if (!self || !isCurrent())
            co_return;
        // Stored before navigate is emitted, so a slot can already read player().
        m_player = std::move(player);
        Q_EMIT navigate(family, playerId, std::nullopt);
        // Checked again without an await in between, because a slot connected to navigate may have
        // closed or deleted the flow.
        if (!self || !isCurrent())
            co_return;
        m_busy = false;
        Q_EMIT changed();
        co_return;
    }
    // For the remaining destinations, such as "devices", this signal is the last step; m_busy is
    // left set.
    Q_EMIT navigate(family, playerId, std::nullopt);
}

void FamilyCardActionFlow::close()
{
    if (m_closed)
        return;
    // Set first, so isCurrent() turns false and suspended work stops when it wakes. The early
    // return above lets the destructor call close() again after an explicit call.
    m_closed = true;
    disconnect(&SessionScopeChanges::instance(), nullptr, this, nullptr);
    // After handOver() the client belongs to the page that took over, and closing it here would
    // end it under that page.
    if (m_client && !m_handedOver)
        m_client->close();
}
