/*
 * Lets the user pick one of several titles from a row of glass buttons. A click marks the segment
 * and then reports its index, while a call to setCurrent from code marks it without reporting. The
 * buttons are made once in the constructor, and later changes touch just their texts and active
 * state.
 */
#include "kelo/app/views/tools/KeloToolsLookSegmented.h"

#include <algorithm>

#include <QHBoxLayout>

#include "kelo/app/views/tools/KeloToolsLook.h"
#include "vornkit/desktop/design/VornGlassButton.h"

namespace KeloToolsLook {

Segmented::Segmented(const QStringList& titles, int width, std::function<void(int)> onChange, QWidget* parent)
    : QWidget(parent), m_onChange(std::move(onChange))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    for (int i = 0; i < titles.size(); ++i) {
        // The first segment starts active, matching the initial value of m_current.
        VornGlassButton* button = glassButton(titles.at(i), i == 0, this, caption);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setMinimumWidth(0);
        QObject::connect(button, &QPushButton::clicked, this, [this, i] {
            // Runs before the callback, so a handler that asks for current() gets the new index.
            setCurrent(i);
            if (m_onChange) {
                m_onChange(i);
            }
        });
        layout->addWidget(button);
        m_buttons.push_back(button);
    }
    m_width = width;
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(titles.join(QStringLiteral(" / ")));
}

QSize Segmented::sizeHint() const
{
    // The intended width, or more when the system font needs it; a narrow window may squeeze it (texts elide).
    int natural = 0;
    int height = 0;
    for (const VornGlassButton* button : m_buttons) {
        natural = std::max(natural, button->sizeHint().width());
        height = std::max(height, button->sizeHint().height());
    }
    const int count = static_cast<int>(m_buttons.size());
    // Segments share the width equally, so the widest one counts for all. With three buttons, the
    // widest 70, this needs 70 * 3 + 4 * 2 = 218: a width of 200 grows to 218, one of 240 stays.
    // The 4 is the layout's spacing from the constructor.
    return {std::max(m_width, natural * count + 4 * (count - 1)), height};
}

QSize Segmented::minimumSizeHint() const
{
    return {std::min(m_width, 160), sizeHint().height()};
}

// An index outside the row is stored as it is and leaves no segment active.
void Segmented::setCurrent(int index)
{
    m_current = index;
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        m_buttons[i]->setActive(static_cast<int>(i) == index);
    }
}

void Segmented::setTitles(const QStringList& titles)
{
    // Stops at the shorter of the two lists: surplus titles are ignored, and segments without a
    // new title keep the old one.
    for (std::size_t i = 0; i < m_buttons.size() && static_cast<int>(i) < titles.size(); ++i) {
        m_buttons[i]->setText(buttonText(titles.at(static_cast<int>(i))));
        m_buttons[i]->setAccessibleName(titles.at(static_cast<int>(i)));
        m_buttons[i]->setToolTip(titles.at(static_cast<int>(i)));
    }
}

} // namespace KeloToolsLook
