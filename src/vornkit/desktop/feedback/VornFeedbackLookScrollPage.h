#pragma once

#include <QWidget>

namespace VornFeedbackLook {

// The page inside a vertical scroll area: it keeps at least the height its wrapped texts need at its width,
// so the area scrolls instead of squeezing rows.
class ScrollPage : public QWidget {
public:
    explicit ScrollPage(QWidget* parent = nullptr);

    // Fills `host` with a frameless vertical scroll area that lets the host's ground show through, and returns
    // the page inside it, ready for its layout.
    static ScrollPage* fill(QWidget* host);

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void keepNeededHeight();
};

} // namespace VornFeedbackLook
