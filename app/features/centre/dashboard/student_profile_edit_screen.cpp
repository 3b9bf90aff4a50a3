/*
 * Builds the page where a learner's school grade and learning language are chosen and saved, with
 * the name shown for reading only. The state object holds the choices, the error texts and the
 * saving flag; the boxes write each pick into it, and its savingChanged signal locks and unlocks
 * the controls through showSaving. A click on save starts the coroutine runSave, which shows the
 * errors, awaits the state's save and then closes the page or reports the failure. Error lines
 * stay hidden until the first save attempt; after it, each pick refreshes them.
 */
#include "features/centre/dashboard/student_profile_edit_screen.h"

#include "features/arcade/hub/platform/space_theme.h"
#include "core/error_zone.h"
#include "platform/routing/navigator.h"
#include "kit/ui/plain_label.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kMaxWidth = 700;

// scale multiplies the size the label already has, so 1.3 turns 10 points into 13. The white text
// is set on the label's own palette and leaves its parent's colours alone.
QLabel *profileText(const QString &text, QWidget *parent, const QString &objectName, qreal scale = 1.0,
                    bool bold = false)
{
    QLabel *label = plainLabel(text, parent, objectName);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * scale);
    font.setBold(bold);
    label->setFont(font);
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
    return label;
}

// Each item is stored as its own data too, which is what showValue searches and the pick handlers
// read. Qt selects the first item added to an empty box, so showChoices has to run afterwards or
// an unset grade would look chosen.
QComboBox *choiceBox(const QStringList &items, QWidget *parent, const QString &objectName)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(objectName);
    for (const QString &item : items)
        box->addItem(item, item);
    return box;
}

// Index -1 leaves the box blank. findData also returns -1 for a value that is not in the list, so
// an unknown value shows as blank as well.
void showValue(QComboBox *box, const std::optional<QString> &value)
{
    box->setCurrentIndex(value ? box->findData(*value) : -1);
}

} // namespace

StudentProfileEditScreen::StudentProfileEditScreen(const QVariantMap &student, QWidget *parent)
    : QWidget(parent), m_state(new StudentProfileEditScreenState(student, this))
{
    setObjectName(QStringLiteral("StudentProfileEditScreen"));

    auto *content = new QWidget();
    auto *column = new QVBoxLayout(content);
    column->setSpacing(12);

    auto *header = new QHBoxLayout();
    m_back = new SpaceIconButton(style()->standardIcon(QStyle::SP_ArrowBack), QStringLiteral("Go back"),
                                 [this] {
                                     // Leaving during a save is refused here too, in addition to
                                     // the disabled button and the back block set by showSaving.
                                     if (m_state->saving())
                                         return;
                                     if (Navigator *navigator = Navigator::of(this))
                                         navigator->maybePop();
                                 },
                                 content);
    m_back->setObjectName(QStringLiteral("profileBack"));
    m_back->setAccessibleName(QStringLiteral("Go back"));
    header->addWidget(m_back);
    header->addWidget(profileText(QStringLiteral("Student profile"), content, QStringLiteral("profileTitle"), 1.3, true), 1);
    column->addLayout(header);

    auto *body = new QWidget();
    auto *bodyColumn = new QVBoxLayout(body);
    bodyColumn->setSpacing(10);
    QLabel *icon = profileText(QStringLiteral("🏫"), body, QStringLiteral("profileSchoolIcon"), 2.4);
    icon->setAlignment(Qt::AlignCenter);
    bodyColumn->addWidget(icon);
    m_name = profileText(m_state->name(), body, QStringLiteral("profileName"), 1.8, true);
    m_name->setAlignment(Qt::AlignCenter);
    bodyColumn->addWidget(m_name);
    QLabel *managed = profileText(QStringLiteral("Name managed in Zentaro"), body, QStringLiteral("profileNameManaged"));
    managed->setAlignment(Qt::AlignCenter);
    bodyColumn->addWidget(managed);
    bodyColumn->addWidget(profileText(QStringLiteral("Learning details"), body, QStringLiteral("profileDetailsHeading"), 1.2, true));
    bodyColumn->addWidget(profileText(QStringLiteral("Choose their school grade and learning language."), body,
                                      QStringLiteral("profileDetailsLine")));

    bodyColumn->addWidget(profileText(QStringLiteral("School grade"), body, QStringLiteral("profileGradeLabel")));
    m_grade = choiceBox(StudentProfileEditScreenState::grades(), body, QStringLiteral("profileGradeBox"));
    bodyColumn->addWidget(m_grade);
    m_gradeError = profileText(QString(), body, QStringLiteral("profileGradeError"));
    m_gradeError->hide();
    bodyColumn->addWidget(m_gradeError);
    bodyColumn->addWidget(profileText(QStringLiteral("Learning language"), body, QStringLiteral("profileLanguageLabel")));
    m_language = choiceBox(StudentProfileEditScreenState::languages(), body, QStringLiteral("profileLanguageBox"));
    bodyColumn->addWidget(m_language);
    m_languageError = profileText(QString(), body, QStringLiteral("profileLanguageError"));
    m_languageError->hide();
    bodyColumn->addWidget(m_languageError);
    // activated fires for the user's picks and not for setCurrentIndex. showChoices can therefore
    // blank a box without overwriting the value held in the state; a switch to currentIndexChanged
    // would lose that.
    connect(m_grade, &QComboBox::activated, this, [this](int index) {
        m_state->chosenGrade = m_grade->itemData(index).toString();
        if (m_checked)
            showErrors();
    });
    connect(m_language, &QComboBox::activated, this, [this](int index) {
        m_state->chosenLanguage = m_language->itemData(index).toString();
        if (m_checked)
            showErrors();
    });

    m_save = new QPushButton(QStringLiteral("Save changes"), body);
    m_save->setObjectName(QStringLiteral("profileSaveButton"));
    // The handler returns at once and the save runs on as a launched task, holding a QPointer in
    // place of a bare this.
    connect(m_save, &QPushButton::clicked, this,
            [this] { ErrorZone::launch(runSave(QPointer<StudentProfileEditScreen>(this))); });
    bodyColumn->addWidget(m_save);
    column->addWidget(new SpacePanel(body, 20, std::nullopt, std::nullopt, content));
    column->addStretch();
    content->setMaximumWidth(kMaxWidth);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(centredSpacePage(content, this));

    // No signal arrives for the starting state, so showSaving is called once by hand. Both calls
    // below need the boxes and buttons to exist already.
    connect(m_state, &StudentProfileEditScreenState::savingChanged, this, &StudentProfileEditScreen::showSaving);
    showChoices();
    showSaving(false);
}

void StudentProfileEditScreen::showChoices()
{
    showValue(m_grade, StudentProfileEditScreenState::shownValue(m_state->chosenGrade,
                                                                 StudentProfileEditScreenState::grades()));
    showValue(m_language, StudentProfileEditScreenState::shownValue(m_state->chosenLanguage,
                                                                    StudentProfileEditScreenState::languages()));
}

// An empty text from the state means the choice is fine and hides its label, so the line takes no
// room in the column.
void StudentProfileEditScreen::showErrors()
{
    const QString grade = m_state->gradeError();
    m_gradeError->setText(grade);
    m_gradeError->setVisible(!grade.isEmpty());
    const QString language = m_state->languageError();
    m_languageError->setText(language);
    m_languageError->setVisible(!language.isEmpty());
}

// Picking, saving and going back are closed and reopened together, so the choices cannot be
// changed through the page while a save is running.
void StudentProfileEditScreen::showSaving(bool saving)
{
    Navigator::setBlocksBack(this, saving);
    m_back->setEnabled(!saving);
    m_grade->setEnabled(!saving);
    m_language->setEnabled(!saving);
    m_save->setEnabled(!saving);
    m_save->setText(saving ? QStringLiteral("Saving…") : QStringLiteral("Save changes"));
}

// The coroutine can outlive the screen. Its QPointer turns null when the widget is destroyed,
// which is why it is tested at the start and again after the await, before any member is used.
QCoro::Task<> StudentProfileEditScreen::runSave(QPointer<StudentProfileEditScreen> self)
{
    if (!self)
        co_return;
    // Set before showErrors so that later picks update the messages. Errors shown here do not stop
    // the run: save() is called either way and its outcome decides what follows.
    self->m_checked = true;
    self->showErrors();
    const StudentProfileSaveOutcome outcome = co_await self->m_state->save();
    if (!self)
        co_return;
    // The screen may still exist but no longer be on show, for example after being taken off the
    // stack. Then the outcome is dropped without a message.
    Navigator *navigator = Navigator::of(self);
    if (!navigator || !Navigator::isMounted(self))
        co_return;
    // An outcome other than failed or saved shows nothing and leaves the page open. After a
    // successful save the page closes only if it is on top, since pop would otherwise remove a
    // page lying above it.
    if (outcome == StudentProfileSaveOutcome::failed) {
        navigator->showSnackBar(
            QStringLiteral("Could not save. Check your connection and reopen this student if your account changed."),
            std::chrono::seconds(4));
    } else if (outcome == StudentProfileSaveOutcome::saved && navigator->topPage() == self.data()) {
        navigator->pop(true);
    }
}

#include "moc_student_profile_edit_screen.cpp"
