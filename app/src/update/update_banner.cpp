/*
 * Mirrors the update controller's state in a small panel. The controller's changed signal leads to
 * rebuild(), which reads stage, info, progress and error afresh and sets every part from them, so
 * the banner stores no update state of its own. A press on the button starts the controller's
 * install(), whose stage changes come back through the same signal.
 */
#include "update/update_banner.h"

#include "core/spawn.h"
#include "update/update_controller.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/t1_context.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace pos {

UpdateBanner::UpdateBanner(UpdateController& updates, QWidget* parent)
    : QFrame(parent)
    , m_updates(&updates)
{
    setObjectName(QStringLiteral("update-banner"));
    setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(this);
    m_title = new QLabel(this);
    QFont title = m_title->font();
    title.setBold(true);
    m_title->setFont(title);
    m_notes = new QLabel(this);
    m_notes->setWordWrap(true);
    m_note = new QLabel(this);
    m_note->setWordWrap(true);
    m_progress = new QProgressBar(this);
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(6);
    m_error = new QLabel(this);
    m_error->setWordWrap(true);
    m_error->setObjectName(QStringLiteral("update-banner.error"));
    // The label is set by rebuild(), since it depends on the stage. install() is a coroutine, so
    // spawn() runs it without making the click wait.
    m_install = new t1ui::T1Button(QString(), [this] {
        if (m_updates)
            spawn(m_updates->install(), QStringLiteral("install update"));
    }, t1ui::T1ButtonVariant::primary, t1ui::T1ButtonSize::md, this);
    m_install->setObjectName(QStringLiteral("update-install"));
    for (QWidget* w : {static_cast<QWidget*>(m_title), static_cast<QWidget*>(m_notes), static_cast<QWidget*>(m_note),
                       static_cast<QWidget*>(m_progress), static_cast<QWidget*>(m_error), static_cast<QWidget*>(m_install)})
        layout->addWidget(w);
    connect(&updates, &UpdateController::changed, this, &UpdateBanner::rebuild);
    // The controller may already hold an update, and no signal would announce it to a new banner.
    rebuild();
}

void UpdateBanner::rebuild()
{
    // The pointer turns null when the controller is destroyed; the banner then stays as it last
    // was.
    if (!m_updates)
        return;
    const UpdateStage stage = m_updates->stage();
    const auto& info = m_updates->info();
    // Without info there is no version to name. The checking stage isn't listed, so a repeated
    // check hides the banner until its result arrives, even when an update was offered before.
    const bool shown = info
        && (stage == UpdateStage::available || stage == UpdateStage::downloading || stage == UpdateStage::installing
            || stage == UpdateStage::failed);
    setVisible(shown);
    if (!shown)
        return;
    const QString version = info->version;
    m_title->setText(info->updateRequired ? t1ui::t1Tr(this, QStringLiteral("تحديث إلزامي: "), QStringLiteral("Required update: ")) + version
                                          : t1ui::t1Tr(this, QStringLiteral("تحديث متوفر: "), QStringLiteral("Update available: ")) + version);
    // Notes missing in the UI language give an empty text, which hides the line; the other
    // language is not used instead.
    const QString notes = t1ui::t1IsAr(this) ? info->notesAr.value_or(QString()) : info->notesEn.value_or(QString());
    m_notes->setText(notes);
    m_notes->setVisible(!notes.isEmpty());
    m_note->setText(t1ui::t1Tr(this, QStringLiteral("يُغلق نقطة البيع ويعيد فتحها بعد التثبيت. ثبّت بعد إغلاق الطلب الحالي."),
                               QStringLiteral("The POS closes and reopens after installing. Install after finishing the current order.")));
    m_progress->setVisible(stage == UpdateStage::downloading);
    // The controller reports a fraction and the bar takes whole numbers, so 0.425 becomes 425 of
    // 1000.
    if (const auto progress = m_updates->progress()) {
        m_progress->setRange(0, 1000);
        m_progress->setValue(static_cast<int>(*progress * 1000));
    } else {
        // Minimum and maximum both 0 make QProgressBar show a busy indicator, for a download whose
        // total size is unknown.
        m_progress->setRange(0, 0);
    }
    const bool failed = stage == UpdateStage::failed;
    m_error->setVisible(failed);
    if (failed) {
        const QString error = m_updates->error().value_or(QString());
        const QString site = m_updates->options().downloadSite;
        m_error->setText(t1ui::t1Tr(this, QStringLiteral("تعذر التحديث: ") + error + QStringLiteral(". حاول مرة ثانية أو حمّل المثبّت من ") + site + u'.',
                                    QStringLiteral("Update failed: ") + error + QStringLiteral(". Try again or download the installer from ") + site + u'.'));
        // Set again on each failure, so the colour comes from the theme in use at that time.
        QPalette palette = m_error->palette();
        palette.setColor(QPalette::WindowText, t1ui::t1Status(this).bad.ink);
        m_error->setPalette(palette);
    }
    m_install->setLabel(stage == UpdateStage::installing ? t1ui::t1Tr(this, QStringLiteral("جاري التثبيت…"), QStringLiteral("Installing…"))
                                                         : t1ui::t1Tr(this, QStringLiteral("ثبّت التحديث"), QStringLiteral("Install update")));
    // A failed install can be tried again from here; while downloading or installing, a second
    // press is ruled out.
    m_install->setEnabled(stage == UpdateStage::available || stage == UpdateStage::failed);
}

} // namespace pos
