#include "game_objects_serialization/prefab_format/nested_assets_walk.h"

#include <utility>

#include "game_objects_serialization/prefab_format/component_item.h"
#include "game_objects_serialization/prefab_format/prefab_format.h"
#include "game_objects_serialization/prefab_format/property_item.h"

namespace Tarn::Kiln
{

namespace
{
constexpr std::string_view PREFAB_EXTENSION = "prefab";
} // namespace

bool NestedAssetsWalk::Asset::isPrefab() const
{
    return FS::Utils::getExtension(path) == PREFAB_EXTENSION;
}

NestedAssetsWalk::NestedAssetsWalk(std::string assetRoot) : m_assetRoot(std::move(assetRoot)) {}

void NestedAssetsWalk::walk(const SmartPointer<DataSection>& section, const std::string& name) const
{
    std::vector<std::string> chain{name};
    walkPrefab(section, chain);
}

std::string NestedAssetsWalk::resolve(const std::string& path) const
{
    if (m_assetRoot.empty() || FS::Utils::isAbsolute(path))
    {
        return path;
    }
    return m_assetRoot.back() == '/' ? m_assetRoot + path : m_assetRoot + "/" + path;
}

std::string NestedAssetsWalk::describeAssetRoot() const
{
    return m_assetRoot.empty() ? "the working directory" : "'" + m_assetRoot + "'";
}

void NestedAssetsWalk::walkPrefab(const SmartPointer<DataSection>& section, std::vector<std::string>& chain) const
{
    if (!PrefabFormat::isPrefabDataSection(section))
    {
        return;
    }
    const PrefabFormat prefab(section);
    const ComponentPoolStorage& storage = *prefab.getComponents();
    for (size_t poolIndex = 0; poolIndex < storage.poolsCount(); ++poolIndex)
    {
        const ComponentPool& pool = *storage.getComponentPool(poolIndex);
        const std::string type = pool.getComponentType();
        for (size_t itemIndex = 0; itemIndex < pool.itemsCount(); ++itemIndex)
        {
            ComponentItem& item = *pool.getComponentItem(itemIndex);
            std::function<void(PropertyItem*)> visitor = [&](PropertyItem* property)
            {
                if (!property->isAsset())
                {
                    return;
                }
                Asset asset{property->getSimpleValue(), chain, item.getGameObjectIndex(), type};
                if (asset.path.empty())
                {
                    return;
                }
                const bool followIt = !onAsset || onAsset(asset);
                if (followIt && asset.isPrefab())
                {
                    follow(asset, chain);
                }
            };
            item.iterateConfigProperties(visitor);
        }
    }
}

void NestedAssetsWalk::follow(const Asset& asset, std::vector<std::string>& chain) const
{
    const auto tell = [&](Outcome outcome)
    {
        if (onNestedPrefab)
        {
            onNestedPrefab(asset, outcome);
        }
    };
    const std::string path = resolve(asset.path);
    const SmartPointer<DataSection> nested = FS::Utils::openXmlSection(path, true);
    if (!nested)
    {
        tell(FS::Utils::exists(path) ? Outcome::NotAPrefab : Outcome::Missing);
        return;
    }
    // The recursion is bounded by the depth limit.
    if (asset.depth() > PrefabFormat::NESTED_PREFABS_DEPTH_LIMIT)
    {
        tell(Outcome::TooDeep);
        return;
    }
    if (!PrefabFormat::isPrefabDataSection(nested))
    {
        tell(Outcome::NotAPrefab);
        return;
    }
    tell(Outcome::Walked);
    chain.push_back(asset.path);
    walkPrefab(nested, chain);
    chain.pop_back();
}

} // namespace Tarn::Kiln
