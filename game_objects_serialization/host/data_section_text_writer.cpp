/*
 * Appends the XML text of a tree to a caller's string one element at a time. It keeps a stack of
 * open elements whose start tags wait until a first child arrives. `leaf`, `copyChildren` and
 * `insert` each call `startParent` first, so the innermost element's start tag is written before
 * its child; `close` pops it and writes either an end tag or `<tag />`. Each line is indented two
 * spaces per level, counting from the writer's starting depth. `m_complete`, once false, stays
 * false.
 */
#include "game_objects_serialization/host/data_section_text_writer.h"

#include <cstring>

#include <pugixml.hpp>

#include "game_objects_serialization/host/detail/tree_store.h"
#include "game_objects_serialization/host/detail/value_text.h"
#include "game_objects_serialization/host/detail/xml_tree.h"

namespace Tarn
{

using namespace detail;

namespace
{

// Copies the piece into room already made in the string and returns the position just past it;
// memcpy does not grow the string.
char* put(char* out, std::string_view piece)
{
    std::memcpy(out, piece.data(), piece.size());
    return out + piece.size();
}

} // namespace

void SectionTextWriter::indent(size_t depth)
{
    // Two spaces per level, counting from the writer's own depth: with m_depth 1 and depth 2, six
    // spaces.
    m_text.append(2 * (static_cast<size_t>(m_depth) + depth), ' ');
}

void SectionTextWriter::putLine(size_t depth, std::string_view before, std::string_view tag, std::string_view after)
{
    // One append for the line: its indentation, then the pieces over the spaces after it (most
    // lines are short, and a piece appended at a time costs more than its bytes).
    const size_t indentation = 2 * (static_cast<size_t>(m_depth) + depth);
    // The spaces appended are overwritten after the indentation: with m_depth 0, depth 1, before
    // "<", tag "a" and after ">\n", six bytes become "  <a>\n".
    const size_t start = m_text.size();
    m_text.append(indentation + before.size() + tag.size() + after.size(), ' ');
    // Taken after the append, which may reallocate the string.
    char* out = m_text.data() + start + indentation;
    out = put(out, before);
    out = put(out, tag);
    put(out, after);
}

void SectionTextWriter::startParent()
{
    // Nothing to do with no element open, or with its start tag already out, so each start tag is
    // written once.
    if (m_open.empty() || m_open.back().started) return;
    Open& parent = m_open.back();
    // Below that depth `asBinary` writes the whole tree on one line.
    m_complete = m_complete && m_depth + m_open.size() - 1 < MAX_INDENTED_DEPTH;
    // The parent sits at index size()-1, so it is indented that many levels beyond m_depth.
    putLine(m_open.size() - 1, "<", parent.tag, ">\n");
    parent.started = true;
}

void SectionTextWriter::open(std::string_view tag)
{
    startParent();
    m_complete = m_complete && isValidTag(tag);
    // Only a view is kept, so the tag's characters must outlive this element's close.
    m_open.push_back(Open{tag, false});
}

void SectionTextWriter::close()
{
    // A close with nothing open is ignored.
    if (m_open.empty()) return;
    // Copied before pop_back removes it from the vector.
    const Open element = m_open.back();
    m_open.pop_back();
    if (element.started)
    {
        putLine(m_open.size(), "</", element.tag, ">\n");
    }
    else
    {
        // No child ever started this element, so it takes the self-closing form.
        putLine(m_open.size(), "<", element.tag, " />\n");
    }
}

bool SectionTextWriter::leaf(std::string_view tag, std::string_view value)
{
    // A refused value leaves the parent unstarted, so a parent whose only child was refused still
    // closes as `<tag />`.
    if (!acceptValue(tag, value)) return false;
    startParent();
    m_complete = m_complete && isValidTag(tag);
    if (value.empty())
    {
        putLine(m_open.size(), "<", tag, " />\n");
        return true;
    }
    if (hasEscapeInText(value))
    {
        // The escaped length is not known beforehand, so this line is appended piece by piece.
        indent(m_open.size());
        m_text += '<';
        m_text.append(tag);
        m_text += '>';
        appendEscapedText(m_text, value);
        m_text.append("</");
        m_text.append(tag);
        m_text.append(">\n");
        return true;
    }
    // The usual leaf, nothing to escape: the line in one append.
    const size_t indentation = 2 * (static_cast<size_t>(m_depth) + m_open.size());
    const size_t start = m_text.size();
    // Six fixed bytes: '<', '>', '<', '/', '>' and the newline. With indentation 2, tag "x" and
    // value "5": 2 + 2 + 5 + 6... that is 2 + 2×1 + 1 + 6 = 11 bytes, "  <x>5</x>\n".
    m_text.append(indentation + 2 * tag.size() + value.size() + 6, ' ');
    char* out = m_text.data() + start + indentation;
    *out++ = '<';
    out = put(out, tag);
    *out++ = '>';
    out = put(out, value);
    *out++ = '<';
    *out++ = '/';
    out = put(out, tag);
    *out++ = '>';
    *out = '\n';
    return true;
}

void SectionTextWriter::insert(std::string_view text)
{
    // Empty text does not start the parent, which can then still close as `<tag />`.
    if (text.empty()) return;
    startParent();
    m_text.append(text);
}

void SectionTextWriter::copyChildren(const DataSection& section)
{
    const xml_node node = XMLSection::Impl::nodeOf(section.xmlSection());
    if (!pointerOf(node)) return;
    for (xml_node child = firstElement(node); pointerOf(child); child = nextElement(child))
    {
        startParent();
        // renderAt is evaluated before m_complete, so the first child is rendered even when the
        // text was already incomplete; after any failure the remaining children are skipped.
        m_complete = renderAt(child, m_text, m_depth + static_cast<unsigned>(m_open.size())) && m_complete;
        if (!m_complete) return;
    }
}

} // namespace Tarn
