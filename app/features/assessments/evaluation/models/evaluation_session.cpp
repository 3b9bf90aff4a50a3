/*
 * Builds an assessment session, copies it with changes and turns it into JSON and back, then
 * derives the notes a basic-skills report shows for untested fields. A session starts in initial()
 * or fromJson(), which both lay down emptySections(), and later states come from copyWith(), which
 * leaves its source untouched. toJson() and fromJson() meet through their key strings, so a key
 * renamed in one has to be renamed in the other. The feedback functions recognise their own
 * earlier notes by exact text.
 */
#include "features/assessments/evaluation/models/evaluation_session.h"

#include "core/clock.h"
#include "features/assessments/evaluation/models/evaluation_json_read.h"

#include <QJsonArray>

namespace {
// Both notes double as markers: feedback that already holds them is matched by full equality, so
// after a change of wording, text saved with the old one would pass as ordinary feedback. Neither
// may hold a line break, since feedback is split into lines before the comparison.
const QString kSpeedNote = QStringLiteral(
    "Kestrova Basic Skills: graded reading speed was not tested. Zentaro compatibility default: 0 (not a measured score).");
const QString kComprehensionNote = QStringLiteral(
    "Kestrova Basic Skills: comprehension was not tested. Zentaro compatibility default: 0 (not a measured score).");

// Gives the map an entry for each type in evaluationSectionOrder, so initial() and fromJson()
// begin with the same keys. QMap iterates by key, so the order of that list does not survive in
// the map.
QMap<EvaluationSectionType, EvaluationSectionData> emptySections()
{
    QMap<EvaluationSectionType, EvaluationSectionData> sections;
    for (EvaluationSectionType type : evaluationSectionOrder)
        sections.insert(type, EvaluationSectionData::empty(type));
    return sections;
}

QJsonArray sessionIntArray(const QList<int> &values)
{
    QJsonArray array;
    for (int value : values)
        array.append(value);
    return array;
}

// The first three input lists: numbers or null (0); anything else fails the read.
QList<int> strictInputs(const QJsonObject &json, const QString &key)
{
    // One output per element keeps the position of an input: [3, null, 5] becomes 3, 0, 5. A
    // quoted "4" is not a JSON number, so it goes to fail() with the name of the key.
    QList<int> values;
    for (const QJsonValue &element : evaluation_json::optionalArray(json, key)) {
        if (element.isNull())
            values.append(0);
        else if (element.isDouble())
            values.append(evaluation_json::truncated(element.toDouble()));
        else
            evaluation_json::fail(key, "numbers");
    }
    return values;
}

// Spatial relations: numbers truncated, anything else the integer its text spells, else 0.
QList<int> lenientInputs(const QJsonObject &json, const QString &key)
{
    // An odd element does not stop this loop, so the list keeps one value per element: the text "
    // 7 " gives 7, while "7.5", "abc" and a number too large for int give 0.
    QList<int> values;
    for (const QJsonValue &element : evaluation_json::optionalArray(json, key)) {
        if (element.isDouble()) {
            values.append(evaluation_json::truncated(element.toDouble()));
            continue;
        }
        bool ok = false;
        const int parsed = textOf(element).trimmed().toInt(&ok);
        values.append(ok ? parsed : 0);
    }
    return values;
}

// Trimming and upper-casing let " r " through as "R", but a full word such as "right" gives no
// value. Unknown text means unset here and does not fail the read.
std::optional<QString> dominanceValue(const QJsonValue &value)
{
    const QString side = textOf(value).trimmed().toUpper();
    if (side == QLatin1String("R") || side == QLatin1String("L"))
        return side;
    return std::nullopt;
}

// Keeps three outcomes apart, so text such as "maybe" leaves the flag unset instead of false. A
// JSON boolean is taken directly; other values are compared as trimmed lower-case text, so " YES "
// is true and "N" is false.
std::optional<bool> flagValue(const QJsonValue &value)
{
    if (value.isBool())
        return value.toBool();
    const QString text = textOf(value).trimmed().toLower();
    for (const char *yes : {"1", "true", "yes", "y"}) {
        if (text == QLatin1String(yes))
            return true;
    }
    for (const char *no : {"0", "false", "no", "n"}) {
        if (text == QLatin1String(no))
            return false;
    }
    return std::nullopt;
}

std::optional<QString> optionalText(const QJsonValue &value)
{
    if (evaluation_json::absent(value))
        return std::nullopt;
    return textOf(value);
}
} // namespace

// Fields not set here keep the defaults of the struct: the scientific path, sync status "pending",
// no scores and no report.
EvaluationSession EvaluationSession::initial(const QString &id, const QString &studentId, int grade,
                                             const QString &studentName, AppLanguage language)
{
    EvaluationSession session;
    session.id = id;
    session.studentId = studentId;
    session.grade = grade;
    session.studentName = studentName.isNull() ? QStringLiteral("") : studentName;
    session.language = language;
    session.sections = emptySections();
    session.lastUpdated = Clock::now();
    return session;
}

// With formPerceptionTotal at 12, a default Maybe keeps 12, std::nullopt clears it and 9 replaces
// it; a plain std::optional field can be kept or replaced but not cleared. A field added to
// Changes needs its own line here, or the requested change is dropped without notice.
EvaluationSession EvaluationSession::copyWith(const Changes &c) const
{
    EvaluationSession s = *this;
    // The right-hand sides read the old values from this object and not from s, so the assignments
    // do not depend on their order.
    s.zentaroStudentSlug = c.zentaroStudentSlug.applyTo(zentaroStudentSlug);
    s.remoteEvaluationSlug = c.remoteEvaluationSlug.applyTo(remoteEvaluationSlug);
    s.studentName = c.studentName.value_or(studentName);
    s.language = c.language.value_or(language);
    s.path = c.path.value_or(path);
    s.oneMinuteReadingScore = c.oneMinuteReadingScore.applyTo(oneMinuteReadingScore);
    s.gradedReadingSpeed = c.gradedReadingSpeed.applyTo(gradedReadingSpeed);
    s.comprehensionScore = c.comprehensionScore.applyTo(comprehensionScore);
    s.readingLevelUsed = c.readingLevelUsed.applyTo(readingLevelUsed);
    s.formPerceptionInputs = c.formPerceptionInputs.value_or(formPerceptionInputs);
    s.formPerceptionTotal = c.formPerceptionTotal.applyTo(formPerceptionTotal);
    s.formPerceptionBand = c.formPerceptionBand.applyTo(formPerceptionBand);
    s.sequenceInputs = c.sequenceInputs.value_or(sequenceInputs);
    s.sequenceTotal = c.sequenceTotal.applyTo(sequenceTotal);
    s.sequenceBand = c.sequenceBand.applyTo(sequenceBand);
    s.auditoryInputs = c.auditoryInputs.value_or(auditoryInputs);
    s.auditoryTotal = c.auditoryTotal.applyTo(auditoryTotal);
    s.auditoryBand = c.auditoryBand.applyTo(auditoryBand);
    s.dominantEye = c.dominantEye.applyTo(dominantEye);
    s.dominantEar = c.dominantEar.applyTo(dominantEar);
    s.dominantHand = c.dominantHand.applyTo(dominantHand);
    s.crossDominance = c.crossDominance.applyTo(crossDominance);
    s.eyeMovementNote = c.eyeMovementNote.value_or(eyeMovementNote);
    s.spellingGrade = c.spellingGrade.value_or(spellingGrade);
    s.spellingTerm = c.spellingTerm.value_or(spellingTerm);
    s.wilkinsTest = c.wilkinsTest.applyTo(wilkinsTest);
    s.spacialRelationsInputs = c.spacialRelationsInputs.value_or(spacialRelationsInputs);
    s.spacialRelationsTotal = c.spacialRelationsTotal.applyTo(spacialRelationsTotal);
    s.spacialRelationsBand = c.spacialRelationsBand.applyTo(spacialRelationsBand);
    s.syncStatus = c.syncStatus.value_or(syncStatus);
    s.infoCurrentReadingSpeed = c.infoCurrentReadingSpeed.applyTo(infoCurrentReadingSpeed);
    s.infoProgressReadingSpeed = c.infoProgressReadingSpeed.applyTo(infoProgressReadingSpeed);
    s.infoCurrentComprehension = c.infoCurrentComprehension.applyTo(infoCurrentComprehension);
    s.infoTestLevel = c.infoTestLevel.applyTo(infoTestLevel);
    s.infoCurrentLevel = c.infoCurrentLevel.applyTo(infoCurrentLevel);
    s.infoNoClasses = c.infoNoClasses.applyTo(infoNoClasses);
    s.infoFeedback = c.infoFeedback.value_or(infoFeedback);
    s.infoExtras = c.infoExtras.value_or(infoExtras);
    // Maps and lists are replaced whole, with no merging: a caller who changes one section passes
    // the full map, or the others are lost.
    s.sections = c.sections.value_or(sections);
    s.report = c.report.applyTo(report);
    s.reportGenerated = c.reportGenerated.value_or(reportGenerated);
    s.lastUpdated = c.lastUpdated.value_or(lastUpdated);
    // Fresh copies, so no holder shares storage with another holder's value.
    s.formPerceptionInputs.detach();
    // Qt containers copy on write, so a list taken from the changes or from this object shares its
    // buffer until detach() forces the copy. A new container field belongs in this group too.
    s.sequenceInputs.detach();
    s.auditoryInputs.detach();
    s.spacialRelationsInputs.detach();
    s.infoExtras.detach();
    s.sections.detach();
    return s;
}

QJsonObject EvaluationSession::toJson() const
{
    using evaluation_json::orNull;
    QJsonObject extras;
    for (auto it = infoExtras.cbegin(); it != infoExtras.cend(); ++it)
        extras.insert(it.key(), it.value());
    QJsonObject sectionsJson;
    for (auto it = sections.cbegin(); it != sections.cend(); ++it)
        sectionsJson.insert(evaluationSectionTypeName(it.key()), it.value().toJson());
    // QJsonObject keeps its keys sorted, so the order of this list has no effect on the output. An
    // unset report is written as null, which fromJson() reads as no report.
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("studentId"), studentId},
        {QStringLiteral("zentaroStudentSlug"), orNull(zentaroStudentSlug)},
        {QStringLiteral("remoteEvaluationSlug"), orNull(remoteEvaluationSlug)},
        {QStringLiteral("studentName"), studentName},
        {QStringLiteral("language"), AppLanguageX::name(language)},
        {QStringLiteral("grade"), grade},
        {QStringLiteral("path"), evaluationPathName(path)},
        {QStringLiteral("oneMinuteReadingScore"), orNull(oneMinuteReadingScore)},
        {QStringLiteral("gradedReadingSpeed"), orNull(gradedReadingSpeed)},
        {QStringLiteral("comprehensionScore"), orNull(comprehensionScore)},
        {QStringLiteral("readingLevelUsed"), orNull(readingLevelUsed)},
        {QStringLiteral("formPerceptionInputs"), sessionIntArray(formPerceptionInputs)},
        {QStringLiteral("formPerceptionTotal"), orNull(formPerceptionTotal)},
        {QStringLiteral("formPerceptionBand"), orNull(formPerceptionBand)},
        {QStringLiteral("sequenceInputs"), sessionIntArray(sequenceInputs)},
        {QStringLiteral("sequenceTotal"), orNull(sequenceTotal)},
        {QStringLiteral("sequenceBand"), orNull(sequenceBand)},
        {QStringLiteral("auditoryInputs"), sessionIntArray(auditoryInputs)},
        {QStringLiteral("auditoryTotal"), orNull(auditoryTotal)},
        {QStringLiteral("auditoryBand"), orNull(auditoryBand)},
        {QStringLiteral("dominantEye"), orNull(dominantEye)},
        {QStringLiteral("dominantEar"), orNull(dominantEar)},
        {QStringLiteral("dominantHand"), orNull(dominantHand)},
        {QStringLiteral("crossDominance"), orNull(crossDominance)},
        {QStringLiteral("eyeMovementNote"), eyeMovementNote},
        {QStringLiteral("spellingGrade"), spellingGrade},
        {QStringLiteral("spellingTerm"), spellingTerm},
        {QStringLiteral("wilkinsTest"), orNull(wilkinsTest)},
        {QStringLiteral("spacialRelationsInputs"), sessionIntArray(spacialRelationsInputs)},
        {QStringLiteral("spacialRelationsTotal"), orNull(spacialRelationsTotal)},
        {QStringLiteral("spacialRelationsBand"), orNull(spacialRelationsBand)},
        {QStringLiteral("syncStatus"), syncStatus},
        {QStringLiteral("infoCurrentReadingSpeed"), orNull(infoCurrentReadingSpeed)},
        {QStringLiteral("infoProgressReadingSpeed"), orNull(infoProgressReadingSpeed)},
        {QStringLiteral("infoCurrentComprehension"), orNull(infoCurrentComprehension)},
        {QStringLiteral("infoTestLevel"), orNull(infoTestLevel)},
        {QStringLiteral("infoCurrentLevel"), orNull(infoCurrentLevel)},
        {QStringLiteral("infoNoClasses"), orNull(infoNoClasses)},
        {QStringLiteral("infoFeedback"), infoFeedback},
        {QStringLiteral("infoExtras"), extras},
        {QStringLiteral("sections"), sectionsJson},
        {QStringLiteral("report"), report ? QJsonValue(report->toJson()) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("reportGenerated"), reportGenerated},
        {QStringLiteral("lastUpdated"), lastUpdated.toString(Qt::ISODateWithMs)},
    };
}

// Fills a local session field by field, so an exception from one of the readers discards what was
// read so far. Tolerance differs by field: the strict input lists fail on a wrong kind, while
// dominance sides, flags and the report fall back to unset.
EvaluationSession EvaluationSession::fromJson(const QJsonObject &json)
{
    using namespace evaluation_json;
    const auto value = [&json](const char *key) { return json.value(QLatin1String(key)); };
    const auto text = [&value](const char *key) { return textOf(value(key)); };
    const auto integer = [&json](const char *key) { return optionalInteger(json, QLatin1String(key)); };
    const auto number = [&json](const char *key) { return optionalNumber(json, QLatin1String(key)); };

    EvaluationSession s;
    s.id = text("id");
    s.studentId = text("studentId");
    s.zentaroStudentSlug = optionalText(value("zentaroStudentSlug"));
    s.remoteEvaluationSlug = optionalText(value("remoteEvaluationSlug"));
    s.studentName = text("studentName");
    s.language = AppLanguageX::fromRaw(text("language"));
    s.grade = integer("grade").value_or(1);
    s.path = evaluationPathFromName(text("path"));
    s.oneMinuteReadingScore = integer("oneMinuteReadingScore");
    s.gradedReadingSpeed = number("gradedReadingSpeed");
    s.comprehensionScore = number("comprehensionScore");
    s.readingLevelUsed = integer("readingLevelUsed");
    s.formPerceptionInputs = strictInputs(json, QStringLiteral("formPerceptionInputs"));
    s.formPerceptionTotal = integer("formPerceptionTotal");
    s.formPerceptionBand = integer("formPerceptionBand");
    s.sequenceInputs = strictInputs(json, QStringLiteral("sequenceInputs"));
    s.sequenceTotal = integer("sequenceTotal");
    s.sequenceBand = integer("sequenceBand");
    s.auditoryInputs = strictInputs(json, QStringLiteral("auditoryInputs"));
    s.auditoryTotal = integer("auditoryTotal");
    s.auditoryBand = integer("auditoryBand");
    s.dominantEye = dominanceValue(value("dominantEye"));
    s.dominantEar = dominanceValue(value("dominantEar"));
    s.dominantHand = dominanceValue(value("dominantHand"));
    s.crossDominance = flagValue(value("crossDominance"));
    s.eyeMovementNote = text("eyeMovementNote");
    s.spellingGrade = text("spellingGrade");
    s.spellingTerm = text("spellingTerm");
    s.wilkinsTest = flagValue(value("wilkinsTest"));
    s.spacialRelationsInputs = lenientInputs(json, QStringLiteral("spacialRelationsInputs"));
    s.spacialRelationsTotal = integer("spacialRelationsTotal");
    s.spacialRelationsBand = integer("spacialRelationsBand");
    s.syncStatus = absent(value("syncStatus")) ? QStringLiteral("pending") : text("syncStatus");
    s.infoCurrentReadingSpeed = integer("infoCurrentReadingSpeed");
    s.infoProgressReadingSpeed = integer("infoProgressReadingSpeed");
    s.infoCurrentComprehension = number("infoCurrentComprehension");
    s.infoTestLevel = integer("infoTestLevel");
    s.infoCurrentLevel = integer("infoCurrentLevel");
    s.infoNoClasses = integer("infoNoClasses");
    s.infoFeedback = text("infoFeedback");

    const QJsonObject extras = optionalObject(json, QStringLiteral("infoExtras"));
    for (auto it = extras.begin(); it != extras.end(); ++it)
        s.infoExtras.insert(it.key(), textOf(it.value()));

    // Stored sections are laid over a full set of empty ones, so a type left out of the JSON still
    // has an entry. If two keys map to the same type, the later one in key order replaces the
    // earlier.
    s.sections = emptySections();
    const QJsonObject sections = optionalObject(json, QStringLiteral("sections"));
    for (auto it = sections.begin(); it != sections.end(); ++it) {
        // An entry that is not an object is skipped, which leaves the empty section in place.
        if (it.value().isObject())
            s.sections.insert(evaluationSectionTypeFromKey(it.key()), EvaluationSectionData::fromJson(it.value().toObject()));
    }

    if (value("report").isObject())
        s.report = EvaluationReport::fromJson(value("report").toObject());
    // Stricter than flagValue(): JSON true alone counts, so the text "true" and the number 1 both
    // give false.
    s.reportGenerated = value("reportGenerated") == QJsonValue(true);

    // A missing or malformed time falls back to the clock, so two reads of the same JSON may
    // differ in lastUpdated and then compare unequal.
    const QDateTime updated = QDateTime::fromString(text("lastUpdated"), Qt::ISODateWithMs);
    s.lastUpdated = updated.isValid() ? updated : Clock::now();
    return s;
}

// Tests whether a score is present, not its size: a graded reading speed of 0 counts as tested and
// is not listed. basicSkillsFeedback() appends its notes in the order given here.
QStringList basicSkillsUnassessedFields(const EvaluationSession &session)
{
    QStringList fields;
    if (session.path != EvaluationPath::basicSkills)
        return fields;
    if (!session.gradedReadingSpeed)
        fields.append(QStringLiteral("speed_reading"));
    if (!session.comprehensionScore)
        fields.append(QStringLiteral("comprehension"));
    return fields;
}

bool isBasicSkillsNotTestedNote(const QString &line)
{
    return line == kSpeedNote || line == kComprehensionNote;
}

// With a speed but no comprehension score, the lines "Good", the speed note, a blank and "Go on"
// become "Good", "Go on" and the comprehension note. On the scientific path both notes are removed
// and none is added.
QString basicSkillsFeedback(const EvaluationSession &session, const QString &feedback)
{
    QStringList lines = feedback.trimmed().split(QLatin1Char('\n'));
    // Removing both notes first drops one whose field has been scored since, moves a note that
    // still applies to the end and keeps repeated calls from piling them up.
    lines.removeIf([](const QString &line) { return line == kSpeedNote || line == kComprehensionNote; });
    for (const QString &field : basicSkillsUnassessedFields(session)) {
        // The second branch stands for "comprehension"; a further field name from
        // basicSkillsUnassessedFields() would need its own case.
        const QString &note = field == QLatin1String("speed_reading") ? kSpeedNote : kComprehensionNote;
        if (!lines.contains(note))
            lines.append(note);
    }
    // Splitting empty feedback gives one empty string, which would otherwise leave a blank line
    // above the notes. A line of spaces is not empty and stays.
    lines.removeIf([](const QString &line) { return line.isEmpty(); });
    return lines.join(QLatin1Char('\n'));
}

std::optional<QString> basicSkillsNotTestedNote(const QString &field)
{
    if (field == QLatin1String("speed_reading"))
        return kSpeedNote;
    if (field == QLatin1String("comprehension"))
        return kComprehensionNote;
    return std::nullopt;
}
