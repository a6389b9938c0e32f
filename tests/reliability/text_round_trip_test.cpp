// Values that reach users' files through the library's own forms, a string configuration property
// and an override value, come back byte for byte after the text is written and read again; values
// that XML cannot hold are refused where they are written.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_objects_serialization/descriptors/configuration_functions.h"
#include "game_objects_serialization/override_records/override_records.h"
#include "tests/common/message_capture.h"
#include "tests/common/nasty_values.h"
#include "tests/common/round_trip_config.h"
#include "tests/common/section_text.h"

using Tarn::DataSectionPtr;

namespace
{

// Checks that a string configuration property and an override value each come back byte for byte
// after being written as XML text, parsed and read again, and that a value XML cannot hold is
// refused with a warning. throughConfig and throughOverrides each run the full path from writing
// to reading for one value. The fixture keeps the round-trip types registered and captures
// messages, so each test can also require that nothing was reported. U1 is the key of the single
// game object in throughOverrides.
const Tarn::Uuid U1 = Tarn::Uuid::parse("11111111-1111-4111-8111-111111111111");

class TextRoundTripTest : public ::testing::Test
{
protected:
    /// `value` as the string property of a configuration, rendered and read back.
    std::string throughConfig(const std::string& value, std::string* rendered = nullptr)
    {
        gos_test::RoundTripConfig config;
        config.text = value;
        DataSectionPtr section = gos_test::makeSection("component");
        Tarn::serializeProperties(section, lumo::ReflectedObject(stel::Variant(&config)));
        const std::string text = gos_test::renderSection(section);
        if (rendered) *rendered = text;
        const DataSectionPtr parsed = gos_test::parseSection(text);
        EXPECT_TRUE(parsed) << text;
        // If the text does not parse, an empty string is returned after the failed expectation, so
        // the caller's comparison fails instead of reading a null section.
        if (!parsed) return {};
        gos_test::RoundTripConfig read;
        lumo::ReflectedObject object{stel::Variant(&read)};
        Tarn::deserializeProperties(parsed, object, nullptr);
        return read.text;
    }

    /// `value` as an override value's "value" child: serialized, rendered and read by
    /// OverrideRecords::create.
    static std::string throughOverrides(const std::string& value)
    {
        const DataSectionPtr stored = gos_test::makeSection("root");
        EXPECT_TRUE(stored->writeString("value", value));
        Tarn::ComponentOverrideRecords component("Light");
        component.setRecord("a", stored);
        Tarn::GameObjectOverrideRecords gameObject(U1);
        gameObject.setRecord("Light", component);
        Tarn::OverrideRecords records;
        records.setRecord(U1, gameObject);
        const DataSectionPtr document = gos_test::makeSection("document");
        records.serialize(document);
        const std::string text = gos_test::renderSection(document);
        const Tarn::SmartPointer<Tarn::OverrideRecords> read = Tarn::OverrideRecords::create(text);
        EXPECT_TRUE(read) << text;
        const Tarn::ComponentOverrideRecords* readComponent = read ? read->getComponentRecord(U1, "Light") : nullptr;
        const DataSectionPtr readValue = readComponent ? readComponent->getRecord("a") : nullptr;
        EXPECT_TRUE(readValue) << text;
        return readValue ? readValue->readString("value") : std::string();
    }

    gos_test::RoundTripTypesRegistration m_types;
    gos_test::MessageCapture m_messages;
};

} // namespace

TEST_F(TextRoundTripTest, CarriageReturn_SurvivesConfigAndOverrideRoundTrips)
{
    std::string rendered;
    EXPECT_EQ(throughConfig("line1\r\nline2", &rendered), "line1\r\nline2");
    // The carriage return must be written as the character reference &#13;. An XML parser turns a
    // literal CR LF into LF, so a raw \r would not come back.
    EXPECT_NE(rendered.find("<value>line1&#13;\nline2</value>"), std::string::npos) << rendered;
    EXPECT_EQ(throughOverrides("line1\r\nline2"), "line1\r\nline2");
    EXPECT_TRUE(m_messages.lines().empty());
}

TEST_F(TextRoundTripTest, NastyValues_ComeBackThroughConfigAndOverrides)
{
    for (const std::string& value : gos_test::nastyValues())
    {
        // Prints the current value with any failure, so it is clear which of the values broke.
        SCOPED_TRACE(::testing::PrintToString(value));
        EXPECT_EQ(throughConfig(value), value);
        EXPECT_EQ(throughOverrides(value), value);
    }
    EXPECT_TRUE(m_messages.lines().empty());
}

TEST_F(TextRoundTripTest, RefusedValue_IsLeftOutOfAConfigWithAWarning)
{
    gos_test::RoundTripConfig config;
    // The length argument keeps the embedded NUL. Without it, the string would end at the NUL and
    // be just "a".
    config.text = std::string("a\0b", 3);
    DataSectionPtr section = gos_test::makeSection("component");
    Tarn::serializeProperties(section, lumo::ReflectedObject(stel::Variant(&config)));
    // A single warning names the property, the code point and its byte offset: the NUL sits at
    // offset 1.
    EXPECT_EQ(m_messages.lines(),
              std::vector<std::string>{"4||Value of \"value\" not written: U+0000 at byte 1 cannot be held in XML 1.0"});
    const std::string text = gos_test::renderSection(section);
    // The property is left out entirely, so no truncated value can be read back later as if it
    // were the real one.
    EXPECT_EQ(text.find("<value>a</value>"), std::string::npos) << "never cut at the NUL and written as \"a\"";
    EXPECT_EQ(text.find('\0'), std::string::npos);
    // Leaving the value out keeps the rendered document well formed.
    EXPECT_NE(gos_test::parseSection(text), nullptr);
}
