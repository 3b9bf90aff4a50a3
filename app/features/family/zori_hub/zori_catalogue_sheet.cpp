/*
 * Lists reward ideas fetched for one child, lets one be picked and priced, and turns the choice
 * into a command body. _load() fills _items, _pick() fills _selected and _activity, and redraw()
 * rebuilds the column from those fields. The price field survives a rebuild, and redrawPromise()
 * replaces just the preview while a price is typed. _activate() checks the price and finishes the
 * sheet, whose result open() awaits. Once the session revision has changed, _current() is false
 * and loads, picks and activation leave the state alone.
 */
#include "features/family/zori_hub/zori_catalogue_sheet.h"

#include "core/error_zone.h"
#include "kit/family/family_picture.h"
#include "features/family/zori_hub/zori_attempt_records.h"
#include "features/family/zori_hub/zori_hub_views.h"
#include "features/family/zori_hub/zori_mission_copy.h"
#include "kit/family/family_copy.h"
#include "kit/zori/zori_icons.h"
#include "kit/zori/zori_look.h"
#include "kit/zori/zori_sheet.h"
#include "backend/session/session_scope_changes.h"
#include "kit/ui/clamped_label.h"
#include "kit/ui/look_sheet.h"
#include "kit/zori/zori_colours.h"

#include <QComboBox>
#include <QJsonArray>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

const QString ZoriCatalogueSheet::kLoadFailed =
    QStringLiteral("The catalogue could not refresh. Your existing custom rewards and missions still work.");

namespace {

constexpr QRgb kZcsLilac = ZoriColour::accent;
constexpr QRgb kZcsPeach = ZoriColour::peach;

// Turns an empty text into none, so that the preview can tell "no value" by the optional alone.
std::optional<QString> zcsOptional(const QVariantMap &map, const char *key)
{
    const QString text = ZoriAttemptRecords::text(map, key);
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// A whole number typed in a field (digits only, optional sign).
std::optional<qint64> zcsTyped(const QString &text)
{
    // Surrounding blanks are ignored. " 25 " gives 25; an empty field, "2.5" and a number too
    // large for 64 bits give none.
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace

FamilyVisualPromise::FamilyVisualPromise(const QString &name, const QString &actionLabel, std::optional<qint64> stars,
                                         const std::optional<QString> &visualId,
                                         const std::optional<QVariantMap> &activity,
                                         const std::optional<QString> &childName, const std::optional<QString> &goal,
                                         QWidget *parent)
    : ZoriPanel(nullptr, QColor::fromRgba(kZcsPeach), 18, parent)
{
    setObjectName(QStringLiteral("family-visual-promise"));
    QVBoxLayout *column = this->column();
    // The family look's muted text: light enough to read on the promise's dark card.
    const QString muted = QStringLiteral("color: %1;").arg(ZoriLook::theme().mutedText.name());
    const FamilyCopy copy = FamilyCopy::of(parent);
    if (childName)
        column->addWidget(zoriHubLabel(copy.format(QStringLiteral("For {name}"), {{QStringLiteral("name"), *childName}}), QStringLiteral("promise-for"), this, muted));
    column->addWidget(new FamilyPicture(visualId.value_or(QString()), activity.value_or(QVariantMap()), false, 92, this), 0,
                      Qt::AlignHCenter);
    QLabel *title = zoriHubLabel(name.isEmpty() ? copy.text(QStringLiteral("Your reward")) : name, QStringLiteral("promise-name"), this,
                                 QStringLiteral("font-weight: 800; font-size: 23pt;"));
    title->setAlignment(Qt::AlignHCenter);
    column->addWidget(title);
    if (goal) {
        QLabel *line = zoriHubLabel(*goal, QStringLiteral("promise-goal"), this, muted);
        line->setAlignment(Qt::AlignHCenter);
        column->addWidget(line);
    }
    // A price that cannot be read shows as "— Reduz", so a half-typed value never leaves an older
    // number on the preview.
    QLabel *amount = zoriHubLabel((stars ? QString::number(*stars) : QStringLiteral("—")) + QStringLiteral(" Reduz"),
                                  QStringLiteral("promise-stars"), this,
                                  lookSheet(QStringLiteral("font-weight: 800; font-size: 21pt; color: %zori.peach%;")));
    amount->setAlignment(Qt::AlignHCenter);
    column->addWidget(amount);
    QLabel *action = zoriHubLabel(actionLabel, QStringLiteral("promise-action"), this, muted);
    action->setAlignment(Qt::AlignHCenter);
    column->addWidget(action);
}

// The session revision is recorded here and not renewed later, which ties the widget to the
// session it was built in. The first redraw() runs before open() has set the sheet and its button.
ZoriCatalogueSheet::ZoriCatalogueSheet(FamilyRepository repository, QString familyId, QString playerId, QString timeZone,
                                       QList<FamilyPlayer> children, QWidget *parent)
    : QWidget(parent), _player(std::move(playerId)), m_repository(std::move(repository)), m_familyId(std::move(familyId)),
      m_timeZone(std::move(timeZone)), m_children(std::move(children)), m_revision(SessionScopeChanges::revision())
{
    setObjectName(QStringLiteral("zori-catalogue-sheet"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(10);
    // Created once, before the first redraw(), which uses it without a null check. Later rebuilds
    // reuse this same field.
    m_stars = new QLineEdit(this);
    m_stars->setObjectName(QStringLiteral("catalogue-reduz"));
    m_stars->setPlaceholderText(QStringLiteral("Price in Reduz"));
    m_stars->setInputMethodHints(Qt::ImhDigitsOnly);
    m_stars->hide();
    // Typing replaces the preview alone. A full redraw() here would rebuild the column around the
    // field being edited.
    connect(m_stars, &QLineEdit::textChanged, this, [this] { redrawPromise(); });
    connect(&SessionScopeChanges::instance(), &SessionScopeChanges::revisionChanged, this, [this] { _invalidate(); });
    redraw();
    ErrorZone::launch(_load(), this);
}

ZoriCatalogueSheet::~ZoriCatalogueSheet() = default;

// Two tests, because each covers a gap: the comparison notices a new revision even before the
// signal has arrived, and m_invalid keeps the sheet closed to use afterwards.
bool ZoriCatalogueSheet::_current() const
{
    return !m_invalid && SessionScopeChanges::revision() == m_revision;
}

void ZoriCatalogueSheet::_invalidate()
{
    // A signal that leaves the revision as recorded changes nothing, unless the sheet was already
    // invalid.
    if (SessionScopeChanges::revision() == m_revision && !m_invalid)
        return;
    m_invalid = true;
    // Overtakes a load that is still waiting, so its answer is dropped on arrival.
    ++m_generation;
    _items.clear();
    _selected.reset();
    _activity.reset();
    _loading = false;
    redraw();
}

// Fetches the ideas for _player and goes back to the list view, since any selection is cleared
// first. Each call takes a new generation, and the latest one wins: if load 1 is still waiting
// when a switch of child starts load 2, the answer to load 1 finds 1 != 2 and is dropped. A failed
// request ends as text in _error, not as an exception.
QCoro::Task<> ZoriCatalogueSheet::_load()
{
    // 1.
    const int generation = ++m_generation;
    // The widget can be destroyed during the co_await, while this coroutine's own frame lives on.
    // After the wait, members may be touched just through this pointer, once it has been tested.
    const QPointer<ZoriCatalogueSheet> self(this);
    _loading = true;
    _error.reset();
    _selected.reset();
    _activity.reset();
    redraw();
    // 2. and 3.
    std::optional<QList<QVariantMap>> items;
    try {
        // The path is built inside the try as well, so an id that is refused there ends in the
        // same load error as a failed request.
        const QJsonObject answer = co_await m_repository.request(
            FamilyRepository::path({m_familyId, QStringLiteral("players"), _player, QStringLiteral("zori"),
                                    QStringLiteral("catalogue")}));
        // An answer without an array leaves `items` unset and counts as a failure. An empty array
        // is a valid answer and leads to the empty state instead.
        const QJsonValue list = answer.value(QStringLiteral("items"));
        if (list.isArray()) {
            QList<QVariantMap> kept;
            bool maps = true;
            for (const QJsonValue &entry : list.toArray()) {
                // All or nothing: one entry that is not an object discards the whole answer,
                // whereas a mission is merely skipped.
                if (!entry.isObject()) {
                    maps = false;
                    break;
                }
                const QVariantMap item = entry.toObject().toVariantMap();
                if (ZoriAttemptRecords::text(item, "kind") != QLatin1String("mission"))
                    kept.append(item);
            }
            if (maps)
                items = kept;
        }
    } catch (...) {
    }
    // Returns without resetting _loading: by now it belongs to a newer load, or _invalidate() has
    // cleared it.
    if (!self || !self->_current() || generation != self->m_generation)
        co_return;
    // 4. and 5.
    if (items)
        self->_items = *items;
    else
        self->_error = kLoadFailed;
    self->_loading = false;
    self->redraw();
}

// Opens the detail view for one idea with its suggested price filled in. Of the idea's activities
// it keeps the first that is a map and not a lesson, so [lesson, arcade_practice, other] gives
// arcade_practice; with none left, _activity stays empty and the preview has no goal.
void ZoriCatalogueSheet::_pick(const QVariantMap &item)
{
    if (!_current())
        return;
    _selected = item;
    const std::optional<qint64> suggested = ZoriAttemptRecords::wholeNumber(item.value(QStringLiteral("suggestedStars")));
    _activity.reset();
    for (const QVariant &entry : item.value(QStringLiteral("activities")).toList()) {
        if (entry.typeId() != QMetaType::QVariantMap || ZoriAttemptRecords::text(entry.toMap(), "kind") == QLatin1String("lesson"))
            continue;
        QVariantMap activity = entry.toMap();
        // The title is dropped from the copy, so the preview's picture and goal are made from the
        // remaining fields.
        activity.remove(QStringLiteral("title"));
        _activity = activity;
        break;
    }
    {
        // Without the blocker, setText() would run redrawPromise() just before redraw() builds the
        // preview anyway. An idea without a suggestion empties the field, so the price of an
        // earlier pick does not carry over.
        const QSignalBlocker quiet(m_stars);
        m_stars->setText(suggested ? QString::number(*suggested) : QString());
    }
    redraw();
}

// Checks the price, then hands the same body and player out in three ways: the activated signal,
// the sheet's result and the return value. On a price outside the range the sheet stays open with
// the range shown.
std::optional<ZoriDraft> ZoriCatalogueSheet::_activate()
{
    if (!_current() || !_selected)
        return std::nullopt;
    // A bound the idea does not give as a whole number counts as 1 (lowest) or 1000 (highest).
    const qint64 minimum = ZoriAttemptRecords::wholeNumber(_selected->value(QStringLiteral("minimumStars"))).value_or(1);
    const qint64 maximum = ZoriAttemptRecords::wholeNumber(_selected->value(QStringLiteral("maximumStars"))).value_or(1000);
    const std::optional<qint64> price = zcsTyped(m_stars->text());
    // Both bounds are allowed: for 5 to 50, the prices 5 and 50 pass, while 4, 51 and an empty
    // field are refused.
    if (!price || *price < minimum || *price > maximum) {
        _error = FamilyCopy::of(this).format(QStringLiteral("Choose {minimum}–{maximum} Reduz."),
                                               {{QStringLiteral("minimum"), minimum}, {QStringLiteral("maximum"), maximum}});
        redraw();
        return std::nullopt;
    }
    // The idea is named by id and version as the service sent them; the price is the typed one. No
    // request id is set here; ZoriController::send() puts one on a fresh command.
    QVariantMap body;
    body.insert(QStringLiteral("kind"), QStringLiteral("catalogue_activate"));
    body.insert(QStringLiteral("catalogueId"), _selected->value(QStringLiteral("id")));
    body.insert(QStringLiteral("version"), _selected->value(QStringLiteral("version")));
    body.insert(QStringLiteral("stars"), *price);
    body.insert(QStringLiteral("frequency"), QStringLiteral("once"));
    body.insert(QStringLiteral("maximumAwards"), 1);
    body.insert(QStringLiteral("timeZone"), m_timeZone);
    ZoriDraft draft{_player, body};
    Q_EMIT activated(body, _player);
    // m_sheet is null when the widget was not shown through open(); the signal and the return
    // value still carry the draft. The keys "playerId" and "body" must match those that open()
    // reads back.
    if (m_sheet)
        m_sheet->finish(QVariant::fromValue(QVariantMap{{QStringLiteral("playerId"), _player}, {QStringLiteral("body"), body}}));
    return draft;
}

// Gives an empty name for a player who is not in the list; the preview then leaves out its "For"
// line.
QString ZoriCatalogueSheet::childName() const
{
    for (const FamilyPlayer &child : m_children)
        if (child.playerId() == _player)
            return child.displayName();
    return {};
}

QWidget *ZoriCatalogueSheet::primaryAction() const
{
    return m_action;
}

// Does nothing in the list view, where there is no selection. The slot is a QPointer, so it turns
// null by itself once a rebuild has deleted the old slot.
void ZoriCatalogueSheet::redrawPromise()
{
    if (!m_promiseSlot || !_selected)
        return;
    auto *slot = m_promiseSlot->layout();
    while (QLayoutItem *item = slot->takeAt(0)) {
        if (QWidget *old = item->widget()) {
            // deleteLater() waits for the event loop, so the old preview is hidden at once to keep
            // it from showing beside the new one. The layout item does not own the widget and is
            // deleted separately.
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    std::optional<QString> goal;
    // Just an arcade practice gets a goal: its type on the first line, the goal text on the
    // second.
    if (_activity && ZoriAttemptRecords::text(*_activity, "kind") == QLatin1String("arcade_practice")) {
        const ZoriMissionCopy copy(false, QVariantMap{{QStringLiteral("activity"), *_activity}});
        goal = copy.type() + QLatin1Char('\n') + copy.goal();
    }
    const QString name = childName();
    slot->addWidget(new FamilyVisualPromise(ZoriAttemptRecords::text(*_selected, "name"),
                                            FamilyCopy::of(this).text(QStringLiteral("Ask for it")), zcsTyped(m_stars->text()),
                                            zcsOptional(*_selected, "visualId"), _activity,
                                            name.isEmpty() ? std::nullopt : std::optional<QString>(name), goal, m_promiseSlot));
}

// Rebuilds the whole column from the current fields. It also updates the sheet's title and button,
// so it has to run after any change of selection, loading state, error or session.
void ZoriCatalogueSheet::redraw()
{
    m_stars->setParent(this);
    m_stars->hide();
    while (QLayoutItem *item = m_column->takeAt(0)) {
        // The price field loses its place in the layout but not its life, so the typed text is
        // still there after a rebuild.
        if (QWidget *old = item->widget(); old && old != m_stars) {
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    const FamilyCopy copy = FamilyCopy::of(this);
    // Hidden while the list is showing, since _activate() needs a selection. Button and sheet are
    // null until open() has set them.
    if (m_action)
        m_action->setVisible(_current() && _selected.has_value());
    if (m_sheet)
        if (auto *title = m_sheet->findChild<ClampedLabel *>(QStringLiteral("zori-sheet-title")))
            title->setFullText(!_current() ? QString() : _selected ? ZoriAttemptRecords::text(*_selected, "name")
                                                                         : copy.text(QStringLiteral("Family reward ideas")));
    // The column has just been emptied, so a sheet from an ended session stays blank.
    if (!_current())
        return;
    // 1.
    if (m_children.size() > 1) {
        auto *forLabel = zoriHubLabel(copy.text(QStringLiteral("For")), QStringLiteral("catalogue-for-label"), this);
        m_column->addWidget(forLabel);
        auto *choice = new QComboBox(this);
        choice->setObjectName(QStringLiteral("catalogue-for"));
        for (const FamilyPlayer &child : m_children)
            choice->addItem(child.displayName(), child.playerId());
        choice->setCurrentIndex(std::max(0, choice->findData(_player)));
        // `activated` comes from the user's choice and not from setCurrentIndex(), so building the
        // box starts no load. Choosing the same child again does nothing.
        connect(choice, &QComboBox::activated, this, [this, choice](int index) {
            const QString player = choice->itemData(index).toString();
            if (player == _player)
                return;
            _player = player;
            // Queued because _load() redraws at once and would remove this combo box while its own
            // signal is still being handled.
            QMetaObject::invokeMethod(this, [this] { ErrorZone::launch(_load(), this); }, Qt::QueuedConnection);
        });
        m_column->addWidget(choice);
    }
    // 2. and 3.
    if (_loading) {
        auto *bar = new QProgressBar(this);
        bar->setObjectName(QStringLiteral("catalogue-loading"));
        // Equal limits make the bar show activity without a percentage.
        bar->setRange(0, 0);
        bar->setMaximumHeight(3);
        bar->setTextVisible(false);
        m_column->addWidget(bar);
    }
    if (_error)
        m_column->addWidget(zoriHubLabel(*_error, QStringLiteral("catalogue-error"), this,
                                         lookSheet(QStringLiteral("color: %zori.catalogueError%;"))));
    // 4.
    if (!_selected) {
        for (const QVariantMap &item : std::as_const(_items)) {
            auto *panel = new ZoriPanel(nullptr, QColor::fromRgba(kZcsLilac), 16, this);
            panel->setObjectName(QStringLiteral("catalogue-item-") + ZoriAttemptRecords::text(item, "id"));
            panel->column()->addWidget(new FamilyPicture(ZoriAttemptRecords::text(item, "visualId"), {}, false, 76, panel));
            panel->column()->addWidget(zoriHubLabel(ZoriAttemptRecords::text(item, "name"), QStringLiteral("catalogue-item-name"), panel,
                                                    QStringLiteral("font-weight: 800; font-size: 18px;")));
            const std::optional<qint64> suggested = ZoriAttemptRecords::wholeNumber(item.value(QStringLiteral("suggestedStars")));
            panel->column()->addWidget(zoriHubLabel(copy.format(QStringLiteral("{count} Reduz · suggested"),
                                                                {{QStringLiteral("count"),
                                                                  suggested ? QString::number(*suggested) : QStringLiteral("—")}}),
                                                    QStringLiteral("catalogue-item-stars"), panel));
            auto *choose = new QPushButton(copy.text(QStringLiteral("Choose")), panel);
            choose->setObjectName(QStringLiteral("catalogue-choose"));
            choose->setFlat(true);
            // The lambda holds its own copy of the idea, so the click does not depend on _items
            // staying unchanged. The pick is queued because redraw() removes the very button that
            // was clicked.
            connect(choose, &QPushButton::clicked, this, [this, item] {
                QMetaObject::invokeMethod(this, [this, item] { _pick(item); }, Qt::QueuedConnection);
            });
            panel->column()->addWidget(choose, 0, Qt::AlignLeft);
            m_column->addWidget(panel);
        }
        // Waits until loading has ended, so the list is not called empty while an answer is still
        // due.
        if (!_loading && _items.isEmpty()) {
            auto *empty = new ZoriEmpty(copy.text(QStringLiteral("No eligible missions yet")),
                                        copy.text(QStringLiteral("Existing verified activities determine which goals are available. "
                                                                 "Coding and unsupported provider results are not offered.")),
                                        zoriIcon(QStringLiteral("sparkle")), this);
            empty->setObjectName(QStringLiteral("catalogue-empty"));
            m_column->addWidget(empty);
        }
        // List and detail view exclude each other: everything below needs _selected.
        return;
    }
    // 5.
    m_column->addWidget(zoriHubLabel(copy.text(QStringLiteral("Price in Reduz")), QStringLiteral("catalogue-price-label"), this));
    m_stars->setPlaceholderText(copy.text(QStringLiteral("Price in Reduz")));
    m_column->addWidget(m_stars);
    // Undoes the hide() at the top of this method; the field shows in the detail view alone.
    m_stars->show();
    m_column->addWidget(zoriHubLabel(copy.text(QStringLiteral("Suggested value; not a Revez exchange rate.")),
                                     QStringLiteral("catalogue-price-note"), this));
    m_column->addWidget(new ZoriSection(copy.text(QStringLiteral("Your child will see")), QString(), {}, this));
    auto *slot = new QWidget(this);
    slot->setObjectName(QStringLiteral("catalogue-promise"));
    auto *slotLayout = new QVBoxLayout(slot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    // Must be set before redrawPromise(), which returns early without a slot. The slot keeps the
    // preview's place in the column, so a price edit can replace it without moving the rest.
    m_promiseSlot = slot;
    m_column->addWidget(slot);
    redrawPromise();
    m_column->addWidget(zoriHubLabel(ZoriAttemptRecords::text(*_selected, "description"), QStringLiteral("catalogue-description"), this));
    m_column->addWidget(zoriHubLabel(copy.text(QStringLiteral("Family rewards are provided by your parent.")),
                                     QStringLiteral("catalogue-provided"), this));
    auto *another = new QPushButton(copy.text(QStringLiteral("Choose another")), this);
    another->setObjectName(QStringLiteral("catalogue-another"));
    another->setFlat(true);
    connect(another, &QPushButton::clicked, this, [this] {
        // Goes back to the ideas already loaded, without a new request. Queued because the rebuild
        // removes this button.
        QMetaObject::invokeMethod(this, [this] {
            _selected.reset();
            _activity.reset();
            redraw();
        }, Qt::QueuedConnection);
    });
    m_column->addWidget(another, 0, Qt::AlignLeft);
}

// Shows the widget in a sheet and resumes when the sheet has a result. Dismissal, a sheet that
// does not open and a result of another type all give none.
QCoro::Task<std::optional<ZoriDraft>> ZoriCatalogueSheet::open(QWidget *context, FamilyRepository repository,
                                                                QString familyId, QString playerId, QString timeZone,
                                                                QList<FamilyPlayer> children)
{
    auto *body = new ZoriCatalogueSheet(std::move(repository), std::move(familyId), std::move(playerId),
                                        std::move(timeZone), std::move(children));
    const FamilyCopy copy = FamilyCopy::of(context);
    auto *add = new QPushButton(copy.text(QStringLiteral("Add family reward")));
    add->setObjectName(QStringLiteral("catalogue-add"));
    ZoriSheet *sheet = ZoriSheet::open(
        context, body,
        ZoriSheet::Options{copy.text(QStringLiteral("Family reward ideas")),
                           copy.text(QStringLiteral("Your choice. Your family. Reduz stay separate from Revez.")), add});
    if (!sheet) {
        // Neither widget was given a parent above, so without a sheet both are deleted here.
        delete body;
        delete add;
        co_return std::nullopt;
    }
    body->m_sheet = sheet;
    body->m_action = add;
    const QPointer<ZoriCatalogueSheet> guard(body);
    QObject::connect(add, &QPushButton::clicked, body, [guard] {
        if (guard)
            guard->_activate();
    });
    // The constructor's redraw() ran without sheet and button; this one brings the title and the
    // button's visibility in line.
    body->redraw();
    // After this wait the draft is read from the result alone, so it does not matter whether
    // `body` still exists.
    const std::optional<QVariant> result = co_await sheet->result();
    if (!result || result->typeId() != QMetaType::QVariantMap)
        co_return std::nullopt;
    const QVariantMap value = result->toMap();
    co_return ZoriDraft{value.value(QStringLiteral("playerId")).toString(), value.value(QStringLiteral("body")).toMap()};
}
