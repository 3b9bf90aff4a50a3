#pragma once

#include "kit/zori/zori_colours.h"

#include <QIcon>
#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

#include <functional>

class QAbstractButton;

// The family pages' navigation rail on a wide desktop window: a rocket, the title and one entry per
// destination, keyed "family-nav-<label>". The page that owns it says which label is selected and
// hears every tap, also on the selected entry.
class DesktopDestinationRail : public QWidget
{
    Q_OBJECT
public:
    using Entry = QPair<QString, QIcon>;
    static constexpr QRgb kSelectedIcon = ZoriColour::child;

    DesktopDestinationRail(const QString &title, const QString &selected, const QList<Entry> &entries,
                           std::function<void(const QString &label)> onSelected, QWidget *parent = nullptr);

    QString title() const { return m_title; }
    QList<QAbstractButton *> entryButtons() const { return m_buttons; }

private:
    QString m_title;
    QList<QAbstractButton *> m_buttons;
};
