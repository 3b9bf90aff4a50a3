/*
 * Opens a TeamStockSheet on screen, works it with key presses and mouse clicks, and reads back its
 * labels and confirm button. The first test gives the sheet an offer, a budget, a permission flag,
 * a hint and a confirm callback, then replaces the first four through setInputs() on the same
 * sheet. The second puts the sheet inside a language scope and a ZoriSheet frame and checks the
 * Afrikaans texts. Both find widgets by object name, so those names are part of what the sheet has
 * to keep.
 */
#include "test_environment.h"

#include "core/kestrova_application.h"
#include "features/family/team_shop/team_stock_sheet.h"
#include "kit/zori/zori_sheet.h"
#include "platform/preferences.h"
#include "backend/session/session_scope_changes.h"
#include "kit/ui/kestrova_language_scope.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

// stockPrice is what the parent pays per unit, so four cost 4 × 60 = 240. price is the 25 that the
// child pays for one reward.
TeamRewardOffer movieNight()
{
    TeamRewardOffer offer;
    offer.catalogueId = QStringLiteral("movie_night");
    offer.title = QStringLiteral("Movie night");
    offer.description = QStringLiteral("<i>Popcorn</i> and a film");
    offer.visualId = QStringLiteral("reward_team_movie_night");
    offer.catalogueVersion = 1;
    offer.stockPrice = 60;
    offer.price = 25;
    return offer;
}

// A label that is missing, hidden or blank gives an empty string, so comparing with QString()
// means "nothing to read here", whichever of the three is the cause.
QString labelText(const QWidget &sheet, const QString &name)
{
    // Widgets added to a shown sheet appear once the event loop has run.
    QCoreApplication::processEvents();
    const auto *label = sheet.findChild<QLabel *>(name);
    return label && !label->isHidden() ? label->text() : QString();
}

} // namespace

class TeamStockSheetTest : public QObject
{
    Q_OBJECT

    // Picks a quantity in the drop-down with the keyboard, as a person would.
    static void chooseQuantity(TeamStockSheet &sheet, int quantity)
    {
        // Each pass moves the selection by one key press and reads the quantity again. The loop
        // has no other way out, so ask only for quantities the drop-down offers. The box is looked
        // up on each pass, so no pointer is kept across processEvents().
        while (sheet.quantity() != quantity) {
            auto *box = sheet.findChild<QComboBox *>(QStringLiteral("stock-quantity"));
            box->setFocus();
            QTest::keyClick(box, sheet.quantity() < quantity ? Qt::Key_Down : Qt::Key_Up);
            QCoreApplication::processEvents();
        }
    }

private Q_SLOTS:
    void totalsAndBudget()
    {
        // Declared before the sheet because the callback writes to it by reference; it must
        // outlive the sheet.
        std::optional<int> confirmed;
        TeamStockSheet sheet(movieNight(), 250, true, QStringLiteral("hint"), [&](int quantity) { confirmed = quantity; });
        sheet.resize(420, 900);
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        QCOMPARE(labelText(sheet, "stock-description"), QStringLiteral("<i>Popcorn</i> and a film"));
        QCOMPARE(sheet.findChild<QLabel *>("stock-description")->textFormat(), Qt::PlainText);
        QCOMPARE(labelText(sheet, "stock-child-pays"), QStringLiteral("Your child pays 25 earned Reduz for one reward."));

        // 4 × 60 = 240 fits the budget of 250 and leaves 10.
        chooseQuantity(sheet, 4);
        QCOMPARE(labelText(sheet, "stock-pay"), QStringLiteral("You pay 240 Reduz now"));
        QCOMPARE(labelText(sheet, "stock-left"), QStringLiteral("After purchase: 10 Reduz left"));
        QCOMPARE(labelText(sheet, "stock-short"), QString());
        QCOMPARE(sheet.confirmButton()->objectName(), QStringLiteral("confirm-team-stock"));
        QCOMPARE(sheet.confirmButton()->text(), QStringLiteral("Buy stock · 240 Reduz"));
        QVERIFY(sheet.confirmButton()->isEnabled());

        // 5 × 60 = 300 exceeds 250, so the remainder becomes a dash instead of a negative number,
        // and the button is disabled. The click below must therefore leave confirmed empty.
        chooseQuantity(sheet, 5);
        QCOMPARE(labelText(sheet, "stock-pay"), QStringLiteral("You pay 300 Reduz now"));
        QCOMPARE(labelText(sheet, "stock-left"), QStringLiteral("After purchase: — Reduz left"));
        QCOMPARE(labelText(sheet, "stock-short"), QStringLiteral("Not enough parent Reduz for this quantity."));
        QVERIFY(!sheet.confirmButton()->isEnabled());
        QTest::mouseClick(sheet.confirmButton(), Qt::LeftButton);
        QCOMPARE(confirmed, std::nullopt);

        // Fresh inputs keep the chosen quantity; without permission the hint takes the left line.
        TeamRewardOffer dearer = movieNight();
        dearer.stockPrice = 40;
        // The five units kept now cost 5 × 40 = 200, so the same click goes through. The callback
        // receives the quantity, 5, and not the total.
        sheet.setInputs(dearer, 250, true, QStringLiteral("hint"));
        QCOMPARE(sheet.quantity(), 5);
        QCOMPARE(sheet.confirmButton()->text(), QStringLiteral("Buy stock · 200 Reduz"));
        QTest::mouseClick(sheet.confirmButton(), Qt::LeftButton);
        QCOMPARE(confirmed, std::optional<int>(5));
        // The 200 would still fit the budget, so here the missing permission alone disables the
        // button.
        sheet.setInputs(dearer, 250, false, QStringLiteral("Checking current stock and your Zori budget…"));
        QCOMPARE(labelText(sheet, "stock-left"), QString());
        QCOMPARE(labelText(sheet, "stock-hint"), QStringLiteral("Checking current stock and your Zori budget…"));
        QCOMPARE(labelText(sheet, "stock-short"), QString());
        QVERIFY(!sheet.confirmButton()->isEnabled());
    }

    void afrikaansSheet()
    {
        // Locals are destroyed in reverse order: the scope goes before the preferences it points
        // to, and the directory holding their file goes last.
        QTemporaryDir dir;
        Preferences preferences(dir.filePath(QStringLiteral("language.ini")));
        auto *page = new QWidget;
        KestrovaLanguageScope scope(page, nullptr, &preferences);
        scope.resize(500, 900);
        scope.show();
        QVERIFY(QTest::qWaitForWindowExposed(&scope));
        KestrovaLanguageScope::select(page, QStringLiteral("af"));
        auto *sheet = new TeamStockSheet(movieNight(), 250, true, QString(), nullptr);
        ZoriSheet *frame = TeamStockSheet::open(page, sheet, SessionScopeChanges::revision());
        QVERIFY(frame);
        QCOMPARE(frame->findChild<QWidget *>(QStringLiteral("zori-sheet-title"))->property("text").toString(),
                 QStringLiteral("Vul jou Spanwinkel aan"));
        // The price is for the starting quantity, 1 × 60. QTRY_COMPARE keeps trying while the
        // event loop runs, so the text need not be there at once.
        QTRY_COMPARE(labelText(*sheet, "stock-pay"), QStringLiteral("Jy betaal nou 60 Reduz"));
        // The frame must expose the sheet's own button, not a second one with a state of its own.
        QCOMPARE(frame->primaryAction(), sheet->confirmButton());
        frame->close();
    }
};

KESTROVA_WIDGET_TEST_MAIN(TeamStockSheetTest)
#include "team_stock_sheet_test.moc"
