#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QString>

// An environment filter chip: its tag in its colour on a tinted capsule, filled while selected.
class KeloEnvironmentChip : public QAbstractButton {
public:
    KeloEnvironmentChip(const QString& tag, const QColor& colour, QWidget* parent = nullptr);

    void setSelected(bool selected);
    [[nodiscard]] bool isSelected() const noexcept { return m_selected; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_colour;
    bool m_selected = false;
};
