// Renders the program's SVG icon into a square PNG of the given size (the hicolor theme's sizes).
// Usage: kestrova_icon_renderer ICON.svg SIZE OUT.png

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char **argv)
{
    // Takes Qt's own options, such as -platform, out of the arguments, so they do not count below.
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    bool sizeOk = false;
    // value(2) is an empty string when SIZE is not given, so the conversion fails instead of
    // reading past the list. The count of 4 includes the program's name.
    const int size = args.value(2).toInt(&sizeOk);
    if (args.size() != 4 || !sizeOk || size <= 0) {
        std::fprintf(stderr, "usage: kestrova_icon_renderer ICON.svg SIZE OUT.png\n");
        return 2;
    }
    QSvgRenderer renderer(args.at(1));
    if (!renderer.isValid()) {
        std::fprintf(stderr, "kestrova_icon_renderer: cannot read %s\n", qPrintable(args.at(1)));
        return 1;
    }
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, which would show wherever the icon does not paint.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, size, size));
    // Finishes drawing before save() reads the image.
    painter.end();
    // A failure here shows up as a failed save.
    QDir().mkpath(QFileInfo(args.at(3)).absolutePath());
    if (!image.save(args.at(3), "PNG")) {
        std::fprintf(stderr, "kestrova_icon_renderer: cannot write %s\n", qPrintable(args.at(3)));
        return 1;
    }
    return 0;
}
