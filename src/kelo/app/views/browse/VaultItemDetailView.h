#pragma once

#include <array>
#include <cstddef>
#include <optional>

#include <QPointer>
#include <QWidget>

#include "kelo/core/models/VaultItem.h"
#include "kelo/app/views/browse/DetailTOTPLiveCard.h"
#include "kelo/app/views/kit/KeloPreparedView.h"
#include "vornkit/core/VornUUID.h"

class QScrollArea;
class QStackedWidget;
class KeloStudioContext;
class KeloStudioEditorSheet;
class KeloStudioItems;
class KeloStudioSettingsAndLinks;
class KeloStudioTools;
class KeloStudioVaultFiles;
class VaultItemDetailUIState;
class DetailTOTPLiveCard;

// The right-hand column of the unlocked studio: the selected item as a column of glass cards (trash banner,
// header with its actions, live code, the kind's card, custom fields, attachments, notes, password history and
// dates), or the empty inspector when nothing is selected. It owns the display flags of the cards and clears
// them whenever the selection changes, so a newly selected item always opens masked. A new version of the item
// shown keeps the page and the cards whose content did not change; only the others are made again.
class VaultItemDetailView final : public QWidget, public KeloPreparedView {
public:
    VaultItemDetailView(KeloStudioContext& context, KeloStudioVaultFiles& vaultFiles, KeloStudioItems& items,
                        KeloStudioEditorSheet& editorSheet, KeloStudioTools& tools,
                        KeloStudioSettingsAndLinks& settingsAndLinks, QWidget* parent = nullptr);
    ~VaultItemDetailView() override;

    [[nodiscard]] VaultItemDetailUIState& uiState() noexcept { return *m_uiState; }
    // The content shown now (null while the empty inspector shows), and the live code card in it.
    [[nodiscard]] QWidget* content() const;
    [[nodiscard]] DetailTOTPLiveCard* liveCodeCard() const;
    [[nodiscard]] bool showsEmptyInspector() const;
    // The open QR popover, if any.
    [[nodiscard]] QWidget* qrPopover() const { return m_popover.data(); }
    // Runs a pending rebuild now (tests; the view itself rebuilds on the next turn of the event loop).
    void rebuildNow();
    // While no item is shown: the cards of a sample login made, laid out at the pane's width, drawn off screen
    // and dropped, so the first item shown finds the cards' fonts, glyphs and symbols loaded.
    void prepareAhead() override;

private:
    enum class Popover { none, totp, url, ssh };
    // The page's cards, top to bottom.
    enum class Card : std::size_t { banner, header, liveCode, kind, customFields, attachments, notes, history, footer };
    static constexpr std::size_t cardCount = 9;

    void scheduleRebuild();
    // As scheduleRebuild, but every card is made again (the display flags or the language changed).
    void scheduleFullRebuild();
    void rebuild();
    void rebuildPage(const VaultItem& item);
    void updatePage(const VaultItem& item);
    // Lays the page out now, before it is next painted, and fits the scroll area to it.
    void layOutPageNow();
    void dropPage();
    [[nodiscard]] QWidget* makeCard(Card card, const VaultItem& item, QWidget* page);
    [[nodiscard]] static bool cardShows(Card card, const VaultItem& item);
    [[nodiscard]] static bool cardUnchanged(Card card, const VaultItem& before, const VaultItem& after);
    // Sets the new version's texts in a card whose only change is its text (the notes, the dates); false when
    // the card must be made again.
    [[nodiscard]] bool updateCardTexts(Card card, QWidget* shown, const VaultItem& item);
    void followSelection();
    void syncPopover();
    void openPopover(Popover which, const VaultItem& item);
    void closePopover();

    [[nodiscard]] QWidget* emptyInspector();
    [[nodiscard]] QWidget* trashedBanner(const VaultItem& item, QWidget* parent);
    [[nodiscard]] QWidget* kindCard(const VaultItem& item, QWidget* parent);
    [[nodiscard]] QWidget* customFieldsCard(const VaultItem& item, QWidget* parent);
    [[nodiscard]] QWidget* notesCard(const VaultItem& item, QWidget* parent);
    [[nodiscard]] QWidget* passwordHistoryCard(const VaultItem& item, QWidget* parent);
    [[nodiscard]] QWidget* metadataFooterCard(const VaultItem& item, QWidget* parent);

    KeloStudioContext& m_context;
    KeloStudioVaultFiles& m_vaultFiles;
    KeloStudioItems& m_items;
    KeloStudioEditorSheet& m_editorSheet;
    KeloStudioTools& m_tools;
    KeloStudioSettingsAndLinks& m_settingsAndLinks;
    VaultItemDetailUIState* m_uiState;
    QStackedWidget* m_stack = nullptr;
    QWidget* m_empty = nullptr;
    QScrollArea* m_scroll = nullptr;
    std::optional<VornUUID> m_lastSelection;
    bool m_rebuildPending = false;
    bool m_fullRebuildPending = true;
    // The page in the scroll area, its cards (null where the item has none) and the version they show.
    QPointer<QWidget> m_page;
    std::array<QPointer<QWidget>, cardCount> m_cards {};
    std::optional<VaultItem> m_shownItem;
    QPointer<QWidget> m_popover;
    QPointer<DetailTOTPLiveCard> m_liveCard;
    Popover m_popoverKind = Popover::none;
};
