#pragma once

#include "kit/zori/zori_colours.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// The frame of the parent's document screens (invoices, reports): the family surface with a bar
// (back, title, refresh) over either a centred progress indicator or a scrolling list at most 820
// wide and centred. A screen fills the list in rebuild(), which runs after its state changed, on
// the next turn of the event loop, so no control is replaced inside its own signal.
class ParentDocumentPage : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kListWidth = 820;
    static inline const QColor kLime = QColor::fromRgba(ZoriColour::documentFresh);
    static inline const QColor kViolet = QColor::fromRgba(ZoriColour::accent);
    static inline const QColor kGreen = QColor::fromRgba(ZoriColour::documentSettled);

    QPushButton *refreshButton() const { return m_refresh; }
    QWidget *firstLoadIndicator() const { return m_firstLoad; }
    QVBoxLayout *list() const { return m_list; }

protected:
    // The title and the refresh button's tip by their keys in the text table.
    ParentDocumentPage(const char *titleKey, const char *refreshTipKey, QWidget *parent = nullptr);

    // While the page is still shown: from its construction until the navigator that held it lets
    // it go.
    bool isShownPage() const;
    void scheduleRebuild();
    virtual void rebuild() = 0;
    // Shows only the centred progress indicator, or the list.
    void showFirstLoad(bool firstLoad);
    void clearList();
    void say(const QString &message);

    // The parts of the list, in the family look.
    static QLabel *text(const QString &text, int pointSize = 0, bool bold = false, bool muted = false);
    static QWidget *panel(QWidget *content, const QColor &border = QColor());
    static QWidget *header(const QString &icon, const QString &title, const QString &line, const QString &newLine);
    static QWidget *refreshing(const QString &line);
    static QWidget *failure(const QString &title, const QString &line, std::function<void()> retry);
    static QWidget *emptyPanel(const QString &title, const QString &line);
    static QLabel *chip(const QString &label, const QColor &colour);
    // "View …" on a card: "Opening…" with a small spinner on the one being opened.
    static QPushButton *viewButton(const QString &label, bool opening, bool enabled, std::function<void()> view);

private:
    QPushButton *m_refresh = nullptr;
    QWidget *m_firstLoad = nullptr;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_list = nullptr;
    // Set once a navigator holds the page; from then on the page is shown while it holds it.
    mutable bool m_placed = false;
    bool m_rebuildQueued = false;
};
