/*
 * Draws the assignments held by a controller and redraws the whole list whenever that controller
 * signals a change. Each redraw tests the state in a fixed order, message, not loaded, empty, then
 * rows, and stops at the first that applies. The panel starts no load itself, and with no
 * controller it shows only its heading. A press on a play button hands the chosen game to the
 * callback given at construction.
 */
#include "features/family/learning/learning_assignments_panel.h"

#include "features/family/learning/learning_assignment_controller.h"
#include "features/family/presentation/kit/family_v3_copy.h"
#include "features/family/zori/zori_icons.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

LearningAssignmentsPanel::LearningAssignmentsPanel(QString playerId, LearningAssignmentController *controller, Play play,
                                                   QWidget *parent)
    : QWidget(parent), m_playerId(std::move(playerId)), m_controller(controller), m_play(std::move(play))
{
    setObjectName(QStringLiteral("LearningAssignmentsPanel"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    if (controller)
        connect(controller, &LearningAssignmentController::changed, this, &LearningAssignmentsPanel::scheduleRebuild);
    // Built directly rather than queued, so the panel shows the controller's present state from
    // the start.
    rebuild();
}

void LearningAssignmentsPanel::scheduleRebuild()
{
    // A play button's own click may reload the controller: the list is rebuilt afterwards.
    if (m_rebuildQueued)
        return;
    m_rebuildQueued = true;
    // The zero timer fires once control is back in the event loop, so several changes before then
    // cost one rebuild. Bound to this panel, it is dropped if the panel goes first.
    QTimer::singleShot(0, this, [this] {
        // Cleared before rebuilding, so a change signalled during the rebuild queues another one.
        m_rebuildQueued = false;
        rebuild();
    });
}

void LearningAssignmentsPanel::rebuild()
{
    if (m_list) {
        m_column->removeWidget(m_list);
        // Deletion waits for the event loop, while m_list is replaced straight away and the new
        // rows never mix with the old.
        m_list->deleteLater();
    }
    m_list = new QWidget(this);
    auto *list = new QVBoxLayout(m_list);
    list->setContentsMargins(0, 0, 0, 0);
    m_column->addWidget(m_list);
    const bool afrikaans = FamilyV3Copy::of(this).isAfrikaans();
    const auto text = [afrikaans](const char *english, const char *other) {
        return QString::fromUtf8(afrikaans ? other : english);
    };
    const auto line = [&](const QString &value, const QString &name = QString(), bool bold = false) {
        auto *label = new QLabel(value, m_list);
        label->setObjectName(name);
        // Some of these texts come from the controller, so markup in them is shown as written and
        // not interpreted.
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        if (bold) {
            QFont font = label->font();
            font.setBold(true);
            label->setFont(font);
        }
        list->addWidget(label);
    };
    line(text("From your centre", "Van jou sentrum"), QString(), true);
    if (!m_controller)
        return;
    // A message hides everything else. load() clears it before asking again, so a retry replaces
    // it with the loading line.
    if (m_controller->message()) {
        line(*m_controller->message(), QStringLiteral("assignmentsMessage"));
        return;
    }
    // During a reload the earlier document still counts as loaded, so its rows stay up and no
    // loading line appears. When nothing is loaded or running, only the heading remains.
    if (!m_controller->loaded()) {
        if (m_controller->busy())
            line(text("Loading your missions…", "Laai jou missies…"), QStringLiteral("assignmentsLoading"));
        return;
    }
    const QList<QJsonObject> items = m_controller->items();
    if (items.isEmpty()) {
        line(text("No centre missions right now.", "Geen sentrummissies nou nie."), QStringLiteral("assignmentsEmpty"));
        return;
    }
    for (const QJsonObject &item : items) {
        auto *row = new QWidget(m_list);
        row->setObjectName(QStringLiteral("assignment-") + item.value(QStringLiteral("id")).toString());
        auto *column = new QVBoxLayout(row);
        auto *title = new QLabel(item.value(QStringLiteral("title")).toString(), row);
        title->setTextFormat(Qt::PlainText);
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        column->addWidget(title);
        const QString message = item.value(QStringLiteral("message")).toString();
        if (!message.isEmpty()) {
            auto *note = new QLabel(message, row);
            note->setTextFormat(Qt::PlainText);
            note->setWordWrap(true);
            column->addWidget(note);
        }
        const QString status = item.value(QStringLiteral("status")).toString();
        // Missing counts read as 0. With 2 completed rounds, 5 target rounds and status "assigned"
        // the line is "2 / 5 · assigned".
        const QString progress = QStringLiteral("%1 / %2 · %3")
                                     .arg(item.value(QStringLiteral("completedRounds")).toInt())
                                     .arg(item.value(QStringLiteral("targetRounds")).toInt())
                                     .arg(status);
        auto *state = new QLabel(progress, row);
        state->setTextFormat(Qt::PlainText);
        column->addWidget(state);
        // An assignment in any other status keeps its row but gets no button, and so does every
        // row when no callback was given.
        if (status == QLatin1String("assigned") && m_play) {
            auto *play = new QPushButton(zoriIcon(QStringLiteral("play")), text("Play", "Speel"), row);
            play->setObjectName(QStringLiteral("assignmentPlay"));
            // Only these three values are handed over; one that the item lacks is left out of the
            // object as well.
            const QJsonObject launch{{QStringLiteral("gameId"), item.value(QStringLiteral("gameId"))},
                                     {QStringLiteral("difficulty"), item.value(QStringLiteral("difficulty"))},
                                     {QStringLiteral("language"), item.value(QStringLiteral("language"))}};
            // The launch data is copied because the item belongs to a local list that is gone
            // before the click.
            connect(play, &QPushButton::clicked, this, [this, launch] { m_play(launch); });
            column->addWidget(play, 0, Qt::AlignLeft);
        }
        list->addWidget(row);
    }
}
