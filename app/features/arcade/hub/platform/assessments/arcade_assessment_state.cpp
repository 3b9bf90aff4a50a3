/*
 * Runs one battery check without widgets. nextModule() opens the page for the next uncaptured
 * module, and that page reports its round back through capture(), which checks it, stamps it with
 * the check's identity and appends it. When the page closes with every round in place,
 * nextModule() builds the result, and save() hands that to the opener. The values the check
 * started with stay fixed beside the opener's current ones, and samePlayer() compares the two
 * before work goes on. Code after an await must test that the object still exists and is open
 * before touching members.
 */
#include "features/arcade/hub/platform/assessments/arcade_assessment_state.h"

#include "features/arcade/hub/platform/data/arcade_game_repository.h"
#include "features/arcade/hub/platform/models/arcade_assessment_repository.h"
#include "core/app_exception.h"
#include "core/utils/exact_json.h"
#include "core/utils/ordered_json.h"

#include <QUuid>

namespace {

const QString kNotAvailable = QStringLiteral("This Arcade check is not available.");
const QString kPlayerChanged = QStringLiteral("This Arcade player changed. Reopen the check.");
const QString kModuleMismatch = QStringLiteral("This module does not match the check.");
const QString kProtocolMismatch = QStringLiteral("This module does not match the check protocol.");
const QString kAlreadyCompleted = QStringLiteral("This check module was already completed.");
const QString kOutOfOrder = QStringLiteral("Complete these check modules in order.");

// Through the compact text and back, as a stored record is read.
QVariantMap readBackThroughText(const OrderedJsonObject &json)
{
    // Text that does not parse gives an empty map, leaving fromJson() to deal with the absent
    // fields.
    const std::optional<QVariant> parsed = ExactJson::parse(ExactJson::write(QVariant::fromValue(json)));
    return parsed ? parsed->toMap() : QVariantMap();
}

// Used to recognise a repeated report: equal bytes mean that every serialized field is equal, not
// just the scores.
QByteArray jsonText(const ArcadeGameSession &round)
{
    return ExactJson::write(QVariant::fromValue(round.toJson()));
}

// A module page's report, held by value so the page may outlive the check.
QCoro::Task<qint64> captureReported(QPointer<ArcadeAssessmentState> state, ArcadeGameSession round, qsizetype index)
{
    // This is a coroutine, so the error reaches the module page when it awaits the task, as do the
    // errors capture() throws.
    if (!state)
        throw StateError(kPlayerChanged);
    co_return state->capture(round, index);
}

} // namespace

void ArcadeAssessmentState::validate(const ArcadeAssessmentInputs &inputs)
{
    // Only the id of the given definition counts; availability and kind are read from the
    // repository's own entry. The language must be exactly "en" or "af", and both difficulty
    // limits are themselves allowed.
    const std::optional<ArcadeAssessmentDefinition> known = ArcadeAssessmentRepository::byId(inputs.definition.id);
    if (!known || !known->available || known->planned || !known->isBattery()
        || (inputs.language != QLatin1String("en") && inputs.language != QLatin1String("af"))
        || inputs.difficulty < ArcadeAssessmentDefinition::minDifficulty
        || inputs.difficulty > ArcadeAssessmentDefinition::maxDifficulty || inputs.playerId.isEmpty())
        throw StateError(kNotAvailable);
}

ArcadeAssessmentState::ArcadeAssessmentState(ArcadeAssessmentInputs inputs, PagePusher pushPage, QObject *parent)
    : QObject(parent)
{
    validate(inputs);
    // Dereferenced without a test because validate() has just shown that the id is known.
    m_definition = *ArcadeAssessmentRepository::byId(inputs.definition.id);
    m_playerId = inputs.playerId;
    m_language = inputs.language;
    m_difficulty = inputs.difficulty;
    m_appVersion = inputs.appVersion;
    m_onSave = std::move(inputs.onSave);
    m_moduleBuilder = std::move(inputs.moduleBuilder);
    m_pushPage = std::move(pushPage);
    // One id for the whole check. It goes into each round's session id and into the result, so a
    // repeated save sends the same id.
    m_resultId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The current values start equal to the fixed ones, so samePlayer() holds until updateInputs()
    // brings something different.
    m_currentPlayerId = m_playerId;
    m_currentAssessmentId = m_definition.id;
    m_currentLanguage = m_language;
    m_currentDifficulty = m_difficulty;
}

QString ArcadeAssessmentState::text(const QString &english, const QString &afrikaans) const
{
    return this->afrikaans() ? afrikaans : english;
}

void ArcadeAssessmentState::updateInputs(const QString &playerId, const QString &assessmentId,
                                         const QString &language, int difficulty)
{
    const bool before = samePlayer();
    m_currentPlayerId = playerId;
    m_currentAssessmentId = assessmentId;
    m_currentLanguage = language;
    m_currentDifficulty = difficulty;
    // Signals only when the match flips. Going from the starting player to a second one emits;
    // going on from the second to a third does not, as both differ from the start.
    if (before != samePlayer())
        Q_EMIT changed();
}

bool ArcadeAssessmentState::samePlayer() const
{
    return m_currentPlayerId == m_playerId && m_currentAssessmentId == m_definition.id
           && m_currentLanguage == m_language && m_currentDifficulty == m_difficulty;
}

QCoro::Task<> ArcadeAssessmentState::nextModule()
{
    // Covers repeated presses as well as a finished or mismatched check. It has to come before the
    // flag is set, since an early return would not clear it.
    if (m_moduleOpen || m_saving || m_result || !samePlayer() || m_modules.size() >= m_definition.modules.size())
        co_return;
    QPointer<ArcadeAssessmentState> self(this);
    const qsizetype index = m_modules.size();
    m_moduleOpen = true;
    m_error.reset();
    Q_EMIT changed();
    bool failed = false;
    try {
        // Errors thrown inside this block do not leave the coroutine; they end as the general
        // message set below.
        const std::optional<ArcadeGameDefinition> game = ArcadeGameRepository::byId(m_definition.modules.at(index));
        if (!game)
            throw StateError(kModuleMismatch);
        // The index is fixed when the page opens, so a second report from the same page still
        // names the same module after the first was appended.
        QWidget *page = m_moduleBuilder(*game, [self, index](ArcadeGameSession round) {
            return captureReported(self, std::move(round), index);
        });
        if (!page)
            throw StateError(kModuleMismatch);
        // The local copy keeps the function alive if the state is destroyed while its page is
        // open.
        const PagePusher push = m_pushPage;
        co_await push(page);
        // The page may close without a report. The round count is then unchanged, no result is
        // built, and the next press opens the same module again.
        if (self && m_open && samePlayer() && !m_result && m_modules.size() == m_definition.modules.size()) {
            const ArcadeAssessmentResult built(m_resultId, m_playerId, m_definition.id, m_definition.protocolVersion,
                                               m_modules.constLast().completedAt(), m_modules);
            // The result kept is the one read back from text, so what is shown and saved has
            // already passed through its stored form.
            m_result = ArcadeAssessmentResult::fromJson(readBackThroughText(built.toJson()));
        }
    } catch (...) {
        failed = true;
    }
    // The pointer is tested first, because m_open may be read only while the object exists.
    if (!self || !m_open)
        co_return;
    if (failed)
        m_error = text(QStringLiteral("This module could not be recorded. Return to Arcade and start a fresh check."),
                       QStringLiteral("Hierdie module kon nie aangeteken word nie. Gaan terug na Arcade en begin ’n "
                                      "nuwe toets."));
    m_moduleOpen = false;
    Q_EMIT changed();
}

qint64 ArcadeAssessmentState::capture(const ArcadeGameSession &round, qsizetype index)
{
    // 1. Still this check's open module.
    if (!m_open || !samePlayer() || !m_moduleOpen)
        throw StateError(kPlayerChanged);

    // 2. The check's game, player, language and difficulty, and no awards.
    if (index < 0 || index >= m_definition.modules.size())
        throw StateError(kModuleMismatch);
    // The reported round must match the module at this index and carry zero awards; a single
    // practice XP is enough to refuse it.
    const QString &module = m_definition.modules.at(index);
    if (round.gameId() != module || round.playerId() != m_playerId || round.language() != m_language
        || round.difficulty() != m_difficulty || round.practiceXp() != 0 || round.xpEarned() != 0
        || round.revezEarnedUnits() != 0)
        throw StateError(kModuleMismatch);

    // 3. The check's identity written into the round; the reader's own errors end the capture.
    OrderedJsonObject json = round.toJson();
    // Built only from fixed parts, so the same round reported twice gets the same id. Result id
    // "r1" and module "m" give "r1:m".
    json.insert(QStringLiteral("sessionId"), m_resultId + QLatin1Char(':') + module);
    json.insert(QStringLiteral("appVersion"), m_appVersion);
    const QVariant metricsValue = json.value(QStringLiteral("extraMetrics"));
    // Metrics of another type, or none, are replaced by a new object; existing ones are kept and
    // added to.
    OrderedJsonObject metrics = metricsValue.metaType() == QMetaType::fromType<OrderedJsonObject>() ? metricsValue.value<OrderedJsonObject>()
                                                                              : OrderedJsonObject();
    metrics.insert(QStringLiteral("assessmentModule"), qlonglong(1));
    json.insert(QStringLiteral("extraMetrics"), QVariant::fromValue(metrics));
    // From here on the rewritten round is checked and stored, not the reported one.
    const ArcadeGameSession rewritten = ArcadeGameSession::fromJson(readBackThroughText(json));

    // 4. The module's protocol and the check's four hours.
    const QList<ArcadeGameSession> earlier = m_modules.mid(0, std::min(index, m_modules.size()));
    // The earlier rounds are those before this index, not all captured ones. A repeat of module 0
    // after two captures is checked against an empty list, just as it was the first time.
    if (!ArcadeAssessmentResult::moduleFollowsProtocol(rewritten, index, module, m_resultId, m_playerId,
                                                       rewritten.completedAt(), earlier))
        throw StateError(kProtocolMismatch);
    const ArcadeTime firstStart = m_modules.isEmpty() ? rewritten.startedAt() : m_modules.constFirst().startedAt();
    // Measured from the start of the first round to the end of this one, so pauses between modules
    // count. Starting at 10:00, a round completed at exactly 14:00 passes and a later one is
    // refused.
    if ((rewritten.completedAt() - firstStart).count() > ArcadeAssessmentResult::maxSpanMicroseconds)
        throw StateError(kProtocolMismatch);

    // 5. Once, in order.
    if (index < m_modules.size()) {
        // An identical repeat is accepted without a second append or signal, so a page may report
        // again. A different round for a captured module is refused.
        if (jsonText(m_modules.at(index)) == jsonText(rewritten))
            return 0;
        throw StateError(kAlreadyCompleted);
    }
    if (index > m_modules.size())
        throw StateError(kOutOfOrder);
    // The signal redraws the check while the module page is still open; the result waits for that
    // page to close. The 0 returned is the practice XP the page shows.
    m_modules.append(rewritten);
    Q_EMIT changed();
    return 0;
}

QCoro::Task<> ArcadeAssessmentState::save()
{
    if (!m_result || m_saving || m_saved || !samePlayer())
        co_return;
    QPointer<ArcadeAssessmentState> self(this);
    m_saving = true;
    m_error.reset();
    Q_EMIT changed();
    // The callback and the result are copied into the coroutine, so both outlive the state if it
    // is destroyed during the save.
    const auto onSave = m_onSave;
    const ArcadeAssessmentResult result = *m_result;
    bool failed = false;
    try {
        co_await onSave(result);
    } catch (...) {
        failed = true;
    }
    if (!self || !m_open)
        co_return;
    // If the inputs changed during the save, its outcome is not recorded as saved or failed; only
    // the saving flag is released. After a failure m_result stays, so a retry sends the same
    // result.
    if (samePlayer()) {
        if (failed)
            m_error = text(QStringLiteral("Could not save your check. Your completed modules are still here. Try again."),
                           QStringLiteral("Jou toets kon nie gestoor word nie. Jou voltooide modules is nog hier. "
                                          "Probeer weer."));
        else
            m_saved = true;
    }
    m_saving = false;
    Q_EMIT changed();
}
