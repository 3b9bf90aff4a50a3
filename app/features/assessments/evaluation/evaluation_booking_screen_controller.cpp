/*
 * Keeps the answers of a request form and writes them to the local database as one row.
 * Construction turns the optional player into a summary line and into the first text of the notes.
 * The two pickers each change one half of a single preferred moment. save() refuses an incomplete
 * form with a message, then hands copies of the values to the coroutine runSave(), which reports
 * by signal. Two flags guard against double writes: one covers the running insert, the other stays
 * set after a success.
 */
#include "features/assessments/evaluation/evaluation_booking_screen_controller.h"

#include "core/app_exception.h"
#include "core/clock.h"
#include "core/error_zone.h"
#include "core/logging.h"
#include "data/database/catchup_rows.h"

#include <QPointer>

const QString EvaluationBookingScreenController::kMissingParent = QStringLiteral("Missing parent record");
const QString EvaluationBookingScreenController::kMissingMoment = QStringLiteral("Pick a date and time");

EvaluationBookingScreenController::EvaluationBookingScreenController(std::optional<int> parentId, QString franchiseId,
                                                                     std::optional<QString> playerSlug,
                                                                     std::optional<QString> playerName, QObject *parent)
    : QObject(parent), m_parentId(parentId), m_franchiseId(std::move(franchiseId)), m_playerSlug(std::move(playerSlug)),
      m_playerName(std::move(playerName))
{
    // Both builders read the members initialised above. With neither slug nor name the notes stay
    // empty.
    m_playerSummary = buildPlayerSummary();
    if (const std::optional<QString> line = buildPlayerNoteLine())
        m_notes = *line;
}

std::optional<QString> EvaluationBookingScreenController::buildPlayerSummary() const
{
    // Without a slug the name passes through as it is, even when absent; with a slug there is
    // always a line.
    if (!m_playerSlug)
        return m_playerName;
    return m_playerName.value_or(QStringLiteral("Selected reader"));
}

std::optional<QString> EvaluationBookingScreenController::buildPlayerNoteLine() const
{
    if (!m_playerSlug) {
        if (m_playerName)
            return QStringLiteral("Player: ") + *m_playerName;
        return std::nullopt;
    }
    // Slug "sam-1" without a name gives "Player: Reader (slug: sam-1)". Both values go into one
    // arg() call, so a "%2" inside a name is not replaced.
    return QStringLiteral("Player: %1 (slug: %2)").arg(m_playerName.value_or(QStringLiteral("Reader")), *m_playerSlug);
}

QDate EvaluationBookingScreenController::firstPickableDate()
{
    return Clock::now().date();
}

QDate EvaluationBookingScreenController::lastPickableDate()
{
    // 7776000 seconds are 90 days of 86400 seconds.
    return Clock::now().addSecs(kLatestAheadSeconds).date();
}

void EvaluationBookingScreenController::applyPickedDate(QDate date)
{
    // Seconds are dropped: a clock at 14:37:52 becomes 14:37:00.
    const QTime clock = m_preferredAt ? m_preferredAt->time() : Clock::now().time();
    setPreferredAt(QDateTime(date, QTime(clock.hour(), clock.minute())));
}

void EvaluationBookingScreenController::applyPickedTime(QTime time)
{
    const QDate day = m_preferredAt ? m_preferredAt->date() : Clock::now().date();
    setPreferredAt(QDateTime(day, QTime(time.hour(), time.minute())));
}

void EvaluationBookingScreenController::setPreferredAt(const QDateTime &moment)
{
    m_preferredAt = moment;
    emit preferredAtChanged();
}

void EvaluationBookingScreenController::setSaving(bool saving)
{
    if (m_saving == saving)
        return;
    m_saving = saving;
    emit savingChanged(saving);
}

void EvaluationBookingScreenController::save()
{
    // One request per form: once written, the form is closing.
    if (m_saving || m_saved)
        return;
    if (!m_parentId) {
        emit message(kMissingParent);
        return;
    }
    if (!m_preferredAt) {
        emit message(kMissingMoment);
        return;
    }
    // Set before the launch, so a second save() is turned away while the insert is pending.
    setSaving(true);
    const QString trimmed = m_notes.trimmed();
    // A missing centre is stored as the empty text; a null text would be stored as NULL.
    const QString franchiseId = m_franchiseId.isNull() ? QStringLiteral("") : m_franchiseId;
    // Notes of spaces alone go in as a null text. The seconds are literal zeros: 14:05 ends in
    // T14:05:00.000.
    ErrorZone::launch(runSave(this, franchiseId, trimmed.isEmpty() ? QString() : trimmed, *m_parentId,
                              m_preferredAt->toString(QStringLiteral("yyyy-MM-ddTHH:mm:00.000"))));
}

// Parameters are values because the coroutine outlives the call in save(), and the guarded pointer
// shows whether the controller still exists after the wait.
QCoro::Task<> EvaluationBookingScreenController::runSave(QPointer<EvaluationBookingScreenController> self,
                                                         QString franchiseId, QString notes, qint64 parentId,
                                                         QString preferred)
{
    try {
        co_await CatchupRows::insertEvaluationRequest(franchiseId, notes, parentId, preferred);
        if (!self)
            co_return;
        qCInfo(lcEvaluation).noquote() << "[evaluation] assessment request saved on this device";
        // Set before the signal, so a slot that calls save() again is ignored.
        self->m_saved = true;
        emit self->saved();
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        QString text;
        try {
            std::rethrow_exception(error);
        } catch (const AppException &e) {
            text = e.message();
        } catch (...) {
            text = describeError(error);
        }
        qCWarning(lcEvaluation).noquote() << "[evaluation] assessment request not saved:" << text;
        if (self)
            emit self->message(QStringLiteral("Failed to save: ") + text);
    }
    // Checked again, since a slot of the signals above may have deleted the controller.
    if (self)
        self->setSaving(false);
}

#include "moc_evaluation_booking_screen_controller.cpp"
