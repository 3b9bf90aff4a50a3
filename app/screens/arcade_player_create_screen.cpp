/*
 * Builds the form for a personal player and keeps it in step with its controller. Input goes to
 * the controller's setters, and its changed() signal leads back to refresh(), which sets the check
 * marks, button texts, error texts and enabled state from the controller's values. Saving and
 * deleting are launched as coroutines; failed() shows a message and leaves the page open, while
 * finished() pops it. Avatar buttons are rebuilt when the number of choices changes, which happens
 * once the owned pictures have loaded.
 */
#include "screens/arcade_player_create_screen.h"

#include "features/arcade/hub/platform/space_theme.h"
#include "features/players/revez/revez_wallet.h"
#include "features/rewards/ledger/store/store_asset_image.h"
#include "core/error_zone.h"
#include "platform/routing/navigator.h"
#include "kit/shared/lesson/lesson_icons.h"
#include "screens/arcade_player_create_controller.h"
#include "kit/ui/see_through_page.h"
#include "kit/shared/arcade/arcade_colours.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

namespace {

const QColor kCreateGold = QColor::fromRgba(ArcadeColour::revezGold);
const QColor kCreateAccent = QColor::fromRgba(ArcadeColour::createAccent);

// Plain text format keeps Qt from reading markup in a label's text, and word wrap lets long texts
// fit a narrow page.
QLabel *createScreenLabel(const QString &text, int pointSize, bool bold, const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPointSize(pointSize);
    font.setBold(bold);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

// Starts hidden, so the empty label takes no room in the column until there is an error to show.
QLabel *createScreenError(QWidget *parent)
{
    QLabel *label = createScreenLabel(QString(), 10, false, QColor::fromRgba(ArcadeColour::createError), parent);
    label->hide();
    return label;
}

// An empty text hides the label, so a passed check and a cleared error need no separate call.
void showCreateScreenError(QLabel *label, const QString &text)
{
    label->setText(text);
    label->setVisible(!text.isEmpty());
}

} // namespace

// Checkable but not auto-exclusive: which choice is checked comes from the controller through
// refresh(), not from the buttons switching each other off.
ArcadeAvatarChoice::ArcadeAvatarChoice(const QString &path, int position, QWidget *parent)
    : QAbstractButton(parent)
    , m_path(path)
{
    setCheckable(true);
    setAutoExclusive(false);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QStringLiteral("Avatar ") + QString::number(position));
    setFixedSize(84, 84);
    auto *image = new StoreAssetImage(path, ArtworkFit::contain, 64, 64, nullptr, this);
    // The picture covers most of the button, so it has to let mouse events through for the button
    // to be clicked.
    image->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Centres the 64-pixel picture in the 84-pixel button: (84 - 64) / 2 = 10 on each side.
    image->setGeometry(10, 10, 64, 64);
}

void ArcadeAvatarChoice::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor::fromRgba(ArcadeColour::avatarChoice));
    painter.setPen(isChecked() ? QPen(kCreateGold, 4) : QPen(QColor::fromRgba(ArcadeColour::avatarChoiceBorder), 1));
    // A pen is drawn half on each side of the outline. With the outline 3 pixels in, the 4-pixel
    // gold ring reaches 2 pixels outwards and stays 1 pixel inside the widget, so it is not cut
    // off.
    painter.drawEllipse(QRectF(rect()).adjusted(3, 3, -3, -3));
}

// Lays out the form from the controller's starting values, connects the signals, then fills the
// avatar row and starts loading the owned pictures. The controller is a child of the page and is
// destroyed with it.
ArcadePlayerCreateScreen::ArcadePlayerCreateScreen(qint64 parentId, std::optional<QVariantMap> player, QWidget *parent)
    : QWidget(parent)
    , m_controller(new ArcadePlayerCreateScreenController(parentId, std::move(player), this))
{
    const bool editing = m_controller->isEditing();
    const QColor white(Qt::white);
    const QColor soft = QColor::fromRgba(ArcadeColour::createSoftText);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 16, 24, 24);
    column->setSpacing(12);

    auto *top = new QHBoxLayout;
    // maybePop() rather than pop(): this is a request to leave, which refresh() blocks through
    // setBlocksBack() while a save or delete runs.
    m_back = new SpaceIconButton(LessonIcons::arrowBack(white), QStringLiteral("Go back"), [this] {
        if (Navigator *navigator = Navigator::of(this))
            navigator->maybePop();
    });
    m_back->setObjectName(QStringLiteral("backButton"));
    top->addWidget(m_back);
    QLabel *title = createScreenLabel(editing ? QStringLiteral("Your explorer profile") : QStringLiteral("Your new explorer"), 20,
                                      true, white, content);
    title->setObjectName(QStringLiteral("title"));
    top->addWidget(title, 1);
    column->addLayout(top);

    auto *hello = new QWidget;
    auto *helloRow = new QHBoxLayout(hello);
    auto *cow = new StoreAssetImage(QStringLiteral("assets/images/arcade/astronaut_cow.png"), ArtworkFit::contain, 96, 96, nullptr,
                                    hello);
    cow->setObjectName(QStringLiteral("helloPicture"));
    cow->setFixedSize(96, 96);
    helloRow->addWidget(cow);
    auto *helloTexts = new QVBoxLayout;
    helloTexts->addWidget(createScreenLabel(QStringLiteral("HELLO, SPACE CADET"), 11, true, kCreateGold, hello));
    helloTexts->addWidget(createScreenLabel(QStringLiteral("Adventure looks good on you."), 16, true, white, hello));
    helloTexts->addWidget(createScreenLabel(QStringLiteral("Choose your look and a name to play with."), 12, false, soft, hello));
    helloRow->addLayout(helloTexts, 1);
    column->addWidget(new SpacePanel(hello));

    column->addWidget(createScreenLabel(QStringLiteral("Your Zoralune character"), 14, true, white, content));
    // Left empty here; rebuildAvatars() fills it now and again whenever the number of choices
    // changes.
    m_avatarRow = new QHBoxLayout;
    m_avatarRow->setSpacing(10);
    column->addLayout(m_avatarRow);

    column->addWidget(createScreenLabel(QStringLiteral("Explorer name"), 12, true, white, content));
    m_name = new QLineEdit(m_controller->name(), content);
    m_name->setObjectName(QStringLiteral("nameField"));
    m_name->setPlaceholderText(QStringLiteral("Your name or nickname"));
    m_name->setMaxLength(kNameLimit);
    m_name->setAccessibleName(QStringLiteral("Explorer name"));
    // Connected after the field got its starting text, so filling the form does not count as an
    // edit.
    connect(m_name, &QLineEdit::textChanged, m_controller, &ArcadePlayerCreateScreenController::setName);
    column->addWidget(m_name);
    m_nameError = createScreenError(content);
    m_nameError->setObjectName(QStringLiteral("nameError"));
    column->addWidget(m_nameError);

    column->addWidget(createScreenLabel(QStringLiteral("School grade"), 12, true, white, content));
    m_grade = new QComboBox(content);
    m_grade->setObjectName(QStringLiteral("gradeList"));
    m_grade->setAccessibleName(QStringLiteral("School grade"));
    // Each entry carries its grade number as data, so the controller receives 0 for Grade R and 7
    // for "Grade 7" whatever the entry's text or position.
    m_grade->addItem(QStringLiteral("Grade R"), 0);
    for (int grade = 1; grade <= 12; ++grade)
        m_grade->addItem(QStringLiteral("Grade ") + QString::number(grade), grade);
    // Index -1 shows no entry, so a parent has to pick a grade instead of passing over a preset
    // one.
    m_grade->setCurrentIndex(m_controller->grade() ? m_grade->findData(*m_controller->grade()) : -1);
    // activated is emitted for a user's choice and not for setCurrentIndex(), so showing a stored
    // grade does not write it back.
    connect(m_grade, &QComboBox::activated, this, [this](int index) { m_controller->setGrade(m_grade->itemData(index).toInt()); });
    column->addWidget(m_grade);
    m_gradeError = createScreenError(content);
    m_gradeError->setObjectName(QStringLiteral("gradeError"));
    column->addWidget(m_gradeError);

    column->addWidget(createScreenLabel(QStringLiteral("Game language"), 12, true, white, content));
    m_language = new QComboBox(content);
    m_language->setObjectName(QStringLiteral("languageList"));
    m_language->setAccessibleName(QStringLiteral("Game language"));
    m_language->addItems({QStringLiteral("English"), QStringLiteral("Afrikaans")});
    // A stored value outside the list shows no entry and is kept unless the parent picks one.
    m_language->setCurrentIndex(m_language->findText(m_controller->language()));
    connect(m_language, &QComboBox::activated, this,
            [this](int index) { m_controller->setLanguage(m_language->itemText(index)); });
    column->addWidget(m_language);

    // Created without text; refresh() sets it, since it depends on editing and saving.
    m_save = new SpaceButton(QString(), LessonIcons::rocket(white), kCreateAccent, 16, [this] { startSave(); });
    m_save->setObjectName(QStringLiteral("saveButton"));
    column->addWidget(m_save);
    m_progress = new QProgressBar(content);
    m_progress->setObjectName(QStringLiteral("progress"));
    // A range of 0 to 0 makes Qt show a moving busy bar, as the length of the work is not known.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->hide();
    column->addWidget(m_progress);
    // A new player has nothing to delete. m_delete then stays null, which refresh() tests before
    // using it.
    if (editing) {
        m_delete = new SpaceButton(QString(), style()->standardIcon(QStyle::SP_TrashIcon),
                                   QColor::fromRgba(ArcadeColour::deleteAction), 16, [this] { askDelete(); });
        m_delete->setObjectName(QStringLiteral("deleteButton"));
        column->addWidget(m_delete);
    }
    column->addStretch(1);

    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    setSeeThroughPage(scroll, content);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new SpaceBackdrop(scroll, RevezWallet()));

    connect(m_controller, &ArcadePlayerCreateScreenController::changed, this, &ArcadePlayerCreateScreen::refresh);
    // The page stays open after a failure with the entered values intact, so the parent can try
    // again.
    connect(m_controller, &ArcadePlayerCreateScreenController::failed, this, [this](const QString &message) {
        if (Navigator *navigator = Navigator::of(this))
            navigator->showSnackBar(message);
    });
    connect(m_controller, &ArcadePlayerCreateScreenController::finished, this, [this](bool done) {
        if (Navigator *navigator = Navigator::of(this))
            navigator->pop(done);
    });
    // The order counts: refresh() needs the buttons in place to check the chosen one, and the
    // loading comes last because its changed() signal may rebuild the row.
    rebuildAvatars();
    refresh();
    ErrorZone::launch(m_controller->loadOwnedAvatars(), this);
}

// Replaces the avatar buttons with one for each current choice. Deleting a button also takes it
// out of the layout, but the stretch at the end of the row remains, so refresh() empties the row
// before calling this again.
void ArcadePlayerCreateScreen::rebuildAvatars()
{
    for (ArcadeAvatarChoice *choice : std::as_const(m_avatars))
        delete choice;
    m_avatars.clear();
    const QStringList choices = m_controller->avatarChoices();
    for (int i = 0; i < choices.size(); ++i) {
        auto *choice = new ArcadeAvatarChoice(choices.at(i), i + 1, this);
        // The path is captured by value, since the list it comes from is local. chooseAvatar()
        // must not change the number of choices: refresh() would then delete the button whose
        // click is still being handled.
        connect(choice, &QAbstractButton::clicked, this, [this, path = choices.at(i)] { m_controller->chooseAvatar(path); });
        m_avatarRow->addWidget(choice);
        m_avatars.append(choice);
    }
    // Takes up the spare width so that the buttons stay together on the left.
    m_avatarRow->addStretch(1);
}

// Brings the widgets in line with the controller; runs once at construction and then on each
// changed() signal. It leaves the name, grade and language values alone, so it cannot disturb
// typing or loop back into the setters.
void ArcadePlayerCreateScreen::refresh()
{
    // Comparing the counts is enough because the controller only ever appends choices, never swaps
    // or removes them.
    if (m_avatars.size() != m_controller->avatarChoices().size()) {
        // Deleting a layout item frees the item, not the button it holds; the buttons are still in
        // m_avatars, and rebuildAvatars() deletes them.
        while (m_avatarRow->count() > 0)
            delete m_avatarRow->takeAt(0);
        rebuildAvatars();
    }
    const bool busy = m_controller->isBusy();
    for (ArcadeAvatarChoice *choice : std::as_const(m_avatars)) {
        choice->setChecked(choice->path() == m_controller->chosenAvatar());
        choice->setEnabled(!busy);
        choice->update();
    }
    m_back->setEnabled(!busy);
    m_name->setEnabled(!busy);
    m_grade->setEnabled(!busy);
    m_language->setEnabled(!busy);
    m_save->setEnabled(!busy);
    // Saving is tested first, so its text shows for new and edited players alike; a running delete
    // leaves this text as it was and disables the button.
    m_save->setText(m_controller->isSaving()       ? QStringLiteral("Saving your explorer\u2026")
                    : m_controller->isEditing() ? QStringLiteral("Save changes")
                                                : QStringLiteral("Create and play"));
    if (m_delete) {
        m_delete->setEnabled(!busy);
        m_delete->setText(m_controller->isDeleting() ? QStringLiteral("Deleting\u2026") : QStringLiteral("Delete player"));
    }
    m_progress->setVisible(busy);
    // Keeps the parent from leaving in the middle of a save or delete, and is lifted by the same
    // call when the work ends.
    Navigator::setBlocksBack(this, busy);
    showCreateScreenError(m_nameError, m_controller->nameError());
    showCreateScreenError(m_gradeError, m_controller->gradeError());
}

void ArcadePlayerCreateScreen::startSave()
{
    ErrorZone::launch(m_controller->save(), this);
}

// Asks before deleting and launches remove() only on the Delete button. Nothing opens while work
// is running, for a player without an integer id, or while a confirmation is already open.
void ArcadePlayerCreateScreen::askDelete()
{
    if (m_controller->isBusy() || !m_controller->playerId() || m_deleteDialog)
        return;
    auto *dialog = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("Delete player?"),
                                   QStringLiteral("This removes this player from your account and the leaderboards on all "
                                                  "devices."),
                                   QMessageBox::NoButton, this);
    dialog->setTextFormat(Qt::PlainText);
    // The dialog deletes itself on closing, which sets the QPointer m_deleteDialog to null and
    // lets the question be asked again.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton *cancel = dialog->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    QPushButton *confirm = dialog->addButton(QStringLiteral("Delete"), QMessageBox::DestructiveRole);
    // Escape and Enter both lead to Cancel, so a stray key press deletes nothing.
    dialog->setEscapeButton(cancel);
    dialog->setDefaultButton(cancel);
    m_deleteDialog = dialog;
    QPointer<ArcadePlayerCreateScreen> self(this);
    connect(dialog, &QMessageBox::buttonClicked, this, [self, confirm](QAbstractButton *button) {
        if (self && button == confirm)
            ErrorZone::launch(self->m_controller->remove(), self);
    });
    // open() returns at once and keeps the dialog modal to its window; the answer arrives later
    // through buttonClicked.
    dialog->open();
}

#include "moc_arcade_player_create_screen.cpp"
