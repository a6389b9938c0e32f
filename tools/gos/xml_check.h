#pragma once

#include <string>
#include <vector>

// What the library's XML reading does not say: why a file does not read, and where. The tool reads
// the file once more with the XML parser itself only to tell the user.
namespace gos
{

/// "cannot read 'PATH' as XML: <reason>", the reason with line:column where the parser stopped
/// ("PATH:3:14: Start-end tags mismatch") or where text or a second element stands outside the
/// root element ("PATH:3:1: text outside the root element"), or that the file does not open.
std::string xmlReadFailure(const std::string& path);

/// What stands outside the root element of a file that parses as a fragment: text, or elements
/// after the first. One "PATH:LINE:COLUMN: ..." line each.
std::vector<std::string> contentOutsideRoot(const std::string& path);

/// The tag of the file's root element; empty when it does not read.
std::string rootTag(const std::string& path);

} // namespace gos
