// Golden screenshots of the communication screens at their characteristic phases, drawn from
// the demo walker and our ROM through the real ticks, from the RAM the connection's end
// leaves (tests/golden/comm/).
#include <gtest/gtest.h>

#include <string>

#include "comm_walker.h"
#include "device/ram_map.h"

namespace {

// Draws the arrival, departure, gift, visit and result screens through the fixture's ticks and
// compares chosen frames with stored golden pictures. Each test puts the walker where the
// connection's end leaves it, then steps on redraw by redraw. The counts add up within a test,
// because golden_after goes on from the frame of the golden before it; changing one count shifts
// every later picture of that test.
constexpr u8 PEER_VISIT = 13, COMM_ERROR = 14, COMM_ARRIVAL = 15, COMM_DEPARTURE = 16, COMM_GIFT = 17;

class CommGoldens : public CommWalker {
protected:
    // The frame of the n-th redraw from now (from the connection's end, or from the last golden).
    void golden_after(int redraws, const std::string& name) { expect_golden_frame("comm", name, redraw_number(redraws)); }
};

TEST_F(CommGoldens, Arrival) {
    end_connection_into(COMM_ARRIVAL, 0);
    golden_after(3, "arrival_mark");
    // Redraw 6 in all, the single one that draws phase 1: that phase begins after five redraws and
    // gives way after six.
    golden_after(3, "arrival_puff");
    golden_after(2, "arrival_companion");
    golden_after(9, "arrival_name");
}

TEST_F(CommGoldens, DepartureAtAWalksEnd) {
    end_connection_into(COMM_DEPARTURE, 5);
    golden_after(3, "departure_companion");
    golden_after(7, "departure_puff");
    golden_after(3, "departure_mark");
    golden_after(8, "departure_name");
}

TEST_F(CommGoldens, DepartureOfAClearedWalker) {
    end_connection_into(COMM_DEPARTURE, 6);
    golden_after(2, "departure_all_sent");
}

TEST_F(CommGoldens, GiftSequence) {
    end_connection_into(COMM_GIFT, 0, {0});
    golden_after(3, "gift_mark");
    golden_after(4, "gift_sparkle");
    golden_after(2, "gift_puff");
    golden_after(2, "gift_special_creature");
}

TEST_F(CommGoldens, GiftKinds) {
    const struct {
        u8 kind;
        const char* name;
    } cases[] = {{1, "gift_route_variant"}, {2, "gift_special_gift"}, {3, "gift_letter"}, {5, "gift_stamp"}};
    for (const auto& c : cases) {
        // The framework runs SetUp once per test, so each case calls it again for a fresh machine
        // and does not start where the previous screen got to.
        SetUp();
        end_connection_into(COMM_GIFT, 0, {c.kind});
        golden_after(11, c.name);
    }
}

TEST_F(CommGoldens, Visit) {
    end_connection_into(PEER_VISIT, 0, {0, 44, 2, 0});
    golden_after(4, "visit_walking_in");
    golden_after(8, "visit_name");
    // Redraw 4 + 8 + 12 = 24 is the last of the visit's third step, when the drops are complete.
    golden_after(12, "visit_drops");
    golden_after(4, "visit_parcel");
    golden_after(8, "visit_item");
}

TEST_F(CommGoldens, VisitWithOneDropAndWatts) {
    end_connection_into(PEER_VISIT, 2, {0, 48, 0, 25});
    golden_after(24, "visit_one_drop");
    golden_after(12, "visit_watts");
}

TEST_F(CommGoldens, ResultMessages) {
    const struct {
        u8 code;
        const char* name;
    } cases[] = {{0, "error_code0"}, {1, "error_code1"}, {3, "error_code3"}, {7, "error_code7"}};
    for (const auto& c : cases) {
        SetUp();
        end_connection_into(COMM_ERROR, 0, {}, c.code);
        golden_after(2, c.name);
    }
}

TEST_F(CommGoldens, ResultOnABlankWalker) {
    use_blank_walker();
    end_connection_into(COMM_ERROR, 0, {}, 1);
    golden_after(1, "error_unregistered");
}

}  // namespace
