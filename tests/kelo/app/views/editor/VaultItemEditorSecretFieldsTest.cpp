#include "SystemSources.h"
#include "VornQtTestSupport.h"

#include "kelo/app/viewmodels/KeloStudioViewModelFixture.h"
#include "kelo/app/views/editor/VaultItemEditorSheet.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include "kelo/app/views/editor/VaultItemEditorUIState.h"
#include "vornkit/desktop/design/VornSecretLineEdit.h"

namespace {

// How many times `first` directly followed by `second`, both as UTF-16LE, lies in this process's writable private
// memory. The text is given in halves so that the search itself never holds it whole. Mappings larger than 1 GiB
// are a sanitizer's reservations, not data.
std::size_t utf16CopiesInMemory(std::string_view first, std::string_view second)
{
    const auto wide = [](std::string_view ascii) {
        std::string out;
        for (const char c : ascii) {
            out.push_back(c);
            out.push_back('\0');
        }
        return out;
    };
    const std::string head = wide(first);
    const std::string tail = wide(second);
    std::vector<std::pair<std::uintptr_t, std::uintptr_t>> regions;
    {
        std::ifstream maps("/proc/self/maps");
        std::string line;
        while (std::getline(maps, line)) {
            std::istringstream fields(line);
            std::string range;
            std::string permissions;
            fields >> range >> permissions;
            if (permissions.size() < 4 || permissions[0] != 'r' || permissions[1] != 'w' || permissions[3] != 'p' ||
                line.find("[v") != std::string::npos) {
                continue;
            }
            const auto dash = range.find('-');
            const std::uintptr_t begin = std::stoull(range.substr(0, dash), nullptr, 16);
            const std::uintptr_t end = std::stoull(range.substr(dash + 1), nullptr, 16);
            if (end - begin <= (std::uintptr_t{1} << 30)) {
                regions.emplace_back(begin, end);
            }
        }
    }
    const int memory = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
    EXPECT_GE(memory, 0);
    constexpr std::size_t chunk = std::size_t{1} << 20;
    const std::size_t whole = head.size() + tail.size();
    std::vector<char> buffer(chunk + whole);
    std::size_t copies = 0;
    for (const auto& [begin, end] : regions) {
        for (std::uintptr_t at = begin; at < end; at += chunk) {
            const std::size_t size = std::min<std::size_t>(chunk + whole, end - at);
            const ssize_t got = ::pread(memory, buffer.data(), size, static_cast<off_t>(at));
            if (got <= 0) {
                continue;
            }
            const std::size_t read = static_cast<std::size_t>(got);
            // A match is counted in the chunk it starts in; the overlap only completes it.
            const std::size_t starts = std::min(read, chunk);
            for (std::size_t from = 0; from < starts;) {
                const void* hit = ::memmem(buffer.data() + from, read - from, head.data(), head.size());
                if (hit == nullptr) {
                    break;
                }
                const auto position = static_cast<std::size_t>(static_cast<const char*>(hit) - buffer.data());
                if (position >= starts) {
                    break;
                }
                if (position + whole <= read &&
                    std::memcmp(buffer.data() + position + head.size(), tail.data(), tail.size()) == 0) {
                    ++copies;
                }
                from = position + 1;
            }
        }
    }
    ::close(memory);
    // The buffer held what was read; it is wiped so that no later scan counts it.
    std::fill(buffer.begin(), buffer.end(), '\0');
    return copies;
}

class VaultItemEditorSecretFieldsTest : public KeloStudioViewModelFixture {
protected:
    void SetUp() override
    {
        VornQtTestSupport::application();
        KeloStudioViewModelFixture::SetUp();
        makeModel();
        createVault();
    }

    void TearDown() override
    {
        sheet.reset();
        KeloStudioViewModelFixture::TearDown();
    }

    VaultItemEditorSheet& openSheet()
    {
        sheet = std::make_unique<VaultItemEditorSheet>(model->context(), model->items(), model->editorSheet(),
                                                       model->settingsAndLinks(), model->editorSheet().editingItem(),
                                                       model->editorSheet().draftNewItemKind());
        sheet->show();
        VornQtTestSupport::settle();
        return *sheet;
    }

    void clickAll(const char* name)
    {
        for (QPushButton* button : sheet->findChildren<QPushButton*>(QString::fromUtf8(name))) {
            if (button->isVisibleTo(sheet.get()) && button->isEnabled()) {
                button->click();
                VornQtTestSupport::settle();
                return;
            }
        }
    }

    std::unique_ptr<VaultItemEditorSheet> sheet;
};

} // namespace

// Every one-line field of the editor, for every kind with a custom field and a .env row added, wipes what it held:
// any of them may hold a password, a card number, a CVV, a PIN, a token, a one-time-code seed or a .env value.
TEST_F(VaultItemEditorSecretFieldsTest, EveryLineFieldOfEveryKindIsASecretField)
{
    for (const VaultItemKind kind : VaultItemKinds::allCases) {
        SCOPED_TRACE(std::string(rawValue(kind)));
        model->editorSheet().beginNewItem(kind);
        openSheet();
        clickAll("editor.fields.add");
        clickAll("editor.env.add");
        const QList<QLineEdit*> fields = sheet->findChildren<QLineEdit*>();
        ASSERT_FALSE(fields.isEmpty());
        for (QLineEdit* field : fields) {
            EXPECT_NE(dynamic_cast<VornSecretLineEdit*>(field), nullptr) << field->objectName().toStdString();
        }
        sheet->reject();
        sheet.reset();
    }
}

// A password overwritten in the editor leaves no copy in memory once the vault is locked: neither the text the field
// held nor the one it showed.
TEST_F(VaultItemEditorSecretFieldsTest, AnOverwrittenPasswordIsGoneAfterTheLock)
{
    constexpr std::string_view head = "Qz7-canary-";
    constexpr std::string_view tail = "old-pass-Wk4";
    VaultItem item = VaultItem::makeNew(VaultItemKind::login, "Bank", SecretEnvironment::personal, *clock, *random);
    item.password = std::string(head) + std::string(tail);
    model->items().upsertItem(item);
    flushSaves();
    VaultItemEditorUIState::wipeSecrets(item);

    model->editorSheet().beginEditItem(*model->items().storedItem(item.id));
    openSheet();
    QLineEdit* password = nullptr;
    for (QLineEdit* field : sheet->findChildren<QLineEdit*>(QStringLiteral("editor.password"))) {
        if (field->isVisibleTo(sheet.get())) {
            password = field;
        }
    }
    ASSERT_NE(password, nullptr);
    ASSERT_EQ(password->text().size(), static_cast<qsizetype>(head.size() + tail.size()));
    password->setFocus();
    password->selectAll();
    QTest::keyClicks(password, QStringLiteral("brand new"));
    VornQtTestSupport::settle();

    model->session().lockVault(std::string("test"));
    VornQtTestSupport::settle();
    sheet.reset();
    flushSaves();
    VornQtTestSupport::settle();
    EXPECT_EQ(utf16CopiesInMemory(head, tail), 0U);
}
