// SectionTextWriter: the text of a tree written element by element equals what the same tree,
// built from sections, renders.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game_objects_serialization/host/data_section.h"
#include "game_objects_serialization/host/data_section_text_writer.h"
#include "tests/common/message_capture.h"

using Tarn::DataSectionPtr;
using Tarn::SectionTextWriter;
using Tarn::XMLSection;

namespace
{

/// One step of a tree written both ways: through the writer, and as the same calls on sections.
struct Step
{
    enum Kind
    {
        OPEN,
        CLOSE,
        LEAF,
        COPY
    } kind;
    std::string tag;
    std::string text; // a leaf's value, or the XML whose root's children are copied
};

struct Written
{
    std::string text;
    bool complete = false;
    std::vector<std::string> messages;
};

Written throughWriter(const std::vector<Step>& steps)
{
    gos_test::MessageCapture capture;
    Written written;
    std::vector<DataSectionPtr> sources;
    SectionTextWriter writer(written.text);
    for (const Step& step : steps)
    {
        switch (step.kind)
        {
        case Step::OPEN:
            writer.open(step.tag);
            break;
        case Step::CLOSE:
            writer.close();
            break;
        case Step::LEAF:
            writer.leaf(step.tag, step.text);
            break;
        case Step::COPY:
            sources.push_back(XMLSection::createFromText("", step.text));
            writer.copyChildren(*sources.back().get());
            break;
        }
    }
    written.complete = writer.complete();
    written.messages = capture.lines();
    return written;
}

Written throughTree(const std::vector<Step>& steps)
{
    gos_test::MessageCapture capture;
    DataSectionPtr top;
    std::vector<DataSectionPtr> open;
    for (const Step& step : steps)
    {
        switch (step.kind)
        {
        case Step::OPEN:
            open.push_back(open.empty() ? DataSectionPtr(new XMLSection(step.tag)) : open.back()->newSection(step.tag));
            if (!top) top = open.back();
            break;
        case Step::CLOSE:
            open.pop_back();
            break;
        case Step::LEAF:
            open.back()->appendString(step.tag, step.text);
            break;
        case Step::COPY:
            for (const DataSectionPtr& child : *XMLSection::createFromText("", step.text))
                open.back()->insertSection(child);
            break;
        }
    }
    Written written{std::string(top->asBinary()->view()), true, capture.lines()};
    return written;
}

std::string nested(size_t depth)
{
    std::string xml = "<v>";
    for (size_t i = 0; i < depth; ++i) xml += "<d>";
    for (size_t i = 0; i < depth; ++i) xml += "</d>";
    return xml + "</v>";
}

} // namespace

TEST(SectionTextWriter, WritesWhatTheBuiltTreeRenders)
{
    using S = Step;
    const std::vector<std::vector<Step>> cases{
        {{S::OPEN, "top", ""}, {S::CLOSE, "", ""}},
        {{S::OPEN, "top", ""},
         {S::LEAF, "a", "1"},
         {S::LEAF, "empty", ""},
         {S::LEAF, "esc", "a&b<c>\"d\"\r\n e"},
         {S::CLOSE, "", ""}},
        {{S::OPEN, "top", ""},
         {S::OPEN, "mid", ""},
         {S::OPEN, "none", ""},
         {S::CLOSE, "", ""},
         {S::LEAF, "x", "  "},
         {S::CLOSE, "", ""},
         {S::OPEN, "mid", ""},
         {S::COPY, "", "<r><value>1</value>text<object>t<p a=\"1&amp;\">v</p><q/></object><![CDATA[c]]></r>"},
         {S::CLOSE, "", ""},
         {S::OPEN, "copyOfNothing", ""},
         {S::COPY, "", "<r>only text<!--c--></r>"},
         {S::CLOSE, "", ""},
         {S::CLOSE, "", ""}},
        // A refused value: left out, with the warning appendString gives.
        {{S::OPEN, "top", ""},
         {S::LEAF, "bad", std::string("a\x01") + "b"},
         {S::LEAF, "good", "g"},
         {S::CLOSE, "", ""}},
        // A copied subtree whose deepest node lies at the last indented depth.
        {{S::OPEN, "top", ""},
         {S::OPEN, "mid", ""},
         {S::COPY, "", "<r>" + nested(254) + "</r>"},
         {S::CLOSE, "", ""},
         {S::CLOSE, "", ""}},
    };
    for (const std::vector<Step>& steps : cases)
    {
        const Written expected = throughTree(steps);
        const Written written = throughWriter(steps);
        EXPECT_TRUE(written.complete);
        EXPECT_EQ(written.text, expected.text);
        EXPECT_EQ(written.messages, expected.messages);
    }
    EXPECT_EQ(throughWriter(cases[3]).messages.size(), 1u);
}

TEST(SectionTextWriter, TooDeepOrInvalidTag_IsNotComplete)
{
    using S = Step;
    // One level deeper: the tree puts everything on one line.
    const std::vector<Step> deep{{S::OPEN, "top", ""},
                                 {S::OPEN, "mid", ""},
                                 {S::COPY, "", "<r>" + nested(255) + "</r>"},
                                 {S::CLOSE, "", ""},
                                 {S::CLOSE, "", ""}};
    EXPECT_FALSE(throughWriter(deep).complete);
    EXPECT_EQ(throughTree(deep).text.find('\n'), std::string::npos);

    for (const std::string tag : {"1st", "two words", ""})
    {
        SCOPED_TRACE(tag);
        EXPECT_FALSE(
            throughWriter({{S::OPEN, "top", ""}, {S::OPEN, tag, ""}, {S::CLOSE, "", ""}, {S::CLOSE, "", ""}}).complete);
        EXPECT_FALSE(throughWriter({{S::OPEN, "top", ""}, {S::LEAF, tag, "v"}, {S::CLOSE, "", ""}}).complete);
    }
}

namespace
{

/// `top`, then `depth` nested elements "d", the deepest holding a leaf.
std::vector<Step> openedDown(size_t depth)
{
    std::vector<Step> steps{{Step::OPEN, "top", ""}};
    for (size_t i = 0; i < depth; ++i) steps.push_back({Step::OPEN, "d", ""});
    steps.push_back({Step::LEAF, "v", "1"});
    for (size_t i = 0; i <= depth; ++i) steps.push_back({Step::CLOSE, "", ""});
    return steps;
}

} // namespace

TEST(SectionTextWriter, OpenedElementsDeeperThanTheTreeIndents_AreNotComplete)
{
    // The element at depth 255 may still have children on lines of their own; one at 256 may not.
    const Written last = throughWriter(openedDown(255));
    EXPECT_TRUE(last.complete);
    EXPECT_EQ(last.text, throughTree(openedDown(255)).text);

    EXPECT_FALSE(throughWriter(openedDown(256)).complete);
    EXPECT_EQ(throughTree(openedDown(256)).text.find('\n'), std::string::npos);
}

TEST(SectionTextWriter, PartWrittenApartAtItsDepth_IsTheTextOfTheWholeTree)
{
    using S = Step;
    // The whole tree, in one writer and as sections.
    const std::vector<Step> whole{{S::OPEN, "top", ""},       {S::LEAF, "first", "1"}, {S::OPEN, "mid", ""},
                                  {S::LEAF, "before", "b"},   {S::OPEN, "group", ""},  {S::OPEN, "entry", ""},
                                  {S::LEAF, "name", "a & b"}, {S::OPEN, "empty", ""},  {S::CLOSE, "", ""},
                                  {S::CLOSE, "", ""},         {S::CLOSE, "", ""},      {S::CLOSE, "", ""},
                                  {S::OPEN, "after", ""},     {S::CLOSE, "", ""},      {S::CLOSE, "", ""}};
    const Written expected = throughTree(whole);

    // "group" written apart, two levels below the top, and put in place inside "mid".
    std::string part;
    SectionTextWriter apart(part, 2);
    apart.open("group");
    apart.open("entry");
    apart.leaf("name", "a & b");
    apart.open("empty");
    apart.close();
    apart.close();
    apart.close();
    EXPECT_TRUE(apart.complete());

    std::string text;
    SectionTextWriter writer(text);
    writer.open("top");
    writer.leaf("first", "1");
    writer.open("mid");
    writer.leaf("before", "b");
    writer.insert(part);
    writer.close();
    writer.open("after");
    writer.insert("");
    writer.close();
    writer.close();
    EXPECT_TRUE(writer.complete());
    EXPECT_EQ(text, expected.text);

    // Written apart at the last depth where an element with children is indented, and one past it.
    const auto groupAt = [](unsigned depth, std::string& out)
    {
        SectionTextWriter apartAt(out, depth);
        apartAt.open("group");
        apartAt.leaf("name", "x");
        apartAt.close();
        return apartAt.complete();
    };
    std::string deep;
    EXPECT_FALSE(groupAt(256, deep));
    std::string lastIndented;
    EXPECT_TRUE(groupAt(255, lastIndented));
    EXPECT_EQ(lastIndented, std::string(510, ' ') + "<group>\n" + std::string(512, ' ') + "<name>x</name>\n" +
                                std::string(510, ' ') + "</group>\n");
}
