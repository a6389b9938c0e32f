#include "tools/gos/property_printer.h"

#include <array>
#include <memory>
#include <vector>

#include "game_objects_serialization/host/framework/game_object.h"
#include "game_objects_serialization/host/framework/link_config.h"
#include "game_objects_serialization/host/uuid.h"
#include "tools/gos/prefab_file.h"

namespace gos
{

namespace
{

using Tarn::Kiln::PropertyItem;
using PropertyType = PropertyItem::PropertyType;

void printProperty(std::string& out, const PropertyItem& item, const std::string& label, int indent,
                   const LinkLabel& linkLabel, const std::string& mark = {})
{
    out.append(static_cast<size_t>(indent), ' ');
    out += label + ":";
    switch (item.getType())
    {
    case PropertyType::Simple:
    {
        const std::string text = item.getSimpleValue();
        out += text.empty() ? " \"\"" : " " + text;
        break;
    }
    case PropertyType::Link:
        out += " -> " + linkLabel(item.getLinkValue());
        break;
    case PropertyType::Event:
        out += " (event)";
        break;
    case PropertyType::Method:
        out += " (method)";
        break;
    case PropertyType::Collection:
    case PropertyType::Object:
    case PropertyType::ItemType:
        if (item.subItemsCount() == 0)
        {
            out += item.getType() == PropertyType::Collection ? " (empty)" : " (no properties)";
        }
        break;
    }
    if (item.isAsset())
    {
        out += " [asset]";
    }
    out += mark;
    out += '\n';
    for (size_t index = 0; index < item.subItemsCount(); ++index)
    {
        const PropertyItem& subItem = *item.getSubItem(index);
        // Built by appending: g++ 12 at -O3 reports a false -Wrestrict on "literal" + std::string&&.
        std::string subLabel;
        if (item.getType() == PropertyType::Collection)
        {
            subLabel.append("[").append(std::to_string(index)).append("]");
        }
        else
        {
            subLabel = subItem.getPropertyName();
        }
        printProperty(out, subItem, subLabel, indent + 2, linkLabel);
    }
}

} // namespace

std::string specialLinkLabel(const std::string& uuidText)
{
    Tarn::Uuid uuid;
    if (uuidText.empty())
    {
        return "None";
    }
    if (!uuid.fromString(uuidText))
    {
        return "";
    }
    if (uuid == Tarn::Kiln::GameObject::INVALID_UUID)
    {
        return "None";
    }
    if (uuid == Tarn::Kiln::ILinkConfig::EXTERNAL_PARENT_MARKER_UUID)
    {
        return "ExternalParent";
    }
    if (uuid == Tarn::Kiln::ILinkConfig::EXTERNAL_ROOT_MARKER_UUID)
    {
        return "ExternalRoot";
    }
    return "";
}

void printConfig(std::string& out, const Tarn::Kiln::ComponentItem& component, int indent, const LinkLabel& linkLabel,
                 const PropertyMark& mark)
{
    for (const PropertyItem* item : configItems(component))
    {
        const std::string name = item->getPropertyName();
        printProperty(out, *item, name, indent, linkLabel, mark ? mark(name) : std::string());
    }
}

std::string stateFlagNames(unsigned long flags)
{
    static const std::array<const char*, Tarn::Kiln::GAME_OBJECT_STATE_COUNT> NAMES{
        "active", "static", "pending destroy", "inactive by default", "initialized", "transient", "replicated"};
    std::string names;
    for (size_t position = 0; position < NAMES.size(); ++position)
    {
        if (flags & (1UL << position))
        {
            names += (names.empty() ? "" : ", ") + std::string(NAMES[position]);
        }
    }
    return names;
}

} // namespace gos
