/*
 * Turns a stored section list, which may arrive in one of several variant types, into known
 * section ids. The input only says which ids are present; the fixed list supplies their order and
 * keeps each to one entry.
 */
#include "features/play/lesson_sections.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSet>

const QStringList &lessonSectionOrder()
{
    static const QStringList s_order{
        QStringLiteral("eyes"),   QStringLiteral("perceptReading"), QStringLiteral("perceptSpelling"),
        QStringLiteral("writing"), QStringLiteral("spelling"),      QStringLiteral("ticket"),
        QStringLiteral("reading"), QStringLiteral("practice"),      QStringLiteral("babe")};
    return s_order;
}

std::optional<QStringList> parseLessonSections(const QVariant &value)
{
    QVariantList elements;
    const int type = value.typeId();
    if (type == QMetaType::QString || type == QMetaType::QByteArray) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(value.toString().toUtf8(), &error);
        if (error.error != QJsonParseError::NoError || !document.isArray())
            return std::nullopt;
        elements = document.array().toVariantList();
    } else if (type == QMetaType::QJsonArray) {
        elements = value.toJsonArray().toVariantList();
    } else if (type == QMetaType::QVariantList || type == QMetaType::QStringList) {
        elements = value.toList();
    } else {
        return std::nullopt;
    }

    QSet<QString> present;
    for (const QVariant &element : elements) {
        // Non-string elements are skipped, not refused, and ids must match exactly, case included:
        // ["ticket", 3, "eyes", "ticket", "Eyes"] gives eyes, ticket.
        if (element.typeId() == QMetaType::QString)
            present.insert(element.toString());
    }
    QStringList sections;
    for (const QString &id : lessonSectionOrder()) {
        if (present.contains(id))
            sections.append(id);
    }
    // A list without a known id counts as no list, so a returned list has at least one entry.
    if (sections.isEmpty())
        return std::nullopt;
    return sections;
}
