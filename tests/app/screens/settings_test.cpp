/*
 * Drives the settings card, the settings screen and the unpair dialog over a real controller and
 * AppSettings, using taps and key presses, then checks what landed in the settings, the controller
 * and the widgets. The fixture turns the root to English after the Arabic set-up, so the texts
 * expected in the tests are English unless a test switches the language. Controls are looked up by
 * key after the event loop has turned, because a change of the settings can rebuild parts of a
 * page. Most tests work under the fixture's root; the last one builds the whole PosApp window and
 * reads the preferences file back with a second AppSettings.
 */
#include "app/pos_app.h"
#include "l10n/pos_l10n.h"
#include "screens/language_row.h"
#include "screens/settings_card.h"
#include "screens/settings_screen.h"
#include "screens/status_cards.h"

#include "screen_fixture.h"
#include "screen_walk.h"

#include "t1_ui/core/t1_l10n.h"
#include "t1_ui/forms/t1_segmented.h"
#include "t1_ui/foundation/t1_accessible.h"
#include "t1_ui/t1_context.h"
#include "t1_ui/overlay/t1_dialog.h"
#include "t1_ui/pos/t1_pos_pressable.h"

#include <QDialog>
#include <QVBoxLayout>

using namespace pos;
using namespace pos::test;

namespace {

// Adds the helpers that the settings tests share. They find their controls under the fixture's
// root, so they do not reach into a window built apart from it, such as the PosApp of the last
// test.
class SettingsTest : public ScreenFixture {
protected:
    void SetUp() override
    {
        // The base set-up comes first because it creates the root and leaves it Arabic; the switch
        // to English below needs that root and would otherwise be overwritten.
        ScreenFixture::SetUp();
        registerPosTranslations();
        setLanguage(QStringLiteral("en"));
    }

    // Turns the event loop three times, so that work which one turn leaves for the next, such as a
    // rebuild or a layout after a settings change, is done before a test looks at the widgets.
    void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    // Finds a choice of the card by its setting id: "theme" gives the key "setting-theme-choice".
    // It settles first and looks the control up anew, so callers should ask again after a change
    // instead of keeping the pointer.
    t1ui::T1Segmented* choice(const QString& id)
    {
        settle();
        return find<t1ui::T1Segmented>(QStringLiteral("setting-") + id + QStringLiteral("-choice"));
    }

    // Gives the labels in segment order, so one joined string such as "Light|Dark|Contrast" checks
    // the texts, their number and their order together.
    QStringList labels(const t1ui::T1Segmented* control)
    {
        QStringList out;
        for (const t1ui::T1Segment& segment : control->segments())
            out << segment.label;
        return out;
    }

    // Clicks the middle of the segment at a zero-based index, as a person would, rather than
    // setting the index in code. A null control fails the test here, but the assertion leaves only
    // this helper, not the calling test.
    void choose(t1ui::T1Segmented* control, int index)
    {
        ASSERT_TRUE(control);
        t1ui::T1PosPressable* segment = control->segmentAt(index);
        QTest::mouseClick(segment, Qt::LeftButton, {}, segment->rect().center());
        settle();
    }

    // Returns null both when there is no dialog and when it exists but is hidden. Waiting for null
    // therefore ends as soon as the dialog closes, whether or not its object has been deleted yet.
    QDialog* unpairDialog()
    {
        auto* dialog = root->findChild<QDialog*>(QStringLiteral("unpair-dialog"));
        return dialog && dialog->isVisible() ? dialog : nullptr;
    }

    // Signs the owner in by PIN and waits for the controller to finish the work that follows, so
    // that tests start from a quiet selling state. The till must be paired first.
    void signInOwner()
    {
        await(controller->pinLogin(member(QStringLiteral("u-owner")), QStringLiteral("1234")));
        await(controller->settle());
    }
};

TEST_F(SettingsTest, CardRowsChangeTheSettingsAndTheLayout)
{
    pairDemo();
    show<SettingsCard>();
    // The four ids match the keys that choice() builds on, so a missing row is reported here by
    // its id.
    for (const char* id : {"lang", "theme", "digits", "layout"})
        EXPECT_TRUE(find(QStringLiteral("setting-") + QString::fromLatin1(id))) << id;
    EXPECT_EQ(labels(choice(QStringLiteral("lang"))).join(u'|'), "العربية|English");
    EXPECT_EQ(labels(choice(QStringLiteral("theme"))).join(u'|'), "Light|Dark|Contrast");
    EXPECT_EQ(labels(choice(QStringLiteral("digits"))).join(u'|'), "123|١٢٣");
    EXPECT_EQ(labels(choice(QStringLiteral("layout"))).join(u'|'), "Auto|Classic|Photos");
    // The root is English, yet the Arabic segment is selected: the choice shows the locale held in
    // the settings, not the language the widgets are drawn in.
    EXPECT_EQ(choice(QStringLiteral("lang"))->selectedIndex(), 0);

    // Each choice is checked where its value is kept: theme and digits in AppSettings, the layout
    // in the controller. Reading the index back shows that the card follows the stored value.
    choose(choice(QStringLiteral("theme")), 2);
    EXPECT_EQ(settings.mode(), t1ui::T1Mode::highContrast);
    EXPECT_EQ(choice(QStringLiteral("theme"))->selectedIndex(), 2);
    choose(choice(QStringLiteral("digits")), 1);
    EXPECT_EQ(settings.digits(), t1ui::T1Digits::arabicIndic);
    choose(choice(QStringLiteral("layout")), 1);
    EXPECT_EQ(controller->layout(), "classic");
    EXPECT_EQ(choice(QStringLiteral("layout"))->selectedIndex(), 1);

    // A language the card does not offer selects neither; either segment
    // switches to its own.
    for (const char* other : {"ur", "hi", "bn", "fil"}) {
        // The value is set behind the card's back, so the index has to come from the settings'
        // change. With neither "ar" nor "en" stored, the index is -1, meaning no segment is
        // selected.
        settings.setLocale(QString::fromLatin1(other));
        EXPECT_EQ(choice(QStringLiteral("lang"))->selectedIndex(), -1) << other;
    }
    // The loop ended on "fil", so this click starts with nothing selected; "ur" is stored again
    // below so that the click on Arabic starts the same way.
    choose(choice(QStringLiteral("lang")), 1);
    EXPECT_EQ(settings.locale(), "en");
    settings.setLocale(QStringLiteral("ur"));
    choose(choice(QStringLiteral("lang")), 0);
    EXPECT_EQ(settings.locale(), "ar");
}

TEST_F(SettingsTest, UnpairAsksFirstAndKeepsTheDeviceOnAnyOtherAnswer)
{
    pairDemo();
    signInOwner();
    show<SettingsCard>();
    // Back, the close button and Escape each leave the device paired.
    for (int way = 0; way < 3; ++way) {
        SCOPED_TRACE(way);
        // The dialog must open afresh on each pass, which also shows that the previous refusal
        // left the button working.
        ASSERT_TRUE(tap(QStringLiteral("unpair")));
        QDialog* dialog = unpairDialog();
        ASSERT_TRUE(dialog);
        if (way == 0)
            ASSERT_TRUE(tap(QStringLiteral("unpair-back")));
        else if (way == 1)
            static_cast<t1ui::T1Dialog*>(dialog)->closeButton()->click();
        else
            QTest::keyClick(dialog, Qt::Key_Escape);
        // The dialog is looked up again on each poll instead of through the earlier pointer, which
        // may no longer be valid once the dialog has closed.
        ASSERT_TRUE(waitFor([&] { return !unpairDialog(); }));
        settle();
        // Still selling means that neither the pairing nor the owner's session was lost by backing
        // out.
        EXPECT_EQ(controller->phase(), PosPhase::selling);
        EXPECT_TRUE(controller->device());
    }

    // Work waiting for the server: the refusal shows and nothing changes.
    NewOutboxItem item;
    item.idem = QStringLiteral("idem-1");
    item.kind = QStringLiteral("sale");
    item.occurredAt = QStringLiteral("2026-01-01T03:00:00.000+03:00");
    item.payload = Json{{"localNumber", "T01-000001"}};
    item.userId = QStringLiteral("u-owner");
    // The key is marked as unanswered before the sync runs, so the item is still pending
    // afterwards. The count of 1 is asserted because the refusal below depends on it.
    office.state().sync.unanswered.insert(item.idem);
    store->enqueue(item);
    await(controller->syncNow());
    ASSERT_EQ(controller->outboxCount(OutboxStatus::pending), 1);
    ASSERT_TRUE(tap(QStringLiteral("unpair")));
    picture(QStringLiteral("unpair_confirm_en"));
    ASSERT_TRUE(tap(QStringLiteral("unpair-confirm")));
    // The match is on a part of the English notice, so it relies on the language set in SetUp.
    ASSERT_TRUE(waitFor([&] { return noticeText().contains(u"not yet on the server"); }));
    EXPECT_TRUE(controller->device());

    // Nothing waiting: the owner unpairs.
    office.state().sync.unanswered.clear();
    // With the fake office answering again, this sync clears the waiting sale; the same two taps
    // that were refused before now go through.
    await(controller->syncNow());
    ASSERT_TRUE(tap(QStringLiteral("unpair")));
    ASSERT_TRUE(tap(QStringLiteral("unpair-confirm")));
    ASSERT_TRUE(waitFor([&] { return controller->phase() == PosPhase::unpaired; }));
    EXPECT_FALSE(controller->device());
}

// With nobody signed in, confirming does not unpair at once but opens a second dialog asking for a
// permitted staff member. Rejecting that dialog must leave the device paired.
TEST_F(SettingsTest, UnpairWithoutACashierPassesTheDeviceGate)
{
    pairDemo();
    show<SettingsCard>();
    ASSERT_TRUE(tap(QStringLiteral("unpair")));
    ASSERT_TRUE(tap(QStringLiteral("unpair-confirm")));
    QDialog* gate = nullptr;
    ASSERT_TRUE(waitFor([&] {
        // The pointer is stored outside the lambda so that the dialog found by the wait can be
        // rejected afterwards.
        gate = root->findChild<QDialog*>(QStringLiteral("device-auth-dialog"));
        return gate && gate->isVisible();
    }));
    gate->reject();
    // Both the widgets' loop and the controller get time to finish, so an unpairing started in
    // spite of the rejection would show in the check below.
    settle();
    await(controller->settle());
    EXPECT_TRUE(controller->device());
}

TEST_F(SettingsTest, LanguageScreenOffersEveryLanguage)
{
    show<SettingsScreen>();
    settle();
    QStringList codes;
    for (auto* row : screen->findChildren<LanguageRow*>())
        codes << row->locale();
    // Checks the set and the order of the languages in one string; Arabic comes first and is the
    // selected one until a row is tapped.
    EXPECT_EQ(codes.join(u' '), "ar en ur hi bn fil");
    for (auto* row : screen->findChildren<LanguageRow*>()) {
        SCOPED_TRACE(row->locale().toStdString());
        // Only languages other than Arabic and English carry the note that their translation
        // awaits review; those two must have an empty note.
        const bool translated = row->locale() != u"ar" && row->locale() != u"en";
        EXPECT_EQ(row->note(), translated ? QStringLiteral("First translation — review pending") : QString());
        EXPECT_EQ(row->isSelected(), row->locale() == u"ar");
        EXPECT_GE(row->height(), 56);
        EXPECT_FALSE(row->accessibleName().isEmpty());
    }
    // The accessible name is the language's name in its own script, although the page itself is in
    // English.
    EXPECT_EQ(find<LanguageRow>(QStringLiteral("lang-hi"))->accessibleName(), "हिन्दी");
    EXPECT_EQ(t1ui::T1A11y::role(find(QStringLiteral("lang-hi"))), QAccessible::RadioButton);

    ASSERT_TRUE(tap(QStringLiteral("lang-ur")));
    EXPECT_EQ(settings.locale(), "ur");
    settle();
    EXPECT_TRUE(find<LanguageRow>(QStringLiteral("lang-ur"))->isSelected());
    EXPECT_FALSE(find<LanguageRow>(QStringLiteral("lang-ar"))->isSelected());
    // The selected row does not react.
    int changes = 0;
    // Connected after the first tap on Urdu, so that change is not counted. The second tap on the
    // same row must then leave the counter at 0.
    QObject::connect(&settings, &AppSettings::changed, [&] { ++changes; });
    ASSERT_TRUE(tap(QStringLiteral("lang-ur")));
    EXPECT_EQ(changes, 0);

    auto* mode = find<t1ui::T1Segmented>(QStringLiteral("theme-mode"));
    ASSERT_TRUE(mode);
    // This screen has longer wording than the card, "High contrast" where the card says
    // "Contrast", though both write to the same settings.
    EXPECT_EQ(labels(mode).join(u'|'), "Light|Dark|High contrast");
    choose(mode, 1);
    EXPECT_EQ(settings.mode(), t1ui::T1Mode::dark);
    auto* digits = find<t1ui::T1Segmented>(QStringLiteral("digits"));
    ASSERT_TRUE(digits);
    EXPECT_EQ(labels(digits).join(u'|'), "Latin 123|Arabic-Indic ١٢٣");
    choose(digits, 1);
    EXPECT_EQ(settings.digits(), t1ui::T1Digits::arabicIndic);
    EXPECT_EQ(find<t1ui::T1Text>(QStringLiteral("settings-server"))->text(),
              QStringLiteral("Server: ") + AppSettings::resolveApiUrl().toString());

    // Back pops when there is a page under it, else goes to the main screen.
    ASSERT_TRUE(tap(QStringLiteral("settings-back")));
    // The fixture writes "go " for a navigation that replaces the page and "push " for one that
    // stacks it. The page has nothing under it here, so back replaces it with the main path.
    EXPECT_EQ(navigations.join(u','), "go /pin");
}

// The page the router builds with the update banner's maker.
class BannerPage : public SettingsScreen {
public:
    // show() builds a page from its parent alone, so the banner's maker is supplied here instead
    // of being passed by the test.
    explicit BannerPage(QWidget* parent)
        : SettingsScreen(parent, [](QWidget* under) {
            auto* banner = new QWidget(under);
            banner->setObjectName(QStringLiteral("update-banner"));
            return banner;
        })
    {
    }
};

TEST_F(SettingsTest, UpdateBannerLeadsThePageWhenThereIsOne)
{
    // Without a maker the page has no banner. show() deletes this page before building the next,
    // so the later lookup cannot find a widget left over from it.
    show<SettingsScreen>();
    EXPECT_FALSE(find(QStringLiteral("update-banner")));
    show<BannerPage>();
    QWidget* banner = find(QStringLiteral("update-banner"));
    ASSERT_TRUE(banner);
    auto* appearance = find(QStringLiteral("settings-appearance"));
    ASSERT_TRUE(appearance);
    // Both positions are mapped to the page, because y() alone is relative to each widget's own
    // parent and could not be compared.
    EXPECT_LT(banner->mapTo(screen, QPoint()).y(), appearance->mapTo(screen, QPoint()).y());
    // A change of the settings rebuilds the list, not the banner.
    settings.setMode(t1ui::T1Mode::dark);
    settle();
    // Comparing pointers proves it is the same object; a rebuilt banner with the same name would
    // fail.
    EXPECT_EQ(find(QStringLiteral("update-banner")), banner);
}

TEST_F(SettingsTest, LanguageScreenSpeaksItsLanguage)
{
    for (const char* language : {"en", "ar"}) {
        setLanguage(QString::fromLatin1(language));
        show<SettingsScreen>();
        settle();
        picture(QStringLiteral("settings_screen_") + QString::fromLatin1(language));
    }
    // The loop ends in Arabic, so the page is built again in English before its texts are searched
    // for Arabic letters.
    setLanguage(QStringLiteral("en"));
    show<SettingsScreen>();
    settle();
    // Language names are written in their own script, and so are the
    // Arabic-Indic digits.
    EXPECT_EQ(arabicTexts(root.get(), {QStringLiteral("lang-"), QStringLiteral("digits")}).join(u'|').toStdString(), "");
    EXPECT_EQ(find<t1ui::T1Button>(QStringLiteral("settings-back"))->label(), "Back");
    EXPECT_EQ(accessibilityFaults(root.get()).join(u'\n').toStdString(), "");
    // Only the locale changes and the page is kept, so the title must follow the new language by
    // itself.
    root->setLocale(QLocale(QStringLiteral("hi")));
    settle();
    // The expected title comes from the translation table, with no Arabic text given. Should the
    // table lack Hindi and fall back to English, this check could still pass, so the next one
    // requires a title different from the English.
    EXPECT_EQ(find<t1ui::T1Text>(QStringLiteral("settings-title"))->text(),
              t1ui::T1L10n::trLanguage(QStringLiteral("hi"), QString(), QStringLiteral("Language & appearance")));
    EXPECT_NE(find<t1ui::T1Text>(QStringLiteral("settings-title"))->text(), "Language & appearance");
}

// The status page's cards column, made by its own functions: the sync
// card above the settings card, both shown.
namespace {
class CardsColumn : public QWidget {
public:
    explicit CardsColumn(QWidget* parent)
        : QWidget(parent)
    {
        auto* column = new QVBoxLayout(this);
        column->addWidget(makeSyncCard(this));
        column->addWidget(makeSettingsCard(this));
        // The stretch takes up the spare height below, so the cards stay together at the top.
        column->addStretch(1);
    }
};
} // namespace

TEST_F(SettingsTest, StatusCardsColumnShowsBothCards)
{
    pairDemo();
    // The root is made taller before show(), which sizes the column from the root's rectangle.
    root->resize(1280, 1600);
    show<CardsColumn>();
    settle();
    QWidget* sync = find(QStringLiteral("sync-card"));
    QWidget* cards = find(QStringLiteral("settings-card"));
    ASSERT_NE(sync, nullptr);
    ASSERT_NE(cards, nullptr);
    EXPECT_TRUE(sync->isVisible());
    EXPECT_TRUE(cards->isVisible());
    EXPECT_LT(sync->mapTo(root.get(), QPoint(0, 0)).y(), cards->mapTo(root.get(), QPoint(0, 0)).y());
    picture(QStringLiteral("settings_card_en"));
    // The language is switched under the live column, so the labels must change without building
    // the cards again.
    setLanguage(QStringLiteral("ar"));
    settle();
    EXPECT_EQ(labels(choice(QStringLiteral("theme"))).join(u'|'), "فاتح|داكن|تباين عالي");
    // A single choice is a group of radio buttons, the chosen one checked.
    int checkedChoices = 0;
    for (t1ui::T1PosPressable* b : choice(QStringLiteral("theme"))->findChildren<t1ui::T1PosPressable*>()) {
        EXPECT_EQ(t1ui::T1A11y::role(b), QAccessible::RadioButton) << b->label().toStdString();
        EXPECT_TRUE(t1ui::T1A11y::state(b).checkable);
        checkedChoices += t1ui::T1A11y::state(b).checked ? 1 : 0;
    }
    // The sum over all segments must be exactly 1: neither no choice nor two at once.
    EXPECT_EQ(checkedChoices, 1);
    picture(QStringLiteral("settings_card_ar"));
    EXPECT_EQ(accessibilityFaults(root.get()).join(u'\n').toStdString(), "");
}

// The language chosen before pairing is the whole program's at once: the
// root view and the pages after it, the dialogs they open, and the next start.
TEST_F(SettingsTest, LanguageChosenBeforePairingIsTheProgramsLanguage)
{
    // Loaded before the app is built, so the app starts from the stored settings. Nothing is
    // paired in this test, which is why the first page is "/pair".
    settings.load();
    PosApp app(session, settings, *controller);
    app.resize(1280, 820);
    app.show();
    ASSERT_EQ(app.currentPath(), "/pair");
    // Pushed on top of "/pair" rather than replacing it, so that back has a page to return to.
    AppScope::of(app.currentScreen()).push(QStringLiteral("/settings"));
    ASSERT_EQ(app.currentPath(), "/settings");
    QWidget* page = app.currentScreen();
    // The app is a window of its own outside the fixture's root, so find() and tap() do not reach
    // it; the button is looked up in the page and clicked directly.
    auto* english = page->findChild<QAbstractButton*>(QStringLiteral("lang-en"));
    ASSERT_TRUE(english);
    QTest::mouseClick(english, Qt::LeftButton, {}, english->rect().center());
    settle();
    EXPECT_EQ(app.layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(app.windowTitle(), "Tavlo One POS");
    EXPECT_EQ(t1ui::t1Tr(app.currentScreen(), QStringLiteral("رجوع"), QStringLiteral("Back")), "Back");
    // The button is fetched anew on each poll, since the page may replace it while changing its
    // language.
    ASSERT_TRUE(waitFor([&] {
        auto* back = app.currentScreen()->findChild<t1ui::T1Button*>(QStringLiteral("settings-back"));
        return back && back->label() == u"Back";
    }));
    auto* back = app.currentScreen()->findChild<QAbstractButton*>(QStringLiteral("settings-back"));
    QTest::mouseClick(back, Qt::LeftButton, {}, back->rect().center());
    settle();
    // Back pops to the page underneath here, unlike in the standalone screen's test, where it goes
    // to "/pin".
    ASSERT_EQ(app.currentPath(), "/pair");
    EXPECT_EQ(app.currentScreen()->layoutDirection(), Qt::LeftToRight);
    EXPECT_TRUE(arabicTexts(app.currentScreen()).isEmpty()) << arabicTexts(app.currentScreen()).join(u'|').toStdString();
    // A dialog opened from the page takes its language.
    auto* dialog = new t1ui::T1Dialog(t1ui::t1Tr(app.currentScreen(), QStringLiteral("رجوع"), QStringLiteral("Back")),
                                      app.currentScreen());
    EXPECT_EQ(dialog->title(), "Back");
    delete dialog;

    // Urdu reads right to left.
    settings.setLocale(QStringLiteral("ur"));
    settle();
    EXPECT_EQ(app.layoutDirection(), Qt::RightToLeft);

    // The next start reads the choice back.
    AppSettings next(QDir(dir.path()).filePath(QStringLiteral("prefs.ini")));
    next.load();
    EXPECT_EQ(next.locale(), "ur");
}

} // namespace
