#pragma once

#include <functional>
#include <memory>
#include <string>

#include "game_objects_serialization/gos_export.h"
#include "game_objects_serialization/host/binary_block.h"
#include "game_objects_serialization/host/data_section.h"
#include "game_objects_serialization/host/smart_pointer.h"

namespace Tarn::Kiln
{
class PropertyItem;
}

/// The component catalogue: what the visual script editor may know of every component type
/// (configuration fields, reflected properties, methods and events), written from the live
/// component registry as a "components" tree and read back as a list of entries.
///
/// Threads: catalogues are built on one thread at a time. A serializer, its tree and its entries belong to
/// the thread that uses them.
namespace SerializeXML
{

/// @brief The conventional name of the catalogue file, "kiln_components.xml". No operation here
/// uses it by itself: every operation takes its path from the caller.
GOS_API extern const std::string CATALOGUE_FILE_NAME;

/// @brief One catalogue entry: the view of one "component" section of a catalogue tree, with the
/// type's three header values and its four groups of member descriptions.
///
/// An entry reads and holds sections of its serializer's tree: it stays valid only as long as
/// the serializer that handed it out. A default-constructed or moved-from entry is empty: it
/// answers "", "" and true and visits nothing.
class GOS_API VseComponentItem
{
public:
    class Impl;

    VseComponentItem() noexcept;
    /// Reads the four groups of `section` ("config", "properties", "events", "methods"); every
    /// child of a group, whatever its tag, is one item.
    explicit VseComponentItem(const Tarn::SmartPointer<Tarn::DataSection>& section);
    VseComponentItem(VseComponentItem&& other) noexcept;
    VseComponentItem& operator=(VseComponentItem&& other) noexcept;
    ~VseComponentItem();

    VseComponentItem(const VseComponentItem&) = delete;
    VseComponentItem& operator=(const VseComponentItem&) = delete;

    /// The type's full name ("name"); "" when absent or for an empty entry.
    std::string getName() const;
    /// The type's registry key ("serializeName"); "" when absent or for an empty entry.
    std::string getSerializeName() const;
    /// "visibleForUser" (false when absent); true for an empty entry.
    bool getVisibleForUser() const;

    /// Each calls `visitor` once per item of its group, in order; nothing for an empty entry or an
    /// empty visitor. The items belong to the entry.
    void visitComponentConfig(std::function<void(Tarn::Kiln::PropertyItem*)>& visitor) const;
    /// The same, taking the visitor as the other three do (so that a lambda can be passed directly).
    void visitComponentConfig(const std::function<void(Tarn::Kiln::PropertyItem*)>& visitor) const;
    void visitComponentProps(const std::function<void(Tarn::Kiln::PropertyItem*)>& visitor) const;
    void visitComponentEvents(const std::function<void(Tarn::Kiln::PropertyItem*)>& visitor) const;
    void visitComponentMethods(const std::function<void(Tarn::Kiln::PropertyItem*)>& visitor) const;

private:
    std::unique_ptr<Impl> m_impl;
};

/// @brief Holds one catalogue tree and the entries made from it.
///
/// Move-only; a moved-from serializer may only be destroyed or assigned to (its operations do
/// nothing and report failure).
class GOS_API ComponentSerializer
{
public:
    /// An empty "components" tree and no entries.
    ComponentSerializer();
    ComponentSerializer(ComponentSerializer&& other) noexcept;
    ComponentSerializer& operator=(ComponentSerializer&& other) noexcept;
    ~ComponentSerializer();

    ComponentSerializer(const ComponentSerializer&) = delete;
    ComponentSerializer& operator=(const ComponentSerializer&) = delete;

    /// Appends one "component" section and one entry per registry record that is listed in the
    /// catalogue and not excluded from it, in registry order. After a failed readFromFile the
    /// serializer starts a new, empty "components" tree first. True.
    bool serializeComponents();
    /// Appends one entry per direct child of the tree, in document order; entries already held
    /// stay. False (and nothing is appended) when the serializer has no tree.
    bool deSerializeComponents();
    /// Replaces the tree by the XML tree of the file (a relative path is appended to the current
    /// directory as the two texts stand). On failure the serializer has no tree any more. Entries
    /// already held keep the sections of the old tree.
    bool readFromFile(Tarn::BasicStringRef path) const;
    /// Writes the tree's XML text to the file (a relative path is resolved as for readFromFile).
    bool writeToFile(Tarn::BasicStringRef path) const;
    /// Calls `visitor` once per entry, in order. An empty visitor throws std::bad_function_call at
    /// the first entry.
    void visitComponents(const std::function<void(const VseComponentItem*)>& visitor) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

/// @brief Writes the catalogue of the current registry to `path`; a failure is logged.
GOS_API void serializeKilnComponentsAndWrite(const std::string& path);

/// @brief Reads the catalogue at `path` and calls `callback` once per entry, in order; a failure
/// is logged and nothing is called. The entries live only during the call.
GOS_API void readAndDeserializeKilnComponents(const std::function<void(const VseComponentItem*)>& callback,
                                              const std::string& path);

/// @brief Builds the catalogue of the current registry in memory (nothing is written) and calls
/// `callback` once per entry, in order. The entries live only during the call.
GOS_API void serializeComponentsWithCallback(std::function<void(const VseComponentItem*)> callback);

} // namespace SerializeXML
