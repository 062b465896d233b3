#pragma once

#include <QWidget>

#include <functional>

namespace t1ui {
class T1Button;
class T1PosPressable;
class T1Text;
} // namespace t1ui

namespace pos {

class LetterAvatar;
class PosController;

// The cart's customer on the sale screen. Without one, the button that picks
// one ("pick-customer"); with one, a card ("customer-card") with a letter
// avatar, the name, the code and credit limit, and a button that takes the
// customer off the cart ("customer-remove"). A tap on either runs onTap.
// Follows the controller and the cart by itself.
class CustomerCard : public QWidget {
    Q_OBJECT
public:
    CustomerCard(PosController& controller, std::function<void()> onTap, QWidget* parent = nullptr);

    void refresh();
    // What the card shows now (tests and assistive tools).
    QString avatarLetter() const;
    QString nameText() const;
    QString detailText() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    PosController& m_controller;
    std::function<void()> m_onTap;
    t1ui::T1Button* m_pick;
    t1ui::T1PosPressable* m_card;
    LetterAvatar* m_avatar;
    t1ui::T1Text* m_name;
    t1ui::T1Text* m_detail;
    t1ui::T1Button* m_remove;
};

} // namespace pos
