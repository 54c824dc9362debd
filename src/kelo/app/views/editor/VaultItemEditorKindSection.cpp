/*
 * Holds one card for each kind of vault item and shows the one that matches the draft's kind. The
 * constructor builds all the cards up front; boundField() ties a text field to a member of the
 * draft and records the pair in m_bindings. Typing goes from the field through editDraft() into
 * the draft, and refresh() goes the other way, writing the draft into every bound field. The
 * engine picker and the port are wired by hand, because one is a choice and the other a number.
 */
#include "kelo/app/views/editor/VaultItemEditorKindSection.h"

#include <QtCore/QLocale>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>

#include "kelo/app/viewmodels/KeloStudioSettingsAndLinks.h"
#include "kelo/app/views/editor/VaultItemEditorControls.h"
#include "kelo/app/views/editor/VaultItemEditorEnvBlock.h"
#include "kelo/app/views/editor/VaultItemEditorPasswordRow.h"
#include "kelo/app/views/editor/VaultItemEditorSSHBlock.h"
#include "kelo/app/views/editor/VaultItemEditorUIState.h"
#include "kelo/app/views/kit/KeloStudioStyle.h"
#include "vornkit/desktop/design/VornGlassCard.h"
#include "vornkit/desktop/design/VornSecretField.h"

namespace Controls = VaultItemEditorControls;

namespace {

constexpr int kindEngineColumnWidth = 150;
constexpr int kindPortColumnWidth = 90;
// Shared by the credential and passkey cards, whose username and URL fields edit the same two
// members of the item.
const QString kindSampleEmail = QStringLiteral("dev@zarquelon.dev");
const QString kindSampleURL = QStringLiteral("https://github.com/zarquelon");

// A read and write pair for a text stored directly in the item. The member is a template argument,
// so the lambdas capture nothing and the pair can be a compile-time constant.
template <std::string VaultItem::*member>
constexpr VaultItemEditorKindSection::DraftText inLine{
    [](const VaultItem& item) -> const std::string& { return item.*member; },
    [](VaultItem& item) -> std::string& { return item.*member; },
};

// A text of one kind's part; only an edit makes the draft hold the part.
template <auto part, auto member>
constexpr VaultItemEditorKindSection::DraftText inPart{
    [](const VaultItem& item) -> const std::string& { return (*(item.*part)).*member; },
    [](VaultItem& item) -> std::string& { return (item.*part).edit().*member; },
};

// The row has no parent yet; the card's stack takes it over when the caller adds it with
// addLayout().
QHBoxLayout* kindSideBySide()
{
    auto* row = new QHBoxLayout();
    row->setSpacing(Controls::rowSpacing);
    return row;
}

} // namespace

// The position in this list is also the row in the engine picker, for both the selection handler
// and refresh(): "redis" is index 2 in each. The first text is shown to the user, the second is
// what the draft stores.
const std::vector<VaultItemEditorKindSection::Engine>& VaultItemEditorKindSection::engines()
{
    static const std::vector<Engine> list = {{"PostgreSQL", "postgresql"},
                                             {"MySQL", "mysql"},
                                             {"Redis", "redis"},
                                             {"SQLite", "sqlite"},
                                             {"DuckDB", "duckdb"}};
    return list;
}

VaultItemEditorKindSection::VaultItemEditorKindSection(VaultItemEditorUIState& state, KeloStudioContext& context,
                                                       KeloStudioSettingsAndLinks& settingsAndLinks, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_context(context)
    , m_settingsAndLinks(settingsAndLinks)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // Every card has to exist before the refresh() at the end, which touches them all whatever the
    // kind.
    buildCredentialCard();
    m_env = new VaultItemEditorEnvBlock(state, settingsAndLinks, this);
    m_ssh = new VaultItemEditorSSHBlock(state, context, settingsAndLinks, this);
    buildDatabaseCard();
    buildPaymentCard();
    buildPasskeyCard();
    // The casts give the list a single element type, which the loop needs to deduce it. The order
    // hardly shows on screen, since at most one of these blocks is visible at a time.
    for (QWidget* block : {static_cast<QWidget*>(m_credential), static_cast<QWidget*>(m_env),
                           static_cast<QWidget*>(m_ssh), static_cast<QWidget*>(m_database),
                           static_cast<QWidget*>(m_card), static_cast<QWidget*>(m_passkey)}) {
        outer->addWidget(block);
    }
    refresh();
}

// Creates a field and connects both directions: the handler below writes edits to the draft, and
// the entry in m_bindings lets refresh() read them back. A field made with Controls::lineEdit()
// alone, like the port, gets neither.
QLineEdit* VaultItemEditorKindSection::boundField(const QString& objectName, const QString& placeholder,
                                                  DraftText text, double monospacedPoints,
                                                  QWidget* parent)
{
    QLineEdit* field = Controls::lineEdit(objectName, placeholder, monospacedPoints, parent);
    // textEdited reports what the user changes, not a setText() from code, so filling a field does
    // not count as an edit.
    connect(field, &QLineEdit::textEdited, this, [this, text](const QString& edited) {
        const VornSecureBuffer typed = VornSecretField::encode(edited);
        // The old value is wiped before the new one is stored. write() is called inside
        // editDraft() because, for a text in one kind's part, it makes the draft hold that part,
        // which only a real edit should do.
        m_state.editDraft([&](VaultItem& draft) { Controls::replaceSecret(text.write(draft), typed.view()); });
    });
    m_bindings.push_back({field, text});
    return field;
}

// Serves both logins and API tokens. The username caption is created empty because refresh() words
// it by kind.
void VaultItemEditorKindSection::buildCredentialCard()
{
    m_credential = Controls::sectionCard(Controls::rowSpacing, this);
    QVBoxLayout* stack = m_credential->contentLayout();
    m_credentialUserLabel = Controls::fieldLabel({}, m_credential);
    stack->addWidget(Controls::labelled(
        m_credentialUserLabel,
        boundField(QStringLiteral("editor.login.username"), kindSampleEmail, inLine<&VaultItem::username>, 0, m_credential),
        m_credential));
    // The caption is passed as a function because it depends on the draft's kind and the language,
    // and both can change after the card is built.
    m_credentialPassword = new VaultItemEditorPasswordRow(
        m_state, m_context, m_settingsAndLinks,
        [this] {
            const VornLanguage language = m_settingsAndLinks.language();
            return m_state.draft().kind == VaultItemKind::apiToken
                       ? QStringLiteral("API Token / Secret")
                       : Controls::localized("Password", "Parola", language);
        },
        m_credential);
    stack->addWidget(m_credentialPassword);
    // This caption reads the same in both languages, so it is set once and refresh() leaves it
    // alone.
    m_credentialURLLabel = Controls::fieldLabel(QStringLiteral("URL / Website"), m_credential);
    stack->addWidget(Controls::labelled(
        m_credentialURLLabel,
        boundField(QStringLiteral("editor.login.url"), kindSampleURL, inLine<&VaultItem::url>, 0, m_credential),
        m_credential));
}

// Two rows above a password row: engine, host and port, then database name and username. The
// username is the item's own, shared with the credential and passkey cards, while host, name,
// engine and port belong to the database part.
void VaultItemEditorKindSection::buildDatabaseCard()
{
    m_database = Controls::sectionCard(Controls::rowSpacing, this);
    QVBoxLayout* stack = m_database->contentLayout();
    QHBoxLayout* connection = kindSideBySide();
    m_enginePicker = Controls::picker(QStringLiteral("editor.database.engine"), m_database);
    m_enginePicker->setAccessibleName(QStringLiteral("Engine"));
    // Added in the order of engines(), which makes a picker row and a list index interchangeable.
    for (const Engine& engine : engines()) {
        m_enginePicker->addItem(QString::fromUtf8(engine.title), QString::fromUtf8(engine.value));
    }
    QWidget* engineColumn =
        Controls::labelled(Controls::fieldLabel(QStringLiteral("Engine"), m_database), m_enginePicker, m_database);
    // Engine and port have fixed widths, so the host column takes whatever width is left in the
    // row.
    engineColumn->setFixedWidth(kindEngineColumnWidth);
    connection->addWidget(engineColumn);
    connection->addWidget(Controls::labelled(
        Controls::fieldLabel(QStringLiteral("Host"), m_database),
        boundField(QStringLiteral("editor.database.host"), QStringLiteral("127.0.0.1"), inPart<&VaultItem::database, &DatabaseDetails::host>, 0,
                   m_database),
        m_database));
    // Not a bound field: the draft stores the port as a number, so commitPort() converts it on the
    // way in and refresh() formats it on the way out.
    m_portField = Controls::lineEdit(QStringLiteral("editor.database.port"), QStringLiteral("5432"), 0, m_database);
    m_portField->setAccessibleName(QStringLiteral("Port"));
    QWidget* portColumn =
        Controls::labelled(Controls::fieldLabel(QStringLiteral("Port"), m_database), m_portField, m_database);
    portColumn->setFixedWidth(kindPortColumnWidth);
    connection->addWidget(portColumn);
    stack->addLayout(connection);

    QHBoxLayout* account = kindSideBySide();
    account->addWidget(Controls::labelled(
        Controls::fieldLabel(QStringLiteral("Database Name"), m_database),
        boundField(QStringLiteral("editor.database.name"), QStringLiteral("app_production"), inPart<&VaultItem::database, &DatabaseDetails::name>, 0,
                   m_database),
        m_database));
    account->addWidget(Controls::labelled(
        Controls::fieldLabel(QStringLiteral("Username"), m_database),
        boundField(QStringLiteral("editor.database.username"), QStringLiteral("postgres"), inLine<&VaultItem::username>, 0,
                   m_database),
        m_database));
    stack->addLayout(account);
    m_databasePassword = new VaultItemEditorPasswordRow(
        m_state, m_context, m_settingsAndLinks,
        [this] {
            return Controls::localized("Database Password", "Veritabanı Parolası", m_settingsAndLinks.language());
        },
        m_database);
    stack->addWidget(m_databasePassword);

    // activated fires when the user picks an entry, not on the setCurrentIndex() in refresh(), so
    // showing a draft never edits it.
    connect(m_enginePicker, &QComboBox::activated, this, [this](int index) {
        // Copied out of the list by row: picking the second entry stores "mysql". at() throws for
        // an index outside the list instead of reading past its end.
        const std::string value = engines().at(static_cast<std::size_t>(index)).value;
        m_state.editDraft([&](VaultItem& draft) { draft.database.edit().engine = value; });
    });
    connect(m_portField, &QLineEdit::textEdited, this, [this](const QString& text) { commitPort(text); });
    // Unparsable text stays while typing; leaving the field shows the stored port again.
    connect(m_portField, &QLineEdit::editingFinished, this,
            [this] { m_portField->setText(QLocale().toString(static_cast<qlonglong>(m_state.draft().database->port))); });
}

// Called at each keystroke. Text that is not a whole number in the current locale, an emptied
// field included, leaves the draft's port as it was: clearing 5432 and typing 33 stores nothing at
// the empty step, then 3, then 33.
void VaultItemEditorKindSection::commitPort(const QString& text)
{
    bool ok = false;
    // The locale that formats the port for display also parses it, so a grouped form such as
    // "5,432" in English reads back as 5432.
    const qlonglong port = QLocale().toLongLong(text, &ok);
    if (ok) {
        m_state.editDraft([port](VaultItem& draft) { draft.database.edit().port = port; });
    }
}

// All four values are bound as plain text in the card part; expiry and number are stored as typed,
// with no parsing or reformatting here.
void VaultItemEditorKindSection::buildPaymentCard()
{
    m_card = Controls::sectionCard(Controls::rowSpacing, this);
    QVBoxLayout* stack = m_card->contentLayout();
    m_holderLabel = Controls::fieldLabel({}, m_card);
    stack->addWidget(Controls::labelled(m_holderLabel,
                                        boundField(QStringLiteral("editor.card.holder"),
                                                   QStringLiteral("ZARQUELON LABS"), inPart<&VaultItem::card, &PaymentCardDetails::holder>, 0, m_card),
                                        m_card));
    m_numberLabel = Controls::fieldLabel({}, m_card);
    stack->addWidget(Controls::labelled(m_numberLabel,
                                        boundField(QStringLiteral("editor.card.number"),
                                                   QStringLiteral("4242 4242 4242 4242"), inPart<&VaultItem::card, &PaymentCardDetails::number>,
                                                   KeloStudioStyle::callout, m_card),
                                        m_card));
    // Expiry and CVV are short, so they share a row and split its width between them.
    QHBoxLayout* row = kindSideBySide();
    row->addWidget(Controls::labelled(
        Controls::fieldLabel(QStringLiteral("Expiry (MM/YY)"), m_card),
        boundField(QStringLiteral("editor.card.expiry"), QStringLiteral("08/29"), inPart<&VaultItem::card, &PaymentCardDetails::expiry>, 0, m_card),
        m_card));
    row->addWidget(Controls::labelled(
        Controls::fieldLabel(QStringLiteral("CVV"), m_card),
        boundField(QStringLiteral("editor.card.cvv"), QStringLiteral("123"), inPart<&VaultItem::card, &PaymentCardDetails::cvv>, 0, m_card), m_card));
    stack->addLayout(row);
}

// Only the relying party and the credential ID live in the passkey part. Username and URL are the
// item's own members, so what was typed on the login card shows here too after a change of kind.
void VaultItemEditorKindSection::buildPasskeyCard()
{
    m_passkey = Controls::sectionCard(Controls::rowSpacing, this);
    QVBoxLayout* stack = m_passkey->contentLayout();
    stack->addWidget(Controls::labelled(Controls::fieldLabel(QStringLiteral("Relying Party ID (RP ID)"), m_passkey),
                                        boundField(QStringLiteral("editor.passkey.rpid"), QStringLiteral("github.com"),
                                                   inPart<&VaultItem::passkey, &PasskeyDetails::rpID>, 0, m_passkey),
                                        m_passkey));
    stack->addWidget(Controls::labelled(Controls::fieldLabel(QStringLiteral("Username / Account"), m_passkey),
                                        boundField(QStringLiteral("editor.passkey.username"), kindSampleEmail,
                                                   inLine<&VaultItem::username>, 0, m_passkey),
                                        m_passkey));
    stack->addWidget(Controls::labelled(Controls::fieldLabel(QStringLiteral("Credential ID"), m_passkey),
                                        boundField(QStringLiteral("editor.passkey.credential"),
                                                   QStringLiteral("cred_..."), inPart<&VaultItem::passkey, &PasskeyDetails::credentialID>,
                                                   KeloStudioStyle::caption, m_passkey),
                                        m_passkey));
    stack->addWidget(Controls::labelled(
        Controls::fieldLabel(QStringLiteral("URL"), m_passkey),
        boundField(QStringLiteral("editor.passkey.url"), kindSampleURL, inLine<&VaultItem::url>, 0, m_passkey), m_passkey));
}

// Brings every widget into line with the draft and the language. Hidden cards are updated as well,
// so a card is already filled in when a change of kind shows it.
void VaultItemEditorKindSection::refresh()
{
    const VornLanguage language = m_settingsAndLinks.language();
    const VaultItem& draft = m_state.draft();
    const VaultItemKind kind = draft.kind;
    const bool isToken = kind == VaultItemKind::apiToken;

    // The conditions exclude one another, so one card at most is visible; login and API token
    // share the first.
    m_credential->setVisible(kind == VaultItemKind::login || isToken);
    m_env->setVisible(kind == VaultItemKind::envSecret);
    m_ssh->setVisible(kind == VaultItemKind::sshKey);
    m_database->setVisible(kind == VaultItemKind::database);
    m_card->setVisible(kind == VaultItemKind::paymentCard);
    m_passkey->setVisible(kind == VaultItemKind::passkey);
    // A secure note has no card of its own. Hiding the whole section keeps it from taking up space
    // in the editor.
    setVisible(kind != VaultItemKind::secureNote);

    // Captions that depend on the kind or the language are set on every call; the fixed ones were
    // given at build time.
    m_credentialUserLabel->setText(isToken ? QStringLiteral("Key ID / Scope")
                                           : Controls::localized("Username / Email", "Kullanıcı Adı / E-posta",
                                                                 language));
    m_holderLabel->setText(Controls::localized("Cardholder Name", "Kart Sahibi", language));
    m_numberLabel->setText(Controls::localized("Card Number", "Kart Numarası", language));

    // Reads go through read(), which does not make the draft hold a part, so filling in the fields
    // of other kinds adds nothing to it. Several fields can show one member: an edited username
    // reaches all three username fields here.
    for (const Binding& binding : m_bindings) {
        Controls::setText(binding.field, binding.text.read(draft));
        // labelled() names a field only if its caption had text when the card was built. Fields
        // with translated captions, such as the cardholder's, arrive here without a name and take
        // their placeholder; later calls find it set and skip this.
        if (binding.field->accessibleName().isEmpty()) {
            binding.field->setAccessibleName(binding.field->placeholderText());
        }
    }
    // Stays at -1 when the stored engine is not in the list. The picker then shows no selection,
    // and the draft keeps its value until the user picks an entry. A stored "duckdb" gives 4.
    int engineIndex = -1;
    for (std::size_t i = 0; i < engines().size(); ++i) {
        if (draft.database->engine == engines()[i].value) {
            engineIndex = static_cast<int>(i);
        }
    }
    m_enginePicker->setCurrentIndex(engineIndex);
    // While the user types, only parsable text reaches the draft and the field keeps what was typed.
    if (!m_portField->hasFocus()) {
        // Rewriting the text during typing would reformat it and move the cursor. A field that has
        // the focus is brought back to the stored port by the editingFinished handler instead.
        m_portField->setText(QLocale().toString(static_cast<qlonglong>(draft.database->port)));
    }
    // The two password rows and the two blocks are not in m_bindings, so each needs its own call.
    // Their captions and contents follow the same draft and language.
    m_credentialPassword->refresh();
    m_databasePassword->refresh();
    m_env->refresh();
    m_ssh->refresh();
}
