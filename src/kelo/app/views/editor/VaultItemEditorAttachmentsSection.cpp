#include "kelo/app/views/editor/VaultItemEditorAttachmentsSection.h"

#include <QtCore/QPointer>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include "kelo/app/viewmodels/KeloErrorText.h"
#include "kelo/app/viewmodels/KeloStudioViewModel.h"
#include "kelo/app/views/editor/VaultItemEditorControls.h"
#include "kelo/app/views/editor/VaultItemEditorUIState.h"
#include "kelo/app/views/studio/KeloElidedLabel.h"
#include "kelo/app/views/studio/KeloPalette.h"
#include "kelo/app/views/studio/KeloStudioStyle.h"
#include "vornkit/desktop/design/VornGlassCard.h"
#include "vornkit/desktop/design/VornGlassTokens.h"
#include "vornkit/desktop/design/VornSymbolIcon.h"
#include "vornkit/localization/VornText.h"
#include "vornkit/utilities/VornByteFormatter.h"
#include "vornkit/utilities/VornPlainText.h"

namespace Controls = VaultItemEditorControls;

namespace {

// The moment the user chose the file, so the attachment's date comes from the view model's clock although the
// file is read elsewhere.
class AttachmentChosenAtClock final : public VornClock {
public:
    explicit AttachmentChosenAtClock(TimePoint at) : m_at(at) {}
    [[nodiscard]] TimePoint now() const override { return m_at; }

private:
    TimePoint m_at;
};

} // namespace

VaultItemEditorAttachmentsSection::VaultItemEditorAttachmentsSection(VaultItemEditorUIState& state,
                                                                     KeloStudioViewModel& viewModel, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_viewModel(viewModel)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    VornGlassCard* card = Controls::sectionCard(8, this);
    m_card = card;
    outer->addWidget(card);
    QVBoxLayout* stack = card->contentLayout();
    auto* header = new QHBoxLayout();
    m_header = Controls::fieldLabel({}, card);
    m_addButton = Controls::glassButton(QStringLiteral("editor.attachments.add"), false,
                                        card);
    header->addWidget(m_header);
    header->addStretch(1);
    header->addWidget(m_addButton);
    stack->addLayout(header);
    m_hint = KeloStudioStyle::plainLabel({}, KeloStudioStyle::font(KeloStudioStyle::caption2 + 1),
                                         VornGlassTokens::textMuted(), card);
    m_hint->setWordWrap(true);
    stack->addWidget(m_hint);
    m_rowsLayout = new QVBoxLayout();
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(6);
    stack->addLayout(m_rowsLayout);
    connect(m_addButton, &QPushButton::clicked, this, [this] { attachFile(); });
    refresh();
}

void VaultItemEditorAttachmentsSection::attachFile()
{
    VornFileDialogs* dialogs = m_viewModel.fileDialogs();
    if (dialogs == nullptr || m_reading) {
        return;
    }
    VornFileDialogs::OpenRequest request;
    request.title = vornText("Attach File to Encrypted Vault (Max 10 MB)", "Şifreli Kasaya Dosya Ekle (Maks. 10 MB)",
                             std::nullopt, m_viewModel.language());
    const std::optional<std::filesystem::path> chosen = dialogs->chooseFile(request);
    if (!chosen) {
        return;
    }
    m_reading = true;
    refresh();
    QPointer<VaultItemEditorAttachmentsSection> self(this);
    VaultItemEditorUIState* state = &m_state;
    KeloStudioViewModel* viewModel = &m_viewModel;
    state->runInBackground([state, viewModel, self, file = *chosen, at = m_viewModel.clock().now()] {
        auto attachment = std::make_shared<std::optional<VaultAttachment>>();
        std::exception_ptr failure;
        try {
            *attachment = VaultAttachment::make(file, AttachmentChosenAtClock(at));
        } catch (...) {
            failure = std::current_exception();
        }
        state->postToSelf([state, viewModel, self, attachment, failure] {
            if (failure) {
                viewModel->showToast(KeloErrorText::describe(failure, viewModel->language()), true);
            } else {
                state->appendAttachment(std::move(**attachment));
            }
            if (self) {
                self->m_reading = false;
                self->refresh();
            }
        });
    });
}

void VaultItemEditorAttachmentsSection::rebuildRows()
{
    // Later, not now: the row's own remove button may be the one whose click got here.
    for (auto& [id, widget] : m_rows) {
        m_rowsLayout->removeWidget(widget);
        widget->hide();
        widget->deleteLater();
    }
    m_rows.clear();
    for (const VaultAttachment& attachment : m_state.draft().attachments) {
        auto* row = new QWidget(m_card);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        auto* icon = new QLabel(row);
        icon->setPixmap(VornSymbolIcon::pixmap(QStringLiteral("doc.fill"), 12, KeloPalette::accent(),
                                               devicePixelRatioF()));
        auto* name = new KeloElidedLabel(Controls::qtext(attachment.filename),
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
        remove->setAccessibleName(Controls::localized("Remove", "Kaldır", m_viewModel.language()) +
                                  QStringLiteral(" ") + Controls::qtext(attachment.filename));
        layout->addWidget(icon);
        layout->addWidget(name, 1);
        layout->addWidget(size);
        layout->addWidget(remove);
        const VornUUID id = attachment.id;
        connect(remove, &QToolButton::clicked, this, [this, id] { m_state.removeAttachment(id); });
        m_rowsLayout->addWidget(row);
        m_rows.emplace_back(id, row);
    }
}

void VaultItemEditorAttachmentsSection::refresh()
{
    const VornLanguage language = m_viewModel.language();
    const std::vector<VaultAttachment>& attachments = m_state.draft().attachments;
    const std::string count = VornPlainText::decimal(attachments.size());
    m_header->setText(Controls::localized("Encrypted Attachments (" + count + ")",
                                          "Şifreli Ek Dosyalar (" + count + ")", language));
    Controls::setButtonText(m_addButton, Controls::localized("Attach File…", "Dosya Ekle…", language));
    m_addButton->setEnabled(!m_reading);
    m_hint->setText(Controls::localized("Max 10 MB per file · AES-256-GCM encrypted in vault.",
                                        "Dosya başına maks. 10 MB · Kasada AES-256-GCM şifreli.", language));
    m_hint->setVisible(attachments.empty());
    bool sameRows = m_rows.size() == attachments.size();
    for (std::size_t i = 0; sameRows && i < attachments.size(); ++i) {
        sameRows = m_rows[i].first == attachments[i].id;
    }
    if (!sameRows || m_rowsLanguage != language) {
        m_rowsLanguage = language;
        rebuildRows();
    }
}
