#include "game_objects_serialization/prefab_format/property_item.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game_objects_serialization/host/debug_message.h"
#include "game_objects_serialization/host/framework/link_config.h"
#include "game_objects_serialization/host/string_format.h"
#include "game_objects_serialization/prefab_format/detail/link_value.h"
#include "game_objects_serialization/prefab_format/detail/property_item.h"
#include "game_objects_serialization/prefab_format/prefab_tags.h"

namespace Tarn::Kiln
{

namespace
{

using namespace PrefabTags;

/// Value children in the order that decides a section's type: the first one present wins.
struct TypeTag
{
    std::string_view tag;
    PropertyItem::PropertyType type;
};
constexpr TypeTag TYPE_TAGS[] = {
    {VALUE_TAG, PropertyItem::PropertyType::Simple},          {OBJECT_TAG, PropertyItem::PropertyType::Object},
    {COLLECTION_TAG, PropertyItem::PropertyType::Collection}, {LINK_TAG, PropertyItem::PropertyType::Link},
    {EVENT_TAG, PropertyItem::PropertyType::Event},           {METHOD_TAG, PropertyItem::PropertyType::Method},
};
/// The tags of TYPE_TAGS alone, in the same order, for the lookup that finds the first one present.
constexpr auto TYPE_TAG_NAMES = []
{
    std::array<std::string_view, std::size(TYPE_TAGS)> names{};
    for (size_t index = 0; index < names.size(); ++index)
    {
        names[index] = TYPE_TAGS[index].tag;
    }
    return names;
}();

/// The value child that holds a type's value ("value", "object", ...); empty for ItemType.
std::string_view valueTagOf(PropertyItem::PropertyType type)
{
    for (const TypeTag& entry : TYPE_TAGS)
    {
        if (entry.type == type)
        {
            return entry.tag;
        }
    }
    return {};
}

/// Whether the value child of `type` holds the sub-items.
bool holdsSubItems(PropertyItem::PropertyType type)
{
    return type == PropertyItem::PropertyType::Object || type == PropertyItem::PropertyType::Collection ||
           type == PropertyItem::PropertyType::Event;
}

/// Whether any child of `section` is a value child of some type.
bool holdsValueChild(const DataSection& section)
{
    for (const SmartPointer<DataSection>& child : section)
    {
        std::string name;
        std::string_view tag = child->nameView();
        if (tag.empty())
        {
            // A section of another kind answers through sectionName() only.
            name = child->sectionName();
            tag = name;
        }
        for (const TypeTag& entry : TYPE_TAGS)
        {
            if (tag == entry.tag)
            {
                return true;
            }
        }
    }
    return false;
}

/// Number of sub-item gathers running on this thread: the nesting level of the item now being
/// built below the outermost one. Construction recurses through the section tree, so the level is
/// bounded to keep deep (hostile) data from exhausting the stack.
thread_local size_t t_gatherDepth = 0;
/// Set while a configuration whose nesting was already walked (and reported) is walked again: the
/// report of data nested too deep is made once per configuration, whichever walk meets it first.
thread_local bool t_nestingReported = false;

class GatherLevel
{
public:
    GatherLevel() noexcept { ++t_gatherDepth; }
    ~GatherLevel() { --t_gatherDepth; }
    GatherLevel(const GatherLevel&) = delete;
    GatherLevel& operator=(const GatherLevel&) = delete;
};

/// The link configuration that `value` holds or converts to; null when there is none. A link to a
/// game object is told by its type before the cast and the conversion are tried.
ILinkConfig* linkOf(const stel::Variant& value)
{
    if (LinkConfig<GameObject>* link = detail::gameObjectLink(value))
    {
        return link;
    }
    if (std::optional<ILinkConfig*> link = value.tryCast<ILinkConfig*>())
    {
        return *link;
    }
    stel::Variant target(static_cast<ILinkConfig*>(nullptr));
    if (stel::VariantConverter::convert(target, value))
    {
        return *target.tryGet<ILinkConfig*>();
    }
    return nullptr;
}

/// The type given by the first of TYPE_TAGS that `section` holds (Simple when it holds none), and
/// the value child that decided it (null for Simple).
PropertyItem::PropertyType detectSectionType(const DataSection& section, SmartPointer<DataSection>& container)
{
    size_t which = 0;
    container = section.findFirstChild(TYPE_TAG_NAMES, which);
    return container ? TYPE_TAGS[which].type : PropertyItem::PropertyType::Simple;
}

/// Reports that the plain value `text` was not set into `property`, unless the property is
/// read-only (then nothing is set and nothing reported).
void reportNotSet(std::string_view text, const lumo::BoundProperty& property, detail::ValueRead& read)
{
    const std::shared_ptr<lumo::MetaProperty>& meta = property.metaProperty();
    if (meta && meta->hasSetter())
    {
        read.conversionFailed(std::string(text), property);
    }
}

/// Sets a plain value from its text (the "value" child's). The reflection converts the text to the
/// property's type; a text that does not convert leaves the property as it was and is reported. A
/// setter that converts by itself throws on such a text, which must not end the reading of the
/// other properties. A property without a setter is read-only: nothing is set and nothing reported.
void setSimpleFromText(std::string_view text, lumo::BoundProperty& property, detail::ValueRead& read)
{
    bool set = false;
    try
    {
        // Plain members (numbers, flags, strings, uuids) take the text as it lies; the others take
        // it in a variant, which the bound property's setter converts.
        switch (property.setText(text))
        {
        case stel::TextConversion::Converted:
            set = true;
            break;
        case stel::TextConversion::Refused:
            break;
        case stel::TextConversion::NotDirect:
            set = property.set(stel::Variant(std::string(text)));
            break;
        }
    }
    catch (const stel::BadCast&)
    {
    }
    if (!set)
    {
        reportNotSet(text, property, read);
    }
}

/// Gives the link that `property` holds the target uuid written in `section`; a text that is not a
/// uuid leaves the link as it was and is reported.
void setLinkFromSection(const DataSection& section, const lumo::BoundProperty& property, detail::ValueRead& read)
{
    if (ILinkConfig* link = linkOf(property.get()))
    {
        Uuid uuid = link->getUuid();
        std::string scratch;
        const std::string_view text = section.readView(LINK_TAG, scratch).value_or("");
        if (uuid.fromString(text))
        {
            link->setUuid(uuid);
        }
        else
        {
            read.conversionFailed(std::string(text), property);
        }
    }
}

/// What the data holds in place of a plain value, as a conversion failure names it.
constexpr const char* OBJECT_TEXT = "<object>";
constexpr const char* COLLECTION_TEXT = "<collection>";

/// Texts longer than this are cut in messages: data may hold values of any length.
constexpr size_t MAX_REPORTED_TEXT = 64;

/// Whether children are read at the present nesting level: it is not too deep (reported when it
/// is, once per configuration).
bool nestingReadable()
{
    if (t_gatherDepth < PropertyItem::MAX_NESTING_DEPTH)
    {
        return true;
    }
    if (!t_nestingReported)
    {
        logError("Property sections nested deeper than %zu levels are not read; their sub-properties are skipped",
                 PropertyItem::MAX_NESTING_DEPTH);
    }
    return false;
}

/// Calls `visit` with each child of `container` named `tag`, one nesting level down, when it has
/// children and they are read at that level (nestingReadable). The walk that tells whether there
/// are children is the one that reads them.
template <class Visit>
void forEachChildRead(const SmartPointer<DataSection>& container, std::string_view tag, Visit&& visit)
{
    if (!container)
    {
        return;
    }
    DataSection::iterator it = container->begin();
    const DataSection::iterator end = container->end();
    if (it == end || !nestingReadable())
    {
        return;
    }
    const GatherLevel level;
    for (; it != end; ++it)
    {
        const SmartPointer<DataSection>& child = *it;
        if (child->nameView() == tag)
        {
            visit(SmartPointer<DataSection>(child));
        }
    }
}

/// The child tag of the sub-items a type's value child holds; empty for types without sub-items.
std::string_view subItemTag(PropertyItem::PropertyType type)
{
    switch (type)
    {
    case PropertyItem::PropertyType::Object:
        return PROPERTY_TAG;
    case PropertyItem::PropertyType::Collection:
        return ITEM_TAG;
    case PropertyItem::PropertyType::Event:
        return ARGUMENT_TAG;
    default:
        return {};
    }
}

// What readProperty reads a value from. A node offers its type, its section (for the tags read at
// the time of the call: "name", "link"), the text of a plain value, its sub-nodes in order, and
// passOver(), which goes through an unread node as building an item over it would, so that data
// nested too deep is reported the same whichever node is read.

/// A section read as it stands, without building items: sub-sections are visited one nesting level
/// down where an item would have gathered them, under the same limit and with the same report.
class SectionNode
{
public:
    explicit SectionNode(SmartPointer<DataSection> section) : m_section(std::move(section))
    {
        // A plain value, most of what a configuration holds, is told and read where its "value"
        // child lies, without a handle on the child; the other types need their child's handle to
        // walk its sub-sections.
        if (const std::optional<std::string_view> text = m_section->readView(VALUE_TAG, m_scratch))
        {
            m_type = PropertyItem::PropertyType::Simple;
            m_text = *text;
        }
        else
        {
            // Looked up again with the others: a section of another kind than XML answers only
            // through findChild, and its plain value reads "" either way (asString's default).
            m_type = detectSectionType(*m_section, m_container);
        }
    }
    SectionNode(const SectionNode&) = delete;
    SectionNode& operator=(const SectionNode&) = delete;

    PropertyItem::PropertyType type() const { return m_type; }
    const DataSection& section() const { return *m_section; }
    const SmartPointer<DataSection>& pointer() const { return m_section; }
    /// The text of the "value" child that decided the type ("" without one), viewed where it lies:
    /// the reads into live properties leave the section's tree as it is.
    std::string_view simpleText(std::string& /*scratch*/) const { return m_text; }
    /// The "name" child's text ("" without one).
    std::string_view name(std::string& scratch) const { return m_section->readView(NAME_TAG, scratch).value_or(""); }

    template <class Visit>
    void forEachSubNode(Visit&& visit) const
    {
        if (const std::string_view tag = subItemTag(m_type); !tag.empty())
        {
            forEachChildRead(m_container, tag,
                             [&](SmartPointer<DataSection> child) { visit(SectionNode(std::move(child))); });
        }
    }

    /// At least as many as forEachSubNode visits: the children of the container.
    size_t subNodeCountBound() const { return m_container ? static_cast<size_t>(m_container->countChildren()) : 0; }

    void passOver() const
    {
        forEachSubNode([](const SectionNode& child) { child.passOver(); });
    }

private:
    SmartPointer<DataSection> m_section;
    /// The value child that decided the type, where it was looked up by handle (every type but a
    /// plain value read in place); null otherwise.
    SmartPointer<DataSection> m_container;
    /// Holds a plain value's text when it is in pieces (see DataSection::valueView).
    std::string m_scratch;
    std::string_view m_text;
    PropertyItem::PropertyType m_type;
};

/// An item and the sub-items it gathered (or was given): its type is the one it holds, which the
/// editor may have set, and its sub-items are read even where they no longer match the section.
class ItemNode
{
public:
    explicit ItemNode(const PropertyItem& item) : m_item(item) {}

    PropertyItem::PropertyType type() const { return m_item.getType(); }
    const DataSection& section() const { return *m_item.getRawData(); }
    SmartPointer<DataSection> pointer() const { return m_item.getRawData(); }
    std::string_view simpleText(std::string& scratch) const
    {
        scratch = m_item.getSimpleValue();
        return scratch;
    }
    std::string_view name(std::string& scratch) const
    {
        scratch = m_item.getPropertyName();
        return scratch;
    }

    template <class Visit>
    void forEachSubNode(Visit&& visit) const
    {
        for (size_t index = 0; index < m_item.subItemsCount(); ++index)
        {
            visit(ItemNode(*m_item.getSubItem(index)));
        }
    }

    size_t subNodeCountBound() const { return m_item.subItemsCount(); }

    /// The nesting limit was met, and reported, when the tree was gathered.
    void passOver() const {}

private:
    const PropertyItem& m_item;
};

/// Appends the plain value `node` to `collection` straight from its text, with the result and
/// report that adding a default element and reading `node` into it give (the element stays, with its
/// default value, when the text does not convert). False, and nothing done, when the collection's
/// elements need the generic road (adding a bound element, then setting it from a variant).
template <class Node>
bool appendSimpleElement(const Node& node, lumo::ReflectedObject& collection, const detail::ValueRead& read,
                         size_t index)
{
    std::string scratch;
    const std::string_view text = node.simpleText(scratch);
    switch (collection.addPropertyFromText(text))
    {
    case stel::TextConversion::Converted:
        return true;
    case stel::TextConversion::Refused:
    {
        detail::ValueRead elementRead = read.element(index);
        elementRead.section = &node.section();
        reportNotSet(text, collection.propertyAt(collection.propertyCount() - 1), elementRead);
        return true;
    }
    case stel::TextConversion::NotDirect:
        break;
    }
    return false;
}

/// Writes `node` into the live `property`, as PropertyItem::setupProperty documents it. Members that
/// the live object lacks are reported to `handler` (top level only: nested levels get none); values
/// that do not convert are reported through `read` at every level.
template <class Node>
bool readProperty(const Node& node, lumo::BoundProperty& property, const DeseriralizeErrorHandler* handler,
                  detail::ValueRead& read)
{
    // The reports name the place of the property now read.
    read.section = &node.section();
    switch (node.type())
    {
    case PropertyItem::PropertyType::Simple:
    {
        std::string scratch;
        setSimpleFromText(node.simpleText(scratch), property, read);
        return true;
    }
    case PropertyItem::PropertyType::Object:
    {
        const lumo::ReflectedObject object(property.get());
        if (!object.isValid())
        {
            read.conversionFailed(OBJECT_TEXT, property);
        }
        bool result = true;
        size_t next = 0;
        node.forEachSubNode(
            [&](const Node& subNode)
            {
                std::string scratch;
                const std::string_view name = subNode.name(scratch);
                lumo::BoundProperty member = object.findPropertyByName(name, next);
                if (member.isValid())
                {
                    detail::ValueRead memberRead = read.member(name);
                    readProperty(subNode, member, nullptr, memberRead);
                    return;
                }
                subNode.passOver();
                result = false;
                if (handler)
                {
                    detail::reportMissingProperty(*handler, name, object);
                }
            });
        return result;
    }
    case PropertyItem::PropertyType::Collection:
    {
        lumo::ReflectedObject collection(property.get());
        if (!collection.annotations().contain<Meta::Collection>())
        {
            read.conversionFailed(COLLECTION_TEXT, property);
        }
        collection.clearProperties();
        // Room for every element at once, rather than growing the collection element by element.
        collection.reserveProperties(node.subNodeCountBound());
        size_t index = 0;
        node.forEachSubNode(
            [&](const Node& subNode)
            {
                if (subNode.type() == PropertyItem::PropertyType::Simple &&
                    appendSimpleElement(subNode, collection, read, index))
                {
                    ++index;
                    return;
                }
                lumo::BoundProperty element = collection.addProperty(stel::Variant(), stel::Variant());
                detail::ValueRead elementRead = read.element(index++);
                // An element that cannot be set up is dropped.
                if (!readProperty(subNode, element, nullptr, elementRead))
                {
                    collection.removeProperty(stel::Variant(element.name()));
                }
            });
        return true;
    }
    case PropertyItem::PropertyType::Link:
        setLinkFromSection(node.section(), property, read);
        return true;
    case PropertyItem::PropertyType::Event:
        // Nothing is set from an event; its arguments are only gone through.
        node.passOver();
        return true;
    default:
        return true;
    }
}

/// visitSectionEntries and visitItemEntries over either kind of node.
template <class Node>
bool visitEntries(const Node& node, const ComponentItem::ConfigEntry* parent, size_t index,
                  const ComponentItem::ConfigVisitor& visit)
{
    const ComponentItem::ConfigEntry entry{node.pointer(), node.type(), parent, index};
    if (!visit(entry))
    {
        // Nothing was left out below an entry that has no sub-items.
        return subItemTag(node.type()).empty();
    }
    bool whole = true;
    size_t subIndex = 0;
    node.forEachSubNode([&](const Node& subNode) { whole = visitEntries(subNode, &entry, subIndex++, visit) && whole; });
    return whole;
}

} // namespace

namespace detail
{

bool visitSectionEntries(const SmartPointer<DataSection>& section, const ComponentItem::ConfigEntry* parent,
                         size_t index, const ComponentItem::ConfigVisitor& visit)
{
    return visitEntries(SectionNode(section), parent, index, visit);
}

bool visitItemEntries(const PropertyItem& item, const ComponentItem::ConfigEntry* parent, size_t index,
                      const ComponentItem::ConfigVisitor& visit)
{
    return visitEntries(ItemNode(item), parent, index, visit);
}

PropertyItem::PropertyType writtenType(const stel::Variant& value)
{
    const lumo::ReflectedObject object(value);
    if (!object.isValid())
    {
        return PropertyItem::PropertyType::Simple;
    }
    const lumo::Annotations annotations = object.annotations();
    if (annotations.contain<Meta::Collection>())
    {
        return PropertyItem::PropertyType::Collection;
    }
    if (linkOf(value))
    {
        return PropertyItem::PropertyType::Link;
    }
    if (annotations.contain<Meta::EventProp>())
    {
        return PropertyItem::PropertyType::Event;
    }
    return PropertyItem::PropertyType::Object;
}

std::string_view plainValueText(const stel::Variant& value, std::string& scratch)
{
    if (const std::string* text = value.tryGet<std::string>())
    {
        return *text;
    }
    stel::Variant converted{std::string()};
    stel::VariantConverter::convert(converted, value);
    scratch = std::move(*converted.tryGet<std::string>());
    return scratch;
}

std::optional<WrittenLeaf> writtenLeaf(const stel::Variant& value, PropertyItem::PropertyType type,
                                       std::string& scratch)
{
    switch (type)
    {
    case PropertyItem::PropertyType::Simple:
        return WrittenLeaf{VALUE_TAG, plainValueText(value, scratch)};
    case PropertyItem::PropertyType::Link:
        if (const ILinkConfig* link = linkOf(value))
        {
            scratch = link->getUuid().toString();
            return WrittenLeaf{LINK_TAG, scratch};
        }
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

std::string ValueRead::fullPath() const
{
    if (!parent)
    {
        return path;
    }
    return parent->fullPath() +
           (elementIndex ? "[" + std::to_string(*elementIndex) + "]" : "." + std::string(memberName));
}

void ValueRead::conversionFailed(const std::string& text, const lumo::BoundProperty& property)
{
    if (failures)
    {
        ++*failures;
    }
    const std::shared_ptr<lumo::MetaProperty>& meta = property.metaProperty();
    // A link's text is its target's uuid.
    const bool link = linkOf(property.get()) != nullptr;
    const std::string component(fullComponent());
    const std::string path = fullPath();
    ValueConversionFailure failure{component, path, text,
                                   link   ? stel::Utils::getTypePrettyName(typeid(Uuid))
                                   : meta ? meta->typeName()
                                          : std::string(),
                                   section ? section->textPosition() : DataSection::TextPosition{}};
    const std::string where = component.empty() ? path : component + "." + path;
    const std::string shown = text.size() <= MAX_REPORTED_TEXT ? text : text.substr(0, MAX_REPORTED_TEXT) + "...";
    if (handler && handler->reportConversion)
    {
        handler->reportConversion(failure);
        return;
    }
    logWarning("%s%sValue '%s' of '%s' does not convert to %s; the property keeps its value",
               handler ? handler->context.c_str() : "", handler ? ". " : "", shown.c_str(), where.c_str(),
               failure.expectedType.c_str());
}

bool setupItem(const PropertyItem& item, lumo::BoundProperty& property, const DeseriralizeErrorHandler* handler,
               ValueRead& read)
{
    return readProperty(ItemNode(item), property, handler, read);
}

bool setupPropertyFromSection(const SmartPointer<DataSection>& section, lumo::BoundProperty& property)
{
    ValueRead read{{}, property.name(), nullptr, nullptr};
    return setupPropertyFromSection(section, property, read);
}

bool setupPropertyFromSection(const SmartPointer<DataSection>& section, lumo::BoundProperty& property, ValueRead& read)
{
    return readProperty(SectionNode(section), property, nullptr, read);
}

void passOverSection(const SmartPointer<DataSection>& section)
{
    SectionNode(section).passOver();
}

ConfigurationWalk::ConfigurationWalk(bool nestingReported) noexcept
    : m_depth(t_gatherDepth), m_nestingReported(t_nestingReported)
{
    t_gatherDepth = 0;
    t_nestingReported = nestingReported;
}

ConfigurationWalk::~ConfigurationWalk()
{
    t_gatherDepth = m_depth;
    t_nestingReported = m_nestingReported;
}

bool isSerializableProperty(const lumo::BoundProperty& property)
{
    return !property.isMethod() && !property.annotations().contain<Meta::NonSerializable>();
}

void reportMissingProperty(const DeseriralizeErrorHandler& handler, std::string_view name,
                           const lumo::ReflectedObject& object)
{
    handler.report(tarn_format("%s. Property '%s' is presented in the config but missed in the '%s'",
                               handler.context.c_str(), std::string(name).c_str(),
                               stel::Utils::getTypePrettyName(object.type()).c_str()));
}

} // namespace detail

PropertyItem::PropertyItem(SmartPointer<DataSection> section) : PrefabFormatItem(std::move(section))
{
    SmartPointer<DataSection> container;
    m_type = detectTypeAndContainer(container);
    gatherByType(container);
}

PropertyItem::PropertyItem(SmartPointer<DataSection> section, NewSection) : PrefabFormatItem(std::move(section)) {}

PropertyItem::~PropertyItem() = default;

PropertyItem* PropertyItem::addSubItem()
{
    std::string_view containerTag;
    std::string_view childTag;
    switch (m_type)
    {
    case PropertyType::Collection:
        containerTag = COLLECTION_TAG;
        childTag = ITEM_TAG;
        break;
    case PropertyType::Object:
        containerTag = OBJECT_TAG;
        childTag = PROPERTY_TAG;
        break;
    default:
        return nullptr;
    }
    SmartPointer<DataSection> container = m_data->openSection(containerTag, true);
    return container ? appendSubItem(*container, childTag) : nullptr;
}

void PropertyItem::removeProperty(size_t index)
{
    m_subItems.erase(m_subItems.begin() + static_cast<std::ptrdiff_t>(index));
}

void PropertyItem::clear()
{
    m_data->delChildren();
    m_subItems.clear();
}

void PropertyItem::copyTo(PropertyItem& target) const
{
    // The host's copy replaces the old children and refuses to copy a section into itself or
    // into one of its descendants. The copy goes first: clearing the target's sub-items may
    // destroy this item when it is one of them, so nothing of this item is touched after that.
    target.m_data->copy(m_data, true);
    target.m_subItems.clear();
    target.initFromDataSection();
}

void PropertyItem::reDetectType()
{
    m_type = detectType();
}

SmartPointer<DataSection> PropertyItem::subItemsContainer() const
{
    return holdsSubItems(m_type) ? m_data->findChild(valueTagOf(m_type)) : SmartPointer<DataSection>();
}

bool PropertyItem::removeSubItem(size_t index)
{
    if (index >= m_subItems.size())
    {
        return false;
    }
    if (const SmartPointer<DataSection> container = subItemsContainer())
    {
        container->removeSection(m_subItems[index]->getRawData());
    }
    m_subItems.erase(m_subItems.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}

bool PropertyItem::moveSubItem(size_t from, size_t to)
{
    const size_t count = m_subItems.size();
    if (from >= count || to >= count)
    {
        return false;
    }
    if (from == to)
    {
        return true;
    }
    const SmartPointer<DataSection> container = subItemsContainer();
    // The item that ends up right after the moved one; none when it goes last.
    const size_t next = to < from ? to : to + 1;
    const SmartPointer<DataSection> before =
        next < count ? m_subItems[next]->getRawData() : SmartPointer<DataSection>();
    if (!container || !container->moveSection(m_subItems[from]->getRawData(), before))
    {
        return false;
    }
    const auto first = m_subItems.begin();
    if (from < to)
    {
        std::rotate(first + static_cast<std::ptrdiff_t>(from), first + static_cast<std::ptrdiff_t>(from) + 1,
                    first + static_cast<std::ptrdiff_t>(to) + 1);
    }
    else
    {
        std::rotate(first + static_cast<std::ptrdiff_t>(to), first + static_cast<std::ptrdiff_t>(from),
                    first + static_cast<std::ptrdiff_t>(from) + 1);
    }
    return true;
}

PropertyItem* PropertyItem::insertSubItem(size_t index)
{
    PropertyItem* item = addSubItem();
    if (item && index < m_subItems.size() - 1)
    {
        moveSubItem(m_subItems.size() - 1, index);
    }
    return item;
}

void PropertyItem::clearSubItems()
{
    if (!holdsSubItems(m_type))
    {
        return;
    }
    // Created when absent, so that the section reads back as the type it is held as.
    if (const SmartPointer<DataSection> container = m_data->openSection(valueTagOf(m_type), true))
    {
        container->delChildren();
    }
    m_subItems.clear();
}

void PropertyItem::setSimpleValue(const std::string& text)
{
    dropValueExcept(PropertyType::Simple);
    m_type = PropertyType::Simple;
    m_data->writeString(VALUE_TAG, text);
}

void PropertyItem::setLinkValue(const std::string& uuidText)
{
    dropValueExcept(PropertyType::Link);
    m_type = PropertyType::Link;
    m_data->writeString(LINK_TAG, uuidText);
}

void PropertyItem::setValueFrom(const SmartPointer<DataSection>& source)
{
    SmartPointer<DataSection> value;
    const PropertyType type = source ? detectSectionType(*source, value) : PropertyType::Simple;
    dropValueExcept(type);
    m_type = type;
    if (!value)
    {
        return;
    }
    // The kept child of the kind (emptied) takes the copy in its place; otherwise it is appended.
    SmartPointer<DataSection> target = m_data->findChild(valueTagOf(type));
    if (target)
    {
        target->copy(value);
    }
    else
    {
        target = m_data->insertSection(value);
    }
    gatherByType(target);
}

void PropertyItem::dropValueExcept(PropertyType kept)
{
    m_subItems.clear();
    // A new section (every prefab value and override is written into one, after its name) has
    // nothing to drop: one look at its few children instead of a search per kind of value.
    if (!holdsValueChild(*m_data))
    {
        return;
    }
    for (const TypeTag& entry : TYPE_TAGS)
    {
        std::vector<SmartPointer<DataSection>> children;
        m_data->openSections(entry.tag, children);
        // The first child of the kept kind stays where it is, so that a value written again over
        // one of its kind changes no other line of the file.
        const size_t first = entry.type == kept ? 1 : 0;
        for (size_t index = first; index < children.size(); ++index)
        {
            m_data->removeSection(children[index]);
        }
        if (first == 1 && !children.empty() && holdsSubItems(kept))
        {
            children.front()->delChildren();
        }
    }
}

std::string PropertyItem::getPropertyName() const
{
    return m_data->readString(NAME_TAG);
}

void PropertyItem::setPropertyName(const std::string& name)
{
    m_data->writeString(NAME_TAG, name);
}

std::string PropertyItem::getSimpleValue() const
{
    return m_data->readString(VALUE_TAG);
}

std::string PropertyItem::getLinkValue() const
{
    return m_data->readString(LINK_TAG);
}

std::string PropertyItem::getPropertyType() const
{
    return m_data->readString(PROPERTY_TYPE_TAG);
}

void PropertyItem::setPropertyType(const std::string& type)
{
    m_data->writeString(PROPERTY_TYPE_TAG, type);
}

std::string PropertyItem::getAssetType() const
{
    return m_data->readString(ASSET_TYPE_TAG);
}

void PropertyItem::setAssetType(const std::string& type)
{
    m_data->writeString(ASSET_TYPE_TAG, type);
}

bool PropertyItem::isAsset() const
{
    return m_data->readBool(IS_ASSET_TAG, false);
}

void PropertyItem::setIsAsset(bool value)
{
    if (value)
    {
        m_data->writeBool(IS_ASSET_TAG, true);
    }
    else
    {
        m_data->delChild(IS_ASSET_TAG);
    }
}

bool PropertyItem::getAccess() const
{
    return m_data->readBool(READ_ONLY_TAG, false);
}

void PropertyItem::setAccess(bool readOnly)
{
    m_data->writeBool(READ_ONLY_TAG, readOnly);
}

void PropertyItem::setValue(const lumo::BoundProperty& property)
{
    writeValue(property, false);
}

void PropertyItem::setNewValue(const lumo::BoundProperty& property)
{
    writeValue(property, true);
}

void PropertyItem::writeValue(const lumo::BoundProperty& property, bool newSection)
{
    const stel::Variant value = property.get();
    m_type = detectType(value);
    if (!newSection)
    {
        dropValueExcept(m_type);
    }
    std::string scratch;
    if (const std::optional<detail::WrittenLeaf> leaf = detail::writtenLeaf(value, m_type, scratch))
    {
        // A new section lacks the value child: it is appended without a lookup.
        if (newSection)
        {
            m_data->appendString(leaf->tag, leaf->text);
        }
        else
        {
            m_data->writeString(leaf->tag, leaf->text);
        }
        return;
    }
    switch (m_type)
    {
    case PropertyType::Object:
        setObjectValue(property);
        break;
    case PropertyType::Collection:
        setCollectionValue(property);
        break;
    default:
        // Events keep only what the caller wrote ("name", "isAsset").
        break;
    }
}

bool PropertyItem::setupProperty(lumo::BoundProperty& property, const DeseriralizeErrorHandler* handler) const
{
    detail::ValueRead read{{}, property.name(), handler, nullptr};
    return detail::setupItem(*this, property, handler, read);
}

void PropertyItem::setObjectValue(const lumo::BoundProperty& property)
{
    const lumo::ReflectedObject object(property);
    const size_t count = object.propertyCount();
    // The container is opened with the first member written, once for all of them.
    SmartPointer<DataSection> container;
    for (size_t index = 0; index < count; ++index)
    {
        const lumo::BoundProperty member = object.propertyAt(index);
        if (!detail::isSerializableProperty(member))
        {
            continue;
        }
        if (!container)
        {
            container = m_data->openSection(OBJECT_TAG, true);
            if (!container)
            {
                return;
            }
            m_subItems.reserve(m_subItems.size() + count - index);
        }
        PropertyItem* subItem = appendSubItem(*container, PROPERTY_TAG);
        subItem->setPropertyName(member.name());
        subItem->setIsAsset(propertyIsAsset(member));
        subItem->setNewValue(member);
    }
}

void PropertyItem::setCollectionValue(const lumo::BoundProperty& property)
{
    const lumo::ReflectedObject collection(property);
    const size_t count = collection.propertyCount();
    // Written even for an empty collection: without it the section would read back as a plain
    // value, and reading it into an object would keep the elements the object starts with.
    SmartPointer<DataSection> container = m_data->openSection(COLLECTION_TAG, true);
    if (!container)
    {
        return;
    }
    m_subItems.reserve(m_subItems.size() + count);
    for (size_t index = 0; index < count; ++index)
    {
        appendSubItem(*container, ITEM_TAG)->setNewValue(collection.propertyAt(index));
    }
}

PropertyItem::PropertyType PropertyItem::detectType() const
{
    SmartPointer<DataSection> container;
    return detectTypeAndContainer(container);
}

PropertyItem::PropertyType PropertyItem::detectTypeAndContainer(SmartPointer<DataSection>& container) const
{
    return detectSectionType(*m_data, container);
}

PropertyItem::PropertyType PropertyItem::detectType(const stel::Variant& value)
{
    return detail::writtenType(value);
}

void PropertyItem::initFromDataSection()
{
    SmartPointer<DataSection> container;
    m_type = detectTypeAndContainer(container);
    gatherByType(container);
}

void PropertyItem::gatherObjectSubProperties()
{
    gatherChildren(m_data->findChild(OBJECT_TAG), PROPERTY_TAG);
}

void PropertyItem::gatherCollectionItems()
{
    gatherChildren(m_data->findChild(COLLECTION_TAG), ITEM_TAG);
}

void PropertyItem::gatherEventProperties()
{
    gatherChildren(m_data->findChild(EVENT_TAG), ARGUMENT_TAG);
}

void PropertyItem::gatherByType(const SmartPointer<DataSection>& container)
{
    switch (m_type)
    {
    case PropertyType::Object:
        gatherChildren(container, PROPERTY_TAG);
        break;
    case PropertyType::Collection:
        gatherChildren(container, ITEM_TAG);
        break;
    case PropertyType::Event:
        gatherChildren(container, ARGUMENT_TAG);
        break;
    default:
        break;
    }
}

void PropertyItem::gatherChildren(const SmartPointer<DataSection>& container, std::string_view tag)
{
    if (container)
    {
        m_subItems.reserve(m_subItems.size() + static_cast<size_t>(container->countChildren()));
    }
    forEachChildRead(container, tag,
                     [this](SmartPointer<DataSection> child)
                     { m_subItems.push_back(std::make_unique<PropertyItem>(std::move(child))); });
}

PropertyItem* PropertyItem::appendSubItem(DataSection& container, std::string_view tag)
{
    m_subItems.push_back(std::unique_ptr<PropertyItem>(new PropertyItem(container.newSection(tag), NewSection())));
    return m_subItems.back().get();
}

bool propertyIsAsset(const lumo::BoundProperty& property)
{
    const lumo::Annotations& annotations = property.annotations();
    return annotations.contain<Meta::View::Path>() || annotations.contain<Meta::View::ImagePath>();
}

} // namespace Tarn::Kiln
