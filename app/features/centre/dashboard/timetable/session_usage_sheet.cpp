/*
 * Gathers the places where one class session is used and shows them as a sheet. The collector is
 * built with the teaching spaces, fed through addProfileAssignments or addUsage, and then read
 * with entries(), whose list goes to the sheet's constructor. Places are merged under a key of
 * space, day and slot, so feeding the same place twice gives one card. The sheet reads the list
 * only while it is being built and does not follow later changes.
 */
#include "features/centre/dashboard/timetable/session_usage_sheet.h"

#include "kit/ui/plain_label.h"
#include "kit/ui/see_through_page.h"
#include "kit/ui/text_colour.h"
#include "kit/shared/dashboard/dashboard_colours.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace {
const QColor kUsageSessionGreen = QColor::fromRgba(DashboardColour::sessionGreen);

} // namespace

SessionUsageCollector::SessionUsageCollector(const QList<TeachingSpaceSummary> &spaces)
{
    // Slugs are trimmed here because addUsage looks names up by trimmed slug.
    for (const TeachingSpaceSummary &space : spaces)
        m_spaceNames.insert(space.slug.trimmed(), space.name);
}

void SessionUsageCollector::addProfileAssignments(const QList<TimetableProfile> &profiles,
                                                  const ClassSessionSummary &session)
{
    const QString slug = session.slug.trimmed();
    for (const TimetableProfile &profile : profiles) {
        const QString profileSpace = profile.teachingSpaceSlug.trimmed();
        // The profile's own space comes first; the session's space only stands in for a profile
        // that is linked to none.
        const QString space = profileSpace.isEmpty() ? session.teachingSpaceSlug : profileSpace;
        for (auto at = profile.slotSessionAssignments.cbegin(); at != profile.slotSessionAssignments.cend(); ++at) {
            const QString key = at.key().trimmed();
            if (at.value().trimmed() != slug || key.isEmpty())
                continue;
            // "Monday|09:00" gives day "Monday" and slot "09:00", and a bare "09:00" gives day
            // "Recurring". A key that ends at its bar, such as "Monday|", has no slot and is
            // dropped by addUsage.
            const qsizetype bar = key.indexOf(QLatin1Char('|'));
            if (bar >= 0)
                addUsage(key.left(bar), key.mid(bar + 1), space);
            else
                addUsage(QStringLiteral("Recurring"), key, space);
        }
    }
}

void SessionUsageCollector::addUsage(const QString &day, const QString &slot, const QString &spaceSlug,
                                     std::optional<qint64> studentCount)
{
    const QString space = spaceSlug.trimmed();
    const QString dayText = day.trimmed();
    const QString slotText = slot.trimmed();
    if (slotText.isEmpty())
        return;
    // All three parts are trimmed before they are joined, so " 09:00" and "09:00" meet in one
    // entry.
    const QString key = space + QLatin1Char('|') + dayText + QLatin1Char('|') + slotText;
    auto found = m_entries.find(key);
    // Only the count of a known place can change. With 5 students stored, a second call without a
    // count leaves 5, and one with 7 stores 7, so a given count survives whichever source is added
    // first.
    if (found != m_entries.end()) {
        if (studentCount)
            found->studentCount = *studentCount;
        return;
    }
    SessionUsageEntry entry;
    entry.spaceSlug = space;
    // An unknown slug is shown as it stands; only a place without a slug reads "Unlinked Space".
    entry.spaceName = m_spaceNames.value(space, space.isEmpty() ? QStringLiteral("Unlinked Space") : space);
    entry.day = dayText;
    entry.slot = slotText;
    entry.studentCount = studentCount.value_or(0);
    m_entries.insert(key, entry);
}

QList<SessionUsageEntry> SessionUsageCollector::entries() const
{
    // The map hands its values out in key order, which starts with the space slug. The stable sort
    // keeps that order for entries of equal day and slot, so the list is the same on every call.
    QList<SessionUsageEntry> list = m_entries.values();
    std::stable_sort(list.begin(), list.end(), [](const SessionUsageEntry &a, const SessionUsageEntry &b) {
        const int day = QString::compare(a.day, b.day);
        // Plain text order puts "Friday" before "Monday" and "10:00" before "9:00".
        return day != 0 ? day < 0 : QString::compare(a.slot, b.slot) < 0;
    });
    return list;
}

QString SessionUsageSheet::summaryLine(qsizetype entryCount)
{
    if (entryCount <= 0)
        return QStringLiteral("This session is not assigned anywhere yet.");
    return QStringLiteral("This session is currently used in %1 roster placements.").arg(entryCount);
}

QString SessionUsageSheet::studentsText(qint64 count)
{
    return count == 1 ? QStringLiteral("1 student") : QStringLiteral("%1 students").arg(count);
}

SessionUsageSheet::SessionUsageSheet(const ClassSessionSummary &session, const QList<SessionUsageEntry> &entries,
                                     QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("sessionUsageSheet"));
    auto *column = new QVBoxLayout(this);
    auto *header = new QHBoxLayout();
    const QColor colour = parseTimetableColor(session.colour, kUsageSessionGreen);
    // Trimmed before cutting, so a leading space does not become the initial. A blank name leaves
    // the circle empty.
    const QString initial = session.name.trimmed().left(1).toUpper();
    QLabel *circle = plainLabel(initial, this, QStringLiteral("sessionUsageColour"));
    circle->setFixedSize(44, 44);
    circle->setAlignment(Qt::AlignCenter);
    circle->setWordWrap(false);
    // The radius is half of the fixed 44 pixel side, which makes the square a circle; change both
    // together. QColor::name() writes #rrggbb, so an alpha value in the session's colour is not
    // used here.
    circle->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 22px; font-weight: 700; }")
                              .arg(colour.name(), readableForeground(colour).name()));
    header->addWidget(circle, 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout();
    QLabel *name = plainLabel(session.name, this, QStringLiteral("sessionUsageName"));
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    titles->addWidget(name);
    // Reads like "C1 • English • L2 • 45 mins".
    titles->addWidget(plainLabel(QStringList{session.code, session.language, session.levelCode,
                                             QString::number(session.duration)}
                                         .join(QStringLiteral(" • "))
                                     + QStringLiteral(" mins"), this, QStringLiteral("sessionUsageDetails")));
    header->addLayout(titles, 1);
    column->addLayout(header);
    column->addWidget(plainLabel(summaryLine(entries.size()), this, QStringLiteral("sessionUsageSummary")));

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *list = new QWidget();
    auto *cards = new QVBoxLayout(list);
    cards->setAlignment(Qt::AlignTop);
    if (entries.isEmpty()) {
        QLabel *empty = plainLabel(QStringLiteral("Assign this session to a roster slot and it will show up here with "
                                                  "the teaching space, day, slot, and student count."), list, QStringLiteral("sessionUsageEmpty"));
        empty->setStyleSheet(QStringLiteral("QLabel { border: 1px solid palette(mid); border-radius: 12px; padding: 12px; }"));
        cards->addWidget(empty);
    }
    for (const SessionUsageEntry &entry : entries) {
        auto *card = new QWidget(list);
        card->setObjectName(QStringLiteral("sessionUsageCard"));
        card->setAttribute(Qt::WA_StyledBackground);
        // The id selector keeps the frame on the card. A rule without a selector would also apply
        // to the labels inside it.
        card->setStyleSheet(QStringLiteral("#sessionUsageCard { border: 1px solid palette(mid); border-radius: 12px; }"));
        auto *lines = new QVBoxLayout(card);
        QLabel *space = plainLabel(entry.spaceName, card, QStringLiteral("sessionUsageSpace"));
        space->setFont(bold);
        lines->addWidget(space);
        lines->addWidget(plainLabel(entry.day + QStringLiteral(" • ") + entry.slot, card, QStringLiteral("sessionUsagePlace")));
        lines->addWidget(plainLabel(studentsText(entry.studentCount), card, QStringLiteral("sessionUsageStudents")));
        cards->addWidget(card);
    }
    setSeeThroughPage(scroll, list);
    column->addWidget(scroll, 1);
}
