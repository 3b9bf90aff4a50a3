/*
 * Turns a school report into entries of the editor. pick() gets a file through m_picker, validates
 * it, keeps it in m_attachedFile and passes on to readReport(), which drafts entries from it and
 * opens a review before anything reaches the form. The flags m_picking and m_reading keep the two
 * coroutines from overlapping. The editor or its controller can be gone after a co_await, so both
 * work through QPointer copies and test them again on resuming. m_fileGeneration ties a running
 * read to the file it started with.
 */
#include "features/family/school_records/school_record_editor.h"

#include "core/app_exception.h"
#include "core/error_zone.h"
#include "features/family/school_records/school_record_entry_fields.h"
#include "features/family/school_records/school_records_controller.h"
#include "features/family/school_records/school_report_reader.h"
#include "features/family/school_records/school_report_review.h"
#include "platform/routing/navigator.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace {
const QString kReadFailed = QStringLiteral(
    "Could not read this report. Try an unlocked PDF of up to 12 pages or a clearer photo. You can still enter marks yourself.");
const QString kReviewed =
    QStringLiteral("Reviewed marks added. Check the report date, reporting period and any symbol scales before saving.");

// Reads at most `limit` bytes of the file at `path`; none when it is longer or cannot be read.
std::optional<QByteArray> readLimited(const QString &path, qint64 limit)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > limit)
        return std::nullopt;
    // Asking for one byte more than the limit exposes a file that grew after the size test above:
    // limit + 1 bytes means too long, while exactly limit bytes still passes.
    QByteArray bytes = file.read(limit + 1);
    if (bytes.size() > limit)
        return std::nullopt;
    return bytes;
}

QCoro::Task<std::optional<PickedSchoolFile>> pickWithDialog(QPointer<QWidget> owner)
{
    const QString path =
        QFileDialog::getOpenFileName(owner, QString(), QString(), QStringLiteral("Reports (*.pdf *.png *.jpg *.jpeg)"));
    if (path.isEmpty())
        co_return std::nullopt;
    const QFileInfo info(path);
    co_return PickedSchoolFile{info.fileName(), info.size(), path, std::nullopt};
}
} // namespace

SchoolRecordEditor::PickFile SchoolRecordEditor::systemPicker(QWidget *parent)
{
    // The picker may run after the widget is destroyed; the QPointer is null by then and the
    // dialog simply opens without a parent.
    const QPointer<QWidget> owner(parent);
    return [owner] { return pickWithDialog(owner); };
}

void SchoolRecordEditor::readAfterFirstFrame()
{
    const QPointer<SchoolRecordEditor> self(this);
    // The zero timer waits until control is back in the event loop. The editor may be closed or
    // hidden by that time, and then nothing is read.
    QTimer::singleShot(0, this, [self] {
        if (self && self->isVisible())
            ErrorZone::launch(self->readReport(), self);
    });
}

QCoro::Task<> SchoolRecordEditor::pick()
{
    if (m_picking || m_reading || !m_controller || !m_controller->canDraft())
        co_return;
    const QPointer<SchoolRecordEditor> self(this);
    const QPointer<SchoolRecordsController> controller = m_controller;
    // Set before the first co_await, so a second call made while the dialog is open returns at the
    // guard above.
    m_picking = true;
    refresh();
    bool attached = false;
    try {
        const std::optional<PickedSchoolFile> picked = co_await m_picker();
        if (picked) {
            if (picked->size > SchoolFile::kMaximumBytes)
                throw FormatException(SchoolFile::kInvalid);
            std::optional<QByteArray> bytes = picked->bytes;
            if (!bytes) {
                const QString path = picked->path;
                // The read runs on a worker thread, so the lambda holds its own copy of the path
                // and touches no member of the editor.
                bytes = co_await QtConcurrent::run([path] { return readLimited(path, SchoolFile::kMaximumBytes); });
            }
            if (!bytes)
                throw FormatException(SchoolFile::kInvalid);
            const QString extension = QFileInfo(picked->name).suffix().toLower();
            // Any extension other than pdf or png is labelled JPEG. validate() then compares that
            // label with the leading bytes, so a file named "marks.gif" with GIF content is
            // refused.
            const QString type = extension == QLatin1String("pdf")   ? QStringLiteral("application/pdf")
                                 : extension == QLatin1String("png") ? QStringLiteral("image/png")
                                                                     : QStringLiteral("image/jpeg");
            SchoolFile file(picked->name, type, *bytes);
            file.validate();
            if (!controller)
                throw SessionChangedError();
            co_await controller->check();
            if (self) {
                self->m_attachedFile = file;
                // A read that began with an earlier file finds a different number and drops its
                // result.
                ++self->m_fileGeneration;
                self->setMessage(std::nullopt);
                attached = true;
            }
        }
    } catch (const std::exception &) {
        if (self)
            self->setMessage(SchoolFile::kInvalid);
    }
    if (!self)
        co_return;
    // Must be cleared before readReport() is called, because that method returns at once while
    // m_picking is set.
    self->m_picking = false;
    self->refresh();
    if (attached)
        co_await self->readReport();
}

QCoro::Task<> SchoolRecordEditor::readReport()
{
    if (!m_attachedFile || m_picking || m_reading || !m_controller || !m_controller->canDraft() || !m_reader)
        co_return;
    const QPointer<SchoolRecordEditor> self(this);
    const QPointer<SchoolRecordsController> controller = m_controller;
    SchoolReportReader *reader = m_reader;
    // The file and its generation are copied here, since m_attachedFile can be replaced while the
    // coroutine is suspended.
    const SchoolFile file = *m_attachedFile;
    const quint64 generation = m_fileGeneration;
    m_reading = true;
    setMessage(std::nullopt);
    try {
        if (!controller)
            throw SessionChangedError();
        co_await controller->check();
        const SchoolReportDraft draft = co_await reader->read(file);
        if (!controller)
            throw SessionChangedError();
        co_await controller->check();
        Navigator *navigator = self ? Navigator::of(self) : nullptr;
        if (self && navigator && self->m_fileGeneration == generation) {
            int filled = 0;
            QStringList subjects;
            for (EntryFields *entry : std::as_const(self->m_entries)) {
                filled += entry->filled() ? 1 : 0;
                subjects << entry->subject->text();
            }
            const std::optional<QString> recordPeriod =
                filled >= 1 ? std::optional<QString>(self->text(QStringLiteral("period"))) : std::nullopt;
            // Blank cards are removed before the import, so they don't use up room: with three
            // cards, one of them blank, the review may return up to kMaximumEntries - 2 entries.
            // The record's period is passed along only if at least one card is filled.
            const std::optional<SchoolReportImport> answer =
                co_await SchoolReportReview::open(navigator, controller->revision(), file, draft, kMaximumEntries - filled,
                                                  subjects, recordPeriod, self->m_language == QLatin1String("af"));
            if (!controller)
                throw SessionChangedError();
            co_await controller->check();
            // The file is compared again because the review may have stayed open for long. Without
            // an answer the form stays as it was.
            if (self && answer && self->m_fileGeneration == generation) {
                // Looping over a copy of the list keeps the iteration valid while cards are being
                // removed.
                const QList<EntryFields *> shown = self->m_entries;
                for (EntryFields *entry : shown) {
                    if (entry->blank())
                        self->removeEntry(entry);
                }
                for (const QJsonObject &entry : answer->importedEntries)
                    self->addEntry(entry);
                if (answer->importedPeriod)
                    self->setText(QStringLiteral("period"), *answer->importedPeriod);
                self->setMessage(kReviewed);
            }
        }
    } catch (const std::exception &) {
        // The message is limited to a controller that is still current, so a session that changed
        // midway ends the read quietly.
        if (self && controller && controller->current())
            self->setMessage(kReadFailed);
    }
    if (!self)
        co_return;
    self->m_reading = false;
    self->refresh();
}
