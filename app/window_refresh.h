// TWindowRefresh: the thumbnail column and the status follow the document.
// A command refreshes them at once; a change made elsewhere (a drag, a
// property edit, the view's own keys) is coalesced and refreshes only the
// changed layer's thumbnail once the burst has settled.
#pragma once

#include <QObject>

#include <set>

class QTimer;

namespace zz {

class TCommandRunner;
class TProgress;
class TStatusPresenter;
class TZuzirIzMViewWidget;
class TZuzirIzView;

class TWindowRefresh : public QObject {
 public:
  TWindowRefresh(TZuzirIzView& View, TZuzirIzMViewWidget& List, TStatusPresenter& Status, TProgress& Progress,
                 const TCommandRunner& Runner, QObject* Parent);

  // Rebuilds the thumbnail column from the document.
  void Thumbnails();
  // The status and the thumbnail of Layer (-1: the whole list) are refreshed
  // once the current burst of changes has settled.
  void Schedule(int Layer);

 private:
  void Deferred();

  TZuzirIzView& fView;
  TZuzirIzMViewWidget& fList;
  TStatusPresenter& fStatus;
  TProgress& fProgress;
  QTimer* fTimer;
  std::set<int> fDirtyLayers;
  bool fDirtyList = false;
};

}  // namespace zz
