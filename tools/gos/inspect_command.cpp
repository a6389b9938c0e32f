// gos inspect: a prefab's game objects, their components and configuration values as a tree.

#include <cstdio>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "game_objects_serialization/host/uuid.h"
#include "game_objects_serialization/prefab_format/prefab_tags.h"
#include "tools/gos/prefab_file.h"
#include "tools/gos/property_printer.h"
#include "tools/gos/tool.h"
#include "tools/gos/value_provenance_printer.h"

namespace gos
{

namespace PrefabTags = Tarn::Kiln::PrefabTags;

namespace
{

using Tarn::Kiln::ComponentItem;
using Tarn::Kiln::ComponentPool;

/// What a pool tells of each of its components, read once per pool: a pool without "version"
/// would otherwise be searched through all its components for each of them.
struct PoolHeading
{
    explicit PoolHeading(const ComponentPool& pool) : type(pool.getComponentType()), version(pool.getComponentVersion())
    {
    }

    std::string type;
    unsigned int version;
};

/// `provenance`: null to print the values as the file holds them.
void printComponent(std::string& out, const PoolHeading& pool, const ComponentItem& item, const LinkLabel& linkLabel,
                    bool withIndex, ValueProvenancePrinter* provenance = nullptr)
{
    out += "  " + pool.type;
    if (withIndex)
    {
        out += " objectIndex=" + std::to_string(item.getGameObjectIndex());
    }
    if (item.getInstanceOptions().value() != 0)
    {
        char options[16];
        std::snprintf(options, sizeof(options), "0x%02x", static_cast<unsigned>(item.getInstanceOptions().value()));
        out += std::string(" options=") + options;
    }
    if (pool.version != Tarn::Kiln::PrefabFormat::DEFAULT_COMPONENT_VERSION)
    {
        out += " version=" + std::to_string(pool.version);
    }
    out += '\n';
    if (!provenance || !provenance->print(out, item.getGameObjectIndex(), pool.type, 4, linkLabel))
    {
        printConfig(out, item, 4, linkLabel);
    }
}

} // namespace

int runInspect(const Arguments& args)
{
    checkPositionals(args, 0, 1, "PREFAB");
    const std::string path = args.positionals().empty() ? samplePrefabPath() : args.positionals()[0];
    if (args.has("--overrides") && !args.has("--provenance"))
    {
        throw UsageError("--overrides needs --provenance");
    }
    const PrefabFile file = openPrefab(path);
    const size_t count = file.gameObjectsCount();
    std::optional<ValueProvenancePrinter> provenance;
    if (args.has("--provenance"))
    {
        provenance.emplace(file, args.value("--overrides"));
    }

    // The game object each uuid leads to, found once (a prefab may hold as many links as game
    // objects). Where entries repeat a uuid, the last one, which is where a placed instance's
    // links lead.
    std::unordered_map<Tarn::Uuid, size_t> holderOfUuid;
    holderOfUuid.reserve(count);
    for (size_t index = 0; index < count; ++index)
    {
        holderOfUuid.insert_or_assign(file.gameObject(index).getUuid(), index);
    }
    const LinkLabel linkLabel = [&file, &holderOfUuid](const std::string& text)
    {
        std::string label = specialLinkLabel(text);
        if (!label.empty())
        {
            return label;
        }
        Tarn::Uuid uuid;
        if (!uuid.fromString(text))
        {
            return "'" + text + "' (not a uuid)";
        }
        const auto found = holderOfUuid.find(uuid);
        return found == holderOfUuid.end() ? text + " (no game object of the prefab)"
                                           : text + " \"" + file.gameObject(found->second).getName() + "\"";
    };

    // Components by the game object they belong to, in document order; the last list holds those
    // whose "objectIndex" is beyond the game objects.
    std::vector<std::vector<std::pair<const PoolHeading*, const ComponentItem*>>> components(count + 1);
    std::unordered_map<const ComponentPool*, PoolHeading> headings;
    file.forEachComponent(
        [&components, &headings, count](ComponentPool& pool, ComponentItem& item)
        {
            const PoolHeading& heading = headings.try_emplace(&pool, pool).first->second;
            components[std::min(item.getGameObjectIndex(), count)].emplace_back(&heading, &item);
        });

    std::string out =
        "Prefab " + path + " (format version " + std::to_string(file.document->getFormatVersion()) + ")\n";
    for (size_t index = 0; index < count; ++index)
    {
        const Tarn::Kiln::GameObjectData& entry = file.gameObject(index);
        const unsigned long flags = entry.getFlags().to_ulong();
        const std::string flagNames = stateFlagNames(flags);
        out += "GameObject \"" + entry.getName() + "\" uuid=" + entry.getRawData()->readString(PrefabTags::UUID_TAG) +
               " flags=" + std::to_string(flags) + (flagNames.empty() ? "" : " (" + flagNames + ")") + "\n";
        for (const auto& [pool, item] : components[index])
        {
            printComponent(out, *pool, *item, linkLabel, false, provenance ? &*provenance : nullptr);
        }
    }
    if (!components[count].empty())
    {
        out += "Components beyond the game objects:\n";
        for (const auto& [pool, item] : components[count])
        {
            printComponent(out, *pool, *item, linkLabel, true);
        }
    }
    std::fputs(out.c_str(), stdout);
    return EXIT_OK;
}

} // namespace gos
