#pragma once

#include <QString>

class QWidget;

namespace t1ui {

// The phrase that counts operations waiting for the connection, in the
// widget's UI language and digits: Arabic "لا توجد عمليات", "عملية واحدة",
// "عمليتان", "n عمليات" (3-10), "n عملية" (above 10); otherwise "n operation"
// for 1 and "n operations" else.
QString t1OperationsCount(const QWidget* context, int n);

} // namespace t1ui
