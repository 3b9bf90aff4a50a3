#pragma once

#include "local/fake_backend.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

// The support service behind the help chat, over an https FakeBackend on 127.0.0.1: one
// conversation per bearer, opened with a greeting; message ids "m1", "m2", ... per conversation;
// a repeated "request_id" answers its first result again and stores nothing.
class FakeSupportService : public QObject
{
    Q_OBJECT
public:
    static inline const QString greeting = QStringLiteral("Hi, I am Zode. How can I help?");
    static inline const QString sessionPath = QStringLiteral("/api/app-support/session");
    static inline const QString messagesPath = QStringLiteral("/api/app-support/messages");
    static inline const QString speechPath = QStringLiteral("/api/app-support/speech");

    struct Message
    {
        QString role;
        QString text;
        QString id;
    };

    explicit FakeSupportService(QObject *parent = nullptr);
    // Served on `served` (over its scheme) instead of an https backend of its own.
    explicit FakeSupportService(FakeBackend &served, QObject *parent = nullptr);

    FakeBackend &backend() { return *m_backend; }
    // "https://127.0.0.1:<port>": trust the test certificate (trustFakeBackendCertificate()).
    QString origin() const;

    // What every answer reports from now on.
    void setMode(const QString &mode) { m_mode = mode; }
    void setHumanAvailable(bool available) { m_humanAvailable = available; }
    void setVoiceAvailable(bool available) { m_voiceAvailable = available; }
    // A case for every conversation without one of its own (a "report" makes one).
    void setCase(std::optional<QString> caseId, std::optional<QString> status);
    // The status of the case a "report" makes ("open" unless set; none: the service names none).
    void setReportStatus(std::optional<QString> status) { m_reportStatus = std::move(status); }
    // The clip of the speech route: `size` bytes under `contentType`.
    void setClip(qint64 size, QByteArray contentType = "audio/mpeg");

    // The route answers `status` (an empty body), closes the connection after recording the
    // request, or computes its answer at once and writes it on backend().releaseHeld().
    void failRoute(const QByteArray &method, const QString &path, int status);
    void dropRoute(const QByteArray &method, const QString &path);
    // The route does its work (a message is stored and answered) and then closes the connection
    // without writing the answer.
    void dropAfterRecordRoute(const QByteArray &method, const QString &path);
    void holdRoute(const QByteArray &method, const QString &path);
    // The first `times` requests of the route answer `status` (an empty body); later ones are
    // answered as usual.
    void failRouteTimes(const QByteArray &method, const QString &path, int status, int times);
    // The route answers as usual again, over whatever was set on it before.
    void answerRoute(const QByteArray &method, const QString &path);

    // The bearers that opened a conversation, and what each holds.
    QStringList bearers() const { return m_conversations.keys(); }
    QList<Message> messages(const QString &bearer) const;

private:
    struct Conversation
    {
        QList<Message> messages;
        int nextId = 1;
        std::optional<QString> caseId;
        std::optional<QString> caseStatus;
        QHash<QString, QJsonObject> answered;
    };

    FakeReply route(const FakeRequest &request);
    FakeReply openSession(const QString &bearer);
    FakeReply currentSession(const QString &bearer) const;
    FakeReply postMessage(const QString &bearer, const QJsonObject &body);
    FakeReply speech(const QString &bearer, const QJsonObject &body) const;
    QJsonObject toJson(const Conversation &conversation) const;
    void append(Conversation &conversation, const QString &role, const QString &text);

    std::unique_ptr<FakeBackend> m_own;
    FakeBackend *m_backend = nullptr;
    QHash<QString, Conversation> m_conversations;
    QString m_mode = QStringLiteral("AI");
    bool m_humanAvailable = false;
    bool m_voiceAvailable = false;
    std::optional<QString> m_caseId;
    std::optional<QString> m_caseStatus;
    std::optional<QString> m_reportStatus = QStringLiteral("open");
    qint64 m_clipSize = 1024;
    QByteArray m_clipType = "audio/mpeg";
    int m_nextCase = 100001;
};
