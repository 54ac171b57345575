// The JSON description of a DAZ document (zuziriz-cli info) and the stored
// thumbnail (zuziriz-cli thumbnail), with the JSON writer and the names of the
// stored enumerations they use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace zz {
class TIELayerStack;
}

namespace zz::cli {

// A JSON text built front to back: objects, arrays and scalars, indented by
// two spaces a level. Keys and strings are UTF-8; the output is ASCII (other
// characters as \u escapes, astral ones as surrogate pairs; invalid UTF-8
// becomes U+FFFD). Doubles are written in their shortest exact form, NaN and
// infinities as null.
class TJsonWriter {
 public:
  void BeginObject();
  void EndObject();
  void BeginArray();
  void EndArray();
  // The key of the next value inside an object.
  void Key(const std::string& Name);
  void String(const std::string& Utf8);
  void Int(int64_t v);
  void Double(double v);
  void Bool(bool v);
  void Null();
  const std::string& Text() const { return fOut; }

 private:
  void BeforeValue();
  void NewLine();
  std::string fOut;
  std::vector<bool> fFirst;  // per open container: no member written yet
  bool fAfterKey = false;
};

// "..." with the escapes of TJsonWriter.
std::string JsonQuote(const std::string& Utf8);

// Enumerator names of stored values; "" for a value no enumerator has.
std::string LayerKindName(int v);
std::string RenderOperationName(int v);
std::string GradientName(int v);
std::string FlipName(int v);
std::string RulerModeName(int v);
std::string UnitsName(int v);
std::string LineJoinName(int v);
std::string ResampleFilterName(int v);
std::string MagnifyStyleName(int v);
std::string MagnifySourceName(int v);
std::string PixelFormatEnumName(int v);
std::string ShapeName(int v);
std::string PenStyleName(int v);
std::string AlignmentName(int v);
std::string LineLabelPosName(int v);
std::string LineEndShapeName(int v);
std::string TextOverflowName(int v);
std::string LayoutName(int v);
std::string PathActionName(int v);

// The document in Data loaded as the editor loads it, described as one JSON
// object (header values, then "Layers" in stack order). Raises EIEException
// with the loader's message when the document does not load.
std::string DAZDocumentJson(const uint8_t* Data, size_t Size);

// A loaded layered document (OpenRaster) in the same shape: its size, then
// "Layers" in stack order described as for DAZ.
std::string StackDocumentJson(const TIELayerStack& Stack);

// zuziriz-cli info of a DAZ document: the JSON object on Out, or a one-line
// error on Err and kExitInput.
int DAZInfo(const std::string& File, const uint8_t* Data, size_t Size, std::FILE* Out, std::FILE* Err);
// zuziriz-cli thumbnail FILE.daz OUT: the stored thumbnail in the type of
// OUT's extension; an error when the document has none.
int Thumbnail(const std::string& Input, const std::string& Output, std::FILE* Err);

}  // namespace zz::cli
