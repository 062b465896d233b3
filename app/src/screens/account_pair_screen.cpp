/*
 * Lets a signed-in business account pair this till with one of its branches. load() fetches
 * branches and devices and passes the preselected branch, if any, to selectBranch(); after that a
 * tap changes m_branch or m_device and rebuild() redraws the list and buttons from the members.
 * pair() copies the choice, obtains a pairing code for a new or existing device, gives it to the
 * controller, signs the account out and goes to the PIN route. Network work runs in spawned
 * coroutines that hold the screen by QPointer and test it after waiting.
 */
#include "screens/account_pair_screen.h"

#include "account/session.h"
#include "core/errors.h"
#include "core/pos_error.h"
#include "core/spawn.h"
#include "pos_controller/pos_controller.h"
#include "router/pos_router.h"
#include "ui/common/app_scope.h"
#include "ui/common/pos_scope.h"
#include "ui/common/pos_text.h"
#include "ui/widgets/api_error_text.h"
#include "ui/widgets/auth_layout.h"
#include "ui/widgets/choice_tile.h"
#include "ui/widgets/error_notice.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/states/t1_spinner.h"
#include "t1_ui/t1_context.h"

#include <QPointer>
#include <QVBoxLayout>

namespace pos {

namespace {

// A JSON value as text: strings as they are, other values in their JSON form.
QString textOf(const Json& value)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    // Null becomes an empty string; dump() would give the word "null" as text.
    if (value.is_null())
        return QString();
    // The number 7 becomes "7", so an id sent as a number still compares with one sent as text.
    return QString::fromStdString(value.dump());
}

// Treats a missing key, a JSON null and a non-object alike as nullptr, so callers need a single
// test. The result points into the object and is valid only while that object lives unchanged.
const Json* member(const Json& object, const char* key)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

// An absent field and an empty string both come back empty; use member() where the difference
// counts.
QString field(const Json& object, const char* key)
{
    const Json* value = member(object, key);
    return value ? textOf(*value) : QString();
}

} // namespace

QList<Json> AccountPairScreen::listOf(const Json& reply)
{
    // Points at the reply or at its "items", so one loop serves both shapes without a copy.
    const Json* list = &reply;
    if (reply.is_object()) {
        const auto items = reply.find("items");
        if (items == reply.end())
            return {};
        list = &*items;
    }
    QList<Json> out;
    // An "items" that is null or not an array gives an empty list, not an error.
    if (!list->is_array())
        return out;
    for (const Json& entry : *list) {
        if (entry.is_object())
            out.append(entry);
    }
    return out;
}

QString AccountPairScreen::branchLabel(const QWidget* context, const Json& branch)
{
    const Json* chosen = nullptr;
    // Arabic tries nameAr, then name, and leaves nameEn out; English tries nameEn, nameAr, then
    // name. An empty string counts as present, since member() skips just missing and null values.
    if (t1ui::t1IsAr(context)) {
        chosen = member(branch, "nameAr");
    } else {
        chosen = member(branch, "nameEn");
        if (!chosen)
            chosen = member(branch, "nameAr");
    }
    if (!chosen)
        chosen = member(branch, "name");
    return chosen ? textOf(*chosen) : QString();
}

QString AccountPairScreen::newDeviceName(const QWidget* context, const std::optional<QString>& model,
                                         const QString& platform)
{
    // A model made of blanks alone counts as no model.
    const QString machine = model && !model->trimmed().isEmpty() ? model->trimmed() : platform;
    QString name = t1ui::t1Tr(context, QStringLiteral("كاشير"), QStringLiteral("Cashier")) + QLatin1Char(' ') + machine;
    // The English "Cashier" and its blank take 8 of the 60 units, which leaves 52 for the machine.
    if (name.size() > 60)
        name.truncate(60);
    return name;
}

AccountPairScreen::AccountPairScreen(QWidget* parent)
    : QWidget(parent)
{
    // Hides QObject::tr in this scope; the text is picked once, in the language in force at the
    // call.
    auto tr = [this](const char* ar, const char* en) {
        return t1ui::t1Tr(this, QString::fromUtf8(ar), QString::fromUtf8(en));
    };
    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    m_list = new QWidget(body);
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(8);
    layout->addWidget(m_list);
    m_errorNotice = new ErrorNotice(QString(), body);
    m_errorNotice->setObjectName(QStringLiteral("account-pair-error"));
    m_errorNotice->hide();
    layout->addWidget(m_errorNotice);
    // Both buttons start with an empty handler; rebuild() sets and clears the handlers as the
    // state changes.
    m_submit = new t1ui::T1Button(tr("ربط هذا الجهاز", "Pair this device"), {}, t1ui::T1ButtonVariant::primary,
                                  t1ui::T1ButtonSize::pos, body);
    m_submit->setObjectName(QStringLiteral("account-pair-submit"));
    m_submit->setExpand(true);
    layout->addWidget(m_submit);
    m_back = new t1ui::T1Button(tr("رجوع", "Back"), {}, t1ui::T1ButtonVariant::ghost, t1ui::T1ButtonSize::pos, body);
    m_back->setObjectName(QStringLiteral("account-pair-back"));
    m_back->setExpand(true);
    layout->addWidget(m_back);

    const auto& profile = AppScope::of(this).session().profile();
    const QString tenantName = profile ? profile->tenantName(t1ui::t1IsAr(this)).value_or(QString()) : QString();
    m_frame = new AuthLayout(tr("اربط هذا الجهاز بالفرع", "Pair this device with a branch"),
                             t1ui::t1Tr(this, tenantName + QStringLiteral(" · اختر الفرع والجهاز، ونربطه."),
                                        tenantName + QStringLiteral(" · Choose the branch and the device; we pair it.")),
                             body, {}, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_frame);
    // rebuild() uses the list, the notice and both buttons, so it must follow their creation. With
    // neither branches nor an error it shows the spinner, which stays until load() ends.
    rebuild();
    load();
}

// Reads the id from the profile's JSON and accepts it only as a string. Without a profile or a
// tenant object, or with a numeric id, the requests go out with no tenantId set.
std::optional<QString> AccountPairScreen::tenant() const
{
    const auto& profile = AppScope::of(this).session().profile();
    if (!profile)
        return std::nullopt;
    const Json* tenantObject = member(profile->json(), "tenant");
    const Json* id = tenantObject ? member(*tenantObject, "id") : nullptr;
    if (!id || !id->is_string())
        return std::nullopt;
    return QString::fromStdString(id->get<std::string>());
}

void AccountPairScreen::load()
{
    // The lambda must capture nothing: it ends with load() while the coroutine may still be
    // suspended, and captures live in the lambda object. Parameters are kept in the coroutine's
    // own frame. The client is a plain pointer, so the session has to outlive the requests.
    auto run = [](QPointer<AccountPairScreen> self, t1api::T1ApiClient* client,
                  std::optional<QString> tenantId) -> QCoro::Task<void> {
        std::exception_ptr failure;
        // Filled locally until both replies are in: if the devices request fails, the branches
        // already read are dropped too and m_branches stays unset.
        QList<Json> branches;
        QList<Json> devices;
        try {
            t1api::T1RequestOptions options;
            options.tenantId = tenantId;
            const Json branchReply = co_await client->request(QByteArrayLiteral("GET"), QStringLiteral("/v1/branches"),
                                                              options);
            for (const Json& branch : listOf(branchReply)) {
                // member() sees null as absent, so "archivedAt": null keeps the branch and any
                // other value drops it.
                if (!member(branch, "archivedAt"))
                    branches.append(branch);
            }
            const Json deviceReply = co_await client->request(QByteArrayLiteral("GET"),
                                                              QStringLiteral("/v1/pos/devices"), options);
            for (const Json& device : listOf(deviceReply)) {
                const QString status = field(device, "status");
                // A device without a status reads as empty here and is kept.
                if (status != QLatin1String("disabled") && status != QLatin1String("lost"))
                    devices.append(device);
            }
        } catch (...) {
            failure = std::current_exception();
        }
        // Success and failure both pass this test before any member is touched.
        if (!self)
            co_return;
        if (failure) {
            self->m_error = apiErrorText(self, failure);
            self->rebuild();
            co_return;
        }
        // Stored before selectBranch(), whose rebuild() draws from them.
        self->m_branches = branches;
        self->m_devices = devices;
        std::optional<QString> preselect;
        // A sole branch is chosen whatever its isMain says, because rebuild() draws branch tiles
        // only from two up. Among several the first main one wins; without one the user has to
        // tap.
        if (branches.size() == 1) {
            preselect = field(branches.first(), "id");
        } else {
            for (const Json& branch : branches) {
                const Json* isMain = member(branch, "isMain");
                // The type is tested first because get<bool>() throws on a string or number; such
                // a value counts as not main.
                if (isMain && isMain->is_boolean() && isMain->get<bool>()) {
                    preselect = field(branch, "id");
                    break;
                }
            }
        }
        self->selectBranch(preselect);
    };
    spawn(run(QPointer<AccountPairScreen>(this), &AppScope::of(this).session().client(), tenant()),
          QStringLiteral("branches and devices for pairing"));
}

void AccountPairScreen::selectBranch(const std::optional<QString>& id)
{
    m_branch = id;
    // A device of the former branch is never kept.
    m_device = QString::fromLatin1(kNewDevice);
    rebuild();
}

QList<Json> AccountPairScreen::branchDevices() const
{
    QList<Json> out;
    if (!m_branch)
        return out;
    for (const Json& device : m_devices) {
        // Both sides went through field(), so numeric ids match as text too.
        if (field(device, "branchId") == *m_branch)
            out.append(device);
    }
    return out;
}

void AccountPairScreen::rebuild()
{
    // takeAt() hands the item over, and deleting an item leaves its widget alive. The widget goes
    // through deleteLater() because the tap handler of one of these tiles may be what called
    // rebuild().
    while (QLayoutItem* item = m_listLayout->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    auto tr = [this](const char* ar, const char* en) {
        return t1ui::t1Tr(this, QString::fromUtf8(ar), QString::fromUtf8(en));
    };
    // A failed load matches neither case, so the list stays empty and the notice below tells the
    // reason.
    if (!m_branches && !m_error) {
        m_listLayout->addWidget(new t1ui::T1Spinner(28, 3, m_list), 0, Qt::AlignHCenter);
    } else if (m_branches && m_branches->isEmpty()) {
        auto* line = posText(tr("ما فيه فروع في هذه المنشأة. أضف فرعاً من لوحة التحكم.",
                                "This business has no branches. Add one in the dashboard."),
                             &t1ui::T1Typography::body, &t1ui::T1Palette::textSecondary, m_list, 3);
        line->setObjectName(QStringLiteral("account-pair-no-branches"));
        m_listLayout->addWidget(line);
    }
    if (m_branches && m_branches->size() > 1) {
        m_listLayout->addWidget(posText(tr("الفرع", "Branch"), &t1ui::T1Typography::label,
                                        &t1ui::T1Palette::textSecondary, m_list));
        for (const Json& branch : *m_branches) {
            const QString id = field(branch, "id");
            auto* tile = new ChoiceTile(QStringLiteral("pair-branch-") + id, branchLabel(this, branch), QString(), m_list);
            tile->setChosen(m_branch && *m_branch == id);
            // While pairing runs the tiles get no tap handler, so the choice on screen stays the
            // one pair() copied.
            if (!m_busy)
                tile->setOnTap([this, id] { selectBranch(id); });
            m_listLayout->addWidget(tile);
        }
    }
    if (m_branches && !m_branches->isEmpty()) {
        m_listLayout->addWidget(posText(tr("الجهاز", "Device"), &t1ui::T1Typography::label,
                                        &t1ui::T1Palette::textSecondary, m_list));
        const QString moveNote = tr("يُنقل الربط لهذا الجهاز، والنسخة اللي كانت مربوطة فيه تطلع.",
                                    "Moves the pairing here; the copy paired to it before is signed out.");
        // Empty until a branch is chosen; with several branches and no main one, the new-device
        // tile stands alone at first.
        for (const Json& device : branchDevices()) {
            const QString id = field(device, "id");
            auto* tile = new ChoiceTile(QStringLiteral("pair-device-") + id, field(device, "name"), moveNote, m_list);
            tile->setChosen(m_device == id);
            if (!m_busy) {
                // The id is copied into the handler because the loop's variable ends long before a
                // tap.
                tile->setOnTap([this, id] {
                    m_device = id;
                    rebuild();
                });
            }
            m_listLayout->addWidget(tile);
        }
        // Offered for a branch without devices too. kNewDevice is a marker, not an id; pair()
        // tests for it to choose the request.
        auto* fresh = new ChoiceTile(QStringLiteral("pair-device-new"), tr("جهاز جديد", "New device"), QString(), m_list);
        fresh->setChosen(m_device == QLatin1String(kNewDevice));
        if (!m_busy) {
            fresh->setOnTap([this] {
                m_device = QString::fromLatin1(kNewDevice);
                rebuild();
            });
        }
        m_listLayout->addWidget(fresh);
    }
    m_errorNotice->setVisible(m_error.has_value());
    if (m_error)
        m_errorNotice->setMessage(*m_error);
    m_submit->setLoading(m_busy);
    // The handler exists only with a chosen branch and no run in progress; otherwise an empty one
    // replaces it.
    if (!m_busy && m_branch)
        m_submit->setOnPressed([this] { pair(); });
    else
        m_submit->setOnPressed({});
    if (m_busy) {
        m_back->setOnPressed({});
    } else {
        m_back->setOnPressed([this] {
            // The session is passed separately, so the sign-out does not depend on the screen
            // still being there; only the navigation does.
            auto run = [](QPointer<AccountPairScreen> self, SessionController* session) -> QCoro::Task<void> {
                co_await session->logout();
                if (self)
                    AppScope::of(self).go(QString::fromUtf16(routes::pair));
            };
            spawn(run(QPointer<AccountPairScreen>(this), &AppScope::of(this).session()),
                  QStringLiteral("account sign-out from pairing"));
        });
    }
}

void AccountPairScreen::pair()
{
    // Repeats the button's condition and guards the dereference of m_branch below.
    if (!m_branch || m_busy)
        return;
    // Set before rebuild(), which then draws tiles and buttons without handlers; the cleared error
    // disappears in the same redraw.
    m_busy = true;
    m_error.reset();
    rebuild();
    PosController& controller = PosScope::read(this);
    // Worked out while the screen is sure to exist; the coroutine gets its own copies of name,
    // branch and device.
    const QString deviceName = newDeviceName(this, controller.model(), controller.platform());
    auto run = [](QPointer<AccountPairScreen> self, PosController* controller, SessionController* session,
                  std::optional<QString> tenantId, QString branchId, QString device,
                  QString deviceName) -> QCoro::Task<void> {
        std::exception_ptr failure;
        try {
            t1api::T1RequestOptions options;
            options.tenantId = tenantId;
            Json reply;
            if (device == QLatin1String(kNewDevice)) {
                options.body = Json{{"name", deviceName.toStdString()},
                                    {"branchId", branchId.toStdString()},
                                    {"mode", "cashier"}};
                options.hasBody = true;
                reply = co_await session->client().request(QByteArrayLiteral("POST"), QStringLiteral("/v1/pos/devices"),
                                                           options);
            } else {
                // One path segment, whatever the id holds.
                const QString path = QStringLiteral("/v1/pos/devices/")
                                     + QString::fromLatin1(QUrl::toPercentEncoding(device))
                                     + QStringLiteral("/pairing-code");
                // An id "a/b" goes out as "a%2Fb". The options carry the tenant but no body,
                // unlike for a new device.
                reply = co_await session->client().request(QByteArrayLiteral("POST"), path, options);
            }
            // A reply of another shape, such as a list, counts as an empty object and ends in the
            // missing-code error.
            const Json object = reply.is_object() ? reply : Json::object();
            // A missing, null or empty pairingCode falls through to code.
            QString code = field(object, "pairingCode");
            if (code.isEmpty())
                code = field(object, "code");
            if (code.isEmpty())
                throw StateError(QStringLiteral("no pairing code"));
            // The order matters: the code is requested through the account's session, and pairing
            // comes before the sign-out, so a failed pairing leaves the account signed in for
            // another try.
            co_await controller->pair(code);
            co_await session->logout();
            if (self)
                AppScope::of(self).go(QString::fromUtf16(routes::pin));
        } catch (...) {
            failure = std::current_exception();
        }
        // Tested on the success path as well, since go() may have removed the screen.
        if (!self)
            co_return;
        if (failure) {
            try {
                // Rethrown to sort it by type: a PosError brings its own Arabic and English text,
                // anything else is worded by apiErrorText().
                std::rethrow_exception(failure);
            } catch (const PosError& e) {
                self->m_error = t1ui::t1Tr(self, e.messageAr(), e.messageEn());
            } catch (...) {
                self->m_error = apiErrorText(self, failure);
            }
        }
        // Also reached after success if the screen still exists. m_branch and m_device are kept,
        // so a retry starts from the same choice.
        self->m_busy = false;
        self->rebuild();
    };
    spawn(run(QPointer<AccountPairScreen>(this), &controller, &AppScope::of(this).session(), tenant(), *m_branch,
              m_device, deviceName),
          QStringLiteral("pairing through the account"));
}

} // namespace pos
