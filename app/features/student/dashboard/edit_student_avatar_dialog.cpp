/*
 * Seeds its fields from the learner's stored values, shows the default and stored pictures at
 * once, then adds owned avatars when the wallet has been read. m_choices lists the pictures on
 * offer, while m_avatarItems maps those that are store items to their ids; that map decides
 * whether Save equips an item or hands back a path. Loading, date picking and saving are
 * coroutines that can outlive the dialog, so after each wait they check a QPointer and m_closed.
 * Save equips first and calls onSave only if that succeeded or was not needed.
 */
#include "features/student/dashboard/edit_student_avatar_dialog.h"

#include "kit/ui/calendar_date_dialog.h"

#include "features/players/revez/revez_store.h"
#include "features/rewards/ledger/store/store_asset_image.h"
#include "core/clock.h"
#include "core/error_zone.h"
#include "core/values/dropdown_safe.h"
#include "features/players/identity/player_portrait.h"
#include "kit/ui/desktop_horizontal_scroll.h"
#include "kit/ui/see_through_page.h"
#include "kit/shared/dashboard/dashboard_colours.h"

#include <QAbstractButton>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <cmath>

const QString EditStudentAvatarDialog::kDefaultAvatar = QStringLiteral("assets/images/zoralune/yarla.png");
const QString EditStudentAvatarDialog::kDefaultAvatarItem = QStringLiteral("avatar_profile");
const QString EditStudentAvatarDialog::kEquipFailedText = QStringLiteral("Could not save your avatar. Please try again.");
const QStringList EditStudentAvatarDialog::kLevels{
    QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"),
    QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9"), QStringLiteral("10"), QStringLiteral("11"), QStringLiteral("12")};
const QStringList EditStudentAvatarDialog::kLanguages{QStringLiteral("English"), QStringLiteral("Afrikaans")};
const QStringList EditStudentAvatarDialog::kSchoolGrades{
    QStringLiteral("Pre-School"), QStringLiteral("1"), QStringLiteral("2"),  QStringLiteral("3"),  QStringLiteral("4"),
    QStringLiteral("5"),          QStringLiteral("6"), QStringLiteral("7"),  QStringLiteral("8"),  QStringLiteral("9"),
    QStringLiteral("10"),         QStringLiteral("11"), QStringLiteral("12"), QStringLiteral("Post-Matric")};

namespace {

constexpr int kAvatarTileSize = 70;
constexpr QRgb kAvatarTileChosenRing = DashboardColour::avatarChosenRing; // teal
constexpr QRgb kAvatarTileRing = DashboardColour::avatarRing; // grey
// In milliseconds, so the failed-save message stays for four seconds.
constexpr int kMessageMs = 4000;

// One round character tile; only built-in pictures are drawn, anything else shows the fallback.
class AvatarTile : public QAbstractButton
{
public:
    AvatarTile(const QString &path, QWidget *parent) : QAbstractButton(parent), m_path(path)
    {
        setFixedSize(kAvatarTileSize, kAvatarTileSize);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(path);
        // Decoded once here for the screen's pixel ratio, so repainting does not read the picture
        // again.
        m_image = StoreAssetImage::decodeAsset(path, StoreAssetImage::decodeWidthFor(68, devicePixelRatioF()));
    }

    const QString &path() const { return m_path; }
    void setChosen(bool chosen)
    {
        m_chosen = chosen;
        update();
    }
    bool chosen() const { return m_chosen; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal ring = m_chosen ? 3 : 1;
        // A pen is centred on its path, so the ellipse is inset by half the ring's width to keep
        // the whole stroke inside the widget. The chosen ring of 3 px is inset by 1.5, giving an
        // ellipse 67 px across in the 70 px tile.
        const QRectF outer = QRectF(rect()).adjusted(ring / 2, ring / 2, -ring / 2, -ring / 2);
        // The inset is 3 px whether or not the tile is chosen, so the picture keeps its size when
        // the ring changes.
        const QRectF inner = QRectF(rect()).adjusted(3, 3, -3, -3);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(PlayerPortrait::kBackdrop));
        painter.drawEllipse(inner);
        if (!m_image.isNull()) {
            QPainterPath clip;
            clip.addEllipse(inner);
            // The circular clip applies to the picture only; restore() lifts it before the ring,
            // which lies partly outside that circle, is drawn.
            painter.save();
            painter.setClipPath(clip);
            StoreAssetImage::drawFitted(painter, inner, m_image, ArtworkFit::contain);
            painter.restore();
        } else {
            painter.setPen(Qt::white);
            painter.drawText(inner, Qt::AlignCenter, QStringLiteral("?"));
        }
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor::fromRgba(m_chosen ? kAvatarTileChosenRing : kAvatarTileRing), ring));
        painter.drawEllipse(outer);
    }

private:
    QString m_path;
    QImage m_image;
    bool m_chosen = false;
};

// Trims before testing, so "  Anna " becomes "Anna" and a text of spaces becomes none.
std::optional<QString> blankToNone(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

// The options cleaned and the value that the drop-down holds: the canonical form of `text`
// matched against them, else the first option.
QString settleDropdown(QComboBox *box, const QStringList &options, const DropdownSafe::Canonicalizer &canonical,
                       const QString &text)
{
    const QStringList cleaned = DropdownSafe::uniqueCanonicalStrings(options, canonical);
    // A text with no canonical form is still tried as it stands before the first option is taken.
    const QString wanted = canonical(text).value_or(text);
    const QString value = DropdownSafe::safeValue(wanted, cleaned).value_or(cleaned.value(0));
    // Clearing and refilling the box would emit currentTextChanged, whose handlers overwrite the
    // dialog's value fields. With signals blocked those fields do not follow by themselves, so the
    // caller must store the returned value.
    const QSignalBlocker blocker(box);
    box->clear();
    box->addItems(cleaned);
    box->setCurrentIndex(int(cleaned.indexOf(value)));
    return value;
}

} // namespace

// Callers may pass their own date picker; an empty one is replaced by the calendar dialog. The
// widgets are built first, then the signals connected, and only then are the options and tiles
// filled in.
EditStudentAvatarDialog::EditStudentAvatarDialog(const QString &slug, const std::optional<QString> &avatar,
                                                 const std::optional<QString> &name,
                                                 const std::optional<QString> &onlineLevel,
                                                 const std::optional<QString> &learningLanguage,
                                                 const std::optional<QString> &birthDate,
                                                 const std::optional<QString> &schoolGrade, OnSave onSave,
                                                 QWidget *parent, DatePicker datePicker)
    : QDialog(parent), m_slug(slug), m_avatar(avatar), m_onSave(std::move(onSave)),
      m_datePicker(datePicker ? std::move(datePicker) : DatePicker([](QWidget *parent, QDate initial, QDate first, QDate last) {
                                             return pickCalendarDate(parent, initial, first, last);
                                         }))
{
    setWindowTitle(QStringLiteral("My Zoralune character"));

    m_choices = {kDefaultAvatar};
    const QString stored = resolveStudentAvatarAsset(avatar);
    // When the stored avatar resolves to the default picture, the strip starts with one tile
    // instead of two equal ones.
    if (!m_choices.contains(stored))
        m_choices.append(stored);
    m_avatarPath = stored;
    // The default picture counts as a store item from the start, so picking it equips that item
    // even before the wallet is read.
    m_avatarItems.insert(kDefaultAvatar, kDefaultAvatarItem);
    // These three hold the raw stored texts until applyOptions() replaces them with values from
    // the option lists.
    m_levelValue = onlineLevel.value_or(QString());
    m_languageText = learningLanguage.value_or(QString());
    m_gradeText = schoolGrade.value_or(QString());

    auto *content = new QWidget;
    content->setFixedWidth(300);
    auto *column = new QVBoxLayout(content);
    auto *title = new QLabel(QStringLiteral("My Zoralune character"), content);
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    titleFont.setBold(true);
    title->setFont(titleFont);
    column->addWidget(title);
    auto *heading = new QLabel(QStringLiteral("Choose your character"), content);
    QFont headingFont = heading->font();
    headingFont.setPointSizeF(18);
    headingFont.setBold(true);
    heading->setFont(headingFont);
    // The column is 300 px wide: a large heading wraps rather than lose its last letters.
    heading->setWordWrap(true);
    column->addWidget(heading);
    column->addSpacing(10);
    m_strip = new QWidget;
    m_stripLayout = new QHBoxLayout(m_strip);
    m_stripLayout->setContentsMargins(0, 0, 0, 0);
    m_stripLayout->setSpacing(8);
    auto *scroller = new DesktopHorizontalScroll(m_strip, content);
    scroller->setFixedHeight(110);
    column->addWidget(scroller);
    column->addSpacing(16);

    auto *form = new QFormLayout;
    m_nameField = new QLineEdit(name.value_or(QString()), content);
    m_levelBox = new QComboBox(content);
    m_languageBox = new QComboBox(content);
    m_birthDateField = new QLineEdit(birthDate.value_or(QString()), content);
    // The date cannot be typed: the event filter turns a click on the field into the date picker,
    // so new text comes only from there.
    m_birthDateField->setReadOnly(true);
    m_birthDateField->installEventFilter(this);
    m_gradeBox = new QComboBox(content);
    form->addRow(QStringLiteral("Name"), m_nameField);
    form->addRow(QStringLiteral("Level"), m_levelBox);
    form->addRow(QStringLiteral("Language"), m_languageBox);
    form->addRow(QStringLiteral("Birthdate"), m_birthDateField);
    form->addRow(QStringLiteral("School Grade"), m_gradeBox);
    column->addLayout(form);
    m_message = new QLabel(content);
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->hide();
    column->addWidget(m_message);
    m_messageTimer = new QTimer(this);
    m_messageTimer->setSingleShot(true);
    connect(m_messageTimer, &QTimer::timeout, m_message, &QWidget::hide);

    auto *scroll = new QScrollArea(this);
    setSeeThroughPage(scroll, content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The column's full width beside the bar it scrolls with: the dialog never shows it cut.
    scroll->setMinimumWidth(content->minimumWidth() + scroll->verticalScrollBar()->sizeHint().width());
    m_cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    m_saveButton = new QPushButton(QStringLiteral("Save"), this);
    m_saveButton->setDefault(true);
    auto *actions = new QHBoxLayout;
    actions->addStretch();
    actions->addWidget(m_cancelButton);
    actions->addWidget(m_saveButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(scroll);
    layout->addLayout(actions);

    connect(m_cancelButton, &QPushButton::clicked, this, [this] { done(0); });
    connect(m_saveButton, &QPushButton::clicked, this, [this] { ErrorZone::launch(runSave(), this); });
    // The fields follow the user's choice in the boxes, and runSave() reads the fields rather than
    // the boxes.
    connect(m_levelBox, &QComboBox::currentTextChanged, this, [this](const QString &text) { m_levelValue = text; });
    connect(m_languageBox, &QComboBox::currentTextChanged, this, [this](const QString &text) { m_languageText = text; });
    connect(m_gradeBox, &QComboBox::currentTextChanged, this, [this](const QString &text) { m_gradeText = text; });

    applyOptions();
    rebuildTiles();
    // Must stay last: a QCoro task starts running at the call, and if the wallet read does not
    // suspend, the tiles are rebuilt before this line returns.
    ErrorZone::launch(loadOwnedAvatars(), this);
}

QString EditStudentAvatarDialog::birthDateText() const
{
    return m_birthDateField->text();
}

QString EditStudentAvatarDialog::messageText() const
{
    // Tests isHidden() rather than isVisible(), because a shown label still counts as not visible
    // while the dialog itself is not on screen.
    return m_message->isHidden() ? QString() : m_message->text();
}

QWidget *EditStudentAvatarDialog::tileFor(const QString &path) const
{
    for (int i = 0; i < m_stripLayout->count(); ++i) {
        // The cast holds because rebuildTiles() puts only AvatarTile widgets in this layout. Its
        // closing stretch has no widget and gives null, which the next line skips.
        auto *tile = static_cast<AvatarTile *>(m_stripLayout->itemAt(i)->widget());
        if (tile && tile->path() == path)
            return tile;
    }
    return nullptr;
}

void EditStudentAvatarDialog::done(int result)
{
    // Both buttons, Escape and the window's close button end up here, so setting the flag in this
    // one place tells the waiting coroutines to stop. The QPointer alone would not do, as a closed
    // dialog can still exist.
    m_closed = true;
    QDialog::done(result);
}

void EditStudentAvatarDialog::applyOptions()
{
    // The settled values are written back by hand, since settleDropdown() blocks the signals that
    // would otherwise update them.
    m_levelValue = settleDropdown(m_levelBox, kLevels,
                                  [](const QString &value) { return DropdownSafe::parseLevelToCanonical(value); }, m_levelValue);
    m_languageText = settleDropdown(m_languageBox, kLanguages, &DropdownSafe::canonicalLanguage, m_languageText);
    m_gradeText = settleDropdown(m_gradeBox, kSchoolGrades, &DropdownSafe::parseGradeToCanonical, m_gradeText);
}

void EditStudentAvatarDialog::rebuildTiles()
{
    // takeAt() hands over the layout item but not its widget, so both are deleted. The tiles go at
    // once, so this must not be called from a tile's own click; pick() changes the rings in place
    // instead.
    while (QLayoutItem *item = m_stripLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const QString &path : std::as_const(m_choices)) {
        auto *tile = new AvatarTile(path, m_strip);
        tile->setChosen(path == m_avatarPath);
        connect(tile, &QAbstractButton::clicked, this, [this, path] { pick(path); });
        m_stripLayout->addWidget(tile);
    }
    m_stripLayout->addStretch();
}

void EditStudentAvatarDialog::pick(const QString &path)
{
    // runSave() reads the chosen path both before and after it waits for the store, so the choice
    // must not change in between.
    if (m_saving)
        return;
    // Tells loadOwnedAvatars() to leave the choice alone and runSave() that there is something to
    // equip.
    m_picked = true;
    m_avatarPath = path;
    for (int i = 0; i < m_stripLayout->count(); ++i) {
        if (auto *tile = static_cast<AvatarTile *>(m_stripLayout->itemAt(i)->widget()))
            tile->setChosen(tile->path() == path);
    }
}

void EditStudentAvatarDialog::setSaving(bool saving)
{
    m_saving = saving;
    m_saveButton->setEnabled(!saving);
    m_cancelButton->setEnabled(!saving);
}

QCoro::Task<> EditStudentAvatarDialog::loadOwnedAvatars()
{
    QPointer<EditStudentAvatarDialog> self(this);
    RevezWallet wallet;
    try {
        RevezStore store(m_slug);
        wallet = co_await store.readAppearance();
    } catch (...) {
        // The default and stored pictures stay the only choices.
        if (self)
            self->m_ownedSettled = true;
        co_return;
    }
    // Even when the object still exists, a closed dialog needs no new tiles.
    if (!self || self->m_closed)
        co_return;
    for (const ArcadeCosmetic &item : wallet.catalogue()) {
        // Offers only avatars that are owned, not retired and have a picture.
        if (item.kind != CosmeticKind::avatar || item.retiredAvatar() || !item.assetPath || item.assetPath->isEmpty()
            || !wallet.owns(item))
            continue;
        // Done before the duplicate test on purpose: if the stored picture is also an owned
        // avatar, it gets no second tile but does become an item that can be equipped.
        self->m_avatarItems.insert(*item.assetPath, item.id);
        if (!self->m_choices.contains(*item.assetPath))
            self->m_choices.append(*item.assetPath);
    }
    // The worn avatar becomes the preselected one, unless the user picked a tile while the wallet
    // was loading.
    if (!self->m_picked) {
        const ArcadeCosmetic equipped = wallet.selected(CosmeticKind::avatar);
        const bool wornExplicitly = wallet.equipped.contains(cosmeticKindName(CosmeticKind::avatar));
        // The default item counts only if the wallet lists an avatar as equipped. Otherwise a
        // learner who never equipped one would lose the stored picture as the preselected tile.
        if ((equipped.id != kDefaultAvatarItem || wornExplicitly) && equipped.assetPath && !equipped.assetPath->isEmpty())
            self->m_avatarPath = *equipped.assetPath;
    }
    self->m_ownedSettled = true;
    self->rebuildTiles();
}

bool EditStudentAvatarDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_birthDateField && event->type() == QEvent::MouseButtonRelease) {
        ErrorZone::launch(pickBirthDate(), this);
        // The release is consumed here, so the line edit does not handle it as well.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

QCoro::Task<> EditStudentAvatarDialog::pickBirthDate()
{
    QPointer<EditStudentAvatarDialog> self(this);
    const QString text = m_birthDateField->text().trimmed();
    QDate initial = QDate::fromString(text, Qt::ISODate);
    if (!initial.isValid())
        initial = QDateTime::fromString(text, Qt::ISODate).date();
    // An empty or unreadable date opens the calendar on today.
    if (!initial.isValid())
        initial = Clock::now().date();
    const QDate first(2000, 1, 1);
    // The range ends on 1 January of next year: during 2030 the last date offered is 2031-01-01.
    const QDate last(Clock::now().date().year() + 1, 1, 1);
    const std::optional<QDate> chosen = co_await m_datePicker(this, initial, first, last);
    // A dismissed picker gives none, and the field keeps its text.
    if (!self || self->m_closed || !chosen)
        co_return;
    // Written in ISO form, which the parsing above reads back the next time the picker opens.
    self->m_birthDateField->setText(chosen->toString(QStringLiteral("yyyy-MM-dd")));
}

QCoro::Task<> EditStudentAvatarDialog::runSave()
{
    QPointer<EditStudentAvatarDialog> self(this);
    // Stops a second save from starting while the first still waits for the store.
    if (m_saving)
        co_return;
    const bool wearsItem = m_avatarItems.contains(m_avatarPath);
    // An avatar that was only preselected is not equipped again, so editing just the name makes no
    // store call.
    if (m_picked && wearsItem) {
        setSaving(true);
        try {
            RevezStore store(m_slug);
            co_await store.equip(m_avatarItems.value(m_avatarPath, kDefaultAvatarItem));
        } catch (...) {
            // On failure the dialog stays open with its buttons enabled again, so the user can
            // retry; onSave has not been called and no profile value is handed back.
            if (!self || self->m_closed)
                co_return;
            self->setSaving(false);
            self->m_message->setText(kEquipFailedText);
            self->m_message->show();
            // Starting a running timer restarts it, so a second failure is shown for the full time
            // too.
            self->m_messageTimer->start(kMessageMs);
            co_return;
        }
        if (!self || self->m_closed)
            co_return;
    }
    EditStudentAvatarValues values;
    const bool hasStored = m_avatar && !m_avatar->trimmed().isEmpty();
    // An item is worn through the store, so the caller gets the stored avatar back unchanged, or
    // the default path if none was stored. For example, with "a.png" stored and an owned item
    // "b.png" picked, the path handed back is "a.png". A picture that is no item is handed back as
    // its own path.
    values.selectedAvatarPath = wearsItem ? (hasStored ? *m_avatar : kDefaultAvatar) : m_avatarPath;
    values.name = blankToNone(m_nameField->text());
    values.level = m_levelValue.isEmpty() ? std::nullopt : std::optional<QString>(m_levelValue);
    values.language = blankToNone(m_languageText);
    values.birthDate = blankToNone(m_birthDateField->text());
    values.schoolGrade = blankToNone(m_gradeText);
    if (m_onSave)
        ErrorZone::launch(m_onSave(values));
    // The result is 0 as it is for Cancel, so callers learn of a save through onSave and not from
    // the dialog's result.
    done(0);
}

#include "moc_edit_student_avatar_dialog.cpp"
