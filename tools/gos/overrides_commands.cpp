// gos diff and gos apply: per-instance changes kept as small override files. diff gives the
// overrides that turn one version of a prefab into another; apply bakes overrides into a prefab.

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "game_objects_serialization/component_library.h"
#include "game_objects_serialization/descriptors/configuration_functions.h"
#include "game_objects_serialization/host/binary_block.h"
#include "game_objects_serialization/host/data_section.h"
#include "game_objects_serialization/host/file_utils.h"
#include "game_objects_serialization/override_records/override_records_tags.h"
#include "game_objects_serialization/prefab_format/prefab_tags.h"
#include "tools/gos/json_output.h"
#include "tools/gos/overrides_check.h"
#include "tools/gos/prefab_file.h"
#include "tools/gos/tool.h"

namespace gos
{

namespace PrefabTags = Tarn::Kiln::PrefabTags;
namespace OverrideTags = Tarn::OverrideTags;

namespace
{

using Tarn::DataSectionPtr;
using Tarn::Uuid;
using Tarn::Kiln::ComponentItem;
using Tarn::Kiln::ComponentPool;

std::string sectionText(const Tarn::DataSection& section)
{
    const Tarn::BinaryPtr block = section.asBinary();
    return block ? std::string(block->view()) : std::string();
}

/// The entry index of each game object uuid, first entry first.
std::map<Uuid, size_t> entriesByUuid(const PrefabFile& file)
{
    std::map<Uuid, size_t> entries;
    for (size_t index = 0; index < file.gameObjectsCount(); ++index)
    {
        entries.emplace(file.gameObject(index).getUuid(), index);
    }
    return entries;
}

/// The first component of each type on each game object entry of a prefab, found in one walk:
/// looking each one up by walking every component made diff and apply quadratic in the prefab.
class FirstComponents
{
public:
    explicit FirstComponents(const PrefabFile& file)
    {
        file.forEachComponent(
            [this](ComponentPool& pool, ComponentItem& item) {
                m_items.try_emplace({item.getGameObjectIndex(), pool.getComponentType()}, &item);
            });
    }

    /// The first component of `type` on the game object entry `gameObjectIndex`; null when none is.
    ComponentItem* find(size_t gameObjectIndex, const std::string& type) const
    {
        const auto found = m_items.find({gameObjectIndex, type});
        return found == m_items.end() ? nullptr : found->second;
    }

private:
    using Key = std::pair<size_t, std::string>;
    struct KeyHash
    {
        size_t operator()(const Key& key) const noexcept
        {
            return std::hash<std::string>()(key.second) * 31 + std::hash<size_t>()(key.first);
        }
    };
    std::unordered_map<Key, ComponentItem*, KeyHash> m_items;
};

/// The default configuration of each component type, written once per type: a prefab has few
/// types and many components, and writing the defaults anew for each component cost as much as
/// reading the prefab.
class TypeDefaults
{
public:
    /// The defaults of `type` as a component's section; null when no descriptor can be made for it.
    const DataSectionPtr& of(const std::string& type)
    {
        const auto [found, added] = m_sections.try_emplace(type);
        if (added)
        {
            if (const Tarn::SmartPointer<Tarn::IComponentDescriptor> fresh =
                    Tarn::ComponentLibrary::instance().createDescriptor(type))
            {
                found->second = DataSectionPtr(new Tarn::XMLSection(PrefabTags::COMPONENT_TAG));
                Tarn::serializeProperties(found->second, fresh->getConfig());
            }
        }
        return found->second;
    }

private:
    std::unordered_map<std::string, DataSectionPtr> m_sections;
};

/// Sets the configuration property `name` of `component` (added when the component does not
/// configure it yet) to the children of `value`, an override's new value. Asset properties keep
/// their "isAsset" mark, and so do the elements of an asset collection.
void writePropertyValue(ComponentItem& component, const std::string& name, const Tarn::DataSection& value, bool asset)
{
    Tarn::Kiln::PropertyItem* existing = component.findProperty(name);
    const DataSectionPtr property = existing ? existing->getRawData() : component.addConfigProperty(name)->getRawData();
    asset = asset || property->readBool(PrefabTags::IS_ASSET_TAG);
    property->delChildren();
    property->writeString(PrefabTags::NAME_TAG, name);
    if (asset)
    {
        property->writeBool(PrefabTags::IS_ASSET_TAG, true);
    }
    for (DataSectionPtr child : value)
    {
        if (!asset || child->sectionName() != PrefabTags::COLLECTION_TAG)
        {
            property->insertSection(child);
            continue;
        }
        const DataSectionPtr collection = property->newSection(PrefabTags::COLLECTION_TAG);
        for (DataSectionPtr element : *child)
        {
            const DataSectionPtr copy = collection->newSection(element->sectionName());
            if (!element->findChild(PrefabTags::IS_ASSET_TAG))
            {
                copy->writeBool(PrefabTags::IS_ASSET_TAG, true);
            }
            for (DataSectionPtr part : *element)
            {
                copy->insertSection(part);
            }
        }
    }
}

/// The overrides of `root`, as written, one object per property: the game object (by uuid, with
/// its name in `base`), the component type, the property and its new value's XML.
Json changesJson(const DataSectionPtr& root, const PrefabFile& base, const std::map<Uuid, size_t>& baseEntries)
{
    Json changes = Json::array();
    for (DataSectionPtr gameObject : *root)
    {
        const std::string uuidText = gameObject->readString(OverrideTags::UUID_TAG);
        Uuid uuid;
        const auto found = uuid.fromString(uuidText) ? baseEntries.find(uuid) : baseEntries.end();
        const Json name = found == baseEntries.end() ? Json(nullptr) : Json(base.gameObject(found->second).getName());
        for (DataSectionPtr component : *gameObject)
        {
            if (component->sectionName() != OverrideTags::COMPONENT_TAG)
            {
                continue;
            }
            for (DataSectionPtr property : *component)
            {
                if (property->sectionName() != OverrideTags::PROPERTY_OVERRIDE_TAG)
                {
                    continue;
                }
                const DataSectionPtr value = property->findChild(OverrideTags::NEW_VALUE_TAG);
                changes.push_back({{"gameObject", {{"name", name}, {"uuid", uuidText}}},
                                   {"component", component->readString(OverrideTags::TYPE_TAG)},
                                   {"property", property->readString(OverrideTags::NAME_TAG)},
                                   {"newValue", value ? sectionText(*value) : std::string()}});
            }
        }
    }
    return changes;
}

} // namespace

int runDiff(const Arguments& args)
{
    checkPositionals(args, 2, 2, "BASE and EDITED");
    const OutputFormat format = outputFormat(args);
    const PrefabFile base = openPrefab(args.positionals()[0]);
    const PrefabFile edited = openPrefab(args.positionals()[1]);
    const LoadedPrefab loaded = loadDescriptors(base);
    std::vector<Problem> problems = loaded.problems;
    const auto at = [](const PrefabFile& file, size_t index, const std::string& message)
    { return file.problemAt(index, nullptr, "", "", message); };

    // Game objects, matched by uuid: only their components' values can be overridden.
    const std::map<Uuid, size_t> baseEntries = entriesByUuid(base);
    std::vector<size_t> baseIndexOf(edited.gameObjectsCount(), base.gameObjectsCount());
    std::vector<bool> baseMatched(base.gameObjectsCount(), false);
    for (size_t index = 0; index < edited.gameObjectsCount(); ++index)
    {
        const Tarn::Kiln::GameObjectData& entry = edited.gameObject(index);
        const auto found = baseEntries.find(entry.getUuid());
        if (found == baseEntries.end() || baseMatched[found->second])
        {
            problems.push_back(at(edited, index, "not in " + base.path + "; overrides cannot add game objects"));
            continue;
        }
        baseIndexOf[index] = found->second;
        baseMatched[found->second] = true;
        const Tarn::Kiln::GameObjectData& baseEntry = base.gameObject(found->second);
        if (entry.getName() != baseEntry.getName())
        {
            problems.push_back(
                at(edited, index, "renamed from '" + baseEntry.getName() + "'; overrides cannot rename game objects"));
        }
        if (entry.getFlags() != baseEntry.getFlags())
        {
            problems.push_back(at(edited, index,
                                  "flags " + std::to_string(entry.getFlags().to_ulong()) + " instead of " +
                                      std::to_string(baseEntry.getFlags().to_ulong()) +
                                      "; overrides cannot change state flags"));
        }
    }
    for (size_t index = 0; index < base.gameObjectsCount(); ++index)
    {
        if (!baseMatched[index])
        {
            problems.push_back(at(base, index, "not in " + edited.path + "; overrides cannot remove game objects"));
        }
    }

    // Each edited component's configuration is read into the base's descriptor of it, whose
    // stored prefab values are the base's: what differs is an override.
    std::set<std::pair<size_t, std::string>> seen;
    const FirstComponents baseComponents(base);
    TypeDefaults typeDefaults;
    edited.forEachComponent(
        [&](ComponentPool& pool, ComponentItem& item)
        {
            const size_t editedIndex = item.getGameObjectIndex();
            if (editedIndex >= edited.gameObjectsCount() || baseIndexOf[editedIndex] == base.gameObjectsCount())
            {
                return;
            }
            const size_t baseIndex = baseIndexOf[editedIndex];
            const std::string type = pool.getComponentType();
            Tarn::IComponentDescriptor* descriptor = loaded.gameObjects()[baseIndex]->findComponent(type);
            const auto where = [&](const std::string& what)
            { return edited.problemAt(editedIndex, nullptr, type, "", "component '" + type + "'" + what); };
            if (!descriptor || !seen.emplace(baseIndex, type).second)
            {
                problems.push_back(where(" is not in " + base.path + "; overrides cannot add components"));
                return;
            }
            const ComponentItem* baseItem = baseComponents.find(baseIndex, type);
            if (baseItem && baseItem->getInstanceOptions().value() != item.getInstanceOptions().value())
            {
                problems.push_back(where(": instance options changed; overrides cannot change them"));
            }
            const Tarn::Kiln::DeseriralizeErrorHandler handler{
                where("").text(), nullptr,
                [&](const std::string& text) { problems.push_back(problemFromText(edited.path, text)); },
                [&](const Tarn::Kiln::ValueConversionFailure& failure)
                { problems.push_back(conversionProblem(where(""), failure)); }};
            lumo::ReflectedObject config = descriptor->getConfig();
            // An instance of EDITED starts from the type's defaults, not from BASE's values: a
            // property that EDITED leaves out has its default there.
            if (const DataSectionPtr& defaults = typeDefaults.of(type))
            {
                Tarn::deserializeProperties(defaults, config, nullptr);
            }
            Tarn::deserializeProperties(item.getRawData(), config, &handler);
        });

    // Written through the library, in its order, as any override set is.
    Tarn::OverrideRecords records;
    for (size_t index = 0; index < base.gameObjectsCount(); ++index)
    {
        if (!baseMatched[index])
        {
            continue;
        }
        const Tarn::GameObjectDescriptor& gameObject = *loaded.gameObjects()[index];
        for (const Tarn::SmartPointer<Tarn::IComponentDescriptor>& component : gameObject.getComponents())
        {
            if (!seen.count({index, component->getName()}))
            {
                problems.push_back(base.problemAt(index, nullptr, component->getName(), "",
                                                  "component '" + component->getName() + "' is not in " + edited.path +
                                                      "; overrides cannot remove components"));
                continue;
            }
            records.setComponentRecord(gameObject.getUuid(), component->getName(), component->getOverrides(nullptr));
        }
    }
    if (format == OutputFormat::Json)
    {
        // The changes are listed from the records' sections, as the file holds them.
        const DataSectionPtr root(new Tarn::XMLSection(OverrideTags::OVERRIDES_TAG));
        records.serialize(root);
        Json document = jsonDocument("diff");
        document["base"] = base.path;
        document["edited"] = edited.path;
        document["overrides"] = sectionText(*root);
        document["changes"] = changesJson(root, base, baseEntries);
        document["problems"] = problems;
        printJson(document);
        return problems.empty() ? EXIT_OK : EXIT_PROBLEMS;
    }
    if (const Tarn::BinaryPtr text = records.asBinary())
    {
        std::fwrite(text->view().data(), 1, text->view().size(), stdout);
    }
    printProblems(stderr, "diff", problems);
    return problems.empty() ? EXIT_OK : EXIT_PROBLEMS;
}

int runApply(const Arguments& args)
{
    checkPositionals(args, 2, 2, "PREFAB and OVERRIDES");
    const std::optional<std::string> output = args.value("--output");
    if (!output)
    {
        throw UsageError("missing -o OUT");
    }
    const PrefabFile file = openPrefab(args.positionals()[0]);
    const std::string& overridesPath = args.positionals()[1];
    const Tarn::SmartPointer<Tarn::OverrideRecords> overrides = readOverrides(overridesPath);
    // The descriptors tell which overrides apply; the values are written into the document, so the
    // prefab's values are never stored.
    const LoadedPrefab loaded = loadDescriptors(file, false);
    std::vector<Problem> problems = loaded.problems;
    for (Problem& problem : removeInapplicableOverrides(overridesPath, file, loaded, *overrides))
    {
        problems.push_back(std::move(problem));
    }

    const std::map<Uuid, size_t> entries = entriesByUuid(file);
    const FirstComponents components(file);
    size_t applied = 0;
    for (const auto& [uuid, gameObject] : *overrides)
    {
        const size_t index = entries.at(uuid);
        for (const auto& [type, component] : gameObject)
        {
            ComponentItem* item = components.find(index, type);
            Tarn::IComponentDescriptor* descriptor = loaded.gameObjects()[index]->findComponent(type);
            if (!item || !descriptor)
            {
                continue;
            }
            for (const auto& [name, value] : component)
            {
                const lumo::BoundProperty property = descriptor->getConfig().findPropertyByName(name);
                writePropertyValue(*item, name, *value, Tarn::Kiln::propertyIsAsset(property));
                ++applied;
            }
        }
    }
    // Rendered piece by piece into the file: a big prefab's text is never held whole.
    if (!file.section->writeToNativeFile(*output))
    {
        throw InputError("cannot write '" + *output + "'");
    }
    std::printf("Wrote %s with %zu %s applied\n", output->c_str(), applied, applied == 1 ? "override" : "overrides");
    printProblems(stderr, "apply", problems);
    return problems.empty() ? EXIT_OK : EXIT_PROBLEMS;
}

} // namespace gos
