/*
 * Builds student action pills from options and checks what they show, how they place their parts
 * and what their controls call. Most tests take options from `annOptions`, change a field or two,
 * and let `shownPill` put the pill under a dashboard scope of a given width, where parts are
 * measured in the pill's or row's own coordinates. Clicks are counted in one shared record that
 * the callbacks hold too. `init` turns reduced motion on, so sizes and borders settle without
 * animation; the animation tests switch it themselves. Several tests run twice, for the plain pill
 * and for the workspace row.
 */
#include "database_fixture.h"
#include "test_environment.h"

#include "core/kestrova_application.h"

#include "core/error_zone.h"
#include "data/database/local_database.h"
#include "kit/shared/dashboard/dashboard_icons.h"
#include "features/players/pill/institution_student_action_pill.h"
#include "kit/shared/dashboard/dashboard_view_scope.h"
#include "features/players/identity/player_avatar.h"
#include "features/players/identity/player_identity.h"
#include "kit/ui/clamped_label.h"
#include "kit/ui/reduced_motion.h"
#include "kit/ui/text_scale.h"

#include <QAccessible>
#include <QCheckBox>
#include <QImage>
#include <QLayout>
#include <QTest>

#include <memory>

#include "await_task.h"

namespace {

// The tone that `annOptions` gives its pills. A status chip without a colour of its own must show
// exactly this one, and the border expected outside a scope is worked out from it.
const QColor kPillTone(0x3B, 0x82, 0xF6);

// Stands in for the avatar's loader: it ignores the id and finishes at once with a default wallet,
// so no test depends on stored looks.
QCoro::Task<RevezWallet> pillNoLook(QString)
{
    co_return RevezWallet();
}

QCoro::Task<PlayerHonours> pillNoHonours(QString)
{
    co_return PlayerHonours();
}

// What the callbacks under test have done. It is held by shared pointer and the callbacks keep
// copies of that pointer, so a late click still writes to a live object.
struct PillClicks
{
    int toggles = 0;
    QList<int> actions;
};

// Builds `count` orbs whose click appends their own index. `i` is captured by value, so the third
// orb records 2 even though the loop has long ended.
QList<QWidget *> pillOrbs(int count, std::shared_ptr<PillClicks> clicks)
{
    QList<QWidget *> orbs;
    for (int i = 0; i < count; ++i) {
        orbs.append(InstitutionStudentActionPill::buildActionOrb(
            QColor(0xF5, 0x9E, 0x0B), dashboardIcon(DashboardIcon::edit, Qt::white),
            [clicks, i] { clicks->actions.append(i); }, QStringLiteral("Action %1").arg(i)));
    }
    return orbs;
}

// The base pill for most tests: one detail chip and a non-blank status label, which together make
// two chips. The options carry raw widget pointers for chips and orbs, so one set serves one pill;
// tests with a loop call this again in each pass instead of reusing the options.
InstitutionStudentActionPill::Options annOptions(int actionCount, std::shared_ptr<PillClicks> clicks)
{
    InstitutionStudentActionPill::Options options;
    options.name = QStringLiteral("Ann");
    options.studentId = QStringLiteral("ann-1");
    options.tone = kPillTone;
    options.subtitle = QStringLiteral("Grade 3 · 14:00 slot");
    options.statusLabel = QStringLiteral("Present");
    options.chips = {InstitutionStudentActionPill::buildChip(QStringLiteral("Reading"), QColor(0x10, 0xB9, 0x81))};
    options.actions = pillOrbs(actionCount, clicks);
    return options;
}

// The pill, its loads answered at once, under a scope of the given look sized to `width`.
std::unique_ptr<DashboardViewScope> shownPill(InstitutionStudentActionPill::Options options, int width,
                                              InstitutionStudentActionPill **pill,
                                              DashboardViewMode mode = DashboardViewMode::classic,
                                              double textScale = 1.0)
{
    *pill = new InstitutionStudentActionPill(std::move(options));
    (*pill)->avatarView()->setLoaderForTesting(pillNoLook);
    (*pill)->identityView()->setLoaderForTesting(pillNoHonours);
    // Both loaders are replaced before the pill is placed under a scope and shown. Callers keep
    // the returned scope in a local for as long as they use the raw `pill` pointer.
    auto scope = std::make_unique<DashboardViewScope>(mode, DashboardPalette::forMode(mode), *pill);
    // The scale is set ahead of the size and the show, so the first layout a test can see already
    // uses it.
    setTextScaleFactor(scope.get(), textScale);
    // Tests vary the width alone. The height stays at 240, also when a test resizes the scope
    // later, so a changed arrangement comes from the width.
    scope->resize(width, 240);
    scope->show();
    return scope;
}

// Gives the widget's rectangle in the ancestor's coordinates; `mapTo` needs `ancestor` to be a
// real parent up the chain. QRect's `right()` and `bottom()` name the last pixel inside: a part at
// x 10 with width 30 has `right()` 39, so `a.left() > b.right()` also holds for parts that touch.
QRect rectIn(const QWidget *widget, const QWidget *ancestor)
{
    return QRect(widget->mapTo(ancestor, QPoint(0, 0)), widget->size());
}

} // namespace

class InstitutionStudentActionPillTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<DatabaseFixture> m_fixture;
    std::shared_ptr<PillClicks> m_clicks;

private Q_SLOTS:
    // Qt Test runs this before each test function and again for each data row, so rows share
    // neither fixture nor click counts.
    void init()
    {
        m_fixture = std::make_unique<DatabaseFixture>();
        // The database is awaited here, so that a pill built by the test finds it ready.
        awaitTask(LocalDatabase::instance().database());
        m_clicks = std::make_shared<PillClicks>();
        ReducedMotion::setForTesting(true);
    }

    void cleanup()
    {
        // Background tasks must have ended before the fixture is dropped, or one of them could
        // still be using the database.
        QTRY_COMPARE(ErrorZone::running(), 0);
        // Takes the override away, which is not the same as forcing motion on with `false`.
        ReducedMotion::setForTesting(std::nullopt);
        m_fixture.reset();
    }

    // The rows sit on both sides of the limit. At 500 four orbs stay beside the text and a fifth
    // sends the group below; at 420 even four go below, while a single orb still fits beside at
    // 430. Both count and width therefore matter.
    void actionPlacement_data()
    {
        QTest::addColumn<int>("actions");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("below");
        QTest::newRow("four in 500: beside") << 4 << 500 << false;
        QTest::newRow("five in 500: below") << 5 << 500 << true;
        QTest::newRow("four in 420: below") << 4 << 420 << true;
        QTest::newRow("one in 430: beside") << 1 << 430 << false;
    }
    void actionPlacement()
    {
        QFETCH(int, actions);
        QFETCH(int, width);
        QFETCH(bool, below);
        InstitutionStudentActionPill *pill = nullptr;
        auto scope = shownPill(annOptions(actions, m_clicks), width, &pill);
        // The pill must fill the scope, or the widths named in the rows would not be the widths
        // tested.
        QCOMPARE(pill->width(), width);
        QWidget *group = pill->actionsGroup();
        QVERIFY(group);
        const QRect avatar = rectIn(pill->avatarView(), pill);
        const QRect identity = rectIn(pill->identityView(), pill);
        QTRY_COMPARE(rectIn(group, pill).top() >= avatar.bottom(), below);
        // Measured anew after the wait above, because a rectangle taken before the layout settled
        // could be out of date.
        const QRect actionsRect = rectIn(group, pill);
        if (below) {
            // Its own line, against the right edge.
            const QWidget *last = group->findChildren<DashboardActionOrb *>().constLast();
            // In a pill 420 wide the last orb's right edge has to lie beyond 396, which leaves
            // room for the card's padding but not for a centred group.
            QVERIFY(pill->width() - rectIn(last, pill).right() < 24);
        } else {
            // Beside means on the avatar's line: the group starts to the right of the identity's
            // left edge and above the avatar's bottom.
            QVERIFY(actionsRect.left() > identity.left());
            QVERIFY(actionsRect.top() < avatar.bottom());
        }
    }

    void noActionsNoGroup()
    {
        InstitutionStudentActionPill *pill = nullptr;
        auto options = annOptions(0, m_clicks);
        // A coachmark key is given although there are no actions: the key by itself must not bring
        // an empty group into being.
        options.actionsKey = CoachmarkTargetKey::create();
        auto scope = shownPill(std::move(options), 500, &pill);
        QVERIFY(!pill->actionsGroup());
        QVERIFY(pill->findChildren<DashboardActionOrb *>().isEmpty());
    }

    // An invalid colour in `shown` means that no status chip is expected. A label of spaces counts
    // as no label, and a colour without a label makes no chip either.
    void statusChip_data()
    {
        QTest::addColumn<std::optional<QString>>("label");
        QTest::addColumn<std::optional<QColor>>("colour");
        QTest::addColumn<QColor>("shown");
        QTest::newRow("spaces: none") << std::optional<QString>(QStringLiteral("   ")) << std::optional<QColor>() << QColor();
        QTest::newRow("absent: none") << std::optional<QString>() << std::optional<QColor>(Qt::red) << QColor();
        QTest::newRow("no colour: tone") << std::optional<QString>(QStringLiteral("Late")) << std::optional<QColor>()
                                         << kPillTone;
        QTest::newRow("own colour") << std::optional<QString>(QStringLiteral("Late"))
                                    << std::optional<QColor>(QColor(Qt::red)) << QColor(Qt::red);
    }
    void statusChip()
    {
        QFETCH(std::optional<QString>, label);
        QFETCH(std::optional<QColor>, colour);
        QFETCH(QColor, shown);
        for (const bool workspace : {false, true}) {
            auto options = annOptions(2, m_clicks);
            options.statusLabel = label;
            options.statusColor = colour;
            options.workspaceLayout = workspace;
            InstitutionStudentActionPill *pill = nullptr;
            auto scope = shownPill(std::move(options), 900, &pill);
            const QList<DashboardChip *> chips = pill->findChildren<DashboardChip *>();
            // The detail chip is always there; the status chip comes before it.
            QCOMPARE(chips.size(), shown.isValid() ? 2 : 1);
            // The pill's own accessor is compared in the plain layout; in the workspace layout the
            // chip is looked up in the row's chips group instead.
            if (!workspace)
                QCOMPARE(pill->statusChip() != nullptr, shown.isValid());
            if (!shown.isValid())
                continue;
            // Taking the first item of the group also checks the order. If something else came
            // first, the cast would give null and the next check would fail.
            DashboardChip *status = workspace ? qobject_cast<DashboardChip *>(
                                                    pill->workspaceRow()->chipsGroup()->layout()->itemAt(0)->widget())
                                              : pill->statusChip();
            QVERIFY(status);
            QCOMPARE(status->label(), *label);
            QCOMPARE(status->colour(), shown);
            // The status chip is the full-size kind with 11 px text, unlike the dense 10 px chips
            // that `buildChip` makes by default.
            QVERIFY(!status->isDense());
            QCOMPARE(status->fontPixelSize(), 11);
        }
    }

    // Leaving out the third argument gives a dense chip, passing false a full one. The chips are
    // never handed to a pill here, so the test owns them itself.
    void chipBuilder()
    {
        std::unique_ptr<DashboardChip> dense(InstitutionStudentActionPill::buildChip(QStringLiteral("3"), Qt::blue));
        std::unique_ptr<DashboardChip> full(InstitutionStudentActionPill::buildChip(QStringLiteral("3"), Qt::blue, false));
        QVERIFY(dense->isDense());
        QCOMPARE(dense->fontPixelSize(), 10);
        QCOMPARE(full->fontPixelSize(), 11);
        QVERIFY(dense->sizeHint().height() < full->sizeHint().height());
    }

    // Covers odd texts: a blank name falls back to "Explorer", and tags in the subtitle are shown
    // as typed, not read as rich text.
    void textsStayPlain()
    {
        auto options = annOptions(1, m_clicks);
        options.name = QStringLiteral("  ");
        options.subtitle = QStringLiteral("<b>Room 2</b> with a long note that runs well past two lines of the pill "
                                          "so that the end of it has to be cut off with an ellipsis somewhere");
        InstitutionStudentActionPill *pill = nullptr;
        // At 300 px the long subtitle cannot fit in two lines, which forces the cut that is
        // checked below.
        auto scope = shownPill(std::move(options), 300, &pill);
        QCOMPARE(pill->identityView()->nameText(), QStringLiteral("Explorer"));
        QCOMPARE(pill->subtitleLabel()->textFormat(), Qt::PlainText);
        // U+2026 is the ellipsis character. The check is retried because the cut depends on the
        // label's final width.
        QTRY_VERIFY(pill->subtitleLabel()->text().endsWith(QChar(0x2026)));
        QVERIFY(pill->subtitleLabel()->text().startsWith(QStringLiteral("<b>Room 2</b>")));
        // One line break at most means two lines at most.
        QVERIFY(pill->subtitleLabel()->text().count(QLatin1Char('\n')) <= 1);
    }

    void noSelectionControlWithoutAction_data()
    {
        QTest::addColumn<bool>("workspace");
        QTest::newRow("pill") << false;
        QTest::newRow("workspace") << true;
    }
    // The options set no `onToggleSelected`, so neither kind of control may appear. Being selected
    // must still be visible, which is why the two states are drawn and compared.
    void noSelectionControlWithoutAction()
    {
        QFETCH(bool, workspace);
        QImage looks[2];
        for (const bool shownSelected : {false, true}) {
            auto options = annOptions(2, m_clicks);
            options.workspaceLayout = workspace;
            options.selected = shownSelected;
            InstitutionStudentActionPill *pill = nullptr;
            auto scope = shownPill(std::move(options), 700, &pill);
            QVERIFY(pill->findChildren<QCheckBox *>().isEmpty());
            QVERIFY(pill->findChildren<PillSelectionToggle *>().isEmpty());
            if (!workspace)
                QCOMPARE(pill->cardBorderWidth(), shownSelected ? 1.5 : 1.1);
            // The bool serves as index: the unselected picture goes to 0 and the selected one to
            // 1.
            looks[shownSelected] = pill->grab().toImage();
        }
        // For the workspace row this is the one check that selection changes the look; the plain
        // pill has its border width compared as well.
        QVERIFY(looks[0] != looks[1]);
    }

    void selectionControlsCallOnce()
    {
        for (const bool workspace : {false, true}) {
            auto options = annOptions(2, m_clicks);
            options.workspaceLayout = workspace;
            // The callback just counts and does not select anything, so the control's state can be
            // tested apart from the click.
            options.onToggleSelected = [clicks = m_clicks] { ++clicks->toggles; };
            InstitutionStudentActionPill *pill = nullptr;
            auto scope = shownPill(std::move(options), 1100, &pill);
            // Both passes share one record, so the first pass's click must not be counted in the
            // second.
            m_clicks->toggles = 0;
            if (workspace) {
                QCheckBox *box = pill->workspaceRow()->checkBox();
                QVERIFY(box);
                QVERIFY(!box->isChecked());
                QAccessibleInterface *access = QAccessible::queryAccessibleInterface(box);
                // The box's accessible name has to say whom it selects, so it is built from the
                // pill's name.
                QCOMPARE(access->text(QAccessible::Name), QStringLiteral("Select Ann"));
                QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
            } else {
                PillSelectionToggle *toggle = pill->selectionToggle();
                QVERIFY(toggle);
                QCOMPARE(toggle->size(), QSize(28, 28));
                QVERIFY(!toggle->isSelected());
                QTest::mouseClick(toggle, Qt::LeftButton);
            }
            // `mouseClick` delivers its events before it returns, so no waiting is needed here.
            QCOMPARE(m_clicks->toggles, 1);
            // The creator answers by selecting; that is no second call.
            pill->setSelected(true);
            // `QCheckBox::setChecked` emits `toggled` but not `clicked`. A control that called
            // back on `toggled` would bring the count to 2 here.
            QCOMPARE(m_clicks->toggles, 1);
            // The state set on the pill must reach the control that is on show in this layout.
            if (workspace)
                QVERIFY(pill->workspaceRow()->checkBox()->isChecked());
            else
                QVERIFY(pill->selectionToggle()->isSelected());
        }
    }

    // The class does not come from width divided by scale. 1000 at 1.2 would come to 833 and yet
    // is wide, while 999 at 1.0 is medium. The scale counts in its own right: 1200 is wide at 1.0
    // and medium at 1.3.
    void workspaceWidthClasses_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<double>("scale");
        QTest::addColumn<InstitutionWorkspaceRow::WidthClass>("expected");
        using WC = InstitutionWorkspaceRow::WidthClass;
        QTest::newRow("1200 at 1.3: medium") << 1200 << 1.3 << WC::medium;
        QTest::newRow("1200 at 1.0: wide") << 1200 << 1.0 << WC::wide;
        QTest::newRow("1000 at 1.2: wide") << 1000 << 1.2 << WC::wide;
        QTest::newRow("999 at 1.0: medium") << 999 << 1.0 << WC::medium;
        QTest::newRow("700 at 1.5: narrow") << 700 << 1.5 << WC::narrow;
        QTest::newRow("640: narrow") << 640 << 1.0 << WC::narrow;
    }
    void workspaceWidthClasses()
    {
        QFETCH(int, width);
        QFETCH(double, scale);
        QFETCH(InstitutionWorkspaceRow::WidthClass, expected);
        // The rule is checked by itself first, then on a row laid out at the same width and scale,
        // so a failure shows whether the rule or the layout is off.
        QCOMPARE(InstitutionWorkspaceRow::widthClassFor(width, scale), expected);

        auto options = annOptions(3, m_clicks);
        options.workspaceLayout = true;
        options.workspaceTitle = QStringLiteral("Evaluation Report");
        InstitutionStudentActionPill *pill = nullptr;
        auto scope = shownPill(std::move(options), width, &pill, DashboardViewMode::classic, scale);
        InstitutionWorkspaceRow *row = pill->workspaceRow();
        QTRY_COMPARE(row->widthClass(), expected);
        // Until the parts have a real width, the positions read below would mean nothing.
        QTRY_VERIFY(row->identityPart()->width() > 0);
        const QRect identity = rectIn(row->identityPart(), row);
        const QRect text = rectIn(row->textPart(), row);
        QWidget *actions = row->actionsGroup();
        const QRect actionsRect = rectIn(actions, row);
        const QRect firstOrb = rectIn(actions->findChildren<DashboardActionOrb *>().constFirst(), row);
        // Wide puts identity, text and actions side by side. Medium keeps identity and text on one
        // line and moves the actions under it. Narrow stacks the three.
        switch (expected) {
        case InstitutionWorkspaceRow::WidthClass::wide:
            QCOMPARE(actions->width(), InstitutionWorkspaceRow::kActionsColumnWidth);
            QVERIFY(text.left() > identity.right());
            QVERIFY(actionsRect.left() > text.right());
            // `isHidden` tells whether the divider itself was hidden, whatever the state of its
            // parents.
            QVERIFY(row->divider()->isHidden());
            break;
        case InstitutionWorkspaceRow::WidthClass::medium:
            QVERIFY(text.left() > identity.right());
            // The two parts share the line in near halves; 24 px are allowed for gaps and padding.
            QVERIFY(std::abs(text.width() - identity.width()) < 24);
            QVERIFY(actionsRect.top() > text.bottom());
            QVERIFY(!row->divider()->isHidden());
            // Even the first of the three orbs starts past the middle, so the group stands to the
            // right. In the narrow class it starts at the left edge instead.
            QVERIFY(firstOrb.left() > row->width() / 2);
            break;
        case InstitutionWorkspaceRow::WidthClass::narrow:
            QVERIFY(text.top() > identity.bottom());
            QVERIFY(actionsRect.top() > text.bottom());
            QVERIFY(!row->divider()->isHidden());
            QVERIFY(firstOrb.left() < 40);
            break;
        }
    }

    // Without size arguments an orb is 44 px with a 22 px glyph; the last two arguments replace
    // these, as 42 and 21 do for the second orb.
    void actionOrbs()
    {
        // A lambda cannot capture a member by name, so a local copy of the pointer is made for it.
        auto clicks = m_clicks;
        std::unique_ptr<DashboardActionOrb> orb(InstitutionStudentActionPill::buildActionOrb(
            Qt::red, dashboardIcon(DashboardIcon::edit, Qt::white), [clicks] { clicks->actions.append(7); },
            QStringLiteral("Edit")));
        QCOMPARE(orb->size(), QSize(44, 44));
        QCOMPARE(orb->glyphSize(), 22);
        QCOMPARE(orb->toolTip(), QStringLiteral("Edit"));
        orb->show();
        QTest::mouseClick(orb.get(), Qt::LeftButton);
        QCOMPARE(clicks->actions, QList<int>{7});
        std::unique_ptr<DashboardActionOrb> small(InstitutionStudentActionPill::buildActionOrb(
            Qt::red, QIcon(), {}, QStringLiteral("Play"), 42, 21));
        QCOMPARE(small->size(), QSize(42, 42));
        QCOMPARE(small->glyphSize(), 21);
        small->show();
        QTest::mouseClick(small.get(), Qt::LeftButton); // no action: nothing happens
    }

    void looksFollowTheMode()
    {
        InstitutionStudentActionPill *pill = nullptr;
        auto scope = shownPill(annOptions(2, m_clicks), 500, &pill, DashboardViewMode::classic);
        // Both pictures are read at this same point near the top edge, so a different colour comes
        // from the look and not from the place.
        const QPoint inside(pill->width() / 2, 6);
        const QColor classic = pill->grab().toImage().pixelColor(inside);
        // The look changes on a scope that is already showing the pill, so the pill must follow it
        // without being built again.
        scope->setLook(DashboardViewMode::colourful, DashboardPalette::colourful());
        const QColor colourful = pill->grab().toImage().pixelColor(inside);
        QVERIFY2(classic != colourful, qPrintable(classic.name() + QStringLiteral(" ") + colourful.name()));

        // A pill shown outside any scope takes the colourful look.
        auto loose = std::make_unique<InstitutionStudentActionPill>(annOptions(0, m_clicks));
        QCOMPARE(loose->cardBorderColour(), DashboardPalette::colourful().borderFor(kPillTone, 0.55));
    }

    // With motion on, the border must still be short of 1.5 right after the call and reach it
    // later. With motion reduced it must be back at 1.1 with no wait at all.
    void selectionAnimates()
    {
        ReducedMotion::setForTesting(false);
        InstitutionStudentActionPill *pill = nullptr;
        auto scope = shownPill(annOptions(2, m_clicks), 500, &pill);
        QCOMPARE(pill->cardBorderWidth(), 1.1);
        pill->setSelected(true);
        QVERIFY(pill->cardBorderWidth() < 1.5);
        QTRY_COMPARE(pill->cardBorderWidth(), 1.5);

        ReducedMotion::setForTesting(true);
        pill->setSelected(false);
        QCOMPARE(pill->cardBorderWidth(), 1.1);
    }

    // Moving the actions below grows the card over the animation time, at once under reduced motion.
    void arrangementChangeAnimatesTheHeight()
    {
        ReducedMotion::setForTesting(false);
        InstitutionStudentActionPill *pill = nullptr;
        auto scope = shownPill(annOptions(4, m_clicks), 500, &pill);
        QVERIFY(QTest::qWaitForWindowExposed(scope.get()));
        // The starting height is taken once the window is exposed and the actions stand beside the
        // text, since the later heights are compared with it.
        QTRY_VERIFY(!pill->isCompact());
        const int sideBySide = pill->height();

        scope->resize(420, 240);
        // Delivers the queued resize and layout events without running the event loop's timers, so
        // the arrangement can change before the animation moves on.
        QCoreApplication::sendPostedEvents();
        QVERIFY(pill->isCompact());
        // The size hint already tells the final height while the pill itself still has the old
        // one.
        const int compact = pill->sizeHint().height();
        QVERIFY(compact > sideBySide);
        QVERIFY(pill->isResizing());
        // The growth has to start from the old height, not jump to the new one and shrink back.
        QCOMPARE(pill->height(), sideBySide);
        QTRY_VERIFY(!pill->isResizing());
        QTRY_COMPARE(pill->height(), compact);

        ReducedMotion::setForTesting(true);
        scope->resize(500, 240);
        QCoreApplication::sendPostedEvents();
        QVERIFY(!pill->isCompact());
        // No animation may be running on the way back. The height is still retried, since the
        // surrounding layout may apply it a moment later.
        QVERIFY(!pill->isResizing());
        QTRY_COMPARE(pill->height(), sideBySide);
    }

    void actionsKeyPointsAtGroup()
    {
        for (const bool workspace : {false, true}) {
            auto options = annOptions(3, m_clicks);
            options.workspaceLayout = workspace;
            options.actionsKey = CoachmarkTargetKey::create(QStringLiteral("roster actions"));
            // Copied before the options are moved into the pill, after which they should not be
            // read. The copy must still lead to the widget.
            const CoachmarkTarget key = options.actionsKey;
            InstitutionStudentActionPill *pill = nullptr;
            auto scope = shownPill(std::move(options), 800, &pill);
            QWidget *group = workspace ? pill->workspaceRow()->actionsGroup() : pill->actionsGroup();
            QVERIFY(group);
            // The key has to name the very group on show in this layout, and that group holds the
            // three orbs, so a coachmark points at them together.
            QCOMPARE(key->widget(), group);
            QCOMPARE(group->findChildren<DashboardActionOrb *>().size(), 3);
        }
    }
};

KESTROVA_WIDGET_TEST_MAIN(InstitutionStudentActionPillTest)
#include "institution_student_action_pill_test.moc"
