#pragma once

#include "t1_ui/pos/t1_pos_pressable.h"

#include <QSize>

#include <functional>

namespace t1ui {

// What a general pressable's content is drawn for; false while disabled.
struct T1TapState {
    bool hovered = false;
    bool focused = false;
};

// A general pressable (the inline alert's link is one): enabled while it has
// an action, always a Tab stop while enabled, Enter, the keypad's Enter and
// Space run the action, hand pointer when enabled. The content is drawn by the
// builder for the current hover and focus; it repaints only when a flag
// really changes. The preferred size is set by the caller.
class T1Pressable : public T1PosPressable {
    Q_OBJECT
public:
    using Builder = std::function<void(QPainter&, const T1Pressable&, const T1TapState&)>;

    T1Pressable(Builder builder, std::function<void()> onPressed, QWidget* parent = nullptr);

    void setBuilder(Builder builder);
    void setOnPressed(std::function<void()> onPressed) { setOnTap(std::move(onPressed)); }
    T1TapState tapState() const;
    void setPreferredSize(const QSize& size);
    QSize sizeHint() const override { return m_size; }

protected:
    void paintContent(QPainter& p, const T1PressState& state) override;

private:
    Builder m_builder;
    QSize m_size;
};

} // namespace t1ui
