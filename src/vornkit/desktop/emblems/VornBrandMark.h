#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include <QWidget>

#include "vornkit/desktop/emblems/VornAppIdentity.h"

class QPainter;

// Which logo a brand mark shows: a given app's emblem, the running app's emblem (the suite mark when the
// running app is none of the suite's), or the suite mark.
struct VornBrandMarkStyle {
    enum class Kind { app, currentApp, zarquelSuite };

    Kind kind = Kind::zarquelSuite;
    VornAppIdentity identity = VornAppIdentity::vornKelo;

    [[nodiscard]] static VornBrandMarkStyle app(VornAppIdentity identity) { return {Kind::app, identity}; }
    [[nodiscard]] static VornBrandMarkStyle currentApp() { return {Kind::currentApp, VornAppIdentity::vornKelo}; }
    [[nodiscard]] static VornBrandMarkStyle zarquelSuite() { return {Kind::zarquelSuite, VornAppIdentity::vornKelo}; }
    // The emblem of the suite app that `name` names, else the running app's.
    [[nodiscard]] static VornBrandMarkStyle forAppName(std::string_view name)
    {
        const auto identity = VornAppIdentities::resolve(name);
        return identity ? app(*identity) : currentApp();
    }
};

// The suite mark: three closed polygons in a 64 x 64 drawing space, y growing downward.
namespace VornBrandMarkGeometry {

using Piece = std::vector<std::pair<double, double>>;

inline constexpr double viewBoxSize = 64;

[[nodiscard]] const Piece& topRightPiece();
[[nodiscard]] const Piece& leftPiece();
[[nodiscard]] const Piece& bottomRightPiece();
[[nodiscard]] const std::array<Piece, 3>& allPieces();

// Draws the mark stretched over a w x h area at the painter's origin: each piece filled with a silver shading
// running from the top left to the bottom right, then with a white sheen band along the other diagonal.
void drawSuiteMark(QPainter& painter, double width, double height);

} // namespace VornBrandMarkGeometry

// The small logo in a window's header: a square of `size` points showing the style's emblem or the suite mark.
class VornBrandMark : public QWidget {
public:
    VornBrandMark(double size, VornBrandMarkStyle style, QWidget* parent = nullptr);

    [[nodiscard]] double markSize() const noexcept { return m_size; }
    [[nodiscard]] const VornBrandMarkStyle& style() const noexcept { return m_style; }
    // The app whose emblem is shown, or nothing when the suite mark is.
    [[nodiscard]] std::optional<VornAppIdentity> shownIdentity() const;

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_size;
    VornBrandMarkStyle m_style;
};
