/*
 * Checks how shared reading reports are labelled, offered for action and listed. Tiles and
 * sections are first built directly from records, with callbacks that write each click into a list
 * of strings, so no screen or server is needed. The last test opens the full screen over a fake
 * backend and follows a list from stored copy to server answer, through selection and refresh.
 * Chips and badges are found by object name, so renaming one in the widgets breaks these lookups.
 * Tests that open the screen build their own fixture, and the cleanup step tears it down.
 */
#include "report_card_screen_support.h"
#include "test_environment.h"

#include "features/reports/report_cards/report_card_labels.h"
#include "features/reports/report_cards/report_card_panels.h"
#include "features/reports/report_cards/report_card_shared_reports.h"
#include "kit/shared/dashboard/dashboard_palette.h"

#include <QAbstractButton>
#include <QPushButton>

namespace {
using namespace std::chrono_literals;

// By default the card is a hidden draft with both a file name and a storage path, so its file
// actions are usable. Tests change single fields from there, and the fixed creation date lets the
// date text be compared exactly.
ReportCardRecord readingCard(const QString &id, const QString &status = QStringLiteral("draft"), bool visible = false)
{
    ReportCardRecord card;
    card.id = id;
    card.title = QStringLiteral("Card ") + id;
    card.studentSlug = QStringLiteral("kid-a");
    card.reportType = QStringLiteral("reading-report");
    card.status = status;
    card.visibleToParents = visible;
    card.fileName = QStringLiteral("card.pdf");
    card.storagePath = QStringLiteral("reports/card.pdf");
    card.createdAt = QDateTime(QDate(2026, 3, 4), QTime(10, 0));
    return card;
}

// The wire form of a card. It carries no status, visibility or file fields, so tests that depend
// on those build a record instead.
QJsonObject cardJson(const QString &id)
{
    return QJsonObject{{"id", id}, {"studentSlug", "kid-a"}, {"title", "Card " + id}, {"reportType", "reading-report"}};
}

// The right to manage sits beside the items, not inside a card, so a stored list of cards alone
// cannot say whether the user may manage them.
FakeReply cardsReply(const QStringList &ids, bool canManage)
{
    QJsonArray items;
    for (const QString &id : ids)
        items.append(cardJson(id));
    return FakeReply::json(QJsonObject{{"items", items}, {"canManage", canManage}});
}

// Every tile action records its name, status and flag.
struct RecordedActions
{
    // One string per click, in click order: "review:a" for a plain action, "status:a:draft:hidden"
    // for a status change.
    QStringList calls;

    // The callbacks hold a pointer to this object, so it must outlive the tile that uses them. The
    // tests declare it before the tile, which makes the tile go first.
    SharedReportActions actions()
    {
        SharedReportActions actions;
        const auto record = [this](const char *name) {
            return [this, name](ReportCardRecord card) { calls << QLatin1String(name) + QLatin1Char(':') + card.id; };
        };
        actions.open = record("open");
        actions.download = record("download");
        actions.review = record("review");
        actions.share = record("share");
        actions.remove = record("remove");
        // The requested status and visibility are kept as well as the id, because publishing,
        // archiving and moving back to draft share this one callback.
        actions.updateStatus = [this](ReportCardRecord card, QString status, bool visible) {
            calls << QStringLiteral("status:%1:%2:%3").arg(card.id, status, visible ? "visible" : "hidden");
        };
        return actions;
    }
};

// The tile has no parent here, so the caller owns it and wraps it in a unique_ptr.
SharedReportCardTile *tileOf(const ReportCardRecord &card, bool canManage, SharedReportActions actions)
{
    return new SharedReportCardTile(card, canManage, {}, false, false, actions, QStringLiteral("dd MMM yyyy"),
                                    DashboardPalette::classic());
}

// Icon buttons are known by their tooltip, and the text is used when there is none. The order of
// the buttons is kept, so comparing the list checks their order too.
QStringList labelsOf(const SharedReportCardTile *tile)
{
    QStringList labels;
    for (QAbstractButton *button : tile->actions())
        labels << (button->toolTip().isEmpty() ? button->text() : button->toolTip());
    return labels;
}

// The chip is looked up again on each call, so a waiting check can poll this while the content is
// absent or being rebuilt. A missing chip reads as an empty text.
QString chipText(const ReportCardScreen *screen, const char *name)
{
    const auto *chip = screen->content() ? screen->content()->findChild<QPushButton *>(QLatin1String(name)) : nullptr;
    return chip ? chip->text() : QString();
}

// A missing chip counts as not enabled.
bool chipEnabled(const ReportCardScreen *screen, const char *name)
{
    const auto *chip = screen->content() ? screen->content()->findChild<QPushButton *>(QLatin1String(name)) : nullptr;
    return chip && chip->isEnabled();
}

// Gives null when the content or the widget is absent, so wait for or verify the widget before
// using the result.
template<typename T>
T *inContent(const ReportCardScreen *screen, const char *name)
{
    return screen->content() ? screen->content()->findChild<T *>(QLatin1String(name)) : nullptr;
}
} // namespace

class ReportCardReadingReportsTest : public QObject
{
    Q_OBJECT
private:
    // Declared before the fixture that is built from it, so it is destroyed after the fixture.
    ReportCardBackends m_fakes;
    // Stays null in the tests that build tiles or sections on their own.
    std::unique_ptr<ReportCardScreenFixture> m_f;

private Q_SLOTS:
    // QtTest runs this after each test function and data row. The fixture goes first, then the
    // wait lets running tasks end, so none of them reaches into the next test.
    void cleanup()
    {
        m_f.reset();
        QTRY_COMPARE(ErrorZone::running(), 0);
    }

    // Labels and colours must not depend on how a type or status was typed: case, outer spaces and
    // runs of "_" or "-" are evened out. A blank type gives "--" instead of an empty badge.
    void typeLabelsAndStatusColours()
    {
        const QList<std::pair<QString, QString>> labels{{"Reading_Report", "Reading Report"},
                                                        {"reading--skills_test", "Reading Skills Test"},
                                                        {" uploaded_pdf ", "Uploaded PDF"},
                                                        {"evaluation-report", "EVALUATION REPORT"},
                                                        {"  ", "--"}};
        for (const auto &[type, label] : labels)
            QCOMPARE(reportTypeLabel(type), label);
        // Here "__" and "--" each become one "-", the outer spaces go and the letters turn lower
        // case.
        QCOMPARE(normalizedReportType(" Reading__Skills--Test "), QStringLiteral("reading-skills-test"));
        QCOMPARE(statusBackground("Published"), QColor(0x1D4ED8));
        QCOMPARE(statusBackground("pending"), QColor(0x92400E));
        QCOMPARE(statusBackground("ARCHIVED "), QColor(0x6B7280));

        // The card is hidden and the viewer is no manager, so the visibility badge must be missing
        // altogether, not just empty.
        std::unique_ptr<SharedReportCardTile> tile(tileOf(readingCard("c1", "Published"), false, {}));
        auto *status = tile->findChild<ValueBadge *>(QStringLiteral("sharedReportStatus"));
        QCOMPARE(status->text(), QStringLiteral("PUBLISHED"));
        QCOMPARE(status->background(), QColor(0x1D4ED8));
        QCOMPARE(tile->findChild<ValueBadge *>(QStringLiteral("sharedReportType"))->text(), QStringLiteral("Reading Report"));
        QVERIFY(!tile->findChild<ValueBadge *>(QStringLiteral("sharedReportVisible")));

        // With this palette the last argument sets the alpha. The two candidates, 0.16 and 0.12,
        // lie 0.04 apart, so a tolerance of 0.01 absorbs rounding and still tells them apart.
        QVERIFY(qAbs(reportSoftSurface(DashboardPalette::colourful(), QColor(0x60A5FA), 0.16, 0.12).alphaF() - 0.12f) < 0.01f);
        QCOMPARE(reportSecondaryTextColor(DashboardPalette::classic()), DashboardPalette::classic().textMuted);
    }

    // The button is spent only when the card is both published and visible. A published but hidden
    // card can be published again and has its own tone.
    void thePublishButton_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QColor>("tone");
        QTest::newRow("published") << "published" << true << "Published to parent app" << false << QColor(0x16A34A);
        QTest::newRow("visible draft") << "draft" << true << "Publish to parent app" << true << QColor(0x16A34A);
        QTest::newRow("hidden") << "published" << false << "Publish to parent app" << true << QColor(0xD97706);
    }

    void thePublishButton()
    {
        QFETCH(QString, status);
        QFETCH(bool, visible);
        QFETCH(QString, label);
        QFETCH(bool, enabled);
        QFETCH(QColor, tone);
        RecordedActions recorded;
        std::unique_ptr<SharedReportCardTile> tile(tileOf(readingCard("c1", status, visible), true, recorded.actions()));
        QAbstractButton *publish = tile->action(label);
        QVERIFY(publish);
        QCOMPARE(publish->isEnabled(), enabled);
        QCOMPARE(publish->property("tone").value<QColor>(), tone);
        // Clicking a disabled button does nothing in Qt, so the "published" row must leave the
        // record empty. The other two rows must ask for both the published status and visibility.
        publish->click();
        QCOMPARE(recorded.calls, enabled ? QStringList{"status:c1:published:visible"} : QStringList{});
    }

    void actionsForManagersAndOthers()
    {
        RecordedActions recorded;
        std::unique_ptr<SharedReportCardTile> draft(tileOf(readingCard("d"), true, recorded.actions()));
        QCOMPARE(labelsOf(draft.get()), (QStringList{"View report", "Download report", "Publish to parent app",
                                                     "Email report", "Archive report", "Delete report"}));
        // An archived card offers the way back to draft in place of archiving, and the review flag
        // adds one action after the download.
        ReportCardRecord archived = readingCard("a", "archived");
        archived.reviewManaged = true;
        std::unique_ptr<SharedReportCardTile> old(tileOf(archived, true, recorded.actions()));
        QCOMPARE(labelsOf(old.get()), (QStringList{"View report", "Download report", "Review / approve",
                                                   "Publish to parent app", "Email report", "Move back to draft",
                                                   "Delete report"}));
        old->action("Move back to draft")->click();
        old->action("Review / approve")->click();
        QCOMPARE(recorded.calls, (QStringList{"status:a:draft:hidden", "review:a"}));

        // Without a file the file actions stay, faded.
        ReportCardRecord bare = readingCard("p", "published", true);
        bare.fileName.reset();
        bare.storagePath.reset();
        std::unique_ptr<SharedReportCardTile> parent(tileOf(bare, false, recorded.actions()));
        // A viewer without manage rights gets sharing in place of the publish, email, archive and
        // delete tools.
        QCOMPARE(labelsOf(parent.get()), (QStringList{"View report", "Download report", "Share report"}));
        for (QAbstractButton *button : parent->actions())
            QVERIFY(!button->isEnabled());
    }

    // The line joins term, year and date with bullets and leaves out missing parts, except that a
    // missing date is spelled out.
    void theMetaLine()
    {
        ReportCardRecord card = readingCard("c1");
        // The expected text goes through QLocale as well, because the month name depends on the
        // machine's default locale.
        QCOMPARE(SharedReportCardTile::metaLine(card, "dd MMM yyyy"), QLocale().toString(QDate(2026, 3, 4), "dd MMM yyyy"));
        card.term = QStringLiteral("  2 ");
        card.year = 2026;
        card.createdAt.reset();
        QCOMPARE(SharedReportCardTile::metaLine(card, "dd MMM yyyy"), QStringLiteral("Term 2 • 2026 • Unknown date"));
        // A term of spaces counts as no term, so no bare "Term" is left at the front.
        card.term = QStringLiteral("   ");
        card.year.reset();
        QCOMPARE(SharedReportCardTile::metaLine(card, "dd MMM yyyy"), QStringLiteral("Unknown date"));
    }

    // Several flags can hold at once, so the order of the checks matters: loading wins over a
    // failed load, and a failed load wins over the texts for managers and others.
    void theEmptyTexts()
    {
        const auto emptyOf = [](bool canManage, bool loading, bool failed) {
            SharedReportsSection section(canManage, {}, loading, failed, {}, false, {}, "dd MMM yyyy",
                                         DashboardPalette::colourful());
            return section.emptyText();
        };
        QCOMPARE(emptyOf(true, true, true), QStringLiteral("Checking for shared reports…"));
        QCOMPARE(emptyOf(true, false, true),
                 QStringLiteral("No reports are saved on this device yet. Connect and retry to check for shared reports."));
        QCOMPARE(emptyOf(true, false, false),
                 QStringLiteral("No reading reports yet. Generate one from Kestrova or a synced Zentaro evaluation."));
        QCOMPARE(emptyOf(false, false, false), QStringLiteral("No published reading reports are available for this student yet."));
        // A list that exists is shown whatever the flags say.
        SharedReportsSection listed(false, {readingCard("c1")}, true, true, {}, false, {}, "dd MMM yyyy",
                                    DashboardPalette::colourful());
        QCOMPARE(listed.tiles().size(), 1);
        QVERIFY(listed.emptyText().isEmpty());
    }

    void chipsComeWithTheServiceAnswerAndSelectionFollowsTheList()
    {
        m_f = std::make_unique<ReportCardScreenFixture>(m_fakes);
        // Written before the screen opens, so there is a list to show while the server is still
        // silent. It holds cards but no manage right.
        awaitTask(ReportCardCache::forStudent("kid-a")).write("reports", QJsonArray{cardJson("c1"), cardJson("c2")});
        // The delay leaves a window in which the stored list can be seen on its own. The two
        // checks for missing tools below must run inside it.
        m_f->backend.overrideRoute("GET", QLatin1String(ReportCardScreenFixture::kCardsRoute),
                                   cardsReply({"c1", "c2"}, true).after(1500ms));
        ReportCardScreen *screen = m_f->open("kid-a", std::make_shared<RecordingReportCardDialogs>());
        screen->state()->setSegment("shared");

        // The stored list: cards without manage tools.
        QTRY_COMPARE(screen->content()->findChildren<SharedReportCardTile *>().size(), 2);
        QVERIFY(!inContent<QPushButton>(screen, "chipSelectMode"));
        QVERIFY(!screen->content()->findChildren<SharedReportCardTile *>().first()->action("Delete report"));
        // Waits for the late answer, which brings the manage right and with it the chips.
        QTRY_VERIFY(inContent<QPushButton>(screen, "chipSelectMode"));
        QVERIFY(inContent<QPushButton>(screen, "chipGenerateZentaro"));
        QVERIFY(inContent<QPushButton>(screen, "chipGenerateZentaro")->isEnabled());

        // Selecting all needs the selection mode first.
        QVERIFY(!inContent<QPushButton>(screen, "chipSelectAll")->isEnabled());
        inContent<QPushButton>(screen, "chipSelectMode")->click();
        QTRY_COMPARE(chipText(screen, "chipSelectMode"), QStringLiteral("Selecting"));
        inContent<QPushButton>(screen, "chipSelectAll")->click();
        QTRY_COMPARE(chipText(screen, "chipDeleteSelected"), QStringLiteral("Delete selected (2)"));
        QCOMPARE(screen->state()->selectedSharedReports(), (QSet<QString>{"c1", "c2"}));

        // A refresh that drops a selected card no longer counts it.
        m_f->backend.overrideRoute("GET", QLatin1String(ReportCardScreenFixture::kCardsRoute), cardsReply({"c2"}, true));
        screen->state()->refreshReportCard();
        QTRY_COMPARE(chipText(screen, "chipDeleteSelected"), QStringLiteral("Delete selected (1)"));

        // Ticking the last one off leaves the mode on; "Clear" then turns it off.
        auto *tick = screen->content()->findChild<QAbstractButton *>(QStringLiteral("sharedReportTick"));
        QVERIFY(tick);
        tick->click();
        // At zero the number disappears from the text, so "(0)" is not shown.
        QTRY_COMPARE(chipText(screen, "chipDeleteSelected"), QStringLiteral("Delete selected"));
        QVERIFY(screen->state()->sharedSelectionMode());
        inContent<QPushButton>(screen, "chipClearSelection")->click();
        QTRY_VERIFY(!screen->state()->sharedSelectionMode());
        QTRY_VERIFY(!chipEnabled(screen, "chipClearSelection"));
    }
};

// The class with Q_OBJECT lives in a .cpp, so its moc output has to be included here, after the
// class.
KESTROVA_WIDGET_TEST_MAIN(ReportCardReadingReportsTest)
#include "report_card_reading_reports_test.moc"
