/*
 * Builds the prefab document's list structure over a data section and keeps it in step with that
 * section. The constructor wraps the existing "GameObjects" and "components" children in pools and
 * warns once per repeated uuid; the create functions swap a pool child for a fresh one, and clear
 * and copyTo rebuild a target through them. The version is read and written directly on the root.
 * Every collectNestedAssets overload ends in one walk whose seen set starts from the caller's
 * list, so repeated paths stop cycles.
 */
#include "game_objects_serialization/prefab_format/prefab_format.h"

#include <functional>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "game_objects_serialization/descriptors/detail/creation_context.h"
#include "game_objects_serialization/host/debug_message.h"
#include "game_objects_serialization/host/file_utils.h"
#include "game_objects_serialization/host/string_format.h"
#include "game_objects_serialization/prefab_format/nested_assets_walk.h"
#include "game_objects_serialization/prefab_format/prefab_tags.h"

namespace Tarn::Kiln
{

namespace
{
using namespace PrefabTags;

/// Removes every child of `section` tagged `tag`.
void removeChildren(DataSection& section, std::string_view tag)
{
    // Looping until findChild finds none removes every child with the tag, not only the first.
    while (section.findChild(tag))
    {
        section.delChild(tag);
    }
}

} // namespace

PrefabFormat::PrefabFormat(SmartPointer<DataSection> section) : PrefabFormatItem(std::move(section))
{
    // Both pools stay null here, so every later operation finds nothing to act on.
    if (!m_data)
    {
        logError("Cannot build a prefab document: there is no data section (was the file opened?)");
        return;
    }
    // Only the first "GameObjects" child is wrapped; other such children are ignored by the
    // document.
    if (SmartPointer<DataSection> gameObjects = m_data->findChild(GAME_OBJECTS_TAG))
    {
        m_gameObjects = std::make_unique<GameObjectPool>(std::move(gameObjects));
        for (const RepeatedUuid& repeated : findRepeatedUuids())
        {
            logWarning(describeRepeatedUuid(repeated));
        }
    }
    // A section without "components" leaves the storage null until createComponentPoolStorage
    // makes one.
    if (SmartPointer<DataSection> components = m_data->findChild(COMPONENTS_TAG))
    {
        m_components = std::make_unique<ComponentPoolStorage>(std::move(components));
    }
}

std::vector<PrefabFormat::RepeatedUuid> PrefabFormat::findRepeatedUuids() const
{
    std::vector<RepeatedUuid> found;
    if (!m_gameObjects)
    {
        return found;
    }
    // The first entry of each uuid, in a flat table: no node per entry.
    Tarn::detail::UuidIndex first;
    const size_t count = m_gameObjects->gameObjectsCount();
    // The table is sized for every entry before the scan.
    first.reset(count);
    for (size_t index = 0; index < count; ++index)
    {
        const Uuid uuid = m_gameObjects->gameObjectData(index)->getUuid();
        // Entries without a uuid link to nothing and are found by no link.
        if (uuid.isNil())
        {
            continue;
        }
        // Insert fails when the uuid is already in the table, and find then gives its first entry.
        // Example: uuids A, B, A, A at entries 0 to 3 give two records, (0, 2) and (0, 3), because
        // the table keeps entry 0.
        if (!first.insert(uuid, static_cast<uint32_t>(index)))
        {
            const size_t earlier = first.find(uuid);
            found.push_back(RepeatedUuid{uuid, earlier, index, m_gameObjects->gameObjectData(earlier)->getName(),
                                         m_gameObjects->gameObjectData(index)->getName()});
        }
    }
    return found;
}

std::string PrefabFormat::describeRepeatedUuid(const RepeatedUuid& repeated)
{
    return tarn_format("Game object '%s' (entry %zu) repeats the uuid %s of game object '%s' (entry %zu); links to "
                       "that uuid reach only the last of them",
                       repeated.repeatedName.c_str(), repeated.repeated, repeated.uuid.toString().c_str(),
                       repeated.firstName.c_str(), repeated.first);
}

PrefabFormat::~PrefabFormat() = default;

GameObjectPool* PrefabFormat::createGameObjectPool()
{
    if (!m_data)
    {
        return nullptr;
    }
    // Resetting destroys the old pool, so pointers into it must not be used after this call.
    m_gameObjects.reset();
    removeChildren(*m_data, GAME_OBJECTS_TAG);
    m_gameObjects = std::make_unique<GameObjectPool>(m_data->newSection(GAME_OBJECTS_TAG));
    return m_gameObjects.get();
}

ComponentPoolStorage* PrefabFormat::createComponentPoolStorage()
{
    if (!m_data)
    {
        return nullptr;
    }
    m_components.reset();
    removeChildren(*m_data, COMPONENTS_TAG);
    m_components = std::make_unique<ComponentPoolStorage>(m_data->newSection(COMPONENTS_TAG));
    return m_components.get();
}

unsigned int PrefabFormat::getFormatVersion() const
{
    // A document without a section reports the default version rather than failing.
    return m_data ? m_data->readUInt(VERSION_TAG, DEFAULT_FORMAT_VERSION) : DEFAULT_FORMAT_VERSION;
}

void PrefabFormat::setFormatVersion(unsigned int version)
{
    if (m_data)
    {
        m_data->writeUInt(VERSION_TAG, version);
    }
}

void PrefabFormat::clear()
{
    if (m_data)
    {
        m_data->delChildren();
    }
    // The pools are dropped even without a section, so a cleared document always shows none.
    m_gameObjects.reset();
    m_components.reset();
}

void PrefabFormat::copyTo(PrefabFormat& target) const
{
    // Clearing the target first would empty the source too.
    if (&target == this || !target.m_data)
    {
        return;
    }
    // When both documents stand on one section, clearing it detaches the source's pool sections;
    // the source's pools still hold them, so they stay readable for the copy.
    target.clear();
    if (m_gameObjects)
    {
        m_gameObjects->copyTo(*target.createGameObjectPool());
    }
    if (m_components)
    {
        m_components->copyTo(*target.createComponentPoolStorage());
    }
}

bool PrefabFormat::isPrefabDataSection(const SmartPointer<DataSection>& section)
{
    // The version is not required; the two pool children alone mark a prefab.
    return section && section->findChild(GAME_OBJECTS_TAG) && section->findChild(COMPONENTS_TAG);
}

void PrefabFormat::collectNestedAssets(const std::string& path, std::vector<std::string>& assets)
{
    collectNestedAssets(path, assets, std::string());
}

void PrefabFormat::collectNestedAssets(const SmartPointer<DataSection>& section, std::vector<std::string>& assets)
{
    collectNestedAssets(section, assets, std::string());
}

void PrefabFormat::collectNestedAssets(const std::string& path, std::vector<std::string>& assets,
                                       const std::string& assetRoot)
{
    // A path that does not open adds nothing and logs nothing here.
    if (const SmartPointer<DataSection> section = FS::Utils::openXmlSection(path, true))
    {
        collectNestedAssets(section, assets, assetRoot);
    }
}

namespace
{

/// The walk collectNestedAssets makes, over the references that `start` gives it.
void collectFrom(std::vector<std::string>& assets, const std::string& assetRoot,
                 const std::function<void(const NestedAssetsWalk&)>& start)
{
    // Seeding with the caller's entries means paths already listed are skipped, not duplicated.
    std::unordered_set<std::string> seen(assets.begin(), assets.end());
    NestedAssetsWalk walk(assetRoot);
    walk.onAsset = [&](const NestedAssetsWalk::Asset& asset)
    {
        // A path met before is neither listed nor walked again: that ends reference cycles.
        if (!seen.insert(asset.path).second)
        {
            return false;
        }
        assets.push_back(asset.path);
        // Returning true lets the walk descend into this asset when it is a nested prefab.
        return true;
    };
    walk.onNestedPrefab = [](const NestedAssetsWalk::Asset&, NestedAssetsWalk::Outcome outcome)
    {
        // Other outcomes are not reported.
        if (outcome == NestedAssetsWalk::Outcome::TooDeep)
        {
            logError("Nested prefabs depth has exceeded limit. It can be result of recursive references.");
        }
    };
    start(walk);
}

} // namespace

void PrefabFormat::collectNestedAssets(const SmartPointer<DataSection>& section, std::vector<std::string>& assets,
                                       const std::string& assetRoot)
{
    if (!section)
    {
        return;
    }
    collectFrom(assets, assetRoot, [&](const NestedAssetsWalk& walk) { walk.walk(section, std::string()); });
}

void PrefabFormat::collectNestedAssets(std::vector<std::string>& assets, const std::string& assetRoot) const
{
    // Walks the pools already built rather than reading the section again.
    collectFrom(assets, assetRoot, [&](const NestedAssetsWalk& walk) { walk.walk(*this, std::string()); });
}

} // namespace Tarn::Kiln
