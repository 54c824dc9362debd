/*
 * Parses JSON text event by event, either building a tree while handing the elements of chosen
 * arrays to a handler one at a time, or only checking the text. The shared parser drives both
 * classes. In the building one, each value is first routed, by asking the handler, to the
 * document's tree, to a streamed element's own tree, or to nowhere. The level stack and the path
 * grow and shrink together as built containers open and close, so start and end events must
 * balance. A streamed array stays empty in its tree, because its elements go to the handler
 * instead.
 */
#include "vornkit/json/VornJsonStream.h"

#include "vornkit/json/VornJsonSax.h"

#include <memory>
#include <optional>

namespace VornJson {
namespace {

// A tree builder, one per value being built: the document's own tree, and one for each streamed element
// still open (an element may hold streamed arrays of its own). Members the handler does not keep become null and
// nothing inside them is built.
class StreamingBuilder {
public:
    using Builder = detail::TreeBuilder;

    // Both references are kept, so the result and the handler must outlive the builder.
    StreamingBuilder(Json& result, const StreamedValues& handler) : m_root(result), m_handler(handler) {}

    bool null()
    {
        return scalar([](Builder& b) { return b.null(); });
    }
    bool boolean(bool value)
    {
        return scalar([&](Builder& b) { return b.boolean(value); });
    }
    bool number_integer(Json::number_integer_t value)
    {
        return scalar([&](Builder& b) { return b.number_integer(value); });
    }
    bool number_unsigned(Json::number_unsigned_t value)
    {
        return scalar([&](Builder& b) { return b.number_unsigned(value); });
    }
    bool number_float(Json::number_float_t value, const Json::string_t& text)
    {
        return scalar([&](Builder& b) { return b.number_float(value, text); });
    }
    bool string(Json::string_t& value)
    {
        // The size is taken before the event runs, because the tree builder may move the text out.
        // Text of 15 bytes adds nothing beyond the string object; 16 bytes add 17, the terminator
        // included.
        const std::size_t bytes = sizeof(Json::string_t) + (value.size() > shortStringBytes ? value.size() + 1 : 0);
        return scalar([&](Builder& b) { return b.string(value); }, bytes);
    }
    bool binary(Json::binary_t& value)
    {
        const std::size_t bytes = sizeof(Json::binary_t) + value.size();
        return scalar([&](Builder& b) { return b.binary(value); }, bytes);
    }
    bool key(Json::string_t& value)
    {
        // Keys inside a skipped container must not reach the tree or the path, whose last step
        // still names the skipped value itself.
        if (m_skipDepth > 0) {
            return true;
        }
        built(keyBytes + (value.size() > shortStringBytes ? value.size() + 1 : 0));
        const bool result = current().key(value);
        // The path names the key where the tree keeps it, so a long key is not held twice.
        PathStep& step = m_path.back();
        step.key = current().lastKey();
        step.inArray = false;
        return result;
    }
    bool start_object(std::size_t elements)
    {
        return start(false, elements);
    }
    bool end_object()
    {
        return end(false);
    }
    bool start_array(std::size_t elements)
    {
        return start(true, elements);
    }
    bool end_array()
    {
        return end(true);
    }
    template <typename Exception>
    bool parse_error(std::size_t position, const std::string& token, const Exception& error)
    {
        // Any builder would do here, as each one just throws the error on to the parser's caller.
        return m_root.parse_error(position, token, error);
    }

private:
    // An unkept member still leaves a null under its key, while a left-out element leaves nothing
    // in its array.
    enum class Route { inSkipped, unkeptMember, leftOutElement, current, newElement };

    // What a value takes in its container (an array's slot may be half unused), a member's node in an object, and
    // the text a string holds in itself.
    static constexpr std::size_t valueBytes = 2 * sizeof(Json);
    static constexpr std::size_t keyBytes = sizeof(Json::object_t::value_type) + 4 * sizeof(void*);
    static constexpr std::size_t shortStringBytes = 15;

    // Called before the piece is placed, so onHeld hears of the new total first. The bytes are
    // also charged to the innermost open element, which lets closeElement take back exactly that
    // element's share.
    void built(std::size_t bytes)
    {
        m_held += bytes;
        if (m_openElements > 0) {
            m_elements[m_openElements - 1]->bytes += bytes;
        }
        if (m_handler.onHeld) {
            m_handler.onHeld(m_held);
        }
    }

    struct Level {
        bool isArray = false;
        bool streamed = false;
        // Marks the container that is itself a streamed element, so that its end, and not that of
        // a container nested in it, hands the element over.
        bool elementRoot = false;
        std::size_t nextIndex = 0;
    };

    // The builder refers to the value beside it, so an element must not move in memory; the slots
    // are held by pointer for that reason.
    struct Element {
        Json value;
        std::optional<Builder> builder;
        std::size_t bytes = 0; // built into it, nested elements not counted
    };

    Builder& current() { return m_openElements == 0 ? m_root : *m_elements[m_openElements - 1]->builder; }

    // Where the value that starts now goes; an array element's index is set in the path here.
    Route route()
    {
        // This must run once per value, since it advances the array's index. The index counts
        // elements as written: if the second of three is left out, the third still has index 2
        // although the tree's array then holds two.
        if (m_skipDepth > 0) {
            return Route::inSkipped;
        }
        if (m_levels.empty()) {
            return Route::current;
        }
        Level& parent = m_levels.back();
        if (parent.isArray) {
            PathStep& step = m_path.back();
            step.index = parent.nextIndex++;
            step.inArray = true;
            // Elements of a streamed array are not put to keepsElement.
            if (parent.streamed) {
                return Route::newElement;
            }
            return m_handler.keepsElement && !m_handler.keepsElement(m_path) ? Route::leftOutElement : Route::current;
        }
        if (m_handler.keeps && !m_handler.keeps(m_path)) {
            return Route::unkeptMember;
        }
        return Route::current;
    }

    void openElement()
    {
        if (m_openElements == m_elements.size()) {
            m_elements.push_back(std::make_unique<Element>());
        }
        Element& element = *m_elements[m_openElements++];
        element.value = Json();
        element.bytes = 0;
        // A fresh builder is made each time, as the old one's stack and pointers belong to the
        // slot's previous value.
        element.builder.emplace(element.value);
    }

    void closeElement()
    {
        // The slot is given up first, but its value stays usable during onElement because nothing
        // opens a new element until this returns.
        Element& element = *m_elements[--m_openElements];
        element.builder.reset();
        if (m_handler.onElement) {
            m_handler.onElement(m_path, element.value);
        }
        element.value = Json();
        // Elements nested in this one have already taken off their own bytes, so only its own
        // remain to be subtracted.
        m_held -= element.bytes;
    }

    template <typename Event>
    bool scalar(Event&& event, std::size_t heapBytes = 0)
    {
        switch (route()) {
        case Route::inSkipped:
        case Route::leftOutElement:
            return true;
        case Route::unkeptMember:
            built(valueBytes);
            return current().null();
        case Route::newElement:
            // Opened before counting, so that the bytes are charged to this element and released
            // with it.
            openElement();
            built(valueBytes + heapBytes);
            event(current());
            closeElement();
            return true;
        case Route::current:
            break;
        }
        built(valueBytes + heapBytes);
        return event(current());
    }

    bool start(bool isArray, std::size_t elements)
    {
        // Skipped containers count towards the bound too.
        if (m_depth > detail::maximumDepth) {
            throw detail::TooDeep {};
        }
        ++m_depth;
        const Route where = route();
        if (where == Route::inSkipped || where == Route::unkeptMember || where == Route::leftOutElement) {
            // For an unkept member holding {"a":[1]}, the skip depth goes 1, 2, 1, 0, and building
            // resumes after the last end event.
            ++m_skipDepth;
            if (where != Route::unkeptMember) {
                return true;
            }
            built(valueBytes);
            return current().null();
        }
        const bool elementRoot = where == Route::newElement;
        if (elementRoot) {
            openElement();
        }
        built(valueBytes + (isArray ? sizeof(Json::array_t) : sizeof(Json::object_t)));
        // Asked before a step is added for the contents, so the path still names the array itself;
        // for an array that is the whole document it is empty.
        const bool streamed = isArray && m_handler.streams && m_handler.streams(m_path);
        if (streamed && m_handler.onStart) {
            m_handler.onStart(m_path);
        }
        const bool result = isArray ? current().start_array(elements) : current().start_object(elements);
        m_levels.push_back({isArray, streamed, elementRoot, 0});
        m_path.emplace_back();
        return result;
    }

    bool end(bool isArray)
    {
        --m_depth;
        if (m_skipDepth > 0) {
            --m_skipDepth;
            return true;
        }
        // Dropping the contents' step first makes the path name the closing container again, which
        // is the path onElement receives.
        m_path.pop_back();
        const Level level = m_levels.back();
        m_levels.pop_back();
        // The container has to be ended while its builder is still the current one, as
        // closeElement destroys that builder.
        const bool result = isArray ? current().end_array() : current().end_object();
        if (level.elementRoot) {
            closeElement();
        }
        return result;
    }

    Builder m_root;
    const StreamedValues& m_handler;
    std::size_t m_depth = 0;
    // Open containers inside an unkept member or a left-out element (its own value counted).
    std::size_t m_skipDepth = 0;
    std::vector<Level> m_levels;
    Path m_path;
    // Streamed elements being built, innermost last; slots are reused, so a long array allocates no more of them.
    std::vector<std::unique_ptr<Element>> m_elements;
    std::size_t m_openElements = 0;
    std::size_t m_held = 0;
};

// The parser's checks alone, the nesting bound included, with nothing built.
class Checker {
public:
    bool null() { return true; }
    bool boolean(bool) { return true; }
    bool number_integer(Json::number_integer_t) { return true; }
    bool number_unsigned(Json::number_unsigned_t) { return true; }
    bool number_float(Json::number_float_t, const Json::string_t&) { return true; }
    bool string(Json::string_t&) { return true; }
    bool binary(Json::binary_t&) { return true; }
    bool key(Json::string_t&) { return true; }
    bool start_object(std::size_t) { return enter(); }
    bool end_object() { return leave(); }
    bool start_array(std::size_t) { return enter(); }
    bool end_array() { return leave(); }
    template <typename Exception>
    bool parse_error(std::size_t, const std::string&, const Exception& error)
    {
        throw error;
    }

private:
    // Uses the same bound as the streaming builder, so both refuse the same nesting.
    bool enter()
    {
        if (m_depth > detail::maximumDepth) {
            throw detail::TooDeep {};
        }
        ++m_depth;
        return true;
    }
    bool leave()
    {
        --m_depth;
        return true;
    }

    std::size_t m_depth = 0;
};

} // namespace

void validate(std::string_view text)
{
    Checker checker;
    detail::saxParse(text, checker);
}

// Elements are handed over while parsing goes on, so when a later fault in the text throws, the
// handler has already received the earlier ones; only the returned tree is lost.
Json parseStreaming(std::string_view text, const StreamedValues& handler)
{
    Json result;
    StreamingBuilder builder(result, handler);
    detail::saxParse(text, builder);
    return result;
}

} // namespace VornJson
