#pragma once

#include "local/fake_backend.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// The family's Team shop under both bases: "/families/<f>/team-shop" (a parent's view, with the
// parent budget and the ready-made collection) and "/player/team-shop" (the child's view, with the
// child's Reduz). One shop serves every family id. Commands apply each "requestId" once: a repeat
// answers the first answer and changes nothing. Every Reduz move is kept in the ledger.
class FakeTeamShop
{
public:
    struct Charge
    {
        QString requestId;
        QString kind; // "stock" (parent budget), "buy", "approve", "release"
        qint64 amount = 0;
        QString itemId;
    };

    // What the command route does after applying a command (or answering a replay of one).
    enum class AfterApply { answer, drop, hang };

    QList<QJsonObject> items;
    // Newest first.
    QList<QJsonObject> orders;
    // Offers in their JSON form; none at all when `withCatalogue` is false.
    QList<QJsonObject> catalogue;
    qint64 catalogueVersion = 1;
    bool withCatalogue = true;
    qint64 allowance = 500;
    // The child's earned Reduz; pending orders reserve part of it.
    qint64 balance = 20;
    qint64 spent = 0;
    QString purchaseMode;
    bool canManage = true;
    QString playerName = QStringLiteral("Ava");
    // Orders per page (0: all on the first); later pages under the cursor "orders-<index>".
    int pageSize = 0;

    // Changes a document before it goes out (`parent`: the families view).
    std::function<void(QJsonObject &document, bool parent)> editDocument;
    // Answers a command instead of the shop when it gives a reply; the command is not applied.
    std::function<std::optional<FakeReply>(const QJsonObject &body)> refuseCommand;
    // Changes a command's answer before it is kept and sent.
    std::function<void(QJsonObject &answer)> editAnswer;
    AfterApply afterApply = AfterApply::answer;

    void reset();

    static QJsonObject item(const QString &id, const QString &title, qint64 price,
                            std::optional<qint64> remaining = std::nullopt, bool available = true);
    static QJsonObject offer(const QString &id, const QString &title, qint64 stockPrice, qint64 price,
                             qint64 version = 1);

    qint64 reserved() const;
    QJsonObject document(bool parent, const QString &after = {}) const;
    const QList<Charge> &ledger() const { return m_ledger; }
    int applications(const QString &requestId) const { return m_applied.value(requestId); }
    // The command bodies as they arrived, in order.
    const QList<QByteArray> &commandBodies() const { return m_bodies; }

    // The answer of a Team shop route, or none for another path (without the gateway prefix).
    std::optional<FakeReply> route(const FakeRequest &request, const QString &path);

private:
    FakeReply command(const QByteArray &raw);
    FakeReply apply(const QJsonObject &body);
    QJsonObject *findItem(const QString &id);
    QJsonObject *findOrder(const QString &id);

    QHash<QString, FakeReply> m_answers;
    QHash<QString, int> m_applied;
    QList<Charge> m_ledger;
    QList<QByteArray> m_bodies;
    int m_nextOrder = 1;
};
