#pragma once

#include "restaurant_fixture.h"

namespace pos::test {

// A second paired till in the same process, on its own store, secrets and
// device token, talking to the first till's fake back office: what a second
// device in the same branch does.
class SecondTill {
public:
    SecondTill(FakeBackOffice& office, FakeClock& clock)
        : m_client(office.baseUrl(), QStringLiteral("ar"), std::chrono::seconds(5), /*useCookies=*/false)
        , m_api(m_client)
        , m_clock(clock)
    {
        store = SqlitePosStore::open(m_dir.filePath(QStringLiteral("tavlo_one_pos.db")));
        make();
    }
    ~SecondTill()
    {
        rest.reset();
        if (controller)
            await(controller->shutdown());
        controller.reset();
        store.reset();
    }
    SecondTill(const SecondTill&) = delete;
    SecondTill& operator=(const SecondTill&) = delete;

    template <typename T>
    T await(QCoro::Task<T> task)
    {
        return pos::test::await(std::move(task), std::chrono::seconds(20));
    }

    // A new till and restaurant side over the same store, as a restart makes.
    void make()
    {
        rest.reset();
        if (controller) {
            await(controller->shutdown());
            controller.reset();
        }
        PosControllerDeps deps{.api = m_api, .store = *store, .secrets = m_secrets, .signer = m_signer, .clock = m_clock};
        deps.model = QStringLiteral("Acme T2");
        deps.printers = m_printer.factory();
        deps.hub = std::make_unique<FakeDisplayHub>();
        deps.restaurant = [](PosController&) { return std::make_unique<FakeRestaurant>(); };
        deps.timer = std::make_unique<FakeLoopTimer>();
        deps.cardTimer = std::make_unique<FakeLoopTimer>();
        deps.reportError = [this](std::exception_ptr, const QString& what) { reports.append(what); };
        deps.allowLoopbackHttpLogo = true;
        controller = std::make_unique<PosController>(std::move(deps));
        rest = std::make_unique<RestaurantController>(*controller);
    }
    void restart()
    {
        make();
        await(controller->init());
    }

    // Pairs with a pairing code of the demo branch and lets the catch-up finish.
    void pair(const QString& code)
    {
        await(controller->pair(code));
        await(controller->settle());
    }
    void signInAs(const QString& userId, const QString& pin)
    {
        controller->lock();
        for (const StaffMember& m : controller->staff()) {
            if (m.id == userId) {
                await(controller->pinLogin(m, pin));
                return;
            }
        }
        ADD_FAILURE() << "no staff member " << qPrintable(userId);
    }

    std::unique_ptr<SqlitePosStore> store;
    std::unique_ptr<PosController> controller;
    std::unique_ptr<RestaurantController> rest;
    QStringList reports;

private:
    QTemporaryDir m_dir;
    t1api::T1ApiClient m_client;
    PosApi m_api;
    const FakeClock& m_clock;
    InMemorySecretStore m_secrets;
    FakeEInvoiceSigner m_signer;
    FakePrinter m_printer;
};

} // namespace pos::test
