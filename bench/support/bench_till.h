#pragma once

// The till most benchmarks measure over: paired with the fake back office's
// demo data on loopback, with a data folder of its own, the owner signed in,
// and a screen-sized window dressed as the program dresses its own.

#include "core/clock.h"
#include "core/in_memory_secret_store.h"
#include "device/pos_api.h"
#include "fake_back_office/fake_back_office.h"
#include "invoicing/einvoice_signer.h"
#include "invoicing/key_vault.h"
#include "pos_controller/pos_controller.h"
#include "sell/catalog.h"
#include "store/sqlite_pos_store.h"
#include "t1_api/t1_api_client.h"

#include <QString>
#include <QTemporaryDir>
#include <QUrl>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace t1bench {

// Never signs: for benchmarks that sell nothing or measure around signing.
class NoSigner final : public pos::EInvoiceSigner {
public:
    pos::EgsState state() override;
    QCoro::Task<std::optional<pos::SignedEInvoice>> sign(pos::EInvoiceDraft, qint64, QString, QString, QString) override;
    QCoro::Task<pos::EgsCredentials> onboard(pos::PosApi&, pos::OnboardRequest) override;
};

struct BenchTillOptions {
    // The device's own signer over an empty key vault (so not onboarded),
    // where the measured work reads it; otherwise one that never signs.
    bool deviceSigner = false;
    // The owner ("u-owner", PIN "1234") signed in.
    bool signIn = true;
    // The catalog the till loads instead of the back office's.
    std::optional<pos::Catalog> catalog = std::nullopt;
    // The back office's data beyond its demo seed, set before pairing.
    std::function<void(pos::test::FakeBackOffice&)> seed = {};
    // Last changes to the controller's parts before it is made (a display
    // hub, say).
    std::function<void(pos::PosControllerDeps&)> withDeps = {};
    // A back office in another process to pair with and talk to, in place
    // of the one in this process (which `seed` then does not reach).
    std::optional<QUrl> backOffice = std::nullopt;
};

struct BenchTill {
    explicit BenchTill(BenchTillOptions options = {});
    ~BenchTill();
    BenchTill(const BenchTill&) = delete;
    BenchTill& operator=(const BenchTill&) = delete;

    // The signed-in owner's session token.
    QString token() const;

    QTemporaryDir dir;
    pos::test::FakeBackOffice office;
    t1api::T1ApiClient client;
    pos::PosApi api;
    pos::InMemorySecretStore secrets;
    pos::KeyVault vault;
    pos::SystemClock clock;
    std::unique_ptr<pos::SqlitePosStore> store;
    std::unique_ptr<pos::EInvoiceSigner> signer;
    std::unique_ptr<pos::PosController> controller;

private:
    std::optional<pos::Catalog> m_catalog;
};

// A 1280×800 window in Arabic, right to left, in the light theme with Latin
// digits and the till's scope, as the program's top window is; not shown.
std::unique_ptr<QWidget> tillWindow(pos::PosController& controller);

// Lets posted events and deferred layouts run, as a few loop turns do.
void settle(int turns = 3);

} // namespace t1bench
