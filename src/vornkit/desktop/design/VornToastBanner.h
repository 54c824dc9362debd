#pragma once

#include <QString>
#include <QWidget>

// A short notice in a dark capsule: a success check in the success colour, or for an error a warning triangle in
// the warning colour, then the message verbatim as plain text. Showing, placing and hiding it are the caller's.
class VornToastBanner : public QWidget {
public:
    static constexpr double horizontalPadding = 16;
    static constexpr double verticalPadding = 10;
    static constexpr double iconSpacing = 8;
    static constexpr double backgroundOpacity = 0.84;
    static constexpr double shadowOpacity = 0.35;
    static constexpr double shadowRadius = 12;
    static constexpr double shadowOffsetY = 4;

    VornToastBanner(const QString& message, bool isError, QWidget* parent = nullptr);
    ~VornToastBanner() override;

    [[nodiscard]] const QString& message() const noexcept { return m_message; }
    [[nodiscard]] bool isError() const noexcept { return m_isError; }
    void setMessage(const QString& message, bool isError);

    [[nodiscard]] QString symbolName() const;
    [[nodiscard]] QColor symbolColour() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] double iconSize() const;

    QString m_message;
    bool m_isError;
};
