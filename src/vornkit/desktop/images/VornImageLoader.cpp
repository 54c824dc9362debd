/*
 * File bytes and encoded clipboard data both end up in decode, which applies the size limits
 * around the toolkit's reader and passes the result to VornQImageConversion. Clipboard data is
 * first sorted into candidate types, and the first one that decodes wins. An already decoded image
 * from this process skips decode but still has its pixel count checked. Failures come back as an
 * empty result, with no reason given.
 */
#include "vornkit/desktop/images/VornImageLoader.h"

#include <algorithm>
#include <climits>

#include <QBuffer>
#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QImageReader>
#include <QMimeData>
#include <QStringList>

#include "vornkit/desktop/images/VornQImageConversion.h"
#include "vornkit/files/VornPrivateFile.h"

namespace {

// QImageReader takes its allocation limit in mebibytes.
constexpr std::uint64_t bytesPerMebibyte = 1024ULL * 1024;
const QString imageTypePrefix = QStringLiteral("image/");
const QString inProcessImageType = QStringLiteral("application/x-qt-image");

// Callers pass non-negative int sizes widened to 64 bits, so the product stays below 2^62 and
// cannot wrap round to a small number. A zero side is refused as well.
bool withinPixelLimit(std::uint64_t width, std::uint64_t height, const VornImageLoader::Limits& limits)
{
    return width > 0 && height > 0 && width * height <= limits.maxPixels;
}

// Clipboard image types in the order they are tried.
QStringList encodedImageTypes(const QMimeData& mimeData)
{
    // An offer of text/html, image/bmp and image/png yields image/png, then image/bmp. Types
    // already placed by preference are not added again.
    QStringList ordered;
    const QStringList offered = mimeData.formats();
    for (const QString& preferred : {QStringLiteral("image/png"), QStringLiteral("image/tiff")}) {
        if (offered.contains(preferred)) {
            ordered.append(preferred);
        }
    }
    for (const QString& type : offered) {
        if (type.startsWith(imageTypePrefix) && !ordered.contains(type)) {
            ordered.append(type);
        }
    }
    return ordered;
}

} // namespace

VornImageLoader::VornImageLoader() : VornImageLoader(Limits()) {}

VornImageLoader::VornImageLoader(Limits limits, QClipboard* clipboard) : m_limits(limits), m_clipboard(clipboard) {}

std::optional<VornRGBAImage> VornImageLoader::imageFromFile(const std::filesystem::path& path) const
{
    std::optional<std::vector<std::uint8_t>> bytes;
    try {
        // The limit goes into the read itself, so an oversized file need not be loaded in full
        // just to be turned down by decode.
        bytes = VornPrivateFile::readRegularFile(path, m_limits.maxEncodedBytes);
    } catch (const VornPrivateFile::FileError&) {
        return std::nullopt;
    }
    if (!bytes) {
        return std::nullopt;
    }
    return decode(*bytes, m_limits);
}

std::optional<VornRGBAImage> VornImageLoader::imageFromClipboard() const
{
    // The application's clipboard is looked up at each call, not in the constructor, so a loader
    // can be built before the application object exists.
    QClipboard* clipboard = m_clipboard != nullptr ? m_clipboard : QGuiApplication::clipboard();
    if (clipboard == nullptr) {
        return std::nullopt;
    }
    return fromMimeData(clipboard->mimeData(QClipboard::Clipboard), m_limits);
}

std::optional<VornRGBAImage> VornImageLoader::decode(std::span<const std::uint8_t> bytes, const Limits& limits)
{
    if (bytes.empty() || bytes.size() > limits.maxEncodedBytes || bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        return std::nullopt;
    }
    // Wraps the caller's bytes without copying them. They must stay alive while the reader runs,
    // which holds because everything using them ends within this call.
    QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    QImageReader reader(&buffer);
    // The format is taken from the data alone; no file name or clipboard type is passed along.
    reader.setDecideFormatFromContent(true);
    // A second guard for readers that cannot tell the size before decoding.
    const std::uint64_t allocationMebibytes =
        (limits.maxPixels * VornRGBAImage::bytesPerPixel + bytesPerMebibyte - 1) / bytesPerMebibyte + 1;
    // Rounded up to whole mebibytes plus one: 40,000,000 pixels at 4 bytes are 160,000,000 bytes,
    // which round up to 153 and give 154. The extra one also keeps the value above 0, which Qt
    // reads as "no limit".
    reader.setAllocationLimit(static_cast<int>(std::min<std::uint64_t>(allocationMebibytes, INT_MAX)));
    if (!reader.canRead()) {
        return std::nullopt;
    }
    const QSize announced = reader.size();
    // An invalid size means the reader cannot tell yet, so decoding goes ahead and the check after
    // it decides.
    if (announced.isValid() && !withinPixelLimit(static_cast<std::uint64_t>(announced.width()),
                                                 static_cast<std::uint64_t>(announced.height()), limits)) {
        return std::nullopt;
    }
    const QImage image = reader.read();
    // Checked again on the real image, since the announced size may have been missing or
    // different.
    if (image.isNull() || !withinPixelLimit(static_cast<std::uint64_t>(image.width()),
                                            static_cast<std::uint64_t>(image.height()), limits)) {
        return std::nullopt;
    }
    return VornQImageConversion::toRGBA(image);
}

std::optional<VornRGBAImage> VornImageLoader::fromMimeData(const QMimeData* mimeData, const Limits& limits)
{
    if (mimeData == nullptr) {
        return std::nullopt;
    }
    const QStringList encodedTypes = encodedImageTypes(*mimeData);
    for (const QString& type : encodedTypes) {
        const QByteArray data = mimeData->data(type);
        if (data.isEmpty()) {
            continue;
        }
        const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(data.constData()),
                                                  static_cast<std::size_t>(data.size()));
        // A type that is empty or fails to decode does not end the search; the next offered type
        // gets its turn.
        if (std::optional<VornRGBAImage> image = decode(bytes, limits)) {
            return image;
        }
    }
    // Only an image this process placed itself arrives already decoded; another program's image always comes
    // as one of the encoded types above, and asking the toolkit to decode it would skip the size checks.
    if (encodedTypes.isEmpty() && mimeData->hasFormat(inProcessImageType) && mimeData->hasImage()) {
        const QImage image = qvariant_cast<QImage>(mimeData->imageData());
        if (!image.isNull() && withinPixelLimit(static_cast<std::uint64_t>(image.width()),
                                                static_cast<std::uint64_t>(image.height()), limits)) {
            return VornQImageConversion::toRGBA(image);
        }
    }
    return std::nullopt;
}
