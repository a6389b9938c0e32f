#pragma once

#include "game_objects_serialization/host/framework/service.h"

namespace Tarn::Kiln
{

/// @brief The host's network service. The component library starts it with `init()` and stops
/// it with `fini()` around a script reload; both keep the slots that IService gives them.
class GOS_HOST_API INetworkService : public IService
{
public:
    ~INetworkService() override;
};

} // namespace Tarn::Kiln
