#pragma once

#include <functional>

class QPainter;
class QSize;
class QWidget;

// A view that can load ahead, off screen, what its first real content will need (fonts, glyphs, symbols at
// their sizes), so that content is quick to show when the user waits for it. The root view asks the studio's
// views to do so while an unlock derives its key.
class KeloPreparedView {
public:
    virtual void prepareAhead() = 0;

protected:
    KeloPreparedView() = default;
    ~KeloPreparedView() = default;
    KeloPreparedView(const KeloPreparedView&) = default;
    KeloPreparedView& operator=(const KeloPreparedView&) = default;
};

namespace KeloPrepared {

// Draws `widget` and everything shown inside it once into a scratch image at its present size, which is then
// dropped; hidden widgets too.
void drawOffscreen(QWidget& widget);

// Paints with `draw` once off screen, as a hidden widget of `size` inside `parent` paints (its palette, its
// font, the glyphs a widget draws with), then drops that widget.
void drawOffscreen(QWidget& parent, const QSize& size, const std::function<void(QPainter&)>& draw);

// Asks every prepared view inside `root` to prepare ahead.
void prepareViewsIn(QWidget& root);

} // namespace KeloPrepared
