#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QFrame;

// A titled panel shown over the pages: a bottom sheet along the lower edge, or a popup at the
// lower right corner. It covers the pages of the nearest language scope (else the whole window),
// so its content reads the same language as the page that opened it. A click outside the panel,
// Escape or the close button dismisses it; it then deletes itself and its content.
class OverlaySheet : public QWidget
{
    Q_OBJECT
public:
    enum class Kind { bottomSheet, popup };

    static OverlaySheet *showBottomSheet(QWidget *from, QWidget *content, const QString &title);
    static OverlaySheet *showPopup(QWidget *from, QWidget *content, const QString &title);
    // A bottom sheet without its own title row and close button: `content` brings its own.
    static OverlaySheet *showBareBottomSheet(QWidget *from, QWidget *content);

    // Where the panel goes inside the host's area (null: the sheet's own rule).
    using PanelRule = std::function<QRect(const QRect &area)>;
    void setPanelRule(PanelRule rule);

    Kind kind() const { return m_kind; }
    QString title() const { return m_title; }
    QWidget *content() const { return m_content; }
    QFrame *panel() const { return m_panel; }

    // A bottom sheet of a share of the host's height: it opens at `initial` (0..1) and a drag
    // handle at its top resizes it between `minimum` and `maximum`.
    void setHeightFraction(double initial, double minimum, double maximum);
    double heightFraction() const { return m_heightFraction; }
    // Resizes a sheet with a height fraction, kept within its limits.
    void dragToHeightFraction(double fraction);
    // Dragging the handle below the minimum height dismisses the sheet.
    void setDragAwayDismisses(bool dismisses) { m_dragAwayDismisses = dismisses; }
    // The drag handle, or null while the sheet has no height fraction.
    QWidget *dragHandle() const { return m_dragHandle; }

    // The sheets open over the pages that `widget` lies in, newest last.
    static QList<OverlaySheet *> openOver(const QWidget *widget);

public slots:
    void dismiss();

signals:
    void dismissed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    OverlaySheet(Kind kind, QWidget *host, QWidget *content, const QString &title, bool titled = true);
    static OverlaySheet *open(Kind kind, QWidget *from, QWidget *content, const QString &title, bool titled = true);
    static QWidget *hostFor(const QWidget *widget);
    void place();

    Kind m_kind;
    QString m_title;
    QWidget *m_content;
    QFrame *m_panel;
    bool m_dismissed = false;
    double m_heightFraction = 0;
    double m_minimumFraction = 0;
    double m_maximumFraction = 0;
    bool m_dragAwayDismisses = false;
    QWidget *m_dragHandle = nullptr;
    PanelRule m_panelRule;
};
