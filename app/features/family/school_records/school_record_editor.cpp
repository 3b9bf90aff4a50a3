/*
 * Builds a one-page form for adding or correcting a school record and keeps it in step with its
 * state. The constructor creates the inputs, fills them from the record's correction data or with
 * defaults, then calls refresh, which derives texts, visibility and enabled states from the
 * members. Handlers change members first and call refresh afterwards. Typed text lives in the
 * widgets and is reached by key through m_fields, while stage, language, attached file and message
 * live in members. Removed entry rows wait in m_removed until the destructor.
 */
#include "features/family/school_records/school_record_editor.h"

#include "kit/ui/language_reread.h"
#include "core/app_exception.h"
#include "core/error_zone.h"
#include "features/family/school_records/school_record_entry_fields.h"
#include "features/family/school_records/school_records_controller.h"
#include "kit/family/family_copy.h"
#include "features/family/client/session_scoped_content.h"
#include "kit/zori/zori_look.h"
#include "kit/zori/zori_shell.h"
#include "platform/routing/navigator.h"
#include "kit/ui/literal_ampersands.h"
#include "kit/ui/plain_label.h"
#include "kit/ui/see_through_page.h"
#include "kit/ui/text_colour.h"

#include <QComboBox>
#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

// The order of the steps matters: m_content and its column must exist before field and select,
// which use them, and values can be set only once the inputs are registered in m_fields. The
// controller may be null, and the form then never counts as busy.
SchoolRecordEditor::SchoolRecordEditor(SchoolReportReader *reader, SchoolRecordsController *controller,
                                       QString childLanguage, std::optional<SchoolRecord> record,
                                       std::optional<SchoolFile> initialFile, PickFile picker, QWidget *parent)
    : QWidget(parent), m_reader(reader), m_controller(controller), m_picker(std::move(picker)), m_record(std::move(record))
{
    setObjectName(QStringLiteral("school-record-editor"));
    if (!m_picker)
        m_picker = systemPicker(this);
    // A new record gives an empty object, so each lookup below falls back to its default.
    const QJsonObject correction = m_record ? m_record->correction() : QJsonObject();
    m_stage = correction.value(QStringLiteral("stage")).toString(QStringLiteral("school"));
    m_language = correction.value(QStringLiteral("language")).toString();
    // A correction that names a language keeps it. Otherwise the prefix of the child's language
    // decides: "Afrikaans" and "af-ZA" both give "af", anything else gives "en".
    if (m_language.isEmpty())
        m_language = childLanguage.toLower().startsWith(QLatin1String("af")) ? QStringLiteral("af") : QStringLiteral("en");

    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("school-record-form"));
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(16, 12, 16, 24);
    column->setSpacing(8);
    // The form is built before it is placed: every text reads the language again once it is shown.
    const auto heading = [&](const QString &text) {
        auto *label = plainLabel(QString(), m_content);
        // The text is captured by value because the callback runs again on a language change,
        // after the heading lambda's argument is gone.
        LanguageReread::text(label, [this, text] { return t(text); });
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        column->addWidget(label);
    };
    const auto note = [&](const QString &english, const QString &name = QString()) {
        QLabel *label = plainLabel(QString(), m_content, name);
        // Without a text the label gets no rereading callback, which leaves its wording to
        // refresh, as with the context hint.
        if (!english.isEmpty())
            LanguageReread::text(label, [this, english] { return t(english); });
        setTextColour(label, ZoriLook::theme().mutedText);
        column->addWidget(label);
        return label;
    };

    heading(QStringLiteral("1 · Set the context"));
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
                                           // This is the report's language only: t() does not read
                                           // it, but refresh words the hint and the read button by
                                           // it.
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
    note((QStringLiteral("PDF or photo · up to 10 MB. On this computer, marks are read automatically. Review them, then save "
                          "to update progress graphs.")));
    m_pick = new QPushButton(m_content);
    m_pick->setObjectName(QStringLiteral("pick-report"));
    // pick() is a coroutine and a slot cannot await it, so its task is handed to
    // ErrorZone::launch.
    connect(m_pick, &QPushButton::clicked, this, [this] { ErrorZone::launch(pick(), this); });
    column->addWidget(m_pick, 0, Qt::AlignLeft);
    m_read = new QPushButton(m_content);
    m_read->setObjectName(QStringLiteral("read-report"));
    connect(m_read, &QPushButton::clicked, this, [this] { ErrorZone::launch(readReport(), this); });
    column->addWidget(m_read, 0, Qt::AlignLeft);
    m_progress = new QProgressBar(m_content);
    // A range of 0 to 0 makes Qt show a moving busy bar, as no measurable progress is reported.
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
    connect(m_removeFile, &QPushButton::clicked, this, [this] {
        m_attachedFile.reset();
        // Goes up together with a change of the attached file, so a number noted before the change
        // no longer matches.
        ++m_fileGeneration;
        refresh();
    });
    fileRow->addWidget(m_fileName, 1);
    fileRow->addWidget(m_removeFile);
    column->addWidget(m_fileRow);
    m_messageLabel = plainLabel(QString(), m_content, QStringLiteral("editor-message"));
    keepTextColour(m_messageLabel, ZoriLook::theme().rewards);
    column->addWidget(m_messageLabel);
    // Only a note is shown for the earlier file; it is not put into m_attachedFile.
    if (m_record && m_record->data().value(QStringLiteral("hasFile")).toBool()) {
        note((QStringLiteral("The original report remains with the earlier record. Attach a file here if this correction has "
                              "its own report.")),
             QStringLiteral("has-file-note"));
    }

    heading(QStringLiteral("3 · Add marks, symbols or observations"));
    note((QStringLiteral("Use the school’s scale. Preschool observations can describe progress without a mark.")));
    m_entryList = new QVBoxLayout;
    column->addLayout(m_entryList);
    m_addEntry = new QPushButton(m_content);
    m_addEntry->setObjectName(QStringLiteral("add-entry"));
    connect(m_addEntry, &QPushButton::clicked, this, [this] {
        // refresh hides the button once the limit is reached, and the count is checked again here
        // because addEntry itself has no limit.
        if (m_entries.size() < kMaximumEntries)
            addEntry();
        refresh();
    });
    column->addWidget(m_addEntry, 0, Qt::AlignLeft);
    column->addWidget(field(QStringLiteral("notes"), QStringLiteral("Overall notes / next steps (optional)"), 3, 2000, false, false));
    note((QStringLiteral("Saved records are visible to currently authorised staff at linked Vuvivovo Dereds. Independent "
                          "children can keep records too. No XP or Revez is changed.")));
    m_saveMessageLabel = plainLabel(QString(), m_content, QStringLiteral("editor-save-message"));
    keepTextColour(m_saveMessageLabel, ZoriLook::theme().rewards);
    column->addWidget(m_saveMessageLabel);
    m_save = new QPushButton(m_content);
    m_save->setObjectName(QStringLiteral("save-record"));
    m_save->setProperty("zoriFilled", true);
    connect(m_save, &QPushButton::clicked, this, [this] { ErrorZone::launch(save(), this); });
    column->addWidget(m_save);
    column->addStretch(1);

    // These are the keys registered through field above; one left out of this list would not be
    // prefilled. For a new record none has a value, so the inputs stay blank except the date,
    // which starts as today.
    for (const QString &key : {QStringLiteral("title"), QStringLiteral("school"), QStringLiteral("grade"), QStringLiteral("period"),
                               QStringLiteral("date"), QStringLiteral("curriculum"), QStringLiteral("notes")}) {
        const QJsonValue value = correction.value(key);
        if (value.isString())
            setText(key, value.toString());
        else if (key == QLatin1String("date"))
            setText(key, QDate::currentDate().toString(Qt::ISODate));
    }
    // A correction gets one row for each saved entry, which may be none, while a new record starts
    // with one blank row.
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
    auto *shell = new ZoriShell(QString(), scroll, options, this);
    // The lambda is copied into the watcher below and outlives the constructor, so it captures the
    // shell pointer by value.
    const auto title = [this, shell] {
        shell->setTitle(t(m_record ? QStringLiteral("Correct school / preschool record") : QStringLiteral("Add school / preschool record")));
    };
    title();
    // Texts that refresh sets directly have no rereading callback of their own, so a language
    // change has to run it again.
    LanguageReread::watch(this, [this, title] {
        title();
        refresh();
    });
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(shell);
    ZoriLook::applyTo(this);

    // The busy state comes from the controller, so its signal must redraw the form. With this page
    // as receiver, the connection ends when the page is destroyed.
    if (m_controller)
        connect(m_controller, &SchoolRecordsController::changed, this, &SchoolRecordEditor::refresh);
    if (initialFile) {
        try {
            // This throws for an unfit file, so it comes before the assignment and a rejected file
            // is never attached. The handler can set m_message directly because the refresh below
            // shows it.
            initialFile->validate();
            m_attachedFile = initialFile;
            ++m_fileGeneration;
            readAfterFirstFrame();
        } catch (const FormatException &) {
            m_message = SchoolFile::kInvalid;
        }
    }
    // Needed even without a file: the pick, read, add and save buttons have no text until this
    // first call.
    refresh();
}

// The body runs before QWidget deletes its children, so the cards of removed entries still exist
// here. Those entries keep their card pointer, while the shown ones lose it first, which leaves
// their cards to Qt's parent and child ownership.
SchoolRecordEditor::~SchoolRecordEditor()
{
    qDeleteAll(m_removed);
    m_removed.clear();
    // The shown entries' widgets go with the page.
    for (EntryFields *entry : std::as_const(m_entries))
        entry->card = nullptr;
    qDeleteAll(m_entries);
}

// The controller must not be null here, unlike in the constructor, because its revision is read at
// once. The editor is created without a parent and handed over inside the pushed content.
QCoro::Task<> SchoolRecordEditor::open(Navigator *navigator, SchoolReportReader *reader, SchoolRecordsController *controller,
                                       QString childLanguage, std::optional<SchoolRecord> record,
                                       std::optional<SchoolFile> initialFile, PickFile picker)
{
    auto *editor = new SchoolRecordEditor(reader, controller, std::move(childLanguage), std::move(record),
                                          std::move(initialFile), std::move(picker));
    co_await navigator->push(new SessionScopedContent(controller->revision(), editor),
                             RouteSettings{QStringLiteral("school-record-editor"), QVariant()});
}

// Labels and m_message are kept in English and pass through here when displayed, so a language
// change needs no translated copies to be replaced.
QString SchoolRecordEditor::t(const QString &english) const
{
    return FamilyCopy::of(this).text(english);
}

// Returns a box with caption, input and a hidden error label for the caller to place. The input is
// registered under the key, which is how text and setText find it. More than one line gives a
// QPlainTextEdit, otherwise a QLineEdit.
QWidget *SchoolRecordEditor::field(const QString &key, const QString &label, int lines, int max, bool number, bool required)
{
    auto *box = new QWidget(m_content);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    QLabel *caption = plainLabel(QString(), box);
    LanguageReread::text(caption, [this, label] { return t(label); });
    column->addWidget(caption);
    QWidget *input = nullptr;
    if (lines > 1) {
        auto *plain = new QPlainTextEdit(box);
        setLines(plain, lines);
        // QPlainTextEdit has no maximum length of its own, so it needs this helper, while
        // QLineEdit has one built in.
        limitPlainText(plain, max);
        input = plain;
    } else {
        auto *line = new QLineEdit(box);
        line->setMaxLength(max);
        // Only a hint for input methods such as on-screen keyboards. Letters can still be typed,
        // so it does not check the value.
        if (number)
            line->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        input = line;
    }
    input->setObjectName(QStringLiteral("field-") + key);
    input->setAccessibleName(t(label));
    // The accessible name is separate from the caption's text, so it needs its own watcher to
    // follow the language.
    LanguageReread::watch(input, [this, input, label] { input->setAccessibleName(t(label)); });
    column->addWidget(input);
    QLabel *error = plainLabel(QString(), box, QStringLiteral("field-required"));
    LanguageReread::text(error, [this] { return t(QStringLiteral("Required")); });
    setTextColour(error, ZoriLook::theme().error);
    error->hide();
    column->addWidget(error);
    m_fields.append({key, Field{input, error, required}});
    return box;
}

// Adds the caption to the form at once but leaves the combo box to the caller, which must add it
// next to keep the two together. m_content must already have its QVBoxLayout.
QComboBox *SchoolRecordEditor::select(const QString &label, const QList<std::pair<QString, QString>> &choices,
                                      const QString &value, std::function<void(const QString &)> onChanged)
{
    auto *layout = qobject_cast<QVBoxLayout *>(m_content->layout());
    QLabel *caption = plainLabel(QString(), m_content);
    LanguageReread::text(caption, [this, label] { return t(label); });
    layout->addWidget(caption);
    auto *choice = new QComboBox(m_content);
    choice->setAccessibleName(t(label));
    LanguageReread::watch(choice, [this, choice, label] { choice->setAccessibleName(t(label)); });
    choice->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QStringList texts;
    for (const auto &[item, text] : choices) {
        // The code goes into the item data and the wording into the text, so translating the items
        // affects neither findData nor the value passed to onChanged.
        choice->addItem(text, item);
        texts << text;
    }
    LanguageReread::items(choice, texts, [this](const QString &english) { return t(english); });
    // findData gives -1 for an unknown value, and max turns that into 0, the first choice.
    choice->setCurrentIndex(std::max(0, choice->findData(value)));
    // activated fires only when the user makes a choice. refresh also sets the stage index, and
    // with currentIndexChanged that could lead back into chooseStage.
    connect(choice, &QComboBox::activated, this, [choice, onChanged](int index) { onChanged(choice->itemData(index).toString()); });
    return choice;
}

// An unknown key gives the same empty string as an empty input, so the key must match one passed
// to field.
QString SchoolRecordEditor::text(const QString &key) const
{
    for (const auto &[name, field] : m_fields) {
        if (name == key)
            return inputText(field.input);
    }
    return QString();
}

// Handles both input kinds that field creates. A key that was never registered changes nothing.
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

// Counts the rows on the form; removed ones have already left m_entries.
int SchoolRecordEditor::entryCount() const
{
    return int(m_entries.size());
}

SchoolRecordEditor::EntryFields *SchoolRecordEditor::addEntry(const QJsonObject &entry)
{
    auto *fields = new EntryFields(this, entry);
    m_entries.append(fields);
    m_entryList->addWidget(fields->card);
    // Shown at once, not on the layout's next turn, so the form reads whole straight away.
    fields->card->show();
    // The lambda keeps a raw pointer, which stays valid after removal because the entry then moves
    // to m_removed and is not deleted.
    connect(fields->remove, &QPushButton::clicked, this, [this, fields] { removeEntry(fields); });
    return fields;
}

void SchoolRecordEditor::removeEntry(EntryFields *entry)
{
    // An entry that has already left the list is ignored. Appending it to m_removed twice would
    // make the destructor delete it twice.
    if (!m_entries.removeOne(entry))
        return;
    // The fields stay until the page closes; only their card leaves the form.
    entry->card->hide();
    // The click that leads here comes from the entry's own button, so deleting the entry now could
    // destroy the sender while its signal is still running.
    m_entryList->removeWidget(entry->card);
    m_removed.append(entry);
    refresh();
}

void SchoolRecordEditor::chooseStage(const QString &stage)
{
    m_stage = stage;
    // Prefills only a form with a single row and no subject yet. Once the parent has typed a
    // subject or added a second row, the switch leaves the entries alone. Going back to school
    // does not undo the prefill.
    if (stage == QLatin1String("preschool") && m_entries.size() == 1 && m_entries.first()->subject->text().isEmpty()) {
        EntryFields *only = m_entries.first();
        // Put in as field content in the current language and not registered here for rereading,
        // unlike the captions.
        only->scale->setText(t(QStringLiteral("Parent observations")));
        only->setKind(QStringLiteral("observation"), QStringLiteral("practising"));
    }
    refresh();
}

// The message stays in English here; refresh translates it and chooses the label. Passing none
// hides both labels.
void SchoolRecordEditor::setMessage(std::optional<QString> message, bool atSave)
{
    m_message = std::move(message);
    m_messageAtSave = atSave;
    refresh();
}

// Reads the members and writes them to the widgets, so repeated calls do no harm. Code that
// changes a flag, the file, the stage or the entry list must call it afterwards, or the form keeps
// showing the old state.
void SchoolRecordEditor::refresh()
{
    // QPointer turns null when the controller is destroyed, and the form then counts as idle.
    const bool busy = m_controller && m_controller->busy();
    const bool afrikaans = m_language == QLatin1String("af");
    // Disabling the content disables its child widgets too, so the form cannot be edited while the
    // controller is busy.
    m_content->setEnabled(!busy);
    m_hint->setText(afrikaans ? QStringLiteral("Vul dieselfde skool, graad/groep en kurrikulum op elke verslag in om punte oor "
                                               "tyd te vergelyk. Sonder hierdie besonderhede bly dit ’n afsonderlike verslag.")
                              : QStringLiteral("Enter the same school, grade/group and curriculum on each report to compare "
                                               "marks over time. Without those details, it stays a standalone report."));
    // Brings the combo box in line with m_stage. Setting the index in code does not emit
    // activated, so chooseStage does not run again.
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
        // Rounds up to whole kilobytes: 1024 bytes give 2047 / 1024 = 1 and 1025 bytes give 2048 /
        // 1024 = 2, so a file with any content shows at least 1 KB.
        const qint64 kilobytes = (m_attachedFile->bytes().size() + 1023) / 1024;
        m_fileName->setText(m_attachedFile->fileName() + QStringLiteral(", ") + QString::number(kilobytes) + QStringLiteral(" KB"));
    }
    m_removeFile->setEnabled(!m_picking && !m_reading);
    m_removeFile->setToolTip(t(QStringLiteral("Remove file")));
    m_removeFile->setAccessibleName(t(QStringLiteral("Remove file")));
    m_addEntry->setText(t(QStringLiteral("Add subject or observation")));
    for (EntryFields *entry : std::as_const(m_entries))
        entry->sync();
    m_addEntry->setVisible(m_entries.size() < kMaximumEntries);
    const QString message = m_message ? t(*m_message) : QString();
    // At most one of the two labels is visible, chosen by m_messageAtSave. The other is also
    // emptied, so it holds no old text.
    m_messageLabel->setVisible(m_message && !m_messageAtSave);
    m_messageLabel->setText(m_messageAtSave ? QString() : message);
    m_saveMessageLabel->setVisible(m_message && m_messageAtSave);
    m_saveMessageLabel->setText(m_messageAtSave ? message : QString());
    // Qt reads a single & in button text as a shortcut mark, so the wording passes through
    // literalAmpersands to keep the character visible.
    m_save->setText(literalAmpersands(busy ? t(QStringLiteral("Saving…")) : t(QStringLiteral("Save record & upload report"))));
    // Picking and reading block Save as well, because m_content is disabled only for the
    // controller's busy state.
    m_save->setEnabled(!busy && !m_picking && !m_reading);
}

// Without a navigator nothing happens and the page stays open.
void SchoolRecordEditor::close()
{
    if (Navigator *navigator = Navigator::of(this))
        navigator->pop();
}
