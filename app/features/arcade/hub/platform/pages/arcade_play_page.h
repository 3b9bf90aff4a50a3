#pragma once

#include "features/arcade/hub/platform/data/arcade_game_definition.h"
#include "features/arcade/hub/platform/models/developmental_activity.h"

#include <QList>
#include <QPair>
#include <QPointer>
#include <QWidget>

#include <optional>

class ArcadePlatformScreenState;
class QLabel;
class QLineEdit;
class QToolButton;
class QVBoxLayout;
class ZoraluneJourney;

// The hub's play page: the journey, the heading, the search, the section chips and the games of
// each section that has something to show. It keeps nothing of its own: the section and the
// search live in the hub state, and the page redraws its sections whenever the state changes.
class ArcadePlayPage : public QWidget
{
    Q_OBJECT
public:
    using Sections = QList<QPair<DevelopmentalSection, QList<ArcadeGameDefinition>>>;

    explicit ArcadePlayPage(ArcadePlatformScreenState &state, QWidget *parent = nullptr);

    // The games to show under each section, in section and catalogue order: with a section
    // chosen only that one, listing its primary and secondary games; under "All" each game once,
    // under its primary section. The search runs over the title, summary and facet.
    static Sections sections(const std::optional<DevelopmentalSection> &section, const QString &query,
                             bool missionChoice);

    QLineEdit *searchField() const { return m_search; }
    QList<QToolButton *> chips() const { return m_chips; }
    ZoraluneJourney *journey() const;
    // Redraws the sections from the state.
    void refresh();

private:
    ArcadePlatformScreenState &m_state;
    QPointer<ZoraluneJourney> m_journey;
    QLineEdit *m_search = nullptr;
    QList<QToolButton *> m_chips;
    QToolButton *m_refresh = nullptr;
    QWidget *m_sections = nullptr;
    QVBoxLayout *m_sectionColumn = nullptr;
};
