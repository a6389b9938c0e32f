#include "game_objects_serialization/descriptors/component_descriptor.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "game_objects_serialization/component_library.h"
#include "game_objects_serialization/descriptors/detail/link_value.h"
#include "game_objects_serialization/host/debug_message.h"
#include "game_objects_serialization/host/profiler.h"
#include "game_objects_serialization/override_records/component_override_records.h"
#include "game_objects_serialization/prefab_format/property_item.h"
#include "game_objects_serialization/prefab_format/detail/property_item.h"

namespace Tarn
{

namespace
{

using Kiln::ComponentOption;

/// Every visibility flag of the editor's property view.
constexpr int ALL_VISIBILITY_FLAGS = 15;

/// Never an override: the raw data some script types keep of themselves.
constexpr std::string_view XML_DATA_PROPERTY = "XmlData";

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

SmartPointer<DataSection> makeRootSection()
{
    return SmartPointer<DataSection>(new XMLSection("root"));
}

bool allSimple(const Kiln::PropertyItem& item)
{
    for (size_t index = 0; index < item.subItemsCount(); ++index)
    {
        if (item.getSubItem(index)->getType() != Kiln::PropertyItem::PropertyType::Simple)
        {
            return false;
        }
    }
    return true;
}

/// Whether restoring `item` (an object or a collection written from `property`) sets every part of
/// the property's value from the section, whatever it held before: a collection of plain values
/// (cleared, then filled), or an object whose members are all serializable data members written as
/// plain values (a method is no state; a member left out of the section would keep its value).
bool determinedBySection(const Kiln::PropertyItem& item, const lumo::BoundProperty& property)
{
    if (!allSimple(item))
    {
        return false;
    }
    if (item.getType() == Kiln::PropertyItem::PropertyType::Collection)
    {
        return true;
    }
    const lumo::ReflectedObject nested(property.get());
    if (!nested.isValid())
    {
        return false;
    }
    size_t members = 0;
    for (size_t index = 0; index < nested.propertyCount(); ++index)
    {
        const lumo::BoundProperty member = nested.propertyAt(index);
        if (member.isMethod())
        {
            continue;
        }
        if (!Kiln::detail::isSerializableProperty(member) || member.metaProperty()->kind() != lumo::MetaProperty::Kind::Field)
        {
            return false;
        }
        ++members;
    }
    return members == item.subItemsCount();
}

void warnPropertyNotFound(const std::string& component, const std::string& property)
{
    DebugMessageHelper(0, MESSAGE_PRIORITY_WARNING, "", 0)
        .message("Cannot override '%s::%s' - property not found.", component.c_str(), property.c_str());
}

/// Whether a property item reads `section` without a report: its sections nest no deeper than an
/// item may (every item level takes at least one section level).
bool readsWithoutReport(const SmartPointer<DataSection>& section)
{
    std::vector<std::pair<SmartPointer<DataSection>, size_t>> pending{{section, 0}};
    while (!pending.empty())
    {
        auto [current, depth] = std::move(pending.back());
        pending.pop_back();
        if (depth > Kiln::PropertyItem::MAX_NESTING_DEPTH)
        {
            return false;
        }
        for (SmartPointer<DataSection> child : *current)
        {
            pending.emplace_back(std::move(child), depth + 1);
        }
    }
    return true;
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

std::string firstUnreflectedMember(const lumo::ReflectedObject& object, const std::string& path, size_t depth);

/// The first type without a meta object reached through `property` (at `path`), as
/// missingMetaObject words it.
std::string firstUnreflected(const lumo::BoundProperty& property, const std::string& path, size_t depth)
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
        return convertsToText(property.get())
                   ? std::string()
                   : "type '" + meta->typeName() + "' of '" + path +
                         "' has no registered meta object and no text conversion";
    }
    const lumo::Annotations annotations = view.annotations();
    if (annotations.contain<Meta::EventProp>() || Kiln::detail::linkValue(property.get()))
    {
        return {};
    }
    if (!annotations.contain<Meta::Collection>())
    {
        return firstUnreflectedMember(view, path, depth + 1);
    }
    const std::string elementPath = path + "[]";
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

std::string firstUnreflectedMember(const lumo::ReflectedObject& object, const std::string& path, size_t depth)
{
    const size_t count = object.propertyCount();
    for (size_t index = 0; index < count; ++index)
    {
        const lumo::BoundProperty member = object.propertyAt(index);
        if (!Kiln::detail::isSerializableProperty(member))
        {
            continue;
        }
        std::string missing = firstUnreflected(member, path.empty() ? member.name() : path + "." + member.name(), depth);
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
      m_prefabValues(other.m_prefabValues), m_prefabProperties(other.m_prefabProperties),
      m_revertedProperties(other.m_revertedProperties), m_prefabConfig(other.m_prefabConfig), m_restoreWhole(other.m_restoreWhole), m_copyConfig(other.m_copyConfig),
      m_assignConfig(other.m_assignConfig)
{
    setReflectionMeta(&getStaticMetaObject());
}

IComponentDescriptor& IComponentDescriptor::operator=(const IComponentDescriptor& other)
{
    m_instanceOptions = other.m_instanceOptions;
    m_prefabValues = other.m_prefabValues;
    m_prefabProperties = other.m_prefabProperties;
    m_revertedProperties = other.m_revertedProperties;
    // The copiers stay: they belong to this descriptor's own configuration type. Another type's
    // snapshot (another copier) is not taken; its values name other meta properties and so are
    // restored from their sections.
    const bool sameType = m_copyConfig == other.m_copyConfig;
    m_prefabConfig = sameType ? other.m_prefabConfig : nullptr;
    m_restoreWhole = sameType && other.m_restoreWhole;
    m_appliedOverrides = {};
    m_convertedOverrides.clear();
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

IComponentDescriptor::PrefabValue IComponentDescriptor::makePrefabValue(const lumo::BoundProperty& property,
                                                                        size_t index) const
{
    PrefabValue value;
    value.name = property.name();
    value.property = property.metaProperty();
    value.index = index;
    value.section = makeRootSection();
    // The item that wrote the value is the one that writes it back: it is kept, not rebuilt.
    auto item = std::make_shared<Kiln::PropertyItem>(value.section);
    item->setValue(property);
    switch (item->getType())
    {
    case Kiln::PropertyItem::PropertyType::Simple:
        // A data member set from text gets the text converted to its type; converting once here
        // gives the member the same value on every restore.
        if (value.property->kind() == lumo::MetaProperty::Kind::Field)
        {
            stel::Variant converted = property.get();
            if (converted.type() == value.property->type() &&
                stel::VariantConverter::convert(converted, stel::Variant(item->getSimpleValue())))
            {
                value.converted = std::move(converted);
            }
        }
        break;
    case Kiln::PropertyItem::PropertyType::Link:
    {
        Uuid uuid;
        if (uuid.fromString(item->getLinkValue()))
        {
            value.link = uuid;
        }
        break;
    }
    case Kiln::PropertyItem::PropertyType::Object:
    case Kiln::PropertyItem::PropertyType::Collection:
        // Only a member held in place: restoring through a pointer member sets the pointee, which
        // a copy of the pointer would not.
        value.fromSnapshot = m_copyConfig && value.property->kind() == lumo::MetaProperty::Kind::Field &&
                             !value.property->typeInfo().pointee() && determinedBySection(*item, property);
        // A data member's type is fixed: plain members, or plain elements, now mean plain ever after
        // (an empty collection says nothing about its elements).
        value.linkFree = value.fromSnapshot && item->subItemsCount() > 0;
        break;
    default:
        break;
    }
    // A data member set from plain text holds no reflected value, so no link either.
    value.linkFree = value.linkFree || (item->getType() == Kiln::PropertyItem::PropertyType::Simple &&
                                        value.property->kind() == lumo::MetaProperty::Kind::Field);
    value.item = std::move(item);
    return value;
}

std::string IComponentDescriptor::missingMetaObject()
{
    const lumo::ReflectedObject config = getConfig();
    if (!config.isValid())
    {
        return m_configType && m_configHoldsData ? "configuration type '" + stel::Utils::getTypePrettyName(*m_configType) +
                                                       "' has no registered meta object"
                                                 : std::string();
    }
    return firstUnreflectedMember(config, std::string(), 0);
}

bool IComponentDescriptor::configReflected(const lumo::ReflectedObject& config, const char* operation) const
{
    if (config.isValid())
    {
        return true;
    }
    if (m_configType && m_configHoldsData)
    {
        DebugMessageHelper(0, MESSAGE_PRIORITY_ERROR, "", 0)
            .message("Component '%s' cannot %s: its configuration type '%s' has no registered meta object",
                     getName().c_str(), operation, stel::Utils::getTypePrettyName(*m_configType).c_str());
    }
    return false;
}

void IComponentDescriptor::storePrefabProperties()
{
    lumo::ReflectedObject config = getConfig();
    m_prefabValues.clear();
    m_prefabProperties.clear();
    m_revertedProperties.clear();
    m_appliedOverrides = {};
    m_convertedOverrides.clear();
    m_prefabConfig.reset();
    m_restoreWhole = false;
    if (!configReflected(config, "store its prefab values"))
    {
        return;
    }
    const size_t count = config.propertyCount();
    for (size_t index = 0; index < count; ++index)
    {
        const lumo::BoundProperty property = config.propertyAt(index);
        if (!Kiln::detail::isSerializableProperty(property))
        {
            continue;
        }
        const auto [position, added] = m_prefabProperties.try_emplace(property.name(), m_prefabValues.size());
        if (added)
        {
            m_prefabValues.push_back(makePrefabValue(property, index));
        }
        else
        {
            // A name given twice keeps the last value; positions no longer say which property
            // gets it, so restoring goes by name.
            m_prefabValues[position->second] = makePrefabValue(property, index);
            m_prefabValues[position->second].property.reset();
        }
    }
    if (!m_copyConfig)
    {
        return;
    }
    const bool whole = m_assignConfig && restorableWhole(config);
    const bool someFromSnapshot = std::any_of(m_prefabValues.begin(), m_prefabValues.end(),
                                              [](const PrefabValue& value) { return value.fromSnapshot && value.property; });
    if (whole || someFromSnapshot)
    {
        // The configuration is made to hold exactly what restoring puts back (the same values
        // whenever their text reads back as written), and that is what the snapshot keeps.
        restorePrefabProperties();
        m_prefabConfig = m_copyConfig(config.instance());
        m_restoreWhole = whole;
    }
}

bool IComponentDescriptor::restorableWhole(const lumo::ReflectedObject& config) const
{
    size_t members = 0;
    const size_t count = config.propertyCount();
    for (size_t index = 0; index < count; ++index)
    {
        const lumo::BoundProperty property = config.propertyAt(index);
        if (property.isMethod())
        {
            continue;
        }
        if (!Kiln::detail::isSerializableProperty(property) ||
            property.metaProperty()->kind() != lumo::MetaProperty::Kind::Field)
        {
            return false;
        }
        ++members;
    }
    // A link's value is its uuid; the game object it resolves to is set anew for every instance.
    return members == m_prefabValues.size() &&
           std::all_of(m_prefabValues.begin(), m_prefabValues.end(),
                       [](const PrefabValue& value)
                       { return value.property && (!value.converted.isEmpty() || value.fromSnapshot || value.link); });
}

const IComponentDescriptor::PrefabValue* IComponentDescriptor::findPrefabValue(const std::string& name) const
{
    const auto found = m_prefabProperties.find(name);
    return found == m_prefabProperties.end() ? nullptr : &m_prefabValues[found->second];
}

void IComponentDescriptor::restoreProperty(const PrefabValue& value, lumo::BoundProperty& property) const
{
    if (!value.converted.isEmpty() && property.metaProperty() == value.property)
    {
        property.set(value.converted);
        return;
    }
    if (value.fromSnapshot && m_prefabConfig && property.metaProperty() == value.property)
    {
        // A reference to the snapshot's member: setting copies it in. The snapshot is only read.
        property.set(value.property->get(const_cast<void*>(m_prefabConfig.get())));
        return;
    }
    if (value.link)
    {
        if (Kiln::ILinkConfig* link = Kiln::detail::linkValue(property.get()))
        {
            link->setUuid(*value.link);
            return;
        }
    }
    Kiln::detail::ValueRead read{getName(), property.name(), nullptr, nullptr};
    Kiln::detail::setupItem(*value.item, property, nullptr, read);
}

bool IComponentDescriptor::restoreByPosition(const lumo::ReflectedObject& config) const
{
    const lumo::MetaObject* meta = config.metaObject();
    if (!meta)
    {
        return false;
    }
    // The same meta property at the same position is the same serializable property: meta
    // properties never change once declared.
    for (const PrefabValue& value : m_prefabValues)
    {
        if (!value.property || meta->property(config, value.index) != value.property)
        {
            return false;
        }
    }
    for (const PrefabValue& value : m_prefabValues)
    {
        lumo::BoundProperty property(config, value.property);
        restoreProperty(value, property);
    }
    return true;
}

void IComponentDescriptor::restorePrefabProperties()
{
    if (m_prefabValues.empty())
    {
        return;
    }
    const lumo::ReflectedObject config = getConfig();
    if (!configReflected(config, "restore its prefab values"))
    {
        return;
    }
    if (m_restoreWhole && m_prefabConfig)
    {
        m_assignConfig(config.instance(), m_prefabConfig.get());
        return;
    }
    if (restoreByPosition(config))
    {
        return;
    }
    const size_t count = config.propertyCount();
    for (size_t index = 0; index < count; ++index)
    {
        lumo::BoundProperty property = config.propertyAt(index);
        if (!Kiln::detail::isSerializableProperty(property))
        {
            continue;
        }
        if (const PrefabValue* value = findPrefabValue(property.name()))
        {
            restoreProperty(*value, property);
        }
    }
}

void IComponentDescriptor::revertValueFromPrefab(const std::string& propertyName)
{
    lumo::ReflectedObject config = getConfig();
    lumo::BoundProperty property = config.findPropertyByName(propertyName);
    if (!property.isValid() || !Kiln::detail::isSerializableProperty(property))
    {
        return;
    }
    if (const PrefabValue* value = findPrefabValue(propertyName))
    {
        restoreProperty(*value, property);
        m_revertedProperties.insert(propertyName);
    }
}

void IComponentDescriptor::revertFromPrefab()
{
    restorePrefabProperties();
    for (const PrefabValue& value : m_prefabValues)
    {
        m_revertedProperties.insert(value.name);
    }
}

void IComponentDescriptor::setupOverrides(const ComponentOverrideRecords* records)
{
    m_revertedProperties.clear();
    if (records && applyKeptOverrides(*records))
    {
        return;
    }
    // Always first, so that the overrides of the instance made before never stay.
    restorePrefabProperties();
    if (!records)
    {
        return;
    }
    lumo::ReflectedObject config = getConfig();
    if (!configReflected(config, "apply overrides"))
    {
        return;
    }
    // Only a configuration that restoring sets whole can be kept: the result then depends on
    // nothing but the prefab values and the record. So can each value applied to a data member.
    const bool keepable = m_restoreWhole && m_prefabConfig && !records->empty();
    bool tracked = true;
    std::vector<AppliedOverrides::Entry> entries;
    entries.reserve(keepable ? records->size() : 0);
    // Values applied from their sections now, that a variant only refers to: kept as members of
    // one copy of the configuration taken after the whole record is applied.
    std::vector<ConvertedOverride*> held;
    for (const auto& [name, section] : *records)
    {
        lumo::BoundProperty property = config.findPropertyByName(name);
        const uint64_t stamp = keepable && section ? section->changeStamp() : 0;
        if (keepable)
        {
            tracked = tracked && (!section || stamp != 0);
            entries.push_back({name, stamp, !property.isValid()});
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
        if (stamp != 0 && applyConvertedOverride(stamp, section, property))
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
        // A member held in place.
        if (stamp == 0 || meta->kind() != lumo::MetaProperty::Kind::Field || meta->typeInfo().pointee())
        {
            continue;
        }
        // A section met for the first time is only noted: keeping its value costs more than
        // reading it, which a section never met again would not repay.
        const auto found = m_convertedOverrides.find(stamp);
        const bool metBefore = found != m_convertedOverrides.end() && found->second.section == section.get() &&
                               found->second.property == meta;
        // A section read with a report is never kept: the report is given every time.
        if (metBefore && !readsWithoutReport(section))
        {
            continue;
        }
        if (!metBefore && m_convertedOverrides.size() >= MAX_CONVERTED_OVERRIDES)
        {
            m_convertedOverrides.clear();
            held.clear();
        }
        ConvertedOverride& converted = m_convertedOverrides[stamp];
        converted = {section.get(), meta, metBefore ? property.get() : stel::Variant(), nullptr};
        if (!metBefore)
        {
            continue;
        }
        if (converted.value.isPointer())
        {
            converted.value.reset();
            held.push_back(&converted);
        }
    }
    if (!held.empty())
    {
        const std::shared_ptr<const void> holder = m_copyConfig(config.instance());
        for (ConvertedOverride* converted : held)
        {
            converted->holder = holder;
        }
    }
    if (keepable && tracked)
    {
        keepAppliedOverrides(std::move(entries), *records, config);
    }
}

bool IComponentDescriptor::applyConvertedOverride(uint64_t stamp, const SmartPointer<DataSection>& section,
                                                  lumo::BoundProperty& property) const
{
    const auto found = m_convertedOverrides.find(stamp);
    if (found == m_convertedOverrides.end())
    {
        return false;
    }
    const ConvertedOverride& converted = found->second;
    if (converted.section != section.get() || converted.property != property.metaProperty() ||
        (!converted.holder && converted.value.isEmpty()))
    {
        return false;
    }
    if (converted.holder)
    {
        // A reference to the holder's member: setting copies it in. The holder is only read.
        property.set(converted.property->get(const_cast<void*>(converted.holder.get())));
    }
    else
    {
        property.set(converted.value);
    }
    return true;
}

bool IComponentDescriptor::applyKeptOverrides(const ComponentOverrideRecords& records)
{
    const AppliedOverrides& kept = m_appliedOverrides;
    if (!kept.config || records.size() != kept.entries.size())
    {
        return false;
    }
    // The record's entries, in its order, hold the same names and value sections in the same
    // state: an unchanged stamp is an unchanged tree.
    auto entry = kept.entries.begin();
    for (const auto& [name, section] : records)
    {
        const uint64_t stamp = section ? section->changeStamp() : 0;
        if (entry->name != name || entry->stamp != stamp || (section && stamp == 0))
        {
            return false;
        }
        ++entry;
    }
    const lumo::ReflectedObject config = getConfig();
    if (config.metaObject() != kept.meta)
    {
        return false;
    }
    m_assignConfig(config.instance(), kept.config.get());
    for (const AppliedOverrides::Entry& missing : kept.entries)
    {
        if (missing.missing)
        {
            warnPropertyNotFound(getName(), missing.name);
        }
    }
    return true;
}

void IComponentDescriptor::keepAppliedOverrides(std::vector<AppliedOverrides::Entry> entries,
                                                const ComponentOverrideRecords& records,
                                                const lumo::ReflectedObject& config)
{
    AppliedOverrides& kept = m_appliedOverrides;
    const bool repeated = entries == kept.entries && config.metaObject() == kept.meta;
    kept.config.reset();
    if (repeated && std::all_of(records.begin(), records.end(),
                                [](const auto& entry) { return !entry.second || readsWithoutReport(entry.second); }))
    {
        kept.config = m_copyConfig(config.instance());
        return;
    }
    kept.entries = std::move(entries);
    kept.meta = config.metaObject();
}

ComponentOverrideRecords IComponentDescriptor::getOverrides(const ComponentOverrideRecords* previous)
{
    ComponentOverrideRecords overrides(getName());
    if (m_prefabValues.empty())
    {
        return overrides;
    }
    lumo::ReflectedObject config = getConfig();
    if (!configReflected(config, "compare its values with the prefab's"))
    {
        return overrides;
    }
    const size_t count = config.propertyCount();
    for (size_t index = 0; index < count; ++index)
    {
        const lumo::BoundProperty property = config.propertyAt(index);
        const std::string& name = property.name();
        if (!Kiln::detail::isSerializableProperty(property) || name == XML_DATA_PROPERTY)
        {
            continue;
        }
        const PrefabValue* prefabValue = findPrefabValue(name);
        if (!prefabValue)
        {
            continue;
        }
        SmartPointer<DataSection> section = makeRootSection();
        Kiln::PropertyItem(section).setValue(property);
        // Once overridden, a property stays an override even when its value is the prefab's again,
        // unless the user reverted it.
        const bool kept = previous && previous->hasRecord(name) && !m_revertedProperties.contains(name);
        const bool isOverride = kept || section->compare(prefabValue->section) != 0;
        if (isOverride)
        {
            overrides.setRecord(name, section);
        }
    }
    return overrides;
}

} // namespace Tarn
