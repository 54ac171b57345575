/*
 * Carries layer data and pictures between byte vectors and the system clipboard. SetContent
 * gathers the forms it is given into one QMimeData and replaces the clipboard's content with it.
 * The getters read the clipboard afresh on each call and return nullopt when they find nothing
 * usable.
 */
#include "view/qt/qt_clipboard.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include <memory>

namespace zz {

namespace {

constexpr const char* kPngMime = "image/png";

QByteArray ToBytes(const std::vector<uint8_t>& v) {
  return QByteArray(reinterpret_cast<const char*>(v.data()), static_cast<qsizetype>(v.size()));
}

std::vector<uint8_t> FromBytes(const QByteArray& a) {
  return std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(a.constData()),
                              reinterpret_cast<const uint8_t*>(a.constData()) + a.size());
}

}  // namespace

void TQtClipboard::SetContent(const std::vector<uint8_t>& LayerData, const std::vector<uint8_t>& Png) {
  auto data = std::make_unique<QMimeData>();
  if (!LayerData.empty()) data->setData(kLayersClipboardFormat, ToBytes(LayerData));
  if (!Png.empty()) {
    const QByteArray png = ToBytes(Png);
    data->setData(kPngMime, png);
    QImage image;
    // Bytes that do not decode as PNG are still offered under the PNG type; only the ready-made
    // image form is left out.
    if (image.loadFromData(png, "PNG")) data->setImageData(image);
  }
  // The clipboard takes the mime data over.
  QGuiApplication::clipboard()->setMimeData(data.release());
}

std::optional<std::vector<uint8_t>> TQtClipboard::LayerData() const {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (!data || !data->hasFormat(kLayersClipboardFormat)) return std::nullopt;
  const QByteArray bytes = data->data(kLayersClipboardFormat);
  // An empty entry counts as no layer data, so a returned vector has at least one byte.
  if (bytes.isEmpty()) return std::nullopt;
  return FromBytes(bytes);
}

std::optional<std::vector<uint8_t>> TQtClipboard::PngData() const {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (!data) return std::nullopt;
  if (data->hasFormat(kPngMime)) {
    const QByteArray bytes = data->data(kPngMime);
    if (!bytes.isEmpty()) return FromBytes(bytes);
  }
  // Reached when there are no PNG bytes or they are empty. The decoded image is then encoded again
  // through an in-memory buffer.
  if (!data->hasImage()) return std::nullopt;
  const QImage image = qvariant_cast<QImage>(data->imageData());
  if (image.isNull()) return std::nullopt;
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG") || png.isEmpty()) return std::nullopt;
  return FromBytes(png);
}

}  // namespace zz
