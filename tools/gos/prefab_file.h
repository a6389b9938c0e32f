#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "game_objects_serialization/descriptors/game_object_descriptor.h"
#include "game_objects_serialization/host/data_section.h"
#include "game_objects_serialization/host/smart_pointer.h"
#include "game_objects_serialization/host/uuid.h"
#include "game_objects_serialization/prefab/prefab.h"
#include "game_objects_serialization/prefab_format/component_item.h"
#include "game_objects_serialization/prefab_format/prefab_format.h"
#include "tools/gos/problem.h"
#include "tools/gos/tool.h"

namespace gos
{

/// A prefab file opened as a document over its section.
struct PrefabFile
{
    /// As the user gave it (relative to the working directory).
    std::string path;
    Tarn::DataSectionPtr section;
    std::unique_ptr<Tarn::Kiln::PrefabFormat> document;
    /// What the library said while the document was built (already passed on), so that a later
    /// read of the same section does not say it twice.
    std::vector<std::string> openingMessages;

    size_t gameObjectsCount() const;
    /// `index` below gameObjectsCount().
    Tarn::Kiln::GameObjectData& gameObject(size_t index) const;
    /// The game object entry's name and uuid, as the file holds them.
    GameObjectRef gameObjectRef(size_t index) const;
    /// A problem about the entry `gameObjectIndex`, its component `component` and property
    /// `property` (empty for none): at the line and column of `at` where it was read from the file,
    /// else of the entry. Past the entries, a problem about the file alone.
    Problem problemAt(size_t gameObjectIndex, const Tarn::DataSectionPtr& at, std::string component,
                      std::string property, std::string message) const;
    /// Calls `visit` with every component item and its pool, in document order.
    void forEachComponent(
        const std::function<void(Tarn::Kiln::ComponentPool&, Tarn::Kiln::ComponentItem&)>& visit) const;
};

/// The file at `path` as a prefab; nothing when it does not open or is not a prefab.
std::optional<PrefabFile> tryOpenPrefab(const std::string& path);
/// @throws InputError when the file does not open or is not a prefab.
PrefabFile openPrefab(const std::string& path);

/// The prefab as the library loads it for a game, and what could not be loaded.
struct LoadedPrefab
{
    Tarn::SmartPointer<const Tarn::Prefab> prefab;
    std::vector<Problem> problems;
    /// The library's other messages of the load, when the caller asked to pass them on itself
    /// (see passOnMessages); empty otherwise.
    std::vector<LibraryMessageCapture::Message> heldMessages;

    /// The game object descriptors, in entry order.
    const Tarn::Prefab::GameObjects& gameObjects() const { return prefab->getGameObjects(); }
};

/// Loads the prefab through the library. Its problems come back here for the command to print in
/// its own form rather than also as library messages; any other library message goes on as usual.
/// A command that only checks leaves `storePrefabValues` out (see PrefabLoadOptions). With
/// `holdMessages`, the other messages are kept in the result instead, for a command that says
/// something else first (passOnMessages).
LoadedPrefab loadDescriptors(const PrefabFile& file, bool storePrefabValues = true, bool holdMessages = false);
/// Sends the messages held by a load on as the library sent them, and forgets them.
void passOnMessages(std::vector<LibraryMessageCapture::Message>& messages);

/// The configuration properties of a component entry: the items the document holds over each child
/// of its "config".
std::vector<const Tarn::Kiln::PropertyItem*> configItems(const Tarn::Kiln::ComponentItem& component);

/// Called with a link property's section and its path in the configuration ("squad.leader.target",
/// "members[1]").
using LinkVisitor = std::function<void(const std::string& path, const Tarn::DataSectionPtr& link)>;
/// Calls `visit` with every link in the configuration of `component`, nested ones included, in
/// document order.
void forEachLink(const Tarn::Kiln::ComponentItem& component, const LinkVisitor& visit);
/// The path of an entry met by ComponentItem::visitConfig in its configuration: members joined by
/// ".", elements as "[index]" (as forEachLink gives a link's path).
std::string configPath(const Tarn::Kiln::ComponentItem::ConfigEntry& entry);

/// `component`, a problem about a component that names it, made a problem about the property of a
/// value that does not convert: "...: property 'PATH': 'TEXT' does not convert to TYPE".
Problem conversionProblem(Problem component, const Tarn::Kiln::ValueConversionFailure& failure);

/// The game objects whose "UUID" reads as one: each uuid with the entry index of its first game
/// object.
using GameObjectEntries = std::unordered_map<Tarn::Uuid, size_t>;
GameObjectEntries gameObjectUuids(const PrefabFile& file);

/// Every link in the components' configurations whose target is none of `uuids` ("component
/// 'TYPE': property 'PATH' links to UUID, which no game object of the prefab has"), in document
/// order.
std::vector<Problem> danglingLinks(const PrefabFile& file, const GameObjectEntries& uuids);
/// The same for one link, `link`, met in the configuration of a component of type `type` of the
/// game object at `owner` (below the count); none when its target is one of `uuids` or a special
/// label, or when its text is no uuid (that is reported where the configuration is read).
std::optional<Problem> danglingLink(const PrefabFile& file, const GameObjectEntries& uuids, size_t owner,
                                    const std::string& type, const Tarn::Kiln::ComponentItem::ConfigEntry& link);

} // namespace gos
