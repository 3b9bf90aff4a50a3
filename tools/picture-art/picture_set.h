#pragma once

// What every picture generator's main() does: each picture of the set drawn by its function on a
// canvas of the set's size and written as a JPEG into the folder named on the command line.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QSize>
#include <QString>

#include <functional>
#include <utility>

struct PictureSet
{
    const char *program;
    QSize size;
    QString suffix; // after the picture's name, ending in ".jpg"
    int quality;
    QList<std::pair<QString, std::function<void(QPainter &)>>> pictures;
};

inline int writePictureSet(int argc, char **argv, const PictureSet &set)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        qWarning("usage: %s <output folder>", set.program);
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    for (const auto &[name, draw] : set.pictures) {
        QImage image(set.size, QImage::Format_RGB32);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        draw(painter);
        painter.end();
        if (!image.save(folder.filePath(name + set.suffix), "JPG", set.quality)) {
            qWarning("could not write %s", qPrintable(name));
            return 1;
        }
    }
    return 0;
}
