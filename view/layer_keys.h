// Key codes the view understands, the layer keyboard shortcuts and
// TIEViewKeys, the view's keyboard.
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

class TZuzirIzView;

// The view's keyboard: zoom keys, layer shortcuts, the keys of a text layer
// and the arrow keys.
class TIEViewKeys {
 public:
  explicit TIEViewKeys(TZuzirIzView& View) : fView(View) {}

  // Bits: 0 arrows scroll, 1 arrows move a pixel selection, 3 layer keys, 5 zoom keys.
  int32_t KeyInteract() const { return fKeyInteract; }
  void SetKeyInteract(int32_t v) { fKeyInteract = v; }

  // A key press: fires OnKeyDown, runs the layer keys and the arrow keys;
  // true when the view used the key. While a text layer is edited only Enter
  // (apply; Ctrl+Enter when returns are allowed in plain text) and Escape
  // (cancel) reach the view.
  bool KeyDown(int32_t Key, TShiftState Shift);
  // The view wants the arrow keys for itself (hosts must not move focus).
  static bool WantsKey(int32_t Key) { return Key >= 37 && Key <= 40; }
  // The layer shortcuts; a handled key is cleared to 0.
  void LayersProcessKeyDown(int32_t& Key, TShiftState Shift, bool AllowTextChanges,
                            bool AllowArrange, bool AllowDelete);
  // The arrow keys: OnSpecialKey, then layer nudging or scrolling.
  bool ProcessSpecialKey(int32_t Key, TShiftState Shift);

 private:
  bool StepCurrentLayer(bool Backwards);
  bool ArrangeCurrent(bool Forward, bool ToEnd);
  bool TextShortcut(int Code);

  TZuzirIzView& fView;
  int32_t fKeyInteract = 63;
};

}  // namespace zz
