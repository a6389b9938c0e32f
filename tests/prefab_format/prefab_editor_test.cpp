// An editor's session over a prefab: every operation of PrefabEditor, each followed by a save and
// a reload compared with the exact expected text; undo and redo byte for byte; selections kept
// across every operation; and a long random session checked against a model of the content.

#include "game_objects_serialization/host/file_utils.h"
#include "game_objects_serialization/prefab_format/prefab_editor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "game_objects_serialization/host/data_section.h"
#include "game_objects_serialization/override_records/override_records.h"
#include "game_objects_serialization/prefab/prefab.h"
#include "game_objects_serialization/prefab/prefab_instance.h"
#include "tests/common/section_text.h"
#include "tests/common/temp_folder.h"
#include "tests/descriptors/descriptor_fixture.h"

using gos_test::PARENT;
using gos_test::parseSection;
using gos_test::renderSection;
using gos_test::UNIT;
using Tarn::DataSectionPtr;
using Tarn::SmartPointer;
using Tarn::Uuid;
using Tarn::Kiln::ComponentItem;
using Tarn::Kiln::PrefabEditor;
using Tarn::Kiln::PrefabFormat;
using Tarn::Kiln::PropertyAddress;
using Tarn::Kiln::PropertyItem;

namespace
{

// The uuid texts are spliced into the expected XML as they stand, so the text comparisons pass
// only if the saved UUID and link elements carry exactly these strings.
const std::string ROOT_TEXT = "11111111-1111-4111-8111-111111111111";
const std::string CHILD_TEXT = "22222222-2222-4222-8222-222222222222";
// This is the link text expected once the game object a link pointed to is removed; expectSound
// accepts such a nil target as reaching no game object.
const std::string NIL_TEXT = "00000000-0000-0000-0000-000000000000";
// ROOT and CHILD are the two game objects of the session's prefab. EXTRA is not in it, and the
// add-a-game-object case builds its expected text from EXTRA.toString().
const Uuid ROOT = Uuid::parse(ROOT_TEXT);
const Uuid CHILD = Uuid::parse(CHILD_TEXT);
const Uuid EXTRA = Uuid::parse("33333333-3333-4333-8333-333333333333");

/// The parts of the session's prefab, in compact XML: the game objects, the components of the
/// "SampleUnit" pool and those of the "SampleParent" pool. A case gives the parts it changes.
const std::string OBJECTS = "<GameObject><name>Root</name><UUID>" + ROOT_TEXT +
                            "</UUID><flags>0</flags></GameObject>"
                            "<GameObject><name>Child</name><UUID>" +
                            CHILD_TEXT + "</UUID><flags>2</flags></GameObject>";
// This holds the root's SampleUnit config: health 150 and a three-element levels collection of 1,
// 2 and 3. It is kept apart so that the duplicated root's component can reuse it inside different
// component markup.
const std::string ROOT_UNIT_CONFIG =
    "<property><name>health</name><value>150</value></property>"
    "<property><name>levels</name><collection><item><value>1</value></item>"
    "<item><value>2</value></item><item><value>3</value></item></collection></property>";
// This is the SampleUnit component of the game object at index 0, written with no flags element.
const std::string ROOT_UNIT =
    "<component><objectIndex>0</objectIndex><config>" + ROOT_UNIT_CONFIG + "</config></component>";
/// A component's "flags" as a copy of one without them holds them: the default, written.
const std::string COPIED_FLAGS = "<flags>0</flags>";
// Builds the SampleUnit component of the game object at index, whose squad.name is Alpha and whose
// squad.leader.target links to target. The flags text goes between objectIndex and config. It is
// empty for the starting components and COPIED_FLAGS for copies, e.g. index "2" for a copy
// appended after Root and Child.
std::string childUnit(const std::string& index, const std::string& target, const std::string& flags = "")
{
    return "<component><objectIndex>" + index + "</objectIndex>" + flags +
           "<config><property><name>squad</name><object>"
           "<property><name>name</name><value>Alpha</value></property><property><name>leader</name><object>"
           "<property><name>target</name><link>" +
           target +
           "</link></property></object></property>"
           "</object></property></config></component>";
}
// Builds the SampleParent component of the game object at index, whose only property, Parent,
// links to target.
std::string childParent(const std::string& index, const std::string& target, const std::string& flags = "")
{
    return "<component><objectIndex>" + index + "</objectIndex>" + flags +
           "<config><property><name>Parent</name><link>" + target + "</link></property></config></component>";
}
// At the start, the unit pool holds Root's and Child's components and the parent pool holds only
// Child's, and both of Child's components link to Root.
const std::string UNITS = ROOT_UNIT + childUnit("1", ROOT_TEXT);
const std::string PARENTS = childParent("1", ROOT_TEXT);

// The pools are always written in the same order, unit then parent. The extra text goes inside
// components after them, which is where a pool of a new type is expected to appear.
std::string prefab(const std::string& objects, const std::string& units, const std::string& parents,
                   const std::string& more = "")
{
    return "<prefab><version>3</version><GameObjects>" + objects + "</GameObjects><components><ComponentPool><type>" +
           UNIT + "</type>" + units + "</ComponentPool><ComponentPool><type>" + PARENT + "</type>" + parents +
           "</ComponentPool>" + more + "</components></prefab>";
}

/// The text a saved prefab has: compact XML rendered as the data-section layer writes it.
std::string canonical(const std::string& xml)
{
    // Parsing and re-rendering puts the expected text through the same rendering as the saved
    // file, so layout differences vanish and only content is compared.
    return renderSection(parseSection(xml));
}

// The component defaults to UNIT, so most cases give only the game object and the path. A path is
// dotted member names with bracketed element indices, as in "squad.leader.target" or "levels[1]".
PropertyAddress at(const Uuid& gameObject, const std::string& path, const std::string& component = UNIT)
{
    return PropertyAddress{gameObject, component, path};
}

// The members capture, make, world and objects used below come from the DescriptorFixture base.
class PrefabEditorTest : public gos_test::DescriptorFixture
{
protected:
    /// Saves the editor's prefab, reads the file back and checks that it is sound: it loads
    /// without a message, every component belongs to a game object that has no other component
    /// of its type, and every link reaches a game object of the prefab or none. The file's text.
    std::string saveAndReload(const PrefabEditor& editor)
    {
        // Every call writes to the same file name, so each save overwrites the previous one.
        const std::string path = m_folder.path("session.prefab");
        EXPECT_TRUE(editor.save(path));
        const DataSectionPtr reloaded = Tarn::FS::Utils::openXmlSection(path, true);
        EXPECT_TRUE(PrefabFormat::isPrefabDataSection(reloaded));
        // Clearing first leaves in capture only the messages raised by constructing the reloaded
        // document.
        capture.clear();
        const PrefabFormat document(reloaded);
        // gtest streams the message only when the expectation fails, so front() is reached only
        // when lines() is not empty.
        EXPECT_TRUE(capture.lines().empty()) << capture.lines().front();
        expectSound(document);
        const std::string text = renderSection(reloaded);
        // The file must hold exactly what the editor holds in memory, not a transformed copy.
        EXPECT_EQ(text, renderSection(editor.section()));
        return text;
    }

    static void expectSound(const PrefabFormat& document)
    {
        // All game object uuids are collected first so that the walk below can look up any link
        // target, whatever its position.
        std::set<Uuid> uuids;
        const size_t count = document.getGameObjects()->gameObjectsCount();
        for (size_t index = 0; index < count; ++index)
        {
            uuids.insert(document.getGameObjects()->gameObjectData(index)->getUuid());
        }
        // The lambda is held in a std::function so that it can call itself on each sub-item,
        // reaching links nested in objects and collection elements at any depth.
        const std::function<void(const PropertyItem&)> links = [&](const PropertyItem& item)
        {
            if (item.getType() == PropertyItem::PropertyType::Link)
            {
                const Uuid target = Uuid::parse(item.getLinkValue());
                EXPECT_TRUE(target.isNil() || uuids.contains(target)) << item.getLinkValue();
            }
            for (size_t index = 0; index < item.subItemsCount(); ++index)
            {
                links(*item.getSubItem(index));
            }
        };
        // This holds each seen pair of pool type and game object index; emplace returns false in
        // .second for a repeated pair, which means a second component of one type on one game
        // object.
        std::set<std::pair<std::string, size_t>> components;
        const Tarn::Kiln::ComponentPoolStorage& storage = *document.getComponents();
        for (size_t poolIndex = 0; poolIndex < storage.poolsCount(); ++poolIndex)
        {
            const Tarn::Kiln::ComponentPool& pool = *storage.getComponentPool(poolIndex);
            for (size_t index = 0; index < pool.itemsCount(); ++index)
            {
                const ComponentItem& item = *pool.getComponentItem(index);
                // The index must name an existing game object. After a removal, the components
                // that remain must have been re-indexed.
                EXPECT_LT(item.getGameObjectIndex(), count);
                EXPECT_TRUE(components.emplace(pool.getComponentType(), item.getGameObjectIndex()).second);
                for (size_t property = 0; property < item.propertiesCount(); ++property)
                {
                    links(*item.getProperty(property));
                }
            }
        }
    }

    // A temporary folder whose path() names files inside it and whose write() creates one, as the
    // documented-example case uses.
    gos_test::TempFolder m_folder{"gos_prefab_editor_"};
};

/// One operation of the session and the prefab it leaves; "{COPY}" and "{COPY2}" in the expected
/// text stand for the uuids a duplication gives.
struct SessionCase
{
    // The name labels failures through SCOPED_TRACE. The undo and selection cases also test its
    // prefix or its words ("remove", "set a value"), so renaming a case changes how they treat it.
    const char* name;
    // Returns true when the operation reported success; the vector receives the uuids a
    // duplication returns, in order, for the marks.
    std::function<bool(PrefabEditor&, std::vector<Uuid>&)> edit;
    // Compact XML for prefab(), possibly holding {COPY} and {COPY2}, which withCopies resolves
    // before comparing.
    std::string expected;
};

std::vector<SessionCase> sessionCases()
{
    // This stands for a config held by a running component. Only its levels of 5 and 6 are used,
    // by the live-collection case, which replaces 1, 2 and 3 with them.
    const gos_test::SampleUnitComponent::Config live = []
    {
        gos_test::SampleUnitComponent::Config config;
        config.levels = {5, 6};
        config.squad.name = "Bravo";
        return config;
    }();
    // Capturing live by value copies the config into the lambda, and the case lambda copies
    // liveProperty in turn, so the config outlives sessionCases. The const_cast is there because
    // the Variant is built from a non-const pointer.
    const auto liveProperty = [live](const char* name)
    {
        return lumo::ReflectedObject(stel::Variant(&const_cast<gos_test::SampleUnitComponent::Config&>(live)))
            .findPropertyByName(name);
    };
    // These are the fragments of the root config that cases changing only the root rebuild around
    // their change.
    const std::string levels = "<property><name>levels</name><collection>";
    const std::string health = "<property><name>health</name><value>150</value></property>";
    const auto rootUnit = [](const std::string& config)
    { return "<component><objectIndex>0</objectIndex><config>" + config + "</config></component>"; };
    // Writes each value as a simple collection item, e.g. {"1", "9", "2", "3"} gives four item
    // elements in that order.
    const auto items = [](std::initializer_list<const char*> values)
    {
        std::string text;
        for (const char* value : values)
        {
            text += std::string("<item><value>") + value + "</value></item>";
        }
        return text;
    };
    // The copy of Child is appended as the third game object, with Child's name and flags and the
    // uuid that replaces the mark.
    const std::string copyObject = "<GameObject><name>Child</name><UUID>{COPY}</UUID><flags>2</flags></GameObject>";
    // In the expected texts, removing Root shifts Child to index 0 and sets both of its links to
    // nil. Removing Child drops its components from both pools. A component of an unseen type gets
    // a new pool after the others. A property set by a text path that does not yet exist is
    // appended at the end of its object.
    return {
        {"rename a game object", [](PrefabEditor& e, auto&) { return e.setGameObjectName(CHILD, "Scout"); },
         prefab("<GameObject><name>Root</name><UUID>" + ROOT_TEXT +
                    "</UUID><flags>0</flags></GameObject>"
                    "<GameObject><name>Scout</name><UUID>" +
                    CHILD_TEXT + "</UUID><flags>2</flags></GameObject>",
                UNITS, PARENTS)},
        {"add a game object", [](PrefabEditor& e, auto&) { return e.addGameObject("Extra", EXTRA, 8) != nullptr; },
         prefab(OBJECTS + "<GameObject><name>Extra</name><UUID>" + EXTRA.toString() +
                    "</UUID><flags>8</flags></GameObject>",
                UNITS, PARENTS)},
        {"remove the first game object", [](PrefabEditor& e, auto&) { return e.removeGameObject(ROOT); },
         prefab("<GameObject><name>Child</name><UUID>" + CHILD_TEXT + "</UUID><flags>2</flags></GameObject>",
                childUnit("0", NIL_TEXT), childParent("0", NIL_TEXT))},
        {"remove the last game object", [](PrefabEditor& e, auto&) { return e.removeGameObject(CHILD); },
         prefab("<GameObject><name>Root</name><UUID>" + ROOT_TEXT + "</UUID><flags>0</flags></GameObject>", ROOT_UNIT,
                "")},
        {"duplicate a game object",
         [](PrefabEditor& e, auto& made)
         {
             // Only Child is copied, so its copy's components still link to Root and sit at
             // objectIndex 2 with flags written.
             made = e.duplicateGameObjects({CHILD});
             return made.size() == 1;
         },
         prefab(OBJECTS + copyObject, UNITS + childUnit("2", ROOT_TEXT, COPIED_FLAGS),
                PARENTS + childParent("2", ROOT_TEXT, COPIED_FLAGS))},
        {"duplicate linked game objects",
         [](PrefabEditor& e, auto& made)
         {
             // The copies come back in request order, {COPY} for Root and {COPY2} for Child. The
             // expected text has the Child copy linking to {COPY}, so a link between copied
             // objects is carried to the copies.
             made = e.duplicateGameObjects({ROOT, CHILD});
             return made.size() == 2;
         },
         prefab(OBJECTS + "<GameObject><name>Root</name><UUID>{COPY}</UUID><flags>0</flags></GameObject>"
                          "<GameObject><name>Child</name><UUID>{COPY2}</UUID><flags>2</flags></GameObject>",
                UNITS + "<component><objectIndex>2</objectIndex>" + COPIED_FLAGS + "<config>" + ROOT_UNIT_CONFIG +
                    "</config></component>" + childUnit("3", "{COPY}", COPIED_FLAGS),
                PARENTS + childParent("3", "{COPY}", COPIED_FLAGS))},
        {"add a component", [](PrefabEditor& e, auto&) { return e.addComponent(ROOT, PARENT) != nullptr; },
         prefab(OBJECTS, UNITS, PARENTS + "<component><objectIndex>0</objectIndex></component>")},
        {"add a component of a new type",
         [](PrefabEditor& e, auto&) { return e.addComponent(CHILD, "Brand") != nullptr; },
         prefab(
             OBJECTS, UNITS, PARENTS,
             "<ComponentPool><type>Brand</type><component><objectIndex>1</objectIndex></component></ComponentPool>")},
        {"remove a component", [](PrefabEditor& e, auto&) { return e.removeComponent(CHILD, UNIT); },
         prefab(OBJECTS, ROOT_UNIT, PARENTS)},
        {"set a value from text", [](PrefabEditor& e, auto&) { return e.setPropertyText(at(ROOT, "health"), "200"); },
         prefab(OBJECTS,
                rootUnit("<property><name>health</name><value>200</value></property>" + levels +
                         items({"1", "2", "3"}) + "</collection></property>") +
                    childUnit("1", ROOT_TEXT),
                PARENTS)},
        {"set a new property from text",
         [](PrefabEditor& e, auto&) { return e.setPropertyText(at(ROOT, "title"), "boss"); },
         prefab(OBJECTS,
                rootUnit(ROOT_UNIT_CONFIG + "<property><name>title</name><value>boss</value></property>") +
                    childUnit("1", ROOT_TEXT),
                PARENTS)},
        {"set a new nested member from text",
         [](PrefabEditor& e, auto&) { return e.setPropertyText(at(CHILD, "squad.leader.role"), "captain"); },
         prefab(OBJECTS,
                ROOT_UNIT +
                    "<component><objectIndex>1</objectIndex><config><property><name>squad</name><object>"
                    "<property><name>name</name><value>Alpha</value></property><property><name>leader</name>"
                    "<object><property><name>target</name><link>" +
                    ROOT_TEXT +
                    "</link></property>"
                    "<property><name>role</name><value>captain</value></property></object></property>"
                    "</object></property></config></component>",
                PARENTS)},
        {"set a link", [](PrefabEditor& e, auto&) { return e.setPropertyLink(at(CHILD, "Parent", PARENT), CHILD); },
         prefab(OBJECTS, UNITS, childParent("1", CHILD_TEXT))},
        {"set a value from a live collection",
         [liveProperty](PrefabEditor& e, auto&)
         { return e.setPropertyValue(at(ROOT, "levels"), liveProperty("levels")); },
         prefab(OBJECTS,
                rootUnit(health + levels + items({"5", "6"}) + "</collection></property>") + childUnit("1", ROOT_TEXT),
                PARENTS)},
        {"mark as asset", [](PrefabEditor& e, auto&) { return e.setPropertyAsset(at(ROOT, "health"), true); },
         prefab(OBJECTS,
                rootUnit("<property><name>health</name><value>150</value><isAsset>true</isAsset></property>" + levels +
                         items({"1", "2", "3"}) + "</collection></property>") +
                    childUnit("1", ROOT_TEXT),
                PARENTS)},
        {"add an element",
         [](PrefabEditor& e, auto&)
         {
             // Inserting at position 1 shifts the old elements 2 and 3 up by one. Setting
             // levels[1] afterwards gives 1, 9, 2, 3, and undo sees two steps.
             PropertyItem* element = e.addElement(at(ROOT, "levels"), 1);
             return element && e.setPropertyText(at(ROOT, "levels[1]"), "9");
         },
         prefab(OBJECTS,
                rootUnit(health + levels + items({"1", "9", "2", "3"}) + "</collection></property>") +
                    childUnit("1", ROOT_TEXT),
                PARENTS)},
        {"move an element", [](PrefabEditor& e, auto&) { return e.moveElement(at(ROOT, "levels"), 0, 2); },
         prefab(OBJECTS,
                rootUnit(health + levels + items({"2", "3", "1"}) + "</collection></property>") +
                    childUnit("1", ROOT_TEXT),
                PARENTS)},
        {"remove an element", [](PrefabEditor& e, auto&) { return e.removeProperty(at(ROOT, "levels[1]")); },
         prefab(OBJECTS,
                rootUnit(health + levels + items({"1", "3"}) + "</collection></property>") + childUnit("1", ROOT_TEXT),
                PARENTS)},
        {"clear a collection", [](PrefabEditor& e, auto&) { return e.clearCollection(at(ROOT, "levels")); },
         prefab(OBJECTS,
                rootUnit(health + "<property><name>levels</name><collection /></property>") + childUnit("1", ROOT_TEXT),
                PARENTS)},
        {"remove a property", [](PrefabEditor& e, auto&) { return e.removeProperty(at(ROOT, "health")); },
         prefab(OBJECTS,
                rootUnit(levels + items({"1", "2", "3"}) + "</collection></property>") + childUnit("1", ROOT_TEXT),
                PARENTS)},
        {"remove an object member", [](PrefabEditor& e, auto&) { return e.removeProperty(at(CHILD, "squad.name")); },
         prefab(OBJECTS,
                ROOT_UNIT +
                    "<component><objectIndex>1</objectIndex><config><property><name>squad</name><object>"
                    "<property><name>leader</name><object><property><name>target</name><link>" +
                    ROOT_TEXT + "</link></property></object></property></object></property></config></component>",
                PARENTS)},
    };
}

// Replaces every occurrence of each mark that has a copy, with marks[0] for copies[0] and marks[1]
// for copies[1]. With no copies, the text comes back unchanged.
std::string withCopies(std::string text, const std::vector<Uuid>& copies)
{
    const char* const marks[] = {"{COPY}", "{COPY2}"};
    // The index-- > 0 form counts down from size()-1 to 0 without an unsigned wrap.
    for (size_t index = copies.size(); index-- > 0;)
    {
        // Each search starts again from the beginning; it ends because the inserted uuid text
        // holds no mark.
        for (size_t at = text.find(marks[index]); at != std::string::npos; at = text.find(marks[index]))
        {
            text.replace(at, std::string(marks[index]).size(), copies[index].toString());
        }
    }
    return text;
}

TEST_F(PrefabEditorTest, EveryOperation_SavesAndReloadsToTheExpectedText)
{
    for (const SessionCase& test : sessionCases())
    {
        SCOPED_TRACE(test.name);
        // Each case gets a fresh editor on the same base, so its expected text differs from the
        // base by that one operation alone.
        PrefabEditor editor(parseSection(prefab(OBJECTS, UNITS, PARENTS)));
        std::vector<Uuid> copies;
        ASSERT_TRUE(test.edit(editor, copies));
        EXPECT_EQ(saveAndReload(editor), canonical(withCopies(test.expected, copies)));
        // Duplicates must get fresh uuids, distinct from the originals and not nil.
        for (const Uuid& copy : copies)
        {
            EXPECT_FALSE(copy.isNil());
            EXPECT_NE(copy, ROOT);
            EXPECT_NE(copy, CHILD);
        }
    }
}

TEST_F(PrefabEditorTest, UndoAndRedo_RestoreEveryStateByteForByte)
{
    PrefabEditor editor(parseSection(prefab(OBJECTS, UNITS, PARENTS)));
    // The first entry is the untouched base; every successful operation adds its rendering after
    // this.
    std::vector<std::string> states{renderSection(editor.section())};
    // Removals last, so that the operations before them find what they act on.
    std::vector<SessionCase> cases = sessionCases();
    // stable_partition keeps the order within each group. rfind(..., 0) != 0 is true for names not
    // starting with "remove", so those stay ahead.
    std::stable_partition(cases.begin(), cases.end(),
                          [](const SessionCase& test) { return std::string(test.name).rfind("remove", 0) != 0; });
    for (const SessionCase& test : cases)
    {
        std::vector<Uuid> copies;
        // On the content left by the cases before: some have nothing left to act on.
        if (test.edit(editor, copies))
        {
            states.push_back(renderSection(editor.section()));
        }
    }
    // At least 15 states means the base plus 14 operations that succeeded.
    ASSERT_GE(states.size(), 15U);
    // The add-an-element case is two operations.
    std::vector<std::string> seen{states.back()};
    while (editor.undo())
    {
        seen.push_back(renderSection(editor.section()));
    }
    // Undoing everything must return to the base text byte for byte.
    EXPECT_EQ(seen.back(), states.front());
    for (const std::string& state : states)
    {
        EXPECT_NE(std::find(seen.begin(), seen.end(), state), seen.end());
    }
    // The redo walk must pass through exactly the undo walk's renderings in reverse and end with
    // nothing left to redo.
    std::vector<std::string> again{seen.back()};
    while (editor.redo())
    {
        again.push_back(renderSection(editor.section()));
    }
    EXPECT_EQ(std::vector<std::string>(again.rbegin(), again.rend()), seen);
    EXPECT_FALSE(editor.canRedo());

    // A new operation after undoing drops what could be redone.
    ASSERT_TRUE(editor.undo());
    // This is a recorded operation made after one undo, taken from seen[1].
    ASSERT_NE(editor.addGameObject("Late"), nullptr);
    EXPECT_FALSE(editor.canRedo());
    ASSERT_TRUE(editor.undo());
    // Undoing the added game object returns to seen[1], the state it was made on.
    EXPECT_EQ(renderSection(editor.section()), seen[1]);
}

TEST_F(PrefabEditorTest, Selections_FollowTheirPropertyThroughEveryOperation)
{
    for (const SessionCase& test : sessionCases())
    {
        SCOPED_TRACE(test.name);
        PrefabEditor editor(parseSection(prefab(OBJECTS, UNITS, PARENTS)));
        // What each selection names, as its value reads before the operation.
        const std::vector<std::pair<PropertyAddress, std::string>> chosen = {{at(ROOT, "levels[2]"), "3"},
                                                                             {at(ROOT, "levels[0]"), "1"},
                                                                             {at(CHILD, "squad.name"), "Alpha"},
                                                                             {at(ROOT, "health"), "150"}};
        // The selections are made before the operation, so they show how each operation carries
        // them along.
        std::vector<PrefabEditor::SelectionId> ids;
        for (const auto& [address, value] : chosen)
        {
            ids.push_back(editor.select(address));
        }
        std::vector<Uuid> copies;
        ASSERT_TRUE(test.edit(editor, copies));
        std::vector<std::optional<std::string>> after;
        for (size_t index = 0; index < ids.size(); ++index)
        {
            const PropertyItem* item = editor.resolve(ids[index]);
            // nullopt records a selection that no longer resolves, for instance because its
            // property was removed.
            after.push_back(item ? std::optional<std::string>(item->getSimpleValue()) : std::nullopt);
            // A selection that still resolves names the same value, unless the operation set it.
            if (item && std::string(test.name).find("set a value") == std::string::npos)
            {
                EXPECT_EQ(*after.back(), chosen[index].second) << chosen[index].first.toString();
            }
        }
        // The address resolves in the reloaded prefab as it does in the editor.
        PrefabEditor reloaded(parseSection(saveAndReload(editor)));
        for (size_t index = 0; index < ids.size(); ++index)
        {
            const PropertyAddress* address = editor.selection(ids[index]);
            // A selection dropped by the operation has no address and must match the nullopt
            // recorded for it.
            const PropertyItem* item = address ? reloaded.findProperty(*address) : nullptr;
            EXPECT_EQ(item ? std::optional<std::string>(item->getSimpleValue()) : std::nullopt, after[index]);
        }
        // Undo brings every selection back to the property it named.
        ASSERT_TRUE(editor.undo());
        while (editor.undo())
        {
        }
        // After undoing everything, every selection, including one whose property was removed,
        // resolves again to its first value with its first address.
        for (size_t index = 0; index < ids.size(); ++index)
        {
            const PropertyItem* item = editor.resolve(ids[index]);
            ASSERT_NE(item, nullptr) << chosen[index].first.toString();
            EXPECT_EQ(item->getSimpleValue(), chosen[index].second);
            EXPECT_EQ(*editor.selection(ids[index]), chosen[index].first);
        }
    }
}

TEST_F(PrefabEditorTest, ElementSelections_FollowMovesInsertsAndRemovals)
{
    PrefabEditor editor(parseSection(prefab(OBJECTS, UNITS, PARENTS)));
    // The collection starts as 1, 2, 3; first names the 1 and last names the 3.
    const PrefabEditor::SelectionId first = editor.select(at(ROOT, "levels[0]"));
    const PrefabEditor::SelectionId last = editor.select(at(ROOT, "levels[2]"));
    // The insert at 0 gives new, 1, 2, 3, so first moves to levels[1] and last to levels[3].
    ASSERT_NE(editor.addElement(at(ROOT, "levels"), 0), nullptr);
    EXPECT_EQ(editor.selection(first)->path, "levels[1]");
    // Moving index 3 to 0 gives 3, new, 1, 2, so first (the 1) is at 2 and last (the 3) is at 0.
    ASSERT_TRUE(editor.moveElement(at(ROOT, "levels"), 3, 0));
    EXPECT_EQ(editor.selection(first)->path, "levels[2]");
    EXPECT_EQ(editor.selection(last)->path, "levels[0]");
    // This removes the 1 that first names, so first is dropped and last keeps resolving to the 3
    // at index 0.
    ASSERT_TRUE(editor.removeProperty(at(ROOT, "levels[2]")));
    EXPECT_EQ(editor.selection(first), nullptr);
    EXPECT_EQ(editor.resolve(first), nullptr);
    EXPECT_EQ(editor.resolve(last)->getSimpleValue(), "3");
    // Clearing removes the last remaining selected element, so last is dropped too.
    ASSERT_TRUE(editor.clearCollection(at(ROOT, "levels")));
    EXPECT_EQ(editor.selection(last), nullptr);
    // Undoing the clear and the removal brings both selections back to their values.
    ASSERT_TRUE(editor.undo());
    ASSERT_TRUE(editor.undo());
    EXPECT_EQ(editor.resolve(first)->getSimpleValue(), "1");
    EXPECT_EQ(editor.resolve(last)->getSimpleValue(), "3");
}

TEST_F(PrefabEditorTest, MissingOrMalformedTargets_FailAndChangeNothing)
{
    const std::string text = canonical(prefab(OBJECTS, UNITS, PARENTS));
    PrefabEditor editor(parseSection(text));
    const Uuid unknown = Uuid::generate();
    // ROOT is already in the prefab and a nil uuid cannot name a game object, so both additions
    // are refused.
    EXPECT_EQ(editor.addGameObject("again", ROOT), nullptr);
    EXPECT_EQ(editor.addGameObject("nil", Uuid()), nullptr);
    EXPECT_FALSE(editor.removeGameObject(unknown));
    // One unknown or repeated uuid makes the whole duplication fail, with nothing duplicated.
    EXPECT_TRUE(editor.duplicateGameObjects({ROOT, unknown}).empty());
    EXPECT_TRUE(editor.duplicateGameObjects({ROOT, ROOT}).empty());
    // ROOT already has a SampleUnit component, and a game object holds at most one component of a
    // type.
    EXPECT_EQ(editor.addComponent(ROOT, UNIT), nullptr);
    EXPECT_EQ(editor.addComponent(unknown, UNIT), nullptr);
    EXPECT_FALSE(editor.removeComponent(ROOT, PARENT));
    // Each path is malformed or points at nothing: empty or stray dots, broken brackets,
    // "levels[9]" past three elements, or a member or index under a simple value or a collection.
    // Unlike "title", no such path may create a property.
    for (const char* path : {"", ".health", "health.", "levels[", "levels[x]", "levels[9]", "[0]", "levels]", "a..b",
                             "levels[0]x", "health.more", "levels.name", "levels[0][0]"})
    {
        SCOPED_TRACE(path);
        EXPECT_EQ(editor.setPropertyText(at(ROOT, path), "1"), nullptr);
        EXPECT_FALSE(editor.removeProperty(at(ROOT, path)));
    }
    EXPECT_EQ(editor.setPropertyText(at(unknown, "health"), "1"), nullptr);
    EXPECT_EQ(editor.setPropertyText(at(ROOT, "health", "Missing"), "1"), nullptr);
    // addElement is given no position here, and it fails because health is a simple value, not a
    // collection.
    EXPECT_EQ(editor.addElement(at(ROOT, "health")), nullptr);
    // For three elements, move positions run from 0 to 2.
    EXPECT_FALSE(editor.moveElement(at(ROOT, "levels"), 0, 3));
    // squad is an object, not a collection, so clearCollection refuses it.
    EXPECT_FALSE(editor.clearCollection(at(CHILD, "squad")));
    // Marking as an asset does not create a missing property, whereas setPropertyText does.
    EXPECT_FALSE(editor.setPropertyAsset(at(ROOT, "title"), true));
    // The failures leave the text unchanged and put nothing on the undo history.
    EXPECT_EQ(renderSection(editor.section()), text);
    EXPECT_FALSE(editor.canUndo());

    // An editor over a file that did not open fails clearly and crashes nowhere.
    capture.clear();
    // This is the null section a file that fails to open would give.
    PrefabEditor none(nullptr);
    EXPECT_FALSE(none.document().isValid());
    EXPECT_EQ(none.addGameObject("a"), nullptr);
    EXPECT_FALSE(none.save(m_folder.path("none.prefab")));
    EXPECT_FALSE(none.undo());
    // Exactly one message is raised over the null-section construction and the failing calls that
    // follow it.
    EXPECT_EQ(capture.lines().size(), 1U);
}

TEST_F(PrefabEditorTest, NewPrefab_BuiltFromDescriptorsSavesAndInstantiatesTheSame)
{
    // The editor starts from an empty "prefab" section, with no game objects or pools.
    PrefabEditor editor(gos_test::makeSection("prefab"));
    ASSERT_NE(editor.addGameObject("Root", ROOT), nullptr);
    ASSERT_NE(editor.addGameObject("Child", CHILD), nullptr);
    const SmartPointer<gos_test::UnitDescriptor> unit = make();
    unit->config().health = 80;
    unit->config().levels = {4};
    // This overload takes a descriptor, so the component is written from its config: health 80 and
    // levels holding 4.
    ComponentItem* component = editor.addComponent(CHILD, *unit);
    ASSERT_NE(component, nullptr);
    EXPECT_EQ(component->getInstanceOptions().value(), 0x23U);
    // The path does not exist yet; the link is created through the squad and leader objects.
    ASSERT_NE(editor.setPropertyLink(at(CHILD, "squad.leader.target"), ROOT), nullptr);
    const std::string saved = saveAndReload(editor);

    // The reloaded configuration reads back into a descriptor as written.
    PrefabEditor reloaded(parseSection(saved));
    const SmartPointer<gos_test::UnitDescriptor> read = make();
    lumo::ReflectedObject config = read->getConfig();
    // Reads the saved properties into read's reflected config, checking the round trip from
    // descriptor to file to descriptor.
    reloaded.findComponent(CHILD, UNIT)->constructConfig(config, nullptr);
    EXPECT_EQ(read->config().health, 80);
    EXPECT_EQ(read->config().levels, std::vector<int>{4});
    EXPECT_EQ(read->config().squad.leader.target.getUuid(), ROOT);
    EXPECT_TRUE(capture.lines().empty());
}

TEST_F(PrefabEditorTest, InstanceOverrides_AppliedToThePrefab_BecomeItsValues)
{
    PrefabEditor editor(parseSection(prefab(OBJECTS, UNITS, PARENTS)));
    // The editor's section is loaded as a runtime prefab and placed in the fixture's world.
    const Tarn::Prefab::LoadResult loaded = Tarn::Prefab::load(editor.section());
    ASSERT_TRUE(loaded) << loaded.error;
    Tarn::PrefabInstance instance = loaded.prefab->instantiate(world(), Uuid::generate());
    ASSERT_TRUE(instance.setProperty(ROOT, UNIT, "health", stel::Variant(250)));
    ASSERT_TRUE(instance.setProperty(ROOT, UNIT, "speed", stel::Variant(2.5F)));
    ASSERT_TRUE(instance.setProperty(ROOT, UNIT, "title", stel::Variant(std::string("boss"))));
    // This change on CHILD's levels is made through the reflected config rather than by property
    // name, and it counts as an override like the three above.
    ASSERT_TRUE(instance.editComponent(
        CHILD, UNIT,
        [](lumo::ReflectedObject& config)
        { ASSERT_TRUE(config.findPropertyByName("levels").set(stel::Variant(std::vector<int>{7}))); }));
    // What the user reverted on the instance is no longer one of its overrides.
    ASSERT_TRUE(instance.revertProperty(ROOT, UNIT, "title"));

    // health, speed and the child's levels remain, since title was reverted, so three overrides
    // are applied.
    EXPECT_EQ(editor.applyOverrides(instance.getOverrides()), 3U);
    // Root's health is replaced in place, while speed and Child's levels, which were absent, are
    // appended after the existing properties.
    EXPECT_EQ(saveAndReload(editor),
              canonical(prefab(
                  OBJECTS,
                  "<component><objectIndex>0</objectIndex><config><property><name>health</name><value>250</value>"
                  "</property><property><name>levels</name><collection><item><value>1</value></item><item>"
                  "<value>2</value></item><item><value>3</value></item></collection></property><property>"
                  "<name>speed</name><value>2.5</value></property></config></component>"
                  "<component><objectIndex>1</objectIndex><config><property><name>squad</name><object>"
                  "<property><name>name</name><value>Alpha</value></property><property><name>leader</name>"
                  "<object><property><name>target</name><link>" +
                      ROOT_TEXT +
                      "</link></property></object>"
                      "</property></object></property><property><name>levels</name><collection><item><value>7"
                      "</value></item></collection></property></config></component>",
                  PARENTS)));

    // Placed from the changed prefab, an instance has those values with no overrides; the edited
    // instance moved over to it and reverted keeps them too.
    const Tarn::Prefab::LoadResult changed = Tarn::Prefab::load(editor.section());
    ASSERT_TRUE(changed) << changed.error;
    const Tarn::PrefabInstance placed = changed.prefab->instantiate(world(), Uuid::generate());
    // Reads the SampleUnitComponent config of a placed game object through the fixture's
    // objects().
    const auto unit = [this](Tarn::Kiln::GameObject gameObject)
    {
        return static_cast<const gos_test::SampleUnitComponent*>(
                   objects().getComponent(gameObject,
                                          Tarn::Kiln::NativeComponent<gos_test::SampleUnitComponent>::getType()))
            ->config();
    };
    EXPECT_EQ(unit(placed.getGameObject(ROOT)).health, 250);
    EXPECT_EQ(unit(placed.getGameObject(ROOT)).speed, 2.5F);
    // title keeps the component's own value because the reverted override never reached the
    // prefab.
    EXPECT_EQ(unit(placed.getGameObject(ROOT)).title, "unit");
    EXPECT_EQ(unit(placed.getGameObject(CHILD)).levels, std::vector<int>{7});
    // After moving to the changed prefab, reverting every override leaves the values, because they
    // are now the prefab's own.
    instance.update(changed.prefab);
    instance.revertAll();
    EXPECT_EQ(unit(instance.getGameObject(ROOT)).health, 250);
    EXPECT_TRUE(instance.getOverrides().empty());

    // Applying is one step back.
    ASSERT_TRUE(editor.undo());
    // One undo removes all three applied values at once, restoring the base text.
    EXPECT_EQ(renderSection(editor.section()), canonical(prefab(OBJECTS, UNITS, PARENTS)));
    // Applying an empty set of overrides changes nothing and returns 0.
    EXPECT_EQ(editor.applyOverrides(Tarn::OverrideRecords()), 0U);
    EXPECT_TRUE(capture.lines().empty());
}

TEST_F(PrefabEditorTest, DocumentedExample_RunsAsWritten)
{
    // The example of docs/editing_prefabs.md, on a file of the test's own.
    const std::string path = m_folder.write("outpost.prefab", prefab(OBJECTS, UNITS, PARENTS));
    PrefabEditor editor(Tarn::FS::Utils::openXmlSection(path, true));
    const Tarn::Uuid tower = Tarn::Uuid::generate();
    // The return values are left unchecked here; the checks after save show that the calls took
    // effect.
    editor.addGameObject("Tower", tower);
    editor.addComponent(tower, "SampleUnit");
    editor.setPropertyText({tower, "SampleUnit", "health"}, "250");
    editor.setPropertyText({tower, "SampleUnit", "squad.name"}, "Watch");
    // This selection is made before the duplication, the removal and the undo, and must still read
    // "Watch" after them.
    const auto selected = editor.select({tower, "SampleUnit", "squad.name"});

    const std::vector<Tarn::Uuid> copies = editor.duplicateGameObjects({tower});
    // Removing the copy's health and then undoing it puts the 250 back before the save.
    editor.removeProperty({copies[0], "SampleUnit", "health"});
    editor.undo();
    editor.save(path);

    EXPECT_EQ(editor.findProperty(*editor.selection(selected))->getSimpleValue(), "Watch");
    PrefabEditor reloaded(Tarn::FS::Utils::openXmlSection(path, true));
    EXPECT_EQ(reloaded.findProperty({copies[0], "SampleUnit", "health"})->getSimpleValue(), "250");
    EXPECT_EQ(reloaded.findProperty({copies[0], "SampleUnit", "squad.name"})->getSimpleValue(), "Watch");
    // Setting squad.name from text created squad as an Object property to hold it.
    EXPECT_EQ(reloaded.findProperty({tower, "SampleUnit", "squad"})->getType(), PropertyItem::PropertyType::Object);
    // A copy keeps the source's name, "Tower".
    EXPECT_EQ(reloaded.findGameObject(copies[0])->getName(), "Tower");
}

/// The content a long session is checked against: per game object (in entry order) its name and,
/// when it has a "SampleUnit" component, that component's "health" text (when set) and "levels".
struct ModelObject
{
    // The uuid ties a model entry to the game object it mirrors, in entry order.
    Uuid uuid;
    std::string name;
    bool unit = false;
    // health is empty when the component has no health property, which differs from a property
    // holding empty text.
    std::optional<std::string> health;
    // levels holds the simple value text of each element in order; an element added but not yet
    // set reads as "".
    std::vector<std::string> levels;
};
using Model = std::vector<ModelObject>;

Model readModel(const PrefabEditor& editor)
{
    Model model;
    const Tarn::Kiln::GameObjectPool* pool = editor.document().getGameObjects();
    // A missing pool yields an empty model rather than a failure.
    for (size_t index = 0; pool && index < pool->gameObjectsCount(); ++index)
    {
        ModelObject object;
        object.uuid = pool->gameObjectData(index)->getUuid();
        object.name = pool->gameObjectData(index)->getName();
        // health and levels are read only for objects that have the unit component; otherwise they
        // stay empty, as the model expects.
        if (editor.findComponent(object.uuid, UNIT))
        {
            object.unit = true;
            if (const PropertyItem* health = editor.findProperty(at(object.uuid, "health")))
            {
                object.health = health->getSimpleValue();
            }
            if (const PropertyItem* levels = editor.findProperty(at(object.uuid, "levels")))
            {
                for (size_t element = 0; element < levels->subItemsCount(); ++element)
                {
                    object.levels.push_back(levels->getSubItem(element)->getSimpleValue());
                }
            }
        }
        model.push_back(object);
    }
    return model;
}

// ASSERT_EQ on whole models compares vectors of ModelObject, which uses this operator.
bool operator==(const ModelObject& a, const ModelObject& b)
{
    return a.uuid == b.uuid && a.name == b.name && a.unit == b.unit && a.health == b.health && a.levels == b.levels;
}

TEST_F(PrefabEditorTest, LongRandomSession_MatchesModelThroughSavesReloadsAndUndo)
{
    // The fixed seed makes every run take the same 1000 steps, so a failing step reproduces.
    std::mt19937 random(20);
    // Returns a uniform index in 0..count-1. Every call site keeps count at least 1, because 0
    // would wrap count-1.
    const auto pick = [&random](size_t count) { return std::uniform_int_distribution<size_t>(0, count - 1)(random); };
    // The editor is held by pointer so that a reload can replace it mid-session.
    auto editor = std::make_unique<PrefabEditor>(gos_test::makeSection("prefab"));
    Model model;
    // history holds the model before each recorded step and mirrors the editor's undo steps, so an
    // undo can pop the matching model.
    std::vector<Model> history;
    // Returns the model indices of objects that have the unit component.
    const auto withUnit = [&model]
    {
        std::vector<size_t> found;
        for (size_t index = 0; index < model.size(); ++index)
        {
            if (model[index].unit)
            {
                found.push_back(index);
            }
        }
        return found;
    };
    for (int step = 0; step < 1000; ++step)
    {
        // Each case edits next while model still reads the current content; next becomes model
        // only after done is asserted.
        Model next = model;
        bool done = false;
        const std::vector<size_t> units = withUnit();
        // An empty model forces an addition. Otherwise there are 11 choices, with 10 going to
        // undo; cases 4 and 5 both set health, so that operation is drawn twice as often.
        switch (model.empty() ? 0 : pick(11))
        {
        case 0:
        {
            const Uuid uuid = Uuid::generate();
            // The step number makes each name unique across the session.
            const std::string name = "object" + std::to_string(step);
            done = editor->addGameObject(name, uuid) != nullptr;
            next.emplace_back();
            next.back().uuid = uuid;
            next.back().name = name;
            break;
        }
        case 1:
        {
            const size_t index = pick(model.size());
            done = editor->removeGameObject(model[index].uuid);
            // The removed object leaves the model with its component values; later entries shift
            // down, as the editor's entry order does.
            next.erase(next.begin() + static_cast<std::ptrdiff_t>(index));
            break;
        }
        case 2:
        {
            const size_t index = pick(model.size());
            const std::vector<Uuid> copies = editor->duplicateGameObjects({model[index].uuid});
            done = copies.size() == 1;
            if (done)
            {
                // The copy appears at the end with the source's name, component and values,
                // differing only in uuid.
                next.push_back(model[index]);
                next.back().uuid = copies.front();
            }
            break;
        }
        case 3:
        {
            const size_t index = pick(model.size());
            // This toggles the component. The added one has no health or levels, and the removed
            // one takes its values away, hence the resets below.
            done = model[index].unit ? editor->removeComponent(model[index].uuid, UNIT)
                                     : editor->addComponent(model[index].uuid, UNIT) != nullptr;
            next[index].unit = !model[index].unit;
            next[index].health.reset();
            next[index].levels.clear();
            break;
        }
        case 4:
        case 5:
        {
            if (units.empty())
            {
                // A skipped step runs no check and records nothing, while step still advances.
                continue;
            }
            const size_t index = units[pick(units.size())];
            const std::string value = std::to_string(step);
            done = editor->setPropertyText(at(model[index].uuid, "health"), value) != nullptr;
            next[index].health = value;
            break;
        }
        case 6:
        {
            if (units.empty())
            {
                continue;
            }
            const size_t index = units[pick(units.size())];
            // Removing health is attempted only when it is set, because the editor refuses a
            // missing property.
            if (!model[index].health)
            {
                continue;
            }
            done = editor->removeProperty(at(model[index].uuid, "health"));
            next[index].health.reset();
            break;
        }
        case 7:
        {
            if (units.empty())
            {
                continue;
            }
            const size_t index = units[pick(units.size())];
            const Uuid uuid = model[index].uuid;
            // With no levels property, the collection is created in one step from a live config
            // holding step as its only element.
            if (!editor->findProperty(at(uuid, "levels")))
            {
                // A collection is started from a live value.
                gos_test::SampleUnitComponent::Config config;
                config.levels = {step};
                done = editor->setPropertyValue(
                           at(uuid, "levels"),
                           lumo::ReflectedObject(stel::Variant(&config)).findPropertyByName("levels")) != nullptr;
                next[index].levels = {std::to_string(step)};
                break;
            }
            // Insertion positions run from 0 to size, so appending at the end is allowed.
            const size_t position = pick(model[index].levels.size() + 1);
            done = editor->addElement(at(uuid, "levels"), position) &&
                   editor->setPropertyText(at(uuid, "levels[" + std::to_string(position) + "]"), std::to_string(step));
            next[index].levels.insert(next[index].levels.begin() + static_cast<std::ptrdiff_t>(position),
                                      std::to_string(step));
            // addElement and setPropertyText are two undo steps, so the model first records the
            // state between them, an empty element at position; history then gets model, and then
            // between after the break.
            if (done)
            {
                // Two operations: the model's history gets the state between them too.
                Model between = model;
                between[index].levels.insert(between[index].levels.begin() + static_cast<std::ptrdiff_t>(position), "");
                history.push_back(model);
                model = between;
            }
            break;
        }
        case 8:
        {
            if (units.empty())
            {
                continue;
            }
            const size_t index = units[pick(units.size())];
            // This is a reference into next, so the edits below build the expected content.
            std::vector<std::string>& levels = next[index].levels;
            if (levels.empty())
            {
                continue;
            }
            // from and to both range over the current elements. The model removes the element and
            // then inserts it at to in the shortened list, e.g. a, b, c from 0 to 2 gives b, c, a,
            // matching the move-an-element case.
            const size_t from = pick(levels.size());
            const size_t to = pick(levels.size());
            if (pick(2) == 0)
            {
                done = editor->moveElement(at(model[index].uuid, "levels"), from, to);
                const std::string moved = levels[from];
                levels.erase(levels.begin() + static_cast<std::ptrdiff_t>(from));
                levels.insert(levels.begin() + static_cast<std::ptrdiff_t>(to), moved);
            }
            else
            {
                done = editor->removeProperty(at(model[index].uuid, "levels[" + std::to_string(from) + "]"));
                levels.erase(levels.begin() + static_cast<std::ptrdiff_t>(from));
            }
            break;
        }
        case 9:
        {
            // Only one pick in four goes on to clear, which keeps collections growing over the
            // session.
            if (units.empty() || pick(4) != 0)
            {
                continue;
            }
            const size_t index = units[pick(units.size())];
            if (!editor->findProperty(at(model[index].uuid, "levels")))
            {
                continue;
            }
            done = editor->clearCollection(at(model[index].uuid, "levels"));
            next[index].levels.clear();
            break;
        }
        default:
        {
            // An undo is tried only when the model has a matching history entry; after a reload,
            // both are empty.
            if (history.empty() || !editor->canUndo())
            {
                continue;
            }
            ASSERT_TRUE(editor->undo());
            model = history.back();
            history.pop_back();
            // The undone editor must read exactly the model saved before the step it reversed.
            ASSERT_EQ(readModel(*editor), model) << "step " << step << ": undo";
            continue;
        }
        }
        // An operation chosen to fit the model must not fail; done is asserted before the model
        // moves on.
        ASSERT_TRUE(done) << "step " << step;
        history.push_back(model);
        model = std::move(next);
        ASSERT_EQ(readModel(*editor), model) << "step " << step;
        // On steps 49, 99 and every 50th after, the session continues from the saved text. The
        // history is cleared because the new editor starts with no undo steps.
        if (step % 50 == 49)
        {
            // The saved file reloads to the same content; the session goes on from the reloaded file.
            const std::string text = saveAndReload(*editor);
            editor = std::make_unique<PrefabEditor>(parseSection(text));
            history.clear();
            ASSERT_EQ(readModel(*editor), model) << "step " << step << ": reloaded";
        }
    }
    // With adds and duplicates outweighing removals, the session ends with more than three game
    // objects.
    EXPECT_GT(model.size(), 3U);
}

} // namespace
