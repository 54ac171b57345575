/*
 * Lets assistive tools walk the thumbnail column as a list with one item per image. Once
 * installed, the factory answers Qt's query for the column widget with a list interface, which
 * creates items on demand and remembers their ids by position. An item holds just the widget and
 * an index and asks them at each query, so it describes whatever image now stands at that index.
 */
#include "view/qt/thumbnail_accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QScrollBar>
#include <vector>

#include "view/qt/thumbnail_widget.h"

namespace zz {

namespace {

class TThumbnailItem final : public QAccessibleInterface {
 public:
  TThumbnailItem(TZuzirIzMViewWidget* list, int index) : fList(list), fIndex(index) {}
  // Tools may keep an item after the model shrinks. With 3 images left, an item of index 5 turns
  // invalid and its text, rectangle and selected state fall back to empty values.
  bool isValid() const override { return fList && fIndex < fList->Model().ImageCount(); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return fList ? fList->window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(fList); }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QString text(QAccessible::Text t) const override {
    if (!isValid() || t != QAccessible::Name) return QString();
    return QString::fromStdString(fList->Model().Image(fIndex).TopText);
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!isValid()) return QRect();
    const QRect r = fList->ItemRect(fIndex);
    // ItemRect gives viewport coordinates, while accessibility rectangles are in screen
    // coordinates.
    return QRect(fList->viewport()->mapToGlobal(r.topLeft()), r.size());
  }
  QAccessible::Role role() const override { return QAccessible::ListItem; }
  QAccessible::State state() const override {
    QAccessible::State s;
    s.selectable = true;
    s.selected = isValid() && fList->Model().SelectedImage() == fIndex;
    return s;
  }

 private:
  TZuzirIzMViewWidget* fList;
  int fIndex;
};

class TThumbnailList final : public QAccessibleWidget {
 public:
  explicit TThumbnailList(TZuzirIzMViewWidget* w) : QAccessibleWidget(w, QAccessible::List) {}
  TZuzirIzMViewWidget* List() const { return static_cast<TZuzirIzMViewWidget*>(widget()); }
  int childCount() const override { return List()->Model().ImageCount(); }
  QAccessibleInterface* child(int index) const override {
    if (index < 0 || index >= childCount()) return nullptr;
    // One registered item per position, reused on every query.
    if (static_cast<size_t>(index) >= fIds.size()) fIds.resize(static_cast<size_t>(index) + 1, 0);
    // Id 0 marks a position whose item has not been created yet. An id that Qt no longer knows
    // looks up as null, and a new item then takes its place.
    QAccessible::Id& id = fIds[static_cast<size_t>(index)];
    if (QAccessibleInterface* known = id ? QAccessible::accessibleInterface(id) : nullptr) return known;
    auto* item = new TThumbnailItem(List(), index);
    id = QAccessible::registerAccessibleInterface(item);
    return item;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    const QAccessible::Id id = child ? QAccessible::uniqueId(const_cast<QAccessibleInterface*>(child)) : 0;
    for (size_t i = 0; i < fIds.size(); ++i)
      if (fIds[i] == id && static_cast<int>(i) < childCount()) return static_cast<int>(i);
    return -1;
  }

 private:
  mutable std::vector<QAccessible::Id> fIds;
};

QAccessibleInterface* Factory(const QString& className, QObject* object) {
  // The meta-object's class name includes the namespace, so the string must change if the class is
  // renamed or moved. A null result leaves the object to other factories.
  if (className == QLatin1String("zz::TZuzirIzMViewWidget") && object && object->isWidgetType())
    return new TThumbnailList(static_cast<TZuzirIzMViewWidget*>(object));
  return nullptr;
}

}  // namespace

void InstallThumbnailAccessibility() {
  // The widget constructor calls this for each column; the static initialiser runs the lambda on
  // the first call only.
  static const bool installed = [] {
    QAccessible::installFactory(Factory);
    return true;
  }();
  (void)installed;
}

}  // namespace zz
