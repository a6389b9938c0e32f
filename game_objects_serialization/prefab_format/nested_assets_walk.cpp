/*
 * Collects the asset references in a prefab's component configurations and follows those that
 * point at prefab files, recursively. referencesOf gathers a Reference (path, game object index,
 * component type) per asset property. visit hands each one to onAsset and follows prefabs. follow
 * resolves the path, opens each file once per walk through the NestedFiles cache, and reports an
 * Outcome through onNestedPrefab. The chain holds the names from the root down to the prefab being
 * walked.
 */
#include "game_objects_serialization/prefab_format/nested_assets_walk.h"

#include <utility>

#include "game_objects_serialization/host/file_utils.h"
#include "game_objects_serialization/prefab_format/component_item.h"
#include "game_objects_serialization/prefab_format/prefab_format.h"
#include "game_objects_serialization/prefab_format/prefab_tags.h"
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
    // Each walk starts with a chain holding only the root's name and an empty file cache, so no
    // state is shared between walks.
    std::vector<std::string> chain{name};
    NestedFiles files;
    visit(referencesOf(section), chain, files);
}

void NestedAssetsWalk::walk(const PrefabFormat& document, const std::string& name) const
{
    std::vector<std::string> chain{name};
    NestedFiles files;
    visit(referencesOf(document), chain, files);
}

void NestedAssetsWalk::walk(const std::vector<Reference>& references, const std::string& name) const
{
    std::vector<std::string> chain{name};
    NestedFiles files;
    visit(references, chain, files);
}

void NestedAssetsWalk::addReference(const ComponentItem::ConfigEntry& entry, size_t gameObjectIndex,
                                    const std::string& componentType, std::vector<Reference>& references)
{
    // Only top-level properties and their direct sub-properties count, and only when flagged as
    // assets; a missing flag reads as false.
    if ((entry.parent && entry.parent->parent) || !entry.section->readBool(PrefabTags::IS_ASSET_TAG, false))
    {
        return;
    }
    std::string path = entry.section->readString(PrefabTags::VALUE_TAG);
    // An asset property with an empty value names nothing and adds no reference.
    if (!path.empty())
    {
        references.push_back({std::move(path), gameObjectIndex, componentType});
    }
}

std::string NestedAssetsWalk::resolve(const std::string& path) const
{
    // With no asset root, or an absolute path, the path is used as written. Root "assets" with
    // "a.prefab" gives "assets/a.prefab", and root "assets/" gives the same without a doubled
    // slash.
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

std::vector<NestedAssetsWalk::Reference> NestedAssetsWalk::referencesOf(const SmartPointer<DataSection>& section)
{
    if (!PrefabFormat::isPrefabDataSection(section))
    {
        return {};
    }
    return referencesOf(PrefabFormat(section));
}

std::vector<NestedAssetsWalk::Reference> NestedAssetsWalk::referencesOf(const PrefabFormat& prefab)
{
    std::vector<Reference> references;
    if (!PrefabFormat::isPrefabDataSection(prefab.getRawData()))
    {
        return references;
    }
    const ComponentPoolStorage& storage = *prefab.getComponents();
    for (size_t poolIndex = 0; poolIndex < storage.poolsCount(); ++poolIndex)
    {
        const ComponentPool& pool = *storage.getComponentPool(poolIndex);
        const std::string type = pool.getComponentType();
        for (size_t itemIndex = 0; itemIndex < pool.itemsCount(); ++itemIndex)
        {
            const ComponentItem& item = *pool.getComponentItem(itemIndex);
            const size_t gameObjectIndex = item.getGameObjectIndex();
            // Each configuration property and its direct sub-properties, read from the sections
            // (no item is built for a walk that only reads).
            item.visitConfig(
                [&](const ComponentItem::ConfigEntry& property)
                {
                    addReference(property, gameObjectIndex, type, references);
                    // Descending only below top-level properties keeps visitConfig to the same two
                    // levels that addReference accepts.
                    return property.parent == nullptr;
                });
            // Data nested too deep is reported for every component, as reading it would.
            item.passOverConfig();
        }
    }
    return references;
}

void NestedAssetsWalk::visit(const std::vector<Reference>& references, std::vector<std::string>& chain,
                             NestedFiles& files) const
{
    // One asset for the references of this prefab, each written over the last: the chain is the
    // same for all of them, and the texts keep their storage from one to the next.
    Asset asset{{}, chain, 0, {}};
    for (const Reference& reference : references)
    {
        asset.path = reference.path;
        asset.gameObjectIndex = reference.gameObjectIndex;
        asset.componentType = reference.componentType;
        // With no onAsset callback every prefab reference is followed; a false answer skips only
        // that asset.
        const bool followIt = !onAsset || onAsset(asset);
        if (followIt && asset.isPrefab())
        {
            follow(asset, chain, files);
        }
    }
}

void NestedAssetsWalk::follow(const Asset& asset, std::vector<std::string>& chain, NestedFiles& files) const
{
    const auto tell = [&](Outcome outcome)
    {
        if (onNestedPrefab)
        {
            onNestedPrefab(asset, outcome);
        }
    };
    const std::string path = resolve(asset.path);
    // A prefab nested from many components, or along many chains, is read once per walk.
    const auto [found, added] = files.try_emplace(path);
    NestedFile& file = found->second;
    if (added)
    {
        if (const SmartPointer<DataSection> nested = FS::Utils::openXmlSection(path, true))
        {
            file.opened = true;
            file.isPrefab = PrefabFormat::isPrefabDataSection(nested);
            file.references = referencesOf(nested);
        }
        else
        {
            // When the file cannot be opened, an existing file is reported as not a prefab and an
            // absent one as missing.
            file.exists = FS::Utils::exists(path);
        }
    }
    if (!file.opened)
    {
        tell(file.exists ? Outcome::NotAPrefab : Outcome::Missing);
        return;
    }
    // The recursion is bounded by the depth limit.
    if (asset.depth() > PrefabFormat::NESTED_PREFABS_DEPTH_LIMIT)
    {
        tell(Outcome::TooDeep);
        return;
    }
    if (!file.isPrefab)
    {
        tell(Outcome::NotAPrefab);
        return;
    }
    tell(Outcome::Walked);
    // The chain gets the asset's unresolved path while its references are visited. It is popped
    // afterwards, so sibling assets see the same chain.
    chain.push_back(asset.path);
    // The map's elements stay where they are while following adds others.
    visit(file.references, chain, files);
    chain.pop_back();
}

} // namespace Tarn::Kiln
