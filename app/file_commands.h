// TFileCommands: the File tab (Open, Save, Save As and Export) and the
// document's life around it: the save prompt on close and before a layered
// document replaces this one, autosave and recovery, several files on the
// command line and dropped files.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <string>

class QWidget;

namespace zz {

class TAutosave;
class TCommandRunner;
class TDocumentState;
class TLayerCommands;
class TProgress;
class TStatusPresenter;
class TWindowRefresh;
class TZuzirIzView;
class TZuzirIzViewWidget;

// What the file commands act on and refresh.
struct TFileCommandsParts {
  QWidget* Window = nullptr;  // the parent of dialogs
  TZuzirIzViewWidget* ViewWidget = nullptr;
  TDocumentState* Document = nullptr;
  TAutosave* Autosave = nullptr;
  TProgress* Progress = nullptr;
  TStatusPresenter* Status = nullptr;
  TWindowRefresh* Refresh = nullptr;
  TLayerCommands* Layers = nullptr;
  const TCommandRunner* Runner = nullptr;
};

class TFileCommands {
 public:
  explicit TFileCommands(const TFileCommandsParts& Parts);

  void Open1Click();
  void Save1Click();
  void SaveAs1Click();
  // Writes the visible picture to a flat file; the document is unchanged.
  void Export1Click();
  void ExportTo(const std::string& FileName);

  // Opens FILE as the Open command does (used for "zuziriz FILE"). A layered
  // document (".daz", ".ora") replaces the whole document and asks to save
  // unsaved changes first.
  void OpenFile(const QString& FileName);
  // Opens the first of Files; the others are reported as not opened.
  void OpenFiles(const QStringList& Files);
  // Files dropped on the window open as Open does; pictures dropped on the
  // view of a document with more than one layer become new image layers.
  void DropFiles(const QStringList& Files, bool OnView);
  // Offers the recovery files of runs that ended without closing (start-up).
  void OfferRecovery();
  // Whether the window may close now (after the save prompt).
  bool CanClose();

  // Tests replace the file dialogs (return an empty name to cancel).
  std::function<QString()> fOpenDialog;
  std::function<QString()> fSaveDialog;
  std::function<QString()> fExportDialog;

  static QString OpenFilter();
  static QString SaveFilter();
  static QString ExportFilter();
  // "Cannot open "x": reason" (without ": reason" when none is known).
  static std::string FailureText(const char* Verb, const std::string& FileName, const std::string& Reason);
  static bool IsDAZName(const std::string& FileName);
  // The status note after opening a picture read with missing or corrupt data.
  static std::string DamageNote(const std::string& FileName, const std::string& Damage);

 private:
  void InstallAutosave();
  void SaveTo(const std::string& FileName);
  // Save, or Save As without a file; whether the document was written.
  bool SaveForPrompt();
  // Mouse behaviour and current layer after a layered document was loaded.
  void AfterLayeredLoad();
  void AddImageLayerFromFile(const std::string& FileName);
  // Why the last read or write of the document failed, if known.
  std::string IOFailureReason();

  TFileCommandsParts fParts;
  TZuzirIzView& fView;
};

}  // namespace zz
