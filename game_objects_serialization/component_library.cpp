/*
 * Keeps the process-wide list of component records, looked up by position, serialize name, numeric
 * id or C++ type, and makes descriptors through each record's factory. The one library is held as
 * a service of the entry point and created on first use under a lock. Script and network services
 * are set once from outside; init loads script modules and then starts networking, and a reload,
 * run at once or deferred to the next tick through a stored callback, drops script factories,
 * restarts both services and rebuilds the script managers. Indices are positions in m_components,
 * so clear and fini invalidate every index handed out.
 */
#include "game_objects_serialization/component_library.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <typeindex>

#include "game_objects_serialization/host/debug_message.h"
#include "game_objects_serialization/host/framework/entry_point.h"
#include "game_objects_serialization/host/stack_tracker.h"

namespace Tarn
{

namespace
{
constexpr const char* SOURCE_FILE = "game_objects_serialization/component_library";
constexpr const char* OUT_OF_RANGE = "Requested component index is out of range";

// A service pointer is set once; a null or a second service is refused and the current one kept.
template <class Service>
void setServiceOnce(Service*& slot, Service* service, const char* what)
{
    if (!service)
    {
        logError("Trying to set %s service to nullptr", what);
    }
    else if (slot)
    {
        logError("Trying to replace %s service", what);
    }
    else
    {
        slot = service;
    }
}

const std::string& invalidName()
{
    // Function-local so that it exists whenever a static initialiser of another unit asks.
    static const std::string name = "INVALID_NAME";
    return name;
}

Kiln::IService* registeredLibrary()
{
    return Kiln::EntryPoint::instance().getService(std::type_index(typeid(ComponentLibrary)));
}
} // namespace

ComponentLibrary& ComponentLibrary::instance()
{
    // Checked once without the lock and again under it, so two threads that both find no library
    // register only one; the final lookup reads the pointer back because ownership moved into the
    // entry point.
    Kiln::IService* service = registeredLibrary();
    if (!service)
    {
        static std::mutex creation;
        std::lock_guard<std::mutex> lock(creation);
        service = registeredLibrary();
        if (!service)
        {
            Kiln::EntryPoint::instance().registerService(std::type_index(typeid(ComponentLibrary)),
                                                         std::unique_ptr<Kiln::IService>(new ComponentLibrary()));
            service = registeredLibrary();
        }
    }
    // The cast assumes the service stored under the ComponentLibrary key is a ComponentLibrary.
    return static_cast<ComponentLibrary&>(*service);
}

ComponentLibrary::ComponentLibrary()
{
    TARN_STACK_FRAME("Tarn::ComponentLibrary::ComponentLibrary");
}

ComponentLibrary::~ComponentLibrary() = default;

void ComponentLibrary::registerComponent(unsigned short id, size_t index, const std::string& serializeName,
                                         const std::string& name, const std::string& category,
                                         quor::Flags<Kiln::ComponentOption> options, ComponentRecord::Factory&& factory,
                                         bool visibleForUser, bool listedInCatalogue, unsigned int version)
{
    ComponentRecord record;
    record.id = id;
    record.serializeName = serializeName;
    record.name = name;
    record.category = category;
    record.options = options;
    record.factory = std::move(factory);
    record.visibleForUser = visibleForUser;
    record.listedInCatalogue = listedInCatalogue;
    record.version = version;
    // Records made through this overload are never excluded from the catalogue.
    record.excludedFromCatalogue = false;
    registerComponent(index, record);
}

void ComponentLibrary::registerComponent(size_t index, const ComponentRecord& record)
{
    // A name given twice (by one module or two) is accepted, but only the first record of it is
    // ever found by name: the clash is named so that it is seen. Rewriting a record in place under
    // its own name is no clash.
    const ComponentRecord* replaced = index < m_components.size() ? &m_components[index] : nullptr;
    const size_t named = findComponent([&](const ComponentRecord& other)
                                       { return &other != replaced && other.serializeName == record.serializeName; });
    // Warns on appends and in-range rewrites only; an out-of-range index gets the error below
    // instead. Example: "Door" held at 3 and written into slot 1 reports index min(3, 1) = 1,
    // which is then the first record of that name.
    if (named != INVALID_ID && (index == INVALID_ID || replaced))
    {
        logWarning("Component type '%s' is registered again; lookups by that name find the first registration "
                   "(index %zu)",
                   record.serializeName.c_str(), std::min(named, index));
    }
    if (index == INVALID_ID)
    {
        m_components.push_back(record);
    }
    else if (index < m_components.size())
    {
        m_components[index] = record;
    }
    else
    {
        // Indices are positions: writing past the end would leave holes with no record.
        logError("%s %zu", OUT_OF_RANGE, index);
    }
}

void ComponentLibrary::requireReflectedConfig(IComponentDescriptor& descriptor) const
{
    // An empty text means the descriptor's meta objects are all present; otherwise the error is
    // logged before it is thrown, so it is seen even if the exception is swallowed.
    const std::string missing = descriptor.missingMetaObject();
    if (!missing.empty())
    {
        logError("Component type '%s': %s", descriptor.getName().c_str(), missing.c_str());
        throw std::runtime_error(missing);
    }
}

size_t ComponentLibrary::findComponent(Predicate predicate) const
{
    // A linear scan that returns the first match; this is why a duplicated name or id finds the
    // earliest record.
    for (size_t index = 0; index < m_components.size(); ++index)
    {
        if (predicate(m_components[index]))
        {
            return index;
        }
    }
    return INVALID_ID;
}

size_t ComponentLibrary::findComponent(const std::string& serializeName) const
{
    return findComponent([&serializeName](const ComponentRecord& record)
                         { return record.serializeName == serializeName; });
}

size_t ComponentLibrary::findComponent(unsigned short id) const
{
    return findComponent([id](const ComponentRecord& record) { return record.id == id; });
}

size_t ComponentLibrary::findComponent(const std::type_info& type) const
{
    const unsigned short id = Kiln::IComponent::typeID(std::type_index(type));
    // An unknown type must not match a record that happens to carry the invalid id.
    return id == Kiln::ComponentTypeRegistry::INVALID_TYPE_ID ? INVALID_ID : findComponent(id);
}

std::optional<const ComponentRecord*> ComponentLibrary::componentMeta(const std::string& serializeName) const
{
    const size_t index = findComponent(serializeName);
    if (index == INVALID_ID)
    {
        return std::nullopt;
    }
    // The pointer is into m_components and stays valid only until the vector next grows or is
    // cleared.
    return &m_components[index];
}

const ComponentRecord& ComponentLibrary::componentMeta(unsigned short id) const
{
    // An unknown id turns into INVALID_ID and goes through the index overload's range check.
    return componentMeta(findComponent(id));
}

const ComponentRecord& ComponentLibrary::componentMeta(size_t index) const
{
    if (index >= m_components.size())
    {
        throw std::runtime_error(OUT_OF_RANGE);
    }
    return m_components[index];
}

const std::string& ComponentLibrary::componentName(unsigned short id) const
{
    return componentName(findComponent(id));
}

const std::string& ComponentLibrary::componentName(size_t index) const
{
    // Unlike componentMeta, this logs and returns a placeholder name instead of throwing.
    if (index >= m_components.size())
    {
        logError("%s", OUT_OF_RANGE);
        return invalidName();
    }
    return m_components[index].serializeName;
}

SmartPointer<IComponentDescriptor> ComponentLibrary::createDescriptor(const std::string& serializeName) const
{
    const size_t index = findComponent(serializeName);
    // An unknown name gives null without logging; a known one can still fail below.
    return index == INVALID_ID ? nullptr : createDescriptor(index);
}

SmartPointer<IComponentDescriptor> ComponentLibrary::createDescriptor(size_t index) const
{
    if (index >= m_components.size())
    {
        logError("%s %zu", OUT_OF_RANGE, index);
        return nullptr;
    }
    const ComponentRecord& record = m_components[index];
    if (record.factory)
    {
        try
        {
            return record.factory();
        }
        catch (const std::runtime_error&)
        {
            // Reported below like a missing factory; other exceptions are the caller's.
        }
    }
    // Reached when the factory is empty, as for script records after clearScriptComponents, or
    // when it threw a runtime_error.
    logError("Cannot create component descriptor for %s", record.serializeName.c_str());
    return nullptr;
}

void ComponentLibrary::setScriptService(Kiln::IScriptComponentService* service)
{
    setServiceOnce(m_scriptsService, service, "script");
}

void ComponentLibrary::setNetworkService(Kiln::INetworkService* service)
{
    setServiceOnce(m_networkService, service, "network");
}

const Kiln::IScriptComponentService::FailedModules& ComponentLibrary::getScriptFailedModules() const
{
    if (!m_scriptsService)
    {
        // The explanation goes first so that it is not lost when assertions abort the process.
        DebugMessageHelper::criticalMessage(
            SOURCE_FILE, __LINE__, "%s", "Tried to access script service before initialization of ComponentLibrary!");
        TARN_CRITICAL_ASSERT(m_scriptsService, SOURCE_FILE);
        // A static, so that the returned reference stays valid after this call.
        static const Kiln::IScriptComponentService::FailedModules none;
        return none;
    }
    return m_scriptsService->failedModules();
}

void ComponentLibrary::reload(std::function<void()> callback)
{
    // A callback defers the reload to the next tick, replacing any callback already waiting; an
    // empty one reloads at once.
    if (callback)
    {
        m_reloadCallback = std::move(callback);
    }
    else
    {
        doReload();
    }
}

void ComponentLibrary::tick()
{
    if (m_reloadCallback)
    {
        doReload();
    }
}

void ComponentLibrary::init()
{
    // Scripts load before networking starts; a missing service stops init at that point.
    if (!TARN_CRITICAL_ASSERT(m_scriptsService, SOURCE_FILE))
    {
        return;
    }
    m_scriptsService->loadModules(false);
    if (!TARN_CRITICAL_ASSERT(m_networkService, SOURCE_FILE))
    {
        return;
    }
    m_networkService->init();
}

void ComponentLibrary::fini()
{
    TARN_STACK_FRAME("Tarn::ComponentLibrary::fini");
    // Indices given out earlier name no record after this.
    m_components.clear();
}

void ComponentLibrary::clear()
{
    m_components.clear();
}

void ComponentLibrary::doReload()
{
    // A reload is only meaningful after init(); without the services it would call through null.
    if (!TARN_CRITICAL_ASSERT(m_scriptsService, SOURCE_FILE) || !TARN_CRITICAL_ASSERT(m_networkService, SOURCE_FILE))
    {
        // Dropping the pending callback keeps tick from retrying the failing reload on every call.
        m_reloadCallback = nullptr;
        return;
    }
    // The steps mirror init: script objects and script factories are cleared, modules unloaded and
    // networking stopped, then modules loaded with true and networking started again before the
    // script managers are rebuilt.
    clearScriptComponents();
    m_scriptsService->unloadModules();
    m_networkService->fini();
    m_scriptsService->loadModules(true);
    m_networkService->init();
    Kiln::EntryPoint::instance().createScriptManagers();
    if (m_reloadCallback)
    {
        // Moved out first: the callback may ask for another deferred reload.
        std::function<void()> callback = std::move(m_reloadCallback);
        m_reloadCallback = nullptr;
        callback();
    }
}

void ComponentLibrary::clearScriptComponents()
{
    Kiln::EntryPoint::instance().clearScriptObjects();
    for (ComponentRecord& record : m_components)
    {
        // Script records stay in the list, so indices held elsewhere still name them, but
        // createDescriptor fails for them until they are registered again.
        if (record.options.has(Kiln::ComponentOption::SCRIPT_COMPONENT))
        {
            record.factory = nullptr;
        }
    }
}

} // namespace Tarn
