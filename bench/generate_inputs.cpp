#include "bench/generate_inputs.h"

#include <charconv>
#include <random>
#include <string_view>

namespace gos_bench
{

namespace
{

constexpr std::array<std::string_view, 16> WORDS = {"stone", "quick", "amber",  "lantern", "river", "hollow",
                                                    "iron",  "drift", "signal", "meadow",  "crane", "ember",
                                                    "north", "glass", "harbor", "thistle"};

/// XML text with one element per line and no indentation (indentation would double the size of a
/// file this deep without adding anything a parser has to look at).
class XmlWriter
{
public:
    explicit XmlWriter(std::string& out) : m_out(out) {}

    void open(std::string_view tag)
    {
        m_out += '<';
        m_out += tag;
        m_out += ">\n";
    }
    void close(std::string_view tag)
    {
        m_out += "</";
        m_out += tag;
        m_out += ">\n";
    }
    void leaf(std::string_view tag, std::string_view value)
    {
        m_out += '<';
        m_out += tag;
        m_out += '>';
        m_out += value;
        m_out += "</";
        m_out += tag;
        m_out += ">\n";
    }

private:
    std::string& m_out;
};

template <class T>
std::string numberText(T value)
{
    std::array<char, 32> buffer;
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
}

Tarn::Uuid randomUuid(std::mt19937& random)
{
    std::array<uint8_t, 16> bytes;
    for (size_t i = 0; i < bytes.size(); i += 4)
    {
        const uint32_t word = random();
        for (size_t j = 0; j < 4; ++j) bytes[i + j] = static_cast<uint8_t>(word >> (8 * j));
    }
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    return Tarn::Uuid(bytes);
}

/// Values drawn for one kind of property; floats are multiples of 1/64 so their text stays short.
class ValueSource
{
public:
    ValueSource(std::mt19937& random, const std::vector<Tarn::Uuid>& uuids) : m_random(random), m_uuids(uuids) {}

    std::string integer() { return numberText(static_cast<int>(m_random() % 2000) - 500); }
    std::string real() { return numberText(static_cast<float>(static_cast<int>(m_random() % 8192) - 4096) / 64.0F); }
    std::string boolean() { return m_random() % 2 ? "true" : "false"; }
    std::string title() { return "Unit " + numberText(m_random() % 100000); }
    std::string description()
    {
        std::string text;
        const size_t words = 5 + m_random() % 4;
        for (size_t i = 0; i < words; ++i)
        {
            if (i > 0) text += ' ';
            text += WORDS[m_random() % WORDS.size()];
        }
        return text;
    }
    std::string link() { return m_uuids[m_random() % m_uuids.size()].toString(); }

private:
    std::mt19937& m_random;
    const std::vector<Tarn::Uuid>& m_uuids;
};

/// The children of a property section for property `index` of PROPERTY_NAMES, name excluded.
void writePropertyData(XmlWriter& writer, size_t index, ValueSource& values)
{
    switch (index)
    {
    case 0: writer.leaf("value", values.integer()); break;
    case 1: writer.leaf("value", values.real()); break;
    case 2: writer.leaf("value", values.title()); break;
    case 3: writer.leaf("value", values.description()); break;
    case 4: writer.leaf("value", values.boolean()); break;
    case 5:
        writer.open("object");
        for (const char* axis : {"x", "y", "z"})
        {
            writer.open("property");
            writer.leaf("name", axis);
            writer.leaf("value", values.real());
            writer.close("property");
        }
        writer.close("object");
        break;
    case 6:
        writer.open("collection");
        for (size_t i = 0; i < SAMPLE_COUNT; ++i)
        {
            writer.open("item");
            writer.leaf("value", values.real());
            writer.close("item");
        }
        writer.close("collection");
        break;
    default: writer.leaf("link", values.link()); break;
    }
}

} // namespace

PrefabInput generatePrefab(const PrefabShape& shape)
{
    std::mt19937 random(shape.seed);
    PrefabInput input;
    input.uuids.reserve(shape.objects);
    for (size_t i = 0; i < shape.objects; ++i) input.uuids.push_back(randomUuid(random));
    ValueSource values(random, input.uuids);

    input.xml.reserve(shape.objects * shape.componentsPerObject * 1400 + 4096);
    XmlWriter writer(input.xml);
    writer.open("prefab");
    writer.leaf("version", "3");
    writer.open("GameObjects");
    for (size_t i = 0; i < shape.objects; ++i)
    {
        writer.open("GameObject");
        writer.leaf("name", "Object " + numberText(i));
        writer.leaf("UUID", input.uuids[i].toString());
        writer.leaf("flags", numberText(random() % 2 ? 0u : 2u));
        writer.close("GameObject");
    }
    writer.close("GameObjects");
    writer.open("components");
    for (size_t type = 0; type < shape.componentsPerObject; ++type)
    {
        writer.open("ComponentPool");
        writer.leaf("type", COMPONENT_TYPES[type % COMPONENT_TYPES.size()]);
        writer.leaf("version", "1");
        for (size_t object = 0; object < shape.objects; ++object)
        {
            writer.open("component");
            writer.leaf("objectIndex", numberText(object));
            writer.leaf("flags", "35");
            writer.open("config");
            for (size_t property = 0; property < PROPERTY_NAMES.size(); ++property)
            {
                writer.open("property");
                writer.leaf("name", PROPERTY_NAMES[property]);
                writePropertyData(writer, property, values);
                writer.close("property");
            }
            writer.close("config");
            writer.close("component");
            ++input.components;
        }
        writer.close("ComponentPool");
    }
    writer.close("components");
    writer.close("prefab");
    return input;
}

std::string generateOverrides(const PrefabInput& prefab, size_t componentsPerObject, double fraction, uint32_t seed)
{
    std::mt19937 random(seed);
    std::bernoulli_distribution touched(fraction);
    ValueSource values(random, prefab.uuids);
    std::string xml;
    XmlWriter writer(xml);
    writer.open("Overrides");
    for (const Tarn::Uuid& uuid : prefab.uuids)
    {
        bool objectOpen = false;
        for (size_t type = 0; type < componentsPerObject; ++type)
        {
            bool componentOpen = false;
            for (size_t property = 0; property < PROPERTY_NAMES.size(); ++property)
            {
                if (!touched(random)) continue;
                if (!objectOpen)
                {
                    writer.open("GameObject");
                    writer.leaf("UUID", uuid.toString());
                    objectOpen = true;
                }
                if (!componentOpen)
                {
                    writer.open("component");
                    writer.leaf("type", COMPONENT_TYPES[type % COMPONENT_TYPES.size()]);
                    componentOpen = true;
                }
                writer.open("propertyOverride");
                writer.leaf("name", PROPERTY_NAMES[property]);
                writer.open("newValue");
                writePropertyData(writer, property, values);
                writer.close("newValue");
                writer.close("propertyOverride");
            }
            if (componentOpen) writer.close("component");
        }
        if (objectOpen) writer.close("GameObject");
    }
    writer.close("Overrides");
    return xml;
}

} // namespace gos_bench
