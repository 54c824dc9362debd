/*
 * Turns an app identity and a requested size into emblem pixels. image() bounds the request to a
 * pixel count, builds a key from it and looks in one process-wide cache; on a miss makeBitmap()
 * sets up the canvas and the artwork groups try the identity in turn until one draws it. pngData()
 * uses the same drawing but bypasses the cache. The cache mutex is held for lookups and inserts
 * but not while drawing, so several threads can render at once.
 */
#include "vornkit/desktop/emblems/VornEmblemRenderer.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include <QBuffer>
#include <QCache>
#include <QPainter>
#include <QString>

#include "vornkit/desktop/emblems/VornEmblemArtworkMedia.h"
#include "vornkit/desktop/emblems/VornEmblemArtworkProductivity.h"
#include "vornkit/desktop/emblems/VornEmblemArtworkSystemNet.h"
#include "vornkit/desktop/emblems/VornEmblemShapes.h"
#include "vornkit/desktop/design/VornKeptDrawing.h"
#include "vornkit/desktop/emblems/VornFlatDraw.h"

namespace S = VornEmblemShapes;

namespace {

// 60 canvas units span 88 % of the image side.
constexpr double canvasSpan = 60;
constexpr double imageShare = 0.88;
constexpr double canvasCentre = 50;

// The player: a screen with a play triangle and a small light.
void drawPlayer(QPainter& painter, const VornEmblemTone& tone)
{
    // The guard needs a name: an unnamed temporary would restore the painter before anything is
    // drawn.
    const S::Scaled fitted(painter, {canvasCentre, canvasCentre}, VornFlatDraw::displayFrameFit);
    VornFlatDraw::displayFrame(painter, tone);
    S::fill(painter, S::polygon({{44, 36.5}, {60, 44.5}, {44, 52.5}}), tone.primary());
    S::fill(painter, S::ellipse(27.8, 30.3, 6.4, 6.4), tone.accent());
}

// False for an identity outside these cases, which lets drawFlatEmblem() go on to the system and
// network group.
bool drawMedia(VornAppIdentity identity, QPainter& painter, const VornEmblemTone& tone)
{
    using I = VornAppIdentity;
    namespace M = VornEmblemArtworkMedia;
    switch (identity) {
    case I::vornSnap: M::drawVornSnap(painter, tone); return true;
    case I::vornTune: M::drawVornTune(painter, tone); return true;
    case I::vornCast: M::drawVornCast(painter, tone); return true;
    case I::vornPlay: drawPlayer(painter, tone); return true;
    case I::vornPhoto: M::drawVornPhoto(painter, tone); return true;
    case I::vornCrop: M::drawVornCrop(painter, tone); return true;
    case I::vornScript: M::drawVornScript(painter, tone); return true;
    case I::vornRecord: M::drawVornRecord(painter, tone); return true;
    case I::vornMic: M::drawVornMic(painter, tone); return true;
    case I::vornColor: M::drawVornColor(painter, tone); return true;
    case I::vornPixel: M::drawVornPixel(painter, tone); return true;
    case I::radiola: M::drawRadiola(painter, tone); return true;
    case I::vornMovie: M::drawVornMovie(painter, tone); return true;
    case I::vornGif: M::drawVornGif(painter, tone); return true;
    case I::vornFont: M::drawVornFont(painter, tone); return true;
    case I::vornLens: M::drawVornLens(painter, tone); return true;
    default: return false;
    }
}

// QCache reorders its entries by recent use, so even a lookup changes `images` and needs the
// mutex. Inserts take the default cost of 1, which makes the limit a count of images, not bytes.
struct ImageCache {
    std::mutex mutex;
    QCache<QString, QImage> images{VornEmblemRenderer::cacheCountLimit};
};

ImageCache& imageCache()
{
    // Never deleted, so it stays usable while other statics are destroyed at exit.
    static ImageCache* const cache = new ImageCache;
    return *cache;
}

} // namespace

namespace VornEmblemRenderer {

bool drawFlatEmblem(VornAppIdentity identity, QPainter& painter, const VornEmblemTone& tone)
{
    if (VornEmblemArtworkProductivity::draw(identity, painter, tone)) {
        return true;
    }
    if (drawMedia(identity, painter, tone)) {
        return true;
    }
    return VornEmblemArtworkSystemNet::draw(identity, painter, tone);
}

void setUpCanvas(QPainter& painter, double pixelSize)
{
    const double scale = pixelSize * imageShare / canvasSpan;
    // The last transform called applies to coordinates first: the canvas centre moves to the
    // origin, is scaled, then moves to the image centre. At pixelSize 100 the scale is about
    // 1.467, so canvas 20 lands on 6 and canvas 80 on 94.
    painter.translate(pixelSize * 0.5, pixelSize * 0.5);
    painter.scale(scale, scale);
    painter.translate(-canvasCentre, -canvasCentre);
}

QImage makeBitmap(VornAppIdentity identity, int pixelSize)
{
    if (pixelSize < 1 || pixelSize > maximumPixelSize) {
        return {};
    }
    // The glyph draws into a layer of its own, so its cut-outs erase only what it drew; the layer is then laid
    // over the (empty) bitmap.
    QImage layer(pixelSize, pixelSize, QImage::Format_ARGB32_Premultiplied);
    QImage bitmap(pixelSize, pixelSize, QImage::Format_ARGB32_Premultiplied);
    if (layer.isNull() || bitmap.isNull()) {
        return {};
    }
    // A new QImage has uninitialised pixels, so both must be cleared before painting.
    layer.fill(Qt::transparent);
    bitmap.fill(Qt::transparent);
    {
        // The block ends this painter before the layer is read below.
        QPainter painter(&layer);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        setUpCanvas(painter, pixelSize);
        (void)drawFlatEmblem(identity, painter, VornEmblemTone::whiteGlass());
    }
    {
        QPainter painter(&bitmap);
        painter.drawImage(0, 0, layer);
    }
    return VornKeptDrawing::detached(bitmap);
}

double clampedPointSize(double pointSize)
{
    // std::clamp would hand NaN straight back, so it is caught first; infinities are clamped to
    // the bounds.
    if (std::isnan(pointSize)) {
        return minimumPointSize;
    }
    return std::clamp(pointSize, minimumPointSize, static_cast<double>(maximumPixelSize));
}

int pixelCount(double pointSize, double scale)
{
    const double points = clampedPointSize(pointSize);
    const double factor = std::isnan(scale) ? maximumScale : std::clamp(scale, minimumScale, maximumScale);
    // Rounded while still a double and bounded before the conversion, so no product overflows an int.
    const double pixels = std::round(points * factor);
    // 18.5 points at scale 1.5 give 27.75, rounded to 28; 10 points at 1 are raised to 16; 2048
    // points at 3 give 6144, cut to 2048.
    return static_cast<int>(std::clamp(pixels, static_cast<double>(minimumPixelSize),
                                       static_cast<double>(maximumPixelSize)));
}

std::string cacheKey(VornAppIdentity identity, int pixelCount, bool asTemplate)
{
    return std::string(VornAppIdentities::rawValue(identity)) + "_" + std::to_string(pixelCount) + "_" +
           (asTemplate ? "tpl" : "glass");
}

QImage image(VornAppIdentity identity, double pointSize, double scale, bool asTemplate)
{
    const double points = clampedPointSize(pointSize);
    const int pixels = pixelCount(pointSize, scale);
    const QString key = QString::fromStdString(cacheKey(identity, pixels, asTemplate));

    ImageCache& cache = imageCache();
    {
        const std::lock_guard lock(cache.mutex);
        // The pointer holds only under the lock, since another thread's insert may evict the
        // entry; the returned copy is made before the lock is released.
        if (const QImage* cached = cache.images.object(key)) {
            return *cached;
        }
    }
    QImage rendered = makeBitmap(identity, pixels);
    // Taken from the final pixel count, not the requested scale: 10 points at scale 1 become 16
    // pixels, and a ratio of 1.6 keeps the logical size at 10.
    rendered.setDevicePixelRatio(pixels / points);
    if (asTemplate) {
        rendered.setText(templateTextKey, "1");
    }
    const std::lock_guard lock(cache.mutex);
    // Another thread may have rendered the same key meanwhile: hand out the one the cache keeps.
    if (const QImage* cached = cache.images.object(key)) {
        return *cached;
    }
    // The cache owns this copy and deletes it on eviction; the caller gets its own QImage sharing
    // the same pixels.
    cache.images.insert(key, new QImage(rendered));
    return rendered;
}

bool isTemplateImage(const QImage& image)
{
    return image.text(templateTextKey) == QLatin1String("1");
}

std::optional<QByteArray> pngData(VornAppIdentity identity, int pixelSize)
{
    const QImage bitmap = makeBitmap(identity, pixelSize);
    if (bitmap.isNull()) {
        return std::nullopt;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!bitmap.save(&buffer, "PNG") || bytes.isEmpty()) {
        return std::nullopt;
    }
    return bytes;
}

std::size_t cachedImageCount()
{
    ImageCache& cache = imageCache();
    const std::lock_guard lock(cache.mutex);
    return static_cast<std::size_t>(cache.images.count());
}

void clearCache()
{
    ImageCache& cache = imageCache();
    const std::lock_guard lock(cache.mutex);
    // Images already handed out stay valid, because QImage counts the references to its pixel
    // data.
    cache.images.clear();
}

} // namespace VornEmblemRenderer
