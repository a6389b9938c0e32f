#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "game_objects_serialization/host/gos_host_export.h"
#include "game_objects_serialization/host/reflection/annotations.h"
#include "game_objects_serialization/host/reflection/base_classes.h"
#include "game_objects_serialization/host/reflection/variant.h"

namespace lumo
{

class ReflectedObject;

/// @brief The native type of a reflected value. For a pointer or shared pointer it also knows the
/// pointee, which is the object the value reflects.
class GOS_HOST_API TypeInfo
{
public:
    TypeInfo() noexcept = default;
    explicit TypeInfo(const std::type_info& type, const std::type_info* pointee = nullptr) noexcept
        : m_type(&type), m_pointee(pointee)
    {
    }

    const std::type_info& type() const noexcept { return *m_type; }
    /// The pointee type of a pointer type; null otherwise.
    const std::type_info* pointee() const noexcept { return m_pointee; }
    /// The pretty name of the type.
    const std::string& name() const;
    /// True when the type, or the pointee of a pointer type, is `type` or derives from it through
    /// registered base classes.
    bool containsType(const std::type_info& type) const;

private:
    const std::type_info* m_type = &typeid(void);
    const std::type_info* m_pointee = nullptr;
};

/// @brief The callable part of a reflected member.
class GOS_HOST_API Invoker
{
public:
    explicit Invoker(std::vector<std::string> signature) : m_signature(std::move(signature)) {}
    virtual ~Invoker();
    Invoker(const Invoker&) = delete;
    Invoker& operator=(const Invoker&) = delete;

    /// Pretty type names: for a method the return type then the argument types; for an event the
    /// one name of its std::function type.
    const std::vector<std::string>& signature() const noexcept { return m_signature; }
    /// Calls the member on the object at `instance` (of the declaring type). Arguments are cast to
    /// the parameter types: a wrong count or an argument that does not cast throws stel::BadCast.
    /// A void result is an empty variant.
    virtual stel::Variant invoke(void* instance, const std::vector<stel::Variant>& args) const = 0;

private:
    std::vector<std::string> m_signature;
};

/// @brief One reflected member of a type: a field, a getter/setter property, a method, an element of
/// a collection or a property of a dynamic object. Meta properties are shared and immutable once
/// declared (a dynamic object's properties change with their object).
///
/// `instance` arguments are the address of an object of the declaring meta object's type.
class GOS_HOST_API MetaProperty
{
public:
    enum class Kind : uint8_t
    {
        Field,
        Property,
        Method,
        Element,
        Dynamic,
    };

    MetaProperty(std::string name, const std::type_info& type, const std::type_info* pointee, Annotations annotations,
                 Kind kind, bool hasSetter);
    virtual ~MetaProperty();
    MetaProperty(const MetaProperty&) = delete;
    MetaProperty& operator=(const MetaProperty&) = delete;

    const std::string& name() const noexcept { return m_name; }
    /// The native type of the value (a method's function type, e.g. int (int, int)).
    const std::type_info& type() const noexcept { return *m_type; }
    /// The pretty name of type().
    const std::string& typeName() const noexcept { return *m_typeName; }
    TypeInfo typeInfo() const noexcept { return TypeInfo(*m_type, m_pointee); }
    const Annotations& annotations() const noexcept { return m_annotations; }
    Kind kind() const noexcept { return m_kind; }
    bool isMethod() const noexcept { return m_kind == Kind::Method; }
    bool hasSetter() const noexcept { return m_hasSetter; }

    /// The callable part of methods and events; null for other members.
    virtual const Invoker* invoker() const noexcept { return nullptr; }
    /// The value: a copy for value types, a pointer to the member for in-place types (reflected
    /// classes, collections, events). Empty for methods.
    virtual stel::Variant get(void* instance) const = 0;
    /// Sets the value from `value`, converting it to the member's type. False when there is no
    /// setter or the value does not convert; the member is then unchanged.
    virtual bool set(void* instance, const stel::Variant& value, int setterFlags) const = 0;
    /// Sets the value from `text` as set(instance, stel::Variant(std::string(text)), setterFlags)
    /// would, with the same result and value, without making the string or the variant, for a
    /// member whose type converts from text by the converter's built-in rule alone
    /// (stel::detail::kTextDirect). NotDirect, and nothing done, for any other member: call set.
    virtual stel::TextConversion setText(void* /*instance*/, std::string_view /*text*/, int /*setterFlags*/) const
    {
        return stel::TextConversion::NotDirect;
    }
    /// The address of the member inside `instance`; null for members that are not stored there.
    virtual void* address(void* /*instance*/) const { return nullptr; }

protected:
    /// For members whose type follows their value (dynamic objects).
    void setValueType(const std::type_info& type, const std::type_info* pointee);

private:
    std::string m_name;
    const std::type_info* m_type;
    const std::type_info* m_pointee;
    const std::string* m_typeName;
    Annotations m_annotations;
    Kind m_kind;
    bool m_hasSetter;
};

/// @brief The reflected description of a type: its name, class annotations and properties in
/// declaration order.
///
/// The virtual interface works on instances (`instance`: the address of an object of type(), or
/// null when there is no instance); the forms taking a ReflectedObject use that object's instance
/// when the object is viewed through this meta object.
class GOS_HOST_API MetaObject
{
public:
    MetaObject(std::string name, const std::type_info& type, Annotations annotations);
    virtual ~MetaObject();

    /// The display name, e.g. "Tarn::Kiln::ILinkConfig".
    const std::string& name() const noexcept { return m_name; }
    const std::type_info& type() const noexcept { return *m_type; }
    /// The class annotations.
    const Annotations& annotations() const noexcept { return m_annotations; }

    size_t propertyCount(const ReflectedObject& object) const;
    /// The property at `index` (below propertyCount); null past the end. `instance`, when given,
    /// is used instead of the object's.
    std::shared_ptr<MetaProperty> property(const ReflectedObject& object, size_t index, void* instance = nullptr) const;

    /// Number of properties. Static types answer without an instance; collections and dynamic
    /// objects have none without one.
    virtual size_t propertyCountOf(void* instance) const = 0;
    virtual std::shared_ptr<MetaProperty> propertyOf(void* instance, size_t index) const = 0;
    /// Index of the first property named `name`; npos when there is none.
    virtual size_t findPropertyIndex(void* instance, std::string_view name) const;
    /// findPropertyIndex, looking at `hint` first: a reader that meets the properties in their
    /// declaration order passes the index after the last one it found, and nearly always hits at
    /// once. The answer is findPropertyIndex's whatever the hint.
    virtual size_t findPropertyIndexFrom(void* instance, std::string_view name, size_t hint) const;
    /// The annotations of the instance (those of a dynamic object are its own).
    virtual const Annotations& annotationsOf(void* instance) const;
    /// The type name of the instance (a dynamic object's is its own).
    virtual const std::string& typeNameOf(void* instance) const;

    /// Appends a property (collections: an element, set from `value` unless it is empty; dynamic
    /// objects: a property named `key` holding `value`). Null when not supported or refused.
    virtual std::shared_ptr<MetaProperty> addPropertyTo(void* instance, const stel::Variant& key,
                                                        const stel::Variant& value) const;
    /// Collections whose elements convert from text without a variant: appends a default element
    /// and sets it from `text` as the new element's setText does. The element stays, with its
    /// default value, when the text is Refused. NotDirect, and nothing done, for anything else.
    virtual stel::TextConversion addPropertyFromText(void* instance, std::string_view text) const;
    /// Collections: makes room for `count` properties in all, so that adding up to them moves none
    /// of them. Nothing for other types.
    virtual void reservePropertiesOf(void* instance, size_t count) const;
    virtual bool removePropertyFrom(void* instance, size_t index) const;
    virtual bool clearPropertiesOf(void* instance) const;

    /// A variant holding a new instance (a std::shared_ptr); empty when the type cannot be created.
    virtual stel::Variant create() const;
    /// The address of the object of this type that `value` holds or points to; null otherwise.
    virtual void* objectData(const stel::Variant& value) const;
    /// Whether `value` holds or points to an object of this type.
    virtual bool objectMatches(const stel::Variant& value) const;

    /// The fixed list of properties, in declaration order, of a type that has one (a static type,
    /// whatever the instance); null otherwise. Lets a walk read the properties in place, with no
    /// lookup or cast per property.
    virtual const std::vector<std::shared_ptr<MetaProperty>>* fixedProperties() const noexcept { return nullptr; }

    /// Converts a pointer between a class and its registered bases; null when impossible.
    static void* cast(void* pointer, const std::type_info& from, const std::type_info& to);

protected:
    // Built by value (see StaticMetaObject), then never reassigned.
    MetaObject(const MetaObject&) = default;
    MetaObject(MetaObject&&) noexcept = default;
    MetaObject& operator=(const MetaObject&) = delete;
    MetaObject& operator=(MetaObject&&) = delete;

private:
    void* resolveInstance(const ReflectedObject& object, void* instance) const;

    std::string m_name;
    const std::type_info* m_type;
    Annotations m_annotations;
};

/// @brief A meta object with a fixed list of properties, the base of StaticMetaObject<T>.
class GOS_HOST_API BaseStaticMetaObject : public MetaObject
{
public:
    BaseStaticMetaObject(std::string name, const std::type_info& type, Annotations annotations);
    ~BaseStaticMetaObject() override;

    /// Appends `property` (declaration order).
    void addProperty(std::shared_ptr<MetaProperty> property);
    const std::vector<std::shared_ptr<MetaProperty>>& properties() const noexcept { return m_properties; }
    const std::vector<std::shared_ptr<MetaProperty>>* fixedProperties() const noexcept override
    {
        return &m_properties;
    }

    size_t propertyCountOf(void* instance) const override;
    std::shared_ptr<MetaProperty> propertyOf(void* instance, size_t index) const override;
    size_t findPropertyIndex(void* instance, std::string_view name) const override;
    size_t findPropertyIndexFrom(void* instance, std::string_view name, size_t hint) const override;

protected:
    BaseStaticMetaObject(const BaseStaticMetaObject&) = default;
    BaseStaticMetaObject(BaseStaticMetaObject&&) noexcept = default;

    /// Inserts the properties of a base class before the class's own ones.
    void insertBaseProperties(const MetaObject& base, UpcastFunction upcast);

private:
    /// Notes whether the property just placed at `index` shares its name with another one.
    void noteName(size_t index);

    std::vector<std::shared_ptr<MetaProperty>> m_properties;
    size_t m_basePropertyCount = 0;
    /// Whether two properties share a name (a class may redeclare one of its base's): a hinted
    /// lookup that hits a shared name must still answer the first of them.
    bool m_sharedNames = false;
};

/// @brief The process-wide registry of meta objects by native type. It lives in the host library,
/// so it is one registry for every library and program of the process; types are matched by
/// type_index, never by type_info address.
class GOS_HOST_API MetaObjectManager
{
public:
    static MetaObjectManager& instance();

    /// Registers `meta` for its type. False (and nothing changes) when `meta` is null or another
    /// meta object is registered for the type.
    bool registerType(const MetaObject* meta);
    /// Unregisters `meta`; false when it is not the one registered for its type.
    bool unregisterType(const MetaObject* meta);
    /// The meta object registered for `type`; null when none is.
    const MetaObject* findType(const std::type_info& type) const;
    /// The meta object registered under the display name `name`; null when none is.
    const MetaObject* findTypeByName(std::string_view name) const;
    /// Changes (grows) with every registration and unregistration, and is never 0: a lookup made
    /// after reading a generation stays the answer for as long as the generation does.
    uint64_t generation() const noexcept;

private:
    MetaObjectManager();
    ~MetaObjectManager();
    MetaObjectManager(const MetaObjectManager&) = delete;
    MetaObjectManager& operator=(const MetaObjectManager&) = delete;

    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

/// @brief Registers a meta object for as long as it lives (library load to unload, or one test).
class GOS_HOST_API ScopedTypeRegistration
{
public:
    explicit ScopedTypeRegistration(const MetaObject& meta);
    ~ScopedTypeRegistration();
    ScopedTypeRegistration(const ScopedTypeRegistration&) = delete;
    ScopedTypeRegistration& operator=(const ScopedTypeRegistration&) = delete;

    /// False when another meta object held the type, so this one was not registered.
    bool registered() const noexcept { return m_registered; }

private:
    const MetaObject* m_meta;
    bool m_registered;
};

} // namespace lumo
