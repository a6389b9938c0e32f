/*
 * Tests LinkConfig<GameObject>, a link that names its target game object by uuid and can also hold
 * a game object handle. Labels and item lists come from one process-wide provider function,
 * installed through ILinkConfig::setGameObjectItemsProvider. The fixture clears that provider in
 * TearDown, so no test's lambda, which captures locals by reference, is left behind. Other tests
 * pin the fixed marker uuids and show that a variant holding a link pointer casts to its
 * ILinkConfig base.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "game_objects_serialization/host/framework/link_config.h"
#include "game_objects_serialization/host/reflection.h"
#include "tests/common/world_fixture.h"

namespace link_config_test
{

using Tarn::Uuid;
using Tarn::Kiln::GameObject;
using Tarn::Kiln::GameObjectItem;
using Tarn::Kiln::ILinkConfig;
using Link = Tarn::Kiln::LinkConfig<Tarn::Kiln::GameObject>;

class LinkConfigTest : public gos_test::WorldFixture
{
protected:
    // The provider is cleared before the base teardown, because the installed lambdas capture
    // stack variables of the finished test by reference.
    void TearDown() override
    {
        ILinkConfig::setGameObjectItemsProvider(nullptr);
        WorldFixture::TearDown();
    }
};

TEST_F(LinkConfigTest, NewLink_HoldsNoTargetAndIsPrefabLocal)
{
    // A default link has the invalid uuid, no handle and the label "None". It has no items because
    // no provider is installed.
    const Link link;
    EXPECT_EQ(link.getUuid(), GameObject::INVALID_UUID);
    EXPECT_FALSE(link.isUuidValid());
    EXPECT_FALSE(link.isDirect());
    EXPECT_EQ(link.getGameObject(), GameObject::INVALID_GAME_OBJECT);
    EXPECT_EQ(link.getLabel(), "None");
    EXPECT_TRUE(link.getGameObjectItems().empty());
    EXPECT_FALSE(link.isAssetLink());

    const Uuid target = Uuid::generate();
    // A link built from a uuid reports that uuid as valid, but isDirect stays false.
    const Link fromUuid(target);
    EXPECT_EQ(fromUuid.getUuid(), target);
    EXPECT_TRUE(fromUuid.isUuidValid());
    EXPECT_FALSE(fromUuid.isDirect());
}

TEST_F(LinkConfigTest, Markers_AreFixedDistinctAndNotNil)
{
    // The marker uuids are fixed texts that differ from each other and from nil. A link holding
    // one of them gets its own label instead of the uuid text.
    EXPECT_EQ(ILinkConfig::EXTERNAL_PARENT_MARKER_UUID.toString(), "00000000-0000-0000-0000-000000000001");
    EXPECT_EQ(ILinkConfig::EXTERNAL_ROOT_MARKER_UUID.toString(), "00000000-0000-0000-0000-000000000002");
    EXPECT_TRUE(Link(ILinkConfig::EXTERNAL_PARENT_MARKER_UUID).isUuidValid());
    EXPECT_EQ(Link(ILinkConfig::EXTERNAL_PARENT_MARKER_UUID).getLabel(), "ExternalParent");
    EXPECT_EQ(Link(ILinkConfig::EXTERNAL_ROOT_MARKER_UUID).getLabel(), "ExternalRoot");
}

TEST_F(LinkConfigTest, Label_PrefersLiveTargetThenItemNameThenUuidText)
{
    const Uuid listed = Uuid::generate();
    const Uuid unlisted = Uuid::generate();
    const GameObject named = objects().createGameObject("Door");
    const GameObject unnamed = objects().createGameObject("");
    const GameObject gone = objects().createGameObject("Gone");
    objects().destroyGameObject(gone);
    // The provider lists only `listed`, named "Listed", with no game object attached.
    ILinkConfig::setGameObjectItemsProvider(
        [&](const ILinkConfig&) {
            return std::vector<GameObjectItem>{{"Listed", GameObject::INVALID_GAME_OBJECT, listed}};
        });

    // Each case gives a uuid, a handle set after construction and the expected label. A live named
    // target wins even with a nil uuid. An unnamed or destroyed target falls back to the item name
    // matched by uuid. An unlisted uuid gives its own text. A nil uuid with a destroyed target
    // gives "None".
    const struct
    {
        Uuid uuid;
        GameObject target;
        std::string label;
    } cases[] = {
        {listed, named, "Door"},
        {Uuid(), named, "Door"},
        {listed, unnamed, "Listed"},
        {listed, gone, "Listed"},
        {listed, GameObject::INVALID_GAME_OBJECT, "Listed"},
        {unlisted, GameObject::INVALID_GAME_OBJECT, unlisted.toString()},
        {Uuid(), gone, "None"},
    };
    for (const auto& c : cases)
    {
        Link link(c.uuid);
        link.setGameObject(c.target);
        // The streamed text names the failing case.
        EXPECT_EQ(link.getLabel(), c.label) << c.uuid.toString() << " " << c.target.toString();
    }
}

TEST_F(LinkConfigTest, Items_ComeFromTheProviderAndAreAllAccepted)
{
    const GameObject a = objects().createGameObject("A");
    const std::vector<GameObjectItem> items{{"A", a, Uuid::generate()},
                                            {"Nothing", GameObject::INVALID_GAME_OBJECT, Uuid::generate()}};
    const ILinkConfig* asked = nullptr;
    // The call returns false because no provider was installed before it.
    EXPECT_FALSE(ILinkConfig::setGameObjectItemsProvider(
        [&](const ILinkConfig& link)
        {
            // `asked` records which link called the provider, which shows that the provider
            // receives the asking link.
            asked = &link;
            return items;
        }));

    const Link link;
    EXPECT_EQ(link.getGameObjectItems(), items);
    EXPECT_EQ(asked, &link);
    for (const GameObjectItem& item : items)
    {
        // accepts() is true for every listed item, including the one whose handle is invalid.
        EXPECT_TRUE(link.accepts(item.gameObject));
    }
    // Replacing the provider hands the old one back.
    EXPECT_TRUE(ILinkConfig::setGameObjectItemsProvider(nullptr));
    // With the provider removed, the link lists nothing.
    EXPECT_TRUE(link.getGameObjectItems().empty());
}

TEST(LinkConfig, VariantHoldingALink_CastsToILinkConfig)
{
    Link link;
    // The variant holds a raw Link pointer. tryCast reaches ILinkConfig* through the base-class
    // relation that the next line checks.
    const stel::Variant value(&link);
    EXPECT_EQ(value.tryCast<ILinkConfig*>(), std::optional<ILinkConfig*>(&link));
    EXPECT_TRUE(lumo::isBaseClassOf(typeid(ILinkConfig), typeid(Link)));
}

} // namespace link_config_test
