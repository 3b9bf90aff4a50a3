#pragma once

#include "features/assessments/evaluation/models/evaluation_session.h"
#include "features/help/support/yarla_help_actions.h"
#include "kit/ui/kestrova_copy.h"

#include <QColor>
#include <QDialog>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QList>
#include <QPushButton>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class PlayerPortrait;
class QHBoxLayout;
class YarlaAssistantWidget;

// A rounded label with one line of text.
class InfoChip : public QLabel
{
    Q_OBJECT
public:
    explicit InfoChip(const QString &text = QString(), QWidget *parent = nullptr);
};

// The learner being assessed: picture, name, and the language, grade and path chips.
class StudentHeaderCard : public QFrame
{
    Q_OBJECT
public:
    StudentHeaderCard(const EvaluationSession &session, const std::optional<QVariantMap> &studentRow,
                      QWidget *parent = nullptr);
    void setSession(const EvaluationSession &session, const std::optional<QVariantMap> &studentRow);
    PlayerPortrait *portrait() const { return m_portrait; }

private:
    QHBoxLayout *m_row;
    PlayerPortrait *m_portrait = nullptr;
    std::optional<QString> m_avatar;
    QLabel *m_name;
    InfoChip *m_language;
    InfoChip *m_grade;
    InfoChip *m_path;
};

// Which path the assessment follows, in English, in the path's colour.
class PathIndicatorBanner : public QFrame
{
    Q_OBJECT
public:
    explicit PathIndicatorBanner(const EvaluationSession &session, QWidget *parent = nullptr);
    void setSession(const EvaluationSession &session);
    QColor colour() const { return m_colour; }

private:
    QLabel *m_icon;
    QLabel *m_text;
    QColor m_colour;
};

// Icon and label side by side, light or dark. Without an action it is faded and does not react.
class JourneyNavButton : public QPushButton
{
    Q_OBJECT
public:
    JourneyNavButton(const QString &label, const QIcon &icon, std::function<void()> action, bool light,
                     QWidget *parent = nullptr);
    void setAction(std::function<void()> action);
    void setLabel(const QString &label);
    bool hasAction() const { return bool(m_action); }

private:
    std::function<void()> m_action;
    bool m_light;
};

// A question over the whole window: a card with the title, the text, a quiet and an emphasised
// button. Escape answers with the quiet one; a click beside the card too, when `dismissibleOutside`.
class JourneyConfirmDialog : public QDialog
{
    Q_OBJECT
public:
    JourneyConfirmDialog(QWidget *parent, const QString &title, const QString &text, const QString &cancelLabel,
                         const QString &confirmLabel, bool dismissibleOutside);
    QWidget *card() const { return m_card; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QFrame *m_card;
    bool m_dismissibleOutside;
};

// Opens `dialog` (window-modal, never a nested loop) and completes with its result; a dialog
// destroyed unanswered counts as rejected.
QCoro::Task<int> runEvaluationDialog(QDialog *dialog);

// A dialog with the title, the tip and one button that closes it; completes when it closes.
QCoro::Task<> showEvaluationJourneyTip(QWidget *parent, QString title, QString text,
                                       QString close = QStringLiteral("Close"));

// The journey's four help entries, in the language of `copy`.
QList<YarlaScreenHelpAction> evaluationJourneyHelpActions(QWidget *context, const KestrovaCopy &copy = KestrovaCopy());

// Lays the staff help assistant over the journey view: its button on `slot` (a place the view keeps
// free in its title bar) when given, else clear of the navigation buttons.
YarlaAssistantWidget *evaluationJourneyAssistant(QWidget *journeyView, QList<YarlaScreenHelpAction> actions,
                                                  QWidget *parent = nullptr, QWidget *slot = nullptr,
                                                  const KestrovaCopy &copy = KestrovaCopy());
