#include "vornkit/desktop/design/VornSymbolIcon.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <tuple>
#include <utility>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QSvgRenderer>

#include "vornkit/desktop/design/VornKeptDrawing.h"
#include "vornkit/files/VornPaths.h"

namespace VornSymbolIcon {
namespace {

constexpr int maximumPixelSize = 1024;
// Rendered symbols kept for reuse; a screen uses a few dozen name, size and colour combinations.
constexpr std::size_t maximumCachedImages = 512;

// What was drawn, kept for reuse until forgotten.
struct KeptImages {
    // The symbol rendered white at a pixel size, by name and size.
    std::map<std::tuple<QString, int, int>, QImage> coverage;
    // The symbol at a pixel size in a colour.
    std::map<std::tuple<QString, int, int, QRgb>, QImage> coloured;
    std::map<std::pair<QString, QRgb>, QIcon> icons;
};

KeptImages& kept()
{
    static KeptImages images;
    return images;
}

// One renderer per name for the life of the process; an invalid entry remembers a missing or broken file.
QSvgRenderer* rendererFor(const QString& name)
{
    static std::map<QString, std::unique_ptr<QSvgRenderer>> renderers;
    auto found = renderers.find(name);
    if (found == renderers.end()) {
        std::unique_ptr<QSvgRenderer> renderer;
        if (isSymbolName(name)) {
            const auto path = VornPaths::resourceDirectory() / "icons" / (name.toStdString() + ".svg");
            renderer = std::make_unique<QSvgRenderer>(QString::fromStdString(path.string()));
        }
        found = renderers.emplace(name, std::move(renderer)).first;
    }
    QSvgRenderer* renderer = found->second.get();
    return renderer != nullptr && renderer->isValid() ? renderer : nullptr;
}

// The symbol rendered white at a pixel size: its coverage. Rendering the SVG costs far more than anything else
// here, so each name is rendered once per size, whatever colours it is then shown in.
const QImage& coverageImage(QSvgRenderer& renderer, const QString& name, int width, int height)
{
    using Key = std::tuple<QString, int, int>;
    std::map<Key, QImage>& images = kept().coverage;
    Key key {name, width, height};
    if (const auto found = images.find(key); found != images.end())
        return found->second;
    if (images.size() >= maximumCachedImages)
        images.clear();
    QImage image = VornKeptDrawing::image(QSize(width, height), 1.0, [&](QPainter& imagePainter) {
        imagePainter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&imagePainter, QRectF(0, 0, width, height));
    });
    return images.emplace(std::move(key), std::move(image)).first->second;
}

// The symbol at a pixel size in a colour: every rebuilt card and repainted button asks for the same few again.
const QImage& renderedImage(QSvgRenderer& renderer, const QString& name, int width, int height, const QColor& colour)
{
    using Key = std::tuple<QString, int, int, QRgb>;
    std::map<Key, QImage>& images = kept().coloured;
    Key key {name, width, height, colour.rgba()};
    if (const auto found = images.find(key); found != images.end())
        return found->second;
    if (images.size() >= maximumCachedImages)
        images.clear();
    // The colour where the symbol has coverage.
    QImage image = VornKeptDrawing::image(QSize(width, height), 1.0, [&](QPainter& imagePainter) {
        imagePainter.drawImage(0, 0, coverageImage(renderer, name, width, height));
        imagePainter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        imagePainter.fillRect(QRect(0, 0, width, height), colour);
    });
    return images.emplace(std::move(key), std::move(image)).first->second;
}

void paintPlaceholder(QPainter& painter, const QRectF& rect, const QColor& colour)
{
    const double side = std::min(rect.width(), rect.height());
    const QRectF square(rect.center().x() - side * 0.35, rect.center().y() - side * 0.35, side * 0.7, side * 0.7);
    QPen pen(colour, std::max(1.0, side / 12));
    pen.setStyle(Qt::DashLine);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(square, side * 0.12, side * 0.12);
}

} // namespace

bool isSymbolName(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral("^[a-z0-9]+(\\.[a-z0-9]+)*$"));
    return name.size() <= 100 && pattern.match(name).hasMatch();
}

bool hasSymbol(const QString& name)
{
    return rendererFor(name) != nullptr;
}

void paint(QPainter& painter, const QRectF& rect, const QString& name, const QColor& colour)
{
    if (rect.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QSvgRenderer* renderer = rendererFor(name);
    if (renderer == nullptr) {
        paintPlaceholder(painter, rect, colour);
        painter.restore();
        return;
    }
    const double ratio = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
    const int width = std::clamp(static_cast<int>(std::ceil(rect.width() * ratio)), 1, maximumPixelSize);
    const int height = std::clamp(static_cast<int>(std::ceil(rect.height() * ratio)), 1, maximumPixelSize);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect, renderedImage(*renderer, name, width, height, colour));
    painter.restore();
}

QPixmap pixmap(const QString& name, int size, const QColor& colour, double devicePixelRatio)
{
    const int side = std::clamp(size, 1, maximumPixelSize);
    const double ratio = std::isfinite(devicePixelRatio) ? std::clamp(devicePixelRatio, 1.0, 4.0) : 1.0;
    const int pixels = static_cast<int>(std::ceil(side * ratio));
    return VornKeptDrawing::pixmap(QSize(pixels, pixels), ratio,
                                   [&](QPainter& painter) { paint(painter, QRectF(0, 0, side, side), name, colour); });
}

void forgetDrawings()
{
    kept() = KeptImages();
}

QIcon icon(const QString& name, const QColor& colour)
{
    // Icons share their pixmaps: one per name and colour serves every button that shows it.
    std::map<std::pair<QString, QRgb>, QIcon>& icons = kept().icons;
    std::pair<QString, QRgb> key {name, colour.rgba()};
    if (const auto found = icons.find(key); found != icons.end())
        return found->second;
    if (icons.size() >= maximumCachedImages)
        icons.clear();
    QIcon result;
    for (const int size : {16, 24, 32, 48})
        result.addPixmap(pixmap(name, size, colour));
    icons.emplace(std::move(key), result);
    return result;
}

} // namespace VornSymbolIcon
