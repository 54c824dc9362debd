/*
 * Declares a widget whose name, colour and side length are set once by the constructor; it has no
 * setters, so a different symbol needs a new widget.
 */
#pragma once

#include <string>

#include <QColor>
#include <QWidget>

// A symbol alone.
class VornStatusSymbol : public QWidget {
public:
    VornStatusSymbol(std::string name, QColor color, int size, QWidget* parent = nullptr);
    [[nodiscard]] QSize sizeHint() const override { return {m_size, m_size}; }
    [[nodiscard]] const std::string& name() const { return m_name; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string m_name;
    QColor m_color;
    int m_size;
};
