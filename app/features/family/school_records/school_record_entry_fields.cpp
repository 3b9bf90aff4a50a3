/*
 * Builds and updates the card for one entry of a school record. The constructor creates the
 * widgets for every kind of measure at once, fills them from the entry's JSON and connects them;
 * sync() then shows the ones that suit the current kind. The state lives in `kind` and in the text
 * of `value`, and the two combo boxes are set from these. The stage, the translation and the
 * checked flag come from the editor, which must outlive the card.
 */
#include "features/family/school_records/school_record_editor.h"

#include "kit/ui/language_reread.h"
#include "features/family/school_records/school_record_entry_fields.h"
#include "kit/zori/zori_look.h"
#include "kit/zori/zori_views.h"
#include "kit/ui/plain_label.h"
#include "kit/ui/text_colour.h"

#include <QComboBox>
#include <QJsonValue>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Writes numbers in their shortest form, 80 as "80" and 72.5 as "72.5". A missing value is not a
// double and yields empty text, so the fields of a new entry start empty.
QString numberText(const QJsonValue &value)
{
    if (value.isDouble())
        return QString::number(value.toDouble(), 'f', QLocale::FloatingPointShortest);
    return value.toString();
}
} // namespace

SchoolRecordEditor::EntryFields::EntryFields(SchoolRecordEditor *editor, const QJsonObject &entry)
    : m_editor(editor)
{
    const QJsonObject measure = entry.value(QStringLiteral("measure")).toObject();
    // An entry without a measure, such as an empty object for a new card, starts as a percentage.
    kind = measure.value(QStringLiteral("kind")).toString(QStringLiteral("percentage"));
    // Created without a parent, so this object owns the card until it is placed, and the
    // destructor deletes it.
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

    // The card is built before it is placed: its texts read the language again once shown.
    const auto translated = [editor](const QString &english) { return editor->t(english); };
    const auto caption = [&](const QString &english, const QString &name = QString()) {
        QLabel *label = plainLabel(QString(), inner, name);
        // The lambda keeps its own copies of the English text and the translator, because it is
        // called again long after the constructor has returned.
        LanguageReread::text(label, [translated, english] { return translated(english); });
        return label;
    };
    const auto named = [&](QWidget *widget, const QString &english) {
        widget->setAccessibleName(translated(english));
        LanguageReread::watch(widget, [widget, translated, english] { widget->setAccessibleName(translated(english)); });
    };
    column->addWidget(caption(QStringLiteral("Record type")));
    kindChoice = new QComboBox(inner);
    kindChoice->setObjectName(QStringLiteral("entry-kind"));
    named(kindChoice, QStringLiteral("Record type"));
    QStringList kindTexts;
    for (const auto &[value, label] : kKinds) {
        // The stored value travels as item data next to the visible label, so translating the
        // label doesn't change what is saved.
        kindChoice->addItem(label, value);
        kindTexts << label;
    }
    LanguageReread::items(kindChoice, kindTexts, translated);
    column->addWidget(kindChoice);

    observationLabel = caption(QStringLiteral("Observation"));
    column->addWidget(observationLabel);
    observation = new QComboBox(inner);
    observation->setObjectName(QStringLiteral("entry-observation"));
    named(observation, QStringLiteral("Observation"));
    QStringList observationTexts;
    for (const auto &[value, label] : kObservations) {
        observation->addItem(label, value);
        observationTexts << label;
    }
    LanguageReread::items(observation, observationTexts, translated);
    column->addWidget(observation);

    valueLabel = plainLabel(QString(), inner);
    column->addWidget(valueLabel);
    value = lineEdit(inner, QStringLiteral("entry-value"), 24);
    // A score keeps its mark under "earned", the other kinds under "value". The field's limit of
    // 24 characters equals the one save() applies to symbols.
    value->setText(numberText(kind == QLatin1String("score") ? measure.value(QStringLiteral("earned"))
                                                               : measure.value(QStringLiteral("value"))));
    column->addWidget(value);
    outOfLabel = caption(QStringLiteral("Out of"));
    column->addWidget(outOfLabel);
    outOf = lineEdit(inner, QStringLiteral("entry-out-of"), 10);
    outOf->setText(numberText(measure.value(QStringLiteral("outOf"))));
    column->addWidget(outOf);
    scaleLabel = caption(QStringLiteral("Scale / what these labels mean"));
    column->addWidget(scaleLabel);
    scale = lineEdit(inner, QStringLiteral("entry-scale"), 100);
    scale->setText(measure.value(QStringLiteral("scale")).toString());
    column->addWidget(scale);
    scaleError = caption(QStringLiteral("Required"), QStringLiteral("field-required"));
    setTextColour(scaleError, ZoriLook::theme().error);
    column->addWidget(scaleError);

    column->addWidget(caption(QStringLiteral("Teacher / parent notes (optional)")));
    notes = new QPlainTextEdit(inner);
    notes->setObjectName(QStringLiteral("entry-notes"));
    named(notes, QStringLiteral("Teacher / parent notes (optional)"));
    setLines(notes, 2);
    // Connected before the text is set, so loaded notes are cut to 1000 characters just like typed
    // ones.
    limitPlainText(notes, 1000);
    notes->setPlainText(entry.value(QStringLiteral("notes")).toString());
    column->addWidget(notes);

    remove = new QPushButton(editor->t(QStringLiteral("Remove entry")), inner);
    remove->setObjectName(QStringLiteral("entry-remove"));
    LanguageReread::watch(remove, [this, translated] { remove->setText(translated(QStringLiteral("Remove entry"))); });
    column->addWidget(remove, 0, Qt::AlignLeft);

    // activated fires when the user chooses an item, not on setCurrentIndex(). With
    // currentIndexChanged, the call inside sync() would come back here and wipe the value.
    QObject::connect(kindChoice, &QComboBox::activated, editor, [this](int index) {
        kind = kindChoice->itemData(index).toString();
        // A mark makes no sense under another kind, so the value is cleared. An observation gets
        // "practising" instead, which gives its combo box a valid item to show.
        value->setText(kind == QLatin1String("observation") ? QStringLiteral("practising") : QString());
        sync();
    });
    // The hidden `value` field holds the chosen observation, so save() and blank() read one field
    // for all kinds.
    QObject::connect(observation, &QComboBox::activated, editor,
                     [this](int index) { value->setText(observation->itemData(index).toString()); });
    // The missing-scale error depends on whether a subject is present, so it is worked out again
    // with each change.
    QObject::connect(subject, &QLineEdit::textChanged, editor, [this] { sync(); });
    // Comes last because sync() touches nearly all the widgets created above.
    sync();
}

// Deleting the card also deletes its child widgets and ends their signal connections, so the
// lambdas connected above, which capture this object, are not called by those signals afterwards.
SchoolRecordEditor::EntryFields::~EntryFields() { delete card; }

// Changes the kind from code, where the combo box sends no activated signal. The value is set
// before sync(), which looks up the observation to select from that text.
void SchoolRecordEditor::EntryFields::setKind(const QString &next, const QString &valueText)
{
    kind = next;
    value->setText(valueText);
    sync();
}

// Copies state to the widgets and leaves `kind` and the typed values alone, so it can be called at
// any time and repeatedly.
void SchoolRecordEditor::EntryFields::sync()
{
    const bool preschool = m_editor->m_stage == QLatin1String("preschool");
    subjectLabel->setText(m_editor->t(preschool ? QStringLiteral("Development area / skill") : QStringLiteral("Subject")));
    subject->setAccessibleName(subjectLabel->text());
    // findData() gives -1 for an unknown kind; the first item is then shown while `kind` keeps its
    // text.
    kindChoice->setCurrentIndex(std::max(0, kindChoice->findData(kind)));
    const bool observed = kind == QLatin1String("observation");
    observationLabel->setVisible(observed);
    observation->setVisible(observed);
    // A value outside the three observations gives index -1, which leaves the box without a
    // selection.
    if (observed)
        observation->setCurrentIndex(observation->findData(value->text()));
    valueLabel->setVisible(!observed);
    value->setVisible(!observed);
    valueLabel->setText(m_editor->t(kind == QLatin1String("symbol") ? QStringLiteral("Symbol exactly as reported")
                                                                    : QStringLiteral("Mark")));
    value->setAccessibleName(valueLabel->text());
    // This merely suggests a keyboard to the platform and doesn't restrict typing, so save() still
    // has to parse the number.
    value->setInputMethodHints(kind == QLatin1String("symbol") ? Qt::ImhNone : Qt::ImhFormattedNumbersOnly);
    const bool scored = kind == QLatin1String("score");
    outOfLabel->setVisible(scored);
    outOf->setVisible(scored);
    const bool scaled = kind == QLatin1String("symbol") || observed;
    scaleLabel->setVisible(scaled);
    scale->setVisible(scaled);
    // Follows the same condition as checkFields(): a scale is demanded once the form has been
    // checked and the card has a subject.
    scaleError->setVisible(scaled && m_editor->m_checked && !subject->text().isEmpty() && scale->text().trimmed().isEmpty());
}

QLineEdit *SchoolRecordEditor::EntryFields::lineEdit(QWidget *parent, const QString &name, int max)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setMaxLength(max);
    return edit;
}

// The order is that of the combo box, and "percentage" must stay first because sync() falls back
// to index 0.
const QList<std::pair<QString, QString>> SchoolRecordEditor::EntryFields::kKinds{
    {QStringLiteral("percentage"), QStringLiteral("Percentage")},
    {QStringLiteral("score"), QStringLiteral("Mark out of a total")},
    {QStringLiteral("symbol"), QStringLiteral("School symbol")},
    {QStringLiteral("observation"), QStringLiteral("Preschool observation")}};
// The stored values must match those checkMeasure() accepts, or a record saved with a new one
// could not be read back.
const QList<std::pair<QString, QString>> SchoolRecordEditor::EntryFields::kObservations{
    {QStringLiteral("not-yet"), QStringLiteral("Not yet observed")},
    {QStringLiteral("practising"), QStringLiteral("Developing with practice")},
    {QStringLiteral("consistent"), QStringLiteral("Consistently observed")}};
