/*
 * Builds the page for adding a school or preschool record or correcting an earlier one, with its
 * context fields, attached report and list of marks. The constructor lays out the widgets, user
 * actions change a small set of state members, and refresh() copies that state back onto the
 * widgets. Picking a file leads on to readReport(), which sends the file through the reader and a
 * review page before replacing blank entry rows; save() then validates the rows and hands one JSON
 * record to the controller. These steps are coroutines, so each holds guarded pointers and checks
 * them after waiting, because the page or the controller may be gone by then. The picking and
 * reading flags keep the steps from overlapping, and a file generation number ties a reading
 * result to the file it came from.
 */
#include "features/family/service/learning/school_record_editor.h"

#include "core/app_exception.h"
#include "core/async.h"
#include "core/error_zone.h"
#include "features/family/service/learning/school_records_controller.h"
#include "features/family/service/learning/school_report_reader.h"
#include "features/family/service/learning/school_report_review.h"
#include "kit/family/family_v3_copy.h"
#include "features/family/service/session_scoped_content.h"
#include "kit/zori/zori_look.h"
#include "kit/zori/zori_shell.h"
#include "kit/zori/zori_views.h"
#include "platform/routing/navigator.h"
#include "kit/ui/literal_ampersands.h"
#include "kit/ui/plain_label.h"
#include "kit/ui/see_through_page.h"
#include "kit/ui/text_colour.h"

#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <cmath>

namespace {
// These messages stay in English while held in m_message; refresh() passes them through t() when
// it shows them, so the wording here doubles as the lookup key.
const QString kReadFailed = QStringLiteral(
    "Could not read this report. Try an unlocked PDF of up to 12 pages or a clearer photo. You can still enter marks yourself.");
const QString kReviewed =
    QStringLiteral("Reviewed marks added. Check the report date, reporting period and any symbol scales before saving.");
const QString kCheckFailed =
    QStringLiteral("Check the date, subject names, marks, symbols and scales. Add at least one entry or a report.");
const QString kNotPreserved = QStringLiteral("Could not preserve this draft. Check available device storage and try again.");

// Turns a stored measure value into editable text. A number gets the fewest digits that still give
// the same value, so 60 shows as "60" and 7.5 as "7.5" without an exponent. A string passes
// through, and a missing value becomes an empty string.
QString numberText(const QJsonValue &value)
{
    if (value.isDouble())
        return QString::number(value.toDouble(), 'f', QLocale::FloatingPointShortest);
    return value.toString();
}

// Accepts a comma or a point as the decimal mark, so "72,5" gives 72.5. Text with both, such as
// "1,234.5", becomes "1.234.5" and is refused, as is empty text. The argument is taken by value
// because replace() edits it in place.
std::optional<double> decimal(QString text)
{
    bool ok = false;
    const double value = text.replace(QLatin1Char(','), QLatin1Char('.')).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Checks both that the day exists and that it is written exactly as YYYY-MM-DD. The text is parsed
// as noon UTC, formatted again and compared with the input, so "2024-02-30" fails. The year limits
// can be compared as plain strings because the fixed-width form sorts in date order.
bool realDate(const QString &date)
{
    const QDateTime moment = QDateTime::fromString(date + QStringLiteral("T12:00:00Z"), Qt::ISODate);
    return moment.isValid() && moment.toUTC().toString(Qt::ISODate).left(10) == date
           && date >= QLatin1String("1900-01-01") && date <= QLatin1String("2100-12-31");
}

// Reads at most `limit` bytes of the file at `path`; none when it is longer or cannot be read.
std::optional<QByteArray> readLimited(const QString &path, qint64 limit)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > limit)
        return std::nullopt;
    // Asks for one byte more than allowed, so a file that grew after the size check, or whose
    // reported size was too small, is still caught by the next test instead of being cut off
    // silently.
    QByteArray bytes = file.read(limit + 1);
    if (bytes.size() > limit)
        return std::nullopt;
    return bytes;
}

// Fixes the height from the font rather than the content: with a line spacing of 16, two lines
// give 16 * 2 + 18 = 50 pixels. Longer text scrolls inside the field.
void setLines(QPlainTextEdit *edit, int lines)
{
    edit->setFixedHeight(edit->fontMetrics().lineSpacing() * lines + 18);
}

// Returns just the name, size and path of the chosen file and leaves the bytes empty; pick() reads
// them later on a worker thread, after checking the size. A cancelled dialog gives an empty path
// and so no file. The dialog opens without an owner if the widget has gone.
QCoro::Task<std::optional<PickedSchoolFile>> pickWithDialog(QPointer<QWidget> owner)
{
    const QString path =
        QFileDialog::getOpenFileName(owner, QString(), QString(), QStringLiteral("Reports (*.pdf *.png *.jpg *.jpeg)"));
    if (path.isEmpty())
        co_return std::nullopt;
    const QFileInfo info(path);
    co_return PickedSchoolFile{info.fileName(), info.size(), path, std::nullopt};
}

// A multi-line field that stops taking text at `max` characters.
void limitPlainText(QPlainTextEdit *edit, int max)
{
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit, max] {
        const QString text = edit->toPlainText();
        if (text.size() <= max)
            return;
        // Setting the text emits textChanged again, but the nested call finds the length within
        // the limit and returns at once. The cursor would otherwise jump to the start, so it is
        // moved to the end.
        edit->setPlainText(text.left(max));
        QTextCursor cursor = edit->textCursor();
        cursor.movePosition(QTextCursor::End);
        edit->setTextCursor(cursor);
    });
}

// Gives one way to read both kinds of input that field() creates. Any other widget, or null, reads
// as empty text.
QString inputText(const QWidget *input)
{
    if (const auto *line = qobject_cast<const QLineEdit *>(input))
        return line->text();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(input))
        return plain->toPlainText();
    return QString();
}
} // namespace

// The fields of one entry: subject, kind, value (or observation), out-of, scale and notes.
class SchoolRecordEditor::EntryFields
{
public:
    // Builds the widgets for one row and fills them from a stored or imported entry; an empty
    // object gives a blank percentage row. The signal handlers are connected after the initial
    // texts are set, so sync() first runs when all the widgets it touches exist.
    EntryFields(SchoolRecordEditor *editor, const QJsonObject &entry)
        : m_editor(editor)
    {
        const QJsonObject measure = entry.value(QStringLiteral("measure")).toObject();
        kind = measure.value(QStringLiteral("kind")).toString(QStringLiteral("percentage"));
        card = new QWidget;
        auto *inner = new QWidget;
        auto *column = new QVBoxLayout(inner);
        column->setContentsMargins(0, 0, 0, 0);
        panel = new ZoriPanel(inner, ZoriLook::theme().learning, 14, card);
        panel->setObjectName(QStringLiteral("entry-card"));
        auto *outer = new QVBoxLayout(card);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(panel);

        subjectLabel = plainLabel(QString(), inner);
        column->addWidget(subjectLabel);
        subject = lineEdit(inner, QStringLiteral("entry-subject"), 100);
        subject->setText(entry.value(QStringLiteral("subject")).toString());
        column->addWidget(subject);

        column->addWidget(plainLabel(editor->t(QStringLiteral("Record type")), inner));
        kindChoice = new QComboBox(inner);
        kindChoice->setObjectName(QStringLiteral("entry-kind"));
        kindChoice->setAccessibleName(editor->t(QStringLiteral("Record type")));
        for (const auto &[value, label] : kKinds)
            kindChoice->addItem(editor->t(label), value);
        column->addWidget(kindChoice);

        observationLabel = plainLabel(editor->t(QStringLiteral("Observation")), inner);
        column->addWidget(observationLabel);
        observation = new QComboBox(inner);
        observation->setObjectName(QStringLiteral("entry-observation"));
        observation->setAccessibleName(editor->t(QStringLiteral("Observation")));
        for (const auto &[value, label] : kObservations)
            observation->addItem(editor->t(label), value);
        column->addWidget(observation);

        valueLabel = plainLabel(QString(), inner);
        column->addWidget(valueLabel);
        value = lineEdit(inner, QStringLiteral("entry-value"), 24);
        // The kind decides which key holds the mark, so it has to be known before this point. A
        // score of {earned: 45, outOf: 60} fills this field with "45" and the out-of field with
        // "60"; the other kinds keep their mark under "value".
        value->setText(numberText(kind == QLatin1String("score") ? measure.value(QStringLiteral("earned"))
                                                                   : measure.value(QStringLiteral("value"))));
        column->addWidget(value);
        outOfLabel = plainLabel(editor->t(QStringLiteral("Out of")), inner);
        column->addWidget(outOfLabel);
        outOf = lineEdit(inner, QStringLiteral("entry-out-of"), 10);
        outOf->setText(numberText(measure.value(QStringLiteral("outOf"))));
        column->addWidget(outOf);
        scaleLabel = plainLabel(editor->t(QStringLiteral("Scale / what these labels mean")), inner);
        column->addWidget(scaleLabel);
        scale = lineEdit(inner, QStringLiteral("entry-scale"), 100);
        scale->setText(measure.value(QStringLiteral("scale")).toString());
        column->addWidget(scale);
        scaleError = plainLabel(editor->t(QStringLiteral("Required")), inner, QStringLiteral("field-required"));
        setTextColour(scaleError, ZoriLook::theme().error);
        column->addWidget(scaleError);

        column->addWidget(plainLabel(editor->t(QStringLiteral("Teacher / parent notes (optional)")), inner));
        notes = new QPlainTextEdit(inner);
        notes->setObjectName(QStringLiteral("entry-notes"));
        notes->setAccessibleName(editor->t(QStringLiteral("Teacher / parent notes (optional)")));
        setLines(notes, 2);
        // Connected before the stored notes are set, so those are held to the same 1000 characters
        // as typed ones.
        limitPlainText(notes, 1000);
        notes->setPlainText(entry.value(QStringLiteral("notes")).toString());
        column->addWidget(notes);

        remove = new QPushButton(editor->t(QStringLiteral("Remove entry")), inner);
        remove->setObjectName(QStringLiteral("entry-remove"));
        column->addWidget(remove, 0, Qt::AlignLeft);

        // The activated signal comes from the user's choice and not from setCurrentIndex(), so
        // sync() can set the index without running this handler. The value is reset because a mark
        // of one kind has no meaning in another; an observation starts from "practising".
        QObject::connect(kindChoice, &QComboBox::activated, editor, [this](int index) {
            kind = kindChoice->itemData(index).toString();
            value->setText(kind == QLatin1String("observation") ? QStringLiteral("practising") : QString());
            sync();
        });
        // The choice is written into the hidden value field, which makes that field the single
        // place from which save() and sync() read the mark, whatever the kind.
        QObject::connect(observation, &QComboBox::activated, editor,
                         [this](int index) { value->setText(observation->itemData(index).toString()); });
        QObject::connect(subject, &QLineEdit::textChanged, editor, [this] { sync(); });
        sync();
    }

    // Deletes the card and with it the child widgets. The editor's destructor sets the card to
    // null first for rows that are still shown, which turns this into a no-op for them.
    ~EntryFields() { delete card; }

    // Sets kind and value together from code, since changing the combo box by index would not run
    // its activated handler. The kind is assigned first so that sync() shows the fields that
    // belong to it.
    void setKind(const QString &next, const QString &valueText)
    {
        kind = next;
        value->setText(valueText);
        sync();
    }

    // Shows the fields of the kind and the labels of the stage.
    void sync()
    {
        // The stage belongs to the editor and can change after the row was made, so the labels are
        // worked out again on each call.
        const bool preschool = m_editor->m_stage == QLatin1String("preschool");
        subjectLabel->setText(m_editor->t(preschool ? QStringLiteral("Development area / skill") : QStringLiteral("Subject")));
        subject->setAccessibleName(subjectLabel->text());
        kindChoice->setCurrentIndex(std::max(0, kindChoice->findData(kind)));
        const bool observed = kind == QLatin1String("observation");
        observationLabel->setVisible(observed);
        observation->setVisible(observed);
        // A value that matches none of the choices gives index -1, which leaves the box without a
        // selection instead of showing an observation that was not recorded.
        if (observed)
            observation->setCurrentIndex(observation->findData(value->text()));
        valueLabel->setVisible(!observed);
        value->setVisible(!observed);
        valueLabel->setText(m_editor->t(kind == QLatin1String("symbol") ? QStringLiteral("Symbol exactly as reported")
                                                                        : QStringLiteral("Mark")));
        value->setAccessibleName(valueLabel->text());
        value->setInputMethodHints(kind == QLatin1String("symbol") ? Qt::ImhNone : Qt::ImhFormattedNumbersOnly);
        const bool scored = kind == QLatin1String("score");
        outOfLabel->setVisible(scored);
        outOf->setVisible(scored);
        // Symbols and observations mean little without an explanation of the labels, so these two
        // kinds carry a scale, while percentages and scores do not.
        const bool scaled = kind == QLatin1String("symbol") || observed;
        scaleLabel->setVisible(scaled);
        scale->setVisible(scaled);
        // The error waits for the first save attempt, marked by m_checked, and for a subject, so a
        // row that is still being started is not flagged.
        scaleError->setVisible(scaled && m_editor->m_checked && !subject->text().isEmpty() && scale->text().trimmed().isEmpty());
    }

    // Judges a row by subject and value alone. readReport() relies on this twice: to count the
    // places already taken, and to choose the rows that give way to imported entries.
    bool blank() const { return subject->text().trimmed().isEmpty() && value->text().trimmed().isEmpty(); }
    bool filled() const { return !blank(); }

    static const QList<std::pair<QString, QString>> kKinds;
    static const QList<std::pair<QString, QString>> kObservations;

    // Outermost widget of the row and the one placed in the entry list. This object owns it until
    // the editor's destructor sets it to null.
    QWidget *card;
    ZoriPanel *panel;
    QLabel *subjectLabel;
    QLineEdit *subject;
    QComboBox *kindChoice;
    QLabel *observationLabel;
    QComboBox *observation;
    QLabel *valueLabel;
    // Holds the mark for every kind as text. For an observation the field is hidden and contains
    // the stored word, such as "practising", rather than its label.
    QLineEdit *value;
    QLabel *outOfLabel;
    QLineEdit *outOf;
    QLabel *scaleLabel;
    QLineEdit *scale;
    QLabel *scaleError;
    QPlainTextEdit *notes;
    QPushButton *remove;
    // Current measure kind as stored in the record. It leads and the combo box follows: sync()
    // sets the box from it.
    QString kind;

private:
    static QLineEdit *lineEdit(QWidget *parent, const QString &name, int max)
    {
        auto *edit = new QLineEdit(parent);
        edit->setObjectName(name);
        edit->setMaxLength(max);
        return edit;
    }

    SchoolRecordEditor *m_editor;
};

// Each pair holds the stored value and then the English label, which goes through t() for display.
// The first pair is also the one sync() shows when the kind is not found, so the order matters.
const QList<std::pair<QString, QString>> SchoolRecordEditor::EntryFields::kKinds{
    {QStringLiteral("percentage"), QStringLiteral("Percentage")},
    {QStringLiteral("score"), QStringLiteral("Mark out of a total")},
    {QStringLiteral("symbol"), QStringLiteral("School symbol")},
    {QStringLiteral("observation"), QStringLiteral("Preschool observation")}};
const QList<std::pair<QString, QString>> SchoolRecordEditor::EntryFields::kObservations{
    {QStringLiteral("not-yet"), QStringLiteral("Not yet observed")},
    {QStringLiteral("practising"), QStringLiteral("Developing with practice")},
    {QStringLiteral("consistent"), QStringLiteral("Consistently observed")}};

// Starts from the stored correction when a record is given and from defaults otherwise. Widgets
// are built first, then filled, and refresh() comes last so that the first display already
// reflects the file, the message and the busy state.
SchoolRecordEditor::SchoolRecordEditor(SchoolReportReader *reader, SchoolRecordsController *controller,
                                       QString childLanguage, std::optional<SchoolRecord> record,
                                       std::optional<SchoolFile> initialFile, PickFile picker, QWidget *parent)
    : QWidget(parent), m_reader(reader), m_controller(controller), m_picker(std::move(picker)), m_record(std::move(record))
{
    setObjectName(QStringLiteral("school-record-editor"));
    // An empty function means that the caller supplied no picker, so the system file dialog is
    // used.
    if (!m_picker)
        m_picker = systemPicker(this);
    const QJsonObject correction = m_record ? m_record->correction() : QJsonObject();
    m_stage = correction.value(QStringLiteral("stage")).toString(QStringLiteral("school"));
    m_language = correction.value(QStringLiteral("language")).toString();
    // Without a stored language the child's language decides, by prefix and regardless of case:
    // "af" and "af-ZA" both give "af", anything else gives "en".
    if (m_language.isEmpty())
        m_language = childLanguage.toLower().startsWith(QLatin1String("af")) ? QStringLiteral("af") : QStringLiteral("en");

    // Has to exist before the helpers below run, because they and field() use it as parent, and
    // select() adds its label straight to its layout.
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("school-record-form"));
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(16, 12, 16, 24);
    column->setSpacing(8);
    const auto heading = [&](const QString &text) {
        auto *label = plainLabel(t(text), m_content);
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        column->addWidget(label);
    };
    const auto note = [&](const QString &text, const QString &name = QString()) {
        QLabel *label = plainLabel(text, m_content, name);
        setTextColour(label, ZoriLook::theme().mutedText);
        column->addWidget(label);
        return label;
    };

    heading(QStringLiteral("1 · Set the context"));
    // select() adds the label to the layout but returns the box unplaced, so adding the box right
    // after it keeps the two together.
    m_stageChoice = select(QStringLiteral("Learning stage"),
                           {{QStringLiteral("school"), QStringLiteral("School")}, {QStringLiteral("preschool"), QStringLiteral("Preschool")}},
                           m_stage, [this](const QString &value) { chooseStage(value); });
    m_stageChoice->setObjectName(QStringLiteral("choice-stage"));
    column->addWidget(m_stageChoice);
    column->addWidget(field(QStringLiteral("title"), QStringLiteral("Record title"), 1, 120, false, true));
    m_hint = note(QString(), QStringLiteral("context-hint"));
    column->addWidget(field(QStringLiteral("school"), QStringLiteral("School / preschool (optional)"), 1, 120, false, false));
    column->addWidget(field(QStringLiteral("grade"), QStringLiteral("Grade / group (optional)"), 1, 40, false, false));
    QComboBox *languageChoice = select(QStringLiteral("Report language"),
                                       {{QStringLiteral("en"), QStringLiteral("English")}, {QStringLiteral("af"), QStringLiteral("Afrikaans")}},
                                       m_language, [this](const QString &value) {
                                           m_language = value;
                                           refresh();
                                       });
    languageChoice->setObjectName(QStringLiteral("choice-language"));
    column->addWidget(languageChoice);
    column->addWidget(field(QStringLiteral("period"), QStringLiteral("Term / reporting period"), 1, 80, false, true));
    column->addWidget(field(QStringLiteral("date"), QStringLiteral("Report date (YYYY-MM-DD)"), 1, 10, false, true));
    column->addWidget(field(QStringLiteral("curriculum"), QStringLiteral("Curriculum / assessment context (optional)"), 1, 100,
                            false, false));

    heading(QStringLiteral("2 · Attach the original report"));
    note(t(QStringLiteral("PDF or photo · up to 10 MB. On this computer, marks are read automatically. Review them, then save "
                          "to update progress graphs.")));
    m_pick = new QPushButton(m_content);
    m_pick->setObjectName(QStringLiteral("pick-report"));
    connect(m_pick, &QPushButton::clicked, this, [this] { ErrorZone::launch(pick(), this); });
    column->addWidget(m_pick, 0, Qt::AlignLeft);
    m_read = new QPushButton(m_content);
    m_read->setObjectName(QStringLiteral("read-report"));
    connect(m_read, &QPushButton::clicked, this, [this] { ErrorZone::launch(readReport(), this); });
    column->addWidget(m_read, 0, Qt::AlignLeft);
    m_progress = new QProgressBar(m_content);
    // An empty range makes the bar show continuous activity, since no percentage is known while
    // the report is read.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(6);
    column->addWidget(m_progress);
    m_fileRow = new QWidget(m_content);
    auto *fileRow = new QHBoxLayout(m_fileRow);
    fileRow->setContentsMargins(0, 0, 0, 0);
    m_fileName = plainLabel(QString(), m_fileRow, QStringLiteral("attached-file"));
    m_removeFile = new QPushButton(QStringLiteral("\u2715"), m_fileRow);
    m_removeFile->setObjectName(QStringLiteral("remove-file"));
    m_removeFile->setToolTip(t(QStringLiteral("Remove file")));
    m_removeFile->setAccessibleName(t(QStringLiteral("Remove file")));
    // Raising the generation along with clearing the file makes any result tied to the old file
    // fail the comparison in readReport().
    connect(m_removeFile, &QPushButton::clicked, this, [this] {
        m_attachedFile.reset();
        ++m_fileGeneration;
        refresh();
    });
    fileRow->addWidget(m_fileName, 1);
    fileRow->addWidget(m_removeFile);
    column->addWidget(m_fileRow);
    if (m_record && m_record->data().value(QStringLiteral("hasFile")).toBool()) {
        note(t(QStringLiteral("The original report remains with the earlier record. Attach a file here if this correction has "
                              "its own report.")),
             QStringLiteral("has-file-note"));
    }

    heading(QStringLiteral("3 · Add marks, symbols or observations"));
    note(t(QStringLiteral("Use the school’s scale. Preschool observations can describe progress without a mark.")));
    m_entryList = new QVBoxLayout;
    column->addLayout(m_entryList);
    m_addEntry = new QPushButton(t(QStringLiteral("Add subject or observation")), m_content);
    m_addEntry->setObjectName(QStringLiteral("add-entry"));
    // The limit is tested here because addEntry() itself does not enforce it.
    connect(m_addEntry, &QPushButton::clicked, this, [this] {
        if (m_entries.size() < kMaximumEntries)
            addEntry();
        refresh();
    });
    column->addWidget(m_addEntry, 0, Qt::AlignLeft);
    column->addWidget(field(QStringLiteral("notes"), QStringLiteral("Overall notes / next steps (optional)"), 3, 2000, false, false));
    note(t(QStringLiteral("Saved records are visible to currently authorised staff at linked Vuvivovo Dereds. Independent "
                          "children can keep records too. No XP or Revez is changed.")));
    m_messageLabel = plainLabel(QString(), m_content, QStringLiteral("editor-message"));
    setTextColour(m_messageLabel, ZoriLook::theme().rewards);
    column->addWidget(m_messageLabel);
    m_save = new QPushButton(m_content);
    m_save->setObjectName(QStringLiteral("save-record"));
    m_save->setProperty("zoriFilled", true);
    connect(m_save, &QPushButton::clicked, this, [this] { ErrorZone::launch(save(), this); });
    column->addWidget(m_save);
    column->addStretch(1);

    // Fills the fields after they have all been registered. For a new record the correction is
    // empty, so every field stays blank except the date, which starts as today. Values that are
    // not strings are treated as absent.
    for (const QString &key : {QStringLiteral("title"), QStringLiteral("school"), QStringLiteral("grade"), QStringLiteral("period"),
                               QStringLiteral("date"), QStringLiteral("curriculum"), QStringLiteral("notes")}) {
        const QJsonValue value = correction.value(key);
        if (value.isString())
            setText(key, value.toString());
        else if (key == QLatin1String("date"))
            setText(key, QDate::currentDate().toString(Qt::ISODate));
    }
    if (m_record) {
        for (const QJsonObject &entry : m_record->entries())
            addEntry(entry);
    } else {
        addEntry();
    }

    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    setSeeThroughPage(scroll, m_content);
    ZoriShell::Options options;
    options.maxWidth = 760;
    auto *shell = new ZoriShell(t(m_record ? QStringLiteral("Correct school / preschool record")
                                           : QStringLiteral("Add school / preschool record")),
                                scroll, options, this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(shell);
    ZoriLook::applyTo(this);

    // Keeps the form in step with the controller, for instance to lock it while busy() is true.
    if (m_controller)
        connect(m_controller, &SchoolRecordsController::changed, this, &SchoolRecordEditor::refresh);
    // A file handed in from outside goes through the same validation as a picked one. If it fails,
    // the page still opens, with the message and no attachment.
    if (initialFile) {
        try {
            initialFile->validate();
            m_attachedFile = initialFile;
            ++m_fileGeneration;
            readAfterFirstFrame();
        } catch (const FormatException &) {
            m_message = SchoolFile::kInvalid;
        }
    }
    refresh();
}

// Removed rows delete their own cards while the page still exists. The shown rows let go of their
// cards first, so that those widgets have one owner and are not deleted twice.
SchoolRecordEditor::~SchoolRecordEditor()
{
    qDeleteAll(m_removed);
    m_removed.clear();
    // The shown entries' widgets go with the page.
    for (EntryFields *entry : std::as_const(m_entries))
        entry->card = nullptr;
    qDeleteAll(m_entries);
}

// Wraps the editor together with the controller's current revision before pushing it. The
// controller is dereferenced here, so unlike in the constructor it must not be null.
QCoro::Task<> SchoolRecordEditor::open(Navigator *navigator, SchoolReportReader *reader, SchoolRecordsController *controller,
                                       QString childLanguage, std::optional<SchoolRecord> record,
                                       std::optional<SchoolFile> initialFile, PickFile picker)
{
    auto *editor = new SchoolRecordEditor(reader, controller, std::move(childLanguage), std::move(record),
                                          std::move(initialFile), std::move(picker));
    co_await navigator->push(new SessionScopedContent(controller->revision(), editor),
                             RouteSettings{QStringLiteral("school-record-editor"), QVariant()});
}

SchoolRecordEditor::PickFile SchoolRecordEditor::systemPicker(QWidget *parent)
{
    // The returned function may be called later than the widget lives, so it keeps a guarded
    // pointer and not the bare one.
    const QPointer<QWidget> owner(parent);
    return [owner] { return pickWithDialog(owner); };
}

// Puts the reading off until control is back in the event loop, because readReport() needs a
// navigator that the page cannot find while it is still being constructed. If the page is not
// visible by then, nothing starts and the user can still press the read button.
void SchoolRecordEditor::readAfterFirstFrame()
{
    const QPointer<SchoolRecordEditor> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && self->isVisible())
            ErrorZone::launch(self->readReport(), self);
    });
}

QString SchoolRecordEditor::t(const QString &english) const
{
    return FamilyV3Copy::of(this).text(english);
}

// Makes a box with label, input and a hidden "Required" line, and registers it under its key so
// that text(), setText() and checkFields() can find it. The caller places the returned box in the
// layout. The number flag only suggests a keyboard and checks nothing.
QWidget *SchoolRecordEditor::field(const QString &key, const QString &label, int lines, int max, bool number, bool required)
{
    auto *box = new QWidget(m_content);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(plainLabel(t(label), box));
    QWidget *input = nullptr;
    // More than one line gives a plain text edit with the added length limit; a single line can
    // use the limit built into QLineEdit.
    if (lines > 1) {
        auto *plain = new QPlainTextEdit(box);
        setLines(plain, lines);
        limitPlainText(plain, max);
        input = plain;
    } else {
        auto *line = new QLineEdit(box);
        line->setMaxLength(max);
        if (number)
            line->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        input = line;
    }
    input->setObjectName(QStringLiteral("field-") + key);
    input->setAccessibleName(t(label));
    column->addWidget(input);
    QLabel *error = plainLabel(t(QStringLiteral("Required")), box, QStringLiteral("field-required"));
    setTextColour(error, ZoriLook::theme().error);
    error->hide();
    column->addWidget(error);
    m_fields.append({key, Field{input, error, required}});
    return box;
}

QComboBox *SchoolRecordEditor::select(const QString &label, const QList<std::pair<QString, QString>> &choices,
                                      const QString &value, std::function<void(const QString &)> onChanged)
{
    auto *layout = qobject_cast<QVBoxLayout *>(m_content->layout());
    layout->addWidget(plainLabel(t(label), m_content));
    auto *choice = new QComboBox(m_content);
    choice->setAccessibleName(t(label));
    choice->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    for (const auto &[item, text] : choices)
        choice->addItem(t(text), item);
    // An unknown value gives -1 from findData(), so the first choice is shown instead.
    choice->setCurrentIndex(std::max(0, choice->findData(value)));
    connect(choice, &QComboBox::activated, this, [choice, onChanged](int index) { onChanged(choice->itemData(index).toString()); });
    return choice;
}

// An unregistered key reads as empty text and raises no error, so a mistyped key looks just like a
// field left blank.
QString SchoolRecordEditor::text(const QString &key) const
{
    for (const auto &[name, field] : m_fields) {
        if (name == key)
            return inputText(field.input);
    }
    return QString();
}

void SchoolRecordEditor::setText(const QString &key, const QString &value)
{
    for (const auto &[name, field] : m_fields) {
        if (name != key)
            continue;
        if (auto *line = qobject_cast<QLineEdit *>(field.input))
            line->setText(value);
        else if (auto *plain = qobject_cast<QPlainTextEdit *>(field.input))
            plain->setPlainText(value);
    }
}

int SchoolRecordEditor::entryCount() const
{
    return int(m_entries.size());
}

// Appends the row to both the list and the layout but does not check the maximum or call
// refresh(). Callers that add rows after construction see to both.
SchoolRecordEditor::EntryFields *SchoolRecordEditor::addEntry(const QJsonObject &entry)
{
    auto *fields = new EntryFields(this, entry);
    m_entries.append(fields);
    m_entryList->addWidget(fields->card);
    // Shown at once, not on the layout's next turn, so the form reads whole straight away.
    fields->card->show();
    connect(fields->remove, &QPushButton::clicked, this, [this, fields] { removeEntry(fields); });
    return fields;
}

// Often runs from the click of a button inside the card, so deleting the card here would destroy
// the sender in the middle of its own signal. The row is parked in m_removed instead. A second
// call for the same row finds nothing to remove and returns.
void SchoolRecordEditor::removeEntry(EntryFields *entry)
{
    if (!m_entries.removeOne(entry))
        return;
    // The fields stay until the page closes; only their card leaves the form.
    entry->card->hide();
    m_entryList->removeWidget(entry->card);
    m_removed.append(entry);
    refresh();
}

void SchoolRecordEditor::chooseStage(const QString &stage)
{
    m_stage = stage;
    // Converts the starting row when it is the sole one and has no subject yet; with more rows or
    // a named subject, the kinds are left as they are. Going back to school does not undo the
    // change.
    if (stage == QLatin1String("preschool") && m_entries.size() == 1 && m_entries.first()->subject->text().isEmpty()) {
        EntryFields *only = m_entries.first();
        only->scale->setText(t(QStringLiteral("Parent observations")));
        only->setKind(QStringLiteral("observation"), QStringLiteral("practising"));
    }
    refresh();
}

void SchoolRecordEditor::setMessage(std::optional<QString> message)
{
    m_message = std::move(message);
    refresh();
}

// Marks all missing fields in one pass instead of stopping at the first, so the user sees
// everything that is needed. Marks, dates and duplicate subjects are left to save().
bool SchoolRecordEditor::checkFields()
{
    // Set before the rows are synced, since sync() shows the scale error only once a check has
    // been made.
    m_checked = true;
    bool passed = true;
    for (const auto &[name, field] : std::as_const(m_fields)) {
        const bool missing = field.required && inputText(field.input).trimmed().isEmpty();
        field.error->setVisible(missing);
        passed = passed && !missing;
    }
    for (EntryFields *entry : std::as_const(m_entries)) {
        entry->sync();
        const bool scaled = entry->kind == QLatin1String("symbol") || entry->kind == QLatin1String("observation");
        // A row without a subject is let through here; save() decides whether it is untouched and
        // can be skipped or is incomplete.
        if (scaled && !entry->subject->text().isEmpty() && entry->scale->text().trimmed().isEmpty())
            passed = false;
    }
    return passed;
}

// The single place where state reaches the widgets. Code that changes the stage, language, file,
// flags, message or number of rows calls it afterwards, or the screen keeps showing the old state.
// It changes no state itself, so repeated calls do no harm.
void SchoolRecordEditor::refresh()
{
    const bool busy = m_controller && m_controller->busy();
    const bool afrikaans = m_language == QLatin1String("af");
    m_content->setEnabled(!busy);
    // This hint and the read button follow the chosen report language, not the translation lookup
    // in t(), which is why the language handler calls refresh().
    m_hint->setText(afrikaans ? QStringLiteral("Vul dieselfde skool, graad/groep en kurrikulum op elke verslag in om punte oor "
                                               "tyd te vergelyk. Sonder hierdie besonderhede bly dit ’n afsonderlike verslag.")
                              : QStringLiteral("Enter the same school, grade/group and curriculum on each report to compare "
                                               "marks over time. Without those details, it stays a standalone report."));
    m_stageChoice->setCurrentIndex(std::max(0, m_stageChoice->findData(m_stage)));
    m_pick->setText(t(m_picking ? QStringLiteral("Choosing file…") : QStringLiteral("Choose report or photo")));
    m_pick->setEnabled(!m_picking && !m_reading);
    m_read->setVisible(m_attachedFile.has_value());
    m_read->setText(m_reading ? (afrikaans ? QStringLiteral("Lees op hierdie toestel…") : QStringLiteral("Reading on this device…"))
                              : (afrikaans ? QStringLiteral("Lees en hersien punte") : QStringLiteral("Read and review marks")));
    m_read->setEnabled(!m_picking && !m_reading);
    m_progress->setVisible(m_reading);
    m_fileRow->setVisible(m_attachedFile.has_value());
    if (m_attachedFile) {
        // Rounds up to whole kilobytes: 2048 bytes show as 2 KB, 2049 as 3 KB, and a single byte
        // as 1 KB instead of 0.
        const qint64 kilobytes = (m_attachedFile->bytes().size() + 1023) / 1024;
        m_fileName->setText(m_attachedFile->fileName() + QStringLiteral(", ") + QString::number(kilobytes) + QStringLiteral(" KB"));
    }
    m_removeFile->setEnabled(!m_picking && !m_reading);
    for (EntryFields *entry : std::as_const(m_entries))
        entry->sync();
    m_addEntry->setVisible(m_entries.size() < kMaximumEntries);
    m_messageLabel->setVisible(m_message.has_value());
    m_messageLabel->setText(m_message ? t(*m_message) : QString());
    // A button treats a lone ampersand as a shortcut marker and hides it, so the label is passed
    // through literalAmpersands().
    m_save->setText(literalAmpersands(busy ? t(QStringLiteral("Saving…")) : t(QStringLiteral("Save record & upload report"))));
    m_save->setEnabled(!busy && !m_picking && !m_reading);
}

// Does nothing when the page is not inside a navigator.
void SchoolRecordEditor::close()
{
    if (Navigator *navigator = Navigator::of(this))
        navigator->pop();
}

// Chooses, loads and validates a file, attaches it and then starts the reading. The current
// attachment is replaced only after every check has passed, so cancelling or failing leaves it in
// place.
QCoro::Task<> SchoolRecordEditor::pick()
{
    if (m_picking || m_reading || !m_controller || !m_controller->canDraft())
        co_return;
    // After each wait the page or the controller may have been deleted, so from here on members
    // are reached through these guarded pointers.
    const QPointer<SchoolRecordEditor> self(this);
    const QPointer<SchoolRecordsController> controller = m_controller;
    m_picking = true;
    refresh();
    bool attached = false;
    try {
        const std::optional<PickedSchoolFile> picked = co_await m_picker();
        if (picked) {
            // The size reported by the picker is tested before loading, so an oversized file is
            // turned away without being read into memory.
            if (picked->size > SchoolFile::kMaximumBytes)
                throw FormatException(SchoolFile::kInvalid);
            std::optional<QByteArray> bytes = picked->bytes;
            // A picker may deliver the bytes directly; otherwise they are read from the path on a
            // worker thread, which keeps the window responsive. The path is copied into the task,
            // which therefore does not depend on the page.
            if (!bytes) {
                const QString path = picked->path;
                bytes = co_await QtConcurrent::run([path] { return readLimited(path, SchoolFile::kMaximumBytes); });
            }
            if (!bytes)
                throw FormatException(SchoolFile::kInvalid);
            // The type comes from the file name: pdf and png are matched without regard to case,
            // and everything else is labelled as JPEG. The call to validate() below then decides
            // whether the file is accepted.
            const QString extension = QFileInfo(picked->name).suffix().toLower();
            const QString type = extension == QLatin1String("pdf")   ? QStringLiteral("application/pdf")
                                 : extension == QLatin1String("png") ? QStringLiteral("image/png")
                                                                     : QStringLiteral("image/jpeg");
            SchoolFile file(picked->name, type, *bytes);
            file.validate();
            if (!controller)
                throw StateError(QStringLiteral("Your account changed."));
            // Loading may have taken a while, so the controller is checked again just before the
            // file is attached.
            co_await controller->check();
            if (self) {
                self->m_attachedFile = file;
                ++self->m_fileGeneration;
                self->m_message.reset();
                attached = true;
            }
        }
    } catch (const std::exception &) {
        if (self)
            self->m_message = SchoolFile::kInvalid;
    }
    if (!self)
        co_return;
    // Has to be cleared before readReport() is called, because that method returns at once while
    // m_picking is set.
    self->m_picking = false;
    self->refresh();
    if (attached)
        co_await self->readReport();
}

// Reads the attached report, lets the user review the result and then moves the accepted entries
// into the form. m_reading stays set during the review as well, so picking, removing the file and
// saving remain blocked until it ends.
QCoro::Task<> SchoolRecordEditor::readReport()
{
    if (!m_attachedFile || m_picking || m_reading || !m_controller || !m_controller->canDraft() || !m_reader)
        co_return;
    const QPointer<SchoolRecordEditor> self(this);
    const QPointer<SchoolRecordsController> controller = m_controller;
    SchoolReportReader *reader = m_reader;
    // A copy of the file and its generation are taken now, since the members cannot be relied on
    // after a wait. A result is used only if the generation is still the same.
    const SchoolFile file = *m_attachedFile;
    const quint64 generation = m_fileGeneration;
    m_reading = true;
    m_message.reset();
    refresh();
    try {
        if (!controller)
            throw StateError(QStringLiteral("Your account changed."));
        co_await controller->check();
        const SchoolReportDraft draft = co_await reader->read(file);
        if (!controller)
            throw StateError(QStringLiteral("Your account changed."));
        // The check is repeated after reading, so a draft is not shown if the controller no longer
        // accepts it.
        co_await controller->check();
        Navigator *navigator = self ? Navigator::of(self) : nullptr;
        if (self && navigator && self->m_fileGeneration == generation) {
            int filled = 0;
            QStringList subjects;
            for (EntryFields *entry : std::as_const(self->m_entries)) {
                // Counts the rows that will be kept. With 3 filled rows the review may return at
                // most kMaximumEntries - 3 entries; blank rows take no place because they are
                // removed before the import.
                filled += entry->filled() ? 1 : 0;
                subjects << entry->subject->text();
            }
            // The period is passed on only when rows are being kept, as it then already describes
            // marks in the form. Without filled rows the review gets no period to compare with.
            const std::optional<QString> recordPeriod =
                filled >= 1 ? std::optional<QString>(self->text(QStringLiteral("period"))) : std::nullopt;
            const std::optional<SchoolReportImport> answer =
                co_await SchoolReportReview::open(navigator, controller->revision(), file, draft, kMaximumEntries - filled,
                                                  subjects, recordPeriod, self->m_language == QLatin1String("af"));
            if (!controller)
                throw StateError(QStringLiteral("Your account changed."));
            co_await controller->check();
            // No answer means that the review ended without an import, and the form stays as it
            // was.
            if (self && answer && self->m_fileGeneration == generation) {
                // removeEntry() changes m_entries, so the loop runs over a copy of the list.
                const QList<EntryFields *> shown = self->m_entries;
                for (EntryFields *entry : shown) {
                    if (entry->blank())
                        self->removeEntry(entry);
                }
                for (const QJsonObject &entry : answer->importedEntries)
                    self->addEntry(entry);
                if (answer->importedPeriod)
                    self->setText(QStringLiteral("period"), *answer->importedPeriod);
                self->m_message = kReviewed;
            }
        }
    } catch (const std::exception &) {
        // The failure is reported only while the page exists and the controller is still current;
        // otherwise the flag is cleared below without a message.
        if (self && controller && controller->current())
            self->m_message = kReadFailed;
    }
    if (!self)
        co_return;
    self->m_reading = false;
    self->refresh();
}

// Turns the form into one JSON record in three stages: required fields, then the rows, then the
// hand-over to the controller. A problem in the first two leaves the form open with the input
// intact.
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
    // A bad date makes the loop below stop before its first row, so date and row problems end in
    // the same message.
    bool valid = realDate(date);
    QStringList seen;
    for (EntryFields *entry : std::as_const(m_entries)) {
        if (!valid)
            break;
        const QString subject = entry->subject->text().trimmed();
        const QString value = entry->value->text().trimmed();
        const QString notes = entry->notes->toPlainText().trimmed();
        // A new observation row already contains "practising", so that value counts as untouched.
        // Such a row with no subject and no notes is skipped, while the same row with notes is
        // refused for lacking a subject.
        const bool untouched = value.isEmpty()
                               || (entry->kind == QLatin1String("observation") && entry->value->text() == QLatin1String("practising"));
        if (subject.isEmpty() && notes.isEmpty() && untouched)
            continue;
        // Subjects must be unique regardless of case: "Maths" and "maths" in one record are
        // refused.
        if (subject.isEmpty() || seen.contains(subject.toLower())) {
            valid = false;
            break;
        }
        seen << subject.toLower();
        QJsonObject measure;
        if (entry->kind == QLatin1String("percentage") || entry->kind == QLatin1String("score")) {
            const bool scored = entry->kind == QLatin1String("score");
            const std::optional<double> v = decimal(entry->value->text());
            // A percentage is treated as a mark out of 100, so one test covers both kinds. 45 out
            // of 60 passes, 61 out of 60 fails, and a total of 0 or above 100000 is refused.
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
            // Symbols and observations are kept as text and need both a value and a scale. No
            // number is read from them.
            const QString scale = entry->scale->text().trimmed();
            if (value.isEmpty() || value.size() > 24 || scale.isEmpty()) {
                valid = false;
                break;
            }
            measure = QJsonObject{{QStringLiteral("kind"), entry->kind}, {QStringLiteral("value"), value}, {QStringLiteral("scale"), scale}};
        }
        entries.append(QJsonObject{{QStringLiteral("subject"), subject}, {QStringLiteral("measure"), measure}, {QStringLiteral("notes"), notes}});
    }
    // A record needs some content, but an attached report alone is enough, so the list of entries
    // may be empty when there is a file.
    if (!valid || (entries.isEmpty() && !m_attachedFile)) {
        setMessage(kCheckFailed);
        co_return;
    }
    QJsonObject record;
    for (const QString &key : {QStringLiteral("title"), QStringLiteral("school"), QStringLiteral("grade"), QStringLiteral("period"),
                               QStringLiteral("date"), QStringLiteral("curriculum"), QStringLiteral("notes")})
        record.insert(key, text(key).trimmed());
    record.insert(QStringLiteral("stage"), m_stage);
    record.insert(QStringLiteral("language"), m_language);
    record.insert(QStringLiteral("entries"), entries);
    // The record carries just the descriptor; the file itself travels as the second argument of
    // save(). Both this and replacesId are written as an explicit null when absent.
    record.insert(QStringLiteral("attachment"), m_attachedFile ? QJsonValue(m_attachedFile->descriptor()) : QJsonValue(QJsonValue::Null));
    // A correction is sent as a new record that names the one it replaces.
    record.insert(QStringLiteral("replacesId"), m_record ? QJsonValue(m_record->id()) : QJsonValue(QJsonValue::Null));

    const QPointer<SchoolRecordEditor> self(this);
    const QPointer<SchoolRecordsController> controller = m_controller;
    co_await controller->save(record, m_attachedFile);
    // If the page or the controller went away during the save, or the controller is no longer
    // current, there is no form left to update on its behalf.
    if (!self || !controller || !controller->current())
        co_return;
    // The page closes when the save is pending or ended without an error. Only an error with
    // nothing pending keeps it open, so the input is not lost and can be saved again.
    if (controller->pending() || !controller->error()) {
        self->close();
        co_return;
    }
    self->setMessage(kNotPreserved);
}
