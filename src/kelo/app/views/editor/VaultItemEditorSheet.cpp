#include "kelo/app/views/editor/VaultItemEditorSheet.h"

#include <algorithm>

#include <QtCore/QSignalBlocker>
#include <QtGui/QTextDocument>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include "kelo/app/viewmodels/KeloStudioContext.h"
#include "kelo/app/viewmodels/KeloStudioEditorSheet.h"
#include "kelo/app/viewmodels/KeloStudioItems.h"
#include "kelo/app/viewmodels/KeloStudioSettingsAndLinks.h"
#include "kelo/app/views/editor/VaultItemEditorAttachmentsSection.h"
#include "kelo/app/views/editor/VaultItemEditorCommonSection.h"
#include "kelo/app/views/editor/VaultItemEditorControls.h"
#include "kelo/app/views/editor/VaultItemEditorCustomFieldsSection.h"
#include "kelo/app/views/editor/VaultItemEditorKindSection.h"
#include "kelo/app/views/editor/VaultItemEditorNotesSection.h"
#include "kelo/app/views/editor/VaultItemEditorTOTPSection.h"
#include "kelo/app/views/editor/VaultItemEditorUIState.h"
#include "kelo/app/views/kit/KeloElidedLabel.h"
#include "kelo/app/views/kit/KeloPalette.h"
#include "kelo/app/views/kit/KeloStudioStyle.h"
#include "vornkit/desktop/design/VornGlassButton.h"
#include "vornkit/desktop/design/VornGlassTokens.h"
#include "vornkit/desktop/design/VornGroundBackground.h"
#include "vornkit/desktop/design/VornPrimaryButton.h"
#include "vornkit/desktop/design/VornSecretLineEdit.h"
#include "vornkit/desktop/design/VornSymbolIcon.h"
#include "vornkit/desktop/design/VornToastBanner.h"
#include "vornkit/desktop/design/VornWidgetText.h"

namespace Controls = VaultItemEditorControls;

namespace {

constexpr int sheetHeaderPadding = 16;
constexpr int sheetFooterPadding = 14;
constexpr int sheetColumnPadding = 18;
constexpr int sheetSectionSpacing = 14;
constexpr int sheetSymbolSize = 18;
constexpr int sheetHeaderSpacing = 8;

QFrame* sheetSeparator(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1; border: none;")
                            .arg(KeloStudioStyle::css(VornGlassTokens::borderSubtle())));
    return line;
}

} // namespace

VaultItemEditorSheet::VaultItemEditorSheet(KeloStudioContext& context, KeloStudioItems& items,
                                           KeloStudioEditorSheet& editorSheet,
                                           KeloStudioSettingsAndLinks& settingsAndLinks,
                                           std::optional<VaultItem> existingItem, VaultItemKind initialKind,
                                           QWidget* parent)
    : QDialog(parent)
    , m_context(context)
    , m_items(items)
    , m_editorSheet(editorSheet)
    , m_settingsAndLinks(settingsAndLinks)
    , m_existingItem(std::move(existingItem))
    , m_initialKind(initialKind)
    , m_state(std::make_unique<VaultItemEditorUIState>(m_existingItem, m_initialKind, *context.clock(),
                                                       *context.random()))
{
    setObjectName(QStringLiteral("editor.sheet"));
    setModal(true);
    resize(preferredWidth, preferredHeight);
    setMinimumSize(minimumWidth, minimumHeight);
    new VornGroundBackground(VornProductPalette::deepEmerald, this);

    m_body = new QWidget(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_body);
    auto* column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout();
    header->setContentsMargins(sheetHeaderPadding, sheetHeaderPadding, sheetHeaderPadding, sheetHeaderPadding);
    header->setSpacing(sheetHeaderSpacing);
    m_symbol = new QLabel(m_body);
    m_title = KeloStudioStyle::plainLabel({}, KeloStudioStyle::font(KeloStudioStyle::headline, QFont::DemiBold),
                                          Qt::white, m_body);
    m_title->setObjectName(QStringLiteral("editor.header.title"));
    m_closeButton = Controls::symbolButton(QStringLiteral("editor.close"), QStringLiteral("xmark.circle.fill"),
                                           VornGlassTokens::textSecondary(), sheetSymbolSize, m_body);
    header->addWidget(m_symbol);
    header->addWidget(m_title, 1);
    header->addWidget(m_closeButton);
    column->addLayout(header);
    column->addWidget(sheetSeparator(m_body));

    m_scroll = new QScrollArea(m_body);
    m_scroll->setObjectName(QStringLiteral("editor.scroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Styled on the scroll bar alone: a style sheet on the area would reach every field of the form, and each
    // widget under one carries the style sheet's machinery (about a megabyte for this sheet).
    m_scroll->verticalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }"
                       "QScrollBar::handle:vertical { background: %1; border-radius: 3px; min-height: 24px; }"
                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                       "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }")
            .arg(KeloStudioStyle::css(VornGlassTokens::surface3())));
    m_scroll->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto* sections = new QWidget();

    auto* stack = new QVBoxLayout(sections);
    stack->setContentsMargins(sheetColumnPadding, sheetColumnPadding, sheetColumnPadding, sheetColumnPadding);
    stack->setSpacing(sheetSectionSpacing);
    VaultItemEditorUIState& state = *m_state;
    m_common = new VaultItemEditorCommonSection(state, settingsAndLinks, sections);
    m_kind = new VaultItemEditorKindSection(state, context, settingsAndLinks, sections);
    m_totp = new VaultItemEditorTOTPSection(state, context, settingsAndLinks, sections);
    m_fields = new VaultItemEditorCustomFieldsSection(state, settingsAndLinks, sections);
    m_attachments = new VaultItemEditorAttachmentsSection(state, context, settingsAndLinks, sections);
    m_notes = new VaultItemEditorNotesSection(state, settingsAndLinks, sections);
    for (QWidget* section : {static_cast<QWidget*>(m_common), static_cast<QWidget*>(m_kind),
                             static_cast<QWidget*>(m_totp), static_cast<QWidget*>(m_fields),
                             static_cast<QWidget*>(m_attachments), static_cast<QWidget*>(m_notes)}) {
        stack->addWidget(section);
    }
    stack->addStretch(1);
    m_scroll->setWidget(sections);
    // Transparent by not filling (the area turns filling on when it takes the widget). A translucent-background
    // widget would skip repainting what lies under it, and each scroll step would leave the glass cards drawn
    // over their own earlier copies.
    sections->setAutoFillBackground(false);
    column->addWidget(m_scroll, 1);
    column->addWidget(sheetSeparator(m_body));

    auto* footer = new QHBoxLayout();
    footer->setContentsMargins(sheetFooterPadding, sheetFooterPadding, sheetFooterPadding, sheetFooterPadding);
    m_favorite = new QCheckBox(m_body);
    m_favorite->setObjectName(QStringLiteral("editor.favorite"));
    m_favorite->setFont(KeloStudioStyle::font(KeloStudioStyle::caption));
    KeloStudioStyle::setTextColour(m_favorite, VornGlassTokens::textPrimary());
    m_cancelButton = new VornGlassButton(QString(), m_body);
    m_cancelButton->setObjectName(QStringLiteral("editor.cancel"));
    m_saveButton = new VornPrimaryButton(QString(), m_body);
    m_saveButton->setObjectName(QStringLiteral("editor.save"));
    footer->addWidget(m_favorite);
    footer->addStretch(1);
    footer->addWidget(m_cancelButton);
    footer->addWidget(m_saveButton);
    column->addLayout(footer);

    // No button is the dialog's default: Return in a field must never press Save or another button.
    for (QPushButton* button : findChildren<QPushButton*>()) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    connect(m_closeButton, &QToolButton::clicked, this, [this] { reject(); });
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { reject(); });
    connect(m_saveButton, &QPushButton::clicked, this, [this] { saveItem(); });
    connect(m_favorite, &QCheckBox::clicked, this,
            [this](bool on) { m_state->editDraft([on](VaultItem& draft) { draft.isFavorite = on; }); });
    m_toast = new VornToastBanner(QString(), false, this);
    m_toast->setObjectName(QStringLiteral("editor.toast"));
    m_toast->hide();
    connect(&context, &KeloStudioContext::toastMessageChanged, this, [this] { updateToast(); });
    connect(&context, &KeloStudioContext::toastIsErrorChanged, this, [this] { updateToast(); });
    connect(m_state.get(), &VaultItemEditorUIState::changed, this, [this] { refresh(); });
    connect(&settingsAndLinks, &KeloStudioSettingsAndLinks::languageChanged, this, [this] { refresh(); });
    // Lent to the view model while the sheet shows: no lock drops it unasked.
    editorSheet.setDraftSource([this]() -> std::optional<VaultItem> {
        // Text left in the .env paste box is not part of the item until it is applied.
        if (m_saved || !m_state->itemChanged()) {
            return std::nullopt;
        }
        return m_state->cleanedForSave();
    }, this);
    connect(&editorSheet, &KeloStudioEditorSheet::lockQuestionRequested, this, [this] { askBeforeLock(); });
    refresh();
    // Typing goes to the title first, not to a picker that would open its pop-up.
    m_common->titleField()->setFocus(Qt::OtherFocusReason);
}

VaultItemEditorSheet::~VaultItemEditorSheet()
{
    m_editorSheet.releaseDraftSource(this);
    // The sections hold the state by reference: they go first.
    m_state->disconnect(this);
    delete m_body;
    m_body = nullptr;
}

void VaultItemEditorSheet::emptyFields()
{
    // Each field may hold a secret, also one the draft no longer has (a .env paste already parsed). Quietly: the
    // draft is done with.
    for (QLineEdit* field : findChildren<QLineEdit*>()) {
        const QSignalBlocker quiet(field);
        // setText, unlike clear, drops the undo history too.
        field->setText(QString());
        if (auto* secret = dynamic_cast<VornSecretLineEdit*>(field)) {
            secret->wipeReleasedStorage(true);
        }
    }
    // A text document keeps every typed piece and each undo step in storage of its own that the program cannot
    // reach; clearing it frees them all, and the allocator fills what is freed.
    for (QPlainTextEdit* editor : findChildren<QPlainTextEdit*>()) {
        const QSignalBlocker quiet(editor);
        editor->document()->clear();
        editor->document()->clearUndoRedoStacks();
    }
}

QString VaultItemEditorSheet::headerTitle() const
{
    const VornLanguage language = m_settingsAndLinks.language();
    if (m_existingItem) {
        return Controls::localized("Edit Secret", "Sırrı Düzenle", language);
    }
    const std::string kind = VaultItemKinds::singularTitle(m_state->draft().kind, language);
    return Controls::localized("New " + kind, "Yeni " + kind, language);
}

void VaultItemEditorSheet::refreshTexts()
{
    const VornLanguage language = m_settingsAndLinks.language();
    m_title->setText(headerTitle());
    setWindowTitle(m_title->text());
    const QString symbol = QString::fromUtf8(VaultItemKinds::symbolName(m_state->draft().kind).data());
    // Drawn only when the symbol exists: a placeholder square would look like a fault in the header.
    const bool hasSymbol = VornSymbolIcon::hasSymbol(symbol);
    m_symbol->setVisible(hasSymbol);
    if (hasSymbol) {
        m_symbol->setPixmap(VornSymbolIcon::pixmap(symbol, sheetSymbolSize, KeloPalette::accent(), devicePixelRatioF()));
    }
    m_closeButton->setAccessibleName(Controls::localized("Close", "Kapat", language));
    m_favorite->setText(Controls::localized("Favorite", "Favori", language));
    Controls::setButtonText(m_cancelButton, Controls::localized("Cancel", "İptal", language));
    Controls::setButtonText(m_saveButton, Controls::localized("Save to Vault", "Kasaya Kaydet", language));
}

void VaultItemEditorSheet::refresh()
{
    if (m_body == nullptr) {
        return;
    }
    refreshTexts();
    m_favorite->setChecked(m_state->draft().isFavorite);
    m_saveButton->setEnabled(m_state->canSave());
    m_common->refresh();
    m_kind->refresh();
    m_totp->refresh();
    m_fields->refresh();
    m_attachments->refresh();
    m_notes->refresh();
}

void VaultItemEditorSheet::updateToast()
{
    const std::optional<std::string>& message = m_context.toastMessage();
    m_toast->setVisible(message.has_value());
    if (message) {
        m_toast->setMessage(VornWidgetText::itemText(*message), m_context.toastIsError());
        placeToast();
        m_toast->raise();
    }
}

void VaultItemEditorSheet::placeToast()
{
    constexpr int toastMargin = 16;
    const QSize hint = m_toast->sizeHint();
    const int toastWidth = std::min(hint.width(), width() - 2 * toastMargin);
    const int bottom = m_scroll->mapTo(this, QPoint(0, m_scroll->height())).y() - toastMargin;
    m_toast->setGeometry((width() - toastWidth) / 2, bottom - hint.height(), toastWidth, hint.height());
}

void VaultItemEditorSheet::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    placeToast();
}

void VaultItemEditorSheet::saveItem()
{
    if (!m_state->canSave() || m_saved) {
        return;
    }
    VaultItem item = m_state->cleanedForSave();
    m_saved = true;
    m_editorSheet.storeDraft(m_items, item);
    VaultItemEditorUIState::wipeSecrets(item);
    accept();
}

void VaultItemEditorSheet::reject()
{
    // A close by the studio has lowered the flag already: the vault is locking, nobody is asked.
    if (m_saved || !m_editorSheet.showItemEditorSheet() || !m_state->hasChanges()) {
        QDialog::reject();
        return;
    }
    askBeforeDiscarding();
}

QMessageBox* VaultItemEditorSheet::discardQuestion() const noexcept
{
    return m_discardQuestion.data();
}

void VaultItemEditorSheet::askBeforeDiscarding()
{
    if (m_discardQuestion) {
        m_discardQuestion->raise();
        return;
    }
    const VornLanguage language = m_settingsAndLinks.language();
    auto* box = new QMessageBox(this);
    box->setObjectName(QStringLiteral("editor.discardQuestion"));
    box->setIcon(QMessageBox::Question);
    box->setWindowTitle(headerTitle());
    box->setTextFormat(Qt::PlainText);
    box->setText(Controls::localized("Discard your changes?", "Değişiklikleriniz atılsın mı?", language));
    box->setInformativeText(Controls::localized("The item you are editing will be discarded.",
                                                "Düzenlediğiniz öğe kaydedilmeden atılacak.", language));
    QPushButton* discard =
        box->addButton(Controls::localized("Discard", "At", language), QMessageBox::DestructiveRole);
    discard->setObjectName(QStringLiteral("editor.discard"));
    QPushButton* keep =
        box->addButton(Controls::localized("Keep Editing", "Düzenlemeye Devam Et", language), QMessageBox::RejectRole);
    keep->setObjectName(QStringLiteral("editor.keepEditing"));
    // Return and Esc both keep the draft: only a deliberate click discards it.
    box->setDefaultButton(keep);
    box->setEscapeButton(keep);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    m_discardQuestion = box;
    connect(box, &QMessageBox::finished, this, [this, box, discard] {
        if (box->clickedButton() == discard && isVisible()) {
            QDialog::reject();
        }
    });
    box->open();
}

void VaultItemEditorSheet::askBeforeLock()
{
    // A sheet already closed (and waiting to be torn down) has nothing to ask about.
    if (!m_lendsDraft) {
        return;
    }
    if (m_lockQuestion) {
        // Asked again, perhaps now to quit: the words follow.
        applyLockQuestionWords(*m_lockQuestion);
        m_lockQuestion->raise();
        return;
    }
    if (m_discardQuestion && m_discardQuestion->isVisible()) {
        m_discardQuestion->close();
    }
    const VornLanguage language = m_settingsAndLinks.language();
    auto* box = new QMessageBox(this);
    box->setObjectName(QStringLiteral("editor.lockQuestion"));
    box->setIcon(QMessageBox::Question);
    box->setWindowTitle(headerTitle());
    box->setTextFormat(Qt::PlainText);
    QPushButton* save = box->addButton(QString(), QMessageBox::AcceptRole);
    save->setObjectName(QStringLiteral("editor.lock.save"));
    QPushButton* discard = box->addButton(QString(), QMessageBox::DestructiveRole);
    discard->setObjectName(QStringLiteral("editor.lock.discard"));
    QPushButton* stay =
        box->addButton(Controls::localized("Cancel", "İptal", language), QMessageBox::RejectRole);
    stay->setObjectName(QStringLiteral("editor.lock.cancel"));
    applyLockQuestionWords(*box);
    // Return and Esc keep the vault open with the draft: neither drops it.
    box->setDefaultButton(stay);
    box->setEscapeButton(stay);
    // Above everything: the lock may come from the tray while the studio window is not in front.
    box->setWindowModality(Qt::ApplicationModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    m_lockQuestion = box;
    connect(box, &QMessageBox::finished, this, [this, box, save, discard] {
        QAbstractButton* clicked = box->clickedButton();
        if (clicked == save && m_state->canSave()) {
            saveItem();
            m_editorSheet.finishLockQuestion(true);
        } else if (clicked == save) {
            // Not reached through the button, which is off for such a draft (the question said why): the vault
            // stays open on the field that is missing.
            m_editorSheet.finishLockQuestion(false);
            m_common->titleField()->setFocus(Qt::OtherFocusReason);
        } else if (clicked == discard) {
            QDialog::reject();
            m_editorSheet.finishLockQuestion(true);
        } else {
            m_editorSheet.finishLockQuestion(false);
        }
    });
    box->open();
}

void VaultItemEditorSheet::applyLockQuestionWords(QMessageBox& box)
{
    const VornLanguage language = m_settingsAndLinks.language();
    // One question whether the user asked to lock or to quit: the editor's own discard question never comes
    // first, and the answer carries the lock or quit through.
    const bool quitting = m_editorSheet.leaving() == KeloStudioEditorSheet::Leaving::quit;
    box.setText(quitting ? Controls::localized("Save your changes before quitting?",
                                               "Çıkmadan önce değişiklikleriniz kaydedilsin mi?", language)
                         : Controls::localized("Save your changes before locking?",
                                               "Kilitlemeden önce değişiklikleriniz kaydedilsin mi?", language));
    // A draft Save refuses is never closed over in silence: the question says why it cannot be saved, and the
    // answers left either finish it (Cancel) or drop it and go on.
    const bool savable = m_state->canSave();
    box.setInformativeText(
        !savable ? (quitting ? Controls::localized("The item you are editing has changes, but it cannot be saved "
                                                   "without a title. Cancel to give it one, or discard the changes "
                                                   "and quit.",
                                                   "Düzenlediğiniz öğede değişiklikler var, ancak başlığı olmadan "
                                                   "kaydedilemez. Başlık vermek için İptal'i seçin ya da "
                                                   "değişiklikleri atıp çıkın.",
                                                   language)
                             : Controls::localized("The item you are editing has changes, but it cannot be saved "
                                                   "without a title. Cancel to give it one, or discard the changes "
                                                   "and lock.",
                                                   "Düzenlediğiniz öğede değişiklikler var, ancak başlığı olmadan "
                                                   "kaydedilemez. Başlık vermek için İptal'i seçin ya da "
                                                   "değişiklikleri atıp kilitleyin.",
                                                   language))
        : quitting ? Controls::localized("The item you are editing has changes. Quitting closes the editor.",
                                         "Düzenlediğiniz öğede değişiklikler var. Çıkmak düzenleyiciyi kapatır.",
                                         language)
                   : Controls::localized("The item you are editing has changes. Locking closes the editor.",
                                         "Düzenlediğiniz öğede değişiklikler var. Kilitlemek düzenleyiciyi kapatır.",
                                         language));
    if (auto* save = box.findChild<QPushButton*>(QStringLiteral("editor.lock.save"))) {
        save->setText(quitting ? Controls::localized("Save and Quit", "Kaydet ve Çık", language)
                               : Controls::localized("Save and Lock", "Kaydet ve Kilitle", language));
        save->setEnabled(savable);
    }
    if (auto* discard = box.findChild<QPushButton*>(QStringLiteral("editor.lock.discard"))) {
        discard->setText(quitting ? Controls::localized("Discard and Quit", "At ve Çık", language)
                                  : Controls::localized("Discard and Lock", "At ve Kilitle", language));
    }
}

QMessageBox* VaultItemEditorSheet::lockQuestion() const noexcept
{
    return m_lockQuestion.data();
}

void VaultItemEditorSheet::done(int result)
{
    for (QMessageBox* question : {m_discardQuestion.data(), m_lockQuestion.data()}) {
        if (question != nullptr && question->isVisible()) {
            question->close(); // a lock closes the sheet while it asks
        }
    }
    m_lendsDraft = false;
    m_editorSheet.releaseDraftSource(this);
    // Saved or not, the draft's secrets and the fields' own copies go now, not when the sheet is torn down: the
    // studio does that only once it has painted the sheet's outcome.
    m_state->wipeDraftSecrets();
    refresh();
    emptyFields();
    // Closed first: the studio that shows the sheet lowers the flag as it closes, and a flag lowered while the
    // sheet still shows would have the studio close it a second time, as rejected.
    QDialog::done(result);
    if (m_editorSheet.showItemEditorSheet()) {
        m_editorSheet.setShowItemEditorSheet(false);
    }
}
