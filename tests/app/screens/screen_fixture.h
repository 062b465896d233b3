#pragma once

#include "controller_fixture.h"

#include <QPointer>

#include "account/session.h"
#include "settings/app_settings.h"
#include "ui/common/app_scope.h"
#include "ui/common/notice_host.h"
#include "ui/common/pos_scope.h"

#include "core/errors.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/foundation/t1_amount.h"
#include "t1_ui/foundation/t1_fonts.h"
#include "t1_ui/foundation/t1_text.h"
#include "t1_ui/foundation/t1_motion.h"
#include "t1_ui/foundation/t1_theme.h"
#include "t1_ui/pos/t1_pos_pressable.h"
#include "t1_ui/t1_scope.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <memory>

namespace pos::test {

// A paired or unpaired till (real controller and account session over the
// fake back office) under a root widget that carries the scopes, a theme, a
// notice host and the UI language, as the root view places them. Screens are
// built under the root and driven by their keys.
class ScreenFixture : public ControllerFixture {
protected:
    ScreenFixture()
        : accountClient(office.baseUrl(), QStringLiteral("ar"), std::chrono::seconds(5), /*useCookies=*/true)
        , session(accountClient, SecureTokenStore(accountSecrets))
        , settings(QDir(dir.path()).filePath(QStringLiteral("prefs.ini")))
    {
        t1ui::registerFonts();
        t1ui::T1Motion::setEnabled(false);
    }

    void SetUp() override
    {
        ControllerFixture::SetUp();
        await(controller->init());
        root = std::make_unique<QWidget>();
        root->resize(1280, 820);
        t1ui::T1Theme::installOn(root.get(), t1ui::T1Mode::light);
        t1ui::T1Scope::installOn(root.get(), t1ui::T1Digits::latin);
        AppScope* app = AppScope::installOn(root.get(), session, settings);
        PosScope::installOn(root.get(), *controller);
        NoticeHost::installOn(root.get());
        QObject::connect(app, &AppScope::navigationRequested, [this](const QString& path, bool replace) {
            navigations.append((replace ? QStringLiteral("go ") : QStringLiteral("push ")) + path);
        });
        setLanguage(QStringLiteral("ar"));
    }

    void TearDown() override
    {
        screen = nullptr;
        root.reset();
        ControllerFixture::TearDown();
    }

    void setLanguage(const QString& language)
    {
        root->setLocale(QLocale(language == QLatin1String("en") ? QLocale::English : QLocale::Arabic));
        root->setLayoutDirection(language == QLatin1String("en") ? Qt::LeftToRight : Qt::RightToLeft);
    }

    // Replaces the screen under the root with a new one of type T.
    template <typename T>
    T* show()
    {
        delete screen;
        auto* made = new T(root.get());
        made->setGeometry(root->rect());
        screen = made;
        root->show();
        made->show();
        QCoreApplication::processEvents();
        return made;
    }

    template <typename T = QWidget>
    T* find(const QString& key)
    {
        return root->findChild<T*>(key);
    }

    // Taps an enabled control by its key; fails the test when it cannot.
    ::testing::AssertionResult tap(const QString& key)
    {
        auto* control = root->findChild<QAbstractButton*>(key);
        if (!control)
            return ::testing::AssertionFailure() << "no control " << key.toStdString();
        if (!control->isEnabled())
            return ::testing::AssertionFailure() << key.toStdString() << " is disabled";
        // A control just added to a shown layout is shown on a later turn of
        // the loop: wait for that, not for how fast the machine is.
        if (!control->isVisible()) {
            QPointer<QAbstractButton> watched(control);
            spinUntil([&] { return !watched || watched->isVisible(); }, std::chrono::seconds(5));
            if (!watched)
                return ::testing::AssertionFailure() << key.toStdString() << " went away before it was shown";
            if (!control->isVisible())
                return ::testing::AssertionFailure() << key.toStdString() << " is hidden";
        }
        QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
        return ::testing::AssertionSuccess();
    }

    bool enabled(const QString& key)
    {
        auto* control = root->findChild<QAbstractButton*>(key);
        return control && control->isEnabled() && control->isVisible();
    }

    void type(const QString& key, const QString& text)
    {
        auto* input = root->findChild<QLineEdit*>(key);
        ASSERT_NE(input, nullptr) << key.toStdString();
        input->setFocus();
        QTest::keyClicks(input, text);
    }

    void pressPin(const QString& digits)
    {
        for (const QChar d : digits)
            ASSERT_TRUE(tap(QStringLiteral("pin-key-") + d));
    }

    // Runs the loop until the condition holds; false after the deadline.
    template <typename Condition>
    bool waitFor(Condition condition)
    {
        return spinUntil(condition, std::chrono::seconds(15));
    }

    // Saves the root as it looks now (build folder, pictures/<name>.png).
    void picture(const QString& name)
    {
        QDir().mkpath(QStringLiteral(SCREEN_PICTURES_DIR));
        QCoreApplication::processEvents();
        root->grab().save(QStringLiteral(SCREEN_PICTURES_DIR "/") + name + QStringLiteral(".png"));
    }

    // Saves one window (a dialog) as it looks now.
    void pictureOf(QWidget* window, const QString& name)
    {
        QDir().mkpath(QStringLiteral(SCREEN_PICTURES_DIR));
        QCoreApplication::processEvents();
        window->grab().save(QStringLiteral(SCREEN_PICTURES_DIR "/") + name + QStringLiteral(".png"));
    }

    // Every text a person reads or hears in a window (its title, labels,
    // texts, buttons and accessible names of what it shows) that holds
    // Arabic letters, except under the keys starting with one of skipKeys
    // (people's names are what they are).
    static QStringList arabicTexts(const QWidget* window, const QStringList& skipKeys = {})
    {
        const auto arabic = [](const QString& text) {
            return std::any_of(text.begin(), text.end(), [](QChar c) {
                const char16_t u = c.unicode();
                return (u >= 0x0600 && u <= 0x06FF) || (u >= 0x0750 && u <= 0x077F) || (u >= 0xFB50 && u <= 0xFDFF)
                       || (u >= 0xFE70 && u <= 0xFEFF);
            });
        };
        const auto skipped = [&](const QWidget* w) {
            for (; w && w != window; w = w->parentWidget()) {
                for (const QString& key : skipKeys) {
                    if (w->objectName().startsWith(key))
                        return true;
                }
            }
            return false;
        };
        QStringList found;
        const auto check = [&](const QString& text) {
            if (arabic(text))
                found.append(text);
        };
        check(window->windowTitle());
        check(window->accessibleName());
        for (const QWidget* w : window->findChildren<QWidget*>()) {
            if (!w->isVisibleTo(window) || skipped(w))
                continue;
            check(w->accessibleName());
            if (const auto* text = qobject_cast<const t1ui::T1Text*>(w))
                check(text->text());
            else if (const auto* label = qobject_cast<const QLabel*>(w))
                check(label->text());
            else if (const auto* button = qobject_cast<const t1ui::T1Button*>(w))
                check(button->label());
            else if (const auto* other = qobject_cast<const QAbstractButton*>(w))
                check(other->text());
        }
        return found;
    }

    QString noticeText()
    {
        NoticeHost* host = NoticeHost::maybeOf(root.get());
        return host ? host->currentText() : QString();
    }

    // An account signed in on the session (owner@demo.test unless named).
    void signInAccount(const QString& identifier = QStringLiteral("owner@demo.test"))
    {
        await(session.login(identifier, QStringLiteral("demo-password")));
    }

    t1api::T1ApiClient accountClient;
    InMemorySecretStore accountSecrets;
    SessionController session;
    AppSettings settings;
    std::unique_ptr<QWidget> root;
    QWidget* screen = nullptr;
    QStringList navigations;
};

} // namespace pos::test
