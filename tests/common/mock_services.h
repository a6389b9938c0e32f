/*
 * Declares gMock doubles of the host's script and network service interfaces, so tests can set
 * expectations on module loading and unloading, the failed-module list, and network init and fini.
 */
#pragma once

#include <gmock/gmock.h>

#include "game_objects_serialization/host/framework/network_service.h"
#include "game_objects_serialization/host/framework/script_component_service.h"

namespace gos_test
{

class MockScriptService : public Tarn::Kiln::IScriptComponentService
{
public:
    MOCK_METHOD(void, loadModules, (bool reload), (override));
    MOCK_METHOD(void, unloadModules, (), (override));
    // This returns a reference, so a test needs ReturnRef on a value that outlives the call.
    MOCK_METHOD(const FailedModules&, failedModules, (), (const, override));
};

class MockNetworkService : public Tarn::Kiln::INetworkService
{
public:
    MOCK_METHOD(void, init, (), (override));
    MOCK_METHOD(void, fini, (), (override));
};

} // namespace gos_test
