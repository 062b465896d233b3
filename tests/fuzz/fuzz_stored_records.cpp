// Stored records and held carts as the store reads them back: any text may
// be in the file (a crash, a bug, a hand edit). Reading gives a record or
// the store's clear format error (a T1Error); never another error, never a
// crash, never undefined behaviour.
#include "core/errors.h"
#include "core/json_read.h"
#include "core/staff_member.h"
#include "sell/cart.h"
#include "sell/cart_line.h"
#include "store/local_shift.h"

#include "fuzz_input.h"

#include <QCoreApplication>

namespace {

template <typename Read>
void tolerate(Read read)
{
    try {
        read();
    } catch (const pos::T1Error&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    pos::Json record;
    try {
        record = pos::parseJsonObject(t1fuzz::bytes(data, size), QStringLiteral("fuzzed record"));
    } catch (const pos::T1Error&) {
        return 0;
    }
    tolerate([&] {
        const pos::LocalShift shift = pos::LocalShift::fromJson(record);
        (void)pos::LocalShift::fromJson(shift.toJson());
    });
    tolerate([&] {
        const pos::CartLine line = pos::CartLine::fromJson(record);
        (void)pos::CartLine::fromJson(line.toJson());
    });
    tolerate([&] { (void)pos::StaffMember::fromJson(record); });
    // A held cart: its stored form goes back into a cart.
    pos::Cart cart;
    tolerate([&] {
        cart.loadJson(record);
        (void)cart.totals();
        (void)cart.toJson();
    });
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}
