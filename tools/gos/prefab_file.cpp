#include "tools/gos/prefab_file.h"

#include <algorithm>
#include <set>
#include <unordered_set>

#include "game_objects_serialization/host/debug_message.h"
#include "game_objects_serialization/host/file_utils.h"
#include "game_objects_serialization/prefab_format/component_item.h"
#include "game_objects_serialization/prefab_format/prefab_tags.h"
#include "game_objects_serialization/prefab_format/property_item.h"
#include "tools/gos/property_printer.h"
#include "tools/gos/tool.h"
#include "tools/gos/xml_check.h"

namespace gos
{

namespace PrefabTags = Tarn::Kiln::PrefabTags;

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
    return "game object '" + entry->readString(PrefabTags::NAME_TAG) + "' (" + entry->readString(PrefabTags::UUID_TAG) +
           ")";
}

std::string PrefabFile::location(size_t gameObjectIndex, const Tarn::DataSectionPtr& at) const
{
    if (gameObjectIndex >= gameObjectsCount())
    {
        return path;
    }
    Tarn::DataSection::TextPosition position = at ? at->textPosition() : Tarn::DataSection::TextPosition{};
    if (!position)
    {
        position = gameObject(gameObjectIndex).getRawData()->textPosition();
    }
    const std::string place =
        position ? ":" + std::to_string(position.line) + ":" + std::to_string(position.column) : "";
    return path + place + ": " + gameObjectLabel(gameObjectIndex);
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
    std::vector<LibraryMessageCapture::Message> said;
    std::unique_ptr<Tarn::Kiln::PrefabFormat> document;
    {
        const LibraryMessageCapture capture;
        document = std::make_unique<Tarn::Kiln::PrefabFormat>(section);
        said = capture.messages();
    }
    PrefabFile file{path, section, std::move(document), {}};
    for (const LibraryMessageCapture::Message& message : said)
    {
        Tarn::DebugMessageHelper(0, message.priority, "", 0).messageText(message.text);
        file.openingMessages.push_back(message.text);
    }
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
        throw InputError(xmlReadFailure(path));
    }
    throw InputError("'" + path + "' is not a prefab: it needs both \"GameObjects\" and \"components\"");
}

LoadedPrefab loadDescriptors(const PrefabFile& file, bool storePrefabValues)
{
    LoadedPrefab loaded;
    std::vector<LibraryMessageCapture::Message> others;
    {
        const LibraryMessageCapture capture;
        Tarn::Prefab::LoadResult result = Tarn::Prefab::load(*file.document, {file.path, nullptr, storePrefabValues});
        loaded.prefab = std::move(result.prefab);
        loaded.problems = std::move(result.problems);
        // Looked up in a set: a big prefab may have as many problems as messages.
        const std::unordered_set<std::string> problems(loaded.problems.begin(), loaded.problems.end());
        for (const LibraryMessageCapture::Message& message : capture.messages())
        {
            const bool saidOnOpening = std::find(file.openingMessages.begin(), file.openingMessages.end(),
                                                 message.text) != file.openingMessages.end();
            if (problems.count(message.text) == 0 && !saidOnOpening)
            {
                others.push_back(message);
            }
        }
    }
    for (const LibraryMessageCapture::Message& message : others)
    {
        Tarn::DebugMessageHelper(0, message.priority, "", 0).messageText(message.text);
    }
    return loaded;
}

std::vector<const PropertyItem*> configItems(const ComponentItem& component)
{
    std::vector<const PropertyItem*> items(component.propertiesCount());
    for (size_t index = 0; index < items.size(); ++index)
    {
        items[index] = component.getProperty(index);
    }
    return items;
}

namespace
{

/// Visits every link of `item` and its sub-items, each named by its path.
void visitLinks(const PropertyItem& item, const std::string& name, const LinkVisitor& visit)
{
    if (item.getType() == PropertyItem::PropertyType::Link)
    {
        visit(name, item);
        return;
    }
    for (size_t index = 0; index < item.subItemsCount(); ++index)
    {
        const PropertyItem& subItem = *item.getSubItem(index);
        const std::string subName = item.getType() == PropertyItem::PropertyType::Collection
                                        ? name + "[" + std::to_string(index) + "]"
                                        : name + "." + subItem.getPropertyName();
        visitLinks(subItem, subName, visit);
    }
}

} // namespace

void forEachLink(const ComponentItem& component, const LinkVisitor& visit)
{
    for (const PropertyItem* property : configItems(component))
    {
        visitLinks(*property, property->getPropertyName(), visit);
    }
}

std::set<Tarn::Uuid> gameObjectUuids(const PrefabFile& file)
{
    std::set<Tarn::Uuid> uuids;
    for (size_t index = 0; index < file.gameObjectsCount(); ++index)
    {
        Tarn::Uuid uuid;
        if (uuid.fromString(file.gameObject(index).getRawData()->readString("UUID")))
        {
            uuids.insert(uuid);
        }
    }
    return uuids;
}

std::vector<std::string> danglingLinks(const PrefabFile& file, const std::set<Tarn::Uuid>& uuids)
{
    std::vector<std::string> problems;
    const size_t count = file.gameObjectsCount();
    file.forEachComponent(
        [&](ComponentPool& pool, ComponentItem& item)
        {
            if (item.getGameObjectIndex() >= count)
            {
                return;
            }
            forEachLink(item,
                        [&](const std::string& name, const PropertyItem& link)
                        {
                            const std::string text = link.getLinkValue();
                            Tarn::Uuid uuid;
                            // Text that is no uuid is reported where the configuration is read.
                            if (specialLinkLabel(text).empty() && uuid.fromString(text) && uuids.count(uuid) == 0)
                            {
                                problems.push_back(file.location(item.getGameObjectIndex(), link.getRawData()) +
                                                   ": component '" + pool.getComponentType() + "': property '" +
                                                   name + "' links to " + text +
                                                   ", which no game object of the prefab has");
                            }
                        });
        });
    return problems;
}

} // namespace gos
