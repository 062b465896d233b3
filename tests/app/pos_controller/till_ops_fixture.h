/*
 * Gives tests a controller that is initialised and paired, with helpers to sign staff in, cut the
 * connection and plant finished documents. SetUp does not sign anyone in: a test calls signIn()
 * itself, and needs both a session and a current shift before putDoc(), which reads them
 * unchecked.
 */
#pragma once

#include "controller_fixture.h"

#include "core/ids.h"
#include "store/pos_store.h"

namespace pos::test {

// A paired till with a signed-in staff member, for the operations around a
// sale.
class TillOpsFixture : public ControllerFixture {
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        await(controller->init());
        pairDemo();
    }

    void signIn(const QString& userId = QStringLiteral("u-owner"))
    {
        static const QMap<QString, QString> pins{{QStringLiteral("u-owner"), QStringLiteral("1234")},
                                                 {QStringLiteral("u-cashier"), QStringLiteral("1111")},
                                                 {QStringLiteral("u-super"), QStringLiteral("2222")}};
        // A user id missing from the map gives an empty PIN. settle() then lets the work started
        // by the login finish.
        await(controller->pinLogin(member(userId), pins.value(userId)));
        await(controller->settle());
    }

    // The till loses the back office: every call fails to connect.
    void goOffline()
    {
        offline();
        // Told directly, the controller is offline at once and need not wait for a call to fail.
        controller->networkDown();
    }

    // A document as issuing stores it, with its queued outbox item; the
    // payload carries what the back office reckons a shift from.
    LocalDoc putDoc(const QString& kind, const QString& number, const QString& payable, const QString& vat,
                    const QList<std::pair<QString, QString>>& settled, const QString& discount = QStringLiteral("0.00"))
    {
        // Starting from an array keeps an empty list as [] and not null.
        Json settledJson = Json::array();
        for (const auto& [method, amount] : settled)
            settledJson.push_back(Json{{"method", utf8(method)}, {"amount", utf8(amount)}});
        LocalDoc doc;
        doc.localNumber = number;
        doc.kind = kind;
        doc.shiftLocalId = controller->shift()->localId;
        doc.createdAt = controller->stamp().iso;
        doc.json = Json{{"localNumber", utf8(number)}, {"payable", utf8(payable)}, {"vat", utf8(vat)},
                        {"documentDiscount", utf8(discount)}, {"settled", settledJson}};
        store->putDoc(doc);
        NewOutboxItem item;
        // A fresh id for each item, so two planted documents never share one.
        item.idem = uuidV4();
        item.kind = kind;
        item.occurredAt = doc.createdAt;
        item.payload = doc.json;
        // Added to the payload's copy only; doc.json stays without the shift.
        item.payload["shiftLocalId"] = utf8(doc.shiftLocalId);
        item.userId = controller->session()->userId;
        store->enqueue(item);
        // Comes last, when both the document and its item are stored.
        controller->afterWrite();
        return doc;
    }

    std::vector<OutboxItem> outboxOf(const QString& kind)
    {
        std::vector<OutboxItem> out;
        for (const OutboxItem& item : store->outbox()) {
            if (item.kind == kind)
                out.push_back(item);
        }
        return out;
    }
};

// inline allows several test files to include this header without clashing at link time.
inline CashCount notes(std::initializer_list<std::pair<QString, qint64>> entries)
{
    return CashCount(entries);
}

} // namespace pos::test
