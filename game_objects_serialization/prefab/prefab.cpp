#include "game_objects_serialization/prefab/prefab.h"

#include <string>
#include <string_view>
#include <utility>

#include "game_objects_serialization/component_library.h"
#include "game_objects_serialization/descriptors/detail/creation_context.h"
#include "game_objects_serialization/host/debug_message.h"
#include "game_objects_serialization/host/file_utils.h"
#include "game_objects_serialization/host/framework/world.h"
#include "game_objects_serialization/prefab/prefab_instance.h"
#include "game_objects_serialization/prefab_format/component_item.h"
#include "game_objects_serialization/prefab_format/prefab_format.h"
#include "game_objects_serialization/prefab_format/prefab_tags.h"

namespace Tarn
{

namespace
{

/// Where one load's problems go: the result, the message facility and the caller's handler.
class LoadReports
{
public:
    LoadReports(Prefab::LoadResult& result, const PrefabLoadOptions& options) : m_result(result), m_options(options) {}

    void problem(const std::string& text) const
    {
        m_result.problems.push_back(text);
        // The text may quote document content: passed as a string, it never acts as a format.
        logWarning(text);
        relay(text);
    }

    void failure(const std::string& text) const
    {
        m_result.error = text;
        logError(text);
        relay(text);
    }

private:
    void relay(const std::string& text) const
    {
        if (m_options.handler && m_options.handler->report)
        {
            m_options.handler->report(text);
        }
    }

    Prefab::LoadResult& m_result;
    const PrefabLoadOptions& m_options;
};

std::string plural(size_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

Prefab::LoadResult notAPrefab(const PrefabLoadOptions& options)
{
    Prefab::LoadResult result;
    LoadReports(result, options)
        .failure("'" + options.name + "' is not a prefab: it needs both \"GameObjects\" and \"components\"");
    return result;
}

} // namespace

Prefab::Prefab() = default;
Prefab::~Prefab() = default;

Prefab::LoadResult Prefab::load(const std::string& path, const PrefabLoadOptions& options)
{
    PrefabLoadOptions named = options;
    if (named.name.empty())
    {
        named.name = path;
    }
    const SmartPointer<DataSection> section = FS::Utils::openXmlSection(path, true);
    if (!section)
    {
        LoadResult result;
        LoadReports(result, named).failure("cannot read '" + path + "' as XML");
        return result;
    }
    return load(section, named);
}

Prefab::LoadResult Prefab::load(const SmartPointer<DataSection>& section, const PrefabLoadOptions& options)
{
    if (!Kiln::PrefabFormat::isPrefabDataSection(section))
    {
        return notAPrefab(options);
    }
    return load(Kiln::PrefabFormat(section), options);
}

Prefab::LoadResult Prefab::load(const Kiln::PrefabFormat& document, const PrefabLoadOptions& options)
{
    if (!Kiln::PrefabFormat::isPrefabDataSection(document.getRawData()))
    {
        return notAPrefab(options);
    }
    LoadResult result;
    const LoadReports reports(result, options);
    SmartPointer<Prefab> prefab(new Prefab());
    prefab->m_name = options.name;
    const Kiln::GameObjectPool& entries = *document.getGameObjects();
    const size_t count = entries.gameObjectsCount();
    prefab->m_gameObjects.reserve(count);
    prefab->m_labels.reserve(count);
    prefab->m_loadedUuids.reserve(count);
    for (size_t index = 0; index < count; ++index)
    {
        const Kiln::GameObjectData& entry = *entries.gameObjectData(index);
        prefab->m_gameObjects.push_back(entry.getDescriptor());
        prefab->m_loadedUuids.push_back(prefab->m_gameObjects.back()->getUuid());
        // The uuid as the file holds it: one that does not parse is shown as it stands.
        // Viewed where the texts lie and put together in one string.
        const SmartPointer<DataSection> raw = entry.getRawData();
        std::string nameScratch;
        std::string uuidScratch;
        const std::string_view name = raw->readView(Kiln::PrefabTags::NAME_TAG, nameScratch).value_or("");
        const std::string_view uuid = raw->readView(Kiln::PrefabTags::UUID_TAG, uuidScratch).value_or("");
        constexpr std::string_view OPEN = "game object '";
        constexpr std::string_view MIDDLE = "' (";
        std::string& label = prefab->m_labels.emplace_back();
        label.reserve(OPEN.size() + name.size() + MIDDLE.size() + uuid.size() + 1);
        label.append(OPEN).append(name).append(MIDDLE).append(uuid).append(1, ')');
    }
    prefab->m_indexByUuid = std::make_unique<detail::UuidIndex>();
    prefab->m_indexByUuid->reset(count);
    for (size_t index = 0; index < count; ++index)
    {
        // A repeated uuid is refused: the first entry with it stays.
        prefab->m_indexByUuid->insert(prefab->m_loadedUuids[index], static_cast<uint32_t>(index));
    }

    const ComponentLibrary& library = ComponentLibrary::instance();
    const Kiln::ComponentPoolStorage& pools = *document.getComponents();
    struct MadeComponent
    {
        size_t owner;
        SmartPointer<IComponentDescriptor> descriptor;
    };
    std::vector<MadeComponent> made;
    // The component now read: its type, entry and game object, which the reports below name.
    std::string type;
    const Kiln::ComponentItem* current = nullptr;
    size_t owner = 0;
    // Problems point at the component's entry, or at the property where one is known; the place is
    // looked up only for a problem.
    const auto entry = [&current] { return current->getRawData()->textPosition(); };
    // Put together only for a report, as the context below: components are many, reports few.
    const auto label = [&] { return ": " + prefab->m_labels[owner]; };
    // A report of a missing property comes without a context: it opens with the prefab's name, the
    // component's place, the game object and the component, put in front here. Made once for all
    // components: it reads the component now read.
    const Kiln::DeseriralizeErrorHandler handler{
        std::string(), nullptr,
        [&](const std::string& text)
        { reports.problem(options.name + entry().suffix() + label() + ": component '" + type + "'" + text); },
        [&](const Kiln::ValueConversionFailure& failure)
        {
            reports.problem(options.name + (failure.position ? failure.position : entry()).suffix() + label() +
                            ": component '" + type + "': property '" + failure.property + "': '" + failure.text +
                            "' does not convert to " + failure.expectedType);
        }};
    for (size_t poolIndex = 0; poolIndex < pools.poolsCount(); ++poolIndex)
    {
        const Kiln::ComponentPool& pool = *pools.getComponentPool(poolIndex);
        type = pool.getComponentType();
        // Looked up once for the pool's components, which all share the type.
        const size_t record = library.findComponent(type);
        for (size_t itemIndex = 0; itemIndex < pool.itemsCount(); ++itemIndex)
        {
            Kiln::ComponentItem& item = *pool.getComponentItem(itemIndex);
            current = &item;
            // The document does not check indexes against the game objects: its reader does.
            owner = item.getGameObjectIndex();
            if (owner >= count)
            {
                reports.problem(options.name + entry().suffix() + ": component '" + type + "' has \"objectIndex\" " +
                                std::to_string(owner) + ", but the prefab has " +
                                plural(count, "game object", "game objects"));
                // Not read, but gone through for data nested too deep, as every component is.
                item.passOverConfig();
                continue;
            }
            const SmartPointer<IComponentDescriptor> descriptor =
                record == ComponentLibrary::INVALID_ID ? nullptr : library.createDescriptor(record);
            if (!descriptor)
            {
                reports.problem(options.name + entry().suffix() + label() + ": component type '" + type + "' " +
                                (record == ComponentLibrary::INVALID_ID
                                     ? "is not registered by the loaded modules"
                                     : "is registered, but no descriptor can be made for it"));
                item.passOverConfig();
                continue;
            }
            const quor::Flags<Kiln::ComponentOption> instanceOptions = item.getInstanceOptions();
            if (instanceOptions.value() != 0)
            {
                descriptor->setInstanceOptions(instanceOptions);
            }
            lumo::ReflectedObject config = descriptor->getConfig();
            // What deserializeProperties does with the entry's section: read as it stands, unless
            // the document's items over it were gathered (and maybe edited) before.
            item.constructConfig(config, &handler);
            if (options.storePrefabValues)
            {
                descriptor->storePrefabProperties();
            }
            made.push_back({owner, descriptor});
        }
    }
    // The document lists components by type, so their game objects come in no order: each put on
    // its game object as it was made, a big prefab's game objects were visited at random. Put on
    // them in entry order instead, each game object's in the order they were made.
    std::vector<size_t> firstOf(count + 1, 0);
    for (const MadeComponent& component : made)
    {
        ++firstOf[component.owner + 1];
    }
    for (size_t index = 0; index < count; ++index)
    {
        prefab->m_gameObjects[index]->reserveComponents(firstOf[index + 1]);
        firstOf[index + 1] += firstOf[index];
    }
    std::vector<const MadeComponent*> ordered(made.size());
    for (const MadeComponent& component : made)
    {
        ordered[firstOf[component.owner]++] = &component;
    }
    for (const MadeComponent* component : ordered)
    {
        prefab->m_gameObjects[component->owner]->addComponent(component->descriptor);
    }
    prefab->m_valuesStored = options.storePrefabValues;
    result.prefab = std::move(prefab);
    return result;
}

const detail::UuidIndex* Prefab::entryIndex(const std::vector<Uuid>& uuids) const
{
    return uuids == m_loadedUuids ? m_indexByUuid.get() : nullptr;
}

size_t Prefab::findGameObject(const Uuid& uuid) const
{
    const uint32_t found = m_indexByUuid ? m_indexByUuid->find(uuid) : detail::UuidIndex::NONE;
    return found == detail::UuidIndex::NONE ? NOT_FOUND : found;
}

PrefabInstance Prefab::instantiate(Kiln::World& world, const Uuid& instanceUuid,
                                   const SmartPointer<const OverrideRecords>& overrides, Kiln::GameObject parent) const
{
    if (!m_valuesStored || !m_valuesPrepared)
    {
        // All at once, in entry order, before the instance makes anything: derived one by one as
        // the components are made, the values would lie among this instance's live components, and
        // every later instance of a big prefab would find its descriptors' values scattered.
        for (const SmartPointer<GameObjectDescriptor>& object : m_gameObjects)
        {
            for (const SmartPointer<IComponentDescriptor>& component : object->getComponents())
            {
                if (!m_valuesStored)
                {
                    component->storePrefabProperties();
                }
                component->preparePrefabValues();
            }
        }
        m_valuesStored = true;
        m_valuesPrepared = true;
    }
    return PrefabInstance(SmartPointer<const Prefab>(this), world.getId(), instanceUuid, overrides, parent);
}

} // namespace Tarn
