/*
 * Describes the lesson sections in one constant table and answers questions from it: stored id,
 * label, progress slot, and the way back from an id or slot. Stored or chosen selections of
 * varying type are parsed into known ids, then resolved into the sections to run, with a default
 * set when nothing usable was chosen. Table order is the order of the lists returned, whatever
 * order the input had. A separate check tells whether the required progress slots are done.
 */
#include "core/values/lesson_sections.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSet>

#include <array>

namespace {

// One table row. The id and progress index must be unique across rows, since the reverse lookups
// return the first match.
struct LessonSectionFacts
{
    LessonSection section;
    const char *id;
    const char *label;
    int progressIndex;
};

// Ids and progress slots are stored formats: saved selections, results and progress records.
constexpr std::array<LessonSectionFacts, 9> kLessonSectionFacts{{
    {LessonSection::eyes, "eye_kinetics", "Eye Kinetics", 0},
    {LessonSection::perceptReading, "perceptual_reading", "Perceptual Reading", 1},
    {LessonSection::perceptSpelling, "perceptual_spelling", "Perceptual Spelling", 5},
    {LessonSection::writing, "writing", "Write Words", 3},
    {LessonSection::spelling, "spelling", "Spelling", 2},
    {LessonSection::ticket, "ticket", "Ticket", 8},
    {LessonSection::reading, "reading", "Reading & Comprehension", 4},
    {LessonSection::practice, "practice_spelling", "Practice Spelling", 6},
    {LessonSection::babe, "perceptual_spelling_adv", "B.A.B.E.s (Sight Words)", 7},
}};

const LessonSectionFacts &sectionFacts(LessonSection section)
{
    // The enumerator's value is used as the row number, so rows must stand in the order of the
    // enumerators; adding or moving one means changing both. at() throws std::out_of_range for a
    // value beyond the table.
    return kLessonSectionFacts.at(static_cast<std::size_t>(section));
}

} // namespace

const QList<LessonSection> &lessonSections()
{
    // Built on the first call and shared afterwards, so the returned reference stays valid until
    // static objects are destroyed.
    static const QList<LessonSection> s_sections = [] {
        QList<LessonSection> sections;
        for (const LessonSectionFacts &facts : kLessonSectionFacts)
            sections.append(facts.section);
        return sections;
    }();
    return s_sections;
}

QString lessonSectionId(LessonSection section)
{
    return QString::fromLatin1(sectionFacts(section).id);
}

QString lessonSectionLabel(LessonSection section)
{
    return QString::fromUtf8(sectionFacts(section).label);
}

int lessonSectionProgressIndex(LessonSection section)
{
    // The slot is not the row position: perceptual spelling is the third row but uses slot 5.
    return sectionFacts(section).progressIndex;
}

std::optional<LessonSection> lessonSectionFromId(const QString &id)
{
    for (const LessonSectionFacts &facts : kLessonSectionFacts) {
        // The comparison is exact, including letter case; an unknown id gives nullopt.
        if (id == QLatin1String(facts.id))
            return facts.section;
    }
    return std::nullopt;
}

std::optional<LessonSection> lessonSectionFromProgressIndex(int progressIndex)
{
    for (const LessonSectionFacts &facts : kLessonSectionFacts) {
        if (facts.progressIndex == progressIndex)
            return facts.section;
    }
    return std::nullopt;
}

const QStringList &lessonSectionOrder()
{
    static const QStringList s_order = [] {
        QStringList ids;
        for (const LessonSectionFacts &facts : kLessonSectionFacts)
            ids.append(QString::fromLatin1(facts.id));
        return ids;
    }();
    return s_order;
}

std::optional<QStringList> parseLessonSections(const QVariant &value)
{
    // A wrapped JSON value is unpacked first, so a JSON string holding an array and a real JSON
    // array both reach the branches below.
    if (value.typeId() == QMetaType::QJsonValue)
        return parseLessonSections(value.toJsonValue().toVariant());
    QVariantList elements;
    const int type = value.typeId();
    if (type == QMetaType::QString || type == QMetaType::QByteArray) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(value.toString().toUtf8(), &error);
        // Text must be a JSON array: "[\"writing\"]" is read, while a bare "writing" or an object
        // is refused.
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

    // Collecting into a set drops duplicates and the input's order; elements that are not strings
    // are skipped.
    QSet<QString> present;
    for (const QVariant &element : elements) {
        if (element.typeId() == QMetaType::QString)
            present.insert(element.toString());
    }
    QStringList sections;
    // Walking the known ids restores table order and leaves out unknown ones: ["spelling",
    // "other", "writing", "spelling"] gives "writing", "spelling".
    for (const QString &id : lessonSectionOrder()) {
        if (present.contains(id))
            sections.append(id);
    }
    // An empty list or one with only unknown ids counts as no selection, so a list that is
    // returned has at least one id.
    if (sections.isEmpty())
        return std::nullopt;
    return sections;
}

QList<LessonSection> resolveLessonSections(const QVariant &selection, bool includeTicket)
{
    QList<LessonSection> sections;
    // An explicit selection is final: includeTicket is not consulted, so a chosen ticket stays in
    // and an unchosen one is not added.
    if (const std::optional<QStringList> ids = parseLessonSections(selection)) {
        for (LessonSection section : lessonSections()) {
            if (ids->contains(lessonSectionId(section)))
                sections.append(section);
        }
        return sections;
    }
    // Without a usable selection the whole table applies: nine sections with the ticket, eight
    // without.
    for (LessonSection section : lessonSections()) {
        if (section != LessonSection::ticket || includeTicket)
            sections.append(section);
    }
    return sections;
}

bool areLessonActivitiesComplete(const QList<bool> &done, const QList<int> &requiredProgressIndices)
{
    // Nothing required means not complete; otherwise the loop below would be skipped and an empty
    // lesson would count as finished.
    if (requiredProgressIndices.isEmpty())
        return false;
    for (int index : requiredProgressIndices) {
        // A slot outside the list counts as not done, so a short record is acceptable input: with
        // two entries, both true, requiring slots 0 and 4 gives false. The range tests must come
        // before at(), which needs a valid index.
        if (index < 0 || index >= done.size() || !done.at(index))
            return false;
    }
    return true;
}
