#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class ClampedLabel;
class Navigator;
class QLabel;
class QToolButton;

// The family page frame: the family hub's dark theme over the whole page, a header with title,
// optional subtitle, a back control when the page can go back, the page's actions and the
// language picker, and the body centred on the family backdrop, at most 1000 wide.
class KestrovaShell : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMaxBodyWidth = 1000;

    KestrovaShell(QString title, QString subtitle, QWidget *body, QList<QWidget *> actions = {},
                  QWidget *parent = nullptr);

    QWidget *header() const { return m_header; }
    QWidget *body() const { return m_body; }
    // For a page whose title follows its language.
    void setTitle(const QString &title);
    // Text scale x 52 + 16, or x 84 + 16 with a subtitle.
    int headerHeight() const;

protected:
    bool event(QEvent *event) override;

private:
    void followNavigator();
    void updateBackControl();

    QString m_subtitleText;
    QWidget *m_header;
    ClampedLabel *m_title = nullptr;
    QToolButton *m_back;
    QWidget *m_body;
    QPointer<Navigator> m_navigator;
};
