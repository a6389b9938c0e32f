#pragma once

#include "game_objects_serialization/host/gos_host_export.h"

namespace Tarn::Kiln
{

/// @brief A process-wide service owned by the entry point, which drives its lifecycle. Every
/// operation does nothing unless a service overrides it.
class GOS_HOST_API IService
{
public:
    virtual ~IService();
    virtual void init() {}
    virtual void fini() {}
    virtual void tick() {}
    virtual void postTick() {}
    virtual void onWorldDestroyed(int worldId) { (void)worldId; }
};

} // namespace Tarn::Kiln
