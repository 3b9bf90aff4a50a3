#pragma once

#include "features/centre/dashboard/views/institution_catchup_section_card.h"
#include "features/reports/report_cards/services/report_card_cache.h"
#include "features/help/onboarding/dashboard_tour_targets.h"

#include <QHash>
#include <QIcon>
#include <QList>
#include <QPushButton>
#include <QScrollArea>
#include <QString>
#include <QVariantMap>

class DashboardPalette;
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class DashboardSectionIntro;

// A labelled action of a catch-up row: icon (18 px), label and tooltip, at least 44 × 44 with
// corners of radius 10. Destructive actions are red, primary ones use the dashboard's accent.
class InstitutionRowAction : public QPushButton
{
    Q_OBJECT
public:
    InstitutionRowAction(const QString &label, const QIcon &icon, std::function<void()> onPressed, bool primary = false,
                         bool destructive = false, QWidget *parent = nullptr);

    bool isPrimary() const { return m_primary; }
    bool isDestructive() const { return m_destructive; }
    // The label's colour in the look of the nearest dashboard scope.
    QColor labelColour() const;
    // What the main action is filled with.
    static QColor primaryFill(const DashboardPalette &palette);

protected:
    bool event(QEvent *event) override;

private:
    void restyle();

    bool m_primary;
    bool m_destructive;
};

// The Catch up tab's scroll container: always scrollable, also when the board is short.
class InstitutionCatchupPanel : public QScrollArea
{
    Q_OBJECT
public:
    explicit InstitutionCatchupPanel(QWidget *parent = nullptr);

Q_SIGNALS:
    // Asked for from the board's refresh.
    void refreshRequested();
};

// The Catch up tab's board: the centre's merged catch-up list on four cards, home and class
// apart, under a header with counts and the state of the last merge.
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
        std::function<void()> refresh;
        // Empty: the rows' buttons are disabled.
        std::function<void(const QVariantMap &row)> startClassLesson;
        std::function<void(const QString &slug)> openReportCard;
        std::function<void(const QString &slug)> openLearner;
        // Asks, then removes the lessons; empty: the remove actions are disabled.
        std::function<QCoro::Task<>(QList<QVariantMap> rows)> remove;
        // Opens the lesson's results; the board's own dialog when empty.
        std::function<void(const QVariantMap &activity)> showLessonActivity;
    };

    // `learners` maps slugs to the dashboard's learner records; `cardStates` keeps each card's
    // search, page and selection across boards (none: this board's own).
    InstitutionCatchupBoard(const ReportCardSection<QList<QVariantMap>> &section, const QHash<QString, QVariantMap> &learners,
                            const DashboardTourTargets &targets, Actions actions, CatchupCardStates *cardStates = nullptr,
                            QWidget *parent = nullptr);
    ~InstitutionCatchupBoard() override;

    // The board rows of a card in its order: "to do" cards by name lower-cased, "completed"
    // cards newest "completed_at" first, then by name. Rows of another status are on no card.
    static QList<QVariantMap> rowsOfCard(const QList<QVariantMap> &rows, Card card, const QHash<QString, QVariantMap> &learners);
    // A catch-up row with the learner's record under it and slug, name, catchup_title and
    // catchup_slot added.
    static QVariantMap boardRow(const QVariantMap &row, const QHash<QString, QVariantMap> &learners);
    // The detail line of a board row: date, time or rewards joined by " • ".
    static QString detailLine(const QVariantMap &row, bool finished);
    static QString cardTitle(Card card);

    InstitutionCatchupSectionCard *card(Card card) const { return m_cards.at(card); }
    // The rows' widgets of a card's page, in order.
    QList<QWidget *> cardRows(Card card) const;
    DashboardSectionIntro *intro() const { return m_intro; }
    const QString &note() const { return m_note; }

private:
    QWidget *buildRow(Card card, const QVariantMap &row, bool selected, std::function<void()> toggle, bool firstInCard,
                      QWidget *parent);
    void showResults(const QVariantMap &row);

    Actions m_actions;
    DashboardTourTargets m_targets;
    std::unique_ptr<CatchupCardStates> m_ownStates;
    QList<InstitutionCatchupSectionCard *> m_cards;
    // The first result action of the board carries the tour's anchor.
    bool m_resultAnchorTaken = false;
    DashboardSectionIntro *m_intro = nullptr;
    QString m_note;
};
