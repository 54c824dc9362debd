#pragma once

#include <QWidget>

class VornAIUnifiedSettingsModel;
class QVBoxLayout;

// The credits wallet at the top of the AI settings card: health dot, balance, portal buttons and sign-out when
// signed in; the introduction and the browser sign-in otherwise; the account's last error below either.
class VornAICreditsSection : public QWidget {
    Q_OBJECT

public:
    VornAICreditsSection(VornAIUnifiedSettingsModel& model, QWidget* parent = nullptr);
    void refresh();

private:
    VornAIUnifiedSettingsModel& m_model;
    QVBoxLayout* m_layout = nullptr;
    QWidget* m_body = nullptr;
};
