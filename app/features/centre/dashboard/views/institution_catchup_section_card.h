#pragma once

#include "features/help/onboarding/dashboard_tour_targets.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class DashboardPageControls;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// What one card of the Catch up board keeps across redraws of the board.
struct CatchupCardState
{
    QString search;
    int page = 0;
    QSet<QString> selection;
    bool removing = false;
};

// The card states of one board, one per card title.
class CatchupCardStates
{
public:
    std::shared_ptr<CatchupCardState> of(const QString &title);

private:
    QHash<QString, std::shared_ptr<CatchupCardState>> m_states;
};

// One card of the Catch up board: its lessons fifteen to a page, a search over names, numbers,
// titles and slots, selection one by one or of every match, and removal of the selection.
class InstitutionCatchupSectionCard : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kPageSize = 15;

    // Draws one row given whether it is selected and the toggle of its selection.
    using RowBuilder = std::function<QWidget *(const QVariantMap &row, bool selected, std::function<void()> toggle, QWidget *parent)>;
    using Remove = std::function<QCoro::Task<>(QList<QVariantMap> rows)>;

    // The card's texts are copy keys, read in the card's language now and after each change of it
    // (the rows are drawn again then). `title` is the English title, which also names the state.
    struct TextKeys
    {
        QString title;
        QString subtitle;
        QString empty;
        QString remove;
    };

    InstitutionCatchupSectionCard(std::shared_ptr<CatchupCardState> state, QString title, QList<QVariantMap> rows,
                                  std::function<void()> refresh, Remove remove, RowBuilder rowBuilder, CoachmarkTarget anchor,
                                  TextKeys keys, QWidget *parent = nullptr);

    // `workflow_key`, else `slug`, else `studentNumber`, trimmed; empty: not selectable.
    static QString selectionKey(const QVariantMap &row);
    // Plain text containment of the trimmed, lower-cased query in the row's searchable fields.
    static bool matchesSearch(const QVariantMap &row, const QString &query);

    const CatchupCardState &state() const { return *m_state; }
    // The rows drawn on the page shown, in order.
    const QList<QWidget *> &rowWidgets() const { return m_rowWidgets; }
    QLineEdit *searchField() const { return m_search; }
    QLabel *countChip() const { return m_count; }
    QPushButton *selectAllChip() const { return m_selectAll; }
    QPushButton *clearChip() const { return m_clear; }
    QPushButton *removeChip() const { return m_remove; }
    QPushButton *clearSearchButton() const { return m_clearSearch; }
    DashboardPageControls *pageControls() const { return m_pages; }
    QLabel *noMatchLabel() const { return m_noMatch; }

    // Removes the selected rows (the remove chip's action).
    QCoro::Task<> removeSelection();

private:
    QList<QVariantMap> matches() const;
    void redrawBody();
    void setPage(int page);
    void toggle(const QString &key);

    std::shared_ptr<CatchupCardState> m_state;
    QString m_title;
    QList<QVariantMap> m_rows;
    std::function<void()> m_refresh;
    Remove m_onRemove;
    RowBuilder m_rowBuilder;
    QString m_removeKey;

    QLineEdit *m_search = nullptr;
    QPushButton *m_clearSearch = nullptr;
    QLabel *m_count = nullptr;
    QWidget *m_body = nullptr;
    QVBoxLayout *m_bodyLayout = nullptr;
    QPushButton *m_selectAll = nullptr;
    QPushButton *m_clear = nullptr;
    QPushButton *m_remove = nullptr;
    QLabel *m_noMatch = nullptr;
    DashboardPageControls *m_pages = nullptr;
    QList<QWidget *> m_rowWidgets;
};
