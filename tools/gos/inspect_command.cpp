// gos inspect: a prefab's game objects, their components and configuration values as a tree.

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "game_objects_serialization/host/uuid.h"
#include "game_objects_serialization/prefab_format/prefab_tags.h"
#include "tools/gos/json_output.h"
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
    // Built at most once per pool: runInspect keys headings by pool address with try_emplace and
    // keeps pointers to them, which stay valid because an unordered_map does not move its elements
    // when it rehashes.
    explicit PoolHeading(const ComponentPool& pool) : type(pool.getComponentType()), version(pool.getComponentVersion())
    {
    }

    std::string type;
    // Compared with DEFAULT_COMPONENT_VERSION in printComponent, so the text output shows it only
    // when it differs from that default.
    unsigned int version;
};

/// `provenance`: null to print the values as the file holds them.
void printComponent(std::string& out, const PoolHeading& pool, const ComponentItem& item, const LinkLabel& linkLabel,
                    bool withIndex, ValueProvenancePrinter* provenance = nullptr)
{
    // The component heading is indented two spaces, and its configuration values go four spaces
    // deep beneath it.
    out += "  " + pool.type;
    if (withIndex)
    {
        out += " objectIndex=" + std::to_string(item.getGameObjectIndex());
    }
    // Options are shown only when nonzero, with at least two hex digits: a value of 5 prints "
    // options=0x05". The 16-byte buffer holds the text of any 32-bit value.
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
    // The stored configuration is printed when no provenance printer is given, or when its print
    // reports false for this game object and component type.
    if (!provenance || !provenance->print(out, item.getGameObjectIndex(), pool.type, 4, linkLabel))
    {
        printConfig(out, item, 4, linkLabel);
    }
}

// Unlike the text form, the JSON always carries options and version, defaults included. It also
// carries the line and column of the component's raw data and the full property tree, with links
// resolved through `linkTarget`.
Json componentJson(const PoolHeading& pool, const ComponentItem& item, const LinkTargetJson& linkTarget)
{
    Json out{{"type", pool.type}, {"options", item.getInstanceOptions().value()}, {"version", pool.version}};
    addPlace(out, item.getRawData());
    out["properties"] = configJson(item, linkTarget);
    return out;
}

// Splits the ", "-separated text of stateFlagNames into an array: "A, B" gives ["A", "B"], and an
// empty text gives an empty array because the loop never runs.
Json flagNamesJson(unsigned long flags)
{
    Json names = Json::array();
    const std::string text = stateFlagNames(flags);
    for (size_t start = 0; start < text.size();)
    {
        // With no further separator, find returns npos and min clamps it to the text's end, so the
        // last name runs to the end. Then start = end + 2 passes the size and the loop stops.
        const size_t end = std::min(text.find(", ", start), text.size());
        names.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return names;
}

} // namespace

int runInspect(const Arguments& args)
{
    // Takes zero or one positional argument; with none, the sample prefab is inspected.
    checkPositionals(args, 0, 1, "PREFAB");
    const OutputFormat format = outputFormat(args);
    const std::string path = args.positionals().empty() ? samplePrefabPath() : args.positionals()[0];
    // The options are checked before the prefab is opened, so a usage error is reported without
    // loading anything.
    if (args.has("--overrides") && !args.has("--provenance"))
    {
        throw UsageError("--overrides needs --provenance");
    }
    if (args.has("--provenance") && format == OutputFormat::Json)
    {
        throw UsageError("--provenance is shown as text only; leave out --format json");
    }
    // In JSON the library's warnings about the prefab are the document's problems, not stderr's.
    std::optional<LibraryMessageCapture> capture;
    // The capture starts before openPrefab so that warnings raised while loading are collected
    // too. It is engaged only here, and only the JSON branch reads it.
    if (format == OutputFormat::Json)
    {
        capture.emplace();
    }
    const PrefabFile file = openPrefab(path);
    const size_t count = file.gameObjectsCount();
    std::optional<ValueProvenancePrinter> provenance;
    // The provenance printer gets the opened file and the optional overrides path, whose absence
    // it receives as an empty optional.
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
    // Text-mode label for a link value. It tries, in order: a special framework marker, then text
    // that is no uuid (quoted), then a uuid with no holder, then the holder's name appended.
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
            // The first component of a pool creates its heading; later components of the same pool
            // reuse the stored one.
            const PoolHeading& heading = headings.try_emplace(&pool, pool).first->second;
            // min sends an out-of-range index to the final list: with 3 game objects, an
            // objectIndex of 7 lands in components[3].
            components[std::min(item.getGameObjectIndex(), count)].emplace_back(&heading, &item);
        });

    if (format == OutputFormat::Json)
    {
        // Non-uuid text and uuids held by no game object both map to null; otherwise the target's
        // index, name and uuid are given.
        const LinkTargetJson linkTarget = [&file, &holderOfUuid](const std::string& text)
        {
            Tarn::Uuid uuid;
            const auto found = uuid.fromString(text) ? holderOfUuid.find(uuid) : holderOfUuid.end();
            if (found == holderOfUuid.end())
            {
                return Json(nullptr);
            }
            const GameObjectRef target = file.gameObjectRef(found->second);
            return Json{{"index", found->second}, {"name", *target.name}, {"uuid", target.uuid}};
        };
        Json document = jsonDocument("inspect");
        document["file"] = path;
        document["formatVersion"] = file.document->getFormatVersion();
        Json& gameObjects = document["gameObjects"] = Json::array();
        for (size_t index = 0; index < count; ++index)
        {
            const GameObjectRef entry = file.gameObjectRef(index);
            const unsigned long flags = file.gameObject(index).getFlags().to_ulong();
            Json gameObject{{"index", index},
                            {"name", *entry.name},
                            {"uuid", entry.uuid},
                            {"flags", flags},
                            {"flagNames", flagNamesJson(flags)}};
            addPlace(gameObject, file.gameObject(index).getRawData());
            Json& list = gameObject["components"] = Json::array();
            for (const auto& [pool, item] : components[index])
            {
                list.push_back(componentJson(*pool, *item, linkTarget));
            }
            gameObjects.push_back(std::move(gameObject));
        }
        // Components past the last game object get an explicit objectIndex, since their position
        // in the document no longer tells it.
        Json& beyond = document["componentsBeyondGameObjects"] = Json::array();
        for (const auto& [pool, item] : components[count])
        {
            Json component = componentJson(*pool, *item, linkTarget);
            component["objectIndex"] = item->getGameObjectIndex();
            beyond.push_back(std::move(component));
        }
        document["problems"] = capture->problems(path);
        printJson(document);
        return EXIT_OK;
    }

    std::string out =
        "Prefab " + path + " (format version " + std::to_string(file.document->getFormatVersion()) + ")\n";
    for (size_t index = 0; index < count; ++index)
    {
        const Tarn::Kiln::GameObjectData& entry = file.gameObject(index);
        const unsigned long flags = entry.getFlags().to_ulong();
        const std::string flagNames = stateFlagNames(flags);
        // The uuid is printed as the raw text of the uuid tag, as the file spells it, not as the
        // parsed value.
        out += "GameObject \"" + entry.getName() + "\" uuid=" + entry.getRawData()->readString(PrefabTags::UUID_TAG) +
               " flags=" + std::to_string(flags) + (flagNames.empty() ? "" : " (" + flagNames + ")") + "\n";
        for (const auto& [pool, item] : components[index])
        {
            // Only components of real game objects go through the provenance printer; those beyond
            // the game objects are printed below with their index and the stored values only.
            printComponent(out, *pool, *item, linkLabel, false, provenance ? &*provenance : nullptr);
        }
    }
    // The section heading appears only when some component's objectIndex falls outside the game
    // objects.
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
