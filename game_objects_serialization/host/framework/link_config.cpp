/*
 * Gives links their display labels and holds the process-wide provider of game object items, a
 * std::function kept beside its mutex in one function-local static. Readers copy the provider
 * under the lock and call the copy outside it. Setters swap it under the lock and get the old one
 * back. A namespace-scope object registers LinkConfig<GameObject> as deriving from ILinkConfig
 * while the library is loaded.
 */
#include "game_objects_serialization/host/framework/link_config.h"

#include <mutex>
#include <utility>

#include "game_objects_serialization/host/framework/game_object_manager.h"
#include "game_objects_serialization/host/framework/world.h"
#include "game_objects_serialization/host/reflection.h"

namespace Tarn::Kiln
{

namespace
{
// The markers are zero apart from the last byte, so different values of `last` never give equal
// uuids.
Uuid markerUuid(uint8_t last)
{
    std::array<uint8_t, 16> bytes{};
    bytes[15] = last;
    return Uuid(bytes);
}

struct ItemsProvider
{
    std::mutex mutex;
    GameObjectItemsProvider provider;
};

ItemsProvider& itemsProvider()
{
    // A function-local static is built on its first call, so it is ready even for callers that run
    // during other statics' initialisation.
    static ItemsProvider provider;
    return provider;
}

/// Lets reflection see a LinkConfig<GameObject> held in a variant as an ILinkConfig, which is how
/// links are found in a configuration, for as long as the host library is loaded.
struct LinkBaseClassRegistration
{
    LinkBaseClassRegistration() { lumo::registerBaseClass<LinkConfig<GameObject>, ILinkConfig>(); }
    ~LinkBaseClassRegistration() { lumo::unregisterBaseClass<LinkConfig<GameObject>, ILinkConfig>(); }
};
// Its constructor runs when the library loads and its destructor when it unloads.
const LinkBaseClassRegistration linkBaseClassRegistration;
} // namespace

const Uuid ILinkConfig::EXTERNAL_PARENT_MARKER_UUID = markerUuid(1);
const Uuid ILinkConfig::EXTERNAL_ROOT_MARKER_UUID = markerUuid(2);

ILinkConfig::~ILinkConfig() = default;

std::string ILinkConfig::getLabel() const
{
    // An unresolved or stale target gives no manager, so the label falls through to the uuid
    // cases.
    if (const GameObjectManager* manager = getGameObjectManager(m_gameObject))
    {
        const std::string& name = manager->getName(m_gameObject);
        if (!name.empty())
        {
            return name;
        }
    }
    if (!isUuidValid())
    {
        return "None";
    }
    if (m_uuid == EXTERNAL_PARENT_MARKER_UUID)
    {
        return "ExternalParent";
    }
    if (m_uuid == EXTERNAL_ROOT_MARKER_UUID)
    {
        return "ExternalRoot";
    }
    for (const GameObjectItem& item : getGameObjectItems())
    {
        if (item.uuid == m_uuid)
        {
            return item.name;
        }
    }
    return m_uuid.toString();
}

std::vector<GameObjectItem> ILinkConfig::getGameObjectItems() const
{
    GameObjectItemsProvider provider;
    {
        ItemsProvider& shared = itemsProvider();
        std::lock_guard<std::mutex> lock(shared.mutex);
        // Copying under the lock stops a concurrent setGameObjectItemsProvider from destroying the
        // function while it runs.
        provider = shared.provider;
    }
    // Called outside the lock: the provider may read links, labels included.
    return provider ? provider(*this) : std::vector<GameObjectItem>();
}

GameObjectItemsProvider ILinkConfig::setGameObjectItemsProvider(GameObjectItemsProvider provider)
{
    ItemsProvider& shared = itemsProvider();
    std::lock_guard<std::mutex> lock(shared.mutex);
    return std::exchange(shared.provider, std::move(provider));
}

LinkConfig<GameObject>::~LinkConfig() = default;

bool LinkConfig<GameObject>::isAssetLink() const
{
    return false;
}

bool LinkConfig<GameObject>::accepts(const GameObject& gameObject) const
{
    (void)gameObject;
    return true;
}

} // namespace Tarn::Kiln
