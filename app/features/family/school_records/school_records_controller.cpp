/*
 * Keeps one records path in step with the service, for a parent or for staff. save() and archive()
 * build a command for stage(), which writes it to the draft store and passes on to retry(); that
 * sends it, uploads a report file when asked, clears the draft and loads the first page again.
 * m_busy keeps these operations apart, and m_pending mirrors the stored command. Across the waits
 * a QPointer tells whether the controller still exists, and check() confirms the account before
 * results are taken over. Failures end in failure(), which turns them into an error code.
 */
#include "features/family/school_records/school_records_controller.h"

#include "core/app_exception.h"
#include "core/logging.h"
#include "features/family/client/family_records.h"
#include "backend/session/session_scope_changes.h"
#include "backend/session/sync_scope.h"
#include "core/utils/uri_component.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QPointer>
#include <QUuid>

namespace {

// The request id is drawn here, once per command. The whole object is stored, so a later send from
// retry() carries the same id, and the upload path is built from it.
QJsonObject command(const QString &kind, const QString &key, const QJsonValue &value)
{
    return QJsonObject{{QStringLiteral("version"), SchoolRecord::kVersion},
                       {QStringLiteral("kind"), kind},
                       {QStringLiteral("requestId"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
                       {key, value}};
}

// A missing or non-text value reads as an empty string, so the comparisons on it simply fail.
QString text(const QJsonObject &object, const char *key)
{
    return object.value(QLatin1String(key)).toString();
}
} // namespace

// With no `drafts` given, the controller creates and owns a store; a store passed in stays the
// caller's and must outlive the controller. m_drafts points at whichever is in use, which relies
// on m_ownDrafts being declared before it.
SchoolRecordsController::SchoolRecordsController(FamilyRepository api, bool parent, QString path, SchoolDraftStore *drafts,
                                                 QObject *parentObject)
    : QObject(parentObject),
      m_api(std::move(api)),
      m_parent(parent),
      m_path(std::move(path)),
      m_ownDrafts(drafts ? nullptr : std::make_unique<SchoolDraftStore>()),
      m_drafts(drafts ? drafts : m_ownDrafts.get()),
      m_revision(SessionScopeChanges::revision())
{
    // The connection is kept so that dispose() can cut it while the object itself lives on.
    m_listener = connect(&SessionScopeChanges::instance(), &SessionScopeChanges::revisionChanged, this,
                         [this] { invalidate(); });
}

SchoolRecordsController::~SchoolRecordsController()
{
    dispose();
}

bool SchoolRecordsController::current() const
{
    // m_revision is set in the constructor only, so a controller does not follow the session to a
    // newer revision; a new controller is needed.
    return !m_disposed && SessionScopeChanges::steady() && SessionScopeChanges::revision() == m_revision;
}

bool SchoolRecordsController::canDraft() const
{
    // A pending command blocks a new one because the account and path share one draft slot, and a
    // second write would take the place of the first.
    if (!current() || !m_parent || m_blocked || m_busy || m_pending)
        return false;
    // Before the first load the right to manage is not known yet, so drafting is allowed; after it
    // m_canManage decides.
    return !m_loaded || m_canManage;
}

void SchoolRecordsController::notify()
{
    if (!m_disposed)
        Q_EMIT changed();
}

QCoro::Task<> SchoolRecordsController::check()
{
    const QPointer<SchoolRecordsController> self(this);
    const std::optional<QString> scope = co_await resolveCurrentSyncScope();
    // `self` is tested first, so current() is not called on a controller destroyed during the
    // wait. The first scope seen is kept, and later checks must find the same one.
    if (!self || !current() || !scope || (m_scope && *m_scope != *scope))
        throw SessionChangedError();
    if (!m_scope)
        m_scope = scope;
    // The key needs the scope, so code that dereferences m_draftKey must have passed a check()
    // before.
    if (!m_draftKey)
        m_draftKey = schoolDraftKey(*m_scope, m_path);
}

QCoro::Task<> SchoolRecordsController::load(bool more)
{
    if (!current() || m_busy)
        co_return;
    const QPointer<SchoolRecordsController> self(this);
    // Set before the first wait, so that a second call made meanwhile returns at the guard above.
    m_busy = true;
    m_error.reset();
    bool sendAfterSignIn = false;
    notify();
    try {
        co_await check();
        if (m_parent) {
            // Read into a local and adopted only after the next check. An empty slot also clears
            // an outdated m_pending.
            const std::optional<QJsonObject> stored = m_drafts->read(*m_draftKey);
            co_await check();
            m_pending = stored;
        }
        // Loading more needs a cursor from an earlier page: without one the request carries none,
        // yet its records are appended.
        const QJsonObject reply = co_await m_api.request(m_path, more ? m_nextCursor : std::nullopt);
        if (!self)
            co_return;
        co_await check();
        // Parsed before the list is cleared, so an invalid page leaves the loaded records as they
        // were.
        SchoolRecordsPage page = SchoolRecordsPage::fromJson(reply);
        if (!more)
            m_records.clear();
        m_records.append(page.records);
        m_nextCursor = page.nextCursor;
        m_canManage = page.canManage;
        m_loaded = true;
        m_blocked = false;
        qCInfo(lcFamily).noquote() << "school records: load" << m_path << page.records.size() << "records";
        if (m_parent && m_pending && m_drafts->sendsAfterSignIn(*m_draftKey)) {
            // Once only: a second refusal leaves it to "Retry saving".
            m_drafts->setSendsAfterSignIn(*m_draftKey, false);
            co_await check();
            sendAfterSignIn = true;
        }
    } catch (...) {
        if (self)
            failure(std::current_exception());
    }
    if (!self)
        co_return;
    // Must come before retry() below, which refuses to run while m_busy is set.
    m_busy = false;
    notify();
    if (sendAfterSignIn) {
        qCInfo(lcFamily).noquote() << "school records: command" << text(*m_pending, "requestId") << "sent after sign-in";
        co_await retry();
    }
}

QCoro::Task<bool> SchoolRecordsController::save(QJsonObject record, std::optional<SchoolFile> file)
{
    if (!canDraft())
        co_return false;
    co_return co_await stage(command(QStringLiteral("save"), QStringLiteral("record"), record), std::move(file));
}

QCoro::Task<bool> SchoolRecordsController::archive(QString recordId)
{
    // Stricter than save(): canDraft() lets a controller through that has not loaded yet, while
    // archiving waits for a load that grants m_canManage.
    if (!canDraft() || !m_canManage)
        co_return false;
    co_return co_await stage(command(QStringLiteral("archive"), QStringLiteral("recordId"), recordId), std::nullopt);
}

QCoro::Task<bool> SchoolRecordsController::stage(QJsonObject command, std::optional<SchoolFile> file)
{
    const QPointer<SchoolRecordsController> self(this);
    m_busy = true;
    m_error.reset();
    notify();
    bool staged = false;
    try {
        co_await check();
        // An unfit file throws here, before anything is written, and the error becomes "invalid".
        if (file)
            file->validate();
        // If the account changes right after this write, the command stays in the slot of the
        // account that staged it, where its next load() finds it.
        m_drafts->write(*m_draftKey, command, file);
        co_await check();
        staged = true;
    } catch (...) {
        if (self)
            failure(std::current_exception());
    }
    if (!self)
        co_return false;
    // Released without a notify() on the good path, since retry() sets it again at once and
    // reports the change itself.
    m_busy = false;
    if (!staged) {
        notify();
        co_return false;
    }
    m_pending = command;
    qCInfo(lcFamily).noquote() << "school records: command" << text(command, "kind") << text(command, "requestId") << "staged";
    co_return co_await retry();
}

QCoro::Task<bool> SchoolRecordsController::retry()
{
    if (!current() || m_busy || m_blocked || !m_pending || !m_parent)
        co_return false;
    const QPointer<SchoolRecordsController> self(this);
    m_busy = true;
    m_error.reset();
    notify();
    m_signInEnded = false;
    // A copy, because invalidate() may reset m_pending while the request is under way.
    const QJsonObject body = *m_pending;
    const QString requestId = text(body, "requestId");
    const bool archive = text(body, "kind") == QLatin1String("archive");
    bool confirmed = false;
    try {
        co_await check();
        const QJsonValue attachmentValue = body.value(QStringLiteral("record")).toObject().value(QStringLiteral("attachment"));
        const bool hasAttachment = body.value(QStringLiteral("record")).isObject() && attachmentValue.isObject();
        const QJsonObject attachment = attachmentValue.toObject();
        QByteArray bytes;
        if (hasAttachment) {
            bytes = m_drafts->bytes(*m_draftKey);
            co_await check();
            // The file bytes are stored beside the command, so they are measured against its
            // descriptor before sending. A descriptor of 2048 bytes with 2047 in the store throws,
            // and nothing is sent.
            const QString digest = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
            if (!attachment.value(QStringLiteral("bytes")).isDouble()
                || attachment.value(QStringLiteral("bytes")).toDouble() != double(bytes.size())
                || attachment.value(QStringLiteral("sha256")) != QJsonValue(digest))
                throw FormatException(QStringLiteral("The staged report file does not match its descriptor."));
        }
        const QJsonObject reply = co_await m_api.request(m_path, std::nullopt, body);
        if (!self)
            co_return false;
        co_await check();
        // The file goes up only when the service asks for it. If a repeated command is answered
        // with "saved", the upload is skipped.
        if (hasAttachment && reply.value(QStringLiteral("status")) == QLatin1String("pending-file")) {
            const QByteArray answer = co_await m_api.schoolFile(
                m_path + QLatin1Char('/') + encodePathSegment(requestId) + QStringLiteral("/file"), bytes,
                text(attachment, "contentType"));
            if (!self)
                co_return false;
            co_await check();
            // An answer that is not JSON gives an empty object, which fails the id test and
            // throws.
            const QJsonObject uploaded = QJsonDocument::fromJson(answer).object();
            if (uploaded.value(QStringLiteral("id")) != QJsonValue(requestId)
                || uploaded.value(QStringLiteral("status")) != QLatin1String("saved"))
                throw FormatException(QStringLiteral("Unexpected school file answer."));
        }
        const QString status = text(reply, "status");
        // An archive is answered with the id of the archived record, a save with its own request
        // id. `reply` is still the first answer here, so "pending-file" is accepted after the
        // upload too.
        if (reply.value(QStringLiteral("id")) != body.value(archive ? QStringLiteral("recordId") : QStringLiteral("requestId"))
            || (status != QLatin1String("saved") && status != QLatin1String("archived") && status != QLatin1String("pending-file")))
            throw FormatException(QStringLiteral("Unexpected school records answer."));
        // Cleared only once the answers have been verified; an earlier failure leaves the command
        // in the store for another try.
        m_drafts->clear(*m_draftKey);
        co_await check();
        m_pending.reset();
        confirmed = true;
        qCInfo(lcFamily).noquote() << "school records: command" << text(body, "kind") << requestId << "confirmed";
    } catch (...) {
        if (self && m_draftKey && refusedSignIn(std::current_exception())) {
            // The command is staged under this account's key whatever the session does next.
            m_signInEnded = true;
            try {
                // Should the mark not be stored, only the automatic send is lost; the command
                // itself remains.
                m_drafts->setSendsAfterSignIn(*m_draftKey, true);
            } catch (const StateError &) {
            }
        }
        if (self) {
            failure(std::current_exception());
            qCInfo(lcFamily).noquote() << "school records: command" << text(body, "kind") << requestId
                                       << QStringLiteral("kept (%1)").arg(m_error.value_or(QStringLiteral("account")));
        }
    }
    if (!self)
        co_return false;
    m_busy = false;
    notify();
    // load() returns at once while m_busy is set, so it has to follow the reset above.
    if (confirmed)
        co_await load();
    co_return confirmed;
}

QCoro::Task<> SchoolRecordsController::discardDraft()
{
    if (!current() || m_busy || !m_pending || m_blocked)
        co_return;
    const QPointer<SchoolRecordsController> self(this);
    m_busy = true;
    notify();
    try {
        co_await check();
        // The store goes first: if clearing throws, m_pending still shows the command that is
        // kept.
        m_drafts->clear(*m_draftKey);
        co_await check();
        m_pending.reset();
    } catch (...) {
        if (self)
            failure(std::current_exception());
    }
    if (!self)
        co_return;
    m_busy = false;
    notify();
}

QString SchoolRecordsController::errorCode(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const SessionChangedError &) {
        return QStringLiteral("access");
    } catch (const FamilyRequestException &refused) {
        // A status without a case here, such as 500, leaves the handler and ends as "connection"
        // unless routeUnavailable() holds. An absent status equals none of the numbers.
        const std::optional<int> status = refused.status();
        if (status == 401 || status == 403 || status == 410)
            return QStringLiteral("access");
        if (refused.routeUnavailable())
            return QStringLiteral("service");
        if (status == 409)
            return QStringLiteral("conflict");
    } catch (const FormatException &) {
        return QStringLiteral("invalid");
    } catch (const TypeError &) {
        return QStringLiteral("invalid");
    } catch (...) {
    }
    return QStringLiteral("connection");
}

bool SchoolRecordsController::refusedSignIn(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const FamilyRequestException &refused) {
        // Narrower than the "access" code: 403 and 410 block the controller too but do not arrange
        // an automatic send.
        return refused.status() == 401;
    } catch (...) {
    }
    return false;
}

void SchoolRecordsController::failure(std::exception_ptr error)
{
    // Once the session has moved on, a late failure must not overwrite the "account" code set by
    // invalidate().
    if (!current())
        return;
    const QString code = errorCode(error);
    if (code == QLatin1String("access")) {
        // Forgotten in memory only: the staged command stays on the device for this account.
        m_records.clear();
        m_pending.reset();
        // load() does not test m_blocked, and a successful load lifts it again.
        m_blocked = true;
    }
    m_error = code;
}

void SchoolRecordsController::invalidate()
{
    // Drops what belongs to the former account. m_busy is left alone, as a running operation
    // resets it when it ends.
    m_records.clear();
    m_pending.reset();
    m_blocked = true;
    m_canManage = false;
    m_error = QStringLiteral("account");
    notify();
}

void SchoolRecordsController::dispose()
{
    // Calling this twice is harmless: disconnecting a connection already cut just returns false.
    m_disposed = true;
    disconnect(m_listener);
}
