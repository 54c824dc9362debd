#pragma once

#include <string_view>

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

class QLabel;

namespace VaultBrowseLook {

// A symbol followed by a text in one colour (the headings of the cards).
class SymbolLabel : public QWidget {
public:
    SymbolLabel(std::string_view symbol, const QString& text, double points, QFont::Weight weight,
                const QColor& colour, QWidget* parent = nullptr);
    [[nodiscard]] QString text() const;
    [[nodiscard]] const QString& symbolName() const noexcept { return m_symbol; }

private:
    QString m_symbol;
    QLabel* m_text;
};

} // namespace VaultBrowseLook
