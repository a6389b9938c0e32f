/*
 * Registers reflection for LinkConfig<GameObject> only where the process lacks it, and records
 * what it added so that teardown removes only that.
 */
#include "tests/common/link_types.h"

namespace gos_test
{

using GameObjectLink = Tarn::Kiln::LinkConfig<Tarn::Kiln::GameObject>;

const lumo::StaticMetaObject<GameObjectLink>& testLinkMeta()
{
    static const lumo::StaticMetaObject<GameObjectLink> meta("Tarn::Kiln::LinkConfig<Tarn::Kiln::GameObject>");
    return meta;
}

LinkTypesRegistration::LinkTypesRegistration()
{
    if (!lumo::isBaseClassOf(typeid(Tarn::Kiln::ILinkConfig), typeid(GameObjectLink)))
    {
        lumo::registerBaseClass<GameObjectLink, Tarn::Kiln::ILinkConfig>();
        m_registeredBase = true;
    }
    const lumo::MetaObjectManager& manager = lumo::MetaObjectManager::instance();
    // Skipped when either the link type or ILinkConfig already has a meta object, leaving the
    // existing registration in charge.
    if (!manager.findType(typeid(GameObjectLink)) && !manager.findType(typeid(Tarn::Kiln::ILinkConfig)))
    {
        m_registration = std::make_unique<lumo::ScopedTypeRegistration>(testLinkMeta());
    }
}

LinkTypesRegistration::~LinkTypesRegistration()
{
    // Drops the meta registration before the base relation, the reverse of construction.
    m_registration.reset();
    if (m_registeredBase)
    {
        lumo::unregisterBaseClass<GameObjectLink, Tarn::Kiln::ILinkConfig>();
    }
}

} // namespace gos_test
