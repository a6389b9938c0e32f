/*
 * Exercises the XML-backed data section tree through its handles: parsing from text, binary blocks
 * and files, named-child reads and writes, child lookup, copying, removal and moving, comparison,
 * rendering back to text, and the change stamp each tree carries. Small helpers at the top build
 * trees (parse, makeRoot), render them through asBinary, and check a render-parse-render round
 * trip against expat as an independent parser. Many cases hold handles to children across
 * removals, copies, dropped roots and thread hand-overs, and check that those handles keep reading
 * their own subtree. The TempDir fixture gives the file cases a private directory that is emptied
 * at the start of each case and removed at its end.
 */
#include <gtest/gtest.h>
#include <malloc.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <expat.h>

#include "game_objects_serialization/host/data_section.h"
#include "game_objects_serialization/host/file_utils.h"
#include "tests/common/message_capture.h"
#include "tests/common/nasty_values.h"
#include "tests/common/temp_folder.h"

using Tarn::BinaryBlock;
using Tarn::BinaryPtr;
using Tarn::DataSectionPtr;
using Tarn::XMLSection;

namespace
{

// Builds a tree from XML text. A non-empty name replaces the root element's own tag, so later
// renders start with "<root>"; an empty name keeps the tag from the text, as the cases that pass
// "" and then read nameView show. An empty pointer means the text was refused.
DataSectionPtr parse(std::string_view text, std::string_view name = "root")
{
    return XMLSection::createFromText(name, text);
}

// A root made directly, with no children, no value and no text behind it. Several cases loop over
// both this and parse, so that each behaviour is checked on a built tree and on a parsed one,
// whose values are stored differently (see the ParsedValues case).
DataSectionPtr makeRoot(std::string_view name = "root")
{
    return DataSectionPtr(new XMLSection(name));
}

// Renders through asBinary, the same path that writeToNativeFile output is compared against. The
// view is copied into a std::string, so the result stays usable after the binary block is dropped
// at the end of the statement.
std::string render(const DataSectionPtr& section)
{
    return std::string(section->asBinary()->view());
}

// Lists the tags of the direct children in document order. Value text and comments are not
// children, so they never appear; a section holding only text gives an empty list.
std::vector<std::string> childTags(const DataSectionPtr& section)
{
    std::vector<std::string> tags;
    for (DataSectionPtr child : *section) tags.push_back(child->sectionName());
    return tags;
}

std::string readFile(const std::filesystem::path& path)
{
    // Binary mode keeps every byte, carriage returns included, so the content can be compared
    // exactly with what asBinary rendered.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

/// A fresh directory under the system's temporary directory, removed with the fixture.
class TempDir : public ::testing::Test
{
protected:
    // Names the directory after the process id and the running case's name, so concurrent
    // processes and separate cases each get their own.
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_dir = std::filesystem::temp_directory_path() /
                ("gos_data_section_" + std::to_string(::getpid()) + "_" + info->name());
        // A leftover from an interrupted earlier run is wiped first; several cases count the
        // directory's entries and would otherwise see stale files.
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
    }
    // Removes everything written during the case, including files left behind by a failed
    // assertion.
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    // The case's private directory, set in SetUp and valid until TearDown.
    std::filesystem::path m_dir;
};

/// Runs `work` on a thread with a small stack, so that anything recursing once per tree level fails
/// loudly on a deep tree instead of passing on a generous main-thread stack.
void runOnSmallStack(std::function<void()> work)
{
    // pthreads are used directly because std::thread offers no way to choose the stack size.
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 2 * 1024 * 1024);
    pthread_t thread;
    // A capture-free lambda converts to the plain function pointer pthread_create expects; it
    // casts the argument back to the std::function and runs it.
    const auto entry = [](void* arg) -> void*
    {
        (*static_cast<std::function<void()>*>(arg))();
        return nullptr;
    };
    // work is passed by address; it stays valid for the whole run because pthread_join below waits
    // for the thread before this function returns. A failed create ends the helper at once through
    // ASSERT_EQ.
    ASSERT_EQ(pthread_create(&thread, &attributes, entry, &work), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

/// The value at `path` below `root`: a child's value by its tag, or the root's own for "".
std::string valueAt(const DataSectionPtr& root, const std::string& path)
{
    // An empty path means the root's own value, which lets expectRoundTrip check values that sit
    // beside children as well as leaf values.
    return path.empty() ? root->asString() : root->readString(path);
}

/// Whether expat, an independent parser, takes `text` as a well-formed XML 1.0 document.
::testing::AssertionResult expatAccepts(const std::string& text)
{
    // A fresh parser is told the input is UTF-8, the encoding renderings are produced in.
    XML_Parser parser = XML_ParserCreate("UTF-8");
    // The whole text goes in one call with the final flag set to 1, so an element still open at
    // the end is an error rather than a wait for more input.
    const bool ok = XML_Parse(parser, text.data(), static_cast<int>(text.size()), 1) == XML_STATUS_OK;
    // The message is fetched while the parser still exists, since the error code is read from it.
    const std::string error = ok ? "" : XML_ErrorString(XML_GetErrorCode(parser));
    XML_ParserFree(parser);
    if (ok) return ::testing::AssertionSuccess();
    // PrintToString escapes control and non-ASCII bytes, so the failure message shows exactly
    // which bytes expat refused.
    return ::testing::AssertionFailure() << "expat: " << error << " in " << ::testing::PrintToString(text);
}

/// Renders `root`, parses the text and renders again: the value at `path` must come back as
/// `expected`, the reparsed tree equal the original, the second rendering be the first byte for
/// byte and expat take it.
void expectRoundTrip(const DataSectionPtr& root, const std::string& path, const std::string& expected)
{
    // ASSERT_TRUE leaves only this helper; callers wrap it in SCOPED_TRACE so that a failure names
    // the value or case that caused it.
    ASSERT_TRUE(root);
    EXPECT_EQ(valueAt(root, path), expected) << "before the round trip";
    const std::string text = render(root);
    // Rendering must depend on nothing but the tree: two renders of the unchanged tree have to
    // match byte for byte before the reparsed tree is compared with them.
    EXPECT_EQ(render(root), text) << "rendering the same tree twice";
    const DataSectionPtr reparsed = parse(text);
    ASSERT_TRUE(reparsed) << text;
    EXPECT_EQ(valueAt(reparsed, path), expected) << text;
    // compare returns 0 for equal trees whatever their root tags, so the reparsed tree, named by
    // parse, can be compared with a root of any name.
    EXPECT_EQ(reparsed->compare(root), 0) << text;
    // Byte equality of the second rendering catches text that parses back to the same values but
    // would be rendered in another form.
    EXPECT_EQ(render(reparsed), text) << "a tree parsed from a rendering renders to the same bytes";
    // A second, independent parser confirms that the rendering is well-formed XML 1.0 and not only
    // readable by the tree's own parser.
    EXPECT_TRUE(expatAccepts(text));
}

} // namespace

// ---- change stamps -------------------------------------------------------------------------------

TEST(DataSectionChangeStamp, EveryChangeAnywhereInTheTree_GivesANewStamp_ReadsKeepIt)
{
    // Each entry pairs a label, printed when its stamp check fails, with a mutation made through
    // the root handle; together they cover every kind of write, one of them two levels down.
    struct Change
    {
        const char* what;
        std::function<void(const DataSectionPtr& root)> apply;
    };
    const std::vector<Change> changes{
        {"writeString", [](const DataSectionPtr& root) { root->writeString("a", "2"); }},
        {"writeString of a new child", [](const DataSectionPtr& root) { root->writeInt("fresh", 1); }},
        {"setString", [](const DataSectionPtr& root) { root->setString("own"); }},
        {"openSection with create", [](const DataSectionPtr& root) { root->openSection("made", true); }},
        {"newSection", [](const DataSectionPtr& root) { root->newSection("a"); }},
        {"insertSection", [](const DataSectionPtr& root) { root->insertSection(parse("<i>1</i>")); }},
        {"delChild", [](const DataSectionPtr& root) { root->delChild("a"); }},
        {"delChildren", [](const DataSectionPtr& root) { root->delChildren(); }},
        {"copy", [](const DataSectionPtr& root) { root->copy(parse("<x><a>1</a></x>")); }},
        {"a grandchild's value", [](const DataSectionPtr& root) { root->findChild("b")->findChild("c")->setUInt(4); }},
    };
    for (const Change& change : changes)
    {
        // Each change runs against a parsed tree and a built one; the built root starts empty, so
        // the block below gives it the same a and b/c children the parsed text has.
        for (DataSectionPtr root : {parse("<r><a>1</a><b><c>3</c></b></r>"), makeRoot()})
        {
            if (!root->findChild("b"))
            {
                root->writeString("a", "1");
                root->newSection("b")->writeString("c", "3");
            }
            // A stamp is never zero; OtherTrees checks the same across many trees.
            const uint64_t before = root->changeStamp();
            EXPECT_NE(before, 0u);
            // Reads and lookups leave the stamp, and every handle of the tree reports the same one.
            EXPECT_EQ(root->readString("a"), "1");
            EXPECT_FALSE(root->openSection("none"));
            // The left tree has children and <x/> has none, which makes compare give exactly 1
            // here.
            EXPECT_EQ(root->compare(parse("<x/>")), 1);
            render(root);
            // A child reports the stamp of its whole tree, not one of its own, so the b handle
            // matches the root.
            EXPECT_EQ(root->findChild("b")->changeStamp(), before);
            // The case stops here if a read moved the stamp, since the check after the change
            // would then prove nothing.
            ASSERT_EQ(root->changeStamp(), before) << change.what;

            change.apply(root);
            // Only inequality is checked: the stamp after the change must differ from the one
            // before, whatever its size.
            EXPECT_NE(root->changeStamp(), before) << change.what;
        }
    }

    // A subtree removed from the tree but still held is still the tree's: changing it changes the
    // stamp too (at worst a result is derived anew that did not need to be).
    const DataSectionPtr root = parse("<r><a>1</a><b><c>3</c></b></r>");
    // removed still holds the b subtree after delChild takes it out of the root's children.
    const DataSectionPtr removed = root->findChild("b");
    root->delChild("b");
    const uint64_t afterRemoval = root->changeStamp();
    // A write through the held handle of a removed subtree still moves the root's stamp, though
    // the root no longer lists that subtree.
    removed->writeString("c", "5");
    EXPECT_NE(root->changeStamp(), afterRemoval);
}

TEST(DataSectionChangeStamp, OtherTrees_NeverShareAStamp)
{
    // Trees made one after another (the memory of a dropped one reused) and trees made on another
    // thread: every stamp is new.
    std::vector<uint64_t> stamps;
    // Alternates parsed and built roots; each is dropped at the end of its round, so a later root
    // may occupy the same memory and must still draw fresh stamps. Each round records two stamps,
    // before and after a write: 200 in all, plus one from another thread.
    for (int i = 0; i < 100; ++i)
    {
        DataSectionPtr root = i % 2 ? makeRoot() : parse("<r/>");
        stamps.push_back(root->changeStamp());
        root->writeString("a", "1");
        stamps.push_back(root->changeStamp());
    }
    std::thread([&] { stamps.push_back(makeRoot()->changeStamp()); }).join();
    // After sorting, any repeated stamp sits next to its twin, so adjacent_find returning end
    // proves that all 201 are distinct.
    std::sort(stamps.begin(), stamps.end());
    EXPECT_EQ(std::adjacent_find(stamps.begin(), stamps.end()), stamps.end());
    // front is the smallest value after sorting, so this single check shows that no stamp is zero.
    EXPECT_NE(stamps.front(), 0u);
}

// ---- named-child reads and writes ---------------------------------------------------------------

TEST(DataSectionNamedChild, MissingOrUnconvertibleText_GivesDefault)
{
    const DataSectionPtr root = makeRoot();
    // Every text here is refused by the 32-bit unsigned read: empty, letters after digits, a
    // fraction, a sign, one past the 32-bit maximum, a hex prefix and two numbers.
    for (const char* text : {"", "abc", "12abc", "1.5", "-1", "4294967296", "+3", "0x10", "1 2"})
    {
        root->writeString("n", text);
        EXPECT_EQ(root->readUInt("n", 7), 7u) << text;
        // For example "4294967296" gives 7 from readUInt but 4294967296 from readUInt64, while
        // "+3" gives 7 from both, since a leading plus is not accepted.
        EXPECT_EQ(root->readUInt64("n", 7), text == std::string("4294967296") ? 4294967296u : 7u) << text;
    }
    // readBool takes only the forms ConvertibleText shows (true, false, 1, 0); any other text,
    // capitals included, returns whichever default is given.
    for (const char* text : {"", "yes", "TRUE", "2", "truex"})
    {
        root->writeString("b", text);
        EXPECT_TRUE(root->readBool("b", true)) << text;
        EXPECT_FALSE(root->readBool("b", false)) << text;
    }
    // 2147483648 is one past the largest 32-bit int, so readInt gives the default instead of
    // wrapping to a negative value.
    root->writeString("i", "2147483648");
    EXPECT_EQ(root->readInt("i", -3), -3);
    // A second decimal point makes the whole text unreadable; the readable prefix 1.5 is not
    // taken.
    root->writeString("f", "1.5.2");
    EXPECT_EQ(root->readFloat("f", 2.5f), 2.5f);
    EXPECT_EQ(root->readDouble("f", 2.5), 2.5);

    EXPECT_EQ(root->readString("missing", "dflt"), "dflt");
    EXPECT_EQ(root->readUInt("missing", 9), 9u);
    EXPECT_TRUE(root->readBool("missing", true));
    // A present but empty child is a value of its own: readString gives "" and ignores the
    // default, unlike the missing child above.
    root->writeString("empty", "");
    EXPECT_EQ(root->readString("empty", "dflt"), "") << "a present child gives its own (empty) value";
}

TEST(DataSectionNamedChild, ConvertibleText_IsReadWithSurroundingSpaceIgnored)
{
    // The number in u is surrounded by a newline and indentation, and neg by spaces; numeric and
    // boolean reads strip such white space, string reads keep it.
    const DataSectionPtr root = parse(R"(<r><u>
        42
    </u><neg> -5 </neg><t>1</t><f>0</f><tt>true</tt><ff>false</ff><d>2.5e3</d></r>)");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->readUInt("u"), 42u);
    EXPECT_EQ(root->readInt("neg"), -5);
    EXPECT_TRUE(root->readBool("t", false));
    EXPECT_FALSE(root->readBool("f", true));
    EXPECT_TRUE(root->readBool("tt", false));
    EXPECT_FALSE(root->readBool("ff", true));
    // Exponent notation is accepted: 2.5e3 reads as exactly 2500.
    EXPECT_EQ(root->readDouble("d"), 2500.0);
    EXPECT_EQ(root->readString("neg"), " -5 ") << "strings are read as they stand";
}

TEST(DataSectionNamedChild, WrittenValues_UseShortestTextAndReadBack)
{
    const DataSectionPtr root = makeRoot();
    // Each typed write returns true on success; 4294967295 and the 64-bit maximum show that the
    // largest values are written without loss.
    EXPECT_TRUE(root->writeUInt("u", 4294967295u));
    EXPECT_TRUE(root->writeInt("i", -5));
    EXPECT_TRUE(root->writeUInt64("l", std::numeric_limits<uint64_t>::max()));
    EXPECT_TRUE(root->writeFloat("f", 0.1f));
    EXPECT_TRUE(root->writeDouble("d", 1e-300));
    EXPECT_TRUE(root->writeBool("t", true));
    EXPECT_TRUE(root->writeBool("b", false));
    // A second write of an existing tag rewrites the first child of that tag instead of adding
    // one, so b appears once below, holding true.
    EXPECT_TRUE(root->writeBool("b", true)) << "a second write reuses the child";

    // Built trees render with two spaces per level, one element per line and a final newline;
    // numbers appear in their shortest text, such as 0.1 and 1e-300.
    EXPECT_EQ(render(root), "<root>\n"
                            "  <u>4294967295</u>\n"
                            "  <i>-5</i>\n"
                            "  <l>18446744073709551615</l>\n"
                            "  <f>0.1</f>\n"
                            "  <d>1e-300</d>\n"
                            "  <t>true</t>\n"
                            "  <b>true</b>\n"
                            "</root>\n");
    EXPECT_EQ(root->readUInt("u"), 4294967295u);
    EXPECT_EQ(root->readInt("i"), -5);
    EXPECT_EQ(root->readUInt64("l"), std::numeric_limits<uint64_t>::max());
    // Exact equality holds because the written text reads back to the same float value.
    EXPECT_EQ(root->readFloat("f"), 0.1f);
    EXPECT_EQ(root->readDouble("d"), 1e-300);
    EXPECT_TRUE(root->readBool("b"));
}

TEST(DataSectionNamedChild, Append_AddsAChildEvenWhenTheTagExists)
{
    const DataSectionPtr root = makeRoot();
    // writeString creates a when absent; appendString then adds a second a beside it instead of
    // rewriting the first.
    EXPECT_TRUE(root->writeString("a", "1"));
    EXPECT_TRUE(root->appendString("a", "2"));
    EXPECT_TRUE(root->appendString("value", "3")) << "the tag of the text template";
    EXPECT_TRUE(root->appendString("e", ""));
    EXPECT_TRUE(root->appendBool("b", false));
    // An invalid tag, with a space or empty, makes the append return false and add nothing, as the
    // render below shows.
    EXPECT_FALSE(root->appendString("two words", "x"));
    EXPECT_FALSE(root->appendBool("", true));

    // An appended empty value renders as a self-closing element with a space before the slash.
    EXPECT_EQ(render(root), "<root>\n"
                            "  <a>1</a>\n"
                            "  <a>2</a>\n"
                            "  <value>3</value>\n"
                            "  <e />\n"
                            "  <b>false</b>\n"
                            "</root>\n");
    EXPECT_EQ(root->readString("a"), "1") << "named reads find the first";
    // A later named write finds an appended child like any other; here e gets its first text.
    EXPECT_TRUE(root->writeString("e", "w")) << "an appended child is written like any other";
    EXPECT_EQ(root->readString("e"), "w");
}

TEST(DataSectionNamedChild, ManyWritesOfManyTags_ReadAndRenderAsWritten)
{
    // A tree written with many children of more tags than get a shared template, through every
    // way of adding a child; values that are empty or that a template's own text could leak into.
    for (DataSectionPtr root : {makeRoot(), parse("<r/>")})
    {
        // expected is built alongside the writes, so the final render can be compared with the
        // exact text every child should produce.
        std::string expected = "<root>\n";
        for (int i = 0; i < 400; ++i)
        {
            // Short tags, and long ones that differ only after a common beginning.
            const std::string tag = (i % 2 ? "t" : "sharedBeginning") + std::to_string(i % 40);
            // i%3 chooses an empty value, a lone dash or the index, and i%4 the way of adding;
            // since 3 and 4 share no factor, every value kind meets every way within twelve
            // rounds.
            const std::string value = i % 3 == 0 ? "" : (i % 3 == 1 ? "-" : std::to_string(i));
            // Cases 0 and 1 add a direct child; cases 2 and 3 add a new g child each time and
            // write the tag inside it, by writeString or by openSection with create.
            switch (i % 4)
            {
            case 0:
                ASSERT_TRUE(root->appendString(tag, value));
                break;
            case 1:
                ASSERT_TRUE(root->newSection(tag)->setString(value));
                break;
            case 2:
                ASSERT_TRUE(root->newSection("g")->writeString(tag, value));
                break;
            default:
                ASSERT_TRUE(root->newSection("g")->openSection(tag, true)->setString(value));
                break;
            }
            // Only cases 2 and 3 nest their element in a g wrapper, one level deeper in the
            // expected text.
            const bool nested = i % 4 >= 2;
            const std::string element = value.empty() ? "<" + tag + " />" : "<" + tag + ">" + value + "</" + tag + ">";
            expected += nested ? "  <g>\n    " + element + "\n  </g>\n" : "  " + element + "\n";
            // Refused additions in between must leave no trace in the tree and must return false
            // or an empty pointer.
            EXPECT_FALSE(root->appendString("bad tag", "x"));
            EXPECT_FALSE(root->newSection(""));
        }
        expected += "</root>\n";
        EXPECT_EQ(render(root), expected);
        // The first child tagged t1 comes from i = 1: odd, so a t tag; i%3 = 1, so the value "-";
        // added by newSection. Likewise sharedBeginning4 first comes from i = 4, appended with
        // "-".
        EXPECT_EQ(root->readString("t1"), "-");
        EXPECT_EQ(root->readString("sharedBeginning4"), "-");
        // Each round adds exactly one direct child, so index 5 is the child of i = 5, the t5 added
        // by newSection.
        EXPECT_EQ(root->openChild(5)->sectionName(), "t5");

        // Copies into another tree and removals keep the other children intact.
        const DataSectionPtr copy = makeRoot();
        // The copy into another root keeps every child, and deleting the source's children
        // afterwards must not reach it.
        copy->copy(root);
        root->delChildren();
        EXPECT_EQ(render(copy), expected);
        // The emptied root accepts the same tag again and renders only the new child.
        EXPECT_TRUE(root->appendString("sharedBeginning0", "again"));
        EXPECT_EQ(render(root), "<root>\n  <sharedBeginning0>again</sharedBeginning0>\n</root>\n");
    }
}

TEST(DataSectionNamedChild, OwnValue_SetAndClear)
{
    const DataSectionPtr root = makeRoot();
    const DataSectionPtr child = root->newSection("v");
    // A section's own value is set and read through the as/set pair; 12 reads back as both
    // unsigned and signed.
    EXPECT_TRUE(child->setUInt(12));
    EXPECT_EQ(child->asUInt(), 12u);
    EXPECT_EQ(child->asInt(), 12);
    EXPECT_TRUE(child->setBool(false));
    // setBool writes the words true and false, not digits.
    EXPECT_EQ(child->asString(), "false");
    EXPECT_FALSE(child->asBool(true));
    EXPECT_TRUE(child->setString(""));
    // An empty value removes the text entirely, so the element self-closes.
    EXPECT_EQ(render(root), "<root>\n  <v />\n</root>\n") << "an empty value leaves no text behind";
    // Empty text is not a number, so asUInt returns its default 3.
    EXPECT_EQ(child->asUInt(3), 3u);
}

TEST(DataSectionNamedChild, InvalidTag_IsRefusedAndNothingIsCreated)
{
    const DataSectionPtr root = makeRoot();
    // The refused tags are empty, contain a space, start with a digit, or contain '<'; each call
    // returns false or an empty pointer.
    EXPECT_FALSE(root->writeString("", "x"));
    EXPECT_FALSE(root->writeUInt("two words", 1));
    EXPECT_FALSE(root->newSection("1st"));
    EXPECT_FALSE(root->openSection("a<b", true));
    // No failed call leaves a child behind.
    EXPECT_EQ(root->countChildren(), 0);
    // Letters, digits after the first character, underscore, dash, dot and colon are all accepted
    // in a tag.
    EXPECT_TRUE(root->newSection("ok_tag-2.x:y"));
}

TEST(DataSectionNamedChild, ParsedValues_AreRewrittenClearedAndCopiedLikeWrittenOnes)
{
    // Parsed text sits in the element itself, written text in a text child: both must behave alike.
    const DataSectionPtr root = parse("<r><a>1</a><m>x<b>2</b>y</m><e>  </e></r>");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->readString("m"), "xy") << "all of the text is the value";
    EXPECT_TRUE(root->writeString("a", "22"));
    // setString on m leaves a single text, placed before the children, and keeps b: the render
    // shows z then b and no y.
    EXPECT_TRUE(root->findChild("m")->setString("z")) << "one text remains, the children stay";
    // Writing an empty value over parsed spaces leaves a self-closing element.
    EXPECT_TRUE(root->writeString("e", ""));
    EXPECT_TRUE(root->writeString("added", "w"));
    // m renders on one line because its value sits beside a child, where indentation would add
    // text to that value.
    EXPECT_EQ(render(root), "<root>\n"
                            "  <a>22</a>\n"
                            "  <m>z<b>2</b></m>\n"
                            "  <e />\n"
                            "  <added>w</added>\n"
                            "</root>\n");

    const DataSectionPtr target = parse("<t>old<c /></t>");
    // copy replaces target's old text and child with m's content but keeps target's own tag, root,
    // given by parse.
    target->copy(root->findChild("m"));
    EXPECT_EQ(render(target), "<root>z<b>2</b></root>\n");
    EXPECT_EQ(target->compare(root->findChild("m")), 0);
    // Copying an empty built root clears everything and leaves no text behind.
    target->copy(makeRoot());
    EXPECT_EQ(render(target), "<root />\n") << "a copy of an empty section leaves no text";
}

// ---- children ----------------------------------------------------------------------------------

TEST(DataSectionChildren, OpenSectionCreate_ReusesFirstWhileNewSectionAppends)
{
    const DataSectionPtr root = makeRoot();
    // The root's own value is set first, to check that children added later neither count it as a
    // child nor disturb it.
    root->setString("own value");
    const DataSectionPtr first = root->openSection("a", true);
    // openSection with create finds the existing a instead of adding a second one, so first and
    // again are two handles on one child.
    const DataSectionPtr again = root->openSection("a", true);
    ASSERT_TRUE(first && again);
    first->setString("1");
    EXPECT_EQ(again->asString(), "1") << "both handles name the same child";
    // newSection always appends, so a second a follows the first.
    const DataSectionPtr second = root->newSection("a");
    second->setString("2");
    root->newSection("b");

    EXPECT_EQ(root->countChildren(), 3) << "the value text is not a child";
    EXPECT_EQ(childTags(root), (std::vector<std::string>{"a", "a", "b"}));
    std::vector<DataSectionPtr> found;
    // openSections fills found with every child of that tag, in document order.
    root->openSections("a", found);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0]->asString(), "1");
    EXPECT_EQ(found[1]->asString(), "2");
    // Named reads go to the first child of a tag; openChild(1) reaches the second a by position.
    EXPECT_EQ(root->readString("a"), "1");
    EXPECT_EQ(root->openChild(1)->asString(), "2");
    // Index 3 is one past the last child and -1 is negative; both give an empty pointer.
    EXPECT_FALSE(root->openChild(3));
    EXPECT_FALSE(root->openChild(-1));

    EXPECT_FALSE(root->openSection("c"));
    EXPECT_FALSE(root->findChild("c"));
    // openSection without create and findChild return empty pointers for a missing tag and create
    // nothing.
    EXPECT_EQ(root->countChildren(), 3) << "looking up never creates";
    EXPECT_EQ(root->asString(), "own value");
}

TEST(DataSectionChildren, FindFirstChild_GivesTheFirstTagThatFindChildFindsInTurn)
{
    // which is the index into tags of the tag that matched; value is the expected text, or nullptr
    // when no tag matches.
    struct Case
    {
        const char* xml;
        std::vector<std::string_view> tags;
        size_t which;
        const char* value;
    };
    // The tag list sets the priority, not the document: in the second case link comes first in the
    // text but object is earlier in tags, so object wins with which 1. Tags match only exactly and
    // case-sensitively; an empty tag, comments, CDATA and the root's own tag match nothing. With
    // no match, which equals tags.size(), here 2 or 0.
    const std::vector<Case> cases{
        {"<r><name>n</name><link>L</link></r>", {"value", "object", "link", "event"}, 2, "L"},
        {"<r><link>L</link><object>O</object></r>", {"value", "object", "link"}, 1, "O"},
        {"<r><object>1</object><object>2</object><value>V</value></r>", {"value", "object"}, 0, "V"},
        {"<r><object>1</object><object>2</object></r>", {"value", "object"}, 1, "1"},
        {"<r><val>a</val><values>b</values><valuee>c</valuee><Value>d</Value></r>", {"value", "val"}, 1, "a"},
        {"<r><x>a</x><y>b</y></r>", {"", "y", "x"}, 1, "b"},
        {"<r><x>a</x><y>b</y></r>", {"z", "w"}, 2, nullptr},
        {"<r>text only</r>", {"z", "r"}, 2, nullptr},
        {"<r><!--value--><a>1</a><![CDATA[value]]><b>2</b></r>", {"value", "b"}, 1, "2"},
        {"<r><a>1</a></r>", {}, 0, nullptr},
    };
    for (const Case& test : cases)
    {
        const DataSectionPtr root = parse(test.xml);
        ASSERT_TRUE(root) << test.xml;
        // which starts at 99 so that every case shows findFirstChild sets it, also when nothing is
        // found.
        size_t which = 99;
        const DataSectionPtr found = root->findFirstChild(test.tags, which);
        EXPECT_EQ(which, test.which) << test.xml;
        ASSERT_EQ(static_cast<bool>(found), test.value != nullptr) << test.xml;
        // The answer is the first non-empty one of findChild with each tag in turn.
        DataSectionPtr expected;
        for (const std::string_view tag : test.tags)
        {
            if ((expected = root->findChild(tag)))
            {
                break;
            }
        }
        EXPECT_EQ(static_cast<bool>(expected), static_cast<bool>(found)) << test.xml;
        if (!found)
        {
            continue;
        }
        EXPECT_EQ(found->asString(), test.value) << test.xml;
        // nameView of the found child equals the tag at position which, so which names the tag
        // that matched.
        EXPECT_EQ(found->nameView(), test.tags[which]) << test.xml;
        // The handle is on the child itself: a write through it is read through findChild.
        found->setString("changed");
        EXPECT_EQ(expected->asString(), "changed") << test.xml;
    }
}

// ---- handle lifetime ---------------------------------------------------------------------------

TEST(DataSectionHandles, IteratorHandle_MovesOnOnlyWhenNobodyElseHoldsIt)
{
    // The empty name keeps the element tag r.
    const DataSectionPtr root = XMLSection::createFromText("", "<r><a>1</a><b>2</b><c>3</c><d>4</d></r>");
    // Kept copies stay on their own children while the walk goes on.
    std::vector<DataSectionPtr> kept;
    // Each dereference yields a handle; kept copies must keep naming their own children when ++
    // moves on, so the iterator may not retarget a handle someone else holds.
    for (auto it = root->begin(); it != root->end(); ++it)
    {
        if ((*it)->asString() != "2") kept.push_back(*it);
    }
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[0]->sectionName() + kept[1]->sectionName() + kept[2]->sectionName(), "acd");
    // A walk that keeps nothing goes on with the one handle it started with.
    auto it = root->begin();
    // first records the address of the section object the iterator yields, to see whether later
    // steps reuse it.
    const Tarn::DataSection* first = it->get();
    std::string tags;
    for (; it != root->end(); ++it)
    {
        // With no copy taken, the iterator moves the same section object on to each next child
        // instead of making a new one, so the address never changes.
        EXPECT_EQ(it->get(), first);
        tags += (*it)->sectionName() + (*it)->asString();
    }
    EXPECT_EQ(tags, "a1b2c3d4");
    // A copied iterator keeps its own handle: moving the copy on leaves the original in place.
    auto one = root->begin();
    EXPECT_EQ((*one)->sectionName(), "a");
    // Copying an iterator copies its position; advancing the copy must leave the original on a.
    auto two = one;
    ++two;
    EXPECT_EQ((*two)->sectionName(), "b");
    EXPECT_EQ((*one)->sectionName(), "a");
}

TEST(DataSectionViews, NameAndValue_ViewWhatSectionNameAndAsStringCopy)
{
    const DataSectionPtr root = parse(
        "<r>own<leaf>1.5</leaf><empty/><joined>a<![CDATA[<b>]]>c</joined><mixed>x<k>in</k>y</mixed><sp>  </sp></r>", "");
    ASSERT_TRUE(root);
    std::string scratch;
    EXPECT_EQ(root->nameView(), "r");
    // valueView returns a view that stays valid while the tree and the scratch string do; values
    // in several pieces are joined into scratch.
    EXPECT_EQ(root->valueView(scratch), "own");
    size_t count = 0;
    for (const DataSectionPtr& child : *root)
    {
        ++count;
        // For every child, the views agree with the copying accessors sectionName and asString.
        EXPECT_EQ(child->nameView(), child->sectionName());
        EXPECT_EQ(child->valueView(scratch), child->asString()) << child->sectionName();
    }
    EXPECT_EQ(count, 5u);
    // Text and CDATA join into one value, with the CDATA's angle brackets kept literally; mixed
    // gives xy, its text pieces without the child.
    EXPECT_EQ(root->openSection("joined")->valueView(scratch), "a<b>c");
    EXPECT_EQ(root->openSection("mixed")->valueView(scratch), "xy");
    // A value in one piece is viewed where the tree holds it, not in the scratch string.
    scratch = "unchanged";
    const std::string_view leaf = root->openSection("leaf")->valueView(scratch);
    EXPECT_EQ(leaf, "1.5");
    EXPECT_EQ(scratch, "unchanged");
    // The view's data pointer lies outside scratch's buffer, so the view points into the tree's
    // own storage.
    EXPECT_FALSE(leaf.data() >= scratch.data() && leaf.data() < scratch.data() + scratch.size());
    // Written and renamed sections read back through the views as well.
    const DataSectionPtr made = makeRoot("made");
    // Written values, stored unlike parsed ones, read back through the same views.
    ASSERT_TRUE(made->writeString("tag", "written"));
    EXPECT_EQ(made->nameView(), "made");
    EXPECT_EQ(made->openSection("tag")->valueView(scratch), "written");
    EXPECT_EQ(made->openSection("tag")->nameView(), "tag");
    EXPECT_EQ(made->valueView(scratch), "");
}

TEST(DataSectionViews, RangeForOverATemporary_HoldsTheSectionWhileTheLoopRuns)
{
    // The loop's iterator leans on the hold of `*pointer`: the section outlives every other handle.
    std::vector<std::string> seen;
    std::string scratch;
    // Before C++23 the temporary handles made in the range expression are destroyed before the
    // first iteration; only the reference to the section is bound, so begin() must take its own
    // hold on the section or the loop walks freed memory.
    for (const DataSectionPtr& child : *parse("<r><x><a>1</a><b>2</b></x></r>")->openSection("x"))
    {
        seen.push_back(std::string(child->nameView()) + std::string(child->valueView(scratch)));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"a1", "b2"}));
    // An iterator taken from begin() keeps its section on its own, a section without children
    // included (its walk is over at once).
    auto it = parse("<r><only/></r>")->openSection("only")->begin();
    // A section without children yields a begin iterator equal to a default-constructed one, which
    // serves as end.
    EXPECT_TRUE(it == Tarn::DataSection::iterator());
}

TEST(DataSectionHandles, RemovedChildren_StayValidWhileHeld)
{
    // a has its own value 1 and a child deep; the root has its own value top beside a, b and c.
    const DataSectionPtr root = parse(R"(<r>top<a>1<deep>d</deep></a><b>2</b><c>3</c></r>)");
    ASSERT_TRUE(root);
    const DataSectionPtr a = root->findChild("a");
    const DataSectionPtr deep = a->findChild("deep");
    const DataSectionPtr b = root->findChild("b");

    // delChild removes the first child of that tag; a and deep stay readable and writable through
    // their handles.
    root->delChild("a");
    EXPECT_EQ(childTags(root), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(a->asString(), "1");
    EXPECT_EQ(deep->asString(), "d");
    EXPECT_TRUE(a->writeString("added", "x"));
    // The removed a still renders, on one line because its value sits beside children.
    EXPECT_EQ(render(a), "<a>1<deep>d</deep><added>x</added></a>\n");

    // delChildren removes every child but keeps the root's own value.
    root->delChildren();
    EXPECT_EQ(root->countChildren(), 0);
    EXPECT_EQ(root->asString(), "top") << "the own value is not a child";
    EXPECT_EQ(b->asString(), "2");
    EXPECT_EQ(b->sectionName(), "b");

    // Later removals sweep the parked subtrees that nobody holds any more; held ones survive.
    root->newSection("x");
    root->delChild("x");
    EXPECT_EQ(deep->asString(), "d");
    EXPECT_EQ(b->asString(), "2");
}

TEST(DataSectionHandles, ChildOfReplacedTree_StaysValid)
{
    const DataSectionPtr root = makeRoot();
    root->writeString("old", "o");
    // old is taken before copy replaces the whole content of root.
    const DataSectionPtr old = root->findChild("old");
    root->copy(parse("<x><new>n</new></x>"));
    EXPECT_EQ(childTags(root), std::vector<std::string>{"new"});
    // The replaced child is gone from root's children but still reads its value through the held
    // handle.
    EXPECT_EQ(old->asString(), "o");
}

TEST(DataSectionHandles, ChildOutlivesDroppedRoot)
{
    for (DataSectionPtr root : {parse("<r><a>1</a></r>"), makeRoot()})
    {
        // The built root gets a here; for the parsed one the write stores the same value again.
        root->writeString("a", "1");
        DataSectionPtr child = root->findChild("a");
        root = nullptr;
        // The child handle still reads its value and accepts new children after the loop's root
        // handle is cleared.
        EXPECT_EQ(child->asString(), "1");
        EXPECT_TRUE(child->newSection("more"));
        EXPECT_EQ(child->countChildren(), 1);
    }
}

TEST(DataSectionHandles, ManyLiveHandles_KeepTheirSubtreesThroughBatchedSweeps)
{
    // More live handles than the immediate check covers: removed subtrees are parked and swept in
    // batches; the held ones must survive every sweep (the sanitizer build sees any early free).
    const DataSectionPtr root = makeRoot();
    // held keeps the index child of every even item, 50 handles, each inside an item the loop
    // below removes.
    std::vector<DataSectionPtr> held;
    for (int i = 0; i < 100; ++i)
    {
        const DataSectionPtr item = root->newSection("item");
        item->writeInt("index", i);
        if (i % 2 == 0) held.push_back(item->findChild("index"));
    }
    // Each of the first 100 rounds removes the first remaining item; every round also adds and
    // removes a filler, so removals go on after the items are gone and parked subtrees are swept
    // in many batches.
    for (int round = 0; round < 300; ++round)
    {
        root->delChild("item");
        root->newSection("filler")->writeInt("round", round);
        root->delChild("filler");
    }
    EXPECT_EQ(root->countChildren(), 0);
    // held[i] belongs to item 2i, so it must read 2i: held[9], for example, reads 18.
    for (size_t i = 0; i < held.size(); ++i) EXPECT_EQ(held[i]->asInt(-1), static_cast<int>(2 * i));
    // Dropping 40 of the 50 handles leaves their subtrees to the next sweep; the first ten must
    // stay readable through it.
    held.resize(10);
    root->newSection("x");
    root->delChildren();
    EXPECT_EQ(held[9]->asInt(), 18);
}

TEST(DataSectionHandles, ReplacedContentNobodyHolds_IsFreed)
{
#if defined(__SANITIZE_ADDRESS__)
    // Under the address sanitizer heap use is not reported through mallinfo2, so the check is
    // skipped.
    GTEST_SKIP() << "the sanitizer's allocator does not report heap use";
#else
    // Rewriting one stored value over and over (override merges do) must not pile up old content,
    // neither with few handles (checked at once) nor with many (swept in batches).
    const DataSectionPtr source = parse("<v><type>float</type><value>1.5</value><extra><a>1</a></extra></v>");
    // Two rounds, with none and with 40 extra live handles; the 40 are newSection children that
    // the next copy takes out of root while the vector keeps them.
    for (const int heldHandles : {0, 40})
    {
        const DataSectionPtr root = makeRoot();
        root->copy(source);
        std::vector<DataSectionPtr> held;
        for (int i = 0; i < heldHandles; ++i) held.push_back(root->newSection("pinned"));
        const auto rewrite = [&]
        {
            for (int i = 0; i < 5000; ++i) root->copy(source);
        };
        // A first batch of 5000 copies brings the heap to its steady size; only the second batch
        // is measured.
        rewrite();
        // uordblks is glibc's count of bytes in allocated chunks, so the difference is the net
        // heap growth over the second batch.
        const size_t before = mallinfo2().uordblks;
        rewrite();
        const size_t after = mallinfo2().uordblks;
        // 64 KiB of slack over 5000 copies allows about 13 bytes per copy, far less than one copy
        // of source, so old content may not pile up.
        EXPECT_LT(after, before + 64 * 1024) << heldHandles << " held handles";
        // The pinned children were taken out of root by the copies but must still read their own
        // tag.
        for (const DataSectionPtr& section : held) EXPECT_EQ(section->sectionName(), "pinned") << "parked, still valid";
    }
#endif
}

// ---- copy, insert, compare ---------------------------------------------------------------------

TEST(DataSectionCopy, DeepCopy_IsIndependentOfItsSource)
{
    // The source has its own value v beside children; the target has a stale child that copy must
    // remove.
    const DataSectionPtr source = parse(R"(<src>v<a>1<b>2</b></a><c /></src>)");
    const DataSectionPtr target = makeRoot();
    target->writeString("stale", "s");
    // After copy the target holds the source's content under its own tag, root.
    target->copy(source, true);
    const std::string copied = "<root>v<a>1<b>2</b></a><c /></root>\n";
    EXPECT_EQ(render(target), copied);
    EXPECT_EQ(target->compare(source), 0);

    // Changing the source afterwards must not show in the target, and clearing the target's a must
    // not reach the source.
    source->findChild("a")->writeString("b", "changed");
    source->setString("w");
    EXPECT_EQ(render(target), copied);
    target->findChild("a")->delChildren();
    EXPECT_EQ(source->findChild("a")->readString("b"), "changed");
}

TEST(DataSectionCopy, IntoItselfOrItsDescendant_IsRefused)
{
    const DataSectionPtr root = parse("<r><a><b>1</b></a></r>");
    const std::string before = render(root);
    const DataSectionPtr b = root->findChild("a")->findChild("b");
    // Copying a section into itself, or an ancestor into its descendant b, is refused and leaves
    // the tree as it was.
    root->copy(root);
    b->copy(root);
    EXPECT_EQ(render(root), before);
    // insertSection of an ancestor returns an empty pointer and inserts nothing.
    EXPECT_FALSE(b->insertSection(root)) << "a section cannot take its own ancestor as a child";
    EXPECT_EQ(render(root), before);
}

TEST(DataSectionCopy, FromOwnDescendant_ReplacesContent)
{
    const DataSectionPtr root = parse("<r>x<a>1<b>2</b></a><c /></r>");
    const DataSectionPtr a = root->findChild("a");
    // root takes a's content, its value 1 and child b, in place of its own, while a is removed
    // with the old content.
    root->copy(a);
    EXPECT_EQ(render(root), "<root>1<b>2</b></root>\n");
    EXPECT_EQ(a->readString("b"), "2") << "the source was removed but its handle stays valid";
}

TEST(DataSectionCopy, CreateCopy_GivesWhatANewRootAndCopyGive)
{
    // A big source (more nodes than a copy keeps in the shared arena) takes the other road.
    std::string big = "<src>";
    for (int i = 0; i < 1500; ++i) big += "<v>" + std::to_string(i) + "</v>";
    big += "</src>";
    const DataSectionPtr detached = makeRoot();
    detached->writeString("a", "1");
    detached->newSection("b")->writeString("c", "2");
    // The sources cover a value beside children, CDATA with spaces and brackets, an empty root,
    // the big source, a child of a parsed tree and a built root with a nested child.
    const std::vector<DataSectionPtr> sources = {
        parse(R"(<src>v<a>1<b>2</b></a><c /></src>)"),
        parse(R"(<src><![CDATA[ <x> ]]> t<a>1</a></src>)"),
        parse("<src/>"),
        parse(big),
        parse(R"(<r><src>in<a>1</a></src></r>)")->findChild("src"),
        detached,
    };
    for (const DataSectionPtr& source : sources)
    {
        const DataSectionPtr expected = makeRoot();
        // The reference result is a new root given the source's content by copy.
        expected->copy(source, true);
        // createCopy takes the root's tag as its first argument and must render exactly as the
        // reference does.
        const DataSectionPtr copy = XMLSection::createCopy("root", source);
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->sectionName(), "root");
        EXPECT_EQ(render(copy), render(expected));
        EXPECT_EQ(copy->compare(source), 0);

        // Its own tree: a change of the copy does not reach the source, nor the other way round.
        const std::string sourceText = render(source);
        // The source's stamp is saved to show that a write to the copy leaves the source
        // untouched.
        const uint64_t sourceStamp = source->changeStamp();
        copy->writeString("added", "x");
        EXPECT_EQ(render(source), sourceText);
        EXPECT_EQ(source->changeStamp(), sourceStamp);
        source->writeString("later", "y");
        EXPECT_FALSE(copy->findChild("later"));
        // Separate trees carry separate stamps, even right after both were written.
        EXPECT_NE(copy->changeStamp(), source->changeStamp());
    }
}

TEST(DataSectionCopy, CreateCopy_OfNothing_IsAnEmptyRootOfThatName)
{
    // A null source gives an empty root with the given tag, not an empty pointer.
    const DataSectionPtr copy = XMLSection::createCopy("value", nullptr);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->sectionName(), "value");
    EXPECT_EQ(render(copy), "<value />\n");
}

TEST(DataSectionCopy, CreateCopyOfChild_GivesCreateCopyOfThatChild)
{
    // Each parent holds the child to copy among others; the big one takes the road of a document
    // of its own, and the detached parent lies in the shared arena.
    std::string big = "<p><value>";
    for (int i = 0; i < 1500; ++i) big += "<v>" + std::to_string(i) + "</v>";
    big += "</value></p>";
    const DataSectionPtr detached = makeRoot();
    detached->writeString("name", "n");
    detached->newSection("value")->writeString("c", "2");
    // The first parent has an attribute on value; the third has text reading value, an empty value
    // child and a second one, so the first, empty one is copied; the fourth has a comment reading
    // value before the real child.
    const std::vector<DataSectionPtr> parents = {
        parse(R"(<p><name>a</name><value a="1">v<x>1<y>2</y></x><z /></value></p>)"),
        parse(R"(<p><value><![CDATA[ <x> ]]> t<a>1</a></value></p>)"),
        parse(R"(<p>value<value/><value>second</value></p>)"),
        parse(R"(<p><!--value--><other>o</other><value>7</value></p>)"),
        parse(big),
        detached,
    };
    for (const DataSectionPtr& parent : parents)
    {
        const DataSectionPtr child = parent->findChild("value");
        ASSERT_TRUE(child) << render(parent);
        const DataSectionPtr expected = XMLSection::createCopy("root", child);
        // createCopyOfChild takes the parent by reference and a tag, and must give what createCopy
        // gives for the first child findChild finds.
        const DataSectionPtr copy = XMLSection::createCopyOfChild("root", *parent, "value");
        ASSERT_TRUE(copy) << render(parent);
        EXPECT_EQ(copy->sectionName(), "root");
        EXPECT_EQ(render(copy), render(expected));
        EXPECT_EQ(copy->compare(child), 0);

        // Its own tree, apart from the parent's.
        const std::string parentText = render(parent);
        copy->writeString("added", "x");
        EXPECT_EQ(render(parent), parentText);
        // A later write to the child does not reach the copy.
        child->writeString("later", "y");
        EXPECT_FALSE(copy->findChild("later"));
    }
}

TEST(DataSectionCopy, CreateCopyOfChild_WithoutThatChild_IsEmpty)
{
    // Text, a child's text and a longer tag that read "value" are no child tagged "value".
    const DataSectionPtr parent = parse(R"(<p>value<name>value</name><values /><valu /></p>)");
    const std::string parentText = render(parent);
    // With no child tagged value, and for an empty tag, the result is an empty pointer rather than
    // an empty root.
    EXPECT_FALSE(XMLSection::createCopyOfChild("root", *parent, "value"));
    EXPECT_FALSE(XMLSection::createCopyOfChild("root", *parent, ""));
    // The temporary from makeRoot lives until the end of this full expression, long enough for the
    // call.
    EXPECT_FALSE(XMLSection::createCopyOfChild("root", *makeRoot(), "value"));
    EXPECT_EQ(render(parent), parentText);
    // valu is an exact child tag, so the same lookup succeeds: the refusals above come from exact
    // matching.
    EXPECT_TRUE(XMLSection::createCopyOfChild("root", *parent, "valu")) << "the lookup itself works";
}

TEST(DataSectionInsert, AppendsOrInsertsDeepCopy)
{
    // The name value replaces the element tag x, so the inserted section renders as <value>.
    const DataSectionPtr value = parse("<x><type>int</type><v>5</v></x>", "value");
    const DataSectionPtr target = makeRoot();
    target->newSection("last");
    // Inserting before nullptr appends; each child of value is appended after last in turn.
    for (int i = 0; i < value->countChildren(); ++i) target->insertSection(value->openChild(i), nullptr);
    // Inserting before last places a copy of the whole value section ahead of it and returns the
    // inserted copy.
    const DataSectionPtr inserted = target->insertSection(value, target->findChild("last"));
    ASSERT_TRUE(inserted);
    EXPECT_EQ(inserted->readString("v"), "5");
    // The later write to the source leaves the inserted copy at 5.
    value->writeString("v", "6");
    EXPECT_EQ(render(target), "<root>\n"
                              "  <value>\n"
                              "    <type>int</type>\n"
                              "    <v>5</v>\n"
                              "  </value>\n"
                              "  <last />\n"
                              "  <type>int</type>\n"
                              "  <v>5</v>\n"
                              "</root>\n");
}

TEST(DataSectionRemoveAndMove, OneChildByItsHandle_OthersAndHandlesUnchanged)
{
    struct Case
    {
        // name labels the case for SCOPED_TRACE; change is a capture-free lambda converted to a
        // function pointer; result is its expected return; order the expected child values
        // afterwards.
        const char* name;
        bool (*change)(const DataSectionPtr& root, const std::vector<DataSectionPtr>& items);
        bool result;
        const char* order;
    };
    // For example, moving i[0] (a) before i[3] (d) gives bcad, and moving b before nullptr sends
    // it to the end, acdb. The last five cases are refused and must change nothing.
    const Case cases[] = {
        {"remove the second of a tag", [](const DataSectionPtr& r, const auto& i) { return r->removeSection(i[1]); },
         true, "acd"},
        {"remove the last", [](const DataSectionPtr& r, const auto& i) { return r->removeSection(i[3]); }, true, "abc"},
        {"move first before last", [](const DataSectionPtr& r, const auto& i) { return r->moveSection(i[0], i[3]); },
         true, "bcad"},
        {"move last to the front", [](const DataSectionPtr& r, const auto& i) { return r->moveSection(i[3], i[0]); },
         true, "dabc"},
        {"move to the end", [](const DataSectionPtr& r, const auto& i) { return r->moveSection(i[1], nullptr); }, true,
         "acdb"},
        {"move before itself", [](const DataSectionPtr& r, const auto& i) { return r->moveSection(i[2], i[2]); }, true,
         "abcd"},
        {"remove a grandchild",
         [](const DataSectionPtr& r, const auto& i) { return r->removeSection(i[0]->findChild("v")); }, false, "abcd"},
        {"remove the section itself", [](const DataSectionPtr& r, const auto&) { return r->removeSection(r); }, false,
         "abcd"},
        {"remove an empty handle", [](const DataSectionPtr& r, const auto&) { return r->removeSection(nullptr); },
         false, "abcd"},
        {"move before another's child",
         [](const DataSectionPtr& r, const auto& i) { return r->moveSection(i[1], i[0]->findChild("v")); }, false,
         "abcd"},
        {"move a child of another tree",
         [](const DataSectionPtr& r, const auto&)
         { return r->moveSection(parse("<x><item/></x>")->findChild("item"), nullptr); },
         false, "abcd"},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        // Three item children and one other child, holding a to d in v, built fresh for each case.
        const DataSectionPtr root =
            parse("<r><item><v>a</v></item><item><v>b</v></item><item><v>c</v></item><other><v>d</v></other></r>");
        std::vector<DataSectionPtr> items;
        // items holds a handle to each child, in document order, taken before the change.
        for (DataSectionPtr child : *root)
        {
            items.push_back(child);
        }
        // The stamp before the change, to see that only a real change moves it.
        const uint64_t stamp = root->changeStamp();
        EXPECT_EQ(test.change(root, items), test.result);
        std::string order;
        for (DataSectionPtr child : *root)
        {
            order += child->readString("v");
        }
        EXPECT_EQ(order, test.order);
        // The stamp changes exactly when the call succeeds and moves something; moving a child
        // before itself succeeds without changing the tree, so it keeps the stamp.
        EXPECT_EQ(root->changeStamp() != stamp, test.result && std::string(test.name) != "move before itself");
        // Every handle still reads its own section, moved, removed or not.
        EXPECT_EQ(items[0]->readString("v") + items[1]->readString("v") + items[2]->readString("v") +
                      items[3]->readString("v"),
                  "abcd");
        // A write through a handle after the change, the removed one included, still reaches its
        // own section.
        items[1]->writeString("v", "B");
        EXPECT_EQ(items[1]->readString("v"), "B");
    }
}

TEST(DataSectionCompare, EqualTrees_GiveZeroWhateverTheRootTags)
{
    const DataSectionPtr built = makeRoot();
    // Built and parsed trees with the same content compare equal; an empty written value equals an
    // empty parsed element.
    built->writeString("a", "1");
    built->newSection("b")->writeString("c", "");
    EXPECT_EQ(built->compare(parse("<other><a>1</a><b><c></c></b></other>")), 0);
    // White space used only for layout between children is part of no value.
    EXPECT_EQ(parse("<x><a /></x>")->compare(parse("<y>\n  <a/>\n</y>")), 0) << "layout white space is no value";
    EXPECT_EQ(built->compare(built), 0);
}

TEST(DataSectionCompare, Differences_GiveConsistentNonZeroOrder)
{
    // Each pair differs in one way, from own values to deep values and shape; the last pair nests
    // b under a on the left but not on the right.
    const std::pair<const char*, const char*> cases[] = {
        {"<r>1</r>", "<r>2</r>"},                                           // own values
        {"<r><a>1</a></r>", "<r><b>1</b></r>"},                             // child tags
        {"<r><a>1</a></r>", "<r><a>2</a></r>"},                             // child values
        {"<r><a /></r>", "<r><a /><a /></r>"},                              // child counts
        {"<r><a /><b /></r>", "<r><b /><a /></r>"},                         // child order
        {"<r><a><b><c>1</c></b></a></r>", "<r><a><b><c>2</c></b></a></r>"}, // deep values
        {"<r><a><b /></a><c /></r>", "<r><a /><b /><c /></r>"},             // shape
    };
    for (const auto& [left, right] : cases)
    {
        const DataSectionPtr a = parse(left);
        const DataSectionPtr b = parse(right);
        const int ab = a->compare(b);
        EXPECT_NE(ab, 0) << left << " vs " << right;
        // Swapping sides must negate the result exactly, so compare gives a consistent order.
        EXPECT_EQ(b->compare(a), -ab) << left << " vs " << right;
    }
    EXPECT_NE(makeRoot()->compare(nullptr), 0);
}

// ---- XML text ----------------------------------------------------------------------------------

TEST(XmlText, ParsedText_RendersBackExactly)
{
    // Indented with two spaces and ending in a newline, the text matches the render style, so the
    // parsed tree renders back to it except for the root tag.
    const std::string text = R"(<prefab>
  <version>2</version>
  <name>Crate &amp; &lt;Box&gt;</name>
  <blank>   </blank>
  <empty />
  <GameObjects>
    <GameObject>
      <flags>3</flags>
    </GameObject>
  </GameObjects>
</prefab>
)";
    // createFromBinary parses a block holding the text, under the given root name.
    const DataSectionPtr root =
        XMLSection::createFromBinary("Overrides", BinaryPtr(new BinaryBlock(text.data(), text.size(), "test")));
    ASSERT_TRUE(root);
    EXPECT_EQ(root->sectionName(), "Overrides");
    // Entity references are decoded on read and escaped again when rendered.
    EXPECT_EQ(root->readString("name"), "Crate & <Box>");
    // A leaf of only spaces keeps them as its value, unlike layout white space between children.
    EXPECT_EQ(root->readString("blank"), "   ");
    std::string expected = text;
    // The expected rendering swaps in the new root tag at both ends; 8 and 9 are the lengths of
    // <prefab> and </prefab>.
    expected.replace(expected.find("<prefab>"), 8, "<Overrides>");
    expected.replace(expected.find("</prefab>"), 9, "</Overrides>");
    EXPECT_EQ(render(root), expected);
    // A child renders on its own, starting at its tag with no indentation from above.
    EXPECT_EQ(render(root->findChild("GameObjects")),
              "<GameObjects>\n  <GameObject>\n    <flags>3</flags>\n  </GameObject>\n</GameObjects>\n");
}

TEST(XmlText, MalformedTruncatedOrEmptyText_GivesEmptyPointer)
{
    // Empty or blank text, text with no element, an unclosed element, mismatched tags, two roots,
    // an unknown entity with trailing junk, and a text cut off inside its last end tag are all
    // refused.
    for (const char* text : {"", "   ", "plain text", "<a>", "<a><b></a>", "<a", "<a></b>", "<a/><b/>",
                             "<a>&bogus;</a><", "<r><v>1</v></r"})
    {
        EXPECT_FALSE(parse(text)) << text;
        // The binary entry point refuses the same texts, and a null block as well.
        EXPECT_FALSE(XMLSection::createFromBinary("root", BinaryPtr(new BinaryBlock(text, std::strlen(text), "t"))))
            << text;
    }
    EXPECT_FALSE(XMLSection::createFromBinary("root", nullptr));
}

TEST_F(TempDir, WriteNativeFileThenOpen_RoundTripsAndLeavesNoTemporaryFile)
{
    const std::string path = (m_dir / "kiln_components.xml").string();
    const DataSectionPtr tree = makeRoot("components");
    tree->newSection("component")->writeString("name", "Hierarchy");
    const BinaryPtr block = tree->asBinary();
    // writeNativeFile writes the rendered block to path and reports success.
    ASSERT_TRUE(Tarn::FS::Utils::writeNativeFile(block, path));
    EXPECT_EQ(readFile(path),
              "<components>\n  <component>\n    <name>Hierarchy</name>\n  </component>\n</components>\n");

    // A tree read from a file keeps the file's root tag, components, and compares equal to the
    // tree that was written.
    const DataSectionPtr opened = Tarn::FS::Utils::openXmlSection(path, true);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->sectionName(), "components") << "a file's root keeps its own tag";
    EXPECT_EQ(opened->compare(tree), 0);

    const std::string shorter = "<components />";
    ASSERT_TRUE(
        Tarn::FS::Utils::writeNativeFile(BinaryPtr(new BinaryBlock(shorter.data(), shorter.size(), "t")), path));
    EXPECT_EQ(readFile(path), shorter) << "an existing file is replaced whole";
    // Exactly one entry in the directory shows that no temporary file was left beside the target.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir), std::filesystem::directory_iterator()), 1);
}

TEST_F(TempDir, DepthAtWhichIndentationStops_IsTheSameForFileAndText)
{
    // Chains of sections around the deepest indented level (256), ending in an empty section, a
    // value, or a value beside a child. The text is rendered in one pass that starts over when a
    // node turns out too deep; the file after a depth check: both must agree on every tree.
    struct Case
    {
        // levels is the length of the chain below the root; bottom is the last section's value,
        // empty for none; childBesideValue adds a leaf child beside that value.
        int levels;
        const char* bottom;
        bool childBesideValue;
    };
    const std::string path = (m_dir / "deep.xml").string();
    // For example, 256 levels with an empty bottom is still indented, while 256 with the value v,
    // alone or beside a child, and every case of 257 and more are not.
    for (const Case& c : {Case{254, "", false}, Case{255, "v", false}, Case{256, "", false}, Case{256, "v", false},
                          Case{255, "v", true}, Case{256, "v", true}, Case{257, "", false}, Case{300, "v", true}})
    {
        SCOPED_TRACE(std::to_string(c.levels) + " levels, bottom '" + c.bottom + "'" +
                     (c.childBesideValue ? " beside a child" : ""));
        const DataSectionPtr root = makeRoot();
        DataSectionPtr level = root;
        for (int i = 0; i < c.levels; ++i) level = level->newSection("d");
        if (*c.bottom) level->setString(c.bottom);
        if (c.childBesideValue) level->newSection("leaf");
        const std::string text(root->asBinary()->view());
        // The file is written by its own path, which checks the depth first, and must hold the
        // same bytes as the text render.
        ASSERT_TRUE(root->writeToNativeFile(path));
        EXPECT_EQ(readFile(path), text);
        // Indented text puts every start tag on a line of its own.
        const size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
        EXPECT_EQ(lines > 1, c.levels < 256 || (c.levels == 256 && !c.childBesideValue && !*c.bottom))
            << text.substr(0, 80);
        // Indented or not, the text parses back to the same tree.
        EXPECT_EQ(parse(text)->compare(root), 0) << "the text reads back as the same tree";
    }
}

TEST_F(TempDir, WriteToNativeFile_WritesWhatAsBinaryRenders)
{
    // Large enough to be written in several pieces, with one text longer than a piece; then a
    // tree too deep to indent, and an empty one.
    const DataSectionPtr tree = makeRoot("catalogue");
    // 3000 entries with & and < in each name force escaping throughout and make a file written in
    // many pieces.
    for (int i = 0; i < 3000; ++i)
        tree->newSection("entry")->writeString("name", "entry & <" + std::to_string(i) + ">");
    // One value of 200 KiB is longer than any single piece written.
    tree->writeString("long", std::string(200 * 1024, 'x'));
    const DataSectionPtr deep = makeRoot();
    DataSectionPtr level = deep;
    for (int i = 0; i < 300; ++i) level = level->newSection("d");
    level->setString("bottom");

    const std::string path = (m_dir / "catalogue.xml").string();
    // Each section is written to the same path in turn: a big tree, one too deep to indent, an
    // empty root and a child section, whose file starts at its own tag.
    for (const DataSectionPtr& section : {tree, deep, makeRoot("empty"), tree->findChild("entry")})
    {
        ASSERT_TRUE(section->writeToNativeFile(path));
        EXPECT_EQ(readFile(path), std::string(section->asBinary()->view()));
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir), std::filesystem::directory_iterator()), 1)
        << "the file is replaced, no temporary is left";
    // A missing parent directory, a path that is a directory and an empty path all fail, and leave
    // no stray file.
    EXPECT_FALSE(tree->writeToNativeFile((m_dir / "missing" / "f.xml").string()));
    EXPECT_FALSE(tree->writeToNativeFile(m_dir.string())) << "a directory is not replaced";
    EXPECT_FALSE(tree->writeToNativeFile(""));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir), std::filesystem::directory_iterator()), 1);
}

TEST_F(TempDir, UnwritablePathOrUnreadableFile_Fails)
{
    const BinaryPtr block(new BinaryBlock("<a/>", 4, "t"));
    // None of the three writes can succeed: the parent directory is missing, the target is a
    // directory, or there is no block.
    EXPECT_FALSE(Tarn::FS::Utils::writeNativeFile(block, (m_dir / "missing" / "f.xml").string()));
    EXPECT_FALSE(Tarn::FS::Utils::writeNativeFile(block, m_dir.string())) << "a directory is not replaced";
    EXPECT_FALSE(Tarn::FS::Utils::writeNativeFile(nullptr, (m_dir / "f.xml").string()));
    // Zero entries shows that the failures created nothing, not even a temporary file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir), std::filesystem::directory_iterator()), 0);

    // A missing file and a file with mismatched tags both open as an empty pointer.
    EXPECT_FALSE(Tarn::FS::Utils::openXmlSection((m_dir / "absent.xml").string()));
    std::ofstream((m_dir / "bad.xml").string()) << "<a><b></a>";
    EXPECT_FALSE(Tarn::FS::Utils::openXmlSection((m_dir / "bad.xml").string()));
}

// A directory opened as a file reads as a stream of the largest size, and the parser asked for
// that much memory (an abort under the address sanitizer); a pipe would block the reader for
// good. Only regular files are opened: the others are files that do not open, quietly.
TEST(FsUtils, DirectoriesAndPipesNamedAsFiles_DoNotOpen)
{
    const gos_test::TempFolder folder("gos_findings_");
    // Both paths end in .prefab, so only their file type sets them apart from a prefab file.
    const std::vector<std::string> paths = folder.directoryAndPipe(".prefab");
    ASSERT_EQ(paths.size(), 2u);
    // The capture starts after the folder is set up, so only messages from the opens are seen.
    gos_test::MessageCapture capture;
    for (const std::string& path : paths)
    {
        EXPECT_FALSE(Tarn::FS::Utils::openXmlSection(path, true)) << path;
    }
    EXPECT_TRUE(capture.lines().empty());
}

TEST(FsUtils, PathHelpers_FollowTheHostPathRules)
{
    // The current directory comes back with a trailing slash; appending an empty path to
    // current_path adds the same trailing separator.
    const std::string cwd = Tarn::FS::Utils::getCurrentDirectory();
    ASSERT_FALSE(cwd.empty());
    EXPECT_EQ(cwd.back(), '/');
    EXPECT_EQ(std::filesystem::path(cwd), std::filesystem::current_path() / "");

    // A leading slash makes a path absolute; a relative path and an empty one are not.
    EXPECT_TRUE(Tarn::FS::Utils::isAbsolute("/usr/share"));
    EXPECT_FALSE(Tarn::FS::Utils::isAbsolute("prefabs/a.prefab"));
    EXPECT_FALSE(Tarn::FS::Utils::isAbsolute(""));

    // The extension is what follows the last dot of the last path part: dir.d/file has none, file.
    // an empty one, .hidden gives hidden, and XML keeps its case.
    const std::pair<const char*, const char*> extensions[] = {
        {"levels/crate.prefab", "prefab"},
        {"a.tar.gz", "gz"},
        {"dir.d/file", ""},
        {"file.", ""},
        {".hidden", "hidden"},
        {"", ""},
        {"noext", ""},
        {"/x.y/z.XML", "XML"},
    };
    for (const auto& [path, extension] : extensions) EXPECT_EQ(Tarn::FS::Utils::getExtension(path), extension) << path;
}

// ---- load ---------------------------------------------------------------------------------------

TEST(DataSectionDeepTree, HundredThousandLevels_CopyCompareRenderAndRelease)
{
    runOnSmallStack(
        []
        {
            // 100 000 nested n elements around one value, v.
            constexpr int depth = 100000;
            std::string text;
            for (int i = 0; i < depth; ++i) text += "<n>";
            text += "v";
            for (int i = 0; i < depth; ++i) text += "</n>";

            // The name n keeps the element tag, so the render can be compared with the input text
            // itself.
            const DataSectionPtr parsed = parse(text, "n");
            ASSERT_TRUE(parsed);
            // The exact match also shows that a tree this deep renders with no newline at all, not
            // even at the end.
            EXPECT_EQ(render(parsed), text) << "a tree this deep is rendered without indentation";

            const DataSectionPtr copy = makeRoot();
            // Copying and comparing 100 000 levels on the 2 MiB stack must not take a stack frame
            // per level.
            copy->copy(parsed);
            EXPECT_EQ(copy->compare(parsed), 0);

            DataSectionPtr deepest = copy;
            // The copy's root stands for the outermost n, so 99 999 steps through first children
            // reach the innermost one.
            for (int i = 1; i < depth; ++i) deepest = deepest->openChild(0);
            ASSERT_TRUE(deepest);
            EXPECT_EQ(deepest->asString(), "v");
            deepest->setString("w");
            // One changed value at the bottom makes the trees differ.
            EXPECT_NE(copy->compare(parsed), 0);
            // The changed copy renders, parses back and compares equal to itself.
            EXPECT_EQ(parse(render(copy))->compare(copy), 0);

            // insertSection puts a copy of the whole deep tree into a fresh root and returns it;
            // the returned handle is used after the fresh root's temporary handle is gone.
            const DataSectionPtr inserted = makeRoot()->insertSection(parsed);
            ASSERT_TRUE(inserted);
            EXPECT_EQ(inserted->compare(parsed), 0);

            copy->delChildren(); // parks the branch that holds the deepest node...
            EXPECT_EQ(deepest->asString(), "w");
            deepest = nullptr;
            copy->newSection("x");
            copy->delChildren(); // ...which this removal sweeps away
            // parsed's own 100 000 levels are released here, still on the small stack.
            parsed->delChildren();
            EXPECT_EQ(parsed->countChildren(), 0);
        });
}

TEST(DataSectionDetachedRoots, HundredThousandRoots_StayIndependentAndSmall)
{
    constexpr int count = 100000;
    std::vector<DataSectionPtr> roots;
    roots.reserve(count);
    // Heap use is read before the roots are made; the vector was reserved up front, so its growth
    // does not count.
    const size_t before = mallinfo2().uordblks;
    for (int i = 0; i < count; ++i)
    {
        // Each root gets two children, a number and a name.
        DataSectionPtr root(new XMLSection("root"));
        root->writeInt("value", i);
        root->writeString("name", "health");
        roots.push_back(std::move(root));
    }
    const size_t after = mallinfo2().uordblks;
    // Every 997th root is checked to read its own number.
    for (int i = 0; i < count; i += 997) EXPECT_EQ(roots[i]->readInt("value", -1), i);
    // Copying one root into another leaves its neighbours as they were.
    roots[5]->copy(roots[6]);
    EXPECT_EQ(roots[5]->compare(roots[6]), 0);
    EXPECT_EQ(roots[4]->readInt("value"), 4);

#if !defined(__SANITIZE_ADDRESS__)
    // A root holding one property's data (a value and a name) costs a few hundred bytes.
    EXPECT_LT(static_cast<double>(after - before) / count, 400.0);
#else
    (void)before;
    (void)after;
#endif
}

TEST(DataSectionDetachedRoots, RootsMadeOnOneThread_AreUsedAndReleasedOnAnother)
{
    // A producer and a consumer: this thread makes roots and hands them over under the mutex; the
    // consumer takes whole batches and works on them outside the lock.
    std::mutex mutex;
    std::condition_variable ready;
    std::vector<DataSectionPtr> handedOver;
    bool done = false;
    int checked = 0;
    std::thread consumer(
        [&]
        {
            for (;;)
            {
                std::vector<DataSectionPtr> batch;
                {
                    std::unique_lock<std::mutex> lock(mutex);
                    // The predicate guards against spurious wake-ups and against a notify sent
                    // before the wait began.
                    ready.wait(lock, [&] { return done || !handedOver.empty(); });
                    // The consumer leaves only when done is set and nothing is pending, so no
                    // batch handed over before done is lost.
                    if (handedOver.empty() && done) return;
                    // swap takes the whole pending batch in one step and leaves an empty vector
                    // for the producer.
                    batch.swap(handedOver);
                }
                for (const DataSectionPtr& root : batch)
                {
                    root->writeString("seen", "yes");
                    root->newSection("extra")->writeInt("n", 1);
                    // A root counts only when its write reads back and the value the producer
                    // wrote is there.
                    if (root->readString("seen") == "yes" && root->readInt("value", -1) >= 0) ++checked;
                }
            }
        });
    std::vector<DataSectionPtr> kept;
    for (int i = 0; i < 20000; ++i)
    {
        DataSectionPtr root(new XMLSection("root"));
        root->writeInt("value", i);
        // Every tenth root is also kept here, so its last release happens on this thread after the
        // consumer drops its copy; the others are released on the consumer's thread.
        if (i % 10 == 0) kept.push_back(root);
        const std::lock_guard<std::mutex> lock(mutex);
        // The root is moved, so the producer keeps no reference to roots it does not keep.
        handedOver.push_back(std::move(root));
        ready.notify_one();
    }
    {
        const std::lock_guard<std::mutex> lock(mutex);
        // done is set under the lock so the consumer cannot miss it between its check and its
        // wait.
        done = true;
        ready.notify_one();
    }
    consumer.join();
    // All 20 000 roots pass the check on the consumer thread.
    EXPECT_EQ(checked, 20000);
    // kept[i] holds root 10i, whose value must still read back after the consumer wrote to it.
    for (size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(kept[i]->readInt("value"), static_cast<int>(10 * i));
}

TEST(DataSectionDetachedRoots, HandlesOfAnEndedThread_AreUsedAndReleasedOnAnother)
{
    // The thread that made the roots and handles is gone before they are used and released.
    std::vector<DataSectionPtr> made;
    std::thread maker(
        [&made]
        {
            // The maker stores each root and its value child back to back, so made[2k] is root k
            // and made[2k + 1] its value child, which reads k.
            for (int i = 0; i < 5000; ++i)
            {
                const DataSectionPtr root(new XMLSection("root"));
                root->writeInt("value", i);
                made.push_back(root);
                made.push_back(root->findChild("value"));
            }
        });
    // The maker has ended before any of its roots or handles is used here.
    maker.join();
    for (size_t i = 0; i < made.size(); i += 2)
    {
        EXPECT_EQ(made[i + 1]->asInt(-1), static_cast<int>(i / 2));
        made[i]->newSection("extra");
    }
    // Everything the ended thread made is released on this thread.
    made.clear();
    // A new root made afterwards still works normally.
    const DataSectionPtr after(new XMLSection("root"));
    EXPECT_TRUE(after->writeString("still", "works"));
    EXPECT_EQ(after->readString("still"), "works");
}

// ---- round trips keep every character -------------------------------------------------------------

TEST(XmlRoundTrip, ReportedLosses_KeepEveryCharacter)
{
    struct Case
    {
        // what labels the case; make builds the tree; path names the child whose value is checked,
        // or is empty for the root's own value; expected is that value.
        const char* what;
        std::function<DataSectionPtr()> make;
        std::string path;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"a written carriage return",
         []
         {
             const DataSectionPtr root = makeRoot();
             // XML parsing turns a raw carriage return followed by a newline into one newline, so
             // the \r survives only if the render writes it in another form.
             root->writeString("v", "line1\r\nline2");
             return root;
         },
         "v", "line1\r\nline2"},
        {"a parsed carriage return reference", [] { return parse("<a>x&#13;y</a>"); }, "", "x\ry"},
        {"CDATA overwritten with ]]>",
         []
         {
             const DataSectionPtr root = parse("<a><v><![CDATA[x]]></v></a>");
             // The new value contains ]]>, which ends a CDATA section, and replaces a value that
             // was parsed from CDATA.
             root->writeString("v", "keep ]]> this");
             return root;
         },
         "v", "keep ]]> this"},
        {"text around a comment", [] { return parse("<a>abc<!-- note -->def</a>"); }, "", "abcdef"},
        {"text around a processing instruction", [] { return parse("<a>abc<?pi x?>def</a>"); }, "", "abcdef"},
        {"text then CDATA", [] { return parse("<a>abc<![CDATA[def]]></a>"); }, "", "abcdef"},
        {"CDATA then text", [] { return parse("<a><![CDATA[<x>]]>&amp;y</a>"); }, "", "<x>&y"},
        {"text around a child", [] { return parse("<a>x<b>1</b>y</a>"); }, "", "xy"},
        {"written white space beside a child",
         []
         {
             const DataSectionPtr root = makeRoot();
             root->writeString("v", "   ");
             // The value is only spaces and sits beside a child, where it could be taken for
             // layout.
             root->openSection("v")->newSection("kid");
             return root;
         },
         "v", "   "},
        {"a space reference between children", [] { return parse("<a><b/>&#32;<b/></a>"); }, "", " "},
        {"a space between CDATA and the end tag", [] { return parse("<a><![CDATA[x]]> </a>"); }, "", "x "},
        {"a space between the start tag and CDATA", [] { return parse("<a>\t<![CDATA[x]]></a>"); }, "", "\tx"},
        {"white space alone in a leaf", [] { return parse("<a><v> \t </v></a>"); }, "v", " \t "},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case goes through the full round trip: value before and after, tree equality,
        // identical renders and expat.
        expectRoundTrip(c.make(), c.path, c.expected);
    }
}

TEST(XmlRoundTrip, LayoutWhiteSpaceBesideCdata_IsStillDropped)
{
    // Newlines and indentation between children are layout and dropped, even beside CDATA in a
    // child; the single space in c is a leaf's whole value and stays.
    const DataSectionPtr root = parse("<a>\n  <b><![CDATA[1]]></b>\n  <c> </c>\n</a>\n");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->asString(), "");
    EXPECT_EQ(root->readString("b"), "1");
    EXPECT_EQ(root->readString("c"), " ");
    // The CDATA value is rendered as plain text, and the layout is written anew.
    EXPECT_EQ(render(root), "<root>\n  <b>1</b>\n  <c> </c>\n</root>\n");
}

TEST(XmlRoundTrip, NastyValues_ComeBackByteForByteInEveryPlace)
{
    // Every value from the shared list goes into four places: a written leaf, an appended leaf,
    // the own value of a section with children, and a write over parsed CDATA followed by text.
    for (const std::string& value : gos_test::nastyValues())
    {
        SCOPED_TRACE(::testing::PrintToString(value));
        const DataSectionPtr leaf = makeRoot();
        ASSERT_TRUE(leaf->writeString("v", value));
        expectRoundTrip(leaf, "v", value);

        const DataSectionPtr appended = makeRoot();
        ASSERT_TRUE(appended->appendString("v", value));
        expectRoundTrip(appended, "v", value);

        // A value beside children: no layout may join it.
        const DataSectionPtr mixed = makeRoot();
        ASSERT_TRUE(mixed->setString(value));
        mixed->newSection("kid")->writeString("grandchild", value);
        mixed->newSection("empty");
        expectRoundTrip(mixed, "", value);
        // The grandchild, a leaf two levels down in the mixed tree, must also come back unchanged.
        EXPECT_EQ(parse(render(mixed))->openSection("kid")->readString("grandchild"), value);

        // Overwriting parsed CDATA and parsed text.
        const DataSectionPtr parsed = parse("<a><v><![CDATA[old]]>more</v></a>");
        // The write replaces both parsed pieces, CDATA and text, with the one new value.
        ASSERT_TRUE(parsed->writeString("v", value));
        expectRoundTrip(parsed, "v", value);
    }
}

TEST(XmlRoundTrip, RefusedValues_AreNotWrittenAndWarn)
{
    // Each refused value comes with the fault text expected in its warning.
    for (const gos_test::RefusedValue& refused : gos_test::refusedValues())
    {
        SCOPED_TRACE(::testing::PrintToString(refused.value));
        gos_test::MessageCapture capture;
        const DataSectionPtr root = parse("<r><v>old</v><w>own</w></r>");
        ASSERT_TRUE(root);
        // The rendering before the writes, to prove afterwards that nothing changed.
        const std::string before = render(root);
        // All four ways of writing refuse the value: rewriting an existing child, creating a new
        // one, appending, and setting a child's own value.
        EXPECT_FALSE(root->writeString("v", refused.value));
        EXPECT_FALSE(root->writeString("fresh", refused.value));
        EXPECT_FALSE(root->appendString("v", refused.value));
        EXPECT_FALSE(root->findChild("w")->setString(refused.value));
        EXPECT_EQ(render(root), before) << "the old values stay and nothing is added";
        EXPECT_EQ(root->readString("v"), "old");
        const std::string warning = "4||Value of \"";
        // One warning at priority 4 per refused write, in call order, naming the tag; for
        // setString the tag is the section's own, w.
        EXPECT_EQ(capture.lines(), (std::vector<std::string>{
                                       warning + "v\" not written: " + refused.fault,
                                       warning + "fresh\" not written: " + refused.fault,
                                       warning + "v\" not written: " + refused.fault,
                                       warning + "w\" not written: " + refused.fault,
                                   }));
    }
}

TEST(XmlText, ForbiddenCharactersInText_AreRefusedLikeAnyMalformedText)
{
    using namespace std::string_literals;
    gos_test::MessageCapture capture;
    // References to characters XML does not allow, in text and in an attribute, references past
    // the last code point, raw control and NUL bytes, and bytes that are not valid UTF-8 are all
    // refused.
    for (const std::string& text : {"<a>&#1;</a>"s, "<a>&#x1F;</a>"s, "<a>&#0;</a>"s, "<a>&#xFFFE;</a>"s,
                                    "<a>&#1114112;</a>"s, "<a b=\"&#2;\"/>"s, "<a>\x01</a>"s, "<a>x\0</a>"s,
                                    "<a>\xff</a>"s, "<a>\xed\xa0\x80</a>"s, "<a>\xcf\xf0\xe8</a>"s})
    {
        EXPECT_FALSE(parse(text)) << ::testing::PrintToString(text);
    }
    // Refusing malformed text logs nothing.
    EXPECT_TRUE(capture.lines().empty());
    // Inside CDATA and comments a reference is plain text.
    const DataSectionPtr literal = parse("<a><!-- &#1; --><![CDATA[&#1;]]>&#9;</a>");
    ASSERT_TRUE(literal);
    // The comment is dropped and the CDATA keeps &#1; literally; only the &#9; outside becomes a
    // tab.
    EXPECT_EQ(literal->asString(), "&#1;\t");
    // A processing instruction ends at its first "?>": a "<!--" or "<![CDATA[" inside it starts
    // nothing, and the references after it are read as everywhere else.
    for (const std::string& text : {"<a><?x<!--?>&#5;</a>"s, "<a><?x <![CDATA[ ?>&#5;<!-- --></a>"s,
                                    "<?x <!-- ?><a><?y?><!-- &#1; -->&#5;</a>"s})
    {
        EXPECT_FALSE(parse(text)) << text;
    }
    // Here the instruction holds <!-- and ends at ?>; the comment after it hides &#1;, leaving
    // only the tab.
    const DataSectionPtr afterInstruction = parse("<a><?x <!-- ?><!-- &#1; -->&#9;</a>");
    ASSERT_TRUE(afterInstruction);
    EXPECT_EQ(afterInstruction->asString(), "\t");
    EXPECT_TRUE(capture.lines().empty());
}

TEST(XmlText, ReferencesBeyondTheLastCharacter_AreRefusedHoweverManyDigits)
{
    // The parser would wrap a long reference round into some other character; a name or value
    // read that way could not be written back.
    for (const char* text :
         {"<a>&#x110000;</a>", "<a>&#xee2222222222222222222eed;</a>", "<a>&#99999999999999999999;</a>"})
    {
        // Each reference is past the last allowed code point, however many digits it has, and all
        // are refused.
        EXPECT_FALSE(parse(text)) << text;
    }
    // Leading zeros do not count against a reference: this one names the last allowed character
    // and is accepted.
    const DataSectionPtr largest = parse("<a>&#x0000000010FFFF;</a>", "");
    ASSERT_TRUE(largest);
    EXPECT_EQ(largest->asString(), "\xf4\x8f\xbf\xbf");
}

TEST(XmlText, CharactersOfSeveralBytesAcrossTheScanBlocks_ParseExactly)
{
    // The document check copies the text for the parser in blocks of 16 or 32 bytes; a character
    // of two to four bytes may start in one block and end in the next, at every offset.
    const std::string characters = "caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80 \xef\xbf\xbd";
    // Padding from 0 to 79 bytes shifts each character through every offset of 16- and 32-byte
    // blocks, several times over.
    for (size_t padding = 0; padding < 80; ++padding)
    {
        const std::string value = std::string(padding, 'x') + characters + characters;
        // The characters appear twice in the root's text and once in child b, so they are read
        // both beside a child and in a leaf.
        const DataSectionPtr parsed = parse("<a>" + value + "<b>" + characters + "</b></a>", "");
        ASSERT_TRUE(parsed) << padding;
        EXPECT_EQ(parsed->asString(), value) << padding;
        EXPECT_EQ(parsed->readString("b"), characters) << padding;
    }
}

TEST(XmlText, EveryKindOfByteTheCheckStopsAt_IsFoundAtEveryOffsetOfItsBlock)
{
    // The document check classifies whole blocks of bytes at once; each kind of byte it has to
    // look at is put at every offset of the first blocks, in text long enough for full blocks.
    struct Case
    {
        // piece is put into otherwise plain text; accepted says whether the document parses; value
        // is the piece as read back.
        std::string piece;
        bool accepted;
        std::string value; // the piece as read back, when accepted
    };
    using namespace std::string_literals;
    // Refused are raw control bytes other than tab, NUL, bytes invalid in UTF-8, and references to
    // control characters; accepted are tab, a two-byte character, entity and decimal references,
    // DEL, a comment hiding a bad reference, and CDATA holding one literally.
    const std::vector<Case> cases = {
        {"\x01"s, false, ""},     {"\x08"s, false, ""},         {"\x0b"s, false, ""},
        {"\x0c"s, false, ""},     {"\x0e"s, false, ""},         {"\x1f"s, false, ""},
        {"\0"s, false, ""},       {"\xff"s, false, ""},         {"\x80"s, false, ""},
        {"&#1;"s, false, ""},      {"&#x1F;"s, false, ""},        {"\t"s, true, "\t"},
        {"\xc3\xa9"s, true, "\xc3\xa9"}, {"&amp;"s, true, "&"}, {"&#65;"s, true, "A"},
        {"\x7f"s, true, "\x7f"}, {"<!--&#1;-->"s, true, ""},   {"<![CDATA[&#2;]]>"s, true, "&#2;"},
        {"!"s, true, "!"},
    };
    for (const Case& c : cases)
    {
        // Offsets 0 to 69 put the piece at every position of the first blocks; 70 trailing y
        // characters keep the blocks after it full.
        for (size_t offset = 0; offset < 70; ++offset)
        {
            const std::string before(offset, 'x');
            const std::string after(70, 'y');
            const DataSectionPtr parsed = parse("<a>" + before + c.piece + after + "</a>", "");
            ASSERT_EQ(static_cast<bool>(parsed), c.accepted) << ::testing::PrintToString(c.piece) << " at " << offset;
            if (parsed)
            {
                // When accepted, the value is the padding with the piece's reading between, the
                // comment reading as nothing.
                EXPECT_EQ(parsed->asString(), before + c.value + after) << offset;
            }
        }
    }
}

TEST(XmlText, TextPosition_NamesWhereAParsedElementStarts)
{
    // Line and column count from 1, and the column is that of the element's '<'.
    const std::string text = "<?xml version=\"1.0\"?>\n<prefab>\n  <a>x &amp; y</a>\n"
                             "  <b><c>1</c>\r\n    <d/></b>\n</prefab>\n";
    const DataSectionPtr root = parse(text, "");
    ASSERT_TRUE(root);
    const struct
    {
        DataSectionPtr section;
        size_t line;
        size_t column;
    } cases[] = {{root, 2, 1},
                 {root->openSection("a"), 3, 3},
                 {root->openSection("b"), 4, 3},
                 {root->openSection("b")->openSection("c"), 4, 6},
                 {root->openSection("b")->openSection("d"), 5, 5}};
    for (const auto& [section, line, column] : cases)
    {
        ASSERT_TRUE(section);
        const Tarn::DataSection::TextPosition position = section->textPosition();
        EXPECT_EQ(position.line, line) << section->sectionName();
        EXPECT_EQ(position.column, column) << section->sectionName();
    }
    // Sections that were not parsed from text, or renamed since, have no position.
    EXPECT_FALSE(parse(text, "renamed")->textPosition());
    // A section added after parsing has none, and copy does not carry positions into its target.
    EXPECT_FALSE(root->newSection("e")->textPosition());
    const DataSectionPtr copy(new XMLSection("root"));
    EXPECT_FALSE(copy->textPosition());
    copy->copy(root);
    EXPECT_FALSE(copy->openSection("b")->openSection("c")->textPosition());
}

TEST(XmlText, TextPosition_CountsEveryLineOfALongText)
{
    // Hundreds of lines of every length, empty ones among them, with elements at the start, in the
    // middle and at the end of lines: each position counted from the text itself.
    std::string text = "<r>";
    const size_t count = 300;
    for (size_t index = 0; index < count; ++index)
    {
        // Before each element come index%7 newlines and index%5 spaces: index 8, for example,
        // starts a new line and sits at column 4.
        text += std::string(index % 7, '\n') + std::string(index % 5, ' ') + "<e" + std::to_string(index) + "/>";
    }
    text += "\n</r>\n";
    const DataSectionPtr root = parse(text, "");
    ASSERT_TRUE(root);
    ASSERT_EQ(static_cast<size_t>(root->countChildren()), count);
    for (size_t index = 0; index < count; ++index)
    {
        // The expected position is computed from the text itself: the line counts the newlines
        // before the element, the column counts from the last of them.
        const size_t at = text.find("<e" + std::to_string(index) + "/>");
        // rfind searching back from at finds the newline before the element; none means the
        // element is on the first line.
        const size_t lineStart = text.rfind('\n', at) == std::string::npos ? 0 : text.rfind('\n', at) + 1;
        const Tarn::DataSection::TextPosition position = root->openChild(static_cast<int>(index))->textPosition();
        EXPECT_EQ(position.line, 1 + static_cast<size_t>(std::count(text.begin(), text.begin() + at, '\n'))) << index;
        EXPECT_EQ(position.column, at - lineStart + 1) << index;
    }
}

TEST(XmlText, TextOutsideTheRootElement_IsRefused)
{
    // Text before the root, text after it, CDATA after it and an entity before it are all refused.
    for (const char* text : {"junk<a>1</a>more", "junk<a>1</a>", "<a>1</a>more", "<a/><![CDATA[x]]>", "&amp;<a/>"})
    {
        EXPECT_FALSE(parse(text)) << text;
    }
    // Leading and trailing white space, an XML declaration, comments around the root, a byte order
    // mark and CDATA as the root's value are all accepted.
    for (const char* text : {"  <a>1</a>\n", "<?xml version=\"1.0\"?>\n<a>1</a>", "<!-- c --><a>1</a><!-- d -->\n",
                             "\xef\xbb\xbf<a>1</a>", "<?xml version=\"1.0\"?><a><![CDATA[1]]></a>\n  "})
    {
        const DataSectionPtr root = parse(text);
        ASSERT_TRUE(root) << text;
        EXPECT_EQ(root->asString(), "1") << text;
    }
}

TEST(XmlText, Encodings_AreConvertedToUtf8OrRefusedNamingThem)
{
    using namespace std::string_literals;
    // Builds little-endian UTF-16 from ASCII by following each byte with a zero byte, optionally
    // after the FF FE byte order mark.
    const auto utf16le = [](std::string_view ascii, bool bom)
    {
        std::string out = bom ? "\xff\xfe"s : ""s;
        for (const char c : ascii) out += std::string{c, '\0'};
        return out;
    };
    // Big-endian UTF-16 without a mark: a zero byte before each ASCII byte.
    const auto utf16be = [](std::string_view ascii)
    {
        std::string out;
        for (const char c : ascii) out += std::string{'\0', c};
        return out;
    };
    // Little-endian UTF-32 with its FF FE 00 00 mark: three zero bytes after each ASCII byte.
    const auto utf32le = [](std::string_view ascii)
    {
        std::string out = "\xff\xfe\0\0"s;
        for (const char c : ascii) out += std::string{c, '\0', '\0', '\0'};
        return out;
    };
    struct Case
    {
        std::string text;
        std::string value;
    };
    // Declared single-byte encodings, and UTF-16 and UTF-32 with or without a mark, all convert to
    // UTF-8; the UTF-16 case with \r\n also shows line ends reduced to \n.
    const std::vector<Case> converted{
        {"<?xml version=\"1.0\" encoding=\"windows-1251\"?><a>\xcf\xf0\xe8</a>", "\xd0\x9f\xd1\x80\xd0\xb8"},
        {"<?xml version='1.0' encoding='ISO-8859-1'?>\n<a>caf\xe9</a>", "caf\xc3\xa9"},
        {"<?xml version=\"1.0\" encoding=\"koi8-r\" standalone=\"yes\"?><a>\xf0\xd2\xc9</a>",
         "\xd0\x9f\xd1\x80\xd0\xb8"},
        {"<?xml version=\"1.0\" encoding=\"utf-8\"?><a>\xc3\xa9</a>", "\xc3\xa9"},
        {utf16le("<a>x\r\ny</a>", true), "x\ny"},
        {utf16le("<?xml version=\"1.0\" encoding=\"UTF-16\"?><a>1</a>", false), "1"},
        {utf16be("<a>2</a>"), "2"},
        {utf32le("<a>3</a>"), "3"},
    };
    for (const Case& c : converted)
    {
        SCOPED_TRACE(::testing::PrintToString(c.text));
        gos_test::MessageCapture capture;
        const DataSectionPtr root = parse(c.text);
        ASSERT_TRUE(root);
        EXPECT_EQ(root->asString(), c.value);
        const std::string rendered = render(root);
        // Renderings of the converted trees carry no declaration and are UTF-8, as expat confirms.
        EXPECT_EQ(rendered.find("<?xml"), std::string::npos);
        EXPECT_TRUE(expatAccepts(rendered)) << "renderings are UTF-8";
        EXPECT_TRUE(capture.lines().empty());
    }

    struct Refused
    {
        std::string text;
        std::string message;
    };
    // An unknown encoding name, a byte the declared encoding does not convert, and UTF-16 text
    // that does not convert are refused with one priority 5 message naming the encoding.
    const std::vector<Refused> refused{
        {"<?xml version=\"1.0\" encoding=\"x-no-such-encoding\"?><a>1</a>",
         "5||XML text in encoding \"x-no-such-encoding\" refused: the encoding is not known"},
        {"<?xml version=\"1.0\" encoding=\"windows-1251\"?><a>\x98</a>",
         "5||XML text in encoding \"windows-1251\" refused: it does not convert to UTF-8"},
        {"\xff\xfe<\0a\0>\0\x00\xd8<\0/\0a\0>\0"s,
         "5||XML text in encoding \"UTF-16LE\" refused: it does not convert to UTF-8"},
    };
    for (const Refused& r : refused)
    {
        SCOPED_TRACE(::testing::PrintToString(r.text));
        gos_test::MessageCapture capture;
        EXPECT_FALSE(parse(r.text));
        EXPECT_EQ(capture.lines(), std::vector<std::string>{r.message});
    }
}

TEST_F(TempDir, FileInAnotherEncoding_OpensAsUtf8)
{
    // A file declaring another encoding, with \r\n line ends.
    const std::string text = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<a><b>\xcf\xf0\xe8</b></a>\r\n";
    const std::filesystem::path path = m_dir / "cp1251.xml";
    std::ofstream(path, std::ios::binary) << text;
    // openXmlSection converts the file to UTF-8 as it reads it.
    const DataSectionPtr root = Tarn::FS::Utils::openXmlSection(path.string());
    ASSERT_TRUE(root);
    EXPECT_EQ(root->readString("b"), "\xd0\x9f\xd1\x80\xd0\xb8");
    // The render keeps the file's root tag a and writes the converted text.
    EXPECT_EQ(render(root), "<a>\n  <b>\xd0\x9f\xd1\x80\xd0\xb8</b>\n</a>\n");
}

TEST(DataSectionIteration, LoopOverATemporaryHandle_WalksALiveSection)
{
    DataSectionPtr root = parse("<r><x><a>1</a><b>2</b><c>3</c></x></r>");
    std::vector<std::string> seen;
    // openSection's temporary handle dies before the loop body runs, so the loop relies on begin()
    // holding the section.
    for (auto child : *root->openSection("x")) seen.push_back(child->sectionName() + child->asString());
    EXPECT_EQ(seen, (std::vector<std::string>{"a1", "b2", "c3"}));

    // Chained temporaries, and a tree whose every other handle goes during the loop.
    seen.clear();
    // Two chained openSection temporaries, over a tree that parse returned as another temporary.
    for (const DataSectionPtr& child : *parse("<r><x><y><a/><b/></y></x></r>")->openSection("x")->openSection("y"))
    {
        root = nullptr;
        seen.push_back(child->sectionName());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b"}));

    // An iterator keeps its section alive on its own.
    auto it = parse("<r><only>4</only></r>")->begin();
    EXPECT_EQ((*it)->asInt(), 4);
    ++it;
    EXPECT_TRUE(it == Tarn::DataSection::iterator());

    // A section made without a pointer is walked without being held (and so never released).
    XMLSection onStack("s");
    onStack.newSection("k");
    int count = 0;
    for (DataSectionPtr child : onStack) count += child->sectionName() == "k";
    EXPECT_EQ(count, 1);
}

TEST(DataSectionIteration, OpenChildByIndex_MatchesTheIteratorThroughChanges)
{
    const DataSectionPtr root = makeRoot();
    // Ten c children hold 0 to 9.
    for (int i = 0; i < 10; ++i) root->newSection("c")->setUInt(static_cast<unsigned>(i));
    const auto values = [&root]
    {
        std::vector<unsigned> out;
        for (int i = 0; i < root->countChildren(); ++i) out.push_back(root->openChild(i)->asUInt());
        return out;
    };
    EXPECT_EQ(values(), (std::vector<unsigned>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // Jumping ahead to 7 and back to 3 both give the right child.
    EXPECT_EQ(root->openChild(7)->asUInt(), 7u);
    EXPECT_EQ(root->openChild(3)->asUInt(), 3u) << "going back";
    EXPECT_FALSE(root->openChild(10));
    EXPECT_FALSE(root->openChild(-1));

    // Every change invalidates what the walks remembered.
    EXPECT_EQ(root->openChild(5)->asUInt(), 5u);
    // delChild removes the first c, holding 0, so index 5 now holds 6.
    root->delChild("c");
    EXPECT_EQ(root->countChildren(), 9);
    EXPECT_EQ(root->openChild(5)->asUInt(), 6u);
    // Index 2 now holds 3, which becomes 20; a new c holding 10 is appended at the end.
    root->openChild(2)->setUInt(20);
    root->newSection("c")->setUInt(10);
    EXPECT_EQ(values(), (std::vector<unsigned>{1, 2, 20, 4, 5, 6, 7, 8, 9, 10}));

    // Nested walks by index, and the same positions in another tree.
    const DataSectionPtr other = parse("<r><c>a</c><c>b</c><c>c</c></r>");
    std::string walked;
    // Walking root in full between steps over other must not disturb other's positions;
    // root->openChild(i) gives 1, 2 and 20 for i = 0, 1, 2, so the result is a1b2c20.
    for (int i = 0; i < other->countChildren(); ++i)
    {
        walked += other->openChild(i)->asString();
        for (int j = 0; j < root->countChildren(); ++j) root->openChild(j);
        walked += std::to_string(root->openChild(i)->asUInt());
    }
    EXPECT_EQ(walked, "a1b2c20");
}

TEST(DataSectionIteration, WalkByIndexOverManyChildren_IsLinear)
{
    // 200 000 children: a walk from the first child per index would take some 2 * 10^10 steps,
    // far beyond the test's time limit; a remembered position takes one step per index.
    std::string text = "<r>";
    // 200 000 empty c children.
    for (int i = 0; i < 200000; ++i) text += "<c/>";
    text += "</r>";
    const DataSectionPtr root = parse(text);
    ASSERT_TRUE(root);
    int visited = 0;
    // Each call follows the one for the index before it, so a remembered position needs a single
    // step per call.
    for (int i = 0; i < root->countChildren(); ++i) visited += root->openChild(i) ? 1 : 0;
    EXPECT_EQ(visited, 200000);
}
