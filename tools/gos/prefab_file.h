#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game_objects_serialization/descriptors/game_object_descriptor.h"
#include "game_objects_serialization/host/data_section.h"
#include "game_objects_serialization/host/smart_pointer.h"
#include "game_objects_serialization/prefab_format/prefab_format.h"

namespace gos
{

/// A prefab file opened as a document over its section.
struct PrefabFile
{
    /// As the user gave it (relative to the working directory).
    std::string path;
    Tarn::DataSectionPtr section;
    std::unique_ptr<Tarn::Kiln::PrefabFormat> document;

    size_t gameObjectsCount() const;
    /// `index` below gameObjectsCount().
    Tarn::Kiln::GameObjectData& gameObject(size_t index) const;
    /// "game object 'NAME' (UUID)", the uuid as the file stores it.
    std::string gameObjectLabel(size_t index) const;
    /// "PATH: game object 'NAME' (UUID)" for an entry, "PATH" past the entries.
    std::string location(size_t gameObjectIndex) const;
    /// Calls `visit` with every component item and its pool, in document order.
    void forEachComponent(const std::function<void(Tarn::Kiln::ComponentPool&, Tarn::Kiln::ComponentItem&)>& visit) const;
};

/// The file at `path` as a prefab; nothing when it does not open or is not a prefab.
std::optional<PrefabFile> tryOpenPrefab(const std::string& path);
/// @throws InputError when the file does not open or is not a prefab.
PrefabFile openPrefab(const std::string& path);

/// The prefab's game objects as descriptors, in entry order, each with a component descriptor per
/// component entry (configuration read, values stored as the prefab's), and what could not be
/// loaded, one "LOCATION: text" line each.
struct LoadedPrefab
{
    std::vector<Tarn::SmartPointer<Tarn::GameObjectDescriptor>> gameObjects;
    std::vector<std::string> problems;
};

/// Loads as a game does: a component whose type is not registered, or whose "objectIndex" is
/// beyond the game objects, is skipped; a configuration property its type lacks is skipped.
LoadedPrefab loadDescriptors(const PrefabFile& file);

/// What loadDescriptors reports, found by the same work, but each component descriptor is let go
/// once loaded: a check that wants only the problems does not hold the whole prefab's descriptors
/// beside its document.
std::vector<std::string> loadProblems(const PrefabFile& file);

/// The configuration properties of a component entry: an item over each child of its "config".
std::vector<std::unique_ptr<Tarn::Kiln::PropertyItem>> configItems(const Tarn::Kiln::ComponentItem& component);

/// A nested prefab that a component refers to: an asset property (or a direct sub-item of one)
/// whose value has the extension "prefab".
struct NestedPrefabReference
{
    std::string path;
    size_t gameObjectIndex = 0;
    std::string componentType;
};

/// The nested prefabs a prefab refers to, in document order, found as the library's nested asset
/// walk finds them.
std::vector<NestedPrefabReference> nestedPrefabReferences(const PrefabFile& file);

} // namespace gos
