/*
 * Works the running program through what its widgets show: texts, placeholders, tooltips and
 * accessible names. The lookups start from shownWidgets, which lists the visible widgets afresh at
 * each call, so a pointer they return holds good just until the screen changes. The longer steps,
 * such as signing in or answering a quiz, combine these lookups with waits and with simulated keys
 * and clicks. A failed check inside a step returns from that step alone, so a caller has to ask
 * QTest::currentTestFailed before it continues.
 */
#include "road_screen.h"

#include "host_main.h"
#include "main_host_window.h"

#include <QAccessible>
#include <QApplication>
#include <QStandardPaths>
#include <QTextEdit>

#include <cstdio>

namespace Road {

// Empty when the widget has no accessible interface.
QString accessibleName(QWidget *widget)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Name) : QString();
}

// Each visible window comes first, followed by its visible descendants in findChildren's order,
// and choiceNextTo depends on that order. Visible is meant in Qt's sense: a widget scrolled out of
// view or covered by another one is still listed.
QList<QWidget *> shownWidgets()
{
    QList<QWidget *> shown;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        shown.append(top);
        // A dialog is a window of its own and a child of its parent's window: it is listed once.
        for (QWidget *child : top->findChildren<QWidget *>()) {
            if (child->isVisible() && child->window() == top)
                shown.append(child);
        }
    }
    return shown;
}

// A widget matches by its own text or by its accessible name. For a line edit the text is the
// placeholder, not what was typed, and for a combo box it is the current choice. Just the widget's
// side is trimmed, so `name` must come without surrounding spaces.
QList<QWidget *> allShownNamed(const QString &name)
{
    QList<QWidget *> found;
    for (QWidget *widget : shownWidgets()) {
        QString text;
        if (auto *button = qobject_cast<QAbstractButton *>(widget))
            text = button->text();
        else if (auto *label = qobject_cast<QLabel *>(widget))
            text = label->text();
        else if (auto *edit = qobject_cast<QLineEdit *>(widget))
            text = edit->placeholderText();
        else if (auto *combo = qobject_cast<QComboBox *>(widget))
            text = combo->currentText();
        if (text.trimmed() == name || accessibleName(widget) == name)
            found.append(widget);
    }
    return found;
}

// Matches part of a text, so "85 WPM" is also found inside a longer label. Line edits and combo
// boxes are not searched: a name typed into a search field does not count as shown, which
// openLearnerDashboard needs.
bool textShown(const QString &text)
{
    for (QWidget *widget : shownWidgets()) {
        if (auto *label = qobject_cast<QLabel *>(widget); label && label->text().contains(text))
            return true;
        if (auto *button = qobject_cast<QAbstractButton *>(widget); button && button->text().contains(text))
            return true;
        // A read-only text view shows text as a label does (the support chat's messages).
        if (auto *view = qobject_cast<QTextEdit *>(widget); view && view->isReadOnly() && view->toPlainText().contains(text))
            return true;
    }
    return false;
}

// Finds an enabled answer button, whose accessible name starts with "Option ". Null when no such
// button carries the answer.
QAbstractButton *shownOption(const QString &answer)
{
    for (QWidget *widget : shownWidgets()) {
        auto *button = qobject_cast<QAbstractButton *>(widget);
        if (!button || !button->isEnabled() || !accessibleName(button).startsWith(QLatin1String("Option ")))
            continue;
        // The two spaces tie the match to the whole answer: "A  black cat" ends with "  black cat"
        // but not with "  cat", so asking for "cat" passes it over.
        if (button->text().endsWith(QStringLiteral("  ") + answer))
            return button;
        for (QLabel *label : button->findChildren<QLabel *>()) {
            if (label->text() == answer)
                return button;
        }
    }
    return nullptr;
}

// Replaces each line that holds the start of a said text with `mask`. An empty entry in `said` is
// contained in every line and would mask them all.
QString screenTextWithout(const QStringList &said, const QString &mask)
{
    QStringList lines = screenText().split(u'\n');
    for (QString &line : lines) {
        for (const QString &text : said) {
            // screenText cuts labels and text views at 80 characters, so comparing the first 24
            // still recognises a longer text that was cut.
            if (line.contains(text.left(24)))
                line = mask;
        }
    }
    return lines.join(u'\n');
}

// Plain text areas need their own lookup, because allShownNamed does not read their placeholder.
QPlainTextEdit *shownTextArea(const QString &name)
{
    for (QWidget *widget : shownWidgets()) {
        auto *area = qobject_cast<QPlainTextEdit *>(widget);
        if (area && (area->placeholderText() == name || accessibleName(area) == name))
            return area;
    }
    return nullptr;
}

// Fields are described by placeholder and accessible name, so typed content such as a password
// stays out of the output. Empty labels are skipped. The separator indents every entry but the
// first, which reportMissing indents itself.
QString screenText()
{
    QStringList parts;
    for (QWidget *widget : shownWidgets()) {
        if (auto *label = qobject_cast<QLabel *>(widget); label && !label->text().isEmpty())
            parts.append(QStringLiteral("label '%1'").arg(label->text().left(80)));
        else if (auto *button = qobject_cast<QAbstractButton *>(widget))
            parts.append(QStringLiteral("button '%1'/'%2'").arg(button->text(), accessibleName(widget)));
        else if (auto *edit = qobject_cast<QLineEdit *>(widget))
            parts.append(QStringLiteral("field '%1'/'%2'").arg(edit->placeholderText(), accessibleName(widget)));
        else if (auto *combo = qobject_cast<QComboBox *>(widget))
            parts.append(QStringLiteral("choice '%1'/'%2'").arg(combo->currentText(), accessibleName(widget)));
        else if (auto *view = qobject_cast<QTextEdit *>(widget); view && view->isReadOnly())
            parts.append(QStringLiteral("text '%1'").arg(view->toPlainText().left(80)));
    }
    return parts.join(QStringLiteral("\n  "));
}

// Returns false so that it can follow `found ||` inside a check: the screen is then printed only
// when the lookup has failed.
bool reportMissing(const QString &what)
{
    std::fprintf(stderr, "%s; the screen shows:\n  %s\n", qPrintable(what), qPrintable(screenText()));
    return false;
}

// Steps one entry per key press: from index 1 to a target at 3 it presses Down twice. The bound of
// count() presses ends the loop if the choice does not move. A text that is not in the list gives
// target -1, which moves the choice upwards and reports nothing, so the caller must check the text
// beforehand or the result afterwards.
void chooseByKeys(QComboBox *choice, const QString &text)
{
    choice->setFocus(Qt::TabFocusReason);
    const int target = choice->findText(text);
    for (int step = 0; step < choice->count() && choice->currentIndex() != target; ++step)
        QTest::keyClick(choice, choice->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
}

// Next means next in shownWidgets' order, not by position on the screen. Null when `choice` is not
// shown or no combo box follows it.
QComboBox *choiceNextTo(QComboBox *choice)
{
    bool passed = false;
    for (QWidget *widget : shownWidgets()) {
        if (widget == choice)
            passed = true;
        else if (auto *next = qobject_cast<QComboBox *>(widget); next && passed)
            return next;
    }
    return nullptr;
}

// Opens a connection of its own, under a fixed name, to the database in the application data
// folder. That folder depends on the running application, so this belongs in the program's
// process. A failed open is not reported here; the caller checks isOpen.
QSqlDatabase programDatabase()
{
    const QString name = QStringLiteral("road");
    // Adding a connection under a name already in use would replace the one that callers may still
    // hold.
    if (QSqlDatabase::contains(name))
        return QSqlDatabase::database(name);
    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    database.setDatabaseName(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                             + QStringLiteral("/databases/kestrova.db"));
    database.open();
    return database;
}

void pressBack()
{
    QAbstractButton *back = nullptr;
    const bool found = QTest::qWaitFor(
        [&back] {
            // The loop does not stop at a match, so with several Back controls the last one listed
            // is pressed.
            for (QWidget *widget : shownWidgets()) {
                auto *button = qobject_cast<QAbstractButton *>(widget);
                if (button && (button->toolTip() == QLatin1String("Back") || accessibleName(button) == QLatin1String("Back")))
                    back = button;
            }
            return back != nullptr;
        },
        kScreenLimitMs);
    QVERIFY2(found || reportMissing(QStringLiteral("no back control on the screen")), "Back");
    QTest::mouseClick(back, Qt::LeftButton);
}

void closeTheWindow()
{
    // The first check also guards the pointer used by the second, since a failed check returns at
    // once. close() gives false when the window refuses to close.
    QVERIFY(KestrovaHost::running());
    QVERIFY(KestrovaHost::running()->window()->close());
}

void fillTheSignInForm(const QString &accountName, const QString &emailText, const QString &passwordText)
{
    ROAD_SHOWN(QLineEdit, QStringLiteral("Email"), email);
    QComboBox *account = nullptr;
    // The account box is recognised by its entries, as a combo box that offers `accountName`,
    // because its current text may be any of them.
    for (QWidget *widget : shownWidgets()) {
        if (auto *combo = qobject_cast<QComboBox *>(widget); combo && combo->findText(accountName) >= 0)
            account = combo;
    }
    QVERIFY2(account, qPrintable(screenText()));
    chooseByKeys(account, accountName);
    QTest::keyClicks(email, emailText);
    ROAD_SHOWN(QLineEdit, QStringLiteral("Password"), password);
    QTest::keyClicks(password, passwordText);
    // "Log in" names the form's tab too; the form's own button comes last.
    QAbstractButton *logIn = allShown<QAbstractButton>(QStringLiteral("Log in")).value(1);
    // value(1) is null when fewer than two buttons carry the name, for instance when just the tab
    // is shown.
    QVERIFY2(logIn, qPrintable(screenText()));
    QTest::mouseClick(logIn, Qt::LeftButton);
}

void signInThroughTheForm()
{
    fillTheSignInForm(kCentreAccount, kEmail, kPassword);
    if (QTest::currentTestFailed())
        return;

    ROAD_TEXT_SHOWN(kDashboardWelcome);
    for (const QString &tab : {QStringLiteral("Roster"), QStringLiteral("Students"), QStringLiteral("Catch up"),
                               QStringLiteral("Report Card"), QStringLiteral("Upload Stories")})
        QVERIFY2(shown<QAbstractButton>(tab), qPrintable(tab));
}

// Either screen may come up first, depending on whether an earlier run left a session behind.
// Waiting for one of the two keeps a program that is still starting from being taken for signed
// out.
void ensureSignedIn()
{
    QVERIFY2(QTest::qWaitFor([] { return textShown(kDashboardWelcome) || shown<QLineEdit>(QStringLiteral("Email")); },
                             kScreenLimitMs),
             qPrintable(screenText()));
    if (!textShown(kDashboardWelcome))
        signInThroughTheForm();
}

void openLearnerDashboard(const QString &search, const QString &name)
{
    ROAD_CLICK(QStringLiteral("Students"));
    ROAD_TEXT_SHOWN(name);
    ROAD_SHOWN(QLineEdit, QStringLiteral("Search Student"), field);
    // Selected text is replaced by the first key, so a search left from before does not mix with
    // this one.
    field->selectAll();
    QTest::keyClicks(field, search);
    // Waits until the other known learners have left the list, so that the Dashboard button
    // pressed next belongs to `name`.
    QVERIFY(QTest::qWaitFor(
        [&] {
            for (const QString &other : kLearners) {
                if (other != name && textShown(other))
                    return false;
            }
            return textShown(name);
        },
        kScreenLimitMs));
    ROAD_CLICK(QStringLiteral("Dashboard"));
    // This button shows that the learner's dashboard has opened.
    ROAD_SHOWN(QAbstractButton, QStringLiteral("⚙ Lesson settings"), settings);
}

// Expects a lesson page that offers "Start reading". The programme supplies the language of the
// later captions, the expected speed and one answer per question, in the order asked.
void readTheStoryAndAnswerItsQuiz(const LessonProgramme &programme)
{
    const auto says = [&programme](const char *english, const char *afrikaans) {
        return QString::fromUtf8(programme.afrikaans ? afrikaans : english);
    };
    const QStringList &answers = programme.quizAnswers;
    ROAD_CLICK(QStringLiteral("Start reading"));
    ROAD_TEXT_SHOWN(says("Story complete!", "Mooi gelees!"));
    ROAD_TEXT_SHOWN(QStringLiteral("%1 WPM").arg(programme.wordsPerMinute));
    ROAD_CLICK(says("Start comprehension", "Begin begripstoets"));
    for (int question = 0; question < answers.size(); ++question) {
        // Waiting for the question's number first keeps the search below off the previous
        // question's options. With four answers, index 0 waits for "Question 1 of 4".
        ROAD_TEXT_SHOWN(says("Question %1 of %2", "Vraag %1 van %2").arg(question + 1).arg(answers.size()));
        // An option is named by its letter and its text.
        const QString ending = QStringLiteral(": ") + answers.at(question);
        QWidget *option = nullptr;
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         for (QWidget *widget : shownWidgets()) {
                             if (accessibleName(widget).endsWith(ending))
                                 return (option = widget) != nullptr;
                         }
                         return false;
                     },
                     kScreenLimitMs),
                 qPrintable(screenText()));
        QTest::mouseClick(option, Qt::LeftButton);
        // The last question has a different button: with four answers, index 3 gives 3 + 1 == 4
        // and presses Finish.
        ROAD_CLICK(question + 1 == answers.size() ? says("Finish", "Voltooi") : says("Check & next", "Kontroleer & volgende"));
    }
}

// Expects the learner's dashboard to be open. `fromLevel` is the level set at the moment, because
// a combo box is found by the choice it shows.
void setProgrammeAndSave(const QString &fromLevel, const QString &level, const QString &story, const QString &speed)
{
    ROAD_CLICK(QStringLiteral("⚙ Lesson settings"));
    ROAD_CLICK(QStringLiteral("Story planet settings"));
    ROAD_SHOWN(QComboBox, fromLevel, levelChoice);
    chooseByKeys(levelChoice, level);
    QTRY_COMPARE(levelChoice->currentText(), level);
    QComboBox *storyChoice = nullptr;
    // The story list belongs to the chosen level, so the wait lasts until the box after the level
    // offers the wanted story; choosing earlier could search the old level's list.
    QVERIFY2(QTest::qWaitFor([&] { return (storyChoice = choiceNextTo(levelChoice)) && storyChoice->findText(story) >= 0; },
                             kScreenLimitMs),
             qPrintable(screenText()));
    chooseByKeys(storyChoice, story);
    // chooseByKeys does not report a text it could not reach, so the result is compared here.
    QCOMPARE(storyChoice->currentText(), story);
    ROAD_SHOWN(QAbstractButton, QStringLiteral("Test Speed"), testSpeed);
    // Clicked only while it is on, because a click on a button that is off would turn it on. The
    // speed field is then awaited until it accepts input.
    if (testSpeed->isChecked())
        QTest::mouseClick(testSpeed, Qt::LeftButton);
    ROAD_SHOWN(QLineEdit, QStringLiteral("Reading Speed (WPM)"), speedField);
    QTRY_VERIFY(speedField->isEnabled());
    QTest::mouseClick(speedField, Qt::LeftButton);
    // Selects the old speed so that typing replaces it; otherwise new digits would join the old
    // ones.
    QTest::keyClick(speedField, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(speedField, speed);
    QTest::keyClick(speedField, Qt::Key_Return);
    // The new speed has to appear in the caption before the walk moves on to save.
    ROAD_TEXT_SHOWN(QStringLiteral("Reading Speed (WPM): ") + speed);

    ROAD_CLICK(QStringLiteral("Teacher mission control settings"));
    ROAD_CLICK(QStringLiteral("Save & close"));
}

} // namespace Road
