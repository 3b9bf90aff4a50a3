/*
 * Serves students' report cards from a shared store of JSON objects. One route lists all cards at
 * centrePath(); the other passes everything under the students prefix to answer(), which finds the
 * card by student slug and id and then acts on verb and method. Changed cards are put back into
 * the store, so later requests see them. Files sent by PUT are kept by card id and take the place
 * of the default PDF on download.
 */
#include "local/fake_report_cards.h"

#include "local/sample_pdf.h"

#include <QJsonArray>

namespace {

const QString kPrefix = QStringLiteral("/v1/app/students/");

QJsonObject listOf(const QList<QJsonObject> &cards, bool canManage)
{
    QJsonArray items;
    for (const QJsonObject &card : cards)
        items.append(card);
    return QJsonObject{{"items", items}, {"canManage", canManage}};
}

} // namespace

FakeReportCards::FakeReportCards(FakeBackend &backend)
    : m_backend(backend)
{
    pdf = onePagePdf();
    // The handlers hold the shared store rather than `this`, so it stays alive for them even after
    // this object is gone.
    const std::shared_ptr<Store> store = m_store;
    m_backend.overrideRoute("GET", centrePath(), [store](const FakeRequest &) {
        return FakeReply::json(listOf(store->cards, store->canManage));
    });
    m_backend.overrideRoute("", kPrefix + QStringLiteral("*"),
                            [store](const FakeRequest &request) { return answer(*store, request); });
}

// Searches by id alone, whichever student the card belongs to; the first match wins, and an
// unknown id gives an empty object.
QJsonObject FakeReportCards::card(const QString &id) const
{
    for (const QJsonObject &card : cards) {
        if (card.value("id").toString() == id)
            return card;
    }
    return {};
}

// Counts the recorded requests, not the successes, so a download that was answered with 404 is
// included. The "/" before the id keeps "1" from matching "11".
int FakeReportCards::downloads(const QString &id) const
{
    int count = 0;
    for (const FakeRequest &request : m_backend.requests()) {
        if (request.method == "GET" && request.path.endsWith(QStringLiteral("/report-cards/") + id + QStringLiteral("/download")))
            ++count;
    }
    return count;
}

FakeReply FakeReportCards::answer(Store &store, const FakeRequest &request)
{
    QList<QJsonObject> &cards = store.cards;
    const bool canManage = store.canManage;
    const QSet<QString> &failing = store.failing;
    const QSet<QString> &withoutParent = store.withoutParent;
    const QByteArray &pdf = store.pdf;
    // rawPath keeps each encoded segment whole: "<slug>/report-cards[/<id>[/<verb>]]".
    const QString raw = QString::fromUtf8(request.rawPath).section(QLatin1Char('?'), 0, 0);
    // Split while still encoded, then decoded part by part. "ann/report-cards/7/download" gives
    // the slug "ann", the id "7" and the verb "download".
    const QStringList parts = raw.mid(kPrefix.size()).split(QLatin1Char('/'));
    if (parts.size() < 2 || parts.at(1) != QLatin1String("report-cards"))
        return FakeReply::empty(404);
    const QString slug = QUrl::fromPercentEncoding(parts.at(0).toUtf8());
    if (parts.size() == 2) {
        if (request.method == "GET") {
            QList<QJsonObject> own;
            for (const QJsonObject &card : cards) {
                if (card.value("studentSlug").toString() == slug)
                    own.append(card);
            }
            return FakeReply::json(listOf(own, canManage));
        }
        if (request.method == "POST") {
            QJsonObject card = request.json().toObject();
            // The id comes from the number of cards, so with two stored the next is "new-3". It
            // and the slug from the path overwrite any sent in the body.
            card.insert("id", QStringLiteral("new-%1").arg(cards.size() + 1));
            card.insert("studentSlug", slug);
            cards.append(card);
            return FakeReply::json(QJsonObject{{"item", card}}, 201);
        }
        return FakeReply::empty(405);
    }
    const QString id = QUrl::fromPercentEncoding(parts.at(2).toUtf8());
    qsizetype index = -1;
    for (qsizetype at = 0; at < cards.size(); ++at) {
        // Both must match, so a card asked for under another student's slug is answered as not
        // found.
        if (cards.at(at).value("id").toString() == id && cards.at(at).value("studentSlug").toString() == slug)
            index = at;
    }
    if (index < 0)
        return FakeReply::json(QJsonObject{{"message", "Report card not found"}}, 404);
    const QString verb = parts.size() > 3 ? parts.at(3) : QString();
    if (verb.isEmpty() && request.method == "PATCH") {
        // Ids in `failing` refuse only PATCH and DELETE; the verbs below do not look at it.
        if (failing.contains(id))
            return FakeReply::json(QJsonObject{{"message", "Update refused"}}, 500);
        QJsonObject card = cards.at(index);
        const QJsonObject body = request.json().toObject();
        // Merges top-level keys only: keys not sent stay, and a nested object is replaced whole.
        for (auto it = body.begin(); it != body.end(); ++it)
            card.insert(it.key(), it.value());
        cards[index] = card;
        return FakeReply::json(QJsonObject{{"item", card}});
    }
    if (verb.isEmpty() && request.method == "DELETE") {
        if (failing.contains(id))
            return FakeReply::json(QJsonObject{{"message", "Delete refused"}}, 500);
        cards.removeAt(index);
        return FakeReply::json(QJsonObject{{"ok", true}});
    }
    if (verb == QLatin1String("download") && request.method == "GET") {
        // A file stored by PUT under this id wins; otherwise the default PDF is sent.
        FakeReply reply = FakeReply::raw(store.uploaded.value(id, pdf), "application/pdf");
        const QString name = cards.at(index).value("fileName").toString();
        if (!name.isEmpty())
            reply.header("Content-Disposition", "attachment; filename=\"" + name.toUtf8() + "\"");
        return reply;
    }
    if (verb == QLatin1String("upload") && request.method == "POST") {
        QJsonObject card = cards.at(index);
        // Sets only the path. The request's body is not kept, so downloads go on serving what they
        // served before.
        card.insert("storagePath", QStringLiteral("reports/%1.pdf").arg(id));
        cards[index] = card;
        return FakeReply::json(QJsonObject{{"item", card}});
    }
    // The program's upload of a report's PDF: the file becomes the card's current one.
    if (verb == QLatin1String("file") && request.method == "PUT") {
        QJsonObject card = cards.at(index);
        card.insert("storagePath", QStringLiteral("reports/%1.pdf").arg(id));
        // Records which content the file was made from. At contentRevision 3 this becomes 3, and a
        // later PATCH to 4 leaves it at 3, so the two then differ. Without a contentRevision the
        // value is undefined, and inserting that removes the key.
        card.insert("fileRevision", card.value("contentRevision"));
        cards[index] = card;
        store.uploaded.insert(id, request.body);
        return FakeReply::json(QJsonObject{{"item", card}});
    }
    if ((verb == QLatin1String("approve") || verb == QLatin1String("share-to-parents")) && request.method == "POST") {
        // Looked up by student, not by card, and only for sharing; approval goes through without a
        // linked parent.
        if (verb == QLatin1String("share-to-parents") && withoutParent.contains(slug))
            return FakeReply::json(QJsonObject{{"code", "NO_LINKED_PARENT"}, {"message", "No linked parent"}}, 409);
        QJsonObject card = cards.at(index);
        if (verb == QLatin1String("approve"))
            card.insert("approvedRevision", card.value("revision"));
        else
            card.insert("visibleToParents", true);
        cards[index] = card;
        return FakeReply::json(QJsonObject{{"item", card}});
    }
    // A parent's read receipt: the share is no longer new.
    if (verb == QLatin1String("viewed") && request.method == "POST") {
        QJsonObject card = cards.at(index);
        card.insert("isUnread", false);
        cards[index] = card;
        return FakeReply::json(QJsonObject{{"ok", true}});
    }
    // Reached only for a card that exists, with a verb and method that do not go together; an
    // unknown card has already had its 404.
    return FakeReply::empty(405);
}
