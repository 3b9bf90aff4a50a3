/*
 * Builds the sheets in which a class session or a teaching space is created or edited, together
 * with their checks. A sheet is filled once from the form it is given; from then on typed text
 * lives in the line edits, while combo box choices go straight into m_form. The button makes
 * form() merge the two, errors() check the result and showErrors() place the messages, and
 * `submitted` goes out only when there are none. One string such as "colour" ties the steps
 * together as object name, map key and error key. Saving and closing are left to the signal's
 * receiver.
 */
#include "features/centre/dashboard/timetable/timetable_session_sheets.h"
#include "kit/shared/dashboard/dashboard_colours.h"
#include "kit/ui/look_sheet.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {
const QColor kTimetableDeepPurple = QColor::fromRgba(DashboardColour::spacePurple);
// In pixels. The 17px border radius in TimetableSwatchRow::redraw is half of this, 34 / 2 = 17,
// which turns the square button into a circle, so the two must change together.
constexpr int kSwatchSide = 34;

QLabel *timetableSheetLabel(const QString &text, const QString &name, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    // QLabel would otherwise guess the format, and text that looks like markup would be rendered
    // instead of shown as it is.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// Makes the empty message line that goes under a field; showErrors fills and reveals it later. The
// object name is the field's name plus "Error", so "code" gives "codeError".
QLabel *timetableFieldError(const QString &name, QWidget *parent)
{
    QLabel *label = timetableSheetLabel(QString(), name + QStringLiteral("Error"), parent);
    label->setStyleSheet(lookSheet(QStringLiteral("QLabel { color: %dashboard.alertRed%; }")));
    // An explicit hide keeps the label out of sight when the sheet itself is shown, and it is the
    // state that errorText reads through isHidden().
    label->hide();
    return label;
}

std::optional<QString> nameError(const QString &name)
{
    if (name.trimmed().isEmpty())
        return QStringLiteral("Enter a name");
    return std::nullopt;
}

// Stricter than parseHexColor: the "#" and exactly six hex digits are required, with only
// surrounding spaces forgiven. " #673AB7 " passes, while "673AB7", "#FFF" and blank text give the
// message.
std::optional<QString> hexColourError(const QString &colour)
{
    static const QRegularExpression hex(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
    if (!hex.match(colour.trimmed()).hasMatch())
        return QStringLiteral("Enter a hex colour");
    return std::nullopt;
}

// True for text such as " 45 ". "0" and "-3" parse but are below one; "", "1.5", "abc" and numbers
// too large for 64 bits leave ok false.
bool wholeNumberAtLeastOne(const QString &text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok && value >= 1;
}

// Walks the labels rather than the errors, so a field that has become valid gets an empty message
// and is hidden again. An error whose key has no label is not shown anywhere, so a new key in
// errors() needs a label under the same name.
void showErrors(const QMap<QString, QLabel *> &labels, const QMap<QString, QString> &errors)
{
    for (auto it = labels.cbegin(); it != labels.cend(); ++it) {
        const QString message = errors.value(it.key());
        it.value()->setText(message);
        it.value()->setVisible(!message.isEmpty());
    }
}

// Adds a caption, a line edit and a hidden error label to the column, in that order, and records
// the last two under `name`. That name must equal the key used by the form's errors() and the
// sheet's form(), or the message or the typed text is lost to them.
QLineEdit *addTimetableField(QVBoxLayout *column, QWidget *parent, const QString &label, const QString &name,
                             const QString &text, QMap<QString, QLineEdit *> &fields, QMap<QString, QLabel *> &errors)
{
    column->addWidget(timetableSheetLabel(label, name + QStringLiteral("Label"), parent));
    auto *field = new QLineEdit(text, parent);
    field->setObjectName(name);
    column->addWidget(field);
    QLabel *error = timetableFieldError(name, parent);
    column->addWidget(error);
    fields.insert(name, field);
    errors.insert(name, error);
    return field;
}

QLabel *timetableSheetHeading(const QString &text, const QString &name, QWidget *parent)
{
    QLabel *label = timetableSheetLabel(text, name, parent);
    // A copy of the label's own font, so only the weight changes and the family and size stay.
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}
} // namespace

QColor parseHexColor(const QString &text)
{
    return parseTimetableColor(text, kTimetableDeepPurple);
}

const QStringList &timetableColourSwatches()
{
    static const QStringList swatches = {
        recordColourText(DashboardColour::spacePurple), recordColourText(DashboardColour::sessionGreen),
        recordColourText(DashboardColour::swatchBlue),  recordColourText(DashboardColour::catchupOrange),
        recordColourText(DashboardColour::swatchPink),  recordColourText(DashboardColour::teal)};
    return swatches;
}

// The list order is the order in the combo box, and the strings serve both as the visible text and
// as the value stored in the form, so rewording one changes what is submitted.
const QStringList &ClassSessionForm::languageKeys()
{
    static const QStringList keys = {"afrikaans", "english", "ndebele", "pedi",   "sa sign language", "sotho", "swati",
                                     "tsonga",    "tswana",  "venda",   "xhosa", "zulu",             "other"};
    return keys;
}

// Like languageKeys, these are shown and stored unchanged. A form whose level code is not in the
// list opens with no level selected.
const QStringList &ClassSessionForm::levelCodes()
{
    static const QStringList codes = {"preschool", "grade r",  "grade 1",  "grade 2",  "grade 3",   "grade 4",
                                      "grade 5",   "grade 6",  "grade 7",  "grade 8",  "grade 9",   "grade 10",
                                      "grade 11",  "grade 12", "grade 1-3", "grade 4-7", "high school"};
    return codes;
}

// Checks all fields in one go, so several messages can appear together. Language key and level
// code are not checked here, which is why their combo boxes have no error label.
QMap<QString, QString> ClassSessionForm::errors() const
{
    QMap<QString, QString> found;
    if (const std::optional<QString> error = nameError(name))
        found.insert(QStringLiteral("name"), *error);
    const QString trimmedCode = code.trimmed();
    // Length is counted after trimming, and the limit is inclusive: 20 characters pass and 21
    // fail. The blank test comes first so that an empty code gets its own message.
    if (trimmedCode.isEmpty())
        found.insert(QStringLiteral("code"), QStringLiteral("Enter a code"));
    else if (trimmedCode.size() > 20)
        found.insert(QStringLiteral("code"), QStringLiteral("Max 20 characters"));
    if (!wholeNumberAtLeastOne(duration))
        found.insert(QStringLiteral("duration"), QStringLiteral("Enter a valid duration"));
    if (const std::optional<QString> error = hexColourError(colour))
        found.insert(QStringLiteral("colour"), *error);
    if (teachingSpaceSlug.trimmed().isEmpty())
        found.insert(QStringLiteral("teachingSpace"), QStringLiteral("Choose a teaching space"));
    return found;
}

// Slugs are compared without surrounding spaces, but the one stored is copied from the offered
// space exactly as it is written there. An unknown slug leaves the earlier choice in place.
void ClassSessionForm::chooseTeachingSpace(const QString &slug)
{
    if (slug.trimmed().isEmpty())
        return;
    for (const TeachingSpaceSummary &space : std::as_const(spaces)) {
        if (space.slug.trimmed() == slug.trimmed()) {
            teachingSpaceSlug = space.slug;
            return;
        }
    }
}

// An empty key keeps the current one. Other text is taken without a look at languageKeys(); the
// sheet only passes items from that list.
void ClassSessionForm::chooseLanguageKey(const QString &key)
{
    if (!key.isEmpty())
        languageKey = key;
}

void ClassSessionForm::chooseLevelCode(const QString &code)
{
    if (!code.isEmpty())
        levelCode = code;
}

QMap<QString, QString> TeachingSpaceForm::errors() const
{
    QMap<QString, QString> found;
    if (const std::optional<QString> error = nameError(name))
        found.insert(QStringLiteral("name"), *error);
    if (!wholeNumberAtLeastOne(capacity))
        found.insert(QStringLiteral("capacity"), QStringLiteral("Enter a valid capacity"));
    if (const std::optional<QString> error = hexColourError(colour))
        found.insert(QStringLiteral("colour"), *error);
    return found;
}

TimetableSwatchRow::TimetableSwatchRow(QLineEdit *field, QWidget *parent)
    : TimetableSwatchRow(field, timetableColourSwatches(), parent)
{
}

// The row keeps a plain pointer to the field and does not own it, so the field must live as long
// as the row can be clicked or redrawn. In both sheets the two are children of the same sheet.
TimetableSwatchRow::TimetableSwatchRow(QLineEdit *field, const QStringList &values, QWidget *parent)
    : QWidget(parent), m_field(field)
{
    setObjectName(QStringLiteral("timetableSwatches"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    for (const QString &value : values) {
        auto *swatch = new QPushButton(this);
        swatch->setObjectName(QStringLiteral("timetableSwatch"));
        swatch->setProperty("swatchValue", value);
        swatch->setToolTip(value);
        swatch->setFixedSize(kSwatchSide, kSwatchSide);
        swatch->setCursor(Qt::PointingHandCursor);
        // The click only changes the text; the field's textChanged then leads to redraw, so a
        // typed colour and a clicked one move the ring by the same path. The value is captured by
        // copy because the loop variable is gone by then.
        connect(swatch, &QPushButton::clicked, this, [this, value] { m_field->setText(value); });
        row->addWidget(swatch);
        m_swatches.append(swatch);
    }
    row->addStretch(1);
    connect(m_field, &QLineEdit::textChanged, this, &TimetableSwatchRow::redraw);
    // The field may already hold a colour, and no textChanged comes for that, so the first drawing
    // is done by hand.
    redraw();
}

// Reads the property that redraw sets last, so the answer always matches the borders on screen.
// Null means the field's text equals none of the values.
QPushButton *TimetableSwatchRow::ringed() const
{
    for (QPushButton *swatch : m_swatches) {
        if (swatch->property("ringed").toBool())
            return swatch;
    }
    return nullptr;
}

// Restyles all swatches on each change, since the old ring must go as well as the new one appear.
// The comparison is on text, case included, not on the colour it stands for: with a swatch valued
// "#673AB7", typing "#673ab7" rings nothing.
void TimetableSwatchRow::redraw()
{
    const QString current = m_field->text().trimmed();
    for (QPushButton *swatch : std::as_const(m_swatches)) {
        const QString value = swatch->property("swatchValue").toString();
        const bool ringed = value == current;
        swatch->setProperty("ringed", ringed);
        // arg() fills in the colour and border first, so the border token is already part of the
        // text that lookSheet receives. name() gives a plain "#rrggbb" whatever spelling the value
        // has.
        swatch->setStyleSheet(
            lookSheet(QStringLiteral("QPushButton { background: %1; border-radius: 17px; border: %2; }")
                          .arg(parseHexColor(value).name(),
                               ringed ? QStringLiteral("3px solid white")
                                      : QStringLiteral("1px solid %dashboard.swatchBorder%"))));
    }
}

// The order of the calls is the order on screen. m_form is set before the body runs, and title()
// and the initial texts below depend on that.
ClassSessionSheet::ClassSessionSheet(ClassSessionForm form, QWidget *parent) : QWidget(parent), m_form(std::move(form))
{
    setObjectName(QStringLiteral("classSessionSheet"));
    auto *column = new QVBoxLayout(this);
    column->addWidget(timetableSheetHeading(title(), QStringLiteral("classSessionSheetTitle"), this));
    column->addWidget(timetableSheetLabel(m_form.editing
                                              ? QStringLiteral("Updates this class session and keeps its roster links intact.")
                                              : QStringLiteral("Creates a class session linked to one of your teaching spaces."),
                                          QStringLiteral("classSessionSheetIntro"), this));
    addTimetableField(column, this, QStringLiteral("Session name"), QStringLiteral("name"), m_form.name, m_fields, m_errors);
    addTimetableField(column, this, QStringLiteral("Code"), QStringLiteral("code"), m_form.code, m_fields, m_errors);
    QLineEdit *duration = addTimetableField(column, this, QStringLiteral("Duration (minutes)"), QStringLiteral("duration"),
                                            m_form.duration, m_fields, m_errors);
    // Only a hint to on-screen keyboards. Letters can still be typed or pasted, so errors() has to
    // check the number anyway.
    duration->setInputMethodHints(Qt::ImhDigitsOnly);
    QLineEdit *colour = addTimetableField(column, this, QStringLiteral("Colour hex"), QStringLiteral("colour"),
                                          m_form.colour, m_fields, m_errors);
    // A placeholder is not text: a field left empty still reads as "" and fails the colour check.
    colour->setPlaceholderText(recordColourText(DashboardColour::sessionGreen));
    column->addWidget(timetableSheetLabel(QStringLiteral("Colour swatches"), QStringLiteral("colourSwatchesLabel"), this));
    m_swatchRow = new TimetableSwatchRow(colour, this);
    column->addWidget(m_swatchRow);

    // Adds a caption and a combo box and records the box for choice(). It makes no error label;
    // the teaching space adds its own below.
    const auto addChoice = [this, column](const QString &label, const QString &name) {
        column->addWidget(timetableSheetLabel(label, name + QStringLiteral("Label"), this));
        auto *choice = new QComboBox(this);
        choice->setObjectName(name);
        column->addWidget(choice);
        m_choices.insert(name, choice);
        return choice;
    };
    QComboBox *space = addChoice(QStringLiteral("Teaching space"), QStringLiteral("teachingSpace"));
    for (const TeachingSpaceSummary &entry : std::as_const(m_form.spaces))
        space->addItem(entry.name, entry.slug);
    // A combo box selects its first item when items are added to an empty one. Without this reset
    // the sheet would show a space that the form does not hold.
    space->setCurrentIndex(-1);
    for (int index = 0; index < m_form.spaces.size(); ++index) {
        if (!m_form.teachingSpaceSlug.trimmed().isEmpty()
            && m_form.spaces.at(index).slug.trimmed() == m_form.teachingSpaceSlug.trimmed())
            space->setCurrentIndex(index);
    }
    // The form's slug matched no space on offer. Clearing it makes errors() ask for a choice,
    // instead of submitting a slug that the box does not show.
    if (space->currentIndex() < 0)
        m_form.teachingSpaceSlug.clear();
    QLabel *spaceError = timetableFieldError(QStringLiteral("teachingSpace"), this);
    column->addWidget(spaceError);
    m_errors.insert(QStringLiteral("teachingSpace"), spaceError);
    // activated comes only from the user's choice, not from setCurrentIndex, so the preselection
    // above does not write back. Code that moves the index itself leaves m_form unchanged too.
    connect(space, &QComboBox::activated, this,
            [this, space](int index) { m_form.chooseTeachingSpace(space->itemData(index).toString()); });

    QComboBox *language = addChoice(QStringLiteral("Language key"), QStringLiteral("languageKey"));
    language->addItems(ClassSessionForm::languageKeys());
    // indexOf gives -1 for an unknown key, which leaves the box without a selection. m_form keeps
    // that key and submits it unless the user picks another.
    language->setCurrentIndex(int(ClassSessionForm::languageKeys().indexOf(m_form.languageKey)));
    connect(language, &QComboBox::activated, this,
            [this, language](int index) { m_form.chooseLanguageKey(language->itemText(index)); });
    QComboBox *level = addChoice(QStringLiteral("Level code"), QStringLiteral("levelCode"));
    level->addItems(ClassSessionForm::levelCodes());
    level->setCurrentIndex(int(ClassSessionForm::levelCodes().indexOf(m_form.levelCode)));
    connect(level, &QComboBox::activated, this,
            [this, level](int index) { m_form.chooseLevelCode(level->itemText(index)); });

    m_submit = new QPushButton(m_form.editing ? QStringLiteral("Save Session") : QStringLiteral("Create Session"), this);
    m_submit->setObjectName(QStringLiteral("classSessionSubmit"));
    connect(m_submit, &QPushButton::clicked, this, &ClassSessionSheet::submit);
    column->addWidget(m_submit);
}

QString ClassSessionSheet::title() const
{
    return m_form.editing ? QStringLiteral("Edit Session") : QStringLiteral("Create Session");
}

// Starts from m_form, which already holds the choices, the edit flag and the spaces, and replaces
// the four texts with what the line edits say now. The texts inside m_form itself stay as they
// were at opening.
ClassSessionForm ClassSessionSheet::form() const
{
    ClassSessionForm form = m_form;
    form.name = m_fields.value(QStringLiteral("name"))->text();
    form.code = m_fields.value(QStringLiteral("code"))->text();
    form.duration = m_fields.value(QStringLiteral("duration"))->text();
    form.colour = m_fields.value(QStringLiteral("colour"))->text();
    return form;
}

// Null for a name that was not added through addTimetableField; the combo boxes are reached
// through choice().
QLineEdit *ClassSessionSheet::field(const QString &name) const
{
    return m_fields.value(name);
}

QComboBox *ClassSessionSheet::choice(const QString &name) const
{
    return m_choices.value(name);
}

QString ClassSessionSheet::errorText(const QString &name) const
{
    QLabel *label = m_errors.value(name);
    // isHidden() reports the label's own explicit state. isVisible() would also be false while the
    // sheet is not on screen, and the message would seem to be missing.
    return label && !label->isHidden() ? label->text() : QString();
}

// One snapshot is both checked and sent, so the receiver gets exactly the values that passed. They
// are sent as typed, with any surrounding spaces the checks ignored.
void ClassSessionSheet::submit()
{
    const ClassSessionForm current = form();
    const QMap<QString, QString> errors = current.errors();
    // Runs on success as well, to clear the messages of an earlier failed press.
    showErrors(m_errors, errors);
    if (errors.isEmpty())
        Q_EMIT submitted(current);
}

TeachingSpaceSheet::TeachingSpaceSheet(TeachingSpaceForm form, QWidget *parent) : QWidget(parent), m_form(std::move(form))
{
    setObjectName(QStringLiteral("teachingSpaceSheet"));
    auto *column = new QVBoxLayout(this);
    // The sheet that holds this panel shows title(); the panel starts with what it does.
    column->addWidget(timetableSheetLabel(m_form.editing ? QStringLiteral("Updates this teaching space for all Centre devices.")
                                                         : QStringLiteral("Creates a teaching space in the shared Kestrova roster."),
                                          QStringLiteral("teachingSpaceSheetIntro"), this));
    addTimetableField(column, this, QStringLiteral("Teaching space name"), QStringLiteral("name"), m_form.name, m_fields, m_errors);
    QLineEdit *capacity = addTimetableField(column, this, QStringLiteral("Capacity"), QStringLiteral("capacity"),
                                            m_form.capacity, m_fields, m_errors);
    capacity->setInputMethodHints(Qt::ImhDigitsOnly);
    QLineEdit *colour = addTimetableField(column, this, QStringLiteral("Colour hex"), QStringLiteral("colour"),
                                          m_form.colour, m_fields, m_errors);
    colour->setPlaceholderText(recordColourText(DashboardColour::spacePurple));
    // Built after the colour field because it listens to it. No member keeps the row; the sheet
    // owns it as its parent.
    column->addWidget(new TimetableSwatchRow(colour, this));
    m_submit = new QPushButton(m_form.editing ? QStringLiteral("Save Teaching Space")
                                              : QStringLiteral("Create Teaching Space"),
                               this);
    m_submit->setObjectName(QStringLiteral("teachingSpaceSubmit"));
    connect(m_submit, &QPushButton::clicked, this, &TeachingSpaceSheet::submit);
    column->addWidget(m_submit);
}

QString TeachingSpaceSheet::title() const
{
    return m_form.editing ? QStringLiteral("Edit Teaching Space") : QStringLiteral("Create Teaching Space");
}

// Only the edit flag comes from m_form unchanged. The lookups rely on the three names used in the
// constructor, as value() returns null for any other.
TeachingSpaceForm TeachingSpaceSheet::form() const
{
    TeachingSpaceForm form = m_form;
    form.name = m_fields.value(QStringLiteral("name"))->text();
    form.capacity = m_fields.value(QStringLiteral("capacity"))->text();
    form.colour = m_fields.value(QStringLiteral("colour"))->text();
    return form;
}

QLineEdit *TeachingSpaceSheet::field(const QString &name) const
{
    return m_fields.value(name);
}

QString TeachingSpaceSheet::errorText(const QString &name) const
{
    QLabel *label = m_errors.value(name);
    return label && !label->isHidden() ? label->text() : QString();
}

// Works as in ClassSessionSheet::submit: a failed check leaves the typed values in place with
// their messages, and the next press checks everything afresh.
void TeachingSpaceSheet::submit()
{
    const TeachingSpaceForm current = form();
    const QMap<QString, QString> errors = current.errors();
    showErrors(m_errors, errors);
    if (errors.isEmpty())
        Q_EMIT submitted(current);
}
