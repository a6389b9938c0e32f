#include "game_objects_serialization/host/data_section.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <utility>
#include <vector>

#include <pugixml.hpp>

#include "game_objects_serialization/host/debug_message.h"
#include "game_objects_serialization/host/detail/file_utils.h"
#include "game_objects_serialization/host/detail/xml_text.h"

// The tree is pugixml's own: a handle is a small counted object pointing at a pugi node, made only
// when a caller asks for a section; reading a named child's value never makes one. Each tree has one
// store (XMLSection::Impl) that every handle of the tree keeps alive. A store holds either a whole
// pugi document of its own (parsed text, loaded file) or one top-level node of an arena document
// shared by many small detached roots, so that a tiny "root" costs a few nodes instead of a document
// of its own.

namespace Tarn
{

using pugi::xml_node;
using pugi::xml_node_struct;

namespace
{

/// Roots made on one thread before it starts a fresh arena, so that an arena whose roots have all
/// gone releases its memory as a whole.
constexpr unsigned ROOTS_PER_ARENA = 4096;

/// Up to this many live handles, a removal checks at once which removed subtrees a handle still
/// points into and frees the rest; with more, removed subtrees are parked and swept in batches.
constexpr size_t IMMEDIATE_SWEEP_HANDLES = 32;

/// Subtrees up to this depth are freed by pugixml's recursive release (a few dozen bytes of stack
/// per level); deeper ones node by node.
constexpr unsigned RECURSIVE_FREE_DEPTH = 1000;

/// Deeper trees are rendered without indentation: indented text grows with the square of the depth.
constexpr unsigned MAX_INDENTED_DEPTH = 256;

/// A document gets tag templates (Document::tagTemplate) once this many children were appended to
/// it without one: a document written a little never pays for them.
constexpr unsigned TAG_TEMPLATES_AFTER = 64;
/// Tags with a template per document; further tags are written as they come.
constexpr size_t MAX_TAG_TEMPLATES = 32;

/// parse_embed_pcdata keeps an element's first text in the element itself instead of in a text
/// node of its own: a typical data file (mostly leaves holding one value) parses into about half
/// the nodes, which saves memory and time. An element's value is therefore its own text followed
/// by its text children (text written later goes into a child). parse_fragment keeps text outside
/// the root element as nodes, so that a document with such text can be refused rather than read
/// without it.
constexpr unsigned PARSE_OPTIONS =
    pugi::parse_default | pugi::parse_ws_pcdata_single | pugi::parse_embed_pcdata | pugi::parse_fragment;
/// For text with CDATA sections: white space beside a CDATA section is character data, which the
/// parser keeps only when it keeps all white space; layout white space is dropped after the parse.
constexpr unsigned PARSE_OPTIONS_CDATA =
    pugi::parse_default | pugi::parse_ws_pcdata | pugi::parse_embed_pcdata | pugi::parse_fragment;

/// Stamps of tree states (see DataSection::changeStamp): unique in the process and never 0. Each
/// thread takes them in blocks from a shared counter, so that a change costs no atomic operation.
uint64_t nextChangeStamp() noexcept
{
    constexpr uint64_t STAMPS_PER_BLOCK = uint64_t(1) << 16;
    static std::atomic<uint64_t> blocksTaken{0};
    constinit thread_local uint64_t t_next __attribute__((tls_model("initial-exec"))) = 0;
    constinit thread_local uint64_t t_end __attribute__((tls_model("initial-exec"))) = 0;
    if (t_next == t_end)
    {
        t_next = (blocksTaken.fetch_add(1, std::memory_order_relaxed) + 1) * STAMPS_PER_BLOCK;
        t_end = t_next + STAMPS_PER_BLOCK;
    }
    return t_next++;
}

// ---- small blocks for handles and stores ------------------------------------------------------

/// Fixed-size blocks for handles and tree stores: both are small and made and dropped in great
/// numbers (a handle per visited section, a store per detached root), so they skip the C heap's
/// per-allocation header and locking. Each thread keeps a last-in, first-out cache of free blocks;
/// a cache that grows past CACHE_LIMIT hands a batch to a shared list, and an empty cache takes a
/// batch from that list or carves a new slab. Slabs are never returned: the pool stays as large as
/// the most blocks ever live at once. Blocks may be released on another thread than the one that
/// took them. Under AddressSanitizer every block is its own heap allocation, so that misuse of a
/// handle is still caught.
namespace BlockPool
{
constexpr size_t BLOCK_SIZE = 48;

#if defined(__SANITIZE_ADDRESS__)
void* allocate()
{
    return ::operator new(BLOCK_SIZE);
}

void release(void* memory) noexcept
{
    ::operator delete(memory);
}
#else
constexpr uint32_t BATCH = 128;
constexpr uint32_t CACHE_LIMIT = 2 * BATCH;
constexpr size_t SLAB_BLOCKS = 256;

/// A free block; the first block of a chain on the shared list also links the next chain.
struct FreeBlock
{
    FreeBlock* next;
    FreeBlock* nextChain;
    uint32_t chainCount;
};
static_assert(sizeof(FreeBlock) <= BLOCK_SIZE);

struct Chain
{
    FreeBlock* head = nullptr;
    uint32_t count = 0;
};

/// A slab: this header, then SLAB_BLOCKS blocks.
struct alignas(16) Slab
{
    Slab* next;
};

/// The shared list of free chains, and every slab (kept reachable for leak checkers). Intrusive
/// lists, so that giving blocks back never allocates.
struct Shared
{
    std::mutex mutex;
    FreeBlock* chains = nullptr;
    Slab* slabs = nullptr;
};

Shared& shared()
{
    // Never destroyed: handles may be released by static destructors after any other object.
    static Shared* instance = new Shared;
    return *instance;
}

/// Plain data with constant initialisation, so that the initial-exec access needs neither a
/// guard nor a lookup call.
struct ThreadCache
{
    Chain free;
    bool registered = false;
    bool closed = false; // the thread is ending and its cache went back to the shared list
};
constinit thread_local ThreadCache t_cache __attribute__((tls_model("initial-exec")));

void giveBack(Chain chain) noexcept
{
    if (!chain.head) return;
    Shared& pool = shared();
    const std::lock_guard<std::mutex> lock(pool.mutex);
    chain.head->chainCount = chain.count;
    chain.head->nextChain = pool.chains;
    pool.chains = chain.head;
}

/// Hands the thread's cache back when the thread ends.
struct CacheReturn
{
    ~CacheReturn()
    {
        giveBack(std::exchange(t_cache.free, Chain{}));
        t_cache.closed = true;
    }
};

/// A chain of free blocks from the shared list or from a new slab.
Chain takeChain()
{
    Shared& pool = shared();
    const std::lock_guard<std::mutex> lock(pool.mutex);
    if (FreeBlock* head = pool.chains)
    {
        pool.chains = head->nextChain;
        return Chain{head, head->chainCount};
    }
    auto* slab = static_cast<Slab*>(std::malloc(sizeof(Slab) + SLAB_BLOCKS * BLOCK_SIZE));
    if (!slab) throw std::bad_alloc();
    slab->next = pool.slabs;
    pool.slabs = slab;
    auto* blocks = reinterpret_cast<unsigned char*>(slab + 1);
    Chain chain;
    for (size_t i = SLAB_BLOCKS; i-- > 0;)
    {
        auto* block = reinterpret_cast<FreeBlock*>(blocks + i * BLOCK_SIZE);
        block->next = chain.head;
        chain.head = block;
    }
    chain.count = SLAB_BLOCKS;
    return chain;
}

FreeBlock* pop(Chain& chain) noexcept
{
    FreeBlock* block = chain.head;
    chain.head = block->next;
    --chain.count;
    return block;
}

void* allocate()
{
    ThreadCache& cache = t_cache;
    if (!cache.free.head)
    {
        if (cache.closed)
        {
            // Past the end of the thread's cache: one block straight from the shared list.
            Chain chain = takeChain();
            FreeBlock* block = pop(chain);
            giveBack(chain);
            return block;
        }
        if (!cache.registered)
        {
            thread_local CacheReturn cacheReturn;
            (void)cacheReturn;
            cache.registered = true;
        }
        cache.free = takeChain();
    }
    return pop(cache.free);
}

void release(void* memory) noexcept
{
    auto* block = static_cast<FreeBlock*>(memory);
    ThreadCache& cache = t_cache;
    if (cache.closed)
    {
        block->next = nullptr;
        giveBack(Chain{block, 1});
        return;
    }
    block->next = cache.free.head;
    cache.free.head = block;
    if (++cache.free.count > CACHE_LIMIT)
    {
        // The most recently freed blocks stay; a batch from behind them goes to the shared list.
        constexpr uint32_t keep = CACHE_LIMIT - BATCH;
        FreeBlock* last = cache.free.head;
        for (uint32_t i = 1; i < keep; ++i) last = last->next;
        const Chain batch{last->next, cache.free.count - keep};
        last->next = nullptr;
        cache.free.count = keep;
        giveBack(batch);
    }
}
#endif
} // namespace BlockPool


bool isText(xml_node node)
{
    const pugi::xml_node_type type = node.type();
    return type == pugi::node_pcdata || type == pugi::node_cdata;
}

bool isElement(xml_node node)
{
    return node.type() == pugi::node_element;
}

xml_node firstElement(xml_node parent)
{
    xml_node child = parent.first_child();
    while (child && !isElement(child)) child = child.next_sibling();
    return child;
}

xml_node nextElement(xml_node node)
{
    xml_node next = node.next_sibling();
    while (next && !isElement(next)) next = next.next_sibling();
    return next;
}

/// A tag as pugixml's named lookups want it: terminated. Tags are short, so the copy sits on the
/// stack. A tag that is empty or holds a NUL matches no element (none has such a name).
class TerminatedTag
{
public:
    explicit TerminatedTag(std::string_view tag)
    {
        if (tag.empty() || tag.find('\0') != std::string_view::npos) return;
        if (tag.size() < m_buffer.size())
        {
            std::memcpy(m_buffer.data(), tag.data(), tag.size());
            m_buffer[tag.size()] = '\0';
            m_text = m_buffer.data();
        }
        else
        {
            m_long.assign(tag);
            m_text = m_long.c_str();
        }
    }
    TerminatedTag(const TerminatedTag&) = delete;
    TerminatedTag& operator=(const TerminatedTag&) = delete;

    /// Null when no element can carry the tag.
    const char* c_str() const { return m_text; }

private:
    std::array<char, 64> m_buffer;
    std::string m_long;
    const char* m_text = nullptr;
};

/// The next element from `node` on (itself included) tagged `tag`. pugixml's named lookups scan
/// in one call; they match any node kind by name, so the kind is checked on a match.
xml_node elementFrom(xml_node node, const TerminatedTag& tag)
{
    while (node && !isElement(node)) node = node.next_sibling(tag.c_str());
    return node;
}

xml_node childWithTag(xml_node parent, std::string_view tag)
{
    const TerminatedTag terminated(tag);
    return terminated.c_str() ? elementFrom(parent.child(terminated.c_str()), terminated) : xml_node();
}

/// Whether the element holds its text itself (parsed with parse_embed_pcdata, or copied from
/// such an element).
bool hasOwnText(xml_node node)
{
    return *node.value() != '\0';
}

/// The first text node from `node` on (itself included).
xml_node textFrom(xml_node node)
{
    while (node && !isText(node)) node = node.next_sibling();
    return node;
}

/// The value of a section: all of its character data in order, its own text first, then its text
/// and CDATA children; comments and processing instructions are not part of it. A value in one
/// piece, the usual case, is handed out where it lies; only a value in pieces is joined. Not
/// copyable: the view may point into the object.
class ValueText
{
public:
    /// No section: no value.
    ValueText() = default;
    explicit ValueText(xml_node node) : m_exists(true)
    {
        const char* own = node.value();
        xml_node text = textFrom(node.first_child());
        if (!text)
        {
            m_view = own;
            return;
        }
        if (!*own && !textFrom(text.next_sibling()))
        {
            m_view = text.value();
            return;
        }
        m_joined = own;
        for (; text; text = textFrom(text.next_sibling())) m_joined += text.value();
        m_view = m_joined;
    }
    ValueText(const ValueText&) = delete;
    ValueText& operator=(const ValueText&) = delete;

    bool exists() const { return m_exists; }
    std::string_view view() const { return m_view; }

private:
    std::string_view m_view;
    std::string m_joined;
    bool m_exists = false;
};

bool isNameStart(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
}

/// Whether `tag` can be written as an XML element name and read back. Tags that cannot are refused
/// rather than rendered into text that no parser accepts.
bool isValidTag(std::string_view tag)
{
    if (tag.empty() || !isNameStart(static_cast<unsigned char>(tag.front()))) return false;
    return std::all_of(tag.begin() + 1, tag.end(), [](char ch) {
        const auto c = static_cast<unsigned char>(ch);
        return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
    });
}

bool setName(xml_node node, std::string_view name)
{
    // pugixml wants a terminated string; tags are short, so a stack copy covers them.
    std::array<char, 64> buffer;
    if (name.size() < buffer.size())
    {
        std::memcpy(buffer.data(), name.data(), name.size());
        buffer[name.size()] = '\0';
        return node.set_name(buffer.data());
    }
    return node.set_name(std::string(name).c_str());
}

xml_node appendElement(xml_node parent, std::string_view tag)
{
    xml_node child = parent.append_child(pugi::node_element);
    if (child && !setName(child, tag))
    {
        parent.remove_child(child);
        return {};
    }
    return child;
}

/// Makes `value` the node's only text: every text child goes (a value is all of them together),
/// and an empty value leaves no text at all.
bool setText(xml_node node, std::string_view value)
{
    for (xml_node child = textFrom(node.first_child()); child;)
    {
        const xml_node next = textFrom(child.next_sibling());
        node.remove_child(child);
        child = next;
    }
    // The element's own text, when it has one, is set in place.
    if (hasOwnText(node)) return node.text().set(value.data(), value.size());
    if (value.empty()) return true;
    xml_node text = node.prepend_child(pugi::node_pcdata);
    return text && text.set_value(value.data(), value.size());
}

/// Whether `value` may become a value of the section tagged `tag`: text that XML 1.0 can hold, in
/// UTF-8. A value that may not is refused with a warning rather than written into text that other
/// parsers refuse, or cut at a NUL.
bool acceptValue(std::string_view tag, std::string_view value)
{
    const detail::TextFault fault = detail::findValueFault(value);
    if (!fault) return true;
    DebugMessageHelper(0, MESSAGE_PRIORITY_WARNING, "", 0)
        .messageText("Value of \"" + std::string(tag) + "\" not written: " + fault.describe());
    return false;
}

std::string_view trimmed(std::string_view view)
{
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!view.empty() && isSpace(view.front())) view.remove_prefix(1);
    while (!view.empty() && isSpace(view.back())) view.remove_suffix(1);
    return view;
}

/// The whole text (surrounding white space aside) as a number, or `defaultValue`.
template <class T>
T parseNumber(std::string_view text, T defaultValue)
{
    const std::string_view view = trimmed(text);
    T value{};
    const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value);
    return error == std::errc() && end == view.data() + view.size() && !view.empty() ? value : defaultValue;
}

bool parseBool(std::string_view text, bool defaultValue)
{
    const std::string_view view = trimmed(text);
    if (view == "true" || view == "1") return true;
    if (view == "false" || view == "0") return false;
    return defaultValue;
}

/// Shortest text that reads back as the same number.
class NumberText
{
public:
    template <class T>
    explicit NumberText(T value)
    {
        const auto result = std::to_chars(m_buffer.data(), m_buffer.data() + m_buffer.size(), value);
        m_size = result.ec == std::errc() ? static_cast<size_t>(result.ptr - m_buffer.data()) : 0;
    }
    std::string_view view() const { return {m_buffer.data(), m_size}; }

private:
    std::array<char, 64> m_buffer;
    size_t m_size = 0;
};

std::string_view boolText(bool value)
{
    return value ? "true" : "false";
}

int sign(int value)
{
    return (value > 0) - (value < 0);
}

int compareText(const char* a, const char* b)
{
    return sign(std::strcmp(a, b));
}

int compareValues(xml_node a, xml_node b)
{
    return sign(ValueText(a).view().compare(ValueText(b).view()));
}

/// Whether some node lies more than `limit` levels below `top`; stops at the first such node.
bool deeperThan(xml_node top, unsigned limit)
{
    xml_node node = top;
    unsigned depth = 0;
    for (;;)
    {
        if (const xml_node child = node.first_child())
        {
            if (++depth > limit) return true;
            node = child;
            continue;
        }
        xml_node next;
        while (node != top && !(next = node.next_sibling()))
        {
            node = node.parent();
            --depth;
        }
        if (node == top) return false;
        node = next;
    }
}

/// A copy of more nodes than this into a detached root gives the root a document of its own.
constexpr size_t OWN_DOCUMENT_NODES = 1024;

/// Whether the subtree below `top` holds more than `limit` nodes; stops counting past the limit.
bool largerThan(xml_node top, size_t limit)
{
    size_t count = 0;
    xml_node node = top;
    for (;;)
    {
        if (const xml_node child = node.first_child())
        {
            if (++count > limit) return true;
            node = child;
            continue;
        }
        xml_node next;
        while (node != top && !(next = node.next_sibling())) node = node.parent();
        if (node == top) return false;
        if (++count > limit) return true;
        node = next;
    }
}

/// Compares values and children (tags, values, grandchildren...) of two subtrees in pre-order,
/// without recursion: pugi nodes know their parents, so two cursors walk both trees in step.
int compareTrees(xml_node a, xml_node b)
{
    if (a == b) return 0;
    if (const int c = compareValues(a, b)) return c;
    xml_node parentA = a;
    xml_node parentB = b;
    xml_node childA = firstElement(a);
    xml_node childB = firstElement(b);
    for (;;)
    {
        if (!childA || !childB)
        {
            // The tree with more children at this point orders after the other.
            if (childA || childB) return childA ? 1 : -1;
            if (parentA == a) return 0;
            childA = nextElement(parentA);
            childB = nextElement(parentB);
            parentA = parentA.parent();
            parentB = parentB.parent();
            continue;
        }
        if (const int c = compareText(childA.name(), childB.name())) return c;
        if (const int c = compareValues(childA, childB)) return c;
        parentA = childA;
        parentB = childB;
        childA = firstElement(childA);
        childB = firstElement(childB);
    }
}

class StringWriter final : public pugi::xml_writer
{
public:
    explicit StringWriter(std::string& out) : m_out(out) {}
    void write(const void* data, size_t size) override { m_out.append(static_cast<const char*>(data), size); }

private:
    std::string& m_out;
};

/// Writes rendered text to a file descriptor in large pieces: pugixml hands its text over a few
/// kilobytes at a time.
class FileWriter final : public pugi::xml_writer
{
public:
    explicit FileWriter(int fd) : m_fd(fd), m_buffer(new char[BUFFER_SIZE]) {}
    void write(const void* data, size_t size) override
    {
        if (m_used + size > BUFFER_SIZE)
        {
            flush();
            if (size >= BUFFER_SIZE)
            {
                m_failed = m_failed || !FS::Utils::detail::writeAll(m_fd, static_cast<const char*>(data), size);
                return;
            }
        }
        std::memcpy(m_buffer.get() + m_used, data, size);
        m_used += size;
    }
    /// Writes what is left; false when any write failed.
    bool finish()
    {
        flush();
        return !m_failed;
    }

private:
    static constexpr size_t BUFFER_SIZE = 64 * 1024;
    void flush()
    {
        m_failed = m_failed || !FS::Utils::detail::writeAll(m_fd, m_buffer.get(), m_used);
        m_used = 0;
    }

    int m_fd;
    std::unique_ptr<char[]> m_buffer;
    size_t m_used = 0;
    bool m_failed = false;
};

/// Whether `node` is text that is only white space.
bool isWhiteSpaceText(xml_node node)
{
    if (!isText(node) || node.type() == pugi::node_cdata) return false;
    for (const char* c = node.value(); *c; ++c)
    {
        if (*c != ' ' && *c != '\t' && *c != '\n' && *c != '\r') return false;
    }
    return true;
}

/// After a parse that kept all white space: drops the white space that is layout, as a parse
/// without CDATA sections does. White-space text is kept when it is an element's only content or
/// sits beside other text (a CDATA section, say); elsewhere, between tags, it is layout.
void dropLayoutWhiteSpace(pugi::xml_document& document)
{
    xml_node node = document;
    for (;;)
    {
        // The element's own text counts as the first piece, before its first child.
        const bool ownIsText = hasOwnText(node) && node.type() == pugi::node_element;
        if (ownIsText && node.first_child())
        {
            bool blank = true;
            for (const char* c = node.value(); *c && blank; ++c) blank = *c == ' ' || *c == '\t' || *c == '\n' || *c == '\r';
            if (blank && !isText(node.first_child())) node.text().set("", 0);
        }
        for (xml_node child = node.first_child(); child;)
        {
            const xml_node next = child.next_sibling();
            if (isWhiteSpaceText(child))
            {
                const xml_node previous = child.previous_sibling();
                const bool besideText = (previous ? isText(previous) : hasOwnText(node)) || (next && isText(next));
                const bool onlyContent = !previous && !next && !hasOwnText(node);
                if (!besideText && !onlyContent) node.remove_child(child);
            }
            child = next;
        }
        if (const xml_node child = firstElement(node))
        {
            node = child;
            continue;
        }
        while (node != document && !nextElement(node)) node = node.parent();
        if (node == document) return;
        node = nextElement(node);
    }
}

/// Collects rendered text and hands it to a pugi writer in large pieces.
class Output
{
public:
    explicit Output(pugi::xml_writer& writer) : m_writer(writer) {}
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
    ~Output() { flush(); }

    void put(std::string_view text)
    {
        if (text.size() > m_buffer.size() - m_used)
        {
            flush();
            if (text.size() > m_buffer.size())
            {
                m_writer.write(text.data(), text.size());
                return;
            }
        }
        std::memcpy(m_buffer.data() + m_used, text.data(), text.size());
        m_used += text.size();
    }
    void put(char c)
    {
        if (m_used == m_buffer.size()) flush();
        m_buffer[m_used++] = c;
    }
    void indent(unsigned depth)
    {
        for (unsigned i = 0; i < depth; ++i) put(std::string_view("  "));
    }
    void flush()
    {
        if (m_used) m_writer.write(m_buffer.data(), m_used);
        m_used = 0;
    }

private:
    pugi::xml_writer& m_writer;
    std::array<char, 16 * 1024> m_buffer;
    size_t m_used = 0;
};

/// Characters written as references: markup characters, and in attribute values the white space
/// that attribute-value normalisation would turn into spaces. A carriage return is always a
/// reference, since a parser turns a written one (and a CR LF pair) into a line feed.
enum : uint8_t
{
    ESCAPE_IN_TEXT = 1,
    ESCAPE_IN_ATTRIBUTE = 2,
};

constexpr std::array<uint8_t, 256> escapeTable()
{
    std::array<uint8_t, 256> table{};
    for (const unsigned char c : {'&', '<', '>', '\r'}) table[c] = ESCAPE_IN_TEXT | ESCAPE_IN_ATTRIBUTE;
    for (const unsigned char c : {'"', '\t', '\n'}) table[c] = ESCAPE_IN_ATTRIBUTE;
    return table;
}
constexpr std::array<uint8_t, 256> ESCAPES = escapeTable();

std::string_view reference(char c)
{
    switch (c)
    {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '"': return "&quot;";
    case '\t': return "&#9;";
    case '\n': return "&#10;";
    case '\r': return "&#13;";
    default: return "&#32;";
    }
}

void putEscaped(Output& out, std::string_view text, uint8_t escapes)
{
    size_t runStart = 0;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (ESCAPES[static_cast<unsigned char>(text[i])] & escapes)
        {
            out.put(text.substr(runStart, i - runStart));
            out.put(reference(text[i]));
            runStart = i + 1;
        }
    }
    out.put(text.substr(runStart));
}

bool isWhiteSpace(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
}

/// The start tag of `node`, up to and without its closing '>' or " />".
void putStartTag(Output& out, xml_node node)
{
    out.put('<');
    out.put(std::string_view(node.name()));
    for (const pugi::xml_attribute attribute : node.attributes())
    {
        out.put(' ');
        out.put(std::string_view(attribute.name()));
        out.put(std::string_view("=\""));
        putEscaped(out, attribute.value(), ESCAPE_IN_ATTRIBUTE);
        out.put('"');
    }
}

void putEndTag(Output& out, xml_node node)
{
    out.put(std::string_view("</"));
    out.put(std::string_view(node.name()));
    out.put('>');
}

/// The text form of asBinary, made so that parsing it gives back every value and child: each
/// section one element; its value, all of its character data, as one run of escaped text right
/// after the start tag; then its children. Indented two spaces per level with a line feed after
/// each element, except inside a section that has both a value and children: there any white
/// space would join the value, so its children follow on the same line. A value that is only
/// white space beside children starts with a reference, as the parser drops white space between
/// tags. Without `indented` everything goes on one line, as trees deeper than MAX_INDENTED_DEPTH
/// do. Written without recursion.
///
/// With `indented`, stops at the first node deeper than MAX_INDENTED_DEPTH and returns false; the
/// text written until then is the caller's to drop before rendering the tree again without
/// indentation. Otherwise returns true.
bool renderLaidOut(xml_node top, pugi::xml_writer& writer, bool indented)
{
    constexpr unsigned NONE = ~0u;
    Output out(writer);
    // The depth of the outermost open element with both a value and children, whose content is
    // written without layout.
    unsigned mixedDepth = NONE;
    xml_node node = top;
    unsigned depth = 0;
    for (;;)
    {
        // A node below this element lies deeper than indentation goes (text nodes count, as in
        // deeperThan).
        if (indented && depth == MAX_INDENTED_DEPTH && node.first_child()) [[unlikely]]
        {
            return false;
        }
        const bool layout = indented && (mixedDepth == NONE || mixedDepth >= depth);
        if (layout) out.indent(depth);
        putStartTag(out, node);
        const ValueText value(node);
        const xml_node child = firstElement(node);
        if (child)
        {
            out.put('>');
            if (!value.view().empty())
            {
                if (mixedDepth == NONE) mixedDepth = depth;
                const std::string_view text = value.view();
                if (isWhiteSpace(text))
                {
                    out.put(reference(text.front()));
                    putEscaped(out, text.substr(1), ESCAPE_IN_TEXT);
                }
                else
                {
                    putEscaped(out, text, ESCAPE_IN_TEXT);
                }
            }
            else if (layout)
            {
                out.put('\n');
            }
            node = child;
            ++depth;
            continue;
        }

        if (value.view().empty())
        {
            out.put(std::string_view(" />"));
        }
        else
        {
            out.put('>');
            putEscaped(out, value.view(), ESCAPE_IN_TEXT);
            putEndTag(out, node);
        }
        if (layout) out.put('\n');
        // Close the elements whose last child this was, then go on with the next sibling.
        for (;;)
        {
            if (node == top) return true;
            if (const xml_node next = nextElement(node))
            {
                node = next;
                break;
            }
            node = node.parent();
            --depth;
            const bool contentLayout = indented && mixedDepth == NONE;
            if (contentLayout) out.indent(depth);
            putEndTag(out, node);
            if (mixedDepth == depth) mixedDepth = NONE;
            if (indented && (mixedDepth == NONE || mixedDepth >= depth)) out.put('\n');
        }
    }
}

/// Renders a tree to a writer that cannot take text back: the depth is checked first.
void render(xml_node top, pugi::xml_writer& writer)
{
    renderLaidOut(top, writer, !deeperThan(top, MAX_INDENTED_DEPTH));
}

/// Renders a tree into `text`, indented unless it turns out too deep, in which case the text is
/// rendered again on one line: one walk for every tree that is not too deep, where checking the
/// depth first would walk it twice.
void render(xml_node top, std::string& text)
{
    const size_t start = text.size();
    {
        StringWriter writer(text);
        if (renderLaidOut(top, writer, true)) return;
    }
    text.resize(start);
    StringWriter writer(text);
    renderLaidOut(top, writer, false);
}

/// A small set of nodes; its inline room covers the immediate-sweep case without allocating.
class NodeSet
{
public:
    void add(xml_node_struct* node)
    {
        if (m_heap.empty() && m_size < m_inline.size())
        {
            m_inline[m_size++] = node;
            return;
        }
        if (m_heap.empty()) m_heap.assign(m_inline.begin(), m_inline.begin() + m_size);
        m_heap.push_back(node);
        ++m_size;
    }
    void seal() { std::sort(begin(), end()); }
    bool contains(xml_node_struct* node) const { return std::binary_search(begin(), end(), node); }

private:
    xml_node_struct* const* begin() const { return m_heap.empty() ? m_inline.data() : m_heap.data(); }
    xml_node_struct* const* end() const { return begin() + m_size; }
    xml_node_struct** begin() { return m_heap.empty() ? m_inline.data() : m_heap.data(); }
    xml_node_struct** end() { return begin() + m_size; }

    std::array<xml_node_struct*, IMMEDIATE_SWEEP_HANDLES> m_inline{};
    std::vector<xml_node_struct*> m_heap;
    size_t m_size = 0;
};

/// The pugi document behind trees: a parsed text or file (one tree), or an arena shared by the
/// detached roots of one thread. An arena's roots may be used and released on other threads than
/// the one that made them, so every allocation or release of nodes in an arena holds `mutex`.
struct Document final : SafeReferenceCount
{
    explicit Document(bool isArena) : arena(isArena) {}

    const bool arena;
    std::mutex mutex;
    pugi::xml_document document;
    /// The text the document was parsed from, as the parser left it (owned by `document`); null
    /// for an arena.
    const char* source = nullptr;
    size_t sourceSize = 0;

    /// Line and column of a byte offset into `source`. The offsets of the line starts are found on
    /// the first question, so a document nobody asks about costs nothing more.
    DataSection::TextPosition positionOf(size_t offset)
    {
        std::call_once(m_linesFound,
                       [this]
                       {
                           m_lineStarts.push_back(0);
                           for (const char* p = source; (p = static_cast<const char*>(
                                                             std::memchr(p, '\n', sourceSize - static_cast<size_t>(p - source))));)
                           {
                               m_lineStarts.push_back(static_cast<size_t>(++p - source));
                           }
                       });
        const auto next = std::upper_bound(m_lineStarts.begin(), m_lineStarts.end(), offset);
        const size_t line = static_cast<size_t>(next - m_lineStarts.begin());
        return {line, offset - m_lineStarts[line - 1] + 1};
    }

    /// An empty element tagged "root": a copy of it is a new detached root whose tag string is
    /// shared, not allocated.
    xml_node rootTemplate() { return templates().first_child(); }
    /// An element tagged "value" holding text of its own: pugixml gives an element text of its own
    /// only when parsing (parse_embed_pcdata) or copying, so a written child with a value starts as
    /// a copy of this one, one node where a text child would make two.
    xml_node textTemplate() { return templates().last_child(); }

    /// An element tagged `tag` to copy for a new child: with the text "-" of its own (`withText`),
    /// or empty. A copy shares the template's tag, as copies share text parsed into their document,
    /// where a tag written into a node is allocated and copied; and the tag of a template is known
    /// to be valid. Null when there is none: the first TAG_TEMPLATES_AFTER calls, tags that are not
    /// valid XML names and tags beyond the first MAX_TAG_TEMPLATES get none. The caller holds the
    /// write lock.
    xml_node tagTemplate(std::string_view tag, bool withText)
    {
        const uint64_t key = tagKey(tag);
        size_t slot = slotOf(key);
        for (; m_tagSlots[slot] != 0; slot = (slot + 1) % m_tagSlots.size())
        {
            const TagTemplate& entry = m_tagTemplates[m_tagSlots[slot] - 1];
            if (entry.key == key && sameTail(entry.tag, tag)) return withText ? entry.withText : entry.empty;
        }
        if (m_appendsWithoutTemplate < TAG_TEMPLATES_AFTER)
        {
            ++m_appendsWithoutTemplate;
            return {};
        }
        return makeTagTemplate(tag, withText, key, slot);
    }

private:
    std::once_flag m_linesFound;
    std::vector<size_t> m_lineStarts;

    /// Parses the templates of `tag` (free `slot` of `key`), when the tag may have them.
    __attribute__((noinline)) xml_node makeTagTemplate(std::string_view tag, bool withText, uint64_t key, size_t slot)
    {
        if (m_tagTemplates.size() >= MAX_TAG_TEMPLATES || !isValidTag(tag)) return {};
        // Both forms in one parse: "<tag>-</tag><tag/>".
        std::string text;
        text.reserve(tag.size() * 3 + 12);
        text.append("<").append(tag).append(">-</").append(tag).append("><").append(tag).append("/>");
        if (!m_tagTemplateHolder) m_tagTemplateHolder = document.append_child(pugi::node_element);
        const xml_node previous = m_tagTemplateHolder.last_child();
        if (!m_tagTemplateHolder ||
            !m_tagTemplateHolder.append_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_embed_pcdata))
        {
            return {};
        }
        const xml_node textForm = previous ? previous.next_sibling() : m_tagTemplateHolder.first_child();
        const xml_node emptyForm = textForm.next_sibling();
        if (!textForm || !emptyForm) return {};
        m_tagTemplates.reserve(MAX_TAG_TEMPLATES);
        m_tagTemplates.push_back({key, std::string_view(textForm.name()), textForm, emptyForm});
        m_tagSlots[slot] = static_cast<uint8_t>(m_tagTemplates.size());
        return withText ? textForm : emptyForm;
    }

    struct TagTemplate
    {
        uint64_t key;
        /// The template's own tag text: it lives as long as the document.
        std::string_view tag;
        xml_node withText;
        xml_node empty;
    };

    /// The length (up to 255) and the first KEY_CHARS characters: equal keys mean equal tags up to
    /// that length, so a lookup compares only the rest of longer tags.
    static constexpr size_t KEY_CHARS = 7;
    static uint64_t tagKey(std::string_view tag)
    {
        uint64_t key = std::min<size_t>(tag.size(), 255);
        for (size_t i = 0; i < KEY_CHARS && i < tag.size(); ++i)
        {
            key |= uint64_t(static_cast<unsigned char>(tag[i])) << (8 * (i + 1));
        }
        return key;
    }
    /// Whether two tags with equal keys are equal: their characters after the first KEY_CHARS.
    static bool sameTail(std::string_view a, std::string_view b)
    {
        if (a.size() != b.size()) return false;
        for (size_t i = KEY_CHARS; i < a.size(); ++i)
        {
            if (a[i] != b[i]) return false;
        }
        return true;
    }
    static size_t slotOf(uint64_t key)
    {
        static_assert(2 * MAX_TAG_TEMPLATES == 64, "the slot is the top 6 bits of the hash");
        return static_cast<size_t>((key * 0x9E3779B97F4A7C15ULL) >> 58);
    }

    /// The templates, parsed on first need into a top-level node of the document beside the trees.
    /// The caller holds the write lock.
    xml_node templates()
    {
        if (!m_templates)
        {
            static constexpr std::string_view TEMPLATES = "<root/><value>-</value>";
            m_templates = document.append_child(pugi::node_element);
            if (m_templates && !m_templates.append_buffer(TEMPLATES.data(), TEMPLATES.size(),
                                                          pugi::parse_default | pugi::parse_embed_pcdata))
            {
                document.remove_child(m_templates);
                m_templates = xml_node();
            }
        }
        return m_templates;
    }

    xml_node m_templates;
    std::vector<TagTemplate> m_tagTemplates;
    /// Open addressing by tagKey: 1 + the index of a template in m_tagTemplates, 0 for a free slot.
    /// Twice the templates' number, so a free slot always ends a probe.
    std::array<uint8_t, 2 * MAX_TAG_TEMPLATES> m_tagSlots{};
    xml_node m_tagTemplateHolder;
    unsigned m_appendsWithoutTemplate = 0;
};

SmartPointer<Document> currentArena()
{
    // initial-exec, as for the block cache: every detached root asks for its thread's arena.
    thread_local SmartPointer<Document> arena __attribute__((tls_model("initial-exec")));
    thread_local unsigned rootsMade __attribute__((tls_model("initial-exec"))) = 0;
    if (!arena || rootsMade >= ROOTS_PER_ARENA)
    {
        arena = makeSmart<Document>(true);
        rootsMade = 0;
    }
    ++rootsMade;
    return arena;
}

} // namespace

/// The store of one tree: its document (or its place in an arena), the hidden node that parks
/// removed subtrees still in use, and the list of the tree's live handles.
///
/// A tree and its handles are used by one thread at a time. Only arena trees take a lock, and only
/// around changes, because their nodes come from an allocator that other threads' roots share.
struct XMLSection::Impl final
{
    SmartPointer<Document> document;
    xml_node root;
    /// A top-level node beside the root, made on first need. Removed subtrees that a live handle
    /// points into wait here until a later sweep finds them unused, or until the store goes.
    xml_node limbo;
    XMLSection* handles = nullptr;
    uint32_t handleCount = 0;
    uint32_t parkedSinceSweep = 0;
    /// Drawn anew by every change (every change takes the WriteLock).
    uint64_t changeStamp = nextChangeStamp();

    static void* operator new(size_t) { return BlockPool::allocate(); }
    static void operator delete(void* block) noexcept { BlockPool::release(block); }

    ~Impl()
    {
        // A document of the tree's own goes as a whole with the last reference.
        if (document->arena)
        {
            const std::lock_guard<std::mutex> lock(document->mutex);
            if (root) freeSubtree(root);
            if (limbo) freeSubtree(limbo);
        }
    }

    /// Holds the arena's lock, when the tree has one, while a change allocates or frees nodes, and
    /// gives the tree a new change stamp: every change of a tree goes through one.
    class WriteLock
    {
    public:
        explicit WriteLock(Impl* owner) : m_mutex(owner && owner->document->arena ? &owner->document->mutex : nullptr)
        {
            if (owner) owner->changeStamp = nextChangeStamp();
            if (m_mutex) m_mutex->lock();
        }
        ~WriteLock()
        {
            if (m_mutex) m_mutex->unlock();
        }
        WriteLock(const WriteLock&) = delete;
        WriteLock& operator=(const WriteLock&) = delete;

    private:
        std::mutex* m_mutex;
    };

    static Impl* detached(std::string_view name)
    {
        auto* impl = new Impl;
        impl->document = currentArena();
        const std::lock_guard<std::mutex> lock(impl->document->mutex);
        pugi::xml_document& arena = impl->document->document;
        if (name == "root")
        {
            impl->root = arena.append_copy(impl->document->rootTemplate());
        }
        if (!impl->root)
        {
            impl->root = arena.append_child(pugi::node_element);
            if (impl->root) setName(impl->root, name);
        }
        return impl;
    }

    /// Takes a parsed document whose one root element becomes the tree; renamed when `name` is given.
    static DataSectionPtr adopt(SmartPointer<Document> document, const pugi::xml_parse_result& result,
                                std::string_view name)
    {
        if (!result) return {};
        const xml_node root = document->document.document_element();
        // More than one root element, or text outside it, is not well-formed XML; reading only the
        // root would drop data.
        if (!root || nextElement(root) || textFrom(document->document.first_child())) return {};
        if (!name.empty() && !setName(root, name)) return {};
        auto* impl = new Impl;
        impl->document = std::move(document);
        impl->root = root;
        return handle(impl, root);
    }

    /// Appends a child tagged `tag` holding `value`: a copy of a tag template or of the text
    /// template, so the text is the element's own and no text node is made. False, with nothing
    /// appended, for a tag that is not a valid XML name. The caller holds the WriteLock.
    bool appendText(xml_node parent, std::string_view tag, std::string_view value)
    {
        if (const xml_node tagged = document->tagTemplate(tag, !value.empty()))
        {
            const xml_node child = parent.append_copy(tagged);
            if (!child) return false;
            if (value.empty() || child.text().set(value.data(), value.size())) return true;
            parent.remove_child(child);
            return false;
        }
        if (!isValidTag(tag)) return false;
        const xml_node proto = value.empty() ? xml_node() : document->textTemplate();
        if (!proto)
        {
            const xml_node child = appendElement(parent, tag);
            return child && setText(child, value);
        }
        const xml_node child = parent.append_copy(proto);
        if (!child) return false;
        if ((std::string_view(proto.name()) == tag || setName(child, tag)) && child.text().set(value.data(), value.size()))
        {
            return true;
        }
        parent.remove_child(child);
        return false;
    }

    /// Appends an empty child tagged `tag` (a copy of its tag template, when it has one); null for
    /// a tag that is not a valid XML name. The caller holds the WriteLock.
    xml_node appendChild(xml_node parent, std::string_view tag)
    {
        if (const xml_node tagged = document->tagTemplate(tag, false)) return parent.append_copy(tagged);
        return isValidTag(tag) ? appendElement(parent, tag) : xml_node();
    }

    static DataSectionPtr handle(Impl* owner, xml_node node)
    {
        if (!owner || !node) return {};
        return DataSectionPtr(new XMLSection(owner, node.internal_object()));
    }

    static xml_node nodeOf(const XMLSection* section)
    {
        return section ? xml_node(static_cast<xml_node_struct*>(section->m_node)) : xml_node();
    }

    void link(XMLSection* section) noexcept
    {
        section->m_nextHandle = handles;
        if (handles) handles->m_prevHandle = section;
        handles = section;
        ++handleCount;
    }

    void unlink(XMLSection* section) noexcept
    {
        if (section->m_prevHandle)
        {
            section->m_prevHandle->m_nextHandle = section->m_nextHandle;
        }
        else
        {
            handles = section->m_nextHandle;
        }
        if (section->m_nextHandle) section->m_nextHandle->m_prevHandle = section->m_prevHandle;
        --handleCount;
    }

    bool isTopLevel(xml_node node) const { return node == root || node == limbo; }

    /// The child of `ancestor` on the way up from `node`, or null when `ancestor` is not above it.
    /// Never climbs past the tree's own top-level nodes (in an arena, the rest belongs to others).
    xml_node branchBelow(xml_node node, xml_node ancestor) const
    {
        while (node && !isTopLevel(node))
        {
            const xml_node parent = node.parent();
            if (parent == ancestor) return node;
            node = parent;
        }
        return {};
    }

    bool isAncestorOrSelf(xml_node ancestor, xml_node node) const
    {
        for (; node; node = node.parent())
        {
            if (node == ancestor) return true;
            if (isTopLevel(node)) break;
        }
        return false;
    }

    /// The children of `ancestor` that a live handle points into (or at).
    void collectUsedBranches(xml_node ancestor, NodeSet& used) const
    {
        for (const XMLSection* h = handles; h; h = h->m_nextHandle)
        {
            if (const xml_node branch = branchBelow(nodeOf(h), ancestor)) used.add(branch.internal_object());
        }
        used.seal();
    }

    /// Frees a subtree. pugixml releases a node's children recursively, which a deep tree would
    /// turn into a stack overflow, so a subtree deeper than RECURSIVE_FREE_DEPTH goes leaf by leaf
    /// (at several times the cost per node).
    static void freeSubtree(xml_node top)
    {
        if (!deeperThan(top, RECURSIVE_FREE_DEPTH))
        {
            top.parent().remove_child(top);
            return;
        }
        xml_node node = top;
        for (;;)
        {
            while (const xml_node child = node.first_child()) node = child;
            if (node == top) break;
            xml_node parent = node.parent();
            parent.remove_child(node);
            node = parent;
        }
        top.parent().remove_child(top);
    }

    /// Moves a detached root that is the only handle of its tree from the shared arena into a
    /// document of its own, dropping its content: a large copy going into it is then released as a
    /// whole, not node by node among other roots' nodes. False, with nothing changed, when the
    /// tree is not such a root.
    bool takeOwnDocument(XMLSection& rootHandle)
    {
        if (!document->arena || handleCount != 1 || handles != &rootHandle || limbo ||
            rootHandle.m_node != root.internal_object())
        {
            return false;
        }
        auto own = makeSmart<Document>(false);
        const xml_node ownRoot = own->document.append_child(pugi::node_element);
        if (!ownRoot || !setName(ownRoot, root.name())) return false;
        {
            const std::lock_guard<std::mutex> lock(document->mutex);
            freeSubtree(root);
        }
        document = std::move(own);
        root = ownRoot;
        rootHandle.m_node = ownRoot.internal_object();
        return true;
    }

    bool park(xml_node node)
    {
        if (!limbo) limbo = root.parent().append_child(pugi::node_element);
        return limbo && limbo.append_move(node);
    }

    /// Frees the parked subtrees that no live handle points into any more.
    void sweepLimbo()
    {
        parkedSinceSweep = 0;
        if (!limbo || !limbo.first_child()) return;
        NodeSet used;
        collectUsedBranches(limbo, used);
        for (xml_node child = limbo.first_child(); child;)
        {
            const xml_node next = child.next_sibling();
            if (!used.contains(child.internal_object())) freeSubtree(child);
            child = next;
        }
    }

    /// Removes the children of `parent` from `first` through `last`; with `elementsOnly`, the text
    /// children of that run stay. Removed elements that a live handle points into are parked, the
    /// rest freed. The caller holds the WriteLock.
    void removeChildren(xml_node parent, xml_node first, xml_node last, bool elementsOnly)
    {
        // With few handles, checking them all is cheap; with many (a big document whose items each
        // hold a section), parking everything and sweeping once per handleCount parked subtrees
        // keeps a removal at a constant cost on average.
        const bool deferred = handleCount > IMMEDIATE_SWEEP_HANDLES;
        NodeSet used;
        if (!deferred) collectUsedBranches(parent, used);
        for (xml_node child = first; child;)
        {
            const xml_node next = child == last ? xml_node() : child.next_sibling();
            if (isElement(child))
            {
                if (!deferred && !used.contains(child.internal_object()))
                {
                    freeSubtree(child);
                }
                else if (park(child))
                {
                    ++parkedSinceSweep;
                }
                // A subtree that may be in use and cannot be parked (out of memory) stays where it
                // is: a removal that did not happen is better than a dangling handle.
            }
            else if (!elementsOnly)
            {
                parent.remove_child(child);
            }
            child = next;
        }
        if (!deferred || parkedSinceSweep >= handleCount) sweepLimbo();
    }
};

static_assert(sizeof(XMLSection::Impl) <= BlockPool::BLOCK_SIZE, "a store fits a pool block");
static_assert(sizeof(XMLSection) <= BlockPool::BLOCK_SIZE, "a handle fits a pool block");

// ---- DataSection ------------------------------------------------------------------------------

DataSection::~DataSection() = default;

const XMLSection* DataSection::xmlSection() const noexcept
{
    return nullptr;
}

DataSectionPtr DataSection::childHandle(const DataSection* parent, void* node)
{
    const XMLSection* xml = parent ? parent->xmlSection() : nullptr;
    return xml ? XMLSection::Impl::handle(xml->m_owner, xml_node(static_cast<xml_node_struct*>(node))) : nullptr;
}

DataSectionPtr DataSection::openSection(std::string_view name, bool create, DataSectionCreator*)
{
    const XMLSection* xml = xmlSection();
    const xml_node node = XMLSection::Impl::nodeOf(xml);
    if (!node) return {};
    xml_node child = childWithTag(node, name);
    if (!child && create)
    {
        const XMLSection::Impl::WriteLock lock(xml->m_owner);
        child = xml->m_owner->appendChild(node, name);
    }
    return XMLSection::Impl::handle(xml->m_owner, child);
}

void DataSection::openSections(std::string_view name, std::vector<DataSectionPtr>& out, DataSectionCreator*)
{
    const XMLSection* xml = xmlSection();
    const xml_node node = XMLSection::Impl::nodeOf(xml);
    const TerminatedTag tag(name);
    if (!node || !tag.c_str()) return;
    for (xml_node child = elementFrom(node.child(tag.c_str()), tag); child;
         child = elementFrom(child.next_sibling(tag.c_str()), tag))
    {
        out.push_back(XMLSection::Impl::handle(xml->m_owner, child));
    }
}

namespace
{
/// The value of the child tagged `name`; none when there is no such child.
ValueText childValue(const XMLSection* xml, std::string_view name)
{
    const xml_node child = childWithTag(XMLSection::Impl::nodeOf(xml), name);
    return child ? ValueText(child) : ValueText();
}

/// The value of the section itself; none for a section without a node.
ValueText ownValue(const XMLSection* xml)
{
    const xml_node node = XMLSection::Impl::nodeOf(xml);
    return node ? ValueText(node) : ValueText();
}

template <class T>
T numberOrDefault(const ValueText& text, T defaultValue)
{
    return text.exists() ? parseNumber(text.view(), defaultValue) : defaultValue;
}

bool boolOrDefault(const ValueText& text, bool defaultValue)
{
    return text.exists() ? parseBool(text.view(), defaultValue) : defaultValue;
}
} // namespace

std::string DataSection::readString(std::string_view name, const std::string& defaultValue, int) const
{
    const ValueText text = childValue(xmlSection(), name);
    return text.exists() ? std::string(text.view()) : defaultValue;
}

unsigned int DataSection::readUInt(std::string_view name, unsigned int defaultValue) const
{
    return numberOrDefault(childValue(xmlSection(), name), defaultValue);
}

int DataSection::readInt(std::string_view name, int defaultValue) const
{
    return numberOrDefault(childValue(xmlSection(), name), defaultValue);
}

uint64_t DataSection::readUInt64(std::string_view name, uint64_t defaultValue) const
{
    return numberOrDefault(childValue(xmlSection(), name), defaultValue);
}

float DataSection::readFloat(std::string_view name, float defaultValue) const
{
    return numberOrDefault(childValue(xmlSection(), name), defaultValue);
}

double DataSection::readDouble(std::string_view name, double defaultValue) const
{
    return numberOrDefault(childValue(xmlSection(), name), defaultValue);
}

bool DataSection::readBool(std::string_view name, bool defaultValue) const
{
    return boolOrDefault(childValue(xmlSection(), name), defaultValue);
}

bool DataSection::writeString(std::string_view name, std::string_view value)
{
    const XMLSection* xml = xmlSection();
    const xml_node node = XMLSection::Impl::nodeOf(xml);
    if (!node || !acceptValue(name, value)) return false;
    const xml_node child = childWithTag(node, name);
    const XMLSection::Impl::WriteLock lock(xml->m_owner);
    if (!child) return xml->m_owner->appendText(node, name, value);
    return setText(child, value);
}

bool DataSection::writeUInt(std::string_view name, unsigned int value)
{
    return writeString(name, NumberText(value).view());
}

bool DataSection::writeInt(std::string_view name, int value)
{
    return writeString(name, NumberText(value).view());
}

bool DataSection::writeUInt64(std::string_view name, uint64_t value)
{
    return writeString(name, NumberText(value).view());
}

bool DataSection::writeFloat(std::string_view name, float value)
{
    return writeString(name, NumberText(value).view());
}

bool DataSection::writeDouble(std::string_view name, double value)
{
    return writeString(name, NumberText(value).view());
}

bool DataSection::writeBool(std::string_view name, bool value)
{
    return writeString(name, boolText(value));
}

bool DataSection::appendString(std::string_view name, std::string_view value)
{
    const XMLSection* xml = xmlSection();
    const xml_node node = XMLSection::Impl::nodeOf(xml);
    if (!node || !acceptValue(name, value)) return false;
    const XMLSection::Impl::WriteLock lock(xml->m_owner);
    return xml->m_owner->appendText(node, name, value);
}

bool DataSection::appendBool(std::string_view name, bool value)
{
    return appendString(name, boolText(value));
}

std::string DataSection::asString(const std::string& defaultValue) const
{
    const ValueText text = ownValue(xmlSection());
    return text.exists() ? std::string(text.view()) : defaultValue;
}

unsigned int DataSection::asUInt(unsigned int defaultValue) const
{
    return numberOrDefault(ownValue(xmlSection()), defaultValue);
}

int DataSection::asInt(int defaultValue) const
{
    return numberOrDefault(ownValue(xmlSection()), defaultValue);
}

bool DataSection::asBool(bool defaultValue) const
{
    return boolOrDefault(ownValue(xmlSection()), defaultValue);
}

bool DataSection::setString(std::string_view value)
{
    const XMLSection* xml = xmlSection();
    const xml_node node = XMLSection::Impl::nodeOf(xml);
    if (!node || !acceptValue(node.name(), value)) return false;
    const XMLSection::Impl::WriteLock lock(xml->m_owner);
    return setText(node, value);
}

bool DataSection::setUInt(unsigned int value)
{
    return setString(NumberText(value).view());
}

bool DataSection::setBool(bool value)
{
    return setString(boolText(value));
}

void DataSection::copy(const DataSectionPtr& source, bool)
{
    const XMLSection* xml = xmlSection();
    const XMLSection* from = source ? source->xmlSection() : nullptr;
    xml_node target = XMLSection::Impl::nodeOf(xml);
    const xml_node original = XMLSection::Impl::nodeOf(from);
    if (!target || !original) return;
    XMLSection::Impl* owner = xml->m_owner;
    if (owner == from->m_owner && owner->isAncestorOrSelf(original, target)) return;
    if (owner != from->m_owner && owner->document->arena && target == owner->root &&
        largerThan(original, OWN_DOCUMENT_NODES) && owner->takeOwnDocument(const_cast<XMLSection&>(*xml)))
    {
        target = owner->root;
    }

    const XMLSection::Impl::WriteLock lock(owner);
    // The copies go in after the old content, which is removed last: the source may sit inside
    // this very section (a section made a copy of one of its own descendants).
    const xml_node lastOld = target.last_child();
    target.remove_attributes();
    for (const pugi::xml_attribute attribute : original.attributes()) target.append_copy(attribute);
    // The source's own text becomes the first text child of the copy, ahead of the copied children.
    if (hasOwnText(original)) target.append_child(pugi::node_pcdata).set_value(original.value());
    for (xml_node child = original.first_child(); child; child = child.next_sibling())
    {
        if (isElement(child) || isText(child)) target.append_copy(child);
    }
    if (lastOld) owner->removeChildren(target, target.first_child(), lastOld, false);
    // The target's own text is old content too.
    if (hasOwnText(target)) target.text().set("", 0);
}

void* DataSection::directChildNode(const DataSection* parent, const DataSectionPtr& child)
{
    const XMLSection* owner = parent ? parent->xmlSection() : nullptr;
    const XMLSection* xml = child ? child->xmlSection() : nullptr;
    const xml_node node = XMLSection::Impl::nodeOf(xml);
    const xml_node parentNode = XMLSection::Impl::nodeOf(owner);
    if (!node || !parentNode || xml->m_owner != owner->m_owner || node.parent() != parentNode) return nullptr;
    return node.internal_object();
}

bool DataSection::removeSection(const DataSectionPtr& child)
{
    const XMLSection* xml = xmlSection();
    const xml_node node(static_cast<pugi::xml_node_struct*>(directChildNode(this, child)));
    if (!node) return false;
    const XMLSection::Impl::WriteLock lock(xml->m_owner);
    xml->m_owner->removeChildren(node.parent(), node, node, false);
    return true;
}

bool DataSection::moveSection(const DataSectionPtr& child, const DataSectionPtr& before)
{
    const XMLSection* xml = xmlSection();
    const xml_node node(static_cast<pugi::xml_node_struct*>(directChildNode(this, child)));
    const xml_node next(before ? static_cast<pugi::xml_node_struct*>(directChildNode(this, before)) : nullptr);
    if (!node || (before && !next)) return false;
    if (node == next) return true;
    const XMLSection::Impl::WriteLock lock(xml->m_owner);
    // Relinking keeps the node itself, so every handle on it or below it stays on it.
    xml_node parent = node.parent();
    return next ? static_cast<bool>(parent.insert_move_before(node, next)) : static_cast<bool>(parent.append_move(node));
}

uint64_t DataSection::changeStamp() const noexcept
{
    const XMLSection* xml = xmlSection();
    return xml ? xml->m_owner->changeStamp : 0;
}

DataSection::TextPosition DataSection::textPosition() const
{
    const XMLSection* xml = xmlSection();
    if (!xml) return {};
    Document& document = *xml->m_owner->document;
    if (!document.source) return {};
    // The parser knows the offset of an element whose tag still points into the parsed text.
    const ptrdiff_t offset = XMLSection::Impl::nodeOf(xml).offset_debug();
    if (offset < 0 || static_cast<size_t>(offset) >= document.sourceSize) return {};
    // Past the "<" that opens the element.
    return document.positionOf(static_cast<size_t>(offset) - (offset > 0 ? 1 : 0));
}

bool DataSection::writeToNativeFile(const std::string& path) const
{
    const XMLSection* xml = xmlSection();
    if (!xml) return FS::Utils::writeNativeFile(asBinary(), path);
    return FS::Utils::detail::writeThroughTemporary(path,
                                                    [xml](int fd)
                                                    {
                                                        FileWriter writer(fd);
                                                        if (const xml_node node = XMLSection::Impl::nodeOf(xml))
                                                        {
                                                            render(node, writer);
                                                        }
                                                        return writer.finish();
                                                    });
}

int DataSection::compare(const DataSectionPtr& other) const
{
    const xml_node mine = XMLSection::Impl::nodeOf(xmlSection());
    const xml_node theirs = XMLSection::Impl::nodeOf(other ? other->xmlSection() : nullptr);
    if (!mine || !theirs) return mine ? 1 : (theirs ? -1 : 0);
    return compareTrees(mine, theirs);
}

DataSection::iterator::iterator(const DataSection* owner, void* node) : m_owner(owner), m_node(node)
{
    if (owner && owner->refCount() > 0) m_keepOwner = const_cast<DataSection*>(owner);
}

const DataSectionPtr& DataSection::iterator::operator*() const
{
    auto* handle = static_cast<XMLSection*>(m_handle.get()); // childHandle makes XML sections only
    if (handle && handle->m_node != m_node)
    {
        if (handle->refCount() == 1)
        {
            // Nobody else holds it: the same handle, in the same tree, now on this child.
            handle->m_node = m_node;
        }
        else
        {
            handle = nullptr;
        }
    }
    if (!handle) m_handle = DataSection::childHandle(m_owner, m_node);
    return m_handle;
}

DataSection::iterator& DataSection::iterator::operator++()
{
    m_node = nextElement(xml_node(static_cast<xml_node_struct*>(m_node))).internal_object();
    return *this;
}

DataSection::iterator DataSection::begin() const
{
    return iterator(this, firstElement(XMLSection::Impl::nodeOf(xmlSection())).internal_object());
}

DataSection::iterator DataSection::end() const
{
    // Iterators compare by node only: the end needs no owner.
    return iterator(nullptr, nullptr);
}

// ---- XMLSection -------------------------------------------------------------------------------

XMLSection::XMLSection(std::string_view name)
{
    m_owner = Impl::detached(name);
    m_node = m_owner->root.internal_object();
    m_owner->link(this);
}

XMLSection::XMLSection(Impl* owner, void* node) : m_owner(owner), m_node(node)
{
    m_owner->link(this);
}

XMLSection::~XMLSection()
{
    // The store lives as long as a handle of its tree does. A tree and its handles are used by one
    // thread at a time, so the handle count needs no atomic operations.
    m_owner->unlink(this);
    if (m_owner->handleCount == 0) delete m_owner;
}

void* XMLSection::operator new(size_t size)
{
    return size == sizeof(XMLSection) ? BlockPool::allocate() : ::operator new(size);
}

void XMLSection::operator delete(void* block, size_t size) noexcept
{
    if (size == sizeof(XMLSection))
    {
        BlockPool::release(block);
    }
    else
    {
        ::operator delete(block);
    }
}

const XMLSection* XMLSection::xmlSection() const noexcept
{
    return this;
}

DataSectionPtr XMLSection::createFromBinary(std::string_view name, const BinaryPtr& block, bool)
{
    if (!block) return {};
    return createFromText(name, block->view());
}

DataSectionPtr XMLSection::createFromText(std::string_view name, std::string_view text)
{
    detail::PreparedText prepared;
    if (!detail::prepareXmlText(text, prepared)) return {};
    auto document = makeSmart<Document>(false);
    const size_t size = prepared.size;
    document->source = prepared.buffer;
    document->sourceSize = size - 1; // without the terminator
    const pugi::xml_parse_result result = document->document.load_buffer_inplace_own(
        prepared.release(), size, prepared.hasCdata ? PARSE_OPTIONS_CDATA : PARSE_OPTIONS, pugi::encoding_utf8);
    if (result && prepared.hasCdata) dropLayoutWhiteSpace(document->document);
    return Impl::adopt(std::move(document), result, name);
}

std::string XMLSection::sectionName() const
{
    return Impl::nodeOf(this).name();
}

namespace
{
/// Where the last walks by position stopped, per thread: `for (i = 0; i < countChildren(); ++i)
/// openChild(i)` then costs O(1) per step instead of a walk from the first child each time. An
/// entry holds for one parent in one state of its tree (a change stamp is never reused), so a
/// change anywhere invalidates it. A few entries, so that nested loops keep theirs.
struct ChildCursor
{
    xml_node_struct* parent = nullptr;
    uint64_t stamp = 0;
    int index = -1; // of `child`; -1 when only the count is known
    xml_node_struct* child = nullptr;
    int count = -1;
};
constexpr size_t CHILD_CURSORS = 4;
struct ChildCursors
{
    std::array<ChildCursor, CHILD_CURSORS> entries;
    unsigned next = 0;

    ChildCursor& find(xml_node_struct* parent, uint64_t stamp)
    {
        for (ChildCursor& entry : entries)
        {
            if (entry.parent == parent && entry.stamp == stamp) return entry;
        }
        ChildCursor& entry = entries[next++ % CHILD_CURSORS];
        entry = ChildCursor{parent, stamp};
        return entry;
    }
};
constinit thread_local ChildCursors t_childCursors __attribute__((tls_model("initial-exec")));
} // namespace

int XMLSection::countChildren() const
{
    const xml_node node = Impl::nodeOf(this);
    if (!node) return 0;
    ChildCursor& cursor = t_childCursors.find(node.internal_object(), m_owner->changeStamp);
    if (cursor.count < 0)
    {
        int count = 0;
        for (xml_node child = firstElement(node); child; child = nextElement(child)) ++count;
        cursor.count = count;
    }
    return cursor.count;
}

DataSectionPtr XMLSection::openChild(int index)
{
    const xml_node node = Impl::nodeOf(this);
    if (!node || index < 0) return {};
    ChildCursor& cursor = t_childCursors.find(node.internal_object(), m_owner->changeStamp);
    int at = 0;
    xml_node child;
    if (cursor.index >= 0 && cursor.index <= index)
    {
        at = cursor.index;
        child = xml_node(cursor.child);
    }
    else
    {
        child = firstElement(node);
    }
    for (; child && at < index; ++at) child = nextElement(child);
    if (child)
    {
        cursor.index = at;
        cursor.child = child.internal_object();
    }
    return Impl::handle(m_owner, child);
}

DataSectionPtr XMLSection::newSection(std::string_view tag, DataSectionCreator*)
{
    const xml_node node = Impl::nodeOf(this);
    if (!node) return {};
    const Impl::WriteLock lock(m_owner);
    return Impl::handle(m_owner, m_owner->appendChild(node, tag));
}

DataSectionPtr XMLSection::findChild(std::string_view tag, DataSectionCreator*) const
{
    return Impl::handle(m_owner, childWithTag(Impl::nodeOf(this), tag));
}

DataSectionPtr XMLSection::insertSection(const DataSectionPtr& child, const DataSectionPtr& before)
{
    xml_node node = Impl::nodeOf(this);
    const XMLSection* from = child ? child->xmlSection() : nullptr;
    const xml_node original = Impl::nodeOf(from);
    if (!node || !original) return {};
    // A section cannot take a copy of itself or of one of its ancestors as a child.
    if (from->m_owner == m_owner && m_owner->isAncestorOrSelf(original, node)) return {};
    const xml_node next = Impl::nodeOf(before ? before->xmlSection() : nullptr);
    const Impl::WriteLock lock(m_owner);
    // A `before` that is not a child of this section appends, as an empty one does.
    const xml_node copy = next && next.parent() == node ? node.insert_copy_before(original, next)
                                                         : node.append_copy(original);
    return Impl::handle(m_owner, copy);
}

void XMLSection::delChild(std::string_view tag)
{
    const xml_node node = Impl::nodeOf(this);
    const xml_node child = childWithTag(node, tag);
    if (!child) return;
    const Impl::WriteLock lock(m_owner);
    m_owner->removeChildren(node, child, child, false);
}

void XMLSection::delChildren()
{
    const xml_node node = Impl::nodeOf(this);
    if (!firstElement(node)) return;
    const Impl::WriteLock lock(m_owner);
    m_owner->removeChildren(node, node.first_child(), node.last_child(), true);
}

BinaryPtr XMLSection::asBinary() const
{
    std::string text;
    if (const xml_node node = Impl::nodeOf(this))
    {
        render(node, text);
    }
    return BinaryPtr(new BinaryBlock(std::move(text), "XMLSection"));
}

namespace FS::Utils
{
DataSectionPtr openXmlSection(const std::string& path, bool)
{
    // Regular files only: a directory opens as a stream whose size reads as the largest offset
    // (the parser would ask for that much memory), and a pipe or device may never end.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return {};
    std::string text;
    if (!FS::Utils::detail::readAll(path, text)) return {};
    return XMLSection::createFromText({}, text);
}
} // namespace FS::Utils

} // namespace Tarn
