#include "imageio/vector_document.h"

#include <cairo-pdf.h>
#include <cairo-ps.h>
#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <string>

#include "document/composition.h"
#include "document/ie_exception.h"
#include "document/layer_stack.h"
#include "imageio/codecs/codec_util.h"
#include "imageio/codecs/cairo_picture_p.h"
#include "imageio/file_types.h"
#include "imageio/codecs/io_params.h"
#include "imageio/svg_layer_document.h"
#include "layers/canvas.h"
#include "layers/image_layer.h"

namespace zz {

namespace {

// Blend modes PDF and SVG compose themselves (the W3C separable and
// non-separable modes); PostScript composes none.
struct TBlendName {
  TIERenderOperation Op;
  cairo_operator_t Cairo;
  const char* Css;
};
constexpr TBlendName kBlends[] = {
    {ielMul, CAIRO_OPERATOR_MULTIPLY, "multiply"},
    {ielScreen, CAIRO_OPERATOR_SCREEN, "screen"},
    {ielOverlay, CAIRO_OPERATOR_OVERLAY, "overlay"},
    {ielLighten, CAIRO_OPERATOR_LIGHTEN, "lighten"},
    {ielMAX, CAIRO_OPERATOR_LIGHTEN, "lighten"},
    {ielDarken, CAIRO_OPERATOR_DARKEN, "darken"},
    {ielMIN, CAIRO_OPERATOR_DARKEN, "darken"},
    {ielColorDodge, CAIRO_OPERATOR_COLOR_DODGE, "color-dodge"},
    {ielColorBurn, CAIRO_OPERATOR_COLOR_BURN, "color-burn"},
    {ielHardLight, CAIRO_OPERATOR_HARD_LIGHT, "hard-light"},
    {ielSoftLightSvg, CAIRO_OPERATOR_SOFT_LIGHT, "soft-light"},
    {ielDifference, CAIRO_OPERATOR_DIFFERENCE, "difference"},
    {ielExclusion, CAIRO_OPERATOR_EXCLUSION, "exclusion"},
    {ielHue, CAIRO_OPERATOR_HSL_HUE, "hue"},
    {ielSaturation, CAIRO_OPERATOR_HSL_SATURATION, "saturation"},
    {ielColor, CAIRO_OPERATOR_HSL_COLOR, "color"},
    {ielLuminosity, CAIRO_OPERATOR_HSL_LUMINOSITY, "luminosity"},
};

const TBlendName* BlendFor(TIERenderOperation Op) {
  for (const TBlendName& b : kBlends)
    if (b.Op == Op) return &b;
  return nullptr;
}

bool IsPostScript(TIEVectorFormat f) { return f == ievfPS || f == ievfEPS; }

// Flips the W x H grid at the current origin as the placement step flips a
// layer's picture.
void ApplyFlip(cairo_t* cr, TFlipDir Flip, int W, int H) {
  if (Flip == fdHorizontal) {
    cairo_translate(cr, W, 0);
    cairo_scale(cr, -1, 1);
  } else if (Flip == fdVertical) {
    cairo_translate(cr, 0, H);
    cairo_scale(cr, 1, -1);
  }
}

// A picture painted with its top-left corner at (X, Y), scaled by (SX, SY).
// Jpeg, when not empty, is the same picture as JPEG, which a PDF embeds as it is.
void PaintPicture(cairo_t* cr, const TIEBitmap& Pic, double X, double Y, double SX, double SY,
                  bool Smooth, const std::vector<uint8_t>* Jpeg = nullptr) {
  TCairoSurfacePtr s = CairoImageOf(Pic);
  if (!s) return;
  if (Jpeg && !Jpeg->empty()) {
    using TBytes = std::vector<uint8_t>;
    auto copy = std::make_unique<TBytes>(*Jpeg);
    auto release = [](void* p) { std::unique_ptr<TBytes>(static_cast<TBytes*>(p)); };
    if (cairo_surface_set_mime_data(s.get(), CAIRO_MIME_TYPE_JPEG, copy->data(), copy->size(), release,
                                    copy.get()) == CAIRO_STATUS_SUCCESS)
      copy.release();  // the surface owns it now
  }
  cairo_save(cr);
  cairo_translate(cr, X, Y);
  cairo_scale(cr, SX, SY);
  cairo_set_source_surface(cr, s.get(), 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), Smooth ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
  cairo_new_path(cr);
  cairo_rectangle(cr, 0, 0, Pic.Width(), Pic.Height());
  cairo_fill(cr);
  cairo_restore(cr);
}

// The colour of a picture that is one opaque colour throughout.
bool SolidColour(const TIEBitmap& Pic, TRGB& Colour) {
  TIEBitmap tmp;
  const TIEBitmap& src = IEAsFormat(Pic, ie24RGB, tmp);
  if (src.IsEmpty()) return false;
  const uint8_t* first = src.GetScanline(0);
  for (int y = 0; y < src.Height(); ++y) {
    const uint8_t* p = src.GetScanline(y);
    const uint8_t* a = IEAlphaRow(Pic, y);
    for (int x = 0; x < src.Width(); ++x, p += 3)
      if (p[0] != first[0] || p[1] != first[1] || p[2] != first[2] || (a && a[x] != 255)) return false;
  }
  Colour = TRGB{first[0], first[1], first[2]};
  return true;
}

// The picture as JPEG when it came from one and is opaque throughout (JPEG
// holds no transparency); empty otherwise.
std::vector<uint8_t> JpegOf(const TIEBitmap& Pic) {
  const auto* p = dynamic_cast<const TIOParams*>(Pic.Params());
  if (!p || p->FileType != ioJPEG) return {};
  if (const TIEBitmap* a = Pic.AlphaChannelOrNull())
    for (int y = 0; y < a->Height(); ++y) {
      const uint8_t* row = a->GetScanline(y);
      for (int x = 0; x < a->Width(); ++x)
        if (row[x] != 255) return {};
    }
  const TIEFileFormatInfo* info = IEFileFormatInfo(ioJPEG);
  if (!info || !info->WriteFunction) return {};
  TIOParams params = *p;
  std::vector<uint8_t> out;
  TIEBitmap tmp;
  if (!info->WriteFunction(IEAsFormat(Pic, ie24RGB, tmp), params, out)) return {};
  return out;
}

// PostScript DSC comments take printable ASCII only.
std::string DscText(const std::string& s) {
  std::string r;
  for (char c : s) r.push_back(c >= 0x20 && c < 0x7F ? c : '?');
  return r;
}

class TExporter {
 public:
  TExporter(TIELayerStack& Stack, TIEVectorFormat Format, const TIEVectorExportOptions& Options,
            TIEVectorExportReport& Report)
      : fStack(Stack), fFormat(Format), fOptions(Options), fReport(Report), fCopies(Stack.Factory()) {
    CopySettings(fCopies);
  }

  bool Run(std::vector<uint8_t>& Out);

 private:
  struct TDrawn {
    int32_t Index = 0;
    TIELayer* Layer = nullptr;        // what is read: the document's layer or a turned copy
    const TIELayer* Mask = nullptr;   // the layer above that shapes this one
  };

  void CopySettings(TIELayerStack& s) const {
    s.SetBackground(fStack.Background());
    s.SetLayersCropped(fStack.LayersCropped());
    s.SetLayersMergeFilter(fStack.LayersMergeFilter());
    s.SetLayersRotationFilter(fStack.LayersRotationFilter());
    s.SetEnableAlphaChannel(fStack.EnableAlphaChannel());
  }
  // The layer as drawn, laid out; a turned image layer as a copy with the
  // turn applied to its pixels, so the document stays as it is.
  TIELayer* Readable(int32_t i);
  void Plan();
  TRect PageRect() const;
  std::string RasterReason(const TDrawn& d) const;
  bool Shadowed(const TDrawn& d) const { return d.Layer->SoftShadow().Enabled && d.Index != 0; }
  TRect Reach(const TDrawn& d) const;
  double Alpha(const TIELayer& l) const {
    const double o = std::isfinite(l.Opacity()) ? std::clamp(l.Opacity(), 0.0, 1.0) : 1.0;
    return std::clamp(l.Transparency(), 0, 255) / 255.0 * o;
  }
  // Draws one layer; with OwnComposition the caller applies opacity and blend mode.
  void DrawLayer(cairo_t* cr, const TDrawn& d, bool OwnComposition);
  void PaintContent(cairo_t* cr, const TDrawn& d, const TRect& Box);
  void PaintShadow(cairo_t* cr, const TDrawn& d, const TRect& Box);
  void PaintScreenRegion(cairo_t* cr, const TDrawn& d);
  // Pixels become points through the surface's device scale, so the user
  // space is the document's pixel grid, as on screen at 100 %: text is laid
  // out (glyph positions rounded) exactly as there.
  struct TContextFree {
    void operator()(cairo_t* cr) const { cairo_destroy(cr); }
  };
  using TContextPtr = std::unique_ptr<cairo_t, TContextFree>;
  TContextPtr BeginPage(cairo_surface_t* page) const {
    const double k = 72.0 / fOptions.Dpi;
    cairo_surface_set_device_scale(page, k, k);
    TContextPtr cr(cairo_create(page));
    cairo_translate(cr.get(), -fPage.Left, -fPage.Top);
    return cr;
  }
  bool WritePaged(std::vector<uint8_t>& Out);
  bool WriteSvg(std::vector<uint8_t>& Out);

  TIELayerStack& fStack;
  TIEVectorFormat fFormat;
  const TIEVectorExportOptions& fOptions;
  TIEVectorExportReport& fReport;
  TIELayerStack fCopies;  // owns the turned copies of image layers
  std::vector<TIELayer*> fRead;
  std::vector<TDrawn> fDrawn;
  TRect fPage;
};

TIELayer* TExporter::Readable(int32_t i) {
  TIELayer* l = fStack.Layers(i);
  switch (l->Kind()) {
    case ielkImage: {
      if (l->Rotate() == 0) return l;
      const int32_t at = fCopies.LayersInsertLayer(fCopies.LayersCount(), fStack.CloneLayer(*l, &fCopies));
      TIELayer* c = fCopies.Layers(at);
      c->ApplyRotationToPixels(fStack.LayersRotationFilter());
      return c;
    }
    case ielkLine:
    case ielkPolyline:
      l->Update(false);  // lays out what is pending (rotation, end shapes, labels, points)
      return l;
    default:
      return l;
  }
}

void TExporter::Plan() {
  const int32_t n = fStack.LayersCount();
  fRead.assign(static_cast<size_t>(n), nullptr);
  for (int32_t i = 0; i < n; ++i) fRead[static_cast<size_t>(i)] = Readable(i);
  // The layers the screen draws, in its order.
  for (int32_t i = 0; i < n; ++i) {
    TIELayer* l = fRead[static_cast<size_t>(i)];
    if (!l->Visible()) continue;
    if (l->Kind() == ielkImage) {
      const TIEBitmap* b = l->GetBitmap();
      if (b->Width() < fStack.MinBitmapSize() && b->Height() < fStack.MinBitmapSize()) continue;
    }
    TDrawn d;
    d.Index = i;
    d.Layer = l;
    if (i + 1 < n && fStack.Layers(i + 1)->IsMask() && !l->IsMask() && fStack.Layers(i)->Rotate() == 0)
      d.Mask = fStack.Layers(i + 1);
    fDrawn.push_back(d);
    if (d.Mask) ++i;
  }
  fPage = PageRect();
}

// The rectangle of the merged picture: the first layer's, grown by every
// visible layer that is not cropped to the background.
TRect TExporter::PageRect() const {
  const int32_t n = fStack.LayersCount();
  std::vector<int32_t> order;
  if (n == 2 && fStack.Layers(1)->IsMask()) {
    order = {0, 1};
  } else {
    for (int32_t i = 0; i < n; ++i)
      if (!fStack.Layers(i)->IsMask()) order.push_back(i);
  }
  if (order.empty()) order.push_back(0);
  const TIELayer* base = fRead[static_cast<size_t>(order[0])];
  TRect r = base->LayerRect();
  bool visible = base->Visible();
  for (size_t k = 1; k < order.size(); ++k) {
    const TIELayer* l = fRead[static_cast<size_t>(order[k])];
    const bool crop = fStack.LayersCropped() || (l->Cropped() && order[0] == 0);
    if (!l->Visible()) continue;
    if (!visible && !crop) r = l->LayerRect();
    else if (!crop) r = UnionRect(r, l->LayerRect());
    visible = true;
  }
  return TRect{r.Left, r.Top, r.Left + std::max(1, r.Width()), r.Top + std::max(1, r.Height())};
}

std::string TExporter::RasterReason(const TDrawn& d) const {
  const TIELayer& l = *d.Layer;
  if (d.Mask) return "mask";
  if (l.AlphaEdgeFeathering() > 0) return "edge feathering";
  if (l.InnerGlow().Enabled) return "inner glow";
  if (l.Kind() == ielkImage && static_cast<const TIEImageLayer&>(l).Magnify.Enabled) return "magnifier";
  if (l.Operation() != ielNormal && (IsPostScript(fFormat) || !BlendFor(l.Operation())))
    return "blend mode";
  // PostScript has no transparency: Cairo paints such a layer as a picture.
  if (IsPostScript(fFormat) && (Alpha(l) < 1.0 || Shadowed(d))) return "transparency";
  return {};
}

TRect TExporter::Reach(const TDrawn& d) const {
  const TRect box = LayerScreenBox(*d.Layer, TIEViewMapping{});
  if (!Shadowed(d)) return box;
  // Room for the blur and the offset on every side: a clip, not the shadow's exact box.
  const TIEVSoftShadow& sh = d.Layer->SoftShadow();
  auto extent = [](double v) { return std::isfinite(v) ? std::min(std::fabs(v), 1048576.0) : 0.0; };
  const int m = static_cast<int>(std::ceil(extent(sh.Radius) + std::max(extent(sh.OffsetX), extent(sh.OffsetY)))) + 1;
  return TRect{box.Left - m, box.Top - m, box.Right + m, box.Bottom + m};
}

void TExporter::PaintContent(cairo_t* cr, const TDrawn& d, const TRect& Box) {
  TIELayer& l = *d.Layer;
  const int W = Box.Width(), H = Box.Height();
  if (W < 1 || H < 1) return;
  cairo_save(cr);
  cairo_translate(cr, Box.Left, Box.Top);
  ApplyFlip(cr, l.Flip(), W, H);
  if (l.Kind() == ielkImage) {
    const TIEBitmap& pic = *l.GetBitmap();
    TRGB c;
    if (SolidColour(pic, c)) {
      // A plain background is a filled rectangle, not a picture.
      cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0);
      cairo_rectangle(cr, 0, 0, W, H);
      cairo_fill(cr);
    } else {
      const bool same = pic.Width() == W && pic.Height() == H;
      const std::vector<uint8_t> jpeg = fFormat == ievfPDF ? JpegOf(pic) : std::vector<uint8_t>{};
      PaintPicture(cr, pic, 0, 0, double(W) / pic.Width(), double(H) / pic.Height(), !same, &jpeg);
    }
  } else {
    // The layer's own export rendering, its canvas drawing onto the page.
    TIECanvasRedirect redirect(W, H, cr);
    TIEBitmap unused;
    l.CopyToBitmap(unused, W, H, true, false);
  }
  cairo_restore(cr);
}

void TExporter::PaintShadow(cairo_t* cr, const TDrawn& d, const TRect& Box) {
  TIELayer& l = *d.Layer;
  TIEBitmap content;
  if (l.Kind() == ielkImage) content.Assign(*l.GetBitmap());
  else l.CopyToBitmap(content, Box.Width(), Box.Height(), true, false);
  if (content.IsEmpty()) return;
  if (l.Flip() != fdNone) content.Flip(l.Flip());
  TIEBitmap shadow;
  const TPoint shift = MakeSoftShadow(content, l.SoftShadow(), shadow);
  if (shift.X < 0) return;
  const double sx = double(Box.Width()) / content.Width(), sy = double(Box.Height()) / content.Height();
  PaintPicture(cr, shadow, Box.Left - shift.X * sx, Box.Top - shift.Y * sy, sx, sy, true);
}

// What the screen shows over the layer's reach, as one opaque picture: the
// layers up to this one (and its mask) composed by the screen's own drawing.
void TExporter::PaintScreenRegion(cairo_t* cr, const TDrawn& d) {
  const TRect area = IntersectRect(Reach(d), fPage);
  if (area.IsEmpty()) return;
  TIELayerStack comp(fStack.Factory());
  CopySettings(comp);
  const int32_t last = d.Mask ? d.Index + 1 : d.Index;
  for (int32_t k = 0; k <= last; ++k) comp.LayersInsertLayer(k, fStack.CloneLayer(*fStack.Layers(k), &comp));
  comp.Layers(last + 1)->SetVisible(false);  // the scratch stack's own first layer
  TIEBitmap pic;
  if (!pic.Allocate(area.Width(), area.Height(), ie24RGB, static_cast<double>(fStack.Background()), 255))
    throw EIEException("Not enough memory to draw layer " + std::to_string(d.Index));
  TIEViewMapping map;
  map.OffsetX = -area.Left;
  map.OffsetY = -area.Top;
  comp.LayersPaintTo(pic, map, nullptr);
  PaintPicture(cr, pic, area.Left, area.Top, 1, 1, false);
}

void TExporter::DrawLayer(cairo_t* cr, const TDrawn& d, bool OwnComposition) {
  const std::string reason = RasterReason(d);
  if (!reason.empty()) {
    fReport.Rasterised.push_back({d.Index, fStack.Layers(d.Index)->Name(), reason});
    if (reason == "transparency") {
      // Drawn as for any other format; Cairo makes the picture.
    } else {
      PaintScreenRegion(cr, d);
      return;
    }
  }
  TIELayer& l = *d.Layer;
  const TRect box = LayerScreenBox(l, TIEViewMapping{});
  const TRect reach = Reach(d);
  cairo_save(cr);
  cairo_new_path(cr);
  cairo_rectangle(cr, reach.Left, reach.Top, reach.Width(), reach.Height());
  cairo_clip(cr);
  if (l.Cropped() || fStack.LayersCropped()) {
    const TRect bg = fRead[0]->LayerRect();
    cairo_rectangle(cr, bg.Left, bg.Top, bg.Width(), bg.Height());
    cairo_clip(cr);
  }
  // The caller's composition needs no group of its own: the drawing goes
  // straight onto the page, without an intermediate surface.
  if (!OwnComposition) cairo_push_group(cr);
  if (Shadowed(d)) PaintShadow(cr, d, box);
  PaintContent(cr, d, box);
  if (!OwnComposition) {
    cairo_pop_group_to_source(cr);
    if (const TBlendName* b = BlendFor(l.Operation())) cairo_set_operator(cr, b->Cairo);
    cairo_paint_with_alpha(cr, Alpha(l));
  }
  cairo_restore(cr);
}

bool TExporter::WritePaged(std::vector<uint8_t>& Out) {
  const double k = 72.0 / fOptions.Dpi;
  const double pw = fPage.Width() * k, ph = fPage.Height() * k;
  std::vector<uint8_t> bytes;
  TCairoSurfacePtr page(fFormat == ievfPDF
                            ? cairo_pdf_surface_create_for_stream(CairoAppendBytes, &bytes, pw, ph)
                            : cairo_ps_surface_create_for_stream(CairoAppendBytes, &bytes, pw, ph));
  if (cairo_surface_status(page.get()) != CAIRO_STATUS_SUCCESS) {
    fReport.Error = "The page cannot be made for a document of this size";
    return false;
  }
  // Whatever Cairo must paint as a picture is painted at twice the document's resolution.
  cairo_surface_set_fallback_resolution(page.get(), 2 * fOptions.Dpi, 2 * fOptions.Dpi);
  if (fFormat == ievfPDF) {
    if (!fOptions.Title.empty())
      cairo_pdf_surface_set_metadata(page.get(), CAIRO_PDF_METADATA_TITLE, fOptions.Title.c_str());
    cairo_pdf_surface_set_metadata(page.get(), CAIRO_PDF_METADATA_CREATOR, "ZuzirIz");
  } else {
    if (fFormat == ievfEPS) cairo_ps_surface_set_eps(page.get(), true);
    if (!fOptions.Title.empty())
      cairo_ps_surface_dsc_comment(page.get(), ("%%Title: " + DscText(fOptions.Title)).c_str());
  }
  TContextPtr cr = BeginPage(page.get());
  for (const TDrawn& d : fDrawn) DrawLayer(cr.get(), d, false);
  cairo_show_page(cr.get());
  const bool drawn = cairo_status(cr.get()) == CAIRO_STATUS_SUCCESS;
  cr.reset();
  cairo_surface_finish(page.get());
  const bool ok = drawn && cairo_surface_status(page.get()) == CAIRO_STATUS_SUCCESS && !bytes.empty();
  page.reset();
  if (!ok) {
    fReport.Error = "Drawing the page failed";
    return false;
  }
  Out.swap(bytes);
  return true;
}

bool TExporter::WriteSvg(std::vector<uint8_t>& Out) {
  const double k = 72.0 / fOptions.Dpi;
  const double pw = fPage.Width() * k, ph = fPage.Height() * k;
  std::vector<TSvgLayerPart> parts;
  for (const TDrawn& d : fDrawn) {
    std::vector<uint8_t> bytes;
    TCairoSurfacePtr page(cairo_svg_surface_create_for_stream(CairoAppendBytes, &bytes, pw, ph));
    if (cairo_surface_status(page.get()) != CAIRO_STATUS_SUCCESS) {
      fReport.Error = "The page cannot be made for a document of this size";
      return false;
    }
    cairo_surface_set_fallback_resolution(page.get(), 2 * fOptions.Dpi, 2 * fOptions.Dpi);
    const size_t before = fReport.Rasterised.size();
    TContextPtr cr = BeginPage(page.get());
    DrawLayer(cr.get(), d, true);
    const bool drawn = cairo_status(cr.get()) == CAIRO_STATUS_SUCCESS;
    cr.reset();
    cairo_surface_finish(page.get());
    if (!drawn || cairo_surface_status(page.get()) != CAIRO_STATUS_SUCCESS) {
      fReport.Error = "Drawing layer " + std::to_string(d.Index) + " failed";
      return false;
    }
    page.reset();
    TSvgLayerPart p;
    p.Name = fStack.Layers(d.Index)->Name();
    p.Svg.assign(bytes.begin(), bytes.end());
    // A layer drawn as the screen's picture already shows its composition.
    if (fReport.Rasterised.size() == before) {
      p.Opacity = Alpha(*d.Layer);
      if (const TBlendName* b = BlendFor(d.Layer->Operation())) p.BlendMode = b->Css;
    }
    parts.push_back(std::move(p));
  }
  std::string doc;
  if (!JoinSvgLayers(parts, pw, ph, fOptions.Title, doc)) {
    fReport.Error = "Drawing the page failed";
    return false;
  }
  Out.assign(doc.begin(), doc.end());
  return true;
}

bool TExporter::Run(std::vector<uint8_t>& Out) {
  Plan();
  return fFormat == ievfSVG ? WriteSvg(Out) : WritePaged(Out);
}

}  // namespace

std::string RasterisedLayersText(const TIEVectorExportReport& Report) {
  std::string s;
  for (const TIEVectorRasterisedLayer& l : Report.Rasterised) {
    if (!s.empty()) s += ", ";
    s += "layer " + std::to_string(l.Index) + (l.Name.empty() ? "" : " '" + l.Name + "'") + " (" + l.Reason + ")";
  }
  return s;
}

bool IsLayeredDocument(const TIELayerStack& Stack) { return Stack.LayersCount() > 1; }

bool ExportVectorDocument(TIELayerStack& Stack, TIEVectorFormat Format,
                          const TIEVectorExportOptions& Options, std::vector<uint8_t>& Out,
                          TIEVectorExportReport& Report) {
  Out.clear();
  Report = TIEVectorExportReport{};
  if (!std::isfinite(Options.Dpi) || Options.Dpi < kMinVectorDpi || Options.Dpi > kMaxVectorDpi) {
    Report.Error = "The resolution must be between 1 and 9600 dpi";
    return false;
  }
  try {
    TExporter e(Stack, Format, Options, Report);
    if (e.Run(Out)) return true;
  } catch (const std::exception& ex) {
    Report.Error = ex.what();
  }
  Out.clear();
  Report.Rasterised.clear();
  if (Report.Error.empty()) Report.Error = "The document could not be drawn";
  return false;
}

}  // namespace zz
