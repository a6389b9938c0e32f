/*
 * Keeps at most one annotation variant per type, in insertion order, in a vector that copies of a
 * set share. Both constructors and operator+= feed each value through add. add drops empty
 * variants, merges nested sets and replaces an entry whose type name matches. It reaches storage
 * only through mutableEntries, which copies a shared vector before any change, so other sets
 * holding it stay untouched. Lookups scan linearly, either by pretty name or by std::type_info.
 */
#include "game_objects_serialization/host/reflection/annotations.h"

#include "game_objects_serialization/host/reflection/type_name.h"

namespace lumo
{

Annotations::Annotations(std::initializer_list<stel::Variant> values)
{
    for (const stel::Variant& value : values)
    {
        add(value);
    }
}

Annotations::Annotations(std::vector<stel::Variant> values)
{
    for (stel::Variant& value : values)
    {
        add(std::move(value));
    }
}

const stel::Variant* Annotations::find(std::string_view typeName) const noexcept
{
    if (m_entries)
    {
        for (const Entry& entry : *m_entries)
        {
            // Compares by string content, so a name held at any address matches.
            if (*entry.typeName == typeName)
            {
                return &entry.value;
            }
        }
    }
    return nullptr;
}

const stel::Variant* Annotations::find(const std::type_info& type) const noexcept
{
    if (m_entries)
    {
        for (const Entry& entry : *m_entries)
        {
            // Only the exact stored type matches; a value whose type derives from `type` is not
            // found here.
            if (entry.value.type() == type)
            {
                return &entry.value;
            }
        }
    }
    return nullptr;
}

std::vector<Annotations::Entry>& Annotations::mutableEntries()
{
    // Copy on write: other sets may share the entries.
    if (!m_entries || m_entries.use_count() > 1)
    {
        m_entries =
            m_entries ? std::make_shared<std::vector<Entry>>(*m_entries) : std::make_shared<std::vector<Entry>>();
    }
    return const_cast<std::vector<Entry>&>(*m_entries);
}

void Annotations::add(stel::Variant value)
{
    if (value.isEmpty())
    {
        return;
    }
    // `Annotations{set}` and `{Meta::X{}, set}` pick the list constructor: a set merges in.
    if (const Annotations* nested = value.tryGet<Annotations>())
    {
        *this += *nested;
        return;
    }
    const std::string& typeName = stel::MetaType::name(value.type());
    std::vector<Entry>& entries = mutableEntries();
    for (Entry& entry : entries)
    {
        // The pointer test is a quick path for the same name object; the content test catches
        // equal names held at different addresses.
        if (entry.typeName == &typeName || *entry.typeName == typeName)
        {
            entry.value = std::move(value);
            return;
        }
    }
    entries.push_back({std::move(value), &typeName});
}

Annotations& Annotations::operator+=(const Annotations& other)
{
    if (other.empty() || this == &other)
    {
        return *this;
    }
    if (empty())
    {
        // An empty set just shares other's vector; a later add copies it through mutableEntries.
        m_entries = other.m_entries;
        return *this;
    }
    for (const Entry& entry : *other.m_entries)
    {
        // add replaces entries of the same type, so other's values win.
        add(entry.value);
    }
    return *this;
}

} // namespace lumo
