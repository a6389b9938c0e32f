#include "game_objects_serialization/prefab_format/game_object_data.h"

#include <string_view>
#include <utility>

#include "game_objects_serialization/host/framework/game_object.h"
#include "game_objects_serialization/prefab_format/prefab_tags.h"

namespace Tarn::Kiln
{

namespace
{
using namespace PrefabTags;

/// The seven state flag positions a stored "flags" value may hold.
constexpr unsigned long ALL_STATE_FLAGS = 0x7F;

unsigned int defaultFlagsValue()
{
    return static_cast<unsigned int>(GameObjectDescriptor::DEFAULT_USER_FLAGS.to_ulong());
}
} // namespace

GameObjectData::GameObjectData(SmartPointer<DataSection> section) : PrefabFormatItem(std::move(section)) {}

GameObjectData::~GameObjectData() = default;

std::string GameObjectData::getName() const
{
    return m_data->readString(NAME_TAG);
}

void GameObjectData::setName(const std::string& name)
{
    m_data->writeString(NAME_TAG, name);
}

Uuid GameObjectData::getUuid() const
{
    // fromString leaves the value as it was on text that is not a uuid, so that reads as nil.
    Uuid uuid;
    std::string scratch;
    uuid.fromString(m_data->readView(UUID_TAG, scratch).value_or(""));
    return uuid;
}

void GameObjectData::setUuid(const Uuid& uuid)
{
    m_data->writeString(UUID_TAG, uuid.toString());
}

std::bitset<7> GameObjectData::getFlags() const
{
    return std::bitset<7>(m_data->readUInt(FLAGS_TAG, defaultFlagsValue()) & ALL_STATE_FLAGS);
}

void GameObjectData::setFlags(const std::bitset<7>& flags)
{
    m_data->writeUInt(FLAGS_TAG, static_cast<unsigned int>(flags.to_ulong()));
}

SmartPointer<GameObjectDescriptor> GameObjectData::getDescriptor() const
{
    SmartPointer<GameObjectDescriptor> descriptor = makeSmart<GameObjectDescriptor>();
    descriptor->setName(getName());
    descriptor->setUuid(getUuid());
    // setFlags keeps only the user flags; the stored value may hold all seven positions.
    descriptor->setFlags(getFlags() & GameObjectDescriptor::USER_FLAGS_MASK);
    return descriptor;
}

void GameObjectData::setDescriptor(const SmartPointer<GameObjectDescriptor>& descriptor)
{
    if (descriptor)
    {
        setName(descriptor->getName());
        setUuid(descriptor->getUuid());
        setFlags(descriptor->getFlags());
    }
    else
    {
        setName(std::string());
        setUuid(GameObject::INVALID_UUID);
        setFlags(GameObjectDescriptor::DEFAULT_USER_FLAGS);
    }
}

void GameObjectData::copyTo(GameObjectData& target) const
{
    if (&target == this)
    {
        return;
    }
    // Read first: the target may stand on this entry's own section.
    const std::string name = getName();
    const Uuid uuid = getUuid();
    const std::bitset<7> flags = getFlags();
    target.m_data->delChildren();
    target.setName(name);
    target.setUuid(uuid);
    target.setFlags(flags);
}

} // namespace Tarn::Kiln
