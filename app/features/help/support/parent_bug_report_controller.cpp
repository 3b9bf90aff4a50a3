/*
 * Keeps one bug report in the keychain and sends it until the support service confirms a case.
 * load() has to succeed before submit() does anything; submit() stores the report with its token
 * and request id, sends it under those ids and empties the entry once a valid case reference has
 * come back. After each wait both coroutines stop if the controller is gone, and up to the
 * confirmation they also check that the session is still the one recorded at construction.
 * Outcomes go into the fields and are published through changed().
 */
#include "features/help/support/parent_bug_report_controller.h"

#include "core/app_exception.h"
#include "platform/secure_storage.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QRegularExpression>

namespace {
const QString kUnreadable = QStringLiteral("Your saved report could not be opened. Please try again.");
const QString kNotConfirmed = QStringLiteral("Report not confirmed yet. Retry safely when connected.");
const QString kNotCleared = QStringLiteral("Your report was received. This device could not clear its saved retry yet.");

// Builds the message from the stored report and not from the form, so a retry sends the same text.
// A missing field becomes an empty string.
QString reportText(const QJsonObject &report)
{
    const auto field = [&report](const char *name) { return report.value(QLatin1String(name)).toString(); };
    return QStringLiteral("Kestrova parent mode — bug report\nArea: ") + field("area")
           + QStringLiteral("\nWhat happened / steps: ") + field("problem") + QStringLiteral("\nExpected: ")
           + field("expected");
}
} // namespace

// The key is ignored: the store holds a single token and gives it for whichever key is asked.
QCoro::Task<std::optional<QString>> ReportTokenStore::read(QString)
{
    // A copy: QCoro moves from a non-const lvalue handed to co_return.
    co_return std::optional<QString>(m_token);
}

QCoro::Task<> ReportTokenStore::write(QString, QString)
{
    throw StateError(QStringLiteral("A report token must not be replaced"));
    // Never reached, but it makes this function a coroutine, so the error is held in the task and
    // thrown where the task is awaited.
    co_return;
}

// The session revision is recorded here, and valid() compares against it for the rest of the
// controller's life. Without a factory, the default one gives the client a ReportTokenStore
// holding the report's own token.
ParentBugReportController::ParentBugReportController(QString accountKey, ClientFactory client, QObject *parent)
    : QObject(parent)
    , m_storageKey(storageKeyFor(accountKey))
    , m_clientFactory(client ? std::move(client) : ClientFactory([](QString token) {
        return std::make_shared<SupportChatApi>(std::make_shared<ReportTokenStore>(std::move(token)));
    }))
    , m_revision(SessionScopeChanges::revision())
{
}

ParentBugReportController::~ParentBugReportController()
{
    dispose();
}

QString ParentBugReportController::currentAccountKey()
{
    QJsonArray key{QJsonValue(QJsonValue::Null), QJsonValue(QJsonValue::Null)};
    if (SessionManager *manager = SessionRuntime::manager()) {
        const AppSession &session = manager->session();
        key = QJsonArray{session.userId, session.activeTenantId ? QJsonValue(*session.activeTenantId)
                                                                : QJsonValue(QJsonValue::Null)};
    }
    return QString::fromUtf8(QJsonDocument(key).toJson(QJsonDocument::Compact));
}

QString ParentBugReportController::storageKeyFor(const QString &accountKey)
{
    // The hash gives each account an entry name of fixed length that does not show its ids.
    // Changing the prefix or the form of the account key would leave reports already saved under
    // the old name unfound.
    return QStringLiteral("parent_bug_report_v1_")
           + QString::fromLatin1(QCryptographicHash::hash(accountKey.toUtf8(), QCryptographicHash::Sha256).toHex());
}

bool ParentBugReportController::isCaseReference(const QString &text)
{
    // The whole text must match: "KV-123456" passes, while "KV-12345" and "Case KV-123456" do not.
    static const QRegularExpression s_case(QRegularExpression::anchoredPattern(QStringLiteral("KV-[0-9]{6,}")));
    return s_case.match(text).hasMatch();
}

bool ParentBugReportController::valid() const
{
    return !m_disposed && SessionScopeChanges::steady() && SessionScopeChanges::revision() == m_revision;
}

void ParentBugReportController::check() const
{
    // Throwing sends load() and submit() into their catch blocks, which lead on to clearing m_busy
    // and announcing the result.
    if (!valid())
        throw SessionChangedError();
}

void ParentBugReportController::announce()
{
    if (!m_disposed)
        Q_EMIT changed();
}

QCoro::Task<> ParentBugReportController::load()
{
    // load() and submit() share m_busy, so neither can start while the other waits and change
    // m_saved under it.
    if (m_busy || m_disposed)
        co_return;
    const QPointer<ParentBugReportController> self(this);
    m_busy = true;
    m_message.reset();
    announce();
    try {
        check();
        // A keychain that cannot be read must not look like "nothing saved": a new report would
        // then replace the unsent one.
        const std::optional<QString> stored = co_await SecureStorage().readStrict(m_storageKey);
        if (!self)
            co_return;
        check();
        // An empty entry is what submit() leaves after a confirmed case, so it counts as nothing
        // saved.
        if (stored && !stored->isEmpty()) {
            const QJsonDocument document = QJsonDocument::fromJson(stored->toUtf8());
            // On a first load this leaves m_loaded false, so submit() refuses to run and cannot
            // overwrite the entry that could not be read.
            if (!document.isObject())
                throw FormatException(QStringLiteral("The saved report is not a JSON object"));
            m_saved = document.object();
        } else {
            m_saved.reset();
        }
        m_loaded = true;
    } catch (...) {
        if (!self)
            co_return;
        m_message = kUnreadable;
    }
    m_busy = false;
    announce();
}

QCoro::Task<> ParentBugReportController::submit(QString area, QString expected, QString problem)
{
    if (m_busy || !m_loaded || m_caseReference || !valid())
        co_return;
    // The limits apply to a new report only; with a saved one the arguments are ignored. The
    // minimum counts trimmed text, so nine letters and five spaces are refused, while the maximum
    // counts the text as typed.
    if (!m_saved
        && (problem.trimmed().size() < kMinProblem || problem.size() > kMaxProblem || expected.size() > kMaxExpected
            || area.size() > kMaxArea))
        co_return;
    const QPointer<ParentBugReportController> self(this);
    m_busy = true;
    m_message.reset();
    announce();
    try {
        // Both ids are made once and stored with the text, so every retry carries the same ones.
        if (!m_saved)
            m_saved = QJsonObject{{QStringLiteral("token"), newSupportRequestId()},
                                  {QStringLiteral("requestId"), newSupportRequestId()},
                                  {QStringLiteral("area"), area},
                                  {QStringLiteral("problem"), problem.trimmed()},
                                  {QStringLiteral("expected"), expected.trimmed()}};
        const QJsonObject report = *m_saved;
        // Stored before the client is opened: if the app stops during sending, the next load()
        // finds the report with its ids.
        co_await SecureStorage().write(m_storageKey,
                                       QString::fromUtf8(QJsonDocument(report).toJson(QJsonDocument::Compact)));
        if (!self)
            co_return;
        check();
        if (!m_client)
            m_client = m_clientFactory(report.value(QStringLiteral("token")).toString());
        // This local reference keeps the client alive through the waits below even if the
        // controller is destroyed meanwhile.
        const std::shared_ptr<SupportChatApi> client = m_client;
        co_await client->open();
        if (!self)
            co_return;
        check();
        const SupportConversation answer =
            co_await client->send(reportText(report), QStringLiteral("report"), report.value(QStringLiteral("requestId")).toString());
        if (!self)
            co_return;
        check();
        // An answer without a well-formed reference is treated like a failed send, so the report
        // stays saved for a retry.
        if (!answer.caseId || !isCaseReference(*answer.caseId))
            throw StateError(QStringLiteral("No confirmed case"));
        // Set before the entry is cleared: if clearing fails, the catch block can tell a received
        // report from an unconfirmed one, and submit() will not send it again.
        m_caseReference = *answer.caseId;
        co_await SecureStorage().write(m_storageKey, QString());
        if (!self)
            co_return;
        m_saved.reset();
    } catch (...) {
        if (!self)
            co_return;
        m_message = m_caseReference ? kNotCleared : kNotConfirmed;
    }
    m_busy = false;
    announce();
}

void ParentBugReportController::dispose()
{
    if (m_disposed)
        return;
    // Set before closing the client, so anything that closing sets off finds the controller
    // disposed and announces nothing.
    m_disposed = true;
    if (m_client)
        m_client->close();
}
