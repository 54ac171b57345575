// Key codes the view understands and the layer keyboard shortcuts.
//
// TZuzirIzView::KeyDown takes a virtual key code (the values below, the
// Windows virtual-key numbering: letters and digits are their upper-case
// ASCII codes) and the shift state separately. Shortcuts are stored in the
// toolkit's shortcut form: the virtual key plus kScShift, kScCtrl, kScAlt.
#pragma once

#include <array>
#include <cstdint>

#include "view/view_types.h"

namespace zz {

// Virtual key codes.
inline constexpr int32_t VK_BACK = 0x08;
inline constexpr int32_t VK_TAB = 0x09;
inline constexpr int32_t VK_RETURN = 0x0D;
inline constexpr int32_t VK_ESCAPE = 0x1B;
inline constexpr int32_t VK_SPACE = 0x20;
inline constexpr int32_t VK_LEFT = 37;
inline constexpr int32_t VK_UP = 38;
inline constexpr int32_t VK_RIGHT = 39;
inline constexpr int32_t VK_DOWN = 40;
inline constexpr int32_t VK_DELETE = 46;
inline constexpr int32_t VK_F2 = 0x71;
inline constexpr int32_t VK_F4 = 0x73;
inline constexpr int32_t VK_F5 = 0x74;
inline constexpr int32_t VK_F10 = 0x79;
inline constexpr int32_t VK_OEM_PLUS = 0xBB;    // "=" and "+"
inline constexpr int32_t VK_OEM_COMMA = 0xBC;   // ","
inline constexpr int32_t VK_OEM_MINUS = 0xBD;   // "-"
inline constexpr int32_t VK_OEM_PERIOD = 0xBE;  // "."
inline constexpr int32_t VK_OEM_4 = 0xDB;       // "["
inline constexpr int32_t VK_OEM_6 = 0xDD;       // "]"
inline constexpr int32_t VkLetter(char c) { return c; }

inline constexpr int32_t kScShift = 0x2000;
inline constexpr int32_t kScCtrl = 0x4000;
inline constexpr int32_t kScAlt = 0x8000;
// Key plus the modifier bits of Shift (mouse-button bits are ignored).
inline constexpr int32_t ShortCut(int32_t Key, TShiftState Shift) {
  return Key | ((Shift & ssShift) ? kScShift : 0) | ((Shift & ssCtrl) ? kScCtrl : 0) |
         ((Shift & ssAlt) ? kScAlt : 0);
}

enum TIEKeyboardShortcut : uint8_t {
  ieksLeftAlign, ieksCenterAlign, ieksRightAlign, ieksJustified, ieksCopy, ieksCut, ieksPaste,
  ieksFontSelect, ieksBold, ieksItalic, ieksUnderline, ieksBackColorSelect, ieksIncreaseFontSize,
  ieksDecreaseFontSize, ieksClearFormatting, ieksSelectAll, ieksProperties, ieksDelete, ieksUndo,
  ieksRedo, ieksZoomIn, ieksZoomOut, ieksResetZoom, ieksSendBackward, ieksBringForward,
  ieksEditText, ieksIncreaseBorder, ieksDecreaseBorder, ieksIncreaseCurve, ieksDecreaseCurve,
  ieksInvertAngle, ieksFind, ieksFindNext, ieksReplace, ieksRename, ieksRefresh, ieksOpenParent,
  ieksSystemMenu, ieksOpenFile
};
inline constexpr int kKeyboardShortcutCount = ieksOpenFile + 1;

// One shortcut code per item; 0 disables an item.
using TIEKeyboardShortcuts = std::array<int32_t, kKeyboardShortcutCount>;
TIEKeyboardShortcuts DefaultKeyboardShortcuts();
// The process-wide table (starts as the defaults; the interface runs on one thread).
TIEKeyboardShortcuts& IEKeyboardShortcuts();

}  // namespace zz
