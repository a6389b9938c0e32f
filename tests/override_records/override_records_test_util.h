#pragma once

// Helpers of the override record tests: build value trees from XML text and flatten records into
// sorted maps, so that records compare by content whatever the order of their hash maps.

#include <map>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "game_objects_serialization/host/data_section.h"
#include "game_objects_serialization/override_records/override_records.h"

namespace gos_test
{

// Small property values shared by the tests: plain values and a link.
inline constexpr const char* ONE = "<root><value>1</value></root>";
inline constexpr const char* TWO = "<root><value>2</value></root>";
inline constexpr const char* LINK = "<root><link>6b1f0c52-52a3-4cf1-9d8e-0d2b1f4c7a10</link></root>";

/// The tag of the text's root element ("root" when none is found).
inline std::string rootTag(std::string_view xml)
{
    for (size_t pos = xml.find('<'); pos != std::string_view::npos; pos = xml.find('<', pos + 1))
    {
        if (pos + 1 < xml.size() && xml[pos + 1] != '?' && xml[pos + 1] != '!')
        {
            const size_t end = xml.find_first_of(" \t\r\n/>", pos + 1);
            return std::string(xml.substr(pos + 1, end == std::string_view::npos ? end : end - pos - 1));
        }
    }
    return "root";
}

/// A detached section tree parsed from XML text; the root section keeps the root element's tag.
inline Tarn::DataSectionPtr section(std::string_view xml)
{
    Tarn::DataSectionPtr result = Tarn::XMLSection::createFromText(rootTag(xml), xml);
    EXPECT_TRUE(result) << "test XML does not parse: " << xml;
    return result;
}

/// The whole tree as XML text; "<null>" for an empty pointer.
inline std::string render(const Tarn::DataSectionPtr& value)
{
    if (!value)
    {
        return "<null>";
    }
    const Tarn::BinaryPtr text = value->asBinary();
    return text ? std::string(text->view()) : std::string("<no text>");
}

/// property name -> rendered value.
using ComponentContent = std::map<std::string, std::string>;
/// component key (with " component=<name>" when the record's own name differs) -> properties.
using GameObjectContent = std::map<std::string, ComponentContent>;
/// uuid key (with " uuid=<uuid>" when the record's own uuid differs) -> components.
using OverridesContent = std::map<std::string, GameObjectContent>;

inline ComponentContent contentOf(const Tarn::ComponentOverrideRecords& record)
{
    ComponentContent result;
    for (const auto& [name, value] : record)
    {
        result.emplace(name, render(value));
    }
    return result;
}

inline GameObjectContent contentOf(const Tarn::GameObjectOverrideRecords& record)
{
    GameObjectContent result;
    for (const auto& [type, component] : record)
    {
        std::string key = type;
        if (component.getComponent() != type)
        {
            key += " component=" + component.getComponent();
        }
        result.emplace(key, contentOf(component));
    }
    return result;
}

inline OverridesContent contentOf(const Tarn::OverrideRecords& records)
{
    OverridesContent result;
    for (const auto& [uuid, gameObject] : records)
    {
        std::string key = uuid.toString();
        if (gameObject.getUuid() != uuid)
        {
            key += " uuid=" + gameObject.getUuid().toString();
        }
        result.emplace(key, contentOf(gameObject));
    }
    return result;
}

/// A component record holding the given (name, value XML) pairs.
inline Tarn::ComponentOverrideRecords componentRecord(const std::string& component,
                                                      const std::map<std::string, std::string>& values)
{
    Tarn::ComponentOverrideRecords record(component);
    for (const auto& [name, xml] : values)
    {
        record.setRecord(name, section(xml));
    }
    return record;
}

} // namespace gos_test
