#pragma once

#include <functional>
#include <string>
#include <vector>

#include "game_objects_serialization/host/framework/game_object.h"
#include "game_objects_serialization/host/gos_host_export.h"
#include "game_objects_serialization/host/uuid.h"

namespace Tarn::Kiln
{

class ILinkConfig;

/// @brief A game object that a link may be set to, as the editor lists it.
struct GameObjectItem
{
    std::string name;
    GameObject gameObject;
    Uuid uuid;

    bool operator==(const GameObjectItem&) const = default;
};

/// Lists the game objects that `link` may be set to; set by the editor, which knows the prefab
/// being edited.
using GameObjectItemsProvider = std::function<std::vector<GameObjectItem>(const ILinkConfig& link)>;

/// @brief A reference from a component's configuration to another game object.
///
/// The link uuid names the target: inside a prefab it is the prefab-local uuid of another game
/// object of the prefab (combined with the instance uuid when an instance is made), unless the
/// direct flag says it names the target as it is; or it is one of the two markers, standing for
/// the parent and for the top-most ancestor of the game object that receives the component. The
/// nil uuid (GameObject::INVALID_UUID) means "no target". When a live component is made, the
/// resolved target is written into the link; until then it is INVALID_GAME_OBJECT.
///
/// A link is a plain value: copying it copies the uuid, the direct flag and the resolved target.
class GOS_HOST_API ILinkConfig
{
public:
    /// Stands for the parent of the game object that receives the component:
    /// 00000000-0000-0000-0000-000000000001.
    static const Uuid EXTERNAL_PARENT_MARKER_UUID;
    /// Stands for the top-most ancestor of the game object that receives the component:
    /// 00000000-0000-0000-0000-000000000002.
    /// Neither marker has the version bits of a generated (version 4) or combined (version 8)
    /// uuid, so no game object's uuid is ever mistaken for one.
    static const Uuid EXTERNAL_ROOT_MARKER_UUID;

    explicit ILinkConfig(const Uuid& uuid = Uuid()) : m_uuid(uuid) {}
    virtual ~ILinkConfig();

    /// True when the link targets an asset rather than a game object of the world.
    virtual bool isAssetLink() const = 0;
    /// Whether `gameObject` may be offered as a target of this link.
    virtual bool accepts(const GameObject& gameObject) const = 0;

    const Uuid& getUuid() const noexcept { return m_uuid; }
    void setUuid(const Uuid& uuid) noexcept { m_uuid = uuid; }
    /// False (the default): the uuid is prefab-local. True: it names the target directly.
    bool isDirect() const noexcept { return m_direct; }
    void setDirect(bool direct) noexcept { m_direct = direct; }
    /// The resolved target; INVALID_GAME_OBJECT until resolved.
    GameObject getGameObject() const noexcept { return m_gameObject; }
    void setGameObject(GameObject gameObject) noexcept { m_gameObject = gameObject; }

    /// False for the nil uuid, which names no target.
    bool isUuidValid() const noexcept { return !m_uuid.isNil(); }

    /// Display text, the first that applies: the resolved target's name (when the target is a
    /// live game object with a name); "None" for the nil uuid; "ExternalParent" or "ExternalRoot"
    /// for a marker; the name of the game object item with the link's uuid; the uuid as text.
    std::string getLabel() const;

    /// The game objects the editor may offer as targets, from the provider; empty when none is
    /// set. Not filtered: callers apply accepts().
    std::vector<GameObjectItem> getGameObjectItems() const;

    /// Sets the process-wide provider of game object items (an empty one turns it off) and
    /// returns the previous one. Thread-safe.
    static GameObjectItemsProvider setGameObjectItemsProvider(GameObjectItemsProvider provider);

protected:
    ILinkConfig(const ILinkConfig&) = default;
    ILinkConfig& operator=(const ILinkConfig&) = default;

private:
    Uuid m_uuid;
    bool m_direct = false;
    GameObject m_gameObject;
};

/// @brief A link to a target of type `Target`.
template <class Target>
class LinkConfig;

/// @brief A link to any game object.
template <>
class GOS_HOST_API LinkConfig<GameObject> : public ILinkConfig
{
public:
    explicit LinkConfig(const Uuid& uuid = Uuid()) : ILinkConfig(uuid) {}
    LinkConfig(const LinkConfig&) = default;
    LinkConfig& operator=(const LinkConfig&) = default;
    ~LinkConfig() override;

    /// False: the target is a game object.
    bool isAssetLink() const override;
    /// True for every game object.
    bool accepts(const GameObject& gameObject) const override;
};

} // namespace Tarn::Kiln
