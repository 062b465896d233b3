#pragma once

// Object names of the parts inside the design-system controls. A control
// itself carries the key its caller gives it (setObjectName); the parts a
// control makes for itself carry these names, so screens and tests find
// them with findChild under the control.
namespace t1ui::keys {

inline constexpr char DialogClose[] = "t1-dialog-close";
inline constexpr char AlertAction[] = "t1-alert-action";
inline constexpr char SearchInput[] = "t1-search-input";
inline constexpr char SearchClear[] = "t1-search-clear";
// A segment of T1Segmented: prefix + its index ("t1-segment-0").
inline constexpr char SegmentPrefix[] = "t1-segment-";

// Numpad keys: prefix + the key text for digits and "00" ("t1-numpad-key-7"),
// the named ones below for the others.
inline constexpr char NumpadKeyPrefix[] = "t1-numpad-key-";
inline constexpr char NumpadDecimal[] = "t1-numpad-key-decimal";
inline constexpr char NumpadBackspace[] = "t1-numpad-key-backspace";
// Quick-amount chip: prefix + its index in the list.
inline constexpr char NumpadChipPrefix[] = "t1-numpad-chip-";
inline constexpr char NumpadDisplay[] = "t1-numpad-display";

inline constexpr char OrderPay[] = "t1-order-pay";
inline constexpr char OrderTable[] = "t1-order-table";
inline constexpr char OrderCustomer[] = "t1-order-customer";
inline constexpr char OrderEmpty[] = "t1-order-empty";
inline constexpr char OrderRounding[] = "t1-order-rounding";
// Parts of an order line, under the line (whose key the caller gives).
inline constexpr char LineBody[] = "t1-line-body";
inline constexpr char LineFirstKey[] = "t1-line-first"; // minus, or the bin at the minimum
inline constexpr char LinePlus[] = "t1-line-plus";
inline constexpr char LineRemove[] = "t1-line-remove"; // trailing bin

// Category bar entries: prefix + the category id; the All entry has its own name.
inline constexpr char CategoryPrefix[] = "t1-category-";
inline constexpr char CategoryAll[] = "t1-category-all";
// Payment tiles: prefix + the method's member name ("t1-pay-method-cash").
inline constexpr char PaymentPrefix[] = "t1-pay-method-";

inline constexpr char EmptyAction[] = "t1-empty-action";
inline constexpr char ErrorRetry[] = "t1-error-retry";
inline constexpr char ErrorBack[] = "t1-error-back";

} // namespace t1ui::keys
