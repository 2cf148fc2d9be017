/*
 * Expands a list of pictures, written in any order and with gaps between the ids, into a dense
 * table in which a picture is found by using its id as the index. All of it happens at compile
 * time: small helpers fill in the key fields of the listed rows, a static_assert checks the ids,
 * and a builder first writes a blank row for every id and then lays the listed rows over them. The
 * check matters to the builder, which stores by id without testing it. The finished table is
 * constant, so readers share it without any setup call.
 */
#pragma once
// The screen drawer's picture catalog, shared by scopeapp and the picture generator so that the
// two cannot differ. kScreenPictures lists the pictures that have artwork; every other id below
// kScreenPictureCount gets a row with an empty path (no artwork yet), which the cache refuses
// to load, so drawing it returns -1. A keyed picture's key is a background pixel: the bottom-left
// one (stored row 0, column 0) unless its row names another.

#include <array>
#include <cstddef>

#include "framework/draw/picture_catalog_entry.h"

// One more than the highest id, 343, and not the number of pictures listed, since unused ids count
// too. It sizes both the table of seen ids and the finished catalog, so a picture with id 344
// needs this raised to 345 first; until then the static_assert below stops the build.
inline constexpr size_t kScreenPictureCount = 344;

namespace screen_picture_detail {

// For pictures with a see-through background. The key is a position, not a colour: the colour
// found there is the one that turns transparent, so artwork that uses the background colour inside
// its visible part gets holes there too. Redrawn artwork has to keep background in that corner.
constexpr PictureCatalogEntry Keyed(uint16_t id, const char* path, uint16_t width, uint16_t height)
{
    // Zeros are a real position here. HasPictureKey compares with kNoPictureKey, so row 0, column
    // 0 counts as a key.
    return {id, path, width, height, 0, 0};
}

// For a keyed picture whose bottom-left pixel belongs to the artwork. Rows count from the bottom,
// so the top row is height - 1: picture 142 is 13 high and names row 12, column 0, which is its
// top-left pixel. The position has to lie inside the picture, row below height and column below
// width.
constexpr PictureCatalogEntry KeyedAt(uint16_t id, const char* path, uint16_t width, uint16_t height,
                                      uint32_t keyRow, uint32_t keyColumn)
{
    // The position is passed on as given; the checks in this header look at ids alone, so a wrong
    // row or column does not stop the build.
    return {id, path, width, height, keyRow, keyColumn};
}

// For pictures without a key, such as full-screen colours, bars and the 256 by 1 palette rows,
// where no colour is to be taken for background. Pixels that already hold kTransparentColor are
// still skipped when such a picture is drawn, as that rule does not depend on a key.
constexpr PictureCatalogEntry Plain(uint16_t id, const char* path, uint16_t width, uint16_t height)
{
    // HasPictureKey needs both fields to differ from kNoPictureKey, so one would be enough to
    // switch the key off; setting both keeps the row free of a half-valid position.
    return {id, path, width, height, kNoPictureKey, kNoPictureKey};
}

// clang-format off
inline constexpr PictureCatalogEntry kScreenPictures[] = {
    // Status bars and their marks.
    Plain(0, "Data/PicResource/StatusBarX/ch-bar.bmp", 800, 34),
    Plain(2, "Data/PicResource/StatusBarX/top-bar.bmp", 800, 33),
    Keyed(4, "Data/PicResource/StatusBarX/active-ch1.bmp", 32, 30),
    Keyed(5, "Data/PicResource/StatusBarX/active-ch2.bmp", 32, 30),
    Keyed(6, "Data/PicResource/StatusBarX/active-math.bmp", 32, 30),
    Keyed(15, "Data/PicResource/RunStatusX/armed.bmp", 70, 28),
    Keyed(16, "Data/PicResource/RunStatusX/auto.bmp", 70, 28),
    Keyed(18, "Data/PicResource/RunStatusX/ready.bmp", 70, 28),
    Keyed(19, "Data/PicResource/RunStatusX/scan.bmp", 70, 28),
    Keyed(20, "Data/PicResource/RunStatusX/stop.bmp", 70, 28),
    Keyed(21, "Data/PicResource/RunStatusX/triggered.bmp", 70, 28),
    Keyed(22, "Data/PicResource/RunStatusX/guide-a.bmp", 70, 28),
    Keyed(23, "Data/PicResource/RunStatusX/guide-b.bmp", 70, 28),
    Keyed(25, "Data/PicResource/StatusBarX/fine.bmp", 20, 14),
    Keyed(26, "Data/PicResource/StatusBarX/bw-limit.bmp", 20, 14),
    Keyed(27, "Data/PicResource/StatusBarX/zoom.bmp", 18, 18),
    Keyed(28, "Data/PicResource/StatusBarX/mem-pointer.bmp", 11, 9),
    Keyed(29, "Data/PicResource/StatusBarX/mem-pointer-out.bmp", 11, 9),
    Keyed(30, "Data/PicResource/MultiScopeX/m1-active.bmp", 24, 20),
    Keyed(31, "Data/PicResource/MultiScopeX/m1-idle.bmp", 24, 20),
    Keyed(34, "Data/PicResource/MultiScopeX/m2-idle.bmp", 24, 20),
    Keyed(35, "Data/PicResource/MultiScopeX/m2-active.bmp", 24, 20),
    Keyed(56, "Data/PicResource/ChannelX/coupling-ac.bmp", 18, 12),
    Keyed(57, "Data/PicResource/ChannelX/coupling-dc.bmp", 18, 12),
    Keyed(58, "Data/PicResource/ChannelX/coupling-gnd.bmp", 18, 12),
    Keyed(82, "Data/PicResource/TriggerX/source-ch1.bmp", 32, 16),
    Keyed(83, "Data/PicResource/TriggerX/source-ch2.bmp", 32, 16),
    Keyed(86, "Data/PicResource/TriggerX/source-line.bmp", 32, 16),
    Keyed(87, "Data/PicResource/TriggerX/source-ext.bmp", 32, 16),

    // Soft-key menu column.
    Plain(88, "Data/PicResource/MenuX/column.bmp", 132, 478),
    Keyed(89, "Data/PicResource/MenuX/value-box.bmp", 131, 68),
    Keyed(90, "Data/PicResource/MenuX/value-box-open.bmp", 131, 68),
    Keyed(91, "Data/PicResource/MenuX/value-box-text.bmp", 131, 68),
    Keyed(92, "Data/PicResource/MenuX/value-box-knob.bmp", 131, 68),
    Keyed(93, "Data/PicResource/MenuX/value-box-fine.bmp", 131, 68),
    Keyed(94, "Data/PicResource/MenuX/button-box.bmp", 131, 68),
    Keyed(97, "Data/PicResource/MenuX/back.bmp", 131, 28),
    Keyed(98, "Data/PicResource/MenuX/next.bmp", 131, 28),
    Keyed(99, "Data/PicResource/MenuX/return.bmp", 131, 28),
    Keyed(100, "Data/PicResource/MenuX/mark-knob.bmp", 14, 14),
    Keyed(101, "Data/PicResource/MenuX/mark-fine.bmp", 14, 14),
    Keyed(119, "Data/PicResource/MenuX/mark-more.bmp", 12, 6),
    Keyed(132, "Data/PicResource/MenuX/mark-list.bmp", 14, 14),
    Keyed(133, "Data/PicResource/MenuX/mark-submenu.bmp", 10, 12),
    Plain(141, "Data/PicResource/MenuX/option-row.bmp", 114, 28),
    KeyedAt(142, "Data/PicResource/MenuX/option-head.bmp", 114, 13, 12, 0),
    Keyed(143, "Data/PicResource/MenuX/option-foot.bmp", 114, 8),
    Plain(144, "Data/PicResource/MenuX/option-row-cursor.bmp", 114, 28),
    Keyed(145, "Data/PicResource/MenuX/toggle-on.bmp", 30, 16),
    Keyed(146, "Data/PicResource/MenuX/toggle-off.bmp", 30, 16),
    Keyed(147, "Data/PicResource/MenuX/bit-set.bmp", 12, 12),
    Keyed(148, "Data/PicResource/MenuX/bit-clear.bmp", 12, 12),

    // Input widgets.
    Keyed(102, "Data/PicResource/WidgetX/mark-sub.bmp", 16, 16),
    Keyed(103, "Data/PicResource/WidgetX/mark-sub-focus.bmp", 16, 16),
    Keyed(104, "Data/PicResource/WidgetX/mark-sub-open.bmp", 16, 16),
    Keyed(105, "Data/PicResource/WidgetX/panel-1row.bmp", 508, 112),
    Keyed(106, "Data/PicResource/WidgetX/panel-2rows.bmp", 508, 178),
    Keyed(107, "Data/PicResource/WidgetX/panel-3rows.bmp", 508, 333),
    Keyed(108, "Data/PicResource/WidgetX/button.bmp", 94, 61),
    Keyed(109, "Data/PicResource/WidgetX/button-disabled.bmp", 94, 61),
    Keyed(110, "Data/PicResource/WidgetX/button-value.bmp", 94, 61),
    Keyed(111, "Data/PicResource/WidgetX/button-open.bmp", 94, 61),
    Keyed(116, "Data/PicResource/WidgetX/mark-knob.bmp", 16, 16),
    Keyed(117, "Data/PicResource/WidgetX/mark-knob-focus.bmp", 16, 16),
    Keyed(118, "Data/PicResource/WidgetX/mark-knob-open.bmp", 16, 16),
    Keyed(149, "Data/PicResource/WidgetX/message-box.bmp", 400, 280),
    Keyed(152, "Data/PicResource/InformationX/icon-error-small.bmp", 20, 20),
    Keyed(154, "Data/PicResource/InformationX/icon-info-small.bmp", 20, 20),
    Keyed(158, "Data/PicResource/InformationX/icon-warnning-small.bmp", 20, 20),
    Keyed(159, "Data/PicResource/WidgetX/list-dialog.bmp", 450, 200),
    Keyed(160, "Data/PicResource/WidgetX/list-selected.bmp", 14, 14),
    Keyed(161, "Data/PicResource/WidgetX/list-entry.bmp", 14, 14),
    Keyed(162, "Data/PicResource/StatusBarX/usb.bmp", 18, 18),
    Keyed(163, "Data/PicResource/StatusBarX/network.bmp", 18, 18),
    Plain(165, "Data/PicResource/WidgetX/progress-frame.bmp", 364, 16),
    Plain(166, "Data/PicResource/WidgetX/progress-step.bmp", 8, 10),
    Keyed(167, "Data/PicResource/StatusBarX/counter-box.bmp", 210, 24),
    Keyed(169, "Data/PicResource/WidgetX/number-pad.bmp", 250, 250),

    // Help browser: list marks (collapsed, expanded, no entries), the frame and the frame with
    // the text's scroll track, the scroll thumb (also of the peak and bus event tables) and the
    // list's scroll mark.
    Keyed(179, "Data/PicResource/HelpX/mark-collapsed.bmp", 10, 16),
    Keyed(180, "Data/PicResource/HelpX/mark-expanded.bmp", 10, 16),
    Keyed(181, "Data/PicResource/HelpX/mark-leaf.bmp", 10, 16),
    Plain(182, "Data/PicResource/HelpX/frame.bmp", 610, 340),
    Plain(183, "Data/PicResource/HelpX/frame-scroll.bmp", 610, 340),
    Keyed(184, "Data/PicResource/HelpX/scroll-thumb.bmp", 8, 92),
    Plain(185, "Data/PicResource/HelpX/list-mark.bmp", 4, 10),

    // Serial-bus decode: the bus line's marker, the event-table panels (187 also the FFT
    // peak table's), the bit-and-digit editor panel, its exit button and the I2C byte editor.
    Keyed(186, "Data/PicResource/DecodeX/bus-marker.bmp", 30, 14),
    Plain(187, "Data/PicResource/DecodeX/table-panel.bmp", 350, 300),
    Plain(191, "Data/PicResource/DecodeX/frame-table-panel.bmp", 560, 300),
    Plain(243, "Data/PicResource/DecodeX/editor-panel.bmp", 590, 220),
    Keyed(244, "Data/PicResource/DecodeX/exit.bmp", 63, 24),
    Keyed(245, "Data/PicResource/DecodeX/exit-selected.bmp", 63, 24),
    Plain(246, "Data/PicResource/DecodeX/byte-editor-panel.bmp", 375, 95),

    // Palette rows of the raster traces.
    Plain(170, "Data/PicResource/PaletteX/grading.bmp", 256, 1),
    Plain(171, "Data/PicResource/PaletteX/grading-invert.bmp", 256, 1),
    Plain(172, "Data/PicResource/PaletteX/ch1-gradient.bmp", 256, 1),
    Plain(173, "Data/PicResource/PaletteX/ch2-gradient.bmp", 256, 1),

    // The tags of the XY cursor lines A and B.
    Keyed(189, "Data/PicResource/MarkerX/cursor-a.bmp", 11, 12),
    Keyed(190, "Data/PicResource/MarkerX/cursor-b.bmp", 11, 12),

    // Graticule-edge markers: source positions (on screen, beyond the top, beyond the bottom),
    // CH1 as the XY X axis, and trigger positions (on screen, beyond the left, beyond the right).
    Keyed(192, "Data/PicResource/MarkerX/ch1.bmp", 20, 11),
    Keyed(193, "Data/PicResource/MarkerX/ch1-above.bmp", 20, 11),
    Keyed(194, "Data/PicResource/MarkerX/ch1-below.bmp", 20, 11),
    Keyed(195, "Data/PicResource/MarkerX/ch2.bmp", 20, 11),
    Keyed(196, "Data/PicResource/MarkerX/ch2-above.bmp", 20, 11),
    Keyed(197, "Data/PicResource/MarkerX/ch2-below.bmp", 20, 11),
    Keyed(198, "Data/PicResource/MarkerX/math.bmp", 20, 11),
    Keyed(199, "Data/PicResource/MarkerX/math-above.bmp", 20, 11),
    Keyed(200, "Data/PicResource/MarkerX/math-below.bmp", 20, 11),
    Keyed(201, "Data/PicResource/MarkerX/refa.bmp", 20, 11),
    Keyed(202, "Data/PicResource/MarkerX/refa-above.bmp", 20, 11),
    Keyed(203, "Data/PicResource/MarkerX/refa-below.bmp", 20, 11),
    Keyed(204, "Data/PicResource/MarkerX/refb.bmp", 20, 11),
    Keyed(205, "Data/PicResource/MarkerX/refb-above.bmp", 20, 11),
    Keyed(206, "Data/PicResource/MarkerX/refb-below.bmp", 20, 11),
    Keyed(207, "Data/PicResource/MarkerX/ch1-x.bmp", 11, 11),
    Keyed(208, "Data/PicResource/MarkerX/ch1-x-left.bmp", 20, 11),
    Keyed(209, "Data/PicResource/MarkerX/ch1-x-right.bmp", 20, 11),
    Keyed(210, "Data/PicResource/MarkerX/trig-ch1.bmp", 11, 11),
    Keyed(211, "Data/PicResource/MarkerX/trig-ch1-left.bmp", 14, 11),
    Keyed(212, "Data/PicResource/MarkerX/trig-ch1-right.bmp", 14, 11),
    Keyed(213, "Data/PicResource/MarkerX/trig-ch2.bmp", 11, 11),
    Keyed(214, "Data/PicResource/MarkerX/trig-ch2-left.bmp", 14, 11),
    Keyed(215, "Data/PicResource/MarkerX/trig-ch2-right.bmp", 14, 11),
    Keyed(216, "Data/PicResource/MarkerX/trig-refa.bmp", 11, 11),
    Keyed(217, "Data/PicResource/MarkerX/trig-refa-left.bmp", 14, 11),
    Keyed(218, "Data/PicResource/MarkerX/trig-refa-right.bmp", 14, 11),
    Keyed(219, "Data/PicResource/MarkerX/trig-refb.bmp", 11, 11),
    Keyed(220, "Data/PicResource/MarkerX/trig-refb-left.bmp", 14, 11),
    Keyed(221, "Data/PicResource/MarkerX/trig-refb-right.bmp", 14, 11),

    // Header strip of screen captures.
    Plain(264, "Data/PicResource/PrtSc/Header.bmp", 800, 38),

    // Self-test screens: the front-panel keys (not pressed, pressed), the panel's LEDs lit and
    // unlit, and the full-screen colours.
    Keyed(292, "Data/PicResource/SelfTestX/key-menu.bmp", 44, 26),
    Keyed(266, "Data/PicResource/SelfTestX/key-menu-down.bmp", 44, 26),
    Keyed(293, "Data/PicResource/SelfTestX/key-soft-key.bmp", 44, 26),
    Keyed(267, "Data/PicResource/SelfTestX/key-soft-key-down.bmp", 44, 26),
    Keyed(294, "Data/PicResource/SelfTestX/key-page.bmp", 44, 26),
    Keyed(268, "Data/PicResource/SelfTestX/key-page-down.bmp", 44, 26),
    Keyed(295, "Data/PicResource/SelfTestX/key-ch1.bmp", 44, 26),
    Keyed(269, "Data/PicResource/SelfTestX/key-ch1-down.bmp", 44, 26),
    Keyed(296, "Data/PicResource/SelfTestX/key-ch2.bmp", 44, 26),
    Keyed(270, "Data/PicResource/SelfTestX/key-ch2-down.bmp", 44, 26),
    Keyed(297, "Data/PicResource/SelfTestX/key-ref.bmp", 44, 26),
    Keyed(271, "Data/PicResource/SelfTestX/key-ref-down.bmp", 44, 26),
    Keyed(298, "Data/PicResource/SelfTestX/key-math.bmp", 44, 26),
    Keyed(272, "Data/PicResource/SelfTestX/key-math-down.bmp", 44, 26),
    Keyed(299, "Data/PicResource/SelfTestX/key-horizontal.bmp", 44, 26),
    Keyed(273, "Data/PicResource/SelfTestX/key-horizontal-down.bmp", 44, 26),
    Keyed(300, "Data/PicResource/SelfTestX/key-trigger.bmp", 44, 26),
    Keyed(274, "Data/PicResource/SelfTestX/key-trigger-down.bmp", 44, 26),
    Keyed(301, "Data/PicResource/SelfTestX/key-force.bmp", 44, 26),
    Keyed(275, "Data/PicResource/SelfTestX/key-force-down.bmp", 44, 26),
    Keyed(302, "Data/PicResource/SelfTestX/key-mode.bmp", 44, 26),
    Keyed(276, "Data/PicResource/SelfTestX/key-mode-down.bmp", 44, 26),
    Keyed(303, "Data/PicResource/SelfTestX/key-run-stop.bmp", 44, 26),
    Keyed(277, "Data/PicResource/SelfTestX/key-run-stop-down.bmp", 44, 26),
    Keyed(304, "Data/PicResource/SelfTestX/key-single.bmp", 44, 26),
    Keyed(278, "Data/PicResource/SelfTestX/key-single-down.bmp", 44, 26),
    Keyed(305, "Data/PicResource/SelfTestX/key-auto.bmp", 44, 26),
    Keyed(279, "Data/PicResource/SelfTestX/key-auto-down.bmp", 44, 26),
    Keyed(306, "Data/PicResource/SelfTestX/key-measure.bmp", 44, 26),
    Keyed(280, "Data/PicResource/SelfTestX/key-measure-down.bmp", 44, 26),
    Keyed(307, "Data/PicResource/SelfTestX/key-cursor.bmp", 44, 26),
    Keyed(281, "Data/PicResource/SelfTestX/key-cursor-down.bmp", 44, 26),
    Keyed(308, "Data/PicResource/SelfTestX/key-acquire.bmp", 44, 26),
    Keyed(282, "Data/PicResource/SelfTestX/key-acquire-down.bmp", 44, 26),
    Keyed(309, "Data/PicResource/SelfTestX/key-display.bmp", 44, 26),
    Keyed(283, "Data/PicResource/SelfTestX/key-display-down.bmp", 44, 26),
    Keyed(310, "Data/PicResource/SelfTestX/key-storage.bmp", 44, 26),
    Keyed(284, "Data/PicResource/SelfTestX/key-storage-down.bmp", 44, 26),
    Keyed(311, "Data/PicResource/SelfTestX/key-utility.bmp", 44, 26),
    Keyed(285, "Data/PicResource/SelfTestX/key-utility-down.bmp", 44, 26),
    Keyed(312, "Data/PicResource/SelfTestX/key-plain.bmp", 44, 26),
    Keyed(286, "Data/PicResource/SelfTestX/key-plain-down.bmp", 44, 26),
    Keyed(313, "Data/PicResource/SelfTestX/key-left.bmp", 26, 26),
    Keyed(287, "Data/PicResource/SelfTestX/key-left-down.bmp", 26, 26),
    Keyed(314, "Data/PicResource/SelfTestX/key-push.bmp", 26, 26),
    Keyed(288, "Data/PicResource/SelfTestX/key-push-down.bmp", 26, 26),
    Keyed(315, "Data/PicResource/SelfTestX/key-right.bmp", 26, 26),
    Keyed(289, "Data/PicResource/SelfTestX/key-right-down.bmp", 26, 26),
    Keyed(316, "Data/PicResource/SelfTestX/key-home.bmp", 44, 26),
    Keyed(290, "Data/PicResource/SelfTestX/key-home-down.bmp", 44, 26),
    Keyed(317, "Data/PicResource/SelfTestX/key-print.bmp", 44, 26),
    Keyed(291, "Data/PicResource/SelfTestX/key-print-down.bmp", 44, 26),
    Keyed(318, "Data/PicResource/SelfTestX/led-multi-off.bmp", 10, 10),
    Keyed(319, "Data/PicResource/SelfTestX/led-mode-off.bmp", 10, 10),
    Keyed(320, "Data/PicResource/SelfTestX/led-run.bmp", 44, 26),
    Keyed(321, "Data/PicResource/SelfTestX/led-stop.bmp", 44, 26),
    Keyed(322, "Data/PicResource/SelfTestX/led-run-stop.bmp", 44, 26),
    Keyed(323, "Data/PicResource/SelfTestX/led-single.bmp", 44, 26),
    Keyed(324, "Data/PicResource/SelfTestX/led-mode.bmp", 10, 10),
    Keyed(326, "Data/PicResource/SelfTestX/led-ref.bmp", 44, 26),
    Keyed(327, "Data/PicResource/SelfTestX/led-math.bmp", 44, 26),
    Keyed(330, "Data/PicResource/SelfTestX/led-ch2.bmp", 44, 26),
    Keyed(331, "Data/PicResource/SelfTestX/led-ch1.bmp", 44, 26),
    Keyed(332, "Data/PicResource/SelfTestX/led-left.bmp", 26, 26),
    Keyed(333, "Data/PicResource/SelfTestX/led-pause.bmp", 44, 26),
    Keyed(334, "Data/PicResource/SelfTestX/led-right.bmp", 26, 26),
    Keyed(335, "Data/PicResource/SelfTestX/led-multi.bmp", 10, 10),
    Keyed(336, "Data/PicResource/SelfTestX/led-cursor.bmp", 44, 26),
    Keyed(337, "Data/PicResource/SelfTestX/led-bus.bmp", 44, 26),
    Plain(339, "Data/PicResource/SelfTestX/black.bmp", 800, 480),
    Plain(340, "Data/PicResource/SelfTestX/red.bmp", 800, 480),
    Plain(341, "Data/PicResource/SelfTestX/green.bmp", 800, 480),
    Plain(342, "Data/PicResource/SelfTestX/blue.bmp", 800, 480),
    Plain(343, "Data/PicResource/SelfTestX/white.bmp", 800, 480),
};
// clang-format on

constexpr bool IdsAreUniqueAndInRange()
{
    // One flag per allowed id, all false at the start. The braces are needed: without them the
    // flags would hold no defined value, and a constant expression may not read such a value.
    std::array<bool, kScreenPictureCount> seen{};
    // A single pass is enough, because a repeated id is noticed when its second row comes up. The
    // order of the rows plays no part, which lets the self-test keys list 292 before 266.
    for (const PictureCatalogEntry& picture : kScreenPictures) {
        // The range test has to come first. For id 344 it answers true and the flag is not read;
        // the other way round, the read would go past the end of the 344 flags, and the build
        // would stop on an invalid constant expression instead of on the assertion.
        if (picture.id >= kScreenPictureCount || seen[picture.id])
            return false;
        // Set after the test, or the row would be taken for a duplicate of itself.
        seen[picture.id] = true;
    }
    // Gaps do not count against the list: ids 1 and 3, for example, have no row here and get a
    // blank one from the builder.
    return true;
}
// Guards the builder against two quiet losses. Of two rows with the same id the later would
// replace the earlier, and a row with id 344 would be overwritten by the end row. Paths, sizes and
// key positions are not covered, so a mistake in those shows up only when the picture is loaded or
// drawn.
static_assert(IdsAreUniqueAndInRange());

// The extra row is for the end mark: ids 0 to 343 fill 344 rows and the mark sits at index 344.
// The steps depend on their order, blank rows first and listed rows second, since both write to
// the same places.
constexpr std::array<PictureCatalogEntry, kScreenPictureCount + 1> BuildScreenPictureCatalog()
{
    // These empty rows cannot stand as they are. Each has id 0, a null path and a key at row 0,
    // column 0, which HasPictureKey would accept.
    std::array<PictureCatalogEntry, kScreenPictureCount + 1> catalog{};
    // Each blank row carries its own id, so that the row index and the id agree throughout, and an
    // empty string rather than a null pointer as its path. The cast is required because braces do
    // not allow a size_t variable to narrow to uint16_t.
    for (size_t id = 0; id < kScreenPictureCount; ++id)
        catalog[id] = {static_cast<uint16_t>(id), "", 0, 0, kNoPictureKey, kNoPictureKey};
    // Puts every listed row at the index of its id, whatever its place in the list: the row for id
    // 89 replaces blank row 89. Run before the loop above, this would lose all the artwork again.
    // The copy takes the path as a pointer, which is fine because string literals last as long as
    // the program.
    for (const PictureCatalogEntry& picture : kScreenPictures)
        catalog[picture.id] = picture;
    // Lets code that gets just a pointer find the end without being told the size. The mark is
    // 0xFFFF, far above the highest real id, so no picture can be mistaken for it. It must stay in
    // the last row, as a reader that stops at the mark would not see pictures behind it.
    catalog[kScreenPictureCount] = {kPictureCatalogEnd, "", 0, 0, kNoPictureKey, kNoPictureKey};
    // Returned by value into the constant below, which has static storage, so a pointer from
    // .data() stays valid for the whole run.
    return catalog;
}

}  // namespace screen_picture_detail

// Indexed by picture id, ended by a kPictureCatalogEnd row; give .data() to ImageCache.
inline constexpr std::array<PictureCatalogEntry, kScreenPictureCount + 1> kScreenPictureCatalog =
    screen_picture_detail::BuildScreenPictureCatalog();

