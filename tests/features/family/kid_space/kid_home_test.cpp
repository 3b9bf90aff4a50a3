/*
 * Checks the KidHome widget by itself: which layout it picks for a window, what it shows there and
 * which action a click runs. open() builds a real window of a given size, text scale and language
 * around one KidHome, and the returned KidHomeWindow looks up only widgets that are visible inside
 * it. Tests start from khInputs(), change the one input they are about and then compare the
 * desktop layout with the single column. All windows share one Preferences object, created in
 * initTestCase() before the first test.
 */
#include "test_environment.h"

#include "features/players/identity/player_portrait.h"
#include "features/family/kid_space/kid_home.h"
#include "features/family/kid_space/kid_space_hero.h"
#include "kit/family/family_picture.h"
#include "kit/family/family_views.h"
#include "platform/preferences.h"
#include "kit/ui/kestrova_language_scope.h"
#include "kit/ui/text_scale.h"

#include <QLabel>
#include <QLayout>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// A window of an exact size holding one kid home in a scroll area (as the pages hold it), under a
// language scope.
struct KidHomeWindow
{
    std::unique_ptr<KestrovaLanguageScope> scope;
    // Belongs to the scroll area that open() places it in, so nothing here deletes it, and it is
    // valid only as long as the window is.
    KidHome *home = nullptr;

    // Both layouts use the same keys, so filtering on visibility makes sure the button returned is
    // one the child could see. Returns nullptr when no such button exists.
    QAbstractButton *way(const QString &key) const
    {
        for (QAbstractButton *button : home->findChildren<QAbstractButton *>(key))
            if (button->isVisibleTo(home))
                return button;
        return nullptr;
    }
    // Collects label texts only, in the order findChildren() yields them; empty and hidden labels
    // are left out.
    QStringList texts() const
    {
        QStringList shown;
        for (QLabel *label : home->findChildren<QLabel *>())
            if (label->isVisibleTo(home) && !label->text().isEmpty())
                shown << label->text();
        return shown;
    }
    // Callers fetch the hero again after a resize instead of keeping the pointer, since a
    // rearranged home may show another one.
    KidSpaceHero *hero() const
    {
        for (KidSpaceHero *hero : home->findChildren<KidSpaceHero *>())
            if (hero->isVisibleTo(home))
                return hero;
        return nullptr;
    }
};

// Inputs with every way usable and no grade. The schedule action is set only on request.
KidHomeInputs khInputs(bool calendar = false)
{
    KidHomeInputs inputs;
    inputs.name = QStringLiteral("Ama");
    inputs.status = QStringLiteral("Find your next activity");
    inputs.revez = QStringLiteral("1.5");
    inputs.xp = 40;
    inputs.onMissions = [] {};
    inputs.onRewards = [] {};
    inputs.onHero = [] {};
    inputs.onPlay = [] {};
    inputs.onWorlds = [] {};
    // Whether this callback is set is what decides the fourth way: with it the home offers
    // "kid-calendar", without it "kid-worlds".
    if (calendar)
        inputs.onCalendar = [] {};
    return inputs;
}

} // namespace

class KidHomeTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Declared after m_dir and so destroyed before it, which means the preferences are gone by the
    // time their directory is removed.
    std::unique_ptr<Preferences> m_preferences;

    // Scope, language and text scale are all in place before KidHome is constructed, so its first
    // layout already sees them. The result owns its window through a unique_ptr, so it can be
    // moved but not copied.
    KidHomeWindow open(KidHomeInputs inputs, QSize size, double scale = 1.0, const QString &language = QStringLiteral("en"))
    {
        KidHomeWindow window;
        auto *area = new QScrollArea;
        // Lets the scroll area stretch the home to the viewport; otherwise the home would keep its
        // own size and not follow the window.
        area->setWidgetResizable(true);
        window.scope = std::make_unique<KestrovaLanguageScope>(area, nullptr, m_preferences.get());
        KestrovaLanguageScope::select(area, language);
        setTextScaleFactor(window.scope.get(), scale);
        window.home = new KidHome(std::move(inputs));
        area->setWidget(window.home);
        window.scope->resize(size);
        window.scope->show();
        // A missed exposure only leaves a warning in the log; the checks of the calling test still
        // run and decide the result.
        if (!QTest::qWaitForWindowExposed(window.scope.get()))
            qWarning("the kid home window was not exposed");
        return window;
    }

private Q_SLOTS:
    // A file in the temporary directory keeps the languages chosen here out of the user's own
    // settings.
    void initTestCase() { m_preferences = std::make_unique<Preferences>(m_dir.filePath(QStringLiteral("kid-home.ini"))); }

    void theFourthWay_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("calendar");
        QTest::addColumn<bool>("desktop");
        QTest::newRow("desktop, worlds") << QSize(1280, 800) << false << true;
        QTest::newRow("desktop, schedule") << QSize(1280, 800) << true << true;
        QTest::newRow("column, worlds") << QSize(480, 900) << false << false;
        QTest::newRow("column, schedule") << QSize(480, 900) << true << false;
    }
    void theFourthWay()
    {
        QFETCH(QSize, size);
        QFETCH(bool, calendar);
        QFETCH(bool, desktop);
        // The callbacks hold references to these counters, so they are declared before the window
        // and outlive it.
        int worlds = 0;
        int schedule = 0;
        KidHomeInputs inputs = khInputs(false);
        inputs.onWorlds = [&worlds] { ++worlds; };
        if (calendar)
            inputs.onCalendar = [&schedule] { ++schedule; };
        const KidHomeWindow window = open(inputs, size);
        QCOMPARE(window.home->desktopLayout(), desktop);
        // The same four keys in both layouts, the fourth one decided by the schedule action.
        for (const QString &key : {QStringLiteral("kid-play"), QStringLiteral("kid-do"), QStringLiteral("kid-rewards")})
            QVERIFY2(window.way(key), qPrintable(key));
        QCOMPARE(window.way(QStringLiteral("kid-calendar")) != nullptr, calendar);
        QCOMPARE(window.way(QStringLiteral("kid-worlds")) != nullptr, !calendar);
        QTest::mouseClick(window.way(calendar ? QStringLiteral("kid-calendar") : QStringLiteral("kid-worlds")), Qt::LeftButton);
        // Checks both counters: the way on display ran its own action exactly once and the other
        // action not at all.
        QCOMPARE(schedule, calendar ? 1 : 0);
        QCOMPARE(worlds, calendar ? 0 : 1);
        if (desktop) {
            // The card is expected to be a FamilyActionCard and a FamilyTapTile at once; the
            // second cast is there to reach its subtitle.
            QVERIFY(qobject_cast<FamilyActionCard *>(window.way(QStringLiteral("kid-do"))));
            QCOMPARE(qobject_cast<FamilyTapTile *>(window.way(QStringLiteral("kid-do")))->subtitle(),
                     QStringLiteral("Find your next activity"));
            QVERIFY(window.texts().contains(QStringLiteral("Choose your adventure")));
        } else {
            auto *missions = qobject_cast<FamilyBubble *>(window.way(QStringLiteral("kid-do")));
            QVERIFY(missions);
            // In the column the missions bubble is the larger one, 108 against 88 for play.
            QCOMPARE(missions->options().size, 108);
            QCOMPARE(qobject_cast<FamilyBubble *>(window.way(QStringLiteral("kid-play")))->options().size, 88);
        }
    }

    void theWindowDecidesTheLayout_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("scale");
        QTest::addColumn<bool>("desktop");
        // Sits on the edge of all three conditions and still gets the desktop. Each row below
        // breaks just one: a width of 1099, a height of 599 or a text scale of 1.7 is enough to
        // fall back to the column.
        QTest::newRow("1100 x 600 at 1.6") << QSize(1100, 600) << 1.6 << true;
        QTest::newRow("1099 wide") << QSize(1099, 600) << 1.0 << false;
        QTest::newRow("599 high") << QSize(1100, 599) << 1.0 << false;
        QTest::newRow("scale 1.7") << QSize(1100, 600) << 1.7 << false;
    }
    void theWindowDecidesTheLayout()
    {
        QFETCH(QSize, size);
        QFETCH(double, scale);
        QFETCH(bool, desktop);
        const KidHomeWindow window = open(khInputs(), size, scale);
        QCOMPARE(window.home->desktopLayout(), desktop);
        // A layout not in use may be missing or merely hidden; either passes. Together with the
        // next check it proves that exactly the expected arrangement is visible.
        QCOMPARE(window.home->findChild<DesktopColumns *>() != nullptr && window.home->findChild<DesktopColumns *>()->isVisibleTo(window.home),
                 desktop);
        QCOMPARE(window.home->findChild<FamilyBubbleGroup *>() != nullptr
                     && window.home->findChild<FamilyBubbleGroup *>()->isVisibleTo(window.home),
                 !desktop);
    }

    void aCompactHeight_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("missions");
        QTest::addColumn<bool>("compact");
        QTest::newRow("900, any status") << 900 << "Find your next activity" << "Find your next activity" << false;
        // 720 is the first height that is not compact, so 719 in the next row is the tallest
        // compact one.
        QTest::newRow("720 is not compact") << 720 << "See what’s ready for you" << "See what’s ready for you" << false;
        QTest::newRow("719, not ready") << 719 << "See what’s ready for you" << "Things to do" << true;
        // On a compact height the status is kept only if it ends in "ready"; any other status
        // gives way to "Things to do".
        QTest::newRow("719, ends with ready") << 719 << "Your lesson is ready" << "Your lesson is ready" << true;
        // The ending is case sensitive: "Almost Ready" does not qualify and is replaced.
        QTest::newRow("600, Ready capitalised") << 600 << "Almost Ready" << "Things to do" << true;
    }
    void aCompactHeight()
    {
        QFETCH(int, height);
        QFETCH(QString, status);
        QFETCH(QString, missions);
        QFETCH(bool, compact);
        KidHomeInputs inputs = khInputs();
        inputs.status = status;
        // A width of 1099 is one short of the desktop, so every height tested here gets the
        // column.
        const KidHomeWindow window = open(inputs, QSize(1099, height));
        QVERIFY(!window.home->desktopLayout());
        QCOMPARE(window.home->compactHeight(), compact);
        QCOMPARE(qobject_cast<FamilyBubble *>(window.way(QStringLiteral("kid-do")))->options().subtitle, missions);
        // The wallet follows the bubbles on a compact height, else it stands above them.
        auto *column = window.home->findChild<QWidget *>(QStringLiteral("kid-home-column"));
        QVERIFY(column);
        QLayout *layout = column->layout();
        const int wallet = layout->indexOf(column->findChild<KidWallet *>());
        const int bubbles = layout->indexOf(column->findChild<FamilyBubbleGroup *>());
        QCOMPARE(wallet > bubbles, compact);
        // This is the wallet's own compact option, which the column sets at every height; it is
        // not the compact height of the home.
        QVERIFY(column->findChild<KidWallet *>()->options().compact);
        KidSpaceHero *hero = window.hero();
        QCOMPARE(hero->portraitSize(), compact ? 68 : 96);
        // The explore line has to exist at both heights; a compact height only hides it.
        QCOMPARE(hero->findChild<QLabel *>(QStringLiteral("kid-space-explore"))->isVisibleTo(hero), !compact);
    }

    void aResizeRearranges()
    {
        const KidHomeWindow window = open(khInputs(), QSize(1280, 800));
        QVERIFY(window.home->desktopLayout());
        // Still the desktop, now on a compact height.
        window.scope->resize(1280, 700);
        QTRY_VERIFY(window.home->compactHeight());
        // Compact height and layout are separate decisions: at 1280 x 700 the home is below 720
        // and still wide and tall enough for the desktop.
        QVERIFY(window.home->desktopLayout());
        QTRY_VERIFY(window.hero() && window.hero()->portraitSize() == 68);
        // Changes both at once: 800 is too narrow for the desktop, while 900 is no longer compact.
        window.scope->resize(800, 900);
        QTRY_VERIFY(!window.home->compactHeight());
        QVERIFY(!window.home->desktopLayout());
        QTRY_VERIFY(window.hero() && window.hero()->portraitSize() == 96);
        QVERIFY(window.way(QStringLiteral("kid-do"))->inherits("FamilyBubble"));
    }

    void theGradeLine_data()
    {
        QTest::addColumn<QVariant>("grade");
        QTest::addColumn<QString>("line");
        // Grade 0 is a real grade, shown as "Grade R", so 0 cannot stand for a missing grade; 12
        // is the highest one shown.
        QTest::newRow("R") << QVariant(0) << "School grade: Grade R";
        QTest::newRow("12") << QVariant(12) << "School grade: Grade 12";
        QTest::newRow("13") << QVariant(13) << "";
        QTest::newRow("negative") << QVariant(-1) << "";
        QTest::newRow("none") << QVariant() << "";
    }
    void theGradeLine()
    {
        QFETCH(QVariant, grade);
        QFETCH(QString, line);
        for (const QSize size : {QSize(1280, 800), QSize(480, 900)}) {
            KidHomeInputs inputs = khInputs();
            // An invalid QVariant leaves the optional input unset. Calling toInt() on it
            // regardless would give 0 and so show Grade R.
            if (grade.isValid())
                inputs.grade = grade.toInt();
            const KidHomeWindow window = open(inputs, size);
            QLabel *label = nullptr;
            for (QLabel *candidate : window.home->findChildren<QLabel *>(QStringLiteral("kid-grade")))
                if (candidate->isVisibleTo(window.home))
                    label = candidate;
            QCOMPARE(label ? label->text() : QString(), line);
        }
    }

    void theHeroWithoutAWallet()
    {
        int taps = 0;
        KidHomeInputs inputs = khInputs();
        inputs.onHero = [&taps] { ++taps; };
        const KidHomeWindow window = open(inputs, QSize(480, 900));
        KidSpaceHero *hero = window.hero();
        auto *portrait = hero->findChild<PlayerPortrait *>();
        QVERIFY(portrait);
        QVERIFY(portrait->isVisibleTo(hero));
        QVERIFY(hero->findChild<QLabel *>(QStringLiteral("kid-space-sparkle")));
        QCOMPARE(hero->findChild<QLabel *>(QStringLiteral("kid-space-name"))->text(), QStringLiteral("Ama"));
        QCOMPARE(hero->findChild<QLabel *>(QStringLiteral("kid-space-label"))->text(), QStringLiteral("MY SPACE"));
        // mouseClick() aims at the centre of the hero, so the tap must reach the hero itself and
        // not get lost in one of its children.
        QTest::mouseClick(hero, Qt::LeftButton);
        QCOMPARE(taps, 1);
    }

    void theHeroArrangement_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<double>("scale");
        QTest::addColumn<bool>("beside");
        // Both limits are inclusive: a width of 215 at a scale of 1.3 still puts the portrait
        // beside the text. One pixel less, or a scale of 1.31 even at a width of 400, does not.
        QTest::newRow("215 at 1.3") << 215 << 1.3 << true;
        QTest::newRow("214") << 214 << 1.0 << false;
        QTest::newRow("scale 1.31") << 400 << 1.31 << false;
    }
    void theHeroArrangement()
    {
        QFETCH(int, width);
        QFETCH(double, scale);
        QFETCH(bool, beside);
        // First the rule on its own, as a static function of width and scale; below, a live hero
        // has to reach the same answer from its geometry and its parent's text scale.
        QCOMPARE(KidSpaceHero::portraitBeside(width, scale), beside);
        // The hero reads the width it is given.
        QWidget box;
        setTextScaleFactor(&box, scale);
        // Parented to the box on the stack, which deletes it at the end of the test.
        auto *hero = new KidSpaceHero(QStringLiteral("Ama"), QString(), std::nullopt, [] {}, &box);
        box.resize(width, 600);
        // The box has no layout, so the hero gets its width by hand.
        hero->setGeometry(0, 0, width, 300);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QCOMPARE(hero->portraitBeside(), beside);
    }

    void withoutPlay()
    {
        for (const QSize size : {QSize(1280, 800), QSize(480, 900)}) {
            KidHomeInputs inputs = khInputs();
            // An empty callback means that play is not available. The way must stay visible but
            // disabled, and the other ways must be unaffected.
            inputs.onPlay = {};
            const KidHomeWindow window = open(inputs, size);
            QAbstractButton *play = window.way(QStringLiteral("kid-play"));
            QVERIFY(play);
            QVERIFY(!play->isEnabled());
            // The cast succeeds only for the desktop's card, so the lock is checked there and
            // skipped for the column's bubble.
            if (auto *card = qobject_cast<FamilyActionCard *>(play))
                QVERIFY(card->showsLock());
            QVERIFY(window.way(QStringLiteral("kid-do"))->isEnabled());
        }
    }

    void afrikaans_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("calendar");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("desktop, worlds") << QSize(1280, 800) << false
                                         << QStringList{"Speel", "Speel en oefen", "My Missies", "Belonings",
                                                        "Revez en XP-ontdekkings", "Leerwêrelde", "Jou volgende ontdekkings",
                                                        "Kies jou avontuur", "MY PLEK", "Kom verken jou Zoralune!"};
        QTest::newRow("desktop, schedule") << QSize(1280, 800) << true << QStringList{"Rooster", "Kyk wat volgende gebeur"};
        QTest::newRow("column, worlds") << QSize(480, 900) << false
                                        << QStringList{"Speel", "Speel en oefen", "My Missies", "Belonings",
                                                       "Revez en XP-ontdekkings", "Leerwêrelde", "Lesse vir jou"};
        QTest::newRow("column, schedule") << QSize(480, 900) << true << QStringList{"Rooster", "My planne en lesse"};
        // At 700 the height is compact and the status from khInputs() does not end in "ready", so
        // this is the translated "Things to do".
        QTest::newRow("compact column") << QSize(480, 700) << false << QStringList{"Wat jy kan doen"};
    }
    void afrikaans()
    {
        QFETCH(QSize, size);
        QFETCH(bool, calendar);
        QFETCH(QStringList, texts);
        const KidHomeWindow window = open(khInputs(calendar), size, 1.0, QStringLiteral("af"));
        // Waits for the first expected text, which gives the language time to take effect. The
        // others are then checked against a single snapshot, so each list needs at least one
        // entry.
        QTRY_VERIFY(window.texts().contains(texts.first()));
        const QStringList shown = window.texts();
        for (const QString &text : texts)
            QVERIFY2(shown.contains(text), qPrintable(text + QStringLiteral(" in ") + shown.join(QStringLiteral(" | "))));
    }
};

KESTROVA_WIDGET_TEST_MAIN(KidHomeTest)
#include "kid_home_test.moc"
