#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <functional>

class InstitutionCatchupBoard;
class InstitutionDashboardState;
class QScrollArea;

// The Catch up tab's body: reads the centre's catch-ups from this device while it is the shown tab
// of the top page, and again whenever the dashboard asks it to, and shows them on the board.
class InstitutionCatchupSection : public QWidget
{
    Q_OBJECT
public:
    InstitutionCatchupSection(InstitutionDashboardState *state, QWidget *parent = nullptr);

    InstitutionCatchupBoard *board() const { return m_board; }
    QScrollArea *catchupScroll() const { return m_catchupScroll; }
    // How many reads of the centre's catch-ups have started.
    int readCount() const { return m_readCount; }
    // Reads now when the section may, else on the next chance.
    void refresh();

private:
    bool mayRead() const;
    void read();
    void showRows(const QList<QVariantMap> &rows);

    QPointer<InstitutionDashboardState> m_state;
    QScrollArea *m_catchupScroll = nullptr;
    InstitutionCatchupBoard *m_board = nullptr;
    bool m_stale = true;
    int m_readCount = 0;
    int m_readGeneration = 0;
};
