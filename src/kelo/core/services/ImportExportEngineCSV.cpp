#include "kelo/core/services/ImportExportEngineCSV.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>

#include "kelo/core/services/ImportExportError.h"
#include "vornkit/files/VornPrivateFile.h"
#include "vornkit/utilities/VornByteFormatter.h"
#include "vornkit/utilities/VornPlainText.h"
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

// Past this size a cell is measured and given its whole room at once: growing by doubling would copy a long cell
// and, for a moment, hold it twice over. Such a cell is moved from buffer to buffer; a shorter one is copied.
constexpr std::size_t longCellBytes = std::size_t{1} << 20;

// The column of each role, found while the header's cells stream past: for each role the first column holding
// its highest-priority word. Only these columns' cells are kept from the data rows.
class CSVColumns {
public:
    enum Role : std::size_t { title, url, username, password, otp, notes, tags, roleCount };
    using Cells = std::array<std::string, roleCount>;

    void offer(std::size_t column, std::string_view cell)
    {
        const std::string trimmed = VornUnicodeText::trimmed(cell);
        // A character is at most four bytes and lower-cases to at least one, so a longer cell cannot become a
        // header word (and lower-casing a huge cell is spared).
        if (trimmed.empty() || trimmed.size() > 4 * longestWord) {
            return;
        }
        const std::string word = VornUnicodeText::lowercased(trimmed);
        for (std::size_t role = 0; role < roleCount; ++role) {
            const std::span<const std::string_view> words = wordsOf(static_cast<Role>(role));
            const auto found = std::find(words.begin(), words.end(), word);
            const auto priority = static_cast<std::size_t>(found - words.begin());
            if (found != words.end() && (!m_column[role] || priority < m_priority[role])) {
                m_column[role] = column;
                m_priority[role] = priority;
            }
        }
    }

    [[nodiscard]] bool has(Role role) const { return m_column[role].has_value(); }

    // Puts `cell` in its role's place in `cells` when its column is a role's: a long cell is moved there, a short
    // one copied into the place's own buffer, so each buffer serves row after row at the size of its column.
    void keep(std::size_t column, std::string& cell, Cells& cells) const
    {
        for (std::size_t role = 0; role < roleCount; ++role) {
            if (m_column[role] == column) {
                if (cell.size() >= longCellBytes) {
                    cells[role] = std::move(cell);
                } else {
                    cells[role].assign(cell);
                }
                return;
            }
        }
    }

private:
    static constexpr std::size_t longestWord = 14; // "login_password"

    static std::span<const std::string_view> wordsOf(Role role)
    {
        switch (role) {
        case title:
            return titleWords;
        case url:
            return urlWords;
        case username:
            return usernameWords;
        case password:
            return passwordWords;
        case otp:
            return otpWords;
        case notes:
            return notesWords;
        case tags:
        case roleCount:
            break;
        }
        return tagsWords;
    }

    std::array<std::optional<std::size_t>, roleCount> m_column {};
    // The position of the column's word in its role's list; lower wins.
    std::array<std::size_t, roleCount> m_priority {};
};

// The cell trimmed as VornUnicodeText::trimmed does, as an item keeps it: a short one copied out at its size (its
// buffer stays for the next row), a long one trimmed in the buffer it was read into and moved, not copied.
std::string keptText(std::string& cell)
{
    const std::string_view kept = VornPlainText::trimWhitespaceAndNewlines(cell);
    if (cell.size() < longCellBytes) {
        return std::string(kept);
    }
    const auto start = static_cast<std::size_t>(kept.data() - cell.data());
    const std::size_t length = kept.size();
    cell.erase(start + length);
    cell.erase(0, start);
    return fittedText(std::move(cell));
}

// The tags of a cell, at most ImportReport::maxItemParts of them; `cut` tells whether there were more.
std::vector<std::string> splitTags(std::string_view cell, bool& cut)
{
    std::vector<std::string> tags;
    cut = false;
    std::size_t start = 0;
    while (start <= cell.size()) {
        const std::size_t end = std::min(cell.find_first_of(";,", start), cell.size());
        const std::string_view piece = VornPlainText::trimWhitespaceAndNewlines(cell.substr(start, end - start));
        if (!piece.empty()) {
            if (tags.size() == ImportReport::maxItemParts) {
                cut = true;
                break;
            }
            tags.push_back(VornUnicodeText::trimmed(piece));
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

// Reads the rows of a CSV text one at a time, handing each cell to the caller as it ends, so an import keeps only
// the cells it uses: one row of millions of empty cells costs no memory.
class CSVRowReader {
public:
    explicit CSVRowReader(std::string_view text) : m_text(text)
    {
        if (m_text.starts_with(byteOrderMark)) {
            m_text.remove_prefix(byteOrderMark.size());
        }
    }

    // Reads the next row that is not one empty cell, calling `take(column, cell)` for each of its cells in order
    // (`cell` may be moved from); false at the end.
    template <typename Take>
    bool next(Take&& take)
    {
        while (m_at < m_text.size()) {
            if (readRow(take)) {
                return true;
            }
        }
        return false;
    }

    // The next row's cells into `row` (its cells replaced).
    bool next(std::vector<std::string>& row)
    {
        row.clear();
        return next([&row](std::size_t, std::string& cell) { row.push_back(std::move(cell)); });
    }

    // Where the quote opened that the text's end left open (so the rest of the text became one cell), if one did.
    [[nodiscard]] std::optional<std::size_t> unclosedQuote() const { return m_unclosedQuote; }
    // The line, counted from 1, of a position `unclosedQuote` gave; CR, LF and CRLF end lines as they end rows.
    [[nodiscard]] std::size_t lineOf(std::size_t position) const
    {
        std::size_t line = 1;
        for (std::size_t i = 0; i < position && i < m_text.size(); ++i) {
            if (m_text[i] == '\n' || (m_text[i] == '\r' && (i + 1 >= m_text.size() || m_text[i + 1] != '\n'))) {
                ++line;
            }
        }
        return line;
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
    // False for a row of one empty cell, which hands nothing on: a cell goes to `take` only once a comma or a
    // non-empty last cell shows that the row is not blank.
    template <typename Take>
    bool readRow(Take& take)
    {
        std::size_t column = 0;
        const auto endRow = [&] {
            if (column == 0 && m_cell.empty()) {
                return false;
            }
            take(column, m_cell);
            m_cell.clear();
            return true;
        };
        m_cell.clear();
        bool inQuotes = false;
        std::size_t quoteOpenedAt = 0;
        for (; m_at < m_text.size(); ++m_at) {
            const char c = m_text[m_at];
            if (inQuotes) {
                if (c == '"') {
                    if (m_at + 1 < m_text.size() && m_text[m_at + 1] == '"') {
                        keep('"', true);
                        ++m_at;
                    } else {
                        inQuotes = false;
                    }
                } else {
                    keep(c, true);
                }
                continue;
            }
            switch (c) {
            case '"':
                inQuotes = true;
                quoteOpenedAt = m_at;
                break;
            case ',':
                take(column++, m_cell);
                m_cell.clear();
                break;
            case '\r':
                if (m_at + 1 < m_text.size() && m_text[m_at + 1] == '\n') {
                    ++m_at;
                }
                ++m_at;
                return endRow();
            case '\n':
                ++m_at;
                return endRow();
            default:
                keep(c, false);
                break;
            }
        }
        if (inQuotes) {
            m_unclosedQuote = quoteOpenedAt;
        }
        return endRow();
    }

    // Adds the byte at m_at (or the quote it stands for) to the cell; a long cell is given its whole room once, in a
    // new buffer of just that size (reserving in place may round it up to twice the old room).
    void keep(char c, bool inQuotes)
    {
        if (m_cell.size() == m_cell.capacity() && m_cell.size() >= longCellBytes) {
            std::string room;
            room.reserve(m_cell.size() + restOfCell(inQuotes));
            room.append(m_cell);
            m_cell.swap(room);
        }
        m_cell.push_back(c);
    }

    // The bytes the cell being read still gets from m_at on (that one included), counted without keeping them.
    [[nodiscard]] std::size_t restOfCell(bool inQuotes) const
    {
        std::size_t count = 0;
        for (std::size_t i = m_at; i < m_text.size(); ++i) {
            const char c = m_text[i];
            if (inQuotes) {
                if (c != '"') {
                    ++count;
                } else if (i + 1 < m_text.size() && m_text[i + 1] == '"') {
                    ++count;
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else if (c == '"') {
                inQuotes = true;
            } else if (c == ',' || c == '\r' || c == '\n') {
                break;
            } else {
                ++count;
            }
        }
        return count;
    }

    std::string_view m_text;
    std::size_t m_at = 0;
    std::optional<std::size_t> m_unclosedQuote;
    // The cell being read; its buffer is reused from cell to cell.
    std::string m_cell;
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

ImportReport importCSVReport(std::string_view text, const VornClock& clock, VornRandomSource& random,
                             ImportReport::Allowance allowance)
{
    if (text.size() > ImportExportError::maxInputBytes) {
        throw ImportExportError(ImportExportError::Case::inputTooLarge);
    }
    requireUTF8(text);
    CSVRowReader reader(text);
    CSVColumns columns;
    if (!reader.next([&columns](std::size_t column, std::string& cell) { columns.offer(column, cell); })) {
        throw ImportExportError(ImportExportError::Case::invalidCSV, "no header row");
    }
    const std::size_t dataRows = reader.countRemaining();
    ImportExportError::requireImportableItemCount(dataRows);
    if (dataRows == 0) {
        throw ImportExportError(ImportExportError::Case::invalidCSV, "no data row after the header");
    }
    if (!columns.has(CSVColumns::title) && !columns.has(CSVColumns::url) && !columns.has(CSVColumns::username) &&
        !columns.has(CSVColumns::password)) {
        throw ImportExportError(ImportExportError::Case::invalidCSV,
                                "header row: no title, URL, username or password column");
    }

    ImportReport::Budget budget(text.size(), allowance);
    ImportReport report;
    std::vector<VaultItem>& items = report.items;
    items.reserve(dataRows);
    CSVColumns::Cells cells;
    const auto keep = [&](std::size_t column, std::string& cell) { columns.keep(column, cell, cells); };
    while (true) {
        // A long cell's buffer, when trimming left it to its place, is not kept for the rows after.
        for (std::string& cell : cells) {
            if (cell.capacity() >= longCellBytes) {
                std::string().swap(cell);
            }
            cell.clear();
        }
        if (!reader.next(keep)) {
            break;
        }
        std::string title = keptText(cells[CSVColumns::title]);
        std::string url = keptText(cells[CSVColumns::url]);
        std::string username = keptText(cells[CSVColumns::username]);
        if (title.empty()) {
            title = !url.empty() ? url : !username.empty() ? username : std::string(fallbackTitle);
        }
        VaultItem item = VaultItem::makeNew(VaultItemKind::login, std::move(title), SecretEnvironment::personal,
                                            clock, random);
        item.username = std::move(username);
        item.password = keptText(cells[CSVColumns::password]);
        item.url = std::move(url);
        item.totpURI = keptText(cells[CSVColumns::otp]);
        item.notes = keptText(cells[CSVColumns::notes]);
        bool tagsCut = false;
        item.tags = splitTags(VornUnicodeText::trimmed(cells[CSVColumns::tags]), tagsCut);
        const std::string row = "row " + std::to_string(items.size() + 1);
        budget.spend(ImportReport::Budget::beyondOrdinary(ImportReport::Budget::itemCost(item)), row);
        items.push_back(std::move(item));
        if (tagsCut) {
            report.warnings.push_back({ImportReport::Warning::partsLeftOut, 0,
                                       ImportReport::noticeTitle(items.back().title), ImportReport::PartList::tags});
            budget.spend(ImportReport::Budget::noticeCost(report.warnings.back()), row);
        }
    }
    if (const std::optional<std::size_t> quote = reader.unclosedQuote()) {
        report.warnings.push_back({ImportReport::Warning::unclosedQuote, reader.lineOf(*quote), {}, {}});
    }
    return report;
}

std::vector<VaultItem> importCSV(std::string_view text, const VornClock& clock, VornRandomSource& random)
{
    return importCSVReport(text, clock, random).items;
}

} // namespace ImportExportEngine
