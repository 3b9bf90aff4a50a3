/*
 * Drives the family look, the cue sounds, the star rules and the shared family views through Qt
 * Test, showing real widgets in windows. Before each test function and data row, init() starts
 * with an empty preference file and swaps the cue hooks for counters, so the sound tests read
 * m_plays, m_stops and m_playing instead of listening. Functions with a _data partner run once per
 * row and read that row's inputs and expected values with QFETCH. Preference work is awaited with
 * awaitTask, picture choices are fed into a SharedResult, and layout changes are polled with the
 * QTRY macros because they may settle only after events run.
 */
#include "test_environment.h"
#include "await_task.h"
#include "core/kestrova_application.h"
#include "kit/family/family_grid_layout.h"
#include "kit/family/family_home_records.h"
#include "kit/family/family_look.h"
#include "kit/family/family_navigation.h"
#include "kit/family/family_picture_picker.h"
#include "kit/family/family_views.h"
#include "kit/family/parent_feedback.h"
#include "kit/family/reward_galaxy.h"
#include "kit/zori/zori_cards.h"
#include "kit/zori/zori_shell.h"
#include "kit/shared/lesson/lesson_fonts.h"
#include "platform/preferences.h"
#include "backend/session/session_scope_changes.h"
#include "kit/ui/desktop_workspace.h"
#include "kit/ui/overlay_sheet.h"
#include "kit/ui/text_scale.h"
#include "core/utils/exact_json.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <stdexcept>

namespace {
// Text that does not parse becomes an invalid QVariant, not an error. That is the same value the
// "no answer" row passes on purpose, so the literals in the other rows have to be well formed.
QVariant json(const char *text)
{
    const std::optional<QVariant> value = ExactJson::parse(QByteArray(text));
    return value.value_or(QVariant());
}

// Returned without a parent, so the tests hand it straight to the view under test. The minimum
// height keeps an otherwise empty widget from collapsing to nothing in a layout.
QWidget *sizedBox(int height = 40)
{
    auto *box = new QWidget;
    box->setMinimumHeight(height);
    return box;
}
} // namespace

// The family look, the interface sounds, the small family rules and the shared family views.
class FamilyLookKitTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // ParentFeedback is given the raw pointer to this object, so whenever it is replaced or
    // destroyed the pointer has to be set again or cleared.
    std::unique_ptr<Preferences> m_preferences;
    // Calls of the play and stop hooks since the last init().
    int m_plays = 0;
    int m_stops = 0;
    // Follows the last hook called: true after play, false after stop.
    bool m_playing = false;

    QString preferencesFile() const { return m_dir.filePath(QStringLiteral("family.ini")); }

private slots:
    // Runs before the first init(), the only moment when the hooks set up by the app can still be
    // seen. After that the counters have taken their place.
    void initTestCase()
    {
        // The app's bindings give the cue hooks and the views the kit takes from the arcade.
        QVERIFY(ParentFeedback::playCue());
        QVERIFY(ParentFeedback::stopCue());
        QVERIFY(FamilyViewHooks::instance().emptyPortrait);
    }

    void init()
    {
        // The file goes before the new Preferences opens it, so no value from the test before can
        // be read back.
        QFile::remove(preferencesFile());
        // The assignment destroys the previous object, which is why the next line passes on the
        // new pointer at once.
        m_preferences = std::make_unique<Preferences>(preferencesFile());
        ParentFeedback::setPreferencesForTesting(m_preferences.get());
        // Earlier tests finish with the sounds switched on, while
        // soundsAreOffUntilLoadedAndMissingMeansOff expects them off at its start.
        ParentFeedback::resetForTesting();
        m_plays = 0;
        m_stops = 0;
        m_playing = false;
        // Installed again for each test because tapSwallowsAFailingCue leaves empty hooks behind.
        ParentFeedback::setCueHooks([this] { ++m_plays; m_playing = true; }, [this] { ++m_stops; m_playing = false; });
    }

    // ParentFeedback would otherwise keep a pointer to the Preferences that goes away with this
    // test object.
    void cleanupTestCase() { ParentFeedback::setPreferencesForTesting(nullptr); }

    void theLookIsBuiltOnEachCall()
    {
        const FamilyTheme theme = FamilyLook::theme();
        QCOMPARE(theme.seed, QColor::fromRgba(0xFF6550A1));
        QCOMPARE(theme.headlineLarge, 36);
        QCOMPARE(theme.headlineMedium, 27);
        QCOMPARE(theme.title, 21);
        QCOMPARE(theme.bodyLarge, 17);
        QCOMPARE(theme.bodyMedium, 15);
        // Lightness runs from 0 to 255, so this asks for a pale page without fixing its exact
        // colour.
        QVERIFY(theme.page.lightness() > 200);
        // "Sen" is the app's bundled text font, whatever family its file carries.
        QVERIFY(!LessonFonts::bundledTextFamily().isEmpty());
        // QFontInfo reports the font actually matched, not the one asked for, so a silent fallback
        // to a system font fails here.
        QCOMPARE(QFontInfo(theme.font(17)).family(), LessonFonts::bundledTextFamily());

        QWidget page;
        auto *button = new QPushButton(QStringLiteral("Go"), &page);
        FamilyLook::applyTo(&page);
        page.show();
        // Either hint may carry the 52 pixel touch height, so it is enough that one of them
        // reaches it.
        QVERIFY(button->sizeHint().height() >= 52 || button->minimumSizeHint().height() >= 52);
        QCOMPARE(page.palette().color(QPalette::Window), theme.page);
    }

    void soundsLoadOnceAndSwitchingOffStopsTheCue()
    {
        // Written straight to the preferences, not through setEnabled, so that load() has a stored
        // value to find.
        m_preferences->setBool(ParentFeedback::kPreferenceKey, true);
        awaitTask(ParentFeedback::load());
        QVERIFY(ParentFeedback::enabled().value());
        // A second load shares the first read: the file changing in between is not read again.
        Preferences(preferencesFile()).setBool(ParentFeedback::kPreferenceKey, false);
        // Makes this object see the false written by the other one. Without it, true could simply
        // be its own old value and the check after the second load would prove nothing about
        // sharing the first read.
        m_preferences->reload();
        awaitTask(ParentFeedback::load());
        QVERIFY(ParentFeedback::enabled().value());

        ParentFeedback::tap();
        QVERIFY(m_playing);
        // Created after both loads, so its count covers just the switch to off.
        QSignalSpy changed(&ParentFeedback::enabled(), &ParentFeedbackState::changed);
        // Switching off while the cue plays must call the stop hook, once, before the awaited task
        // is done.
        awaitTask(ParentFeedback::setEnabled(false));
        QVERIFY(!m_playing);
        QCOMPARE(m_stops, 1);
        QCOMPARE(changed.count(), 1);
        // A tap while off must not reach the play hook: the count stays at 1 from the tap above.
        ParentFeedback::tap();
        QCOMPARE(m_plays, 1);

        awaitTask(ParentFeedback::setEnabled(true));
        // A restart reads what was written.
        QCOMPARE(Preferences(preferencesFile()).getBool(ParentFeedback::kPreferenceKey), std::optional<bool>(true));
    }

    void soundsAreOffUntilLoadedAndMissingMeansOff()
    {
        // Nothing has been loaded yet, so the state is off and the tap below must stay silent.
        QVERIFY(!ParentFeedback::enabled().value());
        ParentFeedback::tap();
        QCOMPARE(m_plays, 0);
        // init() removed the file, so this load finds no stored value, and a missing value has to
        // read as off.
        awaitTask(ParentFeedback::load());
        QVERIFY(!ParentFeedback::enabled().value());
    }

    void tapSwallowsAFailingCue()
    {
        // Stands in for a machine without sound. The exception must end inside tap(), since one
        // that escaped would fail the test.
        ParentFeedback::setCueHooks([] { throw std::runtime_error("no audio device"); }, {});
        awaitTask(ParentFeedback::setEnabled(true));
        ParentFeedback::tap();
        // With no hooks set at all, a tap has to pass just as quietly.
        ParentFeedback::setCueHooks({}, {});
        ParentFeedback::tap();
        // A cue that fails or is missing does not switch the sounds off.
        QVERIFY(ParentFeedback::enabled().value());
    }

    // Stars count only for a fresh, approved answer to a verify or an approving review, with a
    // whole number from 1 to 1000. Each rejected row breaks one of these conditions, and -1 stands
    // for no stars.
    void acknowledgedStars_data()
    {
        QTest::addColumn<QVariant>("command");
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<int>("stars");
        const QVariant verify = json("{\"kind\":\"mission_verify\"}");
        const QVariant approve = json("{\"kind\":\"mission_review\",\"decision\":\"approve\"}");
        QTest::newRow("verify") << verify << json("{\"replayed\":false,\"item\":{\"status\":\"APPROVED\",\"stars\":5}}") << 5;
        QTest::newRow("review approve") << approve << json("{\"replayed\":false,\"item\":{\"status\":\"APPROVED\",\"stars\":1}}") << 1;
        QTest::newRow("most") << verify << json("{\"replayed\":false,\"item\":{\"status\":\"APPROVED\",\"stars\":1000}}") << 1000;
        QTest::newRow("review not yet") << json("{\"kind\":\"mission_review\",\"decision\":\"not_yet\"}")
                                        << json("{\"replayed\":false,\"item\":{\"status\":\"APPROVED\",\"stars\":5}}") << -1;
        QTest::newRow("other kind") << json("{\"kind\":\"mission_start\"}")
                                    << json("{\"replayed\":false,\"item\":{\"status\":\"APPROVED\",\"stars\":5}}") << -1;
        // A missing key is not taken as false, although an invalid QVariant would convert to
        // false.
        QTest::newRow("no replayed") << verify << json("{\"item\":{\"status\":\"APPROVED\",\"stars\":5}}") << -1;
        QTest::newRow("replayed") << verify << json("{\"replayed\":true,\"item\":{\"status\":\"APPROVED\",\"stars\":5}}") << -1;
        // QVariant turns the text "false" into false as well, so the value's type has to be
        // checked, not just its conversion.
        QTest::newRow("replayed as text") << verify << json("{\"replayed\":\"false\",\"item\":{\"status\":\"APPROVED\",\"stars\":5}}") << -1;
        QTest::newRow("already confirmed") << verify
                                           << json("{\"replayed\":false,\"alreadyConfirmed\":true,\"item\":{\"status\":\"APPROVED\",\"stars\":5}}")
                                           << -1;
        QTest::newRow("pending") << verify << json("{\"replayed\":false,\"item\":{\"status\":\"PENDING\",\"stars\":5}}") << -1;
        QTest::newRow("zero") << verify << json("{\"replayed\":false,\"item\":{\"status\":\"APPROVED\",\"stars\":0}}") << -1;
        QTest::newRow("over") << verify << json("{\"replayed\":false,\"item\":{\"status\":\"APPROVED\",\"stars\":1001}}") << -1;
        // Equal to 5 in value but still refused. The row relies on ExactJson keeping 5 and 5.0
        // apart.
        QTest::newRow("written as a fraction") << verify << json("{\"replayed\":false,\"item\":{\"status\":\"APPROVED\",\"stars\":5.0}}") << -1;
        QTest::newRow("item not an object") << verify << json("{\"replayed\":false,\"item\":[5]}") << -1;
        QTest::newRow("no answer") << verify << QVariant() << -1;
    }

    void acknowledgedStars()
    {
        QFETCH(QVariant, command);
        QFETCH(QVariant, answer);
        QFETCH(int, stars);
        const std::optional<int> got = acknowledgedFamilyStars(command, answer);
        // Because -1 marks the missing value, an answer of 0 stars would not pass for "no stars"
        // in the "zero" row.
        QCOMPARE(got.value_or(-1), stars);
    }

    void attentionCategories()
    {
        QVERIFY(categoryForDestination(QStringLiteral("lesson_result")) == FamilyAttentionCategory::reward);
        QVERIFY(categoryForDestination(QStringLiteral("invoice")) == FamilyAttentionCategory::invoice);
        // A destination that is not known falls back to message instead of failing.
        QVERIFY(categoryForDestination(QStringLiteral("whatever")) == FamilyAttentionCategory::message);
        QCOMPARE(toString(FamilyAttentionCategory::schedule), QStringLiteral("FamilyAttentionCategory.schedule"));
        LearningProviderIdentity oak;
        oak.centreName = QStringLiteral("  Oak Centre ");
        // Spaces around the centre's name are trimmed, and an identity without a name shows "Your
        // centre" instead of a blank.
        QCOMPARE(oak.displayName(), QStringLiteral("Oak Centre"));
        QCOMPARE(LearningProviderIdentity{}.displayName(), QStringLiteral("Your centre"));
    }

    void rewardGalaxyLoadsOnceAndEmptiesAfterAnAccountChange()
    {
        // Captured by reference in the loader, so it is declared before the galleries and outlives
        // them.
        int calls = 0;
        auto loader = [&calls]() -> QCoro::Task<QVariantList> {
            ++calls;
            co_return QVariantList{QVariantMap{{QStringLiteral("name"), QStringLiteral("<b>Comet hat</b>")}}};
        };
        RewardGalaxy galaxy({sizedBox()}, loader);
        galaxy.show();
        QVERIFY(QTest::qWaitFor([&] { return !galaxy.loading() && galaxy.items().size() == 1; }));
        QCOMPARE(calls, 1);
        // The reward's name contains markup on purpose. As plain text the tags are shown
        // literally, whereas a label left to detect the format would turn them into bold text.
        auto *item = galaxy.findChild<QLabel *>(QStringLiteral("reward-galaxy-item"));
        QCOMPARE(item->textFormat(), Qt::PlainText);

        // The list is checked right after this call, with no events in between, so the old
        // account's rewards have to be gone before it returns.
        SessionScopeChanges::sessionChanged(true);
        QVERIFY(galaxy.items().isEmpty());
        // One made after the change is current and loads; the old one never loads again.
        RewardGalaxy later({}, loader);
        // Two calls in all, one for each gallery: the emptied one must not fetch again.
        later.show();
        QVERIFY(QTest::qWaitFor([&] { return calls == 2; }));
        QCOMPARE(galaxy.items().size(), 0);
    }

    void rewardGalaxyMadeBeforeAChangeNeverLoads()
    {
        int calls = 0;
        auto loader = [&calls]() -> QCoro::Task<QVariantList> {
            ++calls;
            co_return QVariantList{};
        };
        // The co_return is never reached, but it makes the lambda a coroutine. Without it the
        // exception would be thrown at the call itself instead of travelling through the awaited
        // task.
        auto failing = []() -> QCoro::Task<QVariantList> {
            throw std::runtime_error("offline");
            co_return QVariantList{};
        };
        RewardGalaxy broken({}, failing);
        broken.show();
        QVERIFY(QTest::qWaitFor([&] { return broken.error().has_value(); }));
        QCOMPARE(*broken.error(), RewardGalaxy::kLoadError);

        // Built under the old session and shown under the new one, so it is out of date before its
        // first load.
        RewardGalaxy stale({}, loader);
        SessionScopeChanges::sessionChanged(true);
        stale.show();
        // Gives a load that was merely queued the chance to start. Without these rounds, zero
        // calls would prove little.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(calls, 0);
        QVERIFY(!stale.loading());
    }

    // The gallery rows fit one column per 310 pixels times the text scale, with three at most and
    // the scale held between 1 and 1.6. At 1000 wide and scale 2.5 that is 1000 / 496, so 2
    // columns, where an unlimited 2.5 would leave 1. The grid rows show two columns from 600 wide
    // while the scale is no more than 1.3.
    void galleryAndGridColumns_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("gallery");
        QTest::addColumn<int>("grid");
        QTest::newRow("narrow") << 300 << 1.0 << 1 << 1;
        QTest::newRow("two of 310") << 620 << 1.0 << 2 << 2;
        QTest::newRow("just under two") << 619 << 1.0 << 1 << 2;
        QTest::newRow("three at most") << 1400 << 1.0 << 3 << 2;
        QTest::newRow("large text") << 1000 << 1.6 << 2 << 1;
        QTest::newRow("larger text still 1.6") << 1000 << 2.5 << 2 << 1;
        QTest::newRow("small text counts as 1") << 950 << 0.8 << 3 << 2;
        QTest::newRow("grid edge scale") << 600 << 1.3 << 1 << 2;
        QTest::newRow("grid below 600") << 599 << 1.0 << 1 << 1;
    }

    void galleryAndGridColumns()
    {
        QFETCH(int, width);
        QFETCH(double, scale);
        QFETCH(int, gallery);
        QFETCH(int, grid);
        QCOMPARE(CollectionGallery::columnsFor(width, scale), gallery);
        QCOMPARE(DesktopActionGrid::columnsFor(width, scale), grid);

        QWidget window;
        // Set on the window, not on the gallery, which has to pick it up from there: at scale 1 a
        // width of 1000 would give three columns, not two.
        setTextScaleFactor(&window, scale);
        auto *layout = new QVBoxLayout(&window);
        // Without margins the gallery is exactly as wide as the window, as the sum for the cell
        // below assumes.
        layout->setContentsMargins(0, 0, 0, 0);
        auto *view = new CollectionGallery({sizedBox(), sizedBox(), sizedBox(), sizedBox()}, &window);
        layout->addWidget(view);
        window.resize(width, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The gaps of 12 come off first and the rest is shared in whole pixels: 620 with two
        // columns gives 608 / 2 = 304, and 1400 with three gives 1376 / 3 = 458.
        const int cell = (width - 12 * (gallery - 1)) / gallery;
        const QList<QWidget *> cards = view->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
        QCOMPARE(cards.first()->width(), cell);
        if (gallery > 1)
            QCOMPARE(cards.at(1)->x(), cell + 12);
    }

    // Each later row changes one value of the first, so width, height and text scale are each
    // shown to be enough to stack the columns.
    void desktopColumns_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<double>("scale");
        QTest::addColumn<bool>("sideBySide");
        QTest::newRow("desktop") << QSize(1280, 800) << 1.0 << true;
        QTest::newRow("narrow window") << QSize(1099, 800) << 1.0 << false;
        QTest::newRow("short window") << QSize(1280, 599) << 1.0 << false;
        QTest::newRow("large text") << QSize(1280, 800) << 1.7 << false;
    }

    void desktopColumns()
    {
        QFETCH(QSize, window);
        QFETCH(double, scale);
        QFETCH(bool, sideBySide);
        QWidget page;
        setTextScaleFactor(&page, scale);
        auto *layout = new QVBoxLayout(&page);
        auto *left = sizedBox(100);
        auto *right = sizedBox(100);
        auto *columns = new DesktopColumns(left, right, {1, 2}, &page);
        layout->addWidget(columns);
        page.resize(window);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // Polled, since the switch between side by side and stacked may come after the window is
        // first exposed.
        QTRY_COMPARE(columns->sideBySide(), sideBySide);
        if (sideBySide) {
            QCOMPARE(left->y(), right->y());
            // QRect::right() is x + width - 1, so one more is taken off to get the true gap.
            // Below, the widths may differ by up to 2 pixels from the exact share because of
            // rounding.
            QCOMPARE(right->x() - left->geometry().right() - 1, 24);
            // The right view takes its flex share: 2 of 3.
            QVERIFY(std::abs(right->width() - 2 * left->width()) <= 2);
        } else {
            QCOMPARE(left->x(), right->x());
            // bottom() is one short in the same way as right(), so this is a true gap of 20.
            QCOMPARE(right->y() - left->geometry().bottom() - 1, 20);
        }
    }

    // perRow is not checked when the rail shows, so the 0 in the first row is just a filler.
    void navigationRailOrBar_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<double>("scale");
        QTest::addColumn<bool>("rail");
        QTest::addColumn<int>("perRow");
        QTest::newRow("wide desktop") << QSize(1280, 800) << 1.0 << true << 0;
        QTest::newRow("laptop below the rail") << QSize(1000, 800) << 1.0 << false << 5;
        QTest::newRow("phone with large text") << QSize(400, 800) << 2.0 << false << 2;
        QTest::newRow("wide bar with large text") << QSize(900, 800) << 2.0 << false << 5;
    }

    void navigationRailOrBar()
    {
        QFETCH(QSize, window);
        QFETCH(double, scale);
        QFETCH(bool, rail);
        QFETCH(int, perRow);
        // Filled by the callback through a reference, so it has to outlive the workspace that
        // holds the navigation.
        QStringList chosen;
        QList<FamilyNavigation::Destination> destinations;
        for (const QString &name : {"Home", "Do", "Worlds", "Rewards", "More"})
            destinations.append({name, QIcon()});
        auto *navigation = new FamilyNavigation(QStringLiteral("Home"), [&](const QString &label) { chosen.append(label); },
                                                destinations);
        DesktopWorkspace workspace(sizedBox(), navigation);
        setTextScaleFactor(&workspace, scale);
        workspace.resize(window);
        workspace.show();
        QVERIFY(QTest::qWaitForWindowExposed(&workspace));
        QTRY_COMPARE(navigation->showsRail(), rail);
        if (rail) {
            QTest::mouseClick(navigation->findChild<QAbstractButton *>(QStringLiteral("family-nav-My Missions")), Qt::LeftButton);
            QCOMPARE(chosen, QStringList{QStringLiteral("Do")});
            return;
        }
        QVERIFY(navigation->bar()->width() <= FamilyNavigation::kMaxBarWidth);
        QCOMPARE(navigation->barGrid()->columnsFor(navigation->bar()->width()), perRow);
        auto *missions = navigation->findChild<QAbstractButton *>(QStringLiteral("family-nav-Do"));
        // The destination is called "Do" but is shown and read aloud as "My Missions". The
        // callback still gets "Do", so callers compare against the original label.
        QCOMPARE(missions->text(), QStringLiteral("My Missions"));
        QCOMPARE(missions->accessibleName(), QStringLiteral("My Missions"));
        QTest::mouseClick(missions, Qt::LeftButton);
        QCOMPARE(chosen, QStringList{QStringLiteral("Do")});
    }

    // 650 and 649 pin the edge from both sides. An empty text means that no eyebrow is shown.
    void shellEyebrowOnlyFrom650High_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("kid");
        QTest::addColumn<QString>("eyebrow");
        QTest::newRow("parent, tall") << 800 << false << QStringLiteral("Kestrova · My Team");
        QTest::newRow("kid, tall") << 650 << true << QStringLiteral("Kestrova · Player");
        QTest::newRow("short") << 649 << true << QString();
    }

    void shellEyebrowOnlyFrom650High()
    {
        QFETCH(int, height);
        QFETCH(bool, kid);
        QFETCH(QString, eyebrow);
        ZoriShell::Options options;
        options.kidMode = kid;
        ZoriShell shell(QStringLiteral("Missions"), sizedBox(), options);
        shell.resize(800, height);
        shell.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shell));
        QTRY_COMPARE(shell.eyebrowText(), eyebrow);
    }

    void cardGroupKeepsOneOpen()
    {
        ZoriCardGroup group;
        QSignalSpy changed(&group, &ZoriCardGroup::changed);
        group.toggle(QStringLiteral("a"), nullptr);
        group.toggle(QStringLiteral("b"), nullptr);
        QCOMPARE(group.openId(), std::optional<QString>(QStringLiteral("b")));
        // Opening "b" closes "a" within the same change, so two toggles give two signals, not
        // three.
        QCOMPARE(changed.count(), 2);
        // Toggling the open card closes it and leaves the group with none open.
        group.toggle(QStringLiteral("b"), nullptr);
        QCOMPARE(group.openId(), std::nullopt);
        QVERIFY(!group.keeping());
    }

    void picturePicker()
    {
        QWidget window;
        window.resize(900, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        SharedResult<std::optional<FamilyVisual>> picked;
        // The picker is looked up right after this call, so the task must have opened it before it
        // first suspends.
        feedSharedResult(chooseFamilyPicture(&window, true, QStringLiteral("Walk the dog")), picked);
        auto *picker = window.findChild<FamilyPicturePicker *>();
        QVERIFY(picker);
        // The title alone picks these suggestions, and the comparison fixes their order too.
        QCOMPARE(picker->shownIds(), (QStringList{QStringLiteral("chore_walk"), QStringLiteral("chore_pet")}));
        QTest::keyClick(OverlaySheet::openOver(&window).last(), Qt::Key_Escape);
        QTRY_VERIFY(picked.isDone());
        // Closing the sheet with Escape is a finished choice of nothing, not a task left waiting.
        QCOMPARE(picked.get(), std::nullopt);

        SharedResult<std::optional<FamilyVisual>> reward;
        feedSharedResult(chooseFamilyPicture(&window, false, QString()), reward);
        // The pointer from the first round is not reused. The lookup is repeated until a picker
        // with an empty query turns up, as the new sheet may not be there at once.
        QTRY_VERIFY((picker = window.findChild<FamilyPicturePicker *>()) && picker->query().isEmpty());
        QTest::keyClicks(picker->searchField(), QStringLiteral("pizza"));
        QCOMPARE(picker->shownIds(), QStringList{QStringLiteral("reward_pizza")});
        auto *bubble = picker->findChild<QAbstractButton *>(QStringLiteral("picture-reward_pizza"));
        // A mouse click needs a bubble that is on screen, and the filtered list may take a moment
        // to show it.
        QTRY_VERIFY(bubble->isVisible());
        QTest::mouseClick(bubble, Qt::LeftButton);
        QTRY_VERIFY(reward.isDone());
        QCOMPARE(reward.get()->id, QStringLiteral("reward_pizza"));
        // The result can arrive before the sheet is gone, so its closing is waited for separately.
        QTRY_VERIFY(OverlaySheet::openOver(&window).isEmpty());
    }
};

// The test class is declared in a .cpp file, so the moc output has to be included here for its
// slots and meta-object to exist.
KESTROVA_WIDGET_TEST_MAIN(FamilyLookKitTest)
#include "family_look_kit_test.moc"
