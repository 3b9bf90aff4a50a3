/*
 * Puts the report library panel on a navigator for a test, with scripted answers for its questions
 * and a count of its list requests. A test adds cards to the fixture's store first and then calls
 * open(), because opening the panel starts the load. The fixture and the panel share one
 * ScriptedConfirm, so a test can queue answers and read the recorded questions at any time.
 */
#pragma once

#include "local/fake_report_cards.h"
#include "../report_card_screen_support.h"
#include "test_environment.h"

#include "core/kestrova_application.h"

#include "features/players/pill/institution_student_action_pill.h"
#include "features/reports/report_cards/management/institution_report_cards_panel.h"
#include "kit/shared/dashboard/dashboard_confirm.h"
#include "kit/shared/dashboard/dashboard_section_intro.h"

#include <QJsonObject>
#include <QPushButton>

#include <deque>

// Answers the library's questions from a script (no when it runs out) and records the texts.
class ScriptedConfirm : public DashboardConfirm
{
public:
    QStringList titles;
    QStringList texts;
    std::deque<bool> answers;

    QCoro::Task<bool> confirm(QString title, QString text, QString, QString) override
    {
        // The question is recorded before an answer is taken, so a refused one is listed too. With
        // answers {true}, the first question gets yes and the second finds the queue empty and
        // gets no.
        titles.append(title);
        texts.append(text);
        const bool answer = !answers.empty() && answers.front();
        if (!answers.empty())
            answers.pop_front();
        co_return answer;
    }
};

// Every card built with the defaults has the same updatedAt, so a test that depends on date order
// must pass its own.
inline QJsonObject libraryCard(const QString &id, const QString &slug, const QString &name,
                               const QString &status = QStringLiteral("draft"),
                               const QString &updatedAt = QStringLiteral("2025-03-07T10:00:00Z"))
{
    return QJsonObject{{"id", id},
                       {"studentSlug", slug},
                       {"studentName", name},
                       {"title", QStringLiteral("Report ") + id},
                       {"reportType", "reading-report"},
                       {"status", status},
                       {"updatedAt", updatedAt}};
}

// A signed-in centre with the report-card store and the library on the navigator.
struct LibraryFixture
{
    explicit LibraryFixture(ReportCardBackends &fakes) : screen(fakes), store(fakes.backend) {}

    InstitutionReportCardsPanel *open(const QString &franchiseId = QStringLiteral("c1"))
    {
        // A page under the library, so the library can be closed.
        ErrorZone::launch(screen.navigator->push(new QWidget));
        panel = new InstitutionReportCardsPanel(franchiseId);
        // Set before the push, so the panel already has the scripted dialog when it is shown.
        panel->setConfirm(confirm);
        ErrorZone::launch(screen.navigator->push(panel));
        return panel;
    }

    int centreLoads() const { return screen.backend.requestCount("GET", FakeReportCards::centrePath()); }

    ReportCardScreenFixture screen;
    FakeReportCards store;
    std::shared_ptr<ScriptedConfirm> confirm = std::make_shared<ScriptedConfirm>();
    // Becomes null by itself when the panel is destroyed.
    QPointer<InstitutionReportCardsPanel> panel;
};
