#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <optional>

class ClampedLabel;
#include "core/async.h"
#include "kit/ui/overlay_sheet.h"
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

// The body of a family bottom sheet: a drag handle, the title (two lines) and subtitle with a
// "Close" control, a scrolling list of the children and an optional primary action, pinned at full
// width when the window leaves at least 480 points above the keyboard, else the list's last item.
class ZoriSheet : public QWidget
{
    Q_OBJECT
public:
    struct Options
    {
        QString title;
        QString subtitle;
        QPushButton *primaryAction = nullptr;
    };
    static constexpr int kMinHeight = 160;
    static constexpr int kMaxHeight = 900;
    static constexpr int kPinnedActionHeight = 480;

    ZoriSheet(const QList<QWidget *> &children, Options options, QWidget *parent = nullptr);

    // Opens `sheet` (or a sheet of `child`) as a modal bottom sheet over `context`'s pages.
    static ZoriSheet *open(QWidget *context, QWidget *child, Options options);
    static ZoriSheet *open(QWidget *context, ZoriSheet *sheet);
    // The sheet's height for a window height and a keyboard inset: 92 % of the window less the
    // keyboard, kept within 160..900.
    static int heightFor(int windowHeight, int bottomInset);

    // What the sheet gave when it closed: the value of finish(), or none when it was closed.
    SharedResult<std::optional<QVariant>> result() const { return m_result; }

    bool actionPinned() const { return m_pinned; }
    QPushButton *primaryAction() const { return m_options.primaryAction; }
    QToolButton *closeButton() const { return m_close; }
    QScrollArea *list() const { return m_scroll; }
    QVBoxLayout *listColumn() const { return m_list; }
    OverlaySheet *overlay() const { return m_overlay; }

public Q_SLOTS:
    // Closes the sheet with `value` as its result.
    void finish(const QVariant &value);
    // Closes the sheet without a result.
    void close();

Q_SIGNALS:
    void closed();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeAction();

    Options m_options;
    QToolButton *m_close = nullptr;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_list = nullptr;
    QVBoxLayout *m_outer = nullptr;
    QPointer<OverlaySheet> m_overlay;
    bool m_pinned = false;
    bool m_placed = false;
    bool m_closed = false;
    SharedResult<std::optional<QVariant>> m_result;
};
