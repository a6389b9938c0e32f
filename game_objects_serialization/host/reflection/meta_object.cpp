/*
 * Implements the reflection core: type queries, default MetaObject behaviour, a fixed property
 * list that can take in a base class's properties, and the process-wide registry.
 * BaseStaticMetaObject builds its list with addProperty and insertBaseProperties. It wraps each
 * base property in a BaseProperty that converts the derived instance to its base part before
 * handing the call to the base's own property. MetaObjectManager maps type_index to meta objects
 * it does not own, behind a shared_mutex, and raises a generation counter after every change.
 * ScopedTypeRegistration ties a registration to its own lifetime.
 */
#include "game_objects_serialization/host/reflection/meta_object.h"

#include <atomic>
#include <mutex>
#include <shared_mutex>
#include <typeindex>
#include <unordered_map>

#include "game_objects_serialization/host/reflection/base_classes.h"
#include "game_objects_serialization/host/reflection/reflected_object.h"
#include "game_objects_serialization/host/reflection/type_name.h"

namespace lumo
{

// ---- TypeInfo ------------------------------------------------------------------------------

const std::string& TypeInfo::name() const
{
    return stel::Utils::getTypePrettyName(*m_type);
}

bool TypeInfo::containsType(const std::type_info& type) const
{
    // isBaseClassOf takes the base first, so this asks whether `type` is a registered base of the
    // held type.
    if (*m_type == type || isBaseClassOf(type, *m_type))
    {
        return true;
    }
    // Only a pointer-like type has a pointee; for a plain value the check above decides alone.
    return m_pointee && (*m_pointee == type || isBaseClassOf(type, *m_pointee));
}

// ---- Invoker, MetaProperty -------------------------------------------------------------------

Invoker::~Invoker() = default;

MetaProperty::MetaProperty(std::string name, const std::type_info& type, const std::type_info* pointee,
                           Annotations annotations, Kind kind, bool hasSetter)
    : m_name(std::move(name)), m_type(&type), m_pointee(pointee), m_typeName(&stel::Utils::getTypePrettyName(type)),
      m_annotations(std::move(annotations)), m_kind(kind), m_hasSetter(hasSetter)
{
}

MetaProperty::~MetaProperty() = default;

void MetaProperty::setValueType(const std::type_info& type, const std::type_info* pointee)
{
    // The pretty name is looked up again only when the type really changes; the pointee is
    // replaced either way.
    if (*m_type != type)
    {
        m_type = &type;
        m_typeName = &stel::Utils::getTypePrettyName(type);
    }
    m_pointee = pointee;
}

// ---- MetaObject -------------------------------------------------------------------------------

MetaObject::MetaObject(std::string name, const std::type_info& type, Annotations annotations)
    : m_name(std::move(name)), m_type(&type), m_annotations(std::move(annotations))
{
}

MetaObject::~MetaObject() = default;

// An explicit instance wins. Otherwise the result is null when the object is viewed through
// another meta object, so a static type still answers and a collection or dynamic object reports
// no properties.
void* MetaObject::resolveInstance(const ReflectedObject& object, void* instance) const
{
    // An object viewed through another meta object is not an instance of this type.
    return instance ? instance : (object.metaObject() == this ? object.instance() : nullptr);
}

size_t MetaObject::propertyCount(const ReflectedObject& object) const
{
    return propertyCountOf(resolveInstance(object, nullptr));
}

std::shared_ptr<MetaProperty> MetaObject::property(const ReflectedObject& object, size_t index, void* instance) const
{
    return propertyOf(resolveInstance(object, instance), index);
}

// A linear scan through the virtual propertyCountOf and propertyOf that skips null entries and
// returns the first match: for names a, b, a, "a" gives 0. npos makes propertyOf return null.
size_t MetaObject::findPropertyIndex(void* instance, std::string_view name) const
{
    const size_t count = propertyCountOf(instance);
    for (size_t i = 0; i < count; ++i)
    {
        std::shared_ptr<MetaProperty> property = propertyOf(instance, i);
        if (property && property->name() == name)
        {
            return i;
        }
    }
    return std::string::npos;
}

// The default ignores the hint, which keeps the answer findPropertyIndex's by construction.
size_t MetaObject::findPropertyIndexFrom(void* instance, std::string_view name, size_t) const
{
    return findPropertyIndex(instance, name);
}

// The instance is ignored: a fixed type reports its own annotations.
const Annotations& MetaObject::annotationsOf(void*) const
{
    return m_annotations;
}

const std::string& MetaObject::typeNameOf(void*) const
{
    return m_name;
}

// These defaults refuse: adding, removing and clearing apply only to collections and dynamic
// objects, which override them.
std::shared_ptr<MetaProperty> MetaObject::addPropertyTo(void*, const stel::Variant&, const stel::Variant&) const
{
    return nullptr;
}

stel::TextConversion MetaObject::addPropertyFromText(void*, std::string_view) const
{
    return stel::TextConversion::NotDirect;
}

void MetaObject::reservePropertiesOf(void*, size_t) const {}

bool MetaObject::removePropertyFrom(void*, size_t) const
{
    return false;
}

bool MetaObject::clearPropertiesOf(void*) const
{
    return false;
}

// Empty means the type cannot be created.
stel::Variant MetaObject::create() const
{
    return {};
}

void* MetaObject::objectData(const stel::Variant& value) const
{
    // Holding the exact type by value, the variant's own storage is the object.
    if (value.type() == *m_type)
    {
        return value.data();
    }
    void* pointer = nullptr;
    // Otherwise the variant is asked for a pointer converted to this type; failure yields null.
    return value.pointerAs(*m_type, pointer) ? pointer : nullptr;
}

bool MetaObject::objectMatches(const stel::Variant& value) const
{
    if (value.type() == *m_type)
    {
        return true;
    }
    const std::type_info* pointee = value.pointeeType();
    // A value of a derived type held directly does not match; only a pointer to one does.
    return pointee && (*pointee == *m_type || isBaseClassOf(*m_type, *pointee));
}

void* MetaObject::cast(void* pointer, const std::type_info& from, const std::type_info& to)
{
    void* result = nullptr;
    // Null when upcast finds no path through the registered base classes.
    return upcast(pointer, from, to, result) ? result : nullptr;
}

// ---- BaseStaticMetaObject ---------------------------------------------------------------------

namespace
{

/// Runs a base class's invoker on the base part of a derived instance.
class BaseInvoker final : public Invoker
{
public:
    BaseInvoker(const Invoker& inner, UpcastFunction upcast)
        : Invoker(inner.signature()), m_inner(inner), m_upcast(upcast)
    {
    }
    stel::Variant invoke(void* instance, const std::vector<stel::Variant>& args) const override
    {
        // A null instance stays null instead of being upcast.
        return m_inner.invoke(instance ? m_upcast(instance) : nullptr, args);
    }

private:
    // This reference points at the invoker owned by the inner property, which BaseProperty keeps
    // alive through m_inner.
    const Invoker& m_inner;
    UpcastFunction m_upcast;
};

/// A base class's property seen from a derived class: the same member, reached through the base
/// part of the derived instance.
class BaseProperty final : public MetaProperty
{
public:
    // The wrapper copies the base property's metadata so that it reports the same name, type, kind
    // and setter as the base member.
    BaseProperty(std::shared_ptr<MetaProperty> inner, UpcastFunction upcast)
        : MetaProperty(inner->name(), inner->type(), inner->typeInfo().pointee(), inner->annotations(), inner->kind(),
                       inner->hasSetter()),
          m_inner(std::move(inner)), m_upcast(upcast)
    {
        // Only members with a callable part (methods, events) get a wrapped invoker.
        if (const Invoker* invoker = m_inner->invoker())
        {
            m_invoker = std::make_unique<BaseInvoker>(*invoker, m_upcast);
        }
    }

    const Invoker* invoker() const noexcept override { return m_invoker.get(); }
    stel::Variant get(void* instance) const override { return m_inner->get(base(instance)); }
    bool set(void* instance, const stel::Variant& value, int setterFlags) const override
    {
        return m_inner->set(base(instance), value, setterFlags);
    }
    stel::TextConversion setText(void* instance, std::string_view text, int setterFlags) const override
    {
        return m_inner->setText(base(instance), text, setterFlags);
    }
    void* address(void* instance) const override { return m_inner->address(base(instance)); }

private:
    void* base(void* instance) const { return instance ? m_upcast(instance) : nullptr; }

    std::shared_ptr<MetaProperty> m_inner;
    UpcastFunction m_upcast;
    // Declared after m_inner, so it is destroyed first, while the invoker it references still
    // exists.
    std::unique_ptr<Invoker> m_invoker;
};

} // namespace

BaseStaticMetaObject::BaseStaticMetaObject(std::string name, const std::type_info& type, Annotations annotations)
    : MetaObject(std::move(name), type, std::move(annotations))
{
}

BaseStaticMetaObject::~BaseStaticMetaObject() = default;

void BaseStaticMetaObject::addProperty(std::shared_ptr<MetaProperty> property)
{
    // Null properties are dropped, so every entry in m_properties is non-null.
    if (property)
    {
        m_properties.push_back(std::move(property));
        noteName(m_properties.size() - 1);
    }
}

void BaseStaticMetaObject::noteName(size_t index)
{
    const std::string& name = m_properties[index]->name();
    // The flag is sticky: once set, the scan stops and it is never cleared. For existing a, b,
    // adding a finds a match at i = 0 and sets it.
    for (size_t i = 0; i < m_properties.size() && !m_sharedNames; ++i)
    {
        m_sharedNames = i != index && m_properties[i]->name() == name;
    }
}

// Only properties listed with a null instance are taken, so a base that needs an instance to list
// them contributes none.
void BaseStaticMetaObject::insertBaseProperties(const MetaObject& base, UpcastFunction upcast)
{
    const size_t count = base.propertyCountOf(nullptr);
    for (size_t i = 0; i < count; ++i)
    {
        if (std::shared_ptr<MetaProperty> property = base.propertyOf(nullptr, i))
        {
            // Each base property goes after the earlier base ones and before the class's own. With
            // own [x] and a base [a1, a2], the list becomes [a1, x] and then [a1, a2, x].
            m_properties.insert(m_properties.begin() + static_cast<std::ptrdiff_t>(m_basePropertyCount),
                                std::make_shared<BaseProperty>(std::move(property), upcast));
            noteName(m_basePropertyCount++);
        }
    }
}

size_t BaseStaticMetaObject::propertyCountOf(void*) const
{
    return m_properties.size();
}

std::shared_ptr<MetaProperty> BaseStaticMetaObject::propertyOf(void*, size_t index) const
{
    return index < m_properties.size() ? m_properties[index] : nullptr;
}

// No null check is needed because both paths that fill m_properties skip null.
size_t BaseStaticMetaObject::findPropertyIndex(void*, std::string_view name) const
{
    for (size_t i = 0; i < m_properties.size(); ++i)
    {
        if (m_properties[i]->name() == name)
        {
            return i;
        }
    }
    return std::string::npos;
}

size_t BaseStaticMetaObject::findPropertyIndexFrom(void* instance, std::string_view name, size_t hint) const
{
    // With shared names, a hit at the hint could be a later duplicate, so the full scan answers
    // the first one. A hint past the end also falls back to the scan.
    if (!m_sharedNames && hint < m_properties.size() && m_properties[hint]->name() == name)
    {
        return hint;
    }
    return findPropertyIndex(instance, name);
}

// ---- MetaObjectManager ------------------------------------------------------------------------

struct MetaObjectManager::Impl
{
    // Lookups share the lock; registration and unregistration take it exclusively.
    mutable std::shared_mutex mutex;
    // Not owned: a registration holds the pointer only while its owner keeps it registered.
    std::unordered_map<std::type_index, const MetaObject*> byType;
    /// Raised, under the lock, after every change of byType.
    std::atomic<uint64_t> generation{1};
};

MetaObjectManager::MetaObjectManager() : m_impl(std::make_unique<Impl>()) {}

MetaObjectManager::~MetaObjectManager() = default;

MetaObjectManager& MetaObjectManager::instance()
{
    // A function-local static, constructed once on first use, even across threads.
    static MetaObjectManager manager;
    return manager;
}

bool MetaObjectManager::registerType(const MetaObject* meta)
{
    if (!meta)
    {
        return false;
    }
    std::unique_lock lock(m_impl->mutex);
    // try_emplace never replaces an existing entry; a refusal leaves the generation unchanged.
    if (!m_impl->byType.try_emplace(std::type_index(meta->type()), meta).second)
    {
        return false;
    }
    // The release pairs with the acquire in generation().
    m_impl->generation.fetch_add(1, std::memory_order_release);
    return true;
}

bool MetaObjectManager::unregisterType(const MetaObject* meta)
{
    if (!meta)
    {
        return false;
    }
    std::unique_lock lock(m_impl->mutex);
    auto it = m_impl->byType.find(std::type_index(meta->type()));
    // Only the meta object actually registered can remove the entry, so an owner whose
    // registration was refused cannot unregister another one.
    if (it == m_impl->byType.end() || it->second != meta)
    {
        return false;
    }
    m_impl->byType.erase(it);
    m_impl->generation.fetch_add(1, std::memory_order_release);
    return true;
}

const MetaObject* MetaObjectManager::findType(const std::type_info& type) const
{
    std::shared_lock lock(m_impl->mutex);
    auto it = m_impl->byType.find(std::type_index(type));
    return it == m_impl->byType.end() ? nullptr : it->second;
}

uint64_t MetaObjectManager::generation() const noexcept
{
    return m_impl->generation.load(std::memory_order_acquire);
}

const MetaObject* MetaObjectManager::findTypeByName(std::string_view name) const
{
    std::shared_lock lock(m_impl->mutex);
    // A linear scan over an unordered map: if two meta objects share a display name, which one is
    // returned is unspecified.
    for (const auto& [type, meta] : m_impl->byType)
    {
        if (meta->name() == name)
        {
            return meta;
        }
    }
    return nullptr;
}

// ---- ScopedTypeRegistration -------------------------------------------------------------------

ScopedTypeRegistration::ScopedTypeRegistration(const MetaObject& meta)
    : m_meta(&meta), m_registered(MetaObjectManager::instance().registerType(&meta))
{
}

ScopedTypeRegistration::~ScopedTypeRegistration()
{
    // Unregisters only what this object itself registered.
    if (m_registered)
    {
        MetaObjectManager::instance().unregisterType(m_meta);
    }
}

} // namespace lumo
