/*
 * Answers the help chat's requests from memory, with one conversation for each bearer token. Both
 * constructors register one handler on a FakeBackend, and route() checks the bearer before it
 * picks a method by path and verb. A session has to be opened before messages or speech work,
 * since those answer 404 for a bearer without a conversation. Session and message answers are
 * built by toJson(), which joins the conversation with the service-wide settings. The override
 * methods swap the handler of a single route, and some of them still call route() so that its
 * effects take place.
 */
#include "local/fake_support_service.h"

#include <QJsonArray>

#include <memory>

namespace {
// Returns what follows the seven characters of "Bearer ", so "Bearer abc" gives "abc". A missing
// header, another scheme or a bare "Bearer " gives an empty text, which route() answers with 401.
QString bearerOf(const FakeRequest &request)
{
    const QByteArray authorization = request.header("Authorization");
    if (!authorization.startsWith("Bearer ") || authorization.size() <= 7)
        return {};
    return QString::fromLatin1(authorization.mid(7));
}

QJsonValue orNull(const std::optional<QString> &text)
{
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}
} // namespace

// m_backend is set from m_own.get(), which relies on m_own being declared before it in the class,
// as members are initialized in that order.
FakeSupportService::FakeSupportService(QObject *parent)
    : QObject(parent), m_own(std::make_unique<FakeBackend>(FakeBackend::Scheme::https)), m_backend(m_own.get())
{
    m_backend->route("", QStringLiteral("/api/app-support/*"), [this](const FakeRequest &request) { return route(request); });
}

// m_own stays null here and the backend belongs to the caller. The handler keeps `this`, so the
// service must live as long as requests can reach `served`.
FakeSupportService::FakeSupportService(FakeBackend &served, QObject *parent) : QObject(parent), m_backend(&served)
{
    m_backend->route("", QStringLiteral("/api/app-support/*"), [this](const FakeRequest &request) { return route(request); });
}

QString FakeSupportService::origin() const
{
    return m_backend->baseUrl().toString();
}

void FakeSupportService::setCase(std::optional<QString> caseId, std::optional<QString> status)
{
    m_caseId = std::move(caseId);
    m_caseStatus = std::move(status);
}

void FakeSupportService::setClip(qint64 size, QByteArray contentType)
{
    m_clipSize = size;
    m_clipType = std::move(contentType);
}

void FakeSupportService::failRoute(const QByteArray &method, const QString &path, int status)
{
    m_backend->overrideRoute(method, path, FakeReply::empty(status));
}

void FakeSupportService::dropRoute(const QByteArray &method, const QString &path)
{
    m_backend->overrideRoute(method, path, FakeReply::dropped());
}

void FakeSupportService::dropAfterRecordRoute(const QByteArray &method, const QString &path)
{
    // route() runs for its effects and its reply is thrown away, so a caller that repeats the same
    // request_id later gets the answer it missed.
    m_backend->overrideRoute(method, path, [this](const FakeRequest &request) {
        route(request);
        return FakeReply::dropped();
    });
}

void FakeSupportService::holdRoute(const QByteArray &method, const QString &path)
{
    // The answer is fixed when the request arrives, so changes made while it is held do not show
    // in it.
    m_backend->overrideRoute(method, path, [this](const FakeRequest &request) {
        FakeReply reply = route(request);
        return reply.heldUntilReleased();
    });
}

void FakeSupportService::failRouteTimes(const QByteArray &method, const QString &path, int status, int times)
{
    // The counter is shared, so copies of the handler count down together. With `times` 2, two
    // requests get `status` without reaching route(), and the third is answered normally.
    auto left = std::make_shared<int>(times);
    m_backend->overrideRoute(method, path, [this, left, status](const FakeRequest &request) {
        if (*left <= 0)
            return route(request);
        --*left;
        return FakeReply::empty(status);
    });
}

void FakeSupportService::answerRoute(const QByteArray &method, const QString &path)
{
    m_backend->overrideRoute(method, path, [this](const FakeRequest &request) { return route(request); });
}

QList<FakeSupportService::Message> FakeSupportService::messages(const QString &bearer) const
{
    // value() gives an empty list for an unknown bearer and does not create a conversation, so
    // bearers() stays unchanged.
    return m_conversations.value(bearer).messages;
}

FakeReply FakeSupportService::route(const FakeRequest &request)
{
    const QString bearer = bearerOf(request);
    if (bearer.isEmpty())
        return FakeReply::empty(401);
    // A body that is not a JSON object becomes an empty one, and the methods below then refuse it
    // for its missing fields.
    const QJsonObject body = request.json().toObject();
    if (request.path == sessionPath && request.method == "POST")
        return openSession(bearer);
    if (request.path == sessionPath && request.method == "GET")
        return currentSession(bearer);
    if (request.path == messagesPath && request.method == "POST")
        return postMessage(bearer, body);
    if (request.path == speechPath && request.method == "POST")
        return speech(bearer, body);
    return FakeReply::empty(404);
}

FakeReply FakeSupportService::openSession(const QString &bearer)
{
    // Opening again returns the conversation as it stands, without a second greeting. The greeting
    // takes id "m1", so the first user message is "m2".
    if (!m_conversations.contains(bearer))
        append(m_conversations[bearer], QStringLiteral("assistant"), greeting);
    return FakeReply::json(toJson(m_conversations[bearer]));
}

FakeReply FakeSupportService::currentSession(const QString &bearer) const
{
    if (!m_conversations.contains(bearer))
        return FakeReply::empty(404);
    return FakeReply::json(toJson(m_conversations[bearer]));
}

FakeReply FakeSupportService::postMessage(const QString &bearer, const QJsonObject &body)
{
    if (!m_conversations.contains(bearer))
        return FakeReply::empty(404);
    const QString requestId = body.value(QStringLiteral("request_id")).toString();
    const QString text = body.value(QStringLiteral("text")).toString();
    const QString action = body.value(QStringLiteral("action")).toString();
    // Both fields are checked before anything is stored. An action is optional, and an unknown one
    // gets the echo reply.
    if (requestId.isEmpty() || text.isEmpty())
        return FakeReply::empty(400);
    Conversation &conversation = m_conversations[bearer];
    // This lookup must come before the first append, or a repeat would store the message twice.
    // The id alone decides: the same id with another text still gets the first answer.
    if (const auto first = conversation.answered.constFind(requestId); first != conversation.answered.cend())
        return FakeReply::json(*first);
    append(conversation, QStringLiteral("user"), text);
    if (action == QLatin1String("report")) {
        // The counter is shared by all bearers: the first report is KV-100001, the next KV-100002,
        // whoever sends it. A second report in one conversation replaces its case.
        conversation.caseId = QStringLiteral("KV-") + QString::number(m_nextCase++);
        conversation.caseStatus = m_reportStatus;
        append(conversation, QStringLiteral("assistant"), QStringLiteral("Thanks, your report is case %1.").arg(*conversation.caseId));
    } else if (action == QLatin1String("human")) {
        append(conversation, QStringLiteral("assistant"), QStringLiteral("A person from support will answer here."));
    } else {
        append(conversation, QStringLiteral("assistant"), QStringLiteral("You said: ") + text);
    }
    const QJsonObject answer = toJson(conversation);
    // The whole answer is kept, so a repeat shows the messages, mode and case of that moment, not
    // the current ones.
    conversation.answered.insert(requestId, answer);
    return FakeReply::json(answer);
}

FakeReply FakeSupportService::speech(const QString &bearer, const QJsonObject &body) const
{
    if (!m_conversations.contains(bearer))
        return FakeReply::empty(404);
    const QString messageId = body.value(QStringLiteral("message_id")).toString();
    // Only the bearer's own messages are searched, since ids such as "m2" recur in every longer
    // conversation. The role does not matter, so user messages have a clip too.
    const bool known = std::any_of(m_conversations[bearer].messages.cbegin(), m_conversations[bearer].messages.cend(),
                                   [&](const Message &message) { return message.id == messageId; });
    if (!known)
        return FakeReply::empty(404);
    return FakeReply::raw(QByteArray(m_clipSize, '\x55'), m_clipType);
}

QJsonObject FakeSupportService::toJson(const Conversation &conversation) const
{
    QJsonArray messages;
    for (const Message &message : conversation.messages)
        messages.append(QJsonObject{{QStringLiteral("role"), message.role},
                                    {QStringLiteral("text"), message.text},
                                    {QStringLiteral("id"), message.id}});
    // The conversation's own case replaces the service-wide one as a whole. The status is chosen
    // by caseId too, so a report made without a status shows null and not m_caseStatus.
    const std::optional<QString> caseId = conversation.caseId ? conversation.caseId : m_caseId;
    const std::optional<QString> caseStatus = conversation.caseId ? conversation.caseStatus : m_caseStatus;
    // One known value is enough for a case object, with null for the other. With neither, the case
    // itself is null.
    const QJsonValue supportCase = caseId || caseStatus
                                       ? QJsonValue(QJsonObject{{QStringLiteral("case_id"), orNull(caseId)},
                                                                {QStringLiteral("status"), orNull(caseStatus)}})
                                       : QJsonValue(QJsonValue::Null);
    return QJsonObject{{QStringLiteral("mode"), m_mode},
                       {QStringLiteral("messages"), messages},
                       {QStringLiteral("human_available"), m_humanAvailable},
                       {QStringLiteral("voice_available"), m_voiceAvailable},
                       {QStringLiteral("case"), supportCase}};
}

void FakeSupportService::append(Conversation &conversation, const QString &role, const QString &text)
{
    conversation.messages.append(Message{role, text, QStringLiteral("m%1").arg(conversation.nextId++)});
}
