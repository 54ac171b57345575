// TZuzirIzProc: the document's history. SaveUndo records a snapshot of what a
// command is about to change on the undo list; Undo restores it and records the
// state being left on the redo list, and Redo the other way round. A processor
// serves a layer stack (the view's document) or, without one, a plain image.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "daz/stream.h"
#include "document/layer_stack.h"
#include "undo/block_store.h"
#include "undo/undo_store.h"

namespace zz {

class TZuzirIzProc {
 public:
  // Attached to a layer view: follows its current image, records the undo
  // entries the stack asks for and drops those of removed layers. AutoUndo is
  // true.
  explicit TZuzirIzProc(TIELayerStack& Owner);
  // Works on Bitmap (not owned); AutoUndo is false.
  explicit TZuzirIzProc(TIEBitmap* Bitmap);
  ~TZuzirIzProc();
  TZuzirIzProc(const TZuzirIzProc&) = delete;
  TZuzirIzProc& operator=(const TZuzirIzProc&) = delete;

  // The image worked on: the view's current image, or the plain image.
  TIEBitmap* IEBitmap() const;
  TIELayerStack* Owner() const { return fOwner; }

  // Records a snapshot of Source. UndoBmp, when given, is copied for ieuImage
  // instead of the processor's image. Returns whether an entry was added; only
  // then is the redo list emptied (ClearRedo) and OnSaveUndo raised.
  bool SaveUndo(const std::string& Caption, TIEUndoSource Source, bool ClearRedo,
                int32_t Operation = 0, const TIEBitmap* UndoBmp = nullptr);
  bool SaveUndo(TIEUndoSource Source = ieuImage, bool ClearRedo = true);
  bool SaveUndoCaptioned(const std::string& Caption, TIEUndoSource Source = ieuImage);
  bool SaveRedo(TIEUndoSource Source = ieuImage);
  bool SaveRedo(const std::string& Caption, TIEUndoSource Source);
  bool SaveRedoCaptioned(const std::string& Caption, TIEUndoSource Source = ieuImage);

  // Position 0 is the newest entry. With AutoUndoRedo the entries from the
  // newest down to the target move to the other list; without it the target
  // is restored and neither list changes.
  void Undo(bool AutoUndoRedo = true) { UndoAt(0, AutoUndoRedo); }
  void Redo(bool AutoUndoRedo = true) { RedoAt(0, AutoUndoRedo); }
  void UndoAt(int32_t Position, bool AutoUndoRedo = true);
  void RedoAt(int32_t Position, bool AutoUndoRedo = true);

  void ClearUndo() { ClearUndoAt(0); }
  void ClearUndoAt(int32_t Position);
  void ClearAllUndo() { fUndoList.ClearAll(); }
  void ClearRedo() { ClearRedoAt(0); }
  void ClearRedoAt(int32_t Position);
  void ClearAllRedo() { fRedoList.ClearAll(); }
  // Drops every ieuImage entry of layer LayerIdx from both lists.
  void ClearUndoOfLayer(int32_t LayerIdx);

  void GetUndoInfo(int32_t index, TIEUndoSource& UndoSource, int32_t& UndoOperation,
                   std::string& UndoCaption, int32_t& UndoIndex) const;
  void GetUndoInfo(int32_t index, TIEUndoSource& UndoSource, int32_t& UndoOperation) const;
  void GetRedoInfo(int32_t index, TIEUndoSource& UndoSource, int32_t& UndoOperation,
                   std::string& UndoCaption, int32_t& UndoIndex) const;
  void GetRedoInfo(int32_t index, TIEUndoSource& UndoSource, int32_t& UndoOperation) const;
  std::string UndoCaptions(int32_t index) const;
  void SetUndoCaptions(int32_t index, const std::string& v);
  std::string RedoCaptions(int32_t index) const;

  bool CanUndo() const { return fUndoList.Count() > 0; }
  bool CanRedo() const { return fRedoList.Count() > 0; }
  int32_t UndoCount() const { return fUndoList.Count(); }
  int32_t RedoCount() const { return fRedoList.Count(); }
  int32_t UndoLimit() const { return fUndoLimit; }
  void SetUndoLimit(int32_t v) { fUndoLimit = v; }
  TIELocation UndoLocation() const { return fUndoLocation; }
  void SetUndoLocation(TIELocation v) { fUndoLocation = v; }
  bool AutoUndo() const { return fAutoUndo; }
  void SetAutoUndo(bool v);
  int32_t MViewIndex() const { return fMViewIndex; }
  void SetMViewIndex(int32_t v) { fMViewIndex = v; }

  TIEUndoStore& UndoList() { return fUndoList; }
  TIEUndoStore& RedoList() { return fRedoList; }
  // Where both lists keep their bytes; beyond the UndoBudget setting the
  // oldest entries of either list go first, the newest always stays.
  const TIEUndoBlockStore& Blocks() const { return fBlocks; }

  std::function<void(TZuzirIzProc* Sender, TIEUndoSource Source)> fOnSaveUndo;
  std::function<void(TZuzirIzProc* Sender, bool bIsUndo, TIEUndoSource Source,
                     TIEUndoSnapshot* UndoObj, int32_t iIndex, bool& Handled)>
      fOnUndoRedo;
  // The view's pixel selection, written into and read from ieuSelection
  // snapshots (a view without a selection leaves them unset: an empty stream).
  std::function<void(TIEStream&)> fSaveSelection;
  std::function<void(TIEStream&)> fLoadSelection;

 private:
  bool Record(TIEUndoStore& List, const std::string& Caption, TIEUndoSource Source,
              int32_t Operation, const TIEBitmap* UndoBmp);
  std::unique_ptr<TIEUndoSnapshot> Snapshot(TIEUndoSource Source, const TIEBitmap* UndoBmp);
  void Restore(TIEUndoSource Source, const TIEUndoSnapshot& Obj, int32_t LayerIndex);
  void Step(bool IsUndo, int32_t Position, bool AutoUndoRedo);
  void KeepWithinBudget();

  TIELayerStack* fOwner = nullptr;
  TIEBitmap* fBitmap = nullptr;
  bool fAutoUndo = false;
  bool fInStep = false;
  // Declared before the lists: their snapshots hold its blocks.
  TIEUndoBlockStore fBlocks;
  TIEUndoStore fUndoList;
  TIEUndoStore fRedoList;
  TIELocation fUndoLocation = ieFile;
  int32_t fUndoLimit = 1;
  int32_t fMViewIndex = -1;
};

}  // namespace zz
