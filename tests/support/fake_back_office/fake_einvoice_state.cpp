#include "fake_back_office/fake_einvoice_state.h"

namespace pos::test {

FakeEgsUnit* FakeEInvoiceState::unit(const QString& unitId)
{
    for (FakeEgsUnit& u : units) {
        if (u.unitId == unitId)
            return &u;
    }
    return nullptr;
}

// Made on first use: a fresh key pair costs a little, and most tests never
// onboard.
FakeEInvoiceAuthority& FakeEInvoiceState::authority()
{
    if (!m_authority)
        m_authority = std::make_shared<FakeEInvoiceAuthority>();
    return *m_authority;
}

} // namespace pos::test
