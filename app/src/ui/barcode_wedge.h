#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QWidget;

namespace pos {

// Takes keyboard-wedge scans for a screen: a scanner types its code as a
// burst of key presses ended by Enter. Keys more than 60 ms apart start a new
// code; an Enter after 4 or more characters hands the code to onScan and goes
// no further. While a text field has focus the wedge stays out of the way.
// It acts only while its screen is shown with no modal dialog or popup over
// it, so a scan never reaches a screen that is not in front.
class BarcodeWedge : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kMaxGapUs = 60000;
    static constexpr int kMinLength = 4;

    using OnScan = std::function<void(const QString& code)>;
    // Monotonic microseconds.
    using Now = std::function<qint64()>;

    BarcodeWedge(QWidget* screen, OnScan onScan, QObject* parent = nullptr);
    ~BarcodeWedge() override;

    void setEnabled(bool enabled);
    bool enabled() const { return m_enabled; }
    // For tests: the time source that tells a scanner from typing.
    void setClock(Now now);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool screenInFront() const;

    QPointer<QWidget> m_screen;
    OnScan m_onScan;
    Now m_now;
    QString m_buffer;
    qint64 m_lastKeyUs;
    bool m_enabled = true;
};

} // namespace pos
