#pragma once

#include "print/mono_bitmap.h"

#include <QByteArray>
#include <QImage>
#include <QString>

class QWidget;

namespace pos::test {

// A page through the whole print path: rendered at the 80 mm layout width to
// 576 dots, reduced to 1 bit, trimmed, wrapped in a receipt job.
QByteArray pageJob(QWidget& page, int layoutWidth = 302, int dots = 576);

// The job's raster as a black-on-white image, for people to look at.
QImage bitmapImage(const MonoBitmap& bitmap);

// Saves an image under <build>/tests/app/ui/rendered/ and returns the path.
QString keepPng(const QImage& image, const QString& name);

} // namespace pos::test
