/*
 * Builds the whole page once in the constructor and afterwards changes only what is visible,
 * enabled or written in the message line. The title and note are taken from the state's inputs at
 * construction and are not read again. refresh() turns the state's loading, busy, locked and
 * message values into one of three views: waiting, ready to open, or failed with a retry. It runs
 * once at the end of the constructor and again whenever the state signals a change. The buttons
 * call back into the state, so the state has to outlive the page.
 */
#include "features/arcade/hub/platform/pages/arcade_assigned_practice_page.h"

#include "features/arcade/hub/platform/arcade_platform_screen_state.h"
#include "features/arcade/hub/platform/data/arcade_game_repository.h"
#include "core/error_zone.h"
#include "kit/shared/lesson/lesson_icons.h"
#include "kit/ui/plain_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

ArcadeAssignedPracticePage::ArcadeAssignedPracticePage(ArcadePlatformScreenState &state, QWidget *parent)
    : QWidget(parent), m_state(state)
{
    setObjectName(QStringLiteral("hub-assigned-practice"));
    auto *outer = new QHBoxLayout(this);
    auto *box = new QWidget(this);
    box->setMaximumWidth(kMaxWidth);
    outer->addWidget(box, 1, Qt::AlignHCenter | Qt::AlignVCenter);
    auto *column = new QVBoxLayout(box);
    column->setSpacing(14);

    const ArcadePlatformInputs &inputs = state.inputs();
    QString title;
    QString note;
    // An id the repository does not know is shown as the title itself, so the page still names
    // something. Without an assigned practice both labels stay empty.
    if (inputs.initialPractice) {
        const std::optional<ArcadeGameDefinition> game = ArcadeGameRepository::byId(inputs.initialPractice->gameId());
        title = game ? game->title : inputs.initialPractice->gameId();
        note = inputs.initialPractice->caption();
    }
    QLabel *titleLabel = plainLabel(title, box, QStringLiteral("hub-practice-title"));
    titleLabel->setStyleSheet(QStringLiteral("color: white; font-size: 24px; font-weight: 800;"));
    titleLabel->setAlignment(Qt::AlignHCenter);
    column->addWidget(titleLabel);
    QLabel *noteLabel = plainLabel(note, box, QStringLiteral("hub-practice-note"));
    noteLabel->setAlignment(Qt::AlignHCenter);
    column->addWidget(noteLabel);

    m_progress = new QProgressBar(box);
    m_progress->setObjectName(QStringLiteral("hub-practice-progress"));
    // An equal minimum and maximum of 0 puts QProgressBar into its busy animation, which claims no
    // percentage.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    column->addWidget(m_progress);
    m_opening = plainLabel(QStringLiteral("Opening your activity…"), box, QStringLiteral("hub-practice-opening"));
    m_opening->setAlignment(Qt::AlignHCenter);
    column->addWidget(m_opening);

    m_open = new QPushButton(LessonIcons::play(Qt::black), QStringLiteral("Open assigned activity"), box);
    m_open->setObjectName(QStringLiteral("hub-practice-open"));
    connect(m_open, &QPushButton::clicked, this, [this] {
        // The lock is read again at the click, since the enabled state dates from the last
        // refresh(). The callback may be unset, so it is tested before the call.
        if (!m_state.locked() && m_state.openInitialPractice)
            m_state.openInitialPractice();
    });
    column->addWidget(m_open, 0, Qt::AlignHCenter);

    m_message = plainLabel(QString(), box, QStringLiteral("hub-practice-message"));
    m_message->setAlignment(Qt::AlignHCenter);
    column->addWidget(m_message);
    m_retry = new QPushButton(QStringLiteral("Try again"), box);
    m_retry->setObjectName(QStringLiteral("hub-practice-retry"));
    connect(m_retry, &QPushButton::clicked, this, [this] {
        if (!m_state.locked())
            ErrorZone::launch(m_state.load(), &m_state);
    });
    column->addWidget(m_retry, 0, Qt::AlignHCenter);

    m_back = new QToolButton(box);
    m_back->setObjectName(QStringLiteral("hub-practice-back"));
    m_back->setText(QStringLiteral("Back to Family"));
    m_back->setAutoRaise(true);
    connect(m_back, &QToolButton::clicked, this, [this] {
        // Leaving does not look at the lock, so the way back also works while a load is running.
        if (m_state.inputs().onExit)
            m_state.inputs().onExit();
    });
    column->addWidget(m_back, 0, Qt::AlignHCenter);

    connect(&state, &ArcadePlatformScreenState::changed, this, &ArcadeAssignedPracticePage::refresh);
    // The signal reports later changes only, so the first view is set by hand. This has to come
    // after the widgets above are created, because refresh() uses their pointers without a null
    // test.
    refresh();
}

void ArcadeAssignedPracticePage::refresh()
{
    // Waiting wins over a message: with loading true and an old message still present, only the
    // progress bar and the opening line show. Once waiting ends, the message decides between the
    // open button and the retry pair, so the two never appear together.
    const bool waiting = m_state.loading() || m_state.busy();
    const std::optional<QString> &message = m_state.message();
    m_progress->setVisible(waiting);
    m_opening->setVisible(waiting);
    m_open->setVisible(!waiting && !message);
    m_message->setVisible(!waiting && message);
    m_retry->setVisible(!waiting && message);
    m_message->setText(message.value_or(QString()));
    m_open->setEnabled(!m_state.locked());
    m_retry->setEnabled(!m_state.locked());
}
