#pragma once

#include <string>
#include <vector>

// The prefabs of a content tree, found the same way on every file system.
namespace gos
{

/// A prefab found in a folder, and the overrides file beside it (empty for none).
struct ContentFile
{
    std::string prefab;
    std::string overrides;
};

/// A folder of the tree that could not be searched, and why.
struct UnreadableFolder
{
    std::string path;
    std::string reason;
};

/// The overrides of NAME.prefab are NAME.overrides.xml in the same folder: its path when that is
/// a file, else empty.
std::string overridesBeside(const std::string& prefab);

/// Every file named "*.prefab" in `folder` and its subfolders, in the byte order of their paths (a
/// file system's own order differs from one system to the next), each with the overrides beside
/// it. Paths start with `folder` as given. Links to folders are not followed (a link back up the
/// tree would never end); links to files are. A folder that cannot be read is added to
/// `unreadable`, and the rest of the tree is still searched.
std::vector<ContentFile> findContent(const std::string& folder, std::vector<UnreadableFolder>& unreadable);

} // namespace gos
