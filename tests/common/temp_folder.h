#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "game_objects_serialization/host/uuid.h"

namespace gos_test
{

/// A fresh folder under the system's temporary directory, with a unique name, removed with
/// everything in it when the object goes. Hold one in a fixture for the files of one test.
class TempFolder
{
public:
    explicit TempFolder(const std::string& prefix = "gos_test_")
        : m_folder(std::filesystem::temp_directory_path() / (prefix + Tarn::Uuid::generate().toString()))
    {
        std::filesystem::create_directories(m_folder);
    }
    ~TempFolder()
    {
        std::error_code error;
        std::filesystem::remove_all(m_folder, error);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    /// The path of `name` inside the folder.
    std::string path(const std::string& name) const { return (m_folder / name).string(); }

    /// Writes `text` to `name` inside the folder (nothing when its directory does not exist) and
    /// returns its path.
    std::string write(const std::string& name, const std::string& text) const
    {
        std::ofstream(m_folder / name, std::ios::binary) << text;
        return path(name);
    }

    /// Makes a directory and a named pipe in the folder, both named as files with `extension`
    /// ("folder.prefab", "pipe.prefab"), and returns their paths; empty when either cannot be made.
    std::vector<std::string> directoryAndPipe(const std::string& extension) const
    {
        const std::string directory = path("folder" + extension);
        const std::string pipe = path("pipe" + extension);
        std::error_code error;
        if (!std::filesystem::create_directory(directory, error) || ::mkfifo(pipe.c_str(), 0600) != 0) return {};
        return {directory, pipe};
    }

private:
    std::filesystem::path m_folder;
};

} // namespace gos_test
