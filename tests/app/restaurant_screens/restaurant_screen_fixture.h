#pragma once

#include "screen_fixture.h"

#include "restaurant/lan/kitchen_state.h"
#include "restaurant/restaurant_controller.h"
#include "restaurant_screens/rest_common.h"

#include "core/json_read.h"

#include <QDialog>

#include <memory>

namespace pos::test {

// A paired till with the cashier (who may take orders) signed in, the restaurant side over it and
// the restaurant scope on the root, with a kitchen view the test sets.
class RestaurantScreenFixture : public ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        for (FakeStaff& s : office.state().staff) {
            if (s.userId == u"u-cashier")
                s.permissions.append(QStringLiteral("orders.create"));
        }
        pairDemo();
        await(controller->pinLogin(member(QStringLiteral("u-cashier")), QStringLiteral("1111")));
        rest = std::make_unique<RestaurantController>(*controller);
        await(rest->start());
        KitchenView kitchen;
        kitchen.lanStatus = [this] { return lan; };
        kitchen.notices = [this] { return notices; };
        kitchen.dismissNotice = [this](const QString& id) {
            dismissed.append(id);
            std::erase_if(notices, [&](const ReadyNotice& n) { return n.orderLocalId == id; });
            rest->notify();
        };
        RestaurantScope::installOn(root.get(), *rest, kitchen);
        root->show();
    }

    void TearDown() override
    {
        for (QDialog* d : root->findChildren<QDialog*>())
            delete d;
        delete screen;
        screen = nullptr;
        root.reset();
        rest.reset();
        ScreenFixture::TearDown();
    }

    // Applies a restaurant setup as the back office would hand it out.
    void setup(const char* json)
    {
        office.state().restaurant.setup = Json::parse(json);
        await(rest->refreshSetup());
    }

    // Lets queued rebuilds run and replaced controls go.
    void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    QString textOf(const QString& key)
    {
        settle();
        QWidget* w = find(key);
        if (auto* t = qobject_cast<t1ui::T1Text*>(w))
            return t->text();
        if (auto* b = qobject_cast<t1ui::T1Button*>(w))
            return b->label();
        return w ? w->accessibleName() : QStringLiteral("<none>");
    }

    // The keys of the visible children of a view whose names start with one of prefixes.
    QStringList keysUnder(QWidget* view, const QStringList& prefixes)
    {
        settle();
        QStringList out;
        for (QWidget* w : view->findChildren<QWidget*>()) {
            if (!w->isVisibleTo(root.get()))
                continue;
            for (const QString& p : prefixes) {
                if (w->objectName().startsWith(p) && !w->objectName().endsWith(QStringLiteral("-text"))) {
                    out << w->objectName();
                    break;
                }
            }
        }
        return out;
    }

    // Puts text into a field as typing would, letters of any script.
    void enter(const QString& key, const QString& text)
    {
        auto* input = root->findChild<QLineEdit*>(key);
        ASSERT_NE(input, nullptr) << key.toStdString();
        input->setFocus();
        input->insert(text);
    }

    template <typename T = QDialog>
    T* dialogNamed(const QString& key)
    {
        for (QDialog* d : root->findChildren<QDialog*>()) {
            if (d->objectName() == key && d->isVisible())
                return qobject_cast<T*>(d);
        }
        return nullptr;
    }

    std::unique_ptr<RestaurantController> rest;
    LanStatus lan = LanStatus::off;
    std::vector<ReadyNotice> notices;
    QStringList dismissed;
};

// A hub's stored kitchen whose open tickets, fired by the hub device itself,
// fill it (fire ids and orders named from `prefix`).
inline KitchenState fullKitchen(const QString& prefix = {})
{
    KitchenStation grill;
    grill.id = QStringLiteral("s1");
    grill.kind = QStringLiteral("prep");
    KitchenState state([] { return QDateTime::currentDateTimeUtc(); }, {}, {grill});
    for (int i = 0; !state.full() && i < 100; ++i) {
        LanFire fire;
        fire.fireId = prefix + QStringLiteral("f%1").arg(i);
        fire.orderLocalId = prefix + QStringLiteral("o%1").arg(i);
        fire.notes = QString(200 * 1024, u'n');
        fire.at = QDateTime::currentDateTimeUtc();
        LanFireItem item;
        item.key = QStringLiteral("i1");
        item.nameAr = QStringLiteral("برجر");
        fire.items.push_back(item);
        state.fire(fire);
    }
    return state;
}

} // namespace pos::test
