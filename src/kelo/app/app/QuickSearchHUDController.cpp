/*
 * Shows and hides the quick-search panel through m_panelController and supplies a
 * QuickSearchHUDView as its content. toggle() hands over a factory rather than a finished view,
 * and both callbacks given to the view are combined with hide(), so leaving the search or opening
 * the studio closes the panel too.
 */
#include "kelo/app/app/QuickSearchHUDController.h"

#include "kelo/app/app/QuickSearchHUDView.h"
#include "kelo/app/views/kit/KeloQuickPanel.h"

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
    // The cast gives null when there is no content and also when the content is of another type,
    // so callers must test the result.
    return dynamic_cast<QuickSearchHUDView*>(m_panelController.content());
}

void QuickSearchHUDController::toggle()
{
    const auto close = [this] { hide(); };
    const auto makeView = [this, close] {
        return new QuickSearchHUDView(m_context, m_session, m_items, m_settingsAndLinks,
                                      KeloQuickPanel::closingThen(this, close, {}),
                                      KeloQuickPanel::closingThen(this, close, m_onOpenStudio));
    };
    m_panelController.toggle(true, std::nullopt, KeloQuickPanel::contentFactory(this, makeView));
    KeloQuickPanel::finishPanel(m_panelController, QStringLiteral("VornKelo Spotlight"), 16);
}

void QuickSearchHUDController::hide()
{
    m_panelController.hide();
}
