#include "kelo/app/views/browse/VaultDesignBridge.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "kelo/app/views/browse/VaultBrowseLook.h"
#include "vornkit/desktop/design/VornGlassPainting.h"
#include "vornkit/desktop/design/VornGlassTokens.h"

namespace VaultDesignBridge {

namespace {

class VaultEnvironmentPill final : public QWidget {
public:
    VaultEnvironmentPill(SecretEnvironment environment, QWidget* parent)
        : QWidget(parent)
        , m_tag(VaultBrowseLook::qt(SecretEnvironments::shortTag(environment)))
        , m_colour(VaultBrowseLook::environmentColour(environment))
    {
        setAccessibleName(m_tag);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    [[nodiscard]] QSize sizeHint() const override
    {
        const QFontMetricsF metrics(font9());
        return {static_cast<int>(std::ceil(metrics.horizontalAdvance(m_tag) + 12)),
                static_cast<int>(std::ceil(metrics.height() + 4))};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF bounds(rect());
        painter.fillPath(VornGlassPainting::capsule(bounds), VaultBrowseLook::withOpacity(m_colour, 0.16));
        painter.setPen(QPen(VaultBrowseLook::withOpacity(m_colour, 0.35), 0.75));
        painter.drawPath(VornGlassPainting::capsule(bounds.adjusted(0.375, 0.375, -0.375, -0.375)));
        painter.setFont(font9());
        painter.setPen(m_colour);
        painter.drawText(bounds, Qt::AlignCenter, m_tag);
    }

private:
    static QFont font9() { return VaultBrowseLook::font(9.5, QFont::Bold, true); }

    QString m_tag;
    QColor m_colour;
};

} // namespace

QWidget* environmentPill(SecretEnvironment environment, QWidget* parent)
{
    return new VaultEnvironmentPill(environment, parent);
}

QWidget* qrPopoverContent(const std::string& title, const std::string& subtitle, const std::string& payload,
                          VornLanguage language, QWidget* parent)
{
    (void)payload;
    (void)language;
    auto* content = new QWidget(parent);
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(18, 18, 18, 18);
    stack->setSpacing(12);
    stack->addWidget(VaultBrowseLook::label(VaultBrowseLook::qt(title), VaultBrowseLook::callout, QFont::Bold, Qt::white));
    if (!subtitle.empty()) {
        stack->addWidget(VaultBrowseLook::elidedLabel(VaultBrowseLook::qt(subtitle), VaultBrowseLook::caption2,
                                                      QFont::Normal, VornGlassTokens::textSecondary(), true,
                                                      Qt::ElideMiddle));
    }
    return content;
}

} // namespace VaultDesignBridge
