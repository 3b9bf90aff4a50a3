/*
 * Builds a child's shelf once, in the constructor, from a loosely typed map: the saved picks
 * first, then a block of packs and a block of checks. A catalogue entry appears only when its id
 * is among the activated ids, so the catalogue supplies order and text while the activated set
 * decides what is shown. Entries that are not maps are skipped rather than failing the whole
 * shelf. Nothing here updates the shelf afterwards, so new data needs a new one.
 */
#include "features/family/learning/kid_learning_shelf.h"

#include "features/family/presentation/kit/family_v3_copy.h"
#include "features/family/presentation/kit/family_views.h"
#include "features/family/zori/zori_icons.h"
#include "ui/plain_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

namespace {
constexpr QRgb kKlsAccent = 0xFF9BDCFF;

QString klsText(const QVariantMap &map, const char *key)
{
    // The type is tested first because QVariant would turn a number into text: a stored 7 gives an
    // empty string here, not "7". A missing key gives an empty string too.
    const QVariant value = map.value(QLatin1String(key));
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}
} // namespace

QString KidLearningShelf::pickSubtitle(int band, const QString &language)
{
    // Band 2 with "af" reads "Level 2 · Afrikaans · practice"; any other language code, even an
    // empty one, reads as English.
    return QStringLiteral("Level %1 · %2 · practice")
        .arg(band)
        .arg(language == QLatin1String("af") ? QStringLiteral("Afrikaans") : QStringLiteral("English"));
}

KidLearningShelf::KidLearningShelf(std::optional<QVariantMap> learning, Actions actions, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("kid-learning-shelf"));
    const FamilyV3Copy copy = FamilyV3Copy::of(parent);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    // Absent data becomes an empty map so the lookups below need no checks; the optional itself is
    // asked again where the difference matters.
    const QVariantMap data = learning.value_or(QVariantMap());

    // Saved practice picks.
    const QVariantList plan = data.value(QStringLiteral("focusPlan")).toList();
    if (!plan.isEmpty()) {
        column->addWidget(plainLabel(copy.text(QStringLiteral("Your saved practice picks")), this, QStringLiteral("kid-shelf-picks")));
        column->addWidget(plainLabel(copy.text(QStringLiteral("Optional practice picked with your grown-up. You can also choose any game.")),
                                   this, QStringLiteral("kid-shelf-picks-line")));
        for (const QVariant &entry : plan) {
            const QVariantMap pick = entry.toMap();
            const QString game = klsText(pick, "gameId");
            if (entry.typeId() != QMetaType::QVariantMap || game.isEmpty())
                continue;
            // A missing band, or one that is not a number, becomes 0 and is both shown and passed
            // on as 0.
            const int band = pick.value(QStringLiteral("band")).toInt();
            const QString language = klsText(pick, "language");
            std::function<void()> play;
            // The callback is copied into the lambda because the card outlives the constructor's
            // own parameter. Without a callback the card receives an empty function.
            if (actions.onPlayPick)
                play = [play = actions.onPlayPick, game, band, language] { play(game, band, language); };
            auto *row = new FamilyActionCard(game, pickSubtitle(band, language), zoriIcon(QStringLiteral("play")), play,
                                             QColor::fromRgb(kKlsAccent), this);
            row->setObjectName(QStringLiteral("kid-shelf-pick-") + game);
            column->addWidget(row);
        }
    }

    // Packs, then checks: the activated catalogue items in catalogue order.
    QSet<QString> activated;
    // The order and repeats of the activated ids do not matter, and ids that are not strings are
    // dropped.
    for (const QVariant &id : data.value(QStringLiteral("activated")).toList())
        if (id.typeId() == QMetaType::QString)
            activated.insert(id.toString());
    // Affects only the wording of an empty block. With no map at all it is false and the child is
    // told to connect; with a map that lacks the flag it is true and the child is told to ask a
    // parent.
    const bool available = learning && data.value(QStringLiteral("available"), true).toBool();
    const QVariantList catalogue = data.value(QStringLiteral("catalogue")).toList();
    // Capturing by reference is sound because the block runs only inside this constructor; the
    // click handlers made in it copy what they need.
    const auto block = [&](const QString &kind, const QString &heading, const std::function<void()> &seeAll) {
        auto *row = new QHBoxLayout;
        row->addWidget(plainLabel(heading, this, QStringLiteral("kid-shelf-heading-") + kind), 1);
        auto *all = new QPushButton(QStringLiteral("See all"), this);
        all->setObjectName(QStringLiteral("kid-shelf-all-") + kind);
        // Without a callback the button stays visible but cannot be pressed.
        all->setEnabled(bool(seeAll));
        if (seeAll)
            connect(all, &QPushButton::clicked, this, [seeAll] { seeAll(); });
        row->addWidget(all);
        column->addLayout(row);
        int shown = 0;
        for (const QVariant &entry : catalogue) {
            const QVariantMap item = entry.toMap();
            const QString id = klsText(item, "id");
            if (entry.typeId() != QMetaType::QVariantMap || klsText(item, "kind") != kind || !activated.contains(id))
                continue;
            // Tested after the filter, so skipped entries do not use up places: the loop ends at
            // the first matching entry beyond the limit.
            if (shown == kItemsPerBlock)
                break;
            ++shown;
            std::function<void()> open;
            if (actions.onOpenItem)
                open = [open = actions.onOpenItem, kind, id] { open(kind, id); };
            // An item with no title is labelled with its id, so the card is never blank for want
            // of a title.
            const QString title = klsText(item, "title");
            auto *card = new FamilyActionCard(title.isEmpty() ? id : title, QStringLiteral("Ready to explore"),
                                              zoriIcon(QStringLiteral("play")), open, QColor::fromRgb(kKlsAccent), this);
            card->setObjectName(QStringLiteral("kid-shelf-item-") + id);
            column->addWidget(card);
        }
        if (shown == 0)
            column->addWidget(plainLabel(available ? QStringLiteral("Ask your parent to add an adventure for you.")
                                                 : QStringLiteral("Connect to see your adventures."),
                                       this, QStringLiteral("kid-shelf-empty-") + kind));
    };
    block(QStringLiteral("pack"), QStringLiteral("My Skill Packs"), actions.onSeeAllPacks);
    block(QStringLiteral("check"), QStringLiteral("My Checks"), actions.onSeeAllChecks);
}
