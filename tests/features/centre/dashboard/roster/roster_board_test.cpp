/*
 * Builds the roster card from a plain set of inputs and checks what it draws and which callbacks
 * it fires. Each test adjusts the inputs before constructing a card, then acts on it by sending
 * drag events, clicking a button or moving the current slot. The callbacks write into one shared
 * record, and the tests compare that record with what should have been reported. Widgets are found
 * by object name or through the card's own accessors, so those names are part of what is tested.
 */
#include "test_environment.h"

#include "core/kestrova_application.h"

#include "features/centre/dashboard/roster/roster_card.h"
#include "kit/ui/map_drag_payload.h"
#include "kit/ui/round_drop_target.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {
// The argument order follows the callbacks and differs between them: removals and moves start with
// the learner, catch-ups and home drops with the slot. The callbacks hold this record through a
// shared pointer, so it lives as long as any card that may still report to it.
struct BoardCalls
{
    QList<std::pair<QString, int>> removed;
    QList<std::pair<int, QString>> catchups;
    QList<std::pair<int, QString>> homes;
    QList<std::tuple<QString, int, int>> moves;
    int removeSelected = 0;
};

// Slugs count up from kid-0, so they are unique within one slot, but two slots filled this way
// repeat them.
QList<QVariantMap> learners(int count)
{
    QList<QVariantMap> rows;
    for (int at = 0; at < count; ++at)
        rows.append({{"slug", QStringLiteral("kid-%1").arg(at)}, {"name", QStringLiteral("Kid %1").arg(at)}});
    return rows;
}

RosterCard::Inputs boardInputs(const std::shared_ptr<BoardCalls> &calls)
{
    RosterCard::Inputs inputs;
    // Four slots of 45 minutes starting at 08:00, 08:45, 09:30 and 10:15; the times expected in
    // the tests below come from these.
    const QDateTime start(QDate(2026, 1, 5), QTime(8, 0));
    for (int at = 0; at < 4; ++at)
        inputs.slotStarts.append(start.addSecs(at * 45 * 60));
    inputs.slotLengthMinutes = [](int) { return qint64(45); };
    inputs.dayCaption = QStringLiteral("Mon, 05/01/2026 • Room 1 • Week 2");
    inputs.pillBuilder = [](const QVariantMap &row, int) {
        auto *pill = new QLabel(row.value("name").toString());
        pill->setObjectName(QStringLiteral("testPill"));
        return pill;
    };
    inputs.onRemoveByDrag = [calls](const QString &id, int from) { calls->removed.append({id, from}); };
    inputs.onCatchUpDrop = [calls](int from, const QString &id) { calls->catchups.append({from, id}); };
    inputs.onHomeDrop = [calls](int from, const QString &id) { calls->homes.append({from, id}); };
    inputs.onMoveStudent = [calls](const QString &id, int from, int to) { calls->moves.append({id, from, to}); };
    // Two of the three selection callbacks do nothing, because only the remove button is clicked
    // in these tests.
    inputs.onCatchUpSelected = [] {};
    inputs.onHomeSelected = [] {};
    inputs.onRemoveSelected = [calls] { ++calls->removeSelected; };
    return inputs;
}

bool dropOn(QWidget *target, const QVariantMap &payload)
{
    // The drop event only points to the mime data, so it must stay alive until both events have
    // been sent. sendEvent returns after the handler has run, which makes the accepted state ready
    // to read.
    std::unique_ptr<QMimeData> mime(MapDragPayload::toMimeData(payload));
    // The point is centred across the widget but at most 60 pixels down, so on a tall card it
    // stays near the top.
    const QPoint at(target->width() / 2, std::min(60, target->height() / 2));
    QDragEnterEvent enter(at, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(at), Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

QStringList useSelectedLabels(const RosterCard &card)
{
    QStringList labels;
    // findChildren also returns hidden widgets, so an empty result means that no such button was
    // built, not just that none is shown.
    for (const QPushButton *button : card.findChildren<QPushButton *>()) {
        if (button->text().startsWith(QLatin1String("Use selected")))
            labels.append(button->text());
    }
    return labels;
}
} // namespace

// The roster card drawn from its inputs: the bins, the selection buttons, the slot cards' drops,
// the loading veil and the current-slot mark.
class RosterBoardTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void binDrops_data()
    {
        QTest::addColumn<QVariantMap>("payload");
        QTest::addColumn<bool>("called");
        // A payload counts when its slug is not empty and its slot can be read as an integer, so
        // the text "2" works like the number 2. The last four rows each break one of these rules.
        QTest::newRow("integer slot") << QVariantMap{{"slug", "kid-a"}, {"from", 2}} << true;
        QTest::newRow("integer text") << QVariantMap{{"slug", "kid-a"}, {"from", "2"}} << true;
        QTest::newRow("no slug") << QVariantMap{{"from", 2}} << false;
        QTest::newRow("empty slug") << QVariantMap{{"slug", ""}, {"from", 2}} << false;
        QTest::newRow("slot not a number") << QVariantMap{{"slug", "kid-a"}, {"from", "x"}} << false;
        QTest::newRow("no slot") << QVariantMap{{"slug", "kid-a"}} << false;
    }

    void binDrops()
    {
        QFETCH(QVariantMap, payload);
        QFETCH(bool, called);
        auto calls = std::make_shared<BoardCalls>();
        RosterCard card(boardInputs(calls));
        card.resize(900, 900);
        card.show();
        // One card takes the same payload on all three bins. Each bin must call its own callback
        // exactly once, and a bad payload must reach none of them.
        dropOn(card.removeBin(), payload);
        dropOn(card.catchupBin(), payload);
        dropOn(card.homeBin(), payload);
        if (called) {
            QCOMPARE(calls->removed, (QList<std::pair<QString, int>>{{"kid-a", 2}}));
            QCOMPARE(calls->catchups, (QList<std::pair<int, QString>>{{2, "kid-a"}}));
            QCOMPARE(calls->homes, (QList<std::pair<int, QString>>{{2, "kid-a"}}));
        } else {
            QVERIFY(calls->removed.isEmpty());
            QVERIFY(calls->catchups.isEmpty());
            QVERIFY(calls->homes.isEmpty());
        }
    }

    void useSelectedFollowsTheSelection()
    {
        auto calls = std::make_shared<BoardCalls>();
        RosterCard::Inputs inputs = boardInputs(calls);
        inputs.selectionMode = true;
        inputs.selectedCount = 0;
        {
            RosterCard none(inputs);
            // Selection mode alone is not enough; with nothing selected there are no buttons.
            QVERIFY(useSelectedLabels(none).isEmpty());
        }
        inputs.selectedCount = 2;
        RosterCard two(inputs);
        // One button per bin, each showing the count. Clicking the one on the remove bin must run
        // its callback once.
        QCOMPARE(useSelectedLabels(two), QStringList(3, QStringLiteral("Use selected (2)")));
        auto *removeSelected = two.findChild<QPushButton *>(QStringLiteral("rosterRemoveBinUseSelected"));
        QVERIFY(removeSelected);
        QTest::mouseClick(removeSelected, Qt::LeftButton);
        QCOMPARE(calls->removeSelected, 1);

        inputs.selectionMode = false;
        RosterCard off(inputs);
        // The count is still 2 here, so the missing buttons are due to the mode alone.
        QVERIFY(useSelectedLabels(off).isEmpty());
    }

    void slotCardsTakeMovesWhileTheyHaveRoom()
    {
        auto calls = std::make_shared<BoardCalls>();
        RosterCard::Inputs inputs = boardInputs(calls);
        inputs.assignments[0] = learners(1);
        // Ten learners fill a slot, as the "10/10" count below shows, so slot 3 has no room for
        // another.
        inputs.assignments[3] = learners(10);
        RosterCard card(inputs);
        card.resize(900, 1200);
        card.show();
        QCOMPARE(card.slotCards().size(), 4);
        QVERIFY(dropOn(card.slotCard(2), {{"slug", "kid-0"}, {"from", 0}}));
        // The move may be reported only after the drop event has returned, so the check waits for
        // it instead of reading the list at once.
        QTRY_COMPARE(calls->moves.size(), 1);
        QCOMPARE(calls->moves.first(), std::make_tuple(QStringLiteral("kid-0"), 0, 2));
        // A full slot, the same slot, and a drop that names no slot are refused.
        QVERIFY(!dropOn(card.slotCard(3), {{"slug", "kid-0"}, {"from", 0}}));
        QVERIFY(!dropOn(card.slotCard(0), {{"slug", "kid-0"}, {"from", 0}}));
        QVERIFY(!dropOn(card.slotCard(1), {{"slug", "kid-0"}, {"from", "x"}}));
        // Lets any delayed report arrive first; otherwise a refused drop that still caused a move
        // would be missed.
        QCoreApplication::processEvents();
        QCOMPARE(calls->moves.size(), 1);

        auto *count = card.slotCard(3)->findChild<QLabel *>(QStringLiteral("rosterSlotCount"));
        QCOMPARE(count->text(), QStringLiteral("10/10"));
        auto *time = card.slotCard(1)->findChild<QLabel *>(QStringLiteral("rosterSlotTime"));
        // Slot 1 starts at 08:45, and the 45 minutes from slotLengthMinutes give the end at 09:30.
        QCOMPARE(time->text(), QStringLiteral("08:45 - 09:30"));
    }

    void loadingVeil()
    {
        auto calls = std::make_shared<BoardCalls>();
        RosterCard::Inputs inputs = boardInputs(calls);
        inputs.loading = true;
        // The veil shows only while loading in day view with no learners assigned; each later step
        // breaks one of these conditions. isHidden is used because these cards are never shown,
        // and isVisible would be false for all of their children.
        QVERIFY(!RosterCard(inputs).loadingVeil()->isHidden());
        inputs.viewMode = RosterViewMode::session;
        QVERIFY(RosterCard(inputs).loadingVeil()->isHidden());
        inputs.viewMode = RosterViewMode::day;
        inputs.assignments[1] = learners(1);
        QVERIFY(RosterCard(inputs).loadingVeil()->isHidden());
        inputs.loading = false;
        inputs.assignments.clear();
        QVERIFY(RosterCard(inputs).loadingVeil()->isHidden());
    }

    void sessionModeShowsTheFocusedSlot()
    {
        auto calls = std::make_shared<BoardCalls>();
        RosterCard::Inputs inputs = boardInputs(calls);
        inputs.viewMode = RosterViewMode::session;
        inputs.assignments[1] = learners(2);
        inputs.assignments[3] = learners(1);
        // The focus is a slot index, but the session number counts only slots with learners. Slots
        // 1 and 3 are filled, so slot 3 is session 2 of 2, running from 10:15 to 11:00.
        inputs.sessionFocus = 3;
        RosterCard card(inputs);
        QCOMPARE(card.slotCards().size(), 1);
        // Cards are looked up by slot index, so the single card is found under 3 and not under 0.
        QVERIFY(card.slotCard(3));
        auto *label = card.findChild<QLabel *>(QStringLiteral("rosterSessionLabel"));
        QCOMPARE(label->text(), QStringLiteral("Session 2/2 • 10:15 • 11:00"));
        // Slot 3 is the last filled slot, so there is nothing after it, while slot 1 can still be
        // reached going back.
        QVERIFY(!card.findChild<QPushButton *>(QStringLiteral("rosterNextSession"))->isEnabled());
        QVERIFY(card.findChild<QPushButton *>(QStringLiteral("rosterPreviousSession"))->isEnabled());
    }

    void currentSlotMarkMovesAlone()
    {
        auto calls = std::make_shared<BoardCalls>();
        RosterCard::Inputs inputs = boardInputs(calls);
        inputs.currentSlotIndex = 0;
        inputs.assignments[0] = learners(2);
        RosterCard card(inputs);
        card.resize(900, 1200);
        card.show();
        // The widget pointers are saved before the change. Equal lists afterwards prove that
        // moving the mark did not rebuild a card or a pill.
        const QList<QWidget *> cards = card.slotCards();
        const QList<QLabel *> pills = card.findChildren<QLabel *>(QStringLiteral("testPill"));
        const auto markShown = [&card](int index) {
            return !card.slotCard(index)->findChild<QWidget *>(QStringLiteral("rosterCurrentSlotMark"))->isHidden();
        };
        QVERIFY(markShown(0));
        QVERIFY(!markShown(1));
        card.setCurrentSlotIndex(1);
        QVERIFY(!markShown(0));
        QVERIFY(markShown(1));
        QCOMPARE(card.slotCards(), cards);
        QCOMPARE(card.findChildren<QLabel *>(QStringLiteral("testPill")), pills);
    }

    void anchorsAndDayLabel()
    {
        auto calls = std::make_shared<BoardCalls>();
        RosterCard::Inputs inputs = boardInputs(calls);
        QList<CoachmarkTarget> anchors;
        // The loop visits the inputs by address, so each one gets its own key and the list keeps a
        // copy in the same order. Index 6 is therefore the remove bin and index 7 the highlighted
        // slot.
        for (CoachmarkTarget *slot : {&inputs.dayPickerAnchor, &inputs.spaceButtonAnchor, &inputs.slotAreaAnchor,
                                      &inputs.binsRowAnchor, &inputs.catchupBinAnchor, &inputs.homeBinAnchor,
                                      &inputs.removeBinAnchor, &inputs.highlightedSlotAnchor}) {
            *slot = CoachmarkTargetKey::create();
            anchors.append(*slot);
        }
        RosterCard card(inputs);
        for (const CoachmarkTarget &anchor : anchors)
            QVERIFY(anchor->widget());
        QCOMPARE(anchors.at(6)->widget(), card.removeBin());
        // No current slot was set and no learner assigned, and the highlight anchor then lands on
        // the first slot card.
        QCOMPARE(anchors.at(7)->widget(), card.slotCard(0));
        // The chip shows just the part of the caption that names the day, with "Mon" written out.
        QCOMPARE(card.findChild<QPushButton *>(QStringLiteral("rosterDayChip"))->text(), QStringLiteral("Monday"));
        // A blank caption gives the word "Day", so the chip is never empty. Text that names no
        // weekday is kept as it is up to the first bullet.
        QCOMPARE(RosterCard::primaryDayLabel(" "), QStringLiteral("Day"));
        QCOMPARE(RosterCard::primaryDayLabel("Roster • Week 6"), QStringLiteral("Roster"));
    }
};

KESTROVA_WIDGET_TEST_MAIN(RosterBoardTest)

#include "roster_board_test.moc"
