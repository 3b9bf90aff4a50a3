#pragma once

#include "kit/zori/zori_colours.h"

#include <QIcon>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class FamilyGridLayout;
class QAbstractButton;
class DesktopWorkspace;

// The family area's navigation: inside a wide desktop workspace a rail titled "Kestrova", otherwise
// a bottom bar at most 640 wide. Choosing a destination calls `onSelect` with its own label.
class FamilyNavigation : public QWidget
{
    Q_OBJECT
public:
    using Destination = QPair<QString, QIcon>;
    static constexpr int kMaxBarWidth = 640;
    // The chosen place's words and symbol, on its fill of ZoriColour::child.
    static constexpr QRgb kSelectedColour = ZoriColour::onAccent;

    FamilyNavigation(const QString &selected, std::function<void(const QString &label)> onSelect,
                     QList<Destination> destinations, QWidget *parent = nullptr);

    bool showsRail() const { return m_rail != nullptr; }
    QWidget *rail() const { return m_rail; }
    QWidget *bar() const { return m_bar; }
    FamilyGridLayout *barGrid() const { return m_barGrid; }
    // Items per row of the bar at `barWidth`.
    static int itemsPerRow(int destinations, int barWidth, double textScale);
    // The label shown for a destination (through the family copy table).
    QString displayLabel(const QString &label) const;
    // The bar's name of a destination ("Worlds" reads "Vuvivovo Dereds" there) and its visible
    // text (shorter in Afrikaans: "Missies", "Wêrelde").
    QString barName(const QString &label) const;
    QString barLabel(const QString &label) const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void rebuild();
    void follow();

    QString m_selected;
    std::function<void(const QString &)> m_onSelect;
    QList<Destination> m_destinations;
    QWidget *m_rail = nullptr;
    QWidget *m_bar = nullptr;
    FamilyGridLayout *m_barGrid = nullptr;
    QPointer<DesktopWorkspace> m_workspace;
    bool m_builtWide = false;
};
