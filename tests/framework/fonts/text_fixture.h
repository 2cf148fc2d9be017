#pragma once
// A drawer with guarded layers, bound to a FontStore loaded from hand-made font files.

#include <gtest/gtest.h>

#include <vector>

#include "framework/draw/guarded_layers.h"
#include "framework/fonts/font_store.h"
#include "support/temp_dir.h"
#include "test_font.h"

class TextTest : public ::testing::Test {
protected:
    static constexpr uint32_t kInk = 0x00FF8040;
    static constexpr int kLayer = 1;

    void LoadFont(const std::vector<TestGlyph>& glyphs)
    {
        WriteTestFont(dir_.Path(), glyphs);
        ASSERT_EQ(fonts_.LoadAsciiFonts(dir_.Path()), 0);
        ASSERT_EQ(fonts_.LoadFonts(dir_.Path()), 0);
        ASSERT_EQ(layers_.SetFontStore(&fonts_), 0);
    }

    // Dot glyphs of one advance for every code listed; the blank has no pixel.
    static std::vector<TestGlyph> DotFont(std::u16string_view codes, int8_t advance, int8_t pixelSize)
    {
        std::vector<TestGlyph> glyphs;
        for (char16_t code : codes)
            glyphs.push_back(code == u' ' ? TestGlyph{code, 0, 0, advance, {}} : DotGlyph(code, advance, pixelSize));
        return glyphs;
    }

    TempDir dir_;
    FontStore fonts_;
    GuardedLayers layers_;
};
