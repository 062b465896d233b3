#include "t1_ui/overlay/t1_dialog.h"

#include "support/ui_test_support.h"
#include "t1_ui/components/t1_button.h"
#include "t1_ui/t1_keys.h"

#include <QApplication>
#include <QTest>

using namespace t1ui;
using namespace t1ui::test;

namespace {

TEST(Dialog, ToneFromToneThenDestructive)
{
    struct Case {
        std::optional<T1ToneName> tone;
        bool destructive;
        T1ToneName expected;
    };
    const Case cases[] = {{std::nullopt, false, T1ToneName::info},
                          {std::nullopt, true, T1ToneName::bad},
                          {T1ToneName::ok, true, T1ToneName::ok}};
    for (const Case& c : cases) {
        T1Dialog d(QStringLiteral("t"));
        d.setTone(c.tone);
        d.setDestructive(c.destructive);
        EXPECT_EQ(d.tone(), c.expected);
    }
    EXPECT_EQ(T1Dialog::maxWidth(T1DialogSize::sm), 420);
    EXPECT_EQ(T1Dialog::maxWidth(T1DialogSize::md), 560);
    EXPECT_EQ(T1Dialog::maxWidth(T1DialogSize::lg), 760);
}

TEST(Dialog, EscapeAndCloseButtonCloseUnlessTheGuardRefuses)
{
    Host host(T1Mode::light, false);
    host.place(new QWidget, QSize(600, 400));
    T1Dialog d(QStringLiteral("Delete?"), host.window());
    d.setAttribute(Qt::WA_DontShowOnScreen);
    d.setShowClose(true);
    bool allow = false;
    d.setCloseGuard([&] { return allow; });
    d.show();
    QApplication::processEvents();
    key(&d, Qt::Key_Escape);
    EXPECT_TRUE(d.isVisible()); // refused
    allow = true;
    auto* close = find<T1Button>(&d, QLatin1String(keys::DialogClose));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->accessibleName(), QStringLiteral("Close"));
    EXPECT_EQ(close->toolTip(), QStringLiteral("Close"));
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Rejected);

    d.show();
    key(&d, Qt::Key_Escape);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(role(&d), QAccessible::Dialog);
    EXPECT_EQ(d.accessibleName(), QStringLiteral("Delete?"));
}

TEST(Dialog, WithoutBodyOrActionsShowsTheHeaderAndASpace)
{
    Host host;
    host.place(new QWidget, QSize(600, 400));
    T1Dialog d(QStringLiteral("عنوان"), host.window());
    d.setAttribute(Qt::WA_DontShowOnScreen);
    d.setShowClose(false);
    d.show();
    QApplication::processEvents();
    EXPECT_EQ(d.closeButton()->isVisible(), false);
    EXPECT_EQ(d.body(), nullptr);
    const auto buttons = d.findChildren<T1Button*>();
    EXPECT_EQ(buttons.size(), 1); // only the hidden close button
    auto* ok = new T1Button(QStringLiteral("موافق"), [&] { d.accept(); });
    ok->setObjectName(QStringLiteral("ok"));
    d.setActions({ok});
    QTest::mouseClick(find<T1Button>(&d, QStringLiteral("ok")), Qt::LeftButton);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_LE(d.frame()->width(), 560);
}

} // namespace
