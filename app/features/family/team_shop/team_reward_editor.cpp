/*
 * Fills a form from a stored reward, or from defaults for a new one, and emits saved() with the
 * checked fields once they all pass. Name, price and stock live in their widgets until validate()
 * reads them; the picture id lives in m_visualId, because its button shows only an icon. The save
 * area is separate from the fields, so a new details version can rebuild it without losing what
 * the parent has typed. Text counters follow each edit, while the rule texts change only when
 * validate() runs.
 */
#include "features/family/team_shop/team_reward_editor.h"

#include "core/error_zone.h"
#include "kit/family/family_picture.h"
#include "kit/family/family_picture_picker.h"
#include "kit/zori/zori_look.h"
#include "kit/ui/plain_label.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <cmath>

const QString TeamRewardEditor::kDefaultPicture = QStringLiteral("reward_ice_cream");

namespace {

// A missing key or a value of another type reads as empty text, so a number is never turned into a
// title.
QString treText(const QVariantMap &item, const char *key)
{
    const QVariant value = item.value(QLatin1String(key));
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

// A stored whole number as the field shows it; anything else leaves the field to its default.
std::optional<QString> treNumber(const QVariantMap &item, const char *key)
{
    const QVariant value = item.value(QLatin1String(key));
    if (value.isNull())
        return std::nullopt;
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok || value.typeId() == QMetaType::QString || number != std::floor(number))
        return std::nullopt;
    return QString::number(qint64(number));
}

QLabel *treMuted(const QString &text, QWidget *parent, const QString &name)
{
    QLabel *label = plainLabel(text, parent, name);
    label->setStyleSheet(QStringLiteral("font-size: 12px; color: %1;").arg(ZoriLook::theme().mutedText.name()));
    return label;
}

} // namespace

TeamRewardEditor::TeamRewardEditor(std::optional<QVariantMap> item, int detailsVersion, std::function<bool()> canSave,
                                   std::function<QString()> saveHint, QWidget *parent)
    : QWidget(parent), m_canSave(std::move(canSave)), m_saveHint(std::move(saveHint)), m_detailsVersion(detailsVersion)
{
    setObjectName(QStringLiteral("team-reward-editor"));
    const QVariantMap source = item.value_or(QVariantMap());
    const ZoriTheme &theme = ZoriLook::theme();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(treMuted(QStringLiteral("Create your own promise. No stocking fee; your child pays the price below "
                                              "when you approve their request."),
                               this, QStringLiteral("editor-intro")));

    // A new reward and a stored one without a picture both start from the default, so validate()
    // has an id to return even if the picker is never opened.
    m_visualId = treText(source, "visualId");
    if (m_visualId.isEmpty())
        m_visualId = kDefaultPicture;
    m_pictureButton = new QPushButton(QStringLiteral("Choose picture"), this);
    m_pictureButton->setObjectName(QStringLiteral("editor-picture"));
    m_pictureButton->setFlat(true);
    m_pictureButton->setIconSize(QSize(48, 48));
    connect(m_pictureButton, &QPushButton::clicked, this, &TeamRewardEditor::choosePicture);
    column->addWidget(m_pictureButton, 0, Qt::AlignLeft);
    drawPicture();

    const auto field = [&](const QString &label) { column->addWidget(plainLabel(label, this)); };
    field(QStringLiteral("Reward name"));
    // The stored title is cut before it enters the field; setMaxLength() then holds the same limit
    // for typing and pasting.
    m_name = new QLineEdit(treText(source, "title").left(kNameLimit), this);
    m_name->setObjectName(QStringLiteral("editor-name"));
    m_name->setMaxLength(kNameLimit);
    column->addWidget(m_name);
    m_nameCount = treMuted(QString(), this, QStringLiteral("editor-name-count"));
    m_nameCount->setAlignment(Qt::AlignRight);
    column->addWidget(m_nameCount);
    m_nameError = treMuted(QString(), this, QStringLiteral("editor-name-error"));
    column->addWidget(m_nameError);

    field(QStringLiteral("What is included?"));
    m_description = new QPlainTextEdit(this);
    m_description->setObjectName(QStringLiteral("editor-description"));
    m_description->setPlainText(treText(source, "description").left(kDescriptionLimit));
    m_description->setMaximumHeight(110);
    column->addWidget(m_description);
    m_descriptionCount = treMuted(QString(), this, QStringLiteral("editor-description-count"));
    m_descriptionCount->setAlignment(Qt::AlignRight);
    column->addWidget(m_descriptionCount);

    field(QStringLiteral("Price in Reduz"));
    m_price = new QLineEdit(treNumber(source, "price").value_or(QStringLiteral("10")), this);
    m_price->setObjectName(QStringLiteral("editor-price"));
    m_price->setInputMethodHints(Qt::ImhDigitsOnly);
    column->addWidget(m_price);
    m_priceError = treMuted(QString(), this, QStringLiteral("editor-price-error"));
    column->addWidget(m_priceError);

    field(QStringLiteral("Total remaining stock"));
    // Without a usable stored number the field stays blank, which this form reads as unlimited
    // stock. The price differs: it falls back to 10.
    m_stock = new QLineEdit(treNumber(source, "stock").value_or(QString()), this);
    m_stock->setObjectName(QStringLiteral("editor-stock"));
    m_stock->setInputMethodHints(Qt::ImhDigitsOnly);
    column->addWidget(m_stock);
    column->addWidget(treMuted(QStringLiteral("Leave blank for unlimited. Includes pending orders."), this,
                               QStringLiteral("editor-stock-help")));
    m_stockError = treMuted(QString(), this, QStringLiteral("editor-stock-error"));
    column->addWidget(m_stockError);
    // The error colour replaces the muted style set by treMuted(). Hiding each label explicitly
    // matters too, since errorOf() takes a hidden label to mean no error.
    for (QLabel *error : {m_nameError, m_priceError, m_stockError}) {
        error->setStyleSheet(QStringLiteral("font-size: 12px; color: %1;").arg(theme.error.name()));
        error->hide();
    }

    const auto count = [this] {
        m_nameCount->setText(QStringLiteral("%1/%2").arg(m_name->text().size()).arg(kNameLimit));
        QString description = m_description->toPlainText();
        // QPlainTextEdit has no length limit of its own, so the cut is made after the edit: 503
        // characters become the first 500.
        if (description.size() > kDescriptionLimit) {
            description.truncate(kDescriptionLimit);
            // Without the blocker, setPlainText() would emit textChanged and call this handler
            // again from within itself. Replacing the text also sends the cursor to the start,
            // hence the move to the end.
            const QSignalBlocker quiet(m_description);
            m_description->setPlainText(description);
            m_description->moveCursor(QTextCursor::End);
        }
        m_descriptionCount->setText(QStringLiteral("%1/%2").arg(description.size()).arg(kDescriptionLimit));
    };
    connect(m_name, &QLineEdit::textChanged, this, count);
    connect(m_description, &QPlainTextEdit::textChanged, this, count);
    // The signals were connected after the fields were filled, so the first counts have to be
    // drawn by hand.
    count();

    m_saveArea = new QWidget(this);
    m_saveArea->setObjectName(QStringLiteral("editor-save-area"));
    m_saveColumn = new QVBoxLayout(m_saveArea);
    m_saveColumn->setContentsMargins(0, 8, 0, 0);
    column->addWidget(m_saveArea);
    drawSaveArea();
}

// Redraws even when the number is unchanged, because the answers of the two callbacks may have
// changed.
void TeamRewardEditor::setDetailsVersion(int version)
{
    m_detailsVersion = version;
    drawSaveArea();
}

void TeamRewardEditor::drawSaveArea()
{
    // Each pass takes one item out of the layout, which makes this code its owner; the widget and
    // the layout item are therefore disposed of separately.
    while (QLayoutItem *entry = m_saveColumn->takeAt(0)) {
        if (QWidget *old = entry->widget()) {
            // Out of the tree at once, so nothing finds the old copy; deleted once its signals end.
            old->hide();
            old->setParent(nullptr);
            old->deleteLater();
        }
        delete entry;
    }
    // Without a can-save callback saving is off. The answer is fixed until the next rebuild, so
    // whoever changes the shop's state has to call setDetailsVersion() for the button to follow.
    const bool allowed = m_canSave && m_canSave();
    if (!allowed && m_saveHint)
        m_saveColumn->addWidget(plainLabel(m_saveHint(), m_saveArea, QStringLiteral("editor-save-hint")));
    m_save = new QPushButton(QStringLiteral("Save Team reward"), m_saveArea);
    m_save->setObjectName(QStringLiteral("editor-save"));
    m_save->setEnabled(allowed);
    // The fields are checked at the press, and saved() is emitted only when all pass; otherwise
    // validate() has already put up the rule texts.
    connect(m_save, &QPushButton::clicked, this, [this] {
        if (const std::optional<QVariantMap> fields = validate())
            Q_EMIT saved(*fields);
    });
    m_saveColumn->addWidget(m_save);
}

void TeamRewardEditor::drawPicture()
{
    // A temporary FamilyPicture without a parent is never shown; it is only rendered into a pixmap
    // for the button's icon. The size is set first because grab() captures the widget at its
    // current size.
    FamilyPicture picture(m_visualId, {}, false, 48);
    picture.resize(48, 48);
    m_pictureButton->setIcon(QIcon(picture.grab()));
    m_pictureButton->setProperty("visualId", m_visualId);
}

void TeamRewardEditor::choosePicture()
{
    // The editor may be destroyed while the picker is open, so the coroutine holds a guarded
    // pointer and tests it after the wait, before touching any member.
    const QPointer<TeamRewardEditor> self(this);
    ErrorZone::launch(
        [](QPointer<TeamRewardEditor> editor, QString title) -> QCoro::Task<> {
            const std::optional<FamilyVisual> chosen = co_await chooseFamilyPicture(editor, false, title);
            // No choice leaves the current picture as it was.
            if (!editor || !chosen)
                co_return;
            editor->m_visualId = chosen->id;
            editor->drawPicture();
        }(self, m_name->text()),
        this);
}

void TeamRewardEditor::setError(QLabel *label, const QString &text)
{
    label->setText(text);
    label->setVisible(!text.isEmpty());
}

QString TeamRewardEditor::errorOf(const QString &field) const
{
    const QLabel *label = field == QLatin1String("name")    ? m_nameError
                          : field == QLatin1String("price") ? m_priceError
                                                            : m_stockError;
    // isHidden() is used rather than isVisible(), which would also be false for a shown error
    // while the form itself is not on screen. Any field name other than "name" or "price" reads
    // the stock label.
    return label->isHidden() ? QString() : label->text();
}

std::optional<qint64> TeamRewardEditor::wholeNumber(const QString &text)
{
    // At most nine digits, so the conversion cannot overflow. " 007 " gives 7, while "-5", "+3",
    // "1.5" and blank text give none.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
    const QString trimmed = text.trimmed();
    if (!digits.match(trimmed).hasMatch())
        return std::nullopt;
    return trimmed.toLongLong();
}

// All three rules are worked out before any message is set, so one press shows every mistake and
// clears the messages of fields since corrected.
std::optional<QVariantMap> TeamRewardEditor::validate()
{
    const QString title = m_name->text().trimmed();
    const std::optional<qint64> price = wholeNumber(m_price->text());
    const QString stockText = m_stock->text().trimmed();
    const std::optional<qint64> stock = wholeNumber(stockText);
    const bool nameOk = !title.isEmpty();
    const bool priceOk = price && *price >= 1 && *price <= 1000;
    // Blank has to be tested on the text, because wholeNumber() gives none both for blank and for
    // "abc". Zero is allowed here, though not as a price.
    const bool stockOk = stockText.isEmpty() || (stock && *stock <= 10000);
    setError(m_nameError, nameOk ? QString() : QStringLiteral("Add a name"));
    setError(m_priceError, priceOk ? QString() : QStringLiteral("Choose 1–1000 Reduz"));
    setError(m_stockError, stockOk ? QString() : QStringLiteral("Choose 0–10000 or leave blank"));
    if (!nameOk || !priceOk || !stockOk)
        return std::nullopt;
    return QVariantMap{{QStringLiteral("title"), title},
                       {QStringLiteral("description"), m_description->toPlainText().trimmed()},
                       {QStringLiteral("price"), *price},
                       {QStringLiteral("stock"), stockText.isEmpty() ? QVariant() : QVariant(*stock)},
                       {QStringLiteral("visualId"), m_visualId}};
}
