/*
 * Generates the benchmarks' XML inputs from a seeded std::mt19937: a synthetic prefab of a given
 * shape, a set of property overrides for it, and an indented sample prefab with several kinds of
 * component pool. Each generator draws the objects' uuids first and then takes every later value
 * from that same engine, writing text through XmlWriter and drawing values through ValueSource. A
 * given seed and shape therefore give the same text on each run, while moving any write changes
 * the values drawn after it. PrefabInput carries the text together with the uuids and the number
 * of components written.
 */
#include "bench/generate_inputs.h"

#include <charconv>
#include <random>
#include <string_view>

namespace gos_bench
{

namespace
{

// Description words; ValueSource and the mesh and material paths pick one with a draw modulo 16.
constexpr std::array<std::string_view, 16> WORDS = {"stone", "quick", "amber",  "lantern", "river", "hollow",
                                                    "iron",  "drift", "signal", "meadow",  "crane", "ember",
                                                    "north", "glass", "harbor", "thistle"};

/// XML text with one element per line. The benchmark inputs have no indentation (it would double
/// the size of a file this deep without adding anything a parser has to look at); the sample
/// prefabs are indented by `indentStep` spaces per level, as a saved prefab is.
class XmlWriter
{
public:
    // With indentStep 0 indent() appends nothing, so every line starts at column 0.
    explicit XmlWriter(std::string& out, size_t indentStep = 0) : m_out(out), m_indentStep(indentStep) {}

    void open(std::string_view tag)
    {
        indent();
        m_out += '<';
        m_out += tag;
        m_out += ">\n";
        // Depth rises after the open tag so its children sit one step further in; with step 2, a
        // leaf two levels down starts with four spaces.
        ++m_depth;
    }
    void close(std::string_view tag)
    {
        // Lowered before indenting, so the closing tag lines up with its open tag.
        --m_depth;
        indent();
        m_out += "</";
        m_out += tag;
        m_out += ">\n";
    }
    // Tag and value go on one line; the value is appended as given, with no escaping.
    void leaf(std::string_view tag, std::string_view value)
    {
        indent();
        m_out += '<';
        m_out += tag;
        m_out += '>';
        m_out += value;
        m_out += "</";
        m_out += tag;
        m_out += ">\n";
    }

private:
    void indent() { m_out.append(m_depth * m_indentStep, ' '); }

    std::string& m_out;
    size_t m_indentStep;
    size_t m_depth = 0;
};

template <class T>
std::string numberText(T value)
{
    // 32 chars hold any int, size_t or float written here; the string ends at result.ptr, e.g.
    // 1.5F gives "1.5" and -500 gives "-500".
    std::array<char, 32> buffer;
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
}

Tarn::Uuid randomUuid(std::mt19937& random)
{
    std::array<uint8_t, 16> bytes;
    // Four 32-bit draws fill the 16 bytes, each word low byte first: a word 0x11223344 fills its
    // four bytes as 44 33 22 11.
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
    // Holds references: the engine and the uuid vector must outlive the source, and each value
    // drawn advances the caller's engine.
    ValueSource(std::mt19937& random, const std::vector<Tarn::Uuid>& uuids) : m_random(random), m_uuids(uuids) {}

    // m_random() % 2000 gives 0..1999, so the integers run from -500 to 1499.
    std::string integer() { return numberText(static_cast<int>(m_random() % 2000) - 500); }
    // 0..8191 is shifted to -4096..4095 and divided by 64: a draw of 100 gives -3996 / 64 =
    // -62.4375, exact in a float, so to_chars keeps it short.
    std::string real() { return numberText(static_cast<float>(static_cast<int>(m_random() % 8192) - 4096) / 64.0F); }
    std::string boolean() { return m_random() % 2 ? "true" : "false"; }
    std::string title() { return "Unit " + numberText(m_random() % 100000); }
    std::string description()
    {
        std::string text;
        // 5 to 8 words, with single spaces between and none trailing.
        const size_t words = 5 + m_random() % 4;
        for (size_t i = 0; i < words; ++i)
        {
            if (i > 0) text += ' ';
            text += WORDS[m_random() % WORDS.size()];
        }
        return text;
    }
    // Picks one of the prefab's own uuids, so a link always names an object of the same prefab;
    // m_uuids must be non-empty.
    std::string link() { return m_uuids[m_random() % m_uuids.size()].toString(); }

private:
    std::mt19937& m_random;
    const std::vector<Tarn::Uuid>& m_uuids;
};

/// The children of a property section for property `index` of PROPERTY_NAMES, name excluded.
void writePropertyData(XmlWriter& writer, size_t index, ValueSource& values)
{
    // Indices 0 to 6 each choose a value kind; any higher index writes a link.
    switch (index)
    {
    case 0:
        writer.leaf("value", values.integer());
        break;
    case 1:
        writer.leaf("value", values.real());
        break;
    case 2:
        writer.leaf("value", values.title());
        break;
    case 3:
        writer.leaf("value", values.description());
        break;
    case 4:
        writer.leaf("value", values.boolean());
        break;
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
        // SAMPLE_COUNT items, each wrapping one real value.
        for (size_t i = 0; i < SAMPLE_COUNT; ++i)
        {
            writer.open("item");
            writer.leaf("value", values.real());
            writer.close("item");
        }
        writer.close("collection");
        break;
    default:
        writer.leaf("link", values.link());
        break;
    }
}

} // namespace

PrefabInput generatePrefab(const PrefabShape& shape)
{
    std::mt19937 random(shape.seed);
    PrefabInput input;
    input.uuids.reserve(shape.objects);
    // The uuids are drawn before anything else, so a link can pick any object, even one written
    // later.
    for (size_t i = 0; i < shape.objects; ++i) input.uuids.push_back(randomUuid(random));
    ValueSource values(random, input.uuids);

    // Only a capacity guess to avoid regrowing the string; the text may end up shorter or longer.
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
        // flags is 0 or 2, one draw per object.
        writer.leaf("flags", numberText(random() % 2 ? 0u : 2u));
        writer.close("GameObject");
    }
    writer.close("GameObjects");
    writer.open("components");
    // One ComponentPool per type index, each holding a component for every object with every
    // property; type names cycle through COMPONENT_TYPES, so past its size they repeat. components
    // ends at objects * componentsPerObject.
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
    // One Bernoulli trial per (object, type, property) decides whether that property is
    // overridden; fraction 0 yields only the empty Overrides element, and 1 overrides everything.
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
                // GameObject and component open only at the first touched property, so no empty
                // element is written, and the flags below close only what was opened.
                if (!objectOpen)
                {
                    writer.open("GameObject");
                    writer.leaf("UUID", uuid.toString());
                    objectOpen = true;
                }
                if (!componentOpen)
                {
                    writer.open("component");
                    // Same modulo as generatePrefab, so type index `type` names the same pool
                    // there when componentsPerObject matches the prefab's shape.
                    writer.leaf("type", COMPONENT_TYPES[type % COMPONENT_TYPES.size()]);
                    componentOpen = true;
                }
                writer.open("propertyOverride");
                writer.leaf("name", PROPERTY_NAMES[property]);
                writer.open("newValue");
                // Trials and new values draw from the same engine, interleaved.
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

namespace
{

/// One configuration property of a sample component: its name, then what `writeData` writes.
template <class WriteData>
void sampleProperty(XmlWriter& writer, std::string_view name, WriteData&& writeData)
{
    writer.open("property");
    writer.leaf("name", name);
    writeData();
    writer.close("property");
}

// A vector property: an object holding x, y and z, each a property with a real value.
void sampleVector(XmlWriter& writer, std::string_view name, ValueSource& values)
{
    sampleProperty(writer, name,
                   [&]
                   {
                       writer.open("object");
                       for (const char* axis : {"x", "y", "z"})
                       {
                           sampleProperty(writer, axis, [&] { writer.leaf("value", values.real()); });
                       }
                       writer.close("object");
                   });
}

/// A "ComponentPool" of `type` (with "version" unless it is empty) holding a component for every
/// `step`th object from `first`; `writeConfig(object)` writes each one's properties.
template <class WriteConfig>
void samplePool(XmlWriter& writer, PrefabInput& input, std::string_view type, std::string_view version, size_t first,
                size_t step, WriteConfig&& writeConfig)
{
    writer.open("ComponentPool");
    writer.leaf("type", type);
    // An empty version omits the element, as for Transform and every pool after it.
    if (!version.empty()) writer.leaf("version", version);
    // Visits first, first + step and so on below the object count, so step must be above 0; Light
    // (first 0, step 4) gets objects 0, 4, 8 and onward.
    for (size_t object = first; object < input.uuids.size(); object += step)
    {
        writer.open("component");
        writer.leaf("objectIndex", numberText(object));
        writer.open("config");
        writeConfig(object);
        writer.close("config");
        writer.close("component");
        ++input.components;
    }
    writer.close("ComponentPool");
}

} // namespace

PrefabInput generateSamplePrefab(size_t objects, uint32_t seed)
{
    // Light, door and spawner pools cover every 4th, 8th and 16th object; FAN_OUT caps how many
    // children a Hierarchy parent gets.
    constexpr size_t FAN_OUT = 8;
    constexpr size_t LIGHT_EVERY = 4;
    constexpr size_t DOOR_EVERY = 8;
    constexpr size_t SPAWNER_EVERY = 16;
    constexpr std::array<std::string_view, 3> LIGHT_TYPES = {"Point", "Spot", "Directional"};

    std::mt19937 random(seed);
    PrefabInput input;
    input.uuids.reserve(objects);
    for (size_t i = 0; i < objects; ++i) input.uuids.push_back(randomUuid(random));
    ValueSource values(random, input.uuids);

    input.xml.reserve(objects * 1800 + 4096);
    XmlWriter writer(input.xml, 2);
    writer.open("prefab");
    writer.leaf("version", "3");
    writer.open("GameObjects");
    for (size_t i = 0; i < objects; ++i)
    {
        writer.open("GameObject");
        writer.leaf("name", "Object " + numberText(i));
        writer.leaf("UUID", input.uuids[i].toString());
        // Every tenth object (indices 9, 19, and so on) gets flags 8, the rest 0.
        writer.leaf("flags", numberText(i % 10 == 9 ? 8u : 0u));
        writer.close("GameObject");
    }
    writer.close("GameObjects");
    writer.open("components");
    // Starts at object 1, so object 0 is the root with no parent; object k links to (k - 1) / 8,
    // e.g. 1..8 to 0, 9..16 to 1, 17 to 2, so every parent precedes its children and has at most 8
    // of them.
    samplePool(writer, input, "Hierarchy", "2", 1, 1,
               [&](size_t object) {
                   sampleProperty(writer, "Parent",
                                  [&] { writer.leaf("link", input.uuids[(object - 1) / FAN_OUT].toString()); });
               });
    samplePool(writer, input, "Transform", "", 0, 1,
               [&](size_t object)
               {
                   sampleVector(writer, "position", values);
                   // Rotation only on every 4th object, the same objects that get a Light.
                   if (object % LIGHT_EVERY == 0) sampleVector(writer, "rotation", values);
                   sampleProperty(writer, "scale", [&] { writer.leaf("value", values.real()); });
               });
    samplePool(writer, input, "MeshRenderer", "", 0, 1,
               [&](size_t)
               {
                   const auto asset = [&](std::string_view name, const std::string& path)
                   {
                       sampleProperty(writer, name,
                                      [&]
                                      {
                                          writer.leaf("isAsset", "true");
                                          writer.leaf("value", path);
                                      });
                   };
                   // The mesh path is a word plus a digit 0..3, e.g. meshes/ember2.mesh.
                   asset("mesh",
                         "meshes/" + std::string(WORDS[random() % WORDS.size()]) + numberText(random() % 4) + ".mesh");
                   asset("material", "materials/" + std::string(WORDS[random() % WORDS.size()]) + ".material");
                   sampleProperty(writer, "castShadows", [&] { writer.leaf("value", values.boolean()); });
               });
    samplePool(writer, input, "Light", "", 0, LIGHT_EVERY,
               [&](size_t)
               {
                   sampleProperty(writer, "type",
                                  [&] { writer.leaf("value", LIGHT_TYPES[random() % LIGHT_TYPES.size()]); });
                   sampleProperty(writer, "intensity", [&] { writer.leaf("value", values.real()); });
                   sampleProperty(writer, "range", [&] { writer.leaf("value", values.real()); });
                   sampleProperty(writer, "color", [&] { writer.leaf("value", "#ffcc66"); });
               });
    samplePool(
        writer, input, "Spawner", "", 0, SPAWNER_EVERY,
        [&](size_t)
        {
            sampleProperty(
                writer, "prefabs",
                [&]
                {
                    writer.leaf("isAsset", "true");
                    writer.open("collection");
                    // Two fixed nested prefab paths, each item marked as an asset like the
                    // collection holding them.
                    for (const char* nested : {"examples/prefabs/turret.prefab", "examples/prefabs/drone.prefab"})
                    {
                        writer.open("item");
                        writer.leaf("isAsset", "true");
                        writer.leaf("value", nested);
                        writer.close("item");
                    }
                    writer.close("collection");
                });
            sampleProperty(writer, "interval", [&] { writer.leaf("value", values.real()); });
            sampleProperty(writer, "maxAlive", [&] { writer.leaf("value", numberText(random() % 8)); });
            // spawnPoint may name any object of the prefab, the spawner's own included.
            sampleProperty(writer, "spawnPoint", [&] { writer.leaf("link", values.link()); });
        });
    // Starts at 7, so doors sit on objects 7, 15, 23 and onward, the last of each group of 8; a
    // prefab of 7 objects or fewer gets an empty Door pool.
    samplePool(writer, input, "Door", "", DOOR_EVERY - 1, DOOR_EVERY,
               [&](size_t)
               {
                   sampleProperty(writer, "openAngle", [&] { writer.leaf("value", values.real()); });
                   sampleProperty(writer, "speed", [&] { writer.leaf("value", values.real()); });
                   sampleProperty(writer, "locked", [&] { writer.leaf("value", values.boolean()); });
               });
    writer.close("components");
    writer.close("prefab");
    return input;
}

} // namespace gos_bench
