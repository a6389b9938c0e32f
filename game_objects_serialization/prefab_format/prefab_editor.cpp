/*
 * Edits a prefab document in place: game objects are addressed by uuid, components by owner and
 * type, and configuration properties by path text such as "items[2].name". Each changing operation
 * builds an Edit before it changes anything and commits it afterwards, so the snapshot taken
 * beforehand becomes one undo step and the redo list is dropped. Snapshots hold a deep copy of the
 * data section together with the tracked selections. undo and redo copy a snapshot back into the
 * same section and rebuild the PrefabFormat over it. Selections are property addresses that are
 * kept in step with element inserts, moves and removals.
 */
#include "game_objects_serialization/prefab_format/prefab_editor.h"

#include <algorithm>
#include <charconv>
#include <tuple>
#include <utility>

#include "game_objects_serialization/descriptors/component_descriptor.h"
#include "game_objects_serialization/override_records/override_records.h"

namespace Tarn::Kiln
{

/// One step of a property path: a member name, or a collection element's index.
struct PrefabEditor::Step
{
    std::string name;
    // INVALID_INDEX marks a member step, and parsePath rejects an index equal to it, so an element
    // step never carries this value.
    size_t index = INVALID_INDEX;

    bool isIndex() const { return index != INVALID_INDEX; }
    bool operator==(const Step&) const = default;
};

/// One changing operation: the snapshot taken before it goes onto the undo list when the
/// operation commits. An operation that fails before changing anything does not commit.
class PrefabEditor::Edit
{
public:
    // A snapshot is taken only while the undo limit is above zero; with a limit of 0, m_before
    // stays empty and commit records nothing.
    explicit Edit(PrefabEditor& editor) : m_editor(editor)
    {
        if (m_editor.m_undoLimit > 0)
        {
            m_before = m_editor.snapshot();
        }
    }

    // Redo is cleared even when nothing is recorded, because any committed change makes the redo
    // snapshots stale. With a limit of 3, a fourth commit drops the oldest snapshot. An Edit that
    // is never committed just discards its snapshot and leaves both lists alone.
    void commit()
    {
        m_editor.m_redo.clear();
        if (m_before.isEmpty())
        {
            return;
        }
        m_editor.m_undo.push_back(std::move(m_before));
        while (m_editor.m_undo.size() > m_editor.m_undoLimit)
        {
            m_editor.m_undo.pop_front();
        }
    }

private:
    PrefabEditor& m_editor;
    Snapshot m_before;
};

namespace
{

/// The text of a path made of `steps`.
template <class Steps>
std::string pathText(const Steps& steps, size_t count)
{
    // `count` lets a caller write a prefix of the steps. For the steps a, [2], b, a count of 2
    // gives "a[2]" and a count of 3 gives "a[2].b". Only a member after the first step gets a dot.
    std::string text;
    for (size_t index = 0; index < count; ++index)
    {
        if (steps[index].isIndex())
        {
            text += "[" + std::to_string(steps[index].index) + "]";
        }
        else
        {
            text += (index == 0 ? "" : ".") + steps[index].name;
        }
    }
    return text;
}

/// The sub-item of `item` that `step` names: an element of a collection, a member of an object.
template <class Step>
PropertyItem* childOf(const PropertyItem& item, const Step& step)
{
    // An index step reaches only into a collection, and only below its size. A member step reaches
    // only into an object, where the first sub-item with that name wins.
    if (step.isIndex())
    {
        return item.getType() == PropertyItem::PropertyType::Collection && step.index < item.subItemsCount()
                   ? item.getSubItem(step.index)
                   : nullptr;
    }
    if (item.getType() != PropertyItem::PropertyType::Object)
    {
        return nullptr;
    }
    for (size_t index = 0; index < item.subItemsCount(); ++index)
    {
        if (item.getSubItem(index)->getPropertyName() == step.name)
        {
            return item.getSubItem(index);
        }
    }
    return nullptr;
}

/// The index of `child` among the sub-items of `item`; the count when it is none of them.
size_t subItemIndex(const PropertyItem& item, const PropertyItem* child)
{
    // Matches by pointer, so only the very sub-item given is found, never an equal one.
    size_t index = 0;
    while (index < item.subItemsCount() && item.getSubItem(index) != child)
    {
        ++index;
    }
    return index;
}

/// Sets every link below `item` whose target is a key of `targets` to that key's value.
void relinkItem(PropertyItem& item, const std::map<Uuid, Uuid>& targets)
{
    // Link values that do not parse as a uuid are left unchanged. Items that are not links are
    // searched through their sub-items to any depth.
    if (item.getType() == PropertyItem::PropertyType::Link)
    {
        Uuid uuid;
        if (uuid.fromString(item.getLinkValue()))
        {
            if (const auto found = targets.find(uuid); found != targets.end())
            {
                item.setLinkValue(found->second.toString());
            }
        }
        return;
    }
    for (size_t index = 0; index < item.subItemsCount(); ++index)
    {
        relinkItem(*item.getSubItem(index), targets);
    }
}

// Relinks every configuration property of the component.
void relinkComponent(ComponentItem& component, const std::map<Uuid, Uuid>& targets)
{
    for (size_t index = 0; index < component.propertiesCount(); ++index)
    {
        relinkItem(*component.getProperty(index), targets);
    }
}

/// Calls `visit(pool, index)` for every component of every pool, last first within a pool, so
/// that `visit` may remove the component it is given.
template <class Visit>
void forEachComponentBackwards(ComponentPoolStorage* storage, Visit visit)
{
    // Going from the last index down means that removing the visited component shifts only
    // components that were already visited. The pool count is read again on each pass.
    if (!storage)
    {
        return;
    }
    for (size_t poolIndex = 0; poolIndex < storage->poolsCount(); ++poolIndex)
    {
        ComponentPool& pool = *storage->getComponentPool(poolIndex);
        for (size_t index = pool.itemsCount(); index-- > 0;)
        {
            visit(pool, index);
        }
    }
}

} // namespace

// The game object's uuid text, the component type and the property path, joined by "/".
std::string PropertyAddress::toString() const
{
    return gameObject.toString() + "/" + component + "/" + path;
}

// The document is built over m_section, the member, because the parameter has already been moved
// from at that point.
PrefabEditor::PrefabEditor(SmartPointer<DataSection> section)
    : m_section(std::move(section)), m_document(std::make_unique<PrefabFormat>(m_section))
{
}

PrefabEditor::~PrefabEditor() = default;

// Fails when there is no section.
bool PrefabEditor::save(const std::string& path) const
{
    return m_section && m_section->writeToNativeFile(path);
}

// ---- paths --------------------------------------------------------------------------------------

std::vector<PrefabEditor::Step> PrefabEditor::parsePath(const std::string& path)
{
    // Grammar: a member name first, then ".name" or "[n]" steps in any order. For example,
    // "a.b[2]" gives a, b, [2]. Anything malformed gives an empty vector, which callers treat as
    // no path: "[0]", "a..b", "a[]", "a[x]", "a]" and "" all do.
    std::vector<Step> steps;
    size_t at = 0;
    while (at < path.size())
    {
        if (path[at] == '[')
        {
            const size_t close = path.find(']', at);
            size_t index = 0;
            const char* first = path.data() + at + 1;
            // Without a ']' the range is empty, so from_chars reads nothing; the check below
            // rejects that case anyway.
            const char* last = path.data() + (close == std::string::npos ? at + 1 : close);
            const auto [end, error] = std::from_chars(first, last, index);
            // The brackets must hold decimal digits and nothing else, must follow an earlier step,
            // and must not hold the sentinel value.
            if (close == std::string::npos || steps.empty() || error != std::errc() || end != last || first == last ||
                index == INVALID_INDEX)
            {
                return {};
            }
            steps.push_back(Step{std::string(), index});
            // Jumps past the ']'; the next step may be another index or a ".name".
            at = close + 1;
            continue;
        }
        if (!steps.empty())
        {
            // A member name after the first step follows a ".".
            if (path[at] != '.')
            {
                return {};
            }
            ++at;
        }
        // A name runs up to the next '.', '[' or ']', or to the end of the text.
        const size_t end = std::min(path.find_first_of(".[]", at), path.size());
        // An empty name, or a name followed directly by ']', as in "a.]", is malformed.
        if (end == at || (end < path.size() && path[end] == ']'))
        {
            return {};
        }
        steps.push_back(Step{path.substr(at, end - at), INVALID_INDEX});
        at = end;
    }
    return steps;
}

// First follows the longest prefix of the path that already exists and returns the item when all
// of it does. Otherwise, when `create` is set, it makes the missing trailing members. For example,
// with "a.b.c" where a is an object and b is missing, it adds b under a typed as an object, then
// adds c under b.
PropertyItem* PrefabEditor::walk(const PropertyAddress& address, bool create)
{
    ComponentItem* component = findComponent(address.gameObject, address.component);
    const std::vector<Step> steps = parsePath(address.path);
    if (!component || steps.empty() || steps.front().isIndex())
    {
        return nullptr;
    }
    PropertyItem* item = component->findProperty(steps.front().name);
    // `found` counts the steps matched so far. A missing top-level property leaves item null and
    // found at 0.
    size_t found = item ? 1 : 0;
    for (; item && found < steps.size(); ++found)
    {
        PropertyItem* next = childOf(*item, steps[found]);
        if (!next)
        {
            break;
        }
        item = next;
    }
    if (found == steps.size())
    {
        return item;
    }
    // Only members can be made: an element is added to its collection on purpose (addElement),
    // and a member only inside an object.
    const bool creatable = std::none_of(steps.begin() + static_cast<std::ptrdiff_t>(found), steps.end(),
                                        [](const Step& step) { return step.isIndex(); });
    // A null item here means the top-level property itself is missing, and it is then made through
    // addConfigProperty.
    if (!create || !creatable || (item && item->getType() != PropertyItem::PropertyType::Object))
    {
        return nullptr;
    }
    for (; found < steps.size(); ++found)
    {
        PropertyItem* made = nullptr;
        if (item)
        {
            made = item->addSubItem();
            made->setPropertyName(steps[found].name);
        }
        else
        {
            made = component->addConfigProperty(steps[found].name);
        }
        if (found + 1 < steps.size())
        {
            // Only intermediate members are typed as objects so that the next step can sit inside
            // them. The last one keeps the type it was made with, for the caller to write.
            made->setType(PropertyItem::PropertyType::Object);
        }
        item = made;
    }
    return item;
}

PropertyItem* PrefabEditor::findProperty(const PropertyAddress& address) const
{
    // With create false, walk only looks items up and makes nothing.
    return const_cast<PrefabEditor*>(this)->walk(address, false);
}

PropertyItem* PrefabEditor::findCollection(const PropertyAddress& address) const
{
    PropertyItem* item = findProperty(address);
    return item && item->getType() == PropertyItem::PropertyType::Collection ? item : nullptr;
}

// ---- game objects -------------------------------------------------------------------------------

GameObjectPool* PrefabEditor::gameObjects()
{
    // The pool is made on demand. It is called only inside an Edit, so that a pool made here is
    // part of the undo step.
    GameObjectPool* pool = m_document->getGameObjects();
    return pool ? pool : m_document->createGameObjectPool();
}

ComponentPoolStorage* PrefabEditor::components()
{
    ComponentPoolStorage* storage = m_document->getComponents();
    return storage ? storage : m_document->createComponentPoolStorage();
}

// A linear scan that returns the first match. A nil uuid never matches, even against a game object
// stored with a nil uuid.
size_t PrefabEditor::gameObjectIndex(const Uuid& uuid) const
{
    const GameObjectPool* pool = m_document->getGameObjects();
    if (!pool || uuid.isNil())
    {
        return INVALID_INDEX;
    }
    for (size_t index = 0; index < pool->gameObjectsCount(); ++index)
    {
        if (pool->gameObjectData(index)->getUuid() == uuid)
        {
            return index;
        }
    }
    return INVALID_INDEX;
}

GameObjectData* PrefabEditor::findGameObject(const Uuid& uuid) const
{
    const size_t index = gameObjectIndex(uuid);
    return index == INVALID_INDEX ? nullptr : m_document->getGameObjects()->gameObjectData(index);
}

GameObjectData* PrefabEditor::addGameObject(const std::string& name, const Uuid& uuid, const std::bitset<7>& flags)
{
    // Every refusal happens before the Edit is built, so a refused call leaves undo and redo
    // unchanged.
    if (uuid.isNil() || findGameObject(uuid) || !m_document->isValid())
    {
        return nullptr;
    }
    Edit edit(*this);
    GameObjectData* entry = gameObjects()->addGameObject(nullptr);
    entry->setName(name);
    entry->setUuid(uuid);
    entry->setFlags(flags);
    edit.commit();
    return entry;
}

template <class Change>
bool PrefabEditor::editGameObject(const Uuid& uuid, Change change)
{
    // An unknown uuid returns false without an Edit. A known one always commits, even when the
    // value written is the same as before.
    GameObjectData* entry = findGameObject(uuid);
    if (!entry)
    {
        return false;
    }
    Edit edit(*this);
    change(*entry);
    edit.commit();
    return true;
}

bool PrefabEditor::setGameObjectName(const Uuid& uuid, const std::string& name)
{
    return editGameObject(uuid, [&name](GameObjectData& entry) { entry.setName(name); });
}

bool PrefabEditor::setGameObjectFlags(const Uuid& uuid, const std::bitset<7>& flags)
{
    return editGameObject(uuid, [&flags](GameObjectData& entry) { entry.setFlags(flags); });
}

std::vector<Uuid> PrefabEditor::duplicateGameObjects(const std::vector<Uuid>& sources)
{
    // Maps each source's index to its copy's index. All sources are checked before anything
    // changes: an unknown uuid or a repeated one gives an empty result and leaves the document
    // alone.
    std::map<size_t, size_t> copies;
    for (const Uuid& uuid : sources)
    {
        const size_t index = gameObjectIndex(uuid);
        if (index == INVALID_INDEX || !copies.emplace(index, INVALID_INDEX).second)
        {
            return {};
        }
    }
    if (sources.empty())
    {
        return {};
    }
    Edit edit(*this);
    GameObjectPool& pool = *gameObjects();
    std::vector<Uuid> created;
    std::map<Uuid, Uuid> targets;
    for (const Uuid& uuid : sources)
    {
        // Copies are appended in the order of `sources`, each with a freshly generated uuid. For
        // example, sources at indices 0 and 2 in a pool of 3 get copies at 3 and 4.
        const size_t index = gameObjectIndex(uuid);
        GameObjectData* copy = pool.addGameObject(nullptr);
        pool.gameObjectData(index)->copyTo(*copy);
        copy->setUuid(created.emplace_back(Uuid::generate()));
        // The copy is recorded as the last entry of the pool.
        copies[index] = pool.gameObjectsCount() - 1;
        targets.emplace(uuid, created.back());
    }
    if (ComponentPoolStorage* storage = m_document->getComponents())
    {
        for (size_t poolIndex = 0; poolIndex < storage->poolsCount(); ++poolIndex)
        {
            ComponentPool& components = *storage->getComponentPool(poolIndex);
            // The count is taken before copying so that the components added to this pool are not
            // copied again.
            const size_t count = components.itemsCount();
            for (size_t index = 0; index < count; ++index)
            {
                const ComponentItem& source = *components.getComponentItem(index);
                const auto copied = copies.find(source.getGameObjectIndex());
                if (copied == copies.end())
                {
                    continue;
                }
                // The owner is set after copyTo so that the copy belongs to the new game object
                // whatever copyTo carried over. For example, a component of the source at 2 is
                // owned by 4, and its link to the source at 0 now points to the copy at 3.
                ComponentItem& copy = *components.addComponent(copied->second);
                source.copyTo(copy);
                copy.setGameObjectIndex(copied->second);
                // Links among the copied game objects join the copies; links to others stay.
                relinkComponent(copy, targets);
            }
        }
    }
    edit.commit();
    return created;
}

bool PrefabEditor::removeGameObject(const Uuid& uuid)
{
    // Components of the removed game object go away. Owners above it move down by one to match the
    // game object indices after the removal; for example, removing index 1 of 3 turns owner 2 into
    // 1. Owners of INVALID_INDEX are left as they are.
    const size_t removed = gameObjectIndex(uuid);
    if (removed == INVALID_INDEX)
    {
        return false;
    }
    Edit edit(*this);
    forEachComponentBackwards(m_document->getComponents(),
                              [removed](ComponentPool& pool, size_t index)
                              {
                                  ComponentItem& item = *pool.getComponentItem(index);
                                  const size_t owner = item.getGameObjectIndex();
                                  if (owner == removed)
                                  {
                                      pool.removeComponent(index);
                                  }
                                  else if (owner > removed && owner != INVALID_INDEX)
                                  {
                                      item.setGameObjectIndex(owner - 1);
                                  }
                              });
    m_document->getGameObjects()->removeGameObject(removed);
    // A link to the removed game object would reach nothing, or a game object given its uuid
    // later: it is made a link to none, as the editor shows it.
    const std::map<Uuid, Uuid> none{{uuid, Uuid()}};
    forEachComponentBackwards(m_document->getComponents(), [&none](ComponentPool& pool, size_t index)
                              { relinkComponent(*pool.getComponentItem(index), none); });
    edit.commit();
    return true;
}

// ---- components ---------------------------------------------------------------------------------

ComponentItem* PrefabEditor::findComponent(const Uuid& gameObject, const std::string& type) const
{
    // Finds only the first component of that type on the owner, searching pools in storage order
    // and items in pool order.
    const size_t owner = gameObjectIndex(gameObject);
    const ComponentPoolStorage* storage = m_document->getComponents();
    if (owner == INVALID_INDEX || !storage)
    {
        return nullptr;
    }
    // Every pool of the type: a prefab written elsewhere may hold more than one.
    for (size_t poolIndex = 0; poolIndex < storage->poolsCount(); ++poolIndex)
    {
        const ComponentPool& pool = *storage->getComponentPool(poolIndex);
        if (pool.getComponentType() != type)
        {
            continue;
        }
        for (size_t index = 0; index < pool.itemsCount(); ++index)
        {
            if (pool.getComponentItem(index)->getGameObjectIndex() == owner)
            {
                return pool.getComponentItem(index);
            }
        }
    }
    return nullptr;
}

ComponentItem* PrefabEditor::addComponent(const Uuid& gameObject, const std::string& type)
{
    const size_t owner = gameObjectIndex(gameObject);
    // A game object holds at most one component of a type, so a second add of the same type is
    // refused.
    if (owner == INVALID_INDEX || findComponent(gameObject, type))
    {
        return nullptr;
    }
    Edit edit(*this);
    ComponentItem* item = appendComponent(owner, type);
    edit.commit();
    return item;
}

ComponentItem* PrefabEditor::appendComponent(size_t owner, const std::string& type)
{
    // May make the storage and the pool. Callers run it inside an Edit so that this is undone with
    // the add.
    ComponentPoolStorage& storage = *components();
    ComponentPool* pool = storage.findComponentPool(type);
    if (!pool)
    {
        pool = storage.createComponentPool(type);
    }
    return pool->addComponent(owner);
}

ComponentItem* PrefabEditor::addComponent(const Uuid& gameObject, IComponentDescriptor& descriptor)
{
    const size_t owner = gameObjectIndex(gameObject);
    const std::string type = descriptor.getName();
    if (owner == INVALID_INDEX || findComponent(gameObject, type))
    {
        return nullptr;
    }
    Edit edit(*this);
    ComponentItem* item = appendComponent(owner, type);
    // The new component starts with the descriptor's instance options and configuration.
    item->setInstanceOptions(descriptor.getInstanceOptions());
    item->setConfig(descriptor.getConfig());
    edit.commit();
    return item;
}

bool PrefabEditor::removeComponent(const Uuid& gameObject, const std::string& type)
{
    const ComponentItem* component = findComponent(gameObject, type);
    if (!component)
    {
        return false;
    }
    Edit edit(*this);
    bool removed = false;
    // Matches by pointer, so only the component found above goes, and `removed` stops any further
    // removal. The result is what the pool's removeComponent reports.
    forEachComponentBackwards(m_document->getComponents(),
                              [&](ComponentPool& pool, size_t index)
                              {
                                  if (!removed && pool.getComponentItem(index) == component)
                                  {
                                      removed = pool.removeComponent(index);
                                  }
                              });
    edit.commit();
    return removed;
}

// ---- properties ---------------------------------------------------------------------------------

template <class Write>
PropertyItem* PrefabEditor::writeProperty(const PropertyAddress& address, Write write)
{
    // The Edit comes before walk because walk may create members. When no item is reached, walk
    // has made nothing and the snapshot is discarded uncommitted.
    Edit edit(*this);
    PropertyItem* item = walk(address, true);
    if (item)
    {
        write(*item);
        edit.commit();
    }
    return item;
}

PropertyItem* PrefabEditor::setPropertyText(const PropertyAddress& address, const std::string& text)
{
    return writeProperty(address, [&text](PropertyItem& item) { item.setSimpleValue(text); });
}

PropertyItem* PrefabEditor::setPropertyValue(const PropertyAddress& address, const lumo::BoundProperty& property)
{
    // Elements carry no asset mark, as a written collection's do not.
    const std::vector<Step> steps = parsePath(address.path);
    const bool named = !steps.empty() && !steps.back().isIndex();
    return writeProperty(address,
                         [&property, named](PropertyItem& item)
                         {
                             item.setValue(property);
                             if (named)
                             {
                                 item.setIsAsset(propertyIsAsset(property));
                             }
                         });
}

PropertyItem* PrefabEditor::setPropertyLink(const PropertyAddress& address, const Uuid& target)
{
    return writeProperty(address, [&target](PropertyItem& item) { item.setLinkValue(target.toString()); });
}

bool PrefabEditor::setPropertyAsset(const PropertyAddress& address, bool isAsset)
{
    // Unlike the setters, this creates nothing: a missing property gives false.
    PropertyItem* item = findProperty(address);
    if (!item)
    {
        return false;
    }
    Edit edit(*this);
    item->setIsAsset(isAsset);
    edit.commit();
    return true;
}

PropertyItem* PrefabEditor::addElement(const PropertyAddress& collection, size_t index)
{
    PropertyItem* item = findCollection(collection);
    if (!item)
    {
        return nullptr;
    }
    // An index past the end is clamped, so the element is appended. Selections at or after the
    // insert point move up one; for example, with an insert at 2, [1] stays and [2] becomes [3].
    const size_t at = std::min(index, item->subItemsCount());
    Edit edit(*this);
    PropertyItem* element = item->insertSubItem(at);
    adjustSelections(collection, [at](size_t old) { return old >= at ? old + 1 : old; });
    edit.commit();
    return element;
}

bool PrefabEditor::moveElement(const PropertyAddress& collection, size_t from, size_t to)
{
    PropertyItem* item = findCollection(collection);
    if (!item || from >= item->subItemsCount() || to >= item->subItemsCount())
    {
        return false;
    }
    Edit edit(*this);
    item->moveSubItem(from, to);
    adjustSelections(collection,
                     [from, to](size_t old)
                     {
                         if (old == from)
                         {
                             return to;
                         }
                         if (from < to && old > from && old <= to)
                         {
                             return old - 1;
                         }
                         if (to < from && old >= to && old < from)
                         {
                             return old + 1;
                         }
                         return old;
                     });
    edit.commit();
    return true;
}

bool PrefabEditor::clearCollection(const PropertyAddress& collection)
{
    PropertyItem* item = findCollection(collection);
    if (!item)
    {
        return false;
    }
    Edit edit(*this);
    item->clearSubItems();
    // Every selection into the collection's elements is marked lost.
    adjustSelections(collection, [](size_t) { return INVALID_INDEX; });
    edit.commit();
    return true;
}

bool PrefabEditor::removeProperty(const PropertyAddress& address)
{
    PropertyItem* item = findProperty(address);
    if (!item)
    {
        return false;
    }
    const std::vector<Step> steps = parsePath(address.path);
    // The parent address is the path without its last step, for example "items" for "items[2]". It
    // is used only when the property is nested.
    const PropertyAddress parent{address.gameObject, address.component, pathText(steps, steps.size() - 1)};
    Edit edit(*this);
    if (steps.size() == 1)
    {
        ComponentItem& component = *findComponent(address.gameObject, address.component);
        size_t index = 0;
        // The item came from this component's properties through findProperty, so this search
        // stops at it.
        while (component.getProperty(index) != item)
        {
            ++index;
        }
        component.removeConfigProperty(index);
    }
    else
    {
        PropertyItem& owner = *findProperty(parent);
        const size_t index = subItemIndex(owner, item);
        owner.removeSubItem(index);
        if (steps.back().isIndex())
        {
            // The selection of the removed element is lost, and later elements move down one.
            // Removing a member changes no selection: a selection below it resolves to null until
            // the member exists again.
            adjustSelections(parent, [index](size_t old)
                             { return old == index ? INVALID_INDEX : (old > index ? old - 1 : old); });
        }
    }
    edit.commit();
    return true;
}

size_t PrefabEditor::applyOverrides(const OverrideRecords& overrides)
{
    // Overrides naming a component that is not found, or carrying a null value, are skipped. The
    // count returned is the number of properties written.
    struct Override
    {
        ComponentItem* component;
        Uuid gameObject;
        std::string type;
        std::string property;
        SmartPointer<DataSection> value;
    };
    std::vector<Override> found;
    for (const auto& [uuid, gameObject] : overrides)
    {
        for (const auto& [type, component] : gameObject)
        {
            ComponentItem* item = findComponent(uuid, type);
            for (const auto& [property, value] : component)
            {
                if (item && value)
                {
                    found.push_back(Override{item, uuid, type, property, value});
                }
            }
        }
    }
    if (found.empty())
    {
        return 0;
    }
    // The records are hashed: a defined order makes the same overrides write the same file.
    std::sort(found.begin(), found.end(),
              [](const Override& a, const Override& b)
              { return std::tie(a.gameObject, a.type, a.property) < std::tie(b.gameObject, b.type, b.property); });
    // Reached only when there is something to write, so an empty result adds no undo step. A
    // missing property is made at the top level of the configuration.
    Edit edit(*this);
    for (const Override& entry : found)
    {
        PropertyItem* item = entry.component->findProperty(entry.property);
        if (!item)
        {
            item = entry.component->addConfigProperty(entry.property);
        }
        item->setValueFrom(entry.value);
    }
    edit.commit();
    return found.size();
}

// ---- selections ---------------------------------------------------------------------------------

PrefabEditor::SelectionId PrefabEditor::select(const PropertyAddress& address)
{
    // Ids come from a counter and are not reused within one editor.
    const SelectionId id = m_nextSelection++;
    m_selections.emplace(id, Snapshot::Tracked{address, false});
    return id;
}

void PrefabEditor::deselect(SelectionId id)
{
    m_selections.erase(id);
}

const PropertyAddress* PrefabEditor::selection(SelectionId id) const
{
    const auto found = m_selections.find(id);
    // Gives null for an unknown id and for a selection whose element was removed or cleared.
    return found == m_selections.end() || found->second.lost ? nullptr : &found->second.address;
}

PropertyItem* PrefabEditor::resolve(SelectionId id) const
{
    const PropertyAddress* address = selection(id);
    return address ? findProperty(*address) : nullptr;
}

// Touches only selections on the same game object and component whose path starts with the
// collection's steps followed at once by an index step. For example, with collection "items" and a
// change of 3 to 4, the selection "items[3].name" becomes "items[4].name". A change to
// INVALID_INDEX marks the selection lost.
template <class Change>
void PrefabEditor::adjustSelections(const PropertyAddress& collection, Change change)
{
    const std::vector<Step> prefix = parsePath(collection.path);
    for (auto& [id, tracked] : m_selections)
    {
        if (tracked.lost || tracked.address.gameObject != collection.gameObject ||
            tracked.address.component != collection.component)
        {
            continue;
        }
        std::vector<Step> steps = parsePath(tracked.address.path);
        if (steps.size() <= prefix.size() || !steps[prefix.size()].isIndex() ||
            !std::equal(prefix.begin(), prefix.end(), steps.begin()))
        {
            continue;
        }
        const size_t index = change(steps[prefix.size()].index);
        if (index == INVALID_INDEX)
        {
            tracked.lost = true;
            continue;
        }
        steps[prefix.size()].index = index;
        tracked.address.path = pathText(steps, steps.size());
    }
}

// ---- snapshots and undo -------------------------------------------------------------------------

PrefabEditor::Snapshot PrefabEditor::snapshot() const
{
    Snapshot snapshot;
    if (m_section)
    {
        // A deep copy under a fresh root section, so later edits to m_section do not reach the
        // snapshot.
        snapshot.m_content = SmartPointer<DataSection>(new XMLSection(ROOT_SECTION_TAG));
        snapshot.m_content->copy(m_section);
    }
    snapshot.m_selections = m_selections;
    return snapshot;
}

void PrefabEditor::restore(const Snapshot& snapshot)
{
    if (!m_section || !snapshot.m_content)
    {
        return;
    }
    // The content is copied into the same section object, so m_section itself stays the one the
    // editor was given.
    m_section->copy(snapshot.m_content);
    // The document is replaced, so callers look up items again after undo or redo rather than keep
    // ones from before.
    rebuild();
    // Only selections that still exist are restored: ones deselected since the snapshot stay gone,
    // and ones made later keep their current state.
    for (const auto& [id, tracked] : snapshot.m_selections)
    {
        if (const auto found = m_selections.find(id); found != m_selections.end())
        {
            found->second = tracked;
        }
    }
}

void PrefabEditor::rebuild()
{
    m_document = std::make_unique<PrefabFormat>(m_section);
}

bool PrefabEditor::undo()
{
    if (m_undo.empty())
    {
        return false;
    }
    // The current state is saved for redo before the older one is restored.
    m_redo.push_back(snapshot());
    restore(m_undo.back());
    m_undo.pop_back();
    return true;
}

bool PrefabEditor::redo()
{
    if (m_redo.empty())
    {
        return false;
    }
    // The mirror of undo: the current state goes back onto the undo list before the redo snapshot
    // is restored.
    m_undo.push_back(snapshot());
    restore(m_redo.back());
    m_redo.pop_back();
    return true;
}

void PrefabEditor::setUndoLimit(size_t limit)
{
    m_undoLimit = limit;
    // The oldest steps go first. A limit of 0 empties the list and stops further snapshots, since
    // Edit takes one only while the limit is above zero.
    while (m_undo.size() > m_undoLimit)
    {
        m_undo.pop_front();
    }
}

} // namespace Tarn::Kiln
