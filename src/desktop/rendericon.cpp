// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// Renders the program's drawn icon into the PNG files that the desktop's icon theme
// wants, one per size: rendericon FOLDER SIZE... writes FOLDER/SIZExSIZE/flickbin.png.

#include "controls/stockpictures.h"

#include <QDir>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <cstdio>

int main(int argc, char* argv[])
{
    QGuiApplication application(argc, argv);
    const QStringList arguments = QGuiApplication::arguments();
    if (arguments.size() < 3) {
        std::fprintf(stderr, "usage: rendericon FOLDER SIZE...\n");
        return 2;
    }
    const QIcon icon = ProgramIcon();
    for (qsizetype i = 2; i < arguments.size(); ++i) {
        bool ok = false;
        const int size = arguments.at(i).toInt(&ok);
        if (!ok || size <= 0) {
            std::fprintf(stderr, "rendericon: not a size: %s\n", qPrintable(arguments.at(i)));
            return 2;
        }
        // The icon is drawn for the requested size; a picture that comes back smaller is
        // centred on a transparent square, as the icon theme expects exactly SIZE x SIZE.
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            const QPixmap pixmap = icon.pixmap(QSize(size, size));
            QPainter painter(&image);
            painter.drawPixmap((size - pixmap.width()) / 2, (size - pixmap.height()) / 2, pixmap);
        }
        const QString folder = QDir(arguments.at(1)).filePath(QStringLiteral("%1x%1").arg(size));
        const QString path = QDir(folder).filePath(QStringLiteral("flickbin.png"));
        if (!QDir().mkpath(folder) || !image.save(path, "PNG")) {
            std::fprintf(stderr, "rendericon: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
