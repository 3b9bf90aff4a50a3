/*
 * Builds a one-row lesson card entirely in its constructor, from an optional map of lesson flags
 * plus the offline and busy switches. The flags are first reduced to one availability value, which
 * then steers the provider mark, the status line and whether a start button exists. Nothing here
 * updates the widgets afterwards, so a changed lesson needs a new card. The start callback is the
 * card's only way out to its owner.
 */
#include "features/family/presentation/home_lesson_card.h"

#include "features/family/presentation/kit/family_v3_copy.h"
#include "features/family/presentation/learning_world_portal.h"
#include "features/family/zori/zori_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

HomeLessonCard::HomeLessonCard(std::optional<QVariantMap> presentation, std::function<void()> start, bool offline,
                               bool busy, std::optional<LearningProviderIdentity> identity, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("HomeLessonCard"));
    const bool afrikaans = FamilyV3Copy::of(parent).isAfrikaans();
    const auto text = [afrikaans](const char *english, const char *other) {
        return QString::fromUtf8(afrikaans ? other : english);
    };
    // A missing lesson reads as all flags false, but presentation is still tested on its own
    // below: no map gives "No lesson right now", while an empty map gives "Not available right
    // now".
    const QVariantMap lesson = presentation.value_or(QVariantMap());
    const bool completed = lesson.value(QStringLiteral("completed")).toBool();
    const bool pending = lesson.value(QStringLiteral("submissionPending")).toBool();
    const bool unavailable = lesson.value(QStringLiteral("unavailable")).toBool();
    // Completed, pending and unavailable each override the map's own available flag. With
    // available and completed both true, this is false, so the card says "Lesson complete" and has
    // no button.
    const bool available = presentation && lesson.value(QStringLiteral("available")).toBool() && !completed && !pending
                           && !unavailable;
    const bool isNew = lesson.value(QStringLiteral("isNew")).toBool();

    auto *row = new QHBoxLayout(this);
    if (identity) {
        // The centre that sent the lesson, lit while the lesson is new; grey once done or waiting to send.
        const QColor accent = completed || pending ? QColor(0x9E, 0x9E, 0x9E) : QColor(0x22, 0xD3, 0xEE);
        auto *mark = new LearningProviderMark(*identity, 46, accent, available && isNew, this);
        mark->setObjectName(QStringLiteral("homeLessonProvider"));
        row->addWidget(mark, 0, Qt::AlignTop);
    } else {
        auto *icon = new QLabel(this);
        icon->setPixmap(zoriIcon(QStringLiteral("book")).pixmap(36, 36));
        row->addWidget(icon, 0, Qt::AlignTop);
    }
    auto *column = new QVBoxLayout;
    auto *title = new QLabel(identity ? identity->displayName() : text("Your reading lesson", "Jou leesles"), this);
    // Plain text keeps markup in a provider's display name from being rendered.
    title->setTextFormat(Qt::PlainText);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    column->addWidget(title);
    // The first match wins, so a lesson both completed and pending shows as complete. Past the
    // availability test the lesson can be opened, and only then does being offline matter.
    QString state;
    if (!presentation)
        state = text("No lesson right now", "Geen les nou nie");
    else if (completed)
        state = text("Lesson complete", "Les voltooi");
    else if (pending)
        state = text("Saving your lesson. It sends when you connect.", "Jou les word gestoor. Dit stuur wanneer jy koppel.");
    else if (unavailable || !available)
        state = text("Not available right now", "Nie nou beskikbaar nie");
    else if (offline)
        state = text("Connect to open your lesson", "Koppel om jou les oop te maak");
    else
        state = isNew ? text("Ready to play", "Gereed om te speel") : text("Ready to continue", "Gereed om voort te gaan");
    m_state = new QLabel(state, this);
    m_state->setObjectName(QStringLiteral("homeLessonState"));
    m_state->setTextFormat(Qt::PlainText);
    m_state->setWordWrap(true);
    column->addWidget(m_state);
    row->addLayout(column, 1);
    if (available) {
        m_start = new QPushButton(zoriIcon(QStringLiteral("play")), isNew ? text("Play", "Speel") : text("Continue", "Gaan voort"),
                                  this);
        m_start->setObjectName(QStringLiteral("homeLessonStart"));
        // Offline or busy leaves the button visible but disabled; busy does not alter the status
        // text.
        m_start->setEnabled(!offline && !busy && bool(start));
        if (start)
            connect(m_start, &QPushButton::clicked, this, [start] { start(); });
        row->addWidget(m_start, 0, Qt::AlignVCenter);
    }
}

QString HomeLessonCard::stateText() const
{
    // Valid for every card, since the label is created whatever the lesson's state, unlike the
    // button.
    return m_state->text();
}
