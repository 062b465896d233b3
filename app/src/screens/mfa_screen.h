#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

namespace t1ui {
class T1Button;
class T1PosPressable;
class T1Text;
}

namespace pos {

class ErrorNotice;
class TextInput;

// The second sign-in step: the method (when the account offers several),
// sending a code by WhatsApp or SMS, and the 6-digit code.
class MfaScreen : public QWidget {
    Q_OBJECT
public:
    explicit MfaScreen(QWidget* parent);

    // The method's name in the UI language.
    static QString methodLabel(const QWidget* context, const QString& method);
    // The selected method, else the first offered one, else none.
    std::optional<QString> chosenMethod() const;

private:
    enum class Action { send, verify };
    void run(Action action);
    void sync();
    QStringList offered() const;

    std::optional<QString> m_selected;
    bool m_busy = false;
    bool m_sent = false;
    QList<t1ui::T1PosPressable*> m_tiles;
    t1ui::T1Button* m_send;
    t1ui::T1Text* m_sentLine;
    TextInput* m_code;
    ErrorNotice* m_error;
    t1ui::T1Button* m_verify;
    t1ui::T1Button* m_back;
};

} // namespace pos
