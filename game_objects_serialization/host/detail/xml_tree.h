#pragma once

// Internal to the host library: walks over the pugi nodes of data-section trees, and the writers
// that render a tree as text or compare two. The walks are inline: reads and writes of sections
// run through them for every child they look at.

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include <pugixml.hpp>

#include "game_objects_serialization/host/detail/file_utils.h"

namespace Tarn::detail
{

using pugi::xml_node;
using pugi::xml_node_struct;

// pugixml's xml_node is a handle that holds the node's pointer and nothing else (its constructor
// from an xml_node_struct* and internal_object() convert between the two). Both are calls into
// the library, and handles and iterators keep nodes as plain pointers, so a walk would make two
// calls per visited node just to convert; these conversions are inline instead.
static_assert(sizeof(xml_node) == sizeof(xml_node_struct*) && std::is_trivially_copyable_v<xml_node>,
              "xml_node is a handle holding a node pointer");

/// The node that a handle or iterator keeps as a pointer (null gives the empty node).
inline xml_node nodeAt(void* node) noexcept
{
    return std::bit_cast<xml_node>(static_cast<xml_node_struct*>(node));
}

/// The pointer of `node`, null for the empty node.
inline xml_node_struct* pointerOf(xml_node node) noexcept
{
    return std::bit_cast<xml_node_struct*>(node);
}

// Reading a node's links, kind, tag and text is a call into the shared pugixml library each, and
// a walk makes several per visited node: more than the rest of a step of the walk. pugixml keeps
// them in a plain record (xml_node_struct: a header word whose low four bits are the node's kind,
// then the name, the value, the parent, the first child, the cyclic previous sibling, the next
// sibling and the first attribute), which the reads below take directly. The record is not part
// of pugixml's interface, so the host checks once, on a small document with every kind of node,
// that the record reads give what pugixml's calls give; when they do not (another build of
// pugixml), every read goes through the calls.
namespace node_record
{
/// Where the fields read lie in the record, in units of a pointer.
enum Field : size_t
{
    HEADER = 0,
    NAME = 1,
    VALUE = 2,
    PARENT = 3,
    FIRST_CHILD = 4,
    NEXT_SIBLING = 6,
    FIRST_ATTRIBUTE = 7,
};
constexpr uintptr_t KIND_MASK = 15;

/// Whether the record reads give what pugixml's calls give; false until checked (reads made
/// during static initialisation before the check go through the calls).
extern const bool readable;

/// The field of a node's record, copied bytewise (the record's type is pugixml's own).
template <class T>
inline T field(xml_node_struct* node, Field which) noexcept
{
    T value;
    std::memcpy(&value, reinterpret_cast<const char*>(node) + which * sizeof(void*), sizeof(T));
    return value;
}

/// Checks the record reads against pugixml's calls; run once by the host.
bool check() noexcept;
} // namespace node_record

/// A link of the node's record, or pugixml's call that gives it.
inline xml_node linkOf(xml_node node, node_record::Field link, xml_node (xml_node::*call)() const)
{
    xml_node_struct* const record = pointerOf(node);
    if (node_record::readable && record) return nodeAt(node_record::field<xml_node_struct*>(record, link));
    return (node.*call)();
}

/// A text of the node's record ("" for none), or pugixml's call that gives it.
inline const char* textOf(xml_node node, node_record::Field text, const char* (xml_node::*call)() const)
{
    xml_node_struct* const record = pointerOf(node);
    if (!node_record::readable || !record) return (node.*call)();
    const char* value = node_record::field<const char*>(record, text);
    return value ? value : "";
}

inline xml_node firstChildOf(xml_node node)
{
    return linkOf(node, node_record::FIRST_CHILD, &xml_node::first_child);
}

inline xml_node nextSiblingOf(xml_node node)
{
    return linkOf(node, node_record::NEXT_SIBLING, &xml_node::next_sibling);
}

inline xml_node parentOf(xml_node node)
{
    return linkOf(node, node_record::PARENT, &xml_node::parent);
}

/// The node's tag ("" for none).
inline const char* nameOf(xml_node node)
{
    return textOf(node, node_record::NAME, &xml_node::name);
}

/// The node's own text ("" for none).
inline const char* ownTextOf(xml_node node)
{
    return textOf(node, node_record::VALUE, &xml_node::value);
}

/// Whether the node has attributes.
inline bool hasAttributes(xml_node node)
{
    xml_node_struct* const record = pointerOf(node);
    if (!node_record::readable || !record) return static_cast<bool>(node.first_attribute());
    return node_record::field<void*>(record, node_record::FIRST_ATTRIBUTE) != nullptr;
}

inline pugi::xml_node_type kindOf(xml_node node)
{
    xml_node_struct* const record = pointerOf(node);
    if (!node_record::readable || !record) return node.type();
    return static_cast<pugi::xml_node_type>(node_record::field<uintptr_t>(record, node_record::HEADER) &
                                            node_record::KIND_MASK);
}

inline bool isText(xml_node node)
{
    const pugi::xml_node_type type = kindOf(node);
    return type == pugi::node_pcdata || type == pugi::node_cdata;
}

inline bool isElement(xml_node node)
{
    return kindOf(node) == pugi::node_element;
}

/// `node` or its first next sibling that is an element; null when none is. These walks run for
/// every node a read looks at: the end of the siblings is told by the pointer.
inline xml_node elementFrom(xml_node node)
{
    for (; pointerOf(node); node = nextSiblingOf(node))
    {
        if (isElement(node)) return node;
    }
    return node;
}

inline xml_node firstElement(xml_node parent)
{
    return elementFrom(firstChildOf(parent));
}

inline xml_node nextElement(xml_node node)
{
    return elementFrom(nextSiblingOf(node));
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
inline xml_node elementFrom(xml_node node, const TerminatedTag& tag)
{
    while (node && !isElement(node)) node = node.next_sibling(tag.c_str());
    return node;
}

/// Whether the terminated `name` is `tag`, which must not be empty; told by the first character
/// before the rest, where most names compared differ. The compare never reads past the name's
/// terminator, so a tag holding a NUL is simply no name, without a search of the tag for one on
/// every lookup.
inline bool nameIs(const char* name, std::string_view tag)
{
    if (name[0] != tag[0] || name[0] == '\0') return false;
    size_t same = 1;
    while (same < tag.size() && name[same] == tag[same] && name[same] != '\0') ++same;
    return same == tag.size() && name[same] == '\0';
}

inline xml_node childWithTag(xml_node parent, std::string_view tag)
{
    if (node_record::readable && pointerOf(parent))
    {
        // The first element so named, told by its first character before the rest: most of the
        // children passed by differ there, and the walk makes no call for them.
        if (tag.empty()) return xml_node();
        for (xml_node child = firstChildOf(parent); pointerOf(child); child = nextSiblingOf(child))
        {
            if (nameIs(nameOf(child), tag) && isElement(child)) return child;
        }
        return xml_node();
    }
    const TerminatedTag terminated(tag);
    return terminated.c_str() ? elementFrom(parent.child(terminated.c_str()), terminated) : xml_node();
}

/// The first element child of `parent` tagged with the earliest of `tags` that any element child
/// carries, and that tag's index in `tags` (tags.size() when none is carried): childWithTag with
/// each tag in turn until one finds a child, in one walk. Empty tags match nothing.
inline xml_node childWithFirstTag(xml_node parent, std::span<const std::string_view> tags, size_t& which)
{
    which = tags.size();
    xml_node found;
    // The walk stops once the first tag is met: nothing can come before it.
    for (xml_node child = firstElement(parent); pointerOf(child) && which != 0; child = nextElement(child))
    {
        const char* name = nameOf(child);
        for (size_t index = 0; index < which; ++index)
        {
            if (!tags[index].empty() && nameIs(name, tags[index]))
            {
                which = index;
                found = child;
                break;
            }
        }
    }
    return found;
}

/// Whether the element holds its text itself (parsed with parse_embed_pcdata, or copied from
/// such an element).
inline bool hasOwnText(xml_node node)
{
    return *ownTextOf(node) != '\0';
}

/// The first text node from `node` on (itself included).
inline xml_node textFrom(xml_node node)
{
    for (; pointerOf(node); node = nextSiblingOf(node))
    {
        const pugi::xml_node_type type = kindOf(node);
        if (type == pugi::node_pcdata || type == pugi::node_cdata) return node;
    }
    return node;
}

inline bool isNameStart(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
}

/// Whether `tag` can be written as an XML element name and read back. Tags that cannot are refused
/// rather than rendered into text that no parser accepts.
inline bool isValidTag(std::string_view tag)
{
    if (tag.empty() || !isNameStart(static_cast<unsigned char>(tag.front()))) return false;
    return std::all_of(tag.begin() + 1, tag.end(),
                       [](char ch)
                       {
                           const auto c = static_cast<unsigned char>(ch);
                           return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
                       });
}

inline bool setName(xml_node node, std::string_view name)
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

inline xml_node appendElement(xml_node parent, std::string_view tag)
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
inline bool setText(xml_node node, std::string_view value)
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

/// Whether some node lies more than `limit` levels below `top`; stops at the first such node.
bool deeperThan(xml_node top, unsigned limit);

/// Whether the subtree below `top` holds more than `limit` nodes; stops counting past the limit.
bool largerThan(xml_node top, size_t limit);

/// Compares values and children (tags, values, grandchildren...) of two subtrees in pre-order:
/// negative, 0 or positive as `a` orders before, with or after `b`.
int compareTrees(xml_node a, xml_node b);

/// After a parse that kept all white space: drops the white space that is layout, as a parse
/// without CDATA sections does.
void dropLayoutWhiteSpace(pugi::xml_document& document);

/// Deeper trees are rendered without indentation: indented text grows with the square of the depth.
constexpr unsigned MAX_INDENTED_DEPTH = 256;

/// Writes the text form of the subtree at `top` (DataSection::asBinary) to `writer`, which cannot
/// take text back: the tree's depth is checked first.
void render(xml_node top, pugi::xml_writer& writer);

/// Appends the text form of the subtree at `top` to `text`, indented unless it turns out too deep,
/// in which case it is rendered again on one line: one walk for every tree that is not too deep,
/// where checking the depth first would walk it twice.
void render(xml_node top, std::string& text);

/// Appends the text form of the subtree at `top` to `text` as it reads inside the text of a larger
/// tree in which `top` lies `depth` levels below the rendered top, indented to match. False when
/// the larger tree would then be too deep to indent (render writes it on one line): the text
/// appended until then is the caller's to drop.
bool renderAt(xml_node top, std::string& text, unsigned depth);

/// Appends `value` escaped as element text is in the text form.
void appendEscapedText(std::string& text, std::string_view value);
/// Whether element text `value` has a character that is escaped in the text form.
bool hasEscapeInText(std::string_view value);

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

} // namespace Tarn::detail
