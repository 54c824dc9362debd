/*
 * Collects screenshots from the clipboard or from disk and shows each as a tile with its size and
 * a remove button. Both routes check the count and byte limits before they add to the list in the
 * state, and the strip of tiles is then rebuilt from that list, so the list alone decides what is
 * shown. Errors are written to the state and announced with errorChanged, while hints appear in
 * the card itself. The clipboard and the file dialog sit behind function objects that the caller
 * can replace.
 */
#include "vornkit/desktop/feedback/VornFeedbackScreenshotsCard.h"

#include <algorithm>
#include <utility>

#include <QFileDialog>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStringList>
#include <QVBoxLayout>

#include "vornkit/desktop/settingscard/VornAIGlassBox.h"
#include "vornkit/desktop/design/VornGlassTokens.h"
#include "vornkit/desktop/feedback/VornFeedbackLook.h"
#include "vornkit/desktop/feedback/VornFeedbackLookGlassButton.h"
#include "vornkit/core/VornSystemClock.h"
#include "vornkit/desktop/feedback/VornFeedbackPasteboard.h"
#include "vornkit/desktop/system/VornQtFileDialogs.h"
#include "vornkit/feedback/VornFeedbackService.h"
#include "vornkit/files/VornSecureFileReader.h"
#include "vornkit/language/VornText.h"
#include "vornkit/utilities/VornPlainText.h"

namespace Look = VornFeedbackLook;

namespace {

// The thumbnail's 112 plus the tile's margins of 6 on either side; change the three together.
constexpr int tileWidth = 124;
constexpr int thumbnailWidth = 112;
constexpr int thumbnailHeight = 68;

// The image scaled to fill the frame, cropped to it and clipped to a rounded rectangle.
QPixmap thumbnail(const QImage& image)
{
    // Scales until both sides cover the frame, then cuts the overhang evenly. An image of 1920 by
    // 1080 becomes 120 by 68, and (120 - 112) / 2 = 4 columns go from each side.
    const QImage filled = image.scaled(thumbnailWidth, thumbnailHeight, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    const QRect crop((filled.width() - thumbnailWidth) / 2, (filled.height() - thumbnailHeight) / 2, thumbnailWidth,
                     thumbnailHeight);
    QPixmap out(thumbnailWidth, thumbnailHeight);
    // A new pixmap has undefined contents, and the clip below leaves the corners unpainted, so
    // they must be made transparent first.
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, thumbnailWidth, thumbnailHeight), 8, 8);
    painter.setClipPath(clip);
    painter.drawImage(0, 0, filled.copy(crop));
    return out;
}

} // namespace

VornFeedbackScreenshotsCard::VornFeedbackScreenshotsCard(VornFeedbackSheetState& state, VornLanguage language,
                                                         ReadPasteboard readPasteboard,
                                                         ChooseImageFiles chooseImageFiles, QWidget* parent)
    : Look::Card(14, 14, 10, parent), m_state(state), m_language(language),
      m_readPasteboard(std::move(readPasteboard)), m_chooseImageFiles(std::move(chooseImageFiles))
{
    // An empty function object means the caller wants the real clipboard; the same holds for the
    // file dialog below.
    if (!m_readPasteboard) {
        m_readPasteboard = [] {
            return VornFeedbackPasteboard::readScreenshotFromPasteboard(VornSystemClock::shared());
        };
    }
    if (!m_chooseImageFiles) {
        m_chooseImageFiles = [this]() -> std::optional<std::vector<std::filesystem::path>> {
            const VornQtFileDialogs::KeepNoFolderHistory noHistory;
            const QStringList chosen = QFileDialog::getOpenFileNames(
                this, text("Choose Image…", "Görsel Seç…"), QString(),
                QStringLiteral("Images (*.png *.jpg *.jpeg *.webp *.gif *.PNG *.JPG *.JPEG *.WEBP *.GIF)"));
            // A cancelled dialog returns an empty list, which is passed on as nullopt so that
            // pickScreenshotsFromDisk stops without touching the list.
            if (chosen.isEmpty()) {
                return std::nullopt;
            }
            std::vector<std::filesystem::path> files;
            for (const QString& file : chosen) {
                files.emplace_back(file.toStdString());
            }
            return files;
        };
    }

    auto* top = new QHBoxLayout;
    auto* heading = Look::label(Look::withSymbol("photo.on.rectangle.angled",
                                                 text("Screenshots (optional, up to 5)",
                                                      "Ekran Görüntüleri (opsiyonel, en fazla 5)")),
                                Look::caption, QFont::DemiBold, Qt::white, this);
    heading->setWordWrap(true);
    // The stretch of 1 gives the heading the spare width and keeps both buttons at the right edge.
    top->addWidget(heading, 1);
    m_paste = new Look::GlassButton(Look::withSymbol("doc.on.clipboard", text("Paste Clipboard", "Panodan Yapıştır")),
                                    false, this, Look::caption);
    connect(m_paste, &QPushButton::clicked, this, [this] { pasteFromClipboard(); });
    top->addWidget(m_paste);
    m_choose = new Look::GlassButton(Look::withSymbol("plus.circle", text("Choose Image…", "Görsel Seç…")), false, this,
                                     Look::caption);
    connect(m_choose, &QPushButton::clicked, this, [this] { pickScreenshotsFromDisk(); });
    top->addWidget(m_choose);
    column()->addLayout(top);

    m_hint = Look::label(QString(), Look::caption2, QFont::Normal, VornGlassTokens::textSecondary(), this);
    m_hint->setWordWrap(true);
    column()->addWidget(m_hint);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the strip grow to the width of the area; once the tiles need more than that, the
    // horizontal scroll bar appears.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    auto* strip = new QWidget(scroll);
    m_tiles = new QHBoxLayout(strip);
    m_tiles->setContentsMargins(0, 0, 0, 0);
    m_tiles->setSpacing(10);
    m_tiles->addStretch(1);
    scroll->setWidget(strip);
    // Has to follow setWidget, which switches the widget's background filling on; done earlier, it
    // would be undone and the strip would hide the card's ground.
    strip->setAutoFillBackground(false);
    m_tilesArea = scroll;
    column()->addWidget(scroll);

    // The state may already hold screenshots and a hint when the card is made, so both are shown
    // from the start.
    refreshTiles();
    refreshHint();
}

QString VornFeedbackScreenshotsCard::text(std::string_view en, std::string_view tr) const
{
    return Look::text(en, tr, m_language);
}

QWidget* VornFeedbackScreenshotsCard::tile(const VornFeedbackScreenshot& shot)
{
    // The card is only a temporary parent: adding the tile to the strip's layout hands it over to
    // the strip.
    auto* box = new VornAIGlassBox(10, VornGlassTokens::surface1(), Qt::transparent, this);
    box->setObjectName(QStringLiteral("screenshotTile"));
    box->setFixedWidth(tileWidth);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(6, 6, 6, 6);
    column->setSpacing(4);
    const QImage image = QImage::fromData(reinterpret_cast<const uchar*>(shot.data.data()),
                                          static_cast<int>(shot.data.size()));
    // Bytes that Qt cannot decode give a tile without a picture, which still shows the size and
    // can still be removed.
    if (!image.isNull()) {
        auto* picture = new QLabel(box);
        picture->setObjectName(QStringLiteral("thumbnail"));
        picture->setPixmap(thumbnail(image));
        picture->setFixedSize(thumbnailWidth, thumbnailHeight);
        column->addWidget(picture);
    }
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    row->addWidget(Look::label(QString::fromStdString(shot.formattedSize()), Look::caption2, QFont::Normal,
                               VornGlassTokens::textMuted(), box, true));
    row->addStretch(1);
    auto* remove = new QPushButton(Look::symbolGlyph("xmark.circle.fill"), box);
    remove->setObjectName(QStringLiteral("removeScreenshot"));
    remove->setFlat(true);
    remove->setCursor(Qt::PointingHandCursor);
    remove->setAccessibleName(text("Remove screenshot", "Ekran görüntüsünü kaldır"));
    remove->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; background: transparent; padding: 0; }")
                              .arg(Look::css(VornGlassTokens::danger())));
    // The handler keeps a copy of the id, because the reference to the shot, and its position in
    // the list, may no longer hold by the time of the click.
    const VornUUID id = shot.id;
    connect(remove, &QPushButton::clicked, this, [this, id] { removeScreenshot(id); });
    row->addWidget(remove);
    column->addLayout(row);
    return box;
}

std::vector<QWidget*> VornFeedbackScreenshotsCard::tiles() const
{
    std::vector<QWidget*> tiles;
    for (int i = 0; i < m_tiles->count(); ++i) {
        // The closing stretch is a layout item without a widget, so it is skipped.
        if (QWidget* widget = m_tiles->itemAt(i)->widget()) {
            tiles.push_back(widget);
        }
    }
    return tiles;
}

std::string VornFeedbackScreenshotsCard::mimeTypeForExtension(const std::filesystem::path& file)
{
    // Lower-casing lets "photo.JPG" match ".jpg". The type follows from the name alone, and any
    // other extension, or none, gives PNG.
    const std::string extension = VornPlainText::asciiLower(file.extension().string());
    if (extension == ".jpg" || extension == ".jpeg") {
        return "image/jpeg";
    }
    if (extension == ".webp") {
        return "image/webp";
    }
    if (extension == ".gif") {
        return "image/gif";
    }
    return "image/png";
}

void VornFeedbackScreenshotsCard::pasteFromClipboard()
{
    // The error of an earlier attempt is dropped first, which is why each way out of this method
    // emits errorChanged, even the one that only sets a hint.
    m_state.errorMessage.reset();
    // Checked before the clipboard is read, so a full list costs no image conversion.
    if (m_state.screenshots.size() >= VornFeedbackService::maxScreenshots) {
        m_state.errorMessage =
            VornFeedbackError::tooManyScreenshots(static_cast<int>(VornFeedbackService::maxScreenshots)).description();
        emit errorChanged();
        return;
    }
    std::optional<VornFeedbackScreenshot> shot = m_readPasteboard();
    // An empty clipboard is treated as a hint for the user and not as an error.
    if (!shot) {
        m_state.statusHint = vornText("No image found on the clipboard right now. Take a screenshot first, then click Paste.",
                                      "Panoda görsel bulunamadı. Önce ekran görüntüsü alıp ardından Panodan Yapıştır'a tıklayın.",
                                      m_language);
        refreshHint();
        emit errorChanged();
        return;
    }
    // An image of exactly the maximum size is still accepted.
    if (shot->data.size() > VornFeedbackService::maxScreenshotBytes) {
        m_state.errorMessage = VornFeedbackError::screenshotTooLarge(VornFeedbackService::maxScreenshotMegabytes).description();
        emit errorChanged();
        return;
    }
    m_state.screenshots.push_back(std::move(*shot));
    m_state.statusHint = vornText("Screenshot pasted from clipboard.", "Panodaki ekran görüntüsü eklendi.", m_language);
    refreshTiles();
    refreshHint();
    emit errorChanged();
}

void VornFeedbackScreenshotsCard::pickScreenshotsFromDisk()
{
    m_state.errorMessage.reset();
    // Sent before the dialog opens, so that an old error does not stay on screen while the user is
    // choosing.
    emit errorChanged();
    const auto chosen = m_chooseImageFiles();
    if (!chosen) {
        return;
    }
    addFiles(*chosen);
}

void VornFeedbackScreenshotsCard::addFiles(const std::vector<std::filesystem::path>& files)
{
    for (const std::filesystem::path& file : files) {
        // Tested again for each file, since every one added uses up a place. With a limit of 5 and
        // 3 already present, choosing 4 files adds two, and the third sets the error and ends the
        // loop. Files that were skipped take no place.
        if (m_state.screenshots.size() >= VornFeedbackService::maxScreenshots) {
            m_state.errorMessage =
                VornFeedbackError::tooManyScreenshots(static_cast<int>(VornFeedbackService::maxScreenshots)).description();
            break;
        }
        std::string bytes;
        try {
            // The size is checked on the open file before anything is read.
            const VornPaddedSecureBytes read = VornSecureFileReader::read(file, VornFeedbackService::maxScreenshotBytes);
            bytes.assign(reinterpret_cast<const char*>(read.bytes().data()), read.size());
        } catch (const VornFileReadError& error) {
            // Only an oversized file sets a message; other read errors just pass over the file.
            // Either way the remaining files are still tried.
            if (error.errorCase() == VornFileReadError::Case::tooLarge) {
                m_state.errorMessage =
                    VornFeedbackError::screenshotTooLarge(VornFeedbackService::maxScreenshotMegabytes).description();
            }
            continue;
        }
        if (bytes.empty()) {
            continue;
        }
        m_state.screenshots.push_back(
            {VornUUID::random(), file.filename().string(), mimeTypeForExtension(file), std::move(bytes)});
    }
    // Done once after the loop, so the strip is rebuilt a single time however many files came in.
    refreshTiles();
    emit errorChanged();
}

void VornFeedbackScreenshotsCard::removeScreenshot(const VornUUID& id)
{
    // Matching by id makes this harmless for a screenshot that is already gone: nothing is erased
    // and the strip is simply rebuilt.
    std::erase_if(m_state.screenshots, [&id](const VornFeedbackScreenshot& shot) { return shot.id == id; });
    refreshTiles();
}

void VornFeedbackScreenshotsCard::refreshTiles()
{
    // Empties the whole layout, including the stretch at its end, which is added again after the
    // new tiles.
    while (m_tiles->count() > 0) {
        QLayoutItem* item = m_tiles->takeAt(0);
        if (QWidget* widget = item->widget()) {
            widget->hide();
            // The click on a tile's remove button leads here while that button is still handling
            // the signal, so deleting the tile at once would destroy the sender in mid-call.
            // Hiding it makes it vanish now, and the event loop deletes it later.
            widget->deleteLater();
        }
        // takeAt passes ownership of the item to the caller; deleting it does not delete the
        // widget it held.
        delete item;
    }
    for (const VornFeedbackScreenshot& shot : m_state.screenshots) {
        m_tiles->addWidget(tile(shot));
    }
    // Takes up the free width, so that a few tiles stay at the left instead of spreading out.
    m_tiles->addStretch(1);
    m_tilesArea->setVisible(!m_state.screenshots.empty());
    int height = 0;
    for (QWidget* widget : tiles()) {
        // The area never scrolls vertically, so it must be as tall as its tallest tile, and tiles
        // without a picture are shorter. A tallest hint of 100 gives a height of 116.
        height = std::max(height, widget->sizeHint().height());
    }
    m_tilesArea->setFixedHeight(height + 16);
}

void VornFeedbackScreenshotsCard::refreshHint()
{
    // Without a hint the label is hidden, so it takes no room in the column, and its old text is
    // cleared.
    m_hint->setVisible(m_state.statusHint.has_value());
    m_hint->setText(QString::fromStdString(m_state.statusHint.value_or(std::string())));
}
