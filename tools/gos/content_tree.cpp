/*
 * Walks a folder tree for "*.prefab" files and pairs each one with the overrides file beside it.
 * findPrefabs reads one folder completely, noting its subfolders, before descending into them. A
 * folder it cannot read is recorded without stopping the walk. findContent then sorts the paths
 * and looks up each overrides file.
 */
#include "tools/gos/content_tree.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace gos
{

namespace
{

namespace fs = std::filesystem;

void findPrefabs(const fs::path& folder, std::vector<std::string>& found, std::vector<UnreadableFolder>& unreadable)
{
    std::error_code error;
    std::vector<fs::path> subfolders;
    // An error ends this folder's listing, but the entries found before it are kept.
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error))
    {
        std::error_code typeError;
        // is_directory follows links, so is_symlink is also checked. When the status cannot be
        // read, the entry is treated as neither a folder nor a file and is left out.
        if (entry->is_directory(typeError) && !entry->is_symlink(typeError))
        {
            subfolders.push_back(entry->path());
        }
        else if (entry->path().extension() == ".prefab" && fs::is_regular_file(entry->path(), typeError))
        {
            found.push_back(entry->path().string());
        }
    }
    if (error)
    {
        unreadable.push_back({folder.string(), error.message()});
    }
    // Subfolders listed before an error are still searched.
    for (const fs::path& subfolder : subfolders)
    {
        findPrefabs(subfolder, found, unreadable);
    }
}

} // namespace

std::string overridesBeside(const std::string& prefab)
{
    fs::path overrides = prefab;
    // For example, "a/door.prefab" gives "a/door.overrides.xml".
    overrides.replace_filename(fs::path(prefab).stem().string() + ".overrides.xml");
    std::error_code error;
    return fs::is_regular_file(overrides, error) ? overrides.string() : std::string();
}

std::vector<ContentFile> findContent(const std::string& folder, std::vector<UnreadableFolder>& unreadable)
{
    std::vector<std::string> prefabs;
    findPrefabs(folder, prefabs, unreadable);
    std::sort(prefabs.begin(), prefabs.end());
    std::vector<ContentFile> files;
    files.reserve(prefabs.size());
    for (std::string& prefab : prefabs)
    {
        std::string overrides = overridesBeside(prefab);
        files.push_back({std::move(prefab), std::move(overrides)});
    }
    return files;
}

} // namespace gos
