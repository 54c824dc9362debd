#include "kelo/core/services/ImportExportEngineKeePassXML.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <expat.h>

#include "kelo/core/services/ExternalVaultImportError.h"
#include "kelo/core/services/ImportExportError.h"
#include "kelo/core/services/KeePassXMLParserDelegate.h"

namespace {

// Far deeper than any real database's groups, low enough that a document of unclosed elements stops before
// expat's element stack grows large.
constexpr std::int64_t maxElementDepth = 65536;

// What the expat callbacks share. Exceptions must not cross expat's C frames, so a callback that fails
// stores its exception, stops the parser, and the driver rethrows it.
struct ParseState {
    XML_Parser parser = nullptr;
    KeePassXMLParserDelegate* delegate = nullptr;
    std::string_view document;
    std::exception_ptr failure;
    bool refusedDeclaration = false;
    XML_Size refusedLine = 0;
    std::int64_t elementDepth = 0;
};

ParseState& stateOf(void* userData) { return *static_cast<ParseState*>(userData); }

template <typename Body>
void guarded(ParseState& state, Body&& body) noexcept
{
    if (state.failure) {
        return;
    }
    try {
        body();
    } catch (...) {
        state.failure = std::current_exception();
        XML_StopParser(state.parser, XML_FALSE);
    }
}

void XMLCALL startElement(void* userData, const XML_Char* name, const XML_Char** attributes)
{
    ParseState& state = stateOf(userData);
    guarded(state, [&] {
        if (++state.elementDepth > maxElementDepth) {
            throw ExternalVaultImportError::invalidKeePassXML(
                "line " + std::to_string(XML_GetCurrentLineNumber(state.parser)) + ": elements nested more than " +
                std::to_string(maxElementDepth) + " deep");
        }
        std::vector<KeePassXMLParserDelegate::Attribute> list;
        for (const XML_Char** attribute = attributes; attribute[0] != nullptr; attribute += 2) {
            list.emplace_back(attribute[0], attribute[1]);
        }
        state.delegate->didStartElement(name, list, XML_GetCurrentLineNumber(state.parser));
    });
}

void XMLCALL endElement(void* userData, const XML_Char* name)
{
    ParseState& state = stateOf(userData);
    guarded(state, [&] {
        --state.elementDepth;
        state.delegate->didEndElement(name);
    });
}

void XMLCALL characterData(void* userData, const XML_Char* text, int length)
{
    ParseState& state = stateOf(userData);
    guarded(state, [&] {
        const XML_Index at = XML_GetCurrentByteIndex(state.parser);
        const std::string_view source =
            at < 0 ? std::string_view()
                   : state.document.substr(std::min(state.document.size(), static_cast<std::size_t>(at)));
        state.delegate->foundCharacters(std::string_view(text, static_cast<std::size_t>(length)), source);
    });
}

// A document type declaration is where entity expansion attacks and external entities live; a KeePass
// export never has one, so the whole document is refused.
void refuseDeclaration(ParseState& state)
{
    if (!state.refusedDeclaration) {
        state.refusedDeclaration = true;
        state.refusedLine = XML_GetCurrentLineNumber(state.parser);
    }
    XML_StopParser(state.parser, XML_FALSE);
}

void XMLCALL startDoctype(void* userData, const XML_Char*, const XML_Char*, const XML_Char*, int)
{
    refuseDeclaration(stateOf(userData));
}

void XMLCALL entityDeclaration(void* userData, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                               const XML_Char*, const XML_Char*, const XML_Char*)
{
    refuseDeclaration(stateOf(userData));
}

int XMLCALL refuseExternalEntity(XML_Parser, const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*)
{
    return XML_STATUS_ERROR;
}

// At most the items the document can give, from a count of its tags: an entry needs a value to become one. Only a
// hint for sizing the list, so a tag in a comment counts too; never more than one import takes.
std::size_t expectedItems(std::string_view document)
{
    const auto count = [document](std::string_view tag) {
        std::size_t found = 0;
        for (std::size_t at = document.find(tag); at != std::string_view::npos; at = document.find(tag, at + tag.size())) {
            ++found;
        }
        return found;
    };
    return std::min({count("<Entry>"), count("<Value"), ImportExportError::maxImportItems});
}

// The entries outside any history, counted by a parse that builds nothing, so that a document holding more than
// one import takes is refused before a single item is made. It stops at the first fault, which the building parse
// then reports.
struct EntryCount {
    XML_Parser parser = nullptr;
    std::size_t entries = 0;
    std::int64_t historyDepth = 0;
    std::int64_t elementDepth = 0;
};

void XMLCALL countStart(void* userData, const XML_Char* name, const XML_Char**)
{
    EntryCount& count = *static_cast<EntryCount*>(userData);
    const std::string_view element(name);
    if (++count.elementDepth > maxElementDepth) {
        XML_StopParser(count.parser, XML_FALSE);
    } else if (element == "History") {
        ++count.historyDepth;
    } else if (element == "Entry" && count.historyDepth == 0) {
        ++count.entries;
    }
}

void XMLCALL countEnd(void* userData, const XML_Char* name)
{
    EntryCount& count = *static_cast<EntryCount*>(userData);
    --count.elementDepth;
    if (std::string_view(name) == "History") {
        count.historyDepth = std::max<std::int64_t>(0, count.historyDepth - 1);
    }
}

void XMLCALL stopAtDeclaration(void* userData, const XML_Char*, const XML_Char*, const XML_Char*, int)
{
    XML_StopParser(static_cast<EntryCount*>(userData)->parser, XML_FALSE);
}

struct ParserFree {
    void operator()(XML_Parser parser) const noexcept { XML_ParserFree(parser); }
};

// The parser copies what it is given into a buffer of its own before reading it, so a document given whole is held
// twice; given in pieces, only the current piece and an unfinished token are.
constexpr std::size_t documentPieceBytes = std::size_t{64} * 1024;
// The parser tells the encoding from the first bytes; when they arrive a few at a time it places an error in them
// at another column.
constexpr std::size_t firstPieceBytes = 1024;

// Text is handed on as it is read, but a tag (its attributes included), a comment or a processing instruction is one
// token that the parser holds whole, in its buffer and again decoded: none in a real export comes near this size.
constexpr std::size_t maxTokenBytes = std::size_t{1} << 20;

XML_Status parseInPieces(XML_Parser parser, std::span<const std::uint8_t> document, std::size_t pieceBytes,
                         std::size_t& scanned)
{
    std::size_t fed = 0;
    for (;;) {
        // A token still open at a piece's end is read again from its start with the next piece, so the next piece
        // is at least as long as that token so far: a long token is read a bounded number of times, not once a piece.
        const XML_Index reached = XML_GetCurrentByteIndex(parser);
        const std::size_t unfinished = reached < 0 ? 0 : fed - std::min(fed, static_cast<std::size_t>(reached));
        if (unfinished > maxTokenBytes) {
            throw ExternalVaultImportError::invalidKeePassXML(
                "line " + std::to_string(XML_GetCurrentLineNumber(parser)) +
                ": a tag, comment or processing instruction longer than " + std::to_string(maxTokenBytes >> 20) +
                " MiB");
        }
        const std::size_t least = fed == 0 ? std::max(pieceBytes, firstPieceBytes) : pieceBytes;
        const std::size_t size = std::min(std::max(least, unfinished), document.size() - fed);
        const bool last = fed + size == document.size();
        scanned += unfinished + size;
        const XML_Status status = XML_Parse(parser, reinterpret_cast<const char*>(document.data() + fed),
                                            static_cast<int>(size), last ? XML_TRUE : XML_FALSE);
        fed += size;
        if (status != XML_STATUS_OK || last) {
            return status;
        }
    }
}

using ParserHandle = std::unique_ptr<std::remove_pointer_t<XML_Parser>, ParserFree>;

ParserHandle makeParser()
{
    ParserHandle parser(XML_ParserCreate(nullptr));
    if (!parser) {
        throw std::bad_alloc();
    }
    XML_SetExternalEntityRefHandler(parser.get(), refuseExternalEntity);
    XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);
    return parser;
}

// Refuses a document with more entries than one import takes, before anything is built. Only a document whose text
// holds that many "<Entry" tags is parsed for the count: every element named Entry starts with them.
void refuseTooManyEntries(std::span<const std::uint8_t> document, std::size_t pieceBytes)
{
    const std::string_view text(reinterpret_cast<const char*>(document.data()), document.size());
    constexpr std::string_view entryTag = "<Entry";
    std::size_t tags = 0;
    for (std::size_t at = text.find(entryTag); at != std::string_view::npos && tags <= ImportExportError::maxImportItems;
         at = text.find(entryTag, at + entryTag.size())) {
        ++tags;
    }
    if (tags <= ImportExportError::maxImportItems) {
        return;
    }
    const ParserHandle parser = makeParser();
    EntryCount count;
    count.parser = parser.get();
    XML_SetUserData(parser.get(), &count);
    XML_SetElementHandler(parser.get(), countStart, countEnd);
    XML_SetStartDoctypeDeclHandler(parser.get(), stopAtDeclaration);
    std::size_t scanned = 0;
    (void)parseInPieces(parser.get(), document, pieceBytes, scanned);
    ImportExportError::requireImportableItemCount(count.entries);
}

} // namespace

namespace ImportExportEngine::detail {

ImportReport importKeePassXMLReportInPieces(std::span<const std::uint8_t> document, const VornClock& clock,
                                            VornRandomSource& random, std::size_t pieceBytes, std::size_t* scannedBytes,
                                            ImportReport::Allowance allowance)
{
    ImportExportError::requireImportableSize(document.size());

    pieceBytes = std::max<std::size_t>(pieceBytes, 1);
    refuseTooManyEntries(document, pieceBytes);

    const ParserHandle parser = makeParser();
    KeePassXMLParserDelegate delegate(clock, random, ImportReport::Budget(document.size(), allowance));
    delegate.reserveItems(
        expectedItems(std::string_view(reinterpret_cast<const char*>(document.data()), document.size())));
    ParseState state;
    state.parser = parser.get();
    state.delegate = &delegate;
    state.document = std::string_view(reinterpret_cast<const char*>(document.data()), document.size());
    XML_SetUserData(parser.get(), &state);
    XML_SetElementHandler(parser.get(), startElement, endElement);
    XML_SetCharacterDataHandler(parser.get(), characterData);
    XML_SetStartDoctypeDeclHandler(parser.get(), startDoctype);
    XML_SetEntityDeclHandler(parser.get(), entityDeclaration);

    std::size_t scanned = 0;
    const XML_Status status = parseInPieces(parser.get(), document, pieceBytes, scanned);
    if (scannedBytes != nullptr) {
        *scannedBytes = scanned;
    }
    if (state.failure) {
        std::rethrow_exception(state.failure);
    }
    if (state.refusedDeclaration) {
        throw ExternalVaultImportError::invalidKeePassXML("line " + std::to_string(state.refusedLine) +
                                                          ": document type declarations are not accepted");
    }
    if (status != XML_STATUS_OK) {
        throw ExternalVaultImportError::invalidKeePassXML(
            "line " + std::to_string(XML_GetCurrentLineNumber(parser.get())) + ", column " +
            std::to_string(XML_GetCurrentColumnNumber(parser.get())) + ": " +
            XML_ErrorString(XML_GetErrorCode(parser.get())));
    }
    if (!delegate.sawKeePassRoot()) {
        throw ExternalVaultImportError::invalidKeePassXML("no KeePassFile element");
    }
    return delegate.takeReport();
}

} // namespace ImportExportEngine::detail

namespace ImportExportEngine {

ImportReport importKeePassXMLReport(std::span<const std::uint8_t> document, const VornClock& clock,
                                    VornRandomSource& random, ImportReport::Allowance allowance)
{
    return detail::importKeePassXMLReportInPieces(document, clock, random, documentPieceBytes, nullptr, allowance);
}

std::vector<VaultItem> importKeePassXML(std::span<const std::uint8_t> document, const VornClock& clock,
                                        VornRandomSource& random)
{
    return importKeePassXMLReport(document, clock, random).items;
}

std::vector<VaultItem> importKeePassXML(std::string_view document, const VornClock& clock, VornRandomSource& random)
{
    return importKeePassXML(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(document.data()), document.size()), clock,
        random);
}

} // namespace ImportExportEngine
