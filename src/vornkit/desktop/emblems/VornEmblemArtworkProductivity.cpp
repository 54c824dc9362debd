#include "vornkit/desktop/emblems/VornEmblemArtworkProductivity.h"

#include <array>

#include <QPainter>

#include "vornkit/desktop/emblems/VornEmblemShapes.h"

namespace S = VornEmblemShapes;

namespace {

// Text lines on a page, graded from the first to the last.
void textLines(QPainter& p, const VornEmblemTone& tone, double x, double firstY, double step,
               std::initializer_list<double> widths, double height = 4.5)
{
    static constexpr std::array<double, 4> grades{0.75, 0.55, 0.55, 0.45};
    std::size_t i = 0;
    double y = firstY;
    for (const double width : widths) {
        S::fill(p, S::roundRect(x, y, width, height, height / 2), tone.cutout(grades[std::min(i, grades.size() - 1)]));
        ++i;
        y += step;
    }
}

// A notepad: a page with a ruled header and three lines.
void drawVornNote(QPainter& p, const VornEmblemTone& tone)
{
    S::fill(p, S::roundRect(27, 20, 46, 60, 8), tone.primary());
    S::fill(p, S::roundRect(27, 31, 46, 3, 0), tone.cutout(1.0));
    textLines(p, tone, 34, 42, 10, {32, 32, 22});
}

// A spreadsheet: a plate divided into cells.
void drawVornSheet(QPainter& p, const VornEmblemTone& tone)
{
    S::fill(p, S::roundRect(22, 24, 56, 52, 8), tone.primary());
    for (const double x : {40.0, 58.0}) {
        S::fill(p, S::roundRect(x, 24, 3, 52, 0), tone.cutout(0.9));
    }
    for (const double y : {38.0, 56.0}) {
        S::fill(p, S::roundRect(22, y, 56, 3, 0), tone.cutout(0.9));
    }
    S::fill(p, S::roundRect(44, 42, 11, 11, 2), tone.onPrimaryAccent());
}

// A presentation: a board on a tripod, with a round chart and two lines on it.
void drawVornSlide(QPainter& p, const VornEmblemTone& tone)
{
    S::stroke(p, S::polyline({{38, 78}, {50, 62}, {62, 78}}), tone.mid(), 4);
    S::fill(p, S::roundRect(20, 22, 60, 40, 7), tone.primary());
    S::fill(p, S::circle(36, 42, 8.5), tone.cutout(1.0));
    S::fill(p, S::roundRect(50, 36, 20, 4.5, 2.25), tone.cutout(0.75));
    S::fill(p, S::roundRect(50, 45, 14, 4.5, 2.25), tone.cutout(0.55));
}

// An envelope with its flap drawn as a cut line.
void drawVornMail(QPainter& p, const VornEmblemTone& tone)
{
    S::fill(p, S::roundRect(20, 28, 60, 44, 8), tone.primary());
    S::stroke(p, S::polyline({{24, 33}, {50, 53}, {76, 33}}), tone.cutout(0.9), 4);
}

// A calendar page with its two binding rings and a grid of days, one of them marked.
void drawVornDay(QPainter& p, const VornEmblemTone& tone)
{
    S::fill(p, S::roundRect(22, 26, 56, 52, 9), tone.primary());
    S::fill(p, S::roundRect(22, 38, 56, 3, 0), tone.cutout(1.0));
    for (const double x : {34.0, 60.0}) {
        S::fillOver(p, tone, S::roundRect(x - 2, 18, 10, 16, 5), S::roundRect(x, 20, 6, 12, 3), tone.primary());
    }
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 3; ++column) {
            const double x = 31 + column * 14;
            const double y = 48 + row * 13;
            const bool today = row == 1 && column == 1;
            S::fill(p, S::roundRect(x, y, 10, 8, 2), today ? tone.onPrimaryAccent() : tone.cutout(0.55));
        }
    }
}

// A task: a rounded box with a check mark cut through it.
void drawVornTask(QPainter& p, const VornEmblemTone& tone)
{
    S::fill(p, S::roundRect(22, 22, 56, 56, 14), tone.primary());
    S::stroke(p, S::polyline({{34, 51}, {45, 62}, {67, 38}}), tone.cutout(1.0), 7);
}

// Two documents, the front one separated from the back one by a gap.
void drawVornDocs(QPainter& p, const VornEmblemTone& tone)
{
    S::fill(p, S::roundRect(38, 20, 40, 50, 7), tone.primaryAlpha(0.28));
    S::fillOver(p, tone, S::roundRect(20, 28, 46, 56, 9), S::roundRect(22, 30, 42, 50, 7), tone.primary());
    textLines(p, tone, 29, 42, 9, {28, 28, 18});
}

// A clipboard with its clip and a few lines.
void drawVornClip(QPainter& p, const VornEmblemTone& tone)
{
    S::fill(p, S::roundRect(25, 24, 50, 56, 8), tone.primary());
    S::fillOver(p, tone, S::roundRect(36, 18, 28, 15, 6), S::roundRect(38, 20, 24, 11, 4.5), tone.mid());
    textLines(p, tone, 33, 42, 10, {34, 34, 22});
}

// A target: two rings and a centre dot.
void drawVornFocus(QPainter& p, const VornEmblemTone& tone)
{
    S::stroke(p, S::circle(50, 50, 26), tone.primary(), 5);
    S::stroke(p, S::circle(50, 50, 15), tone.mid(), 5);
    S::fill(p, S::circle(50, 50, 6), tone.accent());
}

// A mind map: a central node linked to four others.
void drawVornMind(QPainter& p, const VornEmblemTone& tone)
{
    static constexpr std::array<QPointF, 4> satellites{{{28, 29}, {72, 29}, {28, 71}, {72, 71}}};
    for (const QPointF& node : satellites) {
        S::stroke(p, S::polyline({{50, 50}, node}), tone.stroke(), 3.5);
    }
    for (const QPointF& node : satellites) {
        S::fill(p, S::circle(node.x(), node.y(), 7), tone.mid());
    }
    S::fill(p, S::circle(50, 50, 11), tone.primary());
    S::fill(p, S::circle(50, 50, 3.5), tone.onPrimaryAccent());
}

// A board of three columns of cards.
void drawVornBoard(QPainter& p, const VornEmblemTone& tone)
{
    S::fill(p, S::roundRect(22, 22, 16, 22, 4), tone.primary());
    S::fill(p, S::roundRect(22, 48, 16, 14, 4), tone.primary());
    S::fill(p, S::roundRect(42, 22, 16, 34, 4), tone.mid());
    S::fill(p, S::roundRect(62, 22, 16, 14, 4), tone.primary());
    S::fill(p, S::roundRect(62, 40, 16, 26, 4), tone.mid());
    S::fill(p, S::roundRect(42, 60, 16, 18, 4), tone.primaryAlpha(0.28));
}

// A form: a plate with two fields and a button.
void drawVornForm(QPainter& p, const VornEmblemTone& tone)
{
    const QPainterPath plate = S::roundRect(22, 22, 56, 56, 9);
    S::fill(p, plate, tone.soft());
    S::stroke(p, plate, tone.stroke(), 2.5);
    S::fill(p, S::roundRect(30, 30, 40, 9, 4.5), tone.primary());
    S::fill(p, S::roundRect(30, 45, 40, 9, 4.5), tone.primary());
    S::fill(p, S::roundRect(30, 62, 22, 10, 5), tone.accent());
}

// A scanner: four corner brackets and the scan line.
void drawVornScan(QPainter& p, const VornEmblemTone& tone)
{
    S::stroke(p, S::polyline({{24, 36}, {24, 24}, {36, 24}}), tone.primary(), 5.5);
    S::stroke(p, S::polyline({{64, 24}, {76, 24}, {76, 36}}), tone.primary(), 5.5);
    S::stroke(p, S::polyline({{76, 64}, {76, 76}, {64, 76}}), tone.primary(), 5.5);
    S::stroke(p, S::polyline({{36, 76}, {24, 76}, {24, 64}}), tone.primary(), 5.5);
    S::fill(p, S::roundRect(30, 47, 40, 6, 3), tone.accent());
}

// A signature over its line.
void drawVornSign(QPainter& p, const VornEmblemTone& tone)
{
    S::stroke(p, S::polyline({{24, 73}, {76, 73}}), tone.mid(), 3);
    QPainterPath scribble = S::polyline({{25, 60}});
    scribble.cubicTo(32, 38, 40, 32, 42, 48);
    scribble.cubicTo(44, 64, 52, 62, 57, 46);
    scribble.cubicTo(61, 34, 67, 42, 75, 52);
    S::stroke(p, scribble, tone.primary(), 5);
    S::stroke(p, S::polyline({{28, 30}, {36, 38}}), tone.accent(), 3.5);
    S::stroke(p, S::polyline({{36, 30}, {28, 38}}), tone.accent(), 3.5);
}

// A pencil laid at a slant.
void drawVornWrite(QPainter& p, const VornEmblemTone& tone)
{
    const S::Rotated rotated(p, {50, 50}, -45);
    S::fill(p, S::roundRect(22, 41, 42, 18, 4), tone.primary());
    S::fill(p, S::polygon({{64, 41}, {80, 50}, {64, 59}}), tone.mid());
    S::fill(p, S::roundRect(32, 41, 3, 18, 0), tone.cutout(0.9));
    S::fill(p, S::roundRect(39, 48, 21, 4, 2), tone.onPrimaryAccent());
}

// An open book: two pages, text on the left one.
void drawVornRead(QPainter& p, const VornEmblemTone& tone)
{
    S::fill(p, S::polygon({{21, 28}, {48, 33}, {48, 76}, {21, 71}}), tone.primary());
    S::fill(p, S::polygon({{52, 33}, {79, 28}, {79, 71}, {52, 76}}), tone.mid());
    S::stroke(p, S::polyline({{27, 40}, {42, 43}}), tone.cutout(0.75), 3.5);
    S::stroke(p, S::polyline({{27, 49}, {42, 52}}), tone.cutout(0.55), 3.5);
    S::stroke(p, S::polyline({{27, 58}, {38, 60}}), tone.cutout(0.55), 3.5);
}

// A shelf of books of rising emphasis.
void drawVornBook(QPainter& p, const VornEmblemTone& tone)
{
    S::fill(p, S::roundRect(22, 32, 12, 46, 3), tone.primaryAlpha(0.28));
    S::fill(p, S::roundRect(37, 26, 13, 52, 3), tone.mid());
    S::fill(p, S::roundRect(53, 20, 14, 58, 3), tone.primary());
    S::fill(p, S::roundRect(53, 30, 14, 3, 0), tone.cutout(0.75));
    S::fill(p, S::roundRect(53, 64, 14, 3, 0), tone.cutout(0.55));
    S::fill(p, S::roundRect(70, 36, 8, 42, 3), tone.primary());
}

// A bar chart on its base line, the newest bar emphasised.
void drawVornChart(QPainter& p, const VornEmblemTone& tone)
{
    struct Bar {
        double x;
        double height;
        bool emphasised;
    };
    static constexpr std::array<Bar, 4> bars{{{25, 22, false}, {37, 36, false}, {49, 28, false}, {61, 50, true}}};
    for (const Bar& bar : bars) {
        S::fill(p, S::roundRect(bar.x, 73 - bar.height, 10, bar.height, 3), bar.emphasised ? tone.primary() : tone.mid());
    }
    S::stroke(p, S::polyline({{22, 78}, {78, 78}}), tone.primary(), 3);
}

// A ledger: a coin with a column rule and two entries cut out.
void drawLedgerly(QPainter& p, const VornEmblemTone& tone)
{
    S::fill(p, S::circle(50, 50, 27), tone.primary());
    S::stroke(p, S::circle(50, 50, 20.5), tone.cutout(0.6), 2.5);
    S::stroke(p, S::polyline({{50, 36}, {50, 64}}), tone.cutout(1.0), 4.5);
    S::stroke(p, S::polyline({{41, 44}, {59, 44}}), tone.cutout(1.0), 4.5);
    S::stroke(p, S::polyline({{41, 56}, {59, 56}}), tone.cutout(1.0), 4.5);
}

// A clock with hour ticks.
void drawVornTime(QPainter& p, const VornEmblemTone& tone)
{
    const QPainterPath face = S::circle(50, 50, 27);
    S::fill(p, face, tone.soft());
    S::stroke(p, face, tone.primary(), 4);
    for (int degrees = 0; degrees < 360; degrees += 90) {
        S::stroke(p, S::polyline({S::polar({50, 50}, 21, degrees), S::polar({50, 50}, 17, degrees)}), tone.mid(), 3);
    }
    S::stroke(p, S::polyline({{50, 50}, {50, 32}}), tone.primary(), 5);
    S::stroke(p, S::polyline({{50, 50}, {62, 58}}), tone.primary(), 5);
    S::fill(p, S::circle(50, 50, 3.5), tone.accent());
}

// A contact card: a portrait and two lines.
void drawVornContact(QPainter& p, const VornEmblemTone& tone)
{
    S::fill(p, S::roundRect(20, 25, 60, 50, 9), tone.primary());
    S::fill(p, S::circle(37, 44, 7), tone.cutout(1.0));
    QPainterPath shoulders = S::polyline({{25, 67}});
    shoulders.cubicTo(25, 59, 31, 55, 37, 55);
    shoulders.cubicTo(43, 55, 49, 59, 49, 67);
    shoulders.closeSubpath();
    S::fill(p, shoulders, tone.cutout(1.0));
    S::fill(p, S::roundRect(55, 42, 18, 5, 2.5), tone.cutout(0.75));
    S::fill(p, S::roundRect(55, 53, 13, 5, 2.5), tone.cutout(0.55));
}

// Two speech bubbles, the front one carrying a letter A.
void drawVornTranslate(QPainter& p, const VornEmblemTone& tone)
{
    QPainterPath back = S::roundRect(20, 20, 38, 30, 8);
    back.addPath(S::polygon({{26, 46}, {26, 58}, {36, 48}}));
    S::fill(p, back, tone.mid());
    QPainterPath front = S::roundRect(40, 42, 40, 32, 8);
    front.addPath(S::polygon({{72, 70}, {72, 80}, {62, 72}}));
    QPainterPath gap = S::roundRect(38, 40, 44, 36, 10);
    S::fillOver(p, tone, gap, front, tone.primary());
    S::stroke(p, S::polyline({{52, 68}, {60, 49}, {68, 68}}), tone.cutout(1.0), 4);
    S::stroke(p, S::polyline({{55, 62}, {65, 62}}), tone.cutout(1.0), 3.5);
}

// A calculator: display and keys.
void drawVornCalc(QPainter& p, const VornEmblemTone& tone)
{
    S::fill(p, S::roundRect(26, 20, 48, 60, 9), tone.primary());
    S::fill(p, S::roundRect(32, 26, 36, 12, 4), tone.cutout(1.0));
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const bool equals = row == 2 && column == 2;
            S::fill(p, S::roundRect(32 + column * 13, 44 + row * 11, 10, 8, 2.5),
                    equals ? tone.onPrimaryAccent() : tone.cutout(0.55));
        }
    }
}

// A keyboard with a row of keys and the space bar.
void drawVornType(QPainter& p, const VornEmblemTone& tone)
{
    S::fill(p, S::roundRect(20, 32, 60, 38, 8), tone.primary());
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 5; ++column) {
            S::fill(p, S::roundRect(27 + column * 9.6 + row * 2.5, 39 + row * 9, 6.5, 6, 1.5), tone.cutout(0.6));
        }
    }
    S::fill(p, S::roundRect(34, 58, 32, 5.5, 2.75), tone.cutout(0.9));
}

// A receipt with a torn lower edge and its total marked.
void drawVornInvoice(QPainter& p, const VornEmblemTone& tone)
{
    S::fill(p, S::polygon({{27, 20}, {73, 20}, {73, 79}, {61.5, 73}, {50, 79}, {38.5, 73}, {27, 79}}), tone.primary());
    textLines(p, tone, 34, 29, 9, {32, 24, 28});
    S::fill(p, S::roundRect(50, 58, 16, 6, 3), tone.onPrimaryAccent());
}

// A dictionary: a thick book with its spine line and a ribbon.
void drawVornDict(QPainter& p, const VornEmblemTone& tone)
{
    S::fill(p, S::roundRect(25, 20, 48, 60, 7), tone.primary());
    S::fill(p, S::roundRect(33, 20, 3, 60, 0), tone.cutout(0.9));
    S::fill(p, S::polygon({{55, 20}, {66, 20}, {66, 42}, {60.5, 36}, {55, 42}}), tone.onPrimaryAccent());
    S::fill(p, S::roundRect(42, 52, 22, 4.5, 2.25), tone.cutout(0.75));
    S::fill(p, S::roundRect(42, 62, 16, 4.5, 2.25), tone.cutout(0.55));
}

// A plan: timeline bars and the line of today.
void drawVornPlan(QPainter& p, const VornEmblemTone& tone)
{
    S::fill(p, S::roundRect(21, 26, 34, 11, 5.5), tone.primary());
    S::fill(p, S::roundRect(35, 44.5, 42, 11, 5.5), tone.mid());
    S::fill(p, S::roundRect(27, 63, 30, 11, 5.5), tone.primary());
    S::stroke(p, S::polyline({{64, 22}, {64, 78}}), tone.accent(), 3);
}

} // namespace

namespace VornEmblemArtworkProductivity {

bool draw(VornAppIdentity identity, QPainter& painter, const VornEmblemTone& tone)
{
    using I = VornAppIdentity;
    switch (identity) {
    case I::vornNote: drawVornNote(painter, tone); return true;
    case I::vornSheet: drawVornSheet(painter, tone); return true;
    case I::vornSlide: drawVornSlide(painter, tone); return true;
    case I::vornMail: drawVornMail(painter, tone); return true;
    case I::vornDay: drawVornDay(painter, tone); return true;
    case I::vornTask: drawVornTask(painter, tone); return true;
    case I::vornDocs: drawVornDocs(painter, tone); return true;
    case I::vornClip: drawVornClip(painter, tone); return true;
    case I::vornFocus: drawVornFocus(painter, tone); return true;
    case I::vornMind: drawVornMind(painter, tone); return true;
    case I::vornBoard: drawVornBoard(painter, tone); return true;
    case I::vornForm: drawVornForm(painter, tone); return true;
    case I::vornScan: drawVornScan(painter, tone); return true;
    case I::vornSign: drawVornSign(painter, tone); return true;
    case I::vornWrite: drawVornWrite(painter, tone); return true;
    case I::vornRead: drawVornRead(painter, tone); return true;
    case I::vornBook: drawVornBook(painter, tone); return true;
    case I::vornChart: drawVornChart(painter, tone); return true;
    case I::ledgerly: drawLedgerly(painter, tone); return true;
    case I::vornTime: drawVornTime(painter, tone); return true;
    case I::vornContact: drawVornContact(painter, tone); return true;
    case I::vornTranslate: drawVornTranslate(painter, tone); return true;
    case I::vornCalc: drawVornCalc(painter, tone); return true;
    case I::vornType: drawVornType(painter, tone); return true;
    case I::vornInvoice: drawVornInvoice(painter, tone); return true;
    case I::vornDict: drawVornDict(painter, tone); return true;
    case I::vornPlan: drawVornPlan(painter, tone); return true;
    default: return false;
    }
}

} // namespace VornEmblemArtworkProductivity
