#pragma once

#include <QColor>
#include <QWidget>

class QLineEdit;
class QToolButton;

// A text field on the resting glass surface in a rounded rectangle with a hairline, optionally with an eye
// button that shows a password in plain text. The field draws no frame of its own.
class KeloGlassFieldRow : public QWidget {
public:
    KeloGlassFieldRow(bool secret, bool withRevealButton, double cornerRadius, double horizontalPadding,
                      double verticalPadding, QWidget* parent = nullptr);

    [[nodiscard]] QLineEdit* lineEdit() const noexcept { return m_edit; }
    // Nothing unless made with one. Its owner names it, in the interface language, as it shows or hides.
    [[nodiscard]] QToolButton* revealButton() const noexcept { return m_reveal; }
    void setRevealed(bool revealed);
    void setBorderColour(const QColor& colour);
    [[nodiscard]] const QColor& borderColour() const noexcept { return m_border; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLineEdit* m_edit;
    QToolButton* m_reveal = nullptr;
    double m_cornerRadius;
    QColor m_border;
    bool m_secret;
};
