#include "game_objects_serialization/prefab_format/prefab_format.h"

#include <string_view>
#include <unordered_set>
#include <utility>

#include "game_objects_serialization/host/debug_message.h"
#include "game_objects_serialization/prefab_format/nested_assets_walk.h"

namespace Tarn::Kiln
{

namespace
{
constexpr std::string_view VERSION_TAG = "version";
constexpr std::string_view GAME_OBJECTS_TAG = "GameObjects";
constexpr std::string_view COMPONENTS_TAG = "components";

/// Removes every child of `section` tagged `tag`.
void removeChildren(DataSection& section, std::string_view tag)
{
    while (section.findChild(tag))
    {
        section.delChild(tag);
    }
}

} // namespace

PrefabFormat::PrefabFormat(SmartPointer<DataSection> section) : PrefabFormatItem(std::move(section))
{
    if (SmartPointer<DataSection> gameObjects = m_data->findChild(GAME_OBJECTS_TAG))
    {
        m_gameObjects = std::make_unique<GameObjectPool>(std::move(gameObjects));
    }
    if (SmartPointer<DataSection> components = m_data->findChild(COMPONENTS_TAG))
    {
        m_components = std::make_unique<ComponentPoolStorage>(std::move(components));
    }
}

PrefabFormat::~PrefabFormat() = default;

GameObjectPool* PrefabFormat::createGameObjectPool()
{
    m_gameObjects.reset();
    removeChildren(*m_data, GAME_OBJECTS_TAG);
    m_gameObjects = std::make_unique<GameObjectPool>(m_data->newSection(GAME_OBJECTS_TAG));
    return m_gameObjects.get();
}

ComponentPoolStorage* PrefabFormat::createComponentPoolStorage()
{
    m_components.reset();
    removeChildren(*m_data, COMPONENTS_TAG);
    m_components = std::make_unique<ComponentPoolStorage>(m_data->newSection(COMPONENTS_TAG));
    return m_components.get();
}

unsigned int PrefabFormat::getFormatVersion() const
{
    return m_data->readUInt(VERSION_TAG, DEFAULT_FORMAT_VERSION);
}

void PrefabFormat::setFormatVersion(unsigned int version)
{
    m_data->writeUInt(VERSION_TAG, version);
}

void PrefabFormat::clear()
{
    m_data->delChildren();
    m_gameObjects.reset();
    m_components.reset();
}

void PrefabFormat::copyTo(PrefabFormat& target) const
{
    // Clearing the target first would empty the source too.
    if (&target == this)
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
    if (const SmartPointer<DataSection> section = FS::Utils::openXmlSection(path, true))
    {
        collectNestedAssets(section, assets, assetRoot);
    }
}

void PrefabFormat::collectNestedAssets(const SmartPointer<DataSection>& section, std::vector<std::string>& assets,
                                       const std::string& assetRoot)
{
    if (!section)
    {
        return;
    }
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
        return true;
    };
    walk.onNestedPrefab = [](const NestedAssetsWalk::Asset&, NestedAssetsWalk::Outcome outcome)
    {
        if (outcome == NestedAssetsWalk::Outcome::TooDeep)
        {
            DebugMessageHelper(0, MESSAGE_PRIORITY_ERROR, "", 0)
                .messageText("Nested prefabs depth has exceeded limit. It can be result of recursive references.");
        }
    };
    walk.walk(section, std::string());
}

} // namespace Tarn::Kiln
