/*
 * Reads and writes one component's data section: its game object index, option flags and the
 * children of "config". The property items are built only when properties() is first asked for.
 * Until then constructConfig and visitConfig read the sections directly, so a document that is
 * only loaded builds no item per property. m_gathered says the item list mirrors "config".
 * m_nestingWalked keeps the too-deep-nesting report to one, whichever walk (gathering, passing
 * over, visiting or constructing) meets it first. Adding, removing, clearing and copying change
 * the item list and the sections together, so their order matches.
 */
#include "game_objects_serialization/prefab_format/component_item.h"

#include <string_view>
#include <utility>

#include "game_objects_serialization/prefab_format/detail/property_item.h"
#include "game_objects_serialization/prefab_format/prefab_tags.h"

namespace Tarn::Kiln
{

using namespace PrefabTags;

ComponentItem::ComponentItem(SmartPointer<DataSection> section) : PrefabFormatItem(std::move(section)) {}

ComponentItem::Properties& ComponentItem::gatherProperties() const
{
    // Set before the early return: with no "config" child the empty list already is the whole
    // configuration, so later calls do not look for one again.
    m_gathered = true;
    const SmartPointer<DataSection> config = m_data->findChild(CONFIG_TAG);
    if (!config)
    {
        return m_properties;
    }
    // Told whether an earlier walk already met the deep nesting, so that it is not reported a
    // second time.
    const detail::ConfigurationWalk walk(m_nestingWalked);
    m_properties.reserve(static_cast<size_t>(config->countChildren()));
    for (SmartPointer<DataSection> child : *config)
    {
        m_properties.push_back(std::make_unique<PropertyItem>(std::move(child)));
    }
    // Every child was walked, so any data nested too deep has been met and reported.
    m_nestingWalked = true;
    return m_properties;
}

void ComponentItem::passOverConfig() const
{
    // Once gathered, or after any full walk, the report has already been made and a second pass
    // would add nothing.
    if (m_gathered || m_nestingWalked)
    {
        return;
    }
    if (const SmartPointer<DataSection> config = m_data->findChild(CONFIG_TAG))
    {
        // False is exact here: the early return above proves that no walk has met the nesting yet.
        const detail::ConfigurationWalk walk(false);
        for (SmartPointer<DataSection> child : *config)
        {
            detail::passOverSection(child);
        }
    }
    m_nestingWalked = true;
}

ComponentItem::~ComponentItem() = default;

size_t ComponentItem::getGameObjectIndex() const
{
    // An absent "objectIndex" reads as entry 0.
    return m_data->readUInt(OBJECT_INDEX_TAG, 0);
}

void ComponentItem::setGameObjectIndex(size_t index)
{
    m_data->writeUInt(OBJECT_INDEX_TAG, static_cast<unsigned int>(index));
}

quor::Flags<ComponentOption> ComponentItem::getInstanceOptions() const
{
    return quor::Flags<ComponentOption>(m_data->readUInt(FLAGS_TAG, 0));
}

void ComponentItem::setInstanceOptions(quor::Flags<ComponentOption> options)
{
    m_data->writeUInt(FLAGS_TAG, options.value());
}

PropertyItem* ComponentItem::addConfigProperty(const std::string& name)
{
    const SmartPointer<DataSection> config = m_data->openSection(CONFIG_TAG, true);
    if (!config)
    {
        return nullptr;
    }
    // Listed after the properties the section already holds.
    Properties& properties = this->properties();
    // properties() ran before the new section was made. Gathering afterwards would pick up the new
    // section as well, and the property would then be listed twice.
    auto item = std::make_unique<PropertyItem>(config->newSection(PROPERTY_TAG));
    item->setPropertyName(name);
    properties.push_back(std::move(item));
    return properties.back().get();
}

bool ComponentItem::removeConfigProperty(size_t index)
{
    // The call gathers the items, so m_properties is complete for the index used below.
    if (index >= properties().size())
    {
        return false;
    }
    if (const SmartPointer<DataSection> config = m_data->findChild(CONFIG_TAG))
    {
        // The item's own section is removed, then its item is erased, keeping the list in the same
        // order as the sections.
        config->removeSection(m_properties[index]->getRawData());
    }
    m_properties.erase(m_properties.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}

PropertyItem* ComponentItem::findProperty(const std::string& name) const
{
    for (const std::unique_ptr<PropertyItem>& property : properties())
    {
        if (property->getPropertyName() == name)
        {
            return property.get();
        }
    }
    return nullptr;
}

void ComponentItem::iterateConfigProperties(std::function<void(PropertyItem*)>& visitor)
{
    // Lets an lvalue std::function resolve to the const-reference overload that does the work.
    iterateConfigProperties(static_cast<const std::function<void(PropertyItem*)>&>(visitor));
}

void ComponentItem::iterateConfigProperties(const std::function<void(PropertyItem*)>& visitor)
{
    if (!visitor)
    {
        return;
    }
    for (const std::unique_ptr<PropertyItem>& property : properties())
    {
        // Only direct sub-items follow each property: a property with sub-items A and B is visited
        // as P, A, B, then the next property.
        visitor(property.get());
        const size_t count = property->subItemsCount();
        for (size_t index = 0; index < count; ++index)
        {
            visitor(property->getSubItem(index));
        }
    }
}

void ComponentItem::visitConfig(const ConfigVisitor& visit) const
{
    // Gathered items are visited as they stand, since they may hold edits that the sections alone
    // would not show in the same order.
    if (m_gathered)
    {
        for (size_t index = 0; index < m_properties.size(); ++index)
        {
            detail::visitItemEntries(*m_properties[index], nullptr, index, visit);
        }
        return;
    }
    const SmartPointer<DataSection> config = m_data->findChild(CONFIG_TAG);
    if (!config)
    {
        return;
    }
    const detail::ConfigurationWalk walk(m_nestingWalked);
    bool whole = true;
    size_t index = 0;
    for (SmartPointer<DataSection> child : *config)
    {
        // The visit is called before the && so that a child returning false does not stop the
        // later children from being visited.
        whole = detail::visitSectionEntries(child, nullptr, index++, visit) && whole;
    }
    // A walk that went everywhere met whatever is nested too deep; one that stopped short may not have.
    m_nestingWalked = m_nestingWalked || whole;
}

void ComponentItem::clearConfig()
{
    if (const SmartPointer<DataSection> config = m_data->findChild(CONFIG_TAG))
    {
        config->delChildren();
    }
    // The configuration is empty: there is nothing left to gather, nor to report.
    m_properties.clear();
    // An empty list marked as gathered stops properties() from reading the emptied "config" again.
    m_gathered = true;
}

void ComponentItem::clear()
{
    clearConfig();
    // This also removes the now-empty "config" child itself.
    m_data->delChildren();
}

void ComponentItem::constructConfig(lumo::ReflectedObject& object, const DeseriralizeErrorHandler* handler)
{
    // Without gathered items the sections are read in place, so no items are built just to
    // construct the object.
    if (!m_gathered)
    {
        constructConfigFromSections(object, handler);
        return;
    }
    size_t next = 0;
    for (const std::unique_ptr<PropertyItem>& item : m_properties)
    {
        const std::string name = item->getPropertyName();
        lumo::BoundProperty property = object.findPropertyByName(name, next);
        if (property.isValid())
        {
            // Nested members that the object lacks are never reported; values that do not convert
            // are, at any level.
            detail::ValueRead read{object.typeName(), name, handler, nullptr};
            // Each gathered item sets its matching reflected property, with errors going to the
            // handler.
            detail::setupItem(*item, property, nullptr, read);
        }
        else if (handler)
        {
            detail::reportMissingProperty(*handler, name, object);
        }
    }
}

void ComponentItem::constructConfigFromSections(lumo::ReflectedObject& object,
                                                const DeseriralizeErrorHandler* handler) const
{
    const SmartPointer<DataSection> config = m_data->findChild(CONFIG_TAG);
    if (!config)
    {
        return;
    }
    // The same reads as above, each property read where its item would have been gathered; a
    // property the object lacks is gone through as its item would have been.
    const detail::ConfigurationWalk walk(m_nestingWalked);
    // One read for all properties, each at its own path: the component's name is made once.
    detail::ValueRead read{object.typeName(), std::string(), handler, nullptr};
    std::string scratch;
    size_t next = 0;
    for (SmartPointer<DataSection> child : *config)
    {
        // A child with no "name" is looked up under the empty name. When the object has no such
        // property, it is reported as missing.
        const std::string_view name = child->readView(NAME_TAG, scratch).value_or("");
        lumo::BoundProperty property = object.findPropertyByName(name, next);
        if (property.isValid())
        {
            // A single read is reused for every property; only its path changes.
            read.path = name;
            detail::setupPropertyFromSection(child, property, read);
            continue;
        }
        // A skipped property is still walked, so data nested too deep inside it is reported as in
        // the gathered path.
        detail::passOverSection(child);
        if (handler)
        {
            detail::reportMissingProperty(*handler, name, object);
        }
    }
    // The loop went through every child, so the nesting check is now done.
    m_nestingWalked = true;
}

void ComponentItem::setConfig(const lumo::ReflectedObject& object)
{
    const size_t count = object.propertyCount();
    for (size_t index = 0; index < count; ++index)
    {
        const lumo::BoundProperty property = object.propertyAt(index);
        if (!detail::isSerializableProperty(property))
        {
            continue;
        }
        PropertyItem* item = addConfigProperty(property.name());
        // Null only when "config" cannot be opened; the property is then left out.
        if (!item)
        {
            continue;
        }
        item->setIsAsset(propertyIsAsset(property));
        item->setValue(property);
    }
}

void ComponentItem::copyTo(ComponentItem& target) const
{
    // Clearing the target first would wipe the source too.
    if (&target == this)
    {
        return;
    }
    // Read before the target is cleared, in case both items stand on one section (the property
    // sections stay readable once removed: the items hold them).
    const size_t gameObjectIndex = getGameObjectIndex();
    const quor::Flags<ComponentOption> options = getInstanceOptions();
    const Properties& properties = this->properties();
    // Together these two calls empty the target completely. The source's list read above stays
    // usable because the target is a different item.
    target.clearConfig();
    target.m_data->delChildren();
    target.setGameObjectIndex(gameObjectIndex);
    target.setInstanceOptions(options);
    for (const std::unique_ptr<PropertyItem>& property : properties)
    {
        // Each property is copied deeply into a new item appended to the target, keeping the
        // source's order.
        if (PropertyItem* copy = target.addConfigProperty(property->getPropertyName()))
        {
            property->copyTo(*copy);
        }
    }
}

} // namespace Tarn::Kiln
