/*
 * Checks the widgets of the parent's schedule: the lesson card, the strip of seven days and the
 * header. The widgets are built with a fixed current time and then read through their child
 * labels, buttons and colours. Answers and day choices leave the widgets only through callbacks,
 * which the tests record in lists. What a widget shows as chosen comes from its constructor
 * arguments, so a click reports a wish and does not change the display.
 */
#include "test_environment.h"

#include "core/kestrova_application.h"
#include "screens/parent_schedule/parent_schedule_views.h"

#include <QAccessible>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QTest>

namespace {

// A Wednesday at 10:00, so the 15:00 lesson from lessonOn is still ahead on the same day and can
// be answered.
const QDateTime kNow(QDate(2025, 3, 5), QTime(10, 0));

// The names hold an ampersand and bold tags on purpose: cardStates() expects the room text with
// its tags exactly as given here, neither escaped nor stripped.
ParentCentreLesson lessonOn(const QDate &day)
{
    ParentCentreLesson lesson;
    lesson.studentSlug = QStringLiteral("s-1");
    lesson.centreId = QStringLiteral("c-1");
    lesson.slot = QStringLiteral("15:00");
    lesson.endTime = QStringLiteral("16:00");
    lesson.day = day;
    lesson.classSessionName = QStringLiteral("Phonics & friends");
    lesson.teachingSpaceName = QStringLiteral("<b>Blue</b>");
    return lesson;
}

// The tags come in the order of the card's children, so comparing the list also checks that the
// place comes before TODAY.
QStringList tagsOf(const QWidget &card)
{
    QStringList tags;
    for (const QLabel *tag : card.findChildren<QLabel *>(QStringLiteral("lesson-tag")))
        tags << tag->text();
    return tags;
}

// Asks for an exact text on a label that is not hidden within `widget`. isVisibleTo leaves out
// whether the widget itself is on screen, so a label hidden by the card counts as not shown.
bool showsText(const QWidget &widget, const QString &text)
{
    for (const QLabel *label : widget.findChildren<QLabel *>()) {
        if (label->text() == text && label->isVisibleTo(&widget))
            return true;
    }
    return false;
}

// Saves a PNG in the working directory, to be looked at and not compared with anything. It resizes
// the widget, so the tests call it after their checks.
void keepPicture(QWidget &widget, const QString &name)
{
    widget.resize(420, widget.sizeHint().height());
    QDir dir(QDir::current());
    dir.mkpath(QStringLiteral("parent_schedule_views"));
    widget.grab().save(dir.filePath(QStringLiteral("parent_schedule_views/%1.png").arg(name)));
}

} // namespace

class ParentScheduleViewsTest : public QObject
{
    Q_OBJECT

private slots:
    void cardStates_data()
    {
        QTest::addColumn<int>("dayOffset");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("requestType");
        QTest::addColumn<QString>("requestStatus");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<QStringList>("tags");
        QTest::addColumn<bool>("answers");
        QTest::addColumn<bool>("attendingEnabled");
        QTest::addColumn<bool>("homeEnabled");
        QTest::addColumn<QString>("response");
        QTest::addColumn<QColor>("responseColour");
        QTest::addColumn<QColor>("chosenFill");

        // A default QColor is invalid and stands for "no such colour". It equals the QColor() that
        // cardStates() uses when no button is chosen.
        const QColor none;
        const QColor gold = QColor::fromRgba(0xFFFFD782);
        const QStringList centreToday{"At your centre", "TODAY"};
        QTest::newRow("today") << 0 << "" << "" << "" << "" << false << centreToday << true << true << true << "" << none << none;
        // A finished lesson can't be answered, even though its day is still to come.
        QTest::newRow("completed") << 1 << "Done" << "" << "" << "" << false << QStringList{"Completed"} << false << false << false << "" << none << none;
        // A called-off lesson of today keeps its TODAY tag but loses the answer buttons.
        QTest::newRow("cancelled") << 0 << "removed" << "" << "" << "" << false << QStringList{"Cancelled", "TODAY"} << false << false << false << "" << none << none;
        QTest::newRow("home") << 1 << "" << "Home" << "" << "" << false << QStringList{"At home"} << false << false << false << "" << none << none;
        QTest::newRow("yesterday") << -1 << "" << "" << "" << "" << false << QStringList{"At your centre"} << false << false << false << "" << none << none;
        // In this row and the next two the request came to nothing, so both buttons are open again
        // and neither is marked as chosen. The status is written in lower case in the sentence,
        // "Declined" becoming "declined".
        QTest::newRow("declined") << 2 << "" << "" << "do_at_home" << "Declined" << false << QStringList{"At your centre"} << true << true << true << "Your request was declined" << gold << none;
        QTest::newRow("rejected") << 2 << "" << "" << "attending" << "rejected" << false << QStringList{"At your centre"} << true << true << true << "Your request was rejected" << gold << none;
        QTest::newRow("canceled") << 2 << "" << "" << "attending" << "canceled" << false << QStringList{"At your centre"} << true << true << true << "Your request was canceled" << gold << none;
        // Only the answer already given is disabled. The other button stays enabled, so the parent
        // can still change the plan; the next row shows the reverse.
        QTest::newRow("attending") << 0 << "" << "" << "attending" << "requested" << false << centreToday << true << false << true << "You marked attending" << QColor::fromRgba(0xFF69F0AE) << QColor::fromRgba(0xFF2E7D32);
        QTest::newRow("home requested") << 0 << "" << "" << "do_at_home" << "approved" << false << centreToday << true << true << false << "Home lesson approved" << gold << QColor::fromRgba(0xFFE65100);
        // While an answer is on its way both buttons are disabled, but neither takes the colour of
        // a chosen one.
        QTest::newRow("busy") << 0 << "" << "" << "" << "" << true << centreToday << true << false << false << "" << none << none;
    }
    void cardStates()
    {
        QFETCH(int, dayOffset);
        QFETCH(bool, busy);
        ParentCentreLesson lesson = lessonOn(kNow.date().addDays(dayOffset));
        QFETCH(QString, status);
        QFETCH(QString, target);
        QFETCH(QString, requestType);
        QFETCH(QString, requestStatus);
        lesson.status = status;
        lesson.target = target;
        lesson.requestType = requestType;
        lesson.requestStatus = requestStatus;
        // The callback does nothing but must be there: with an empty one the card has no answer
        // buttons at all, as answersThroughTheCallback() shows.
        ParentCentreLessonCard card(lesson, kNow, busy, [](const QString &) {}, {});
        card.show();

        QFETCH(QStringList, tags);
        QCOMPARE(tagsOf(card), tags);
        if (dayOffset == 0)
            QVERIFY(showsText(card, QStringLiteral("Wednesday, 5 March")));
        QVERIFY(showsText(card, QStringLiteral("15:00 – 16:00")));
        QVERIFY(showsText(card, QStringLiteral("Room · <b>Blue</b>")));

        QFETCH(bool, answers);
        QCOMPARE(card.attendingButton() != nullptr, answers);
        QCOMPARE(showsText(card, QStringLiteral("Let your centre know your plans for this lesson.")), answers);
        if (answers) {
            QFETCH(bool, attendingEnabled);
            QFETCH(bool, homeEnabled);
            QCOMPARE(card.attendingButton()->isEnabled(), attendingEnabled);
            QCOMPARE(card.homeButton()->isEnabled(), homeEnabled);
            QFETCH(QColor, chosenFill);
            // The chosen button is recognised by being disabled on a card that is not busy. In the
            // "attending" row the attending button is disabled and the home button enabled, so the
            // attending button must have the green fill. With both enabled, or on a busy card,
            // nothing is chosen.
            ParentAnswerButton *chosen = !attendingEnabled && !busy ? card.attendingButton()
                                         : !homeEnabled && !busy    ? card.homeButton()
                                                                    : nullptr;
            QCOMPARE(chosen ? chosen->fillColour() : QColor(), chosenFill);
            if (chosen)
                QCOMPARE(chosen->textColour(), QColor(Qt::white));
        }
        QFETCH(QString, response);
        // No label counts as an empty response, and the colour is compared only where a label
        // exists.
        auto *label = card.findChild<QLabel *>(QStringLiteral("lesson-response"));
        QCOMPARE(label ? label->text() : QString(), response);
        if (label) {
            QFETCH(QColor, responseColour);
            QCOMPARE(label->palette().color(QPalette::WindowText), responseColour);
        }
        QCOMPARE(card.findChild<QProgressBar *>() != nullptr, busy);
        keepPicture(card, QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-')));
    }

    // On an Afrikaans page the tags read Afrikaans once the card is shown.
    void tagsReadThePagesLanguage()
    {
        ParentCentreLesson home = lessonOn(kNow.date());
        home.target = QStringLiteral("Home");
        ParentCentreLesson centre = lessonOn(kNow.date().addDays(1));
        QWidget page;
        // The locale is set on the page alone. The cards have none of their own and take it over
        // from their parent.
        page.setLocale(QLocale(QStringLiteral("af_ZA")));
        auto *homeCard = new ParentCentreLessonCard(home, kNow, false, [](const QString &) {}, {}, &page);
        auto *centreCard = new ParentCentreLessonCard(centre, kNow, false, [](const QString &) {}, {}, &page);
        page.show();
        QCOMPARE(tagsOf(*homeCard), (QStringList{"Tuis", "VANDAG"}));
        QCOMPARE(tagsOf(*centreCard), QStringList{"By jou sentrum"});
    }

    void answersThroughTheCallback()
    {
        QStringList answers;
        ParentCentreLessonCard card(lessonOn(kNow.date()), kNow, false, [&answers](const QString &type) { answers << type; }, {});
        card.show();
        QTest::mouseClick(card.attendingButton(), Qt::LeftButton);
        QCOMPARE(answers, QStringList{QStringLiteral("attending")});
        // The first answer does not lock the card, so the second click arrives as well. Buttons
        // are disabled by the lesson's request and the busy flag handed to the constructor.
        QTest::mouseClick(card.homeButton(), Qt::LeftButton);
        QCOMPARE(answers, (QStringList{"attending", "do_at_home"}));

        // Without a callback the answers disappear although the lesson is still open, while the
        // extra buttons passed last are kept.
        ParentCentreLessonCard closed(lessonOn(kNow.date()), kNow, false, {}, {new QPushButton(QStringLiteral("Google Calendar"))});
        QVERIFY(!closed.attendingButton());
        QVERIFY(closed.findChild<QPushButton *>() && closed.findChild<QPushButton *>()->text() == QStringLiteral("Google Calendar"));
    }

    void weekStripFilters()
    {
        const QDate monday(2025, 3, 3);
        // An empty optional means that no day is picked, that is, the whole week is shown.
        QList<std::optional<QDate>> calls;
        auto onSelect = [&calls](std::optional<QDate> day) { calls << day; };
        // Keyed by ISO date. Tuesday has no entry, and its cell shows "·" instead of a zero.
        const QHash<QString, int> counts{{QStringLiteral("2025-03-03"), 2}, {QStringLiteral("2025-03-05"), 1}};

        ParentScheduleWeek open(monday, kNow, std::nullopt, counts, onSelect, QStringLiteral("lessons"));
        open.resize(420, 140);
        open.show();
        QVERIFY(!open.showWeekButton());
        QCOMPARE(open.cells().size(), 7);
        ParentScheduleDayCell *mondayCell = open.findChild<ParentScheduleDayCell *>(QStringLiteral("calendar-day-2025-03-03"));
        QVERIFY(mondayCell);
        QCOMPARE(mondayCell->findChild<QLabel *>(QStringLiteral("day-count"))->text(), QStringLiteral("2"));
        QCOMPARE(open.cells().at(1)->findChild<QLabel *>(QStringLiteral("day-count"))->text(), QStringLiteral("·"));
        QVERIFY(showsText(*mondayCell, QStringLiteral("Mon")));
        // The accessible name carries the full weekday, the date and the count, which the cell
        // itself shows only as "Mon" and "2".
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(mondayCell);
        QVERIFY(face);
        QCOMPARE(face->text(QAccessible::Name), QStringLiteral("Monday 3 March, 2 lessons"));
        QCOMPARE(face->role(), QAccessible::Button);
        QVERIFY(!face->state().checked);
        QCOMPARE(QAccessible::queryAccessibleInterface(open.cells().at(2))->text(QAccessible::Name),
                 QStringLiteral("Wednesday 5 March, 1 lessons"));

        QTest::mouseClick(open.cells().at(2), Qt::LeftButton);
        QCOMPARE(calls, (QList<std::optional<QDate>>{QDate(2025, 3, 5)}));
        // The click was reported, but the cell stays unchecked: the selection is the third
        // constructor argument, so a new strip has to be built to show it.
        QVERIFY(!open.cells().at(2)->isChecked());

        ParentScheduleWeek picked(monday, kNow, QDate(2025, 3, 5), counts, onSelect, QStringLiteral("lessons"));
        picked.resize(420, 140);
        picked.show();
        ParentScheduleDayCell *wednesday = picked.cells().at(2);
        // This cell is both the picked day and today. The two marks don't compete: the selection
        // sets the fill and today sets the border.
        QVERIFY(wednesday->isChecked() && wednesday->isToday());
        QCOMPARE(wednesday->fillColour(), QColor::fromRgba(ParentScheduleDayCell::kSelectedFill));
        QCOMPARE(wednesday->borderColour(), QColor::fromRgba(ParentScheduleDayCell::kTodayBorder));
        QCOMPARE(picked.cells().at(1)->fillColour(), QColor::fromRgba(ParentScheduleDayCell::kFill));
        QCOMPARE(picked.cells().at(1)->borderColour(), QColor::fromRgba(ParentScheduleDayCell::kBorder));
        QVERIFY(QAccessible::queryAccessibleInterface(wednesday)->state().checked);
        QVERIFY(picked.showWeekButton() && picked.showWeekButton()->isVisible());

        calls.clear();
        // Tapping the day that is already picked clears the filter, and so does the button for the
        // whole week: both report an empty optional. Return and Space then each report Friday,
        // which is 3 March plus 4 days, so keys work like a click.
        QTest::mouseClick(wednesday, Qt::LeftButton);
        QTest::mouseClick(picked.showWeekButton(), Qt::LeftButton);
        picked.cells().at(4)->setFocus();
        QTest::keyClick(picked.cells().at(4), Qt::Key_Return);
        QTest::keyClick(picked.cells().at(4), Qt::Key_Space);
        QCOMPARE(calls, (QList<std::optional<QDate>>{std::nullopt, std::nullopt, QDate(2025, 3, 7), QDate(2025, 3, 7)}));
        // Even after these calls the strip still shows the day it was built with.
        QVERIFY(wednesday->isChecked());
        keepPicture(picked, QStringLiteral("week"));
    }

    void headerIsPlainText()
    {
        ParentScheduleHeader header(QStringLiteral("Centre schedule"), QStringLiteral("<i>Sunrise</i>"),
                                    QStringLiteral("Your centre\u2019s class times. Tap a day to filter."));
        // The labels are read by position, so a label added before the second one would shift the
        // checks below.
        const QList<QLabel *> labels = header.findChildren<QLabel *>();
        QCOMPARE(labels.size(), 3);
        // With automatic detection QLabel would take the "<i>" for markup and show slanted text.
        // Plain text shows the centre's name with its tags as typed.
        QCOMPARE(labels.at(1)->textFormat(), Qt::PlainText);
        QCOMPARE(labels.at(1)->palette().color(QPalette::WindowText), QColor::fromRgba(0xFFFFD782));
        QCOMPARE(labels.at(0)->font().weight(), QFont::Black);
    }
};

// The .moc file has to be included after the class, because Q_OBJECT is used in a .cpp file and
// the generated code needs the full class definition.
KESTROVA_WIDGET_TEST_MAIN(ParentScheduleViewsTest)
#include "parent_schedule_views_test.moc"
