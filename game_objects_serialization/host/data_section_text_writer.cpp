#include "game_objects_serialization/host/data_section_text_writer.h"

#include <pugixml.hpp>

#include "game_objects_serialization/host/detail/tree_store.h"
#include "game_objects_serialization/host/detail/value_text.h"
#include "game_objects_serialization/host/detail/xml_tree.h"

namespace Tarn
{

using namespace detail;

void SectionTextWriter::indent(size_t depth)
{
    m_text.append(2 * (static_cast<size_t>(m_depth) + depth), ' ');
}

void SectionTextWriter::startParent()
{
    if (m_open.empty() || m_open.back().started) return;
    Open& parent = m_open.back();
    // Below that depth `asBinary` writes the whole tree on one line.
    m_complete = m_complete && m_depth + m_open.size() - 1 < MAX_INDENTED_DEPTH;
    indent(m_open.size() - 1);
    m_text += '<';
    m_text.append(parent.tag);
    m_text.append(">\n");
    parent.started = true;
}

void SectionTextWriter::open(std::string_view tag)
{
    startParent();
    m_complete = m_complete && isValidTag(tag);
    m_open.push_back(Open{tag, false});
}

void SectionTextWriter::close()
{
    if (m_open.empty()) return;
    const Open element = m_open.back();
    m_open.pop_back();
    indent(m_open.size());
    m_text += '<';
    if (element.started)
    {
        m_text += '/';
        m_text.append(element.tag);
        m_text.append(">\n");
    }
    else
    {
        m_text.append(element.tag);
        m_text.append(" />\n");
    }
}

bool SectionTextWriter::leaf(std::string_view tag, std::string_view value)
{
    if (!acceptValue(tag, value)) return false;
    startParent();
    m_complete = m_complete && isValidTag(tag);
    indent(m_open.size());
    m_text += '<';
    m_text.append(tag);
    if (value.empty())
    {
        m_text.append(" />\n");
        return true;
    }
    m_text += '>';
    appendEscapedText(m_text, value);
    m_text.append("</");
    m_text.append(tag);
    m_text.append(">\n");
    return true;
}

void SectionTextWriter::insert(std::string_view text)
{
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
        m_complete = renderAt(child, m_text, m_depth + static_cast<unsigned>(m_open.size())) && m_complete;
        if (!m_complete) return;
    }
}

} // namespace Tarn
