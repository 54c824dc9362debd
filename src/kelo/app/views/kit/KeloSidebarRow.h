#pragma once

#include <optional>

#include <QAbstractButton>
#include <QColor>

// One navigation row of the sidebar: a symbol, a one-line title and an optional count badge, drawn in its
// accent while selected. The whole rounded row is the click area.
class KeloSidebarRow : public QAbstractButton {
public:
    static constexpr double fontPointSize = 12.5;
    static constexpr double horizontalPadding = 9;
    static constexpr double verticalPadding = 6.5;
    static constexpr double spacing = 9;
    static constexpr double symbolFrameWidth = 18;

    KeloSidebarRow(const QString& symbol, const QColor& accent, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    // The title as shown; the button text holds it in mnemonic form, so a tag's "&" registers no shortcut.
    [[nodiscard]] QString title() const;
    void setBadge(std::optional<QString> badge);
    [[nodiscard]] const std::optional<QString>& badge() const noexcept { return m_badge; }
    void setAccent(const QColor& accent);
    [[nodiscard]] const QColor& accent() const noexcept { return m_accent; }
    void setSelected(bool selected);
    [[nodiscard]] bool isSelected() const noexcept { return m_selected; }

    // The title as painted at the row's width: whole when it fits, else elided. A selected title is drawn bolder
    // only when that still fits; otherwise in the plain weight, so selecting a row never cuts its title.
    [[nodiscard]] QString shownTitle() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] QFont titleFont() const;
    [[nodiscard]] QFont badgeFont() const;
    [[nodiscard]] double badgeWidth() const;
    // The font the title is painted in within `width`.
    [[nodiscard]] QFont shownTitleFont(double width) const;
    [[nodiscard]] double titleWidth() const;

    QString m_symbol;
    QColor m_accent;
    std::optional<QString> m_badge;
    bool m_selected = false;
};
