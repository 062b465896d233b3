#include "../restaurant_screens/restaurant_screen_fixture.h"

#include "kitchen_screens/board_keys.h"
#include "kitchen_screens/ready_board_screen.h"

#include <gtest/gtest.h>

namespace pos::test {
namespace {

TEST(ReadyBoardTileSizes, FollowTheWidth)
{
    EXPECT_EQ(ReadyBoardScreen::tileSizeFor(true, 1200), (TileSize{440, 190, 110}));
}

} // namespace
} // namespace pos::test
