// The lines a text is set in, which the painter draws and the dump reports: whole words only, as few lines as the
// width allows, a text's own line breaks kept, and one line shrunk to fit when it is not to be wrapped.
#include "platform/text_layout.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Quillmark::Platform {
namespace {

using Lines = std::vector<std::string>;

TEST(TextLayout, WrappedTextBreaksOnlyBetweenWords) {
  const float size = 20;
  const float word = TextWidth("Scarborough", size);
  const struct {
    const char* text;
    float width;
    Lines lines;
  } cases[] = {
      {"Scarborough Fair", 2 * word, {"Scarborough Fair"}},
      {"Scarborough Fair", word, {"Scarborough", "Fair"}},
      {"Scarborough Fair", word / 2, {"Scarborough", "Fair"}},  // too wide a word keeps a line, whole
      {"Away In A Manger", TextWidth("Away In A", size), {"Away In A", "Manger"}},
      {"Away  In", 10 * word, {"Away In"}},  // runs of spaces are one break
      {"Learn\nA Tune", 10 * word, {"Learn", "A Tune"}},
      {"", word, {}},
  };
  for (const auto& c : cases) {
    const TextLines laid = LayOutText(c.text, size, c.width, true);
    EXPECT_EQ(laid.lines, c.lines) << c.text << " at " << c.width;
    EXPECT_FLOAT_EQ(laid.size, size) << c.text;
    EXPECT_FLOAT_EQ(laid.height(), static_cast<float>(c.lines.size()) * size * kLineSkip) << c.text;
  }
}

TEST(TextLayout, OneLineShrinksToFitAndIsCentredInItsBox) {
  const float wide = TextWidth("Freestyle Piano", 40);
  const TextLines fits = LayOutText("Freestyle Piano", 40, wide * 2, false);
  EXPECT_FLOAT_EQ(fits.size, 40);
  const TextLines shrunk = LayOutText("Freestyle Piano", 40, wide / 2, false);
  EXPECT_EQ(shrunk.lines, Lines{"Freestyle Piano"});
  EXPECT_NEAR(shrunk.size, 20, 1e-3);
  EXPECT_NEAR(TextWidth("Freestyle Piano", shrunk.size), wide / 2, 1e-3);

  const Rect box{100, 50, wide * 2, 200};
  const Rect letters = TextBox(box, fits);
  EXPECT_NEAR(letters.x - box.x, box.x + box.w - (letters.x + letters.w), 1e-3);
  EXPECT_NEAR(letters.y - box.y, box.y + box.h - (letters.y + letters.h), 1e-3);
}

TEST(TextLayout, DrawnSizesAreWholePixelsAndNeverTooSmallToRead) {
  EXPECT_FLOAT_EQ(DrawnTextSize(15, 1), 15);
  EXPECT_FLOAT_EQ(DrawnTextSize(15, 0.9f), 14);  // 13.5 rounds up
  EXPECT_FLOAT_EQ(DrawnTextSize(15, 0.2f), static_cast<float>(kSmallestPixels));
  EXPECT_EQ(WholePixels({0.4f, 0.6f, 10.2f, 9.8f}), (Rect{0, 1, 11, 9}));
}

}  // namespace
}  // namespace Quillmark::Platform
