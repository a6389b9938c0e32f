// gos assets: every asset path that prefabs refer to, nested prefabs followed depth first.

#include <cstdio>
#include <string>
#include <vector>

#include "tools/gos/prefab_file.h"
#include "tools/gos/tool.h"

namespace gos
{

int runAssets(const Arguments& args)
{
    checkPositionals(args, 1, static_cast<size_t>(-1), "PREFAB");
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
    return reportedLibraryProblems() == problemsBefore ? EXIT_OK : EXIT_PROBLEMS;
}

} // namespace gos
