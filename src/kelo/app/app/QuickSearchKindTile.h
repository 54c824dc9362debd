#pragma once

#include <QString>
#include <QWidget>

// The item kind's symbol on an accent-tinted tile, stronger while its row is highlighted.
class QuickSearchKindTile final : public QWidget {
public:
    QuickSearchKindTile(QString symbol, QWidget* parent);

    void setHighlighted(bool on);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    bool m_highlighted = false;
};
