#include "game_objects_serialization/host/detail/xml_tree.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "game_objects_serialization/host/detail/value_text.h"

namespace Tarn::detail
{

namespace
{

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

} // namespace

namespace node_record
{

bool check() noexcept
{
    // Every kind of node the host meets, with tags and texts both parsed in place and set later,
    // in documents parsed with and without the element's text kept in the element.
    const char* const text = "<?xml version=\"1.0\"?><!DOCTYPE r><r a=\"1\"><e>text</e><m>t<c/>u<![CDATA[d]]>"
                             "<!--n--><?p i?></m><x/></r>";
    try
    {
        for (const unsigned options : {pugi::parse_full, pugi::parse_full | pugi::parse_embed_pcdata})
        {
            pugi::xml_document document;
            if (!document.load_string(text, options)) return false;
            document.child("r").append_child("added").text().set("set later");
            document.child("r").child("x").set_name("renamed-with-a-longer-tag");
            // Pre-order walk through pugixml's calls, each node's record read beside them.
            xml_node node = document;
            size_t visited = 0;
            while (node)
            {
                ++visited;
                xml_node_struct* const record = pointerOf(node);
                const char* name = field<const char*>(record, NAME);
                const char* value = field<const char*>(record, VALUE);
                // A text read is the very text pugixml gives, or empty where pugixml gives "".
                const auto same = [](const char* read, const char* given)
                { return read ? read == given : *given == '\0'; };
                if (!same(name, node.name()) || !same(value, node.value()) ||
                    static_cast<pugi::xml_node_type>(field<uintptr_t>(record, HEADER) & KIND_MASK) != node.type() ||
                    field<xml_node_struct*>(record, PARENT) != pointerOf(node.parent()) ||
                    field<xml_node_struct*>(record, FIRST_CHILD) != pointerOf(node.first_child()) ||
                    field<xml_node_struct*>(record, NEXT_SIBLING) != pointerOf(node.next_sibling()) ||
                    field<pugi::xml_attribute_struct*>(record, FIRST_ATTRIBUTE) !=
                        node.first_attribute().internal_object())
                {
                    return false;
                }
                if (node.first_child())
                {
                    node = node.first_child();
                    continue;
                }
                while (node && !node.next_sibling()) node = node.parent();
                if (node) node = node.next_sibling();
            }
            if (visited < 12) return false;
        }
    }
    catch (...)
    {
        return false;
    }
    return true;
}

// Checked when the host library is loaded; reads made by static initialisers that run before it
// go through the calls.
const bool readable = check();

} // namespace node_record

// The two walks below run over every subtree a copy takes in or a release frees: nodes are told
// apart by their pointers, which needs no call into pugixml.

bool deeperThan(xml_node top, unsigned limit)
{
    xml_node node = top;
    unsigned depth = 0;
    for (;;)
    {
        if (const xml_node child = firstChildOf(node); pointerOf(child))
        {
            if (++depth > limit) return true;
            node = child;
            continue;
        }
        xml_node next;
        while (pointerOf(node) != pointerOf(top) && !pointerOf(next = nextSiblingOf(node)))
        {
            node = parentOf(node);
            --depth;
        }
        if (pointerOf(node) == pointerOf(top)) return false;
        node = next;
    }
}

bool largerThan(xml_node top, size_t limit)
{
    size_t count = 0;
    xml_node node = top;
    for (;;)
    {
        if (const xml_node child = firstChildOf(node); pointerOf(child))
        {
            if (++count > limit) return true;
            node = child;
            continue;
        }
        xml_node next;
        while (pointerOf(node) != pointerOf(top) && !pointerOf(next = nextSiblingOf(node))) node = parentOf(node);
        if (pointerOf(node) == pointerOf(top)) return false;
        if (++count > limit) return true;
        node = next;
    }
}

/// Without recursion: pugi nodes know their parents, so two cursors walk both trees in step.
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
            parentA = parentOf(parentA);
            parentB = parentOf(parentB);
            continue;
        }
        if (const int c = compareText(nameOf(childA), nameOf(childB))) return c;
        if (const int c = compareValues(childA, childB)) return c;
        parentA = childA;
        parentB = childB;
        childA = firstElement(childA);
        childB = firstElement(childB);
    }
}

namespace
{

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

} // namespace

/// White-space text is kept when it is an element's only content or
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
            for (const char* c = node.value(); *c && blank; ++c)
                blank = *c == ' ' || *c == '\t' || *c == '\n' || *c == '\r';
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

namespace
{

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
        // Two spaces a level, put in one piece up to the deepest indented level.
        static const std::string SPACES(2 * static_cast<size_t>(MAX_INDENTED_DEPTH), ' ');
        const size_t width = 2 * static_cast<size_t>(depth);
        if (width <= SPACES.size())
        {
            put(std::string_view(SPACES).substr(0, width));
            return;
        }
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
    case '&':
        return "&amp;";
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    case '"':
        return "&quot;";
    case '\t':
        return "&#9;";
    case '\n':
        return "&#10;";
    case '\r':
        return "&#13;";
    default:
        return "&#32;";
    }
}

/// Puts `text` into `out` (an Output, or anything else with put(std::string_view)) with the
/// characters of `escapes` written as references.
template <class Sink>
void putEscaped(Sink& out, std::string_view text, uint8_t escapes)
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
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
}

/// The start tag of `node`, up to and without its closing '>' or " />"; gives the tag written.
/// Attributes are walked from the first one on: an attribute range costs several calls into
/// pugixml per element, and most elements have no attribute at all.
std::string_view putStartTag(Output& out, xml_node node)
{
    const std::string_view name = nameOf(node);
    out.put('<');
    out.put(name);
    if (!hasAttributes(node)) return name;
    for (pugi::xml_attribute attribute = node.first_attribute(); attribute; attribute = attribute.next_attribute())
    {
        out.put(' ');
        out.put(std::string_view(attribute.name()));
        out.put(std::string_view("=\""));
        putEscaped(out, attribute.value(), ESCAPE_IN_ATTRIBUTE);
        out.put('"');
    }
    return name;
}

void putEndTag(Output& out, std::string_view name)
{
    out.put(std::string_view("</"));
    out.put(name);
    out.put('>');
}

} // namespace

namespace
{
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
/// indentation. Otherwise returns true. `base` is the depth of `top` in the tree whose text is
/// written, for a subtree rendered in its place inside text written by other means.
bool renderLaidOut(xml_node top, pugi::xml_writer& writer, bool indented, unsigned base = 0)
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
        if (indented && depth + base >= MAX_INDENTED_DEPTH && pointerOf(firstChildOf(node))) [[unlikely]]
        {
            return false;
        }
        const bool layout = indented && (mixedDepth == NONE || mixedDepth >= depth);
        if (layout) out.indent(depth + base);
        const std::string_view name = putStartTag(out, node);
        const ValueText value(node);
        const xml_node child = firstElement(node);
        if (pointerOf(child))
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
            putEndTag(out, name);
        }
        if (layout) out.put('\n');
        // Close the elements whose last child this was, then go on with the next sibling.
        for (;;)
        {
            if (pointerOf(node) == pointerOf(top)) return true;
            if (const xml_node next = nextElement(node); pointerOf(next))
            {
                node = next;
                break;
            }
            node = parentOf(node);
            --depth;
            const bool contentLayout = indented && mixedDepth == NONE;
            if (contentLayout) out.indent(depth + base);
            putEndTag(out, nameOf(node));
            if (mixedDepth == depth) mixedDepth = NONE;
            if (indented && (mixedDepth == NONE || mixedDepth >= depth)) out.put('\n');
        }
    }
}
} // namespace

void render(xml_node top, pugi::xml_writer& writer)
{
    renderLaidOut(top, writer, !deeperThan(top, MAX_INDENTED_DEPTH));
}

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

bool renderAt(xml_node top, std::string& text, unsigned depth)
{
    StringWriter writer(text);
    return renderLaidOut(top, writer, true, depth);
}

void appendEscapedText(std::string& text, std::string_view value)
{
    struct Appender
    {
        std::string& text;
        void put(std::string_view piece) { text.append(piece); }
    } appender{text};
    putEscaped(appender, value, ESCAPE_IN_TEXT);
}

bool hasEscapeInText(std::string_view value)
{
    return std::any_of(value.begin(), value.end(),
                       [](char c) { return (ESCAPES[static_cast<unsigned char>(c)] & ESCAPE_IN_TEXT) != 0; });
}

} // namespace Tarn::detail
