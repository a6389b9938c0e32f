// gos validate: checks prefabs as a content pipeline does, before any game loads them.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "game_objects_serialization/host/uuid.h"
#include "game_objects_serialization/prefab_format/nested_assets_walk.h"
#include "game_objects_serialization/prefab_format/prefab_tags.h"
#include "tools/gos/content_tree.h"
#include "tools/gos/depfile.h"
#include "tools/gos/json_output.h"
#include "tools/gos/overrides_check.h"
#include "tools/gos/prefab_file.h"
#include "tools/gos/progress_line.h"
#include "tools/gos/property_printer.h"
#include "tools/gos/tool.h"

namespace gos
{

namespace PrefabTags = Tarn::Kiln::PrefabTags;

namespace
{

using Tarn::Kiln::ComponentItem;
using Tarn::Kiln::ComponentPool;
using Tarn::Kiln::PropertyItem;
using PropertyType = PropertyItem::PropertyType;

/// The problems of one file, each once (by its text line), in the order found: the checks each
/// build their own items over the document, so one problem may be found more than once.
class Problems
{
public:
    void add(Problem problem)
    {
        if (m_seen.insert(problem.text()).second)
        {
            m_problems.push_back(std::move(problem));
        }
    }
    std::vector<Problem> take() { return std::move(m_problems); }

private:
    std::vector<Problem> m_problems;
    std::unordered_set<std::string> m_seen;
};

/// The game objects' valid uuids (see gameObjectUuids); missing and malformed ones are reported.
GameObjectEntries checkGameObjectUuids(const PrefabFile& file, Problems& problems)
{
    GameObjectEntries uuids;
    uuids.reserve(file.gameObjectsCount());
    for (size_t index = 0; index < file.gameObjectsCount(); ++index)
    {
        const std::string text = file.gameObject(index).getRawData()->readString(PrefabTags::UUID_TAG);
        Tarn::Uuid uuid;
        if (text.empty())
        {
            problems.add(file.problemAt(index, nullptr, "", "", "the game object has no \"UUID\""));
        }
        else if (!uuid.fromString(text))
        {
            problems.add(file.problemAt(index, nullptr, "", "", "\"UUID\" is not a uuid"));
        }
        else
        {
            // A repeated uuid is reported by the document when it is loaded, in the library's words.
            uuids.emplace(uuid, index);
        }
    }
    return uuids;
}

using NestedAssetsWalk = Tarn::Kiln::NestedAssetsWalk;

/// What the checks below need of the components' configurations, read in one visit of each.
struct Configurations
{
    /// Each game object's "Hierarchy" parent among the entries; the count for none.
    std::vector<size_t> parents;
    /// danglingLinks, in document order.
    std::vector<Problem> danglingLinks;
    /// The asset references, as NestedAssetsWalk reads them.
    std::vector<NestedAssetsWalk::Reference> assets;
};

/// Visits every configuration once, from the sections as they stand: the parent links, the links
/// that reach no game object of `entries` (the game objects' uuids) and the asset references.
Configurations readConfigurations(const PrefabFile& file, const GameObjectEntries& entries)
{
    const size_t count = file.gameObjectsCount();
    Configurations read;
    read.parents.assign(count, count);
    file.forEachComponent(
        [&](ComponentPool& pool, ComponentItem& item)
        {
            const size_t owner = item.getGameObjectIndex();
            const std::string type = pool.getComponentType();
            const bool hierarchy = type == "Hierarchy";
            item.visitConfig(
                [&](const ComponentItem::ConfigEntry& entry)
                {
                    NestedAssetsWalk::addReference(entry, owner, type, read.assets);
                    if (entry.type != PropertyType::Link)
                    {
                        return true;
                    }
                    if (owner >= count)
                    {
                        return false;
                    }
                    Tarn::Uuid uuid;
                    if (hierarchy && !entry.parent && entry.section->readString(PrefabTags::NAME_TAG) == "Parent" &&
                        uuid.fromString(entry.section->readString(PrefabTags::LINK_TAG)))
                    {
                        const auto found = entries.find(uuid);
                        read.parents[owner] = found == entries.end() ? count : found->second;
                    }
                    if (std::optional<Problem> problem = danglingLink(file, entries, owner, type, entry))
                    {
                        read.danglingLinks.push_back(std::move(*problem));
                    }
                    return false;
                });
        });
    return read;
}

/// Reports every game object whose chain of "Hierarchy" parents comes back to it: a game object
/// that would be its own ancestor. Each cycle is reported once, at its first game object in entry
/// order. `parent` holds each game object's parent (the count for none).
void checkParentCycles(const PrefabFile& file, const std::vector<size_t>& parent, Problems& problems)
{
    const size_t count = file.gameObjectsCount();
    // Every game object has one parent at most, so a walk up from it either ends or runs into a
    // cycle. Each walk stops at the first game object an earlier walk went through: every game
    // object is stepped on once, however deep the hierarchy.
    enum : unsigned char
    {
        UNSEEN,
        ON_THIS_WALK,
        WALKED,
    };
    std::vector<unsigned char> state(count, UNSEEN);
    std::vector<size_t> walk;
    // Each cycle by its first game object in entry order.
    std::vector<size_t> cycles;
    for (size_t start = 0; start < count; ++start)
    {
        walk.clear();
        size_t at = start;
        for (; at < count && state[at] == UNSEEN; at = parent[at])
        {
            state[at] = ON_THIS_WALK;
            walk.push_back(at);
        }
        if (at < count && state[at] == ON_THIS_WALK)
        {
            // The walk came back to `at`: the cycle is the walk from there on.
            size_t first = at;
            for (auto member = walk.rbegin(); *member != at; ++member)
            {
                first = std::min(first, *member);
            }
            cycles.push_back(first);
        }
        for (const size_t member : walk)
        {
            state[member] = WALKED;
        }
    }
    std::sort(cycles.begin(), cycles.end());
    for (const size_t start : cycles)
    {
        std::string text;
        size_t at = start;
        do {
            text += "'" + file.gameObject(at).getName() + "' > ";
            at = parent[at];
        } while (at != start);
        problems.add(file.problemAt(start, nullptr, "Hierarchy", "Parent",
                                    "component 'Hierarchy': property 'Parent' makes a parent cycle (" + text + "'" +
                                        file.gameObject(start).getName() + "')"));
    }
}

std::string normalPath(const std::string& path)
{
    return std::filesystem::path(path).lexically_normal().string();
}

std::string chainText(const std::vector<std::string>& chain, const std::string& last)
{
    std::string text;
    for (const std::string& path : chain)
    {
        text += path + " > ";
    }
    return text + last;
}

/// Follows every nested prefab, each way it is reached, and reports those that are missing, not
/// prefabs, too deep or nested in themselves, at the top prefab's reference (of `assets`, its asset
/// references) they are reached from.
/// Every nested prefab file read is added to `read`.
void checkNestedPrefabs(const PrefabFile& file, const std::vector<NestedAssetsWalk::Reference>& assets,
                        const std::string& assetRoot, Problems& problems, Dependencies& read)
{
    using Walk = NestedAssetsWalk;
    Walk walk(assetRoot);
    // The top prefab's reference every problem of the walk is reported at, named by its component;
    // placed only when a problem is (most references are to assets that are no prefabs).
    size_t whereObject = 0;
    std::string whereComponent;
    // The nested prefabs already followed from one top reference, with the depth they were met at:
    // a prefab that many others nest is opened once per depth, not once per way to reach it.
    std::set<std::pair<std::string, unsigned int>> followed;
    const auto at = [&](const std::string& what)
    {
        Problem problem =
            file.problemAt(whereObject, nullptr, whereComponent, "", "component '" + whereComponent + "'");
        problem.message += ": nested prefab " + what;
        return problem;
    };
    walk.onAsset = [&](const Walk::Asset& asset)
    {
        if (asset.depth() == 1)
        {
            whereObject = asset.gameObjectIndex;
            whereComponent = asset.componentType;
            followed.clear();
        }
        if (!asset.isPrefab() || !followed.emplace(normalPath(asset.path), asset.depth()).second)
        {
            return false;
        }
        for (const std::string& path : asset.chain)
        {
            if (normalPath(path) == normalPath(asset.path))
            {
                problems.add(at("'" + asset.path + "' nests itself (" + chainText(asset.chain, asset.path) + ")"));
                return false;
            }
        }
        return true;
    };
    walk.onNestedPrefab = [&](const Walk::Asset& asset, Walk::Outcome outcome)
    {
        const std::string through = asset.depth() > 1 ? " (" + chainText(asset.chain, asset.path) + ")" : "";
        if (outcome == Walk::Outcome::Walked || outcome == Walk::Outcome::NotAPrefab)
        {
            read.add(walk.resolve(asset.path));
        }
        switch (outcome)
        {
        case Walk::Outcome::Walked:
            break;
        case Walk::Outcome::Missing:
            problems.add(
                at("'" + asset.path + "'" + through + " is missing (asset root: " + walk.describeAssetRoot() + ")"));
            break;
        case Walk::Outcome::NotAPrefab:
            problems.add(at("'" + asset.path + "'" + through + " is not a prefab"));
            break;
        case Walk::Outcome::TooDeep:
            problems.add(at("'" + asset.path + "' is " + std::to_string(asset.depth()) + " levels deep (" +
                            chainText(asset.chain, asset.path) + "); the limit is " +
                            std::to_string(Tarn::Kiln::PrefabFormat::NESTED_PREFABS_DEPTH_LIMIT)));
            break;
        }
    };
    walk.walk(assets, file.path);
}

/// The problems of the prefab itself; `loaded` is the prefab as the library loads it, for overrides
/// to be checked against. Every nested prefab file read is added to `read`.
std::vector<Problem> validate(const PrefabFile& file, const std::string& assetRoot, LoadedPrefab& loaded,
                              Dependencies& read)
{
    Problems problems;
    const GameObjectEntries uuids = checkGameObjectUuids(file, problems);
    const Configurations configurations = readConfigurations(file, uuids);
    checkParentCycles(file, configurations.parents, problems);
    // Only checked: the prefab's values are never stored (overrides are tried on configurations of
    // their own).
    loaded = loadDescriptors(file, false);
    for (const Problem& problem : loaded.problems)
    {
        problems.add(problem);
    }
    for (const Problem& problem : configurations.danglingLinks)
    {
        problems.add(problem);
    }
    checkNestedPrefabs(file, configurations.assets, assetRoot, problems, read);
    return problems.take();
}

/// What one file (or folder) of a run came to.
struct FileReport
{
    enum class Kind
    {
        Prefab,
        Overrides,
        Folder,
    };

    std::string path;
    Kind kind = Kind::Prefab;
    /// The prefab an overrides file was checked against.
    std::string prefab;
    std::vector<Problem> problems;
    /// Why the file could not be checked (it does not read, is not a prefab, holds no overrides);
    /// empty when it was checked.
    std::string error;
};

const char* kindName(FileReport::Kind kind)
{
    switch (kind)
    {
    case FileReport::Kind::Prefab:
        return "prefab";
    case FileReport::Kind::Overrides:
        return "overrides";
    case FileReport::Kind::Folder:
        return "folder";
    }
    return "prefab";
}

/// The library's messages said while a file was checked, as problems of that file, after those
/// the checks found (each once).
void addMessages(const LibraryMessageCapture& capture, const std::string& path, std::vector<Problem>& problems)
{
    std::unordered_set<std::string> reported;
    for (const Problem& problem : problems)
    {
        reported.insert(problem.text());
    }
    for (Problem& problem : capture.problems(path))
    {
        if (reported.insert(problem.text()).second)
        {
            problems.push_back(std::move(problem));
        }
    }
}

/// Runs `check` for the file of `report`; whatever stops it is the report's error, so that one file
/// never stops the others.
template <class Check>
void guarded(FileReport& report, const Check& check)
{
    try
    {
        check();
    }
    catch (const InputError& error)
    {
        report.error = error.what();
    }
    catch (const std::exception& error)
    {
        report.error = report.path + ": " + error.what();
    }
}

/// Checks the prefab of `target` and, when it loads, the overrides beside it: one report each.
/// Every file read is added to `read`.
std::vector<FileReport> check(const ContentFile& target, const std::string& assetRoot, Dependencies& read)
{
    read.add(target.prefab);
    std::vector<FileReport> reports{{target.prefab, FileReport::Kind::Prefab, "", {}, ""}};
    std::optional<PrefabFile> file;
    LoadedPrefab loaded;
    guarded(reports.front(),
            [&]
            {
                // What the library itself reports while reading the prefab is one of its problems.
                const LibraryMessageCapture capture;
                file = openPrefab(target.prefab);
                reports.front().problems = validate(*file, assetRoot, loaded, read);
                addMessages(capture, target.prefab, reports.front().problems);
            });
    if (target.overrides.empty() || !loaded.prefab)
    {
        return reports;
    }
    read.add(target.overrides);
    FileReport& overrides =
        reports.emplace_back(FileReport{target.overrides, FileReport::Kind::Overrides, target.prefab, {}, ""});
    guarded(overrides,
            [&]
            {
                const LibraryMessageCapture capture;
                const Tarn::SmartPointer<Tarn::OverrideRecords> records = readOverrides(target.overrides);
                overrides.problems = removeInapplicableOverrides(target.overrides, *file, loaded, *records);
                addMessages(capture, target.overrides, overrides.problems);
            });
    return reports;
}

std::string counted(size_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

struct Summary
{
    size_t prefabs = 0;
    size_t overridesFiles = 0;
    size_t withProblems = 0;
    size_t unreadable = 0;
    size_t problems = 0;

    explicit Summary(const std::vector<FileReport>& reports)
    {
        for (const FileReport& report : reports)
        {
            prefabs += report.kind == FileReport::Kind::Prefab ? 1 : 0;
            overridesFiles += report.kind == FileReport::Kind::Overrides ? 1 : 0;
            withProblems += report.problems.empty() ? 0 : 1;
            unreadable += report.error.empty() ? 0 : 1;
            problems += report.problems.size();
        }
    }

    /// "P problems in N prefabs" for files named one by one, as it has always read; with a folder,
    /// the overrides files and the files with problems or unreadable too.
    std::string text(bool folders) const
    {
        const std::string counts = counted(problems, "problem", "problems") + " in ";
        if (!folders)
        {
            return counts + counted(prefabs, "prefab", "prefabs");
        }
        return counts + counted(prefabs + overridesFiles, "file", "files") + " (" +
               counted(prefabs, "prefab", "prefabs") + ", " +
               counted(overridesFiles, "overrides file", "overrides files") + "): " + std::to_string(withProblems) +
               " with problems, " + std::to_string(unreadable) + " unreadable";
    }

    Json json() const
    {
        return {{"files", prefabs + overridesFiles}, {"prefabs", prefabs},       {"overridesFiles", overridesFiles},
                {"filesWithProblems", withProblems}, {"unreadable", unreadable}, {"problems", problems}};
    }
};

Json reportJson(const FileReport& report)
{
    const char* status = !report.error.empty() ? "unreadable" : report.problems.empty() ? "clean" : "problems";
    return {{"path", report.path},
            {"kind", kindName(report.kind)},
            {"prefab", report.prefab.empty() ? Json(nullptr) : Json(report.prefab)},
            {"status", status},
            {"error", report.error.empty() ? Json(nullptr) : Json(report.error)},
            {"problems", report.problems}};
}

} // namespace

int runValidate(const Arguments& args)
{
    const OutputFormat format = outputFormat(args);
    std::vector<std::string> paths = args.positionals();
    if (paths.empty())
    {
        paths.push_back(samplePrefabPath());
    }
    const std::optional<std::string> depfile = args.value("--depfile");
    const std::optional<std::string> stamp = args.value("--stamp");
    if (depfile && !stamp)
    {
        throw UsageError("--depfile needs --stamp FILE");
    }
    // Folders are searched first, so that the progress line knows how many files there are.
    std::vector<ContentFile> targets;
    std::vector<FileReport> reports;
    bool folders = false;
    for (const std::string& path : paths)
    {
        std::error_code error;
        if (!std::filesystem::is_directory(path, error))
        {
            targets.push_back({path, ""});
            continue;
        }
        folders = true;
        std::vector<UnreadableFolder> unreadable;
        for (ContentFile& file : findContent(path, unreadable))
        {
            targets.push_back(std::move(file));
        }
        for (const UnreadableFolder& folder : unreadable)
        {
            reports.push_back({folder.path,
                               FileReport::Kind::Folder,
                               "",
                               {},
                               "cannot read the folder '" + folder.path + "': " + folder.reason});
        }
    }
    Dependencies read;
    ProgressLine progress("validate");
    const auto print = [&](const FileReport& report)
    {
        progress.clear();
        if (format == OutputFormat::Text)
        {
            printProblems(stdout, "", report.problems);
        }
        if (!report.error.empty())
        {
            std::fflush(stdout);
            std::fprintf(stderr, "gos validate: %s\n", report.error.c_str());
        }
    };
    for (const FileReport& report : reports)
    {
        print(report);
    }
    for (size_t index = 0; index < targets.size(); ++index)
    {
        progress.show(index, targets.size(), targets[index].prefab);
        for (FileReport& report : check(targets[index], assetRoot(args), read))
        {
            print(report);
            reports.push_back(std::move(report));
        }
    }
    progress.clear();
    const Summary summary(reports);
    if (format == OutputFormat::Json)
    {
        Json document = jsonDocument("validate");
        document["files"] = Json::array();
        for (const FileReport& report : reports)
        {
            document["files"].push_back(reportJson(report));
        }
        document["summary"] = summary.json();
        printJson(document);
    }
    else
    {
        std::printf("%s\n", summary.text(folders).c_str());
    }
    const int status = summary.unreadable != 0 ? EXIT_USAGE : summary.problems == 0 ? EXIT_OK : EXIT_PROBLEMS;
    if (depfile)
    {
        writeDepfile(*depfile, *stamp, read);
    }
    if (stamp)
    {
        // A stamp stands for the last check having passed, so a failed one takes it away.
        std::error_code error;
        if (status == EXIT_OK)
        {
            touchStamp(*stamp);
        }
        else
        {
            std::filesystem::remove(*stamp, error);
        }
    }
    return status;
}

} // namespace gos
