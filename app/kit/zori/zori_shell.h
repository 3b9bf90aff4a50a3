#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class ClampedLabel;
class DesktopWorkspace;
class QLabel;
class QToolButton;

// The family screens' page frame: an app bar (back control, eyebrow, title, actions and the
// language picker) over the family backdrop holding the page column, limited in width, with an
// optional navigation rail on a wide window and an optional bottom bar otherwise.
class ZoriShell : public QWidget
{
    Q_OBJECT
public:
    struct Options
    {
        std::optional<QString> eyebrow;
        bool kidMode = false;
        // The back control runs `onBack`, else goes back on the page's navigator when it can.
        bool showBack = true;
        std::function<void()> onBack;
        QList<QWidget *> actions;
        QWidget *header = nullptr;
        QWidget *bottomBar = nullptr;
        QWidget *rail = nullptr;
        int maxWidth = 980;
    };

    ZoriShell(QString title, QWidget *body, Options options, QWidget *parent = nullptr);
    ZoriShell(QString title, QWidget *body, QWidget *parent = nullptr) : ZoriShell(std::move(title), body, Options(), parent) {}

    static constexpr int kShortPageHeight = 650;
    static constexpr int kNarrowWidth = 980;
    static constexpr int kWideRailWidth = 1440;

    // The toolbar's height for an available height and a text scale.
    static int toolbarHeightFor(int availableHeight, double textScale);

    QString title() const;
    void setTitle(const QString &title);
    // The eyebrow's text, empty while it is hidden on a short page.
    QString eyebrowText() const;
    bool kidMode() const { return m_options.kidMode; }
    QWidget *body() const { return m_body; }
    // Puts `body` in place of the current one, which is handed back to the caller's keeping.
    QWidget *replaceBody(QWidget *body);
    QToolButton *backButton() const { return m_back; }
    QWidget *bottomBar() const { return m_options.bottomBar; }
    QWidget *rail() const { return m_options.rail; }
    ClampedLabel *titleLabel() const { return m_title; }
    QWidget *toolbar() const { return m_bar; }
    int columnMaxWidth() const;
    bool railShown() const;
    bool bottomBarShown() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refresh();

    Options m_options;
    QWidget *m_bar = nullptr;
    QLabel *m_eyebrow = nullptr;
    ClampedLabel *m_title = nullptr;
    QToolButton *m_back = nullptr;
    QWidget *m_column = nullptr;
    DesktopWorkspace *m_workspace = nullptr;
    QPointer<QWidget> m_body;
};
