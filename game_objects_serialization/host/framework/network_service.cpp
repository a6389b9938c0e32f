/*
 * Defines the network service interface's destructor out of line, in this library.
 */
#include "game_objects_serialization/host/framework/network_service.h"

namespace Tarn::Kiln
{
INetworkService::~INetworkService() = default;
} // namespace Tarn::Kiln
