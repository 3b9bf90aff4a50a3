/*
 * Sorts a centre's catch-up rows onto four fixed cards and builds a widget for each. The
 * constructor goes through the cards in enum order: rowsOfCard() picks and sorts a card's rows,
 * buildCard() turns them into pills with buttons, and the buttons call the functions kept in
 * m_actions. The widgets are built once from the rows given, and nothing here refreshes them. The
 * text table, the tour anchors, m_cards and m_cardRows are all indexed by Card, so their order has
 * to agree.
 */
#include "features/affiliated/institution_dashboard/views/institution_catchup_board.h"

#include "arcade/players/institution_student_action_pill.h"
#include "utils/json_read.h"

#include <QDateTime>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {
struct CatchupCardText
{
    const char *title;
    const char *subtitle;
    const char *objectName;
};

// Titles and subtitles are read as UTF-8, since the bullet is outside ASCII; the object names are
// plain ASCII.
const CatchupCardText kCatchupCards[] = {
    {"To do at home", "Lesson sent home • To be completed in the parent app.", "catchupHomeTodoCard"},
    {"To do in class", "Catch-up bin • Students returning for a lesson in the centre.", "catchupClassTodoCard"},
    {"Completed at home", "Lessons finished and submitted in the parent app.", "catchupHomeDoneCard"},
    {"Completed in class", "Catch-up lessons finished in the centre.", "catchupClassDoneCard"},
};

QString catchupText(const QVariantMap &row, const char *key)
{
    return textOf(row.value(QString::fromLatin1(key))).trimmed();
}

// A name that is missing or only spaces falls back to the slug, and sorting uses the same text as
// the pill.
QString catchupName(const QVariantMap &row, const QHash<QString, QString> &names)
{
    const QString slug = catchupText(row, "student_slug");
    const QString name = names.value(slug).trimmed();
    return name.isEmpty() ? slug : name;
}

// Expects the status trimmed and lower-cased, as rowsOfCard() passes it.
bool catchupOpen(const QString &status)
{
    return status == QLatin1String("assigned") || status == QLatin1String("in_progress");
}
} // namespace

QString InstitutionCatchupBoard::cardTitle(Card card)
{
    return QString::fromUtf8(kCatchupCards[card].title);
}

// Target and status together decide the card, and no pair fits two cards: target "center" with
// status "in_progress" goes to classTodo, and with "completed" to classDone. Rows with any other
// target are dropped.
QList<QVariantMap> InstitutionCatchupBoard::rowsOfCard(const QList<QVariantMap> &rows, Card card,
                                                       const QHash<QString, QString> &names)
{
    const bool home = card == homeTodo || card == homeDone;
    const bool done = card == homeDone || card == classDone;
    QList<QVariantMap> picked;
    for (const QVariantMap &row : rows) {
        const QString target = catchupText(row, "target").toLower();
        const QString status = catchupText(row, "status").toLower();
        if (target != (home ? QLatin1String("home") : QLatin1String("center")))
            continue;
        if (done ? status == QLatin1String("completed") : catchupOpen(status))
            picked.append(row);
    }
    // Stable, so rows that compare equal, such as two lessons of one learner on a "to do" card,
    // keep the order they came in.
    std::stable_sort(picked.begin(), picked.end(), [&names, done](const QVariantMap &a, const QVariantMap &b) {
        if (done) {
            // Compared as text, which is time order only while the stamps share one sortable
            // format; an empty stamp is smaller than any other and so goes last.
            const QString at = catchupText(a, "completed_at");
            const QString bt = catchupText(b, "completed_at");
            if (at != bt)
                return at > bt;
        }
        return catchupName(a, names).toLower() < catchupName(b, names).toLower();
    });
    return picked;
}

InstitutionCatchupBoard::InstitutionCatchupBoard(const QList<QVariantMap> &rows, const QHash<QString, QString> &names,
                                                 const DashboardTourTargets &targets, Actions actions, QWidget *parent)
    : QWidget(parent), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("institutionCatchupBoard"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    auto *heading = new QLabel(QStringLiteral("Every lesson, in the right place"), this);
    heading->setObjectName(QStringLiteral("catchupBoardHeading"));
    heading->setTextFormat(Qt::PlainText);
    QFont headingFont = heading->font();
    headingFont.setPixelSize(22);
    headingFont.setBold(true);
    heading->setFont(headingFont);
    column->addWidget(heading);
    auto *intro = new QLabel(
        QStringLiteral("All outstanding lessons, across every date. Home and class progress stay separate."), this);
    intro->setObjectName(QStringLiteral("catchupBoardIntro"));
    intro->setTextFormat(Qt::PlainText);
    intro->setWordWrap(true);
    column->addWidget(intro);

    // Sized before the loop, as buildCard() appends to m_cardRows[card].
    m_cardRows.resize(kCardCount);
    const CoachmarkTarget anchors[] = {targets.catchupHomeTodo, targets.catchupClassTodo, targets.catchupHomeDone,
                                       targets.catchupClassDone};
    // Shared by the four buildCard() calls, so that the report anchor goes to the first row on the
    // whole board and not to the first of each card.
    bool firstRowDone = false;
    for (int index = 0; index < kCardCount; ++index) {
        QWidget *cardWidget = buildCard(Card(index), rowsOfCard(rows, Card(index), names), names, targets, firstRowDone);
        m_cards.append(cardWidget);
        // A tour target may be null; the card is then left without an anchor.
        if (anchors[index])
            anchors[index]->attach(cardWidget);
        column->addWidget(cardWidget);
    }
    column->addStretch(1);
}

// Returns the card without adding it to the board's layout or to m_cards, which the constructor
// does; the row widgets are recorded in m_cardRows here. A card without rows stops after its
// one-line message.
QWidget *InstitutionCatchupBoard::buildCard(Card card, const QList<QVariantMap> &rows,
                                            const QHash<QString, QString> &names, const DashboardTourTargets &targets,
                                            bool &firstRowDone)
{
    const CatchupCardText &text = kCatchupCards[card];
    auto *cardWidget = new QWidget(this);
    cardWidget->setObjectName(QString::fromLatin1(text.objectName));
    auto *column = new QVBoxLayout(cardWidget);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    auto *title = new QLabel(QString::fromUtf8(text.title), cardWidget);
    title->setObjectName(QStringLiteral("catchupCardTitle"));
    title->setTextFormat(Qt::PlainText);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    title->setFont(titleFont);
    column->addWidget(title);
    auto *subtitle = new QLabel(QString::fromUtf8(text.subtitle), cardWidget);
    subtitle->setObjectName(QStringLiteral("catchupCardSubtitle"));
    subtitle->setTextFormat(Qt::PlainText);
    column->addWidget(subtitle);

    const bool done = card == homeDone || card == classDone;
    if (rows.isEmpty()) {
        auto *empty = new QLabel(done ? QStringLiteral("Completed lessons will appear here.")
                                      : QStringLiteral("No lessons waiting here."),
                                 cardWidget);
        empty->setObjectName(QStringLiteral("catchupCardEmpty"));
        empty->setTextFormat(Qt::PlainText);
        column->addWidget(empty);
        return cardWidget;
    }

    bool firstInCard = true;
    for (const QVariantMap &row : rows) {
        const QString slug = catchupText(row, "student_slug");
        QString title = catchupText(row, "title");
        if (title.isEmpty())
            title = card == homeTodo || card == homeDone ? QStringLiteral("Home lesson")
                                                         : QStringLiteral("Class catch-up lesson");
        // Keeps what stands before the first `T` of the stamp, its day part; a stamp without a `T`
        // is shown whole.
        const QString when = done ? QStringLiteral("Completed: ") + catchupText(row, "completed_at").section(QLatin1Char('T'), 0, 0)
                                  : QStringLiteral("Assigned: ") + catchupText(row, "day");

        QList<QWidget *> actions;
        QPushButton *start = nullptr;
        if (card == classTodo) {
            // Made without a parent and passed on through options.actions below.
            start = new QPushButton(QStringLiteral("Start class lesson"));
            start->setObjectName(QStringLiteral("catchupStartLesson"));
            start->setEnabled(bool(m_actions.startClassLesson));
            // Captures a copy of the row, as `rows` is a temporary of the constructor's loop and
            // is gone before a click.
            connect(start, &QPushButton::clicked, this, [this, row] {
                if (m_actions.startClassLesson)
                    m_actions.startClassLesson(row);
            });
            actions.append(start);
            // Independent of firstRowDone: this anchor belongs to the first row of the classTodo
            // card, even when a home row came earlier.
            if (firstInCard && targets.catchupStartLessonButton)
                targets.catchupStartLessonButton->attach(start);
        }
        auto *report = new QPushButton(QStringLiteral("View report"));
        report->setObjectName(QStringLiteral("catchupViewReport"));
        report->setEnabled(bool(m_actions.viewReport));
        connect(report, &QPushButton::clicked, this, [this, row] {
            if (m_actions.viewReport)
                m_actions.viewReport(row);
        });
        actions.append(report);
        if (!firstRowDone && targets.catchupViewReportButton) {
            targets.catchupViewReportButton->attach(report);
            firstRowDone = true;
        }

        InstitutionStudentActionPill::Options options;
        options.name = catchupName(row, names);
        options.studentId = slug;
        options.tone = QColor(0x4D, 0xB6, 0xAC);
        options.subtitle = title + QStringLiteral(" • ") + when;
        options.actions = actions;
        auto *pill = new InstitutionStudentActionPill(std::move(options), cardWidget);
        pill->setObjectName(QStringLiteral("catchupRow"));
        column->addWidget(pill);
        m_cardRows[card].append(pill);
        firstInCard = false;
    }
    return cardWidget;
}
