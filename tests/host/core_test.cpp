#include <gtest/gtest.h>

#include <boost/uuid/string_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "game_objects_serialization/host/debug_message.h"
#include "game_objects_serialization/host/flags.h"
#include "game_objects_serialization/host/profiler.h"
#include "game_objects_serialization/host/smart_pointer.h"
#include "game_objects_serialization/host/stack_tracker.h"
#include "game_objects_serialization/host/string_format.h"
#include "game_objects_serialization/host/uuid.h"
#include "tests/common/message_capture.h"

using Tarn::Uuid;

TEST(Uuid, TextRoundTrip_GivesSameValue)
{
    const Uuid a = Uuid::generate();
    EXPECT_FALSE(a.isNil());
    EXPECT_EQ(Uuid::parse(a.toString()), a);
    EXPECT_EQ(a.toString().size(), 36u);
    EXPECT_NE(Uuid::generate(), a);
}

TEST(Uuid, MalformedText_LeavesValueUnchanged)
{
    for (const char* text : {"", "not-a-uuid", "1234", "0123456789abcdef0123456789abcdef00",
                             "01234567-89ab-cdef-0123-456789abcdefff", "zzzzzzzz-89ab-cdef-0123-456789abcdef"})
    {
        Uuid u;
        EXPECT_FALSE(u.fromString(text)) << text;
        EXPECT_TRUE(u.isNil()) << text;
    }
}

namespace
{

/// What Boost's string generator, the parser uuids were first read with, makes of `text`: the
/// canonical form, or nothing when it refuses the text (or when the text is longer than the 38
/// characters of the longest form, which was refused before it was asked).
std::optional<std::string> boostReading(const std::string& text)
{
    if (text.empty() || text.size() > 38)
    {
        return std::nullopt;
    }
    try
    {
        const boost::uuids::uuid parsed = boost::uuids::string_generator()(text);
        std::array<uint8_t, 16> bytes;
        std::copy(parsed.begin(), parsed.end(), bytes.begin());
        return Uuid(bytes).toString();
    }
    catch (const std::runtime_error&)
    {
        return std::nullopt;
    }
}

/// What Uuid::fromString makes of `text`, in the same terms; a refused text must leave the value
/// as it was.
std::optional<std::string> ownReading(const std::string& text)
{
    const Uuid marker = Uuid::parse("ffffffff-ffff-ffff-ffff-ffffffffffff");
    Uuid u = marker;
    if (!u.fromString(text))
    {
        EXPECT_EQ(u, marker) << text;
        return std::nullopt;
    }
    return u.toString();
}

} // namespace

TEST(Uuid, TextForms_ReadAsBefore)
{
    const std::string canonical = "0123abcd-4567-89ef-a1b2-c3d4e5f60718";
    struct Case
    {
        std::string text;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases{
        {canonical, canonical},
        {"0123ABCD-4567-89EF-A1B2-C3D4E5F60718", canonical},
        {"0123AbCd-4567-89eF-a1B2-c3D4e5F60718", canonical},
        {"0123abcd456789efa1b2c3d4e5f60718", canonical},
        {"{0123abcd-4567-89ef-a1b2-c3d4e5f60718}", canonical},
        {"{0123abcd456789efa1b2c3d4e5f60718}", canonical},
        {"00000000-0000-0000-0000-000000000000", "00000000-0000-0000-0000-000000000000"},
        {"", std::nullopt},
        {"{}", std::nullopt},
        {"{", std::nullopt},
        {"not-a-uuid", std::nullopt},
        // Braces only as a pair, around the whole text.
        {"{0123abcd-4567-89ef-a1b2-c3d4e5f60718", std::nullopt},
        {"0123abcd-4567-89ef-a1b2-c3d4e5f60718}", std::nullopt},
        {"(0123abcd-4567-89ef-a1b2-c3d4e5f60718)", std::nullopt},
        {"[0123abcd456789efa1b2c3d4e5f60718]", std::nullopt},
        {"{{0123abcd456789efa1b2c3d4e5f60718}}", std::nullopt},
        // Dashes in every place or in none.
        {"0123abcd4567-89ef-a1b2-c3d4e5f60718", std::nullopt},
        {"0123abcd-456789ef-a1b2-c3d4e5f60718", std::nullopt},
        {"0123abcd-4567-89efa1b2-c3d4e5f60718", std::nullopt},
        {"0123abcd-4567-89ef-a1b2c3d4e5f60718", std::nullopt},
        {"0123abc-d4567-89ef-a1b2-c3d4e5f60718", std::nullopt},
        {"0123abcd-4567-89ef-a1b2-c3d4e5f6071-8", std::nullopt},
        {"-0123abcd456789efa1b2c3d4e5f60718", std::nullopt},
        // Wrong lengths, a digit short or over.
        {"0123abcd-4567-89ef-a1b2-c3d4e5f6071", std::nullopt},
        {"0123abcd-4567-89ef-a1b2-c3d4e5f607189", std::nullopt},
        {"0123abcd456789efa1b2c3d4e5f6071", std::nullopt},
        {"0123abcd456789efa1b2c3d4e5f607189", std::nullopt},
        {"{0123abcd-4567-89ef-a1b2-c3d4e5f607189}", std::nullopt},
        // Characters that are no hexadecimal digits, anywhere.
        {"g123abcd-4567-89ef-a1b2-c3d4e5f60718", std::nullopt},
        {"0123abcd-4567-89ef-a1b2-c3d4e5f6071G", std::nullopt},
        {"0123abcd-4567-89ef-a1b2-c3d4e5f6071 ", std::nullopt},
        {" 0123abcd456789efa1b2c3d4e5f60718", std::nullopt},
        {"0x23abcd-4567-89ef-a1b2-c3d4e5f60718", std::nullopt},
        {"+123abcd-4567-89ef-a1b2-c3d4e5f60718", std::nullopt},
        {std::string("0123abcd-4567-89ef-a1b2-c3d4e5f6071") + '\0', std::nullopt},
        {"0123abcd-4567-89ef-a1b2-c3d4e5f6071\xc3", std::nullopt},
        {"0123abcd-4567-89ef-a1b2-c3d4e5f60718" + std::string(3, '0'), std::nullopt},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ownReading(c.text), c.expected) << c.text;
        EXPECT_EQ(boostReading(c.text), c.expected) << c.text;
    }
}

TEST(Uuid, TextsOneCharacterAwayFromAUuid_ReadAsBoostReadsThem)
{
    // Every form, each with every character replaced by one of a few telling ones, dropped or
    // doubled: the parser and Boost's generator must agree on every one of them.
    const std::vector<std::string> forms{"0123abcd-4567-89ef-a1b2-c3d4e5f60718", "0123abcd456789efa1b2c3d4e5f60718",
                                         "{0123abcd-4567-89ef-a1b2-c3d4e5f60718}",
                                         "{0123abcd456789efa1b2c3d4e5f60718}"};
    const std::string replacements = "0aF-{}g \0";
    size_t accepted = 0;
    size_t compared = 0;
    const auto compare = [&](const std::string& text)
    {
        const std::optional<std::string> expected = boostReading(text);
        EXPECT_EQ(ownReading(text), expected) << text;
        accepted += expected.has_value() ? 1 : 0;
        ++compared;
    };
    for (const std::string& form : forms)
    {
        for (size_t at = 0; at < form.size(); ++at)
        {
            for (const char replacement : replacements)
            {
                std::string text = form;
                text[at] = replacement;
                compare(text);
            }
            compare(form.substr(0, at) + form.substr(at + 1));
            compare(form.substr(0, at + 1) + form.substr(at));
        }
    }
    // Both outcomes are met often: the table is no run of refusals only.
    EXPECT_GT(accepted, 100u);
    EXPECT_GT(compared - accepted, 100u);
}

TEST(Uuid, RandomTexts_ReadAsBoostReadsThem)
{
    std::mt19937 random(20261213);
    const std::string alphabet = "0123456789abcdefABCDEF-{}x";
    size_t accepted = 0;
    for (int round = 0; round < 20000; ++round)
    {
        // Lengths around those of the four forms.
        const size_t length = 30 + random() % 10;
        std::string text;
        for (size_t i = 0; i < length; ++i)
        {
            // Mostly digits, so that some texts come out as uuids.
            text += random() % 8 != 0 ? alphabet[random() % 22] : alphabet[random() % alphabet.size()];
        }
        if (random() % 2 == 0 && length >= 36)
        {
            for (const size_t dash : {8, 13, 18, 23}) text[dash + (text[0] == '{' ? 1 : 0)] = '-';
        }
        const std::optional<std::string> expected = boostReading(text);
        EXPECT_EQ(ownReading(text), expected) << text;
        accepted += expected.has_value() ? 1 : 0;
    }
    EXPECT_GT(accepted, 100u);
}

TEST(Uuid, ToString_WritesWhatBoostWrites)
{
    // Every byte value at every position (nibbles above and below ten included), and random
    // uuids: the text is the one Boost's to_string gives, lower-case 8-4-4-4-12.
    std::vector<std::array<uint8_t, 16>> cases{{}, {}};
    cases[1].fill(0xFF);
    for (int value = 0; value < 256; ++value)
    {
        std::array<uint8_t, 16> bytes;
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(value + 17 * i);
        cases.push_back(bytes);
    }
    std::mt19937 random(20261213);
    for (int round = 0; round < 1000; ++round)
    {
        std::array<uint8_t, 16> bytes;
        for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
        cases.push_back(bytes);
    }
    for (const std::array<uint8_t, 16>& bytes : cases)
    {
        boost::uuids::uuid expected;
        std::copy(bytes.begin(), bytes.end(), expected.begin());
        EXPECT_EQ(Uuid(bytes).toString(), boost::uuids::to_string(expected));
    }
    EXPECT_EQ(Uuid::parse("0123abcd-4567-89ef-a1b2-c3d4e5f60718").toString(), "0123abcd-4567-89ef-a1b2-c3d4e5f60718");
}

TEST(Uuid, Combine_GivesTheSameValuesWhateverWasCombinedBefore)
{
    // Combined uuids name the game objects of every instance in saved data: the values are fixed.
    // The pairs come in an order that changes the first uuid, keeps it, and comes back to it.
    const std::string a = "0123abcd-4567-89ef-a1b2-c3d4e5f60718";
    const std::string b = "fedcba98-7654-3210-0f1e-2d3c4b5a6978";
    const std::string c = "00000000-0000-0000-0000-000000000001";
    const std::vector<std::array<std::string, 3>> cases{
        {a, b, "8d683a3b-c115-81d8-804a-4d8299a8bfd2"}, {a, c, "a70f846c-e138-869f-a2f6-220fdf44afe4"},
        {b, a, "ca8839e2-2f5d-8339-8ba0-b465b62708a1"}, {a, b, "8d683a3b-c115-81d8-804a-4d8299a8bfd2"},
        {c, b, "b8ed5f89-3953-8f3e-8f05-a536c88ec570"}, {c, c, "6486badf-dfc9-89fa-b83b-fac95dff69dd"},
        {a, c, "a70f846c-e138-869f-a2f6-220fdf44afe4"},
    };
    for (int round = 0; round < 2; ++round)
    {
        for (const auto& [first, second, expected] : cases)
        {
            EXPECT_EQ(Uuid::combine(Uuid::parse(first), Uuid::parse(second)).toString(), expected)
                << first << " " << second;
        }
    }
    // Another thread starts without the keys of this one.
    std::string fromThread;
    std::thread([&] { fromThread = Uuid::combine(Uuid::parse(c), Uuid::parse(b)).toString(); }).join();
    EXPECT_EQ(fromThread, "b8ed5f89-3953-8f3e-8f05-a536c88ec570");
}

TEST(Uuid, Combine_IsDeterministicAndOrderSensitive)
{
    const Uuid a = Uuid::generate();
    const Uuid b = Uuid::generate();
    EXPECT_EQ(Uuid::combine(a, b), Uuid::combine(a, b));
    EXPECT_NE(Uuid::combine(a, b), Uuid::combine(b, a));
    EXPECT_NE(Uuid::combine(a, b), b);
    std::unordered_set<Uuid> set{a, b, Uuid::combine(a, b)};
    EXPECT_EQ(set.size(), 3u);
}

namespace
{
/// A uuid whose bytes count up from `first`, so that neighbouring inputs differ in few bits.
Uuid countingUuid(uint8_t first)
{
    std::array<uint8_t, 16> bytes{};
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(first + i);
    return Uuid(bytes);
}

Uuid withBitFlipped(const Uuid& uuid, size_t bit)
{
    std::array<uint8_t, 16> bytes = uuid.bytes();
    bytes[bit / 8] ^= static_cast<uint8_t>(1U << (bit % 8));
    return Uuid(bytes);
}

int differentBits(const Uuid& a, const Uuid& b)
{
    int count = 0;
    for (size_t i = 0; i < 16; ++i) count += std::popcount(static_cast<unsigned>(a.bytes()[i] ^ b.bytes()[i]));
    return count;
}
} // namespace

TEST(Uuid, Combine_NeighbouringInputsGiveDistinctVersion8Uuids)
{
    // Inputs one bit apart, in either argument, and every (a, b) pair of a small grid: no two
    // combinations meet, and each is a version 8 uuid of the RFC variant (so never nil, a generated
    // version 4 uuid or a hand-made marker).
    const Uuid a = countingUuid(1);
    const Uuid b = countingUuid(101);
    std::unordered_set<Uuid> seen;
    size_t made = 0;
    const auto add = [&](const Uuid& combined)
    {
        ++made;
        seen.insert(combined);
        EXPECT_EQ(combined.bytes()[6] >> 4, 8) << combined.toString();
        EXPECT_EQ(combined.bytes()[8] >> 6, 2) << combined.toString();
    };
    for (size_t bit = 0; bit < 128; ++bit)
    {
        add(Uuid::combine(a, withBitFlipped(b, bit)));
        add(Uuid::combine(withBitFlipped(a, bit), b));
    }
    for (uint8_t i = 0; i < 32; ++i)
    {
        for (uint8_t j = 0; j < 32; ++j) add(Uuid::combine(countingUuid(i), countingUuid(j)));
    }
    EXPECT_EQ(seen.size(), made);
}

TEST(Uuid, Combine_OneInputBitChangesAboutHalfTheResult)
{
    // A combination is an identity of its own: no input bit may leave most of the result as it was,
    // or two related inputs would give related keys. Of the 122 free bits about 61 should change.
    const Uuid a = countingUuid(7);
    const Uuid b = countingUuid(77);
    const Uuid combined = Uuid::combine(a, b);
    int total = 0;
    for (size_t bit = 0; bit < 128; ++bit)
    {
        for (const Uuid& other : {Uuid::combine(withBitFlipped(a, bit), b), Uuid::combine(a, withBitFlipped(b, bit))})
        {
            const int changed = differentBits(combined, other);
            EXPECT_GE(changed, 36) << "bit " << bit;
            EXPECT_LE(changed, 86) << "bit " << bit;
            total += changed;
        }
    }
    EXPECT_NEAR(total / 256.0, 61.0, 3.0);
}

namespace
{
struct Counted : Tarn::SafeReferenceCount
{
    explicit Counted(int* alive) : alive(alive) { ++*alive; }
    ~Counted() override { --*alive; }
    int* alive;
};
} // namespace

TEST(SmartPointer, LastReference_DeletesObject)
{
    int alive = 0;
    {
        Tarn::SmartPointer<Counted> a(new Counted(&alive));
        Tarn::SmartPointer<Counted> b = a;
        EXPECT_EQ(a->refCount(), 2);
        a.reset();
        EXPECT_EQ(alive, 1);
        Tarn::SmartPointer<Tarn::SafeReferenceCount> base = std::move(b);
        EXPECT_FALSE(b);
        EXPECT_EQ(alive, 1);
    }
    EXPECT_EQ(alive, 0);
}

TEST(Flags, KeepsUnnamedBits)
{
    enum class Bit : uint32_t
    {
        A = 0x01,
        B = 0x20
    };
    quor::Flags<Bit> flags(0x33u);
    EXPECT_TRUE(flags.has(Bit::A));
    flags.clear(Bit::B);
    EXPECT_EQ(flags.value(), 0x13u);
}

TEST(DebugMessage, CapturedWithPriorityCategoryAndVerbatimText)
{
    gos_test::MessageCapture capture;
    Tarn::DebugMessageHelper(0, 5, "", 0).message("Failed %s %zu", "x", size_t(3));
    Tarn::DebugMessageHelper(0, 1, "Kiln", 0).messageText("100% %s %n");
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"5||Failed x 3", "1|Kiln|100% %s %n"}));
}

TEST(DebugMessage, LogHelpers_DeliverWhatTheHelperWouldWithFixedPriorities)
{
    gos_test::MessageCapture capture;
    Tarn::logError("Failed %s %zu", "x", size_t(3));
    Tarn::logWarning("Missing %d", 7);
    // A ready-made text goes as it stands, directives and all.
    Tarn::logError(std::string("100% %s %n"));
    Tarn::logWarning(std::string("50% %d"));
    EXPECT_EQ(capture.lines(),
              (std::vector<std::string>{"5||Failed x 3", "4||Missing 7", "5||100% %s %n", "4||50% %d"}));
    for (const Tarn::DebugMessage& message : capture.messages())
    {
        EXPECT_EQ(message.componentPriority, 0);
        EXPECT_EQ(message.source, 0);
        EXPECT_EQ(message.file, "");
        EXPECT_EQ(message.line, 0);
    }
}

TEST(DebugMessage, CriticalAssertion_ReportsExpressionAndReturns)
{
    gos_test::MessageCapture capture;
    const void* service = nullptr;
    const bool ok = TARN_CRITICAL_ASSERT(service, "game_objects_serialization/component_library");
    EXPECT_FALSE(ok);
    ASSERT_EQ(capture.messages().size(), 1u);
    EXPECT_EQ(capture.messages()[0].priority, 6);
    EXPECT_EQ(capture.messages()[0].text, "ASSERTION FAILED: service");
    EXPECT_EQ(capture.messages()[0].file, "game_objects_serialization/component_library");
    EXPECT_GT(capture.messages()[0].line, 0);
}

TEST(StringFormat, LongOutput_IsNotTruncated)
{
    const std::string big(1000, 'x');
    EXPECT_EQ(Tarn::tarn_format("<%s>%d", big.c_str(), 7), "<" + big + ">7");
}

namespace
{
std::vector<std::string> g_profile;
void beginScope(const char* name)
{
    g_profile.push_back(std::string("begin ") + name);
}
void endScope()
{
    g_profile.push_back("end");
}
} // namespace

TEST(ProfilerAndStackTracker, ScopesCloseOnEveryWayOut)
{
    g_profile.clear();
    Quor::Profiler::g_hooks = {beginScope, endScope};
    try
    {
        Quor::Profiler::Scope scope("A::b");
        TARN_STACK_FRAME("A::b");
        EXPECT_EQ(Tarn::StackTracker::depth(), 1u);
        throw 1;
    }
    catch (int)
    {
    }
    Quor::Profiler::g_hooks = {};
    {
        Quor::Profiler::Scope unhooked("ignored");
    }
    EXPECT_EQ(Tarn::StackTracker::depth(), 0u);
    EXPECT_EQ(g_profile, (std::vector<std::string>{"begin A::b", "end"}));
}

TEST(StackTracker, DeepStacks_KeepEveryFrameInOrderPerThread)
{
    // Far past the first buffer of the thread, so the frames are kept across its growth.
    std::vector<std::string> names;
    for (int i = 0; i < 1000; ++i)
    {
        names.push_back("Frame::" + std::to_string(i));
    }
    const auto pushAll = [&names]
    {
        for (size_t i = 0; i < names.size(); ++i)
        {
            Tarn::StackTracker::push(names[i].c_str(), "file", static_cast<int>(i));
        }
    };
    const auto popAll = [&names]
    {
        for (size_t i = 0; i < names.size(); ++i)
        {
            Tarn::StackTracker::pop();
        }
    };
    pushAll();
    const auto frames = Tarn::StackTracker::frames();
    ASSERT_EQ(frames.size(), names.size());
    for (size_t i = 0; i < frames.size(); ++i)
    {
        EXPECT_EQ(frames[i].name, names[i]);
        EXPECT_EQ(frames[i].line, static_cast<int>(i));
    }

    // Another thread starts with an empty stack of its own and leaves this one untouched.
    size_t otherDepthAtStart = 1;
    size_t otherFrames = 0;
    std::thread other(
        [&]
        {
            otherDepthAtStart = Tarn::StackTracker::depth();
            pushAll();
            otherFrames = Tarn::StackTracker::frames().size();
            popAll();
        });
    other.join();
    EXPECT_EQ(otherDepthAtStart, 0u);
    EXPECT_EQ(otherFrames, names.size());
    EXPECT_EQ(Tarn::StackTracker::depth(), names.size());

    popAll();
    EXPECT_EQ(Tarn::StackTracker::depth(), 0u);
    EXPECT_TRUE(Tarn::StackTracker::frames().empty());
    // A pop too many leaves the stack empty rather than wrapping its depth.
    Tarn::StackTracker::pop();
    EXPECT_EQ(Tarn::StackTracker::depth(), 0u);
}

TEST(StackTracker, PairScope_PushesOuterThenInnerAtEveryDepthAndPopsBoth)
{
    // A thread of its own, so that its buffer starts empty and the pairs meet each growth with
    // room for both frames, for one only and for none.
    std::thread thread(
        []
        {
            std::vector<std::string> names;
            for (int i = 0; i < 140; ++i)
            {
                names.push_back("Below::" + std::to_string(i));
            }
            for (size_t below = 0; below < names.size(); ++below)
            {
                for (size_t i = 0; i < below; ++i)
                {
                    Tarn::StackTracker::push(names[i].c_str(), "below", static_cast<int>(i));
                }
                try
                {
                    const Tarn::StackTracker::PairScope scope({"Outer::op", "outer", 7}, {"Inner::op", "inner", 9});
                    EXPECT_EQ(Tarn::StackTracker::depth(), below + 2) << below;
                    const auto frames = Tarn::StackTracker::frames();
                    ASSERT_EQ(frames.size(), below + 2) << below;
                    for (size_t i = 0; i < below; ++i)
                    {
                        EXPECT_EQ(frames[i].name, names[i]) << below;
                    }
                    EXPECT_EQ(std::string(frames[below].name) + frames[below].file, "Outer::opouter") << below;
                    EXPECT_EQ(frames[below].line, 7) << below;
                    EXPECT_EQ(std::string(frames[below + 1].name) + frames[below + 1].file, "Inner::opinner") << below;
                    EXPECT_EQ(frames[below + 1].line, 9) << below;
                    {
                        // A frame pushed inside the pair goes above both and leaves with its scope.
                        TARN_STACK_FRAME("Innermost::op");
                        EXPECT_EQ(Tarn::StackTracker::frames().back().name, std::string("Innermost::op"));
                    }
                    EXPECT_EQ(Tarn::StackTracker::depth(), below + 2) << below;
                    throw std::runtime_error("leave");
                }
                catch (const std::runtime_error&)
                {
                }
                EXPECT_EQ(Tarn::StackTracker::depth(), below) << below;
                for (size_t i = 0; i < below; ++i)
                {
                    Tarn::StackTracker::pop();
                }
                EXPECT_EQ(Tarn::StackTracker::depth(), 0u);
            }
        });
    thread.join();
}
