#pragma once

#include <QObject>
#include <QPointer>

namespace pos {

class Cart;

// Marks a document as being issued (the flag set, the cart frozen when one is
// given) until release() or the end of the scope, whichever comes first. Once
// the owner of the flag is gone it touches nothing.
class IssueGuard {
public:
    IssueGuard(QObject* owner, bool* flag, Cart* cart);
    ~IssueGuard();
    IssueGuard(const IssueGuard&) = delete;
    IssueGuard& operator=(const IssueGuard&) = delete;

    void release();

private:
    QPointer<QObject> m_owner;
    bool* m_flag;
    Cart* m_cart;
};

} // namespace pos
