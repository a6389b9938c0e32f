#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game_objects_serialization/component_library.h"
#include "game_objects_serialization/descriptors/component_descriptor_impl.h"
#include "game_objects_serialization/host/profiler.h"
#include "tests/common/message_capture.h"
#include "tests/common/sample_components.h"
#include "tests/common/world_fixture.h"

namespace gos_test
{

using UnitDescriptor = Tarn::ComponentDescriptor<SampleUnitComponent>;
using ParentDescriptor = Tarn::ComponentDescriptor<SampleParentComponent>;

/// Serialized names of the sample component types in the registry.
inline const std::string UNIT = "SampleUnit";
inline const std::string PARENT = "SampleParent";

/// A world, the sample components' meta objects, and the two sample types registered in the
/// component library (client, editor and server); everything is reset afterwards.
class DescriptorFixture : public WorldFixture
{
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        library().clear();
        registerType<SampleUnitComponent>(UNIT, Tarn::Kiln::ComponentOptions(0x23u));
        registerType<SampleParentComponent>(PARENT, Tarn::Kiln::ComponentOptions(0x23u));
    }

    void TearDown() override
    {
        library().clear();
        Quor::Profiler::g_hooks = {};
        WorldFixture::TearDown();
    }

    static Tarn::ComponentLibrary& library() { return Tarn::ComponentLibrary::instance(); }

    template <class T>
    static size_t registerType(const std::string& name, Tarn::Kiln::ComponentOptions options)
    {
        Tarn::ComponentRecord record(std::in_place_type<T>, name);
        record.options = options;
        return Tarn::registerNativeComponent<T>(record);
    }

    /// A fresh descriptor of a registered sample type, as the registry makes it.
    template <class Descriptor = UnitDescriptor>
    static Tarn::SmartPointer<Descriptor> make(const std::string& name = UNIT)
    {
        Tarn::SmartPointer<Tarn::IComponentDescriptor> descriptor = library().createDescriptor(name);
        auto* typed = dynamic_cast<Descriptor*>(descriptor.get());
        EXPECT_NE(typed, nullptr) << name;
        return Tarn::SmartPointer<Descriptor>(typed);
    }

    Tarn::Kiln::GameObject newGameObject(const std::string& name = "object")
    {
        return objects().createGameObject(name);
    }

    SampleComponentsRegistration sampleComponents;
    MessageCapture capture;
};

/// Records the profiler scopes opened and closed while it lives: "begin <name>" and "end".
class ProfilerLog
{
public:
    ProfilerLog()
    {
        s_log = &m_entries;
        Quor::Profiler::g_hooks.beginScope = [](const char* name) { s_log->push_back(std::string("begin ") + name); };
        Quor::Profiler::g_hooks.endScope = [] { s_log->push_back("end"); };
    }
    ~ProfilerLog()
    {
        Quor::Profiler::g_hooks = {};
        s_log = nullptr;
    }
    ProfilerLog(const ProfilerLog&) = delete;
    ProfilerLog& operator=(const ProfilerLog&) = delete;

    const std::vector<std::string>& entries() const { return m_entries; }

private:
    static inline std::vector<std::string>* s_log = nullptr;
    std::vector<std::string> m_entries;
};

} // namespace gos_test
