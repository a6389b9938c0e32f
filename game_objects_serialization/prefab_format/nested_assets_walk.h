#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "game_objects_serialization/gos_export.h"
#include "game_objects_serialization/host/data_section.h"
#include "game_objects_serialization/host/smart_pointer.h"
#include "game_objects_serialization/prefab_format/component_item.h"

namespace Tarn::Kiln
{

class PrefabFormat;

/// @brief A walk over the asset paths that a prefab's components refer to through their
/// configuration properties (and the direct sub-properties of those) marked "isAsset", following
/// nested prefabs (extension exactly "prefab") depth first. Nested prefab paths are opened from the
/// asset root; the paths are given to the caller as the properties hold them.
///
/// The caller decides which nested prefabs to follow (onAsset) and hears what came of each one
/// followed (onNestedPrefab): so one walk serves a list of assets with each path once and a check
/// that follows every way a prefab is reached. Each nested prefab file is read once per walk,
/// however many references lead to it. A prefab nested deeper than
/// PrefabFormat::NESTED_PREFABS_DEPTH_LIMIT levels below the start is not walked.
class GOS_API NestedAssetsWalk
{
public:
    /// One asset reference.
    struct Asset
    {
        /// As the property holds it.
        std::string path;
        /// The prefabs from the one the walk started at (by the name given to walk) down to the one
        /// holding the reference (by its path as referred to).
        std::vector<std::string> chain;
        /// The component holding the reference: its game object index and type.
        size_t gameObjectIndex = 0;
        std::string componentType;

        /// Whether the path names a nested prefab.
        bool isPrefab() const;
        /// The levels below the start a nested prefab at this path is.
        unsigned int depth() const { return static_cast<unsigned int>(chain.size()); }
    };

    /// What came of following a nested prefab.
    enum class Outcome
    {
        /// Opened and walked.
        Walked,
        /// Nothing is at the path (from the asset root).
        Missing,
        /// Something is there, but it does not read as a prefab.
        NotAPrefab,
        /// Deeper than the limit: not walked.
        TooDeep,
    };

    /// `assetRoot`: the folder nested prefab paths are taken from; empty for the working directory.
    explicit NestedAssetsWalk(std::string assetRoot = {});

    /// Called for every non-empty asset path in document order (pools, components, properties);
    /// returns whether to follow it when it is a nested prefab. Unset: every one is followed.
    std::function<bool(const Asset& asset)> onAsset;
    /// Called for every nested prefab followed, once what came of it is known (for Walked, before
    /// its own assets).
    std::function<void(const Asset& asset, Outcome outcome)> onNestedPrefab;

    /// Walks the prefab `section`, named `name` in chains; nothing when it is not a prefab.
    void walk(const SmartPointer<DataSection>& section, const std::string& name) const;
    /// Walks a prefab document already built over its section (a caller that walks it too builds
    /// it once).
    void walk(const PrefabFormat& document, const std::string& name) const;

    const std::string& getAssetRoot() const { return m_assetRoot; }
    /// Where a nested prefab path is opened: the path itself when it is absolute or there is no
    /// root, else the path below the root.
    std::string resolve(const std::string& path) const;
    /// The asset root for messages: "'DIR'", or "the working directory".
    std::string describeAssetRoot() const;

    /// An asset reference of a prefab, as read from the file.
    struct Reference
    {
        std::string path;
        size_t gameObjectIndex = 0;
        std::string componentType;
    };
    /// Appends to `references` the asset that `entry`, met by ComponentItem::visitConfig, refers to
    /// when it refers to one: a configuration property or a direct sub-property of one, marked
    /// "isAsset", with a non-empty value. A caller that visits the configurations for ends of its own
    /// reads the references in the same visit: every component in pool order, each entry of it
    /// down to the sub-properties, gives what walk(document) reads.
    static void addReference(const ComponentItem::ConfigEntry& entry, size_t gameObjectIndex,
                             const std::string& componentType, std::vector<Reference>& references);
    /// Walks from the references of the prefab named `name`, read by the caller (addReference).
    void walk(const std::vector<Reference>& references, const std::string& name) const;

private:
    /// What one walk knows of a nested prefab file, read once however often it is followed.
    struct NestedFile
    {
        bool opened = false;
        bool exists = false;
        bool isPrefab = false;
        std::vector<Reference> references;
    };
    using NestedFiles = std::unordered_map<std::string, NestedFile>;

    static std::vector<Reference> referencesOf(const SmartPointer<DataSection>& section);
    static std::vector<Reference> referencesOf(const PrefabFormat& prefab);
    void visit(const std::vector<Reference>& references, std::vector<std::string>& chain, NestedFiles& files) const;
    /// Follows the nested prefab `asset` names.
    void follow(const Asset& asset, std::vector<std::string>& chain, NestedFiles& files) const;

    std::string m_assetRoot;
};

} // namespace Tarn::Kiln
