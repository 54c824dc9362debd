/*
 * Paints the glyph of one system or network app, picked by identity, in the paints of the given
 * tone. draw() hands painter and tone to one function of the unnamed namespace and reports whether
 * it knew the identity. Glyphs are laid out in fixed units around the centre (50, 50), with y
 * growing downwards, and nothing here fits them to an icon size, so the painter must already map
 * those units. Shapes go down back to front: a hole or detail has to follow the shape it lies on.
 * No state is kept between calls.
 */
#include "vornkit/desktop/emblems/VornEmblemArtworkSystemNet.h"

#include <array>

#include <QPainter>

#include "vornkit/desktop/emblems/VornEmblemShapes.h"
#include "vornkit/desktop/emblems/VornFlatDraw.h"

namespace S = VornEmblemShapes;

namespace {

// Activity monitor: a screen showing a pulse.
void drawVornMonitor(QPainter& p, const VornEmblemTone& tone)
{
    // Set before the first drawing call, so that frame and pulse are scaled about the centre
    // together and the pulse keeps its place on the screen. It has to be a named object: a
    // temporary would be gone before the next line.
    const S::Scaled fitted(p, {50, 50}, VornFlatDraw::displayFrameFit);
    VornFlatDraw::displayFrame(p, tone);
    S::stroke(p, S::polyline({{29, 46}, {38, 46}, {43, 36}, {50, 55}, {55, 41}, {60, 46}, {71, 46}}),
              tone.primary(), 3.5);
}

// Cleaner: a large and a small four-pointed sparkle.
void drawVornClean(QPainter& p, const VornEmblemTone& tone)
{
    // Eight corners 45 degrees apart, taking turns between the two radii: the outer ones lie on
    // the axes and form the points, the inner ones lie on the diagonals and form the waists. The
    // smaller inner is against outer, the thinner the arms.
    const auto sparkle = [](QPointF c, double outer, double inner) {
        return S::polygon({S::polar(c, outer, -90), S::polar(c, inner, -45), S::polar(c, outer, 0),
                           S::polar(c, inner, 45), S::polar(c, outer, 90), S::polar(c, inner, 135),
                           S::polar(c, outer, 180), S::polar(c, inner, 225)});
    };
    S::fill(p, sparkle({44, 56}, 23, 6.5), tone.primary());
    // The boxes around the two sparkles overlap (x 58 to 67, y 33 to 40), and only the thin arms
    // keep the shapes apart, so a larger inner radius or a shift needs checking here.
    S::fill(p, sparkle({68, 30}, 10, 3), tone.accent());
}

// Disk: a drive with its activity light and label slot.
void drawVornDisk(QPainter& p, const VornEmblemTone& tone)
{
    S::fill(p, S::roundRect(20, 22, 60, 24, 7), tone.mid());
    S::fill(p, S::roundRect(20, 52, 60, 26, 7), tone.primary());
    // Centred on the lower bay: 52 + 26 / 2 = 65. The upper bay's light sits at 22 + 24 / 2 = 34
    // in the same way.
    S::fill(p, S::circle(68, 65, 3.5), tone.cutout(1.0));
    S::fill(p, S::roundRect(28, 63, 26, 4.5, 2.25), tone.cutout(0.75));
    S::fill(p, S::circle(68, 34, 3), tone.accent());
}

// Battery: a shell with its terminal and a charge level.
void drawVornBattery(QPainter& p, const VornEmblemTone& tone)
{
    const QPainterPath shell = S::roundRect(22, 34, 51, 32, 8);
    S::fill(p, shell, tone.soft());
    S::stroke(p, shell, tone.primary(), 4);
    // The outline is 4 wide and centred on its path, so the shell's right edge at 22 + 51 = 73
    // reaches out to 75, where the terminal begins without a gap.
    S::fill(p, S::roundRect(75, 44, 5, 12, 2.5), tone.primary());
    // The outline's inner edge is at x 24 and y 36, which leaves 5 units around the level on the
    // left, above and below. With the same margin on the right a full charge would be 37 wide; 27
    // shows roughly three quarters.
    S::fill(p, S::roundRect(29, 41, 27, 18, 4), tone.primary());
}

// Network: a globe with a meridian and the equator.
void drawVornNet(QPainter& p, const VornEmblemTone& tone)
{
    S::fill(p, S::circle(50, 50, 27), tone.soft());
    // The ellipse is given by its top left corner and size, unlike the circle, which takes its
    // centre. From y 23 to 77 it is exactly as tall as the globe, so the meridian meets the rim at
    // both poles.
    S::stroke(p, S::ellipse(39, 23, 22, 54), tone.mid(), 3.5);
    S::stroke(p, S::polyline({{24, 50}, {76, 50}}), tone.mid(), 3.5);
    // Drawn last so that the rim covers the ends of the equator, which stop at 24 and 76, inside
    // the band the rim paints.
    S::stroke(p, S::circle(50, 50, 27), tone.primary(), 4);
}

// Ping: a source dot sending three widening waves.
void drawVornPing(QPainter& p, const VornEmblemTone& tone)
{
    S::fill(p, S::circle(30, 70, 6), tone.primary());
    // Angles grow clockwise from the right, so 270 to 360 is the quarter from straight up to
    // straight right. The radii rise by 12 (19, 31, 43), which leaves 6.5 units between waves 5.5
    // wide.
    S::stroke(p, S::arc(30, 70, 19, 270, 360), tone.primary(), 5.5);
    S::stroke(p, S::arc(30, 70, 31, 270, 360), tone.mid(), 5.5);
    S::stroke(p, S::arc(30, 70, 43, 270, 360), tone.primaryAlpha(0.28), 5.5);
}

// VPN: the split shield with a tunnel cut through it.
void drawVornVpn(QPainter& p, const VornEmblemTone& tone)
{
    VornFlatDraw::splitShield(p, tone);
    S::fill(p, S::roundRect(33, 44, 34, 9, 4.5), tone.cutout(1.0));
}

// Firewall: a shield with a flame cut out of it.
void drawVornFire(QPainter& p, const VornEmblemTone& tone)
{
    S::fill(p, VornFlatDraw::shieldOutline(), tone.primary());
    // The outline starts and ends at the tip (50, 34), so closing it adds no visible edge.
    QPainterPath flame = S::polyline({{50, 34}});
    flame.cubicTo(58, 43, 62, 50, 60, 58);
    flame.cubicTo(58, 66, 42, 66, 40, 58);
    flame.cubicTo(38, 50, 44, 45, 50, 34);
    flame.closeSubpath();
    S::fill(p, flame, tone.cutout(1.0));
    // The ember lies inside the flame-shaped hole and so has to come after it. White glass takes
    // the primary paint here in place of the accent, as the pupil in drawVornPrivacy does.
    S::fill(p, S::circle(50, 57, 4), tone.isWhiteGlass() ? tone.primary() : tone.accent());
}

// Guard: a shield with a check mark.
void drawVornGuard(QPainter& p, const VornEmblemTone& tone)
{
    S::fill(p, VornFlatDraw::shieldOutline(), tone.primary());
    S::stroke(p, S::polyline({{39, 49}, {47, 57}, {62, 41}}), tone.cutout(1.0), 6);
}

// Backup: a clock face inside a turning arrow.
void drawVornBackup(QPainter& p, const VornEmblemTone& tone)
{
    // The arc runs clockwise through 360, from 215 round to 150: a sweep of 295 degrees that
    // leaves a gap of 65 for the arrow head.
    S::stroke(p, S::arc(50, 50, 23, 215, 150), tone.primary(), 5.5);
    const QPointF end = S::polar({50, 50}, 23, 150);
    // The head points along the tangent, which for clockwise travel is the angle on the circle
    // plus 90: 150 + 90 = 240. It is moved 7 units that way so that it reaches beyond the arc's
    // end into the gap. If the end angle changes, 240 has to change with it, in both places.
    S::fill(p, S::arrowHead(S::polar(end, 7, 240), 240, 13, 7), tone.primary());
    S::stroke(p, S::polyline({{50, 50}, {50, 37}}), tone.mid(), 4.5);
    S::stroke(p, S::polyline({{50, 50}, {59, 56}}), tone.mid(), 4.5);
}

// Sync: two arrows chasing each other round a circle.
void drawVornSync(QPainter& p, const VornEmblemTone& tone)
{
    S::stroke(p, S::arc(50, 50, 23, 200, 320), tone.primary(), 6.5);
    // The head is placed 22 degrees past the arc's end (320 + 22 = 342) and points along the
    // tangent: 342 + 90 = 432, which is 72.
    S::fill(p, S::arrowHead(S::polar({50, 50}, 23, 342), 72, 14, 8.5), tone.primary());
    // The second arrow is the first turned by half a circle: every angle differs by 180 (200 and
    // 20, 320 and 140, 342 and 162, 72 and 252). Keep the pairs in step or the glyph loses its
    // symmetry.
    S::stroke(p, S::arc(50, 50, 23, 20, 140), tone.primaryAlpha(0.8), 6.5);
    S::fill(p, S::arrowHead(S::polar({50, 50}, 23, 162), 252, 14, 8.5), tone.primaryAlpha(0.8));
}

// Cloud: a cloud with an upload arrow cut through it.
void drawVornCloud(QPainter& p, const VornEmblemTone& tone)
{
    QPainterPath cloud = S::circle(38, 53, 12);
    cloud.addPath(S::circle(55, 45, 16));
    cloud.addPath(S::circle(67, 57, 10));
    cloud.addPath(S::roundRect(24, 55, 53, 16, 8));
    S::fill(p, cloud, tone.primary());
    // The shaft stops one unit short of the chevron's corner at (51, 46); the width of the strokes
    // joins them into one arrow.
    S::stroke(p, S::polyline({{51, 64}, {51, 47}}), tone.cutout(1.0), 4.5);
    S::stroke(p, S::polyline({{44, 53}, {51, 46}, {58, 53}}), tone.cutout(1.0), 4.5);
}

// Ports: a network socket.
void drawVornPort(QPainter& p, const VornEmblemTone& tone)
{
    S::fill(p, S::roundRect(22, 26, 56, 48, 9), tone.primary());
    // The opening is 30 wide at the top and steps in to 16 below y 56, symmetric about x 50.
    S::fill(p, S::polygon({{35, 38}, {65, 38}, {65, 56}, {58, 56}, {58, 63}, {42, 63}, {42, 56}, {35, 56}}),
            tone.cutout(1.0));
    for (const double x : {40.0, 46.0, 52.0, 58.0}) {
        // The contacts hang from the opening's upper edge at y 38 and stand inside the hole, so
        // they must be painted after it.
        S::fill(p, S::roundRect(x, 38, 2.5, 6, 0), tone.isWhiteGlass() ? tone.primaryAlpha(0.65) : tone.primaryAlpha(0.72));
    }
}

// DNS: a root record branching into three.
void drawVornDns(QPainter& p, const VornEmblemTone& tone)
{
    // The links come first so that the boxes cover their ends: the trunk runs from 34 to 66, while
    // the root box ends at 35 and the middle one begins at 64. The side legs at x 29 and 71 meet
    // the centres of the outer boxes.
    S::stroke(p, S::polyline({{50, 34}, {50, 66}}), tone.stroke(), 3.5);
    S::stroke(p, S::polyline({{29, 64}, {29, 50}, {71, 50}, {71, 64}}), tone.stroke(), 3.5);
    S::fill(p, S::roundRect(37, 21, 26, 14, 5), tone.primary());
    S::fill(p, S::roundRect(20, 64, 18, 14, 5), tone.mid());
    S::fill(p, S::roundRect(41, 64, 18, 14, 5), tone.primary());
    S::fill(p, S::roundRect(62, 64, 18, 14, 5), tone.mid());
}

// Logs: a plate with bulleted lines.
void drawVornLog(QPainter& p, const VornEmblemTone& tone)
{
    const QPainterPath plate = S::roundRect(21, 21, 58, 58, 10);
    S::fill(p, plate, tone.soft());
    S::stroke(p, plate, tone.stroke(), 2);
    static constexpr std::array<double, 3> widths{30, 22, 27};
    for (std::size_t i = 0; i < widths.size(); ++i) {
        // Rows fall at y 36, 50 and 64, so the middle one is on the plate's centre. The bar starts
        // 2.75 higher, half its height of 5.5, to line up with its bullet.
        const double y = 36 + 14 * static_cast<double>(i);
        S::fill(p, S::circle(33, y, 3.2), tone.accent());
        S::fill(p, S::roundRect(41, y - 2.75, widths[i], 5.5, 2.75), tone.primary());
    }
}

// Temperature: a thermometer with its scale.
void drawThermic(QPainter& p, const VornEmblemTone& tone)
{
    S::stroke(p, S::roundRect(37, 23, 14, 40, 7), tone.primary(), 4);
    S::fill(p, S::circle(44, 66, 11), tone.primary());
    // The column shares the bulb's axis at x 44 and runs down to 64, well into the bulb, whose top
    // is at 55, so the two read as one body of liquid. It leaves 2 units to the tube's inner edge
    // on either side.
    S::fill(p, S::roundRect(41, 36, 6, 28, 3), tone.primary());
    for (const double y : {30.0, 39.0, 48.0}) {
        S::stroke(p, S::polyline({{58, y}, {65, y}}), tone.mid(), 3.5);
    }
}

// Memory: a module with chips and contact pins.
void drawVornMemory(QPainter& p, const VornEmblemTone& tone)
{
    // Pins go first: they start at y 62 and the board reaches down to 64, so the board hides their
    // upper ends.
    for (const double x : {28.0, 37.0, 46.0, 55.0, 64.0, 73.0}) {
        S::stroke(p, S::polyline({{x - 1, 62}, {x - 1, 72}}), tone.mid(), 3.5);
    }
    S::fill(p, S::roundRect(20, 30, 60, 34, 6), tone.primary());
    for (const double x : {27.0, 44.0, 61.0}) {
        S::fill(p, S::roundRect(x, 38, 12, 16, 2.5), tone.cutout(0.55));
    }
    // Centred on the board's lower edge (30 + 34 = 64), so only the upper half bites into the
    // board and makes the notch.
    S::fill(p, S::circle(50, 64, 3.5), tone.cutout(1.0));
}

// Launcher: a rocket climbing to the upper right.
void drawVornLaunch(QPainter& p, const VornEmblemTone& tone)
{
    // Along its axis the rocket is drawn 7 units forward of the pivot, which centres it once turned.
    const S::Rotated rotated(p, {50, 50}, -45);
    // The rocket is laid out pointing right and symmetric about y 50, the axis it is turned
    // around. The fins come before the body, which covers their roots.
    S::fill(p, S::polygon({{39, 43}, {33, 34}, {51, 43}}), tone.mid());
    S::fill(p, S::polygon({{39, 57}, {33, 66}, {51, 57}}), tone.mid());
    S::fill(p, S::polygon({{37, 46}, {28, 50}, {37, 54}}), tone.accent());
    QPainterPath body = S::polyline({{37, 43}, {65, 43}});
    body.cubicTo(74, 43, 80, 46, 83, 50);
    body.cubicTo(80, 54, 74, 57, 65, 57);
    body.lineTo(37, 57);
    body.closeSubpath();
    S::fill(p, body, tone.primary());
    S::fill(p, S::circle(63, 50, 4.5), tone.cutout(1.0));
}

// Terminal: a window with a prompt chevron and a cursor.
void drawVornShell(QPainter& p, const VornEmblemTone& tone)
{
    const QPainterPath plate = S::roundRect(21, 25, 58, 50, 11);
    S::fill(p, plate, tone.soft());
    S::stroke(p, plate, tone.stroke(), 1.6);
    // The chevron is a filled outline, not a stroke: its outer corner is at x 48.2, its inner one
    // at 39.5, and the other points mirror each other about y 50 (40.5 with 59.5, 36.2 with 63.8).
    S::fill(p, S::polygon({{30, 40.5}, {34.4, 36.2}, {48.2, 50}, {34.4, 63.8}, {30, 59.5}, {39.5, 50}}),
            tone.primary());
    S::fill(p, S::roundRect(50.5, 56.5, 18.5, 5.8, 2.9), tone.accent());
}

// Database: three stacked storage bars with status lights.
void drawVornQuery(QPainter& p, const VornEmblemTone& tone)
{
    S::fill(p, S::roundRect(25, 24, 50, 14, 7), tone.primary());
    S::fill(p, S::roundRect(25, 43, 50, 14, 7), tone.mid());
    S::fill(p, S::roundRect(25, 62, 50, 14, 7), tone.primary());
    // The bars are 19 apart, and so are the lights: the first is centred at 28 + 3 = 31, the
    // middle of its bar (24 + 7), the second at 50. The slot in the third bar is centred at 69
    // likewise.
    S::fill(p, S::ellipse(32, 28, 6, 6), tone.cutout(1.0));
    S::fill(p, S::ellipse(32, 47, 6, 6), tone.cutout(1.0));
    S::fill(p, S::roundRect(32, 67, 14, 4, 2), tone.onPrimaryAccent());
}

// API: a pair of braces around a slash.
void drawVornApi(QPainter& p, const VornEmblemTone& tone)
{
    QPainterPath left = S::polyline({{37, 24}});
    left.cubicTo(29, 24, 31, 31, 31, 38);
    left.lineTo(31, 43);
    left.cubicTo(31, 48, 27, 50, 24, 50);
    left.cubicTo(27, 50, 31, 52, 31, 57);
    left.lineTo(31, 62);
    left.cubicTo(31, 69, 29, 76, 37, 76);
    S::stroke(p, left, tone.primary(), 5);
    // The right brace is the left one mirrored about x 50, each x becoming 100 - x (37 and 63, 24
    // and 76). A change to one curve has to be repeated in the other.
    QPainterPath right = S::polyline({{63, 24}});
    right.cubicTo(71, 24, 69, 31, 69, 38);
    right.lineTo(69, 43);
    right.cubicTo(69, 48, 73, 50, 76, 50);
    right.cubicTo(73, 50, 69, 52, 69, 57);
    right.lineTo(69, 62);
    right.cubicTo(69, 69, 71, 76, 63, 76);
    S::stroke(p, right, tone.primary(), 5);
    S::stroke(p, S::polyline({{56, 36}, {44, 64}}), tone.accent(), 5);
}

// This application: the split shield with a keyhole and a dot in the keyhole's head.
void drawVornKelo(QPainter& p, const VornEmblemTone& tone)
{
    VornFlatDraw::splitShield(p, tone);
    const VornFlatPaint keyhole = tone.cutout(1.0);
    S::fill(p, S::ellipse(42.8, 37.8, 14.4, 14.4), keyhole);
    // The slot starts at y 49, above the lower end of the round head at 52.2, so the two cuts run
    // into each other without a bar between them.
    S::fill(p, S::polygon({{46.5, 49}, {53.5, 49}, {55, 61}, {45, 61}}), keyhole);
    // Shares its centre with the keyhole's head: 42.8 + 7.2 and 46.6 + 3.4 both give 50, and 37.8
    // + 7.2 and 41.6 + 3.4 both give 45.
    S::fill(p, S::ellipse(46.6, 41.6, 6.8, 6.8), tone.accent());
}

// Authenticator: the split shield with a row of code digits.
void drawVornAuth(QPainter& p, const VornEmblemTone& tone)
{
    VornFlatDraw::splitShield(p, tone);
    for (const double x : {39.0, 50.0, 61.0}) {
        S::fill(p, S::circle(x, 46, 3.6), tone.cutout(1.0));
    }
}

// Certificates: a diploma with a seal and its ribbon.
void drawVornCert(QPainter& p, const VornEmblemTone& tone)
{
    S::fill(p, S::roundRect(20, 24, 60, 42, 7), tone.primary());
    S::fill(p, S::roundRect(27, 33, 30, 4.5, 2.25), tone.cutout(0.75));
    S::fill(p, S::roundRect(27, 42, 22, 4.5, 2.25), tone.cutout(0.55));
    // The first polygon is the ribbon's outline widened by 2 units at the sides and marks the gap
    // that sets it off from the diploma. The seal follows with a gap of its own (12.5 against 10),
    // so it has to come after the ribbon, whose top it overlaps.
    S::fillOver(p, tone, S::polygon({{55, 59}, {73, 59}, {73, 80}, {64, 75}, {55, 80}}),
                S::polygon({{57, 62}, {71, 62}, {71, 78}, {64, 73.5}, {57, 78}}), tone.mid());
    S::fillOver(p, tone, S::circle(64, 59, 12.5), S::circle(64, 59, 10), tone.primary());
    S::fill(p, S::circle(64, 59, 4), tone.onPrimaryAccent());
}

// Privacy: a shield with an eye.
void drawVornPrivacy(QPainter& p, const VornEmblemTone& tone)
{
    S::fill(p, VornFlatDraw::shieldOutline(), tone.primary());
    QPainterPath eye = S::polyline({{33, 47}});
    // Both lids bend towards control points 11 units from the line y 47, but a cubic curve of this
    // form gets only three quarters of the way, 8.25 units. The pupil's radius of 5.5 therefore
    // leaves 2.75 above and below.
    eye.cubicTo(40, 36, 60, 36, 67, 47);
    eye.cubicTo(60, 58, 40, 58, 33, 47);
    eye.closeSubpath();
    S::fill(p, eye, tone.cutout(1.0));
    S::fill(p, S::circle(50, 47, 5.5), tone.isWhiteGlass() ? tone.primary() : tone.accent());
}

// SSH: a shield carrying a prompt.
void drawVornSsh(QPainter& p, const VornEmblemTone& tone)
{
    S::fill(p, VornFlatDraw::shieldOutline(), tone.primary());
    S::stroke(p, S::polyline({{38, 39}, {46, 47}, {38, 55}}), tone.cutout(1.0), 5);
    S::stroke(p, S::polyline({{51, 56}, {62, 56}}), tone.cutout(0.75), 5);
}

// Version control: a branch leaving the main line and merging back.
void drawVornGit(QPainter& p, const VornEmblemTone& tone)
{
    S::stroke(p, S::polyline({{34, 28}, {34, 72}}), tone.primary(), 5);
    QPainterPath branch = S::polyline({{66, 36}});
    // The last control point lies straight above the end at x 34, so the branch arrives vertically
    // and flows into the main line instead of hitting it at an angle.
    branch.cubicTo(66, 54, 34, 50, 34, 64);
    S::stroke(p, branch, tone.mid(), 5);
    // The nodes are painted after the lines and cover their ends.
    S::fill(p, S::circle(34, 27, 7), tone.primary());
    S::fill(p, S::circle(34, 73, 7), tone.primary());
    S::fill(p, S::circle(66, 33, 7), tone.accent());
}

// Speed test: a gauge with its needle.
void drawVornSpeed(QPainter& p, const VornEmblemTone& tone)
{
    S::stroke(p, S::arc(50, 58, 26, 150, 30), tone.primaryAlpha(0.28), 8);
    // Same centre, radius and width as the track below it, so it exactly covers the track's first
    // part: 100 of the 240 degrees that run from 150 over the top to 30.
    S::stroke(p, S::arc(50, 58, 26, 150, 250), tone.primary(), 8);
    S::stroke(p, S::polyline({{50, 58}, {63, 40}}), tone.accent(), 4.5);
    S::fill(p, S::circle(50, 58, 5.5), tone.primary());
}

// Switch: a box of ports with traffic running both ways above and below.
void drawSwitchyard(QPainter& p, const VornEmblemTone& tone)
{
    S::stroke(p, S::polyline({{26, 27}, {66, 27}}), tone.primary(), 4);
    S::fill(p, S::arrowHead({76, 27}, 0, 11, 6.5), tone.primary());
    // The lower arrow is the upper one turned to face left, each x becoming 100 - x: 26 and 74, 66
    // and 34, 76 and 24.
    S::stroke(p, S::polyline({{74, 73}, {34, 73}}), tone.mid(), 4);
    S::fill(p, S::arrowHead({24, 73}, 180, 11, 6.5), tone.mid());
    S::fill(p, S::roundRect(20, 38, 60, 24, 6), tone.primary());
    for (const double x : {27.0, 38.0, 49.0}) {
        S::fill(p, S::roundRect(x, 46.5, 7, 7, 1.5), tone.cutout(1.0));
    }
    S::fill(p, S::circle(69, 50, 3), tone.onPrimaryAccent());
}

// Windows: four tiles of falling emphasis.
void drawVornWindow(QPainter& p, const VornEmblemTone& tone)
{
    // Two tiles of 26 and a gap of 4 make 56, which puts the block from 22 to 78, centred on 50.
    S::fill(p, S::roundRect(22, 22, 26, 26, 6), tone.primary());
    S::fill(p, S::roundRect(52, 22, 26, 26, 6), tone.mid());
    S::fill(p, S::roundRect(22, 52, 26, 26, 6), tone.mid());
    S::fill(p, S::roundRect(52, 52, 26, 26, 6), tone.primaryAlpha(0.28));
}

// Updates: an arrow coming down into a tray.
void drawVornUpdate(QPainter& p, const VornEmblemTone& tone)
{
    S::stroke(p, S::polyline({{24, 58}, {24, 75}, {76, 75}, {76, 58}}), tone.mid(), 5);
    S::stroke(p, S::polyline({{50, 24}, {50, 58}}), tone.primary(), 6);
    // The corner lies one unit below the shaft's end, so the strokes merge in the same paint; it
    // stays well above the tray's floor at y 75.
    S::stroke(p, S::polyline({{37, 46}, {50, 59}, {63, 46}}), tone.primary(), 6);
}

// Discovery: a lighthouse sending out its beams.
void drawLighthouse(QPainter& p, const VornEmblemTone& tone)
{
    // The beams are mirrored about x 50 and their narrow ends stop at 58 and 42, one unit clear of
    // the lamp, which spans 43 to 57.
    S::fill(p, S::polygon({{58, 29}, {79, 22}, {79, 38}}), tone.primaryAlpha(0.28));
    S::fill(p, S::polygon({{42, 29}, {21, 22}, {21, 38}}), tone.primaryAlpha(0.28));
    S::fill(p, S::polygon({{40, 27}, {50, 20}, {60, 27}}), tone.primary());
    S::fill(p, S::roundRect(43, 28, 14, 9, 2), tone.accent());
    S::fill(p, S::polygon({{42, 39}, {58, 39}, {62, 78}, {38, 78}}), tone.primary());
    S::fill(p, S::roundRect(38, 52, 24, 5, 0), tone.cutout(0.75));
    S::fill(p, S::roundRect(38, 65, 24, 5, 0), tone.cutout(0.55));
}

// Archives: a box under its lid, with a handle slot.
void drawVornArchive(QPainter& p, const VornEmblemTone& tone)
{
    // The lid stands out 4 units past the box on either side, and the 3 units left between them,
    // from 38 to 41, draw the seam.
    S::fill(p, S::roundRect(20, 24, 60, 14, 5), tone.mid());
    S::fill(p, S::roundRect(24, 41, 52, 37, 6), tone.primary());
    S::fill(p, S::roundRect(40, 49, 20, 6, 3), tone.cutout(1.0));
}

} // namespace

namespace VornEmblemArtworkSystemNet {

// Returns true once a glyph has been painted and false, with the painter untouched, for an
// identity that has no case here, so a caller can tell that it still has to find the glyph
// elsewhere.
bool draw(VornAppIdentity identity, QPainter& painter, const VornEmblemTone& tone)
{
    using I = VornAppIdentity;
    switch (identity) {
    case I::vornMonitor: drawVornMonitor(painter, tone); return true;
    case I::vornClean: drawVornClean(painter, tone); return true;
    case I::vornDisk: drawVornDisk(painter, tone); return true;
    case I::vornBattery: drawVornBattery(painter, tone); return true;
    case I::vornNet: drawVornNet(painter, tone); return true;
    case I::vornPing: drawVornPing(painter, tone); return true;
    case I::vornVpn: drawVornVpn(painter, tone); return true;
    case I::vornFire: drawVornFire(painter, tone); return true;
    case I::vornGuard: drawVornGuard(painter, tone); return true;
    case I::vornBackup: drawVornBackup(painter, tone); return true;
    case I::vornSync: drawVornSync(painter, tone); return true;
    case I::vornCloud: drawVornCloud(painter, tone); return true;
    case I::vornPort: drawVornPort(painter, tone); return true;
    case I::vornDns: drawVornDns(painter, tone); return true;
    case I::vornLog: drawVornLog(painter, tone); return true;
    case I::thermic: drawThermic(painter, tone); return true;
    case I::vornMemory: drawVornMemory(painter, tone); return true;
    case I::vornLaunch: drawVornLaunch(painter, tone); return true;
    case I::vornShell: drawVornShell(painter, tone); return true;
    case I::vornQuery: drawVornQuery(painter, tone); return true;
    case I::vornApi: drawVornApi(painter, tone); return true;
    case I::vornKelo: drawVornKelo(painter, tone); return true;
    case I::vornAuth: drawVornAuth(painter, tone); return true;
    case I::vornCert: drawVornCert(painter, tone); return true;
    case I::vornPrivacy: drawVornPrivacy(painter, tone); return true;
    case I::vornSsh: drawVornSsh(painter, tone); return true;
    case I::vornGit: drawVornGit(painter, tone); return true;
    case I::vornSpeed: drawVornSpeed(painter, tone); return true;
    case I::switchyard: drawSwitchyard(painter, tone); return true;
    case I::vornWindow: drawVornWindow(painter, tone); return true;
    case I::vornUpdate: drawVornUpdate(painter, tone); return true;
    case I::lighthouse: drawLighthouse(painter, tone); return true;
    case I::vornArchive: drawVornArchive(painter, tone); return true;
    // Because of this branch a new identity compiles without a case and simply yields false; it
    // needs both a drawing function above and a case here.
    default: return false;
    }
}

} // namespace VornEmblemArtworkSystemNet
