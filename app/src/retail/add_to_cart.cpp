#include "retail/add_to_cart.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/t1_context.h"

#include <QDialog>

namespace pos {

QCoro::Task<std::optional<CartLine>> addToCart(QWidget*, Product, std::optional<ScanHit>)
{
    co_return std::nullopt;
}

QCoro::Task<std::optional<Variant>> pickVariant(QWidget*, Product)
{
    co_return std::nullopt;
}

QCoro::Task<std::optional<Dec>> askWeight(QWidget*, Product)
{
    co_return std::nullopt;
}

QCoro::Task<std::optional<QStringList>> enterSerials(QWidget*, Product, int, QStringList)
{
    co_return std::nullopt;
}

std::optional<PosError> checkSerialEntry(const CartLine&, PosController&)
{
    return std::nullopt;
}

t1ui::T1Button* cancelButton(QWidget* dialog)
{
    auto* button = new t1ui::T1Button(t1ui::t1Tr(dialog, QStringLiteral("إلغاء"), QStringLiteral("Cancel")),
                                      [dialog] {
                                          if (auto* d = qobject_cast<QDialog*>(dialog))
                                              d->reject();
                                      },
                                      t1ui::T1ButtonVariant::outline, t1ui::T1ButtonSize::md);
    return button;
}

} // namespace pos
