/*
 * Builds a KidLearningShelf from hand-made learning maps and checks what it shows and what a tap
 * reports. In those maps the catalogue lists items, activated holds the ids that are switched on,
 * and focusPlan holds practice picks. A test calls show() first, then finds widgets by object name
 * and compares their text, picture and size. Taps come back through the shelf's action callbacks,
 * which append text to one shared list, so a run of clicks is compared in order. The last test
 * needs no shelf and reads the bundled game pictures directly.
 */
#include "test_environment.h"

#include "features/arcade/hub/platform/data/arcade_game_repository.h"
#include "features/arcade/hub/platform/models/skill_pack_definition.h"
#include "features/arcade/hub/platform/presentation/arcade_copy.h"
#include "features/arcade/hub/platform/presentation/kid_game_tile.h"
#include "features/family/learning_plan/kid_learning_shelf.h"
#include "features/rewards/ledger/store/store_asset_image.h"

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QTest>

#include <memory>

namespace {

// The default title is deliberately unlike any built-in wording, so a row that wrongly used it for
// a built-in pack would fail the text comparison.
QVariantMap item(const QString &id, const QString &kind, const QString &title = QStringLiteral("From the service"))
{
    return QVariantMap{{"id", id}, {"kind", kind}, {"title", title}};
}

// gameId is a QVariant rather than a string so that a test can pass a number where an id belongs.
QVariantMap pick(const QVariant &gameId, int band, const QString &language)
{
    return QVariantMap{{"gameId", gameId}, {"band", band}, {"language", language}};
}

} // namespace

class KidLearningShelfTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<KidLearningShelf> m_shelf;
    // One line per tap, in click order, for example "pack <id>" for a row or "meteor_maths 2 af"
    // for a pick.
    QStringList m_calls;

    // nullopt means no learning data at all, which differs from an empty map. With withActions
    // false the callbacks stay unset, which is how the untappable shelf is tested.
    KidLearningShelf *show(std::optional<QVariantMap> learning, bool withActions = true)
    {
        KidLearningShelf::Actions actions;
        if (withActions) {
            actions.onSeeAllPacks = [this] { m_calls.append("all packs"); };
            actions.onSeeAllChecks = [this] { m_calls.append("all checks"); };
            actions.onOpenItem = [this](const QString &kind, const QString &id) { m_calls.append(kind + " " + id); };
            actions.onPlayPick = [this](const QString &game, int band, const QString &language) {
                m_calls.append(QStringLiteral("%1 %2 %3").arg(game).arg(band).arg(language));
            };
        }
        // The assignment destroys any earlier shelf, so widget pointers taken before a second
        // show() must not be used after it.
        m_shelf = std::make_unique<KidLearningShelf>(std::move(learning), actions);
        m_shelf->resize(600, 1200);
        m_shelf->show();
        return m_shelf.get();
    }

    // Gives null when no button has that name, and the tests use this to prove that a row is
    // absent.
    QAbstractButton *row(const QString &name) const { return m_shelf->findChild<QAbstractButton *>(name); }

    // Cuts the prefix off, so "kid-shelf-item-pack-off" is returned as "pack-off" and the result
    // compares directly with a list of ids.
    QStringList rowsStarting(const QString &prefix) const
    {
        QStringList found;
        for (QAbstractButton *button : m_shelf->findChildren<QAbstractButton *>())
            if (button->objectName().startsWith(prefix))
                found.append(button->objectName().mid(prefix.size()));
        return found;
    }

    // A missing label gives a null string instead of a crash, so a comparison with the expected
    // line fails in the normal way.
    QString labelText(const QString &name) const
    {
        QLabel *label = m_shelf->findChild<QLabel *>(name);
        return label ? label->text() : QString();
    }

private Q_SLOTS:
    void init() { m_calls.clear(); }
    void cleanup() { m_shelf.reset(); }

    void emptyBlocksSayWhy_data()
    {
        QTest::addColumn<bool>("hasData");
        QTest::addColumn<QVariantMap>("learning");
        QTest::addColumn<QString>("line");
        const QString connect = QStringLiteral("Connect to see your adventures.");
        const QString ask = QStringLiteral("Ask your parent to add an adventure for you.");
        QTest::newRow("no learning data") << false << QVariantMap() << connect;
        // An activated id does not help here: available set to false wins, and the child is told
        // to connect.
        QTest::newRow("not available") << true << QVariantMap{{"available", false}, {"activated", QVariantList{"pk1"}}} << connect;
        QTest::newRow("available, nothing on") << true << QVariantMap{{"available", true}} << ask;
        // A missing available key counts as available, so the line is the one about asking a
        // parent. The pack is in the catalogue but not activated, so it gets no row, and the empty
        // focusPlan gets no heading.
        QTest::newRow("availability unsaid")
            << true << QVariantMap{{"catalogue", QVariantList{item("reading_booster", "pack")}}, {"focusPlan", QVariantList()}} << ask;
    }
    void emptyBlocksSayWhy()
    {
        QFETCH(bool, hasData);
        QFETCH(QVariantMap, learning);
        QFETCH(QString, line);
        show(hasData ? std::optional<QVariantMap>(learning) : std::nullopt);
        QCOMPARE(labelText("kid-shelf-empty-pack"), line);
        QCOMPARE(labelText("kid-shelf-empty-check"), line);
        QVERIFY(!m_shelf->findChild<QLabel *>("kid-shelf-picks"));
        QVERIFY(rowsStarting("kid-shelf-item-").isEmpty());
    }

    // A row needs its id in both lists. All five packs are activated but three are expected, so
    // this also pins the limit on packs; both checks fit.
    void activatedItemsInCatalogueOrder()
    {
        QVariantList catalogue;
        QVariantList activated;
        for (const SkillPackDefinition &pack : skillPacks()) {
            catalogue.append(item(pack.id, "pack"));
            activated.append(pack.id);
        }
        // Placed between the first two packs and left out of activated: it must neither appear nor
        // use up one of the three pack rows.
        catalogue.insert(1, item("pack-off", "pack"));
        catalogue.append(item("quick_reading_check", "check"));
        catalogue.append(item("star-sums", "check", "Star sums"));
        activated += QVariantList{"quick_reading_check", "star-sums"};
        show(QVariantMap{{"activated", activated}, {"catalogue", catalogue}});
        const QList<SkillPackDefinition> &packs = skillPacks();
        // More packs than the shelf shows are needed here, or the limit would go untested. Packs 3
        // and 4 are the activated ones that must be missing below.
        QCOMPARE(packs.size(), 5);
        QCOMPARE(rowsStarting("kid-shelf-item-"),
                 (QStringList{packs[0].id, packs[1].id, packs[2].id, "quick_reading_check", "star-sums"}));
        QVERIFY(!row("kid-shelf-item-pack-off"));

        // Built-in titles in the child's wording; anything else by the service's title.
        const ArcadeCopy copy;
        QCOMPARE(row("kid-shelf-item-" + packs[0].id)->text(), copy.pack(packs[0]));
        QCOMPARE(row("kid-shelf-item-quick_reading_check")->text(), copy.game(*ArcadeGameRepository::byId("quick_reading_check")));
        QCOMPARE(row("kid-shelf-item-star-sums")->text(), QStringLiteral("Star sums"));
        QCOMPARE(row("kid-shelf-item-star-sums")->accessibleDescription(), QStringLiteral("Ready to explore"));

        // Each row shows its tile game's picture, 72 x 64.
        const struct
        {
            QString id;
            QString game;
        } pictures[] = {{packs[0].id, packs[0].games.first()}, {"quick_reading_check", "story_detective"}, {"star-sums", "meteor_maths"}};
        // The items carry no game or picture of their own, so the shelf has to choose one: a pack
        // takes its first game, while star-sums, which is not a built-in check, falls to
        // meteor_maths.
        for (const auto &expected : pictures) {
            auto *picture = row("kid-shelf-item-" + expected.id)->findChild<QLabel *>("kid-shelf-picture");
            QVERIFY(picture);
            QCOMPARE(picture->property("art").toString(), KidGameTile::art(expected.game));
            QCOMPARE(picture->size(), QSize(72, 64));
            QVERIFY2(!picture->pixmap().isNull(), qPrintable(expected.id));
        }

        // Rows report kind and id, and the "see all" button reports separately. Comparing the
        // whole list also proves that no click was reported twice.
        QTest::mouseClick(row("kid-shelf-item-" + packs[1].id), Qt::LeftButton);
        QTest::mouseClick(row("kid-shelf-item-star-sums"), Qt::LeftButton);
        QTest::mouseClick(m_shelf->findChild<QAbstractButton *>("kid-shelf-all-pack"), Qt::LeftButton);
        QCOMPARE(m_calls, (QStringList{"pack " + packs[1].id, "check star-sums", "all packs"}));
    }

    void picksNameCatalogueGames()
    {
        // Three of the five entries must be dropped without harming the rest: an unknown id, a
        // number as id, and an entry that is not a map. The two good ones keep their order.
        show(QVariantMap{{"focusPlan", QVariantList{pick("no_such_game", 1, "en"), pick(7, 1, "en"), pick("meteor_maths", 2, "af"),
                                                    pick("hangman", 1, "en-ZA"), QVariant(5)}}});
        QCOMPARE(labelText("kid-shelf-picks"), QStringLiteral("Your saved practice picks"));
        QCOMPARE(rowsStarting("kid-shelf-pick-"), (QStringList{"meteor_maths", "hangman"}));
        QAbstractButton *maths = row("kid-shelf-pick-meteor_maths");
        const ArcadeCopy copy;
        // Both sides of the next comparison come from the copy, so it cannot show by itself that
        // the entry exists.
        QVERIFY(ArcadeCopy::contains("game.meteor_maths"));
        QCOMPARE(maths->text(), copy.text("game.meteor_maths"));
        QCOMPARE(maths->accessibleDescription(), QStringLiteral("Level 2 · Afrikaans · practice"));
        // The regional code en-ZA is shown simply as English.
        QCOMPARE(row("kid-shelf-pick-hangman")->accessibleDescription(), QStringLiteral("Level 1 · English · practice"));
        auto *picture = maths->findChild<QLabel *>("kid-shelf-picture");
        QCOMPARE(picture->size(), QSize(64, 64));
        QCOMPARE(picture->property("art").toString(), QStringLiteral("assets/images/arcade/game_tiles/meteor_maths_v2.jpg"));
        QVERIFY(!picture->pixmap().isNull());
        QTest::mouseClick(maths, Qt::LeftButton);
        // The tap passes on the raw band and language code, 2 and af, not the wording shown to the
        // child.
        QCOMPARE(m_calls, QStringList{"meteor_maths 2 af"});

        // Only unknown games: the heading stays, no row. Without actions nothing is tappable.
        show(QVariantMap{{"focusPlan", QVariantList{pick("no_such_game", 1, "en")}},
                         {"activated", QVariantList{"reading_booster"}},
                         {"catalogue", QVariantList{item("reading_booster", "pack")}}},
             false);
        QVERIFY(m_shelf->findChild<QLabel *>("kid-shelf-picks"));
        QVERIFY(rowsStarting("kid-shelf-pick-").isEmpty());
        QVERIFY(!row("kid-shelf-item-reading_booster")->isEnabled());
        QVERIFY(!row("kid-shelf-all-pack")->isEnabled());
    }

    void everyGameTilePictureShips()
    {
        const QList<ArcadeGameDefinition> games = ArcadeGameRepository::playable();
        // Pins the number of playable games, so an empty list cannot pass the loop unnoticed. A
        // new playable game needs this number changed and a picture that meets the checks below.
        QCOMPARE(games.size(), 12);
        for (const ArcadeGameDefinition &game : games) {
            const QString art = KidGameTile::art(game.id);
            QVERIFY2(art.endsWith(QStringLiteral("_v2.jpg")), qPrintable(art));
            QFile file(QStringLiteral(":/") + art);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(art));
            // The limit is 81920 bytes for the file as bundled, and a picture of exactly that size
            // fails.
            QVERIFY2(file.size() < 80 * 1024, qPrintable(art));
            // Decoding at full width must give exactly 768 x 512, so a picture with another shape
            // fails. The narrower decode for picks is checked by width alone.
            const QImage full = StoreAssetImage::decodeAsset(art, KidGameTile::kArtDecodeWidth);
            QCOMPARE(full.size(), QSize(768, 512));
            QCOMPARE(StoreAssetImage::decodeAsset(art, KidLearningShelf::kPickDecodeWidth).width(), 160);
        }
    }
};

KESTROVA_WIDGET_TEST_MAIN(KidLearningShelfTest)
#include "kid_learning_shelf_test.moc"
