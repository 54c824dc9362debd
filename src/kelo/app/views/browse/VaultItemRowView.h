#pragma once

#include <array>
#include <chrono>
#include <memory>
#include <optional>

#include <QHash>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QSize>
#include <QString>

#include "kelo/app/views/browse/VaultBrowseText.h"
#include "kelo/core/crypto/OTPCodeSnapshot.h"
#include "kelo/core/models/VaultItem.h"

class EnvironmentBadgePill;
class LiveTOTPRingBadge;
class QPainter;

// One row of the item list, drawn rather than built from widgets so a list of any length costs only the rows on
// screen: the kind tile, the title with a favourite star, the subtitle with the environment pill (or the days
// left before the purge), the live code of an item with a one-time-code seed, and, while hovered, the quick
// action. Selection wins over hover for the fill and stroke.
namespace VaultItemRowView {

struct State {
    bool isSelected = false;
    bool isHovered = false;
    std::chrono::system_clock::time_point now;
    VornLanguage language = VornLanguage::en;
};

inline constexpr double padding = 9;
inline constexpr double spacing = 10;
inline constexpr double cornerRadius = 11;
inline constexpr double tileSide = 34;
inline constexpr double tileRadius = 9;
inline constexpr double quickActionPadding = 6;

// The live code shown in the row, or none when the seed does not give one (the badge then draws nothing).
[[nodiscard]] std::optional<OTPCodeSnapshot> liveCode(const VaultItem& item, std::chrono::system_clock::time_point now);
// The title and the subtitle as the row shows them (before they are cut to its width): outside text, the
// subtitle a one-line preview.
[[nodiscard]] QString titleText(const VaultItem& item);
[[nodiscard]] QString subtitleText(const VaultItem& item, VornLanguage language);
// Where the quick-action button sits in a row of these bounds.
[[nodiscard]] QRectF quickActionRect(const QRectF& bounds);

// Draws rows with the studio's own live-code badge and environment pill, kept off screen and drawn into each row.
// What looks the same in many rows (the row's ground, the kind tile, the pill, the star) is drawn once and copied.
class Renderer {
public:
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // The row's height at any width: taller when it shows a live code.
    [[nodiscard]] double height(const VaultItem& item) const;
    // The same, told whether the row shows a live code.
    [[nodiscard]] double height(bool liveCode) const;
    void paint(QPainter& painter, const QRectF& bounds, const VaultItem& item, const State& state) const;
    // Lets go of the drawings that show an item's values (the live codes); the list calls it when the document
    // changes, a lock included.
    void forgetItemDrawings() const;
    // Lets go of every drawing, for when no row is left to show them (a lock).
    void forgetDrawings() const;

private:
    // The drawing made by `draw` on a transparent pixmap of `size` points, kept under `key`.
    template <typename Draw>
    const QPixmap& decoration(const QString& key, const QSizeF& size, double ratio, Draw&& draw) const;

    std::unique_ptr<LiveTOTPRingBadge> m_badge;
    mutable QHash<QString, QPixmap> m_decorations;
    // The live-code badges drawn, by code and ring: every row with the same seed shows the same one.
    mutable QHash<QString, QPixmap> m_badges;
    std::array<std::unique_ptr<EnvironmentBadgePill>, SecretEnvironments::allCases.size()> m_pills;
    double m_titleHeight = 0;
    double m_subtitleHeight = 0;
    double m_badgeHeight = 0;
};

} // namespace VaultItemRowView
