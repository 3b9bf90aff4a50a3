/*
 * Publishes an assessment to the cloud service and turns the answer into a sync result or an
 * exception. The two public publish calls share publishWith(), which reads the token, builds and
 * checks the fields and the report information, posts them and judges the answer. It works on its
 * own copies of the setup and the session. The account revision is taken at the start and compared
 * again after each wait, so work begun under one account is not finished under another. Success
 * needs both a 2xx status and a body that confirms the sync.
 */
#include "features/assessments/evaluation/services/evaluation_remote_api.h"

#include "backend/api/kestrova_authenticated_client.h"
#include "core/app_config.h"
#include "core/logging.h"
#include "backend/session/session_scope_changes.h"
#include "features/assessments/evaluation/models/evaluation_messages.h"
#include "features/assessments/evaluation/models/reading_report_info.h"
#include "platform/http_types.h"
#include "platform/plain_http_client.h"
#include "core/utils/json_read.h"
#include "core/utils/uri_component.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

#include <cmath>

namespace {

// Thrown before anything is sent, so the assessment exists only in local storage at that point.
const QString kFeedbackTooLong = QStringLiteral(
    "Your assessment is saved. Shorten the feedback to leave room for the Basic Skills not-tested explanation, then submit again.");
const QString kObservationsInvalid =
    QStringLiteral("Your assessment is saved. Check the observation fields before submitting again.");
// Compared with QString::size(), which counts UTF-16 units, so a character outside the basic plane
// counts as two. Exactly 10000 still passes.
constexpr qsizetype kFeedbackLimit = 10000;

// The keys the service accepts in "fields", in sending order.
const QStringList &publishFieldKeys()
{
    // Works as an allow list: publishWith() copies only these keys from the preview, so a new
    // preview field is not sent until its key is added here.
    static const QStringList keys{
        QStringLiteral("name"),           QStringLiteral("one_minute_reading"), QStringLiteral("speed_reading"),
        QStringLiteral("form_perception"), QStringLiteral("sequence"),          QStringLiteral("auditory"),
        QStringLiteral("spacial_relations"), QStringLiteral("language"),        QStringLiteral("comprehension"),
        QStringLiteral("eye_hand_ear"),   QStringLiteral("cross_dominance"),    QStringLiteral("wilkins_test"),
        QStringLiteral("eye_muscle_movement"), QStringLiteral("spelling_grade"), QStringLiteral("spelling_term"),
    };
    return keys;
}

// The publish fields that carry text from the observations. publishWith() runs
// evaluationObservationError() on each one that is present.
const QStringList &observationKeys()
{
    static const QStringList keys{
        QStringLiteral("eye_hand_ear"),        QStringLiteral("cross_dominance"), QStringLiteral("wilkins_test"),
        QStringLiteral("eye_muscle_movement"), QStringLiteral("spelling_grade"),  QStringLiteral("spelling_term"),
    };
    return keys;
}

// Halves move away from zero, so 87.5 gives 88 and -2.5 gives -3.
qint64 roundedHalfAway(double value)
{
    return static_cast<qint64>(std::round(value));
}

// A text that is blank after trimming leaves the key out, so the service does not receive an empty
// value.
void putText(QJsonObject &object, const QString &key, const QString &value)
{
    const QString trimmed = value.trimmed();
    if (!trimmed.isEmpty())
        object.insert(key, trimmed);
}

// Writes the number as JSON text, so 120 is sent as "120". A missing value leaves the key out.
void putNumberText(QJsonObject &object, const QString &key, std::optional<qint64> value)
{
    if (value)
        object.insert(key, QString::number(*value));
}

// Accepts R or L in either case and with spaces around it, so " r" gives R. Other texts, and a
// missing value, count as no side.
std::optional<QString> dominanceSide(const std::optional<QString> &value)
{
    const QString side = value.value_or(QString()).trimmed().toUpper();
    if (side == QLatin1String("R") || side == QLatin1String("L"))
        return side;
    return std::nullopt;
}

// Both conditions are needed: no account change may be in progress, and none may have completed
// since the given revision was taken.
bool isCurrent(int revision)
{
    return SessionScopeChanges::steady() && SessionScopeChanges::revision() == revision;
}

[[noreturn]] void failAccountChanged()
{
    throw SessionChangedError();
}

// A blank body, a body that is not JSON, or JSON that is not an object all read as {}.
QJsonObject answerObject(const QByteArray &body)
{
    if (body.trimmed().isEmpty())
        return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {};
    return document.object();
}

// A value of another kind is treated as absent. This suits error answers, where a badly formed
// detail must not hide the failure itself.
std::optional<QString> textField(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (value.isString())
        return value.toString();
    return std::nullopt;
}

// An optional text of a confirmed answer: absent (or null) is fine, any other kind is unreadable.
std::optional<QString> optionalTextField(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        throw FormatException(QStringLiteral("The publish answer could not be read."));
    return value.toString();
}

// An empty text counts as absent, so callers can move on to their next choice. Text made only of
// spaces is returned as it is.
std::optional<QString> nonEmptyText(const QJsonObject &object, const QString &key)
{
    const std::optional<QString> value = textField(object, key);
    if (value && !value->isEmpty())
        return value;
    return std::nullopt;
}

} // namespace

const QString EvaluationRemoteApi::kMissingToken =
    QStringLiteral("Missing app session token. Sign in again before downloading reports.");
const QString EvaluationRemoteApi::kPublishUnconfirmed =
    QStringLiteral("Publishing could not be confirmed. Refresh before retrying.");

// Only the message is required. A missing status code marks a failure found before the request was
// sent, as with the feedback and observation checks in publishWith().
EvaluationSyncException::EvaluationSyncException(QString message, std::optional<QString> code,
                                                 std::optional<int> statusCode,
                                                 std::optional<QString> remoteEvaluationSlug,
                                                 std::optional<QJsonValue> details)
    : AppException(std::move(message)), m_code(std::move(code)), m_statusCode(statusCode),
      m_remoteEvaluationSlug(std::move(remoteEvaluationSlug)), m_details(std::move(details))
{
}

// Appends the details as compact JSON, so the text can be longer than message() alone.
QString EvaluationSyncException::toString() const
{
    if (!m_details)
        return message();
    return message() + QStringLiteral(" details=") + QString::fromUtf8(json::compact(*m_details));
}

// Without a token store a default one is built. The three time limits are kept in the setup, and
// publishing uses only publishLimit.
EvaluationRemoteApi::EvaluationRemoteApi(std::shared_ptr<PlainHttpClient> httpClient,
                                         std::optional<TokenStore> tokenStore,
                                         std::chrono::milliseconds publishLimit,
                                         std::chrono::milliseconds reportReceiveLimit,
                                         std::chrono::milliseconds reportTotalLimit)
    : m_setup{std::make_shared<KestrovaAuthenticatedClient>(std::move(httpClient)),
              tokenStore ? *tokenStore : TokenStore(), publishLimit, reportReceiveLimit, reportTotalLimit}
{
}

EvaluationRemoteApi::~EvaluationRemoteApi() = default;

// Passes on the task of publishWith() directly. With no replacement given, the request goes to the
// ordinary publish address.
QCoro::Task<EvaluationSyncResult> EvaluationRemoteApi::syncEvaluation(EvaluationSession session)
{
    return publishWith(m_setup, std::move(session), std::nullopt);
}

QCoro::Task<EvaluationSyncResult> EvaluationRemoteApi::publishAssessment(EvaluationSession session,
                                                                          std::optional<EvaluationReplacement> replacement)
{
    return publishWith(m_setup, std::move(session), std::move(replacement));
}

QCoro::Task<QString> EvaluationRemoteApi::readNodeToken()
{
    return readNodeTokenWith(m_setup.tokens);
}

// The store is taken by value, so it stays alive in the coroutine while the read is pending.
QCoro::Task<QString> EvaluationRemoteApi::readNodeTokenWith(TokenStore tokens)
{
    const std::optional<QString> stored = co_await tokens.readNodeToken();
    // A missing token and one made only of spaces are handled alike, so an empty Bearer header is
    // never built from this result.
    const QString token = stored.value_or(QString()).trimmed();
    if (token.isEmpty())
        throw EvaluationReportDownloadException(kMissingToken);
    co_return token;
}

// Collects the results under the service's key names. A score that was not taken leaves its key
// out, with the exception of the Basic Skills fields that are set to 0 at the end.
QJsonObject EvaluationRemoteApi::assessmentPreviewFields(const EvaluationSession &session)
{
    QJsonObject fields;
    putText(fields, QStringLiteral("name"), evaluationSubmissionName(session));
    if (session.oneMinuteReadingScore)
        fields.insert(QStringLiteral("one_minute_reading"), *session.oneMinuteReadingScore);
    if (session.gradedReadingSpeed)
        fields.insert(QStringLiteral("speed_reading"), roundedHalfAway(*session.gradedReadingSpeed));
    if (session.formPerceptionTotal)
        fields.insert(QStringLiteral("form_perception"), *session.formPerceptionTotal);
    if (session.sequenceTotal)
        fields.insert(QStringLiteral("sequence"), *session.sequenceTotal);
    if (session.auditoryTotal)
        fields.insert(QStringLiteral("auditory"), *session.auditoryTotal);
    if (session.spacialRelationsTotal)
        fields.insert(QStringLiteral("spacial_relations"), *session.spacialRelationsTotal);
    // A language name that starts with "af" in any case is sent as afrikaans, and every other one
    // as english, so this key is always present.
    const bool afrikaans = AppLanguageX::name(session.language).trimmed().toLower().startsWith(QLatin1String("af"));
    fields.insert(QStringLiteral("language"), afrikaans ? QStringLiteral("afrikaans") : QStringLiteral("english"));
    if (session.comprehensionScore)
        fields.insert(QStringLiteral("comprehension"), roundedHalfAway(*session.comprehensionScore));
    const std::optional<QString> eye = dominanceSide(session.dominantEye);
    const std::optional<QString> hand = dominanceSide(session.dominantHand);
    const std::optional<QString> ear = dominanceSide(session.dominantEar);
    // Sent only when all three sides are known, in the order eye, hand, ear. Right eye, left hand
    // and right ear give R/L/R.
    if (eye && hand && ear)
        fields.insert(QStringLiteral("eye_hand_ear"), *eye + QLatin1Char('/') + *hand + QLatin1Char('/') + *ear);
    // An unanswered question leaves the key out, which keeps it apart from a "No".
    if (session.crossDominance)
        fields.insert(QStringLiteral("cross_dominance"), *session.crossDominance ? QStringLiteral("Yes") : QStringLiteral("No"));
    if (session.wilkinsTest)
        fields.insert(QStringLiteral("wilkins_test"), *session.wilkinsTest ? QStringLiteral("Yes") : QStringLiteral("No"));
    putText(fields, QStringLiteral("eye_muscle_movement"), session.eyeMovementNote);
    putText(fields, QStringLiteral("spelling_grade"), session.spellingGrade);
    putText(fields, QStringLiteral("spelling_term"), session.spellingTerm);
    // Has to follow the other inserts: insert() replaces an existing value, so an unassessed field
    // ends up as 0 whatever was set above.
    for (const QString &field : basicSkillsUnassessedFields(session))
        fields.insert(field, 0);
    return fields;
}

// Builds the report details as texts. Values that cannot be determined are left out, so the object
// may even be empty.
QJsonObject EvaluationRemoteApi::buildInformation(const EvaluationSession &session)
{
    const ReadingReportInfo info(session, std::nullopt, true);
    QJsonObject information;
    // The level used in the reading test wins over the one entered in the report details. The
    // choice depends on presence, so a used level of 0 also wins.
    const std::optional<int> testLevel = session.readingLevelUsed ? session.readingLevelUsed : session.infoTestLevel;
    // Widens int to the qint64 that putNumberText() takes and keeps a missing value missing.
    const auto wide = [](std::optional<int> value) -> std::optional<qint64> {
        return value ? std::optional<qint64>(*value) : std::nullopt;
    };
    putNumberText(information, QStringLiteral("test_level"), wide(testLevel));
    putNumberText(information, QStringLiteral("current_reading_speed"), wide(info.currentReadingSpeed()));
    putNumberText(information, QStringLiteral("progress_reading_speed"), wide(info.progressReadingSpeed()));
    putNumberText(information, QStringLiteral("current_comprehension"), wide(info.currentComprehension()));
    putNumberText(information, QStringLiteral("current_level"), wide(info.currentLevel()));
    putNumberText(information, QStringLiteral("no_classes"), wide(session.infoNoClasses));
    putText(information, QStringLiteral("feedback"), session.infoFeedback);
    const QStringList &manual = ReadingReportInfo::manualKeys();
    for (auto it = session.infoExtras.cbegin(); it != session.infoExtras.cend(); ++it) {
        // Extras under keys other than the manual ones stay in the local session and are not sent.
        if (manual.contains(it.key()))
            putText(information, it.key(), it.value());
    }
    // Written after the extras, so a calculated progress value replaces an extra with the same
    // key. When nothing could be calculated, the extra stays.
    putNumberText(information, QStringLiteral("progress_comprehension"), wide(info.progressComprehension()));
    putNumberText(information, QStringLiteral("progress_level"), wide(info.progressLevel()));
    return information;
}

QCoro::Task<EvaluationSyncResult> EvaluationRemoteApi::publishWith(Setup setup, EvaluationSession session,
                                                                    std::optional<EvaluationReplacement> replacement)
{
    // The reference point for the later checks. It has to be read before the first wait, or an
    // account change during that wait would go unnoticed.
    const int revision = SessionScopeChanges::revision();
    if (!isCurrent(revision))
        failAccountChanged();

    const QString token = co_await readNodeTokenWith(setup.tokens);
    // The account may have changed while the token was being read. Going on could send one
    // account's assessment with the token of another.
    if (!isCurrent(revision))
        failAccountChanged();

    const QJsonObject preview = assessmentPreviewFields(session);
    QJsonObject information = buildInformation(session);

    // A missing feedback key reads as an empty text, so the steps below need no separate case for
    // it.
    const QString feedback = information.value(QStringLiteral("feedback")).toString();
    bool holdsNote = false;
    // The learner's own feedback can surround the note, so each line is tested by itself.
    for (const QString &line : feedback.split(QLatin1Char('\n'))) {
        if (isBasicSkillsNotTestedNote(line))
            holdsNote = true;
    }
    // Also runs when no field is unassessed any more but the feedback still holds a note line, so
    // basicSkillsFeedback() gets to handle a note from an earlier state.
    if (!basicSkillsUnassessedFields(session).isEmpty() || holdsNote) {
        const QString withNotes = basicSkillsFeedback(session, feedback);
        information.insert(QStringLiteral("feedback"), withNotes);
        // Measured after the notes are added, because they use up room too: feedback of 9,950
        // units with 80 more for notes comes to 10,030 and is refused.
        if (withNotes.size() > kFeedbackLimit)
            throw EvaluationSyncException(kFeedbackTooLong);
    }

    // Gathers the problems of all observation fields before throwing, so they can be shown
    // together. Each key maps to an array holding one message.
    QJsonObject problems;
    for (const QString &key : observationKeys()) {
        const QJsonValue value = preview.value(key);
        // Skips keys that are absent, which read as undefined, and values that are not text.
        if (!value.isString())
            continue;
        if (const std::optional<QString> error = evaluationObservationError(value.toString()))
            problems.insert(key, QJsonArray{*error});
    }
    // The problems travel as the details of the exception. Code and status stay empty because no
    // request was made.
    if (!problems.isEmpty())
        throw EvaluationSyncException(kObservationsInvalid, std::nullopt, std::nullopt, std::nullopt, problems);

    // Reduces the preview to the accepted keys. The checks above ran on the preview, whose values
    // are copied unchanged.
    QJsonObject fields;
    for (const QString &key : publishFieldKeys()) {
        if (preview.contains(key))
            fields.insert(key, preview.value(key));
    }

    QJsonObject body{
        {QStringLiteral("sessionId"), session.id},
        {QStringLiteral("path"), session.path == EvaluationPath::basicSkills ? QStringLiteral("basicSkills")
                                                                             : QStringLiteral("scientific")},
        {QStringLiteral("fields"), fields},
        {QStringLiteral("information"), information},
    };
    if (replacement)
        body.insert(QStringLiteral("replacement"), replacement->toJson());

    // The student id is encoded as one path segment, because a slash inside it would otherwise
    // split the address. A replacement goes to its own endpoint.
    const QString url = AppConfig::cloudApiOrigin() + QStringLiteral("/v1/app/students/")
                        + encodePathSegment(session.studentId) + QLatin1Char('/')
                        + (replacement ? QStringLiteral("assessment-replace-existing") : QStringLiteral("assessment-publish"));

    HttpRequestOptions request;
    request.method = "POST";
    request.path = url;
    // The assessment's own id lets the service recognise a repeat of a publish it accepted.
    request.headers = HttpHeaders{{QStringLiteral("Content-Type"), QStringLiteral("application/json")},
                                  {QStringLiteral("Accept"), QStringLiteral("application/json")},
                                  {QStringLiteral("Authorization"), QStringLiteral("Bearer ") + token},
                                  {QStringLiteral("Idempotency-Key"), session.id}};
    request.contentType = QStringLiteral("application/json");
    request.data = QVariant::fromValue(QJsonDocument(body).toJson(QJsonDocument::Compact));
    // Raw bytes let answerObject() do the parsing, so an error page that is not JSON reads as an
    // empty object and the status can still be reported.
    request.responseType = HttpResponseType::bytes;
    // Accepts every status, so that 4xx and 5xx answers reach the code below, which takes the
    // service's message and code from their body.
    request.validateStatus = [](int) { return true; };
    request.receiveTimeout = setup.publishLimit;
    request.sendTimeout = setup.publishLimit;
    // The same limit applies to sending, receiving and the whole exchange, so the phases cannot
    // add up to more than one limit.
    request.totalTimeout = setup.publishLimit;

    qCInfo(lcEvaluation).noquote() << "[evaluation] publishing assessment" << session.id
                                   << (replacement ? "as a replacement" : "as a new evaluation");
    const HttpResponse response = co_await setup.client->send(std::move(request));

    // Checked before the answer is used. The service may have accepted the publish by now, but its
    // result must not be recorded under another account.
    if (!isCurrent(revision))
        failAccountChanged();
    const QJsonObject answer = answerObject(response.body);
    const int status = response.statusCode;
    qCInfo(lcEvaluation).noquote() << "[evaluation] publish of" << session.id << "answered HTTP" << status;

    if (status >= 200 && status <= 299) {
        const std::optional<QString> remoteSlug = nonEmptyText(answer, QStringLiteral("remoteEvaluationSlug"));
        // A 2xx status alone is not enough. An empty body reads as {} and has no slug, so it ends
        // here as unconfirmed, as does any sync status other than fully_synced.
        if (!remoteSlug || textField(answer, QStringLiteral("syncStatus")) != QStringLiteral("fully_synced"))
            throw EvaluationPublishUnconfirmed(kPublishUnconfirmed);
        EvaluationSyncResult result;
        result.remoteEvaluationSlug = *remoteSlug;
        result.syncStatus = QStringLiteral("fully_synced");
        // These three may be missing, but a value of the wrong kind makes optionalTextField()
        // throw, even though the publish itself was confirmed.
        result.zentaroStudentSlug = optionalTextField(answer, QStringLiteral("zentaroStudentSlug"));
        result.firestorePath = optionalTextField(answer, QStringLiteral("firestorePath"));
        result.syncMode = optionalTextField(answer, QStringLiteral("syncMode"));
        co_return result;
    }

    // Prefers the service's "message", then its "error", and falls back to a text with the status.
    // Empty texts are passed over.
    QString message = nonEmptyText(answer, QStringLiteral("message"))
                          .value_or(nonEmptyText(answer, QStringLiteral("error"))
                                        .value_or(QStringLiteral("Publishing returned HTTP %1. Your saved assessment is retained.")
                                                      .arg(status)));
    // Testing for the key keeps an answer without "errors" apart from one that holds null there.
    std::optional<QJsonValue> details;
    if (answer.contains(QStringLiteral("errors")))
        details = answer.value(QStringLiteral("errors"));
    // Carries the service's code and remote slug along when they are texts, so the caller can
    // react to the kind of failure and not only show the message.
    throw EvaluationSyncException(std::move(message), textField(answer, QStringLiteral("code")), status,
                                  textField(answer, QStringLiteral("remoteEvaluationSlug")), std::move(details));
}
