// What every run's dump must show of the start-up service calls at 60 frames a second: the screen kept awake in
// the first frame, and the banner asked for at the bottom edge five seconds later.
#pragma once

#include <gtest/gtest.h>

#include "json_value.hpp"

namespace Quillmark::Tunelet::TestSupport {

inline void ExpectStartUpCalls(const Json& calls) {
  ASSERT_GE(calls.size(), 2u);
  // The privacy panel reads its stored switch while the scene is built, before the first frame.
  const Json* awake = nullptr;
  for (const Json& c : calls.items)
    if (!awake && c["service"].string == "app") awake = &c;
  ASSERT_NE(awake, nullptr);
  EXPECT_EQ((*awake)["frame"].number, 0);
  EXPECT_EQ((*awake)["call"].string, "KeepScreenAwake");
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
