/*
 * Draws the application icon in code and stores it as icon theme files. render() paints one pixel
 * size and svg() describes the same layout in grid units, both using the geometry constants below;
 * writeTheme() calls svg() once and render() for each entry of pngSizes(). The colours, edge
 * opacity and edge width are written out again inside the SVG text, so a change to them has to be
 * made in both places.
 */
#include "kelo/app/app/KeloDesktopIcon.h"

#include <stdexcept>

#include <QBuffer>
#include <QFile>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "vornkit/desktop/emblems/VornEmblemRenderer.h"

namespace KeloDesktopIcon {
namespace {

// The tile's corner radius, its gradient and the emblem's share of the side, on a 512 grid.
constexpr double iconGridSide = 512;
// Grid units: an inset of 16 on both sides leaves a tile of 512 - 32 = 480. At 256 pixels the
// scale is 0.5, giving an inset of 8 and a tile of 240.
constexpr double iconTileInset = 16;
constexpr double iconCornerRadius = 104;
// A share of the whole icon side, not of the tile.
constexpr double iconEmblemShare = 0.74;
constexpr QRgb iconTileTop = 0xFF156256;
constexpr QRgb iconTileBottom = 0xFF0B2124;
constexpr QRgb iconTileEdge = 0xFF47E6C1;

void writeIconFile(const std::filesystem::path& path, const QByteArray& bytes)
{
    // A failure here throws std::filesystem::filesystem_error, which is a std::runtime_error, so
    // callers need to catch only that type.
    std::filesystem::create_directories(path.parent_path());
    QFile file(QString::fromStdString(path.string()));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.string());
}

} // namespace

const std::vector<int>& pngSizes()
{
    // Each size must lie in the range render() accepts; a null image cannot be saved and would
    // make writeTheme() throw.
    static const std::vector<int> sizes{16, 22, 24, 32, 48, 64, 128, 256, 512};
    return sizes;
}

QImage render(int pixelSize)
{
    if (pixelSize < 16 || pixelSize > 1024)
        return {};
    QImage image(pixelSize, pixelSize, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, and the area outside the rounded corners is not
    // painted later.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const double scale = pixelSize / iconGridSide;
    const QRectF tile(iconTileInset * scale, iconTileInset * scale, (iconGridSide - 2 * iconTileInset) * scale,
                      (iconGridSide - 2 * iconTileInset) * scale);
    QLinearGradient fill(tile.topLeft(), tile.bottomRight());
    fill.setColorAt(0, QColor::fromRgba(iconTileTop));
    fill.setColorAt(1, QColor::fromRgba(iconTileBottom));
    QPainterPath shape;
    shape.addRoundedRect(tile, iconCornerRadius * scale, iconCornerRadius * scale);
    painter.fillPath(shape, fill);
    QColor edge = QColor::fromRgba(iconTileEdge);
    edge.setAlphaF(0.45);
    // The edge is 6 grid units wide but at least one pixel: at 64 pixels 6 * 0.125 = 0.75 is
    // raised to 1, while at 256 it is 3.
    painter.setPen(QPen(edge, std::max(1.0, 6 * scale)));
    painter.drawPath(shape);

    // Adding 0.5 rounds to the nearest pixel: 48 * 0.74 = 35.52 gives 36, placed at (48 - 36) / 2
    // = 6. An odd difference gives a half-pixel offset, as at 64, where the emblem is 47 wide and
    // starts at 8.5.
    const int emblemSide = static_cast<int>(pixelSize * iconEmblemShare + 0.5);
    const QImage emblem = VornEmblemRenderer::makeBitmap(VornAppIdentity::vornKelo, emblemSide);
    painter.drawImage(QPointF((pixelSize - emblemSide) / 2.0, (pixelSize - emblemSide) / 2.0), emblem);
    return image;
}

QByteArray svg()
{
    // 512 * 0.74 = 378.88 rounds to 379, so the embedded image is 379 pixels wide and starts at
    // 66.5 grid units.
    const int emblemSide = static_cast<int>(iconGridSide * iconEmblemShare + 0.5);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    VornEmblemRenderer::makeBitmap(VornAppIdentity::vornKelo, emblemSide).save(&buffer, "PNG");
    const double side = iconGridSide - 2 * iconTileInset;
    const double emblemAt = (iconGridSide - emblemSide) / 2.0;
    // Each arg() fills the lowest-numbered marker left, at all its places, so the calls must stay
    // in the order of the numbers.
    const QString text =
        QStringLiteral(
            "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
            "width=\"%1\" height=\"%1\" viewBox=\"0 0 %1 %1\">\n"
            "  <defs><linearGradient id=\"tile\" x1=\"0\" y1=\"0\" x2=\"1\" y2=\"1\">"
            "<stop offset=\"0\" stop-color=\"#156256\"/><stop offset=\"1\" stop-color=\"#0b2124\"/>"
            "</linearGradient></defs>\n"
            "  <rect x=\"%2\" y=\"%2\" width=\"%3\" height=\"%3\" rx=\"%4\" fill=\"url(#tile)\" "
            "stroke=\"#47e6c1\" stroke-opacity=\"0.45\" stroke-width=\"6\"/>\n"
            "  <image x=\"%5\" y=\"%5\" width=\"%6\" height=\"%6\" xlink:href=\"data:image/png;base64,%7\"/>\n"
            "</svg>\n")
            .arg(iconGridSide)
            .arg(iconTileInset)
            .arg(side)
            .arg(iconCornerRadius)
            .arg(emblemAt)
            .arg(emblemSide)
            .arg(QString::fromLatin1(png.toBase64()));
    return text.toUtf8();
}

void writeTheme(const std::filesystem::path& themeDirectory)
{
    const std::string file = std::string(iconName);
    writeIconFile(themeDirectory / "scalable" / "apps" / (file + ".svg"), svg());
    // An exception partway leaves the files already written in place.
    for (const int size : pngSizes()) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!render(size).save(&buffer, "PNG"))
            throw std::runtime_error("cannot encode the icon at " + std::to_string(size));
        const std::string folder = std::to_string(size) + "x" + std::to_string(size);
        writeIconFile(themeDirectory / folder / "apps" / (file + ".png"), png);
    }
}

} // namespace KeloDesktopIcon
