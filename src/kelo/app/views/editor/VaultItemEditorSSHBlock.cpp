/*
 * Edits the SSH part of the shared draft and starts key generation. Each field writes its change
 * to the draft, and refresh() copies the draft back into the fields. Generation is run by the UI
 * state, whose isGeneratingSSH() flag decides both whether a new run may start and how the button
 * and spinner look. The block keeps no copy of the keys apart from what its widgets show.
 */
#include "kelo/app/views/editor/VaultItemEditorSSHBlock.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include "kelo/app/viewmodels/KeloStudioContext.h"
#include "kelo/app/viewmodels/KeloStudioSettingsAndLinks.h"
#include "kelo/app/views/editor/VaultItemEditorControls.h"
#include "kelo/app/views/editor/VaultItemEditorUIState.h"
#include "kelo/app/views/kit/KeloPalette.h"
#include "kelo/app/views/kit/KeloStudioStyle.h"
#include "vornkit/desktop/design/VornArcSpinner.h"
#include "vornkit/desktop/design/VornGlassCard.h"

namespace Controls = VaultItemEditorControls;

VaultItemEditorSSHBlock::VaultItemEditorSSHBlock(VaultItemEditorUIState& state, KeloStudioContext& context,
                                                 KeloStudioSettingsAndLinks& settingsAndLinks, QWidget* parent)
    : VaultItemEditorSection(state, settingsAndLinks, Controls::rowSpacing, parent)
    , m_context(context)
{
    VornGlassCard* card = m_card;
    QVBoxLayout* stack = m_card->contentLayout();

    QLabel* caption = Controls::fieldLabel(QStringLiteral("SSH Keypair"), card);
    // A small turning arc shown while a key is being made.
    m_spinner = new VornArcSpinner(spinnerSide, KeloPalette::accent(), 2, 1, card);
    m_spinner->hide();
    m_generateButton = Controls::primaryButton(QStringLiteral("editor.ssh.generate"), card);
    QHBoxLayout* header = Controls::headerRow(caption, {m_spinner, m_generateButton});
    header->setSpacing(6);
    stack->addLayout(header);

    auto* target = new QHBoxLayout();
    target->setSpacing(Controls::rowSpacing);
    m_hostField = Controls::lineEdit(QStringLiteral("editor.ssh.host"), QStringLiteral("ssh://deploy@build.example.com"),
                                     0, card);
    m_keyTypeField = Controls::lineEdit(QStringLiteral("editor.ssh.keyType"), QStringLiteral("ed25519"), 0, card);
    m_keyTypeField->setFixedWidth(keyTypeFieldWidth);
    target->addWidget(m_hostField, 1);
    target->addWidget(m_keyTypeField);
    stack->addLayout(target);

    m_publicKeyField = Controls::lineEdit(QStringLiteral("editor.ssh.publicKey"),
                                          QStringLiteral("ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAA..."),
                                          KeloStudioStyle::caption, card);
    stack->addWidget(Controls::labelled(Controls::fieldLabel(QStringLiteral("Public Key (.pub)"), card),
                                        m_publicKeyField, card));
    m_privateKeyEditor = Controls::textEditor(QStringLiteral("editor.ssh.privateKey"), 11, 0.28, card);
    m_privateKeyEditor->setFixedHeight(privateKeyHeight);
    m_privateKeyEditor->setAccessibleName(QStringLiteral("Private Key (PEM / OpenSSH)"));
    stack->addWidget(Controls::labelled(Controls::fieldLabel(QStringLiteral("Private Key (PEM / OpenSSH)"), card),
                                        m_privateKeyEditor, card));

    connect(m_generateButton, &QPushButton::clicked, this, [this] { generate(); });
    // The host has no field of its own in the SSH data: it is kept in the draft's url, so it
    // shares that value with any other field bound to url.
    connect(m_hostField, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_state.editDraft([&](VaultItem& draft) { draft.url = Controls::utf8(text); });
    });
    connect(m_keyTypeField, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_state.editDraft([&](VaultItem& draft) { draft.ssh.edit().keyType = Controls::utf8(text); });
    });
    // Goes through editPublicKey instead of editDraft because the stored fingerprint depends on
    // this text; a plain edit would leave the fingerprint of the previous key.
    connect(m_publicKeyField, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_state.editPublicKey(Controls::utf8(text)); });
    // Unlike the textEdited signal of the line edits, textChanged also fires when code sets the
    // text. The comparison stops refresh() from turning the draft's own key into a new edit.
    connect(m_privateKeyEditor, &QPlainTextEdit::textChanged, this, [this] {
        const VornSecureBuffer text = Controls::secretText(*m_privateKeyEditor);
        if (text.view() != m_state.draft().ssh->privateKey) {
            m_state.editDraft(
                [&](VaultItem& draft) { Controls::replaceSecret(draft.ssh.edit().privateKey, text.view()); });
        }
    });
    // Has to come after every widget is created, since it uses each of the fields, the button and
    // the spinner.
    refresh();
}

void VaultItemEditorSSHBlock::generate()
{
    // The button is disabled only when refresh() runs, and this method is public, so a second call
    // during a run is possible and is dropped here.
    if (m_state.isGeneratingSSH()) {
        return;
    }
    // The callback captures the context and not this block, so it does not need the block to exist
    // when it is called; the context must still exist then.
    KeloStudioContext* context = &m_context;
    // The type is fixed: with "rsa" typed in the key type field, the button still asks for an
    // Ed25519 pair. The callback only reports an error as a toast, and the fields show new keys
    // once the draft holds them and refresh() runs.
    m_state.generateInlineSSHKey(SSHKeyType::ed25519, [context](std::exception_ptr error) {
        context->showToast(context->describe(error), true);
    });
}

void VaultItemEditorSSHBlock::refresh()
{
    const VornLanguage language = m_settingsAndLinks.language();
    const VaultItem& draft = m_state.draft();
    Controls::setButtonText(m_generateButton,
                            Controls::localized("Generate Real Ed25519", "Gerçek Ed25519 Üret", language));
    // Button and spinner read the same flag, so they change together, but only when refresh() is
    // called at the start and end of a run.
    m_generateButton->setEnabled(!m_state.isGeneratingSSH());
    m_spinner->setVisible(m_state.isGeneratingSSH());
    // The two fields have no caption: their names are what a screen reader says of them.
    m_hostField->setAccessibleName(Controls::localized("Host", "Sunucu", language));
    m_keyTypeField->setAccessibleName(Controls::localized("Key type", "Anahtar türü", language));
    Controls::setText(m_hostField, draft.url);
    Controls::setText(m_keyTypeField, draft.ssh->keyType);
    Controls::setText(m_publicKeyField, draft.ssh->publicKey);
    Controls::setText(m_privateKeyEditor, draft.ssh->privateKey);
}
