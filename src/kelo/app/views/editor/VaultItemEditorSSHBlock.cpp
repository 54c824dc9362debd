#include "kelo/app/views/editor/VaultItemEditorSSHBlock.h"

#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include "kelo/app/viewmodels/KeloErrorText.h"
#include "kelo/app/viewmodels/KeloStudioViewModel.h"
#include "kelo/app/views/editor/VaultItemEditorControls.h"
#include "kelo/app/views/editor/VaultItemEditorUIState.h"
#include "kelo/app/views/studio/KeloPalette.h"
#include "kelo/app/views/studio/KeloStudioStyle.h"
#include "vornkit/desktop/design/VornGlassCard.h"

namespace Controls = VaultItemEditorControls;

// A small turning arc shown while a key is being made.
class VaultItemEditorSSHBlock::Spinner final : public QWidget {
public:
    static constexpr int side = 12;
    static constexpr int stepMs = 80;
    static constexpr int stepDegrees = 30;

    explicit Spinner(QWidget* parent) : QWidget(parent)
    {
        setFixedSize(side, side);
        m_timer.setInterval(stepMs);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            m_angle = (m_angle + stepDegrees) % 360;
            update();
        });
    }

    void setSpinning(bool on)
    {
        setVisible(on);
        if (on) {
            m_timer.start();
        } else {
            m_timer.stop();
        }
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(KeloPalette::accent(), 2);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        constexpr int sixteenths = 16;
        constexpr int arcDegrees = 270;
        painter.drawArc(QRectF(1, 1, side - 2, side - 2), -m_angle * sixteenths, arcDegrees * sixteenths);
    }

private:
    QTimer m_timer;
    int m_angle = 0;
};

VaultItemEditorSSHBlock::VaultItemEditorSSHBlock(VaultItemEditorUIState& state, KeloStudioViewModel& viewModel,
                                                 QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_viewModel(viewModel)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    VornGlassCard* card = Controls::sectionCard(Controls::rowSpacing, this);
    outer->addWidget(card);
    QVBoxLayout* stack = card->contentLayout();

    auto* header = new QHBoxLayout();
    header->setSpacing(6);
    header->addWidget(Controls::fieldLabel(QStringLiteral("SSH Keypair"), card));
    header->addStretch(1);
    m_spinner = new Spinner(card);
    m_spinner->setSpinning(false);
    m_generateButton = Controls::primaryButton(QStringLiteral("editor.ssh.generate"),
                                               card);
    header->addWidget(m_spinner);
    header->addWidget(m_generateButton);
    stack->addLayout(header);

    auto* target = new QHBoxLayout();
    target->setSpacing(Controls::rowSpacing);
    m_hostField = Controls::lineEdit(QStringLiteral("editor.ssh.host"), QStringLiteral("ssh://deploy@build.example.com"),
                                     0, card);
    m_hostField->setAccessibleName(QStringLiteral("Host"));
    m_keyTypeField = Controls::lineEdit(QStringLiteral("editor.ssh.keyType"), QStringLiteral("ed25519"), 0, card);
    m_keyTypeField->setAccessibleName(QStringLiteral("Key type"));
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
    connect(m_hostField, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_state.editDraft([&](VaultItem& draft) { draft.url = Controls::utf8(text); });
    });
    connect(m_keyTypeField, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_state.editDraft([&](VaultItem& draft) { draft.sshKeyType = Controls::utf8(text); });
    });
    connect(m_publicKeyField, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_state.editPublicKey(Controls::utf8(text)); });
    connect(m_privateKeyEditor, &QPlainTextEdit::textChanged, this, [this] {
        std::string text = Controls::utf8(m_privateKeyEditor->toPlainText());
        if (text != m_state.draft().sshPrivateKey) {
            m_state.editDraft([&](VaultItem& draft) { draft.sshPrivateKey = std::move(text); });
        }
    });
    refresh();
}

void VaultItemEditorSSHBlock::generate()
{
    if (m_state.isGeneratingSSH()) {
        return;
    }
    KeloStudioViewModel* viewModel = &m_viewModel;
    m_state.generateInlineSSHKey(SSHKeyType::ed25519, [viewModel](std::exception_ptr error) {
        viewModel->showToast(KeloErrorText::describe(error, viewModel->language()), true);
    });
}

void VaultItemEditorSSHBlock::refresh()
{
    const VornLanguage language = m_viewModel.language();
    const VaultItem& draft = m_state.draft();
    Controls::setButtonText(m_generateButton,
                            Controls::localized("Generate Real Ed25519", "Gerçek Ed25519 Üret", language));
    m_generateButton->setEnabled(!m_state.isGeneratingSSH());
    m_spinner->setSpinning(m_state.isGeneratingSSH());
    Controls::setText(m_hostField, draft.url);
    Controls::setText(m_keyTypeField, draft.sshKeyType);
    Controls::setText(m_publicKeyField, draft.sshPublicKey);
    Controls::setText(m_privateKeyEditor, draft.sshPrivateKey);
}
