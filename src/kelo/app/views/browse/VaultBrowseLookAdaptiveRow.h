#pragma once

#include <QWidget>

namespace VaultBrowseLook {

// A leading part and a trailing part side by side, the trailing one pushed to the end; where the width is too
// small for both it goes under the leading one instead, so a narrow pane never cuts a button off.
class AdaptiveRow : public QWidget {
public:
    // `leadingRoom`: the least width the leading part keeps beside the trailing one (its minimum when less).
    AdaptiveRow(QWidget* leading, QWidget* trailing, int spacing, QWidget* parent = nullptr, int leadingRoom = 0);
    [[nodiscard]] bool isStacked() const noexcept { return m_stacked; }
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    [[nodiscard]] bool fitsSideBySide(int width) const;
    void arrange(bool stacked);

    QWidget* m_leading;
    QWidget* m_trailing;
    int m_spacing;
    int m_leadingRoom;
    bool m_stacked = false;
};

} // namespace VaultBrowseLook
