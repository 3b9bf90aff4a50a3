/*
 * Runs the catch-up section card on its own, fed with hand-made lesson rows. show() builds the
 * card around m_state, which outlives it, so a second call acts like a reload that keeps the
 * selection. Clicks on rows and chips go through the card into m_state, and the removal callback
 * records the rows it gets in m_removed and can be held open by m_removeGate. init gives each case
 * a fresh state before the first show().
 */
#include "test_environment.h"

#include "core/async.h"
#include "core/kestrova_application.h"
#include "features/centre/dashboard/views/dashboard_page_controls.h"
#include "features/centre/dashboard/views/institution_catchup_section_card.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

// Gives each row distinct searchable values. Row 3 of "kid" has key local:kid3, slug kid-3, number
// N1003 and slot 11:00. The hour is 8 + i % 10 with two digits, so row 1 is at 09:00 and row 10
// starts again at 08:00.
QList<QVariantMap> lessons(int count, const QString &prefix = QStringLiteral("kid"))
{
    QList<QVariantMap> rows;
    for (int i = 0; i < count; ++i)
        rows.append({{"workflow_key", QStringLiteral("local:%1%2").arg(prefix).arg(i)},
                     {"slug", QStringLiteral("%1-%2").arg(prefix).arg(i)},
                     {"name", QStringLiteral("Learner %1").arg(i)},
                     {"studentNumber", QStringLiteral("N%1").arg(1000 + i)},
                     {"catchup_slot", QStringLiteral("%1:00").arg(8 + i % 10, 2, 10, QLatin1Char('0'))}});
    return rows;
}

// Gives an empty string when the card has no page controls or no range label, which is what a card
// with a single page is compared with.
QString rangeOf(const InstitutionCatchupSectionCard &card)
{
    DashboardPageControls *pages = card.pageControls();
    return pages && pages->rangeLabel() ? pages->rangeLabel()->text() : QString();
}

} // namespace

class CatchupSectionCardTest : public QObject
{
    Q_OBJECT

    std::shared_ptr<CatchupCardState> m_state;
    std::unique_ptr<InstitutionCatchupSectionCard> m_card;
    // One entry for each call of the removal callback, holding the rows passed to it.
    QList<QList<QVariantMap>> m_removed;
    // Empty lets a removal finish at once; when filled, the removal waits until the case completes
    // it.
    std::optional<SharedResult<>> m_removeGate;

    InstitutionCatchupSectionCard &show(const QList<QVariantMap> &rows)
    {
        // The old card goes before the new one is built, so two cards do not work on the same
        // state.
        m_card.reset();
        m_card = std::make_unique<InstitutionCatchupSectionCard>(
            m_state, QStringLiteral("To do at home"), rows, [] {},
            [this](QList<QVariantMap> selected) -> QCoro::Task<> {
                // Recorded before the wait, so a case can read the rows while the removal is still
                // pending.
                m_removed.append(selected);
                if (m_removeGate)
                    co_await *m_removeGate;
            },
            [](const QVariantMap &row, bool selected, std::function<void()> toggle, QWidget *parent) -> QWidget * {
                auto *button = new QPushButton(row.value("slug").toString() + (selected ? QStringLiteral(" ✓") : QString()), parent);
                button->setObjectName(QStringLiteral("row"));
                // The button is also the context of the connection, so the toggle cannot be called
                // after the button is gone.
                QObject::connect(button, &QPushButton::clicked, button, [toggle] { toggle(); });
                return button;
            },
            nullptr,
            InstitutionCatchupSectionCard::TextKeys{QStringLiteral("catchup.homeTodo"), QStringLiteral("catchup.homeTodoDetail"),
                                                    QStringLiteral("catchup.emptyTodo"), QStringLiteral("catchup.removeSelected")});
        m_card->show();
        return *m_card;
    }

private Q_SLOTS:
    void init()
    {
        m_state = std::make_shared<CatchupCardState>();
        m_removed.clear();
        m_removeGate.reset();
    }

    void cleanup() { m_card.reset(); }

    // A page holds 15 rows, so 31 make pages of 15, 15 and 1. Exactly 15 fit on one page, and no
    // range is shown.
    void pages_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("ranges");
        QTest::newRow("31") << 31 << QStringList{"1\u201315 of 31", "16\u201330 of 31", "31\u201331 of 31"};
        QTest::newRow("15") << 15 << QStringList{QString()};
    }

    void pages()
    {
        QFETCH(int, count);
        QFETCH(QStringList, ranges);
        InstitutionCatchupSectionCard &card = show(lessons(count));
        for (int page = 0; page < ranges.size(); ++page) {
            QCOMPARE(rangeOf(*m_card), ranges.at(page));
            // On the third page of 31 this is min(15, 31 - 30), a single row.
            QCOMPARE(int(m_card->rowWidgets().size()), std::min(15, count - page * 15));
            if (page + 1 < ranges.size())
                QTest::mouseClick(m_card->pageControls()->nextButton(), Qt::LeftButton);
        }
        if (ranges.size() > 1) {
            QVERIFY(!m_card->pageControls()->nextButton()->isEnabled());
            // Typing on the last page returns to the first.
            QTest::keyClicks(m_card->searchField(), QStringLiteral("Learner"));
            // "Learner" is in all 31 names, so the total stays the same and only the page can
            // change the range.
            QCOMPARE(m_card->state().page, 0);
            QCOMPARE(rangeOf(*m_card), QStringLiteral("1\u201315 of 31"));
            QVERIFY(!m_card->pageControls()->previousButton()->isEnabled());
        }
        Q_UNUSED(card);
    }

    void search_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("count");
        QTest::addColumn<int>("rows");
        // The row holds N1003, so the search ignores case.
        QTest::newRow("number") << "n1003" << "1 of 5" << 1;
        QTest::newRow("slot") << "09:00" << "1 of 5" << 1;
        // Blanks alone are no query: the chip shows the total and not a share.
        QTest::newRow("everything") << "  " << "5 total" << 5;
        // Only "Kim (twin)" contains the bracket; read as a regular expression it would be
        // invalid, and ".*" below would match all five rows.
        QTest::newRow("bracket is text") << "(" << "1 of 5" << 1;
        QTest::newRow("pattern is text") << ".*" << "0 of 5" << 0;
        QTest::newRow("nothing") << "zebra" << "0 of 5" << 0;
    }

    void search()
    {
        QFETCH(QString, query);
        QFETCH(QString, count);
        QFETCH(int, rows);
        QList<QVariantMap> five = lessons(4);
        // This row has no number and no slot, so the search also meets missing fields.
        five.append({{"workflow_key", "local:odd"}, {"slug", "odd"}, {"name", "Kim (twin)"}});
        show(five);
        QTest::keyClicks(m_card->searchField(), query);
        QCOMPARE(m_card->countChip()->text(), count);
        QCOMPARE(int(m_card->rowWidgets().size()), rows);
        QCOMPARE(bool(m_card->noMatchLabel()), rows == 0);
        if (rows == 0)
            QCOMPARE(m_card->noMatchLabel()->text(), QStringLiteral("No students match this search yet."));
        // The clear button depends on the trimmed text, so two blanks do not bring it up.
        QCOMPARE(m_card->clearSearchButton()->isVisibleTo(m_card.get()), !query.trimmed().isEmpty());
    }

    void selectAllMatchesAcrossPages()
    {
        // 32 rows make pages of 15, 15 and 2. The clicks pick a0 on the first page and b11 as the
        // last row of the third.
        QList<QVariantMap> rows = lessons(20, QStringLiteral("a"));
        rows.append(lessons(12, QStringLiteral("b")));
        show(rows);
        // An earlier selection that does not match goes.
        QTest::mouseClick(m_card->rowWidgets().at(0), Qt::LeftButton);
        QTest::mouseClick(m_card->pageControls()->nextButton(), Qt::LeftButton);
        QTest::mouseClick(m_card->pageControls()->nextButton(), Qt::LeftButton);
        QTest::mouseClick(m_card->rowWidgets().last(), Qt::LeftButton);
        QCOMPARE(m_card->removeChip()->text(), QStringLiteral("Remove selected (2)"));
        // "a-" occurs only in the slugs a-0 to a-19, which leaves 20 matches, more than one page
        // shows.
        QTest::keyClicks(m_card->searchField(), QStringLiteral("a-"));
        QTest::mouseClick(m_card->selectAllChip(), Qt::LeftButton);
        QCOMPARE(m_card->removeChip()->text(), QStringLiteral("Remove selected (20)"));
        // Select all replaces the selection with the matches: b11 goes, where adding to it would
        // have given 21.
        QVERIFY(!m_state->selection.contains(QStringLiteral("local:b11")));
        QTest::mouseClick(m_card->clearChip(), Qt::LeftButton);
        QCOMPARE(m_card->removeChip()->text(), QStringLiteral("Remove selected"));
        QVERIFY(!m_card->removeChip()->isEnabled());
    }

    void mergeDropsLeftKeysAndSameLearnerLessonsApart()
    {
        // Two lessons share the slug kid and differ only in their key; the third row has no key
        // and an empty slug.
        QList<QVariantMap> rows{{{"workflow_key", "remote:1"}, {"slug", "kid"}, {"name", "Kim"}},
                                {{"workflow_key", "remote:2"}, {"slug", "kid"}, {"name", "Kim"}},
                                {{"slug", ""}, {"name", "Nobody"}}};
        show(rows);
        QTest::mouseClick(m_card->rowWidgets().at(0), Qt::LeftButton);
        QCOMPARE(m_state->selection, (QSet<QString>{"remote:1"}));
        QTest::mouseClick(m_card->rowWidgets().at(1), Qt::LeftButton);
        QTest::mouseClick(m_card->rowWidgets().at(2), Qt::LeftButton);
        // Clicking the third row adds nothing, as it has no key to be selected by.
        QCOMPARE(m_state->selection, (QSet<QString>{"remote:1", "remote:2"}));
        // The next merge no longer has lesson 1.
        rows.removeFirst();
        show(rows);
        // Building the card drops keys that have no row any more, so a vanished lesson cannot be
        // counted or removed.
        QCOMPARE(m_state->selection, (QSet<QString>{"remote:2"}));
        QCOMPARE(m_card->removeChip()->text(), QStringLiteral("Remove selected (1)"));
    }

    void removalTurnsTheChipOff()
    {
        show(lessons(3));
        // Clicked in the order 2, 0, while the callback must get the rows in card order.
        QTest::mouseClick(m_card->rowWidgets().at(2), Qt::LeftButton);
        QTest::mouseClick(m_card->rowWidgets().at(0), Qt::LeftButton);
        // The gate must be in place before the click, or the removal would end before its running
        // state could be checked.
        m_removeGate.emplace();
        QTest::mouseClick(m_card->removeChip(), Qt::LeftButton);
        QVERIFY(!m_card->removeChip()->isEnabled());
        QVERIFY(m_state->removing);
        QCOMPARE(m_removed.size(), 1);
        QStringList slugs;
        for (const QVariantMap &row : m_removed.first())
            slugs.append(row.value("slug").toString());
        QCOMPARE(slugs, (QStringList{"kid-0", "kid-2"}));
        // The confirmation was cancelled: the removal returns normally all the same.
        m_removeGate->complete();
        QTRY_VERIFY(!m_state->removing);
        // The selection is emptied whenever the removal returns normally, whether or not rows were
        // taken away.
        QVERIFY(m_state->selection.isEmpty());
        QCOMPARE(m_card->removeChip()->text(), QStringLiteral("Remove selected"));
    }

    void emptyCard()
    {
        show({});
        // With no rows there is nothing to search, but the refresh button stays so that lessons
        // can still be fetched.
        QVERIFY(!m_card->searchField());
        QCOMPARE(m_card->findChild<QLabel *>(QStringLiteral("catchupCardEmpty"))->text(), QStringLiteral("No lessons waiting here."));
        QVERIFY(m_card->findChild<QToolButton *>(QStringLiteral("catchupCardRefresh")));
    }
};

KESTROVA_WIDGET_TEST_MAIN(CatchupSectionCardTest)
#include "catchup_section_card_test.moc"
