#pragma once

#include <memory>

#include "game_objects_serialization/host/framework/link_config.h"
#include "game_objects_serialization/host/reflection.h"

namespace gos_test
{

/// A reflected description of LinkConfig<GameObject> for tests, with no properties: enough for a
/// reflected object over a link to be valid and for a link value to cast to ILinkConfig*.
const lumo::StaticMetaObject<Tarn::Kiln::LinkConfig<Tarn::Kiln::GameObject>>& testLinkMeta();

/// While it lives, makes links reflectable: registers the LinkConfig<GameObject> -> ILinkConfig
/// base relation and testLinkMeta(), each only when the process has none yet (the library's own
/// registration wins), and undoes only what it registered.
class LinkTypesRegistration
{
public:
    LinkTypesRegistration();
    ~LinkTypesRegistration();
    LinkTypesRegistration(const LinkTypesRegistration&) = delete;
    LinkTypesRegistration& operator=(const LinkTypesRegistration&) = delete;

private:
    bool m_registeredBase = false;
    std::unique_ptr<lumo::ScopedTypeRegistration> m_registration;
};

} // namespace gos_test
