#include "game_objects_serialization/host/reflection/reflected_object.h"

#include <array>
#include <cstddef>
#include <cstdint>

#include "game_objects_serialization/host/reflection/base_classes.h"
#include "game_objects_serialization/host/reflection/detail/builtin_meta_objects.h"
#include "game_objects_serialization/host/reflection/dynamic_object.h"

namespace lumo
{

namespace
{

struct Resolved
{
    const MetaObject* meta = nullptr;
    void* instance = nullptr;
    const std::type_info* type = nullptr;
    /// Found for a registered base class, the instance converted to it.
    bool viaBase = false;
};

/// What resolving found for a type, kept per thread for the types met last: the lookups hash the
/// type's name, and a configuration's nested objects and links ask for the same few types over
/// and over. Valid while neither the registered meta objects nor the base classes changed.
class ResolvedTypes
{
public:
    enum class Found : uint8_t
    {
        /// Not known here: resolve it.
        UNKNOWN,
        /// The meta object of the type itself (`meta`), whatever the instance.
        OWN,
        /// No meta object at all.
        NONE,
    };

    Found find(const stel::detail::VariantOps& ops, const MetaObject*& meta) const
    {
        const Entry& entry = m_entries[slot(ops)];
        if (entry.ops != &ops || entry.type != ops.type || !current(entry))
        {
            return Found::UNKNOWN;
        }
        meta = entry.meta;
        return entry.found;
    }

    void keep(const stel::detail::VariantOps& ops, Found found, const MetaObject* meta)
    {
        m_entries[slot(ops)] = Entry{&ops, ops.type, meta, MetaObjectManager::instance().generation(),
                                     baseClassesGeneration(), found};
    }

private:
    struct Entry
    {
        const stel::detail::VariantOps* ops = nullptr;
        const std::type_info* type = nullptr;
        const MetaObject* meta = nullptr;
        uint64_t metaGeneration = 0;
        uint64_t basesGeneration = 0;
        Found found = Found::UNKNOWN;
    };

    static size_t slot(const stel::detail::VariantOps& ops)
    {
        return (reinterpret_cast<std::uintptr_t>(&ops) >> 4) % SLOTS;
    }
    static bool current(const Entry& entry)
    {
        return entry.metaGeneration == MetaObjectManager::instance().generation() &&
               entry.basesGeneration == baseClassesGeneration();
    }

    static constexpr size_t SLOTS = 32;
    std::array<Entry, SLOTS> m_entries{};
};

thread_local ResolvedTypes t_resolvedTypes;

/// The meta object of an object of type `ops` at `instance`, looked up afresh (see resolveType).
Resolved lookUpType(const stel::detail::VariantOps& ops, void* instance)
{
    if (*ops.type == typeid(DynamicObject))
    {
        return {&DynamicObject::metaObject(), instance, ops.type};
    }
    if (const MetaObject* builtin = detail::builtinMetaObject(ops))
    {
        return {builtin, instance, ops.type};
    }
    const MetaObjectManager& manager = MetaObjectManager::instance();
    if (const MetaObject* meta = manager.findType(*ops.type))
    {
        return {meta, instance, ops.type};
    }
    Resolved result;
    visitBaseClasses(*ops.type, instance,
                     [&](const std::type_info& base, void* basePointer)
                     {
                         if (const MetaObject* meta = manager.findType(base))
                         {
                             result = {meta, basePointer, ops.type, true};
                             return true;
                         }
                         return false;
                     });
    return result;
}

/// The meta object of an object of type `ops` at `instance`: the dynamic object meta, a built-in
/// collection or event meta, the registered meta of the type, or that of its nearest registered
/// base class (the instance converted to it).
Resolved resolveType(const stel::detail::VariantOps& ops, void* instance)
{
    ResolvedTypes& known = t_resolvedTypes;
    const MetaObject* meta = nullptr;
    switch (known.find(ops, meta))
    {
    case ResolvedTypes::Found::OWN:
        return {meta, instance, ops.type};
    case ResolvedTypes::Found::NONE:
        return {};
    case ResolvedTypes::Found::UNKNOWN:
        break;
    }
    Resolved resolved = lookUpType(ops, instance);
    // A base's meta object comes with the instance converted to the base, which depends on the
    // instance: that case is looked up every time.
    if (!resolved.meta)
    {
        known.keep(ops, ResolvedTypes::Found::NONE, nullptr);
    }
    else if (!resolved.viaBase)
    {
        known.keep(ops, ResolvedTypes::Found::OWN, resolved.meta);
    }
    return resolved;
}

} // namespace

ReflectedObject::ReflectedObject(const stel::Variant& value)
{
    const stel::detail::VariantOps* ops = value.ops();
    // Scalars never have a meta object: the common case of plain values costs no lookup.
    if (!ops || ops->kind != stel::detail::ScalarKind::None)
    {
        return;
    }
    if (ops->pointee)
    {
        void* pointer = value.rawPointer();
        if (!pointer || !ops->pointeeOps)
        {
            return;
        }
        // An object that carries its reflection data is viewed as what it says it is.
        if (Object* object = value.object(); object && object->reflectionMeta())
        {
            const MetaObject* meta = object->reflectionMeta();
            if (void* instance = meta->objectData(value))
            {
                m_meta = meta;
                m_instance = instance;
                m_type = &typeid(*object);
                m_object = object;
                m_owner = value.sharedOwner();
                return;
            }
        }
        Resolved resolved = resolveType(*ops->pointeeOps, pointer);
        if (resolved.meta)
        {
            m_meta = resolved.meta;
            m_instance = resolved.instance;
            m_type = resolved.type;
            m_object = value.object();
            m_owner = value.sharedOwner();
        }
        return;
    }
    // A value: find the meta object first, copy only what can be reflected.
    if (!resolveType(*ops, nullptr).meta)
    {
        return;
    }
    auto copy = std::make_shared<stel::Variant>(value);
    Resolved resolved = resolveType(*ops, copy->data());
    m_meta = resolved.meta;
    m_instance = resolved.instance;
    m_type = resolved.type;
    m_owner = std::move(copy);
}

ReflectedObject::ReflectedObject(const BoundProperty& property) : ReflectedObject(property.get())
{
    if (!isValid())
    {
        return;
    }
    // A member viewed in place lives as long as its owner does.
    if (!m_owner)
    {
        m_owner = property.object().m_owner;
    }
    m_propertyAnnotations = property.annotations();
}

ReflectedObject::ReflectedObject(const MetaObject* meta, void* instance, std::shared_ptr<void> owner)
    : m_meta(meta && instance ? meta : nullptr), m_instance(m_meta ? instance : nullptr),
      m_type(m_meta ? &meta->type() : &typeid(void)), m_owner(m_meta ? std::move(owner) : nullptr)
{
}

const std::string& ReflectedObject::typeName() const
{
    static const std::string empty;
    return m_meta ? m_meta->typeNameOf(m_instance) : empty;
}

std::vector<BoundProperty> ReflectedObject::properties() const
{
    std::vector<BoundProperty> result;
    const size_t count = propertyCount();
    result.reserve(count);
    for (size_t i = 0; i < count; ++i)
    {
        result.push_back(propertyAt(i));
    }
    return result;
}

size_t ReflectedObject::propertyCount() const
{
    return m_meta ? m_meta->propertyCountOf(m_instance) : 0;
}

BoundProperty ReflectedObject::propertyAt(size_t index) const
{
    if (!m_meta)
    {
        return {};
    }
    std::shared_ptr<MetaProperty> property = m_meta->propertyOf(m_instance, index);
    return property ? BoundProperty(*this, std::move(property)) : BoundProperty();
}

BoundProperty ReflectedObject::findPropertyByName(std::string_view name) const
{
    return m_meta ? propertyAt(m_meta->findPropertyIndex(m_instance, name)) : BoundProperty();
}

BoundProperty ReflectedObject::findPropertyByName(std::string_view name, size_t& next) const
{
    if (!m_meta)
    {
        return {};
    }
    const size_t index = m_meta->findPropertyIndexFrom(m_instance, name, next);
    BoundProperty property = propertyAt(index);
    if (property.isValid())
    {
        next = index + 1;
    }
    return property;
}

BoundProperty ReflectedObject::addProperty(const stel::Variant& key, const stel::Variant& value)
{
    if (!m_meta)
    {
        return {};
    }
    std::shared_ptr<MetaProperty> property = m_meta->addPropertyTo(m_instance, key, value);
    return property ? BoundProperty(*this, std::move(property)) : BoundProperty();
}

stel::TextConversion ReflectedObject::addPropertyFromText(std::string_view text)
{
    return m_meta ? m_meta->addPropertyFromText(m_instance, text) : stel::TextConversion::NotDirect;
}

void ReflectedObject::reserveProperties(size_t count)
{
    if (m_meta)
    {
        m_meta->reservePropertiesOf(m_instance, count);
    }
}

bool ReflectedObject::removeProperty(const stel::Variant& key)
{
    std::optional<std::string> name = key.tryCast<std::string>();
    return m_meta && name && m_meta->removePropertyFrom(m_instance, m_meta->findPropertyIndex(m_instance, *name));
}

bool ReflectedObject::removePropertyAt(size_t index)
{
    return m_meta && m_meta->removePropertyFrom(m_instance, index);
}

bool ReflectedObject::clearProperties()
{
    return m_meta && m_meta->clearPropertiesOf(m_instance);
}

Annotations ReflectedObject::annotations() const
{
    if (!m_meta)
    {
        return {};
    }
    Annotations result = m_meta->annotationsOf(m_instance);
    result += m_propertyAnnotations;
    return result;
}

// ---- BoundProperty ------------------------------------------------------------------------------

namespace
{
const std::string& emptyText()
{
    static const std::string empty;
    return empty;
}
const Annotations& emptyAnnotations()
{
    static const Annotations empty;
    return empty;
}
} // namespace

BoundProperty::BoundProperty(ReflectedObject object, std::shared_ptr<MetaProperty> property) noexcept
    : m_object(std::move(object)), m_property(std::move(property))
{
}

const std::string& BoundProperty::name() const noexcept
{
    return m_property ? m_property->name() : emptyText();
}

stel::Variant BoundProperty::get() const
{
    return isValid() ? m_property->get(m_object.m_instance) : stel::Variant();
}

bool BoundProperty::set(const stel::Variant& value, int setterFlags) const
{
    return isValid() && m_property->hasSetter() && m_property->set(m_object.m_instance, value, setterFlags);
}

stel::TextConversion BoundProperty::setText(std::string_view text, int setterFlags) const
{
    // Where set() refuses before converting anything, so does this.
    if (!isValid() || !m_property->hasSetter())
    {
        return stel::TextConversion::Refused;
    }
    return m_property->setText(m_object.m_instance, text, setterFlags);
}

const Annotations& BoundProperty::annotations() const noexcept
{
    return m_property ? m_property->annotations() : emptyAnnotations();
}

const std::string& BoundProperty::propertyType() const noexcept
{
    return m_property ? m_property->typeName() : emptyText();
}

stel::Variant BoundProperty::invoke(const std::vector<stel::Variant>& args) const
{
    const Invoker* invoker = m_property ? m_property->invoker() : nullptr;
    if (!invoker || !m_object.isValid())
    {
        throw stel::BadCast();
    }
    return invoker->invoke(m_object.m_instance, args);
}

} // namespace lumo
