/*
 * Tests the sheet in which a parent picks a reward idea for a child, sets its price and turns it
 * into a draft command. A fake service holds a catalogue for each child; sheet() opens the sheet
 * alone, and two tests go through the hub state to follow the command or the fallback page.
 * Loading is asynchronous, so a test waits for the loading flag or a widget before it reads the
 * result. The fixture is started and stopped around each test.
 */
#include "zori_hub_fixture.h"

#include "features/family/zori_hub/zori_catalogue_sheet.h"
#include "features/family/zori_hub/zori_controller.h"
#include "backend/session/session_scope_changes.h"

#include <QComboBox>
#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The suggested price 5 lies strictly inside the range 2 to 20, which keeps the default apart from
// both limits. The lesson comes before the arcade practice, so a test can tell that the practice
// is chosen by kind and not by position.
QJsonObject zcsIdea(const QString &id, const QString &kind = QStringLiteral("reward"))
{
    return QJsonObject{{"id", id},
                       {"version", 3},
                       {"kind", kind},
                       {"name", "Idea " + id},
                       {"description", "A treat"},
                       {"suggestedStars", 5},
                       {"minimumStars", 2},
                       {"maximumStars", 20},
                       {"activities", QJsonArray{QJsonObject{{"kind", "lesson"}, {"title", "Reading"}},
                                                 QJsonObject{{"kind", "arcade_practice"}, {"title", "Rockets"}, {"game", "word_rocket"}}}}};
}

} // namespace

class ZoriCatalogueSheetTest : public QObject
{
    Q_OBJECT

    ZoriHubFixture m_fx;

    // Returns only after the first load has finished, so callers can use _items at once.
    std::unique_ptr<ZoriCatalogueSheet> sheet(int children = 1)
    {
        auto made = std::make_unique<ZoriCatalogueSheet>(FamilyRepository(QStringLiteral("/families")), "f1", "p1",
                                                         "Africa/Johannesburg", *ZoriHubFixture::family(children));
        made->resize(600, 900);
        // Shown for real, because isVisible on a child is false as long as its window is hidden.
        made->show();
        ZoriCatalogueSheet *raw = made.get();
        // QVERIFY returns without a value and cannot be used in a function with a result, so a
        // failed load ends the run here.
        if (!detail::spinUntil([raw] { return !raw->_loading; }, 10000))
            qFatal("the catalogue did not load");
        return made;
    }

private Q_SLOTS:
    void init()
    {
        m_fx.start();
        // The mission idea is there to be filtered out: the sheet for p1 is expected to list one
        // item of the two.
        m_fx.zori().child("p1").catalogue = {zcsIdea("idea-1"), zcsIdea("m-1", "mission")};
        m_fx.zori().child("p2").catalogue = {zcsIdea("idea-2")};
    }
    void cleanup()
    {
        m_fx.stop();
        // Waits for launched tasks to end, so that none of them resumes during the next test.
        QVERIFY(QTest::qWaitFor([] { return ErrorZone::running() == 0; }, 15000));
    }

    // The price must lie in the idea's range; the draft always carries "once", 1 and the zone.
    void pricesWithinTheRange_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("minimum") << "2" << true;
        QTest::newRow("maximum") << "20" << true;
        QTest::newRow("below") << "1" << false;
        QTest::newRow("above") << "21" << false;
        QTest::newRow("text") << "abc" << false;
        QTest::newRow("empty") << "" << false;
    }
    void pricesWithinTheRange()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        auto made = sheet();
        QCOMPARE(made->_items.size(), 1);
        // With one child there is nothing to choose, so the selector is not built.
        QVERIFY(!made->findChild<QComboBox *>("catalogue-for"));
        made->_pick(made->_items.first());
        QCOMPARE(made->stars()->text(), QStringLiteral("5"));
        // The extra parentheses keep the commas inside the braces from being read as separate
        // macro arguments.
        QCOMPARE(made->_activity, (std::optional<QVariantMap>(QVariantMap{{"kind", "arcade_practice"}, {"game", "word_rocket"}})));
        // Picking has filled in the suggested 5, so typing without clearing would add digits to
        // it.
        made->stars()->clear();
        QTest::keyClicks(made->stars(), typed);
        // Outside the range there is no draft and _error names the limits. Text and an empty field
        // are refused in the same way as 1 and 21.
        const std::optional<ZoriDraft> draft = made->_activate();
        QCOMPARE(draft.has_value(), accepted);
        if (!accepted) {
            QCOMPARE(made->_error, std::optional<QString>(QStringLiteral("Choose 2–20 Reduz.")));
            return;
        }
        QCOMPARE(draft->playerId, QStringLiteral("p1"));
        // The price goes out as a number, although it was typed as text.
        QCOMPARE(draft->body, (QVariantMap{{"kind", "catalogue_activate"}, {"catalogueId", "idea-1"}, {"version", 3},
                                           {"stars", typed.toLongLong()}, {"frequency", "once"}, {"maximumAwards", 1},
                                           {"timeZone", "Africa/Johannesburg"}}));
    }

    // "Choose another" returns to the list; choosing again starts from the suggested price.
    void choosingAgainResetsThePrice()
    {
        auto made = sheet();
        made->findChild<QPushButton *>("catalogue-choose")->click();
        QVERIFY(detail::spinUntil([&] { return made->_selected.has_value(); }, 5000));
        made->stars()->setText("9");
        made->findChild<QPushButton *>("catalogue-another")->click();
        // The click takes effect later, so the test waits for the list to return before it looks
        // up the choose button again.
        QVERIFY(detail::spinUntil([&] { return !made->_selected; }, 5000));
        made->findChild<QPushButton *>("catalogue-choose")->click();
        QVERIFY(detail::spinUntil([&] { return made->_selected.has_value(); }, 5000));
        // The typed 9 belonged to the earlier choice and must not carry over.
        QCOMPARE(made->stars()->text(), QStringLiteral("5"));
    }

    // With two children "For" switches and reloads, the old ideas shown under the bar; a failed
    // read keeps them; only mission ideas leave the empty panel.
    void switchingChildrenReloads()
    {
        auto made = sheet(2);
        auto *choice = made->findChild<QComboBox *>("catalogue-for");
        QVERIFY(choice);
        // A string where a list of items is expected makes the read for p2 fail.
        m_fx.zori().child("p2").catalogueAnswer = QJsonObject{{"items", "none"}};
        // Emitted by hand because QComboBox sends activated only for a user's choice, not when the
        // index is set in code. Index 1 is the second child, p2.
        Q_EMIT choice->activated(1);
        QVERIFY(detail::spinUntil([&] { return made->_loading; }, 5000));
        QCOMPARE(made->_player, QStringLiteral("p2"));
        // Checked while loading is still under way: the bar and the old idea of p1 have to be
        // present together.
        QVERIFY(made->findChild<QWidget *>("catalogue-loading"));
        QVERIFY(made->findChild<QWidget *>("catalogue-item-idea-1"));
        QVERIFY(detail::spinUntil([&] { return !made->_loading; }, 10000));
        QCOMPARE(made->_error, std::optional<QString>(ZoriCatalogueSheet::kLoadFailed));
        // The remaining item is the one loaded for p1, even though p2 is now selected.
        QCOMPARE(made->_items.size(), 1);

        // The forced answer has to be removed, or the catalogue set next would not be served.
        m_fx.zori().child("p2").catalogueAnswer.reset();
        m_fx.zori().child("p2").catalogue = {zcsIdea("m-2", "mission")};
        ErrorZone::launch(made->_load());
        QVERIFY(detail::spinUntil([&] { return !made->_loading; }, 10000));
        QVERIFY(made->_items.isEmpty());
        QVERIFY(detail::spinUntil([&] { return made->findChild<QWidget *>("catalogue-empty") != nullptr; }, 5000));
    }

    // A sign-out empties the sheet; nothing can be added any more.
    void aSessionChangeEmptiesTheSheet()
    {
        auto made = sheet();
        made->_pick(made->_items.first());
        SessionScopeChanges::sessionChanged(true);
        QVERIFY(!made->_current());
        QVERIFY(made->_items.isEmpty());
        QVERIFY(!made->_selected);
        QVERIFY(!made->_activate());
        // The price field still exists after the session change, so it is its visibility that is
        // checked and not its absence.
        QVERIFY(!made->findChild<QLineEdit *>("catalogue-reduz")->isVisible());
    }

    // An idea chosen for the other child selects that child before the command is sent.
    void aDraftForAnotherChildSelectsItFirst()
    {
        ZoriHubInputs inputs = ZoriHubFixture::parentInputs();
        inputs.children = ZoriHubFixture::family();
        ZoriHubState *state = m_fx.openReady(inputs);
        // Launched rather than awaited, because the test has to work with the sheet while it is
        // open.
        ErrorZone::launch(state->_catalogue(false));
        ZoriCatalogueSheet *open = nullptr;
        QVERIFY(detail::spinUntil([&] { return (open = m_fx.inSheet<ZoriCatalogueSheet>("zori-catalogue-sheet")) && !open->_loading; }, 10000));
        // Set directly, without the selector, so nothing reloads by itself. The awaited _load
        // below fetches the ideas of p2 before one is picked.
        open->_player = QStringLiteral("p2");
        awaitTask(open->_load());
        open->_pick(open->_items.first());
        QVERIFY(open->_activate());
        // Waits for the request and for sending to be over, so that the controller and the tab are
        // read in their final state.
        QVERIFY(detail::spinUntil([&] { return m_fx.commands() == 1 && !state->c->sending; }, 10000));
        QCOMPARE(state->c->playerId, QStringLiteral("p2"));
        QCOMPARE(state->_tab, QStringLiteral("Rewards"));
        const FakeRequest sent = m_fx.service().requests("/zori/commands", "POST").first();
        // The path shows that the child was switched before sending; otherwise the command would
        // have gone to the child selected first.
        QVERIFY(sent.path.contains("/players/p2/"));
        QCOMPARE(m_fx.commandBodies().first().value("catalogueId").toString(), QStringLiteral("idea-2"));
    }

    // Without the catalogue: a note, then the reward editor of My Team’s shop.
    void withoutTheCatalogueTheEditorOpens()
    {
        // Removed before the hub opens, so that the state is built without the catalogue.
        m_fx.zori().child("p1").capabilities.remove("catalogue");
        m_fx.recordPages();
        ZoriHubState *state = m_fx.openReady(ZoriHubFixture::parentInputs());
        // No sheet opens on this path, so the call can be awaited to its end.
        awaitTask(state->_catalogue(false));
        QVERIFY(detail::spinUntil([&] { return !m_fx.opened.isEmpty(); }, 5000));
        QCOMPARE(m_fx.opened.first().first, QStringLiteral("/family/team-shop"));
        QVERIFY(m_fx.opened.first().second.value("create").toBool());
        bool noted = false;
        // The note is looked for by its text among all labels of the window.
        for (QLabel *label : m_fx.navigator->window()->findChildren<QLabel *>())
            noted = noted || label->text() == ZoriHubState::kCatalogueMissing;
        QVERIFY(noted);
        // Opening the editor is navigation only; no command may reach the service.
        QCOMPARE(m_fx.commands(), 0);
    }
};

KESTROVA_WIDGET_TEST_MAIN(ZoriCatalogueSheetTest)
#include "zori_catalogue_sheet_test.moc"
