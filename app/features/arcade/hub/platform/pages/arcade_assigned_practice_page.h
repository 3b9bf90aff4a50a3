#pragma once

#include <QWidget>

class ArcadePlatformScreenState;
class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;

// The body of an assigned practice: the game's title and the practice's note, then either the
// opening spinner, the button that opens the activity, or the load failure with a retry; the way
// back to Family last.
class ArcadeAssignedPracticePage : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 560;

    explicit ArcadeAssignedPracticePage(ArcadePlatformScreenState &state, QWidget *parent = nullptr);

    QPushButton *openButton() const { return m_open; }
    QPushButton *retryButton() const { return m_retry; }
    QToolButton *backButton() const { return m_back; }
    void refresh();

private:
    ArcadePlatformScreenState &m_state;
    QProgressBar *m_progress = nullptr;
    QLabel *m_opening = nullptr;
    QPushButton *m_open = nullptr;
    QLabel *m_message = nullptr;
    QPushButton *m_retry = nullptr;
    QToolButton *m_back = nullptr;
};
