/*
 * Explains for the user why an XML file does not read, and where. Each function parses the file
 * from disk again with pugixml into a ParsedFile that keeps the raw bytes, so that place can turn
 * parser byte offsets into line and column numbers. xmlReadFailure checks in turn that the file
 * opens, is not empty and parses. When none of these fail, it reparses the file as a fragment
 * through contentOutsideRoot to point at stray text or a second element. rootTag uses the same
 * plain parse to return the root element's name.
 */
#include "tools/gos/xml_check.h"

#include <cstddef>
#include <fstream>
#include <iterator>
#include <string_view>

#include <pugixml.hpp>

namespace gos
{

namespace
{

struct ParsedFile
{
    std::string bytes;
    // Both an unopened file and an empty one leave bytes empty, so this flag is what tells them
    // apart.
    bool opened = false;
    pugi::xml_document document;
    pugi::xml_parse_result result;
};

/// Parsed as the data sections parse files; as a fragment, what stands outside the root element is
/// kept too.
void parse(const std::string& path, ParsedFile& file, unsigned int options = pugi::parse_default)
{
    std::ifstream stream(path, std::ios::binary);
    file.opened = static_cast<bool>(stream);
    file.bytes.assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    file.result = file.document.load_buffer(file.bytes.data(), file.bytes.size(), options);
}

/// "PATH:LINE:COLUMN" of a byte offset, lines and columns counted from 1.
std::string place(const std::string& path, const std::string& bytes, std::ptrdiff_t offset)
{
    size_t line = 1;
    size_t column = 1;
    const size_t end = offset < 0 ? 0 : std::min(bytes.size(), static_cast<size_t>(offset));
    for (size_t index = 0; index < end; ++index)
    {
        if (bytes[index] == '\n')
        {
            ++line;
            column = 1;
        }
        else
        {
            // Columns count bytes, so '\r' and each byte of a multibyte character advance the
            // column.
            ++column;
        }
    }
    return path + ":" + std::to_string(line) + ":" + std::to_string(column);
}

bool blank(std::string_view text)
{
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

} // namespace

std::string xmlReadFailure(const std::string& path)
{
    ParsedFile file;
    parse(path, file);
    const std::string failed = "cannot read '" + path + "' as XML: ";
    if (!file.opened)
    {
        return failed + "the file does not open";
    }
    if (file.bytes.empty())
    {
        return failed + "the file is empty";
    }
    // Checked only after opening and emptiness, so those two get their own plainer messages.
    if (!file.result)
    {
        return failed + place(path, file.bytes, file.result.offset) + ": " + file.result.description();
    }
    // Well-formed as a fragment: the library refuses it for what stands beside the root element.
    const std::vector<std::string> outside = contentOutsideRoot(path);
    // "no root element" is used when the fragment parse finds nothing outside a root, for example
    // a file holding only comments.
    return failed + (outside.empty() ? std::string("no root element") : outside.front());
}

std::vector<std::string> contentOutsideRoot(const std::string& path)
{
    ParsedFile file;
    parse(path, file, pugi::parse_default | pugi::parse_fragment);
    std::vector<std::string> problems;
    // A fragment that does not parse yields no problems, and xmlReadFailure then falls back to "no
    // root element".
    if (!file.result)
    {
        return problems;
    }
    bool rootSeen = false;
    for (const pugi::xml_node node : file.document.children())
    {
        if (node.type() == pugi::node_element)
        {
            // The first element counts as the root, and each later one is reported.
            if (rootSeen)
            {
                problems.push_back(place(path, file.bytes, node.offset_debug()) + ": element '" +
                                   std::string(node.name()) + "' after the root element");
            }
            rootSeen = true;
        }
        else if ((node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) && !blank(node.value()))
        {
            // Where the text itself starts, past the line breaks before it.
            const std::string_view text = node.value();
            // find_first_not_of cannot be npos here because blank was false. Text "\n  x" at
            // offset 10 gives start 13.
            const std::ptrdiff_t start =
                node.offset_debug() + static_cast<std::ptrdiff_t>(text.find_first_not_of(" \t\r\n"));
            problems.push_back(place(path, file.bytes, start) + ": text outside the root element");
        }
    }
    return problems;
}

std::string rootTag(const std::string& path)
{
    ParsedFile file;
    parse(path, file);
    // Empty when the parse fails.
    return file.result ? std::string(file.document.document_element().name()) : std::string();
}

} // namespace gos
