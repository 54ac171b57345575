// The window that hosts a view. The toolkit widget implements this interface
// and forwards paint, size, mouse, wheel, key and timer events to the view; the
// view asks it for sizes and tells it what to show.
//
// A view without a host behaves as if it were shown in a control whose client
// area is kDefaultClientWidth x kDefaultClientHeight (1024 x 768) inside a
// 1-pixel border (control 1026 x 770), with no scroll bars ever shown, no
// timer (TZuzirIzView::TimerTick may be called directly), no cursor, capture,
// hint or text editor, and an open-picture dialog that is always cancelled.
#pragma once

#include <cstdint>
#include <string>

#include "document/ie_types.h"
#include "document/layer_types.h"

namespace zz {

enum TIEScrollBarKind : uint8_t { iesbHorizontal, iesbVertical };

// What one scroll bar shows. Positions are in the units of [Min, Max].
struct TIEScrollBarState {
  bool Visible = false;
  bool Enabled = false;
  int32_t Min = 0;
  int32_t Max = 0;
  int32_t Page = 0;
  int32_t Position = 0;
  friend bool operator==(const TIEScrollBarState&, const TIEScrollBarState&) = default;
};

class TIEViewHost {
 public:
  virtual ~TIEViewHost() = default;

  // Client area: inside the border and without the visible scroll bars. A
  // host reports the new size as soon as a scroll bar is shown or hidden.
  virtual int32_t HostClientWidth() const = 0;
  virtual int32_t HostClientHeight() const = 0;
  // The whole control, border and scroll bars included.
  virtual int32_t HostControlWidth() const = 0;
  virtual int32_t HostControlHeight() const = 0;
  // Width of the control's border on each side (0 without a border).
  virtual int32_t HostBorderSize() const { return 1; }
  // Thickness of the vertical bar (its width) and of the horizontal bar.
  virtual int32_t HostVScrollBarWidth() const { return 17; }
  virtual int32_t HostHScrollBarHeight() const { return 17; }

  // Marks Rect (client coordinates; null = everything) for repainting. The
  // host later calls TZuzirIzView::Paint and copies BackBuffer() to the screen.
  virtual void HostInvalidate(const TRect* Rect) = 0;
  virtual void HostSetScrollBar(TIEScrollBarKind Bar, const TIEScrollBarState& State) = 0;
  // The view's single timer: TZuzirIzView::TimerTick every IntervalMs until
  // stopped. Starting a running timer restarts it.
  virtual void HostStartTimer(int32_t IntervalMs) = 0;
  virtual void HostStopTimer() = 0;

  // One of the view's cursor numbers (crDefault, crIEMove, ...).
  virtual void HostSetCursor(int32_t /*Cursor*/) {}
  virtual void HostSetMouseCapture(bool /*Capture*/) {}
  virtual void HostSetFocus() {}
  // A short text next to the pointer at client (X, Y); an empty text hides it.
  virtual void HostShowHint(const std::string& /*Text*/, int32_t /*X*/, int32_t /*Y*/) {}
  // A right click zooms out only when the control has no pop-up menu.
  virtual bool HostHasPopupMenu() const { return false; }

  // In-place text editor over Box (client coordinates).
  virtual void HostShowTextEditor(const TRect& /*Box*/, const std::string& /*Text*/,
                                  const TIEFont& /*Font*/) {}
  virtual std::string HostTextEditorText() const { return {}; }
  virtual void HostHideTextEditor() {}

  // Asks the user for a picture file; false when cancelled.
  virtual bool HostOpenPictureDialog(std::string& /*FileName*/) { return false; }
};

}  // namespace zz
