/*
 * Turns the learning map into rows of tappable tiles, once, in the constructor. Saved picks come
 * first, each checked against the game repository; then one shared block routine lists activated
 * packs and, on a second call, activated checks. Values in the map are tested for their type
 * before use, so a malformed entry is skipped or reads as empty. Each row copies the action it
 * needs, because the actions passed in end with the constructor. A missing action gives a disabled
 * row or button.
 */
#include "features/family/learning_plan/kid_learning_shelf.h"

#include "features/arcade/hub/platform/data/arcade_game_repository.h"
#include "features/arcade/hub/platform/models/skill_pack_definition.h"
#include "features/arcade/hub/platform/presentation/arcade_copy.h"
#include "features/arcade/hub/platform/presentation/kid_game_tile.h"
#include "features/family/insights/learning_hub_screen.h"
#include "kit/family/family_copy.h"
#include "kit/family/family_views.h"
#include "kit/zori/zori_icons.h"
#include "kit/zori/zori_look.h"
#include "kit/zori/zori_views.h"
#include "features/rewards/ledger/store/store_asset_image.h"
#include "kit/ui/plain_label.h"
#include "kit/ui/screen_reader_hidden.h"
#include "kit/ui/text_colour.h"
#include "kit/zori/zori_colours.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

namespace {
constexpr QRgb kKlsAccent = ZoriColour::learning;

// Gives text only where the map really holds a string. A number such as 5 yields an empty string,
// not "5", so it cannot pass for an id.
QString klsText(const QVariantMap &map, const char *key)
{
    const QVariant value = map.value(QLatin1String(key));
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

// A built-in tile picture, decoded `decodeWidth` pixels wide, filling `size` with rounded corners.
QLabel *klsPicture(const QString &art, QSize size, int decodeWidth, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QStringLiteral("kid-shelf-picture"));
    label->setProperty("art", art);
    label->setFixedSize(size);
    hideFromScreenReaders(label);
    const QImage image = StoreAssetImage::decodeAsset(art, decodeWidth);
    // An undecodable picture leaves a blank label of the same fixed size, so the titles of
    // neighbouring rows still line up.
    if (image.isNull())
        return label;
    const qreal ratio = parent->devicePixelRatioF();
    // The pixmap is sized in device pixels and then told its ratio, so the drawing below can use
    // logical units. A 64 x 64 tile at ratio 2 gets 128 x 128 pixels and still paints into a 64 x
    // 64 rectangle.
    QPixmap rounded(size * ratio);
    rounded.setDevicePixelRatio(ratio);
    // A new pixmap has undefined content; without this fill the corners outside the rounded clip
    // could show it.
    rounded.fill(Qt::transparent);
    QPainter painter(&rounded);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), 14, 14);
    painter.setClipPath(clip);
    StoreAssetImage::drawFitted(painter, QRectF(QPointF(0, 0), QSizeF(size)), image, ArtworkFit::cover);
    // The painter has to let go of the pixmap before the label takes a copy of it.
    painter.end();
    label->setPixmap(rounded);
    return label;
}

// One row of the shelf: the picture, the title over the subtitle and a play mark, in a panel; one
// button named by its title, enabled only with an action.
class KidShelfRow : public QAbstractButton
{
public:
    KidShelfRow(QLabel *picture, const QString &title, const QString &subtitle, std::function<void()> onTap, QWidget *parent)
        : QAbstractButton(parent)
    {
        setText(title);
        setAccessibleName(title);
        setAccessibleDescription(subtitle);
        // A row without an action is disabled as a whole, so it also gets no pointing hand and no
        // click handler.
        setEnabled(bool(onTap));
        if (onTap) {
            setCursor(Qt::PointingHandCursor);
            connect(this, &QAbstractButton::clicked, this, [onTap] { onTap(); });
        }
        const ZoriTheme &theme = ZoriLook::theme();
        auto *outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        auto *content = new QWidget;
        auto *row = new QHBoxLayout(content);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        // The picture arrives as a child of another widget and moves here, so that it lives and
        // goes with the row.
        picture->setParent(content);
        row->addWidget(picture);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        QLabel *heading = plainLabel(title, content, QStringLiteral("kid-shelf-row-title"));
        heading->setWordWrap(true);
        QFont bold = heading->font();
        bold.setBold(true);
        heading->setFont(bold);
        keepTextColour(heading, theme.text);
        texts->addWidget(heading);
        QLabel *line = plainLabel(subtitle, content, QStringLiteral("kid-shelf-row-subtitle"));
        line->setWordWrap(true);
        keepTextColour(line, theme.mutedText);
        texts->addWidget(line);
        row->addLayout(texts, 1);
        auto *mark = new QLabel(content);
        mark->setPixmap(zoriTintedPixmap(zoriIcon(QStringLiteral("play")), 24, QColor::fromRgb(kKlsAccent), devicePixelRatioF()));
        mark->setFixedSize(24, 24);
        row->addWidget(mark);
        // The button itself already carries the title and subtitle for screen readers; leaving
        // these parts visible to them would have the same words read twice.
        for (QWidget *part : {static_cast<QWidget *>(heading), static_cast<QWidget *>(line), static_cast<QWidget *>(mark)})
            hideFromScreenReaders(part);
        auto *panel = new ZoriPanel(content, QColor::fromRgb(kKlsAccent), 14, this);
        // The panel covers the whole button. Letting mouse events through it is what makes a press
        // on the picture or text reach the button and raise clicked.
        panel->setAttribute(Qt::WA_TransparentForMouseEvents);
        outer->addWidget(panel);
    }

    QSize sizeHint() const override { return layout()->sizeHint(); }

protected:
    // QAbstractButton requires a paint method, but the child widgets draw the whole row, so there
    // is nothing to paint here.
    void paintEvent(QPaintEvent *) override {}
};
} // namespace

QString KidLearningShelf::pickSubtitle(int band, const QString &language)
{
    // Any code other than "af", an empty one included, reads as English. Band 3 with "af" gives
    // "Level 3 · Afrikaans · practice".
    return QStringLiteral("Level %1 · %2 · practice")
        .arg(band)
        .arg(language == QLatin1String("af") ? QStringLiteral("Afrikaans") : QStringLiteral("English"));
}

KidLearningShelf::KidLearningShelf(std::optional<QVariantMap> learning, Actions actions, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("kid-learning-shelf"));
    const FamilyCopy copy = FamilyCopy::of(parent);
    const ArcadeCopy arcade = ArcadeCopy::of(parent);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    // An absent map becomes an empty one, so the reads below need no special case; whether it was
    // absent still matters for the empty message further down.
    const QVariantMap data = learning.value_or(QVariantMap());

    // Saved practice picks: only games of the catalogue.
    const QVariant focusPlan = data.value(QStringLiteral("focusPlan"));
    // Anything but a list counts as no picks, and then the heading and its line are left out too.
    const QVariantList plan = focusPlan.typeId() == QMetaType::QVariantList ? focusPlan.toList() : QVariantList();
    if (!plan.isEmpty()) {
        column->addWidget(plainLabel(copy.text(QStringLiteral("Your saved practice picks")), this, QStringLiteral("kid-shelf-picks")));
        column->addWidget(plainLabel(copy.text(QStringLiteral("Optional practice picked with your grown-up. You can also choose any game.")),
                                   this, QStringLiteral("kid-shelf-picks-line")));
        for (const QVariant &entry : plan) {
            if (entry.typeId() != QMetaType::QVariantMap)
                continue;
            const QVariantMap pick = entry.toMap();
            const QString gameId = klsText(pick, "gameId");
            const std::optional<ArcadeGameDefinition> game = ArcadeGameRepository::byId(gameId);
            // A pick whose game the repository does not know is passed over, and the rest of the
            // plan still shows.
            if (gameId.isEmpty() || !game)
                continue;
            // A missing or unreadable band becomes 0 and is both shown and passed on as 0.
            const int band = pick.value(QStringLiteral("band")).toInt();
            const QString language = klsText(pick, "language");
            const QString key = QStringLiteral("game.") + gameId;
            // The translated title is preferred where the copy has this key; otherwise the game's
            // own title stands in.
            const QString title = ArcadeCopy::contains(key) ? arcade.text(key) : game->title;
            std::function<void()> play;
            // Everything is captured by value since a click comes long after this loop's variables
            // are gone. Without the test, an empty action would be wrapped in a callable one and
            // the row would wrongly be enabled.
            if (actions.onPlayPick)
                play = [play = actions.onPlayPick, gameId, band, language] { play(gameId, band, language); };
            auto *row = new KidShelfRow(klsPicture(KidGameTile::art(gameId), QSize(64, 64), kPickDecodeWidth, this), title,
                                        pickSubtitle(band, language), play, this);
            row->setObjectName(QStringLiteral("kid-shelf-pick-") + gameId);
            column->addWidget(row);
        }
    }

    // Packs, then checks: the activated catalogue items in catalogue order.
    QSet<QString> activated;
    // Ids that are not strings are dropped and repeated ids collapse, so the set answers just
    // whether an item is activated.
    for (const QVariant &id : data.value(QStringLiteral("activated")).toList())
        if (id.typeId() == QMetaType::QString)
            activated.insert(id.toString());
    // A map without the "available" key counts as available, but no map at all does not.
    const bool available = learning && data.value(QStringLiteral("available"), true).toBool();
    const QVariantList catalogue = data.value(QStringLiteral("catalogue")).toList();
    // Looks for a title among the skill packs, then the games, then in the catalogue entry, and at
    // last shows the bare id so that a row is not left nameless.
    const auto titleOf = [&arcade](const QString &id, const QString &fallback) {
        if (const std::optional<SkillPackDefinition> pack = skillPackById(id))
            return arcade.pack(*pack);
        if (const std::optional<ArcadeGameDefinition> game = ArcadeGameRepository::byId(id))
            return arcade.game(*game);
        return fallback.isEmpty() ? id : fallback;
    };
    // Captures the constructor's locals by reference, which holds because it is called only before
    // the constructor returns. The click handlers inside must therefore copy what they keep.
    const auto block = [&](const QString &kind, const QString &heading, const std::function<void()> &seeAll) {
        auto *row = new QHBoxLayout;
        row->addWidget(plainLabel(heading, this, QStringLiteral("kid-shelf-heading-") + kind), 1);
        auto *all = new QPushButton(QStringLiteral("See all"), this);
        all->setObjectName(QStringLiteral("kid-shelf-all-") + kind);
        all->setEnabled(bool(seeAll));
        if (seeAll)
            connect(all, &QPushButton::clicked, this, [seeAll] { seeAll(); });
        row->addWidget(all);
        column->addLayout(row);
        int shown = 0;
        for (const QVariant &entry : catalogue) {
            const QVariantMap item = entry.toMap();
            const QString id = klsText(item, "id");
            // Catalogue order decides the order of the rows; the activated set merely filters. An
            // entry that is not a map became an empty one above and is refused here.
            if (entry.typeId() != QMetaType::QVariantMap || klsText(item, "kind") != kind || !activated.contains(id))
                continue;
            // Tested after the filter, so skipped entries use up no place: with five activated
            // packs, the first three in the catalogue are shown.
            if (shown == kItemsPerBlock)
                break;
            ++shown;
            std::function<void()> open;
            if (actions.onOpenItem)
                open = [open = actions.onOpenItem, kind, id] { open(kind, id); };
            auto *card = new KidShelfRow(klsPicture(LearningHubScreen::tilePicture(id), QSize(72, 64), kItemDecodeWidth, this),
                                         titleOf(id, klsText(item, "title")), QStringLiteral("Ready to explore"), open, this);
            card->setObjectName(QStringLiteral("kid-shelf-item-") + id);
            column->addWidget(card);
        }
        // An empty block tells apart two cases: the data is there but nothing is activated, or the
        // data could not be had.
        if (shown == 0)
            column->addWidget(plainLabel(available ? QStringLiteral("Ask your parent to add an adventure for you.")
                                                 : QStringLiteral("Connect to see your adventures."),
                                       this, QStringLiteral("kid-shelf-empty-") + kind));
    };
    // The kind strings must match the catalogue's "kind" values exactly, and they also end up in
    // the object names and in the open action.
    block(QStringLiteral("pack"), QStringLiteral("My Skill Packs"), actions.onSeeAllPacks);
    block(QStringLiteral("check"), QStringLiteral("My Checks"), actions.onSeeAllChecks);
}
