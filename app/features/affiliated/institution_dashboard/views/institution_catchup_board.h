#pragma once

#include "onboarding/dashboard_tour_targets.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

// The Catch up tab's board: every outstanding and completed catch-up of the centre on four cards,
// home and class apart.
class InstitutionCatchupBoard : public QWidget
{
    Q_OBJECT
public:
    enum Card
    {
        homeTodo = 0,
        classTodo = 1,
        homeDone = 2,
        classDone = 3,
    };
    static constexpr int kCardCount = 4;

    struct Actions
    {
        // Empty: the rows' buttons are disabled.
        std::function<void(const QVariantMap &entry)> startClassLesson;
        std::function<void(const QVariantMap &entry)> viewReport;
    };

    // `names` maps learner slugs to the names shown; a learner not in it shows its slug.
    InstitutionCatchupBoard(const QList<QVariantMap> &rows, const QHash<QString, QString> &names,
                            const DashboardTourTargets &targets, Actions actions, QWidget *parent = nullptr);

    // The rows a card shows, in its order: "to do" cards by name lower-cased, "completed" cards
    // newest "completed_at" first, then by name. Rows of another status are on no card.
    static QList<QVariantMap> rowsOfCard(const QList<QVariantMap> &rows, Card card,
                                         const QHash<QString, QString> &names);
    static QString cardTitle(Card card);

    QWidget *card(Card card) const { return m_cards.at(card); }
    // The rows' widgets of a card, in order.
    QList<QWidget *> cardRows(Card card) const { return m_cardRows.at(card); }

private:
    QWidget *buildCard(Card card, const QList<QVariantMap> &rows, const QHash<QString, QString> &names,
                       const DashboardTourTargets &targets, bool &firstRowDone);

    Actions m_actions;
    QList<QWidget *> m_cards;
    QList<QList<QWidget *>> m_cardRows;
};
