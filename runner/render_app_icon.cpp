// Draws the program's icon from the design system's app icon, for the
// desktop entry: render_app_icon OUT.png [SIZE]
#include "t1_ui/foundation/t1_fonts.h"
#include "t1_ui/foundation/t1_theme.h"
#include "t1_ui/navigation/t1_app_icon.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const int size = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 256;
    t1ui::registerFonts();
    t1ui::T1Theme::installApp(t1ui::T1Mode::light);
    t1ui::T1AppIcon icon(size, t1ui::T1AppIconVariant::pos);
    icon.resize(size, size);
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    icon.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image.save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
