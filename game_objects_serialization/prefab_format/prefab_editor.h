#pragma once

#include <bitset>
#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game_objects_serialization/gos_export.h"
#include "game_objects_serialization/host/data_section.h"
#include "game_objects_serialization/host/reflection.h"
#include "game_objects_serialization/host/smart_pointer.h"
#include "game_objects_serialization/host/uuid.h"
#include "game_objects_serialization/prefab_format/prefab_format.h"

namespace Tarn
{
class IComponentDescriptor;
class OverrideRecords;
} // namespace Tarn

namespace Tarn::Kiln
{

/// @brief A property of a prefab named by what survives edits, saves and reloads: the game
/// object's uuid, the component's type name, and a path from the configuration property down:
/// names joined by "." and collection elements as "[index]" ("health", "position.x",
/// "prefabs[1]", "squad.members[0].role"). Names holding ".", "[" or "]" cannot be addressed.
struct GOS_API PropertyAddress
{
    Uuid gameObject;
    std::string component;
    std::string path;

    bool operator==(const PropertyAddress&) const = default;
    /// "uuid/component/path", for messages and logs.
    std::string toString() const;
};

/// @brief The operations an editor performs on a prefab document, each keeping the sections and
/// the document's items in step, so that what is saved reloads to the same document.
///
/// The editor owns a PrefabFormat over the section it is given and changes it only through its
/// operations; every changing operation that succeeds is recorded for undo (a snapshot of the
/// section taken before it). Item pointers handed out stay valid until the item is removed or an
/// undo, redo or restore rebuilds the document; selections (addresses registered with select)
/// stay valid across all of them: element indexes follow inserts, moves and removals.
///
/// Failures are results, not exceptions: an operation that names a missing game object,
/// component or property returns null or false and changes nothing (records no undo step).
class GOS_API PrefabEditor
{
public:
    using SelectionId = size_t;

    /// The state of the document and of the selections at one moment; restore() brings both
    /// back exactly (the section renders to the same bytes).
    class GOS_API Snapshot
    {
    public:
        Snapshot() = default;
        bool isEmpty() const { return !m_content; }

    private:
        friend class PrefabEditor;
        struct Tracked
        {
            PropertyAddress address;
            /// The element the address named was removed: the selection resolves to nothing.
            bool lost = false;
        };
        SmartPointer<DataSection> m_content;
        std::map<SelectionId, Tracked> m_selections;
    };

    /// Edits `section` (not null) in place. Nothing is written until an operation is performed:
    /// the pools are created with the first game object or component added.
    explicit PrefabEditor(SmartPointer<DataSection> section);
    ~PrefabEditor();
    PrefabEditor(const PrefabEditor&) = delete;
    PrefabEditor& operator=(const PrefabEditor&) = delete;

    PrefabFormat& document() { return *m_document; }
    const PrefabFormat& document() const { return *m_document; }
    SmartPointer<DataSection> section() const { return m_section; }
    /// Writes the section to a native file; false on failure.
    bool save(const std::string& path) const;

    // ---- game objects ----------------------------------------------------------------------
    /// The entry index of the game object, or INVALID_INDEX.
    size_t gameObjectIndex(const Uuid& uuid) const;
    GameObjectData* findGameObject(const Uuid& uuid) const;
    /// Appends a game object; null when `uuid` is nil or another game object has it.
    GameObjectData* addGameObject(const std::string& name, const Uuid& uuid = Uuid::generate(),
                                  const std::bitset<7>& flags = std::bitset<7>());
    bool setGameObjectName(const Uuid& uuid, const std::string& name);
    bool setGameObjectFlags(const Uuid& uuid, const std::bitset<7>& flags);
    /// Appends a copy of each game object of `sources` (name, flags, every component) under a fresh
    /// uuid; links between the copied game objects are made to join the copies, links to others
    /// stay. The new uuids, in the order of `sources`; empty (nothing changed) when a source is
    /// unknown or given twice.
    std::vector<Uuid> duplicateGameObjects(const std::vector<Uuid>& sources);
    /// Removes the game object and its components; the components of later game objects get their
    /// "objectIndex" lowered, and links to it are set to none (the nil uuid).
    bool removeGameObject(const Uuid& uuid);

    // ---- components ------------------------------------------------------------------------
    /// The game object's component of `type`; null when it has none.
    ComponentItem* findComponent(const Uuid& gameObject, const std::string& type) const;
    /// Adds a component of `type` with an empty configuration (every value at its default) to the
    /// pool of that type (created when missing). Null when the game object is unknown or already
    /// has a component of that type.
    ComponentItem* addComponent(const Uuid& gameObject, const std::string& type);
    /// The same with the type, the instance options and the configuration of `descriptor`.
    ComponentItem* addComponent(const Uuid& gameObject, IComponentDescriptor& descriptor);
    bool removeComponent(const Uuid& gameObject, const std::string& type);

    // ---- properties ------------------------------------------------------------------------
    /// The property at `address`; null when any step of it is missing.
    PropertyItem* findProperty(const PropertyAddress& address) const;
    /// Makes the property a plain value from `text`. Missing named steps are created (an object
    /// for each inner one); null when the component or an element is missing.
    PropertyItem* setPropertyText(const PropertyAddress& address, const std::string& text);
    /// Writes the live `property` into the property at `address` (created as above), replacing
    /// what it held; a named property is marked as an asset exactly when `property` is one.
    PropertyItem* setPropertyValue(const PropertyAddress& address, const lumo::BoundProperty& property);
    /// Makes the property a link to `target` (the nil uuid: a link to nothing).
    PropertyItem* setPropertyLink(const PropertyAddress& address, const Uuid& target);
    /// Marks an existing property as naming an asset file, or not.
    bool setPropertyAsset(const PropertyAddress& address, bool isAsset);
    /// Inserts an empty element into the collection at `collection` before `index` (at the end
    /// when `index` is at least the count); null when the address is no collection.
    PropertyItem* addElement(const PropertyAddress& collection, size_t index = INVALID_INDEX);
    bool moveElement(const PropertyAddress& collection, size_t from, size_t to);
    /// Removes every element of the collection; the property stays, an empty collection.
    bool clearCollection(const PropertyAddress& collection);
    /// Removes the property: a configuration property (the component then has the type's default
    /// for it), an object member, or a collection element.
    bool removeProperty(const PropertyAddress& address);

    /// "Apply to prefab": writes the overrides of a placed instance (PrefabInstance::getOverrides)
    /// into the document, each as the value of the configuration property of that name (made
    /// when missing) of the component its record names, in the order of game object uuid,
    /// component type and property name; one undo step. Overrides of a game object or component
    /// the prefab lacks are skipped. The number of properties written.
    size_t applyOverrides(const OverrideRecords& overrides);

    // ---- selections ------------------------------------------------------------------------
    /// Registers `address` to be kept valid across edits; the id names it from then on.
    SelectionId select(const PropertyAddress& address);
    void deselect(SelectionId id);
    /// The address the selection names now; null when the id is unknown or its element was
    /// removed.
    const PropertyAddress* selection(SelectionId id) const;
    /// findProperty(*selection(id)), null when there is none.
    PropertyItem* resolve(SelectionId id) const;

    // ---- snapshots and undo ----------------------------------------------------------------
    Snapshot snapshot() const;
    /// Brings back the document and the selections of `snapshot` (selections made since keep
    /// their address); rebuilds the document, so item pointers held before are invalid.
    void restore(const Snapshot& snapshot);
    bool canUndo() const { return !m_undo.empty(); }
    bool canRedo() const { return !m_redo.empty(); }
    /// Steps back over the last operation (forward over the last undone one); false when there
    /// is none. Rebuild the document as restore() does.
    bool undo();
    bool redo();
    /// How many undo steps are kept (the oldest go first); 100 unless set.
    void setUndoLimit(size_t limit);

    static constexpr size_t INVALID_INDEX = static_cast<size_t>(-1);

private:
    struct Step;
    class Edit;

    static std::vector<Step> parsePath(const std::string& path);
    PropertyItem* walk(const PropertyAddress& address, bool create);
    PropertyItem* findCollection(const PropertyAddress& address) const;
    /// One undo step: the property at `address` (made when missing) given to `write`.
    template <class Write>
    PropertyItem* writeProperty(const PropertyAddress& address, Write write);
    /// One undo step: the entry of the game object given to `change`; false when there is none.
    template <class Change>
    bool editGameObject(const Uuid& uuid, Change change);
    GameObjectPool* gameObjects();
    ComponentPoolStorage* components();
    /// A new component of `type` for the game object at entry `owner`, in the first pool of the
    /// type (created when missing).
    ComponentItem* appendComponent(size_t owner, const std::string& type);
    /// Applies `change` to the element index of every selection below `collection`: given the
    /// index, returns the new one or INVALID_INDEX when the element is gone.
    template <class Change>
    void adjustSelections(const PropertyAddress& collection, Change change);
    void rebuild();

    SmartPointer<DataSection> m_section;
    std::unique_ptr<PrefabFormat> m_document;
    std::map<SelectionId, Snapshot::Tracked> m_selections;
    SelectionId m_nextSelection = 1;
    std::deque<Snapshot> m_undo;
    std::deque<Snapshot> m_redo;
    size_t m_undoLimit = 100;
};

} // namespace Tarn::Kiln
