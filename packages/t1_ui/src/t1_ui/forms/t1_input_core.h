#pragma once

#include <QLineEdit>

#include <functional>

namespace t1ui {

// The single-line text input inside the search field's frame: body style in
// the text colour (16 with the touch-size flag), hint in textMuted, no frame
// or fill of its own. The key handler sees every key press first and returns
// true for the keys it handled.
class T1InputCore : public QLineEdit {
    Q_OBJECT
public:
    using KeyHandler = std::function<bool(QKeyEvent*)>;

    explicit T1InputCore(QWidget* parent = nullptr);
    void setKeyHandler(KeyHandler handler) { m_keys = std::move(handler); }
    void restyle();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    KeyHandler m_keys;
};

} // namespace t1ui
