#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QToolButton;

// The family screens' page frame: an app bar (back control, eyebrow, title, actions and the
// language picker), the page column on the family backdrop limited in width, and an optional
// bottom bar.
class ZoriShell : public QWidget
{
    Q_OBJECT
public:
    struct Options
    {
        std::optional<QString> eyebrow;
        bool kidMode = false;
        // The back control runs `onBack`, else closes the page on its navigator.
        bool showBack = true;
        std::function<void()> onBack;
        QList<QWidget *> actions;
        QWidget *header = nullptr;
        QWidget *bottomBar = nullptr;
        int maxWidth = 980;
    };

    ZoriShell(QString title, QWidget *body, Options options, QWidget *parent = nullptr);
    ZoriShell(QString title, QWidget *body, QWidget *parent = nullptr) : ZoriShell(std::move(title), body, Options(), parent) {}

    static constexpr int kShortPageHeight = 650;

    QString title() const;
    void setTitle(const QString &title);
    QString eyebrowText() const;
    bool kidMode() const { return m_options.kidMode; }
    QWidget *body() const { return m_body; }
    // Puts `body` in place of the current one, which is handed back to the caller's keeping.
    QWidget *replaceBody(QWidget *body);
    QToolButton *backButton() const { return m_back; }
    QWidget *bottomBar() const { return m_options.bottomBar; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refreshTexts();

    Options m_options;
    QLabel *m_eyebrow = nullptr;
    QLabel *m_title = nullptr;
    QToolButton *m_back = nullptr;
    QWidget *m_column = nullptr;
    QPointer<QWidget> m_body;
};
