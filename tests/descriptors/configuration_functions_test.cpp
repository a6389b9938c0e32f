/*
 * Tests the property writer and reader on a reflected RoundTripConfig: serializeProperties writes
 * it under a "config" child of a data section, renderSection turns that into XML text, and
 * parseSection plus deserializeProperties read it back into a fresh object. The fixture's read
 * helper builds a DeseriralizeErrorHandler with context "ctx" that collects only missing-property
 * reports, so values that fail to convert go out as warnings. m_messages gathers those warnings
 * for checking. The tests cover the exact rendered text, repeated writes, unknown names, values
 * that do not convert, absent or null sections, very deep nesting, text forms, and byte-exact
 * strings.
 */
#include "game_objects_serialization/descriptors/configuration_functions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_objects_serialization/host/data_section.h"
#include "game_objects_serialization/host/reflection.h"
#include "tests/common/message_capture.h"
#include "tests/common/nasty_values.h"
#include "tests/common/round_trip_config.h"
#include "tests/common/section_text.h"

using gos_test::parseSection;
using gos_test::renderSection;
using gos_test::RoundTripConfig;
using Tarn::DataSectionPtr;
using Tarn::Kiln::DeseriralizeErrorHandler;

namespace
{

/// What serializeProperties writes for makeFilledRoundTripConfig(): "scratch" (not serializable)
/// and "twice" (a method) are left out; only "modelPath" is marked as an asset.
constexpr const char* ROUND_TRIP_XML = R"(<component>
  <config>
    <property>
      <name>flag</name>
      <value>true</value>
    </property>
    <property>
      <name>int8</name>
      <value>-128</value>
    </property>
    <property>
      <name>uint8</name>
      <value>255</value>
    </property>
    <property>
      <name>int16</name>
      <value>-32768</value>
    </property>
    <property>
      <name>uint16</name>
      <value>65535</value>
    </property>
    <property>
      <name>int32</name>
      <value>-2147483648</value>
    </property>
    <property>
      <name>uint32</name>
      <value>4294967295</value>
    </property>
    <property>
      <name>int64</name>
      <value>-9223372036854775808</value>
    </property>
    <property>
      <name>uint64</name>
      <value>18446744073709551615</value>
    </property>
    <property>
      <name>ratio</name>
      <value>0.1</value>
    </property>
    <property>
      <name>precise</name>
      <value>-0.3333333333333333</value>
    </property>
    <property>
      <name>text</name>
      <value>a &lt;b&gt; &amp; "c"</value>
    </property>
    <property>
      <name>id</name>
      <value>0f8fad5b-d9cb-469f-a165-70867728950e</value>
    </property>
    <property>
      <name>mode</name>
      <value>2</value>
    </property>
    <property>
      <name>nested</name>
      <object>
        <property>
          <name>count</name>
          <value>7</value>
        </property>
        <property>
          <name>label</name>
          <value>nested</value>
        </property>
        <property>
          <name>offset</name>
          <object>
            <property>
              <name>x</name>
              <value>1.5</value>
            </property>
            <property>
              <name>y</name>
              <value>-2</value>
            </property>
            <property>
              <name>z</name>
              <value>3.25</value>
            </property>
          </object>
        </property>
        <property>
          <name>weights</name>
          <collection>
            <item>
              <value>0.5</value>
            </item>
            <item>
              <value>1e-07</value>
            </item>
          </collection>
        </property>
      </object>
    </property>
    <property>
      <name>numbers</name>
      <collection>
        <item>
          <value>3</value>
        </item>
        <item>
          <value>-1</value>
        </item>
        <item>
          <value>4</value>
        </item>
      </collection>
    </property>
    <property>
      <name>items</name>
      <collection>
        <item>
          <object>
            <property>
              <name>count</name>
              <value>1</value>
            </property>
            <property>
              <name>label</name>
              <value>first</value>
            </property>
            <property>
              <name>offset</name>
              <object>
                <property>
                  <name>x</name>
                  <value>1</value>
                </property>
                <property>
                  <name>y</name>
                  <value>0</value>
                </property>
                <property>
                  <name>z</name>
                  <value>0</value>
                </property>
              </object>
            </property>
            <property>
              <name>weights</name>
              <collection />
            </property>
          </object>
        </item>
        <item>
          <object>
            <property>
              <name>count</name>
              <value>2</value>
            </property>
            <property>
              <name>label</name>
              <value>second</value>
            </property>
            <property>
              <name>offset</name>
              <object>
                <property>
                  <name>x</name>
                  <value>0</value>
                </property>
                <property>
                  <name>y</name>
                  <value>2</value>
                </property>
                <property>
                  <name>z</name>
                  <value>0</value>
                </property>
              </object>
            </property>
            <property>
              <name>weights</name>
              <collection>
                <item>
                  <value>9</value>
                </item>
              </collection>
            </property>
          </object>
        </item>
      </collection>
    </property>
    <property>
      <name>group</name>
      <object>
        <property>
          <name>title</name>
          <value>group</value>
        </property>
        <property>
          <name>points</name>
          <collection>
            <item>
              <object>
                <property>
                  <name>x</name>
                  <value>1</value>
                </property>
                <property>
                  <name>y</name>
                  <value>2</value>
                </property>
                <property>
                  <name>z</name>
                  <value>3</value>
                </property>
              </object>
            </item>
            <item>
              <object>
                <property>
                  <name>x</name>
                  <value>-4</value>
                </property>
                <property>
                  <name>y</name>
                  <value>5</value>
                </property>
                <property>
                  <name>z</name>
                  <value>-6</value>
                </property>
              </object>
            </item>
          </collection>
        </property>
      </object>
    </property>
    <property>
      <name>target</name>
      <link>7c9e6679-7425-40de-944b-e07fc1f90ae7</link>
    </property>
    <property>
      <name>modelPath</name>
      <isAsset>true</isAsset>
      <value>models/crate.model</value>
    </property>
  </config>
</component>
)";

// Every test here and in the text round-trip fixture derives from this class, so each one runs
// with m_types and m_messages alive for its whole body.
class ConfigurationFunctionsTest : public ::testing::Test
{
protected:
    /// Reads `section` into `config`; the reports made on the way.
    std::vector<std::string> read(const DataSectionPtr& section, RoundTripConfig& config)
    {
        // Only the third handler argument is given, so the handler collects names that are missing
        // from the type; the later tests show that values which fail to convert then go out as
        // warnings rather than into this vector.
        std::vector<std::string> reports;
        DeseriralizeErrorHandler handler{"ctx", nullptr, [&](const std::string& text) { reports.push_back(text); }};
        // The variant wraps a pointer to `config`, so deserializeProperties writes straight into
        // the caller's object and not into a copy.
        lumo::ReflectedObject object{stel::Variant(&config)};
        // The reports come back in the order the reader met the unknown names, and tests compare
        // them as whole vectors, so that order matters.
        Tarn::deserializeProperties(section, object, &handler);
        return reports;
    }

    // Held as a member so that it stays in place for the whole test, around both serialize and
    // deserialize calls.
    gos_test::RoundTripTypesRegistration m_types;
    // Tests check this for emptiness or exact lines, so any stray warning from the code under test
    // fails them.
    gos_test::MessageCapture m_messages;
};

TEST_F(ConfigurationFunctionsTest, RoundTripThroughXmlText_KeepsEverySerializableValue)
{
    RoundTripConfig source = gos_test::makeFilledRoundTripConfig();
    DataSectionPtr section = gos_test::makeSection("component");
    // Writes into a "config" child of the "component" section; the exact-text check below shows
    // that layout.
    Tarn::serializeProperties(section, lumo::ReflectedObject(stel::Variant(&source)));
    const std::string text = renderSection(section);
    // Comparing the full text pins down property order, the escaping of "<", ">" and "&", number
    // forms such as -0.3333333333333333 and 1e-07, link and collection elements, and the isAsset
    // marker on modelPath.
    EXPECT_EQ(text, ROUND_TRIP_XML);
    // Neither the non-serializable field nor the method may leave even its name anywhere in the
    // text.
    EXPECT_EQ(text.find("scratch"), std::string::npos);
    EXPECT_EQ(text.find("twice"), std::string::npos);

    DataSectionPtr parsed = parseSection(text);
    ASSERT_TRUE(parsed);
    RoundTripConfig result;
    // An empty report list means every name written was found again on the type when reading.
    EXPECT_TRUE(read(parsed, result).empty());

    EXPECT_EQ(result.flag, source.flag);
    EXPECT_EQ(result.int8, source.int8);
    EXPECT_EQ(result.uint8, source.uint8);
    EXPECT_EQ(result.int16, source.int16);
    EXPECT_EQ(result.uint16, source.uint16);
    EXPECT_EQ(result.int32, source.int32);
    EXPECT_EQ(result.uint32, source.uint32);
    EXPECT_EQ(result.int64, source.int64);
    EXPECT_EQ(result.uint64, source.uint64);
    // Exact equality on the floating values shows that the written text, such as 0.1 for ratio,
    // reads back to the same binary value.
    EXPECT_EQ(result.ratio, source.ratio);
    EXPECT_EQ(result.precise, source.precise);
    EXPECT_EQ(result.text, source.text);
    EXPECT_EQ(result.id, source.id);
    EXPECT_EQ(result.mode, source.mode);
    EXPECT_EQ(result.nested, source.nested);
    EXPECT_EQ(result.numbers, source.numbers);
    EXPECT_EQ(result.items, source.items);
    EXPECT_EQ(result.group, source.group);
    // Only the uuid of the link is compared; the test does not check what the link resolves to.
    EXPECT_EQ(result.target.getUuid(), source.target.getUuid());
    EXPECT_EQ(result.modelPath, source.modelPath);
    // scratch was never written, so the fresh object keeps its default of 0 even though the source
    // had it filled.
    EXPECT_EQ(result.scratch, 0);
    EXPECT_TRUE(m_messages.lines().empty());
}

TEST_F(ConfigurationFunctionsTest, SerializeTwice_LeavesTwoEntriesPerProperty)
{
    gos_test::SampleVector vector{1.0F, 2.0F, 3.0F};
    DataSectionPtr section = gos_test::makeSection("component");
    const lumo::ReflectedObject object{stel::Variant(&vector)};
    Tarn::serializeProperties(section, object);
    // A second write into the same section does not replace the first: the one "config" child ends
    // up with x, y, z twice, so a caller that wants a clean result must start from a new section.
    Tarn::serializeProperties(section, object);
    std::vector<std::string> names;
    const DataSectionPtr config = section->findChild("config");
    ASSERT_TRUE(config);
    for (DataSectionPtr property : *config)
    {
        names.push_back(property->readString("name"));
    }
    // The order shows the second write appends after the first rather than interleaving with it.
    EXPECT_EQ(names, (std::vector<std::string>{"x", "y", "z", "x", "y", "z"}));
}

TEST_F(ConfigurationFunctionsTest, MissingProperties_AreReportedWithContextAndTypeOrSilentlySkipped)
{
    // 'ghost' and 'phantom' are unknown at top level; 'missing' is unknown inside the nested
    // object, and known properties follow each unknown one.
    const std::string xml = R"(<component><config>
        <property><name>ghost</name><value>1</value></property>
        <property><name>int16</name><value>-5</value></property>
        <property><name>phantom</name><object><property><name>x</name><value>1</value></property></object></property>
        <property><name>nested</name><object><property><name>missing</name><value>1</value></property>
            <property><name>count</name><value>4</value></property></object></property>
    </config></component>)";
    RoundTripConfig config;
    // Only the two top-level unknown names are reported, each with the "ctx" context and the type
    // name; the nested unknown 'missing' is skipped with no report.
    EXPECT_EQ(read(parseSection(xml), config),
              (std::vector<std::string>{
                  "ctx. Property 'ghost' is presented in the config but missed in the 'gos_test::RoundTripConfig'",
                  "ctx. Property 'phantom' is presented in the config but missed in the 'gos_test::RoundTripConfig'"}));
    // An unknown property does not stop the read: int16 after 'ghost' and count after 'missing'
    // are still set.
    EXPECT_EQ(config.int16, -5);
    EXPECT_EQ(config.nested.count, 4);

    RoundTripConfig silent;
    lumo::ReflectedObject object{stel::Variant(&silent)};
    // With a null handler nothing is reported and no warning is logged, yet the known values are
    // read the same way.
    Tarn::deserializeProperties(parseSection(xml), object, nullptr);
    EXPECT_EQ(silent.int16, -5);
    EXPECT_EQ(silent.nested.count, 4);
    EXPECT_TRUE(m_messages.lines().empty());
}

TEST_F(ConfigurationFunctionsTest, ValuesThatDoNotConvert_LeavePropertyUnchangedAndRestAreRead)
{
    // Each bad value fails a different way: trailing letters, 300 beyond uint8, "yes" for a bool,
    // a malformed uuid, 1e999 beyond double range, a bad link, and a plain value where an object
    // or a collection is expected; text is the one string that is valid.
    const std::string xml = R"(<component><config>
        <property><name>int32</name><value>12abc</value></property>
        <property><name>uint8</name><value>300</value></property>
        <property><name>text</name><value>kept</value></property>
        <property><name>flag</name><value>yes</value></property>
        <property><name>id</name><value>zzz</value></property>
        <property><name>precise</name><value>1e999</value></property>
        <property><name>target</name><link>nonsense</link></property>
        <property><name>nested</name><value>x</value></property>
        <property><name>numbers</name><value>1,2</value></property>
        <property><name>int16</name><value>-5</value></property>
    </config></component>)";
    // Starting from the filled config makes an unchanged field distinguishable from one reset to
    // its default.
    const RoundTripConfig before = gos_test::makeFilledRoundTripConfig();
    RoundTripConfig config = before;
    // No exception escapes, and the report list stays empty because it holds only missing names;
    // conversion failures do not go there.
    EXPECT_NO_THROW(EXPECT_TRUE(read(parseSection(xml), config).empty()));
    // Each failing property keeps exactly the value it had before the read.
    EXPECT_EQ(config.int32, before.int32);
    EXPECT_EQ(config.uint8, before.uint8);
    EXPECT_EQ(config.text, "kept");
    EXPECT_EQ(config.flag, before.flag);
    EXPECT_EQ(config.id, before.id);
    EXPECT_EQ(config.precise, before.precise);
    EXPECT_EQ(config.target.getUuid(), before.target.getUuid());
    EXPECT_EQ(config.nested, before.nested);
    EXPECT_EQ(config.numbers, before.numbers);
    // int16 is the last entry in the input, so reading it shows that none of the failures stopped
    // the loop early.
    EXPECT_EQ(config.int16, -5);
}

TEST_F(ConfigurationFunctionsTest, SectionWithoutConfig_ChangesNothing)
{
    const RoundTripConfig before = gos_test::makeFilledRoundTripConfig();
    RoundTripConfig config = before;
    // A property placed directly under component, without a "config" child, is not read.
    EXPECT_TRUE(
        read(parseSection("<component><property><name>int16</name><value>1</value></property></component>"), config)
            .empty());
    // A null section reads nothing and reports nothing.
    EXPECT_TRUE(read(DataSectionPtr(), config).empty());
    EXPECT_EQ(config.int16, before.int16);

    DataSectionPtr none;
    // Serializing into a null section pointer does not create a section; the pointer stays null.
    Tarn::serializeProperties(none, lumo::ReflectedObject(stel::Variant(&config)));
    EXPECT_FALSE(none);
}

TEST_F(ConfigurationFunctionsTest, DeeplyNestedConfig_IsReadWithoutCrashing)
{
    // Builds a chain of 100000 nested property sections.
    std::string xml = gos_test::deeplyNestedPropertyXml(100000);
    // The first 6 and the last 7 characters of the helper's text are replaced, so the chain
    // becomes the body of the "nested" property and an int16 property follows it.
    xml.replace(0, 6, "<component><config><property><name>nested</name>");
    xml.replace(xml.size() - 7, 7,
                "</property><property><name>int16</name><value>-5</value></property></config></component>");
    DataSectionPtr section = parseSection(xml);
    ASSERT_TRUE(section);
    RoundTripConfig config;
    // The levels below the depth limit are skipped without a missing-name report.
    EXPECT_TRUE(read(section, config).empty());
    // Reading goes on after the skipped depth, so the sibling int16 after the deep chain is still
    // set.
    EXPECT_EQ(config.int16, -5);
    // Exactly one warning is logged for the whole chain, not one per skipped level; the depth
    // limit of 128 is taken from this message text.
    EXPECT_EQ(m_messages.lines(), (std::vector<std::string>{"5||Property sections nested deeper than 128 levels are "
                                                            "not read; their sub-properties are skipped"}));
}

} // namespace

namespace
{

/// One text read into an int, a float and a bool property, and through the data sections.
struct TextCase
{
    // Each flag says whether this text converts for that type, both through deserializeProperties
    // and through the data section's own readInt, readFloat or readBool.
    const char* text;
    bool intConverts;
    bool floatConverts;
    bool boolConverts;
};

// For example, "99999999999" is too large for an int but still reads as a float; "120.0" reads as
// a float but not as an int; surrounding whitespace is accepted for all three types, but not
// inside the number ("1 2"); for bools only "0", "1", "true" and "false" convert, and "TRUE" or
// "True" do not.
constexpr TextCase TEXT_CASES[] = {
    {"120", true, true, false},       {" 120 ", true, true, false},  {"\t120\n", true, true, false},
    {"120.0", false, true, false},    {"abc", false, false, false},  {"99999999999", false, true, false},
    {"", false, false, false},        {"1,5", false, false, false},  {" 1.5", false, true, false},
    {"1", true, true, true},          {"0", true, true, true},       {"true", false, false, true},
    {" false\n", false, false, true}, {"TRUE", false, false, false}, {"True", false, false, false},
    {"yes", false, false, false},     {"1 2", false, false, false},
};

} // namespace

TEST_F(ConfigurationFunctionsTest, TextForms_ConvertAsTheDataSectionsReadThem)
{
    for (const TextCase& c : TEXT_CASES)
    {
        SCOPED_TRACE(std::string("text '") + c.text + "'");
        // The same text goes into an int32, a float and a bool property, in that order, which is
        // also the order of the expected failures below.
        const std::string config = "<component><config>"
                                   "<property><name>int32</name><value>" +
                                   std::string(c.text) +
                                   "</value></property>"
                                   "<property><name>ratio</name><value>" +
                                   std::string(c.text) +
                                   "</value></property>"
                                   "<property><name>flag</name><value>" +
                                   std::string(c.text) +
                                   "</value></property>"
                                   "</config></component>";
        const DataSectionPtr section = Tarn::XMLSection::createFromText("component", config);
        ASSERT_TRUE(section);
        RoundTripConfig read;
        // -7 is not among the case texts, so a field that still holds -7 after the read was not
        // converted.
        read.int32 = -7;
        read.ratio = -7.0F;
        // flag starts at false, and it is compared below with readBool using the default false, so
        // both agree on the fallback value.
        read.flag = false;
        std::vector<Tarn::Kiln::ValueConversionFailure> failures;
        // With the fourth argument, conversion failures go to this callback as structured records
        // instead of to the warnings.
        DeseriralizeErrorHandler handler{"ctx", nullptr, [](const std::string&) {},
                                         [&](const Tarn::Kiln::ValueConversionFailure& f) { failures.push_back(f); }};
        lumo::ReflectedObject object{stel::Variant(&read)};
        Tarn::deserializeProperties(section, object, &handler);

        // The data sections' own reads, with the same values standing for "does not convert".
        const DataSectionPtr value =
            Tarn::XMLSection::createFromText("root", "<root><v>" + std::string(c.text) + "</v></root>");
        ASSERT_TRUE(value);
        EXPECT_EQ(read.int32 != -7, c.intConverts);
        // The data section's readInt with the same fallback must agree, so the property reader
        // converts int text exactly as the data sections do.
        EXPECT_EQ(value->readInt("v", -7) != -7, c.intConverts);
        EXPECT_EQ(read.ratio != -7.0F, c.floatConverts);
        EXPECT_EQ(value->readFloat("v", -7.0F) != -7.0F, c.floatConverts);
        EXPECT_EQ(read.flag, value->readBool("v", false));
        // readBool returns the same value under both fallbacks only when the text itself was
        // converted.
        EXPECT_EQ(value->readBool("v", true) == value->readBool("v", false), c.boolConverts);

        std::vector<std::string> failed;
        for (const Tarn::Kiln::ValueConversionFailure& failure : failures)
        {
            EXPECT_EQ(failure.component, "gos_test::RoundTripConfig");
            // The failure record carries the raw text unchanged, including any surrounding
            // whitespace.
            EXPECT_EQ(failure.text, c.text);
            failed.push_back(failure.property + ":" + failure.expectedType);
        }
        std::vector<std::string> expected;
        if (!c.intConverts) expected.push_back("int32:int");
        if (!c.floatConverts) expected.push_back("ratio:float");
        if (!c.boolConverts) expected.push_back("flag:bool");
        // Every property that did not convert is reported exactly once, and the ones that did are
        // not reported.
        EXPECT_EQ(failed, expected);
        // Reported to the handler, which takes them, not as warnings.
        EXPECT_TRUE(m_messages.messages().empty());
    }
}

TEST_F(ConfigurationFunctionsTest, ValueThatDoesNotConvert_ReportedWithPathAndMissingNamesAsBefore)
{
    // The second item's offset holds a y that fails to convert and an unknown 'nope', both nested
    // two levels deep inside a collection item.
    const DataSectionPtr section = parseSection(R"(<component>
  <config>
    <property><name>int32</name><value>abc</value></property>
    <property><name>absent</name><value>1</value></property>
    <property><name>items</name><collection>
      <item><object><property><name>count</name><value>2</value></property></object></item>
      <item><object><property><name>offset</name><object><property><name>y</name><value>high</value></property>
        <property><name>nope</name><value>1</value></property></object></property></object></item>
    </collection></property>
  </config>
</component>)");
    RoundTripConfig config;
    config.int32 = 42;
    std::vector<std::string> failures;
    std::vector<std::string> reports;
    // A context of "level.prefab" checks that the context given is used in the report texts.
    DeseriralizeErrorHandler handler{
        "level.prefab", nullptr, [&](const std::string& text) { reports.push_back(text); },
        [&](const Tarn::Kiln::ValueConversionFailure& f)
        { failures.push_back(f.component + "|" + f.property + "|" + f.text + "|" + f.expectedType); }};
    lumo::ReflectedObject object{stel::Variant(&config)};
    Tarn::deserializeProperties(section, object, &handler);

    // int32 failed to convert, so it keeps the 42 set before the read.
    EXPECT_EQ(config.int32, 42);
    // Both items are still created even though one of them holds a failing value.
    ASSERT_EQ(config.items.size(), 2u);
    EXPECT_EQ(config.items[0].count, 2);
    // A nested failure names its path from the top-level type with dots and item indexes, here
    // items[1].offset.y.
    EXPECT_EQ(failures, (std::vector<std::string>{"gos_test::RoundTripConfig|int32|abc|int",
                                                  "gos_test::RoundTripConfig|items[1].offset.y|high|float"}));
    // Missing names: the top-level one only, in the text it always had.
    EXPECT_EQ(reports, std::vector<std::string>{"level.prefab. Property 'absent' is presented in the config but "
                                                "missed in the 'gos_test::RoundTripConfig'"});
    EXPECT_TRUE(m_messages.lines().empty());

    // A handler written before conversion reports existed still gets its missing names, and the
    // values that do not convert go out as warnings.
    RoundTripConfig again;
    // The read helper passes no failure callback, so the same input still yields the top-level
    // missing-name report.
    EXPECT_EQ(read(section, again), std::vector<std::string>{"ctx. Property 'absent' is presented in the config but "
                                                             "missed in the 'gos_test::RoundTripConfig'"});
    // Without a failure callback, each conversion failure becomes one warning that names the "ctx"
    // context, the text, the dotted path and the target type.
    EXPECT_EQ(m_messages.lines(),
              (std::vector<std::string>{"4||ctx. Value 'abc' of 'gos_test::RoundTripConfig.int32' does not "
                                        "convert to int; the property keeps its value",
                                        "4||ctx. Value 'high' of 'gos_test::RoundTripConfig.items[1].offset.y' "
                                        "does not convert to float; the property keeps its value"}));
}

// A string property's value comes back byte for byte after the configuration is written as text
// and read again; a value that XML cannot hold is refused where it is written.
class ConfigurationTextRoundTripTest : public ConfigurationFunctionsTest
{
protected:
    /// `value` as the string property of a configuration, rendered and read back.
    std::string throughConfig(const std::string& value, std::string* rendered = nullptr)
    {
        // Only text is set; every other field keeps its default.
        RoundTripConfig config;
        config.text = value;
        DataSectionPtr section = gos_test::makeSection("component");
        // Goes through the full path from writer to rendered text to parser to reader, so both
        // escaping when writing and unescaping when reading are checked.
        Tarn::serializeProperties(section, lumo::ReflectedObject(stel::Variant(&config)));
        const std::string text = renderSection(section);
        // The rendered text is handed out only when the caller asks for it.
        if (rendered) *rendered = text;
        const DataSectionPtr parsed = parseSection(text);
        // If the text does not parse, the test fails with the text shown and returns an empty
        // string.
        EXPECT_TRUE(parsed) << text;
        if (!parsed) return {};
        RoundTripConfig read;
        lumo::ReflectedObject object{stel::Variant(&read)};
        // A null handler, so any report about the text property is dropped and only the returned
        // value shows the result.
        Tarn::deserializeProperties(parsed, object, nullptr);
        return read.text;
    }
};

TEST_F(ConfigurationTextRoundTripTest, CarriageReturn_SurvivesTheRoundTrip)
{
    std::string rendered;
    EXPECT_EQ(throughConfig("line1\r\nline2", &rendered), "line1\r\nline2");
    // The carriage return is written as the character reference &#13;; a literal one would be
    // turned into a plain newline by the line-end handling that XML parsers apply.
    EXPECT_NE(rendered.find("<value>line1&#13;\nline2</value>"), std::string::npos) << rendered;
    EXPECT_TRUE(m_messages.lines().empty());
}

TEST_F(ConfigurationTextRoundTripTest, NastyValues_ComeBack)
{
    // Each value comes back unchanged and no warning is logged; the trace prints the value so a
    // failing case can be found.
    for (const std::string& value : gos_test::nastyValues())
    {
        SCOPED_TRACE(::testing::PrintToString(value));
        EXPECT_EQ(throughConfig(value), value);
    }
    EXPECT_TRUE(m_messages.lines().empty());
}

TEST_F(ConfigurationTextRoundTripTest, RefusedValue_IsLeftOutWithAWarning)
{
    RoundTripConfig config;
    // The length 3 keeps the NUL at byte 1 inside the string.
    config.text = std::string("a\0b", 3);
    DataSectionPtr section = gos_test::makeSection("component");
    Tarn::serializeProperties(section, lumo::ReflectedObject(stel::Variant(&config)));
    // The writer warns about this value, names the "value" element and the byte offset of the NUL,
    // and leaves the value out.
    EXPECT_EQ(m_messages.lines(), std::vector<std::string>{
                                      "4||Value of \"value\" not written: U+0000 at byte 1 cannot be held in XML 1.0"});
    const std::string text = renderSection(section);
    // The value must not be cut short at the NUL and written as "a".
    EXPECT_EQ(text.find("<value>a</value>"), std::string::npos) << "never cut at the NUL and written as \"a\"";
    EXPECT_EQ(text.find('\0'), std::string::npos);
    // Because the bad value was left out, the rest of the section still renders as text that
    // parses.
    EXPECT_NE(parseSection(text), nullptr);
}
