#pragma once

#include "controller_fixture.h"

#include "store/local_shift.h"

namespace pos::test {

// A paired till online with an open shift and the demo cashier signed in,
// selling two products (87.50 and 2.50, VAT included at 15 %). The signer
// is the fake one unless a test builds the controller on another.
class IssueFixture : public ControllerFixture {
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        office.state().sync.putRow(QStringLiteral("products"),
                                   Json{{"id", "p1"}, {"name_ar", "قهوة"}, {"sale_price", "87.50"}, {"active", true}});
        office.state().sync.putRow(QStringLiteral("products"),
                                   Json{{"id", "p2"}, {"name_ar", "ماء"}, {"sale_price", "2.50"}, {"active", true}});
        start();
    }

    // Makes the controller over the signer (the fake one when none), pairs,
    // opens a shift and signs the cashier in.
    void start(EInvoiceSigner* with = nullptr, const QString& user = QStringLiteral("u-cashier"),
               const QString& pin = QStringLiteral("1111"))
    {
        if (with) {
            rebuild(*with);
        }
        await(controller->init());
        if (!controller->device())
            pairDemo();
        if (!store->openShift()) {
            LocalShift shift;
            shift.localId = QStringLiteral("shift-1");
            shift.userId = user;
            shift.openedAt = QStringLiteral("2026-03-01T08:00:00.000+03:00");
            store->putShift(shift);
        }
        await(controller->pinLogin(member(user), pin));
        await(controller->settle());
        signer.setState(EgsState::ready);
    }

    void rebuild(EInvoiceSigner& with)
    {
        await(controller->shutdown());
        controller.reset();
        auto hubPtr = std::make_unique<FakeDisplayHub>();
        hub = hubPtr.get();
        auto timerPtr = std::make_unique<FakeLoopTimer>();
        timer = timerPtr.get();
        PosControllerDeps deps{.api = api, .store = *store, .secrets = secrets, .signer = with, .clock = clock};
        deps.printers = printer.factory();
        deps.hub = std::move(hubPtr);
        deps.timer = std::move(timerPtr);
        deps.reportError = [this](std::exception_ptr, const QString& what) { reports.append(what); };
        controller = std::make_unique<PosController>(std::move(deps));
    }

    void add(const QString& productId, int times = 1)
    {
        const Product* product = controller->catalog().productById(productId);
        ASSERT_NE(product, nullptr) << productId.toStdString();
        for (int i = 0; i < times; ++i)
            controller->cart().add(*product);
        controller->cartChanged();
    }

    static Tender tender(const char* method, const char* amount)
    {
        return Tender{QString::fromLatin1(method), Dec::parse(amount)};
    }

    IssuedDoc sell(QList<Tender> tenders, SaleExtras extras = {})
    {
        IssuedDoc issued = await(controller->issueSale(std::move(tenders), std::move(extras)));
        await(controller->settle());
        return issued;
    }
};

} // namespace pos::test
