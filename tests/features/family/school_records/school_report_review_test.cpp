/*
 * Checks the page on which a user picks the marks to take over from a read report. The tests build
 * SchoolReportReview from short text lines and drive it through its methods or its widgets, or
 * open it on a Navigator and wait for the import it answers with. Marks are known by their index
 * in the draft: the chosen period decides which are visible, ticks put them in the selected set,
 * and that set decides whether they can be added. Widgets are settled after a change, before the
 * page is looked at again.
 */
#include "await_task.h"
#include "school_widget_helpers.h"
#include "test_environment.h"

#include "features/family/school_records/school_report_review.h"
#include "features/family/school_records/zoomable_image_view.h"
#include "kit/zori/zori_cards.h"
#include "platform/routing/navigator.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QImageWriter>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardItemModel>
#include <QTest>
#include <QToolButton>

namespace {
// Rows as "text" or "text@confidence".
SchoolReportDraft reviewDraft(const QStringList &lines)
{
    QList<ReportTextRow> rows;
    for (const QString &line : lines) {
        // "Maths 60%@0.69" splits at position 9 into the text "Maths 60%" and the confidence 0.69.
        // Without an @ the whole line is the text and the confidence stays empty.
        const qsizetype at = line.indexOf(QLatin1Char('@'));
        if (at < 0)
            rows << ReportTextRow{line, 1, std::nullopt};
        else
            rows << ReportTextRow{line.left(at), 2, line.mid(at + 1).toDouble()};
    }
    return SchoolReportDraft(rows);
}

// The page shows the picture, so this is a real PNG encoded in memory and not just a matching
// header.
SchoolFile reviewPng()
{
    QImage image(40, 60, QImage::Format_RGB32);
    image.fill(Qt::white);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return SchoolFile(QStringLiteral("report.png"), QStringLiteral("image/png"), buffer.data());
}

// A portrait photo as phones store it: the picture lying on its side, with EXIF orientation 6
// saying how to turn it back.
SchoolFile sidewaysJpeg()
{
    // Wider than tall, 60 by 40, so the picture comes out upright only if the orientation stored
    // with it is applied.
    QImage lying(60, 40, QImage::Format_RGB32);
    lying.fill(Qt::white);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // The writer is a temporary that ends with this statement, before the buffer is copied.
    QImageWriter(&buffer, "jpeg").write(lying);
    QByteArray data = buffer.data();
    // The sizes are given because the data contains zero bytes, where a plain C string would end.
    const QByteArray tiff = QByteArray("MM\x00\x2a\x00\x00\x00\x08", 8) + QByteArray("\x00\x01", 2)
                            + QByteArray("\x01\x12\x00\x03\x00\x00\x00\x01\x00\x06\x00\x00", 12) + QByteArray(4, '\0');
    const QByteArray payload = QByteArray("Exif\x00\x00", 6) + tiff;
    QByteArray segment("\xff\xe1", 2);
    // A JPEG segment's length counts its own two bytes but not the marker before it. The payload
    // is 6 + 26 = 32 bytes, so 34 is written.
    const int length = int(payload.size()) + 2;
    // JPEG stores lengths with the high byte first.
    segment.append(char(length >> 8)).append(char(length & 0xff)).append(payload);
    // Position 2 is just after the two-byte start marker, so the segment comes before the picture
    // data.
    data.insert(2, segment);
    return SchoolFile(QStringLiteral("photo.jpg"), QStringLiteral("image/jpeg"), data);
}

// Cards are told apart by their id, not by an object name. An unknown id gives nullptr.
ZoriExpandableCard *reviewCard(const QWidget *root, const QString &id)
{
    for (ZoriExpandableCard *card : root->findChildren<ZoriExpandableCard *>()) {
        if (card->id() == id)
            return card;
    }
    return nullptr;
}

// The position in this list is not always the mark's index: with "Term 1" chosen in the two-term
// report, the second tick belongs to mark 2.
QList<QCheckBox *> reviewTicks(const QWidget *root)
{
    QList<QCheckBox *> ticks;
    for (QCheckBox *tick : root->findChildren<QCheckBox *>("review-mark"))
        ticks << tick;
    return ticks;
}

// Gives four marks, numbered row by row: 0 and 1 are Mathematics in terms 1 and 2, and 2 and 3 are
// English in terms 1 and 2.
const QStringList kTwoTerms{"Subject Term 1 Term 2", "Mathematics 60% 70%", "English 50% 55%"};
} // namespace

class SchoolReportReviewTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void noPeriodsShowsEverything()
    {
        // After the file and draft come the largest number of marks, the subjects already in the
        // record, the record's own period if it has one, and whether to show Afrikaans.
        SchoolReportReview review(reviewPng(), reviewDraft({"Mathematics 75%", "English B"}), 30, {}, std::nullopt, false);
        QVERIFY(!review.findChild<QComboBox *>("review-period"));
        // An empty string means "marks without a term" and counts as a choice. No value at all
        // would mean that nothing has been chosen yet.
        QCOMPARE(review.period(), std::optional<QString>(QString()));
        QCOMPARE(review.visible(), (QList<int>{0, 1}));
        QCOMPARE(reviewTicks(&review).size(), 2);
        QCOMPARE(reviewTicks(&review).first()->text(), QStringLiteral("Mathematics · 75%"));
        review.findChild<QPushButton *>("review-select-all")->click();
        settleWidgets();
        QVERIFY(review.canAdd());
        QCOMPARE(review.findChild<QPushButton *>("review-add")->text(), QStringLiteral("Add 2 reviewed marks"));
        const SchoolReportImport import = review.import();
        QCOMPARE(import.importedEntries.size(), 2);
        // The empty period is not passed on: the import leaves its period unset.
        QVERIFY(!import.importedPeriod);
    }

    // With two terms the page makes no choice of its own. Until the user picks one there are no
    // rows to tick and no button to select them all.
    void termsWaitForAChoice()
    {
        SchoolReportReview review(reviewPng(), reviewDraft(kTwoTerms), 30, {}, std::nullopt, false);
        auto *choice = review.findChild<QComboBox *>("review-period");
        QVERIFY(choice);
        QCOMPARE(choice->currentIndex(), -1);
        QCOMPARE(choice->placeholderText(), QStringLiteral("Choose a term"));
        QVERIFY(reviewTicks(&review).isEmpty());
        QVERIFY(!review.findChild<QPushButton *>("review-select-all"));
        review.choosePeriod("Term 1");
        settleWidgets();
        // Marks 0 and 2 are the Term 1 column; 1 and 3 belong to Term 2.
        QCOMPARE(review.visible(), (QList<int>{0, 2}));
        reviewTicks(&review).first()->click();
        settleWidgets();
        QCOMPARE(review.selected().size(), 1);
        // Emitted by hand because QComboBox sends activated() when a user picks an item, not when
        // code changes the index.
        Q_EMIT review.findChild<QComboBox *>("review-period")->activated(1);
        QTRY_COMPARE(review.period(), std::optional<QString>("Term 2"));
        settleWidgets();
        // A change of term drops the earlier ticks, so marks that are no longer shown cannot slip
        // into the import.
        QVERIFY(review.selected().isEmpty());
        QCOMPARE(review.visible(), (QList<int>{1, 3}));
    }

    void recordPeriodLimitsTheChoice()
    {
        SchoolReportReview other(reviewPng(), reviewDraft({"Subject Term 1", "Mathematics 60%"}), 30, {}, QString("Term 2"), false);
        // A single term is chosen at once, even though the record's own term differs and its marks
        // cannot be imported.
        QCOMPARE(other.period(), std::optional<QString>("Term 1"));
        QVERIFY(other.selectable().isEmpty());
        QVERIFY(!reviewTicks(&other).first()->isEnabled());
        // The method refuses the tick as well, so the rule does not rest on the disabled checkbox
        // alone.
        other.setTicked(0, true);
        QVERIFY(other.selected().isEmpty());
        // Whether an item is enabled is kept in the QStandardItem, which the combo box's general
        // model type does not offer.
        auto *model = qobject_cast<QStandardItemModel *>(other.findChild<QComboBox *>("review-period")->model());
        QVERIFY(!model->item(0)->isEnabled());
        QVERIFY(labelTexts(&other).contains(
            "This record already has marks. Import only its reporting period; start a separate record for another term."));

        // Terms are compared without regard to capitals or outer spaces, so " term 2 " leaves
        // "Term 2" open and blocks "Term 1".
        SchoolReportReview same(reviewPng(), reviewDraft({"Subject Term 1 Term 2", "Mathematics 60% 70%"}), 30, {}, QString(" term 2 "),
                                false);
        auto *items = qobject_cast<QStandardItemModel *>(same.findChild<QComboBox *>("review-period")->model());
        QVERIFY(!items->item(0)->isEnabled());
        QVERIFY(items->item(1)->isEnabled());

        // Marks without a term may join a record of any period: Art 70% stands before the heading,
        // has no term and can be added to the Term 2 record.
        SchoolReportReview unlabelled(reviewPng(), reviewDraft({"Art 70%", "Subject Term 1", "Mathematics 60%"}), 30, {},
                                      QString("Term 2"), false);
        unlabelled.choosePeriod(QString());
        unlabelled.setTicked(0, true);
        QVERIFY(unlabelled.canAdd());
        QCOMPARE(unlabelled.findChild<QComboBox *>("review-period")->itemText(0), QStringLiteral("No labelled term"));
    }

    void existingSubjectsCannotBeTicked()
    {
        // " maths " blocks "Maths", so existing subjects are also matched without regard to
        // capitals and outer spaces.
        SchoolReportReview review(reviewPng(), reviewDraft({"Maths 60%", "English 70%"}), 30, {" maths "}, std::nullopt, false);
        QVERIFY(labelTexts(&review, "review-mark-detail").first().contains(
            "Already in your record. Edit the existing mark below the report instead."));
        QVERIFY(!reviewTicks(&review).first()->isEnabled());
        review.selectAll();
        // Selecting all passes over the blocked subject and leaves just English, mark 1.
        QCOMPARE(review.selected(), QSet<int>{1});
    }

    void oneMarkPerSubject()
    {
        SchoolReportReview review(reviewPng(), reviewDraft({"Maths 60%", "Maths 13/20"}), 30, {}, std::nullopt, false);
        // Selecting all would tick Maths twice, which could not be added, so it is not offered.
        QVERIFY(!review.canSelectAll());
        QVERIFY(!review.findChild<QPushButton *>("review-select-all")->isEnabled());
        // Both ticks are accepted. The clash is explained on the page and blocks adding, which
        // leaves the user to decide which mark to drop.
        review.setTicked(0, true);
        review.setTicked(1, true);
        settleWidgets();
        QVERIFY(!review.canAdd());
        QVERIFY(!review.findChild<QPushButton *>("review-add")->isEnabled());
        QCOMPARE(labelTexts(&review, "review-one-per-subject"),
                 QStringList{"Choose only one mark per subject for this period."});
    }

    void atMostMaxMarks()
    {
        // The limit is 2 with three different subjects, so it is the number of marks alone that
        // stands in the way.
        SchoolReportReview review(reviewPng(), reviewDraft({"Maths 60%", "Art 50%", "Music 40%"}), 2, {}, std::nullopt, false);
        QVERIFY(!review.canSelectAll());
        for (int i = 0; i < 3; ++i)
            review.setTicked(i, true);
        settleWidgets();
        QVERIFY(!review.canAdd());
        QCOMPARE(labelTexts(&review, "review-at-most"), QStringList{"Choose at most 2 marks for this record."});

        // With room for no marks, even a single tick must not enable the button.
        SchoolReportReview none(reviewPng(), reviewDraft({"Maths 60%"}), 0, {}, std::nullopt, false);
        none.setTicked(0, true);
        QVERIFY(!none.canAdd());
        QVERIFY(!none.findChild<QPushButton *>("review-add")->isEnabled());
    }

    // The warning starts strictly below 0.7, so 0.7 itself passes. A row without a confidence is
    // not treated as uncertain.
    void uncertainRows_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<bool>("uncertain");
        QTest::newRow("0.69") << "Maths 60%@0.69" << true;
        QTest::newRow("0.7") << "Maths 60%@0.7" << false;
        QTest::newRow("none") << "Maths 60%" << false;
    }

    void uncertainRows()
    {
        QFETCH(QString, row);
        QFETCH(bool, uncertain);
        SchoolReportReview review(reviewPng(), reviewDraft({row}), 30, {}, std::nullopt, false);
        QCOMPARE(labelTexts(&review, "review-mark-detail").first().contains(
                     "Uncertain text — check carefully against the original."),
                 uncertain);
    }

    // The two columns begin at a width of exactly 900, measured on the body inside the page and
    // not on the window.
    void layoutFollowsTheWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("sideBySide");
        QTest::newRow("899") << 899 << false;
        QTest::newRow("900") << 900 << true;
    }

    void layoutFollowsTheWidth()
    {
        QFETCH(int, width);
        QFETCH(bool, sideBySide);
        SchoolReportReview review(reviewPng(), reviewDraft({"Maths 60%"}), 30, {}, std::nullopt, false);
        // Starts wider than needed because the page around the body takes some of the width.
        review.resize(width + 200, 1000);
        review.show();
        QVERIFY(QTest::qWaitForWindowExposed(&review));
        auto *body = review.findChild<QWidget *>("review-body");
        // The body is as wide as the page's column: the page is sized until the body gets `width`.
        for (int step = 0; step < 8 && body->width() != width; ++step) {
            // Takes the body's surplus off the page: if a page of 1100 gives a body of 1000 and
            // 900 is wanted, the page becomes 1000. A few rounds may be needed, as the space
            // around the body can change with the width.
            review.resize(review.width() - (body->width() - width), 1000);
            QTest::qWait(10);
        }
        // Stops the test if the rounds ran out, since the layout checks below mean nothing at
        // another width.
        QCOMPARE(body->width(), width);
        QCOMPARE(review.sideBySide(), sideBySide);
        auto *preview = review.findChild<QWidget *>("school-report-preview");
        auto *list = review.findChild<QWidget *>("review-list");
        // Stacked parts do not have the preview to the left of the list, so one comparison serves
        // both layouts.
        QTRY_COMPARE(preview->x() < list->x(), sideBySide);
        if (!sideBySide)
            QVERIFY(std::abs(preview->height() - qRound(body->height() * 0.32)) <= 6);
        // The button has to be in view in either layout.
        QVERIFY(review.findChild<QPushButton *>("review-add")->isVisible());
    }

    // At a desktop window's width the report stands beside the list from the first frame, and the
    // list fits its column even with long names, a long unbroken word and many subjects.
    void opensSideBySideAndTheListFits()
    {
        Navigator navigator(RouteTable{});
        // A plain page at the bottom makes the depth 1, so a depth of 2 shows that the review has
        // opened.
        navigator.replaceAll(new QWidget);
        navigator.resize(1280, 800);
        navigator.show();
        QVERIFY(QTest::qWaitForWindowExposed(&navigator));
        QStringList rows{"Subject Term 1 Term 2"};
        for (const char *subject : {"Afrikaans First Additional Language", "English Home Language", "Mathematics", "Life Skills",
                                    "Natural Sciences and Technology", "Social Sciences", "Economic and Management Sciences",
                                    "Creative Arts"})
            rows << QString::fromLatin1(subject) + " 60% 70%";
        // A long run without spaces has no natural place to wrap and could push the list wider
        // than its column.
        rows << "See https://school.example.org/reports/" + QString(80, QLatin1Char('x'));
        SharedResult<std::optional<SchoolReportImport>> result;
        // The task is fed into a result object instead of being awaited, because it stays
        // unfinished until the page closes and the test must work on the page meanwhile.
        feedSharedResult(SchoolReportReview::open(&navigator, 0, reviewPng(), reviewDraft(rows), 30, {}, std::nullopt, false),
                         result);
        QTRY_VERIFY(navigator.depth() == 2);
        auto *review = navigator.topPage()->findChild<SchoolReportReview *>();
        QTRY_VERIFY(review->isVisible());
        review->choosePeriod("Term 1");
        // The graph is opened so that its contents count towards the list's width too.
        reviewCard(review, "review-graph")->toggleButton()->click();
        settleWidgets();
        QVERIFY(review->sideBySide());
        QVERIFY(review->findChild<QWidget *>("school-report-preview")->x() < review->findChild<QWidget *>("review-list")->x());
        auto *list = review->findChild<QScrollArea *>("review-list");
        // Content no wider than the viewport means the list needs no sideways scrolling.
        QTRY_VERIFY(list->widget()->width() <= list->viewport()->width());
        // Closing the page ends the task. The test waits for that so nothing is left running when
        // its local objects go.
        navigator.pop();
        QTRY_VERIFY(result.isDone());
    }

    // A tick changes its own row and the buttons: the rows stay, and an opened section stays open.
    void aTickKeepsThePage()
    {
        SchoolReportReview review(reviewPng(), reviewDraft({"Maths 60%", "Art 70%", "Music 80%"}), 30, {}, std::nullopt, false);
        review.resize(1200, 900);
        review.show();
        QVERIFY(QTest::qWaitForWindowExposed(&review));
        ZoriExpandableCard *text = reviewCard(&review, "review-text");
        text->toggleButton()->click();
        QTRY_VERIFY(text->isOpen());
        // The pointers are kept to compare with later, since rebuilt rows would have new
        // checkboxes even if they looked the same.
        const QList<QCheckBox *> ticks = reviewTicks(&review);
        auto *clear = review.findChild<QPushButton *>("review-clear");
        // Asks whether the button would show within the page. There is nothing to clear before the
        // first tick.
        QVERIFY(!clear->isVisibleTo(&review));
        ticks.at(1)->click();
        settleWidgets();
        // Equal pointers prove that the rows were updated in place, which keeps the scroll
        // position and open sections from being lost to a rebuild.
        QCOMPARE(reviewTicks(&review), ticks);
        QCOMPARE(review.selected(), QSet<int>{1});
        QVERIFY(ticks.at(1)->isChecked());
        QVERIFY(text->isOpen());
        QCOMPARE(reviewCard(&review, "review-text"), text);
        QVERIFY(clear->isVisibleTo(&review));
        QCOMPARE(review.findChild<QPushButton *>("review-add")->text(), QStringLiteral("Add 1 reviewed marks"));
        review.findChild<QPushButton *>("review-select-all")->click();
        settleWidgets();
        QVERIFY(ticks.at(0)->isChecked() && ticks.at(2)->isChecked());
        // Clearing also works in place: the ticks come off, and the last check finds the same
        // checkboxes.
        clear->click();
        settleWidgets();
        QVERIFY(review.selected().isEmpty());
        QVERIFY(!ticks.at(1)->isChecked());
        QCOMPARE(reviewTicks(&review), ticks);
    }

    void aPortraitPhotoStandsUpright()
    {
        SchoolReportReview review(sidewaysJpeg(), reviewDraft({"Maths 60%"}), 30, {}, std::nullopt, false);
        auto *view = review.findChild<ZoomableImageView *>();
        QVERIFY(view);
        // The stored picture is 60 wide and 40 high, so a taller scene shows that it was turned.
        // The width is printed on failure.
        QVERIFY2(view->sceneRect().height() > view->sceneRect().width(), qPrintable(QString::number(view->sceneRect().width())));
    }

    void noSuggestions()
    {
        SchoolReportReview review(reviewPng(), reviewDraft({"School Report", "Learner: Sam"}), 30, {}, std::nullopt, false);
        QCOMPARE(labelTexts(&review, "review-no-marks").size(), 1);
        // Lines without a result are still listed, so the user can see what was read and type the
        // marks in by hand.
        QCOMPARE(labelTexts(&review, "review-row-text"), (QStringList{"School Report", "Learner: Sam"}));
        QVERIFY(!review.findChild<QPushButton *>("review-add")->isEnabled());
    }

    void importFollowsTheReport()
    {
        Navigator navigator(RouteTable{});
        navigator.replaceAll(new QWidget);
        auto task = SchoolReportReview::open(&navigator, 0, reviewPng(), reviewDraft({"Maths 60%", "Art B", "Music 13 / 20"}), 30,
                                             {}, std::nullopt, false);
        SharedResult<std::optional<SchoolReportImport>> result;
        feedSharedResult(std::move(task), result);
        QTRY_VERIFY(navigator.depth() == 2);
        auto *review = navigator.topPage()->findChild<SchoolReportReview *>();
        // Ticked in reverse, 2 before 0, to show that the import follows the order of the report
        // and not the order of the ticks.
        review->setTicked(2, true);
        review->setTicked(0, true);
        settleWidgets();
        review->findChild<QPushButton *>("review-add")->click();
        QTRY_VERIFY(result.isDone());
        const std::optional<SchoolReportImport> import = result.get();
        QVERIFY(import);
        QCOMPARE(import->importedEntries.size(), 2);
        QCOMPARE(import->importedEntries.at(0).value("subject").toString(), QStringLiteral("Maths"));
        QCOMPARE(import->importedEntries.at(1).value("subject").toString(), QStringLiteral("Music"));
        QCOMPARE(import->importedEntries.at(1).value("notes").toString(), QString());
        // "13 / 20" must keep its total as a number of its own, not be turned into a percentage.
        QCOMPARE(import->importedEntries.at(1).value("measure").toObject().value("outOf").toDouble(), 20.0);
    }

    void manualAnswersNothing()
    {
        Navigator navigator(RouteTable{});
        navigator.replaceAll(new QWidget);
        SharedResult<std::optional<SchoolReportImport>> result;
        feedSharedResult(SchoolReportReview::open(&navigator, 0, reviewPng(), reviewDraft({"Maths 60%"}), 30, {}, std::nullopt, true),
                         result);
        QTRY_VERIFY(navigator.depth() == 2);
        auto *manual = navigator.topPage()->findChild<QPushButton *>("review-manual");
        QCOMPARE(manual->text(), QStringLiteral("Vul punte self in"));
        manual->click();
        QTRY_VERIFY(result.isDone());
        // The task has finished but holds no import, which tells the caller that the user will
        // enter the marks without it.
        QVERIFY(!result.get());
    }

    void afrikaansTexts()
    {
        // No term has been chosen, so nothing can be ticked yet and the button counts 0.
        SchoolReportReview review(reviewPng(), reviewDraft(kTwoTerms), 2, {}, std::nullopt, true);
        const QStringList texts = labelTexts(&review);
        QVERIFY(texts.contains("Privaat op hierdie toestel gelees"));
        QVERIFY(texts.contains("Verslagtydperk om in te voer"));
        QCOMPARE(review.findChild<QComboBox *>("review-period")->placeholderText(), QStringLiteral("Kies ’n kwartaal"));
        QCOMPARE(review.findChild<QPushButton *>("review-add")->text(), QStringLiteral("Voeg 0 nagegane punte by"));
        QVERIFY(texts.contains("Alle gelese teks"));
    }
};

KESTROVA_WIDGET_TEST_MAIN(SchoolReportReviewTest)
#include "school_report_review_test.moc"
