// The editor-like view and the small real host shared by the interaction tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "document/ie_exception.h"
#include "layers/image_layer.h"
#include "layers/line_layer.h"
#include "layers/shape_layer.h"
#include "layers/text_layer.h"
#include "test_host.h"
#include "undo/proc.h"
#include "view/layer_keys.h"

namespace zz {
namespace {

// A host with a pointer, a hint and an in-place editor whose text the test types.
class TEditorHost : public test::TTestHost {
 public:
  using TTestHost::TTestHost;
  // The overrides keep the last value they were handed, so a test calls the view and then reads
  // these fields. HostSetFocus counts its calls instead, since it has no argument to keep.
  void HostSetCursor(int32_t c) override { Cursor = c; }
  void HostSetMouseCapture(bool c) override { Captured = c; }
  void HostSetFocus() override { ++Focus; }
  void HostShowHint(const std::string& t, int32_t, int32_t) override { Hint = t; }
  void HostShowTextEditor(const TRect& b, const std::string& t, const TIEFont& f) override {
    EditorOpen = true;
    EditorBox = b;
    EditorText = t;
    EditorFont = f;
  }
  // EditorText serves both ways: HostShowTextEditor fills it, a test overwrites it to stand for
  // typing, and the view gets it back here. Hiding clears just EditorOpen, so the box, text and
  // font can still be read afterwards.
  std::string HostTextEditorText() const override { return EditorText; }
  void HostHideTextEditor() override { EditorOpen = false; }

  int32_t Cursor = -1;
  bool Captured = false;
  int32_t Focus = 0;
  std::string Hint;
  bool EditorOpen = false;
  TRect EditorBox{};
  std::string EditorText;
  TIEFont EditorFont;
};

using TNote = std::pair<int32_t, TIELayerEvent>;

// The view set up as the editor runs it: 1024 x 768 white background, locked
// and not selectable, single selection, moving and resizing on.
struct TEditor {
  // The default control is the 1024 x 768 picture plus a 1-pixel border on each side.
  explicit TEditor(int32_t controlW = 1026, int32_t controlH = 770) : host(controlW, controlH) {
    view.SetLayerOptions(view.LayerOptions() & ~LO(loAllowMultiSelect));
    view.IEBitmap()->Allocate(1024, 768, TColor(0xFFFFFF), 255);
    view.Layers(0)->SetSelectable(false);
    view.SetLayersDrawBox(true);
    view.SetSelectionOptions(view.SelectionOptions() | SO(iesoSelectTranspLayers));
    view.Proc().SetAutoUndo(false);
    view.Proc().SetUndoLimit(99);
    view.SetHost(&host);
    view.SetMouseInteractLayers(ML(mlMoveLayers) | ML(mlResizeLayers));
    // The callbacks are hooked up last, so the setup calls above leave no notes.
    view.fOnLayerNotify = [this](TIELayerStack*, int32_t l, TIELayerEvent e) { notes.push_back({l, e}); };
    view.fOnLayerNotifyEx = [this](TIELayerStack*, int32_t l, TIELayerEvent e) { notesEx.push_back({l, e}); };
    view.fOnLayerSelectionChange = [this](TIELayerStack*) { ++selectionChanges; };
    view.fOnNewLayer = [this](TIELayerStack*, int32_t i, TIELayerKind k) { newLayers.push_back({i, k}); };
  }
  // The view lets go of the host while both are still whole.
  ~TEditor() { view.SetHost(nullptr); }

  // The double arguments are cut to whole pixels, so 10.7 becomes 10. The view owns the layer; the
  // pointer is good until that layer is removed.
  TIEShapeLayer* AddShape(double x, double y, double w, double h, TIEShape shape = iesRectangle) {
    const int32_t i = view.LayersAdd(ielkShape, static_cast<int32_t>(x), static_cast<int32_t>(y),
                                     static_cast<int32_t>(w), static_cast<int32_t>(h));
    auto* l = static_cast<TIEShapeLayer*>(view.Layers(i));
    l->SetShape(shape);
    return l;
  }
  void Press(int32_t x, int32_t y, TShiftState s = 0) { view.MouseDown(mbLeft, s | ssLeft, x, y); }
  void Move(int32_t x, int32_t y, TShiftState s = 0) { view.MouseMove(s | ssLeft, x, y); }
  // Press and Move add ssLeft, but Release passes the state as given, because the button is
  // already up.
  void Release(int32_t x, int32_t y, TShiftState s = 0) { view.MouseUp(mbLeft, s, x, y); }
  void Click(int32_t x, int32_t y) {
    Press(x, y);
    Release(x, y);
  }
  // Press, move in Steps equal steps by (dx, dy) on screen, release.
  void Drag(int32_t x, int32_t y, int32_t dx, int32_t dy, TShiftState s = 0, int Steps = 4) {
    Press(x, y, s);
    // Multiplying before dividing keeps rounding from adding up: dx = 10 in 4 steps gives 2, 5, 7,
    // 10, so the last move lands exactly where the release comes.
    for (int i = 1; i <= Steps; ++i) Move(x + dx * i / Steps, y + dy * i / Steps, s);
    Release(x + dx, y + dy, s);
  }
  TPoint Grip(TIEGrip g) const { return view.GripCenter(view.LayersCurrent(), g); }
  bool Saw(const std::vector<TNote>& list, TIELayerEvent e, int32_t layer = -1) const {
    // A negative layer matches any index. The index is the one reported at the time, and later
    // inserts or removals don't adjust it.
    for (const TNote& n : list)
      if (n.second == e && (layer < 0 || n.first == layer)) return true;
    return false;
  }
  int Count(const std::vector<TNote>& list, TIELayerEvent e) const {
    int c = 0;
    for (const TNote& n : list) c += n.second == e;
    return c;
  }
  void ClearNotes() {
    notes.clear();
    notesEx.clear();
    selectionChanges = 0;
    newLayers.clear();
  }

  // Declared before the view, so it is destroyed after it.
  TEditorHost host;
  TZuzirIzView view;
  std::vector<TNote> notes, notesEx;
  int selectionChanges = 0;
  std::vector<std::pair<int32_t, TIELayerKind>> newLayers;
};

}  // namespace
}  // namespace zz
