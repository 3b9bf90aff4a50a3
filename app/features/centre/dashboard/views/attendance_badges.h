#pragma once

#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QString>

class QLabel;

// How a guardian's attendance answer reads on a learner row.
enum class GuardianRequestKind
{
    attending,
    home,
    attention,
};

// "attending" → attending; "do_at_home", "do-at-home" or "home" → home; anything else → attention.
GuardianRequestKind guardianRequestKind(const QString &requestType);
QColor guardianRequestColour(GuardianRequestKind kind);

// A rounded badge tinted with the kind's colour: its icon and `label` (plain text, one line,
// cut with an ellipsis when narrow).
class GuardianScheduleRequestBadge : public QFrame
{
    Q_OBJECT
public:
    GuardianScheduleRequestBadge(QString label, GuardianRequestKind kind, QWidget *parent = nullptr);

    const QString &label() const { return m_label; }
    GuardianRequestKind kind() const { return m_kind; }
    QLabel *textLabel() const { return m_text; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void elide();

    QString m_label;
    GuardianRequestKind m_kind;
    QLabel *m_text = nullptr;
};

// "CAN RECEIVE HOME LESSONS" in a teal rounded badge, in its page's language.
class HomeLessonEligibilityBadge : public QLabel
{
    Q_OBJECT
public:
    explicit HomeLessonEligibilityBadge(int fontSize = 11, QWidget *parent = nullptr);
};
