// fake-back-office --port N [--seed demo [--receipt-printer HOST:PORT]]: the fake back office as a program,
// on 127.0.0.1, to try the till end to end without a real back office.
#include "fake_back_office/fake_back_office.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QTextStream>
#include <QTimer>

namespace {

// One line per gift-card sale the back office took in, in order: the receipt
// number, value, payment method, recipient and the masked cards. The codes
// themselves stay out of the log; the till shows them once.
void printGiftCardSales(pos::test::FakeBackOffice& office, qsizetype& printed)
{
    const pos::test::FakeTillOpsState& ops = office.state().tillOps;
    for (; printed < ops.giftCardSales.size(); ++printed) {
        const nlohmann::ordered_json& sale = ops.giftCardSales[printed];
        const QString key = QString::fromStdString(sale.value("idempotencyKey", std::string()));
        const nlohmann::ordered_json reply = ops.prepaidReplies.value(key);
        nlohmann::ordered_json record = nlohmann::ordered_json::object();
        record["receiptNumber"] = reply.value("receiptNumber", nlohmann::ordered_json());
        record["value"] = sale.value("value", nlohmann::ordered_json());
        record["payment"] = sale.value("payment", nlohmann::ordered_json::object()).value("method", nlohmann::ordered_json());
        record["recipientName"] = sale.value("recipientName", nlohmann::ordered_json());
        nlohmann::ordered_json masked = nlohmann::ordered_json::array();
        for (const auto& card : reply.value("cards", nlohmann::ordered_json::array())) {
            if (card.is_object())
                masked.push_back(card.value("masked", nlohmann::ordered_json()));
        }
        record["cards"] = std::move(masked);
        QTextStream(stdout) << "gift_card_sale " << QString::fromStdString(record.dump()) << Qt::endl;
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("fake-back-office"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("In-memory back office on 127.0.0.1 for trying the till."));
    parser.addHelpOption();
    QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port to listen on (0: any free port)."),
                                  QStringLiteral("N"), QStringLiteral("8080"));
    QCommandLineOption seedOption(QStringLiteral("seed"), QStringLiteral("Data to start with: demo or empty."),
                                  QStringLiteral("name"), QStringLiteral("empty"));
    QCommandLineOption printerOption(QStringLiteral("receipt-printer"),
                                     QStringLiteral("With the demo seed: the receipt printer (host:port) the till is set to."),
                                     QStringLiteral("address"));
    parser.addOption(portOption);
    parser.addOption(seedOption);
    parser.addOption(printerOption);
    // A scripted run takes the back office away (the till sees its network
    // gone) for as long as this file exists, and brings it back by removing it.
    // A file that reads "hold" keeps every request unanswered instead, as a
    // back office behind a stalled link does: the till still takes itself to
    // be online and each request runs into its time limit.
    QCommandLineOption awayOption(QStringLiteral("away-when"),
                                  QStringLiteral("Drop every connection while this file exists (answer nothing "
                                                 "while it reads \"hold\")."),
                                  QStringLiteral("file"));
    parser.addOption(awayOption);
    parser.process(app);

    QTextStream err(stderr);
    bool ok = false;
    const uint port = parser.value(portOption).toUInt(&ok);
    if (!ok || port > 65535) {
        err << "fake-back-office: --port needs a number from 0 to 65535\n";
        return 2;
    }
    const QString seed = parser.value(seedOption);
    if (seed != QLatin1String("demo") && seed != QLatin1String("empty")) {
        err << "fake-back-office: unknown seed \"" << seed << "\" (demo or empty)\n";
        return 2;
    }

    pos::test::FakeBackOffice office{static_cast<quint16>(port)};
    if (!office.listening()) {
        err << "fake-back-office: cannot listen on 127.0.0.1:" << port << "\n";
        return 1;
    }
    if (seed == QLatin1String("demo")) {
        office.state().seedDemo();
        office.state().seedDemoCatalog(parser.value(printerOption));
        office.state().seedDemoRestaurant();
    }

    if (const QString away = parser.value(awayOption); !away.isEmpty()) {
        office.setLever([away](pos::test::FakeRequest&, const std::function<pos::test::FakeReply()>& route) {
            QFile file(away);
            if (!file.open(QIODevice::ReadOnly))
                return route();
            return file.read(4) == "hold" ? pos::test::FakeReply::hanging() : pos::test::FakeReply::dropped();
        });
    }

    // What the back office took in (pushed outbox items and documents posted
    // at once), one line each after the request that brought it: a person
    // trying the till, or a scripted run, reads the back office's record here.
    qsizetype printed = 0;
    qsizetype giftCardsPrinted = 0;
    qsizetype sendsPrinted = 0;
    qsizetype punchesPrinted = 0;
    qsizetype reportsPrinted = 0;
    qsizetype productsPrinted = 0;
    qsizetype bookingActionsPrinted = 0;
    qsizetype restaurantPrinted = 0;
    QHash<QString, std::string> ordersPrinted;
    // Every counter above lives until the event loop ends.
    QObject::connect(&office, &pos::test::FakeBackOffice::requestReceived, &app, [&](const QString& path) {
        QTextStream(stdout) << office.lastRequest().method << ' ' << path << Qt::endl;
        QTimer::singleShot(0, &office, [&] {
            printGiftCardSales(office, giftCardsPrinted);
            const auto& applied = office.state().sync.applied;
            for (; printed < applied.size(); ++printed) {
                const pos::test::FakePushedItem& item = applied[printed];
                QTextStream(stdout) << "applied " << item.kind << ' ' << item.entityId << ' '
                                    << QString::fromStdString(item.payload.dump()) << Qt::endl;
            }
            const auto text = [](const nlohmann::ordered_json& value) {
                return QString::fromStdString(value.is_string() ? value.get<std::string>() : value.dump());
            };
            // Receipt links sent for a customer: the channel, the address and
            // whether the customer's consent came with the request.
            const auto& sends = office.state().tillOps.receiptSends;
            for (; sendsPrinted < sends.size(); ++sendsPrinted) {
                const auto& send = sends[sendsPrinted];
                const auto body = send.value("body", nlohmann::ordered_json::object());
                QTextStream(stdout) << "receipt-sent " << text(send.value("documentId", nlohmann::ordered_json()))
                                    << " channel=" << text(body.value("channel", nlohmann::ordered_json()))
                                    << " to=" << text(body.value("to", nlohmann::ordered_json()))
                                    << " consent=" << text(body.value("consent", nlohmann::ordered_json(false)))
                                    << " by=" << text(send.value("userId", nlohmann::ordered_json())) << Qt::endl;
            }
            const auto& punches = office.state().tillOps.punches;
            for (; punchesPrinted < punches.size(); ++punchesPrinted) {
                const auto& punch = punches[punchesPrinted];
                QTextStream(stdout) << "punch " << text(punch.value("kind", nlohmann::ordered_json()))
                                    << " by=" << text(punch.value("userId", nlohmann::ordered_json()))
                                    << " at=" << text(punch.value("at", nlohmann::ordered_json())) << Qt::endl;
            }
            // Products made at the till ("P-<n>", in order).
            const auto& products = office.state().tillOps.productsCreated;
            for (; productsPrinted < products.size(); ++productsPrinted) {
                QTextStream(stdout) << "product-created P-" << productsPrinted + 1 << ' '
                                    << QString::fromStdString(products[productsPrinted].dump()) << Qt::endl;
            }
            // The shift figures it gave the till (an X report, or the Z
            // figures after a close).
            const auto& reports = office.state().tillOps.shiftReports;
            for (; reportsPrinted < reports.size(); ++reportsPrinted) {
                const auto& report = reports[reportsPrinted];
                QTextStream(stdout) << "shift-report " << text(report.value("shiftId", nlohmann::ordered_json())) << ' '
                                    << QString::fromStdString(report.value("report", nlohmann::ordered_json()).dump())
                                    << Qt::endl;
            }
            // Actions on today's appointments: the action, the booking id and
            // the booking as the back office holds it afterwards.
            auto& bookings = office.state().bookings;
            for (; bookingActionsPrinted < bookings.actions.size(); ++bookingActionsPrinted) {
                const auto& action = bookings.actions[bookingActionsPrinted];
                const QString id = text(action.value("id", nlohmann::ordered_json()));
                const nlohmann::ordered_json* booking = bookings.booking(id);
                QTextStream(stdout) << "booking " << text(action.value("action", nlohmann::ordered_json())) << ' ' << id
                                    << ' ' << QString::fromStdString(booking ? booking->dump() : std::string("null"))
                                    << Qt::endl;
            }
            // The restaurant's orders, each as it stands whenever it changed,
            // and what the till asked of them (settle, split, bill, accept...).
            auto& restaurant = office.state().restaurant;
            for (const QString& id : restaurant.orderIds) {
                std::string dump = restaurant.orders.value(id).dump();
                if (ordersPrinted.value(id) == dump)
                    continue;
                QTextStream(stdout) << "order " << id << ' ' << QString::fromStdString(dump) << Qt::endl;
                ordersPrinted.insert(id, std::move(dump));
            }
            for (; restaurantPrinted < restaurant.log.size(); ++restaurantPrinted)
                QTextStream(stdout) << "restaurant " << restaurant.log[restaurantPrinted] << Qt::endl;
        });
    });
    QTextStream out(stdout);
    out << "fake back office on " << office.baseUrl().toString() << " (seed " << seed << ")" << Qt::endl;
    if (seed == QLatin1String("demo")) {
        out << "  pairing codes: 246810 (cashier, typed on the pairing screen), DEMO-1234 (cashier), DEMO-5678 (waiter),\n"
            << "    135790 (customer display)\n"
            << "  staff PINs: 1234 owner, 1111 cashier, 2222 supervisor, 4444 cashier without the drawer permission\n"
            << "  accounts: owner@demo.test, mfa@demo.test (code 123456), password demo-password\n"
            << "  e-invoicing one-time code (OTP) for onboarding: " << office.state().einvoice.otp << '\n'
            << "  restaurant branch pairing codes (typed on the pairing screen):\n";
        for (const pos::test::FakeDemoCode& code : pos::test::kDemoRestaurantCodes)
            out << "    " << code.code << " (" << code.what << ", mode " << code.mode << ")\n";
        out << "  restaurant staff PINs: 1234 owner, 5555 cashier, 3333 waiter" << Qt::endl;
    }
    return app.exec();
}
