// gos validate: checks prefabs as a content pipeline does, before any game loads them.

#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "game_objects_serialization/host/uuid.h"
#include "game_objects_serialization/prefab_format/nested_assets_walk.h"
#include "game_objects_serialization/prefab_format/prefab_tags.h"
#include "tools/gos/depfile.h"
#include "tools/gos/prefab_file.h"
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

/// The problems of one prefab, each once, in the order found.
class Problems
{
public:
    void add(const std::string& text)
    {
        if (m_seen.insert(text).second)
        {
            m_lines.push_back(text);
        }
    }
    const std::vector<std::string>& lines() const { return m_lines; }

private:
    std::vector<std::string> m_lines;
    std::set<std::string> m_seen;
};

/// The valid uuids of the game objects; missing and malformed ones are reported.
std::set<Tarn::Uuid> checkGameObjectUuids(const PrefabFile& file, Problems& problems)
{
    std::map<Tarn::Uuid, size_t> first;
    for (size_t index = 0; index < file.gameObjectsCount(); ++index)
    {
        const std::string text = file.gameObject(index).getRawData()->readString(PrefabTags::UUID_TAG);
        Tarn::Uuid uuid;
        if (text.empty())
        {
            problems.add(file.location(index) + ": the game object has no \"UUID\"");
        }
        else if (!uuid.fromString(text))
        {
            problems.add(file.location(index) + ": \"UUID\" is not a uuid");
        }
        else
        {
            // A repeated uuid is reported by the document when it is loaded, in the library's words.
            first.emplace(uuid, index);
        }
    }
    std::set<Tarn::Uuid> uuids;
    for (const auto& [uuid, index] : first)
    {
        uuids.insert(uuid);
    }
    return uuids;
}

/// Reports every game object whose chain of "Hierarchy" parents comes back to it: a game object
/// that would be its own ancestor. Each cycle is reported once, at its first game object in entry
/// order.
void checkParentCycles(const PrefabFile& file, Problems& problems)
{
    const size_t count = file.gameObjectsCount();
    std::map<Tarn::Uuid, size_t> entries;
    for (size_t index = 0; index < count; ++index)
    {
        Tarn::Uuid uuid;
        if (uuid.fromString(file.gameObject(index).getRawData()->readString(PrefabTags::UUID_TAG)))
        {
            entries.emplace(uuid, index);
        }
    }
    std::vector<size_t> parent(count, count);
    file.forEachComponent(
        [&](ComponentPool& pool, ComponentItem& item)
        {
            const size_t owner = item.getGameObjectIndex();
            if (pool.getComponentType() != "Hierarchy" || owner >= count)
            {
                return;
            }
            Tarn::Uuid uuid;
            for (const PropertyItem* property : configItems(item))
            {
                if (property->getPropertyName() == "Parent" && property->getType() == PropertyType::Link &&
                    uuid.fromString(property->getLinkValue()))
                {
                    const auto found = entries.find(uuid);
                    parent[owner] = found == entries.end() ? count : found->second;
                }
            }
        });
    std::vector<bool> reported(count, false);
    for (size_t start = 0; start < count; ++start)
    {
        // At most `count` steps: a chain longer than that has come back to a game object.
        std::vector<size_t> chain{start};
        for (size_t at = parent[start]; at < count && chain.size() <= count; at = parent[at])
        {
            if (at == start)
            {
                if (!reported[start])
                {
                    std::string text;
                    for (const size_t member : chain)
                    {
                        reported[member] = true;
                        text += "'" + file.gameObject(member).getName() + "' > ";
                    }
                    problems.add(file.location(start) +
                                 ": component 'Hierarchy': property 'Parent' makes a parent "
                                 "cycle (" +
                                 text + "'" + file.gameObject(start).getName() + "')");
                }
                break;
            }
            chain.push_back(at);
        }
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
/// prefabs, too deep or nested in themselves, at the top prefab's reference they are reached from.
/// Every nested prefab file read is added to `read`.
void checkNestedPrefabs(const PrefabFile& file, const std::string& assetRoot, Problems& problems, Dependencies& read)
{
    using Walk = Tarn::Kiln::NestedAssetsWalk;
    Walk walk(assetRoot);
    std::string where;
    // The nested prefabs already followed from one top reference, with the depth they were met at:
    // a prefab that many others nest is opened once per depth, not once per way to reach it.
    std::set<std::pair<std::string, unsigned int>> followed;
    walk.onAsset = [&](const Walk::Asset& asset)
    {
        if (asset.depth() == 1)
        {
            where = file.location(asset.gameObjectIndex) + ": component '" + asset.componentType + "'";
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
                problems.add(where + ": nested prefab '" + asset.path + "' nests itself (" +
                             chainText(asset.chain, asset.path) + ")");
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
            problems.add(where + ": nested prefab '" + asset.path + "'" + through +
                         " is missing (asset root: " + walk.describeAssetRoot() + ")");
            break;
        case Walk::Outcome::NotAPrefab:
            problems.add(where + ": nested prefab '" + asset.path + "'" + through + " is not a prefab");
            break;
        case Walk::Outcome::TooDeep:
            problems.add(where + ": nested prefab '" + asset.path + "' is " + std::to_string(asset.depth()) +
                         " levels deep (" + chainText(asset.chain, asset.path) + "); the limit is " +
                         std::to_string(Tarn::Kiln::PrefabFormat::NESTED_PREFABS_DEPTH_LIMIT));
            break;
        }
    };
    walk.walk(*file.document, file.path);
}

std::vector<std::string> validate(const PrefabFile& file, const std::string& assetRoot, Dependencies& read)
{
    Problems problems;
    const std::set<Tarn::Uuid> uuids = checkGameObjectUuids(file, problems);
    checkParentCycles(file, problems);
    for (const std::string& problem : loadDescriptors(file, false).problems)
    {
        problems.add(problem);
    }
    for (const std::string& problem : danglingLinks(file, uuids))
    {
        problems.add(problem);
    }
    checkNestedPrefabs(file, assetRoot, problems, read);
    return problems.lines();
}

} // namespace

int runValidate(const Arguments& args)
{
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
    size_t problemCount = 0;
    bool inputError = false;
    Dependencies read;
    for (const std::string& path : paths)
    {
        read.add(path);
        try
        {
            // What the library itself reports while reading the prefab is one of its problems.
            const LibraryMessageCapture capture;
            const PrefabFile file = openPrefab(path);
            std::vector<std::string> problems = validate(file, assetRoot(args), read);
            // The checks each build their own items over the document, so a text may come more than
            // once: it is reported once.
            std::unordered_set<std::string> reported(problems.begin(), problems.end());
            for (const std::string& text : capture.texts())
            {
                std::string problem = path + ": " + text;
                if (reported.insert(problem).second)
                {
                    problems.push_back(std::move(problem));
                }
            }
            for (const std::string& problem : problems)
            {
                std::printf("%s\n", problem.c_str());
                ++problemCount;
            }
        }
        catch (const InputError& error)
        {
            std::fflush(stdout);
            std::fprintf(stderr, "gos validate: %s\n", error.what());
            inputError = true;
        }
    }
    std::printf("%zu %s in %zu %s\n", problemCount, problemCount == 1 ? "problem" : "problems", paths.size(),
                paths.size() == 1 ? "prefab" : "prefabs");
    const int status = inputError ? EXIT_USAGE : problemCount == 0 ? EXIT_OK : EXIT_PROBLEMS;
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
