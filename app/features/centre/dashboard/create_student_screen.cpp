/*
 * Builds the learner form in code and keeps its answers in a separate state object, which also
 * does the saving. Edits flow from a widget's signal into the state; refresh() then copies the
 * avatar, both lists and the birth date back from the state to the widgets. Picking a date and
 * saving are coroutines that can outlast the page, so they hold it through a guarded pointer and
 * test it again after each wait. A successful save closes the page with the result, while a
 * refused or failed one leaves it open with a message.
 */
#include "features/centre/dashboard/create_student_screen.h"

#include "core/clock.h"
#include "core/error_zone.h"
#include "features/centre/dashboard/views/institution_dashboard_dialogs.h"
#include "platform/assets/asset_manifest_cache.h"
#include "platform/routing/navigator.h"
#include "kit/shared/dashboard/dashboard_palette.h"
#include "kit/ui/drop_down_list_look.h"
#include "kit/ui/plain_label.h"
#include "kit/ui/see_through_page.h"
#include "kit/shared/dashboard/dashboard_colours.h"
#include "kit/ui/look_sheet.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// In pixels. The button's size and the painted circle both derive from it: 34 gives a circle 68
// across in a button 74 square, which fits the avatar row's fixed height of 90.
constexpr int kAvatarRadius = 34;

// One round avatar picture; the chosen one wears a teal ring 3 wide, the others light grey 1 wide.
class CreateStudentAvatarChoice : public QAbstractButton
{
public:
    CreateStudentAvatarChoice(const QString &path, QWidget *parent) : QAbstractButton(parent)
    {
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(path);
        // A picture that can't be loaded must not stop the form from opening. The image is left
        // null instead, and painting then shows just the coloured disc, which can still be chosen.
        try {
            m_picture = QImage::fromData(AssetManifestCache::loadAsset(path));
        } catch (...) {
            m_picture = QImage();
        }
    }

    // The extra 6 leaves 3 pixels on each side of the circle. The widest ring is 3 and is drawn
    // centred on the edge, so it reaches 1.5 pixels outwards and isn't cut off.
    QSize sizeHint() const override { return QSize(2 * kAvatarRadius + 6, 2 * kAvatarRadius + 6); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF circle(3, 3, 2 * kAvatarRadius, 2 * kAvatarRadius);
        QPainterPath clip;
        clip.addEllipse(circle);
        // The clip is wanted for the disc and picture only. Without the matching restore, the ring
        // drawn later would lose the half that lies outside the circle.
        painter.save();
        painter.setClipPath(clip);
        painter.fillRect(circle, QColor::fromRgba(DashboardColour::avatarWell));
        if (!m_picture.isNull())
            painter.drawImage(circle, m_picture);
        painter.restore();
        const bool chosen = isChecked();
        painter.setPen(QPen(chosen ? QColor::fromRgba(DashboardColour::avatarChosen)
                                   : QColor::fromRgba(DashboardColour::avatarPickerRing),
                            chosen ? 3 : 1));
        // With a filled brush the ellipse would cover the picture just drawn.
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(circle);
    }

private:
    QImage m_picture;
};

// Rebuilds a list and selects the entry whose stored value equals `shown`. If no entry has that
// value, findData returns -1 and the box shows no selection. Signals are blocked meanwhile, so
// clearing and refilling isn't reported to listeners as a change of choice.
void fillItems(QComboBox *box, const QList<DropdownItem> &items, const QString &shown)
{
    const QSignalBlocker blocker(box);
    box->clear();
    for (const DropdownItem &item : items)
        box->addItem(item.label, item.value);
    box->setCurrentIndex(box->findData(shown));
}

QLabel *heading(const QString &text, QWidget *parent, const QString &objectName)
{
    QLabel *label = plainLabel(text, parent, objectName);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

} // namespace

// The state is created first because the widgets below read their starting values from it. It's a
// child of the page and is deleted with it. The closing refresh() needs the avatar buttons, both
// lists and the date button to exist, so it must stay after them.
CreateStudentScreen::CreateStudentScreen(QString franchiseId, std::optional<qint64> parentId, bool offerCentreApproval,
                                         std::optional<QString> initialName, std::optional<QString> initialLanguage,
                                         std::optional<QString> initialAvatar, QWidget *parent)
    : QWidget(parent),
      m_state(new CreateStudentScreenState(CreateStudentInputs{std::move(franchiseId), parentId, offerCentreApproval,
                                                               std::move(initialName), std::move(initialLanguage),
                                                               std::move(initialAvatar)},
                                           this))
{
    setObjectName(QStringLiteral("CreateStudentScreen"));

    auto *outer = new QVBoxLayout(this);
    auto *header = new QHBoxLayout();
    auto *back = new QToolButton(this);
    back->setObjectName(QStringLiteral("createStudentBack"));
    back->setText(QStringLiteral("Back"));
    back->setToolTip(QStringLiteral("Back"));
    back->setArrowType(Qt::LeftArrow);
    connect(back, &QToolButton::clicked, this, [this] {
        if (Navigator *navigator = Navigator::of(this))
            navigator->maybePop();
    });
    header->addWidget(back);
    QLabel *title = heading(QStringLiteral("Create Student"), this, QStringLiteral("createStudentTitle"));
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    title->setFont(titleFont);
    header->addWidget(title, 1);
    outer->addLayout(header);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *form = new QWidget(scroll);
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    column->addWidget(heading(QStringLiteral("Choose Avatar"), form, QStringLiteral("chooseAvatarHeading")));
    auto *avatarRow = new QWidget(form);
    avatarRow->setFixedHeight(90);
    auto *avatarLayout = new QHBoxLayout(avatarRow);
    avatarLayout->setContentsMargins(0, 0, 0, 0);
    avatarLayout->setSpacing(8);
    for (const QString &path : CreateStudentScreenState::avatars()) {
        auto *choice = new CreateStudentAvatarChoice(path, avatarRow);
        // A click toggles a checkable button, so pressing the chosen avatar again would uncheck
        // it. refresh() sets the marks again from the state, which keeps the chosen one ringed and
        // unchecks the others.
        connect(choice, &QAbstractButton::clicked, this, [this, path] {
            m_state->avatar = path;
            refresh();
        });
        avatarLayout->addWidget(choice);
        // Appended in the order of avatars(), since refresh() pairs button and path by index.
        m_avatarButtons.append(choice);
    }
    avatarLayout->addStretch();
    column->addWidget(avatarRow);

    column->addWidget(plainLabel(QStringLiteral("Full Name"), form, QStringLiteral("fullNameLabel")));
    m_name = new QLineEdit(form);
    m_name->setObjectName(QStringLiteral("fullNameField"));
    m_name->setPlaceholderText(QStringLiteral("Full Name"));
    m_name->setText(m_state->name);
    connect(m_name, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_state->name = text;
        // No error appears while the name is first being typed. After the first save attempt, each
        // edit checks it again, so the message goes as soon as the name is accepted.
        if (m_checked)
            checkName();
    });
    column->addWidget(m_name);
    m_nameError = plainLabel(QString(), form, QStringLiteral("fullNameError"));
    m_nameError->setStyleSheet(lookSheet(QStringLiteral("color: %dashboard.nameError%;")));
    m_nameError->hide();
    column->addWidget(m_nameError);

    column->addWidget(plainLabel(QStringLiteral("School Grade"), form, QStringLiteral("schoolGradeLabel")));
    m_grade = new QComboBox(form);
    m_grade->setObjectName(QStringLiteral("schoolGradeBox"));
    // `activated` fires for a user's choice and not when code sets the index, so the refresh()
    // called here can refill this same list without calling itself again.
    connect(m_grade, &QComboBox::activated, this, [this](int index) {
        m_state->grade = m_grade->itemData(index).toString();
        refresh();
    });
    column->addWidget(m_grade);

    // When the choice isn't offered, m_approval stays null and the state keeps its own approval
    // value.
    if (m_state->inputs().offerCentreApproval) {
        m_approval = new QCheckBox(QStringLiteral("Get approved by a Yarla Halvery Reading Centre"), form);
        m_approval->setObjectName(QStringLiteral("centreApprovalBox"));
        m_approval->setChecked(m_state->approval);
        connect(m_approval, &QCheckBox::toggled, this, [this](bool on) { m_state->approval = on; });
        column->addWidget(m_approval);
        QLabel *why = plainLabel(
            QStringLiteral("Pick this if you want the centre to approve and enable evaluations or online lessons."), form,
            QStringLiteral("centreApprovalHint"));
        why->setWordWrap(true);
        column->addWidget(why);
    }

    m_online = new QCheckBox(QStringLiteral("Online student"), form);
    m_online->setObjectName(QStringLiteral("onlineStudentSwitch"));
    m_online->setChecked(m_state->online);
    connect(m_online, &QCheckBox::toggled, this, [this](bool on) { m_state->online = on; });
    column->addWidget(m_online);
    column->addWidget(plainLabel(QStringLiteral("Assign immediately as Do at Home"), form, QStringLiteral("onlineHint")));

    column->addWidget(plainLabel(QStringLiteral("Language"), form, QStringLiteral("languageLabel")));
    m_language = new QComboBox(form);
    m_language->setObjectName(QStringLiteral("languageBox"));
    connect(m_language, &QComboBox::activated, this, [this](int index) {
        m_state->language = m_language->itemData(index).toString();
        refresh();
    });
    column->addWidget(m_language);

    m_birthDate = new QPushButton(form);
    m_birthDate->setObjectName(QStringLiteral("birthDateButton"));
    connect(m_birthDate, &QPushButton::clicked, this,
            [this] { ErrorZone::launch(pickBirthDate(QPointer<CreateStudentScreen>(this))); });
    column->addWidget(m_birthDate);

    m_save = new QPushButton(QStringLiteral("Save Student"), form);
    m_save->setObjectName(QStringLiteral("saveStudentButton"));
    connect(m_save, &QPushButton::clicked, this, [this] { ErrorZone::launch(runSave(QPointer<CreateStudentScreen>(this))); });
    column->addWidget(m_save);
    column->addStretch();

    // The lists open in the form's colours, the chosen row in the centre's teal.
    for (QComboBox *list : {m_grade, m_language})
        setDropDownListColours(list, palette().color(QPalette::Base), palette().color(QPalette::Text),
                               DashboardPalette::classic().accentTertiary, Qt::white);

    setSeeThroughPage(scroll, form);
    outer->addWidget(scroll, 1);

    // The default picker, which setDatePicker() can replace. The dialogs object lives in this
    // coroutine, so the answer is awaited here: returning the inner task directly would destroy
    // the object before the user had chosen.
    m_datePicker = [](QWidget *owner, QDate initial, QDate first, QDate last) -> QCoro::Task<std::optional<QDate>> {
        WidgetInstitutionDashboardDialogs dialogs(owner);
        co_return co_await dialogs.pickDate(initial, first, last);
    };
    refresh();
}

// Brings the avatar marks, both lists and the date label in line with the state. The name field
// and the check boxes are left out, as they hold what the user entered and pass it to the state
// themselves.
void CreateStudentScreen::refresh()
{
    for (int i = 0; i < m_avatarButtons.size(); ++i) {
        m_avatarButtons.at(i)->setChecked(CreateStudentScreenState::avatars().at(i) == m_state->avatar);
        m_avatarButtons.at(i)->update();
    }
    const QList<DropdownItem> grades = m_state->gradeItems();
    fillItems(m_grade, grades, m_state->grade);
    const QList<DropdownItem> languages = m_state->languageItems();
    fillItems(m_language, languages, m_state->language);
    m_birthDate->setText(m_state->birthDateLabel());
}

void CreateStudentScreen::checkName()
{
    const QString error = CreateStudentScreenState::nameError(m_name->text());
    m_nameError->setText(error);
    m_nameError->setVisible(!error.isEmpty());
}

// Static, with the page as a guarded pointer, because the user may close the page while the dialog
// is open. The copy held by the coroutine then turns null instead of dangling.
QCoro::Task<> CreateStudentScreen::pickBirthDate(QPointer<CreateStudentScreen> self)
{
    if (!self)
        co_return;
    // The dialog opens on the date chosen before, or on 1 January 2015 if there is none. It's
    // offered a range from 1 January 2000 to today.
    const QDate initial = self->m_state->birthDate ? self->m_state->birthDate->date() : QDate(2015, 1, 1);
    const QDate last = Clock::now().date();
    const std::optional<QDate> picked = co_await self->m_datePicker(self, initial, QDate(2000, 1, 1), last);
    // A closed page, a dismissed dialog and an invalid date all end here, leaving the earlier
    // birth date as it was.
    if (!self || !picked || !picked->isValid())
        co_return;
    self->m_state->birthDate = QDateTime(*picked, QTime(0, 0));
    self->refresh();
}

QCoro::Task<> CreateStudentScreen::runSave(QPointer<CreateStudentScreen> self)
{
    // A second press while a save is running is dropped, so one learner isn't saved twice.
    if (!self || self->m_saving)
        co_return;
    // Turns on the live name check. An error shown here doesn't stop the save; missing values come
    // back as the missingFields outcome.
    self->m_checked = true;
    self->checkName();
    self->m_saving = true;
    self->refresh();
    CreateStudentScreenState *state = self->m_state;
    const CreateStudentSaveOutcome outcome = co_await state->save();
    if (!self)
        co_return;
    // Cleared before the navigator tests, so a page that is off screen at this moment can still
    // save later.
    self->m_saving = false;
    Navigator *navigator = Navigator::of(self);
    if (!navigator || !Navigator::isMounted(self))
        co_return;
    switch (outcome.kind) {
    case CreateStudentSaveOutcome::Kind::missingFields:
        navigator->showSnackBar(QStringLiteral("Please fill all required fields"), std::chrono::seconds(4));
        break;
    case CreateStudentSaveOutcome::Kind::failed:
        navigator->showSnackBar(QStringLiteral("Save failed: ") + outcome.error, std::chrono::seconds(4));
        break;
    case CreateStudentSaveOutcome::Kind::saved:
        // Another page may have opened on top during the save. The test keeps this result from
        // being used to close that one.
        if (navigator->topPage() == self.data())
            navigator->pop(outcome.result);
        break;
    }
}

#include "moc_create_student_screen.cpp"
