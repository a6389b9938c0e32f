/*
 * Builds the meta objects that reflection supplies without registration. Collection types get one
 * that exposes each element as a property named by its decimal index. std::function event types
 * get one with no properties. builtinMetaObject caches one instance per operations table in a
 * static map, guarded by a mutex, for the life of the process. Element properties are made lazily
 * and cached in the collection meta object, and every vector of that type shares them. They
 * therefore hold only an index and the operations table, and each call checks the index against
 * the size of the vector it is given.
 */
#include "game_objects_serialization/host/reflection/detail/builtin_meta_objects.h"

#include <charconv>
#include <mutex>
#include <unordered_map>

#include "game_objects_serialization/host/reflection/type_name.h"

namespace lumo::detail
{

namespace
{

/// Element `index` of a collection. Element properties are shared by every collection of one
/// type, so each answers for whatever vector it is given.
class ElementProperty final : public MetaProperty
{
public:
    // Takes the element type and pointee type from the element operations and passes true as the
    // has-setter flag.
    ElementProperty(const stel::detail::CollectionOps& ops, size_t index)
        : MetaProperty(std::to_string(index), *ops.element->type, ops.element->pointee, Annotations(), Kind::Element,
                       true),
          m_ops(ops), m_index(index)
    {
    }

    stel::Variant get(void* instance) const override
    {
        // A null instance or an index past the current size yields an empty variant. This can
        // happen because the vector may have shrunk since the property was handed out.
        return instance && m_index < m_ops.size(instance) ? m_ops.get(instance, m_index) : stel::Variant();
    }
    bool set(void* instance, const stel::Variant& value, int) const override
    {
        return instance && m_index < m_ops.size(instance) && m_ops.set(instance, m_index, value);
    }
    stel::TextConversion setText(void* instance, std::string_view text, int) const override
    {
        // NotDirect tells the caller to take the generic road when the element type has no text
        // setter; Refused means the element does not exist in this vector.
        if (!m_ops.setText)
        {
            return stel::TextConversion::NotDirect;
        }
        return instance && m_index < m_ops.size(instance) ? m_ops.setText(instance, m_index, text)
                                                          : stel::TextConversion::Refused;
    }

private:
    // Refers to the table given to the constructor; the table is not copied.
    const stel::detail::CollectionOps& m_ops;
    size_t m_index;
};

/// std::vector<T>: elements are properties named by their index, "0", "1"...
class CollectionMetaObject final : public MetaObject
{
public:
    CollectionMetaObject(const stel::detail::VariantOps& ops)
        : MetaObject(stel::Utils::getTypePrettyName(*ops.type), *ops.type, Annotations{Meta::Collection{}}),
          m_ops(*ops.collection)
    {
    }

    size_t propertyCountOf(void* instance) const override { return instance ? m_ops.size(instance) : 0; }

    std::shared_ptr<MetaProperty> propertyOf(void* instance, size_t index) const override
    {
        return instance && index < m_ops.size(instance) ? element(index) : nullptr;
    }

    size_t findPropertyIndex(void* instance, std::string_view name) const override
    {
        size_t index = 0;
        const char* end = name.data() + name.size();
        // Only a whole unsigned decimal below the size is accepted. With three elements, "2" gives
        // 2 and "02" also gives 2, while "3", "-1", " 1" and "1x" give npos.
        auto [stop, error] = std::from_chars(name.data(), end, index);
        const bool valid = error == std::errc() && stop == end && instance && index < m_ops.size(instance);
        return valid ? index : std::string::npos;
    }

    std::shared_ptr<MetaProperty> addPropertyTo(void* instance, const stel::Variant&,
                                                const stel::Variant& value) const override
    {
        if (!instance || !m_ops.append)
        {
            return nullptr;
        }
        // Appends a default element first and then sets it; the key is ignored. If the set fails,
        // the new element is erased again, leaving the vector as it was.
        m_ops.append(instance);
        const size_t index = m_ops.size(instance) - 1;
        if (!value.isEmpty() && !m_ops.set(instance, index, value))
        {
            m_ops.erase(instance, index);
            return nullptr;
        }
        return element(index);
    }

    stel::TextConversion addPropertyFromText(void* instance, std::string_view text) const override
    {
        // Without a text setter (or room for a default element) the generic road decides, as
        // addPropertyTo and the element's set would.
        if (!instance || !m_ops.append || !m_ops.setText)
        {
            return stel::TextConversion::NotDirect;
        }
        m_ops.append(instance);
        // The text is converted straight into the element just appended, at index size minus one.
        return m_ops.setText(instance, m_ops.size(instance) - 1, text);
    }

    void reservePropertiesOf(void* instance, size_t count) const override
    {
        if (instance)
        {
            m_ops.reserve(instance, count);
        }
    }

    bool removePropertyFrom(void* instance, size_t index) const override
    {
        if (!instance || index >= m_ops.size(instance))
        {
            return false;
        }
        m_ops.erase(instance, index);
        return true;
    }

    bool clearPropertiesOf(void* instance) const override
    {
        if (!instance)
        {
            return false;
        }
        m_ops.clear(instance);
        return true;
    }

private:
    // Grows the cache up to `index`: asking for 3 with two cached creates elements 2 and 3. The
    // mutex guards the cache because the meta object is shared and handed out as const.
    std::shared_ptr<MetaProperty> element(size_t index) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        while (m_elements.size() <= index)
        {
            // The new element's index is the cache's current size, so each cached property's name
            // matches its position.
            m_elements.push_back(std::make_shared<ElementProperty>(m_ops, m_elements.size()));
        }
        return m_elements[index];
    }

    const stel::detail::CollectionOps& m_ops;
    mutable std::mutex m_mutex;
    mutable std::vector<std::shared_ptr<MetaProperty>> m_elements;
};

/// std::function<...>: an event, with no properties.
class EventMetaObject final : public MetaObject
{
public:
    explicit EventMetaObject(const stel::detail::VariantOps& ops)
        : MetaObject(stel::Utils::getTypePrettyName(*ops.type), *ops.type, Annotations{Meta::EventProp{}})
    {
    }
    size_t propertyCountOf(void*) const override { return 0; }
    std::shared_ptr<MetaProperty> propertyOf(void*, size_t) const override { return nullptr; }
};

} // namespace

const MetaObject* builtinMetaObject(const stel::detail::VariantOps& ops)
{
    // Types that are neither collections nor functions get null, and nothing is cached for them.
    if (!ops.collection && !ops.isFunction)
    {
        return nullptr;
    }
    // Keyed by the operations table: each library has its own table (and element operations) for
    // a type, and a meta object must call the operations of the library that made the value.
    static std::mutex mutex;
    // The map owns each meta object until the process ends, so the returned pointers stay valid.
    static std::unordered_map<const stel::detail::VariantOps*, std::unique_ptr<MetaObject>> metas;
    std::lock_guard<std::mutex> lock(mutex);
    // operator[] inserts a null entry the first time, which the check below then fills.
    std::unique_ptr<MetaObject>& meta = metas[&ops];
    if (!meta)
    {
        meta = ops.collection ? std::unique_ptr<MetaObject>(std::make_unique<CollectionMetaObject>(ops))
                              : std::make_unique<EventMetaObject>(ops);
    }
    return meta.get();
}

} // namespace lumo::detail
