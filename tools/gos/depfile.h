#pragma once

#include <string>
#include <unordered_set>
#include <vector>

namespace gos
{

/// The files a command read, each once, in the order first read: the prerequisites of a build
/// step that runs the command.
class Dependencies
{
public:
    /// Adds `path` unless it is there already (compared as written, after lexical normalisation).
    void add(const std::string& path);
    const std::vector<std::string>& paths() const { return m_paths; }

private:
    std::vector<std::string> m_paths;
    std::unordered_set<std::string> m_seen;
};

/// `path` as Make and Ninja read a depfile word, escaped as compilers write dependency files: a
/// space gets a backslash before it (and the backslashes right before it are doubled, so they stay
/// backslashes), '#' gets a backslash before it, '$' is doubled.
/// @throws InputError for a path holding a tab, line break or NUL, which neither tool can read back.
std::string escapeDepfilePath(const std::string& path);

/// Writes the depfile `file`: "TARGET: DEP DEP ..." with one prerequisite a line (lines continued
/// with a backslash), every word escaped.
/// @throws InputError when a path cannot be written or the file cannot be.
void writeDepfile(const std::string& file, const std::string& target, const Dependencies& dependencies);

/// Makes `stamp` exist with the current time as its modification time.
/// @throws InputError when it cannot.
void touchStamp(const std::string& stamp);

} // namespace gos
