/*
 * Lists the draft's attachments and adds new ones without blocking the window while a file is
 * read. attachFile() asks for a file, reads it on a worker, then posts the outcome back, where it
 * either joins the draft or becomes a toast. m_reading spans that trip and admits one read at a
 * time. The draft in the editor state is the source of truth: refresh() redraws from it, and
 * rebuilds the rows only when their ids or the language have changed.
 */
#include "kelo/app/views/editor/VaultItemEditorAttachmentsSection.h"

#include <QtCore/QPointer>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include "kelo/app/viewmodels/KeloStudioContext.h"
#include "kelo/app/viewmodels/KeloStudioSettingsAndLinks.h"
#include "kelo/app/views/editor/VaultItemEditorControls.h"
#include "kelo/app/views/editor/VaultItemEditorUIState.h"
#include "kelo/app/views/kit/KeloElidedLabel.h"
#include "kelo/app/views/kit/KeloPalette.h"
#include "kelo/app/views/kit/KeloStudioStyle.h"
#include "vornkit/desktop/design/VornGlassCard.h"
#include "vornkit/desktop/design/VornGlassTokens.h"
#include "vornkit/desktop/design/VornSymbolIcon.h"
#include "vornkit/desktop/design/VornWidgetText.h"
#include "vornkit/language/VornText.h"
#include "vornkit/utilities/VornByteFormatter.h"
#include "vornkit/utilities/VornPlainText.h"

namespace Controls = VaultItemEditorControls;

namespace {

// The moment the user chose the file, so the attachment's date comes from the view model's clock although the
// file is read elsewhere.
class AttachmentChosenAtClock final : public VornClock {
public:
    explicit AttachmentChosenAtClock(TimePoint at) : m_at(at) {}
    // Returns the same instant on every call: a file chosen at 10:00:00 and read by 10:00:03 is
    // still dated 10:00:00.
    [[nodiscard]] TimePoint now() const override { return m_at; }

private:
    TimePoint m_at;
};

} // namespace

VaultItemEditorAttachmentsSection::VaultItemEditorAttachmentsSection(VaultItemEditorUIState& state,
                                                                     KeloStudioContext& context,
                                                                     KeloStudioSettingsAndLinks& settingsAndLinks,
                                                                     QWidget* parent)
    : VaultItemEditorSection(state, settingsAndLinks, 8, parent)
    , m_context(context)
{
    m_header = Controls::fieldLabel({}, m_card);
    m_addButton = Controls::glassButton(QStringLiteral("editor.attachments.add"), false, m_card);
    stack()->addLayout(Controls::headerRow(m_header, {m_addButton}));
    m_hint = KeloStudioStyle::plainLabel({}, KeloStudioStyle::font(KeloStudioStyle::caption2 + 1),
                                         VornGlassTokens::textMuted(), m_card);
    m_hint->setWordWrap(true);
    stack()->addWidget(m_hint);
    stack()->addLayout(m_rows.layout());
    connect(m_addButton, &QPushButton::clicked, this, [this] { attachFile(); });
    // Labels and button were created without text, so this first refresh fills them in. It must
    // come after all the widgets exist.
    refresh();
}

void VaultItemEditorAttachmentsSection::attachFile()
{
    // The disabled button already blocks clicks, but this method is public and can be called
    // directly. The guard stops a second read from starting.
    if (m_reading) {
        return;
    }
    VornFileDialogs::OpenRequest request;
    request.title = vornText("Attach File to Encrypted Vault (Max 10 MB)", "Şifreli Kasaya Dosya Ekle (Maks. 10 MB)",
                             std::nullopt, m_settingsAndLinks.language());
    const std::optional<std::filesystem::path> chosen = m_settingsAndLinks.chooseFileToOpen(request);
    // Cancelling leaves before m_reading is set, so the button stays enabled.
    if (!chosen) {
        return;
    }
    m_reading = true;
    refresh();
    // The section may be closed during the read, so it is held by a QPointer that turns null on
    // destruction. state and context are plain pointers and must outlive the work.
    QPointer<VaultItemEditorAttachmentsSection> self(this);
    VaultItemEditorUIState* state = &m_state;
    KeloStudioContext* context = &m_context;
    state->runInBackground([state, context, self, file = *chosen, at = m_context.now()] {
        // Shared between the worker closure and the posted one, so the result survives the end of
        // the worker. It stays empty if make() throws.
        auto attachment = std::make_shared<std::optional<VaultAttachment>>();
        std::exception_ptr failure;
        try {
            *attachment = VaultAttachment::make(file, AttachmentChosenAtClock(at), *context->random());
        } catch (...) {
            // Keeps the exception as a value, since it could not cross from the worker to the
            // posted closure by being thrown.
            failure = std::current_exception();
        }
        state->postToSelf([state, context, self, attachment, failure] {
            if (failure) {
                context->showToast(context->describe(failure), true);
            } else {
                // Reached only without a failure, so the optional is filled. The first star opens
                // the shared pointer, the second the optional.
                state->appendAttachment(std::move(**attachment));
            }
            // The draft has its attachment by now even if the section is gone. Clearing the flag
            // before refresh() is what enables the button again.
            if (self) {
                self->m_reading = false;
                self->refresh();
            }
        });
    });
}

void VaultItemEditorAttachmentsSection::rebuildRows()
{
    m_rows.clear(m_settingsAndLinks.language());
    for (const VaultAttachment& attachment : m_state.draft().attachments) {
        auto* row = new QWidget(m_card);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        auto* icon = new QLabel(row);
        icon->setPixmap(VornSymbolIcon::pixmap(QStringLiteral("doc.fill"), 12, KeloPalette::accent(),
                                               devicePixelRatioF()));
        // Eliding in the middle keeps both the start of a long name and its extension readable.
        auto* name = new KeloElidedLabel(VornWidgetText::itemText(attachment.filename),
                                         KeloStudioStyle::font(KeloStudioStyle::caption, QFont::Medium),
                                         VornGlassTokens::textPrimary(), Qt::ElideMiddle, row);
        name->setObjectName(QStringLiteral("editor.attachments.name"));
        QLabel* size = KeloStudioStyle::plainLabel(Controls::qtext(VornByteFormatter::format(attachment.sizeBytes)),
                                                   KeloStudioStyle::font(KeloStudioStyle::caption2 + 1, QFont::Normal,
                                                                         true),
                                                   VornGlassTokens::textMuted(), row);
        QToolButton* remove = Controls::symbolButton(QStringLiteral("editor.attachments.remove"),
                                                     QStringLiteral("minus.circle.fill"), VornGlassTokens::danger(), 16,
                                                     row);
        // All remove buttons share one symbol, so the file name is what tells them apart for a
        // screen reader, as in "Remove report.pdf".
        remove->setAccessibleName(Controls::localized("Remove", "Kaldır", m_settingsAndLinks.language()) +
                                  QStringLiteral(" ") + VornWidgetText::itemText(attachment.filename));
        layout->addWidget(icon);
        layout->addWidget(name, 1);
        layout->addWidget(size);
        layout->addWidget(remove);
        // Copied by value because the handler outlives the loop. An id also stays right when
        // positions shift: removing the first of three files moves the others up, but their ids
        // still match.
        const VornUUID id = attachment.id;
        // Changes only the draft; the row itself goes with the next refresh().
        connect(remove, &QToolButton::clicked, this, [this, id] { m_state.removeAttachment(id); });
        m_rows.add(id, row);
    }
}

void VaultItemEditorAttachmentsSection::refresh()
{
    const VornLanguage language = m_settingsAndLinks.language();
    const std::vector<VaultAttachment>& attachments = m_state.draft().attachments;
    const std::string count = VornPlainText::decimal(attachments.size());
    m_header->setText(Controls::localized("Encrypted Attachments (" + count + ")",
                                          "Şifreli Ek Dosyalar (" + count + ")", language));
    Controls::setButtonText(m_addButton, Controls::localized("Attach File…", "Dosya Ekle…", language));
    m_addButton->setEnabled(!m_reading);
    m_hint->setText(Controls::localized("Max 10 MB per file · AES-256-GCM encrypted in vault.",
                                        "Dosya başına maks. 10 MB · Kasada AES-256-GCM şifreli.", language));
    // The size hint gives way to the list once there is at least one attachment.
    m_hint->setVisible(attachments.empty());
    std::vector<VornUUID> ids;
    for (const VaultAttachment& attachment : attachments) {
        ids.push_back(attachment.id);
    }
    // Keeps existing row widgets when a refresh concerns something else, such as the start of a
    // read. Going from two ids to three forces a rebuild. A new name or size under an unchanged id
    // would not, as only ids and language are compared.
    if (!m_rows.matches(ids, language)) {
        rebuildRows();
    }
}
