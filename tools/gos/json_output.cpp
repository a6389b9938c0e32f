/*
 * Builds the JSON that gos commands emit. Each configuration property becomes an object with its
 * name, kind, asset flag and text position. Objects and collections nest recursively, and links
 * carry their raw text, any special marker and a target from a caller-supplied callback. Problems
 * convert through to_json, with empty texts and zero numbers written as null. printJson writes a
 * document with two-space indentation.
 */
#include "tools/gos/json_output.h"

#include <cstdio>

#include "game_objects_serialization/prefab_format/property_item.h"
#include "tools/gos/prefab_file.h"
#include "tools/gos/property_printer.h"

namespace gos
{

namespace
{

// An empty text means "not known" and is written as null rather than "".
Json textOrNull(const std::string& text)
{
    return text.empty() ? Json(nullptr) : Json(text);
}

// A line or column of 0 is written as null.
Json numberOrNull(unsigned int number)
{
    return number == 0 ? Json(nullptr) : Json(number);
}

using Tarn::Kiln::PropertyItem;
using PropertyType = PropertyItem::PropertyType;

// `name` arrives as Json so that collection items can be given null instead of a property name.
Json propertyJson(const PropertyItem& item, const Json& name, const LinkTargetJson& target)
{
    // The kind is written second, whatever the branch below finds.
    Json out{{"name", name}, {"kind", nullptr}};
    const char* kind = "object";
    switch (item.getType())
    {
    case PropertyType::Simple:
        kind = "value";
        out["value"] = item.getSimpleValue();
        break;
    case PropertyType::Link:
    {
        kind = "link";
        const std::string text = item.getLinkValue();
        const std::string marker = specialLinkLabel(text);
        out["link"] = text;
        out["marker"] = textOrNull(marker);
        // The callback runs only for links without a special marker; it may itself return null for
        // an unresolved uuid.
        out["target"] = marker.empty() ? target(text) : Json(nullptr);
        break;
    }
    case PropertyType::Event:
        kind = "event";
        break;
    case PropertyType::Method:
        kind = "method";
        break;
    case PropertyType::Collection:
        kind = "collection";
        break;
    // Both keep the default kind "object" and receive their members in "properties" below.
    case PropertyType::Object:
    case PropertyType::ItemType:
        break;
    }
    out["kind"] = kind;
    out["asset"] = item.isAsset();
    addPlace(out, item.getRawData());
    if (item.getType() == PropertyType::Collection || item.getType() == PropertyType::Object ||
        item.getType() == PropertyType::ItemType)
    {
        const bool collection = item.getType() == PropertyType::Collection;
        // Collection items go under "items" with null names; members of objects go under
        // "properties" with their own names.
        Json& parts = out[collection ? "items" : "properties"] = Json::array();
        for (size_t index = 0; index < item.subItemsCount(); ++index)
        {
            const PropertyItem& subItem = *item.getSubItem(index);
            parts.push_back(
                propertyJson(subItem, collection ? Json(nullptr) : Json(subItem.getPropertyName()), target));
        }
    }
    return out;
}

} // namespace

void addPlace(Json& out, const Tarn::DataSectionPtr& section)
{
    // A null section, or one without a position, gives null for both line and column.
    const Tarn::DataSection::TextPosition position =
        section ? section->textPosition() : Tarn::DataSection::TextPosition{};
    out["line"] = position ? Json(position.line) : Json(nullptr);
    out["column"] = position ? Json(position.column) : Json(nullptr);
}

Json configJson(const Tarn::Kiln::ComponentItem& component, const LinkTargetJson& target)
{
    Json properties = Json::array();
    for (const PropertyItem* item : configItems(component))
    {
        properties.push_back(propertyJson(*item, item->getPropertyName(), target));
    }
    return properties;
}

Json jsonDocument(const std::string& command)
{
    // For example, "inspect" gives {"format": "gos-inspect", "version": JSON_FORMAT_VERSION}.
    return {{"format", "gos-" + command}, {"version", JSON_FORMAT_VERSION}};
}

void to_json(Json& out, const Problem& problem)
{
    Json gameObject(nullptr);
    if (problem.gameObject)
    {
        // A game object without a known name keeps its uuid, with the name set to null.
        gameObject = {{"name", problem.gameObject->name ? Json(*problem.gameObject->name) : nullptr},
                      {"uuid", problem.gameObject->uuid}};
    }
    out = {{"file", textOrNull(problem.file)},
           {"line", numberOrNull(problem.line)},
           {"column", numberOrNull(problem.column)},
           {"gameObject", gameObject},
           {"component", textOrNull(problem.component)},
           {"property", textOrNull(problem.property)},
           {"severity", severityName(problem.severity)},
           {"message", problem.message},
           {"text", problem.text()}};
}

void printJson(const Json& document)
{
    // Invalid UTF-8 in a file's names or values is replaced rather than ending the command.
    const std::string text = document.dump(2, ' ', false, Json::error_handler_t::replace);
    // fwrite writes the text's exact length, and a newline follows so the output ends its last
    // line.
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
}

} // namespace gos
