#include "tools/gos/prefab_file.h"

#include "game_objects_serialization/component_library.h"
#include "game_objects_serialization/descriptors/configuration_functions.h"
#include "game_objects_serialization/prefab_format/component_item.h"
#include "game_objects_serialization/prefab_format/property_item.h"
#include "tools/gos/tool.h"

namespace gos
{

using Tarn::Kiln::ComponentItem;
using Tarn::Kiln::ComponentPool;
using Tarn::Kiln::PropertyItem;

size_t PrefabFile::gameObjectsCount() const
{
    const Tarn::Kiln::GameObjectPool* pool = document->getGameObjects();
    return pool ? pool->gameObjectsCount() : 0;
}

Tarn::Kiln::GameObjectData& PrefabFile::gameObject(size_t index) const
{
    return *document->getGameObjects()->gameObjectData(index);
}

std::string PrefabFile::gameObjectLabel(size_t index) const
{
    const Tarn::DataSectionPtr entry = gameObject(index).getRawData();
    return "game object '" + entry->readString("name") + "' (" + entry->readString("UUID") + ")";
}

std::string PrefabFile::location(size_t gameObjectIndex) const
{
    return gameObjectIndex < gameObjectsCount() ? path + ": " + gameObjectLabel(gameObjectIndex) : path;
}

void PrefabFile::forEachComponent(const std::function<void(ComponentPool&, ComponentItem&)>& visit) const
{
    const Tarn::Kiln::ComponentPoolStorage* storage = document->getComponents();
    for (size_t poolIndex = 0; storage && poolIndex < storage->poolsCount(); ++poolIndex)
    {
        ComponentPool& pool = *storage->getComponentPool(poolIndex);
        for (size_t itemIndex = 0; itemIndex < pool.itemsCount(); ++itemIndex)
        {
            visit(pool, *pool.getComponentItem(itemIndex));
        }
    }
}

std::optional<PrefabFile> tryOpenPrefab(const std::string& path)
{
    Tarn::DataSectionPtr section = Tarn::FS::Utils::openXmlSection(path, true);
    if (!Tarn::Kiln::PrefabFormat::isPrefabDataSection(section))
    {
        return std::nullopt;
    }
    PrefabFile file{path, section, std::make_unique<Tarn::Kiln::PrefabFormat>(section)};
    return file;
}

PrefabFile openPrefab(const std::string& path)
{
    std::optional<PrefabFile> file = tryOpenPrefab(path);
    if (file)
    {
        return std::move(*file);
    }
    if (!Tarn::FS::Utils::openXmlSection(path, true))
    {
        throw InputError("cannot read '" + path + "' as XML");
    }
    throw InputError("'" + path + "' is not a prefab: it needs both \"GameObjects\" and \"components\"");
}

LoadedPrefab loadDescriptors(const PrefabFile& file)
{
    LoadedPrefab loaded;
    const size_t count = file.gameObjectsCount();
    for (size_t index = 0; index < count; ++index)
    {
        loaded.gameObjects.push_back(file.gameObject(index).getDescriptor());
    }
    const Tarn::ComponentLibrary& library = Tarn::ComponentLibrary::instance();
    file.forEachComponent(
        [&](ComponentPool& pool, ComponentItem& item)
        {
            const std::string type = pool.getComponentType();
            const size_t owner = item.getGameObjectIndex();
            if (owner >= count)
            {
                loaded.problems.push_back(file.path + ": component '" + type + "' has \"objectIndex\" " +
                                          std::to_string(owner) + ", but the prefab has " + std::to_string(count) +
                                          (count == 1 ? " game object" : " game objects"));
                return;
            }
            const Tarn::SmartPointer<Tarn::IComponentDescriptor> descriptor = library.createDescriptor(type);
            if (!descriptor)
            {
                loaded.problems.push_back(file.location(owner) + ": component type '" + type + "' " +
                                          (library.findComponent(type) == Tarn::ComponentLibrary::INVALID_ID
                                               ? "is not registered by the loaded modules"
                                               : "is registered, but no descriptor can be made for it"));
                return;
            }
            if (item.getInstanceOptions().value() != 0)
            {
                descriptor->setInstanceOptions(item.getInstanceOptions());
            }
            const Tarn::Kiln::DeseriralizeErrorHandler handler{
                file.location(owner) + ": component '" + type + "'", nullptr,
                [&loaded](const std::string& text) { loaded.problems.push_back(text); },
                [&](const Tarn::Kiln::ValueConversionFailure& failure)
                {
                    loaded.problems.push_back(file.location(owner) + ": component '" + type + "': property '" +
                                              failure.property + "': '" + failure.text + "' does not convert to " +
                                              failure.expectedType);
                }};
            lumo::ReflectedObject config = descriptor->getConfig();
            Tarn::deserializeProperties(item.getRawData(), config, &handler);
            descriptor->storePrefabProperties();
            loaded.gameObjects[owner]->addComponent(descriptor);
        });
    return loaded;
}

std::vector<std::unique_ptr<PropertyItem>> configItems(const ComponentItem& component)
{
    std::vector<std::unique_ptr<PropertyItem>> items;
    const Tarn::DataSectionPtr config = component.getRawData()->findChild("config");
    if (config)
    {
        for (Tarn::DataSectionPtr child : *config)
        {
            items.push_back(std::make_unique<PropertyItem>(child));
        }
    }
    return items;
}

std::vector<NestedPrefabReference> nestedPrefabReferences(const PrefabFile& file)
{
    std::vector<NestedPrefabReference> references;
    file.forEachComponent(
        [&](ComponentPool& pool, ComponentItem& item)
        {
            std::function<void(PropertyItem*)> visitor = [&](PropertyItem* property)
            {
                const std::string path = property->getRawData()->readString("value");
                if (property->isAsset() && !path.empty() && Tarn::FS::Utils::getExtension(path) == "prefab")
                {
                    references.push_back({path, item.getGameObjectIndex(), pool.getComponentType()});
                }
            };
            item.iterateConfigProperties(visitor);
        });
    return references;
}

} // namespace gos
