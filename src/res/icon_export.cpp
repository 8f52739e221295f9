// ovra-icon-export DIR: writes the application icon for the desktop's icon theme, drawn by the
// program's own drawing: DIR/<n>x<n>/apps/ovra-queue-manager.png for every size and
// DIR/scalable/apps/ovra-queue-manager.svg. Run by the build for the install.

#include "res/icons.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QSvgGenerator>

#include <cstdio>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: ovra-icon-export DIR\n");
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    for (int size : kApplicationIconSizes) {
        const QString dir = QString("%1/%2x%2/apps").arg(root).arg(size);
        if (!QDir().mkpath(dir) ||
            !ApplicationIconImage(size).save(dir + "/ovra-queue-manager.png", "PNG")) {
            std::fprintf(stderr, "ovra-icon-export: cannot write %s\n", qPrintable(dir));
            return 1;
        }
    }
    const QString scalable = root + "/scalable/apps";
    QDir().mkpath(scalable);
    QSvgGenerator svg;
    svg.setFileName(scalable + "/ovra-queue-manager.svg");
    svg.setSize(QSize(16, 16));
    svg.setViewBox(QRect(0, 0, 16, 16));
    svg.setTitle("Ovra Queue Manager");
    QPainter p;
    if (!p.begin(&svg)) {
        std::fprintf(stderr, "ovra-icon-export: cannot write the scalable icon\n");
        return 1;
    }
    p.setRenderHint(QPainter::Antialiasing, true);
    PaintManagerPicture(p);
    p.end();
    return 0;
}
