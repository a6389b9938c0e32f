// gos diff and gos apply: per-instance changes kept as small override files. diff gives the
// overrides that turn one version of a prefab into another; apply bakes overrides into a prefab.

#include <bitset>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <span>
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

/// What diff keeps of BASE once its document and its prefab are released: each game object entry
/// as the file holds it, the instance options of each component entry, and the component
/// descriptors of each game object in its order, each released once compared. Diff would
/// otherwise hold both documents at once, and every descriptor's derived values to the end.
class DiffBase
{
public:
    struct Entry
    {
        Uuid uuid;
        std::string name;
        /// As the file holds it, for problems.
        std::string uuidText;
        std::bitset<7> flags;
        Tarn::DataSection::TextPosition position;
    };
    struct Component
    {
        Tarn::SmartPointer<Tarn::IComponentDescriptor> descriptor;
        uint32_t type = 0;
        /// EDITED's component of this type was read into it.
        bool read = false;
    };

    /// Takes what diff needs of the file and its descriptors; both go with the arguments.
    DiffBase(PrefabFile file, LoadedPrefab loaded) : m_path(std::move(file.path))
    {
        const size_t count = file.gameObjectsCount();
        m_entries.reserve(count);
        m_byUuid.reserve(count);
        for (size_t index = 0; index < count; ++index)
        {
            const Tarn::Kiln::GameObjectData& data = file.gameObject(index);
            const DataSectionPtr raw = data.getRawData();
            m_entries.push_back({data.getUuid(), data.getName(), raw->readString(PrefabTags::UUID_TAG), data.getFlags(),
                                 raw->textPosition()});
            m_byUuid.emplace(m_entries.back().uuid, index);
        }

        // The instance options of the component entries of each game object, in document order.
        struct Options
        {
            size_t owner;
            uint32_t type;
            uint32_t options;
        };
        std::vector<Options> options;
        file.forEachComponent(
            [&](ComponentPool& pool, ComponentItem& item)
            {
                const size_t owner = item.getGameObjectIndex();
                if (owner < count)
                {
                    options.push_back({owner, typeOf(pool.getComponentType()), item.getInstanceOptions().value()});
                }
            });
        m_firstOptions.assign(count + 1, 0);
        for (const Options& entry : options)
        {
            ++m_firstOptions[entry.owner + 1];
        }
        for (size_t index = 0; index < count; ++index)
        {
            m_firstOptions[index + 1] += m_firstOptions[index];
        }
        m_options.resize(options.size());
        std::vector<size_t> next(m_firstOptions.begin(), m_firstOptions.end() - 1);
        for (const Options& entry : options)
        {
            m_options[next[entry.owner]++] = {entry.type, entry.options};
        }

        const Tarn::Prefab::GameObjects& gameObjects = loaded.gameObjects();
        m_components.reserve(options.size());
        m_firstComponent.reserve(count + 1);
        m_firstComponent.push_back(0);
        for (size_t index = 0; index < count; ++index)
        {
            // Taken out of the prefab's game object, which goes with the prefab below: each
            // descriptor is touched here once, not a second time, cold, when the prefab goes.
            const Tarn::GameObjectDescriptor gameObject(std::move(*gameObjects[index]));
            for (const Tarn::SmartPointer<Tarn::IComponentDescriptor>& descriptor : gameObject.getComponents())
            {
                m_components.push_back({descriptor, typeOf(descriptor->getName())});
            }
            m_firstComponent.push_back(m_components.size());
        }
    }

    const std::string& path() const { return m_path; }
    size_t count() const { return m_entries.size(); }
    const Entry& entry(size_t index) const { return m_entries[index]; }
    /// The index of the first game object entry with that uuid; count() when none has it.
    size_t find(const Uuid& uuid) const
    {
        const auto found = m_byUuid.find(uuid);
        return found == m_byUuid.end() ? count() : found->second;
    }

    /// The descriptors of the game object entry `index`, in its order.
    std::span<Component> components(size_t index)
    {
        return {m_components.data() + m_firstComponent[index], m_components.data() + m_firstComponent[index + 1]};
    }
    /// The first descriptor of the type on the game object entry `index`; null when it has none.
    Component* findComponent(size_t index, const std::string& type)
    {
        const auto known = m_types.find(type);
        return known == m_types.end() ? nullptr : first(index, known->second);
    }
    /// Whether EDITED's component of the type was read into the first descriptor of the type on
    /// the game object entry `index`.
    bool typeRead(size_t index, uint32_t type)
    {
        const Component* component = first(index, type);
        return component && component->read;
    }
    const std::string& typeName(uint32_t type) const { return m_typeNames[type]; }
    /// The instance options of the first component entry of the type on the game object entry
    /// `index`; none when there is none.
    std::optional<uint32_t> firstInstanceOptions(size_t index, const std::string& type) const
    {
        const auto known = m_types.find(type);
        if (known != m_types.end())
        {
            for (size_t at = m_firstOptions[index]; at < m_firstOptions[index + 1]; ++at)
            {
                if (m_options[at].first == known->second)
                {
                    return m_options[at].second;
                }
            }
        }
        return std::nullopt;
    }

    /// A problem about the game object entry `index` and its component `component` (empty for
    /// none), at the entry's place: what PrefabFile::problemAt gives for the entry itself.
    Problem problemAt(size_t index, std::string component, std::string message) const
    {
        Problem problem;
        problem.file = m_path;
        problem.component = std::move(component);
        problem.message = std::move(message);
        const Entry& entry = m_entries[index];
        if (entry.position)
        {
            problem.line = static_cast<unsigned int>(entry.position.line);
            problem.column = static_cast<unsigned int>(entry.position.column);
        }
        problem.gameObject = GameObjectRef{entry.name, entry.uuidText};
        return problem;
    }

private:
    uint32_t typeOf(const std::string& name)
    {
        const auto [found, added] = m_types.try_emplace(name, static_cast<uint32_t>(m_typeNames.size()));
        if (added)
        {
            m_typeNames.push_back(name);
        }
        return found->second;
    }
    Component* first(size_t index, uint32_t type)
    {
        for (Component& component : components(index))
        {
            if (component.type == type)
            {
                return &component;
            }
        }
        return nullptr;
    }

    std::string m_path;
    std::vector<Entry> m_entries;
    std::unordered_map<Uuid, size_t> m_byUuid;
    /// Component type names as small numbers: a prefab has few types and many components.
    std::unordered_map<std::string, uint32_t> m_types;
    std::vector<std::string> m_typeNames;
    /// Each game object entry's component entries as (type, instance options), from
    /// m_firstOptions[index] to m_firstOptions[index + 1], in document order.
    std::vector<std::pair<uint32_t, uint32_t>> m_options;
    std::vector<size_t> m_firstOptions;
    /// Each game object's descriptors, from m_firstComponent[index] to m_firstComponent[index + 1].
    std::vector<Component> m_components;
    std::vector<size_t> m_firstComponent;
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
Json changesJson(const DataSectionPtr& root, const DiffBase& base)
{
    Json changes = Json::array();
    for (DataSectionPtr gameObject : *root)
    {
        const std::string uuidText = gameObject->readString(OverrideTags::UUID_TAG);
        Uuid uuid;
        const size_t found = uuid.fromString(uuidText) ? base.find(uuid) : base.count();
        const Json name = found == base.count() ? Json(nullptr) : Json(base.entry(found).name);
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
    // BASE is loaded and kept as its descriptors before EDITED is opened: the two documents are
    // never held at once. What the load says beyond its problems is held until EDITED has said
    // what opening it says, the order in which a user reads the two files named.
    std::vector<Problem> problems;
    std::vector<LibraryMessageCapture::Message> loadMessages;
    std::optional<DiffBase> heldBase;
    {
        PrefabFile file = openPrefab(args.positionals()[0]);
        LoadedPrefab loaded = loadDescriptors(file, true, true);
        problems = std::move(loaded.problems);
        loadMessages = std::move(loaded.heldMessages);
        heldBase.emplace(std::move(file), std::move(loaded));
    }
    DiffBase& base = *heldBase;
    PrefabFile edited = openPrefab(args.positionals()[1]);
    passOnMessages(loadMessages);
    const auto at = [](const PrefabFile& file, size_t index, const std::string& message)
    { return file.problemAt(index, nullptr, "", "", message); };

    // Game objects, matched by uuid: only their components' values can be overridden.
    std::vector<size_t> baseIndexOf(edited.gameObjectsCount(), base.count());
    std::vector<bool> baseMatched(base.count(), false);
    for (size_t index = 0; index < edited.gameObjectsCount(); ++index)
    {
        const Tarn::Kiln::GameObjectData& entry = edited.gameObject(index);
        const size_t found = base.find(entry.getUuid());
        if (found == base.count() || baseMatched[found])
        {
            problems.push_back(at(edited, index, "not in " + base.path() + "; overrides cannot add game objects"));
            continue;
        }
        baseIndexOf[index] = found;
        baseMatched[found] = true;
        const DiffBase::Entry& baseEntry = base.entry(found);
        if (entry.getName() != baseEntry.name)
        {
            problems.push_back(
                at(edited, index, "renamed from '" + baseEntry.name + "'; overrides cannot rename game objects"));
        }
        if (entry.getFlags() != baseEntry.flags)
        {
            problems.push_back(at(edited, index,
                                  "flags " + std::to_string(entry.getFlags().to_ulong()) + " instead of " +
                                      std::to_string(baseEntry.flags.to_ulong()) +
                                      "; overrides cannot change state flags"));
        }
    }
    for (size_t index = 0; index < base.count(); ++index)
    {
        if (!baseMatched[index])
        {
            problems.push_back(
                base.problemAt(index, "", "not in " + edited.path + "; overrides cannot remove game objects"));
        }
    }

    // Each edited component's configuration is read into the base's descriptor of it, whose
    // stored prefab values are the base's: what differs is an override. It is compared at once,
    // while the configuration just read is at hand, and goes with the values derived for comparing
    // it. The records are written through the library, which keeps them in its own order.
    Tarn::OverrideRecords records;
    TypeDefaults typeDefaults;
    edited.forEachComponent(
        [&](ComponentPool& pool, ComponentItem& item)
        {
            const size_t editedIndex = item.getGameObjectIndex();
            if (editedIndex >= edited.gameObjectsCount() || baseIndexOf[editedIndex] == base.count())
            {
                return;
            }
            const size_t baseIndex = baseIndexOf[editedIndex];
            const std::string type = pool.getComponentType();
            DiffBase::Component* component = base.findComponent(baseIndex, type);
            const auto where = [&](const std::string& what)
            { return edited.problemAt(editedIndex, nullptr, type, "", "component '" + type + "'" + what); };
            if (!component || component->read)
            {
                problems.push_back(where(" is not in " + base.path() + "; overrides cannot add components"));
                return;
            }
            component->read = true;
            const std::optional<unsigned long long> baseOptions = base.firstInstanceOptions(baseIndex, type);
            if (baseOptions && *baseOptions != item.getInstanceOptions().value())
            {
                problems.push_back(where(": instance options changed; overrides cannot change them"));
            }
            // A report opens with the component's place, looked up only when there is a report:
            // the place of every component would cost a line table of the whole file. The
            // library puts its context in front of a report as a C string, and so does this.
            const auto context = [&]
            {
                std::string text = where("").text();
                text.resize(std::strlen(text.c_str()));
                return text;
            };
            const Tarn::Kiln::DeseriralizeErrorHandler handler{
                std::string(), nullptr,
                [&](const std::string& text) { problems.push_back(problemFromText(edited.path, context() + text)); },
                [&](const Tarn::Kiln::ValueConversionFailure& failure)
                { problems.push_back(conversionProblem(where(""), failure)); }};
            lumo::ReflectedObject config = component->descriptor->getConfig();
            // An instance of EDITED starts from the type's defaults, not from BASE's values: a
            // property that EDITED leaves out has its default there.
            if (const DataSectionPtr& defaults = typeDefaults.of(type))
            {
                Tarn::deserializeProperties(defaults, config, nullptr);
            }
            Tarn::deserializeProperties(item.getRawData(), config, &handler);
            records.setComponentRecord(base.entry(baseIndex).uuid, type, component->descriptor->getOverrides(nullptr));
            component->descriptor = nullptr;
        });
    // Every place in EDITED that a problem names is in the problems now.
    edited.document.reset();
    edited.section = nullptr;

    // A game object's later components of a type read into its first one are compared as they
    // stand, after it.
    for (size_t index = 0; index < base.count(); ++index)
    {
        if (!baseMatched[index])
        {
            continue;
        }
        for (DiffBase::Component& component : base.components(index))
        {
            const std::string& type = base.typeName(component.type);
            if (!base.typeRead(index, component.type))
            {
                problems.push_back(base.problemAt(index, type,
                                                  "component '" + type + "' is not in " + edited.path +
                                                      "; overrides cannot remove components"));
                continue;
            }
            if (component.descriptor)
            {
                records.setComponentRecord(base.entry(index).uuid, type, component.descriptor->getOverrides(nullptr));
                component.descriptor = nullptr;
            }
        }
    }
    if (format == OutputFormat::Json)
    {
        // The changes are listed from the records' sections, as the file holds them.
        const DataSectionPtr root(new Tarn::XMLSection(OverrideTags::OVERRIDES_TAG));
        records.serialize(root);
        Json document = jsonDocument("diff");
        document["base"] = base.path();
        document["edited"] = edited.path;
        document["overrides"] = sectionText(*root);
        document["changes"] = changesJson(root, base);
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
