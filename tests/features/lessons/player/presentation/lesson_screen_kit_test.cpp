/*
 * Exercises the building blocks of a lesson screen, above all the answer panel, with simulated
 * keys, clicks and pastes. Actions that would judge an answer are replaced by KitGate, whose
 * coroutine counts its start and then waits until the test finishes or fails it, so the busy time
 * in between can be inspected. The fixture's log records the order of changes, redraws and
 * submits, and failures that no caller awaits arrive through the ErrorZone handler. A test that
 * leaves an action open relies on cleanup to finish it. The remaining tests check sizes, clamping,
 * fonts and placement of the smaller widgets.
 */
#include "await_task.h"
#include "test_environment.h"

#include "core/error_zone.h"
#include "core/kestrova_application.h"
#include "features/lessons/player/presentation/lesson_answer_panel.h"
#include "features/lessons/player/presentation/lesson_flash_panel.h"
#include "kit/shared/lesson/lesson_fonts.h"
#include "kit/shared/lesson/lesson_look.h"
#include "features/lessons/player/presentation/lesson_result_action.h"
#include "features/lessons/player/presentation/lesson_round_header.h"
#include "features/lessons/player/presentation/lesson_scaffold.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include <memory>
#include <stdexcept>

namespace {

// A submit or press action the test finishes by hand.
struct KitGate
{
    // Not owned; points at the fixture's log, so that submits line up with its change and redraw
    // entries.
    QStringList *log = nullptr;
    int runs = 0;
    // Belongs to the latest run; a new run replaces it. It is empty until an action has run, and
    // finish() and fail() read it unchecked, so call them only after that.
    std::optional<SharedResult<>> pending;

    LessonAnswerPanel::SubmitAction action(const QString &name)
    {
        // The captures live in the lambda object, which can be destroyed with its panel while the
        // coroutine waits. They are therefore read only before the co_await; after it, nothing but
        // the local result is used.
        return [this, name]() -> QCoro::Task<> {
            ++runs;
            if (log)
                *log << name;
            SharedResult<> result;
            pending = result;
            co_await result;
        };
    }
    void finish()
    {
        // Works on a copy that shares the same result, so that a run started by the completion can
        // replace pending without disturbing this one.
        auto result = *pending;
        result.complete();
    }
    void fail(const QString &message)
    {
        auto result = *pending;
        result.fail(std::make_exception_ptr(std::runtime_error(message.toStdString())));
    }
};

// Needed after finish() or fail(), since the panel leaves its busy state only once the waiting
// coroutine has resumed.
bool settleKit(const std::function<bool()> &done) { return detail::spinUntil(done, 3000); }

} // namespace

class LessonScreenKitTest : public QObject
{
    Q_OBJECT

    QStringList m_errors;
    QStringList m_log;
    KitGate m_gate;

    // The options are moved into the panel, and the redrawn signal is connected afterwards, so the
    // log starts with the first redraw after construction.
    std::unique_ptr<LessonAnswerPanel> makePanel(int letters, bool autoSubmit, const QString &initial = {})
    {
        LessonAnswerPanel::Options options;
        options.letterCount = letters;
        options.initialText = initial;
        options.prompt = QStringLiteral("What did you see?");
        options.submitLabel = QStringLiteral("Check answer");
        options.autoSubmit = autoSubmit;
        options.onChanged = [this](const QString &text) { m_log << QStringLiteral("change ") + text; };
        options.onSubmit = m_gate.action(QStringLiteral("submit"));
        auto panel = std::make_unique<LessonAnswerPanel>(std::move(options));
        connect(panel.get(), &LessonAnswerPanel::redrawn, this, [this] { m_log << QStringLiteral("redraw"); });
        panel->resize(400, 400);
        panel->show();
        return panel;
    }

private Q_SLOTS:
    void init()
    {
        m_errors.clear();
        m_log.clear();
        // A fresh gate has no log, so the pointer has to be set again after this assignment.
        m_gate = KitGate{};
        m_gate.log = &m_log;
        // The handler gets a bare exception_ptr; rethrowing it is the way to reach the message
        // that the tests compare.
        ErrorZone::setHandler([this](std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception &e) {
                m_errors << QString::fromUtf8(e.what());
            }
        });
    }
    void cleanup()
    {
        // The order matters: an open action would keep the count of running tasks above zero, so
        // it is finished first. isDone() guards against completing a result the test has already
        // settled. The handler is reset last, so late failures still land in this test's list.
        if (m_gate.pending && !m_gate.pending->isDone())
            m_gate.finish();
        QVERIFY(settleKit([] { return ErrorZone::running() == 0; }));
        ErrorZone::resetHandler();
    }

    void singleLetterAutoSubmitsOnce()
    {
        auto panel = makePanel(1, true);
        QTest::keyClicks(panel->field(), QStringLiteral("a"));
        // No wait is needed: the submit starts within the key event itself.
        QCOMPARE(m_gate.runs, 1);
        QVERIFY(panel->isBusy());
        QVERIFY(!panel->field()->isEnabled());
        QCOMPARE(panel->submitButton()->text(), QStringLiteral("Checking\u2026"));
        // Enter and a click while judged do nothing.
        QTest::keyClick(panel->field(), Qt::Key_Return);
        QTest::mouseClick(panel->submitButton(), Qt::LeftButton);
        QCOMPARE(m_gate.runs, 1);

        m_gate.finish();
        QVERIFY(settleKit([&] { return !panel->isBusy(); }));
        QVERIFY(panel->field()->isEnabled());
        QCOMPARE(panel->submitButton()->text(), QStringLiteral("Check answer"));
        // The field holds one letter only.
        QTest::keyClicks(panel->field(), QStringLiteral("b"));
        // The letter is refused, so the text does not change and there is no second automatic
        // submit.
        QCOMPARE(panel->text(), QStringLiteral("a"));
        QCOMPARE(m_gate.runs, 1);
        // One edit: the change action, the redraw for the text, then the submit (its busy redraw
        // comes before the action runs).
        QCOMPARE(m_log.mid(0, 4), QStringList({QStringLiteral("change a"), QStringLiteral("redraw"),
                                               QStringLiteral("redraw"), QStringLiteral("submit")}));
    }

    void withoutAutoSubmitTheLearnerSubmits()
    {
        auto panel = makePanel(3, false);
        // An empty answer can be sent neither by the button nor by Enter.
        QVERIFY(!panel->submitButton()->isEnabled());
        QTest::keyClick(panel->field(), Qt::Key_Return);
        QCOMPARE(m_gate.runs, 0);

        QTest::keyClicks(panel->field(), QStringLiteral("cat"));
        // All three letters are in, yet nothing is sent, as autoSubmit is off.
        QCOMPARE(m_gate.runs, 0);
        QVERIFY(!panel->isBusy());
        QCOMPARE(panel->letterSlots()->filledCount(), 3);
        QCOMPARE(panel->letterSlots()->slotAt(2)->letter(), QStringLiteral("t"));
        QCOMPARE(panel->counterLabel()->text(), QStringLiteral("3/3"));
        QVERIFY(panel->submitButton()->isEnabled());

        QTest::keyClick(panel->field(), Qt::Key_Return);
        QCOMPARE(m_gate.runs, 1);
        QTest::keyClick(panel->field(), Qt::Key_Return);
        QCOMPARE(m_gate.runs, 1);
        m_gate.finish();
        QVERIFY(settleKit([&] { return !panel->isBusy(); }));
        // The text has not changed since the first submit, which shows that the same answer may be
        // sent again once judging is over. This run stays open and is closed by cleanup.
        QTest::mouseClick(panel->submitButton(), Qt::LeftButton);
        QCOMPARE(m_gate.runs, 2);
    }

    void pasteIsCutToTheLetterCount()
    {
        auto panel = makePanel(4, false);
        QApplication::clipboard()->setText(QStringLiteral("abcdef"));
        QTest::keySequence(panel->field(), QKeySequence::Paste);
        // Reads the clipboard back to tell a platform without one, where the test is skipped, from
        // a paste that went wrong.
        if (QApplication::clipboard()->text() != QStringLiteral("abcdef"))
            QSKIP("no clipboard on this platform");
        QCOMPARE(panel->text(), QStringLiteral("abcd"));
        QCOMPARE(panel->letterSlots()->filledCount(), 4);
        // The change action sees the text after the cut, not the six letters that were pasted.
        QVERIFY(m_log.contains(QStringLiteral("change abcd")));
    }

    void failingSubmitKeepsTheText()
    {
        auto panel = makePanel(4, false);
        // Three letters of four: an incomplete answer may be submitted too.
        QTest::keyClicks(panel->field(), QStringLiteral("dog"));
        QTest::mouseClick(panel->submitButton(), Qt::LeftButton);
        QVERIFY(!panel->field()->isEnabled() && !panel->submitButton()->isEnabled());
        m_gate.fail(QStringLiteral("judging failed"));
        QVERIFY(settleKit([&] { return !panel->isBusy(); }));
        QVERIFY(panel->field()->isEnabled() && panel->submitButton()->isEnabled());
        QCOMPARE(panel->text(), QStringLiteral("dog"));
        // The failure reaches the handler on its own path, possibly after the busy state ends, so
        // it gets its own wait.
        QVERIFY(settleKit([&] { return !m_errors.isEmpty(); }));
        QCOMPARE(m_errors, QStringList({QStringLiteral("judging failed")}));

        // An awaiting caller gets the failure itself.
        QCoro::Task<> direct = panel->submit();
        // A QCoro task starts running when it is called, so the gate already holds this run's
        // result before anything awaits it.
        m_gate.fail(QStringLiteral("again"));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, awaitTask(std::move(direct)));
        QVERIFY(!panel->isBusy());
    }

    void panelGoneBeforeTheAnswerIsJudged()
    {
        auto panel = makePanel(2, true);
        QTest::keyClicks(panel->field(), QStringLiteral("no"));
        QCOMPARE(m_gate.runs, 1);
        // The panel is destroyed while its action still waits. The rest of the submit must then
        // finish without touching the panel and without reporting an error.
        panel.reset();
        m_gate.finish();
        QVERIFY(settleKit([] { return ErrorZone::running() == 0; }));
        QVERIFY(m_errors.isEmpty());
    }

    void slotsCountGraphemes()
    {
        // An e followed by a combining accent: two characters in the string, one letter to the
        // learner. With the x, the three characters fill two slots.
        const QString accented = QStringLiteral("e\u0301");
        LessonLetterSlots row(4, accented + QStringLiteral("x"));
        QCOMPARE(row.filledCount(), 2);
        QCOMPARE(row.slotAt(0)->letter(), accented);
        QCOMPARE(row.accessibleName(), QStringLiteral("4 letters, 2 filled"));
        for (int i = 0; i < 4; ++i)
            QVERIFY(row.findChild<LessonLetterSlot *>(QStringLiteral("letter-slot-%1").arg(i)));
        QVERIFY(!row.slotAt(3)->isFilled());
        // An empty slot keeps its full size, so the row does not shift as letters arrive. It has
        // no name of its own, since the row already speaks for the whole.
        QVERIFY(row.slotAt(3)->sizeHint().width() >= 30 && row.slotAt(3)->sizeHint().height() >= 40);
        QVERIFY(row.slotAt(3)->accessibleName().isEmpty());

        // A letter count below 1 is one slot; the field cuts by letters too.
        LessonLetterSlots single(0, QStringLiteral("abc"));
        QCOMPARE(single.count(), 1);
        auto panel = makePanel(2, false);
        QTest::keyClicks(panel->field(), QStringLiteral("e"));
        // Sends the accent alone, as a key event that carries only text. It must join the e
        // already in the field and not take the second slot.
        QTest::sendKeyEvent(QTest::Click, panel->field(), Qt::Key_unknown, QStringLiteral("\u0301"), Qt::NoModifier);
        QCOMPARE(panel->letterSlots()->filledCount(), 1);
        QTest::keyClicks(panel->field(), QStringLiteral("ab"));
        // The a takes the second slot and the b is cut. The text is then three characters long
        // under a limit of two letters.
        QCOMPARE(panel->text(), accented + QStringLiteral("a"));
    }

    void slotsWrapInNarrowSpace()
    {
        LessonLetterSlots row(10, QString());
        const int oneRow = row.heightForWidth(1000);
        // Ten slots at least 30 wide need over 300, so at a width of 100 they must break into more
        // rows.
        QVERIFY(row.heightForWidth(100) > oneRow);
    }

    // Progress counts the rounds already behind the learner: (current - 1) / total. Round 10 of 10
    // gives 9 / 10 = 0.9, so the bar is not full during the last round. 14 of 10 would give 1.3
    // and round 0 of 5 would give -0.2; both are clamped, and a total of 0 gives 0 without a
    // division.
    void roundHeaderProgress_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("total");
        QTest::addColumn<double>("progress");
        QTest::newRow("first of ten") << 1 << 10 << 0.0;
        QTest::newRow("last of ten") << 10 << 10 << 0.9;
        QTest::newRow("no rounds") << 1 << 0 << 0.0;
        QTest::newRow("past the end") << 14 << 10 << 1.0;
        QTest::newRow("round zero") << 0 << 5 << 0.0;
    }

    void roundHeaderProgress()
    {
        QFETCH(int, current);
        QFETCH(int, total);
        QFETCH(double, progress);
        LessonRoundHeader header(current, total, QStringLiteral("Watch \u2022 remember \u2022 spell"));
        QCOMPARE(header.progress(), progress);
        // The counter is not clamped: it prints the numbers it was given, such as 14 / 10.
        QCOMPARE(header.counterLabel()->text(), QStringLiteral("%1 / %2").arg(current).arg(total));
        QCOMPARE(header.bar()->height(), 6);
        QCOMPARE(header.titleLabel()->textFormat(), Qt::PlainText);
    }

    void resultActionRunsOncePerPress()
    {
        LessonResultAction button(QStringLiteral("Back to lesson"), QIcon(), m_gate.action(QStringLiteral("press")));
        button.show();
        QVERIFY(button.minimumHeight() >= 54 && button.minimumWidth() >= 48);
        QTest::mouseClick(&button, Qt::LeftButton);
        // Falls into the first press's run and is dropped.
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(m_gate.runs, 1);
        QVERIFY(button.isBusy());
        m_gate.finish();
        QVERIFY(settleKit([&] { return !button.isBusy(); }));
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(m_gate.runs, 2);
        // A failure frees the button as well, or the learner would be stuck on the screen after
        // one failed attempt.
        m_gate.fail(QStringLiteral("could not leave"));
        QVERIFY(settleKit([&] { return !button.isBusy(); }));
        QVERIFY(settleKit([&] { return !m_errors.isEmpty(); }));
        QCOMPARE(m_errors, QStringList({QStringLiteral("could not leave")}));
    }

    void flashPanelKeepsItsSize()
    {
        LessonFlashPanel hidden(false, QStringLiteral("cat"));
        hidden.show();
        QVERIFY(hidden.height() >= 180);
        // While the word is hidden there is no label for it at all, so it cannot be read out of
        // the widget tree.
        QVERIFY(hidden.sparkle() && !hidden.wordLabel());

        LessonFlashPanel shown(true, QStringLiteral("extraordinarily"));
        shown.resize(200, 180);
        shown.show();
        QVERIFY(shown.wordLabel());
        QCOMPARE(shown.wordLabel()->textFormat(), Qt::PlainText);
        // Shrunk to fit the card's width.
        QVERIFY(QFontMetrics(shown.wordLabel()->font()).horizontalAdvance(QStringLiteral("extraordinarily")) <= 200 - 32);
        // The word has 200 - 32 = 168 pixels to fit in, which it reaches through a smaller font
        // and not by being cut off.
        QVERIFY(shown.wordLabel()->font().pixelSize() < 42);

        LessonFlashPanel empty(true, QString());
        QCOMPARE(empty.wordLabel()->text(), QString());
    }

    void viewportBounds()
    {
        auto *child = new QLabel(QStringLiteral("short"));
        LessonViewport viewport(child, LessonViewport::kPanelWidth);
        viewport.resize(1000, 500);
        viewport.show();
        QVERIFY(QTest::qWaitForWindowExposed(&viewport));
        // The content is made to fill the visible height less 32, which is what lets a short child
        // be centred.
        QCOMPARE(viewport.contentMinimumHeight(), viewport.viewport()->height() - 32);
        QVERIFY(child->width() <= 620);
        // Centred both ways.
        const QPoint centre = child->mapTo(&viewport, child->rect().center());
        // The tolerance of 2 allows for rounding when an odd space is halved.
        QVERIFY(qAbs(centre.x() - viewport.viewport()->width() / 2) <= 2);
        QVERIFY(qAbs(centre.y() - viewport.viewport()->height() / 2) <= 2);

        QScrollArea outer;
        auto *inner = new LessonViewport(new QLabel(QStringLiteral("inner")));
        outer.setWidget(inner);
        outer.resize(400, 300);
        outer.show();
        // Inside another scroll area the outer one does the scrolling, so the inner viewport must
        // not ask for a height of its own.
        QCOMPARE(inner->contentMinimumHeight(), 0);

        LessonViewport tiny(new QLabel(QStringLiteral("x")));
        tiny.resize(100, 20);
        tiny.show();
        // 20 - 32 would be -12; the minimum stops at 0.
        QCOMPARE(tiny.contentMinimumHeight(), 0);
    }

    void scaffoldGivesTheKitLook()
    {
        auto *title = new QLabel(QStringLiteral("Spelling"));
        auto *body = new QWidget;
        auto *button = new QPushButton(QStringLiteral("Go"), body);
        auto *bottom = new QLabel(QStringLiteral("controls"));
        LessonScaffold scaffold(title, body, bottom);
        scaffold.resize(600, 400);
        scaffold.show();
        QVERIFY(QTest::qWaitForWindowExposed(&scaffold));
        // Positions are mapped to the scaffold first, because the three parts need not share a
        // parent.
        QVERIFY(title->mapTo(&scaffold, QPoint()).y() < body->mapTo(&scaffold, QPoint()).y());
        QVERIFY(body->mapTo(&scaffold, QPoint()).y() < bottom->mapTo(&scaffold, QPoint()).y());
        // The button is a child of the body and was never handed to the scaffold itself, so the
        // look has to reach nested widgets too.
        QVERIFY(button->height() >= 52 && button->width() >= 48);
        QCOMPARE(title->palette().color(QPalette::WindowText), QColor(Qt::white));
        // QFontInfo reports the font really in use, not the one asked for, so a silent fallback to
        // a system font fails here.
        QCOMPARE(QFontInfo(title->font()).family(), LessonFonts::bundledDisplayFamily());
        QCOMPARE(title->font().pixelSize(), 22);
    }

    void bundledFonts()
    {
        // Has to come first: the family names checked below are known only once the fonts are
        // registered.
        LessonFonts::ensureRegistered();
        QVERIFY(!LessonFonts::bundledTextFamily().isEmpty());
        QVERIFY(!LessonFonts::bundledDisplayFamily().isEmpty());
        QCOMPARE(QFontInfo(LessonFonts::font(LessonLook::textFamily(), 20, QFont::Bold)).family(),
                 LessonFonts::bundledTextFamily());
        QCOMPARE(QFontInfo(LessonFonts::font(LessonLook::displayFamily(), 20, QFont::Normal)).family(),
                 LessonFonts::bundledDisplayFamily());
    }
};

KESTROVA_WIDGET_TEST_MAIN(LessonScreenKitTest)

#include "lesson_screen_kit_test.moc"
