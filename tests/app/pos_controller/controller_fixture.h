#pragma once

#include "pos_controller/pos_controller.h"

#include "async_wait.h"
#include "fake_back_office/fake_back_office.h"
#include "fake_clock.h"
#include "fake_display_hub.h"
#include "fake_einvoice_signer.h"
#include "fake_loop_timer.h"
#include "fake_printer.h"
#include "fake_restaurant.h"

#include "core/in_memory_secret_store.h"
#include "core/pos_error.h"
#include "device/pos_api.h"
#include "store/sqlite_pos_store.h"

#include "t1_api/t1_api_client.h"

#include <QMetaObject>
#include <QObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <coroutine>
#include <memory>

namespace pos::test {

// The paths a till calls; scripting them all with a dropped connection is
// the fake back office's way of pulling the network cable.
inline const QStringList& tillPaths()
{
    static const QStringList paths{
        QStringLiteral("/v1/time"),          QStringLiteral("/v1/pos/settings"), QStringLiteral("/v1/pos/staff"),
        QStringLiteral("/v1/pos/pin-login"), QStringLiteral("/v1/me"),           QStringLiteral("/v1/pos/clock"),
        QStringLiteral("/v1/pos/approve"),   QStringLiteral("/v1/sync/push"),    QStringLiteral("/v1/sync/pull"),
        QStringLiteral("/v1/pos/einvoice-status"), QStringLiteral("/v1/devices/pair"),
    };
    return paths;
}

// A till on a real store file in a temporary folder, talking to the fake
// back office on 127.0.0.1, with fakes for every device and a fake clock.
class ControllerFixture : public ::testing::Test {
protected:
    ControllerFixture()
        : client(office.baseUrl(), QStringLiteral("ar"), std::chrono::seconds(5), /*useCookies=*/false)
        , api(client)
    {
        office.state().seedDemo();
        office.state().nowMs = [this] { return clock.wallMs(); };
    }

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        store = SqlitePosStore::open(dir.filePath(QStringLiteral("tavlo_one_pos.db")));
        make();
    }

    void TearDown() override
    {
        if (controller)
            await(controller->shutdown());
    }

    // A new controller over the same store and secrets, as a restart makes.
    void make()
    {
        if (controller) {
            await(controller->shutdown());
            controller.reset();
        }
        std::unique_ptr<DisplayHub> hubPtr;
        hub = nullptr;
        if (makeHub) {
            hubPtr = makeHub();
        } else {
            auto fake = std::make_unique<FakeDisplayHub>();
            hub = fake.get();
            hubPtr = std::move(fake);
        }
        auto timerPtr = std::make_unique<FakeLoopTimer>();
        timer = timerPtr.get();
        auto cardTimerPtr = std::make_unique<FakeLoopTimer>();
        cardTimer = cardTimerPtr.get();
        restaurant = nullptr;
        PosControllerDeps deps{.api = api, .store = *store, .secrets = secrets, .signer = signer, .clock = clock};
        deps.model = QStringLiteral("Acme T2");
        deps.printers = printer.factory();
        deps.hub = std::move(hubPtr);
        deps.restaurant = [this](PosController&) {
            auto link = std::make_unique<FakeRestaurant>();
            restaurant = link.get();
            return link;
        };
        deps.timer = std::move(timerPtr);
        deps.cardTimer = std::move(cardTimerPtr);
        deps.lookupTimers = [this]() -> std::unique_ptr<LoopTimer> { return std::make_unique<TimerOf>(lookupTimer); };
        deps.reportError = [this](std::exception_ptr, const QString& what) { reports.append(what); };
        deps.allowLoopbackHttpLogo = true;
        deps.catalogSource = catalogSource;
        deps.pullPageLimit = pullPageLimit;
        controller = std::make_unique<PosController>(std::move(deps));
        QObject::connect(controller.get(), &PosController::changed, [this] { ++notifications; });
    }

    template <typename T>
    T await(QCoro::Task<T> task)
    {
        return pos::test::await(std::move(task), std::chrono::seconds(20));
    }

    // The PosError an operation fails with (an empty one when it did not fail).
    template <typename T>
    PosError refusal(QCoro::Task<T> task)
    {
        try {
            pos::test::await(std::move(task), std::chrono::seconds(20));
        } catch (const PosError& e) {
            return e;
        }
        ADD_FAILURE() << "the operation did not fail";
        return PosError(QString(), QString(), QString());
    }

    // A timer the test keeps, handed to the controller as its own.
    struct TimerOf final : LoopTimer {
        explicit TimerOf(FakeLoopTimer& timer) : timer(timer) {}
        ~TimerOf() override { timer.stop(); }
        void start(int intervalMs, std::function<void()> onFire) override { timer.start(intervalMs, std::move(onFire)); }
        void stop() override { timer.stop(); }
        bool isActive() const override { return timer.isActive(); }
        FakeLoopTimer& timer;
    };

    // The card charge under way reaches its time limit, as if it passed:
    // waits (bounded) for the charge to start its limit, then fires it.
    // False when no charge started one.
    bool cardTimeLimitPasses()
    {
        QElapsedTimer elapsed;
        elapsed.start();
        while (!cardTimer->isActive()) {
            if (elapsed.elapsed() > 10000)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
        }
        cardTimer->fire();
        return true;
    }

    void offline()
    {
        for (const QString& path : tillPaths())
            office.script(path, FakeReply::dropped());
    }
    void online() { office.clearScripts(); }

    // Pairs with the demo cashier code and lets the catch-up finish.
    void pairDemo()
    {
        await(controller->pair(QStringLiteral("DEMO-1234")));
        await(controller->settle());
    }

    StaffMember member(const QString& id)
    {
        for (const StaffMember& m : controller->staff()) {
            if (m.id == id)
                return m;
        }
        StaffMember m;
        m.id = id;
        return m;
    }

    QTemporaryDir dir;
    FakeClock clock;
    FakeBackOffice office;
    t1api::T1ApiClient client;
    PosApi api;
    InMemorySecretStore secrets;
    FakeEInvoiceSigner signer;
    FakePrinter printer;
    std::unique_ptr<SqlitePosStore> store;
    std::unique_ptr<PosController> controller;
    FakeDisplayHub* hub = nullptr; // none while makeHub makes the hub
    // Set before SetUp to give the till a hub of the test's own (a real one).
    std::function<std::unique_ptr<DisplayHub>()> makeHub;
    FakeLoopTimer* timer = nullptr;
    // The card charge's time limit: it passes only when the test fires it.
    FakeLoopTimer* cardTimer = nullptr;
    // The limit of a look-up of this till's own receipt: it passes only when
    // the test fires it (one look-up at a time).
    FakeLoopTimer lookupTimer;
    FakeRestaurant* restaurant = nullptr;
    QStringList reports;
    // Given to the next controller made; none: the store's rows.
    CatalogSource catalogSource;
    // Given to the next controller made; none: the sync engine's own bound.
    std::optional<int> pullPageLimit;
    int notifications = 0;
};

// A point where a coroutine waits until the test opens it.
class Gate {
public:
    auto wait()
    {
        struct Awaiter {
            Gate& gate;
            bool await_ready() const noexcept { return gate.m_open; }
            void await_suspend(std::coroutine_handle<> h) { gate.m_waiter = h; }
            void await_resume() const noexcept {}
        };
        return Awaiter{*this};
    }
    void open()
    {
        m_open = true;
        if (auto h = std::exchange(m_waiter, nullptr))
            QMetaObject::invokeMethod(&m_context, [h] { h.resume(); }, Qt::QueuedConnection);
    }
    bool waiting() const { return bool(m_waiter); }

private:
    bool m_open = false;
    std::coroutine_handle<> m_waiter;
    QObject m_context;
};

// Runs the event loop until the condition holds (or the deadline passes).
template <typename Condition>
bool spinUntil(Condition condition, std::chrono::milliseconds deadline = std::chrono::seconds(10))
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!condition()) {
        if (elapsed.elapsed() > deadline.count())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    }
    return true;
}

} // namespace pos::test
