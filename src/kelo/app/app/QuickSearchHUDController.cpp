#include "kelo/app/app/QuickSearchHUDController.h"

#include "kelo/app/app/KeloShellDesign.h"
#include "kelo/app/app/QuickSearchHUDView.h"

QuickSearchHUDController::QuickSearchHUDController(KeloStudioContext& context, KeloStudioSession& session,
                                                   KeloStudioItems& items, KeloStudioSettingsAndLinks& settingsAndLinks,
                                                   std::function<void()> onOpenStudio, QObject* parent)
    : QObject(parent)
    , m_context(context)
    , m_session(session)
    , m_items(items)
    , m_settingsAndLinks(settingsAndLinks)
    , m_onOpenStudio(std::move(onOpenStudio))
    , m_panelController(QuickSearchHUDView::panelSize, true, {})
{
}

QuickSearchHUDView* QuickSearchHUDController::view() const
{
    return dynamic_cast<QuickSearchHUDView*>(m_panelController.content());
}

void QuickSearchHUDController::toggle()
{
    QPointer<QuickSearchHUDController> self(this);
    m_panelController.toggle(true, std::nullopt, [self]() -> QWidget* {
        if (!self)
            return nullptr;
        return new QuickSearchHUDView(
            self->m_context, self->m_session, self->m_items, self->m_settingsAndLinks,
            [self] {
                if (self)
                    self->hide();
            },
            [self] {
                if (!self)
                    return;
                self->hide();
                if (self->m_onOpenStudio)
                    self->m_onOpenStudio();
            });
    });
    if (QWidget* panel = m_panelController.panel()) {
        panel->setAccessibleName(QStringLiteral("VornKelo Spotlight"));
        KeloShellDesign::roundPanelCorners(*panel, 16);
    }
}

void QuickSearchHUDController::hide()
{
    m_panelController.hide();
}
