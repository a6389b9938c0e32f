/*
 * Times writing the component catalogue of 200 registered, reflected component types to an XML
 * file in two ways. ComponentSerializer serialises the registry and writes it, while pugixml
 * builds the same tree from plain strings and saves it. Both benchmarks first register the types
 * once through ensureTypes, then report the final file's size and 200 items per iteration, and
 * delete the file at the end. The pugixml side gets its tree by parsing a file the serializer
 * wrote outside the timed loop, so both write the same content.
 */
#include <benchmark/benchmark.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <pugixml.hpp>

#include "bench/bench_support.h"
#include "game_objects_serialization/component_library.h"
#include "game_objects_serialization/descriptors/component_descriptor_impl.h"
#include "game_objects_serialization/host/framework/link_config.h"
#include "game_objects_serialization/xml_serialize_components.h"

// The component catalogue of a registry of 200 component types, built and written to a file, next
// to pugixml writing the same tree to a file.
namespace
{

constexpr size_t TYPES = 200;

struct CatalogueVector
{
    float x = 0.0F;
    float y = 0.0F;
    float z = 0.0F;
};

/// Every kind of configuration value: numbers, strings, a bool, a nested object, a collection
/// of numbers, a link.
struct CatalogueConfig
{
    int health = 100;
    float speed = 1.5F;
    std::string title = "unit";
    std::string description = "a component of the benchmark catalogue";
    bool enabled = true;
    CatalogueVector offset{1.0F, 2.0F, 3.0F};
    std::vector<float> samples{0.5F, 1.5F, 2.5F, 3.5F, 4.5F, 5.5F, 6.5F, 7.5F};
    Tarn::Kiln::LinkConfig<Tarn::Kiln::GameObject> target;
};

/// Type N of the catalogue; its class is reflected with a property, a method and an event.
template <size_t N>
class CatalogueComponent : public Tarn::Kiln::IComponent
{
public:
    using Config = CatalogueConfig;
    // The configuration is ignored; only the registered type and its reflected members matter for
    // the catalogue.
    explicit CatalogueComponent(const Config&) {}
    unsigned short type() const override { return Tarn::Kiln::NativeComponent<CatalogueComponent>::getType(); }

    int power() const { return m_power; }
    void setPower(int value) { m_power = value; }
    int fire(int shots, float spread) const { return shots + static_cast<int>(spread); }

    std::function<void(int, float)> onHit;

private:
    int m_power = 0;
};

const lumo::StaticMetaObject<CatalogueVector>& vectorMeta()
{
    static const lumo::StaticMetaObject<CatalogueVector> meta = []
    {
        lumo::StaticMetaObject<CatalogueVector> m("gos_bench::CatalogueVector");
        m.field("x", &CatalogueVector::x).field("y", &CatalogueVector::y).field("z", &CatalogueVector::z);
        return m;
    }();
    return meta;
}

const lumo::StaticMetaObject<CatalogueConfig>& configMeta()
{
    static const lumo::StaticMetaObject<CatalogueConfig> meta = []
    {
        lumo::StaticMetaObject<CatalogueConfig> m("gos_bench::CatalogueConfig");
        m.field("health", &CatalogueConfig::health)
            .field("speed", &CatalogueConfig::speed)
            .field("title", &CatalogueConfig::title)
            .field("description", &CatalogueConfig::description)
            .field("enabled", &CatalogueConfig::enabled)
            .field("offset", &CatalogueConfig::offset)
            .field("samples", &CatalogueConfig::samples)
            .field("target", &CatalogueConfig::target);
        return m;
    }();
    return meta;
}

// Each N instantiates its own class, so one definition yields 200 distinct component types; the
// function-local meta object is built on the first call for that N and lives for the rest of the
// program.
template <size_t N>
std::unique_ptr<lumo::ScopedTypeRegistration> registerType()
{
    using Component = CatalogueComponent<N>;
    static const lumo::StaticMetaObject<Component> meta = []
    {
        lumo::StaticMetaObject<Component> m("gos_bench::CatalogueComponent" + std::to_string(N));
        m.property("power", &Component::power, &Component::setPower)
            .method("fire", &Component::fire)
            .field("onHit", &Component::onHit);
        return m;
    }();
    // The registry name is "CatalogueComponent" followed by N, e.g. CatalogueComponent17.
    Tarn::registerNativeComponent<Component>(
        Tarn::ComponentRecord(std::in_place_type<Component>, "CatalogueComponent" + std::to_string(N)));
    return std::make_unique<lumo::ScopedTypeRegistration>(meta);
}

/// The meta objects and registry records of the 200 types, for the program's life.
class CatalogueTypes
{
public:
    CatalogueTypes()
    {
        m_registrations.push_back(std::make_unique<lumo::ScopedTypeRegistration>(vectorMeta()));
        m_registrations.push_back(std::make_unique<lumo::ScopedTypeRegistration>(configMeta()));
        registerAll(std::make_index_sequence<TYPES>());
    }

private:
    // The fold expression pushes registerType<0>() through registerType<199>() in order, one
    // registration per type.
    template <size_t... N>
    void registerAll(std::index_sequence<N...>)
    {
        (m_registrations.push_back(registerType<N>()), ...);
    }

    std::vector<std::unique_ptr<lumo::ScopedTypeRegistration>> m_registrations;
};

void ensureTypes()
{
    // Function-local static: whichever benchmark runs first registers the types, later calls do
    // nothing, and the registrations stay until exit.
    static const CatalogueTypes types;
}

std::string filePath(const char* name)
{
    // Both benchmarks write under the system temp directory and remove their file when done.
    return (std::filesystem::temp_directory_path() / name).string();
}

void BM_Catalogue_Serializer(benchmark::State& state)
{
    ensureTypes();
    const std::string path = filePath("gos_bench_catalogue.xml");
    for (auto _ : state)
    {
        // A fresh serializer each iteration, so building the catalogue is timed as well as writing
        // it.
        SerializeXML::ComponentSerializer serializer;
        serializer.serializeComponents();
        serializer.writeToFile(path);
    }
    // Read after the loop, so the counter is the size of the file the last iteration wrote.
    state.counters["fileBytes"] = static_cast<double>(std::filesystem::file_size(path));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * TYPES));
    std::filesystem::remove(path);
}
BENCHMARK(BM_Catalogue_Serializer)->Unit(benchmark::kMillisecond);

/// A tree held as plain data: what a writer that already knows the catalogue's content starts from.
struct PlainNode
{
    std::string tag;
    std::string value;
    std::vector<PlainNode> children;
};

PlainNode plainTree(pugi::xml_node node)
{
    // Keeps an element's name and its text (empty when it has none); comments and text nodes among
    // the children are dropped.
    PlainNode plain{node.name(), node.text().get(), {}};
    for (pugi::xml_node child : node.children())
    {
        if (child.type() == pugi::node_element) plain.children.push_back(plainTree(child));
    }
    return plain;
}

void writePlain(pugi::xml_node parent, const PlainNode& plain)
{
    pugi::xml_node node = parent.append_child(plain.tag.c_str());
    // An empty value writes no text node, so an element that had no text is written back without
    // one.
    if (!plain.value.empty()) node.text().set(plain.value.c_str());
    for (const PlainNode& child : plain.children) writePlain(node, child);
}

void BM_Catalogue_Pugixml(benchmark::State& state)
{
    ensureTypes();
    const std::string path = filePath("gos_bench_catalogue_pugixml.xml");
    // Untimed setup: the serializer writes the catalogue once and the file is parsed back into
    // plain strings, so the loop only builds and saves a pugixml document from data it already
    // holds.
    PlainNode catalogue;
    {
        SerializeXML::ComponentSerializer serializer;
        serializer.serializeComponents();
        serializer.writeToFile(path);
        pugi::xml_document written;
        written.load_file(path.c_str());
        catalogue = plainTree(written.document_element());
    }
    for (auto _ : state)
    {
        pugi::xml_document document;
        writePlain(document, catalogue);
        document.save_file(path.c_str(), "  ", pugi::format_indent | pugi::format_no_declaration);
    }
    state.counters["fileBytes"] = static_cast<double>(std::filesystem::file_size(path));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * TYPES));
    std::filesystem::remove(path);
}
BENCHMARK(BM_Catalogue_Pugixml)->Unit(benchmark::kMillisecond);

} // namespace
