// gos assets: every asset path that prefabs refer to, nested prefabs followed depth first.

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "game_objects_serialization/host/file_utils.h"

#include "tools/gos/depfile.h"
#include "tools/gos/json_output.h"
#include "tools/gos/prefab_file.h"
#include "tools/gos/tool.h"

namespace gos
{

int runAssets(const Arguments& args)
{
    checkPositionals(args, 1, static_cast<size_t>(-1), "PREFAB");
    const OutputFormat format = outputFormat(args);
    const std::optional<std::string> depfile = args.value("--depfile");
    const std::optional<std::string> target = args.value("--target");
    if (depfile.has_value() != target.has_value())
    {
        throw UsageError(depfile ? "--depfile needs --target NAME" : "--target needs --depfile FILE");
    }
    // The documents' own problems count as the walk's do: each is told once, on opening.
    const size_t problemsBefore = reportedLibraryProblems();
    // In JSON the library's messages on the documents and the walk are the problems, not stderr's.
    std::optional<LibraryMessageCapture> capture;
    if (format == OutputFormat::Json)
    {
        capture.emplace();
    }
    // Every prefab is opened first, so that a wrong path lists nothing; the walk then reads the
    // documents opened here, so that each is read, and its problems told, once.
    std::vector<PrefabFile> files;
    for (const std::string& path : args.positionals())
    {
        files.push_back(openPrefab(path));
    }
    std::vector<std::string> assets;
    for (const PrefabFile& file : files)
    {
        file.document->collectNestedAssets(assets, assetRoot(args));
    }
    // The walk passes by a nested prefab that does not open: a build would miss its assets.
    std::vector<Problem> problems;
    std::vector<bool> nestedPrefab;
    const std::string root = assetRoot(args);
    Dependencies nestedPrefabs;
    for (const std::string& asset : assets)
    {
        nestedPrefab.push_back(Tarn::FS::Utils::getExtension(asset) == "prefab");
        if (!nestedPrefab.back())
        {
            continue;
        }
        const std::string path = root.empty() ? asset : (std::filesystem::path(root) / asset).string();
        nestedPrefabs.add(path);
        if (!tryOpenPrefab(path))
        {
            std::error_code error;
            Problem& problem = problems.emplace_back();
            problem.message = "nested prefab '" + asset + "' " +
                              (std::filesystem::exists(path, error) ? "is not a prefab" : "is missing");
        }
    }
    if (format == OutputFormat::Json)
    {
        // The library's messages during the walk count as they do in text, where the sink counts them.
        const std::vector<Problem> messages = capture->problems("");
        problems.insert(problems.end(), messages.begin(), messages.end());
        Json document = jsonDocument("assets");
        document["prefabs"] = args.positionals();
        Json& list = document["assets"] = Json::array();
        for (size_t index = 0; index < assets.size(); ++index)
        {
            list.push_back({{"path", assets[index]}, {"nestedPrefab", static_cast<bool>(nestedPrefab[index])}});
        }
        document["problems"] = problems;
        printJson(document);
    }
    else
    {
        for (const std::string& asset : assets)
        {
            std::printf("%s\n", asset.c_str());
        }
        printProblems(stderr, "assets", problems);
    }
    // Written last: a path the depfile cannot hold ends the command after the listing.
    if (depfile)
    {
        writeDepfile(*depfile, *target, nestedPrefabs);
    }
    return problems.empty() && reportedLibraryProblems() == problemsBefore ? EXIT_OK : EXIT_PROBLEMS;
}

} // namespace gos
