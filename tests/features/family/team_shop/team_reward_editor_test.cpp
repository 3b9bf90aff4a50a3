/*
 * Drives TeamRewardEditor through its fields and buttons and checks its defaults, validation,
 * saved values and picture choice, and how it follows the shop. The editor gets an item or none, a
 * details version and two callbacks, one telling whether saving is allowed and one giving the
 * hint. Most tests pass callbacks that allow saving and give no hint, so that only the field rules
 * decide. followsTheShopsReload() connects them to a TeamShopScreenState over a fake service
 * instead.
 */
#include "app_config_override.h"
#include "await_task.h"
#include "local/fake_family_service.h"
#include "family_sign_in.h"
#include "family_test_session.h"
#include "test_environment.h"

#include "core/error_zone.h"
#include "core/kestrova_application.h"
#include "kit/family/family_picture_picker.h"
#include "features/family/team_shop/team_reward_editor.h"
#include "features/family/team_shop/team_shop_screen_state.h"
#include "kit/zori/zori_presentation_cache.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

class TeamRewardEditorTest : public QObject
{
    Q_OBJECT

    static QString hintOf(const TeamRewardEditor &editor)
    {
        // A missing label and a hidden one both count as no hint, so text left in a hidden label
        // is not reported.
        const auto *hint = editor.findChild<QLabel *>(QStringLiteral("editor-save-hint"));
        return hint && !hint->isHidden() ? hint->text() : QString();
    }

    static void type(QLineEdit *field, const QString &text)
    {
        // Fields may open with a default: without clearing, typing "9" after the price "10" would
        // give "109". Key clicks then pass through the field's own input handling, which setText()
        // would skip.
        field->clear();
        QTest::keyClicks(field, text);
    }

private Q_SLOTS:
    void newRewardDefaults()
    {
        // No item means a new reward; the version 0 plays no part where no shop is connected.
        TeamRewardEditor editor(std::nullopt, 0, [] { return true; }, [] { return QString(); });
        QCOMPARE(editor.priceField()->text(), QStringLiteral("10"));
        QCOMPARE(editor.stockField()->text(), QString());
        QCOMPARE(editor.visualId(), QStringLiteral("reward_ice_cream"));
        QCOMPARE(editor.nameField()->text(), QString());
        // An item without price or stock opens with the defaults too.
        TeamRewardEditor copy(QVariantMap{{"title", "Pancakes"}, {"visualId", "reward_pizza"}}, 0, [] { return true; },
                              [] { return QString(); });
        QCOMPARE(copy.priceField()->text(), QStringLiteral("10"));
        QCOMPARE(copy.stockField()->text(), QString());
        QCOMPARE(copy.visualId(), QStringLiteral("reward_pizza"));
        TeamRewardEditor existing(QVariantMap{{"title", "Park"}, {"price", 7}, {"stock", 3}}, 0, [] { return true; },
                                  [] { return QString(); });
        // Values the item does carry win over the defaults, here 7 over 10 and 3 over blank.
        QCOMPARE(existing.priceField()->text(), QStringLiteral("7"));
        QCOMPARE(existing.stockField()->text(), QStringLiteral("3"));
    }

    void validation_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("stock");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("error");
        // The expected texts are compared whole, so a change of wording or limits in the editor
        // has to be repeated here.
        const QString price = QStringLiteral("Choose 1–1000 Reduz");
        const QString stock = QStringLiteral("Choose 0–10000 or leave blank");
        // Each row breaks one field and leaves the others valid, so the error can only come from
        // the field named. Spaces alone count as an empty name because names are trimmed.
        QTest::newRow("name of spaces") << "   " << "10" << "" << "name" << "Add a name";
        // 0 and 1001 lie just outside the range of 1 to 1000.
        QTest::newRow("price 0") << "Park" << "0" << "" << "price" << price;
        QTest::newRow("price 1001") << "Park" << "1001" << "" << "price" << price;
        // Prices are whole numbers: 3.5 is refused, not rounded, and "12abc" below is not read as
        // 12.
        QTest::newRow("price 3.5") << "Park" << "3.5" << "" << "price" << price;
        QTest::newRow("price 12abc") << "Park" << "12abc" << "" << "price" << price;
        QTest::newRow("stock -1") << "Park" << "10" << "-1" << "stock" << stock;
        QTest::newRow("stock 10001") << "Park" << "10" << "10001" << "stock" << stock;
        QTest::newRow("stock x") << "Park" << "10" << "x" << "stock" << stock;
        // 1e3 would be 1000 and within range, but only plain digits are accepted.
        QTest::newRow("stock 1e3") << "Park" << "10" << "1e3" << "stock" << stock;
    }

    void validation()
    {
        QFETCH(QString, name);
        QFETCH(QString, price);
        QFETCH(QString, stock);
        QFETCH(QString, field);
        QFETCH(QString, error);
        TeamRewardEditor editor(std::nullopt, 0, [] { return true; }, [] { return QString(); });
        editor.show();
        // Clicks and keys need a window that is really on screen, so wait for it before sending
        // them.
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        QSignalSpy saved(&editor, &TeamRewardEditor::saved);
        type(editor.nameField(), name);
        type(editor.priceField(), price);
        type(editor.stockField(), stock);
        QTest::mouseClick(editor.saveButton(), Qt::LeftButton);
        // A refused save emits nothing; the error under the field's key is the only result.
        QCOMPARE(saved.count(), 0);
        QCOMPARE(editor.errorOf(field), error);
    }

    void savesTrimmedFields()
    {
        TeamRewardEditor editor(std::nullopt, 0, [] { return true; }, [] { return QString(); });
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        QSignalSpy saved(&editor, &TeamRewardEditor::saved);
        // The tags are plain characters of the name: they must be saved as typed, with only the
        // outer spaces removed.
        type(editor.nameField(), QStringLiteral("  <b>Pancakes</b>  "));
        QTest::keyClicks(editor.descriptionField(), QStringLiteral(" Sunday morning "));
        type(editor.priceField(), QStringLiteral("9"));
        QTest::mouseClick(editor.saveButton(), Qt::LeftButton);
        QCOMPARE(saved.count(), 1);
        const QVariantMap fields = saved.first().first().toMap();
        QCOMPARE(fields.value("title").toString(), QStringLiteral("<b>Pancakes</b>"));
        QCOMPARE(fields.value("description").toString(), QStringLiteral("Sunday morning"));
        QCOMPARE(fields.value("price"), QVariant(qint64(9)));
        // Blank stock is saved as no value, not as 0, because 0 is itself an allowed stock.
        QVERIFY(!fields.value("stock").isValid());
        QCOMPARE(fields.value("visualId").toString(), QStringLiteral("reward_ice_cream"));
        // The counter takes the text as typed: 15 characters of name and tags plus 4 spaces make
        // 19, although the saved title has only 15.
        QCOMPARE(editor.findChild<QLabel *>("editor-name-count")->text(), QStringLiteral("19/80"));
    }

    // The editor follows the shop's state: a reload disables saving and explains why, and the
    // fields stay as typed.
    void followsTheShopsReload()
    {
        FakeFamilyService service;
        SecureStorage secure;
        FamilyTestSession session(service, secure);
        ZoriPresentationCache::resetForTesting();
        // The items must be in place before start(), which loads them.
        service.teamShop().items = {FakeTeamShop::item(QStringLiteral("park"), QStringLiteral("Park trip"), 8)};
        TeamShopInputs inputs;
        inputs.client = FamilyRepository(QStringLiteral("/families"));
        inputs.shopPath = FamilyRepository::path({QStringLiteral("f1"), QStringLiteral("team-shop")});
        inputs.manageMode = true;
        inputs.closesClient = true;
        // Declared before the editor so that it is destroyed after it: the editor's callbacks
        // refer to this pointer and call into the state.
        auto state = std::make_unique<TeamShopScreenState>(inputs);
        state->start();
        QVERIFY(detail::spinUntil([&] { return !state->isLoading(); }, 10000));
        const QVariantMap item = state->items().first();
        // The callbacks ask the state anew each time, so the editor holds no copy of whether
        // saving is allowed.
        TeamRewardEditor editor(item, state->detailsVersion(), [&] { return state->canSave(item); },
                                [&] { return state->saveHint(); });
        // Passes on each new details version; otherwise the editor would keep the one it was built
        // with.
        connect(state.get(), &TeamShopScreenState::detailsChanged, &editor, &TeamRewardEditor::setDetailsVersion);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        QVERIFY(editor.saveButton()->isEnabled());
        QCOMPARE(hintOf(editor), QString());
        type(editor.nameField(), QStringLiteral("Park and ice cream"));

        // The held reply stops the reload halfway, so the editor can be examined while the shop is
        // still being checked.
        service.failRoute(QStringLiteral("/team-shop"), FakeReply::json(service.teamShop().document(true)).heldUntilReleased());
        auto reload = state->load();
        // load() has only begun here; wait until its request is held before looking at the hint.
        QTRY_COMPARE(service.backend().heldCount(), 1);
        QCOMPARE(hintOf(editor), QStringLiteral("Checking your Team shop… You can keep editing."));
        QVERIFY(!editor.saveButton()->isEnabled());
        QCOMPARE(editor.nameField()->text(), QStringLiteral("Park and ice cream"));
        // Release before awaiting: the reload can't finish while its reply is held.
        service.backend().releaseHeld();
        awaitTask(std::move(reload));
        QVERIFY(editor.saveButton()->isEnabled());
        QCOMPARE(hintOf(editor), QString());
        QCOMPARE(editor.nameField()->text(), QStringLiteral("Park and ice cream"));
        // Close the state and wait for running tasks to end before the locals they may use, such
        // as the session and the service, are destroyed.
        state->close();
        QTRY_COMPARE(ErrorZone::running(), 0);
    }

    void choosePictureChangesTheIcon()
    {
        QWidget window;
        window.resize(900, 900);
        // The window owns the editor, so it is not deleted here.
        auto *editor = new TeamRewardEditor(QVariantMap{{"title", "Pizza night"}}, 0, [] { return true; }, [] { return QString(); },
                                            &window);
        editor->resize(500, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Taken before the choice and compared at the end, to prove that the button's picture
        // changes and not just the id. The item has no visualId, so the editor opens with its
        // default picture.
        const QImage before = editor->pictureButton()->icon().pixmap(48, 48).toImage();
        QTest::mouseClick(editor->pictureButton(), Qt::LeftButton);
        FamilyPicturePicker *picker = nullptr;
        // The picker is searched for under the window, not the editor, and may appear later, so
        // the search is repeated until it is found. The outer parentheses keep the assignment and
        // its comparison together.
        QTRY_VERIFY((picker = window.findChild<FamilyPicturePicker *>()) != nullptr);
        QVERIFY(picker->shownIds().contains(QStringLiteral("reward_pizza")));
        auto *pizza = picker->findChild<QAbstractButton *>(QStringLiteral("picture-reward_pizza"));
        QVERIFY(pizza);
        QTest::mouseClick(pizza, Qt::LeftButton);
        // The choice may reach the editor after the click returns, so this polls; the icon is
        // compared only once the id has changed.
        QTRY_COMPARE(editor->visualId(), QStringLiteral("reward_pizza"));
        QVERIFY(editor->pictureButton()->icon().pixmap(48, 48).toImage() != before);
        QTRY_COMPARE(ErrorZone::running(), 0);
    }
};

KESTROVA_WIDGET_TEST_MAIN(TeamRewardEditorTest)
#include "team_reward_editor_test.moc"
