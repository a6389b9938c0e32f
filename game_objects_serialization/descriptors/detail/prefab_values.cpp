#include "game_objects_serialization/descriptors/detail/prefab_values.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

#include "game_objects_serialization/prefab_format/detail/link_value.h"
#include "game_objects_serialization/override_records/component_override_records.h"
#include "game_objects_serialization/prefab_format/detail/property_item.h"
#include "game_objects_serialization/prefab_format/prefab_tags.h"
#include "game_objects_serialization/prefab_format/property_item.h"

namespace Tarn::detail
{

namespace
{

/// Never an override: the raw data some script types keep of themselves.
constexpr std::string_view XML_DATA_PROPERTY = "XmlData";

SmartPointer<DataSection> makeRootSection()
{
    return SmartPointer<DataSection>(new XMLSection(ROOT_SECTION_TAG));
}

/// A plain value's or a link's section as PropertyItem::setValue writes it: the tag of its one
/// child and that child's text.
struct PlainForm
{
    std::string_view tag;
    std::string text;
};

/// Printable ASCII, which a section holds exactly as written and never refuses.
bool printable(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c <= 0x7e; });
}

/// The section `value` is written as, when it is a plain value or a link whose text is printable:
/// written from it, the section is the one an item writes, without the item. Other values are
/// written through an item.
std::optional<PlainForm> plainForm(const stel::Variant& value)
{
    std::string scratch;
    const std::optional<Kiln::detail::WrittenLeaf> leaf =
        Kiln::detail::writtenLeaf(value, Kiln::detail::writtenType(value), scratch);
    if (!leaf || !printable(leaf->text))
    {
        return std::nullopt;
    }
    return PlainForm{leaf->tag, std::string(leaf->text)};
}

/// Whether two plain values are the same number or flag to the bit, or the same string or uuid: of
/// one type, so written as one text. False for every other value (their texts decide).
bool sameScalarBits(const stel::Variant& a, const stel::Variant& b)
{
    const stel::detail::VariantOps* ops = a.ops();
    if (!ops || !b.ops() || ops->isEnum || *ops->type != *b.ops()->type)
    {
        return false;
    }
    size_t size = 0;
    switch (ops->kind)
    {
    case stel::detail::ScalarKind::Bool:
    case stel::detail::ScalarKind::Char:
    case stel::detail::ScalarKind::SignedChar:
    case stel::detail::ScalarKind::UnsignedChar:
        size = 1;
        break;
    case stel::detail::ScalarKind::Short:
    case stel::detail::ScalarKind::UnsignedShort:
        size = sizeof(short);
        break;
    case stel::detail::ScalarKind::Int:
    case stel::detail::ScalarKind::UnsignedInt:
        size = sizeof(int);
        break;
    case stel::detail::ScalarKind::Long:
    case stel::detail::ScalarKind::UnsignedLong:
        size = sizeof(long);
        break;
    case stel::detail::ScalarKind::LongLong:
    case stel::detail::ScalarKind::UnsignedLongLong:
        size = sizeof(long long);
        break;
    case stel::detail::ScalarKind::Float:
        size = sizeof(float);
        break;
    case stel::detail::ScalarKind::Double:
        size = sizeof(double);
        break;
    case stel::detail::ScalarKind::String:
        return *static_cast<const std::string*>(a.data()) == *static_cast<const std::string*>(b.data());
    case stel::detail::ScalarKind::Uuid:
        return *static_cast<const Uuid*>(a.data()) == *static_cast<const Uuid*>(b.data());
    default:
        return false;
    }
    return std::memcmp(a.data(), b.data(), size) == 0;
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

/// How many properties `object` has besides its methods (a method is no state), when every one of
/// them is a serializable data member, so that a value written for each sets all of the object's
/// state; none when some property is not.
std::optional<size_t> serializableFieldCount(const lumo::ReflectedObject& object)
{
    size_t members = 0;
    const size_t count = object.propertyCount();
    for (size_t index = 0; index < count; ++index)
    {
        const lumo::BoundProperty property = object.propertyAt(index);
        if (property.isMethod())
        {
            continue;
        }
        if (!Kiln::detail::isSerializableProperty(property) ||
            property.metaProperty()->kind() != lumo::MetaProperty::Kind::Field)
        {
            return std::nullopt;
        }
        ++members;
    }
    return members;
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
    const std::optional<size_t> members = serializableFieldCount(nested);
    return members && *members == item.subItemsCount();
}

/// `text` converted to the type of `value`, a data member's value of type `type`, as setting the
/// member from the text sets it; none when the value is of another type or the text does not
/// convert.
std::optional<stel::Variant> convertedText(const stel::Variant& value, const std::type_info& type,
                                           const std::string& text)
{
    stel::Variant converted = value;
    if (converted.type() != type || !stel::VariantConverter::convert(converted, stel::Variant(text)))
    {
        return std::nullopt;
    }
    return converted;
}

/// `value` (a plain value written as printable text) converted from its text to its own type, as
/// reading it back sets it; none when the text does not convert back.
std::optional<stel::Variant> readBack(const stel::Variant& value, const std::type_info& type)
{
    const std::optional<PlainForm> form = plainForm(value);
    if (!form || form->tag != Kiln::PrefabTags::VALUE_TAG)
    {
        return std::nullopt;
    }
    return convertedText(value, type, form->text);
}

/// The elements of the collection `property` holds, each converted from the text written for it,
/// when every element is written as printable plain text and converts back: writing the collection
/// and reading it back then holds exactly these values. None otherwise.
std::optional<std::vector<stel::Variant>> plainElements(const lumo::BoundProperty& property)
{
    const lumo::ReflectedObject collection(property);
    const size_t count = collection.propertyCount();
    std::vector<stel::Variant> elements;
    elements.reserve(count);
    for (size_t index = 0; index < count; ++index)
    {
        const lumo::BoundProperty element = collection.propertyAt(index);
        std::optional<stel::Variant> converted = readBack(element.get(), element.metaProperty()->type());
        if (!converted)
        {
            return std::nullopt;
        }
        elements.push_back(std::move(*converted));
    }
    return elements;
}

/// The serializable members of the nested object `property` holds, each converted from the text
/// written for it, when every member is a data member written as printable plain text, converts
/// back and has a name of its own: writing the object and reading it back then sets exactly these
/// values. None otherwise.
std::optional<std::vector<stel::Variant>> plainMembers(const lumo::BoundProperty& property)
{
    const lumo::ReflectedObject object(property);
    if (!object.isValid())
    {
        return std::nullopt;
    }
    const std::optional<size_t> fields = serializableFieldCount(object);
    if (!fields)
    {
        return std::nullopt;
    }
    std::vector<stel::Variant> members;
    members.reserve(*fields);
    std::vector<std::string_view> names;
    names.reserve(*fields);
    const size_t count = object.propertyCount();
    for (size_t index = 0; index < count; ++index)
    {
        const lumo::BoundProperty member = object.propertyAt(index);
        if (!Kiln::detail::isSerializableProperty(member))
        {
            continue;
        }
        const std::string& name = member.name();
        if (std::find(names.begin(), names.end(), name) != names.end())
        {
            return std::nullopt;
        }
        names.push_back(name);
        std::optional<stel::Variant> converted = readBack(member.get(), member.metaProperty()->type());
        if (!converted)
        {
            return std::nullopt;
        }
        members.push_back(std::move(*converted));
    }
    if (members.size() != *fields)
    {
        return std::nullopt;
    }
    return members;
}

} // namespace

PrefabValues::PrefabValues(const lumo::ReflectedObject& config, const std::string& component, ConfigCopier copy,
                           ConfigAssigner assign)
{
    if (copy && config.metaObject())
    {
        m_taken = std::make_shared<Taken>();
        m_taken->config = copy(config.instance());
        m_taken->meta = config.metaObject();
        m_taken->component = component;
        m_taken->copy = copy;
        m_taken->assign = assign;
        return;
    }
    m_stored = take(config, component, copy, assign, nullptr);
}

void PrefabValues::derive() const
{
    Taken& taken = *m_taken;
    std::call_once(taken.derived,
                   [&taken]
                   {
                       // The copy is nobody else's: reading the values back normalizes it in place.
                       const lumo::ReflectedObject config(taken.meta, const_cast<void*>(taken.config.get()));
                       taken.stored = take(config, taken.component, taken.copy, taken.assign, taken.config);
                       taken.config.reset();
                   });
    m_stored = taken.stored;
}

std::shared_ptr<const PrefabValues::Stored> PrefabValues::take(const lumo::ReflectedObject& config,
                                                               const std::string& component, ConfigCopier copy,
                                                               ConfigAssigner assign,
                                                               const std::shared_ptr<const void>& own)
{
    auto stored = std::make_shared<Stored>();
    stored->assign = assign;
    const bool snapshotKept = copy && config.metaObject();
    const size_t count = config.propertyCount();
    for (size_t index = 0; index < count; ++index)
    {
        const lumo::BoundProperty property = config.propertyAt(index);
        if (!Kiln::detail::isSerializableProperty(property))
        {
            continue;
        }
        const auto [position, added] = stored->positions.try_emplace(property.name(), stored->values.size());
        if (added)
        {
            stored->values.push_back(makeValue(property, index, copy != nullptr, snapshotKept));
        }
        else
        {
            // A name given twice keeps the last value; positions no longer say which property
            // gets it, so restoring goes by name.
            // Restored by name, so never from its members' values.
            stored->values[position->second] = makeValue(property, index, copy != nullptr, false);
            stored->values[position->second].property.reset();
        }
    }
    if (!copy)
    {
        return stored;
    }
    const bool whole = assign && restorableWhole(config, stored->values);
    const bool someFromSnapshot = std::any_of(stored->values.begin(), stored->values.end(),
                                              [](const Value& value) { return value.fromSnapshot && value.property; });
    if (!whole && !someFromSnapshot)
    {
        return stored;
    }
    // The configuration is made to hold exactly what restoring puts back (the same values whenever
    // their text reads back as written), and that is what the snapshot keeps.
    if (!stored->values.empty())
    {
        PrefabValues reading;
        reading.m_stored = stored;
        reading.restoreEach(config, component);
    }
    stored->snapshot = own ? own : copy(config.instance());
    stored->meta = config.metaObject();
    stored->whole = whole;
    // What the snapshot restores needs no other form: a member restored from it holds exactly its
    // converted value, and its section, which only comparing reads, is rendered from it again when
    // asked for. Restoring one value another way (another type's property) reads its section.
    for (Value& value : stored->values)
    {
        if (whole && !value.converted.isEmpty())
        {
            value.converted = stel::Variant();
            value.fromSnapshot = true;
        }
        // A link of a configuration restored whole comes back with the snapshot too; alone, by
        // its uuid.
        if (value.property && (value.fromSnapshot || (whole && value.link)))
        {
            value.item.reset();
            value.members.reset();
            if (stored->meta)
            {
                value.section = nullptr;
                value.text = std::string();
                value.textTag = {};
            }
        }
    }
    return stored;
}

PrefabValues::Value PrefabValues::makeValue(const lumo::BoundProperty& property, size_t index, bool canCopy,
                                            bool restoredBySnapshot)
{
    Value value;
    value.name = property.name();
    value.property = property.metaProperty();
    value.index = index;
    const stel::Variant current = property.get();
    // Most values are plain or links: their forms come from the text alone, and the section is
    // written only if something reads it (a configuration restored whole never does).
    if (std::optional<PlainForm> form = plainForm(current))
    {
        value.text = std::move(form->text);
        value.textTag = form->tag;
        if (value.textTag == Kiln::PrefabTags::LINK_TAG)
        {
            Uuid uuid;
            if (uuid.fromString(value.text))
            {
                value.link = uuid;
            }
            return value;
        }
        // As below: a data member set from text gets the text converted to its type.
        if (value.property->kind() == lumo::MetaProperty::Kind::Field)
        {
            if (std::optional<stel::Variant> converted = convertedText(current, value.property->type(), value.text))
            {
                value.converted = std::move(*converted);
            }
            value.linkFree = true;
        }
        return value;
    }
    // A nested object or a collection of plain values held in place comes back whole with the
    // snapshot: what the item would tell of it is told from the values themselves.
    if (restoredBySnapshot && canCopy && value.property->kind() == lumo::MetaProperty::Kind::Field &&
        !value.property->typeInfo().pointee())
    {
        const Kiln::PropertyItem::PropertyType type = Kiln::detail::writtenType(current);
        const bool elements = type == Kiln::PropertyItem::PropertyType::Collection;
        if (elements || type == Kiln::PropertyItem::PropertyType::Object)
        {
            if (std::optional<std::vector<stel::Variant>> members =
                    elements ? plainElements(property) : plainMembers(property))
            {
                value.fromSnapshot = true;
                value.linkFree = !members->empty();
                value.members = std::move(members);
                value.elements = elements;
                return value;
            }
        }
    }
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
            if (std::optional<stel::Variant> converted =
                    convertedText(current, value.property->type(), item->getSimpleValue()))
            {
                value.converted = std::move(*converted);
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
        value.fromSnapshot = canCopy && value.property->kind() == lumo::MetaProperty::Kind::Field &&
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

bool PrefabValues::restorableWhole(const lumo::ReflectedObject& config, const std::vector<Value>& values)
{
    const std::optional<size_t> members = serializableFieldCount(config);
    // A link's value is its uuid; the game object it resolves to is set anew for every instance.
    return members && *members == values.size() &&
           std::all_of(values.begin(), values.end(),
                       [](const Value& value)
                       { return value.property && (!value.converted.isEmpty() || value.fromSnapshot || value.link); });
}

const SmartPointer<DataSection>& PrefabValues::section(const Value& value) const
{
    const Stored& values = stored();
    const std::lock_guard<std::mutex> lock(values.rendering);
    if (!value.section && !value.textTag.empty())
    {
        value.section = makeRootSection();
        value.section->appendString(value.textTag, value.text);
        value.text = std::string();
        value.textTag = {};
    }
    if (!value.section)
    {
        // The snapshot holds exactly what restoring puts back, so its member renders as the value
        // an instance starts from.
        const lumo::ReflectedObject snapshot(values.meta, const_cast<void*>(values.snapshot.get()));
        value.section = valueSection(lumo::BoundProperty(snapshot, value.property));
    }
    return value.section;
}

bool PrefabValues::equalsPlain(const Value& value, const lumo::BoundProperty& property) const
{
    const stel::Variant currentValue = property.get();
    const Stored& values = stored();
    if (values.whole && values.snapshot)
    {
        // The stored text was written from the snapshot's value: the same number to the bit is the
        // same text, told without writing either.
        const lumo::ReflectedObject snapshot(values.meta, const_cast<void*>(values.snapshot.get()));
        if (sameScalarBits(currentValue, lumo::BoundProperty(snapshot, value.property).get()))
        {
            return true;
        }
    }
    const std::optional<PlainForm> current = plainForm(currentValue);
    if (!current)
    {
        return false;
    }
    const std::lock_guard<std::mutex> lock(values.rendering);
    if (!value.textTag.empty())
    {
        return value.textTag == current->tag && value.text == current->text;
    }
    if (value.section || !values.snapshot)
    {
        return false;
    }
    // What section() would render from the snapshot, without rendering it.
    const lumo::ReflectedObject snapshot(values.meta, const_cast<void*>(values.snapshot.get()));
    const std::optional<PlainForm> prefab = plainForm(lumo::BoundProperty(snapshot, value.property).get());
    return prefab && prefab->tag == current->tag && prefab->text == current->text;
}

namespace
{

/// Nested objects compared member by member at most this deep; deeper ones compare their sections.
constexpr size_t MEMBER_COMPARE_DEPTH = 8;

/// Whether the sections an item writes for `current` and for `prefab` would be the same, told from
/// the objects' members; false when that is not known.
bool sameWrittenValue(const lumo::BoundProperty& current, const lumo::BoundProperty& prefab, size_t depth)
{
    using Type = Kiln::PropertyItem::PropertyType;
    const stel::Variant currentValue = current.get();
    const stel::Variant prefabValue = prefab.get();
    const Type type = Kiln::detail::writtenType(currentValue);
    if (type != Kiln::detail::writtenType(prefabValue))
    {
        return false;
    }
    if (type == Type::Simple && sameScalarBits(currentValue, prefabValue))
    {
        return true;
    }
    if (type == Type::Simple || type == Type::Link)
    {
        const std::optional<PlainForm> currentForm = plainForm(currentValue);
        const std::optional<PlainForm> prefabForm = plainForm(prefabValue);
        return currentForm && prefabForm && currentForm->tag == prefabForm->tag &&
               currentForm->text == prefabForm->text;
    }
    if (type != Type::Object || depth == 0)
    {
        return false;
    }
    // Written as PropertyItem::setObjectValue writes an object: its serializable members in order,
    // each with its name, its asset flag and its value.
    const lumo::ReflectedObject currentObject(current);
    const lumo::ReflectedObject prefabObject(prefab);
    const size_t count = currentObject.propertyCount();
    if (currentObject.metaObject() != prefabObject.metaObject() || count != prefabObject.propertyCount())
    {
        return false;
    }
    for (size_t index = 0; index < count; ++index)
    {
        const lumo::BoundProperty currentMember = currentObject.propertyAt(index);
        const lumo::BoundProperty prefabMember = prefabObject.propertyAt(index);
        const bool written = Kiln::detail::isSerializableProperty(currentMember);
        if (currentMember.name() != prefabMember.name() ||
            written != Kiln::detail::isSerializableProperty(prefabMember))
        {
            return false;
        }
        if (written && (Kiln::propertyIsAsset(currentMember) != Kiln::propertyIsAsset(prefabMember) ||
                        !sameWrittenValue(currentMember, prefabMember, depth - 1)))
        {
            return false;
        }
    }
    return true;
}

} // namespace

bool PrefabValues::equalsByMembers(const Value& value, const lumo::BoundProperty& property) const
{
    if (Kiln::detail::writtenType(property.get()) != Kiln::PropertyItem::PropertyType::Object)
    {
        return false;
    }
    const Stored& values = stored();
    const std::lock_guard<std::mutex> lock(values.rendering);
    if (value.section || !values.snapshot)
    {
        return false;
    }
    const lumo::ReflectedObject snapshot(values.meta, const_cast<void*>(values.snapshot.get()));
    return sameWrittenValue(property, lumo::BoundProperty(snapshot, value.property), MEMBER_COMPARE_DEPTH);
}

PrefabValues PrefabValues::withoutSnapshot() const
{
    // Restoring without the snapshot reads each value's section.
    for (const Value& value : stored().values)
    {
        section(value);
    }
    auto copied = std::make_shared<Stored>(stored());
    copied->snapshot.reset();
    copied->meta = nullptr;
    copied->whole = false;
    PrefabValues values;
    values.m_stored = std::move(copied);
    values.m_reverted = m_reverted;
    return values;
}

const PrefabValues::Value* PrefabValues::find(const std::string& name) const
{
    const Stored& values = stored();
    const auto found = values.positions.find(name);
    return found == values.positions.end() ? nullptr : &values.values[found->second];
}

void PrefabValues::restoreProperty(const Value& value, lumo::BoundProperty& property,
                                   const std::string& component) const
{
    if (!value.converted.isEmpty() && property.metaProperty() == value.property)
    {
        property.set(value.converted);
        return;
    }
    if (value.fromSnapshot && stored().snapshot && property.metaProperty() == value.property)
    {
        // A reference to the snapshot's member: setting copies it in. The snapshot is only read.
        property.set(value.property->get(const_cast<void*>(stored().snapshot.get())));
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
    if (value.members && value.elements && property.metaProperty() == value.property)
    {
        // As reading the collection back: cleared, then each element added and set.
        lumo::ReflectedObject collection(property.get());
        collection.clearProperties();
        for (const stel::Variant& element : *value.members)
        {
            collection.addProperty(stel::Variant(), stel::Variant()).set(element);
        }
        return;
    }
    if (value.members && property.metaProperty() == value.property)
    {
        const lumo::ReflectedObject object(property);
        const std::vector<stel::Variant>& members = *value.members;
        size_t next = 0;
        const size_t count = object.propertyCount();
        for (size_t index = 0; index < count && next < members.size(); ++index)
        {
            const lumo::BoundProperty member = object.propertyAt(index);
            if (Kiln::detail::isSerializableProperty(member))
            {
                member.set(members[next++]);
            }
        }
        return;
    }
    Kiln::detail::ValueRead read{component, property.name(), nullptr, nullptr};
    if (value.item)
    {
        Kiln::detail::setupItem(*value.item, property, nullptr, read);
    }
    else
    {
        Kiln::detail::setupPropertyFromSection(section(value), property, read);
    }
}

bool PrefabValues::restoreByPosition(const lumo::ReflectedObject& config, const std::string& component) const
{
    const lumo::MetaObject* meta = config.metaObject();
    if (!meta)
    {
        return false;
    }
    // The same meta property at the same position is the same serializable property: meta
    // properties never change once declared.
    for (const Value& value : stored().values)
    {
        if (!value.property || meta->property(config, value.index) != value.property)
        {
            return false;
        }
    }
    for (const Value& value : stored().values)
    {
        lumo::BoundProperty property(config, value.property);
        restoreProperty(value, property, component);
    }
    return true;
}

void PrefabValues::restoreEach(const lumo::ReflectedObject& config, const std::string& component) const
{
    if (restoreByPosition(config, component))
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
        if (const Value* value = find(property.name()))
        {
            restoreProperty(*value, property, component);
        }
    }
}

PrefabValues::LinkFreeWalk PrefabValues::linkFreeWalk() const
{
    LinkFreeWalk walk;
    const std::vector<Value>& values = stored().values;
    walk.m_next = values.data();
    walk.m_end = walk.m_next + values.size();
    return walk;
}

void PrefabValues::revert(lumo::BoundProperty& property, const std::string& component)
{
    if (const Value* value = find(property.name()))
    {
        restoreProperty(*value, property, component);
        m_reverted.insert(value->name);
    }
}

void PrefabValues::noteAllReverted()
{
    for (const Value& value : stored().values)
    {
        m_reverted.insert(value.name);
    }
}

void PrefabValues::collectOverrides(const lumo::ReflectedObject& config, const ComponentOverrideRecords* previous,
                                    ComponentOverrideRecords& overrides) const
{
    const size_t count = config.propertyCount();
    for (size_t index = 0; index < count; ++index)
    {
        const lumo::BoundProperty property = config.propertyAt(index);
        const std::string& name = property.name();
        if (!Kiln::detail::isSerializableProperty(property) || name == XML_DATA_PROPERTY)
        {
            continue;
        }
        const Value* value = find(name);
        if (!value)
        {
            continue;
        }
        const bool before = overriddenBefore(previous, name);
        if (!before && (equalsPlain(*value, property) || equalsByMembers(*value, property)))
        {
            continue;
        }
        SmartPointer<DataSection> current = valueSection(property);
        if (before || current->compare(section(*value)) != 0)
        {
            overrides.setRecord(name, current);
        }
    }
}

ValueProvenance PrefabValues::provenance(const lumo::ReflectedObject& config, const std::string& name,
                                         const ComponentOverrideRecords* overrides,
                                         const lumo::ReflectedObject& defaults) const
{
    using Source = ValueProvenance::Source;
    const lumo::BoundProperty property = config.findPropertyByName(name);
    const Value* value = find(name);
    if (!value || !property.isValid() || !Kiln::detail::isSerializableProperty(property) || name == XML_DATA_PROPERTY)
    {
        return {};
    }
    const SmartPointer<DataSection>& prefab = section(*value);
    const bool prefabValue = valueSection(property)->compare(prefab) == 0;
    if (overriddenBefore(overrides, name) || !prefabValue)
    {
        return {Source::Override, prefabValue};
    }
    const lumo::BoundProperty fallback = defaults.isValid() ? defaults.findPropertyByName(name) : lumo::BoundProperty();
    const bool typeDefault = fallback.isValid() && valueSection(fallback)->compare(prefab) == 0;
    return {typeDefault ? Source::TypeDefault : Source::Prefab, false};
}

SmartPointer<DataSection> PrefabValues::valueSection(const lumo::BoundProperty& property)
{
    SmartPointer<DataSection> section = makeRootSection();
    if (const std::optional<PlainForm> form = plainForm(property.get()))
    {
        section->appendString(form->tag, form->text);
        return section;
    }
    Kiln::PropertyItem(section).setValue(property);
    return section;
}

bool PrefabValues::overriddenBefore(const ComponentOverrideRecords* previous, const std::string& name) const
{
    // Once overridden, a property stays an override even when its value is the prefab's again,
    // unless the user reverted it.
    return previous && previous->hasRecord(name) && !m_reverted.contains(name);
}

} // namespace Tarn::detail
