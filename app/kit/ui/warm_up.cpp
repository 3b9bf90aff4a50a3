/*
 * Builds a widget, renders it into a throwaway image and destroys it, at most once per key.
 */
#include "kit/ui/warm_up.h"

#include <QByteArray>
#include <QImage>
#include <QSet>
#include <QWidget>

#include <memory>

void warmUpOnce(const char *key, const std::function<QWidget *()> &build, QSize size)
{
    static QSet<QByteArray> s_done;
    if (!build || s_done.contains(QByteArray(key)))
        return;
    // Marked before building, so a build that returns null is not tried again.
    s_done.insert(QByteArray(key));
    const std::unique_ptr<QWidget> widget(build());
    if (!widget)
        return;
    widget->setAttribute(Qt::WA_DontShowOnScreen);
    widget->resize(size);
    widget->ensurePolished();
    QImage frame(size, QImage::Format_ARGB32_Premultiplied);
    frame.fill(Qt::transparent);
    widget->render(&frame);
}
