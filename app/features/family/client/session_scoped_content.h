#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

// A screen, sheet or dialog that belongs to one session revision: it shows its content while the
// session is steady at that revision, and otherwise, for good, a notice with a "Close" button.
class SessionScopedContent : public QWidget
{
    Q_OBJECT
public:
    // Takes ownership of `content`.
    SessionScopedContent(int revision, QWidget *content, QWidget *parent = nullptr);

    QWidget *content() const { return m_content; }
    bool showsContent() const;

private:
    void update();
    void close();

    int m_revision;
    QWidget *m_content;
    QWidget *m_notice;
};
