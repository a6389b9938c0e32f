// gos assets: every asset path that prefabs refer to, nested prefabs followed depth first.

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "game_objects_serialization/host/file_utils.h"

#include "tools/gos/depfile.h"
#include "tools/gos/prefab_file.h"
#include "tools/gos/tool.h"

namespace gos
{

int runAssets(const Arguments& args)
{
    checkPositionals(args, 1, static_cast<size_t>(-1), "PREFAB");
    const std::optional<std::string> depfile = args.value("--depfile");
    const std::optional<std::string> target = args.value("--target");
    if (depfile.has_value() != target.has_value())
    {
        throw UsageError(depfile ? "--depfile needs --target NAME" : "--target needs --depfile FILE");
    }
    // Every prefab is opened first, so that a wrong path lists nothing.
    for (const std::string& path : args.positionals())
    {
        openPrefab(path);
    }
    const size_t problemsBefore = reportedLibraryProblems();
    std::vector<std::string> assets;
    for (const std::string& path : args.positionals())
    {
        Tarn::Kiln::PrefabFormat::collectNestedAssets(path, assets, assetRoot(args));
    }
    for (const std::string& asset : assets)
    {
        std::printf("%s\n", asset.c_str());
    }
    // The walk passes by a nested prefab that does not open: a build would miss its assets.
    bool missing = false;
    const std::string root = assetRoot(args);
    Dependencies nestedPrefabs;
    for (const std::string& asset : assets)
    {
        if (Tarn::FS::Utils::getExtension(asset) != "prefab")
        {
            continue;
        }
        const std::string path = root.empty() ? asset : (std::filesystem::path(root) / asset).string();
        nestedPrefabs.add(path);
        if (!tryOpenPrefab(path))
        {
            std::error_code error;
            std::fflush(stdout);
            std::fprintf(stderr, "gos assets: nested prefab '%s' %s\n", asset.c_str(),
                         std::filesystem::exists(path, error) ? "is not a prefab" : "is missing");
            missing = true;
        }
    }
    if (depfile)
    {
        writeDepfile(*depfile, *target, nestedPrefabs);
    }
    return !missing && reportedLibraryProblems() == problemsBefore ? EXIT_OK : EXIT_PROBLEMS;
}

} // namespace gos
