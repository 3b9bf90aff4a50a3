#pragma once

#include "local/fake_backend.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <memory>

// A node API report-card store on a FakeBackend: the centre's list and each learner's list (with
// canManage), PATCH and DELETE of one card, its PDF download, upload, approve and share to
// parents. Ids listed in `failing` answer 500 to PATCH and DELETE; learners in `withoutParent`
// answer "NO_LINKED_PARENT" when shared.
class FakeReportCards
{
public:
    explicit FakeReportCards(FakeBackend &backend);

private:
    // The routes keep the store alive: a request that arrives after a test ended still finds it.
    struct Store
    {
        QList<QJsonObject> cards;
        bool canManage = true;
        QSet<QString> failing;
        QSet<QString> withoutParent;
        QByteArray pdf;
        QMap<QString, QByteArray> uploaded;
    };
    std::shared_ptr<Store> m_store = std::make_shared<Store>();

public:
    QList<QJsonObject> &cards = m_store->cards;
    bool &canManage = m_store->canManage;
    QSet<QString> &failing = m_store->failing;
    QSet<QString> &withoutParent = m_store->withoutParent;
    QByteArray &pdf = m_store->pdf;
    // The PDFs the program uploaded, by card id; a download answers a card's upload, else `pdf`.
    QMap<QString, QByteArray> &uploaded = m_store->uploaded;

    void add(const QJsonObject &card) { cards.append(card); }
    // The stored card with this id, or an empty object.
    QJsonObject card(const QString &id) const;
    int downloads(const QString &id) const;

    static QString centrePath() { return QStringLiteral("/v1/app/report-cards"); }

private:
    static FakeReply answer(Store &store, const FakeRequest &request);

    FakeBackend &m_backend;
};
