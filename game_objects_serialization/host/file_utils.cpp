#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "game_objects_serialization/host/file_utils.h"

#include "game_objects_serialization/host/data_section.h"
#include "game_objects_serialization/host/detail/file_utils.h"
#include "game_objects_serialization/host/detail/tree_store.h"
#include "game_objects_serialization/host/detail/xml_text.h"

namespace Tarn::FS::Utils
{

namespace detail
{
bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0)
    {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0)
        {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

bool writeThroughTemporary(const std::string& path, const std::function<bool(int fd)>& fill)
{
    if (path.empty()) return false;
    // The temporary file sits beside the target so that the final rename stays on one file system
    // and replaces the target in one step; its name is unique per process and per call.
    static std::atomic<unsigned> sequence{0};
    const std::string temporary =
        path + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(sequence.fetch_add(1));
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    bool ok = fill(fd) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok && std::rename(temporary.c_str(), path.c_str()) == 0) return true;
    ::unlink(temporary.c_str());
    return false;
}
} // namespace detail

DataSectionPtr openXmlSection(const std::string& path, bool)
{
    // Regular files only: a directory opens as a stream whose size reads as the largest offset
    // (the parser would ask for that much memory), and a pipe or device may never end.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return {};
    // Read straight into the parser's buffer: no copy of the file's text is made or held.
    Tarn::detail::PreparedText prepared;
    if (!Tarn::detail::readXmlFile(path, prepared)) return {};
    return XMLSection::Impl::parse({}, prepared);
}

bool writeNativeFile(const BinaryPtr& block, const std::string& path)
{
    if (!block) return false;
    return detail::writeThroughTemporary(path, [&block](int fd)
                                         { return detail::writeAll(fd, block->data(), block->len()); });
}

std::string getCurrentDirectory()
{
    std::error_code error;
    std::string directory = std::filesystem::current_path(error).string();
    // Without a working directory, "./" still joins with a relative path as the caller expects.
    if (error || directory.empty()) return "./";
    if (directory.back() != '/') directory += '/';
    return directory;
}

bool isAbsolute(const std::string& path)
{
    return std::filesystem::path(path).is_absolute();
}

bool exists(const std::string& path)
{
    std::error_code error;
    return std::filesystem::exists(path, error);
}

std::string getExtension(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || dot < nameStart) return {};
    return path.substr(dot + 1);
}

} // namespace Tarn::FS::Utils
