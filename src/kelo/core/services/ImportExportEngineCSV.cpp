#include "kelo/core/services/ImportExportEngineCSV.h"

#include <algorithm>
#include <array>
#include <optional>

#include "kelo/core/services/ImportExportError.h"
#include "vornkit/files/VornPrivateFile.h"
#include "vornkit/utilities/VornByteFormatter.h"
#include "vornkit/utilities/VornUnicodeText.h"
#include "vornkit/utilities/VornUtf8.h"

namespace {

constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view fallbackTitle = "Imported Login";
constexpr std::string_view exportTagSeparator = "; ";

// Header words of each column role, in priority order; the first word present decides the column.
constexpr std::array<std::string_view, 5> titleWords = {"title", "name", "service", "item", "account"};
constexpr std::array<std::string_view, 5> urlWords = {"url", "website", "uri", "login_uri", "origin"};
constexpr std::array<std::string_view, 5> usernameWords = {"username", "user", "login_username", "email", "login"};
constexpr std::array<std::string_view, 4> passwordWords = {"password", "pass", "login_password", "secret"};
constexpr std::array<std::string_view, 5> otpWords = {"otpauth", "totp", "login_totp", "otp", "2fa"};
constexpr std::array<std::string_view, 4> notesWords = {"notes", "note", "comment", "extra"};
constexpr std::array<std::string_view, 4> tagsWords = {"tags", "folder", "category", "grouping"};

template <std::size_t N>
std::optional<std::size_t> columnIndex(const std::vector<std::string>& header,
                                       const std::array<std::string_view, N>& words)
{
    for (std::string_view word : words) {
        for (std::size_t i = 0; i < header.size(); ++i) {
            if (header[i] == word) {
                return i;
            }
        }
    }
    return std::nullopt;
}

std::string cellAt(const std::vector<std::string>& row, std::optional<std::size_t> column)
{
    if (!column || *column >= row.size()) {
        return {};
    }
    return VornUnicodeText::trimmed(row[*column]);
}

std::vector<std::string> splitTags(std::string_view cell)
{
    std::vector<std::string> tags;
    std::size_t start = 0;
    while (start <= cell.size()) {
        const std::size_t end = std::min(cell.find_first_of(";,", start), cell.size());
        std::string piece = VornUnicodeText::trimmed(cell.substr(start, end - start));
        if (!piece.empty()) {
            tags.push_back(std::move(piece));
        }
        start = end + 1;
    }
    return tags;
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator)
{
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            text += separator;
        }
        text += parts[i];
    }
    return text;
}

// Throws invalidTextEncoding naming the first line that is not UTF-8. A line feed never occurs inside a
// multi-byte sequence, so checking line by line finds the same fault as checking the whole.
void requireUTF8(std::string_view text)
{
    if (VornUtf8::isValid(text)) {
        return;
    }
    std::size_t line = 1;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        if (!VornUtf8::isValid(text.substr(start, end - start))) {
            break;
        }
        ++line;
        start = end + 1;
    }
    throw ImportExportError(ImportExportError::Case::invalidTextEncoding, "line " + std::to_string(line));
}

// Reads the rows of a CSV text one at a time, so an import holds one row besides its items.
class CSVRowReader {
public:
    explicit CSVRowReader(std::string_view text) : m_text(text)
    {
        if (m_text.starts_with(byteOrderMark)) {
            m_text.remove_prefix(byteOrderMark.size());
        }
    }

    // The next row that is not one empty cell, into `row` (its cells replaced); false at the end.
    bool next(std::vector<std::string>& row)
    {
        while (m_at < m_text.size()) {
            readRow(row);
            if (!(row.size() == 1 && row.front().empty())) {
                return true;
            }
        }
        return false;
    }

    // How many rows `next` would still give, found without keeping any cell.
    [[nodiscard]] std::size_t countRemaining() const
    {
        std::size_t count = 0;
        bool inQuotes = false;
        bool rowHasContent = false;
        for (std::size_t i = m_at; i < m_text.size(); ++i) {
            const char c = m_text[i];
            if (inQuotes) {
                if (c != '"') {
                    rowHasContent = true;
                } else if (i + 1 < m_text.size() && m_text[i + 1] == '"') {
                    rowHasContent = true;
                    ++i;
                } else {
                    inQuotes = false;
                }
                continue;
            }
            if (c == '\r' || c == '\n') {
                if (c == '\r' && i + 1 < m_text.size() && m_text[i + 1] == '\n') {
                    ++i;
                }
                count += rowHasContent ? 1 : 0;
                rowHasContent = false;
            } else if (c == '"') {
                inQuotes = true;
            } else {
                rowHasContent = true;
            }
        }
        return count + (rowHasContent ? 1 : 0);
    }

private:
    void readRow(std::vector<std::string>& row)
    {
        row.clear();
        std::string cell;
        bool inQuotes = false;
        for (; m_at < m_text.size(); ++m_at) {
            const char c = m_text[m_at];
            if (inQuotes) {
                if (c == '"') {
                    if (m_at + 1 < m_text.size() && m_text[m_at + 1] == '"') {
                        cell.push_back('"');
                        ++m_at;
                    } else {
                        inQuotes = false;
                    }
                } else {
                    cell.push_back(c);
                }
                continue;
            }
            switch (c) {
            case '"':
                inQuotes = true;
                break;
            case ',':
                row.push_back(std::move(cell));
                cell.clear();
                break;
            case '\r':
                if (m_at + 1 < m_text.size() && m_text[m_at + 1] == '\n') {
                    ++m_at;
                }
                ++m_at;
                row.push_back(std::move(cell));
                return;
            case '\n':
                ++m_at;
                row.push_back(std::move(cell));
                return;
            default:
                cell.push_back(c);
                break;
            }
        }
        row.push_back(std::move(cell));
    }

    std::string_view m_text;
    std::size_t m_at = 0;
};

} // namespace

namespace ImportExportEngine {

VornSecureBuffer exportCSV(const std::vector<VaultItem>& items)
{
    VornSecureBuffer text;
    text.append(csvExportHeader);
    text.push_back('\n');
    for (const VaultItem& item : items) {
        const std::array<std::string, 9> values = {item.title,
                                                   std::string(rawValue(item.kind)),
                                                   item.url,
                                                   item.username,
                                                   item.password,
                                                   item.totpURI,
                                                   std::string(rawValue(item.environment)),
                                                   joined(item.tags, exportTagSeparator),
                                                   item.notes};
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (i > 0) {
                text.push_back(',');
            }
            text.append(VornByteFormatter::csvSafeField(values[i]));
        }
        text.push_back('\n');
    }
    return text;
}

void exportCSVFile(const std::vector<VaultItem>& items, const std::filesystem::path& target)
{
    VornPrivateFile::atomicWrite(target, exportCSV(items).bytes(), 0600, VornPrivateFile::FolderOwner::user);
}

std::vector<std::vector<std::string>> parseCSVRows(std::string_view text)
{
    std::vector<std::vector<std::string>> rows;
    CSVRowReader reader(text);
    std::vector<std::string> row;
    while (reader.next(row)) {
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<VaultItem> importCSV(std::string_view text, const VornClock& clock, VornRandomSource& random)
{
    if (text.size() > ImportExportError::maxInputBytes) {
        throw ImportExportError(ImportExportError::Case::inputTooLarge);
    }
    requireUTF8(text);
    CSVRowReader reader(text);
    std::vector<std::string> row;
    if (!reader.next(row)) {
        throw ImportExportError(ImportExportError::Case::invalidCSV, "no header row");
    }
    const std::vector<std::string> headerCells = std::move(row);
    const std::size_t dataRows = reader.countRemaining();
    ImportExportError::requireImportableItemCount(dataRows);
    if (!reader.next(row)) {
        throw ImportExportError(ImportExportError::Case::invalidCSV, "no data row after the header");
    }
    std::vector<std::string> header;
    header.reserve(headerCells.size());
    for (const std::string& cell : headerCells) {
        header.push_back(VornUnicodeText::lowercased(VornUnicodeText::trimmed(cell)));
    }
    const auto titleColumn = columnIndex(header, titleWords);
    const auto urlColumn = columnIndex(header, urlWords);
    const auto usernameColumn = columnIndex(header, usernameWords);
    const auto passwordColumn = columnIndex(header, passwordWords);
    const auto otpColumn = columnIndex(header, otpWords);
    const auto notesColumn = columnIndex(header, notesWords);
    const auto tagsColumn = columnIndex(header, tagsWords);
    if (!titleColumn && !urlColumn && !usernameColumn && !passwordColumn) {
        throw ImportExportError(ImportExportError::Case::invalidCSV,
                                "header row: no title, URL, username or password column");
    }

    std::vector<VaultItem> items;
    items.reserve(dataRows);
    do {
        std::string title = cellAt(row, titleColumn);
        std::string url = cellAt(row, urlColumn);
        std::string username = cellAt(row, usernameColumn);
        if (title.empty()) {
            title = !url.empty() ? url : !username.empty() ? username : std::string(fallbackTitle);
        }
        VaultItem item = VaultItem::makeNew(VaultItemKind::login, std::move(title), SecretEnvironment::personal,
                                            clock, random);
        item.username = std::move(username);
        item.password = cellAt(row, passwordColumn);
        item.url = std::move(url);
        item.totpURI = cellAt(row, otpColumn);
        item.notes = cellAt(row, notesColumn);
        item.tags = splitTags(cellAt(row, tagsColumn));
        items.push_back(std::move(item));
    } while (reader.next(row));
    return items;
}

} // namespace ImportExportEngine
