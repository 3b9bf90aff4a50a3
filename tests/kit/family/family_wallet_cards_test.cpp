/*
 * Checks the wallet cards and the parent's budget banner by filling their Options, building the
 * widget and reading its labels back by object name, which makes those names part of what is fixed
 * here. The common thread is how missing figures are told apart from known ones: a dash and a
 * request to connect in one case, the number and where it stands in the other. Taps are counted
 * through the onTap callback. The last test puts all the cards under one language scope and reads
 * them in Afrikaans and then in English.
 */
#include "test_environment.h"

#include "kit/family/family_views.h"
#include "kit/family/family_wallet_cards.h"
#include "platform/preferences.h"
#include "kit/ui/kestrova_language_scope.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

namespace {

QString fwcText(const QWidget *card, const QString &name)
{
    const auto *label = card->findChild<QLabel *>(name);
    return label ? label->text() : QStringLiteral("<none>");
}

// Looks through the labels at any depth for exactly this text, for cases where what matters is
// that a line appears anywhere on the card.
bool fwcShows(const QWidget *card, const QString &text)
{
    for (const QLabel *label : card->findChildren<QLabel *>())
        if (label->text() == text)
            return true;
    return false;
}

} // namespace

class FamilyWalletCardsTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    // The Revez figure alone decides the amount and its source line, so a known Reduz still leaves
    // "—" there. The saved note needs both the saved flag and at least one figure: the first row
    // lacks a figure and the last one the flag.
    void kidWallet_data()
    {
        QTest::addColumn<QVariant>("reduz");
        QTest::addColumn<QVariant>("revez");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("note");
        // An invalid QVariant stands for a figure that is not known.
        const QVariant none;
        QTest::newRow("saved without figures") << none << none << true << "—" << "Connect to check" << false;
        QTest::newRow("reduz only") << QVariant(qint64(4)) << none << true << "—" << "Connect to check" << true;
        QTest::newRow("revez, saved") << none << QVariant("1.5") << true << "1.5" << "From Kestrova" << true;
        QTest::newRow("revez, confirmed") << none << QVariant("2") << false << "2" << "From Kestrova" << false;
    }

    void kidWallet()
    {
        QFETCH(QVariant, reduz);
        QFETCH(QVariant, revez);
        QFETCH(bool, saved);
        QFETCH(QString, amount);
        QFETCH(QString, source);
        QFETCH(bool, note);
        // Both layouts have to show the same figures and notes. They differ in the heading and in
        // the size of the coin.
        for (const bool compact : {false, true}) {
            KidWallet::Options options;
            // Left unset when the row has no figure. Converting the invalid value would give 0,
            // which the wallet would take for a real balance.
            if (reduz.isValid())
                options.reduz = reduz.toLongLong();
            // Passed on as text, so "1.5" appears exactly as written, with no rounding on the way.
            if (revez.isValid())
                options.revez = revez.toString();
            options.xp = 120;
            options.saved = saved;
            options.compact = compact;
            KidWallet wallet(options);
            QCOMPARE(fwcText(&wallet, "kid-wallet-revez-amount"), amount);
            QCOMPARE(fwcText(&wallet, "kid-wallet-source"), source);
            // The note is looked for as a widget, since it should be absent, not just empty, when
            // there is nothing to say.
            QCOMPARE(wallet.findChild<QLabel *>("kid-wallet-saved") != nullptr, note);
            QCOMPARE(fwcText(&wallet, "wallet-xp"), QStringLiteral("120 XP"));
            QVERIFY(wallet.findChild<QWidget *>("kid-wallet-revez"));
            // The compact layout drops the heading, yet its coin is slightly larger: 26 pixels
            // against 24.
            QCOMPARE(wallet.findChild<QLabel *>("kid-wallet-heading") != nullptr, !compact);
            QCOMPARE(wallet.findChild<QLabel *>("kid-wallet-coin")->width(), compact ? 26 : 24);
        }
    }

    // Without onTap the wallet offers no sign of being tappable: no chevron in either place and no
    // keyboard focus.
    void kidWalletTapsOnlyWithAnAction()
    {
        KidWallet still(KidWallet::Options{});
        still.resize(320, 200);
        still.show();
        QVERIFY(!still.findChild<QLabel *>("kid-wallet-chevron"));
        QVERIFY(!still.findChild<QLabel *>("kid-wallet-revez-chevron"));
        QCOMPARE(still.focusPolicy(), Qt::NoFocus);
        // There is no callback to run, so this click simply has to pass without effect.
        QTest::mouseClick(&still, Qt::LeftButton);
        // These options leave xp unset, and then the XP label is not made at all. In kidWallet()
        // the value 120 brings it up.
        QVERIFY(!still.findChild<QLabel *>("wallet-xp"));

        int taps = 0;
        for (const bool compact : {false, true}) {
            KidWallet::Options options;
            options.compact = compact;
            options.onTap = [&] { ++taps; };
            KidWallet wallet(options);
            wallet.resize(320, 200);
            wallet.show();
            // A tappable wallet shows one chevron, and the layout decides which: the wallet's own
            // in the full layout, the one for Revez in the compact layout.
            QCOMPARE(wallet.findChild<QLabel *>("kid-wallet-chevron") != nullptr, !compact);
            QCOMPARE(wallet.findChild<QLabel *>("kid-wallet-revez-chevron") != nullptr, compact);
            QTest::mouseClick(&wallet, Qt::LeftButton);
            // The space key has to do the same as the mouse, so that the wallet can be used from
            // the keyboard.
            QTest::keyClick(&wallet, Qt::Key_Space);
        }
        // Two layouts with one click and one key press each make 4. A press counted twice, or not
        // at all, would change the sum.
        QCOMPARE(taps, 4);
    }

    // An empty title means that none is set, and the heading then falls back to the wallet's role.
    // The units begin with a space because they follow the number directly.
    void zoriWalletCard_data()
    {
        QTest::addColumn<bool>("parent");
        QTest::addColumn<QVariant>("balance");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("status");
        const QVariant none;
        QTest::newRow("parent without balance, saved") << true << none << "" << "Parent Zori wallet" << " Reduz to give"
                                                       << "Connect to check";
        QTest::newRow("child untitled, saved") << false << QVariant(qint64(9)) << "" << "Zori wallet" << " Reduz to use"
                                               << "Last confirmed · connect to refresh";
        QTest::newRow("child titled") << false << QVariant(qint64(9)) << "Ava" << "Ava" << " Reduz to use"
                                      << "Last confirmed · connect to refresh";
    }

    void zoriWalletCard()
    {
        QFETCH(bool, parent);
        QFETCH(QVariant, balance);
        QFETCH(QString, title);
        QFETCH(QString, heading);
        QFETCH(QString, unit);
        QFETCH(QString, status);
        ZoriWalletCard::Options options;
        options.parent = parent;
        // Fixed for each row, so the status differs only through the balance: with none known, the
        // card asks to connect even though it is marked as saved.
        options.saved = true;
        if (balance.isValid())
            options.balance = balance.toLongLong();
        // The option stays unset for an empty title, which lets the card choose its own heading.
        if (!title.isEmpty())
            options.title = title;
        options.note = QStringLiteral("5 Reduz per completion");
        ZoriWalletCard card(options);
        // The object name depends on the role, so a lookup for the parent's wallet never finds the
        // child's.
        QCOMPARE(card.objectName(), parent ? QStringLiteral("parent-zori-wallet") : QStringLiteral("player-zori-wallet"));
        QCOMPARE(fwcText(&card, "zori-wallet-heading"), heading);
        QCOMPARE(fwcText(&card, "zori-wallet-balance"), balance.isValid() ? balance.toString() : QStringLiteral("—"));
        QCOMPARE(fwcText(&card, "zori-wallet-unit"), unit);
        QCOMPARE(fwcText(&card, "zori-wallet-status"), status);
        QCOMPARE(fwcText(&card, "zori-wallet-note"), QStringLiteral("5 Reduz per completion"));
        // Only one of the two lines: without a balance the saved note never shows.
        QVERIFY(!balance.isValid() == !fwcShows(&card, "Last confirmed · connect to refresh"));
        QVERIFY(card.findChild<QWidget *>("zori-coin"));
    }

    // The two banners each leave out one figure, the first the earnings and the second the budget,
    // to show that either can be a dash while the other is filled in.
    void budgetBanner()
    {
        int taps = 0;
        ParentZoriBudgetBanner::Options options;
        options.budget = 40;
        options.name = QStringLiteral("Ava");
        options.saved = true;
        options.onTap = [&] { ++taps; };
        ParentZoriBudgetBanner banner(options);
        banner.resize(420, 260);
        banner.show();
        QCOMPARE(banner.objectName(), QStringLiteral("team-parent-budget"));
        QCOMPARE(fwcText(&banner, "team-parent-budget-amount"), QStringLiteral("40 Reduz to reward with"));
        QCOMPARE(fwcText(&banner, "team-parent-budget-earned"), QStringLiteral("Ava has earned — Reduz to spend"));
        // Follows the budget, which is known here. The unknown earnings do not turn it into a
        // request to connect.
        QCOMPARE(fwcText(&banner, "team-parent-budget-status"), QStringLiteral("Last confirmed · connect to refresh"));
        // A point inside the 420 by 260 banner, and the tap has to be counted exactly once.
        QTest::mouseClick(&banner, Qt::LeftButton, {}, QPoint(200, 120));
        QCOMPARE(taps, 1);

        ParentZoriBudgetBanner::Options offline;
        offline.earned = 3;
        offline.name = QStringLiteral("Ben");
        ParentZoriBudgetBanner unknown(offline);
        QCOMPARE(fwcText(&unknown, "team-parent-budget-amount"), QStringLiteral("— Reduz to reward with"));
        QCOMPARE(fwcText(&unknown, "team-parent-budget-earned"), QStringLiteral("Ben has earned 3 Reduz to spend"));
        // Known earnings do not make up for the missing budget, so the status asks to connect.
        QCOMPARE(fwcText(&unknown, "team-parent-budget-status"), QStringLiteral("Connect to check"));
    }

    void afrikaans()
    {
        // Declared before the scope that uses it, so it is destroyed after it.
        Preferences preferences(m_dir.filePath(QStringLiteral("wallets.ini")));
        auto *box = new QWidget;
        auto *column = new QVBoxLayout(box);
        KestrovaLanguageScope scope(box, nullptr, &preferences);
        // Chosen before the cards are built, so the Afrikaans texts can be checked right away
        // without waiting for a change.
        KestrovaLanguageScope::select(box, QStringLiteral("af"));

        KidWallet::Options kid;
        kid.reduz = 2;
        kid.saved = true;
        // Having box as parent puts the card under the language scope. The same goes for the other
        // four.
        auto *wallet = new KidWallet(kid, box);
        KidWallet::Options kidWithRevez;
        kidWithRevez.revez = QStringLiteral("1.5");
        // A second kid wallet is needed because the source line has two texts, one without a Revez
        // figure and one with it, and a single card shows just one of them.
        auto *counted = new KidWallet(kidWithRevez, box);
        ZoriWalletCard::Options parentWallet;
        parentWallet.parent = true;
        auto *card = new ZoriWalletCard(parentWallet, box);
        // The parent's card has no balance and this one has 3, so between them they cover both
        // roles.
        ZoriWalletCard::Options childWallet;
        childWallet.balance = 3;
        childWallet.saved = true;
        auto *child = new ZoriWalletCard(childWallet, box);
        ParentZoriBudgetBanner::Options bannerOptions;
        bannerOptions.budget = 5;
        bannerOptions.earned = 2;
        bannerOptions.name = QStringLiteral("Ava");
        bannerOptions.saved = true;
        auto *banner = new ParentZoriBudgetBanner(bannerOptions, box);
        // The casts give the list a single element type, which cannot be deduced from pointers to
        // different classes.
        for (QWidget *view : {static_cast<QWidget *>(wallet), static_cast<QWidget *>(counted), static_cast<QWidget *>(card),
                              static_cast<QWidget *>(child), static_cast<QWidget *>(banner)})
            column->addWidget(view);

        QCOMPARE(fwcText(wallet, "kid-wallet-heading"), QStringLiteral("My belonings"));
        // The word "Revez" stays as it is in every language.
        QCOMPARE(fwcText(wallet, "kid-wallet-source"), QStringLiteral("Koppel om na te gaan"));
        QCOMPARE(fwcText(wallet, "kid-wallet-revez-word"), QStringLiteral("Revez"));
        QCOMPARE(fwcText(wallet, "kid-wallet-saved"), QStringLiteral("Laas bevestig · koppel om te verfris"));
        QCOMPARE(fwcText(counted, "kid-wallet-source"), QStringLiteral("Van Kestrova"));
        QCOMPARE(fwcText(card, "zori-wallet-heading"), QStringLiteral("Ouer se Zori-beursie"));
        QCOMPARE(fwcText(card, "zori-wallet-unit"), QStringLiteral(" Reduz om te gee"));
        QCOMPARE(fwcText(card, "zori-wallet-caption"), QStringLiteral("Gesins-Reduz beskikbaar"));
        QCOMPARE(fwcText(card, "zori-wallet-status"), QStringLiteral("Koppel om na te gaan"));
        QCOMPARE(fwcText(child, "zori-wallet-heading"), QStringLiteral("Zori-beursie"));
        QCOMPARE(fwcText(child, "zori-wallet-unit"), QStringLiteral(" Reduz om te gebruik"));
        QCOMPARE(fwcText(child, "zori-wallet-caption"), QStringLiteral("My Reduz"));
        QCOMPARE(fwcText(child, "zori-wallet-explanation"),
                 QStringLiteral("Verdien Reduz deur gesinsmissies. Gebruik dit vir Gesinsbelonings."));
        QCOMPARE(fwcText(banner, "team-parent-budget-title"), QStringLiteral("Jou Span se beloningsbegroting"));
        // The figures are set into the translated sentence, 5 from the budget here and 2 from the
        // earnings in the next line, so the word order can differ from English.
        QCOMPARE(fwcText(banner, "team-parent-budget-amount"), QStringLiteral("5 Reduz vir belonings"));
        QCOMPARE(fwcText(banner, "team-parent-budget-earned"), QStringLiteral("Ava het 2 Reduz om te bestee"));
        QCOMPARE(fwcText(banner, "team-parent-budget-funds"),
                 QStringLiteral("Jou ouerbegroting betaal vir missies en klaargemaakte winkelvoorraad."));

        // Back to English: the texts follow.
        KestrovaLanguageScope::select(box, QStringLiteral("en"));
        // The cards already exist now, so their texts have to change in place, possibly after
        // events have run. The plain comparison that follows relies on this wait.
        QTRY_COMPARE(fwcText(card, "zori-wallet-heading"), QStringLiteral("Parent Zori wallet"));
        QCOMPARE(fwcText(wallet, "kid-wallet-heading"), QStringLiteral("My rewards"));
    }
};

// Supplies main() for this test program. The moc output included after it holds the meta-object
// code of the class declared in this .cpp file.
KESTROVA_WIDGET_TEST_MAIN(FamilyWalletCardsTest)
#include "family_wallet_cards_test.moc"
