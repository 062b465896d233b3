/*
 * Checks the widgets shown in place of content: empty and error pages, skeletons and a spinner,
 * along with the wording of operation counts. The pages are run from tables of cases that tie
 * their arguments to the buttons, texts and styles expected. The skeleton and spinner tests turn
 * on the motion switch, which is shared by all widgets, and do so only after the host is built,
 * because building a host turns it off. Texts are checked in Arabic and English, as they follow
 * the locale of the window.
 */
#include "t1_ui/states/t1_connection_bar.h"
#include "t1_ui/states/t1_empty_state.h"
#include "t1_ui/states/t1_error_state.h"
#include "t1_ui/states/t1_skeleton.h"
#include "t1_ui/states/t1_spinner.h"

#include "support/ui_test_support.h"
#include "t1_ui/components/t1_button.h"
#include "t1_ui/foundation/t1_accessible.h"
#include "t1_ui/foundation/t1_motion.h"
#include "t1_ui/t1_context.h"
#include "t1_ui/t1_keys.h"

#include <QTest>
#include <QVBoxLayout>

using namespace t1ui;
using namespace t1ui::test;

namespace {

TEST(EmptyState, ActionButtonNeedsLabelAndAction)
{
    struct Case {
        const char* name;
        bool compact;
        bool withAction;
        bool button;
        T1ButtonVariant variant;
        T1ButtonSize size;
    };
    // The first case expects no button, so its empty variant and size are never compared. Compact
    // turns a primary md button into a secondary sm one.
    const Case cases[] = {{"label_without_action", false, false, false, {}, {}},
                          {"full", false, true, true, T1ButtonVariant::primary, T1ButtonSize::md},
                          {"compact", true, true, true, T1ButtonVariant::secondary, T1ButtonSize::sm}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Host host(T1Mode::light, false);
        int taps = 0;
        T1EmptyStateArgs a;
        a.icon = 0xE8CC;
        a.title = QStringLiteral("Nothing held");
        a.actionLabel = QStringLiteral("New");
        if (c.withAction)
            a.onAction = [&] { ++taps; };
        a.compact = c.compact;
        auto* e = host.add(new T1EmptyState(a));
        auto* b = e->findChild<T1Button*>(QLatin1String(keys::EmptyAction));
        // A wrong result ends the test here, so a null b past this line means that no button was
        // expected.
        ASSERT_EQ(b != nullptr, c.button);
        if (!b)
            continue;
        EXPECT_EQ(b->variant(), c.variant);
        EXPECT_EQ(b->size(), c.size);
        QTest::mouseClick(b, Qt::LeftButton);
        EXPECT_EQ(taps, 1);
    }
}

TEST(ErrorState, ForbiddenQuotesThePermission)
{
    struct Case {
        bool arabic;
        std::optional<QString> permission;
        QString text;
    };
    // A known permission is quoted by name, in the quotation marks of each language. Without one
    // the text falls back to a general sentence instead of showing empty quotes.
    const Case cases[] = {
        {true, QStringLiteral("pos.refund"), QStringLiteral("هذي الصفحة تحتاج صلاحية «pos.refund». اطلبها من مدير الحساب.")},
        {false, QStringLiteral("pos.refund"),
         QStringLiteral("This page needs the “pos.refund” permission. Ask your account admin to grant it.")},
        {false, std::nullopt, QStringLiteral("Your account can’t open this page. Ask your account admin for access.")},
    };
    for (const Case& c : cases) {
        Host host(T1Mode::light, c.arabic);
        T1ErrorStateArgs a;
        a.kind = T1ErrorKind::forbidden;
        a.permission = c.permission;
        // Only the back handler is set, so exactly one button is expected: a button exists only
        // for a handler that was given.
        a.onBack = [] {};
        auto* e = new T1ErrorState(a, host.window());
        host.place(e);
        EXPECT_EQ(e->descriptionText(), c.text);
        EXPECT_EQ(e->code(), QStringLiteral("403"));
        ASSERT_EQ(e->buttons().size(), 1);
        EXPECT_EQ(e->buttons()[0]->variant(), T1ButtonVariant::ghost);
        EXPECT_EQ(e->buttons()[0]->label(), c.arabic ? QStringLiteral("رجوع") : QStringLiteral("Go back"));
    }
}

TEST(ErrorState, ButtonsOrderAndVariants)
{
    struct Case {
        T1ErrorKind kind;
        QString code;
        T1ButtonVariant retry;
    };
    // Only server, notFound and forbidden have a code to show; the others leave it empty. For
    // notFound and forbidden the retry button drops to ghost, the same style as the back button.
    const Case cases[] = {{T1ErrorKind::server, QStringLiteral("500"), T1ButtonVariant::secondary},
                          {T1ErrorKind::offline, QString(), T1ButtonVariant::secondary},
                          {T1ErrorKind::generic, QString(), T1ButtonVariant::secondary},
                          {T1ErrorKind::notFound, QStringLiteral("404"), T1ButtonVariant::ghost},
                          {T1ErrorKind::forbidden, QStringLiteral("403"), T1ButtonVariant::ghost}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        Host host;
        int retries = 0, backs = 0;
        T1ErrorStateArgs a;
        a.kind = c.kind;
        a.onRetry = [&] { ++retries; };
        a.onBack = [&] { ++backs; };
        auto* e = new T1ErrorState(a, host.window());
        host.place(e);
        EXPECT_EQ(e->code(), c.code);
        // Both handlers are set, so there are two buttons, and the order is fixed: retry first,
        // back second.
        ASSERT_EQ(e->buttons().size(), 2);
        EXPECT_EQ(e->buttons()[0]->objectName(), QLatin1String(keys::ErrorRetry));
        EXPECT_EQ(e->buttons()[0]->variant(), c.retry);
        EXPECT_EQ(e->buttons()[0]->label(), QStringLiteral("أعد المحاولة"));
        EXPECT_EQ(e->buttons()[1]->objectName(), QLatin1String(keys::ErrorBack));
        EXPECT_EQ(e->buttons()[1]->variant(), T1ButtonVariant::ghost);
        // Each button is clicked once through its key, so swapped handlers would not be caught by
        // the counts alone, but a missing or doubled one is.
        QTest::mouseClick(find<T1Button>(e, QLatin1String(keys::ErrorRetry)), Qt::LeftButton);
        QTest::mouseClick(find<T1Button>(e, QLatin1String(keys::ErrorBack)), Qt::LeftButton);
        EXPECT_EQ(retries, 1);
        EXPECT_EQ(backs, 1);
    }
}

TEST(ErrorState, RetryGivenAKeyOfTheScreensOwnStaysRetryInEveryLanguage)
{
    Host host;
    T1ErrorStateArgs a;
    a.onRetry = [] {};
    auto* e = new T1ErrorState(a, host.window());
    host.place(e);
    // The screen gives the button its own object name. Relabelling after a language change must
    // not look it up by the usual key, or it would miss this button or treat it as another one.
    e->buttons()[0]->setObjectName(QStringLiteral("screen-retry"));
    host.window()->setLocale(QLocale(QLocale::English));
    // Delivers whatever the locale change has posted, so that a relabelling put off to the event
    // loop is done before the label is read.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(e->buttons()[0]->label(), QStringLiteral("Try again"));
    // Switching back shows that the label is made anew on each change and does not stick after the
    // first.
    host.window()->setLocale(QLocale(QLocale::Arabic));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(e->buttons()[0]->label(), QStringLiteral("أعد المحاولة"));
}

TEST(OperationsCount, ArabicAndEnglishForms)
{
    struct Case {
        bool arabic;
        int n;
        QString text;
    };
    // In Arabic 0 has a phrase of its own, 1 and 2 are words without a digit, 10 takes the plural
    // and 11 goes back to the singular noun. In English only 1 is singular, so 0 takes the plural,
    // and thousands are grouped.
    const Case cases[] = {
        {true, 0, QStringLiteral("لا توجد عمليات")}, {true, 1, QStringLiteral("عملية واحدة")},
        {true, 2, QStringLiteral("عمليتان")},        {true, 10, QStringLiteral("10 عمليات")},
        {true, 11, QStringLiteral("11 عملية")},      {false, 1, QStringLiteral("1 operation")},
        {false, 0, QStringLiteral("0 operations")},  {false, 1234, QStringLiteral("1,234 operations")},
    };
    for (const Case& c : cases) {
        Host host(T1Mode::light, c.arabic);
        EXPECT_EQ(t1OperationsCount(host.window(), c.n), c.text);
    }
    // The digits setting changes only the numeral: 5 takes the same plural form as 10.
    Host indic(T1Mode::light, true, T1Digits::arabicIndic);
    EXPECT_EQ(t1OperationsCount(indic.window(), 5), QStringLiteral("٥ عمليات"));
}

TEST(Skeleton, FlatWithoutMotionAndInStepWithIt)
{
    Host host; // motion off
    auto* inner = new QWidget;
    auto* layout = new QVBoxLayout(inner);
    auto* a = new T1SkeletonBox(80, 12, 6);
    auto* b = new T1SkeletonBox(40, 12, 6);
    layout->addWidget(a);
    layout->addWidget(b);
    auto* skeleton = host.add(new T1Skeleton(inner));
    EXPECT_EQ(T1Skeleton::colorOf(a), t1c(a).skeleton);
    // The colour is also read from the painted box, at a point well inside its edges, so a correct
    // colorOf with wrong painting would still fail.
    EXPECT_EQ(pixel(a, QPoint(40, 6)).rgb(), t1c(a).skeleton.rgb());
    EXPECT_EQ(skeleton->accessibleName(), QStringLiteral("جاري التحميل…"));
    // A box inside a skeleton leaves the pulse to it, which is what keeps several boxes in step.
    EXPECT_FALSE(a->pulsesAlone());

    T1Motion::setEnabled(true);
    // The skeleton is visible already, and showing a visible widget does nothing in Qt, so it has
    // to be hidden first.
    skeleton->hide();
    skeleton->show(); // starts the pulse
    // Waits until the pulse has clearly left 0; at 0 the colour would equal the resting one and
    // the inequality below would fail. If it never moves, the test stops after 3 seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return skeleton->pulse() > 0.05; }, 3000));
    EXPECT_EQ(T1Skeleton::colorOf(a), T1Skeleton::colorOf(b)); // one pulse for both
    EXPECT_NE(T1Skeleton::colorOf(a), t1c(a).skeleton);
    T1Motion::setEnabled(false);
    // Turning motion off must return the pulse to exactly 0 and not freeze it halfway, or the
    // boxes would keep a tint between the two colours.
    EXPECT_EQ(skeleton->pulse(), 0);
    EXPECT_EQ(T1Skeleton::colorOf(a), t1c(a).skeleton);
}

TEST(Skeleton, HighlightByMode)
{
    // Two windows with different modes are alive at once, so the colours must come from the widget
    // passed in and not from one shared theme.
    Host light(T1Mode::light);
    Host dark(T1Mode::dark);
    const T1Palette l = t1c(light.window());
    const T1Palette d = t1c(dark.window());
    // At pulse 1 the light theme moves 70% of the way from the skeleton colour to the surface
    // colour, the dark theme 45% of the way to the strong border. At pulse 0 it is the plain
    // skeleton colour.
    EXPECT_EQ(T1Skeleton::colorAt(light.window(), 1), lerpColor(l.skeleton, l.surface, 0.7));
    EXPECT_EQ(T1Skeleton::colorAt(dark.window(), 1), lerpColor(d.skeleton, d.borderStrong, 0.45));
    EXPECT_EQ(T1Skeleton::colorAt(dark.window(), 0), d.skeleton);
}

TEST(Skeleton, LoneBoxPulsesOnItsOwn)
{
    Host host;
    auto* box = host.add(new T1SkeletonBox(-1, 16, 6));
    // With no skeleton around it the box has to run its own pulse and speak the loading text
    // itself.
    EXPECT_TRUE(box->pulsesAlone());
    EXPECT_EQ(box->accessibleName(), QStringLiteral("جاري التحميل…"));
    auto* list = host.add(new T1SkeletonList(6));
    // Six rows, each with one circle and two lines, make 6 circles and 12 lines.
    EXPECT_EQ(list->findChildren<T1SkeletonCircle*>().size(), 6);
    EXPECT_EQ(list->findChildren<T1SkeletonLine*>().size(), 12);
}

TEST(Spinner, StandsStillWithoutMotion)
{
    Host host(T1Mode::light, false);
    auto* spinner = host.add(new T1Spinner);
    EXPECT_EQ(spinner->size(), QSize(20, 20));
    EXPECT_FALSE(spinner->isSpinning());
    EXPECT_EQ(spinner->accessibleName(), QStringLiteral("Loading…"));
    EXPECT_TRUE(T1A11y::isLive(spinner));
    T1Motion::setEnabled(true);
    // The spinner is already on screen and is not shown again, so it has to react to the motion
    // switch itself, in both directions.
    EXPECT_TRUE(spinner->isSpinning());
    T1Motion::setEnabled(false);
    EXPECT_FALSE(spinner->isSpinning());
}

} // namespace
