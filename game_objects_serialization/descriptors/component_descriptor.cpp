#include "game_objects_serialization/descriptors/component_descriptor.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "game_objects_serialization/component_library.h"
#include "game_objects_serialization/descriptors/detail/creation_context.h"
#include "game_objects_serialization/prefab_format/detail/link_value.h"
#include "game_objects_serialization/descriptors/detail/override_cache.h"
#include "game_objects_serialization/descriptors/detail/prefab_values.h"
#include "game_objects_serialization/host/debug_message.h"
#include "game_objects_serialization/host/framework/world.h"
#include "game_objects_serialization/host/profiler.h"
#include "game_objects_serialization/override_records/component_override_records.h"
#include "game_objects_serialization/prefab_format/detail/property_item.h"
#include "game_objects_serialization/prefab_format/property_item.h"

namespace Tarn
{

namespace
{

using Kiln::ComponentOption;

/// Every visibility flag of the editor's property view.
constexpr int ALL_VISIBILITY_FLAGS = 15;

/// The options of the registered type of the descriptor that `property` belongs to; null when the
/// property does not belong to a component descriptor. An unregistered type id throws
/// std::runtime_error from the library.
const quor::Flags<ComponentOption>* typeOptions(const lumo::BoundProperty& property)
{
    const IComponentDescriptor* descriptor = property.object().as<IComponentDescriptor>();
    return descriptor ? &ComponentLibrary::instance().componentMeta(descriptor->getTypeID()).options : nullptr;
}

/// An instance option as a bool property, offered only where the type allows the option and read
/// only where the type locks its options.
void addOptionProperty(lumo::StaticMetaObject<IComponentDescriptor>& meta, const char* name, ComponentOption option)
{
    meta.property(
        name, [option](const IComponentDescriptor& descriptor) { return descriptor.getInstanceOptions().has(option); },
        [option](IComponentDescriptor& descriptor, const stel::Variant& value)
        {
            quor::Flags<ComponentOption> options = descriptor.getInstanceOptions();
            options.set(option, value.cast<bool>());
            descriptor.setInstanceOptions(options);
        },
        Meta::NonSerializable{}, Meta::NonVSE{},
        Meta::Visible(
            [option](const lumo::BoundProperty& property)
            {
                const quor::Flags<ComponentOption>* options = typeOptions(property);
                return options && options->has(option) ? ALL_VISIBILITY_FLAGS : 0;
            }),
        Meta::ReadOnly(
            [](const lumo::BoundProperty& property)
            {
                const quor::Flags<ComponentOption>* options = typeOptions(property);
                return !options || options->has(ComponentOption::LOCKED_OPTIONS);
            }));
}

lumo::StaticMetaObject<IComponentDescriptor> buildMetaObject()
{
    lumo::StaticMetaObject<IComponentDescriptor> meta("Tarn::IComponentDescriptor");
    meta.property(
        "_objectName", [](const IComponentDescriptor& descriptor) { return descriptor.getName(); }, nullptr,
        Meta::NonSerializable{}, Meta::NonVSE{});
    addOptionProperty(meta, "Create on Client", ComponentOption::CREATE_ON_CLIENT);
    addOptionProperty(meta, "Create in Editor", ComponentOption::CREATE_IN_EDITOR);
    addOptionProperty(meta, "Create on Server", ComponentOption::CREATE_ON_SERVER);
    return meta;
}

/// Registered for as long as the library is loaded.
const lumo::ScopedTypeRegistration metaObjectRegistration(IComponentDescriptor::getStaticMetaObject());

void warnPropertyNotFound(const std::string& component, const std::string& property)
{
    logWarning("Cannot override '%s::%s' - property not found.", component.c_str(), property.c_str());
}

/// Types nested deeper than this below the configuration are not checked for a meta object: a
/// type that holds itself through a collection would otherwise be walked without end.
constexpr size_t MAX_CHECKED_DEPTH = 32;

/// Whether `value` (not a reflected object) has a text form that configurations store.
bool convertsToText(const stel::Variant& value)
{
    if (value.isEmpty() || value.tryGet<std::string>())
    {
        return true;
    }
    stel::Variant text{std::string()};
    return stel::VariantConverter::convert(text, value);
}

/// Where a member or element of a configuration is, put into words only for a report: a check
/// that finds every type registered builds no text.
struct MemberPath
{
    /// The object or collection it is in; null for a member of the configuration itself.
    const MemberPath* parent = nullptr;
    /// The member's name; unused for an element.
    std::string_view name;
    bool element = false;

    std::string text() const
    {
        if (element)
        {
            return (parent ? parent->text() : std::string()) + "[]";
        }
        return parent ? parent->text() + "." + std::string(name) : std::string(name);
    }
};

std::string firstUnreflectedMember(const lumo::ReflectedObject& object, const MemberPath* path, size_t depth);

/// The first type without a meta object reached through `property` (at `path`), as
/// missingMetaObject words it.
std::string firstUnreflected(const lumo::BoundProperty& property, const MemberPath& path, size_t depth)
{
    const std::shared_ptr<lumo::MetaProperty>& meta = property.metaProperty();
    // A pointer may be null and says nothing of its pointee's registration.
    if (!meta || meta->typeInfo().pointee() || depth > MAX_CHECKED_DEPTH)
    {
        return {};
    }
    lumo::ReflectedObject view(property);
    if (!view.isValid())
    {
        return convertsToText(property.get()) ? std::string()
                                              : "type '" + meta->typeName() + "' of '" + path.text() +
                                                    "' has no registered meta object and no text conversion";
    }
    const lumo::Annotations annotations = view.annotations();
    if (annotations.contain<Meta::EventProp>() || Kiln::detail::linkValue(property.get()))
    {
        return {};
    }
    if (!annotations.contain<Meta::Collection>())
    {
        return firstUnreflectedMember(view, &path, depth + 1);
    }
    const MemberPath elementPath{&path, {}, true};
    if (view.propertyCount() > 0)
    {
        return firstUnreflected(view.propertyAt(0), elementPath, depth + 1);
    }
    // An empty collection shows its element type only through an element: one is added and
    // removed again.
    const lumo::BoundProperty element = view.addProperty(stel::Variant(), stel::Variant());
    if (!element.isValid())
    {
        return {};
    }
    std::string missing = firstUnreflected(element, elementPath, depth + 1);
    view.removePropertyAt(view.propertyCount() - 1);
    return missing;
}

std::string firstUnreflectedMember(const lumo::ReflectedObject& object, const MemberPath* path, size_t depth)
{
    const size_t count = object.propertyCount();
    for (size_t index = 0; index < count; ++index)
    {
        const lumo::BoundProperty member = object.propertyAt(index);
        if (!Kiln::detail::isSerializableProperty(member))
        {
            continue;
        }
        std::string missing = firstUnreflected(member, MemberPath{path, member.name(), false}, depth);
        if (!missing.empty())
        {
            return missing;
        }
    }
    return {};
}

} // namespace

IComponentDescriptor::IComponentDescriptor(quor::Flags<Kiln::ComponentOption> options) : m_instanceOptions(options)
{
    setReflectionMeta(&getStaticMetaObject());
}

IComponentDescriptor::IComponentDescriptor(const IComponentDescriptor& other)
    : lumo::Object(other), SafeReferenceCount(other), m_instanceOptions(other.m_instanceOptions),
      m_prefabValues(other.m_prefabValues ? std::make_unique<detail::PrefabValues>(*other.m_prefabValues) : nullptr),
      m_copyConfig(other.m_copyConfig), m_assignConfig(other.m_assignConfig),
      m_revertedNoted(other.m_prefabValues && other.m_revertedNoted)
{
    setReflectionMeta(&getStaticMetaObject());
}

IComponentDescriptor& IComponentDescriptor::operator=(const IComponentDescriptor& other)
{
    if (this == &other)
    {
        return *this;
    }
    m_instanceOptions = other.m_instanceOptions;
    // The copiers stay: they belong to this descriptor's own configuration type. Another type's
    // snapshot (another copier) is not taken; its values name other meta properties and so are
    // restored from what each value holds.
    if (!other.m_prefabValues)
    {
        m_prefabValues.reset();
    }
    else if (m_copyConfig == other.m_copyConfig)
    {
        m_prefabValues = std::make_unique<detail::PrefabValues>(*other.m_prefabValues);
    }
    else
    {
        m_prefabValues = std::make_unique<detail::PrefabValues>(other.m_prefabValues->withoutSnapshot());
    }
    // Both kinds of copy bring the values' reverted names along.
    valuesReplaced(m_prefabValues && other.m_revertedNoted);
    m_overrideCache.reset();
    m_linkPositions = {};
    return *this;
}

IComponentDescriptor::~IComponentDescriptor() = default;

const lumo::MetaObject& IComponentDescriptor::getStaticMetaObject()
{
    static const lumo::StaticMetaObject<IComponentDescriptor> meta = buildMetaObject();
    return meta;
}

bool IComponentDescriptor::needToDeserialize(const quor::Flags<Kiln::ComponentOption>& options)
{
    return options.any(ComponentOption::CREATE_ON_CLIENT | ComponentOption::CREATE_IN_EDITOR);
}

Kiln::IComponent* IComponentDescriptor::createComponent(Kiln::GameObject gameObject, const Uuid& instanceUuid,
                                                        const CreatedObjectsMap& createdObjects)
{
    Quor::Profiler::Scope scope("Tarn::IComponentDescriptor::createComponent");
    if (!needToCreate())
    {
        return nullptr;
    }
    resolveLinks(gameObject, instanceUuid, createdObjects);
    return doCreateComponent(gameObject);
}

Kiln::IComponent* IComponentDescriptor::createComponent(Kiln::GameObject gameObject, const Uuid& instanceUuid,
                                                        const CreatedObjectsMap& createdObjects,
                                                        const lumo::ReflectedObject& config,
                                                        const detail::CreationContext& context)
{
    Quor::Profiler::Scope scope("Tarn::IComponentDescriptor::createComponent");
    if (!needToCreate())
    {
        return nullptr;
    }
    resolveLinksIn(gameObject, instanceUuid, createdObjects, config, &context);
    return context.world ? doCreateComponentIn(gameObject, *context.world) : doCreateComponent(gameObject);
}

Kiln::IComponent* IComponentDescriptor::doCreateComponentIn(Kiln::GameObject gameObject, Kiln::World&)
{
    return doCreateComponent(gameObject);
}

Kiln::IComponent* IComponentDescriptor::updateComponent(Kiln::GameObject gameObject, const Uuid& instanceUuid,
                                                        const CreatedObjectsMap& createdObjects)
{
    Quor::Profiler::Scope scope("Tarn::IComponentDescriptor::updateComponent");
    if (needToCreate())
    {
        return doUpdateComponent(gameObject, instanceUuid, createdObjects);
    }
    destroyComponent(gameObject);
    return nullptr;
}

std::string IComponentDescriptor::missingMetaObject()
{
    const lumo::ReflectedObject config = getConfig();
    if (!config.isValid())
    {
        return m_configType && m_configHoldsData
                   ? "configuration type '" + stel::Utils::getTypePrettyName(*m_configType) +
                         "' has no registered meta object"
                   : std::string();
    }
    return firstUnreflectedMember(config, nullptr, 0);
}

bool IComponentDescriptor::configReflected(const lumo::ReflectedObject& config, const char* operation) const
{
    if (config.isValid())
    {
        return true;
    }
    if (m_configType && m_configHoldsData)
    {
        logError("Component '%s' cannot %s: its configuration type '%s' has no registered meta object",
                 getName().c_str(), operation, stel::Utils::getTypePrettyName(*m_configType).c_str());
    }
    return false;
}

void IComponentDescriptor::storePrefabProperties()
{
    lumo::ReflectedObject config = getConfig();
    m_prefabValues.reset();
    valuesReplaced(false);
    m_overrideCache.reset();
    m_linkPositions = {};
    if (!configReflected(config, "store its prefab values"))
    {
        return;
    }
    m_prefabValues = std::make_unique<detail::PrefabValues>(config, getName(), m_copyConfig, m_assignConfig);
}

void IComponentDescriptor::preparePrefabValues() const
{
    if (m_prefabValues)
    {
        m_prefabValues->prepare();
    }
}

const IComponentDescriptor::RestorePlan& IComponentDescriptor::restorePlan()
{
    if (!m_restorePlan.known)
    {
        m_restorePlan.known = true;
        if (m_prefabValues)
        {
            const detail::PrefabValues::Restoring& restoring = m_prefabValues->restoring();
            m_restorePlan.empty = restoring.empty;
            m_restorePlan.snapshot = restoring.snapshot;
            m_restorePlan.assign = restoring.assign;
        }
    }
    return m_restorePlan;
}

void IComponentDescriptor::restorePrefabProperties()
{
    if (restorePlan().empty)
    {
        return;
    }
    restorePrefabProperties(getConfig());
}

void IComponentDescriptor::restorePrefabProperties(const lumo::ReflectedObject& config)
{
    const RestorePlan& plan = restorePlan();
    if (plan.empty)
    {
        return;
    }
    if (!configReflected(config, "restore its prefab values"))
    {
        return;
    }
    if (plan.snapshot)
    {
        // What PrefabValues::restore does for a configuration restored whole.
        plan.assign(config.instance(), plan.snapshot);
        return;
    }
    m_prefabValues->restore(config, getName());
}

void IComponentDescriptor::revertValueFromPrefab(const std::string& propertyName)
{
    if (!m_prefabValues)
    {
        return;
    }
    lumo::ReflectedObject config = getConfig();
    lumo::BoundProperty property = config.findPropertyByName(propertyName);
    if (!property.isValid() || !Kiln::detail::isSerializableProperty(property))
    {
        return;
    }
    m_revertedNoted = true;
    m_prefabValues->revert(property, getName());
}

void IComponentDescriptor::revertFromPrefab()
{
    restorePrefabProperties();
    if (m_prefabValues)
    {
        m_revertedNoted = true;
        m_prefabValues->noteAllReverted();
    }
}

void IComponentDescriptor::setupOverrides(const ComponentOverrideRecords* records)
{
    setupOverrides(records, getConfig());
}

void IComponentDescriptor::setupOverrides(const ComponentOverrideRecords* records, const lumo::ReflectedObject& config)
{
    // Nearly every setup has nothing reverted to forget, and the values object is not read then.
    if (m_revertedNoted)
    {
        m_prefabValues->forgetReverted();
        m_revertedNoted = false;
    }
    if (records && applyKeptOverrides(*records, config))
    {
        return;
    }
    // Only over a configuration that restoring sets whole is anything kept (see OverrideCache). The
    // restore plan tells it from the descriptor's own memory: the values object, and the values it
    // shares, lie elsewhere and are cold when an instance comes.
    const bool keepable = records && !records->empty() && config.isValid() && restorePlan().snapshot != nullptr;
    std::vector<detail::OverrideCache::Entry>* entries = nullptr;
    if (keepable)
    {
        if (!m_overrideCache)
        {
            m_overrideCache = std::make_unique<detail::OverrideCache>();
        }
        // The sections' states first, all at once: the sections and the cache are cold when an
        // instance comes, and their lines are fetched side by side and while the prefab values are
        // restored rather than one value after another. Reading leaves the sections as they are.
        entries = &m_overrideCache->newEntries();
        for (const auto& [name, section] : *records)
        {
            const uint64_t stamp = section ? section->changeStamp() : 0;
            entries->push_back({name, stamp, false});
            m_overrideCache->readAhead(stamp);
        }
    }
    // Always first, so that the overrides of the instance made before never stay.
    restorePrefabProperties(config);
    if (!records)
    {
        return;
    }
    if (!configReflected(config, "apply overrides"))
    {
        return;
    }
    bool tracked = true;
    size_t at = 0;
    size_t next = 0;
    for (const auto& [name, section] : *records)
    {
        lumo::BoundProperty property = config.findPropertyByName(name, next);
        uint64_t stamp = 0;
        if (keepable)
        {
            detail::OverrideCache::Entry& entry = (*entries)[at++];
            stamp = entry.stamp;
            entry.missing = !property.isValid();
            tracked = tracked && (!section || stamp != 0);
        }
        if (!property.isValid())
        {
            warnPropertyNotFound(getName(), name);
            continue;
        }
        if (!section || !Kiln::detail::isSerializableProperty(property))
        {
            continue;
        }
        if (stamp != 0 && m_overrideCache->applyValue(stamp, section, property))
        {
            continue;
        }
        size_t failures = 0;
        Kiln::detail::ValueRead read{getName(), name, nullptr, &failures};
        Kiln::detail::setupPropertyFromSection(section, property, read);
        if (failures != 0)
        {
            // A value that does not convert is reported for every instance: it is never kept.
            tracked = false;
            continue;
        }
        const std::shared_ptr<lumo::MetaProperty>& meta = property.metaProperty();
        // Only a member held in place.
        if (stamp != 0 && meta->kind() == lumo::MetaProperty::Kind::Field && !meta->typeInfo().pointee())
        {
            m_overrideCache->noteValue(stamp, section, property);
        }
    }
    if (keepable)
    {
        m_overrideCache->holdNotedValues(config, m_copyConfig);
        if (tracked)
        {
            m_overrideCache->keepRecord(*records, config, m_copyConfig);
        }
    }
}

bool IComponentDescriptor::applyKeptOverrides(const ComponentOverrideRecords& records,
                                              const lumo::ReflectedObject& config)
{
    const detail::OverrideCache::KeptRecord* kept = m_overrideCache ? m_overrideCache->keptFor(records) : nullptr;
    if (!kept)
    {
        return false;
    }
    if (config.metaObject() != kept->meta)
    {
        return false;
    }
    m_assignConfig(config.instance(), kept->config.get());
    for (const detail::OverrideCache::Entry& entry : kept->entries)
    {
        if (entry.missing)
        {
            warnPropertyNotFound(getName(), entry.name);
        }
    }
    return true;
}

ComponentOverrideRecords IComponentDescriptor::getOverrides(const ComponentOverrideRecords* previous)
{
    ComponentOverrideRecords overrides(getName());
    if (!m_prefabValues || m_prefabValues->empty())
    {
        return overrides;
    }
    lumo::ReflectedObject config = getConfig();
    if (!configReflected(config, "compare its values with the prefab's"))
    {
        return overrides;
    }
    m_prefabValues->collectOverrides(config, previous, overrides);
    return overrides;
}

ValueProvenance IComponentDescriptor::getValueProvenance(const std::string& propertyName,
                                                         const ComponentOverrideRecords* overrides)
{
    if (!m_prefabValues || m_prefabValues->empty())
    {
        return {};
    }
    const lumo::ReflectedObject config = getConfig();
    if (!config.isValid())
    {
        return {};
    }
    // The type's defaults: a configuration as the registry makes it, before any data is read.
    const SmartPointer<IComponentDescriptor> fresh = ComponentLibrary::instance().createDescriptor(getName());
    const lumo::ReflectedObject defaults = fresh ? fresh->getConfig() : lumo::ReflectedObject();
    return m_prefabValues->provenance(config, propertyName, overrides, defaults);
}

} // namespace Tarn
