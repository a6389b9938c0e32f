/*
 * Tests that detail::gameObjectLink and detail::linkValue find a link config held in a
 * stel::Variant as a pointer, giving the same object as the cast through registered bases, and
 * give null for other values. Each test has link types registered by the fixture member.
 */
#include "game_objects_serialization/prefab_format/detail/link_value.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/common/link_types.h"

namespace
{

using Tarn::Kiln::GameObject;
using Tarn::Kiln::ILinkConfig;
using Tarn::Kiln::LinkConfig;
namespace detail = Tarn::Kiln::detail;

class LinkValueTest : public ::testing::Test
{
protected:
    // Built before each test body runs, so the registrations are in place for every cast below.
    gos_test::LinkTypesRegistration m_links;
};

TEST_F(LinkValueTest, PointerToGameObjectLink_IsFoundAsTheCastThroughBasesFindsIt)
{
    LinkConfig<GameObject> link;
    link.setUuid(Tarn::Uuid::parse("5fc03087-d265-11e7-b8c6-83e29cd24f4c"));
    // The variant holds a pointer to the local link, so the link must outlive it.
    const stel::Variant value(&link);

    // The cast through the registered bases is what every link value was found by before the
    // check by type: both roads must give the very same object.
    const std::optional<ILinkConfig*> cast = value.tryCast<ILinkConfig*>();
    ASSERT_TRUE(cast.has_value());
    EXPECT_EQ(*cast, static_cast<ILinkConfig*>(&link));
    EXPECT_EQ(detail::gameObjectLink(value), &link);
    EXPECT_EQ(detail::linkValue(value), *cast);
    EXPECT_EQ(detail::linkValue(value)->getUuid(), link.getUuid());
}

TEST_F(LinkValueTest, ValuesThatAreNoLinkTarget_GiveNoLink)
{
    LinkConfig<GameObject>* noLink = nullptr;
    int number = 3;
    struct Case
    {
        const char* what;
        stel::Variant value;
    };
    // The lookups must reject each of these values; the null pointer and by-value cases show a
    // link is found only through a non-null pointer.
    const Case cases[] = {
        {"empty", stel::Variant()},
        {"int", stel::Variant(5)},
        {"string", stel::Variant(std::string("5fc03087-d265-11e7-b8c6-83e29cd24f4c"))},
        {"null link pointer", stel::Variant(noLink)},
        {"link held by value", stel::Variant(LinkConfig<GameObject>())},
        {"pointer to another type", stel::Variant(&number)},
    };
    for (const Case& c : cases)
    {
        // Names the current case in any failure, since every case shares the same assertions.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(detail::gameObjectLink(c.value), nullptr);
        EXPECT_EQ(detail::linkValue(c.value), nullptr);
    }
}

} // namespace
