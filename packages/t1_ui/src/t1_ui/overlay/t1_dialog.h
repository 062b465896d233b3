#pragma once

#include "t1_ui/t1_enums.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QBoxLayout;
class QHBoxLayout;
class QScrollArea;
class QVBoxLayout;

namespace t1ui {

class T1Button;
class T1Text;

enum class T1DialogSize { sm, md, lg };

// The frame of every dialog: an optional icon in a tone circle, the title
// (a heading) and description, an optional close button (keys::DialogClose),
// the body, and a bar of actions wrapped from the end side.
//
// Contract:
// - Tone: the given one, else bad when destructive, else info.
// - At most 420 / 560 / 760 wide (sm / md / lg), centred with a 16 margin,
//   on surfaceRaised with a border, corners 14 and the raised shadow.
// - Header and body are as tall as they need (following them when they grow)
//   and scroll together only past what the window the dialog opens over (else
//   the screen) leaves beside the margins and the action bar.
// - Escape (key down) and the close button ask to close; the close guard,
//   when set, may refuse (then nothing happens). Closing rejects the dialog;
//   the caller's actions call accept()/done() with their own result.
// - Reported as a dialog named by its title.
class T1Dialog : public QDialog {
    Q_OBJECT
public:
    explicit T1Dialog(const QString& title, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void setDescription(const QString& description);
    QString description() const;
    void setBody(QWidget* body); // takes ownership; null removes
    void setActions(const QList<QWidget*>& actions); // takes ownership
    void setIcon(char16_t glyph); // 0: none
    void setTone(std::optional<T1ToneName> tone);
    void setDialogSize(T1DialogSize size);
    // A width other than the size's own (a sheet whose columns are laid
    // out for it); 0: the size's.
    void setDialogWidth(int width);
    void setShowClose(bool show);
    void setDestructive(bool destructive);
    // Asked before closing by Escape or the close button; false keeps it open.
    void setCloseGuard(std::function<bool()> guard);

    QString title() const;
    T1ToneName tone() const;
    static int maxWidth(T1DialogSize size);
    QWidget* frame() const { return m_frame; }
    QWidget* body() const { return m_body; }
    T1Button* closeButton() const { return m_close; }

    // Asks to close (Escape, close button): honours the guard, then rejects.
    void requestClose();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();

    QWidget* m_frame;
    QScrollArea* m_scroll;
    QWidget* m_content;
    QWidget* m_headerIcon;
    T1Text* m_title;
    T1Text* m_description;
    T1Button* m_close;
    QHBoxLayout* m_header;
    QVBoxLayout* m_contentLayout;
    QWidget* m_bodyBox;
    QWidget* m_body = nullptr;
    QWidget* m_spacer;
    QWidget* m_actionBar;
    class T1WrapLayout* m_actionLayout;
    QList<QWidget*> m_actions;
    char16_t m_icon = 0;
    std::optional<T1ToneName> m_tone;
    T1DialogSize m_size = T1DialogSize::md;
    int m_width = 0;
    bool m_destructive = false;
    std::function<bool()> m_guard;
};

} // namespace t1ui
