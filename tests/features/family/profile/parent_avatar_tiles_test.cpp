/*
 * Drives the profile page's avatar tiles against a family service on loopback, by mouse clicks and
 * by direct calls to the controller. The tests set up the service's answers, open the page through
 * the shared fixture and wait until the controller has stopped loading. They then compare tile
 * state, the avatar paths handed to the fixture's callback and the number of requests the service
 * saw. Held replies stop a save halfway, which lets a test look at the page, or change the
 * account, while the request is still out.
 */
#include "app_config_override.h"
#include "await_task.h"
#include "local/fake_family_service.h"
#include "family_sign_in.h"
#include "parent_profile_fixture.h"
#include "../family_screen_probe.h"
#include "test_environment.h"

#include "core/error_zone.h"
#include "features/family/profile/parent_profile_controller.h"
#include "features/family/profile/parent_profile_screen.h"
#include "platform/routing/navigator.h"
#include "platform/secure_storage.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"

#include <QImage>
#include <QJsonArray>
#include <QTest>

#include <memory>

class ParentAvatarTilesTest : public QObject
{
    Q_OBJECT

    ParentProfileFixture m_fixture;
    // These references point into m_fixture, which must stay declared before them because members
    // are initialised in declaration order. m_screen refers to the QPointer itself, so it follows
    // the new screen that every open() creates.
    FakeFamilyService &m_service = m_fixture.service;
    QStringList &m_avatars = m_fixture.avatars;
    QPointer<ParentProfileScreen> &m_screen = m_fixture.screen;

    ParentProfileScreen *open(std::optional<FamilySummary> family, int width = 900)
    {
        return m_fixture.open(std::move(family), width, 1200);
    }
    bool settled() const { return m_fixture.settled(); }

    // Asks the screen again on every call, so a test that calls it after a save sees the tiles as
    // they are then. The cast gives null for a button of another class, and callers use the result
    // unchecked, so every avatar button must be a ParentAvatarTile.
    QList<ParentAvatarTile *> tiles() const
    {
        QList<ParentAvatarTile *> shown;
        for (QAbstractButton *tile : m_screen->avatarTiles())
            shown.append(qobject_cast<ParentAvatarTile *>(tile));
        return shown;
    }

    // The id f1 is the key under which the tests insert the stored parent profile, so the two must
    // stay the same.
    static FamilySummary family() { return FamilySummary::fromJson(QJsonObject{{"id", "f1"}, {"name", "Lees"}}); }

private Q_SLOTS:
    void init() { m_fixture.setUp(); }
    void cleanup() { m_fixture.tearDown(); }

    void onlyTheSixExactIdsCount_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("highlighted");
        // The stored value is matched without trimming or case folding. "Zori" and " luna" are
        // therefore unknown and highlight zori, while "comet" matches itself.
        QTest::newRow("capital Zori") << "Zori" << "zori";
        QTest::newRow("padded luna") << " luna" << "zori";
        QTest::newRow("comet") << "comet" << "comet";
    }

    void onlyTheSixExactIdsCount()
    {
        QFETCH(QString, stored);
        QFETCH(QString, highlighted);
        m_service.parentProfiles.insert("f1", QJsonObject{{"avatar", stored}});
        open(family());
        QVERIFY(settled());
        QCOMPARE(tiles().size(), 6);
        for (ParentAvatarTile *tile : tiles()) {
            QCOMPARE(tile->isChecked(), tile->id() == highlighted);
            // Compared without a retry: right after loading, the stored avatar's border is
            // expected at full strength, unlike after a tap, where it is animated.
            QCOMPARE(tile->selection(), tile->id() == highlighted ? 1.0 : 0.0);
        }
        // With its capital letter "Zori" is an unknown id, so this is the fallback label, which is
        // also the label of zori.
        QCOMPARE(parentAvatarLabel("Zori"), QStringLiteral("Yarla"));
        // Any id that is not exactly one of the six is refused at once.
        for (const QString &id : {QStringLiteral("Zori"), QStringLiteral(" luna"), QStringLiteral("nova")})
            QVERIFY(!awaitTask(m_screen->controller()->avatar(id)));
        // The refusals above happen before the network is used, so no POST may have reached the
        // service.
        QCOMPARE(m_service.requestCount("/parent-profile", "POST"), 0);
    }

    void twoQuickTapsSendOneRequest()
    {
        m_service.parentProfiles.insert("f1", QJsonObject{{"avatar", "zori"}});
        open(family());
        QVERIFY(settled());
        // The path of the loaded avatar is handed out first, so a saved choice shows up as the
        // second entry.
        QTRY_COMPARE(m_avatars.size(), 1);
        // The route gets a successful answer here, held back so that the save stays in flight
        // until releaseHeld(). It is set after the page has loaded, otherwise the first read would
        // be held too.
        m_service.failRoute("/parent-profile", FakeReply::json(QJsonObject{{"avatar", "orbit"}}).heldUntilReleased());
        // The tiles are picked by position. The order these tests rely on is zori, orbit, luna,
        // comet, cosmo, pixel, so index 1 is orbit.
        QTest::mouseClick(tiles().at(1), Qt::LeftButton);
        // While the save runs every tile is off; a tap on another sends nothing.
        QVERIFY(detail::spinUntil([this] { return m_service.backend().heldCount() == 1; }, 10000));
        for (ParentAvatarTile *tile : tiles())
            QVERIFY(!tile->isEnabled());
        // Calls the controller directly, past the disabled tiles, to show that it refuses a second
        // save on its own while the first one runs.
        QVERIFY(!awaitTask(m_screen->controller()->avatar("luna")));
        m_service.backend().releaseHeld();
        QVERIFY(settled());
        QTRY_COMPARE(m_avatars.size(), 2);
        QCOMPARE(m_avatars.last(), QStringLiteral("assets/avatar/parent_orbit.png"));
        QCOMPARE(m_service.requestCount("/parent-profile", "POST"), 1);
        // The new choice's border comes in over the motion time; the old one's leaves.
        QVERIFY(tiles().at(1)->isChecked());
        QTRY_COMPARE(tiles().at(1)->selection(), 1.0);
        QTRY_COMPARE(tiles().at(0)->selection(), 0.0);
    }

    void aSaveDuringAnAccountChangeCallsNothing()
    {
        m_service.parentProfiles.insert("f1", QJsonObject{{"avatar", "zori"}});
        open(family());
        QVERIFY(settled());
        QTRY_COMPARE(m_avatars.size(), 1);
        m_service.failRoute("/parent-profile", FakeReply::json(QJsonObject{{"avatar", "pixel"}}).heldUntilReleased());
        QTest::mouseClick(tiles().at(5), Qt::LeftButton);
        QVERIFY(detail::spinUntil([this] { return m_service.backend().heldCount() == 1; }, 10000));
        // The account must change after the request is out and before its answer is released.
        // Earlier, the save would start in the new scope; later, the answer would be accepted as
        // usual.
        SessionScopeChanges::sessionChanged(true);
        m_service.backend().releaseHeld();
        QVERIFY(settled());
        // Runs what is still queued, so that an avatar callback posted late would be counted by
        // the check below.
        QCoreApplication::processEvents();
        // The family client refuses an answer that arrives for the old account: the controller keeps
        // the profile it had, and nobody is told of a new avatar.
        QCOMPARE(m_screen->controller()->profile()->value("avatar").toString(), QStringLiteral("zori"));
        QCOMPARE(m_avatars.size(), 1);
    }

    void tilesWrapTwelveApart()
    {
        m_service.parentProfiles.insert("f1", QJsonObject{{"avatar", "luna"}});
        open(family(), 420);
        QVERIFY(settled());
        QTRY_VERIFY(tiles().first()->isVisible());
        const QList<ParentAvatarTile *> shown = tiles();
        QCOMPARE(shown.first()->width(), ParentAvatarTile::kPicture + 2 * ParentAvatarTile::kBorder);
        // QRect::right() is x + width - 1, hence the extra 1. A tile at x 0 with width 100 has
        // right 99, and a neighbour at x 112 gives 112 - 99 - 1 = 12.
        QCOMPARE(shown.at(1)->x() - shown.first()->geometry().right() - 1, 12);
        // Finds the first tile that sits lower than the first row. It stays -1 if all tiles fit in
        // one row, and the check below then fails, so the page must be narrow enough to wrap.
        int wrapped = -1;
        for (int index = 1; index < shown.size(); ++index)
            if (shown.at(index)->y() > shown.first()->y() && wrapped < 0)
                wrapped = index;
        QVERIFY(wrapped > 0);
        QCOMPARE(shown.at(wrapped)->y() - shown.first()->geometry().bottom() - 1, 12);
        QCOMPARE(shown.at(2)->accessibleName(), QStringLiteral("Choose Luna avatar"));
        // The chosen tile paints its lime border; the others none.
        QImage chosen(shown.at(2)->size(), QImage::Format_ARGB32);
        chosen.fill(Qt::transparent);
        // DrawChildren without DrawWindowBackground leaves unpainted pixels transparent, which the
        // alpha check on the other tile depends on.
        shown.at(2)->render(&chosen, QPoint(), QRegion(), QWidget::DrawChildren);
        // The picture and its two borders are centred in the tile, so this is the left edge of the
        // border; it is 0 when the tile is exactly that wide. Sampling at left + 1 lands inside
        // the border. The mask below drops the alpha byte and compares colour alone.
        const int left = (shown.at(2)->width() - ParentAvatarTile::kPicture - 2 * ParentAvatarTile::kBorder) / 2;
        QCOMPARE(QColor(chosen.pixel(left + 1, 40)).rgb() & 0xFFFFFF, ParentAvatarTile::kLime & 0xFFFFFF);
        QImage other(shown.at(3)->size(), QImage::Format_ARGB32);
        other.fill(Qt::transparent);
        shown.at(3)->render(&other, QPoint(), QRegion(), QWidget::DrawChildren);
        QCOMPARE(qAlpha(other.pixel(left + 1, 40)), 0);
    }

    void theParentIdAndAFailedCreation()
    {
        // The ID is derived from the user id alone, so the same input must keep giving this value.
        // A change to the derivation would change the ID that parents see.
        QCOMPARE(stableParentId("abc"), QStringLiteral("P-B4F7052C25810FCC"));
        m_service.failRoute("/families", FakeFamilyService::refusal(503, "UNAVAILABLE"));
        open(std::nullopt);
        QVERIFY(settled());
        // The families read failed too: no "Create my family" while an error is set.
        QVERIFY(!family_probe::button(m_screen, "Create my family"));
        // Lifts the 503, and an empty list then answers the read. No family and no error together
        // are what bring up the button.
        m_service.reset();
        m_service.failRoute("/families", FakeReply::json(QJsonObject{{"items", QJsonArray{}}}));
        awaitTask(m_screen->controller()->load());
        QAbstractButton *create = family_probe::button(m_screen, "Create my family");
        QVERIFY(create);
        // The reset also starts the request counts afresh, so the checks on /families below cover
        // the tap and not the earlier reads.
        m_service.reset();
        m_service.failRoute("/families", FakeFamilyService::refusal(500, "BROKEN"));
        const int reads = m_service.requestCount("/parent-profile");
        QTest::mouseClick(create, Qt::LeftButton);
        QVERIFY(settled());
        QCOMPARE(m_screen->controller()->error().value_or(QString()), ParentProfileController::kCreateFailed);
        QVERIFY(family_probe::shows(m_screen, ParentProfileController::kCreateFailed));
        QCOMPARE(m_service.requestCount("/families", "POST"), 1);
        QCOMPARE(m_service.requestCount("/families", "GET"), 0);
        // A failed creation ends there: the families are not read again and no profile is asked
        // for, so this count is the same as before the tap.
        QCOMPARE(m_service.requestCount("/parent-profile"), reads);
        QVERIFY(!m_screen->controller()->family());
    }
};

KESTROVA_WIDGET_TEST_MAIN(ParentAvatarTilesTest)
#include "parent_avatar_tiles_test.moc"
