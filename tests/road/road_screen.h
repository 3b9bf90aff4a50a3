#pragma once

// What the road's walks share in the program's process: finding shown controls by their visible
// text or accessible name, reading the screen for a failure's message, and the keys a person types.
#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QPlainTextEdit>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>

namespace Road {

inline constexpr int kScreenLimitMs = 20000;

inline const QString kEmail = QStringLiteral("anna@centre.test");
inline const QString kPassword = QStringLiteral("road-pass-1");
// The three learners: an English programme, an Afrikaans programme, a new learner.
inline const QStringList kLearners{QStringLiteral("Lindiwe Mokoena"), QStringLiteral("Pieter Botha"), QStringLiteral("Nomsa Dlamini")};
inline const QStringList kLearnerSlugs{QStringLiteral("lin"), QStringLiteral("pieter"), QStringLiteral("nomsa")};
inline const QString kStory = QStringLiteral("DONDERSTORM");
inline const QString kProgrammeLine = QStringLiteral("Vlak 4  •  Story: DONDERSTORM  •  Speed: 85");
// The right answers of the story's quiz, as the learner reads them on the screen.
inline const QStringList kStoryQuizAnswers{QStringLiteral("Sy het die flits in die kombuislaai gekry"),
                                           QStringLiteral("Hulle het skadudiere gemaak"),
                                           QStringLiteral("Mevrou Adams van langsaan"), QStringLiteral("Om middernag")};
// A learner's lesson as its screens show it: the lesson overview's line, the story read at the
// learner's pace, the quiz's right answers and how many activities the programme chose. The
// reading's screens speak the learner's language.
struct LessonProgramme
{
    QString learner;
    QString subtitle;
    QString story;
    int wordsPerMinute = 0;
    QStringList quizAnswers;
    bool afrikaans = false;
    int activities = 0;
};
// Pieter's programme as the centre sets it on the road: the Afrikaans story at 85 words a minute,
// all nine activities chosen.
inline const LessonProgramme kPieterLesson{QStringLiteral("pieter"), QStringLiteral("Afrikaans • Level 4"), kStory, 85,
                                           kStoryQuizAnswers, true, 9};
inline const QString kCentreAccount = QStringLiteral("Yarla Halvery Reading Centre");
inline const QString kDashboardWelcome = QStringLiteral("Welcome, North Centre");

QString accessibleName(QWidget *widget);
// Every shown widget of every shown window, in the order of the windows' trees.
QList<QWidget *> shownWidgets();
// The shown controls named `name` by their text (a line edit: its placeholder) or accessible name.
QList<QWidget *> allShownNamed(const QString &name);

template<typename T>
QList<T *> allShown(const QString &name)
{
    QList<T *> found;
    for (QWidget *widget : allShownNamed(name)) {
        if (auto *typed = qobject_cast<T *>(widget))
            found.append(typed);
    }
    return found;
}

template<typename T>
T *shown(const QString &name)
{
    return allShown<T>(name).value(0);
}

// Whether a shown label or button holds `text`.
bool textShown(const QString &text);
// The shown, enabled option of a game's round ("Option …") that reads `answer`: its own text ends
// with it, or one of its labels is it.
QAbstractButton *shownOption(const QString &answer);
// What the screen shows, for a failure's message.
QString screenText();
// The same with every line that holds the start of one of `said` replaced by `mask`: what a person
// wrote to support never reaches a failure's report (the screen's lines shorten long texts).
QString screenTextWithout(const QStringList &said, const QString &mask);
// The shown multi-line field whose hint or accessible name is `name`.
QPlainTextEdit *shownTextArea(const QString &name);
// QtTest shortens long messages: the screen goes to stderr whole. Always false.
bool reportMissing(const QString &what);

// Moves a drop-down to `text` with the arrow keys, as a person at the keyboard does.
void chooseByKeys(QComboBox *choice, const QString &text);
// The drop-down shown right after `choice` on the screen.
QComboBox *choiceNextTo(QComboBox *choice);

// The program's own database file, opened on a connection of the walk's own.
QSqlDatabase programDatabase();

// Presses the back control of the page on top (the only one shown), found by its tooltip or
// accessible name "Back".
void pressBack();

// The program ends with its last window.
void closeTheWindow();

// On the sign-in form: `account` chosen with the keys, `email` and `password` typed, and the form's
// "Log in" pressed.
void fillTheSignInForm(const QString &account, const QString &email, const QString &password);

// The sign-in form of a fresh start: the centre account chosen, e-mail and password typed, "Log in"
// pressed, and the centre dashboard with its five tabs shown.
void signInThroughTheForm();

// The centre dashboard: signed in through the form when the sign-in screen is shown, as it is
// after a sign-out.
void ensureSignedIn();

// From the centre dashboard: the Students tab, a search for `search`, and the dashboard of the one
// learner left, named `name`.
void openLearnerDashboard(const QString &search, const QString &name);

// On the open learner dashboard: the Story planet station moved from `fromLevel` to `level`, then
// `story` and the reading speed `speed` typed with the speed test off, and "Save & close" pressed
// from the mission control panel.
void setProgrammeAndSave(const QString &fromLevel, const QString &level, const QString &story, const QString &speed);

// On a paced reading of the programme's story: "Start reading", the whole story read at the
// learner's pace, then its quiz answered right by tapping each option, up to the last "Finish"
// ("Voltooi" in Afrikaans).
void readTheStoryAndAnswerItsQuiz(const LessonProgramme &programme = kPieterLesson);

// From the learner's open dashboard, once the learner's rewards account has arrived: "Join Play
// Journey", the lesson overview with the programme's story and the arcade locked, the reading's card
// started, the story read and its quiz answered right, back in the overview with one activity of
// the programme's done.
void playTheLessonsReading(const LessonProgramme &programme);

} // namespace Road

// Waits for a control named `name` of type `Type` and binds it to `variable`; fails the walk without.
#define ROAD_SHOWN(Type, name, variable)                                                            \
    Type *variable = nullptr;                                                                       \
    if (!QTest::qWaitFor([&] { return (variable = Road::shown<Type>(name)) != nullptr; },           \
                         Road::kScreenLimitMs))                                                     \
    QVERIFY2(Road::reportMissing(QStringLiteral("no '%1' on the screen").arg(name)), qPrintable(name))

#define ROAD_TEXT_SHOWN(text)                                                                       \
    if (!QTest::qWaitFor([&] { return Road::textShown(text); }, Road::kScreenLimitMs))              \
    QVERIFY2(Road::reportMissing(QStringLiteral("'%1' is not on the screen").arg(text)), qPrintable(text))

// Presses a button a person finds by its text or accessible name.
#define ROAD_CLICK(name)                                                                            \
    do {                                                                                            \
        ROAD_SHOWN(QAbstractButton, name, roadButton_);                                             \
        QTest::mouseClick(roadButton_, Qt::LeftButton);                                             \
    } while (false)
