#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "game_objects_serialization/descriptors/component_descriptor.h"
#include "game_objects_serialization/gos_export.h"
#include "game_objects_serialization/host/flags.h"
#include "game_objects_serialization/host/framework/component.h"
#include "game_objects_serialization/host/framework/component_option.h"
#include "game_objects_serialization/host/framework/network_service.h"
#include "game_objects_serialization/host/framework/script_component_service.h"
#include "game_objects_serialization/host/framework/service.h"
#include "game_objects_serialization/host/smart_pointer.h"

namespace Tarn
{

template <class T>
class ComponentDescriptor;

/// @brief Everything the registry knows about one component type. A plain value: copies carry
/// every field, the factory included.
struct ComponentRecord
{
    using Factory = std::function<SmartPointer<IComponentDescriptor>()>;

    ComponentRecord() = default;

    /// The record of a native type T named `typeName`: T's id from the host's type registry
    /// (T is added there when new), `typeName` as both serialized and full name, the default
    /// category, options client + editor + server, no factory, visible, listed, version 1.
    /// Use: `ComponentRecord record(std::in_place_type<MyComponent>, "MyComponent");`
    template <class T>
    ComponentRecord(std::in_place_type_t<T>, const std::string& typeName)
        : id(Kiln::NativeComponent<T>::getType()), serializeName(typeName), name(typeName),
          category(IComponentDescriptor::DEFAULT_CATEGORY),
          options(Kiln::ComponentOption::CREATE_ON_CLIENT | Kiln::ComponentOption::CREATE_IN_EDITOR |
                  Kiln::ComponentOption::CREATE_ON_SERVER)
    {
    }

    unsigned short id = 0;
    std::string serializeName;
    std::string name;
    std::string category;
    quor::Flags<Kiln::ComponentOption> options;
    Factory factory;
    bool visibleForUser = true;
    bool listedInCatalogue = true;
    unsigned int version = 1;
    /// Never written to the component catalogue.
    bool excludedFromCatalogue = false;
};

/// @brief The process-wide registry of component types, a service of the host framework. A
/// record's position is its component index, stable until the registry is cleared. Lookups are
/// linear scans in index order; the first match wins. Used from one thread at a time, except
/// for the first call of instance().
///
/// Errors follow three rules: a search by name, id, type or predicate that finds nothing answers
/// silently (INVALID_ID, an empty optional, a null descriptor); an index out of range given to an
/// operation is the caller's mistake and is reported with an error message, then a fallback
/// ("INVALID_NAME", null, nothing registered); and componentMeta by id or index, which hands out a
/// record and has no empty one to give, throws std::runtime_error.
class GOS_API ComponentLibrary : public Kiln::IService
{
public:
    /// "Not found" for index lookups, "append" for registration.
    static constexpr size_t INVALID_ID = std::numeric_limits<size_t>::max();

    using Predicate = std::function<bool(const ComponentRecord&)>;

    /// The registry owned by the host's entry point, created and handed to it on first use.
    static ComponentLibrary& instance();

    ComponentLibrary(const ComponentLibrary&) = delete;
    ComponentLibrary& operator=(const ComponentLibrary&) = delete;
    ~ComponentLibrary() override;

    const std::vector<ComponentRecord>& components() const { return m_components; }
    size_t componentsCount() const { return m_components.size(); }

    /// Appends a record built from the arguments when `index` is INVALID_ID, otherwise replaces
    /// the record at `index`. An index at or past the count is rejected with an error message.
    void registerComponent(unsigned short id, size_t index, const std::string& serializeName, const std::string& name,
                           const std::string& category, quor::Flags<Kiln::ComponentOption> options,
                           ComponentRecord::Factory&& factory, bool visibleForUser, bool listedInCatalogue,
                           unsigned int version);
    void registerComponent(size_t index, const ComponentRecord& record);

    /// Index of the first record the predicate accepts, or INVALID_ID.
    size_t findComponent(Predicate predicate) const;
    size_t findComponent(const std::string& serializeName) const;
    size_t findComponent(unsigned short id) const;
    /// Searches by the host's id of `type`; a type the host has no id for is not found.
    size_t findComponent(const std::type_info& type) const;

    std::optional<const ComponentRecord*> componentMeta(const std::string& serializeName) const;
    /// @throws std::runtime_error "Requested component index is out of range" when no record has `id`.
    const ComponentRecord& componentMeta(unsigned short id) const;
    /// @throws std::runtime_error "Requested component index is out of range" for `index >= count`.
    const ComponentRecord& componentMeta(size_t index) const;
    const std::string& componentName(unsigned short id) const;
    /// The record's serialized name; for `index >= count` logs an error and returns "INVALID_NAME".
    const std::string& componentName(size_t index) const;

    /// A fresh descriptor from the record's factory, or null (silently) for an unknown name.
    SmartPointer<IComponentDescriptor> createDescriptor(const std::string& serializeName) const;
    /// A fresh descriptor, or null with an error message when the index is out of range, the
    /// record has no factory or the factory throws std::runtime_error. Other exceptions pass.
    SmartPointer<IComponentDescriptor> createDescriptor(size_t index) const;
    /// Refuses a descriptor whose configuration cannot be read or written (missingMetaObject):
    /// reports an error naming the type and what is missing, then throws std::runtime_error, which
    /// createDescriptor turns into a null descriptor.
    void requireReflectedConfig(IComponentDescriptor& descriptor) const;

    /// The services are the host's and are not owned. A service is set once: setting null or
    /// replacing a set one is refused with an error message; reset first to change it.
    void setScriptService(Kiln::IScriptComponentService* service);
    void setNetworkService(Kiln::INetworkService* service);
    void resetScriptService() { m_scriptsService = nullptr; }
    void resetNetworkService() { m_networkService = nullptr; }
    Kiln::INetworkService* networkService() const { return m_networkService; }
    const Kiln::IScriptComponentService::FailedModules& getScriptFailedModules() const;

    /// With a callback, defers a reload of the script modules to the next tick(), replacing a
    /// pending callback; the callback runs after the reload. With an empty one, reloads now (and
    /// runs a pending callback).
    void reload(std::function<void()> callback);
    /// Whether a deferred reload waits for the next tick().
    bool reloadPending() const { return static_cast<bool>(m_reloadCallback); }
    /// Drops a deferred reload and its callback without running either.
    void cancelReload() { m_reloadCallback = nullptr; }
    /// Runs a pending reload.
    void tick() override;
    /// Loads the script modules and starts the network service; both services must be set.
    void init() override;
    /// Drops all records.
    void fini() override;
    /// Drops all records; the services and a pending reload stay.
    void clear();

private:
    ComponentLibrary();

    void doReload();
    void clearScriptComponents();

    std::vector<ComponentRecord> m_components;
    std::function<void()> m_reloadCallback;
    Kiln::IScriptComponentService* m_scriptsService = nullptr;
    Kiln::INetworkService* m_networkService = nullptr;
};

namespace detail
{
/// The meta-object registrations' generation at which a fresh `Config` was last found reflected (0:
/// not yet). A new descriptor's configuration is a value-initialised Config whatever the component
/// type, so one check serves every type configured by it until the registrations change.
template <class Config>
inline std::atomic<uint64_t> reflectedConfigGeneration{0};
} // namespace detail

/// @brief Registers the native component type T, whose descriptor is ComponentDescriptor<T>, and
/// returns its index. The factory reads the record at that index when called, so later edits of
/// the record's name, category and options reach new descriptors. Include
/// "game_objects_serialization/descriptors/component_descriptor_impl.h" where this is called.
template <class T>
size_t registerNativeComponent(ComponentRecord record)
{
    ComponentLibrary& library = ComponentLibrary::instance();
    const size_t index = library.componentsCount();
    record.factory = [index, &library]() -> SmartPointer<IComponentDescriptor>
    {
        const ComponentRecord& current = library.componentMeta(index);
        SmartPointer<IComponentDescriptor> descriptor =
            makeSmart<ComponentDescriptor<T>>(current.serializeName, current.category, current.options);
        // Meta objects may be registered after the record (another module's static initialiser):
        // checked when a descriptor is made, again only once the registrations have changed. A
        // refused configuration is not remembered, so each type configured by it reports itself.
        std::atomic<uint64_t>& checkedGeneration = detail::reflectedConfigGeneration<typename T::Config>;
        const uint64_t generation = lumo::MetaObjectManager::instance().generation();
        if (generation != checkedGeneration.load(std::memory_order_relaxed))
        {
            library.requireReflectedConfig(*descriptor);
            checkedGeneration.store(generation, std::memory_order_relaxed);
        }
        return descriptor;
    };
    library.registerComponent(ComponentLibrary::INVALID_ID, record);
    return index;
}

} // namespace Tarn
