#pragma once

#include "core/pos_error.h"
#include "sell/product.h"

#include "t1_ui/overlay/t1_dialog.h"

#include <QStringList>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace t1ui {
class T1Button;
class T1Text;
}

namespace pos {

class TextInput;

// One serial or IMEI number per piece ("serial-dialog"). Numbers are scanned
// or typed into "serial-input" and checked one by one as they are added;
// "serial-ok" is enabled once exactly `count` numbers are listed and closes
// the dialog with them (answer()).
class SerialDialog : public t1ui::T1Dialog {
    Q_OBJECT
public:
    // Checks the numbers listed so far followed by a new one; none when the
    // new one may be added.
    using Check = std::function<std::optional<PosError>(const QStringList& entries)>;

    SerialDialog(QWidget* context, const Product& product, int count, QStringList initial, Check check);

    const std::optional<QStringList>& answer() const { return m_answer; }
    const QStringList& entries() const { return m_list; }
    bool full() const { return m_list.size() == m_count; }

    // Adds a number as the input's Enter and "serial-add" do.
    void add(const QString& text);

private:
    void sync();
    void rebuildRows();

    Product m_product;
    int m_count;
    QStringList m_list;
    Check m_check;
    std::optional<QString> m_error;
    std::optional<QStringList> m_answer;
    TextInput* m_input = nullptr;
    QWidget* m_rows = nullptr;
    QVBoxLayout* m_rowsLayout = nullptr;
    t1ui::T1Text* m_errorText = nullptr;
    t1ui::T1Button* m_add = nullptr;
    t1ui::T1Button* m_ok = nullptr;
};

} // namespace pos
