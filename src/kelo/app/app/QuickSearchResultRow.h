#pragma once

#include <functional>

#include <QWidget>

#include "kelo/core/models/VaultItem.h"

class QLabel;
class QuickSearchKindTile;

// One quick-search result: kind, title with environment, subtitle, and the copy buttons the caller adds at its
// end; a left click anywhere on the row selects it.
class QuickSearchResultRow final : public QWidget {
public:
    std::function<void()> onSelect;

    QuickSearchResultRow(const VaultItem& item, VornLanguage language, QWidget* parent);

    void addTrailing(QWidget* widget);
    void setHighlighted(bool on);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QuickSearchKindTile* m_tile = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    bool m_highlighted = false;
};
