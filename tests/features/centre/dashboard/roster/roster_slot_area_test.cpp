/*
 * Builds the roster's slot area offscreen from hand-made inputs and checks the row order, card
 * texts, drag rules and layout that come out. Helpers make learners, special sessions and a
 * morning of 45-minute slots; tests adjust those inputs and then construct a card from them.
 * Results are read back through object names and tooltips, so renaming a widget breaks these
 * tests. The forced low-power mode is shared between tests and has to be reset after each one.
 */
#include "test_environment.h"

#include "features/centre/dashboard/roster/roster_card.h"
#include "platform/routing/navigator.h"
#include "kit/ui/map_drag_payload.h"
#include "kit/ui/ui_capabilities.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {
// Numbering restarts at kid-0 on every call, so the lists given to two slots share their first
// slugs.
QList<QVariantMap> areaLearners(int count)
{
    QList<QVariantMap> rows;
    for (int at = 0; at < count; ++at)
        rows.append({{"slug", QStringLiteral("kid-%1").arg(at)}, {"name", QStringLiteral("Kid %1").arg(at)}});
    return rows;
}

// The start stays raw text, which lets a test pass times that do not parse. The title doubles as
// the id, so two specials with one title would share an id.
TimetableSpecialSession areaSpecial(const QString &title, const QString &start, qint64 minutes = 15)
{
    TimetableSpecialSession special;
    special.id = title;
    special.title = title;
    special.startTime = start;
    special.durationMinutes = minutes;
    return special;
}

// Slots follow each other without a gap: four of them start at 08:00, 08:45, 09:30 and 10:15. A
// count of 0 gives a day without slots.
RosterCard::Inputs areaInputs(int count = 4)
{
    RosterCard::Inputs inputs;
    const QDateTime start(QDate(2026, 1, 5), QTime(8, 0));
    for (int at = 0; at < count; ++at)
        inputs.slotStarts.append(start.addSecs(at * 45 * 60));
    inputs.slotLengthMinutes = [](int) { return qint64(45); };
    // Plain labels under a known object name let a test count the pills without the real pill
    // widget.
    inputs.pillBuilder = [](const QVariantMap &row, int) {
        auto *pill = new QLabel(row.value("name").toString());
        pill->setObjectName(QStringLiteral("areaPill"));
        return pill;
    };
    return inputs;
}

// "slot n" or "special title" for each display row, in order.
QStringList rowNames(const RosterCard &card)
{
    QStringList names;
    for (const RosterCard::DisplayRow &row : card.buildDisplayRows())
        names.append(row.special ? "special " + row.special->title
                                 : QStringLiteral("slot %1 %2").arg(row.slotIndex).arg(row.start.toString("HH:mm")));
    return names;
}

// Plays a drag in Qt's order, enter first and then drop. False means that one of the two was
// refused; the result alone does not tell which.
bool dropOnCard(QWidget *target, const QVariantMap &payload)
{
    // The events hold only a raw pointer to the mime data, so it has to outlive both.
    std::unique_ptr<QMimeData> mime(MapDragPayload::toMimeData(payload));
    const QPoint at(target->width() / 2, target->height() / 2);
    QDragEnterEvent enter(at, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(at), Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}
} // namespace

// The roster board's slot area built from its inputs offscreen: the day list with its special
// sessions, the slot cards, the session view and the texts of a session's tag.
class RosterSlotAreaTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this after a failed test too, so a forced power mode cannot leak into the next
    // one.
    void cleanup() { UiCapabilities::setLowPowerForTesting(std::nullopt); }

    // Without slots the 10:00 break gets neither a row nor a card, and the session view shows a
    // notice instead.
    void aDayWithoutSlots()
    {
        RosterCard::Inputs inputs = areaInputs(0);
        inputs.specialSessions = {areaSpecial("Break", "10:00")};
        RosterCard day(inputs);
        QVERIFY(day.buildDisplayRows().isEmpty());
        QVERIFY(!day.findChild<QWidget *>("rosterBreakCard"));
        inputs.viewMode = RosterViewMode::session;
        RosterCard session(inputs);
        QCOMPARE(session.findChild<QLabel *>("rosterNoSessions")->text(), QStringLiteral("No sessions available for this day."));
    }

    // Prep at 08:45 equals the start of slot 1 and goes before it. Tea at 09:05 lies between 08:45
    // and 09:30, so it goes before slot 2.
    void specialSessionsFallWhereTheyStart()
    {
        RosterCard::Inputs inputs = areaInputs(4);
        // A one-digit hour as in "9:05" is read. "24:00", "09:5" and "9.05" are not accepted as
        // times, and those sessions are left out altogether.
        inputs.specialSessions = {areaSpecial("Tea", "9:05"),      areaSpecial("Midnight", "24:00"),
                                  areaSpecial("Short", "09:5"),    areaSpecial("Dotted", "9.05"),
                                  areaSpecial("Prep", "08:45", 10)};
        RosterCard card(inputs);
        QCOMPARE(rowNames(card), (QStringList{"slot 0 08:00", "special Prep", "slot 1 08:45", "special Tea",
                                              "slot 2 09:30", "slot 3 10:15"}));
        QCOMPARE(card.findChildren<QWidget *>("rosterBreakCard").size(), 2);
        QStringList times;
        for (QLabel *label : card.findChildren<QLabel *>("rosterBreakTime"))
            times.append(label->text());
        QCOMPARE(times, (QStringList{"08:45 - 08:55 • 10 mins", "09:05 - 09:20 • 15 mins"}));
        QCOMPARE(card.findChild<QLabel *>("rosterBreakBadge")->text(), QStringLiteral("Special Session"));
        QVERIFY(!card.findChild<QWidget *>("rosterBreakCard")->acceptDrops());
    }

    // Ten learners fill a slot. Three drops are refused: on a slot that was full when drawn, on
    // the slot the learner comes from, and on a slot that filled up after drawing.
    void aFullSlotTakesNoOne()
    {
        RosterCard::Inputs inputs = areaInputs(3);
        inputs.assignments[0] = areaLearners(10);
        inputs.assignments[1] = areaLearners(1);
        QList<std::tuple<QString, int, int>> moves;
        inputs.onMoveStudent = [&moves](const QString &id, int from, int to) { moves.append({id, from, to}); };
        // Slot 2 fills after the board was drawn.
        int liveInTwo = 0;
        // Both captures are references, so the count is taken when the card asks and not when it
        // is built. The two locals have to outlive the card.
        inputs.liveSlotCount = [&liveInTwo, &inputs](int index) {
            return index == 2 ? liveInTwo : int(inputs.assignments.value(index).size());
        };
        Navigator navigator(RouteTable{});
        auto *card = new RosterCard(inputs);
        navigator.replaceAll(card);
        navigator.resize(900, 1400);
        navigator.show();
        QVERIFY(!card->slotCard(0)->findChild<QPushButton *>("rosterSlotAdd")->isEnabled());
        QVERIFY(card->slotCard(1)->findChild<QPushButton *>("rosterSlotAdd")->isEnabled());
        QVERIFY(!dropOnCard(card->slotCard(0), {{"slug", "kid-0"}, {"from", 1}}));
        QVERIFY(!dropOnCard(card->slotCard(1), {{"slug", "kid-0"}, {"from", 1}}));
        liveInTwo = 10;
        // Slot 2 was drawn empty, so it is the live count of 10 that refuses this drop.
        QVERIFY(!dropOnCard(card->slotCard(2), {{"slug", "kid-0"}, {"from", 1}}));
        QCOMPARE(navigator.snackBarMessage(), QStringLiteral("This slot is full."));
        // Gives a queued move the chance to run, so that the empty list also rules out a late
        // callback.
        QCoreApplication::processEvents();
        QVERIFY(moves.isEmpty());
        QCOMPARE(card->slotCard(1)->findChild<QLabel *>("rosterSlotEmpty"), nullptr);
        QCOMPARE(card->slotCard(2)->findChild<QLabel *>("rosterSlotEmpty")->text(), QStringLiteral("No students scheduled"));
        QCOMPARE(card->slotCard(2)->findChild<QPushButton *>("rosterSlotSessionButton")->toolTip(),
                 QStringLiteral("Add session"));
    }

    // The focused slot holds 12 learners against a limit of 10. The 12 pills all exist, the
    // overflow label reads 12 - 10 = 2 and the count reads 12/10, so an overfull slot is shown as
    // it is.
    void theSessionViewShowsOneSlot()
    {
        RosterCard::Inputs inputs = areaInputs(3);
        inputs.viewMode = RosterViewMode::session;
        inputs.assignments[1] = areaLearners(12);
        inputs.sessionFocus = 1;
        inputs.currentSlotIndex = 1;
        ClassSessionSummary reading;
        reading.slug = QStringLiteral("reading");
        reading.name = QStringLiteral("Reading");
        reading.code = QStringLiteral("R1");
        reading.language = QStringLiteral("afrikaans-home");
        reading.levelCode = QStringLiteral("grade_r");
        inputs.sessionForSlot = [reading](int index) -> std::optional<ClassSessionSummary> {
            return index == 1 ? std::optional(reading) : std::nullopt;
        };
        RosterCard card(inputs);
        QCOMPARE(card.findChildren<QLabel *>("areaPill").size(), 12);
        QCOMPARE(card.findChild<QLabel *>("rosterMorePills")->text(), QStringLiteral("+2 more"));
        QCOMPARE(card.findChild<QLabel *>("rosterSlotCount")->text(), QStringLiteral("12/10 students"));
        QCOMPARE(card.findChild<QLabel *>("rosterSlotSession")->toolTip(),
                 QStringLiteral("Reading • R1 • Afrikaans Home • Grade R"));
        // The card itself is not shown, so isVisible() would be false for its children; isHidden()
        // tells whether the mark was hidden on purpose.
        QVERIFY(!card.slotCard(1)->findChild<QWidget *>("rosterCurrentSlotMark")->isHidden());
        QVERIFY(!card.slotCard(1)->acceptDrops());
        QVERIFY(!card.findChild<QPushButton *>("rosterSlotAdd")->isEnabled());
        QCOMPARE(card.findChild<QPushButton *>("rosterSlotSessionButton")->toolTip(), QStringLiteral("Change session"));

        inputs.assignments.clear();
        // An unset callback is valid input and reads as no linked session.
        inputs.sessionForSlot = {};
        RosterCard empty(inputs);
        QCOMPARE(empty.findChild<QLabel *>("rosterSlotEmpty")->text(), QStringLiteral("No students scheduled in this session."));
        QCOMPARE(empty.findChild<QLabel *>("rosterNoSessionLinked")->text(), QStringLiteral("No session linked yet"));
    }

    void theRowGoesSideBySideFrom600()
    {
        auto *left = new QLabel("left");
        auto *middle = new QLabel("middle");
        auto *right = new QLabel("right");
        ResponsiveRosterRow row({left, middle, right});
        row.resize(600, 200);
        row.show();
        QVERIFY(!row.stacked());
        QVERIFY(left->geometry().top() == middle->geometry().top());
        row.resize(599, 200);
        QVERIFY(row.stacked());
        // The new geometry may arrive only after a later layout pass, so this check is retried.
        QTRY_VERIFY(middle->geometry().top() > left->geometry().top());
    }

    void formats_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("level");
        QTest::newRow("dashed") << "afrikaans-home" << "Afrikaans Home" << "Afrikaans Home";
        QTest::newRow("underscore") << "grade_r" << "Grade R" << "Grade R";
        // The two formats differ on two-character words: a level turns "gr" and "2a" into
        // capitals, while a language raises only a leading letter.
        QTest::newRow("short words") << "gr-2a" << "Gr 2a" << "GR 2A";
        QTest::newRow("blanks") << "  sa   sign  " << "Sa Sign" << "SA Sign";
        QTest::newRow("empty") << "  " << "Language" << "Level";
    }
    void formats()
    {
        QFETCH(QString, text);
        QFETCH(QString, language);
        QFETCH(QString, level);
        QCOMPARE(RosterCard::formatSessionLanguage(text), language);
        QCOMPARE(RosterCard::formatSessionLevel(text), level);
    }

    void theDragChipCarriesAvatarAndName()
    {
        const QPixmap chip = RosterPillHolder::learnerDragChip("kid-1", std::nullopt, "Ana Dlamini");
        QVERIFY(!chip.isNull());
        const QImage image = chip.toImage();
        // Image sizes are in device pixels; dividing by the ratio gives logical sizes, so the
        // limits hold at any screen scale.
        const qreal ratio = chip.devicePixelRatio();
        QVERIFY(image.height() / ratio >= 28);
        QVERIFY(image.width() / ratio > 28 + QFontMetrics(QFont()).horizontalAdvance("Ana"));
        // The chip is carried at 90 % opacity.
        const QColor ground = image.pixelColor(image.width() - int(6 * ratio), image.height() / 2);
        // 90 % of 255 is about 230, inside the accepted 201 to 234, while a fully opaque 255
        // fails.
        QVERIFY2(ground.alpha() > 200 && ground.alpha() < 235, qPrintable(QString::number(ground.alpha())));
    }

    // With normal power the switch lies between 7 and 8; in low-power mode 1 is already enough.
    void fastEffects()
    {
        UiCapabilities::setLowPowerForTesting(false);
        QVERIFY(!RosterCard::preferFastScrollEffects(7));
        QVERIFY(RosterCard::preferFastScrollEffects(8));
        UiCapabilities::setLowPowerForTesting(true);
        QVERIFY(RosterCard::preferFastScrollEffects(1));
    }
};

KESTROVA_WIDGET_TEST_MAIN(RosterSlotAreaTest)

#include "roster_slot_area_test.moc"
