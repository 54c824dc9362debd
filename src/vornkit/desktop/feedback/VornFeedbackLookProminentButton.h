#pragma once

#include <QColor>
#include <QPushButton>
#include <QString>

namespace VornFeedbackLook {

// A button in the accent colour for a screen's main action.
class ProminentButton : public QPushButton {
public:
    ProminentButton(const QString& text, const QColor& accent, QWidget* parent = nullptr);
};

} // namespace VornFeedbackLook
