#pragma once

#include <QWidget>

namespace t1ui {

class T1InputBox;

// The outer wrapper of a field: shows its one input box alone (no label or
// help rows; no screen uses them).
class T1Field : public QWidget {
    Q_OBJECT
public:
    explicit T1Field(T1InputBox* box, QWidget* parent = nullptr);
    T1InputBox* box() const { return m_box; }

private:
    T1InputBox* m_box;
};

} // namespace t1ui
