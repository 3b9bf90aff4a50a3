/*
 * Fills the Students tab: a list panel whose rows become tiles with four actions on the learner.
 * The panel gets its tiles through callbacks set in buildStudentsTab(), while changes of the
 * learner holders or the state run refreshStudentsTab(), which hands it the rows to show.
 * studentTileFace() gathers what a tile displays for building, refilling and the signature, so
 * these agree. Tiles are refilled with other learners, so an action looks up its learner when
 * pressed and the tour's anchors follow the first row.
 */
#include "screens/institution_dashboard/accepted_institution_dashboard.h"

#include "core/error_zone.h"
#include "features/centre/dashboard/centre_tabs_copy.h"
#include "features/centre/dashboard/institution_student_texts.h"
#include "kit/shared/dashboard/dashboard_icons.h"
#include "kit/shared/dashboard/dashboard_colours.h"
#include "features/players/pill/institution_student_action_pill.h"
#include "features/centre/dashboard/views/institution_student_list_tile.h"
#include "features/centre/dashboard/views/institution_students_panel.h"
#include "screens/institution_dashboard/institution_dashboard_state.h"
#include "features/services/app_services/student_presence.h"
#include "core/utils/json_read.h"
#include "kit/ui/language_reread.h"

#include <QLineEdit>
#include <QVBoxLayout>

#include <memory>

// The Students tab: the centre's learners as tiles, each with its ways into the learner.

namespace {
const QColor kStudentDashboardBlue = QColor::fromRgba(DashboardColour::studentDashboardAction);
const QColor kStudentEvaluateViolet = QColor::fromRgba(DashboardColour::studentEvaluateAction);
const QColor kStudentDeleteRed = QColor::fromRgba(DashboardColour::studentDeleteAction);
const QColor kStudentPlayIndigo = QColor::fromRgba(DashboardColour::studentPlayAction);

// A function with its own QPointer parameter, as a coroutine keeps its parameters until it ends
// but not the captures of a lambda. If the state is gone before it starts, the task ends with
// nothing done.
QCoro::Task<> refreshLearnersWithFeedback(QPointer<InstitutionDashboardState> state)
{
    if (state)
        co_await state->dashboardStudents().refreshStudentsByFranchise(false, true);
}

// The fallback stands in for a missing or null value: a row without "name" gives the fallback,
// while an empty, non-null string goes to textOf() like other values.
QString studentRowTextOr(const QVariantMap &row, const QString &key, const QString &fallback)
{
    const QVariant value = row.value(key);
    return value.isValid() && !value.isNull() ? textOf(value) : fallback;
}

// An action of a learner tile; it acts on the learner the tile shows when pressed, as a tile is
// refilled with other learners. `key` names its tooltip and accessible name in the copy table.
QWidget *studentTileAction(const QColor &colour, DashboardIcon icon, const char *key, const char *name,
                           std::function<void(const QVariantMap &student)> run)
{
    DashboardActionOrb *orb = studentListActionButton(colour, dashboardIcon(icon, Qt::white), {}, QString());
    orb->setObjectName(QLatin1String(name));
    // `key` is kept as a bare pointer, so it must outlive the button, as the string literals
    // passed in this file do. The tip is read once now and handed to the watch to be read again.
    const auto readTip = [orb, key] {
        const QString tip = CentreTabsCopy::text(QLatin1String(key), orb);
        orb->setToolTip(tip);
        orb->setAccessibleName(tip);
    };
    readTip();
    LanguageReread::watch(orb, readTip);
    QObject::connect(orb, &QAbstractButton::clicked, orb, [orb, run = std::move(run)] {
        if (const InstitutionStudentListTile *tile = InstitutionStudentListTile::around(orb)) {
            // A copy, as the action may lead to the tile being refilled or removed, which would
            // change the row under a reference. A button outside a tile does nothing.
            const QVariantMap student = tile->student();
            run(student);
        }
    });
    return orb;
}
} // namespace

QWidget *AcceptedInstitutionDashboard::buildStudentsTab()
{
    auto *body = new QWidget();
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);

    QPointer<InstitutionDashboardState> state(m_state);
    // The options must be complete before they are moved into the panel. The item callbacks read
    // m_studentsPanel, which is set when the panel's constructor has returned, so they cannot
    // serve a call from inside it.
    InstitutionStudentsPanel::Options options;
    options.onSearchChanged = [state](const QString &text) {
        if (state)
            state->dashboardStudents().filterStudents(text);
    };
    options.onRefresh = [state] { return refreshLearnersWithFeedback(state); };
    options.listKey = m_state->tourTargets().studentsList;
    options.searchKey = m_state->tourTargets().studentsSearch;
    options.itemBuilder = [this](int index) { return buildStudentTile(index); };
    options.itemSignature = [this](int index) { return studentTileSignature(index); };
    options.itemRefill = [this](QWidget *tile, int index) { return refillStudentTile(tile, index); };
    // Who the row is, apart from how it looks: the id alone, where the signature also changes with
    // the texts and the place. No row gives an empty array.
    options.itemIdentity = [this](int index) {
        const InstitutionStudentsPanel::Rows &rows = m_studentsPanel->students();
        return index >= 0 && index < rows.size() && rows.at(index) ? studentTileId(*rows.at(index)).toUtf8() : QByteArray();
    };
    m_studentsPanel = new InstitutionStudentsPanel(std::move(options), body);
    layout->addWidget(m_studentsPanel);

    InstitutionStudentsProviders &providers = m_state->studentsProviders();
    for (InstitutionStudentsHolder *holder :
         std::initializer_list<InstitutionStudentsHolder *>{&providers.institutionFilteredStudentsProvider(),
                                                             &providers.institutionStudentsLoadingProvider(),
                                                             &providers.institutionStudentsSearchQueryProvider(),
                                                             &providers.institutionStudentFilterModeProvider()})
        connect(holder, &InstitutionStudentsHolder::changed, this, &AcceptedInstitutionDashboard::refreshStudentsTab);
    // The notice, presence and home-lesson marks live on the state.
    connect(m_state, &InstitutionDashboardState::changed, this, &AcceptedInstitutionDashboard::refreshStudentsTab);
    refreshStudentsTab();
    return body;
}

QScrollArea *AcceptedInstitutionDashboard::studentsScroll() const
{
    return m_studentsPanel->scrollArea();
}

QLineEdit *AcceptedInstitutionDashboard::studentsSearchField() const
{
    return m_studentsPanel->searchField();
}

void AcceptedInstitutionDashboard::refreshStudentsTab()
{
    if (!m_studentsPanel)
        return;
    InstitutionStudentsProviders &providers = m_state->studentsProviders();
    const QString &query = providers.institutionStudentsSearchQueryProvider().value();
    StudentRows shown = providers.institutionFilteredStudentsProvider().value();
    // An empty filtered list is replaced by the full one when nothing narrows it. With 12
    // learners, no filtered rows, a query of blanks and the mode "all", the 12 are shown; with the
    // query "zed" the list stays empty, as that is a search without hits.
    if (shown.isEmpty() && !m_state->students().isEmpty() && query.trimmed().isEmpty()
        && providers.institutionStudentFilterModeProvider().value() == QLatin1String("all"))
        shown = m_state->students();
    // A query set elsewhere (a notification, a load) shows in the box.
    QLineEdit *search = m_studentsPanel->searchField();
    // Equal text is left alone: setText() puts the cursor at the end, which would pull it away
    // from someone typing in the middle, and it signals a text change of its own.
    if (search->text() != query) {
        search->setText(query);
        search->setCursorPosition(int(query.size()));
    }
    m_studentsPanel->setStudents(shown, providers.institutionStudentsLoadingProvider().value(), m_state->dashboardStudents().studentsNotice());
}

StudentTileFace AcceptedInstitutionDashboard::studentTileFace(const QVariantMap &row) const
{
    StudentTileFace face;
    face.id = studentTileId(row);
    // The tiles' texts are in the panel's language; a change refills them.
    const QString language = LanguageReread::languageOf(m_studentsPanel);
    face.name = studentRowTextOr(row, QStringLiteral("name"), CentreTabsCopy::text(QStringLiteral("students.unnamed"), language));
    const QVariant avatar = row.value(QStringLiteral("avatar"));
    if (avatar.isValid() && !avatar.isNull())
        face.avatar = textOf(avatar);
    face.online = studentIsOnline(m_state->presenceItems(),
                                  {face.id, studentTileNumber(row), textOf(row.value(QStringLiteral("externalSlug"))),
                                   textOf(row.value(QStringLiteral("student_slug")))});
    face.details = studentTileDetailsLine(row, language);
    // The set has to hold trimmed lower-case slugs to match: the id " Ana-01 " is looked up as
    // "ana-01".
    face.homeLessons = m_state->homeLessonEligibleSlugs().contains(face.id.trimmed().toLower());
    const QString slot = textOf(row.value(QStringLiteral("scheduledSlot"))).trimmed();
    // A request is looked up by day, slot and learner, so a row without an id or a slot keeps the
    // face's default label and kind. The day is the selected one, so choosing another can change
    // the tile.
    if (!face.id.isEmpty() && !slot.isEmpty()) {
        if (const std::optional<AttendanceResponse> answer = m_state->roster().scheduleRequestFor(
                InstitutionDashboardState::isoDate(m_state->selectedDay()), slot, row)) {
            face.requestLabel = guardianRequestLabel(answer->rosterLabel(), language);
            face.requestKind = guardianRequestKind(answer->requestType);
        }
    }
    face.ticket = studentHasTicket(row);
    return face;
}

QByteArray AcceptedInstitutionDashboard::studentTileSignature(int index) const
{
    const InstitutionStudentsPanel::Rows &rows = m_studentsPanel->students();
    if (index < 0 || index >= rows.size() || !rows.at(index))
        return {};
    // The suffix makes a move into or out of the first place count as a change even when the face
    // stays the same: from row 0 to row 1 the ending goes from "|first" to "|".
    return studentTileFace(*rows.at(index)).signature() + (index == 0 ? "|first" : "|");
}

// Gives null for an index without a row. The actions capture the state and no learner, since
// refillStudentTile() puts other rows into the same tile and leaves its buttons as they are.
QWidget *AcceptedInstitutionDashboard::buildStudentTile(int index)
{
    const InstitutionStudentsPanel::Rows &rows = m_studentsPanel->students();
    if (index < 0 || index >= rows.size() || !rows.at(index))
        return nullptr;
    const QVariantMap &row = *rows.at(index);

    QPointer<InstitutionDashboardState> state(m_state);
    // The page, not the tile, is the Dashboard action's context: a refresh that refills the tile
    // while the learner is read must not drop the request.
    QWidget *actions = studentTileActionRow({
        studentTileAction(kStudentDashboardBlue, DashboardIcon::dashboard, "students.dashboard",
                          "studentDashboardAction",
                          [state](const QVariantMap &student) {
                              // This action goes by slug, so a row without one does nothing; the
                              // other three are given the row.
                              const QString slug = textOf(student.value(QStringLiteral("slug")));
                              if (state && !slug.isEmpty())
                                  ErrorZone::launch(state->openStudentDashboardBySlug(slug), state);
                          }),
        studentTileAction(kStudentEvaluateViolet, DashboardIcon::factCheck, "students.evaluate",
                          "studentEvaluateAction",
                          [state](const QVariantMap &student) {
                              if (state)
                                  ErrorZone::launch(state->startEvaluationForStudent(student), state);
                          }),
        studentTileAction(kStudentDeleteRed, DashboardIcon::deleteBin, "students.delete", "studentDeleteAction",
                          [state](const QVariantMap &student) {
                              if (state)
                                  ErrorZone::launch(state->dashboardStudents().confirmAndDeleteStudent(student), state);
                          }),
        studentTileAction(kStudentPlayIndigo, DashboardIcon::playCircle, "students.play", "studentPlayAction",
                          [state](const QVariantMap &student) {
                              if (state)
                                  ErrorZone::launch(state->startLessonForStudent(studentTileId(student), student), state);
                          }),
    });
    auto *tile = new InstitutionStudentListTile(studentTileFace(row), rows.at(index), actions);
    markFirstStudentTile(tile, index == 0);
    return new InstitutionStudentTileCard(tile);
}

bool AcceptedInstitutionDashboard::refillStudentTile(QWidget *widget, int index)
{
    const InstitutionStudentsPanel::Rows &rows = m_studentsPanel->students();
    auto *card = qobject_cast<InstitutionStudentTileCard *>(widget);
    // The checks come before the first change, so on false the widget is as it was.
    if (!card || index < 0 || index >= rows.size() || !rows.at(index))
        return false;
    card->tile()->setStudent(studentTileFace(*rows.at(index)), rows.at(index));
    markFirstStudentTile(card->tile(), index == 0);
    return true;
}

// Ties the tour's targets to the buttons of the first tile. The names must match those given in
// buildStudentTile(), and the buttons must be direct children of the action row.
void AcceptedInstitutionDashboard::markFirstStudentTile(InstitutionStudentListTile *tile, bool first)
{
    QWidget *actions = tile->actions();
    const DashboardTourTargets &targets = m_state->tourTargets();
    const std::pair<const CoachmarkTarget &, QLatin1String> anchors[] = {
        {targets.studentDashboardButton, QLatin1String("studentDashboardAction")},
        {targets.studentEvaluateButton, QLatin1String("studentEvaluateAction")},
        {targets.studentDeleteButton, QLatin1String("studentDeleteAction")},
        {targets.studentPlayButton, QLatin1String("studentPlayAction")},
    };
    // A tile that is not first clears a target only while it still holds that tile's own button.
    // Say A leaves row 0 and B takes it. If B is handled before A, the targets already hold B's
    // buttons and A must leave them; if A is handled before B, it clears them and B then sets its
    // own.
    for (const auto &[target, name] : anchors) {
        QWidget *button = actions->findChild<QWidget *>(name, Qt::FindDirectChildrenOnly);
        if (first)
            target->attach(button);
        else if (button && target->widget() == button)
            target->attach(nullptr);
    }
    actions->setObjectName(first ? QStringLiteral("firstStudentActions") : QStringLiteral("studentTileActions"));
}
