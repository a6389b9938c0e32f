/*
 * Opens a file as a prefab document and gives the tool's commands ways into it: reaching game
 * object entries, building problems placed at a line and column, walking component items and the
 * links in their configurations, and loading the prefab through the library. Library messages said
 * while the document is built are caught, passed on once and kept in openingMessages.
 * loadDescriptors catches messages again and drops any that is already kept there or that is one
 * of the load's problems. gameObjectUuids builds the uuid map that danglingLinks and danglingLink
 * check link targets against.
 */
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
    // A document without a game object pool counts as zero entries, so every loop over entries
    // does nothing on it.
    return pool ? pool->gameObjectsCount() : 0;
}

Tarn::Kiln::GameObjectData& PrefabFile::gameObject(size_t index) const
{
    // There is no null check: callers keep `index` below gameObjectsCount(), and that count is
    // nonzero only when the pool exists.
    return *document->getGameObjects()->gameObjectData(index);
}

GameObjectRef PrefabFile::gameObjectRef(size_t index) const
{
    const Tarn::DataSectionPtr entry = gameObject(index).getRawData();
    return {entry->readString(PrefabTags::NAME_TAG), entry->readString(PrefabTags::UUID_TAG)};
}

Problem PrefabFile::problemAt(size_t gameObjectIndex, const Tarn::DataSectionPtr& at, std::string component,
                              std::string property, std::string message) const
{
    Problem problem;
    problem.file = path;
    problem.component = std::move(component);
    problem.property = std::move(property);
    problem.message = std::move(message);
    // An index at or past the count, such as the count itself, gives a problem about the file
    // alone, with no line, column or game object set.
    if (gameObjectIndex >= gameObjectsCount())
    {
        return problem;
    }
    // The position falls back from `at` to the entry's own section, so a problem about a node read
    // without a position still points at its game object. When neither has one, line and column
    // keep their defaults.
    Tarn::DataSection::TextPosition position = at ? at->textPosition() : Tarn::DataSection::TextPosition{};
    if (!position)
    {
        position = gameObject(gameObjectIndex).getRawData()->textPosition();
    }
    if (position)
    {
        problem.line = static_cast<unsigned int>(position.line);
        problem.column = static_cast<unsigned int>(position.column);
    }
    problem.gameObject = gameObjectRef(gameObjectIndex);
    return problem;
}

void PrefabFile::forEachComponent(const std::function<void(ComponentPool&, ComponentItem&)>& visit) const
{
    const Tarn::Kiln::ComponentPoolStorage* storage = document->getComponents();
    // `storage` is checked in the loop condition, so a document without components visits nothing.
    // Pools go in index order, and items go in order within each pool.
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
        // The capture lives only for this block, so it catches exactly what the library says while
        // the document is built. The messages are copied out before it ends.
        const LibraryMessageCapture capture;
        document = std::make_unique<Tarn::Kiln::PrefabFormat>(section);
        said = capture.messages();
    }
    PrefabFile file{path, section, std::move(document), {}};
    for (const LibraryMessageCapture::Message& message : said)
    {
        // Each caught message is sent on with its own priority and kept as text, which
        // loadDescriptors compares against later.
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
    // tryOpenPrefab returns nothing both when the file fails to read and when it is not a prefab.
    // Reading the file again tells the two apart for the error text.
    if (!Tarn::FS::Utils::openXmlSection(path, true))
    {
        throw InputError(xmlReadFailure(path));
    }
    throw InputError("'" + path + "' is not a prefab: it needs both \"GameObjects\" and \"components\"");
}

LoadedPrefab loadDescriptors(const PrefabFile& file, bool storePrefabValues, bool holdMessages)
{
    LoadedPrefab loaded;
    std::vector<LibraryMessageCapture::Message> others;
    {
        const LibraryMessageCapture capture;
        // The load runs inside the capture, so its messages are caught rather than said at once.
        Tarn::Prefab::LoadResult result = Tarn::Prefab::load(*file.document, {file.path, nullptr, storePrefabValues});
        loaded.prefab = std::move(result.prefab);
        for (const std::string& text : result.problems)
        {
            loaded.problems.push_back(problemFromText(file.path, text));
        }
        // Looked up in a set: a big prefab may have as many problems as messages.
        const std::unordered_set<std::string> problems(result.problems.begin(), result.problems.end());
        for (const LibraryMessageCapture::Message& message : capture.messages())
        {
            // openingMessages is searched linearly for each caught message.
            const bool saidOnOpening = std::find(file.openingMessages.begin(), file.openingMessages.end(),
                                                 message.text) != file.openingMessages.end();
            // A message that repeats a problem is dropped because it comes back as a Problem. One
            // already said on opening is dropped so it is not said twice.
            if (problems.count(message.text) == 0 && !saidOnOpening)
            {
                others.push_back(message);
            }
        }
    }
    // Held messages wait in the result for the caller. Otherwise they go on now, after the capture
    // has ended.
    if (holdMessages)
    {
        loaded.heldMessages = std::move(others);
    }
    else
    {
        passOnMessages(others);
    }
    return loaded;
}

void passOnMessages(std::vector<LibraryMessageCapture::Message>& messages)
{
    for (const LibraryMessageCapture::Message& message : messages)
    {
        Tarn::DebugMessageHelper(0, message.priority, "", 0).messageText(message.text);
    }
    // Clearing the vector keeps a second call from sending the same messages again.
    messages.clear();
}

std::vector<const PropertyItem*> configItems(const ComponentItem& component)
{
    // The vector is sized to the property count up front and then filled by index, one item per
    // property.
    std::vector<const PropertyItem*> items(component.propertiesCount());
    for (size_t index = 0; index < items.size(); ++index)
    {
        items[index] = component.getProperty(index);
    }
    return items;
}

std::string configPath(const ComponentItem::ConfigEntry& entry)
{
    if (!entry.parent)
    {
        return entry.section->readString(PrefabTags::NAME_TAG);
    }
    // The path is built by recursion up the parents, and the parent's type picks the separator.
    // For example, "leader" under "squad" gives "squad.leader", and element 1 of collection
    // "members" gives "members[1]".
    return configPath(*entry.parent) + (entry.parent->type == PropertyItem::PropertyType::Collection
                                            ? "[" + std::to_string(entry.index) + "]"
                                            : "." + entry.section->readString(PrefabTags::NAME_TAG));
}

void forEachLink(const ComponentItem& component, const LinkVisitor& visit)
{
    // Read from the sections as they stand unless the document's items were gathered: a check
    // builds no item per property. The path is put together only for a link.
    component.visitConfig(
        [&](const ComponentItem::ConfigEntry& entry)
        {
            if (entry.type != PropertyItem::PropertyType::Link)
            {
                return true;
            }
            visit(configPath(entry), entry.section);
            // Non-link entries answer true and links answer false, the same answers danglingLinks
            // gives visitConfig.
            return false;
        });
}

Problem conversionProblem(Problem component, const Tarn::Kiln::ValueConversionFailure& failure)
{
    component.property = failure.property;
    // For example, failure property "speed", text "fast" and type "float" append ": property
    // 'speed': 'fast' does not convert to float".
    component.message +=
        ": property '" + failure.property + "': '" + failure.text + "' does not convert to " + failure.expectedType;
    return component;
}

GameObjectEntries gameObjectUuids(const PrefabFile& file)
{
    GameObjectEntries uuids;
    uuids.reserve(file.gameObjectsCount());
    for (size_t index = 0; index < file.gameObjectsCount(); ++index)
    {
        Tarn::Uuid uuid;
        // Entries whose "UUID" does not parse are left out. emplace leaves an existing key alone,
        // so a repeated uuid keeps the index of its first entry.
        if (uuid.fromString(file.gameObject(index).getRawData()->readString(PrefabTags::UUID_TAG)))
        {
            uuids.emplace(uuid, index);
        }
    }
    return uuids;
}

std::optional<Problem> danglingLink(const PrefabFile& file, const GameObjectEntries& uuids, size_t owner,
                                    const std::string& type, const ComponentItem::ConfigEntry& link)
{
    // A special label is tested first, so its text is never parsed as a uuid. A uuid found in
    // `uuids` also gives no problem.
    const std::string text = link.section->readString(PrefabTags::LINK_TAG);
    Tarn::Uuid uuid;
    // Text that is no uuid is reported where the configuration is read.
    if (!specialLinkLabel(text).empty() || !uuid.fromString(text) || uuids.count(uuid) != 0)
    {
        return std::nullopt;
    }
    const std::string name = configPath(link);
    // The problem is placed at the link's own section, so it points at the link rather than only
    // at its game object.
    return file.problemAt(owner, link.section, type, name,
                          "component '" + type + "': property '" + name + "' links to " + text +
                              ", which no game object of the prefab has");
}

std::vector<Problem> danglingLinks(const PrefabFile& file, const GameObjectEntries& uuids)
{
    std::vector<Problem> problems;
    const size_t count = file.gameObjectsCount();
    file.forEachComponent(
        [&](ComponentPool& pool, ComponentItem& item)
        {
            const size_t owner = item.getGameObjectIndex();
            // Items whose game object index is past the count are skipped, which keeps `owner`
            // below the count as danglingLink requires.
            if (owner >= count)
            {
                return;
            }
            const std::string type = pool.getComponentType();
            // The configuration is walked as in forEachLink, but each link entry goes straight to
            // danglingLink, so its path is built only when the link dangles.
            item.visitConfig(
                [&](const ComponentItem::ConfigEntry& entry)
                {
                    if (entry.type != PropertyItem::PropertyType::Link)
                    {
                        return true;
                    }
                    if (std::optional<Problem> problem = danglingLink(file, uuids, owner, type, entry))
                    {
                        problems.push_back(std::move(*problem));
                    }
                    return false;
                });
        });
    return problems;
}

} // namespace gos
