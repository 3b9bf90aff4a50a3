/*
 * Opens the lesson dialog with a full result and checks its real layout: five chips on two or more
 * rows, and six activity lines visible at once. The dialog has to be on screen before anything is
 * measured, because the positions come from the finished layout.
 */
#include "test_environment.h"

#include "features/notifications/inbox/lesson_activity_dialog.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

// The lesson summary as a person opens it: its chips wrap inside the dialog, and the dialog opens
// tall enough to show every activity without scrolling.
class LessonActivityDialogTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void chipsWrapAndTheListFits()
    {
        // Six section scores go in, and the same number of activity lines is expected below.
        const QVariantMap result{{"storyLabel", "The owl who could not sleep"},
                                 {"completedAt", "2026-03-04T10:15:00Z"},
                                 {"lessonAccuracyPercent", 92},
                                 {"readingWpm", 84},
                                 {"revezAwardedUnits", 1500},
                                 {"pendingSectionRewards", 2},
                                 {"xpAwarded", 30},
                                 {"sectionScores", QVariantMap{{"eye_kinetics", 80},
                                                               {"perceptSpelling", 95},
                                                               {"reading_comprehension", 70},
                                                               {"word_attack", 88},
                                                               {"phonemic_awareness", 91},
                                                               {"fluency", 77}}}};
        LessonActivityDialog dialog({{"studentName", "Hanna"}, {"result", result}});
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.chipTexts().size(), 5);

        const QList<QLabel *> chips = dialog.findChildren<QLabel *>(QStringLiteral("lessonActivityChip"));
        QCOMPARE(chips.size(), 5);
        QSet<int> rows;
        for (const QLabel *chip : chips) {
            QVERIFY(chip->isVisible());
            const QRect box(chip->mapTo(&dialog, QPoint(0, 0)), chip->size());
            QVERIFY2(dialog.rect().contains(box), qPrintable(chip->text()));
            // Each chip's text on one line, whole.
            QVERIFY(chip->fontMetrics().horizontalAdvance(chip->text()) <= chip->contentsRect().width());
            // Chips side by side share a top and count once in the set, so two different values
            // show that the chips wrapped.
            rows.insert(box.top());
        }
        QVERIFY(rows.size() >= 2);

        auto *scroll = dialog.findChild<QScrollArea *>();
        QVERIFY(scroll);
        // A scroll bar maximum of 0 means the content is no taller than the viewport.
        QCOMPARE(scroll->verticalScrollBar()->maximum(), 0);
        const QList<QLabel *> lines = dialog.findChildren<QLabel *>(QStringLiteral("lessonActivityLine"));
        QCOMPARE(lines.size(), 6);
        for (const QLabel *line : lines) {
            // Measured against the viewport and not the dialog: a line could lie within the
            // dialog's rectangle and still be cut off by the scroll area.
            const QRect box(line->mapTo(scroll->viewport(), QPoint(0, 0)), line->size());
            QVERIFY2(scroll->viewport()->rect().contains(box), qPrintable(line->text()));
        }
    }
};

KESTROVA_WIDGET_TEST_MAIN(LessonActivityDialogTest)

#include "lesson_activity_dialog_test.moc"
