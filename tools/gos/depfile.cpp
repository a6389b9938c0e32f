#include "tools/gos/depfile.h"

#include <filesystem>
#include <fstream>

#include "tools/gos/tool.h"

namespace gos
{

void Dependencies::add(const std::string& path)
{
    const std::string normal = std::filesystem::path(path).lexically_normal().string();
    if (m_seen.insert(normal).second)
    {
        m_paths.push_back(normal);
    }
}

std::string escapeDepfilePath(const std::string& path)
{
    std::string out;
    out.reserve(path.size());
    // Backslashes just written: before a space both tools read 2N+1 backslashes as N and a space
    // in the word, so those are doubled there; elsewhere, before '#' too, they stand as they are.
    size_t backslashes = 0;
    for (const char c : path)
    {
        switch (c)
        {
        case '\t':
        case '\n':
        case '\r':
        case '\0':
            throw InputError("the path '" + path + "' holds a tab or line break, which a depfile cannot hold");
        case '\\':
            ++backslashes;
            out += c;
            continue;
        case ' ':
            out.append(backslashes, '\\');
            out += '\\';
            break;
        case '#':
            out += '\\';
            break;
        case '$':
            out += '$';
            break;
        default:
            break;
        }
        backslashes = 0;
        out += c;
    }
    // The word is followed by a space or a line break: trailing backslashes must not escape it.
    out.append(backslashes, '\\');
    return out;
}

void writeDepfile(const std::string& file, const std::string& target, const Dependencies& dependencies)
{
    std::string text = escapeDepfilePath(target) + ":";
    for (const std::string& path : dependencies.paths())
    {
        text += " \\\n  " + escapeDepfilePath(path);
    }
    text += '\n';
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out)
    {
        throw InputError("cannot write the depfile '" + file + "'");
    }
}

void touchStamp(const std::string& stamp)
{
    std::ofstream out(stamp, std::ios::binary | std::ios::app);
    out.close();
    std::error_code error;
    if (out)
    {
        std::filesystem::last_write_time(stamp, std::filesystem::file_time_type::clock::now(), error);
    }
    if (!out || error)
    {
        throw InputError("cannot touch the stamp '" + stamp + "'");
    }
}

} // namespace gos
