#include "game_objects_serialization/detail/xml_serialize_components_items.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/erase.hpp>
#include <boost/algorithm/string/replace.hpp>
#include <boost/algorithm/string/split.hpp>

#include "game_objects_serialization/descriptors/component_descriptor.h"
#include "game_objects_serialization/host/data_section_text_writer.h"
#include "game_objects_serialization/host/debug_message.h"
#include "game_objects_serialization/host/framework/link_config.h"
#include "game_objects_serialization/host/framework/script_parameter.h"
#include "game_objects_serialization/prefab_format/detail/property_item.h"
#include "game_objects_serialization/prefab_format/prefab_tags.h"
#include "game_objects_serialization/xml_serialize_components_tags.h"

namespace SerializeXML
{

using Tarn::DataSection;
using Tarn::SmartPointer;
using PropertyType = Tarn::Kiln::PropertyItem::PropertyType;

namespace
{

using namespace Tarn::Kiln::PrefabTags;

// The tests that decide what the visual script editor sees of a member.
bool isHidden(const lumo::Annotations& annotations)
{
    return annotations.contain<Meta::NonVSE>();
}

bool isEvent(const lumo::Annotations& annotations)
{
    return annotations.contain<Meta::EventProp>();
}

bool isCollection(const lumo::Annotations& annotations)
{
    return annotations.contain<Meta::Collection>();
}

bool isMetaAsset(const lumo::Annotations& annotations)
{
    return annotations.contain<Meta::View::Path>() || annotations.contain<Meta::View::ImagePath>();
}

/// The file patterns of the annotations' files filter, each followed by a blank; "" without a
/// filter. A filter without a function offers no pattern, like a missing one.
std::string assetTypeOf(const lumo::Annotations& annotations, const lumo::BoundProperty& argument)
{
    const Meta::FilesFilter* filter = annotations.get<Meta::FilesFilter>();
    if (!filter || !*filter)
    {
        return {};
    }
    std::string result;
    for (const std::string& pattern : (*filter)(argument))
    {
        result += pattern;
        result += ' ';
    }
    return result;
}

/// The asset type of a member that is an asset; "" (and the filter is not asked) otherwise.
std::string assetTypeIf(bool asset, const lumo::Annotations& annotations, const lumo::BoundProperty& argument)
{
    return asset ? assetTypeOf(annotations, argument) : std::string();
}

// The passes below describe a component type into an entry of either form: the items over
// sections of a catalogue tree (VsePropertyItem, VseComponentItem::Impl), or the catalogue's text
// written straight (TextEntry, TextComponent). One set of passes keeps the two forms equal.

/// Adds a nested entry of `parent` (one of a run sharing `container`) and writes its name, type
/// and asset children, in this order.
template <class Entry>
Entry* addDescribedSubItem(Entry& parent, typename Entry::Container& container, bool elementType, std::string_view name,
                           std::string_view type, bool asset, const lumo::Annotations& annotations,
                           const lumo::BoundProperty& filterArgument)
{
    Entry* item = parent.addSubItem(elementType, container);
    if (!item)
    {
        return nullptr;
    }
    item->appendText(NAME_TAG, name);
    item->appendText(PROPERTY_TYPE_TAG, type);
    item->appendAsset(asset, assetTypeIf(asset, annotations, filterArgument));
    return item;
}

/// A script parameter wrapping exactly one property is described by that property; any other
/// property describes itself.
/// Whether values of `type` are script parameters. The answer depends only on the registered base
/// classes, so it is kept per type for as long as they stay the same: a catalogue asks it for
/// every configuration field and script member, and they are mostly of a few types.
bool isScriptParameter(const lumo::TypeInfo& type)
{
    struct Known
    {
        const std::type_info* type;
        const std::type_info* pointee;
        bool scriptParameter;
    };
    constexpr size_t MAX_KNOWN = 64;
    thread_local std::vector<Known> known;
    thread_local uint64_t knownGeneration = 0;
    // Read before asking: a change made meanwhile raises the generation, so the answer is asked
    // again next time.
    const uint64_t generation = lumo::baseClassesGeneration();
    if (generation != knownGeneration)
    {
        known.clear();
        knownGeneration = generation;
    }
    for (const Known& entry : known)
    {
        if (entry.type == &type.type() && entry.pointee == type.pointee())
        {
            return entry.scriptParameter;
        }
    }
    const bool scriptParameter = type.containsType(typeid(Tarn::Kiln::IScriptParameter));
    if (known.size() < MAX_KNOWN)
    {
        known.push_back({&type.type(), type.pointee(), scriptParameter});
    }
    return scriptParameter;
}

/// `inner` holds the inner property when there is one; the common case copies nothing.
const lumo::BoundProperty& describedProperty(const lumo::BoundProperty& property, lumo::BoundProperty& inner)
{
    if (!isScriptParameter(property.typeInfo()))
    {
        return property;
    }
    const lumo::ReflectedObject wrapper(property.get());
    if (wrapper.propertyCount() != 1)
    {
        return property;
    }
    inner = wrapper.propertyAt(0);
    return inner;
}

/// Adds one argument per comma-separated piece of the parenthesised part of `signature` (see
/// VsePropertyItem::parseEventSignature).
template <class Entry>
void addSignatureArguments(Entry& entry, const std::string& signature)
{
    // A plain scan rather than regular expressions: the standard library's matcher recurses once
    // per character, so a long signature text overflowed the stack. The scan finds what the
    // pattern "[(].*[)]" finds (its "." stops at a line end): the first "(" that a ")" follows on
    // the same line, up to the last ")" of that line.
    std::string_view list;
    for (size_t open = signature.find('('); open != std::string::npos;)
    {
        const size_t lineEnd = std::min(signature.find_first_of("\r\n", open), signature.size());
        const size_t close = std::string_view(signature).substr(0, lineEnd).rfind(')');
        if (close != std::string::npos && close > open)
        {
            list = std::string_view(signature).substr(open, close - open + 1);
            break;
        }
        open = signature.find('(', lineEnd);
    }
    // Nested parentheses are flattened: every one of them goes, the commas stay.
    std::string inner(list);
    std::erase_if(inner, [](char c) { return c == '(' || c == ')'; });
    // Nothing but commas (or nothing at all) is no argument.
    if (inner.find_first_not_of(',') == std::string::npos)
    {
        return;
    }
    // The pieces as ranges of `inner`, not copies.
    std::vector<boost::iterator_range<std::string::const_iterator>> pieces;
    boost::algorithm::split(pieces, std::as_const(inner), boost::is_any_of(","), boost::token_compress_off);
    entry.reserveSubItems(pieces.size());
    typename Entry::Container container;
    const std::string_view text(inner);
    for (const auto& piece : pieces)
    {
        entry.addEventArgument(text.substr(static_cast<size_t>(piece.begin() - inner.cbegin()), piece.size()),
                               container);
    }
}

/// Every type name of the signature followed by ";".
std::string signatureText(const lumo::Invoker* invoker)
{
    std::string result;
    if (invoker)
    {
        for (const std::string& type : invoker->signature())
        {
            result += type;
            result += ';';
        }
    }
    return result;
}

template <class Entry>
void writeMethod(Entry& entry, const lumo::Invoker* invoker)
{
    entry.setType(PropertyType::Method);
    entry.appendText(METHOD_TAG, "true");
    entry.appendText(PROPERTY_TYPE_TAG, signatureText(invoker));
}

/// Parses the signature texts of an event member that name a std::function. A member without an
/// invoker has no signature list, and so no arguments.
template <class Entry>
void addEventArguments(Entry& entry, const lumo::MetaProperty& member)
{
    const lumo::Invoker* invoker = member.invoker();
    if (!invoker)
    {
        return;
    }
    for (const std::string& text : invoker->signature())
    {
        if (text.find("std::function") != std::string::npos)
        {
            addSignatureArguments(entry, text);
        }
    }
}

template <class Entry>
void classifyByMeta(Entry& entry, const std::shared_ptr<lumo::MetaProperty>& member);

/// Nested members of a reflected type, described from its meta object alone: no instance of the
/// type exists while the catalogue is built.
template <class Entry>
void addMetaMembers(Entry& entry, const std::shared_ptr<lumo::MetaProperty>& member)
{
    const lumo::MetaObject* meta = lumo::MetaObjectManager::instance().findType(member->type());
    if (!meta)
    {
        return;
    }
    // Not an instance of the type: static meta objects answer without one.
    const lumo::ReflectedObject object{stel::Variant(member)};
    const size_t count = meta->propertyCount(object);
    typename Entry::Container container;
    for (size_t index = 0; index < count; ++index)
    {
        const std::shared_ptr<lumo::MetaProperty> sub = meta->property(object, index, nullptr);
        if (!sub || sub->invoker() || isHidden(sub->annotations()))
        {
            continue;
        }
        Entry* item = addDescribedSubItem(entry, container, false, sub->name(), sub->typeName(),
                                          isMetaAsset(sub->annotations()), sub->annotations(), lumo::BoundProperty());
        if (!item)
        {
            return;
        }
        classifyByMeta(*item, sub);
    }
}

template <class Entry>
void classifyByMeta(Entry& entry, const std::shared_ptr<lumo::MetaProperty>& member)
{
    const lumo::Annotations& annotations = member->annotations();
    if (isCollection(annotations))
    {
        entry.setType(PropertyType::Collection);
    }
    else if (lumo::MetaObjectManager::instance().findType(member->type()))
    {
        entry.setType(PropertyType::Object);
        addMetaMembers(entry, member);
    }
    else if (isEvent(annotations))
    {
        entry.setType(PropertyType::Event);
        addEventArguments(entry, *member);
    }
    else
    {
        entry.setType(PropertyType::Simple);
    }
}

template <class Entry>
void classifyByValue(Entry& entry, const lumo::BoundProperty& property);

/// Nested members of a live object of a script-defined type.
template <class Entry>
void addValueMembers(Entry& entry, const lumo::BoundProperty& property)
{
    const lumo::ReflectedObject object(property);
    typename Entry::Container container;
    for (const lumo::BoundProperty& member : object.properties())
    {
        if (member.isMethod() || isHidden(member.annotations()))
        {
            continue;
        }
        Entry* item = addDescribedSubItem(entry, container, false, member.name(), member.propertyType(),
                                          isMetaAsset(member.annotations()), member.annotations(), member);
        if (!item)
        {
            return;
        }
        classifyByValue(*item, member);
    }
}

template <class Entry>
void classifyByValue(Entry& entry, const lumo::BoundProperty& property)
{
    entry.setType(VsePropertyItem::detectValueType(property.get()));
    switch (entry.getType())
    {
    case PropertyType::Object:
        addValueMembers(entry, property);
        break;
    case PropertyType::Link:
        entry.appendText(LINK_TAG, "");
        break;
    case PropertyType::Event:
        Tarn::logWarning("Events from python don't supported now");
        break;
    default:
        break;
    }
}

/// The members of a live object value, each with its name, type, asset children and value.
template <class Entry>
void describeObjectValue(Entry& entry, const lumo::BoundProperty& property)
{
    const lumo::ReflectedObject object(property);
    typename Entry::Container container;
    entry.reserveSubItems(object.propertyCount());
    for (const lumo::BoundProperty& member : object.properties())
    {
        if (member.isMethod() || isHidden(member.annotations()))
        {
            continue;
        }
        Entry* item = addDescribedSubItem(entry, container, false, member.name(), member.propertyType(),
                                          Tarn::Kiln::propertyIsAsset(member), member.annotations(), member);
        if (!item)
        {
            return;
        }
        item->setNewValue(member);
    }
}

/// Writes the "item_type" entry of a collection from its first element (or a temporary one).
template <class Entry>
void describeElementType(Entry& entry, lumo::ReflectedObject& collection, typename Entry::Container& container)
{
    if (!collection.isValid())
    {
        return;
    }
    // The element type is shown by example: the first element, or a temporary default one that
    // is removed again so that the collection is left as it was.
    const bool temporary = collection.propertyCount() == 0;
    {
        const lumo::BoundProperty sample =
            temporary ? collection.addProperty(stel::Variant(), stel::Variant()) : collection.propertyAt(0);
        if (!sample.isValid())
        {
            return;
        }
        if (!sample.isMethod() && !isHidden(sample.annotations()))
        {
            const std::string& fullName = sample.propertyType();
            std::string shortName = boost::algorithm::erase_all_copy(fullName, "Tarn::");
            boost::algorithm::replace_all(shortName, "::", "_");
            if (Entry* item = addDescribedSubItem(entry, container, true, shortName, fullName,
                                                  isMetaAsset(sample.metaProperty()->annotations()),
                                                  sample.annotations(), sample))
            {
                item->setNewValue(sample);
            }
        }
    }
    // The sample views the temporary element: it is gone (above) before the element is.
    if (temporary)
    {
        collection.removePropertyAt(0);
    }
}

/// The element type entry, then every element with its type and value.
template <class Entry>
void describeCollectionValue(Entry& entry, const lumo::BoundProperty& property)
{
    lumo::ReflectedObject collection(property);
    typename Entry::Container container;
    describeElementType(entry, collection, container);
    const size_t count = collection.propertyCount();
    entry.reserveSubItems(count);
    for (size_t index = 0; index < count; ++index)
    {
        const lumo::BoundProperty element = collection.propertyAt(index);
        Entry* item = entry.addSubItem(false, container);
        if (!item)
        {
            return;
        }
        item->appendText(PROPERTY_TYPE_TAG, element.propertyType());
        item->setNewValue(element);
    }
}

/// The text form of a catalogue entry: writes what a VsePropertyItem over a new section appends,
/// in the same order, straight into the catalogue's text. The element of the entry's last nested
/// entry, and the container of its run, stay open while they may still get children, and are
/// closed when the entry writes anything else or ends. A finished entry object is started again
/// for the next entry at its place, so that the objects of a description are made once.
class TextEntry
{
public:
    /// The open container is the entry's own state.
    struct Container
    {
    };

    /// `faithful` turns false when the text would differ from the tree form's.
    TextEntry(Tarn::SectionTextWriter& writer, bool& faithful) : m_writer(writer), m_faithful(faithful) {}
    ~TextEntry() { finish(); }

    /// Opens the entry's element `tag`, as a new entry.
    void start(std::string_view tag)
    {
        m_writer.open(tag);
        m_started = true;
        m_type = PropertyType::Simple;
        m_subItems = 0;
        m_closedCount = 0;
    }
    /// Closes what is open of the entry, and its element.
    void finish()
    {
        if (m_started)
        {
            endRun();
            m_writer.close();
            m_started = false;
        }
    }
    TextEntry(const TextEntry&) = delete;
    TextEntry& operator=(const TextEntry&) = delete;

    PropertyType getType() const { return m_type; }
    void setType(PropertyType type) { m_type = type; }

    void appendText(std::string_view tag, std::string_view value)
    {
        endRun();
        m_writer.leaf(tag, value);
    }
    void appendBool(std::string_view tag, bool value) { appendText(tag, value ? "true" : "false"); }
    void appendAsset(bool asset, std::string_view assetType)
    {
        if (asset)
        {
            appendBool(IS_ASSET_TAG, true);
            appendText(ASSET_TYPE_TAG, assetType);
        }
    }
    /// Nothing to make room for: the text grows as it is written.
    void reserveSubItems(size_t) {}

    TextEntry* addSubItem(bool elementType, Container&)
    {
        switch (m_type)
        {
        case PropertyType::Object:
            return appendChild(OBJECT_TAG, PROPERTY_TAG);
        case PropertyType::Collection:
            return appendChild(COLLECTION_TAG, elementType ? CatalogueTags::ITEM_TYPE_TAG : ITEM_TAG);
        default:
            return nullptr;
        }
    }

    void addEventArgument(std::string_view typeText, Container&)
    {
        if (typeText.empty())
        {
            return;
        }
        const std::string name = "arg#" + std::to_string(m_subItems);
        TextEntry* argument = appendChild(EVENT_TAG, ARGUMENT_TAG);
        argument->appendText(NAME_TAG, name);
        argument->appendText(PROPERTY_TYPE_TAG, typeText);
    }

    /// What PropertyItem::setNewValue appends for the live value of `property`.
    void setNewValue(const lumo::BoundProperty& property)
    {
        const stel::Variant value = property.get();
        m_type = Tarn::Kiln::detail::writtenType(value);
        std::string scratch;
        if (const auto leaf = Tarn::Kiln::detail::writtenLeaf(value, m_type, scratch))
        {
            appendText(leaf->tag, leaf->text);
        }
        else if (m_type == PropertyType::Object)
        {
            describeObjectValue(*this, property);
        }
        else if (m_type == PropertyType::Collection)
        {
            describeCollectionValue(*this, property);
        }
    }

private:
    /// A new nested element `childTag` in the container `containerTag`, which the tree form opens
    /// (or creates) for each nested entry.
    TextEntry* appendChild(std::string_view containerTag, std::string_view childTag)
    {
        if (m_child)
        {
            m_child->finish();
        }
        if (m_container != containerTag)
        {
            endRun();
            // The tree form would append to the container written before: a second one here
            // differs. (Only three tags are containers, so a fourth run repeats one.)
            const auto closedEnd = m_closed.begin() + m_closedCount;
            if (m_closedCount == m_closed.size() || std::find(m_closed.begin(), closedEnd, containerTag) != closedEnd)
            {
                m_faithful = false;
            }
            m_writer.open(containerTag);
            m_container = containerTag;
        }
        if (!m_child)
        {
            m_child = std::make_unique<TextEntry>(m_writer, m_faithful);
        }
        m_child->start(childTag);
        ++m_subItems;
        return m_child.get();
    }

    /// Closes the last nested entry and its container.
    void endRun()
    {
        if (m_child)
        {
            m_child->finish();
        }
        if (!m_container.empty())
        {
            m_writer.close();
            if (m_closedCount < m_closed.size())
            {
                m_closed[m_closedCount++] = m_container;
            }
            m_container = {};
        }
    }

    Tarn::SectionTextWriter& m_writer;
    bool& m_faithful;
    bool m_started = false;
    PropertyType m_type = PropertyType::Simple;
    size_t m_subItems = 0;
    std::string_view m_container;
    std::array<std::string_view, 3> m_closed;
    size_t m_closedCount = 0;
    /// The object of the nested entries, started again for each.
    std::unique_ptr<TextEntry> m_child;
};

} // namespace

// ---- VsePropertyItem --------------------------------------------------------------------------

VsePropertyItem::VsePropertyItem(SmartPointer<DataSection> section) : PropertyItem(std::move(section))
{
    if (m_type != PropertyType::Collection)
    {
        return;
    }
    const SmartPointer<DataSection> collection = m_data->findChild(COLLECTION_TAG);
    const SmartPointer<DataSection> elementType =
        collection ? collection->findChild(CatalogueTags::ITEM_TYPE_TAG) : nullptr;
    if (!elementType)
    {
        return;
    }
    // After the gathered elements, whatever its own section would make of it.
    auto item = std::make_unique<Tarn::Kiln::PropertyItem>(elementType);
    item->setType(PropertyType::ItemType);
    m_subItems.push_back(std::move(item));
}

VsePropertyItem::VsePropertyItem(SmartPointer<DataSection> section, NewSection)
    : PropertyItem(std::move(section), NewSection())
{
}

VsePropertyItem::~VsePropertyItem() = default;

std::unique_ptr<VsePropertyItem> VsePropertyItem::overNewSection(SmartPointer<DataSection> section)
{
    return section ? std::unique_ptr<VsePropertyItem>(new VsePropertyItem(std::move(section), NewSection())) : nullptr;
}

void VsePropertyItem::appendAsset(bool asset, std::string_view assetType)
{
    if (asset)
    {
        m_data->appendBool(IS_ASSET_TAG, true);
        m_data->appendString(ASSET_TYPE_TAG, assetType);
    }
}

VsePropertyItem* VsePropertyItem::addSubItem(bool elementType)
{
    SmartPointer<DataSection> container;
    return addSubItem(elementType, container);
}

VsePropertyItem* VsePropertyItem::addSubItem(bool elementType, SmartPointer<DataSection>& container)
{
    switch (m_type)
    {
    case PropertyType::Object:
        return appendChild(container, OBJECT_TAG, PROPERTY_TAG);
    case PropertyType::Collection:
        return appendChild(container, COLLECTION_TAG, elementType ? CatalogueTags::ITEM_TYPE_TAG : ITEM_TAG);
    default:
        return nullptr;
    }
}

void VsePropertyItem::addEventArgument(const std::string& typeText)
{
    SmartPointer<DataSection> container;
    addEventArgument(typeText, container);
}

void VsePropertyItem::addEventArgument(std::string_view typeText, SmartPointer<DataSection>& container)
{
    if (typeText.empty())
    {
        return;
    }
    // Numbered by the arguments already held, so several signature texts of one event continue
    // the numbering.
    const std::string name = "arg#" + std::to_string(m_subItems.size());
    if (VsePropertyItem* argument = appendChild(container, EVENT_TAG, ARGUMENT_TAG))
    {
        argument->appendText(NAME_TAG, name);
        argument->appendText(PROPERTY_TYPE_TAG, typeText);
    }
}

void VsePropertyItem::parseEventSignature(const std::string& signature)
{
    addSignatureArguments(*this, signature);
}

void VsePropertyItem::setObjectValue(const lumo::BoundProperty& property)
{
    describeObjectValue(*this, property);
}

void VsePropertyItem::setCollectionValue(const lumo::BoundProperty& property)
{
    describeCollectionValue(*this, property);
}

VsePropertyItem* VsePropertyItem::appendChild(SmartPointer<DataSection>& container, std::string_view containerTag,
                                              std::string_view childTag)
{
    if (!container)
    {
        container = m_data->openSection(containerTag, true);
        if (!container)
        {
            return nullptr;
        }
    }
    std::unique_ptr<VsePropertyItem> item = overNewSection(container->newSection(childTag));
    if (!item)
    {
        return nullptr;
    }
    VsePropertyItem* result = item.get();
    m_subItems.push_back(std::move(item));
    return result;
}

// ---- VseComponentItem::Impl -------------------------------------------------------------------

namespace
{

/// Every direct child of the group, whatever its tag, is one item.
void readGroup(const SmartPointer<DataSection>& component, std::string_view groupTag,
               VseComponentItem::Impl::Items& items)
{
    const SmartPointer<DataSection> group = component ? component->findChild(groupTag) : nullptr;
    if (!group)
    {
        return;
    }
    for (DataSection::iterator it = group->begin(), end = group->end(); it != end; ++it)
    {
        items.push_back(std::make_unique<VsePropertyItem>(*it));
    }
}

} // namespace

VseComponentItem::Impl::Impl(SmartPointer<DataSection> section) : PrefabFormatItem(std::move(section))
{
    readGroup(m_data, CatalogueTags::CONFIG_TAG, m_config);
    readGroup(m_data, CatalogueTags::PROPERTIES_TAG, m_props);
    readGroup(m_data, CatalogueTags::EVENTS_TAG, m_events);
    readGroup(m_data, CatalogueTags::METHODS_TAG, m_methods);
}

VseComponentItem::Impl::Impl(SmartPointer<DataSection> section, NewSection) : PrefabFormatItem(std::move(section)) {}

VseComponentItem::Impl::~Impl() = default;

VsePropertyItem* VseComponentItem::Impl::addEntry(Items& items, SmartPointer<DataSection>& group,
                                                  std::string_view groupTag, std::string_view entryTag,
                                                  const std::string& name)
{
    if (!group)
    {
        group = m_data ? m_data->openSection(groupTag, true) : nullptr;
        if (!group)
        {
            return nullptr;
        }
    }
    std::unique_ptr<VsePropertyItem> item = VsePropertyItem::overNewSection(group->newSection(entryTag));
    if (!item)
    {
        return nullptr;
    }
    item->appendText(NAME_TAG, name);
    VsePropertyItem* result = item.get();
    items.push_back(std::move(item));
    return result;
}

VsePropertyItem* VseComponentItem::Impl::addConfigProperty(const std::string& name)
{
    return addEntry(m_config, m_configGroup, CatalogueTags::CONFIG_TAG, PROPERTY_TAG, name);
}

VsePropertyItem* VseComponentItem::Impl::addProperty(const std::string& name)
{
    return addEntry(m_props, m_propsGroup, CatalogueTags::PROPERTIES_TAG, PROPERTY_TAG, name);
}

VsePropertyItem* VseComponentItem::Impl::addMethod(const std::string& name)
{
    return addEntry(m_methods, m_methodsGroup, CatalogueTags::METHODS_TAG, METHOD_TAG, name);
}

VsePropertyItem* VseComponentItem::Impl::addEvent(const std::string& name)
{
    return addEntry(m_events, m_eventsGroup, CatalogueTags::EVENTS_TAG, PROPERTY_TAG, name);
}

// ---- the gathering passes -----------------------------------------------------------------------

namespace
{

template <class Component>
void gatherConfigInto(Component& component, const lumo::ReflectedObject& config)
{
    const std::vector<lumo::BoundProperty> fields = config.properties();
    component.reserveConfig(fields.size());
    for (const lumo::BoundProperty& field : fields)
    {
        if (field.isMethod() || isHidden(field.annotations()))
        {
            continue;
        }
        auto* entry = component.addConfigProperty(field.name());
        if (!entry)
        {
            return;
        }
        const bool asset = Tarn::Kiln::propertyIsAsset(field);
        entry->appendAsset(asset, assetTypeIf(asset, field.annotations(), field));
        lumo::BoundProperty inner;
        const lumo::BoundProperty& described = describedProperty(field, inner);
        entry->appendText(PROPERTY_TYPE_TAG, described.propertyType());
        entry->setNewValue(described);
    }
}

template <class Component>
void gatherScriptMembersInto(Component& component, const lumo::ReflectedObject& object);

template <class Component>
void gatherMembersInto(Component& component, const lumo::MetaObject* metaObject, const lumo::ReflectedObject& object)
{
    if (!metaObject)
    {
        gatherScriptMembersInto(component, object);
        return;
    }
    const size_t count = metaObject->propertyCount(object);
    for (size_t index = 0; index < count; ++index)
    {
        const std::shared_ptr<lumo::MetaProperty> member = metaObject->property(object, index, nullptr);
        if (!member || isHidden(member->annotations()))
        {
            continue;
        }
        // Callable members (methods, and events, which the events pass lists again) are methods.
        if (const lumo::Invoker* invoker = member->invoker())
        {
            if (auto* entry = component.addMethod(member->name()))
            {
                writeMethod(*entry, invoker);
            }
            continue;
        }
        const bool asset = isMetaAsset(member->annotations());
        auto* entry = component.addProperty(member->name());
        if (!entry)
        {
            return;
        }
        entry->appendAsset(asset, assetTypeIf(asset, member->annotations(), lumo::BoundProperty()));
        entry->appendBool(READ_ONLY_TAG, !member->hasSetter());
        entry->appendText(PROPERTY_TYPE_TAG, member->typeName());
        classifyByMeta(*entry, member);
    }
}

template <class Component>
void gatherScriptMembersInto(Component& component, const lumo::ReflectedObject& object)
{
    for (const lumo::BoundProperty& member : object.properties())
    {
        if (isHidden(member.annotations()))
        {
            continue;
        }
        if (member.isMethod())
        {
            if (auto* entry = component.addMethod(member.name()))
            {
                writeMethod(*entry, member.metaProperty()->invoker());
            }
            continue;
        }
        const bool asset = Tarn::Kiln::propertyIsAsset(member);
        auto* entry = component.addProperty(member.name());
        if (!entry)
        {
            return;
        }
        entry->appendAsset(asset, assetTypeIf(asset, member.annotations(), member));
        entry->appendBool(READ_ONLY_TAG, !member.hasSetter());
        lumo::BoundProperty inner;
        const lumo::BoundProperty& described = describedProperty(member, inner);
        entry->appendText(PROPERTY_TYPE_TAG, described.propertyType());
        classifyByValue(*entry, described);
    }
}

template <class Component>
void gatherEventsInto(Component& component, const lumo::MetaObject* metaObject, const lumo::ReflectedObject& object)
{
    // Events of script-defined types are not supported.
    if (!metaObject)
    {
        return;
    }
    const size_t count = metaObject->propertyCount(object);
    for (size_t index = 0; index < count; ++index)
    {
        const std::shared_ptr<lumo::MetaProperty> member = metaObject->property(object, index, nullptr);
        if (!member || !isEvent(member->annotations()) || isHidden(member->annotations()))
        {
            continue;
        }
        auto* entry = component.addEvent(member->name());
        if (!entry)
        {
            return;
        }
        entry->appendText(PROPERTY_TYPE_TAG, member->typeName());
        // An event member passes the event test, so its shape is a collection, an object or an
        // argument list, tested in that order as for any member.
        classifyByMeta(*entry, member);
    }
}

/// The text form of a catalogue entry's four groups. Each group is written apart, since the
/// members pass adds properties and methods in member order while the tree keeps them in two
/// groups; the groups go into the text in the order they were started, as the tree appends them.
class TextComponent
{
public:
    /// `depth`: the depth of the groups below the catalogue's top.
    TextComponent(bool& faithful, unsigned depth) : m_faithful(faithful), m_depth(depth) {}
    TextComponent(const TextComponent&) = delete;
    TextComponent& operator=(const TextComponent&) = delete;

    /// Nothing to make room for: the text grows as it is written.
    void reserveConfig(size_t) {}
    TextEntry* addConfigProperty(const std::string& name)
    {
        return addEntry(m_config, CatalogueTags::CONFIG_TAG, PROPERTY_TAG, name);
    }
    TextEntry* addProperty(const std::string& name)
    {
        return addEntry(m_props, CatalogueTags::PROPERTIES_TAG, PROPERTY_TAG, name);
    }
    TextEntry* addMethod(const std::string& name)
    {
        return addEntry(m_methods, CatalogueTags::METHODS_TAG, METHOD_TAG, name);
    }
    TextEntry* addEvent(const std::string& name)
    {
        return addEntry(m_events, CatalogueTags::EVENTS_TAG, PROPERTY_TAG, name);
    }

    /// Closes every group and puts them into the element `writer` opened last; false when the text
    /// would differ from the tree form's.
    bool finish(Tarn::SectionTextWriter& writer)
    {
        for (Group* group : m_started)
        {
            group->last->finish();
            group->writer->close();
            m_faithful = m_faithful && group->writer->complete();
            writer.insert(group->text);
        }
        return m_faithful;
    }

private:
    struct Group
    {
        std::string text;
        std::unique_ptr<Tarn::SectionTextWriter> writer;
        /// The group's last entry, open until the next one starts or the group is closed; its
        /// object is started again for each entry.
        std::unique_ptr<TextEntry> last;
    };

    TextEntry* addEntry(Group& group, std::string_view groupTag, std::string_view entryTag, const std::string& name)
    {
        if (!group.writer)
        {
            group.writer = std::make_unique<Tarn::SectionTextWriter>(group.text, m_depth);
            group.writer->open(groupTag);
            m_started.push_back(&group);
        }
        if (group.last)
        {
            group.last->finish();
        }
        else
        {
            group.last = std::make_unique<TextEntry>(*group.writer, m_faithful);
        }
        group.last->start(entryTag);
        group.last->appendText(NAME_TAG, name);
        return group.last.get();
    }

    bool& m_faithful;
    const unsigned m_depth;
    Group m_config;
    Group m_props;
    Group m_events;
    Group m_methods;
    std::vector<Group*> m_started;
};

/// Describes a component type from its descriptor into an entry of either form.
template <class Component>
void describeEntry(Component& component, Tarn::IComponentDescriptor& descriptor)
{
    const lumo::MetaObject* metaObject = descriptor.getComponentMetaObject();
    // The descriptor reflected through its own object data; a fresh view for each pass.
    Tarn::IComponentDescriptor* raw = &descriptor;
    gatherConfigInto(component, descriptor.getConfig());
    gatherMembersInto(component, metaObject, lumo::ReflectedObject(stel::Variant(raw)));
    gatherEventsInto(component, metaObject, lumo::ReflectedObject(stel::Variant(raw)));
}

} // namespace

void VseComponentItem::Impl::gatherConfig(const lumo::ReflectedObject& config)
{
    gatherConfigInto(*this, config);
}

void VseComponentItem::Impl::gatherMembers(const lumo::MetaObject* metaObject, const lumo::ReflectedObject& object)
{
    gatherMembersInto(*this, metaObject, object);
}

void VseComponentItem::Impl::gatherEvents(const lumo::MetaObject* metaObject, const lumo::ReflectedObject& object)
{
    gatherEventsInto(*this, metaObject, object);
}

void describeEntry(VseComponentItem::Impl& entry, Tarn::IComponentDescriptor& descriptor)
{
    describeEntry<VseComponentItem::Impl>(entry, descriptor);
}

bool writeEntryText(Tarn::SectionTextWriter& writer, unsigned depth, Tarn::IComponentDescriptor& descriptor)
{
    bool faithful = true;
    TextComponent component(faithful, depth);
    describeEntry(component, descriptor);
    return component.finish(writer);
}

} // namespace SerializeXML
