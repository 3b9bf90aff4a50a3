#pragma once

#include <QPointer>
#include <QWidget>

class ArcadePlatformScreenState;
class QVBoxLayout;

// The body of a family mission's game choice: the ended-session notice, a spinner while the hub
// loads or launches, the load failure with a retry, else the play page limited to the missions.
class ArcadeMissionChoicePage : public QWidget
{
    Q_OBJECT
public:
    enum class Showing { ended, waiting, failed, games };

    explicit ArcadeMissionChoicePage(ArcadePlatformScreenState &state, QWidget *parent = nullptr);

    Showing showing() const { return m_showing; }
    void refresh();

private:
    ArcadePlatformScreenState &m_state;
    QVBoxLayout *m_column = nullptr;
    Showing m_showing = Showing::waiting;
    bool m_drawn = false;
};
