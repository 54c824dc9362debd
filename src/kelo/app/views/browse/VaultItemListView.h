#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>
#include <QWidget>

#include "kelo/app/views/browse/VaultItemRowView.h"
#include "kelo/app/views/browse/VaultItemSearchField.h"
#include "kelo/app/views/kit/KeloPreparedView.h"

namespace VaultBrowseLook {
class GlassButton;
} // namespace VaultBrowseLook
class KeloElidedLabel;
class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTimer;
class QVBoxLayout;
class KeloStudioContext;
class KeloStudioEditorSheet;
class KeloStudioItems;
class KeloStudioSettingsAndLinks;
struct VaultItem;

// The filtered items as rows; it copies nothing and follows every change of the list.
class VaultItemListModel final : public QAbstractListModel {
public:
    VaultItemListModel(KeloStudioContext& context, KeloStudioItems& items, QObject* parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    // The item of a row, or null for an index outside the list.
    [[nodiscard]] const VaultItem* item(const QModelIndex& index) const;

private:
    KeloStudioContext& m_context;
    KeloStudioItems& m_items;
};

class VaultItemListView;

// Draws the rows and turns clicks into the selection or the quick action.
class VaultItemRowDelegate final : public QStyledItemDelegate {
public:
    VaultItemRowDelegate(KeloStudioContext& context, KeloStudioItems& items, VaultItemListModel& model,
                         VaultItemListView& list);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
    void forgetItemDrawings() const { m_renderer.forgetItemDrawings(); }
    void forgetDrawings() const { m_renderer.forgetDrawings(); }
    // Draws a sample row of every kind off screen, at the width of the list's rows, so the rows first shown find
    // their fonts, glyphs, symbols and shared drawings made.
    void prepareAhead() const;

private:
    KeloStudioContext& m_context;
    KeloStudioItems& m_items;
    VaultItemListModel& m_model;
    VaultItemListView& m_list;
    VaultItemRowView::Renderer m_renderer;
};

// The left-hand column of the unlocked studio: search field, title with count and sort menu, the trash banner,
// and the rows of the view model's filtered list, or an empty state. Filtering and sorting are the view
// model's; the column edits the query and the sort mode, selects on a click and runs the row's quick action.
class VaultItemListView final : public QWidget, public KeloPreparedView {
public:
    VaultItemListView(KeloStudioContext& context, KeloStudioItems& items, KeloStudioEditorSheet& editorSheet,
                      KeloStudioSettingsAndLinks& settingsAndLinks, QWidget* parent = nullptr);

    // What a click on a row and its quick-action button do.
    void selectRow(int row);
    void runQuickAction(int row);

    [[nodiscard]] VaultItemSearchField* searchField() const noexcept { return m_search; }
    [[nodiscard]] QListView* rowList() const noexcept { return m_list; }
    [[nodiscard]] VaultItemListModel& model() noexcept { return m_model; }
    // While the list is empty: its rows prepared ahead (VaultItemRowDelegate::prepareAhead).
    void prepareAhead() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void buildHeader(QVBoxLayout& column);
    void buildTrashBanner(QVBoxLayout& column);
    void buildRows(QVBoxLayout& column);
    void followTheViewModel();
    void refreshNames();
    void refreshChrome();
    void refreshEmptyState();
    void refreshSortEntries();
    void refreshLiveCodes();
    // Puts the list's keyboard cursor on the selected item, so the arrow keys move on from there.
    void followSelection();

    KeloStudioContext& m_context;
    KeloStudioItems& m_items;
    KeloStudioEditorSheet& m_editorSheet;
    KeloStudioSettingsAndLinks& m_settingsAndLinks;
    VaultItemListModel m_model;
    VaultItemSearchField* m_search = nullptr;
    QPushButton* m_clear = nullptr;
    KeloElidedLabel* m_title = nullptr;
    QComboBox* m_sort = nullptr;
    QWidget* m_trashBanner = nullptr;
    QWidget* m_trashDivider = nullptr;
    QLabel* m_trashBannerText = nullptr;
    VaultBrowseLook::GlassButton* m_emptyTrash = nullptr;
    QStackedWidget* m_body = nullptr;
    QListView* m_list = nullptr;
    QWidget* m_listFrame = nullptr;
    QWidget* m_empty = nullptr;
    QTimer* m_liveCodeTicker = nullptr;
    VaultItemRowDelegate* m_rowDelegate = nullptr;
    bool m_followingSelection = false;
};
