#pragma once

#include <optional>
#include <string>

#include <QPushButton>

#include "vornkit/feedback/VornFeedbackKind.h"
#include "vornkit/language/VornLanguage.h"
#include "vornkit/version/VornAppVersion.h"

class VornURLOpener;

enum class VornFeedbackButtonStyle { compactIcon, labeledPill };

// Takes the user to the maker's web feedback page for the app, with the kind, app, version and system filled
// in. Either the feedback icon alone in a small capsule, or the icon and a title as a glass button. Its values
// are fixed when it is made.
class VornFeedbackButton : public QPushButton {
public:
    static constexpr std::string_view symbol = "bubble.left.and.exclamationmark.bubble.right";

    // `opener` (the desktop's browser when null) must outlive the button.
    VornFeedbackButton(std::string appName, VornAppVersion version, VornFeedbackKind kind, VornLanguage language,
                       VornFeedbackButtonStyle style, std::optional<std::string> baseURL, QWidget* parent = nullptr,
                       VornURLOpener* opener = nullptr);

    [[nodiscard]] VornFeedbackButtonStyle buttonStyle() const noexcept { return m_style; }
    // The help text, which the compact look also carries as its accessible name.
    [[nodiscard]] static QString tooltipText(VornLanguage language);
    [[nodiscard]] static QString titleText(VornLanguage language);

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void openPage();

    std::string m_appName;
    VornAppVersion m_version;
    VornFeedbackKind m_kind;
    VornLanguage m_language;
    VornFeedbackButtonStyle m_style;
    std::optional<std::string> m_baseURL;
    VornURLOpener* m_opener;
};
