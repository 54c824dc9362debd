/*
 * Builds the quick-search content and drives it from typing, session and document signals, and
 * keys. A new query, a changed document and a changed lock state all end in rebuildResults(),
 * which refills m_results and m_rowWidgets together so that one index serves both. m_selectedIndex
 * is only a wished position: selectedItem() and updateHighlight() pass it through
 * KeloQuickAccessRules::highlightedIndex before using it. Keys come through eventFilter() to
 * handleKey(), and a copy, whether by key or by a row's button, is followed by m_onDismiss.
 */
#include "kelo/app/app/QuickSearchHUDView.h"

#include <algorithm>

#include <QApplication>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVariantAnimation>

#include "kelo/app/app/KeloQuickAccessRules.h"
#include "kelo/app/app/KeloShellDesign.h"
#include "kelo/app/app/QuickSearchResultRow.h"
#include "kelo/app/viewmodels/KeloStudioContext.h"
#include "kelo/app/viewmodels/KeloStudioItems.h"
#include "kelo/app/viewmodels/KeloStudioSession.h"
#include "kelo/app/viewmodels/KeloStudioSettingsAndLinks.h"
#include "kelo/app/views/kit/KeloQuickPanel.h"
#include "kelo/app/views/kit/KeloStudioStyle.h"
#include "vornkit/desktop/design/VornGlassButton.h"
#include "vornkit/desktop/design/VornGlassInputField.h"
#include "vornkit/desktop/design/VornGlassTokens.h"
#include "vornkit/desktop/design/VornGroundBackground.h"
#include "vornkit/desktop/design/VornPrimaryButton.h"
#include "vornkit/desktop/design/VornSecretField.h"
#include "vornkit/desktop/design/VornSecretLineEdit.h"
#include "vornkit/desktop/design/VornSymbolIcon.h"
#include "vornkit/desktop/design/VornWidgetText.h"

namespace {

constexpr double hudCornerRadius = 16;
constexpr int hudScrollMs = 120;

} // namespace

QuickSearchHUDView::QuickSearchHUDView(KeloStudioContext& context, KeloStudioSession& session, KeloStudioItems& items,
                                       KeloStudioSettingsAndLinks& settingsAndLinks, std::function<void()> onDismiss,
                                       std::function<void()> onOpenStudio, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
    , m_session(session)
    , m_items(items)
    , m_settingsAndLinks(settingsAndLinks)
    , m_onDismiss(std::move(onDismiss))
    , m_onOpenStudio(std::move(onOpenStudio))
{
    setObjectName(QStringLiteral("QuickSearchHUDView"));
    setAccessibleName(QStringLiteral("VornKelo Spotlight"));
    // paintEvent() fills a rounded shape only, so the corners outside it have to stay see-through.
    setAttribute(Qt::WA_TranslucentBackground);
    resize(panelSize);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeHeader());
    column->addWidget(KeloShellDesign::divider(this));

    m_content = new QStackedWidget(this);
    m_scroll = new QScrollArea(m_content);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* list = new QWidget();
    KeloQuickPanel::clearScrollBackground(*m_scroll, *list);
    m_rows = new QVBoxLayout(list);
    m_rows->setContentsMargins(12, 12, 12, 12);
    m_rows->setSpacing(6);
    // The stretch has to stay the last entry. rebuildResults() inserts its rows in front of it,
    // and it takes up the spare height so that a short list stays at the top.
    m_rows->addStretch(1);
    m_scroll->setWidget(list);
    // The order of the two pages is fixed: applyLockState() selects index 0 for the result list
    // and index 1 for the unlock form.
    m_content->addWidget(m_scroll);
    m_content->addWidget(makeLockedContent());
    column->addWidget(m_content, 1);

    column->addWidget(KeloShellDesign::divider(this));
    column->addWidget(makeFooter());

    // One animation serves every scroll. It only produces numbers, which the handler below writes
    // to the scroll bar; updateHighlight() sets its start and end.
    m_scrollAnimation = new QVariantAnimation(this);
    m_scrollAnimation->setDuration(hudScrollMs);
    m_scrollAnimation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_scrollAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { m_scroll->verticalScrollBar()->setValue(value.toInt()); });

    // Passing this as the context ends these connections when the view is destroyed. That matters
    // because the controller builds one view after another on the same session and items.
    connect(&m_session, &KeloStudioSession::isUnlockedChanged, this, [this] { applyLockState(true); });
    connect(&m_items, &KeloStudioItems::documentChanged, this, [this] { rebuildResults(); });
    connect(&m_session, &KeloStudioSession::lockErrorMessageChanged, this, [this] { renderLockError(); });
    // Both calls need all the widgets made above. The first picks up an error that the session
    // already held before this view existed, since no signal will come for it.
    renderLockError();
    applyLockState(false);
    // Keys reach the panel's handling also when neither field has the focus.
    installEventFilter(this);
}

QWidget* QuickSearchHUDView::makeHeader()
{
    const auto [header, row] = KeloQuickPanel::header(this, 20, QMargins(16, 12, 16, 12));

    m_queryField = new QLineEdit(header);
    m_queryField->setObjectName(QStringLiteral("quickSearchQuery"));
    m_queryField->setAccessibleName(
        KeloShellDesign::qt(m_settingsAndLinks.t("Search vault", "Kasada ara")));
    KeloQuickPanel::styleBareField(*m_queryField, KeloShellDesign::font(15, QFont::Medium));
    m_queryField->setPlaceholderText(KeloShellDesign::qt(m_settingsAndLinks.t(
        "Search vault secrets, TOTP codes, .env keys, SSH…", "Kasa sırları, TOTP kodları, .env, SSH ara…")));
    // The filter lets handleKey() see a key before the field does; otherwise the line edit would
    // handle keys such as Return itself.
    m_queryField->installEventFilter(this);
    // A new query moves the highlight back to the first hit. The reset comes before the rebuild,
    // because the rebuild ends by drawing the highlight from this index.
    connect(m_queryField, &QLineEdit::textChanged, this, [this] {
        m_selectedIndex = 0;
        rebuildResults();
    });
    row->addWidget(m_queryField, 1);

    m_lockedTitle = KeloStudioStyle::plainLabel(KeloShellDesign::qt(m_settingsAndLinks.t("VornKelo Spotlight — Vault Locked",
                                                                                  "VornKelo Spotlight — Kasa Kilitli")),
                             KeloShellDesign::font(14, QFont::DemiBold), Qt::white, header);
    // The title and the query field share this place with the same stretch. applyLockState() shows
    // exactly one of them, so the ESC button keeps its position at the right edge.
    row->addWidget(m_lockedTitle, 1);

    auto* escape = new QPushButton(QStringLiteral("ESC"), header);
    escape->setAccessibleName(KeloShellDesign::qt(m_settingsAndLinks.t("Close", "Kapat")));
    // A click must not take the focus from the text field, so that typing can go on afterwards.
    // The same holds for the other buttons of this view.
    escape->setFocusPolicy(Qt::NoFocus);
    escape->setCursor(Qt::PointingHandCursor);
    escape->setFont(KeloShellDesign::font(10, QFont::Bold, true));
    escape->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 5px;"
                                         " padding: 3px 6px; }")
                              .arg(VornGlassTokens::textSecondary().name(QColor::HexArgb),
                                   VornGlassTokens::surface2().name(QColor::HexArgb)));
    connect(escape, &QPushButton::clicked, this, [this] {
        if (m_onDismiss)
            m_onDismiss();
    });
    row->addWidget(escape);
    return header;
}

QWidget* QuickSearchHUDView::makeLockedContent()
{
    const auto [page, column] = KeloQuickPanel::page(m_content, QMargins(20, 20, 20, 20), 14);
    column->addStretch(1);
    auto* lock = new QLabel(page);
    lock->setPixmap(VornSymbolIcon::pixmap(QStringLiteral("lock.fill"), 32, KeloShellDesign::accent(), devicePixelRatioF()));
    column->addWidget(lock, 0, Qt::AlignHCenter);
    column->addWidget(KeloStudioStyle::plainLabel(KeloShellDesign::qt(m_settingsAndLinks.t(
                                   "Unlock vault to search secrets", "Sır aramak için kasa kilidini açın")),
                               KeloShellDesign::font(13, QFont::DemiBold), Qt::white, page),
                      0, Qt::AlignHCenter);

    auto* form = new QHBoxLayout();
    form->setSpacing(8);
    m_passwordField = new VornSecretLineEdit(page);
    m_passwordField->setObjectName(QStringLiteral("quickSearchPassword"));
    m_passwordField->setEchoMode(QLineEdit::Password);
    m_passwordField->setAccessibleName(
        KeloShellDesign::qt(m_settingsAndLinks.t("Master password", "Ana parola")));
    m_passwordField->setPlaceholderText(
        KeloShellDesign::qt(m_settingsAndLinks.t("Master password…", "Ana parola…")));
    m_passwordField->setFixedWidth(240);
    vornGlassInputField(m_passwordField);
    m_passwordField->installEventFilter(this);
    // Return gets as far as this signal because handleKey() leaves it unused while the vault is
    // locked, and the event filter then passes it on to the field.
    connect(m_passwordField, &QLineEdit::returnPressed, this, [this] { submitUnlock(); });
    form->addWidget(m_passwordField);
    auto* unlock = new VornPrimaryButton(KeloShellDesign::qt(m_settingsAndLinks.t("Unlock", "Aç")), page);
    unlock->setAccessibleName(unlock->text());
    unlock->setFocusPolicy(Qt::NoFocus);
    connect(unlock, &QPushButton::clicked, this, [this] { submitUnlock(); });
    form->addWidget(unlock);
    auto* touch = new VornGlassButton(QString(), page);
    touch->setActive(true);
    touch->setIcon(VornSymbolIcon::icon(QStringLiteral("touchid"), Qt::white));
    touch->setFocusPolicy(Qt::NoFocus);
    KeloQuickPanel::offerFingerprint(*touch, m_session, m_settingsAndLinks);
    form->addWidget(touch);
    auto* formRow = new QHBoxLayout();
    formRow->addStretch(1);
    formRow->addLayout(form);
    formRow->addStretch(1);
    column->addLayout(formRow);

    m_lockError = KeloStudioStyle::plainLabel(QString(), KeloShellDesign::font(11, QFont::Normal), VornGlassTokens::danger(), page);
    m_lockError->setWordWrap(true);
    m_lockError->setAlignment(Qt::AlignHCenter);
    column->addWidget(m_lockError);
    column->addStretch(1);
    return page;
}

QWidget* QuickSearchHUDView::makeFooter()
{
    auto* footer = new QWidget(this);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(14, 8, 14, 8);
    auto* hint = KeloStudioStyle::plainLabel(KeloShellDesign::qt(m_settingsAndLinks.t(
                              "↑↓ Navigate · ↩ Secret · ⇧↩ User · Alt↩ 2FA · Ctrl+O Studio · ESC Close",
                              "↑↓ Gezin · ↩ Sır · ⇧↩ Kullanıcı · Alt↩ 2FA · Ctrl+O Stüdyo · ESC Kapat")),
                          KeloShellDesign::font(10.5, QFont::Normal, true), VornGlassTokens::textMuted(), footer);
    row->addWidget(hint);
    row->addStretch(1);
    auto* open =
        new QPushButton(KeloShellDesign::qt(m_settingsAndLinks.t("Open Studio", "Stüdyoyu Aç")), footer);
    open->setAccessibleName(open->text());
    open->setFocusPolicy(Qt::NoFocus);
    open->setCursor(Qt::PointingHandCursor);
    open->setFlat(true);
    open->setFont(KeloShellDesign::font(11, QFont::DemiBold));
    open->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; }")
                            .arg(KeloShellDesign::accent().name()));
    connect(open, &QPushButton::clicked, this, [this] { openInStudio(); });
    row->addWidget(open);
    return footer;
}

// Brings header, page and rows in line with the session's lock state, which is read here rather
// than passed in. With focus set, the cursor also moves to the field of the page now shown; the
// constructor passes false and leaves that to showEvent().
void QuickSearchHUDView::applyLockState(bool focus)
{
    const bool unlocked = m_session.isUnlocked();
    m_queryField->setVisible(unlocked);
    m_lockedTitle->setVisible(!unlocked);
    m_content->setCurrentIndex(unlocked ? 0 : 1);
    if (unlocked) {
        // Has to happen before rebuildResults(), which draws the highlight from this index.
        m_selectedIndex = 0;
    }
    // Locked, the results go with their rows (titles, user names, and the items their buttons copy from).
    rebuildResults();
    if (focus) {
        if (unlocked)
            m_queryField->setFocus();
        else
            m_passwordField->setFocus();
    }
}

// Puts the cursor into the field that fits the lock state on each showing, so typing can begin
// without a click.
void QuickSearchHUDView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_session.isUnlocked())
        m_queryField->setFocus();
    else
        m_passwordField->setFocus();
}

// Returns a copy, so the caller's item stays valid when a later signal refills m_results. The
// result is empty when highlightedIndex gives no position. A position it does give is used without
// another check, so it must be below the size passed in.
std::optional<VaultItem> QuickSearchHUDView::selectedItem() const
{
    const auto index = KeloQuickAccessRules::highlightedIndex(m_selectedIndex, m_results.size());
    if (!index)
        return std::nullopt;
    return m_results[*index];
}

// Works through the field's textChanged signal, so it resets the highlight and rebuilds the rows
// just as typing does. Setting the text that is already there emits no signal and leaves the
// selection alone.
void QuickSearchHUDView::setQuery(const QString& query)
{
    m_queryField->setText(query);
}

// The step and its limits are worked out by movedSelection. When the index stays the same, nothing
// is redrawn and no scroll is started.
void QuickSearchHUDView::moveSelection(int delta)
{
    const int next = KeloQuickAccessRules::movedSelection(m_selectedIndex, delta, m_results.size());
    if (next == m_selectedIndex)
        return;
    m_selectedIndex = next;
    updateHighlight(true);
}

// Replaces the results and their rows with the answer to the current query. It leaves
// m_selectedIndex alone: typing and unlocking reset it beforehand, while a document change keeps
// it. With index 2 selected, the highlight therefore asks for position 2 again, even if another
// item has moved there.
void QuickSearchHUDView::rebuildResults()
{
    m_results = m_session.isUnlocked()
                    ? KeloQuickAccessRules::quickSearchResults(m_items.document(),
                                                               m_queryField->text().toStdString())
                    : std::vector<VaultItem>();
    // Deletion waits for the event loop, so a row whose own button handler led here is not
    // destroyed while that handler is still running. The pointers are dropped at once, so
    // updateHighlight() never meets an old row.
    for (QWidget* row : m_rowWidgets)
        row->deleteLater();
    m_rowWidgets.clear();
    QWidget* list = m_scroll->widget();
    for (std::size_t i = 0; i < m_results.size(); ++i) {
        const VaultItem& item = m_results[i];
        auto* row = new QuickSearchResultRow(item, m_settingsAndLinks.language(), list);
        // The "User" button and the three copy tooltips are the same English words in every language; only "Copy"
        // follows it.
        row->onSelect = [this, i] {
            // The captured position stays right because m_results is only ever refilled together
            // with new rows, which capture their new positions.
            m_selectedIndex = static_cast<int>(i);
            updateHighlight(true);
        };
        // Trailing widgets are appended from left to right, giving one-time code, user name,
        // secret. The first two depend on the item; the secret button is added to every row.
        if (KeloQuickAccessRules::hasTOTP(item)) {
            QPushButton* totp = KeloShellDesign::totpBadgeButton(item.totpURI, *m_context.clock(), row);
            totp->setFocusPolicy(Qt::NoFocus);
            totp->setToolTip(QStringLiteral("Copy 2FA TOTP (Alt+↩)"));
            totp->setAccessibleName(QStringLiteral("Copy 2FA TOTP"));
            // item refers into m_results, but the capture stores a copy of the whole item. The
            // button thus acts on the item its row was built for, even after m_results has been
            // refilled.
            connect(totp, &QPushButton::clicked, this, [this, item] {
                m_context.copyTOTP(item);
                if (m_onDismiss)
                    m_onDismiss();
            });
            row->addTrailing(totp);
        }
        // An empty user name gets no button, so a click can't put an empty text on the clipboard.
        if (!item.username.empty()) {
            auto* user = new VornGlassButton(QStringLiteral("User"), row);
            user->setFont(KeloShellDesign::font(11, QFont::DemiBold));
            user->setFocusPolicy(Qt::NoFocus);
            user->setToolTip(QStringLiteral("Copy Username (Shift+↩)"));
            user->setAccessibleName(QStringLiteral("Copy Username"));
            connect(user, &QPushButton::clicked, this, [this, item] {
                m_context.copyPlain(item.username, "Username");
                if (m_onDismiss)
                    m_onDismiss();
            });
            row->addTrailing(user);
        }
        auto* copy =
            new VornPrimaryButton(KeloShellDesign::qt(m_settingsAndLinks.t("Copy", "Kopyala")), row);
        copy->setIcon(VornSymbolIcon::icon(QStringLiteral("doc.on.doc"), QColor(0x10, 0x14, 0x1c)));
        copy->setFont(KeloShellDesign::font(11, QFont::DemiBold));
        copy->setFocusPolicy(Qt::NoFocus);
        copy->setToolTip(QStringLiteral("Copy Secret Concealed (↩)"));
        copy->setAccessibleName(QStringLiteral("Copy Secret Concealed"));
        connect(copy, &QPushButton::clicked, this, [this, item] {
            m_context.copyItemSecret(item, item.title);
            if (m_onDismiss)
                m_onDismiss();
        });
        row->addTrailing(copy);
        // Old rows waiting for deletion are still in the layout at this point. New rows go in at
        // 0, 1, 2 and so on, which pushes the old ones back and keeps the new ones in result
        // order.
        m_rows->insertWidget(static_cast<int>(i), row);
        // A child created under a parent that is already visible starts out hidden, so it is shown
        // explicitly.
        row->show();
        m_rowWidgets.push_back(row);
    }
    // A rebuild marks the row but starts no scroll; only arrow keys and clicks on a row do that.
    updateHighlight(false);
}

// Sets the state of every row instead of tracking the previous one, so at most one is highlighted
// whatever was marked before. Without a valid index all rows are cleared and the scroll is
// skipped.
void QuickSearchHUDView::updateHighlight(bool scroll)
{
    const auto index = KeloQuickAccessRules::highlightedIndex(m_selectedIndex, m_rowWidgets.size());
    for (std::size_t i = 0; i < m_rowWidgets.size(); ++i)
        static_cast<QuickSearchResultRow*>(m_rowWidgets[i])->setHighlighted(index && *index == i);
    if (!scroll || !index)
        return;
    QWidget* row = m_rowWidgets[*index];
    // Rows inserted just now have no final position until the layout has run. Running it here
    // makes the geometry read below current.
    m_scroll->widget()->layout()->activate();
    QScrollBar* bar = m_scroll->verticalScrollBar();
    // Aims the row's centre at the middle of the viewport. With a viewport 300 high, a centre at y
    // 500 gives 500 - 150 = 350, while a centre at y 30 gives -120 and is clamped to the bar's
    // minimum of 0.
    const int target = std::clamp(row->geometry().center().y() - m_scroll->viewport()->height() / 2, bar->minimum(),
                                  bar->maximum());
    // A move during a running scroll starts again from where the bar stands now, so quick repeated
    // arrow keys don't make the list jump back.
    m_scrollAnimation->stop();
    m_scrollAnimation->setStartValue(bar->value());
    m_scrollAnimation->setEndValue(target);
    m_scrollAnimation->start();
}

// Serves both Return in the password field and the Unlock button. No result is read here: the view
// learns of the outcome through the session's lock state and error signals.
void QuickSearchHUDView::submitUnlock()
{
    // The field is emptied before the unlock runs, whatever its outcome.
    const VornSecureBuffer password = VornSecretField::take(*m_passwordField);
    m_session.unlockVault(password.view());
}

// A missing message both empties and hides the label, and a hidden label takes no room in the
// column.
void QuickSearchHUDView::renderLockError()
{
    const auto& message = m_session.lockErrorMessage();
    m_lockError->setText(message ? VornWidgetText::itemText(*message) : QString());
    m_lockError->setVisible(message.has_value());
}

// The item is part of the decision as well as the two modifiers, so the choice can depend on what
// the item holds. The switch has no default, which lets the compiler warn when a new kind of copy
// is added.
void QuickSearchHUDView::copyByModifiers(const VaultItem& item, Qt::KeyboardModifiers modifiers)
{
    switch (KeloQuickAccessRules::quickCopyChoice(item, modifiers.testFlag(Qt::AltModifier),
                                                  modifiers.testFlag(Qt::ShiftModifier))) {
    case KeloQuickAccessRules::QuickCopy::totp:
        m_context.copyTOTP(item);
        break;
    case KeloQuickAccessRules::QuickCopy::username:
        m_context.copyPlain(item.username, "Username");
        break;
    case KeloQuickAccessRules::QuickCopy::secret:
        m_context.copyItemSecret(item, item.title);
        break;
    }
}

void QuickSearchHUDView::openInStudio()
{
    // The item is revealed before the callback runs, because the callback from the controller also
    // closes this panel. With nothing highlighted the studio still opens, just without a revealed
    // item.
    if (const auto item = selectedItem()) {
        m_items.revealItem(item->id, KeloSidebarDestination::allItems());
    }
    if (m_onOpenStudio)
        m_onOpenStudio();
}

// Returning false leaves the key to the focused field, so each case claims only what it really
// uses. Escape is the one key that is used in both lock states.
bool QuickSearchHUDView::handleKey(int key, Qt::KeyboardModifiers modifiers, const QString& text)
{
    (void)text;
    const bool unlocked = m_session.isUnlocked();
    switch (key) {
    case Qt::Key_Escape:
        if (m_onDismiss)
            m_onDismiss();
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (!unlocked)
            return false;
        moveSelection(key == Qt::Key_Up ? -1 : 1);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        const auto item = unlocked ? selectedItem() : std::nullopt;
        if (!item)
            return false;
        // The copy comes before the dismissal, and it works on the local item, so it doesn't
        // depend on the results still being there.
        copyByModifiers(*item, modifiers);
        if (m_onDismiss)
            m_onDismiss();
        return true;
    }
    case Qt::Key_O:
        // A plain O has to fall through here, or the letter could not be typed into the query.
        if (!unlocked || !modifiers.testFlag(Qt::ControlModifier) || !selectedItem())
            return false;
        openInStudio();
        return true;
    default:
        return false;
    }
}

// Watches this view and both text fields. Qt sends ShortcutOverride before it looks for a matching
// shortcut; accepting it makes Qt deliver the key as an ordinary KeyPress, which then reaches
// handleKey().
bool QuickSearchHUDView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (event->type() == QEvent::ShortcutOverride) {
            // Ctrl+O and the arrows belong to the panel, not to a window shortcut.
            if (key->key() == Qt::Key_O && key->modifiers().testFlag(Qt::ControlModifier)) {
                event->accept();
                return true;
            }
            // handleKey() must not run for an override, or a single key press could act twice,
            // once here and once as the KeyPress that follows.
            return QWidget::eventFilter(watched, event);
        }
        if (handleKey(key->key(), key->modifiers(), key->text()))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void QuickSearchHUDView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset of 0.6 is half the border's width of 1.2, so the line's outer edge meets the
    // widget's edge instead of being cut off.
    const QRectF box = QRectF(rect()).adjusted(0.6, 0.6, -0.6, -0.6);
    QPainterPath shape;
    shape.addRoundedRect(box, hudCornerRadius, hudCornerRadius);
    // The clip is meant for the background alone. restore() lifts it before the border is drawn,
    // since it would cut away the outer half of the line.
    painter.save();
    painter.setClipPath(shape);
    VornGroundBackground::paint(painter, QRectF(rect()), VornProductPalette::deepEmerald);
    painter.restore();
    QColor border = KeloShellDesign::accent();
    border.setAlphaF(0.45);
    painter.setPen(QPen(border, 1.2));
    painter.drawPath(shape);
}
