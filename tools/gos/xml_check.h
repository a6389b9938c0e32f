#pragma once

#include <string>
#include <vector>

// What the library's XML reading does not say: why a file does not read, and where. The tool reads
// the file once more with the XML parser itself only to tell the user.
namespace gos
{

/// "cannot read 'PATH' as XML: <reason>", the reason with line:column where the parser stopped
/// ("PATH:3:14: Start-end tags mismatch"), or that the file does not open.
std::string xmlReadFailure(const std::string& path);

/// Content of a well-formed file outside its root element that the library reads past: text, or
/// elements after the first. One "PATH:LINE:COLUMN: ..." line each.
std::vector<std::string> contentOutsideRoot(const std::string& path);

/// The tag of the file's root element; empty when it does not read.
std::string rootTag(const std::string& path);

} // namespace gos
