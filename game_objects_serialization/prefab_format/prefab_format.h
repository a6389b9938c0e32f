#pragma once

#include <memory>
#include <string>
#include <vector>

#include "game_objects_serialization/gos_export.h"
#include "game_objects_serialization/host/data_section.h"
#include "game_objects_serialization/host/smart_pointer.h"
#include "game_objects_serialization/host/uuid.h"
#include "game_objects_serialization/prefab_format/component_pool_storage.h"
#include "game_objects_serialization/prefab_format/game_object_pool.h"
#include "game_objects_serialization/prefab_format/prefab_format_item.h"

namespace Tarn::Kiln
{

/// @brief The editor's object model over a prefab's data section: the root with its "version",
/// its game object pool (the first "GameObjects" child) and its component pool storage (the first
/// "components" child).
///
/// The section is the one store of values: getters read their tag at the time of the call and
/// setters write at once; the objects keep only the list structure (which entries, pools and
/// components exist, in which order), built at construction and kept in step by the create, add,
/// clear and copy operations. Changes made to the section behind the document's back are seen by
/// the lists only in a document built anew over it; a component's configuration properties are
/// listed when first asked for (see ComponentItem).
class GOS_API PrefabFormat : public PrefabFormatItem
{
public:
    /// The current version of the prefab format; written by callers when they save, never by the
    /// document itself.
    static constexpr unsigned int FORMAT_VERSION = 3;
    /// The version of a prefab whose root has no "version".
    static constexpr unsigned int DEFAULT_FORMAT_VERSION = 1;
    /// The version of a component pool without "version" (and of a component type's record).
    static constexpr unsigned int DEFAULT_COMPONENT_VERSION = 1;
    /// Nested prefabs deeper than this below the one collectNestedAssets starts from are not
    /// walked.
    static constexpr unsigned int NESTED_PREFABS_DEPTH_LIMIT = 5;

    /// Builds the document over `section`. Game objects that share a uuid are reported as a
    /// warning each (describeRepeatedUuid), since links to that uuid reach only the last of them.
    /// A null section (a file that did not open) gives an error message and an empty document
    /// without pools that isValid() tells apart; every operation on it does nothing.
    explicit PrefabFormat(SmartPointer<DataSection> section);
    ~PrefabFormat() override;

    /// False for a document built over a null section.
    bool isValid() const { return static_cast<bool>(m_data); }

    /// A game object entry whose uuid an earlier entry already has.
    struct RepeatedUuid
    {
        Uuid uuid;
        /// Entry indexes and names: the first entry with the uuid, and the one repeating it.
        size_t first = 0;
        size_t repeated = 0;
        std::string firstName;
        std::string repeatedName;
    };
    /// Every entry of the game object pool whose (non-nil) uuid an earlier entry has, in entry order.
    std::vector<RepeatedUuid> findRepeatedUuids() const;
    /// The warning text for one repeated uuid, the same wherever it is reported.
    static std::string describeRepeatedUuid(const RepeatedUuid& repeated);

    /// The pools, or null when the prefab has none.
    GameObjectPool* getGameObjects() const { return m_gameObjects.get(); }
    ComponentPoolStorage* getComponents() const { return m_components.get(); }

    /// Appends a new, empty "GameObjects" child to the root and makes it the document's game object
    /// pool. Any earlier "GameObjects" child is removed first, so that the tree holds what the
    /// document shows and a document built anew over it finds the new pool.
    GameObjectPool* createGameObjectPool();
    /// The same for "components" and the component pool storage.
    ComponentPoolStorage* createComponentPoolStorage();

    /// The root's "version", DEFAULT_FORMAT_VERSION when absent.
    unsigned int getFormatVersion() const;
    void setFormatVersion(unsigned int version);

    /// Removes every child of the root; both pools become null.
    void clear();
    /// Makes `target` hold a copy of this document's pools. Nothing else of the root is copied:
    /// the target reads the default version until its caller sets one.
    void copyTo(PrefabFormat& target) const;

    /// Whether `section` has both a "GameObjects" and a "components" child. False for null.
    static bool isPrefabDataSection(const SmartPointer<DataSection>& section);
    /// Appends to `assets` every asset path that the prefab at `path` refers to through its
    /// components' configuration properties (and their direct sub-properties) marked "isAsset",
    /// depth first: a nested prefab's path (extension exactly "prefab") is followed by the paths
    /// found inside it. A path already in `assets`, the caller's own entries included, is neither
    /// listed nor walked again, so reference cycles end quietly. Prefabs nested deeper than
    /// NESTED_PREFABS_DEPTH_LIMIT are listed but not walked, with an error message. A path that does
    /// not open as a prefab adds nothing.
    static void collectNestedAssets(const std::string& path, std::vector<std::string>& assets);
    /// The same for a prefab section already open; a null section adds nothing.
    static void collectNestedAssets(const SmartPointer<DataSection>& section, std::vector<std::string>& assets);
    /// The same, opening nested prefab paths from `assetRoot` (the working directory when empty);
    /// the paths are listed as the prefabs hold them. The walk is NestedAssetsWalk's.
    static void collectNestedAssets(const std::string& path, std::vector<std::string>& assets,
                                    const std::string& assetRoot);
    static void collectNestedAssets(const SmartPointer<DataSection>& section, std::vector<std::string>& assets,
                                    const std::string& assetRoot);
    /// The same for this document, already built over its section: a caller that reads the
    /// document too builds it (and hears of its problems) once.
    void collectNestedAssets(std::vector<std::string>& assets, const std::string& assetRoot) const;

private:
    std::unique_ptr<GameObjectPool> m_gameObjects;
    std::unique_ptr<ComponentPoolStorage> m_components;
};

} // namespace Tarn::Kiln
