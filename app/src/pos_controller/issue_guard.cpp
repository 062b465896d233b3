/*
 * Pairs setting the flag and freezing the cart with undoing both exactly once: release() clears
 * the owner pointer, so a later call, the destructor's included, returns early.
 */
#include "pos_controller/issue_guard.h"

#include "sell/cart.h"

namespace pos {

IssueGuard::IssueGuard(QObject* owner, bool* flag, Cart* cart)
    : m_owner(owner)
    , m_flag(flag)
    , m_cart(cart)
{
    *m_flag = true;
    if (m_cart)
        m_cart->setFrozen(true);
}

IssueGuard::~IssueGuard()
{
    release();
}

void IssueGuard::release()
{
    if (!m_owner)
        return;
    *m_flag = false;
    if (m_cart)
        m_cart->setFrozen(false);
    m_owner.clear();
}

} // namespace pos
