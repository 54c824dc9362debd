#pragma once

#include <functional>
#include <vector>

#include <QSize>
#include <QStringList>
#include <QWidget>

#include "vornkit/desktop/design/VornGlassButton.h"

namespace KeloToolsLook {

// A segmented switch of glass buttons, one selected; choosing a segment calls `onChange` with its index
// (also when it is already selected).
class Segmented : public QWidget {
public:
    Segmented(const QStringList& titles, int width, std::function<void(int)> onChange, QWidget* parent = nullptr);
    void setCurrent(int index);
    [[nodiscard]] int current() const noexcept { return m_current; }
    void setTitles(const QStringList& titles);
    [[nodiscard]] VornGlassButton* segment(int index) const { return m_buttons.at(static_cast<std::size_t>(index)); }
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

private:
    std::vector<VornGlassButton*> m_buttons;
    int m_width = 0;
    std::function<void(int)> m_onChange;
    int m_current = 0;
};

} // namespace KeloToolsLook
