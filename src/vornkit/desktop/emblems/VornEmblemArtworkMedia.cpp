#include "vornkit/desktop/emblems/VornEmblemArtworkMedia.h"

#include <array>

#include <QPainter>

#include "vornkit/desktop/emblems/VornEmblemShapes.h"
#include "vornkit/desktop/emblems/VornFlatDraw.h"

namespace S = VornEmblemShapes;

namespace VornEmblemArtworkMedia {

// A screenshot: a screen plate with a selected region and a cross-hair pointer.
void drawVornSnap(QPainter& p, const VornEmblemTone& tone)
{
    const QPainterPath plate = S::roundRect(22, 22, 56, 46, 8);
    S::fill(p, plate, tone.soft());
    S::stroke(p, plate, tone.stroke(), 2.5);
    S::fill(p, S::roundRect(30, 32, 30, 24, 4), tone.primary());
    if (tone.isWhiteGlass()) {
        S::fill(p, S::circle(66, 67, 12.5), VornFlatPaint::cutout(1.0));
    }
    S::stroke(p, S::polyline({{66, 57}, {66, 77}}), tone.accent(), 4);
    S::stroke(p, S::polyline({{56, 67}, {76, 67}}), tone.accent(), 4);
}

// Two beamed notes.
void drawVornTune(QPainter& p, const VornEmblemTone& tone)
{
    S::fill(p, S::polygon({{39, 31}, {75, 23}, {75, 33}, {39, 41}}), tone.primary());
    S::stroke(p, S::polyline({{41.5, 37}, {41.5, 69}}), tone.primary(), 5);
    S::stroke(p, S::polyline({{72.5, 29}, {72.5, 61}}), tone.primary(), 5);
    S::fill(p, S::ellipse(25, 63, 19, 14), tone.primary());
    S::fill(p, S::ellipse(56, 55, 19, 14), tone.mid());
}

// A podcast: a speaker head inside two broadcast arcs, on a stand.
void drawVornCast(QPainter& p, const VornEmblemTone& tone)
{
    S::stroke(p, S::arc(50, 48, 25, 150, 30), tone.mid(), 5);
    S::stroke(p, S::arc(50, 48, 15.5, 150, 30), tone.primary(), 5);
    S::fill(p, S::circle(50, 48, 7), tone.primary());
    S::fill(p, S::roundRect(46, 59, 8, 19, 4), tone.primary());
}

// A photograph: mountains and a sun cut out of a plate.
void drawVornPhoto(QPainter& p, const VornEmblemTone& tone)
{
    S::fill(p, S::roundRect(20, 24, 60, 52, 9), tone.primary());
    S::fill(p, S::polygon({{26, 70}, {42, 47}, {52, 60}, {61, 51}, {74, 70}}), tone.cutout(1.0));
    S::fill(p, S::circle(64, 37, 6), tone.onPrimaryAccent());
}

// A crop tool: two interlocking corners and the cutting diagonal.
void drawVornCrop(QPainter& p, const VornEmblemTone& tone)
{
    S::stroke(p, S::polyline({{40, 60}, {60, 40}}), tone.accent(), 3);
    S::stroke(p, S::polyline({{34, 24}, {34, 66}, {76, 66}}), tone.primary(), 6);
    S::stroke(p, S::polyline({{24, 34}, {66, 34}, {66, 76}}), tone.mid(), 6);
}

// A script: a folded page with its lines.
void drawVornScript(QPainter& p, const VornEmblemTone& tone)
{
    VornFlatDraw::foldedSheet(p, tone);
    S::fill(p, S::roundRect(34, 48, 32, 4.5, 2.25), tone.cutout(0.75));
    S::fill(p, S::roundRect(34, 57, 32, 4.5, 2.25), tone.cutout(0.55));
    S::fill(p, S::roundRect(34, 66, 20, 4.5, 2.25), tone.cutout(0.55));
}

// A record button: a ring around a solid dot.
void drawVornRecord(QPainter& p, const VornEmblemTone& tone)
{
    S::stroke(p, S::circle(50, 50, 26), tone.primary(), 5);
    S::fill(p, S::circle(50, 50, 14), tone.isWhiteGlass() ? tone.primary() : tone.accent());
}

// A microphone in its cradle.
void drawVornMic(QPainter& p, const VornEmblemTone& tone)
{
    S::stroke(p, S::arc(50, 42, 17, 0, 180), tone.mid(), 4.5);
    S::stroke(p, S::polyline({{50, 59}, {50, 72}}), tone.primary(), 4.5);
    S::stroke(p, S::polyline({{39, 75}, {61, 75}}), tone.primary(), 4.5);
    S::fill(p, S::roundRect(40, 20, 20, 36, 10), tone.primary());
    S::fill(p, S::roundRect(44, 30, 12, 3.5, 1.75), tone.cutout(0.55));
    S::fill(p, S::roundRect(44, 38, 12, 3.5, 1.75), tone.cutout(0.55));
}

// A colour wheel: six overlapping discs of rising strength.
void drawVornColor(QPainter& p, const VornEmblemTone& tone)
{
    static constexpr std::array<double, 6> alphas{0.3, 0.4, 0.5, 0.6, 0.7, 0.8};
    for (std::size_t i = 0; i < alphas.size(); ++i) {
        const QPointF centre = S::polar({50, 50}, 17, -90 + 60.0 * static_cast<double>(i));
        S::fill(p, S::circle(centre.x(), centre.y(), 11), tone.primaryAlpha(alphas[i]));
    }
    S::fill(p, S::circle(50, 50, 7), tone.primary());
}

// Pixel art: a five-by-five grid of squares forming a heart.
void drawVornPixel(QPainter& p, const VornEmblemTone& tone)
{
    static constexpr std::array<const char*, 5> rows{".#.#.", "#####", "#####", ".###.", "..#.."};
    for (std::size_t row = 0; row < rows.size(); ++row) {
        for (std::size_t column = 0; column < 5; ++column) {
            const bool lit = rows[row][column] == '#';
            S::fill(p, S::roundRect(22 + 11.5 * static_cast<double>(column), 22 + 11.5 * static_cast<double>(row), 10, 10, 2),
                    lit ? tone.primary() : tone.primaryAlpha(0.24));
        }
    }
}

// A radio with its antenna, speaker and dial.
void drawRadiola(QPainter& p, const VornEmblemTone& tone)
{
    S::stroke(p, S::polyline({{34, 36}, {62, 22.5}}), tone.primary(), 3.5);
    S::fill(p, S::roundRect(20, 36, 60, 40, 9), tone.primary());
    S::fill(p, S::circle(37, 56, 10), tone.cutout(1.0));
    S::fill(p, S::circle(37, 56, 3.5), tone.isWhiteGlass() ? tone.primary() : tone.accent());
    S::fill(p, S::roundRect(54, 46, 18, 4.5, 2.25), tone.cutout(0.75));
    S::fill(p, S::roundRect(54, 55, 18, 4.5, 2.25), tone.cutout(0.55));
    S::fill(p, S::roundRect(54, 64, 12, 4.5, 2.25), tone.cutout(0.55));
}

// A clapperboard: the striped clapper above the board.
void drawVornMovie(QPainter& p, const VornEmblemTone& tone)
{
    S::fill(p, S::roundRect(22, 27, 56, 12, 3), tone.primary());
    for (const double x : {28.0, 42.0, 56.0}) {
        S::fill(p, S::polygon({{x + 4, 27}, {x + 10, 27}, {x + 6, 39}, {x, 39}}), tone.cutout(1.0));
    }
    S::fill(p, S::roundRect(22, 43, 56, 34, 6), tone.primary());
    S::fill(p, S::polygon({{45, 52}, {57, 60}, {45, 68}}), tone.cutout(1.0));
}

// An animation: three frames of rising emphasis, the front one playing.
void drawVornGif(QPainter& p, const VornEmblemTone& tone)
{
    S::fill(p, S::roundRect(38, 24, 40, 32, 6), tone.primaryAlpha(0.28));
    S::fillOver(p, tone, S::roundRect(28, 32, 44, 36, 8), S::roundRect(30, 34, 40, 32, 6), tone.mid());
    S::fillOver(p, tone, S::roundRect(20, 42, 44, 36, 8), S::roundRect(22, 44, 40, 32, 6), tone.primary());
    S::fill(p, S::polygon({{37, 52}, {49, 60}, {37, 68}}), tone.cutout(1.0));
}

// A typeface: a capital and a small letter a.
void drawVornFont(QPainter& p, const VornEmblemTone& tone)
{
    S::stroke(p, S::polyline({{24, 76}, {39, 26}, {54, 76}}), tone.primary(), 7);
    S::stroke(p, S::polyline({{30, 60}, {48, 60}}), tone.primary(), 6);
    S::stroke(p, S::circle(67, 66, 8.5), tone.mid(), 5);
    S::stroke(p, S::polyline({{75.5, 56}, {75.5, 76}}), tone.mid(), 5);
}

// A camera: body, viewfinder hump, lens and flash.
void drawVornLens(QPainter& p, const VornEmblemTone& tone)
{
    S::fill(p, S::roundRect(38, 24, 22, 12, 4), tone.primary());
    S::fill(p, S::roundRect(20, 32, 60, 44, 9), tone.primary());
    S::fill(p, S::circle(50, 54, 13), tone.cutout(1.0));
    S::fill(p, S::circle(50, 54, 5.5), tone.isWhiteGlass() ? tone.primary() : tone.accent());
    S::fill(p, S::circle(70, 41, 3), tone.cutout(0.75));
}

} // namespace VornEmblemArtworkMedia
