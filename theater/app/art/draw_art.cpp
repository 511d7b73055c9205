// Draws Rivelle's pictures at build time: the application icon (several sizes in one .ico and
// a 256 px PNG) and the splash picture (445 x 140; the about box shows its band 30..140).
//   draw_art OUTPUT_FOLDER
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

// The three colours shared by the icon and the splash picture.
const QColor Deep(0x12, 0x2b, 0x4a);
const QColor Accent(0x2f, 0x9e, 0xd8);
const QColor Warm(0xf2, 0xa5, 0x3a);

// A seat's wave: the motion path drawn as a curve.
QPainterPath wave(const QRectF& area, int periods)
{
    QPainterPath path;
    const int steps = 120;
    for (int i = 0; i <= steps; ++i) {
        const double x = area.left() + area.width() * i / steps;
        const double y = area.center().y() +
                         area.height() / 2 * std::sin(i * periods * 2 * 3.14159265358979 / steps);
        // The first point starts the path, and each later point joins it with a straight segment.
        if (i == 0)
            path.moveTo(x, y);
        else
            path.lineTo(x, y);
    }
    return path;
}

QImage icon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(size * 0.04, size * 0.04, size * 0.92, size * 0.92);
    QLinearGradient fill(box.topLeft(), box.bottomRight());
    fill.setColorAt(0, Accent);
    fill.setColorAt(1, Deep);
    p.setBrush(fill);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(box, size * 0.2, size * 0.2);
    p.setBrush(Qt::NoBrush);
    // The pen is 9 % of the size but never thinner than 1.5 px, so the curve stays visible at
    // small sizes.
    p.setPen(QPen(Warm, std::max(1.5, size * 0.09), Qt::SolidLine, Qt::RoundCap));
    p.drawPath(wave(QRectF(size * 0.2, size * 0.3, size * 0.6, size * 0.4), 1));
    return image;
}

QImage splash()
{
    QImage image(445, 140, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(0, 0, 445, 140);
    fill.setColorAt(0, Deep);
    fill.setColorAt(1, Accent.darker(130));
    p.fillRect(image.rect(), fill);
    p.setPen(QPen(QColor(255, 255, 255, 40), 2));
    p.drawPath(wave(QRectF(0, 8, 445, 20), 3));
    // Drawn at its own size of 72, so the icon is not rescaled.
    p.drawImage(QRect(24, 48, 72, 72), icon(72));
    QFont title(QStringLiteral("DejaVu Sans"));
    title.setPixelSize(34);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRect(112, 50, 320, 40), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Rivelle"));
    QFont subtitle(QStringLiteral("DejaVu Sans"));
    subtitle.setPixelSize(15);
    p.setFont(subtitle);
    p.setPen(Warm);
    p.drawText(QRect(114, 90, 320, 24), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Motion for your movies"));
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    // Set before QGuiApplication is built, so the tool runs without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Without the output folder argument the tool exits with 2.
    if (argc < 2)
        return 2;
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(out.path());
    // && short-circuits: if the splash fails, the PNG icon is not written and the .ico step below
    // is skipped too.
    bool ok = splash().save(out.filePath(QStringLiteral("splash.png"))) &&
              icon(256).save(out.filePath(QStringLiteral("rivelle.png")));
    // Writing .ico needs Qt's ico image format plug-in; without it write fails and the tool exits
    // with 1.
    QImageWriter ico(out.filePath(QStringLiteral("AppIcon.ico")), "ico");
    ok = ok && ico.write(icon(64));
    return ok ? 0 : 1;
}
