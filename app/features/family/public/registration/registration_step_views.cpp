/*
 * Builds the four pages of the registration flow and redraws them from the flow state. Widgets are
 * created in the constructors, apart from the student cards and review rows, which render() makes
 * from the state's students. Presses and typed text go to the controller, and the new state comes
 * back through render(), which sets texts, visibility and error labels. Errors are found by string
 * keys such as "parent.email", so the keys used here must match those in fieldErrors. One phone
 * field is shared by the location and parent steps and moves between them through adoptPhone().
 */
#include "features/family/public/registration/registration_step_views.h"


#include "core/error_zone.h"
#include "features/services/app_services/centres_repository.h"
#include "kit/ui/see_through_page.h"
#include "kit/family/family_colours.h"
#include "kit/ui/look_sheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QPointer>
#include <QVBoxLayout>

namespace {
// Plain text format matters because these labels also show names and other entered or fetched
// text. QLabel's default guesses the format, so a name such as "<b>Ann</b>" would be drawn as
// markup instead of as typed.
QLabel *plainLabel(const QString &text, QWidget *parent, bool wrap = true)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wrap);
    return label;
}

QLabel *heading(const QString &text, QWidget *parent)
{
    QLabel *label = plainLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    // The size is scaled from the label's current font, so headings follow the base size: 10 pt
    // becomes 11.5 pt.
    font.setPointSizeF(font.pointSizeF() * 1.15);
    label->setFont(font);
    return label;
}

QLabel *smallText(const QString &text, QWidget *parent)
{
    QLabel *label = plainLabel(text, parent);
    QFont font = label->font();
    // Scaled like heading(), but downwards: 10 pt becomes 8.5 pt.
    font.setPointSizeF(font.pointSizeF() * 0.85);
    label->setFont(font);
    return label;
}

// Creates an empty framed label; the caller's render() fills it later. The colour goes into the
// style sheet as given, and the single arg() call replaces both places marked %1, so border and
// text share it.
QLabel *banner(const QString &name, const QString &colour, QWidget *parent)
{
    QLabel *label = plainLabel(QString(), parent);
    label->setObjectName(name);
    label->setStyleSheet(QStringLiteral("QLabel { border: 1px solid %1; border-radius: 10px; padding: 8px; color: %1; }").arg(colour));
    return label;
}

QPushButton *button(const QString &name, const QString &text, QWidget *parent)
{
    auto *pushButton = new QPushButton(text, parent);
    pushButton->setObjectName(name);
    return pushButton;
}

// Gives none when the key has no entry. An entry with an empty text still counts as an error,
// because presence in the map decides and not the text.
std::optional<QString> errorOf(const ZentaroRegistrationFlowState &state, const QString &key)
{
    const auto it = state.fieldErrors.constFind(key);
    if (it == state.fieldErrors.cend())
        return std::nullopt;
    return it.value();
}

// Builds an input whose label serves as both placeholder and accessible name, as no separate
// caption stands above it.
QLineEdit *studentField(const QString &name, const QString &label, const QString &text, QWidget *parent)
{
    auto *field = new QLineEdit(text, parent);
    field->setObjectName(name);
    field->setPlaceholderText(label);
    field->setAccessibleName(label);
    return field;
}
} // namespace

QLabel *registrationErrorLabel(const QString &key, QWidget *parent)
{
    QLabel *label = plainLabel(QString(), parent);
    label->setObjectName(QStringLiteral("error_") + key);
    label->setStyleSheet(lookSheet(QStringLiteral("QLabel { color: %family.fieldError%; }")));
    // An explicit hide is needed: a child that was never hidden would appear together with its
    // parent, before the first render() has run.
    label->hide();
    return label;
}

// Visibility follows the presence of a message, not its length. Without one the old text is
// cleared too, so a hidden label keeps no outdated error.
void showRegistrationError(QLabel *label, const std::optional<QString> &message)
{
    label->setText(message.value_or(QString()));
    label->setVisible(message.has_value());
}

void syncRegistrationField(QLineEdit *field, const QString &text)
{
    // Calling setText() on an unchanged field would still move the cursor to the end and clear the
    // undo history. Leaving early lets someone type in the middle of a text while the state is
    // synchronised after each key.
    if (field->text() == text)
        return;
    field->setText(text);
    field->setCursorPosition(int(text.size()));
}

// Lays out the page from top to bottom: phone, lookup, fallback chooser, found franchise,
// continue. Which parts are visible is settled in render(), so it has to run before the page is
// shown.
LocationLookupStep::LocationLookupStep(ZentaroRegistrationFlowController *controller, QWidget *parent)
    : QWidget(parent), m_controller(controller)
{
    setObjectName(QStringLiteral("LocationLookupStep"));
    auto *column = new QVBoxLayout(this);
    column->addWidget(plainLabel(QStringLiteral("Share location to find your nearest Zentaro franchise and registration link."), this));
    column->addWidget(plainLabel(QStringLiteral("Phone number"), this));
    // An empty layout marks the place of the phone field, which adoptPhone() puts in later. Adding
    // the field straight to the column would place it below everything else.
    m_phoneSlot = new QVBoxLayout();
    column->addLayout(m_phoneSlot);
    m_phoneError = registrationErrorLabel(QStringLiteral("location.phone"), this);
    column->addWidget(m_phoneError);
    auto *lookupRow = new QHBoxLayout();
    m_spinner = new QProgressBar(this);
    m_spinner->setObjectName(QStringLiteral("lookupSpinner"));
    // A range of 0 to 0 turns the bar into a busy indicator without a percentage, since the lookup
    // reports no progress.
    m_spinner->setRange(0, 0);
    m_spinner->setTextVisible(false);
    m_spinner->setFixedSize(18, 18);
    lookupRow->addWidget(m_spinner);
    m_lookup = button(QStringLiteral("lookupButton"), QStringLiteral("Use location and find franchise"), this);
    connect(m_lookup, &QPushButton::clicked, this, [this] {
        // The controller's state is read at the moment of the press, so a second press does not
        // start another lookup even if the button has not been disabled yet.
        if (!m_controller->state().isLookupLoading)
            ErrorZone::launch(m_controller->lookupNearestFranchise(), m_controller);
    });
    lookupRow->addWidget(m_lookup, 1);
    column->addLayout(lookupRow);
    m_lookupError = banner(QStringLiteral("lookupError"), lookSheet(QStringLiteral("%family.lookupWarning%")), this);
    column->addWidget(m_lookupError);
    // Where the device cannot give its position (no location services on most desktops), the
    // person picks a centre and the lookup runs from that centre's place instead.
    m_chooser = new QWidget(this);
    m_chooser->setObjectName(QStringLiteral("franchiseChooser"));
    auto *chooser = new QVBoxLayout(m_chooser);
    chooser->setContentsMargins(0, 0, 0, 0);
    m_chooseCentre = button(QStringLiteral("chooseFranchise"), QStringLiteral("Choose a franchise instead"), m_chooser);
    connect(m_chooseCentre, &QPushButton::clicked, this, [this] {
        // The directory has its own loading flag, separate from isLookupLoading, because reading
        // it is this page's work and not part of the flow state.
        if (!m_directoryLoading)
            ErrorZone::launch(loadDirectory(), this);
    });
    chooser->addWidget(m_chooseCentre);
    m_centres = new QComboBox(m_chooser);
    m_centres->setObjectName(QStringLiteral("franchiseChoice"));
    m_centres->setAccessibleName(QStringLiteral("Franchise"));
    chooser->addWidget(m_centres);
    m_useCentre = button(QStringLiteral("useFranchise"), QStringLiteral("Use this franchise"), m_chooser);
    connect(m_useCentre, &QPushButton::clicked, this, &LocationLookupStep::useChosenCentre);
    chooser->addWidget(m_useCentre);
    m_directoryNote = smallText(QString(), m_chooser);
    m_directoryNote->setObjectName(QStringLiteral("franchiseDirectoryNote"));
    chooser->addWidget(m_directoryNote);
    column->addWidget(m_chooser);
    m_found = new QWidget(this);
    auto *found = new QVBoxLayout(m_found);
    found->setContentsMargins(0, 0, 0, 0);
    m_foundName =
        banner(QStringLiteral("franchiseFound"), lookSheet(QStringLiteral("%family.franchiseFound%")), m_found);
    found->addWidget(m_foundName);
    m_foundUrl = smallText(QString(), m_found);
    m_foundUrl->setObjectName(QStringLiteral("franchiseUrl"));
    found->addWidget(m_foundUrl);
    column->addWidget(m_found);
    column->addStretch();
    m_continue = button(QStringLiteral("continueToParent"), QStringLiteral("Continue to Parent Details"), this);
    connect(m_continue, &QPushButton::clicked, this, [this] { m_controller->goToParentStep(); });
    column->addWidget(m_continue);
}

// Adding the field to this layout makes this page its parent and takes it out of the other step's
// layout. The same widget moves, so its text and connections go with it, but it can be on only one
// step at a time.
void LocationLookupStep::adoptPhone(QLineEdit *phone)
{
    m_phoneSlot->addWidget(phone);
}

void LocationLookupStep::render(const ZentaroRegistrationFlowState &state)
{
    std::optional<QString> phoneError = errorOf(state, QStringLiteral("location.phone"));
    // The shared phone field can have an error under either step's key. The location key comes
    // first: with "location.phone" absent and "parent.phoneNumber" set, the parent step's message
    // is shown here.
    if (!phoneError)
        phoneError = errorOf(state, QStringLiteral("parent.phoneNumber"));
    showRegistrationError(m_phoneError, phoneError);
    m_lookup->setText(state.isLookupLoading ? QStringLiteral("Finding nearest franchise...")
                                                                  : QStringLiteral("Use location and find franchise"));
    m_lookup->setEnabled(!state.isLookupLoading);
    m_spinner->setVisible(state.isLookupLoading);
    showRegistrationError(m_lookupError, state.lookupError);
    m_found->setVisible(state.franchise.has_value());
    m_continue->setVisible(state.franchise.has_value());
    // The chooser is offered only after a lookup has ended with an error and without a franchise.
    // During a retry isLookupLoading is true, so it disappears until the result is in. The flag
    // must be set before renderDirectory(), which reads it.
    m_lookupFailed = state.lookupError.has_value() && !state.franchise && !state.isLookupLoading;
    renderDirectory();
    // Without a franchise the two labels keep their former texts, which does not show because
    // m_found is hidden above.
    if (state.franchise) {
        m_foundName->setText(QStringLiteral("Nearest franchise: ") + state.franchise->franchiseName);
        m_foundUrl->setText(state.franchise->registrationUrl.toString());
    }
}

// Runs as a coroutine: it marks the load as started, waits for the centres, then fills the
// directory and the combo box together. It redraws by calling renderDirectory() itself, as nothing
// here changes the controller's state.
QCoro::Task<> LocationLookupStep::loadDirectory()
{
    // The page can be destroyed while the fetch is pending. The guarded pointer lives in the
    // coroutine and becomes null in that case, so it must be tested after the wait before any
    // member is touched.
    const QPointer<LocationLookupStep> self(this);
    // Set before the wait, so that a press during the fetch finds the flag and starts no second
    // load.
    m_directoryLoading = true;
    renderDirectory();
    const QList<CentreVm> centres = co_await CentresRepositoryImpl::instance().fetchCentres();
    if (!self)
        co_return;
    m_directory.clear();
    for (const CentreVm &centre : centres) {
        // Only centres with both coordinates and a non-blank name are kept. useChosenCentre()
        // dereferences latitude and longitude without testing them and relies on this filter; a
        // centre with a latitude but no longitude is left out here.
        if (centre.latitude && centre.longitude && !centre.name.trimmed().isEmpty())
            m_directory.append(centre);
    }
    m_directoryLoading = false;
    // Set even if no centre was kept. That is how renderDirectory() tells "read, but empty" from
    // "not asked for yet".
    m_directoryRead = true;
    m_centres->clear();
    // One item is added per kept centre, in the same order, so a combo box index is also an index
    // into m_directory. Sorting or filtering one without the other would make useChosenCentre()
    // look up the wrong place.
    for (const CentreVm &centre : std::as_const(m_directory)) {
        const QString city = centre.city.value_or(QString()).trimmed();
        // The city is added only when it is not blank: "North" with city "Durban" reads "North ·
        // Durban", and without a city just "North".
        m_centres->addItem(city.isEmpty() ? centre.name : centre.name + QStringLiteral(" · ") + city);
    }
    renderDirectory();
}

// Shows one of four situations: not read yet, loading, listed, or read but empty. Both render()
// and loadDirectory() call it, since a change in the lookup result or in the directory can alter
// what is shown.
void LocationLookupStep::renderDirectory()
{
    m_chooser->setVisible(m_lookupFailed);
    const bool listed = m_directoryRead && !m_directory.isEmpty();
    // The choose button gives way to the combo box only when there is something to list. After an
    // empty read it stays, so pressing it again repeats the fetch.
    m_chooseCentre->setVisible(!listed);
    m_chooseCentre->setEnabled(!m_directoryLoading);
    m_chooseCentre->setText(m_directoryLoading ? QStringLiteral("Loading franchises...") : QStringLiteral("Choose a franchise instead"));
    m_centres->setVisible(listed);
    m_useCentre->setVisible(listed);
    // Leaving out the loading case hides the note during a repeated fetch, when m_directoryRead is
    // still true from the earlier one.
    const bool none = m_directoryRead && m_directory.isEmpty() && !m_directoryLoading;
    m_directoryNote->setText(none ? QStringLiteral("No franchises could be listed. Check your connection and try again.") : QString());
    m_directoryNote->setVisible(none);
}

void LocationLookupStep::useChosenCentre()
{
    const int index = m_centres->currentIndex();
    // The combo box reports -1 when nothing is selected, for example when it is empty. The upper
    // bound protects the access to m_directory, and a running lookup is not joined by a second
    // one.
    if (index < 0 || index >= m_directory.size() || m_controller->state().isLookupLoading)
        return;
    const CentreVm &centre = m_directory.at(index);
    // From here the flow goes on as for the device's own position: the controller is given
    // coordinates, and the outcome reaches this page through render().
    ErrorZone::launch(m_controller->lookupFranchiseNear(RegistrationCoordinates{*centre.latitude, *centre.longitude}), m_controller);
}

// Places input fields made by the caller, so `fields` needs at least four entries, in the order of
// the rows below. The fifth is not read here; the phone field arrives through adoptPhone(). The
// controller is kept only inside the button handlers and must still exist when they run.
ParentDetailsStep::ParentDetailsStep(ZentaroRegistrationFlowController *controller, const QList<QLineEdit *> &fields,
                                     QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ParentDetailsStep"));
    auto *column = new QVBoxLayout(this);
    column->addWidget(heading(QStringLiteral("Parent information"), this));
    column->addWidget(plainLabel(QStringLiteral("These details will be used for the franchise application form."), this));
    // The position in this list picks the matching input from `fields`, and the second text is the
    // error key. Reordering the rows without reordering the caller's list would put a field under
    // the wrong caption.
    const QList<std::pair<QString, QString>> rows{{QStringLiteral("Name"), QStringLiteral("parent.name")},
                                                  {QStringLiteral("Surname"), QStringLiteral("parent.surname")},
                                                  {QStringLiteral("Email"), QStringLiteral("parent.email")},
                                                  {QStringLiteral("Confirm email"), QStringLiteral("parent.confirmEmail")},
                                                  {QStringLiteral("Phone number"), QStringLiteral("parent.phoneNumber")}};
    for (qsizetype i = 0; i < rows.size(); ++i) {
        column->addWidget(plainLabel(rows[i].first, this));
        // The last row, index 4, is the phone number and gets an empty slot instead of a field. A
        // new row therefore belongs before it, with its input at the same index in `fields`.
        if (i == rows.size() - 1) {
            m_phoneSlot = new QVBoxLayout();
            column->addLayout(m_phoneSlot);
        } else {
            column->addWidget(fields.at(i));
        }
        QLabel *error = registrationErrorLabel(rows[i].second, this);
        // Storing each label under its key lets render() update all rows in one loop, so a new row
        // needs no further code there.
        m_errors.insert(rows[i].second, error);
        column->addWidget(error);
    }
    column->addStretch();
    auto *buttons = new QHBoxLayout();
    QPushButton *back = button(QStringLiteral("stepBack"), QStringLiteral("Back"), this);
    connect(back, &QPushButton::clicked, this, [controller] { controller->goBack(); });
    QPushButton *next = button(QStringLiteral("stepContinue"), QStringLiteral("Continue"), this);
    connect(next, &QPushButton::clicked, this, [controller] { controller->continueFromParentStep(); });
    buttons->addWidget(back);
    buttons->addWidget(next);
    column->addLayout(buttons);
}

// Works as in LocationLookupStep: the shared field leaves the other step's layout and keeps its
// text.
void ParentDetailsStep::adoptPhone(QLineEdit *phone)
{
    m_phoneSlot->addWidget(phone);
}

// Updates the error labels only; the input texts are not written here. A label whose key is no
// longer in fieldErrors is cleared and hidden.
void ParentDetailsStep::render(const ZentaroRegistrationFlowState &state)
{
    for (auto it = m_errors.cbegin(); it != m_errors.cend(); ++it)
        showRegistrationError(it.value(), errorOf(state, it.key()));
}

// Builds the fixed frame of the page: title, add button, scroll area and navigation. The list
// starts without cards; render() creates them from the state's students.
StudentsStep::StudentsStep(ZentaroRegistrationFlowController *controller, QWidget *parent)
    : QWidget(parent), m_controller(controller)
{
    setObjectName(QStringLiteral("StudentsStep"));
    auto *column = new QVBoxLayout(this);
    auto *top = new QHBoxLayout();
    top->addWidget(heading(QStringLiteral("Students / Players"), this), 1);
    QPushButton *add = button(QStringLiteral("addStudent"), QStringLiteral("Add"), this);
    connect(add, &QPushButton::clicked, this, [controller] { controller->addStudent(); });
    top->addWidget(add);
    column->addLayout(top);
    column->addWidget(plainLabel(QStringLiteral("Add one or more students that should be included in the application."), this));
    m_globalError = registrationErrorLabel(QStringLiteral("students.global"), this);
    column->addWidget(m_globalError);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *list = new QWidget(scroll);
    m_cards = new QVBoxLayout(list);
    m_cards->setSpacing(10);
    // The stretch stays the last item and pushes the cards to the top. render() inserts cards by
    // index in front of it, so nothing should be appended to this layout with addWidget().
    m_cards->addStretch();
    setSeeThroughPage(scroll, list);
    column->addWidget(scroll, 1);
    auto *buttons = new QHBoxLayout();
    QPushButton *back = button(QStringLiteral("stepBack"), QStringLiteral("Back"), this);
    connect(back, &QPushButton::clicked, this, [controller] { controller->goBack(); });
    QPushButton *next = button(QStringLiteral("stepContinue"), QStringLiteral("Continue"), this);
    connect(next, &QPushButton::clicked, this, [controller] { controller->continueFromStudentsStep(); });
    buttons->addWidget(back);
    buttons->addWidget(next);
    column->addLayout(buttons);
}

// Builds the widgets for one student and connects them to the controller by id. The entered texts
// are copied into the fields only here; later renders leave them alone, so typing is not
// disturbed. Title, remove button visibility and errors are left to render().
StudentsStep::Card StudentsStep::makeCard(const StudentRegistrationModel &student)
{
    Card card;
    // The frame has no parent yet; it gets one when render() inserts it into the card layout.
    auto *frame = new QFrame();
    frame->setObjectName(QStringLiteral("student_card_") + student.id);
    frame->setFrameShape(QFrame::StyledPanel);
    card.frame = frame;
    auto *column = new QVBoxLayout(frame);
    auto *top = new QHBoxLayout();
    card.title = plainLabel(QString(), frame);
    top->addWidget(card.title, 1);
    card.remove = new QPushButton(QStringLiteral("\u2715"), frame);
    card.remove->setObjectName(QStringLiteral("remove_student_") + student.id);
    card.remove->setToolTip(QStringLiteral("Remove student"));
    card.remove->setAccessibleName(QStringLiteral("Remove student"));
    // The handlers capture a copy of the id because they outlive the student reference. Using the
    // id instead of a position keeps them right when an earlier student is removed and the cards
    // move up.
    const QString id = student.id;
    ZentaroRegistrationFlowController *controller = m_controller;
    // With the frame as context object, the connection ends when the card is destroyed.
    connect(card.remove, &QPushButton::clicked, frame, [controller, id] { controller->removeStudent(id); });
    top->addWidget(card.remove);
    column->addLayout(top);

    QLineEdit *name = studentField(QStringLiteral("student_name_") + id, QStringLiteral("Name"), student.name, frame);
    // textEdited is sent for the person's own changes and not for setText(), so filling a field
    // from code does not report back to the controller.
    connect(name, &QLineEdit::textEdited, frame, [controller, id](const QString &text) { controller->updateStudentName(id, text); });
    column->addWidget(name);
    // For id "student_1" the key is "students.student_1.name". render() builds the same key to
    // find the message, so both places must change together.
    card.nameError = registrationErrorLabel(QStringLiteral("students.") + id + QStringLiteral(".name"), frame);
    column->addWidget(card.nameError);
    QLineEdit *surname = studentField(QStringLiteral("student_surname_") + id, QStringLiteral("Surname"), student.surname, frame);
    connect(surname, &QLineEdit::textEdited, frame,
            [controller, id](const QString &text) { controller->updateStudentSurname(id, text); });
    column->addWidget(surname);
    card.surnameError = registrationErrorLabel(QStringLiteral("students.") + id + QStringLiteral(".surname"), frame);
    column->addWidget(card.surnameError);
    QLineEdit *label = studentField(QStringLiteral("student_label_") + id, QStringLiteral("Player label (e.g. Grade 3 / Player 1)"),
                                    student.playerLabel, frame);
    connect(label, &QLineEdit::textEdited, frame, [controller, id](const QString &text) { controller->updateStudentLabel(id, text); });
    column->addWidget(label);
    card.labelError = registrationErrorLabel(QStringLiteral("students.") + id + QStringLiteral(".playerLabel"), frame);
    column->addWidget(card.labelError);
    return card;
}

// Matches the cards to the state by student id: cards of removed students go, missing ones are
// made, and the rest are reused. Reuse keeps the focus candidates and the text in progress in the
// same widgets. Ids must be unique, as two students with one id would share a single card.
void StudentsStep::render(const ZentaroRegistrationFlowState &state)
{
    showRegistrationError(m_globalError, errorOf(state, QStringLiteral("students.global")));
    QStringList ids;
    for (const StudentRegistrationModel &student : state.students)
        ids.append(student.id);
    // erase() returns the next valid iterator, so the loop advances by hand only when nothing was
    // erased.
    for (auto it = m_byId.begin(); it != m_byId.end();) {
        if (!ids.contains(it.key())) {
            // The removal can begin with a click on a button inside this very frame, so deletion
            // is put off until control is back in the event loop. Hiding it makes the card vanish
            // at once. Both calls need the entry and must come before erase().
            it->frame->deleteLater();
            it.value().frame->hide();
            it = m_byId.erase(it);
        } else {
            ++it;
        }
    }
    for (qsizetype i = 0; i < state.students.size(); ++i) {
        const StudentRegistrationModel &student = state.students.at(i);
        if (!m_byId.contains(student.id))
            m_byId.insert(student.id, makeCard(student));
        const Card &card = m_byId.value(student.id);
        m_cards->removeWidget(card.frame);
        // Each card is taken out and put in at its place in the state. A removed card may still
        // sit in the layout until it is deleted: from hidden A, then B and C, the steps give B, A,
        // C and then B, C, A, so the kept cards are in order.
        m_cards->insertWidget(int(i), card.frame);
        // The number follows the position, not the id: when the first of three students is
        // removed, "Student 2" becomes "Student 1".
        card.title->setText(QStringLiteral("Student %1").arg(i + 1));
        // The remove button is hidden while only one student is left, so the list cannot be
        // emptied from this page.
        card.remove->setVisible(state.students.size() > 1);
        showRegistrationError(card.nameError, errorOf(state, QStringLiteral("students.") + student.id + QStringLiteral(".name")));
        showRegistrationError(card.surnameError,
                              errorOf(state, QStringLiteral("students.") + student.id + QStringLiteral(".surname")));
        showRegistrationError(card.labelError,
                              errorOf(state, QStringLiteral("students.") + student.id + QStringLiteral(".playerLabel")));
    }
}

// Builds two alternative bodies in one page: a notice with a back button for a flow without a
// franchise, and the full review. render() shows exactly one of them.
ReviewStep::ReviewStep(ZentaroRegistrationFlowController *controller, QWidget *parent)
    : QWidget(parent), m_controller(controller)
{
    setObjectName(QStringLiteral("ReviewStep"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    m_missing = new QWidget(this);
    auto *missing = new QVBoxLayout(m_missing);
    missing->addWidget(plainLabel(QStringLiteral("Franchise link missing. Go back and find your nearest franchise again."), m_missing));
    QPushButton *missingBack = button(QStringLiteral("stepBack"), QStringLiteral("Back"), m_missing);
    connect(missingBack, &QPushButton::clicked, this, [controller] { controller->goBack(); });
    missing->addWidget(missingBack);
    missing->addStretch();
    outer->addWidget(m_missing);

    m_review = new QWidget(this);
    auto *column = new QVBoxLayout(m_review);
    column->addWidget(heading(QStringLiteral("Review and confirm"), m_review));
    auto *scroll = new QScrollArea(m_review);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *sections = new QWidget(scroll);
    auto *list = new QVBoxLayout(sections);
    list->addWidget(heading(QStringLiteral("Nearest franchise"), sections));
    m_franchiseName = plainLabel(QString(), sections);
    m_franchiseUrl = smallText(QString(), sections);
    list->addWidget(m_franchiseName);
    list->addWidget(m_franchiseUrl);
    list->addWidget(heading(QStringLiteral("Parent details"), sections));
    m_parentName = plainLabel(QString(), sections);
    m_parentEmail = plainLabel(QString(), sections);
    m_parentPhone = plainLabel(QString(), sections);
    list->addWidget(m_parentName);
    list->addWidget(m_parentEmail);
    list->addWidget(m_parentPhone);
    list->addWidget(heading(QStringLiteral("Students / players"), sections));
    // The rows have a layout of their own, so render() can empty and refill it without touching
    // the headings or the approval box around it.
    m_studentRows = new QVBoxLayout();
    list->addLayout(m_studentRows);
    m_approval = new QCheckBox(QStringLiteral("I confirm the details are correct and ready for submission."), sections);
    m_approval->setObjectName(QStringLiteral("finalApproval"));
    connect(m_approval, &QCheckBox::toggled, this, [this](bool checked) {
        // toggled reports any change of the box, not just clicks. The comparison sends the value
        // on only when it differs from the state, which stops needless updates.
        if (m_controller->state().finalApprovalChecked != checked)
            m_controller->setFinalApproval(checked);
    });
    list->addWidget(m_approval);
    m_approvalError = registrationErrorLabel(QStringLiteral("review.approval"), sections);
    list->addWidget(m_approvalError);
    list->addStretch();
    setSeeThroughPage(scroll, sections);
    column->addWidget(scroll, 1);
    auto *buttons = new QHBoxLayout();
    QPushButton *back = button(QStringLiteral("stepBack"), QStringLiteral("Back"), m_review);
    connect(back, &QPushButton::clicked, this, [controller] { controller->goBack(); });
    QPushButton *open = button(QStringLiteral("openApplicationForm"), QStringLiteral("Open Application Form"), m_review);
    // Forwards the press as the page's own signal. The approval box is not tested here, so the
    // receiver gets a press with the box unticked as well.
    connect(open, &QPushButton::clicked, this, &ReviewStep::openApplicationForm);
    buttons->addWidget(back);
    buttons->addWidget(open);
    column->addLayout(buttons);
    outer->addWidget(m_review);
}

void ReviewStep::render(const ZentaroRegistrationFlowState &state)
{
    m_missing->setVisible(!state.franchise);
    m_review->setVisible(state.franchise.has_value());
    // The rest reads the franchise and must not run without one. Texts from an earlier render may
    // remain in the review body, which is hidden at this point.
    if (!state.franchise)
        return;
    m_franchiseName->setText(state.franchise->franchiseName);
    m_franchiseUrl->setText(state.franchise->registrationUrl.toString());
    // Shows the texts as entered, spaces included; trimming is done only in the JSON.
    m_parentName->setText(state.parent.name + QLatin1Char(' ') + state.parent.surname);
    m_parentEmail->setText(state.parent.email);
    m_parentPhone->setText(state.parent.phoneNumber);
    // The rows are rebuilt on each render. takeAt() hands over the layout item but does not delete
    // its widget, so both are deleted, the widget first because it is reached through the item. On
    // an empty layout takeAt() returns null and the loop ends.
    while (QLayoutItem *item = m_studentRows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (qsizetype i = 0; i < state.students.size(); ++i) {
        const StudentRegistrationModel &student = state.students.at(i);
        auto *row = new QWidget();
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        // Word wrap is off so that the number stays on one line and takes only the width it needs;
        // the text beside it gets the remaining space.
        line->addWidget(plainLabel(QStringLiteral("%1.").arg(i + 1), row, false));
        // Passing the three texts in one arg() call fills the places in a single pass, so a name
        // containing "%2" is shown as typed. An example row reads "Ann Lee (Grade 3)".
        line->addWidget(plainLabel(QStringLiteral("%1 %2 (%3)").arg(student.name, student.surname, student.playerLabel), row), 1);
        m_studentRows->addWidget(row);
    }
    // Holds back the box's toggled signal until this method returns, so showing the state does not
    // call setFinalApproval() from within a render.
    const QSignalBlocker blocker(m_approval);
    m_approval->setChecked(state.finalApprovalChecked);
    showRegistrationError(m_approvalError, errorOf(state, QStringLiteral("review.approval")));
}
