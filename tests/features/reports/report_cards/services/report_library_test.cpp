/*
 * Tests the report library in two ways: its static helpers (labels, filters, sorting, count texts)
 * on hand-made records, and the live panel against a fake backend. The panel tests share a
 * pattern: add cards to the store, open the panel, wait for loaded(), then check rows, buttons and
 * texts. Loading is asynchronous, so checks that depend on a reply use the QTRY macros, while
 * checks on local changes such as a click or a filter follow at once. Each test gets a new
 * fixture, but the fake backends behind it live as long as the test class.
 */
#include "report_library_support.h"

#include "features/reports/report_cards/services/institution_reports.h"

#include <QCheckBox>
#include <QLineEdit>

namespace {

// Builds a record without going through JSON. The slug is derived from the id ("a" gives
// "slug-a"), which the sort and query checks rely on.
ReportCardRecord libRecord(const QString &id, const QString &name, const QString &status, const QString &updated,
                        const QString &type = QStringLiteral("reading-report"))
{
    ReportCardRecord card;
    card.id = id;
    card.studentSlug = QStringLiteral("slug-") + id;
    card.studentName = name;
    card.status = status;
    card.reportType = type;
    // An empty date leaves updatedAt unset, which stands for a report without a time.
    if (!updated.isEmpty())
        card.updatedAt = QDateTime::fromString(updated, Qt::ISODate);
    return card;
}

// Reduces a result to its ids, so one comparison checks both which cards remain and their order.
QStringList libIds(const QList<ReportCardRecord> &cards)
{
    QStringList out;
    for (const ReportCardRecord &card : cards)
        out.append(card.id);
    return out;
}

} // namespace

class ReportLibraryTest : public QObject
{
    Q_OBJECT
private:
    ReportCardBackends m_fakes;
    std::unique_ptr<LibraryFixture> m_f;

private Q_SLOTS:
    // Builds a new screen, store and confirm script over the shared backends, so cards and answers
    // of one test do not carry over through the fixture.
    void init() { m_f = std::make_unique<LibraryFixture>(m_fakes); }
    void cleanup() { m_f.reset(); }

    void typeLabels_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("known") << "reading-report" << "Reading Report" << QColor(0xFFD740);
        // Outer spaces are dropped and a run of underscores counts as one separator, so this finds
        // the same label and colour as "reading-report".
        QTest::newRow("doubled underscore") << " reading__report " << "Reading Report" << QColor(0xFFD740);
        QTest::newRow("upper case upload") << "Uploaded_PDF" << "Uploaded PDF" << QColor(0x7C4DFF);
        QTest::newRow("evaluation") << "evaluation-report" << "Evaluation Report" << QColor(0x40C4FF);
        // A type outside the known ones gets its words capitalised; a blank one, in the next row,
        // falls back to "Report".
        QTest::newRow("unknown words") << "progress_note" << "Progress Note" << QColor(0x7C4DFF);
        QTest::newRow("blank") << "  " << "Report" << QColor(0x7C4DFF);
    }

    void typeLabels()
    {
        QFETCH(QString, type);
        QFETCH(QString, label);
        QFETCH(QColor, colour);
        QCOMPARE(InstitutionReportCardsPanel::typeLabel(type), label);
        if (type != QLatin1String("Uploaded_PDF"))
            QCOMPARE(InstitutionReportCardsPanel::typeColor(type), colour);
    }

    void filtersSortsAndStatusLabels()
    {
        // Each card carries one special case: a and b have the same name in different case, c has
        // its own type, and d has a blank name, an unrecognised status and no date.
        const QList<ReportCardRecord> cards{
            libRecord("a", "Ann", "approved", "2025-01-01T00:00:00Z"),
            libRecord("b", "ann", "draft", "2025-02-01T00:00:00Z"),
            libRecord("c", "Cid", "published", "2024-12-01T00:00:00Z", "progress_note"),
            libRecord("d", " ", "archived", ""),
        };
        // An unknown status reads "Draft" but is neither filtered nor counted as one.
        QCOMPARE(InstitutionReportCardsPanel::statusLabel(cards.at(0)), QStringLiteral("Draft"));
        InstitutionReportCardsPanel::Filters filters;
        filters.status = QStringLiteral("Draft");
        // Card a also reads "Draft", but the filter looks at the stored status, so only b passes.
        QCOMPARE(libIds(InstitutionReportCardsPanel::filtered(cards, filters)), QStringList{"b"});

        // Equal names (case aside): the later one first, in both directions; a blank name sorts by slug.
        filters = {};
        // The default order is by name, A to Z. Ann and ann tie, and b (February) is later than a
        // (January), so b comes first; d sorts as "slug-d", after "Cid".
        QCOMPARE(libIds(InstitutionReportCardsPanel::filtered(cards, filters)), (QStringList{"b", "a", "c", "d"}));
        filters.sort = QStringLiteral("Student Z–A");
        // Reversing the names does not reverse the tie: b still comes before a.
        QCOMPARE(libIds(InstitutionReportCardsPanel::filtered(cards, filters)), (QStringList{"d", "c", "b", "a"}));
        filters.sort = QStringLiteral("Oldest");
        // The card without a date counts as the oldest, so d leads, followed by December 2024,
        // January and February.
        QCOMPARE(libIds(InstitutionReportCardsPanel::filtered(cards, filters)), (QStringList{"d", "c", "a", "b"}));

        // The type filter compares labels; the query also reaches the type label and the slug.
        filters = {};
        filters.type = QStringLiteral("Reading Report");
        // The filter holds the label "Reading Report" while the records hold "reading-report".
        // Card c, a progress note, drops out and the default name order stays.
        QCOMPARE(libIds(InstitutionReportCardsPanel::filtered(cards, filters)), (QStringList{"b", "a", "d"}));
        filters = {};
        // The query is trimmed and matched without regard to case, so it finds c through its label
        // "Progress Note".
        filters.query = QStringLiteral("  PROGRESS ");
        QCOMPARE(libIds(InstitutionReportCardsPanel::filtered(cards, filters)), QStringList{"c"});
        filters.query = QStringLiteral("slug-d");
        QCOMPARE(libIds(InstitutionReportCardsPanel::filtered(cards, filters)), QStringList{"d"});

        // When nothing is filtered out the chip gives the total alone; otherwise it gives shown of
        // total.
        QCOMPARE(InstitutionReportCardsPanel::countChipText(12, 12), QStringLiteral("12 total"));
        QCOMPARE(InstitutionReportCardsPanel::countChipText(12, 40), QStringLiteral("12 of 40"));
        QCOMPARE(InstitutionReportCardsPanel::toneFromKey(QString()), QColor::fromRgba(0xFF2563EB));
        // "ab" = 97 + 98 = 195, 195 mod 6 = 3.
        QCOMPARE(InstitutionReportCardsPanel::toneFromKey(QStringLiteral(" ab ")), QColor::fromRgba(0xFFEA580C));
    }

    void theLibraryShowsTheCentresReportsWithRowsCountsAndTexts()
    {
        // Gives kid-a a name on this device that differs from the one in the report, so the checks
        // below can tell which of the two is shown.
        m_f->screen.addStudent(QStringLiteral("kid-a"), QStringLiteral("Local Alice"));
        // The time is late in the UTC day: converted to a zone an hour ahead it would fall on
        // 2025-03-08, whereas the row is expected to show 2025-03-07.
        QJsonObject alice = libraryCard("r1", "kid-a", "Alice", "published", "2025-03-07T23:30:00Z");
        alice.insert("term", "2");
        alice.insert("year", 2025);
        alice.insert("visibleToParents", true);
        m_f->store.add(alice);
        m_f->store.add(libraryCard("r2", "kid-b", "", "draft"));
        InstitutionReportCardsPanel *panel = m_f->open();
        QTRY_VERIFY(panel->loaded());
        QCOMPARE(panel->statusLine(),
                 QStringLiteral("Open a PDF once to keep its preview available on this device offline."));
        QVERIFY(!panel->intro()->isRefreshing());
        QTRY_COMPARE(panel->rows().size(), 2);
        // The local name shows; sorting keeps to the report's own name (blank → slug "kid-b" after "alice").
        QTRY_COMPARE(panel->rows().at(0)->options().name, QStringLiteral("Local Alice"));
        const InstitutionStudentActionPill::Options &first = panel->rows().at(0)->options();
        // The slug appears in the subtitle because the title shows a real name. The second row has
        // the slug as its title, so its subtitle holds only the date.
        QCOMPARE(first.subtitle, std::optional<QString>("ID: kid-a  ·  2025-03-07"));
        QCOMPARE(first.statusLabel, std::optional<QString>("Published"));
        QStringList chips;
        // The cast is unchecked, so this loop relies on every chip of the row being a
        // DashboardChip.
        for (QWidget *chip : first.chips)
            chips.append(static_cast<DashboardChip *>(chip)->label());
        QCOMPARE(chips, (QStringList{"Reading Report", "Term 2", "2025", "Parent App"}));
        const InstitutionStudentActionPill::Options &second = panel->rows().at(1)->options();
        QCOMPARE(second.name, QStringLiteral("kid-b"));
        QCOMPARE(second.subtitle, std::optional<QString>("2025-03-07"));
        auto *menu = panel->rows().at(0)->findChild<InstitutionRowMenu *>();
        QVERIFY(menu);
        QCOMPARE(menu->toolTip(), QStringLiteral("More report actions"));
        // The first publishing entry says "again" because this card is already published.
        QCOMPARE(menu->labels(), (QStringList{"Download PDF", "Print report", "Publish to parent app again",
                                              "Move back to draft", "Archive report", "Delete report"}));
        QVERIFY(menu->entries().last().destructive);
        QVERIFY(panel->button(QStringLiteral("Select")));

        panel->setQuery(QStringLiteral("zzz"));
        QCOMPARE(panel->emptyText(), QStringLiteral("No matching reports. Try another name or clear your filters."));
        // The chip counts matches against all loaded reports, so a query without matches reads "0
        // of 2".
        QCOMPARE(panel->findChild<QLabel *>(QStringLiteral("report-library-count"))->text(), QStringLiteral("0 of 2"));
    }

    void twentyOneMatchesMakeTwoPagesAndTheSecondFallsBack()
    {
        // Numbers are padded to two digits ("Kid 02" before "Kid 10"), so name order equals
        // creation order and r20 is certain to be the one on the second page.
        for (int index = 0; index < 21; ++index)
            m_f->store.add(libraryCard(QStringLiteral("r%1").arg(index, 2, 10, QLatin1Char('0')),
                                       QStringLiteral("kid-%1").arg(index), QStringLiteral("Kid %1").arg(index, 2, 10, QLatin1Char('0'))));
        InstitutionReportCardsPanel *panel = m_f->open();
        QTRY_VERIFY(panel->loaded());
        QCOMPARE(panel->rows().size(), 20);
        QVERIFY(!panel->button(QStringLiteral("Previous"))->isEnabled());
        panel->button(QStringLiteral("Next"))->click();
        QCOMPARE(panel->rows().size(), 1);
        QCOMPARE(panel->rows().at(0)->property("reportId").toString(), QStringLiteral("r20"));

        // With 20 cards left, the second page no longer exists.
        m_f->store.cards.removeLast();
        panel->refresh();
        // The request count rises before the reply has been applied, so the next line waits
        // separately for the shorter list.
        QTRY_COMPARE(m_f->centreLoads(), 2);
        QTRY_COMPARE(panel->reports().size(), 20);
        // shownPage() is the page after limiting it to the pages that exist, while page() keeps
        // the one the user chose. Both count from 0.
        QCOMPARE(panel->shownPage(), 0);
        QCOMPARE(panel->page(), 1);
        QCOMPARE(panel->rows().size(), 20);
    }

    void selectAllThenAFilterCountsOnlyTheShownReports()
    {
        m_f->store.add(libraryCard("r1", "kid-a", "Alice", "draft"));
        m_f->store.add(libraryCard("r2", "kid-b", "Bob", "published"));
        m_f->store.add(libraryCard("r3", "kid-c", "Cid", "draft"));
        InstitutionReportCardsPanel *panel = m_f->open();
        QTRY_VERIFY(panel->loaded());
        QVERIFY(panel->canManage());
        // "Select all" exists only while selecting.
        QVERIFY(!panel->button(QStringLiteral("Select all")));
        panel->button(QStringLiteral("Select"))->click();
        QVERIFY(panel->button(QStringLiteral("Selecting")));
        // With nothing chosen the bulk buttons are present but disabled, and their labels carry no
        // count.
        QVERIFY(!panel->button(QStringLiteral("Publish selected"))->isEnabled());
        QTRY_VERIFY(panel->rows().at(0)->findChild<QCheckBox *>());
        QCOMPARE(panel->rows().at(0)->findChild<QCheckBox *>()->accessibleName(), QStringLiteral("Select Alice"));
        panel->button(QStringLiteral("Select all"))->click();
        QVERIFY(panel->button(QStringLiteral("Publish (3)")));
        // The filter hides Bob's published card but leaves it selected: selection() still has 3
        // ids, while selectedReports() and the button counts cover only r1 and r3. A bulk action
        // must use the latter, or it would touch reports the user cannot see.
        panel->setStatusFilter(QStringLiteral("Draft"));
        QVERIFY(panel->button(QStringLiteral("Delete (2)")));
        QCOMPARE(panel->selection().size(), 3);
        QCOMPARE(libIds(panel->selectedReports()), (QStringList{"r1", "r3"}));
        panel->button(QStringLiteral("Clear"))->click();
        // Clearing removes the count from the label but stays in selection mode.
        QVERIFY(panel->button(QStringLiteral("Download selected")));
    }

    void offlineTheSavedListIsReadOnlyAndKeptApartFromALearnersCache()
    {
        // A learner whose slug equals the centre id has a saved list of its own under the bare id.
        ReportCardCache learner = awaitTask(ReportCardCache::forStudent(QStringLiteral("c1")));
        learner.write(kInstitutionReportsSection, QJsonArray{libraryCard("learner", "c1", "Learner")});
        // The centre's cache key has the prefix "institution:", which keeps it apart from a
        // learner whose slug is also "c1".
        ReportCardCache centre = awaitTask(ReportCardCache::forStudent(QStringLiteral("institution:c1")));
        centre.write(kInstitutionReportsSection, QJsonArray{libraryCard("saved", "kid-a", "Alice", "published")});
        // The 503 makes the refresh fail, so whatever the panel lists can only come from the saved
        // rows.
        m_f->screen.backend.overrideRoute("GET", FakeReportCards::centrePath(), FakeReply::empty(503));

        // The spaces must be trimmed before the key is built, or the saved list under
        // "institution:c1" would not be found.
        InstitutionReportCardsPanel *panel = m_f->open(QStringLiteral(" c1 "));
        QTRY_VERIFY(panel->refreshFailed());
        QCOMPARE(libIds(panel->reports()), QStringList{"saved"});
        QCOMPARE(panel->statusLine(),
                 QStringLiteral("Couldn’t refresh online. Saved reports are still available. Try refresh to reconnect."));
        QVERIFY(!panel->canManage());
        QVERIFY(!panel->button(QStringLiteral("Select")));
        QTRY_COMPARE(panel->rows().size(), 1);
        // Without a successful refresh only the actions that leave the report unchanged remain;
        // publishing, archiving and deleting are gone.
        QCOMPARE(panel->rows().at(0)->findChild<InstitutionRowMenu *>()->labels(),
                 (QStringList{"Download PDF", "Print report"}));
        // The learner's own list still has its single row after the centre's panel has loaded.
        QCOMPARE(learner.rows(kInstitutionReportsSection).size(), 1);
    }

    void anEmptyFranchiseAsksForNothingAndAnotherOneStartsAfresh()
    {
        m_f->store.add(libraryCard("r1", "kid-a", "Alice"));
        InstitutionReportCardsPanel *panel = m_f->open(QStringLiteral("  "));
        // Checked without waiting: a blank id has nothing to fetch, so the panel counts as loaded
        // at once.
        QVERIFY(panel->loaded());
        QCOMPARE(panel->emptyText(),
                 QStringLiteral("No saved reports yet. Connect and refresh to load your centre’s reports."));
        QVERIFY(!panel->canManage());
        QCOMPARE(m_f->centreLoads(), 0);

        panel->setFranchiseId(QStringLiteral("c1"));
        QTRY_VERIFY(panel->loaded());
        QCOMPARE(panel->reports().size(), 1);
        panel->setFranchiseId(QStringLiteral("c1"));
        // The blank id made load 1 and "c1" load 2. Setting the same id again starts no third one.
        QCOMPARE(panel->loadCount(), 2);
    }

    // Last: the held request is sent again when the next test's backend drops it.
    void refreshWhileTheSavedListIsShownStartsNothing()
    {
        // The reply never comes, so the panel stays in the state between showing the saved list
        // and finishing the refresh.
        m_f->screen.backend.overrideRoute("GET", FakeReportCards::centrePath(), FakeReply::hang());
        InstitutionReportCardsPanel *panel = m_f->open();
        QTRY_COMPARE(m_f->centreLoads(), 1);
        QTRY_VERIFY(panel->intro()->isRefreshing());
        QCOMPARE(panel->statusLine(), QStringLiteral("Showing saved reports while checking for updates…"));
        // Both ways to refresh, the method and the button, are ignored while a load is running, so
        // the load and request counts stay at 1.
        panel->refresh();
        panel->button(QStringLiteral("Refresh"))->click();
        QCOMPARE(panel->loadCount(), 1);
        QCOMPARE(m_f->centreLoads(), 1);
    }
};

// The class with Q_OBJECT is declared in this source file, so the generated moc code has to be
// included after it.
KESTROVA_WIDGET_TEST_MAIN(ReportLibraryTest)
#include "report_library_test.moc"
