/*
 * Lists learners from the gateway, falls back to the rows stored on the device, and lays each
 * learner's locally saved programme over the row before it becomes a StudentDto. listStudents goes
 * through listStudentsWith, which tries listFromGateway and turns to listFromDevice when that
 * throws; fetchLinkedStudents takes a stricter path that neither stores nor falls back. All three
 * paths meet in overlaidStudents, which reads the saved programmes in bulk and shares one
 * remembered result, s_lastOverlaid, between calls. The gateway path overlays first, then stores,
 * then launches the roster push, and that order matters because each step uses the result of the
 * one before.
 */
#include "features/services/repositories/gateway_student_repository.h"

#include "backend/api/api_exceptions.h"
#include "backend/api/gateway_client.h"
#include "backend/api/learner_list_reads.h"
#include "core/app_exception.h"
#include "core/error_zone.h"
#include "core/logging.h"
#include "backend/session/app_session.h"
#include "backend/session/session_data.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_storage.h"
#include "backend/tenant/active_tenant_store.h"
#include "data/database/local_database.h"
#include "data/database/learner_rows.h"
#include "data/database/sqlite_database.h"
#include "features/records/student_sync/centre_roster_repository.h"
#include "platform/http_types.h"
#include "features/services/repositories/settings_repository.h"
#include "core/utils/json_read.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QVariantMap>

#include <exception>
#include <initializer_list>
#include <utility>
#include <vector>

const QString GatewayStudentRepository::kStudentsPath = QStringLiteral("/app/students");
const QString GatewayStudentRepository::kSourceHeader = QStringLiteral("x-kestrova-students-source");

namespace {

// Compared with a header value that has been trimmed and lowercased, so this constant has to stay
// lowercase.
const QString kExpectedStudentsSource = QStringLiteral("zentaro");
const QString kInvalidLinkedList = QStringLiteral("Invalid linked student list.");
const QString kMissingLinkedIdentity = QStringLiteral("Missing linked student identity.");
// Stands in for the centre of the device read when neither a centre nor a tenant is active.
const QString kNoCentreId = QStringLiteral("-1");

// Ties one key of the saved programme to the learner row column it overwrites.
struct SavedSettingPair
{
    const char *setting;
    const char *column;
    // Null for a pair that fills one column; otherwise overlaid writes the same value here too.
    const char *secondColumn = nullptr;
};

// Lesson sections, narration and tested speeds are left as the server has them.
constexpr SavedSettingPair kSavedSettingPairs[] = {
    {"language", "learning_language", "online_language"},
    {"level", "online_level"},
    {"story", "online_story"},
    {"storyLabel", "online_story_label"},
    {"readingWpm", "online_reading_speed"},
    {"readingMethod", "online_reading_method"},
    {"spellingMs", "online_spelling_speed"},
    {"percepReadingFile", "online_percep_reading"},
    {"percepReadingSpeed", "online_percep_reading_speed"},
    {"percepReadingMethod", "online_percep_reading_method"},
    {"percepSpellingFile", "online_percep_spelling"},
    {"percepSpellingSpeedMs", "online_percep_spelling_speed"},
    {"percepSpellingAdvFile", "online_percep_spelling_adv"},
    {"percepSpellingAdvSpeedMs", "online_percep_spelling_adv_speed"},
    {"ticketGroup", "online_ticket_group"},
    {"ticketSpeedMs", "online_ticket_speed"},
    {"ticketType", "online_ticket_type"},
    {"ticketSelected", "online_ticket_selected"},
    {"onlineColumns", "online_columns"},
    {"onlinePercepColumns", "online_percep_columns"},
};

// Decides whether a saved value may replace the server's. Nulls and blank strings do not count, so
// a saved "  " leaves the column alone, while 0 and false do count and overwrite it.
bool isUsableSavedSetting(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return false;
    // A JSON null wrapped in a variant is still a valid variant, so it has to be looked at on its
    // own.
    if (value.typeId() == QMetaType::QJsonValue) {
        const QJsonValue json = value.toJsonValue();
        if (json.isNull() || json.isUndefined())
            return false;
    }
    return value.typeId() != QMetaType::QString || !value.toString().trimmed().isEmpty();
}

// Saved programmes read per statement: far below SQLite's limit on bound values.
constexpr qsizetype kSettingsPerRead = 400;

// The row with the saved programme's lesson fields laid over it.
QJsonObject overlaid(QJsonObject row, const QVariantMap &saved)
{
    // Only columns named in the table are touched. A key missing from `saved` reads as an invalid
    // variant and is skipped, so an empty map gives the row back unchanged. A saved {"language":
    // "en"} sets both learning_language and online_language to "en".
    for (const SavedSettingPair &pair : kSavedSettingPairs) {
        const QVariant value = saved.value(QLatin1String(pair.setting));
        if (!isUsableSavedSetting(value))
            continue;
        const QJsonValue json = QJsonValue::fromVariant(value);
        row.insert(QLatin1String(pair.column), json);
        if (pair.secondColumn)
            row.insert(QLatin1String(pair.secondColumn), json);
    }
    return row;
}

// The order of the candidates is their priority, and the winner is returned trimmed: {"", "  ", "
// c7 ", "t1"} gives "c7". All blank gives an empty string.
QString firstNonBlank(std::initializer_list<QString> candidates)
{
    for (const QString &candidate : candidates) {
        const QString trimmed = candidate.trimmed();
        if (!trimmed.isEmpty())
            return trimmed;
    }
    return {};
}

// The slug spellings come before the number spellings, so a row with both is matched by its slug.
// The trimmed result is the key looked up in student_settings; an empty one means the row takes no
// overlay.
QString studentRowKey(const QJsonObject &row)
{
    for (const char *key : {"slug", "student_slug", "studentSlug", "studentNumber", "student_number"}) {
        const QString text = textOf(row.value(QLatin1String(key))).trimmed();
        if (!text.isEmpty())
            return text;
    }
    return {};
}

// Looks at the first bootstrap centre only. No session, no bootstrap or an empty centre list gives
// an empty string, which firstNonBlank then passes over.
QString bootstrapCentreId(const std::optional<AppSession> &session)
{
    if (!session || !session->bootstrap || session->bootstrap->centres.isEmpty())
        return {};
    const QJsonObject &centre = session->bootstrap->centres.first();
    for (const char *key : {"centreId", "centre_id", "franchiseSlug", "franchise_slug", "id"}) {
        const QString text = textOf(centre.value(QLatin1String(key))).trimmed();
        if (!text.isEmpty())
            return text;
    }
    return {};
}

// Gives the queries in the order they are tried, narrowest first. With tenant "t1" and centre "c7"
// the first has four keys, the second the three centre keys and the third only tenantId. A missing
// id leaves empty maps in the list, which the caller must skip.
QList<QVariantMap> studentListQueries(const QString &tenantId, const QString &centreId)
{
    QVariantMap byCentre;
    if (!centreId.isEmpty()) {
        for (const char *key : {"centreId", "franchiseId", "franchiseSlug"})
            byCentre.insert(QLatin1String(key), centreId);
    }
    QVariantMap byTenant;
    if (!tenantId.isEmpty())
        byTenant.insert(QStringLiteral("tenantId"), tenantId);
    QVariantMap both = byCentre;
    both.insert(byTenant);
    return {both, byCentre, byTenant};
}

// A body that is one JSON value of any kind; anything else fails as the decoder reports it.
QJsonValue decodeLinkedStudentsBody(const QByteArray &body)
{
    QJsonParseError error;
    // QJsonDocument::fromJson expects an array or object at the top level, so the body is wrapped
    // in brackets. A bare null or 12 then decodes too, and the caller decides which shapes it
    // accepts.
    const QJsonDocument document = QJsonDocument::fromJson('[' + body + ']', &error);
    if (error.error != QJsonParseError::NoError)
        throw FormatException(QStringLiteral("Invalid JSON in the linked student answer: ") + error.errorString());
    // An empty body becomes [] and a body of 1,2 becomes a two-item array. Both parse without an
    // error, so the number of values is checked separately.
    if (document.array().size() != 1)
        throw FormatException(QStringLiteral("Invalid JSON in the linked student answer: no single value"));
    return document.array().first();
}

// Launched without being awaited, so the arguments are taken by value and live in the coroutine
// frame instead of pointing into the caller's.
QCoro::Task<> pushToCentreRoster(QStringList slugs, QString franchiseId)
{
    co_await CentreRosterRepository::instance().syncStoredStudents(std::move(slugs), std::move(franchiseId));
}

} // namespace

// A null client is replaced by a new one, so m_setup.client is set from here on. The tenant store
// is a plain pointer to the shared instance and is not owned.
GatewayStudentRepository::GatewayStudentRepository(std::shared_ptr<GatewayClient> client)
    : m_setup{client ? std::move(client) : std::make_shared<GatewayClient>(), &ActiveTenantStore::instance()}
{
}

QCoro::Task<QList<StudentDto>> GatewayStudentRepository::listStudents(std::optional<QString> tenantIdOverride,
                                                                      std::optional<QString> centreIdOverride)
{
    // The setup goes in by value: the coroutine holds its own shared pointer to the client and
    // needs nothing from this object after the call starts.
    return listStudentsWith(m_setup, std::move(tenantIdOverride), std::move(centreIdOverride));
}

QCoro::Task<QList<StudentDto>> GatewayStudentRepository::fetchLinkedStudents(std::optional<QString> centreId, QString tenantId)
{
    return fetchLinkedWith(m_setup, std::move(centreId), std::move(tenantId));
}

// The single-row counterpart of overlaidStudents, reading through SettingsRepository::loadLocal.
// Only FormatException is absorbed; a failure of the database itself reaches the caller.
QCoro::Task<QJsonObject> GatewayStudentRepository::applySavedSettings(QJsonObject row)
{
    const QString key = studentRowKey(row);
    if (key.isEmpty())
        co_return row;
    std::optional<StudentSettings> saved;
    bool unreadable = false;
    try {
        saved = co_await SettingsRepository::instance().loadLocal(key);
    } catch (const FormatException &error) {
        // One damaged record must not hide the whole list: the server's values stand for it.
        qCWarning(lcSync).noquote() << QStringLiteral("[gateway-student] saved settings unreadable for %1: %2")
                                           .arg(key, error.message());
        unreadable = true;
    }
    if (unreadable || !saved)
        co_return row;
    co_return overlaid(std::move(row), saved->data);
}

namespace {
// The last rows overlaid with the saved programmes, answered again for the same rows while no
// saved programme changed (their change count stays).
struct OverlaidRows
{
    // Matched together with the count, so a result made on another connection is not answered
    // again.
    quint64 connection = 0;
    // Below any count that overlaidStudents accepts: it keeps a result only for a count of 0 or
    // more.
    qint64 count = -1;
    // The rows as they came in, before the overlay; the next call's rows are compared with these
    // by value.
    QList<QJsonObject> rows;
    QList<StudentDto> students;
};
// One slot shared by every caller, so a list of different rows replaces the one before it.
std::optional<OverlaidRows> s_lastOverlaid;
} // namespace

// Collects the keys, tries the remembered result, reads the settings in chunks and then builds the
// students in row order. A row without a key gets no overlay but still becomes a student, so no
// row is dropped.
QCoro::Task<QList<StudentDto>> GatewayStudentRepository::overlaidStudents(QList<QJsonObject> rows)
{
    // Every learner's saved programme in one read of the database.
    QStringList keys;
    for (const QJsonObject &row : std::as_const(rows)) {
        const QString key = studentRowKey(row);
        if (!key.isEmpty())
            keys.append(key);
    }
    // Two rows of one learner need a single lookup; both still get the overlay, because the last
    // loop walks the rows and not the keys.
    keys.removeDuplicates();
    QHash<QString, QVariantMap> saved;
    std::optional<OverlaidRows> made;
    // Without any key the database is not opened and the result is not remembered.
    if (!keys.isEmpty()) {
        SqliteDatabase db = co_await LocalDatabase::instance().database();
        // Read before the settings: a change between the two only makes the next list read them again.
        const qint64 count = co_await LearnerRows::settingsChangeCountIn(db);
        // Connection, count and rows must all match. A negative count rules out reuse here and
        // remembering below.
        if (count >= 0 && s_lastOverlaid && s_lastOverlaid->connection == db.connectionId() && s_lastOverlaid->count == count
            && s_lastOverlaid->rows == rows) {
            // A copy: QCoro moves from a non-const lvalue handed to co_return.
            const QList<StudentDto> same = s_lastOverlaid->students;
            co_return same;
        }
        // Pairs the rows with the count taken before the settings are read; the students are
        // filled in at the end.
        if (count >= 0)
            made = OverlaidRows{db.connectionId(), count, rows, {}};
        // mid() stops at the end of the list, so 950 keys are read as 400, 400 and 150.
        for (qsizetype start = 0; start < keys.size(); start += kSettingsPerRead) {
            const QStringList chunk = keys.mid(start, kSettingsPerRead);
            QVariantList args;
            for (const QString &key : chunk)
                args.append(key);
            // Only the placeholders go into the SQL text, one for each key in the chunk; the slugs
            // themselves are bound as values.
            const QList<QVariantMap> found = co_await db.rawQuery(
                QStringLiteral("SELECT student_slug, json FROM student_settings WHERE student_slug IN (%1)")
                    .arg(sqlPlaceholders(chunk.size())),
                args);
            for (const QVariantMap &entry : found) {
                const QString key = textOf(entry.value(QStringLiteral("student_slug")));
                const QVariant json = entry.value(QStringLiteral("json"));
                QJsonParseError error;
                // A SQL null is read as an empty object, since parsing empty text would report it
                // as damaged.
                const QJsonDocument document =
                    QJsonDocument::fromJson(json.isNull() ? QByteArrayLiteral("{}") : json.toString().toUtf8(), &error);
                if (error.error != QJsonParseError::NoError) {
                    // One damaged record must not hide the whole list: the server's values stand for it.
                    qCWarning(lcSync).noquote() << QStringLiteral("[gateway-student] saved settings unreadable for %1: %2")
                                                       .arg(key, error.errorString());
                    continue;
                }
                // Valid JSON that is not an object, such as an array, adds nothing, and the first
                // record found for a key wins. Normalizing here gives the overlay the current key
                // names even when the record was saved under older ones.
                if (document.isObject() && !saved.contains(key))
                    saved.insert(key, SettingsRepository::normalizeSettingsData(document.object().toVariantMap()));
            }
        }
    }
    QList<StudentDto> students;
    students.reserve(rows.size());
    for (const QJsonObject &row : std::as_const(rows)) {
        const QString key = studentRowKey(row);
        // A learner without a usable record gets an empty map from value(), which leaves the row
        // as the caller gave it.
        students.append(StudentDto::fromJson(key.isEmpty() ? row : overlaid(row, saved.value(key))));
    }
    // Replaced only after every read and conversion has succeeded; an exception earlier leaves the
    // former result in place.
    if (made) {
        made->students = students;
        s_lastOverlaid = std::move(made);
    }
    co_return students;
}

// Whatever listFromGateway throws leads to the device list, including a failure to store the
// fetched learners. An empty gateway answer is no failure and is returned as it is.
QCoro::Task<QList<StudentDto>> GatewayStudentRepository::listStudentsWith(Setup setup, std::optional<QString> tenantIdOverride,
                                                                          std::optional<QString> centreIdOverride)
{
    try {
        co_return co_await listFromGateway(setup, std::move(tenantIdOverride), std::move(centreIdOverride));
    } catch (...) {
        qCInfo(lcSync).noquote() << QStringLiteral("[gateway-student] listing from the device: ")
                                        + describeError(std::current_exception());
    }
    // Awaited after the handler, because C++ does not allow co_await inside a catch block.
    co_return co_await listFromDevice(setup);
}

QCoro::Task<QList<StudentDto>> GatewayStudentRepository::listFromGateway(Setup setup, std::optional<QString> tenantIdOverride,
                                                                         std::optional<QString> centreIdOverride)
{
    std::optional<ActiveTenantContext> refreshed;
    try {
        // A failed refresh does not end the listing; the context already held by the store is used
        // in its place.
        refreshed = co_await setup.tenants->recentOrRefresh(setup.client);
    } catch (...) {
        qCInfo(lcSync).noquote() << QStringLiteral("[gateway-student] profile refresh failed: ")
                                        + describeError(std::current_exception());
    }
    // Has to finish before current() is read below. After a successful refresh it is not needed.
    if (!refreshed)
        co_await setup.tenants->ensureHydrated();
    // A copy, so the ids stay the same across the awaits that follow even if the store changes
    // meanwhile.
    const ActiveTenantContext context = refreshed ? *refreshed : setup.tenants->current();

    std::optional<AppSession> session;
    if (SessionManager *manager = SessionRuntime::manager())
        session = manager->session();
    const SessionData saved = co_await SessionStorage().read();

    // The caller's override comes first, then the active tenant, the session's active tenant and
    // the session's first tenant. value(0) gives an empty string for an empty list, where an index
    // would be out of range.
    const QString tenantId = firstNonBlank({tenantIdOverride.value_or(QString()), context.activeTenantId.value_or(QString()),
                                            session ? session->activeTenantId.value_or(QString()) : QString(),
                                            session ? session->tenantIds.value(0) : QString()});
    // The same priority scheme, with the centre slug from the stored session data as the last
    // choice.
    const QString centreId = firstNonBlank({centreIdOverride.value_or(QString()), context.activeCentreId.value_or(QString()),
                                            bootstrapCentreId(session), saved.centreSlug});

    QList<QJsonObject> rows;
    bool first = true;
    for (const QVariantMap &query : studentListQueries(tenantId, centreId)) {
        // With neither a tenant nor a centre every query is empty, so no request is made and the
        // rows stay empty.
        if (query.isEmpty())
            continue;
        // std::exchange returns the old flag and clears it, so only the first query that is not
        // empty goes through LearnerListReads. Later, wider queries ask the client directly.
        if (std::exchange(first, false)) {
            // The sign-in that opened this dashboard has just read the same list: one read serves both.
            rows = co_await LearnerListReads::read(centreId, LearnerListReads::Reader::Dashboard,
                                                   [client = setup.client, query]() -> QCoro::Task<QList<QJsonObject>> {
                                                       return client->getJsonList(kStudentsPath, query);
                                                   });
        } else {
            rows = co_await setup.client->getJsonList(kStudentsPath, query);
        }
        // The first answer with rows ends the search. A request that throws also ends it, since
        // nothing here catches it, and the caller turns to the device list.
        if (!rows.isEmpty())
            break;
    }

    const QList<StudentDto> students = co_await overlaidStudents(rows);

    // Learners are stored under the centre, else the tenant, else the first tenant of the context.
    QString storageCentre = centreId.isEmpty() ? tenantId : centreId;
    if (storageCentre.isEmpty())
        storageCentre = context.tenantIds.value(0);
    QList<QJsonObject> payloads;
    payloads.reserve(students.size());
    // Taken from the students made after the overlay, not from the fetched rows.
    for (const StudentDto &student : students)
        payloads.append(student.raw);
    // Awaited before the answer is given, because the stored result says which learners the roster
    // push has to cover.
    const LearnerRows::StoredLearnerRows stored = co_await LearnerRows::storeStudentList(payloads, storageCentre);
    // Only the rows this list changed have anything new for the cloud roster.
    if (!stored.changed.isEmpty())
        ErrorZone::launch(pushToCentreRoster(stored.changed, storageCentre));
    co_return students;
}

QCoro::Task<QList<StudentDto>> GatewayStudentRepository::listFromDevice(Setup setup)
{
    // This reference is used only before the first co_await; after a suspension the store may hold
    // another context.
    const ActiveTenantContext &context = setup.tenants->current();
    QString franchiseId = firstNonBlank({context.activeCentreId.value_or(QString()), context.activeTenantId.value_or(QString())});
    if (franchiseId.isEmpty())
        franchiseId = kNoCentreId;
    const QList<QVariantMap> stored = co_await LearnerRows::getStudentsForFranchise(franchiseId);
    QList<QJsonObject> rows;
    rows.reserve(stored.size());
    for (const QVariantMap &row : stored)
        rows.append(QJsonObject::fromVariantMap(row));
    // The stored rows are overlaid as well, so a programme saved after they were written still
    // shows.
    co_return co_await overlaidStudents(rows);
}

// Uses the plain get() because the status, headers and body are each checked here. One bad item
// rejects the whole answer, so a caller cannot mistake a shortened list for the full one.
QCoro::Task<QList<StudentDto>> GatewayStudentRepository::fetchLinkedWith(Setup setup, std::optional<QString> centreId,
                                                                         QString tenantId)
{
    QVariantMap query{{QStringLiteral("tenantId"), tenantId}};
    if (centreId && !centreId->isEmpty())
        query.insert(QStringLiteral("centreId"), *centreId);
    const HttpResponse response = co_await setup.client->get(kStudentsPath, query);
    if (response.statusCode != 200)
        throw GatewayHttpException(response.statusCode, QStringLiteral("GET"), kStudentsPath, response.text());
    // An answer that carries the header must name the expected source; case and surrounding spaces
    // do not matter.
    if (response.headers.contains(kSourceHeader)
        && response.headers.value(kSourceHeader).trimmed().toLower() != kExpectedStudentsSource)
        throw StateError(QStringLiteral("Current student relationships could not be confirmed."));

    const QJsonValue body = decodeLinkedStudentsBody(response.body);
    // Both a bare array and an object holding the array under one of the listed names are
    // accepted. Any other shape, such as null or an object without them, fails the array check.
    QJsonValue list = body;
    if (body.isObject())
        list = json::firstPresent(body.toObject(), {"items", "students", "data"});
    if (!list.isArray())
        throw FormatException(kInvalidLinkedList);
    QList<QJsonObject> rows;
    for (const QJsonValue &item : list.toArray()) {
        if (!item.isObject())
            throw FormatException(kInvalidLinkedList);
        rows.append(item.toObject());
    }

    const QList<StudentDto> students = co_await overlaidStudents(rows);
    // Checked after the conversion because the slug belongs to the StudentDto, not to the raw
    // item. An empty list passes.
    for (const StudentDto &student : students) {
        if (student.slug.trimmed().isEmpty())
            throw FormatException(kMissingLinkedIdentity);
    }
    co_return students;
}
