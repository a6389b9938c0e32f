/*
 * Implements DynamicObject, a bag of named properties, and the single meta object through which
 * every bag is reflected. Each property is a MetaProperty subclass that ignores the instance
 * pointer it is given. Value properties hold their variant themselves, and method properties hold
 * a shared invoker wrapping a std::function. The copy constructor clones each property so that
 * copies do not share values, while moves just transfer the vector. DynamicMetaObject casts the
 * instance pointer to DynamicObject and forwards counting, lookup, adding and removal to that bag.
 * For a null instance it falls back to its own name and annotations.
 */
#include "game_objects_serialization/host/reflection/dynamic_object.h"

#include "game_objects_serialization/host/reflection/type_name.h"

namespace lumo
{

namespace
{

/// A value property of a dynamic object: the property holds the value itself.
class DynamicValueProperty final : public MetaProperty
{
public:
    // The recorded value type and pointee type come from the initial variant; an empty variant
    // records the empty type until a first set.
    DynamicValueProperty(std::string name, stel::Variant value, Annotations annotations, bool hasSetter)
        : MetaProperty(std::move(name), value.type(), value.pointeeType(), std::move(annotations), Kind::Dynamic,
                       hasSetter),
          m_value(std::move(value))
    {
    }

    std::shared_ptr<MetaProperty> clone() const
    {
        // Makes a new property with its own variant, so setting the clone leaves the original
        // unchanged.
        return std::make_shared<DynamicValueProperty>(name(), m_value, annotations(), hasSetter());
    }

    stel::Variant get(void*) const override
    {
        const stel::detail::VariantOps* ops = m_value.ops();
        // Types whose operations offer a reference get a variant pointing into m_value, so edits
        // through it change the bag; other types get a copy of the value.
        return ops && ops->reference ? ops->reference(m_value.data()) : m_value;
    }

    bool set(void*, const stel::Variant& value, int) const override
    {
        if (!hasSetter())
        {
            return false;
        }
        // An empty property takes any value, and a value of the same type is assigned directly.
        // Otherwise the new value is converted into a copy of the current one, so the property
        // keeps its type; if conversion fails, the old value stays.
        if (m_value.isEmpty() || value.type() == m_value.type())
        {
            m_value = value;
        }
        else
        {
            stel::Variant converted = m_value;
            if (!stel::VariantConverter::convert(converted, value))
            {
                return false;
            }
            m_value = std::move(converted);
        }
        // The property is never a const object: it is made by its bag, which owns it.
        const_cast<DynamicValueProperty*>(this)->setValueType(m_value.type(), m_value.pointeeType());
        return true;
    }

    // Points into the variant's own storage, so it stays valid only while this property holds that
    // value.
    void* address(void*) const override { return m_value.data(); }

private:
    // A meta property is shared and handed out as const; the value is the bag's state.
    mutable stel::Variant m_value;
};

class DynamicMethodInvoker final : public Invoker
{
public:
    DynamicMethodInvoker(std::vector<std::string> signature, DynamicObject::Method method)
        : Invoker(std::move(signature)), m_method(std::move(method))
    {
    }
    // The instance is ignored; the callable sees only the argument list.
    stel::Variant invoke(void*, const std::vector<stel::Variant>& args) const override { return m_method(args); }

private:
    DynamicObject::Method m_method;
};

class DynamicMethodProperty final : public MetaProperty
{
public:
    DynamicMethodProperty(std::string name, std::shared_ptr<const DynamicMethodInvoker> invoker,
                          Annotations annotations)
        : MetaProperty(std::move(name), typeid(DynamicObject::Method), nullptr, std::move(annotations), Kind::Method,
                       false),
          m_invoker(std::move(invoker))
    {
    }

    std::shared_ptr<MetaProperty> clone() const
    {
        return std::make_shared<DynamicMethodProperty>(name(), m_invoker, annotations());
    }

    // The invoker is shared, so clones of this property call the same callable.
    const Invoker* invoker() const noexcept override { return m_invoker.get(); }
    stel::Variant get(void*) const override { return {}; }
    bool set(void*, const stel::Variant&, int) const override { return false; }

private:
    std::shared_ptr<const DynamicMethodInvoker> m_invoker;
};

// A bag only ever stores the two property classes above, through addProperty and addMethod, so
// anything that is not a value property is a method property.
std::shared_ptr<MetaProperty> cloneProperty(const std::shared_ptr<MetaProperty>& property)
{
    if (auto* value = dynamic_cast<const DynamicValueProperty*>(property.get()))
    {
        return value->clone();
    }
    return static_cast<const DynamicMethodProperty&>(*property).clone();
}

DynamicObject& bag(void* instance)
{
    // Requires `instance` to point to a DynamicObject; the meta object is only reached for values
    // of that type.
    return *static_cast<DynamicObject*>(instance);
}

/// Reflects every dynamic object: properties, annotations and type name are the instance's own.
class DynamicMetaObject final : public MetaObject
{
public:
    // This fixed name serves when an instance is null or has an empty type name of its own.
    DynamicMetaObject() : MetaObject("lumo::DynamicObject", typeid(DynamicObject), Annotations()) {}

    size_t propertyCountOf(void* instance) const override { return instance ? bag(instance).propertyCount() : 0; }
    std::shared_ptr<MetaProperty> propertyOf(void* instance, size_t index) const override
    {
        return instance ? bag(instance).propertyAt(index) : nullptr;
    }
    size_t findPropertyIndex(void* instance, std::string_view name) const override
    {
        return instance ? bag(instance).findProperty(name) : std::string::npos;
    }
    const Annotations& annotationsOf(void* instance) const override
    {
        return instance ? bag(instance).annotations() : annotations();
    }
    const std::string& typeNameOf(void* instance) const override
    {
        return instance && !bag(instance).typeName().empty() ? bag(instance).typeName() : name();
    }
    std::shared_ptr<MetaProperty> addPropertyTo(void* instance, const stel::Variant& key,
                                                const stel::Variant& value) const override
    {
        // The key must cast to a string. addProperty then rejects an empty name or one already
        // taken, and this returns null.
        std::optional<std::string> name = key.tryCast<std::string>();
        if (!instance || !name || !bag(instance).addProperty(*name, value))
        {
            return nullptr;
        }
        // addProperty appends, so the new property is the last one.
        return bag(instance).propertyAt(bag(instance).propertyCount() - 1);
    }
    bool removePropertyFrom(void* instance, size_t index) const override
    {
        return instance && bag(instance).removePropertyAt(index);
    }
    bool clearPropertiesOf(void* instance) const override
    {
        if (!instance)
        {
            return false;
        }
        bag(instance).clear();
        return true;
    }
    // Makes new instances as std::shared_ptr<DynamicObject>, the form in which bags are reflected.
    stel::Variant create() const override { return std::make_shared<DynamicObject>(); }
};

} // namespace

DynamicObject::DynamicObject(std::string typeName, Annotations annotations)
    : m_typeName(std::move(typeName)), m_annotations(std::move(annotations))
{
}

DynamicObject::DynamicObject(const DynamicObject& other)
    : m_typeName(other.m_typeName), m_annotations(other.m_annotations)
{
    m_properties.reserve(other.m_properties.size());
    for (const std::shared_ptr<MetaProperty>& property : other.m_properties)
    {
        // Cloning gives the copy its own values instead of sharing the source's property objects.
        m_properties.push_back(cloneProperty(property));
    }
}

DynamicObject& DynamicObject::operator=(const DynamicObject& other)
{
    if (this != &other)
    {
        // Builds the full copy first, so a throw while cloning leaves *this unchanged, and only
        // then moves it in.
        DynamicObject copy(other);
        *this = std::move(copy);
    }
    return *this;
}

DynamicObject::DynamicObject(DynamicObject&&) noexcept = default;
DynamicObject& DynamicObject::operator=(DynamicObject&&) noexcept = default;
DynamicObject::~DynamicObject() = default;

bool DynamicObject::addProperty(std::string name, stel::Variant value, Annotations annotations, bool hasSetter)
{
    // Names are kept unique and non-empty; the duplicate check is a linear scan.
    if (name.empty() || findProperty(name) != std::string::npos)
    {
        return false;
    }
    m_properties.push_back(
        std::make_shared<DynamicValueProperty>(std::move(name), std::move(value), std::move(annotations), hasSetter));
    return true;
}

bool DynamicObject::addMethod(std::string name, std::vector<std::string> signature, Method method,
                              Annotations annotations)
{
    // A null callable is rejected, as are empty or duplicate names.
    if (name.empty() || !method || findProperty(name) != std::string::npos)
    {
        return false;
    }
    auto invoker = std::make_shared<const DynamicMethodInvoker>(std::move(signature), std::move(method));
    m_properties.push_back(
        std::make_shared<DynamicMethodProperty>(std::move(name), std::move(invoker), std::move(annotations)));
    return true;
}

bool DynamicObject::removeProperty(std::string_view name)
{
    // An unknown name gives npos, which fails the range check in removePropertyAt, so the call
    // returns false.
    return removePropertyAt(findProperty(name));
}

bool DynamicObject::removePropertyAt(size_t index)
{
    if (index >= m_properties.size())
    {
        return false;
    }
    m_properties.erase(m_properties.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}

void DynamicObject::clear()
{
    m_properties.clear();
}

std::shared_ptr<MetaProperty> DynamicObject::propertyAt(size_t index) const
{
    return index < m_properties.size() ? m_properties[index] : nullptr;
}

size_t DynamicObject::findProperty(std::string_view name) const noexcept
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

stel::Variant DynamicObject::value(std::string_view name) const
{
    const size_t index = findProperty(name);
    // Passes a null instance, since bag properties ignore it and read their own value.
    return index == std::string::npos ? stel::Variant() : m_properties[index]->get(nullptr);
}

bool DynamicObject::setValue(std::string_view name, const stel::Variant& value)
{
    const size_t index = findProperty(name);
    // Value properties apply the conversion rules of their set; method properties always refuse.
    return index != std::string::npos && m_properties[index]->set(nullptr, value, 0);
}

const MetaObject& DynamicObject::metaObject()
{
    // One shared instance serves every bag, because each query reads the bag it is handed.
    static const DynamicMetaObject meta;
    return meta;
}

} // namespace lumo
