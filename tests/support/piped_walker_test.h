// A test fixture with the demo walker on the peer library's byte pipe, for tests in which a
// peer drives one walker.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "support/ir_wiring.h"

class PipedWalkerTest : public ::testing::Test {
protected:
    std::unique_ptr<PipedWalker> walker;
    Machine* m = nullptr;

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(walker = piped_demo_walker());
        m = walker->machine.get();
    }
};
