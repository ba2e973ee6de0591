// What every run's dump must show of the start-up service calls at 60 frames a second: the screen kept awake in
// the first frame, and the banner asked for at the bottom edge five seconds later.
#pragma once

#include <gtest/gtest.h>

#include "json_value.hpp"

namespace Quillmark::Tunelet::TestSupport {

inline void ExpectStartUpCalls(const Json& calls) {
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[0]["frame"].number, 0);
  EXPECT_EQ(calls[0]["service"].string, "app");
  EXPECT_EQ(calls[0]["call"].string, "KeepScreenAwake");
  const Json* banner = nullptr;
  for (const Json& c : calls.items)
    if (!banner && c["call"].string == "ShowBanner") banner = &c;
  ASSERT_NE(banner, nullptr);
  EXPECT_EQ((*banner)["frame"].number, 300);
  EXPECT_EQ((*banner)["service"].string, "ads");
  ASSERT_EQ((*banner)["args"].size(), 2u);
  EXPECT_EQ((*banner)["args"][0].string, "bottom");
  EXPECT_EQ((*banner)["args"][1].string, "adaptive");
}

}  // namespace Quillmark::Tunelet::TestSupport
