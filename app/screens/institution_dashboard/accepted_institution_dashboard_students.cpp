#include "screens/institution_dashboard/accepted_institution_dashboard.h"

#include "core/error_zone.h"
#include "features/centre/dashboard/institution_student_texts.h"
#include "kit/shared/dashboard/dashboard_icons.h"
#include "kit/shared/dashboard/dashboard_colours.h"
#include "features/players/pill/institution_student_action_pill.h"
#include "features/centre/dashboard/views/institution_student_list_tile.h"
#include "features/centre/dashboard/views/institution_students_panel.h"
#include "screens/institution_dashboard/institution_dashboard_state.h"
#include "features/services/app_services/student_presence.h"
#include "core/utils/json_read.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QVBoxLayout>

#include <memory>

// The Students tab: the centre's learners as tiles, each with its ways into the learner.

namespace {
const QColor kStudentDashboardBlue = QColor::fromRgba(DashboardColour::studentDashboardAction);
const QColor kStudentEvaluateViolet = QColor::fromRgba(DashboardColour::studentEvaluateAction);
const QColor kStudentDeleteRed = QColor::fromRgba(DashboardColour::studentDeleteAction);
const QColor kStudentPlayIndigo = QColor::fromRgba(DashboardColour::studentPlayAction);

QCoro::Task<> refreshLearnersWithFeedback(QPointer<InstitutionDashboardState> state)
{
    if (state)
        co_await state->refreshStudentsByFranchise(false, true);
}

QString studentRowTextOr(const QVariantMap &row, const QString &key, const QString &fallback)
{
    const QVariant value = row.value(key);
    return value.isValid() && !value.isNull() ? textOf(value) : fallback;
}
} // namespace

QWidget *AcceptedInstitutionDashboard::buildStudentsTab()
{
    auto *body = new QWidget();
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);

    QPointer<InstitutionDashboardState> state(m_state);
    InstitutionStudentsPanel::Options options;
    options.onSearchChanged = [state](const QString &text) {
        if (state)
            state->filterStudents(text);
    };
    options.onRefresh = [state] { return refreshLearnersWithFeedback(state); };
    options.listKey = m_state->tourTargets().studentsList;
    options.searchKey = m_state->tourTargets().studentsSearch;
    options.itemBuilder = [this](int index) { return buildStudentTile(index); };
    options.itemSignature = [this](int index) { return studentTileSignature(index); };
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
    if (shown.isEmpty() && !m_state->students().isEmpty() && query.trimmed().isEmpty()
        && providers.institutionStudentFilterModeProvider().value() == QLatin1String("all"))
        shown = m_state->students();
    // A query set elsewhere (a notification, a load) shows in the box.
    QLineEdit *search = m_studentsPanel->searchField();
    if (search->text() != query) {
        search->setText(query);
        search->setCursorPosition(int(query.size()));
    }
    m_studentsPanel->setStudents(shown, providers.institutionStudentsLoadingProvider().value(), m_state->studentsNotice());
}

QByteArray AcceptedInstitutionDashboard::studentTileSignature(int index) const
{
    const InstitutionStudentsPanel::Rows &rows = m_studentsPanel->students();
    if (index < 0 || index >= rows.size() || !rows.at(index))
        return {};
    const QVariantMap &row = *rows.at(index);
    const QString id = studentTileId(row);
    const bool online = studentIsOnline(m_state->presenceItems(),
                                        {id, studentTileNumber(row), textOf(row.value(QStringLiteral("externalSlug"))),
                                         textOf(row.value(QStringLiteral("student_slug")))});
    const bool eligible = m_state->homeLessonEligibleSlugs().contains(id.trimmed().toLower());
    QByteArray signature = QJsonDocument(QJsonObject::fromVariantMap(row)).toJson(QJsonDocument::Compact);
    signature += index == 0 ? "|first" : "|";
    signature += online ? "|online" : "|";
    signature += eligible ? "|eligible" : "|";
    return signature;
}

QWidget *AcceptedInstitutionDashboard::buildStudentTile(int index)
{
    const InstitutionStudentsPanel::Rows &rows = m_studentsPanel->students();
    if (index < 0 || index >= rows.size() || !rows.at(index))
        return nullptr;
    const QVariantMap row = *rows.at(index);
    const QString id = studentTileId(row);
    const QString number = studentTileNumber(row);
    const QString name = studentRowTextOr(row, QStringLiteral("name"), QStringLiteral("Student"));
    const QVariant avatarValue = row.value(QStringLiteral("avatar"));
    const std::optional<QString> avatar =
        avatarValue.isValid() && !avatarValue.isNull() ? std::optional<QString>(textOf(avatarValue)) : std::nullopt;
    const bool online = studentIsOnline(m_state->presenceItems(),
                                        {id, number, textOf(row.value(QStringLiteral("externalSlug"))),
                                         textOf(row.value(QStringLiteral("student_slug")))});
    QList<QWidget *> badges;
    if (m_state->homeLessonEligibleSlugs().contains(id.trimmed().toLower()))
        badges.append(InstitutionDashboardState::homeLessonEligibilityBadge(10));
    const QString slot = textOf(row.value(QStringLiteral("scheduledSlot"))).trimmed();
    if (!id.isEmpty() && !slot.isEmpty()) {
        if (QWidget *request = m_state->guardianScheduleRequestBadgeFor(
                InstitutionDashboardState::isoDate(m_state->selectedDay()), slot, row))
            badges.append(request);
    }
    QWidget *details = studentTileDetails(studentTileDetailsLine(row), badges);

    QPointer<InstitutionDashboardState> state(m_state);
    // The page, not the tile, is the Dashboard action's context: a refresh that rebuilds the tile
    // while the learner is read must not drop the request.
    DashboardActionOrb *dashboardButton = studentListActionButton(
        kStudentDashboardBlue, dashboardIcon(DashboardIcon::dashboard, Qt::white),
        [state, row] {
            const QString slug = textOf(row.value(QStringLiteral("slug")));
            if (state && !slug.isEmpty())
                ErrorZone::launch(state->openStudentDashboardBySlug(slug), state);
        },
        QStringLiteral("Dashboard"));
    dashboardButton->setObjectName(QStringLiteral("studentDashboardAction"));
    DashboardActionOrb *evaluateButton = studentListActionButton(
        kStudentEvaluateViolet, dashboardIcon(DashboardIcon::factCheck, Qt::white),
        [state, row] {
            if (state)
                ErrorZone::launch(state->startEvaluationForStudent(row), state);
        },
        QStringLiteral("Evaluate"));
    evaluateButton->setObjectName(QStringLiteral("studentEvaluateAction"));
    DashboardActionOrb *deleteButton = studentListActionButton(
        kStudentDeleteRed, dashboardIcon(DashboardIcon::deleteBin, Qt::white),
        [state, row] {
            if (state)
                ErrorZone::launch(state->confirmAndDeleteStudent(row), state);
        },
        QStringLiteral("Delete"));
    deleteButton->setObjectName(QStringLiteral("studentDeleteAction"));
    DashboardActionOrb *playButton = studentListActionButton(
        kStudentPlayIndigo, dashboardIcon(DashboardIcon::playCircle, Qt::white),
        [state, id, row] {
            if (state)
                ErrorZone::launch(state->startLessonForStudent(id, row), state);
        },
        QStringLiteral("Play"));
    playButton->setObjectName(QStringLiteral("studentPlayAction"));
    QList<QWidget *> actionList{dashboardButton, evaluateButton, deleteButton, playButton};
    if (studentHasTicket(row))
        actionList.append(new StudentTicketAction(row));
    QWidget *actions = studentTileActionRow(actionList);
    if (index == 0) {
        const DashboardTourTargets &targets = m_state->tourTargets();
        targets.studentDashboardButton->attach(dashboardButton);
        targets.studentEvaluateButton->attach(evaluateButton);
        targets.studentDeleteButton->attach(deleteButton);
        targets.studentPlayButton->attach(playButton);
        actions->setObjectName(QStringLiteral("firstStudentActions"));
    }

    auto *tile = new InstitutionStudentListTile(id, name, avatar, online, details, actions);
    auto *card = new InstitutionStudentTileCard(tile);
    return card;
}
