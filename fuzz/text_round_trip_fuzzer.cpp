// Any text as a value, and any text as an XML document. A value written into a section, rendered
// and parsed must read back byte for byte, or the write must refuse it; the same through a string
// configuration property and through an override value. A document that parses must render to text
// that parses into an equal tree and renders to the same bytes again.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "game_objects_serialization/descriptors/configuration_functions.h"
#include "game_objects_serialization/override_records/override_records.h"
#include "tests/common/round_trip_config.h"

namespace
{

using gos_fuzz::check;
using Tarn::DataSectionPtr;
using Tarn::XMLSection;

std::string render(const DataSectionPtr& section)
{
    // Every comparison in this file is on this text, so two renderings equal here are equal byte
    // for byte.
    return std::string(section->asBinary()->view());
}

void valueThroughSections(const std::string& value)
{
    const DataSectionPtr root(new XMLSection("root"));
    if (!root->writeString("v", value))
    {
        // A refusal must leave root empty, with no half-written "v" child.
        check(root->countChildren() == 0, "a refused value writes nothing");
        return;
    }
    // Beside a child, no layout may join the value.
    root->openSection("v")->newSection("kid");
    const std::string text = render(root);
    const DataSectionPtr parsed = XMLSection::createFromText("root", text);
    check(parsed != nullptr, "a rendering parses");
    // Reading back checks the value; rendering again checks that parsing kept the layout as it was
    // written.
    check(parsed->readString("v") == value, "a value reads back byte for byte");
    check(render(parsed) == text, "a parsed rendering renders to the same bytes");
}

void valueThroughConfig(const std::string& value)
{
    gos_test::RoundTripConfig config;
    config.text = value;
    DataSectionPtr section(new XMLSection("component"));
    Tarn::serializeProperties(section, lumo::ReflectedObject(stel::Variant(&config)));
    const DataSectionPtr parsed = XMLSection::createFromText("", render(section));
    check(parsed != nullptr, "a rendered configuration parses");
    gos_test::RoundTripConfig read;
    lumo::ReflectedObject object{stel::Variant(&read)};
    // No error handler: a value that does not read back is caught by the check below, not by a
    // report.
    Tarn::deserializeProperties(parsed, object, nullptr);
    check(read.text == value, "a string property reads back byte for byte");
}

void valueThroughOverrides(const std::string& value)
{
    // A fixed, well-formed uuid, so that the value is the only input that varies.
    const Tarn::Uuid uuid = Tarn::Uuid::parse("11111111-1111-4111-8111-111111111111");
    const DataSectionPtr stored(new XMLSection("root"));
    // The result is not checked: this runs only on texts that the probe in LLVMFuzzerTestOneInput
    // accepted.
    stored->writeString("value", value);
    Tarn::ComponentOverrideRecords component("Light");
    component.setRecord("a", stored);
    Tarn::GameObjectOverrideRecords gameObject(uuid);
    gameObject.setRecord("Light", component);
    Tarn::OverrideRecords records;
    records.setRecord(uuid, gameObject);
    const DataSectionPtr document(new XMLSection("document"));
    records.serialize(document);
    const Tarn::SmartPointer<Tarn::OverrideRecords> read = Tarn::OverrideRecords::create(render(document));
    check(read != nullptr, "a rendered override set reads");
    const Tarn::ComponentOverrideRecords* readComponent = read->getComponentRecord(uuid, "Light");
    // If the component or the override is missing, check aborts here, so the dereference below
    // only runs on a found record.
    check(readComponent != nullptr && readComponent->getRecord("a") != nullptr, "the override reads back");
    check(readComponent->getRecord("a")->readString("value") == value, "an override value reads back byte for byte");
}

void textAsDocument(const std::string& text)
{
    const DataSectionPtr parsed = XMLSection::createFromText("", text);
    // Text that does not parse is no finding; only documents that parse must survive a round trip.
    if (!parsed) return;
    const std::string rendered = render(parsed);
    const DataSectionPtr again = XMLSection::createFromText("", rendered);
    check(again != nullptr, "the rendering of a parsed document parses");
    check(again->compare(parsed) == 0, "the rendering of a parsed document reads back equal");
    // The first rendering may normalise the input; the second must reproduce it exactly, so
    // rendering is a fixed point after one pass.
    check(render(again) == rendered, "the rendering of a parsed document renders to the same bytes");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    gos_fuzz::silenceMessages();
    // Static, so the test types are registered once and stay registered for every input.
    static gos_test::RoundTripTypesRegistration types;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(gos_fuzz::asText(data, size));
    valueThroughSections(text);
    const DataSectionPtr probe(new XMLSection("root"));
    // The configuration and override paths store the text in sections too, so they are tried only
    // on texts a section accepts; refused texts are already covered by the refusal check in
    // valueThroughSections.
    if (probe->writeString("v", text))
    {
        valueThroughConfig(text);
        valueThroughOverrides(text);
    }
    textAsDocument(text);
    return 0;
}
