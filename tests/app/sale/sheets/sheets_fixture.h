#pragma once

#include "screen_fixture.h"

#include "fake_back_office/fake_customer_state.h"
#include "store/local_shift.h"

#include "t1_ui/components/t1_status_badge.h"
#include "t1_ui/foundation/t1_text.h"

#include <QDialog>

#include <optional>

namespace pos::test {

// A selling till (paired, online, a shift open, a cashier signed in) with a
// few products and customers in its catalog, and an empty page under the
// root from which the sheets open.
class SheetsFixture : public ScreenFixture {
protected:
    void SetUp() override
    {
        office.state().sync.putRow(QStringLiteral("products"),
                                   Json{{"id", "p1"}, {"name_ar", "قهوة"}, {"sale_price", "87.50"}, {"active", true}});
        office.state().sync.putRow(QStringLiteral("products"),
                                   Json{{"id", "p2"}, {"name_ar", "ماء"}, {"sale_price", "2.50"}, {"active", true}});
        if (withCustomers) {
            office.state().sync.putRow(QStringLiteral("customers"),
                                       Json{{"id", "c1"}, {"code", "C-0001"}, {"kind", "individual"},
                                            {"name_ar", "خالد العمري"}, {"name_en", "Khalid Al-Omari"},
                                            {"phone", "+966501112233"}});
            office.state().sync.putRow(QStringLiteral("customers"),
                                       Json{{"id", "c2"}, {"code", "C-0002"}, {"kind", "individual"},
                                            {"name_ar", "منى السبيعي"}, {"name_en", ""},
                                            {"blocked_at", "2026-01-05T10:00:00Z"}});
            office.state().sync.putRow(QStringLiteral("customers"),
                                       Json{{"id", "c3"}, {"code", "B-0100"}, {"kind", "business"},
                                            {"name_ar", "مؤسسة الريم"}, {"name_en", "Al Reem Est."},
                                            {"vat_number", "310000000000003"}});
        }
        ScreenFixture::SetUp();
        pairDemo();
        if (!store->openShift()) {
            LocalShift shift;
            shift.localId = QStringLiteral("shift-1");
            shift.userId = QStringLiteral("u-cashier");
            shift.openedAt = QStringLiteral("2026-03-01T08:00:00.000+03:00");
            store->putShift(shift);
        }
        signIn(QStringLiteral("u-cashier"), QStringLiteral("1111"));
        page = show<QWidget>();
    }

    void signIn(const QString& user, const QString& pin)
    {
        await(controller->pinLogin(member(user), pin));
        await(controller->settle());
    }

    // Lets the demo cashier create customers from the next sign-in on.
    void grantCustomers(const QString& permission = QStringLiteral("customers.create"))
    {
        office.state().staffMember(QStringLiteral("u-cashier"))->permissions.append(permission);
    }

    // Starts a sheet and waits until it shows; the task ends when it closes.
    template <typename Sheet>
    Sheet* open(QCoro::Task<void> task, const QString& key)
    {
        running.emplace(std::move(task));
        Sheet* sheet = nullptr;
        waitFor([&] {
            sheet = root->findChild<Sheet*>(key);
            return sheet && sheet->isVisible();
        });
        return sheet;
    }

    // Whether the sheet's task has ended (the sheet closed).
    bool closed()
    {
        if (!running)
            return true;
        await(std::move(*running));
        running.reset();
        return true;
    }

    // Puts a text into an input as typing would end (keyClicks takes ASCII only).
    void enter(const QString& key, const QString& text)
    {
        auto* input = root->findChild<QLineEdit*>(key);
        ASSERT_NE(input, nullptr) << key.toStdString();
        input->setText(text);
    }

    // The texts of the T1Text children of a widget, in creation order.
    static QStringList textsOf(const QWidget* widget)
    {
        QStringList texts;
        for (const t1ui::T1Text* t : widget->findChildren<t1ui::T1Text*>()) {
            if (!t->text().isEmpty())
                texts << t->text();
        }
        return texts;
    }

    QString badgeOf(const QString& rowKey)
    {
        QWidget* row = find(rowKey);
        if (!row)
            return QStringLiteral("<no row>");
        auto* badge = row->findChild<t1ui::T1StatusBadge*>();
        return badge ? badge->label() : QStringLiteral("<no badge>");
    }

    bool withCustomers = true;
    QWidget* page = nullptr;
    std::optional<QCoro::Task<void>> running;
};

} // namespace pos::test
