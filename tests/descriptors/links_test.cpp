/*
 * Tests how component descriptors resolve game object links: the link's reflected metadata with
 * its label and combo box options, prefab-local links per instance, direct links, hierarchy
 * markers, failure messages, and recursion over a single object. ResolvingDescriptor republishes
 * the descriptor's resolve methods so tests can call them without creating components. Each test
 * fills the fixture's two descriptors' configs, builds a CreatedObjectsMap, resolves, and checks
 * the game objects and the captured log lines.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "game_objects_serialization/descriptors/links.h"
#include "tests/descriptors/descriptor_fixture.h"

using gos_test::GameObjectLink;
using gos_test::PARENT;
using gos_test::SampleParentComponent;
using gos_test::SampleTarget;
using gos_test::SampleUnitComponent;
using gos_test::UNIT;
using Tarn::SmartPointer;
using Tarn::Uuid;
using Tarn::Kiln::GameObject;
using Tarn::Kiln::GameObjectItem;
using Tarn::Kiln::ILinkConfig;

namespace
{

/// Exposes link resolution, which the descriptor otherwise runs only when it creates components.
template <class T>
class ResolvingDescriptor : public Tarn::ComponentDescriptor<T>
{
public:
    ResolvingDescriptor() : Tarn::ComponentDescriptor<T>("Resolving", "Common", Tarn::Kiln::ComponentOptions(0x23u)) {}
    using Tarn::IComponentDescriptor::resolveLinks;
    using Tarn::IComponentDescriptor::resolveLinksRecursively;
};

/// A link that accepts only game objects of an even slot.
class EvenLink : public ILinkConfig
{
public:
    bool isAssetLink() const override { return false; }
    // Filters by slot parity; in the combo box test this keeps first and third and drops second.
    bool accepts(const GameObject& gameObject) const override { return gameObject.getIndex() % 2 == 0; }
};

using Options = std::vector<std::pair<std::string, Uuid>>;

class LinksTest : public gos_test::DescriptorFixture
{
protected:
    void TearDown() override
    {
        // The items provider is a global set through a static. Clearing it here keeps one test's
        // provider from reaching later tests.
        ILinkConfig::setGameObjectItemsProvider(nullptr);
        DescriptorFixture::TearDown();
    }

    /// A prefab-local link to `uuid`.
    static void link(GameObjectLink& target, const Uuid& uuid, bool direct = false)
    {
        target.setUuid(uuid);
        target.setDirect(direct);
    }

    ResolvingDescriptor<SampleUnitComponent> unit;
    ResolvingDescriptor<SampleParentComponent> parent;
};

TEST_F(LinksTest, MetaObject_RegisteredWithLabelAndComboBoxLink)
{
    const lumo::MetaObject& meta = Tarn::Kiln::getLinkConfigMetaObject();
    EXPECT_EQ(lumo::MetaObjectManager::instance().findTypeByName("Tarn::Kiln::ILinkConfig"), &meta);
    EXPECT_EQ(lumo::MetaObjectManager::instance().findType(typeid(ILinkConfig)), &meta);
    EXPECT_TRUE(meta.annotations().empty());
    // ILinkConfig is abstract, so its meta object creates an empty variant.
    EXPECT_TRUE(meta.create().isEmpty());

    GameObjectLink target;
    const lumo::ReflectedObject view{stel::Variant(&target)};
    ASSERT_TRUE(view.isValid());
    EXPECT_EQ(view.metaObject(), &meta);
    // Two properties are expected: the read-only display label first, then the link's uuid.
    ASSERT_EQ(view.propertyCount(), 2u);

    const lumo::BoundProperty label = view.propertyAt(0);
    EXPECT_EQ(label.name(), "_label");
    EXPECT_TRUE(label.annotations().empty());
    // The label cannot be set. With an empty uuid it reads "None", the same text as the first
    // combo box marker.
    EXPECT_FALSE(label.set(stel::Variant(std::string("x"))));
    EXPECT_EQ(label.get().cast<std::string>(), "None");

    const lumo::BoundProperty uuid = view.propertyAt(1);
    EXPECT_EQ(uuid.name(), "link");
    for (const char* annotation :
         {"Meta::NonSerializable", "Meta::View::ComboBox", "Meta::Option::Map", "Meta::Label::Text"})
    {
        EXPECT_TRUE(uuid.annotations().contain(annotation)) << annotation;
    }
    EXPECT_EQ(uuid.annotations().size(), 4u);

    const Uuid value = Uuid::generate();
    EXPECT_TRUE(uuid.set(stel::Variant(value.toString())));
    EXPECT_EQ(target.getUuid(), value);
    EXPECT_EQ(uuid.get().cast<Uuid>(), value);
    // A string that does not parse as a uuid is rejected and leaves the earlier value in place.
    EXPECT_FALSE(uuid.set(stel::Variant(std::string("not a uuid"))));
    EXPECT_EQ(target.getUuid(), value);
}

TEST_F(LinksTest, ComboBox_MarkersFirstThenAcceptedItems_LabelFollowsLink)
{
    const GameObject first = newGameObject("first");
    const GameObject second = newGameObject("second");
    const GameObject third = newGameObject("third");
    const std::vector<GameObjectItem> items{
        {"first", first, Uuid::generate()}, {"second", second, Uuid::generate()}, {"third", third, Uuid::generate()}};
    // The provider hands back the same three items for every link; the link's accepts decides
    // which of them are offered.
    ILinkConfig::setGameObjectItemsProvider([items](const ILinkConfig&) { return items; });

    // The three markers always lead the options in this order, "None" carrying the empty uuid.
    const Options markers{{"None", Uuid()},
                          {"ExternalRoot", ILinkConfig::EXTERNAL_ROOT_MARKER_UUID},
                          {"ExternalParent", ILinkConfig::EXTERNAL_PARENT_MARKER_UUID}};
    auto optionsOf = [](auto& link)
    {
        const lumo::BoundProperty property = lumo::ReflectedObject(stel::Variant(&link)).findPropertyByName("link");
        // Option::Map is a callable annotation. Given the bound property, it builds the option
        // list from the object that property is bound to.
        return (*property.annotations().get<Meta::Option::Map>())(property);
    };

    GameObjectLink any;
    Options expected = markers;
    for (const GameObjectItem& item : items)
    {
        expected.emplace_back(item.name, item.uuid);
    }
    EXPECT_EQ(optionsOf(any), expected);

    // A link type with its own filter; seen through the registered base class.
    lumo::registerBaseClass<EvenLink, ILinkConfig>();
    EvenLink even;
    expected = markers;
    expected.emplace_back("first", items[0].uuid);
    expected.emplace_back("third", items[2].uuid);
    EXPECT_EQ(optionsOf(even), expected);
    lumo::unregisterBaseClass<EvenLink, ILinkConfig>();

    // A property that does not belong to a link offers the markers only.
    SampleTarget holder;
    const lumo::BoundProperty linkProperty = lumo::ReflectedObject(stel::Variant(&any)).findPropertyByName("link");
    // Binds the link's meta property to a SampleTarget, which is not a link, so there is no filter
    // or items to offer.
    const lumo::BoundProperty foreign(lumo::ReflectedObject(stel::Variant(&holder)), linkProperty.metaProperty());
    EXPECT_EQ((*linkProperty.annotations().get<Meta::Option::Map>())(foreign), markers);

    const Meta::Label::Text labelOf = *linkProperty.annotations().get<Meta::Label::Text>();
    any.setUuid(ILinkConfig::EXTERNAL_PARENT_MARKER_UUID);
    EXPECT_EQ(labelOf(linkProperty), "ExternalParent");
    any.setUuid(items[1].uuid);
    // The label follows the current uuid: a marker's name or the matching item's name.
    EXPECT_EQ(labelOf(linkProperty), "second");
}

TEST_F(LinksTest, Resolve_PrefabLocalLinksPerInstance_NestedAndInCollections)
{
    const Uuid leaderUuid = Uuid::generate();
    const Uuid memberUuid = Uuid::generate();
    link(unit.config().squad.leader.target, leaderUuid);
    // members[0] is left without a uuid to check silent skipping; members[1] shows links inside
    // collections are found.
    unit.config().squad.members.resize(2);
    link(unit.config().squad.members[1].target, memberUuid);

    const GameObject receiver = newGameObject();
    const Uuid instances[] = {Uuid::generate(), Uuid::generate()};
    Tarn::CreatedObjectsMap created;
    std::vector<std::pair<GameObject, GameObject>> expected;
    for (const Uuid& instance : instances)
    {
        const GameObject leader = newGameObject("leader");
        const GameObject member = newGameObject("member");
        // Each instance gets its own leader and member objects under its own combined keys.
        created[Uuid::combine(instance, leaderUuid)] = leader;
        created[Uuid::combine(instance, memberUuid)] = member;
        expected.emplace_back(leader, member);
    }

    // Without prefab values every property is looked at; with them, those of a type that can hold
    // no link are passed by. Either way every link is found, instance after instance.
    for (const bool stored : {false, true})
    {
        if (stored)
        {
            unit.storePrefabProperties();
        }
        for (size_t i = 0; i < 2; ++i)
        {
            // The same descriptor is resolved again for the second instance and overwrites the
            // first result.
            unit.resolveLinks(receiver, instances[i], created);
            EXPECT_EQ(unit.config().squad.leader.target.getGameObject(), expected[i].first) << stored;
            EXPECT_EQ(unit.config().squad.members[1].target.getGameObject(), expected[i].second) << stored;
            // A link without a uuid is left unresolved, silently.
            EXPECT_EQ(unit.config().squad.members[0].target.getGameObject(), GameObject::INVALID_GAME_OBJECT)
                << stored;
        }
    }
    EXPECT_TRUE(capture.lines().empty());
}

TEST_F(LinksTest, Resolve_DirectLinkByOwnUuid_WhateverTheInstance)
{
    const Uuid targetUuid = Uuid::generate();
    // Direct: created is keyed by the plain target uuid, and the test expects it found for an
    // empty and a random instance alike.
    link(parent.config().parent, targetUuid, true);
    const GameObject target = newGameObject("target");
    const Tarn::CreatedObjectsMap created{{targetUuid, target}};
    for (const Uuid& instance : {Uuid(), Uuid::generate()})
    {
        // Reset each time, so a result left by the previous iteration cannot make the check pass.
        parent.config().parent.setGameObject(GameObject::INVALID_GAME_OBJECT);
        parent.resolveLinks(newGameObject(), instance, created);
        EXPECT_EQ(parent.config().parent.getGameObject(), target);
    }
    EXPECT_TRUE(capture.lines().empty());
}

TEST_F(LinksTest, Resolve_MarkersFollowTheLiveHierarchy)
{
    const GameObject root = newGameObject("root");
    const GameObject middle = newGameObject("middle");
    const GameObject leaf = newGameObject("leaf");
    ASSERT_TRUE(hierarchy().setParent(middle, root));
    ASSERT_TRUE(hierarchy().setParent(leaf, middle));

    struct Case
    {
        Uuid marker;
        GameObject receiver;
        GameObject expected;
    };
    // EXTERNAL_PARENT gives the receiver's hierarchy parent, or invalid when there is none.
    // EXTERNAL_ROOT gives the topmost ancestor, or the receiver itself when it has no parent.
    const Case cases[] = {
        {ILinkConfig::EXTERNAL_PARENT_MARKER_UUID, leaf, middle},
        {ILinkConfig::EXTERNAL_PARENT_MARKER_UUID, root, GameObject::INVALID_GAME_OBJECT},
        {ILinkConfig::EXTERNAL_ROOT_MARKER_UUID, leaf, root},
        {ILinkConfig::EXTERNAL_ROOT_MARKER_UUID, root, root},
    };
    for (const Case& test : cases)
    {
        link(parent.config().parent, test.marker);
        // A stale object shows resolution overwrites the link, even when the expected result is
        // INVALID_GAME_OBJECT.
        parent.config().parent.setGameObject(newGameObject("stale"));
        parent.resolveLinks(test.receiver, Uuid::generate(), {});
        EXPECT_EQ(parent.config().parent.getGameObject(), test.expected) << test.marker.toString();
    }
    EXPECT_TRUE(capture.lines().empty());
}

TEST_F(LinksTest, Resolve_UnknownTarget_ErrorNamesPropertyAndLeavesInvalid)
{
    link(unit.config().squad.leader.target, Uuid::generate());
    link(parent.config().parent, Uuid::generate());
    unit.config().squad.leader.target.setGameObject(newGameObject("stale"));
    const GameObject receiver = newGameObject();

    unit.resolveLinks(receiver, Uuid::generate(), {});
    parent.resolveLinks(receiver, Uuid::generate(), {});
    EXPECT_EQ(unit.config().squad.leader.target.getGameObject(), GameObject::INVALID_GAME_OBJECT);
    // One error per unresolved link. The property is named by its reflected name, "Parent", not by
    // the field name parent.
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"5||Failed to resolve link for property target",
                                                         "5||Failed to resolve link for property Parent"}));
}

TEST_F(LinksTest, Resolve_NoHierarchyManager_WarnsPerObjectAndMarkersFail)
{
    link(parent.config().parent, ILinkConfig::EXTERNAL_PARENT_MARKER_UUID);
    unit.config().squad.members.resize(1);
    const GameObject worldless(999, 0, 0);

    // With no hierarchy manager found for this object, a warning is logged and the parent marker
    // then fails like an unknown target.
    parent.resolveLinks(worldless, Uuid::generate(), {});
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"4||Can't find Hierarchy manager",
                                                         "5||Failed to resolve link for property Parent"}));

    // One warning for the configuration and one for each reflected object visited below it: the
    // squad, its leader, the members collection, its one member and the levels collection.
    capture.clear();
    unit.resolveLinks(worldless, Uuid::generate(), {});
    // No error appears here, because none of the unit's links has a uuid; only the warnings
    // remain.
    EXPECT_EQ(capture.lines(), std::vector<std::string>(6, "4||Can't find Hierarchy manager"));
}

TEST_F(LinksTest, ResolveRecursively_WalksTheGivenObjectOnly)
{
    const Uuid targetUuid = Uuid::generate();
    const Uuid instance = Uuid::generate();
    SampleTarget loose;
    link(loose.target, targetUuid);
    link(unit.config().squad.leader.target, targetUuid);
    const GameObject target = newGameObject("target");

    lumo::ReflectedObject object{stel::Variant(&loose)};
    // Only the given loose object is walked. The descriptor's own config, whose leader names the
    // same uuid, stays unresolved.
    unit.resolveLinksRecursively(newGameObject(), object, instance, {{Uuid::combine(instance, targetUuid), target}});
    EXPECT_EQ(loose.target.getGameObject(), target);
    EXPECT_EQ(unit.config().squad.leader.target.getGameObject(), GameObject::INVALID_GAME_OBJECT);
}

} // namespace
