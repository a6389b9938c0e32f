#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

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

private:
    std::filesystem::path m_folder;
};

} // namespace gos_test
