/*
 * Checks the form and turns it into the JSON record that the controller saves. save() first lets
 * checkFields() mark missing input, then builds the entries one by one and stops at the first
 * invalid one, so a partly valid form is not sent. After the controller's save has finished, its
 * state decides whether the editor closes or stays open with a message.
 */
#include "features/family/school_records/school_record_editor.h"

#include "features/family/school_records/school_record_entry_fields.h"
#include "features/family/school_records/school_records_controller.h"

#include <QDateTime>
#include <QJsonArray>
#include <QLabel>

#include <cmath>

namespace {
const QString kCheckFailed =
    QStringLiteral("Check the date, subject names, marks, symbols and scales. Add at least one entry or a report.");
const QString kNotPreserved = QStringLiteral("Could not preserve this draft. Check available device storage and try again.");
const QString kSignInEnded =
    QStringLiteral("Your sign-in has ended. This record is kept on this device and is sent once you sign in again.");

// Accepts a comma or a point as the decimal sign: "72,5" becomes 72.5. "1,234.5" turns into
// "1.234.5", which doesn't parse and gives no value, as does empty text.
std::optional<double> decimal(QString text)
{
    bool ok = false;
    const double value = text.replace(QLatin1Char(','), QLatin1Char('.')).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

bool realDate(const QString &date)
{
    // Parsing at noon UTC and comparing the result with the input demands a real calendar day in
    // the exact yyyy-MM-dd form, so "2023-02-30" fails. With that fixed width, the range can be
    // tested by comparing text.
    const QDateTime moment = QDateTime::fromString(date + QStringLiteral("T12:00:00Z"), Qt::ISODate);
    return moment.isValid() && moment.toUTC().toString(Qt::ISODate).left(10) == date
           && date >= QLatin1String("1900-01-01") && date <= QLatin1String("2100-12-31");
}
} // namespace

bool SchoolRecordEditor::checkFields()
{
    // Has to be set before the sync() calls below, which show the missing-scale error only once
    // the form has been checked.
    m_checked = true;
    bool passed = true;
    for (const auto &[name, field] : std::as_const(m_fields)) {
        const bool missing = field.required && inputText(field.input).trimmed().isEmpty();
        field.error->setVisible(missing);
        // The loop goes on after a failure so that each missing field shows its error in one pass.
        passed = passed && !missing;
    }
    for (EntryFields *entry : std::as_const(m_entries)) {
        entry->sync();
        const bool scaled = entry->kind == QLatin1String("symbol") || entry->kind == QLatin1String("observation");
        if (scaled && !entry->subject->text().isEmpty() && entry->scale->text().trimmed().isEmpty())
            passed = false;
    }
    return passed;
}

QCoro::Task<> SchoolRecordEditor::save()
{
    if (m_picking || m_reading || !m_controller)
        co_return;
    if (!checkFields()) {
        refresh();
        co_return;
    }
    const QString date = text(QStringLiteral("date")).trimmed();
    QJsonArray entries;
    bool valid = realDate(date);
    QStringList seen;
    for (EntryFields *entry : std::as_const(m_entries)) {
        if (!valid)
            break;
        const QString subject = entry->subject->text().trimmed();
        const QString value = entry->value->text().trimmed();
        const QString notes = entry->notes->toPlainText().trimmed();
        // "practising" is the value a card receives when its kind is switched to observation, so
        // it doesn't count as input. A card with nothing else filled in is skipped instead of
        // failing the save.
        const bool untouched = value.isEmpty()
                               || (entry->kind == QLatin1String("observation") && entry->value->text() == QLatin1String("practising"));
        if (subject.isEmpty() && notes.isEmpty() && untouched)
            continue;
        // Subjects are compared in lower case, so "Maths" and "maths" in one record are duplicates
        // and fail. A card with a mark or notes but no subject fails too.
        if (subject.isEmpty() || seen.contains(subject.toLower())) {
            valid = false;
            break;
        }
        seen << subject.toLower();
        QJsonObject measure;
        if (entry->kind == QLatin1String("percentage") || entry->kind == QLatin1String("score")) {
            const bool scored = entry->kind == QLatin1String("score");
            const std::optional<double> v = decimal(entry->value->text());
            // A percentage is treated as a mark out of 100, so one test covers both kinds: 72.5
            // passes against 100, while a score of 45 out of 40 fails because 45 > 40.
            const std::optional<double> o = scored ? decimal(entry->outOf->text()) : std::optional<double>(100);
            if (!v || !o || *v < 0 || *o <= 0 || *o > 100000 || *v > *o) {
                valid = false;
                break;
            }
            measure = scored ? QJsonObject{{QStringLiteral("kind"), QStringLiteral("score")},
                                           {QStringLiteral("earned"), *v},
                                           {QStringLiteral("outOf"), *o}}
                             : QJsonObject{{QStringLiteral("kind"), QStringLiteral("percentage")}, {QStringLiteral("value"), *v}};
        } else {
            const QString scale = entry->scale->text().trimmed();
            if (value.isEmpty() || value.size() > 24 || scale.isEmpty()) {
                valid = false;
                break;
            }
            measure = QJsonObject{{QStringLiteral("kind"), entry->kind}, {QStringLiteral("value"), value}, {QStringLiteral("scale"), scale}};
        }
        entries.append(QJsonObject{{QStringLiteral("subject"), subject}, {QStringLiteral("measure"), measure}, {QStringLiteral("notes"), notes}});
    }
    // A record without entries is accepted as long as a report is attached.
    if (!valid || (entries.isEmpty() && !m_attachedFile)) {
        setMessage(kCheckFailed, true);
        co_return;
    }
    QJsonObject record;
    for (const QString &key : {QStringLiteral("title"), QStringLiteral("school"), QStringLiteral("grade"), QStringLiteral("period"),
                               QStringLiteral("date"), QStringLiteral("curriculum"), QStringLiteral("notes")})
        record.insert(key, text(key).trimmed());
    record.insert(QStringLiteral("stage"), m_stage);
    record.insert(QStringLiteral("language"), m_language);
    record.insert(QStringLiteral("entries"), entries);
    // The record carries just the description of the file; its bytes go to the controller as a
    // separate argument.
    record.insert(QStringLiteral("attachment"), m_attachedFile ? QJsonValue(m_attachedFile->descriptor()) : QJsonValue(QJsonValue::Null));
    record.insert(QStringLiteral("replacesId"), m_record ? QJsonValue(m_record->id()) : QJsonValue(QJsonValue::Null));

    const QPointer<SchoolRecordEditor> self(this);
    const QPointer<SchoolRecordsController> controller = m_controller;
    co_await controller->save(record, m_attachedFile);
    if (!self || !controller)
        co_return;
    // Tested before current(), whose early return would otherwise come first and could leave the
    // user without this message.
    if (controller->signInEnded()) {
        self->setMessage(kSignInEnded, true);
        co_return;
    }
    if (!controller->current())
        co_return;
    // A pending record lets the editor close even if the controller also reports an error.
    if (controller->pending() || !controller->error()) {
        self->close();
        co_return;
    }
    self->setMessage(kNotPreserved, true);
}
