// Stream-aware mutations of the fuzz targets, beside libFuzzer's own byte mutations.
//
// A stream is a header, blocks whose sizes the header declares (mask atlas, textures) and 128-byte
// records whose number it declares, each kind-13 record with field 18 = 1 followed by an 80-byte
// payload; most record fields are float32 values that validation wants finite, small, often integral,
// and in ranges that depend on the kind. Byte mutations rarely keep all of that, so most of their
// inputs end at validation. These mutations edit the stream through its block structure and keep it
// consistent most of the time: they write plausible values and validation boundaries into the fields
// that matter for the record's kind, replace, insert, delete, duplicate and swap records (new ones
// made for the frame, the atlas and the textures of the stream), wrap records in layers, edit clip
// blocks and colour-matrix payloads, and change the frame, the clear colour, the atlas, the textures
// and the revision with the blocks and counts in step. A few edits leave one thing inconsistent on
// purpose (a count, a payload, a value just past a boundary).
#include <stdint.h>
#include <string.h>

#include <utility>
#include <vector>

#include "support/profile.h"
#include "tests/fuzz/stream_layout.h"

// Mutates a buffer in place without knowledge of streams and returns the new size, at most
// max_size; libFuzzer supplies it. The mutator entry point below copies the input, parses the copy
// into an Editor and applies one structural edit chosen by weight; when that edit does not apply
// or the result does not fit, it hands the untouched input to this function.
// Editor::bytes_of_record also calls it on a single record. The cross-over entry point works on
// the parsed layouts directly, without an Editor.
extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t max_size);

namespace {

using Bytes = std::vector<uint8_t>;
using fuzz_stream::Layout;
using fuzz_stream::RecordAt;

// Blank records use it as the open clip edge, and the value lists use it together with the next
// float above it to land on both sides of the field limit.
constexpr float limit = 1000000.0f;

// A xorshift generator: the same seed and input repeat the same edit. A state of zero would yield
// zero for ever; seed 0 becomes state 1 or 7 through the constants the two entry points add.
struct Rng {
  uint64_t s;
  uint64_t next() {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return s;
  }
  // Yields 0..n-1. For n = 0 it yields 0 without advancing the state, which is no valid index, so
  // callers check for empty lists first.
  uint64_t below(uint64_t n) { return n ? next() % n : 0; }
  // An integer in [lo, hi] (lo when hi < lo).
  int64_t range(int64_t lo, int64_t hi) { return hi <= lo ? lo : lo + int64_t(below(uint64_t(hi - lo) + 1)); }
  bool chance(int percent) { return int(below(100)) < percent; }
  // 24 random bits fit a float32 exactly, so the result lies in [0, 1) and cannot round up to 1.
  float unit() { return float(below(1 << 24)) / float(1 << 24); }
  // Takes a table or a braced list, whose elements must all have one type, hence the int64_t casts
  // at some calls. The whole list is evaluated first, so a draw such as r.unit() inside it
  // advances the generator even when another element is picked.
  template <class T, size_t N>
  T pick(const T (&v)[N]) {
    return v[below(N)];
  }
};

float from_bits(uint32_t u) {
  float f;
  memcpy(&f, &u, 4);
  return f;
}
uint32_t bits_of(float f) {
  uint32_t u;
  memcpy(&u, &f, 4);
  return u;
}
// The neighbouring float32 values of a finite non-negative v.
float next_up(float v) { return v == 0.0f ? from_bits(1) : from_bits(bits_of(v) + 1); }
// Within one sign, adjacent bit patterns are adjacent floats: 1.0 (0x3F800000) steps down to
// 0x3F7FFFFF. Zero is handled apart because its pattern minus one would wrap to a NaN.
float next_down(float v) { return v == 0.0f ? -from_bits(1) : from_bits(bits_of(v) - 1); }

const float nan_value = from_bits(0x7FC00000);
const float infinity = from_bits(0x7F800000);

// Goes through memcpy because stream offsets need not be aligned: an atlas of 3 x 5 bytes shifts
// everything after it by 15.
void put_u32(uint8_t* p, uint32_t v) { memcpy(p, &v, 4); }
void put_f32(uint8_t* p, float v) { memcpy(p, &v, 4); }

// One record being built: 128 bytes, fields 0..27 floats, bytes 112..127 the packed clip block.
struct Rec {
  // Fields 24..27, the clip rect, are bytes 96..111; the packed block follows directly, so the
  // last 32 bytes together hold the whole clip.
  uint8_t b[128];
  float get(int k) const { return fuzz_stream::record_field(b, 0, k); }
  void set(int k, float v) { put_f32(b + 4 * k, v); }
  int kind() const { return fuzz_stream::record_kind(b, 0); }
};

// The clip rect is opened to the limits because a zeroed one would have no extent. All other
// fields stay zero until a builder sets them, and several builders rely on that for the fields
// they skip.
Rec blank_record(int kind) {
  Rec x;
  memset(x.b, 0, sizeof x.b);
  x.set(17, float(kind));
  x.set(24, -limit);
  x.set(25, -limit);
  x.set(26, limit);
  x.set(27, limit);
  return x;
}

// What new records are made for: the frame, the revision, the atlas and the textures of the stream.
struct Scene {
  // These defaults stand in when the header is missing or a side is out of range, so that the
  // value generators work with a positive extent.
  int64_t w = 32, h = 24;
  bool legacy = false, i_family = false, array = false;
  int level = 5;
  int64_t atlas_w = 0, atlas_h = 0;
  std::vector<std::pair<int64_t, int64_t>> textures;  // the single texture, or the array's
};

// Each side is checked alone: a stream of 0 x 100 yields a scene of 32 x 100.
Scene scene_of(const Layout& l) {
  Scene s;
  if (l.header) {
    if (l.width >= 1 && int64_t(l.width) <= profile::max_image_side) s.w = l.width;
    if (l.height >= 1 && int64_t(l.height) <= profile::max_image_side) s.h = l.height;
  }
  s.legacy = !l.revision.magic;
  s.i_family = l.revision.i_family;
  s.array = l.revision.array;
  s.level = l.revision.level;
  // The size stays 0 x 0 unless the atlas bytes are really there; pick_kind reads a zero width as
  // no atlas.
  if (l.atlas_ok && l.revision.magic) {
    s.atlas_w = l.atlas_width;
    s.atlas_h = l.atlas_height;
  }
  for (const fuzz_stream::Texture& t : l.textures) s.textures.push_back({t.width, t.height});
  return s;
}

// -------------------------------------------------------------------- values

// Often integral, within or near the extent; sometimes fractional, sometimes at the field limit.
float coordinate(Rng& r, int64_t extent) {
  // Six draws in ten are whole numbers, two fractional, one at the extent's edges and one at or
  // near the field limit. The range starts an eighth of the extent below zero: for 32 it is
  // -4..32, so shapes also stick out at the left and top.
  switch (r.below(10)) {
    case 0: return r.pick({0.0f, -1.0f, float(extent), float(extent - 1), float(extent) * 0.5f});
    case 1: return r.pick({-limit, limit, 999999.5f, -999999.5f, -1000.0f, 4096.0f, 1048576.0f});
    case 2:
    case 3: return float(r.range(-extent / 8, extent)) + r.pick({0.25f, 0.5f, 0.75f, 0.125f, r.unit()});
    default: return float(r.range(-extent / 8, extent));
  }
}

// A positive size, mostly within the extent.
float length(Rng& r, int64_t extent) {
  // Results are positive throughout. One draw in twelve is tiny, down to the smallest denormal,
  // and one exceeds the extent; for an extent of 1 the integral cases give 1.
  switch (r.below(12)) {
    case 0: return r.pick({0.25f, 0.5f, 1e-6f, 4e-8f, from_bits(1), 0.999f});
    case 1: return r.pick({limit, float(4 * extent), float(extent + 2)});
    case 2:
    case 3: return float(r.range(1, extent)) + r.pick({0.25f, 0.5f, 0.75f, r.unit()});
    default: return float(r.range(1, extent));
  }
}

// Three draws in eight are zero, one is a negative whole number, one an extreme tied to the size,
// and three lie between 1 and 8.5.
float radius(Rng& r, float size) {
  switch (r.below(8)) {
    case 0:
    case 1:
    case 2: return 0.0f;
    case 3: return -float(r.range(1, 8));
    case 4: return r.pick({limit, -limit, size, size * 0.5f, -size, -0.0f});
    default: return float(r.range(1, 8)) + r.pick({0.0f, 0.5f, 0.25f});
  }
}

// Non-negative values of every scale, for widths, sigmas, softness.
float amount(Rng& r) {
  // Half the draws are ordinary values from 0 to about 13; the others are zero, common small
  // values, or extremes from the smallest denormal to the limit.
  switch (r.below(6)) {
    case 0: return 0.0f;
    case 1: return r.pick({0.25f, 0.5f, 1.0f, 1.5f, 2.0f, 3.0f, 4.0f, 8.0f});
    case 2: return r.pick({1e-6f, 1e-3f, 0.01f, 0.3f, 64.0f, 100.0f, 1000.0f, limit, from_bits(1)});
    default: return float(r.range(0, 12)) + r.pick({0.0f, 0.5f, 0.25f, r.unit()});
  }
}

float angle(Rng& r) {
  return r.pick({0.0f, 0.7f, -0.4f, 1.57079637f, 3.14159274f, -3.14159274f, 6.28318548f, 1e-30f, 0.5f, 1.0f,
                 limit, -limit, 100.0f});
}

// Colour fields k..k+3 as a valid premultiplied colour (0 <= colour <= alpha <= 1), now and then
// one broken on purpose.
void colour(Rng& r, Rec& x, int k) {
  // Alpha is drawn first because each colour channel is zero, alpha itself or a fraction of alpha,
  // which keeps it within 0..alpha.
  float a = r.pick({1.0f, 1.0f, 0.5f, 0.25f, 0.0f, 0.8f, 0.001f, r.unit()});
  for (int c = 0; c < 3; c++) {
    switch (r.below(4)) {
      case 0: x.set(k + c, 0.0f); break;
      case 1: x.set(k + c, a); break;
      default: x.set(k + c, a * r.unit()); break;
    }
  }
  x.set(k + 3, a);
  // Three colours in a hundred get one bad field. next_up(a) exceeds alpha by a single bit step
  // when it lands on a channel; on the alpha field it can leave the colour valid.
  if (r.chance(3)) x.set(k + int(r.below(4)), r.pick({1.5f, -0.25f, nan_value, next_up(a)}));
}

// A binary16 feather width.
uint16_t feather(Rng& r) {
  static const uint16_t v[] = {0x0000, 0x3C00, 0x4000, 0x4200, 0xBC00, 0xC200, 0x3800, 0x4C00, 0x7BFF, 0x8000,
                               0x0001, 0x4500, 0xC500, 0x3400};
  // All exponent bits are set in these three: in binary16 they are infinity, NaN and minus
  // infinity. The table's values are finite, up to 0x7BFF, the largest finite one.
  if (r.chance(3)) return r.pick({uint16_t(0x7C00), uint16_t(0x7E00), uint16_t(0xFC00)});  // rejected
  return v[r.below(sizeof v / sizeof v[0])];
}

// A clip block: rect, feathers, edge offsets and corner radii word (the packed part stays zero in
// legacy streams, where it must).
void clip(Rng& r, const Scene& s, Rec& x) {
  if (r.chance(20)) {
    x.set(24, -limit), x.set(25, -limit), x.set(26, limit), x.set(27, limit);
  } else {
    float x0 = coordinate(r, s.w), y0 = coordinate(r, s.h);
    x.set(24, x0);
    x.set(25, y0);
    // Eight in a hundred put the right edge one to the left of the left edge, an inverted rect;
    // the line below makes an empty one by putting the bottom edge on the top edge.
    x.set(26, r.chance(8) ? x0 - 1.0f : x0 + length(r, s.w));
    x.set(27, r.chance(8) ? y0 : y0 + length(r, s.h));
  }
  // Cleared first because x may be an existing record (edit_clip), and each part below is written
  // only some of the time. Legacy streams leave right after with the block zero.
  memset(x.b + 112, 0, 16);
  if (s.legacy) return;
  if (r.chance(50))
    for (int e = 0; e < 4; e++) {
      uint16_t h = r.chance(50) ? feather(r) : 0;
      memcpy(x.b + 112 + 2 * e, &h, 2);
    }
  if (r.chance(40))
    for (int e = 0; e < 4; e++)
      x.b[120 + e] = uint8_t(r.chance(50) ? 0 : r.chance(90) ? r.below(s.i_family ? 128 : 256) : r.range(128, 255));
  switch (r.below(4)) {
    case 0: put_f32(x.b + 124, r.pick({1.0f, 2.5f, 6.0f, -4.0f, 0.5f, limit, next_up(limit), -0.0f})); break;
    case 1: {
      // Bits 29 and 30 are set and bits 0..27 random; 28 and 31 are each added in three of ten.
      // Read as a float32, 0x60000000 is 2^65, far above the limit, so such a word cannot coincide
      // with the plain values of case 0.
      uint32_t w = 0x60000000u | uint32_t(r.below(1u << 28));
      if (r.chance(30)) w |= 1u << 28;
      if (r.chance(30)) w |= 1u << 31;
      put_u32(x.b + 124, w);
      break;
    }
    default: break;
  }
}

// -------------------------------------------------------------------- records of each kind

void rect(Rng& r, const Scene& s, Rec& x) {
  // Position and size are drawn independently, so the rect may reach past the frame's far edges.
  x.set(0, coordinate(r, s.w));
  x.set(1, coordinate(r, s.h));
  x.set(2, length(r, s.w));
  x.set(3, length(r, s.h));
}

void radii(Rng& r, Rec& x) {
  // Uses the shorter side as the reference size, so fields 2 and 3 must be set before this runs.
  float size = x.get(2) < x.get(3) ? x.get(2) : x.get(3);
  bool same = r.chance(40);
  float first = radius(r, size);
  for (int k = 4; k < 8; k++) x.set(k, same ? first : radius(r, size));
}

int texture_count(const Scene& s) { return int(s.textures.size()); }

// Fields 20..23 (and 16) of a textured rectangle: a source rect inside its texture.
void texture_source(Rng& r, const Scene& s, Rec& x) {
  int n = texture_count(s);
  int i = n ? int(r.below(uint64_t(n))) : 0;
  // Only arrays carry an index here; other streams leave field 16 as it was. Four in a hundred
  // name the first or second index past the end, while the source rect still fits texture i.
  if (s.array) x.set(16, r.chance(4) ? float(r.pick({n, n + 1})) : float(i));
  int64_t tw = n ? s.textures[size_t(i)].first : 1, th = n ? s.textures[size_t(i)].second : 1;
  // The offset is drawn first and the size from what remains: in a texture 16 wide an offset of 10
  // allows widths 1..6, so offset + size stays within 16. Without a texture a 1 x 1 one is
  // assumed.
  int64_t sx = r.chance(40) ? 0 : r.range(0, tw - 1), sy = r.chance(40) ? 0 : r.range(0, th - 1);
  int64_t sw = r.chance(40) ? tw - sx : r.range(1, tw - sx), sh = r.chance(40) ? th - sy : r.range(1, th - sy);
  x.set(20, float(sx));
  x.set(21, float(sy));
  x.set(22, float(sw));
  x.set(23, float(sh));
}

// A begin-layer record valid for the stream's level most of the time: every mode, opacity, the
// additive flag, a blur, a radial mask, a clip.
void begin_layer(Rng& r, const Scene& s, Rec& x) {
  int mode = r.pick({0, 0, 0, 1, 2, 3, 5});
  // Level 1 has no mode 2 here, so that draw falls back to a plain layer.
  if (mode == 2 && s.level < 2) mode = 0;
  // The whole frame is the starting rect; mode 1 replaces it with its own.
  x.set(0, 0.0f), x.set(1, 0.0f), x.set(2, float(s.w)), x.set(3, float(s.h));
  x.set(11, r.pick({1.0f, 1.0f, 0.5f, 0.9f, 0.0f, 0.25f, next_down(1.0f)}));
  x.set(16, r.chance(20) ? 1.0f : 0.0f);
  if (s.level >= 3 && r.chance(30)) x.set(18, r.pick({0.0005f, 0.5f, 1.0f, 2.5f, 3.0f, 3.5f, 10.0f, 64.0f, 100.0f}));
  // Mode 2 is not stored as a number: field 19 stays 0 and the non-zero angle in field 13 marks
  // it.
  x.set(19, mode == 2 ? 0.0f : float(mode));
  switch (mode) {
    case 1:
      for (int k = 0; k < 4; k++) {
        x.set(4 + k, float(r.range(0, 8)));
        x.set(20 + k, float(r.range(0, 8)));
      }
      x.set(0, float(r.range(0, s.w / 2))), x.set(1, float(r.range(0, s.h / 2)));
      x.set(2, length(r, s.w)), x.set(3, length(r, s.h));
      break;
    case 2:
      x.set(13, r.pick({0.3f, -0.5f, 1.0f, 3.14159274f, 1e-6f, 2.0f}));
      x.set(14, float(s.w) * 0.5f), x.set(15, float(s.h) * 0.5f);
      break;
    case 3:
    case 5: {
      // Fields 12..15 become c, d, -d, c, a rotation with uniform scale, and 20 and 21 its offset.
      // Both c and d can be drawn as zero, which gives a matrix without an inverse.
      float c = r.pick({1.0f, 0.8f, 0.5f, 2.0f, -1.0f, 0.0f}), d = r.pick({0.0f, 0.3f, -0.2f, 1.0f});
      x.set(12, c), x.set(13, d), x.set(20, float(r.range(-4, 4)));
      x.set(14, -d), x.set(15, c), x.set(21, float(r.range(-4, 4)));
      // Mode 5 uses the same matrix and adds three more values; 0, 0 and 1 are among the draws, so
      // it can reduce to the mode 3 case.
      if (mode == 5) {
        x.set(8, r.pick({0.0f, 0.001f, -0.002f, 0.01f, -0.1f}));
        x.set(9, r.pick({0.0f, 0.002f, -0.001f}));
        x.set(10, r.pick({1.0f, 1.0f, 0.5f, 2.0f, -1.0f}));
      }
      break;
    }
    default: break;
  }
  // Mode 1 is left out because it already keeps its own values in fields 4..7. The outer radius is
  // the inner one plus a non-negative amount, so the pair is in order.
  if (mode != 1 && r.chance(20)) {
    x.set(4, float(s.w) * 0.5f), x.set(5, float(s.h) * 0.5f);
    float inner = amount(r);
    x.set(6, inner);
    x.set(7, inner + amount(r));
  }
  if (r.chance(40)) clip(r, s, x);
}

void backdrop(Rng& r, const Scene& s, Rec& x) {
  rect(r, s, x);
  radii(r, x);
  x.set(11, r.pick({1.0f, 1.0f, 0.8f, 0.5f, 0.0f}));
  // The values include the blur steps of the set-up (1.58 to 156.2) and some between and above. In
  // the fuzz target's size computation 3.0 selects depth 1 and 6.0 depth 2, because 4.53 lies
  // between them.
  x.set(16, r.pick({0.0f, 1.58f, 3.0f, 4.53f, 6.0f, 9.62f, 12.0f, 19.51f, 39.15f, 78.36f, 100.0f, 156.2f, 1000.0f}));
  // Only asks for a payload. The 80 bytes are added later by record_bytes or rewrite, which look
  // at this field.
  x.set(18, r.chance(40) ? 1.0f : 0.0f);
  x.set(19, 1.0f);
}

// Returns the 128 record bytes alone and leaves the stream untouched. The common rect comes first
// because radii and several value lists read the size back from x.
Rec make_record(Rng& r, const Scene& s, int kind) {
  Rec x = blank_record(kind);
  // Layers, layer ends and backdrop filters leave early: the rect and two colours drawn for the
  // other kinds would overwrite fields that mean something else in them.
  if (kind == 8) {
    begin_layer(r, s, x);
    return x;
  }
  if (kind == 9) return x;
  if (kind == 13) {
    backdrop(r, s, x);
    if (r.chance(15)) clip(r, s, x);
    return x;
  }
  rect(r, s, x);
  // Both colours go in before the switch, so a kind can reuse their fields: kind 7 later writes
  // coordinates and sizes over 12..15.
  colour(r, x, 8);
  colour(r, x, 12);
  switch (kind) {
    case 0:
    case 4:
      radii(r, x);
      if (r.chance(50)) x.set(16, amount(r));
      if (r.chance(30)) x.set(18, amount(r));
      if (r.chance(30)) x.set(19, r.unit());
      if (kind == 4) {
        colour(r, x, 20);
      } else {
        // The forms sharing fields 20..23 differ by sign: widths are non-negative, the slant has
        // field 22 at zero and 23 at -1, and the clip box has a negative field 22. Two draws in
        // five leave the fields zero.
        switch (r.below(5)) {
          case 0:  // per-side border widths
            for (int k = 20; k < 24; k++) x.set(k, r.chance(30) ? 0.0f : amount(r));
            x.set(22, r.chance(50) ? 0.0f : float(r.range(0, 4)));
            break;
          case 1:  // a horizontal slant
            x.set(20, r.pick({0.3f, -0.3f, 0.05f, 1.0f, -2.0f, limit}));
            x.set(22, 0.0f);
            x.set(23, -1.0f);
            break;
          case 2:  // a clip box
            x.set(20, float(r.range(-2, 8))), x.set(21, float(r.range(-2, 8)));
            x.set(22, -length(r, s.w)), x.set(23, length(r, s.h));
            break;
          default: break;
        }
      }
      break;
    case 1:
      radii(r, x);
      // 0x3C23D709 is the float directly below 0.01f; with both in the list, a threshold there is
      // met from either side.
      x.set(18, r.pick({0.0f, 0.5f, 1.0f, 2.0f, 3.0f, 8.0f, 30.0f, from_bits(0x3C23D709), 0.01f, amount(r)}));
      // The sign of field 22 tells the two boxes apart: positive for the cut-out, negative for the
      // clip box. The third draw leaves all four fields zero.
      switch (r.below(3)) {
        case 0:  // a cut-out
          x.set(20, float(r.range(-4, 8))), x.set(21, float(r.range(-4, 8)));
          x.set(22, length(r, s.w)), x.set(23, length(r, s.h));
          break;
        case 1:  // a clip box
          x.set(20, float(r.range(-8, 4))), x.set(21, float(r.range(-8, 4)));
          x.set(22, -length(r, s.w)), x.set(23, length(r, s.h));
          break;
        default: break;
      }
      break;
    case 2: {
      int64_t aw = s.atlas_w ? s.atlas_w : 1, ah = s.atlas_h ? s.atlas_h : 1;
      x.set(16, r.chance(60) ? 0.0f : angle(r));
      x.set(19, r.pick({1.0f, 1.0f, 2.0f, 0.5f, 2.2f, 0.45454547f, 1e-30f, 8.0f}));
      int64_t sx = r.range(0, aw - 1), sy = r.range(0, ah - 1);
      x.set(20, float(sx) + (r.chance(15) ? 0.5f : 0.0f));
      x.set(21, float(sy) + (r.chance(15) ? 0.25f : 0.0f));
      // A zero width stands for the destination's size. One in five of these still sets a height,
      // so the two zeros are also tested apart.
      if (r.chance(40)) {
        x.set(22, 0.0f);  // the destination's size
        x.set(23, r.chance(20) ? float(r.range(1, 9)) : 0.0f);
      } else {
        // Mostly the size fits what remains behind the offset; one in ten is drawn up to four
        // times the atlas or beyond and may leave it.
        x.set(22, r.chance(10) ? length(r, 4 * aw) : float(r.range(1, aw - sx)));
        x.set(23, r.chance(10) ? length(r, 4 * ah) : float(r.range(1, ah - sy)));
      }
      break;
    }
    case 3:
      radii(r, x);
      x.set(16, r.pick({0.0f, 1.0f, 2.0f, -1.5f, -4.0f, 7.0f, x.get(2) * 0.5f, -limit, limit}));
      // 0x3E99999A is 0.3f and 0x3E999999 the float just below it.
      x.set(18, r.pick({0.0f, 0.25f, from_bits(0x3E999999), from_bits(0x3E99999A), 1.0f, 2.0f, 5.0f, amount(r)}));
      x.set(20, float(r.range(-4, 4)) * 0.5f), x.set(21, float(r.range(-4, 4)) * 0.5f);
      break;
    case 5: {
      x.set(0, 0.0f), x.set(1, 0.0f), x.set(2, float(s.w)), x.set(3, float(s.h));
      if (r.chance(40)) rect(r, s, x);
      float ax = coordinate(r, s.w), ay = coordinate(r, s.h);
      x.set(4, ax), x.set(5, ay);
      switch (r.below(6)) {
        case 0: x.set(6, ax), x.set(7, ay); break;                                            // a dot
        // The steps lie just below, at and at half of 1e-4f. With ax = 0 the line has exactly that
        // length; with ax = 4096 neighbouring floats are about 0.0005 apart, so the sum rounds
        // back and the line becomes a dot.
        case 1: x.set(6, ax + r.pick({from_bits(0x38D1B716), from_bits(0x38D1B717), 5e-5f})), x.set(7, ay); break;
        default: x.set(6, coordinate(r, s.w)), x.set(7, coordinate(r, s.h)); break;
      }
      x.set(16, r.pick({0.0f, 0.25f, 0.5f, 1.0f, 1.5f, 3.0f, 10.0f, amount(r)}));
      x.set(18, r.pick({0.0f, 0.5f, next_up(0.5f), 1.0f}));
      break;
    }
    case 6:
      x.set(0, 0.0f), x.set(1, 0.0f), x.set(2, float(s.w)), x.set(3, float(s.h));
      if (r.chance(30)) rect(r, s, x);
      if (r.chance(10)) x.set(2, 0.0f), x.set(3, 0.0f);
      // Even fields are x and take the frame's width, odd ones are y and take its height.
      for (int k : {4, 5, 6, 7, 20, 21}) x.set(k, coordinate(r, (k & 1) ? s.h : s.w));
      // The third vertex falls on the first, so the triangle has no area.
      if (r.chance(10)) x.set(20, x.get(4)), x.set(21, x.get(5));  // degenerate
      x.set(16, float(r.below(8)));
      break;
    case 7:
      radii(r, x);
      texture_source(r, s, x);
      x.set(18, r.chance(30) ? 0.0f : float(r.chance(50) ? r.pick({1, 2, 4, 8, 16, 32, 64, 128, 5, 24, 66}) : r.below(256)));
      x.set(19, float(r.below(5)));
      // Fields 12..15 held the second colour until here; this kind keeps a position and a size in
      // them.
      x.set(12, coordinate(r, s.w)), x.set(13, coordinate(r, s.h));
      x.set(14, r.chance(10) ? r.pick({0.0f, -1.0f, 1e-40f, 1e-19f, 1e-6f}) : length(r, s.w));
      x.set(15, r.chance(10) ? r.pick({0.0f, -2.0f, 1e-7f}) : length(r, s.h));
      break;
    case 10:
      // The values straddle 0.5, 1.5 and 2.5 by a single bit step, so a choice that switches at
      // one of these points is tried on both sides. Up to 0.5 the record also takes corner radii
      // below.
      x.set(23, r.pick({0.0f, 0.0f, 0.5f, next_up(0.5f), 1.0f, next_down(1.5f), 1.5f, 2.0f, next_down(2.5f), 2.5f,
                        3.0f, limit}));
      x.set(16, r.pick({0.0f, 0.2f, 0.5f, 1.0f, 1.5f, 2.0f, 3.0f, amount(r)}));
      x.set(20, r.pick({1.0f, 2.0f, 3.0f, 4.0f, 6.0f, 10.0f, 0.25f, 1e-6f, 1e-38f, from_bits(1), 100.0f, limit}));
      x.set(21, r.pick({1.0f, 2.0f, 3.0f, 0.5f, 9.0f, 40.0f, 1e-6f, from_bits(1), limit}));
      x.set(22, r.pick({0.0f, 0.0f, 0.5f, 1.0f, -2.0f, 0.25f, limit, -limit}));
      if (x.get(23) <= 0.5f) {
        radii(r, x);
        if (r.chance(30)) x.set(18, amount(r));
      }
      break;
    case 11:
      radii(r, x);
      x.set(16, r.pick({0.0f, 0.1f, 0.25f, 0.5f, 0.7f, 1.0f, next_down(1.5f), 1.5f, 2.0f, 2.25f, 2.5f}));
      x.set(19, r.pick({1.0f, 0.9f, 0.75f, 0.5f, 0.3f, 0.0f, 1.5f, 2.75f, 3.0f, 2.5f}));
      x.set(18, r.chance(50) ? 0.0f : amount(r));
      // Field 22 separates the two forms: zero for linear, a positive radius for radial.
      if (r.chance(50)) {  // linear
        // A step per pixel that adds up to 1 across the frame: 1/32 = 0.03125 for a frame 32 wide.
        float rate = 1.0f / float(s.w);
        x.set(20, r.pick({rate, -rate, 0.0f, 0.05f, 1.0f, 0.5f, limit}));
        x.set(21, r.pick({0.0f, 1.0f / float(s.h), 0.02f, -0.01f}));
        x.set(22, 0.0f);
        x.set(23, r.chance(30) ? r.pick({0.2f, -0.7f, 0.5f, -limit}) : 0.0f);
      } else {  // radial
        x.set(20, x.get(2) * 0.5f), x.set(21, x.get(3) * 0.5f);
        x.set(22, r.chance(10) ? r.pick({1e-30f, from_bits(1), limit}) : length(r, s.w));
        x.set(23, r.chance(10) ? r.pick({1e-30f, from_bits(1), limit}) : length(r, s.h));
      }
      break;
    case 12:
      if (r.chance(40)) x.set(2, 0.0f), x.set(3, 0.0f);
      x.set(18, amount(r));
      break;
    default: break;
  }
  if (s.legacy) {
    memset(x.b + 112, 0, 16);
  } else if (r.chance(15)) {
    clip(r, s, x);
  }
  return x;
}

// A kind the stream can draw: kind 6 only in legacy streams; mask images need an atlas, textured
// rectangles a texture, backdrop filters level 5. Now and then any kind.
int pick_kind(Rng& r, const Scene& s) {
  if (s.legacy) return r.chance(95) ? 6 : int(r.below(14));
  if (r.chance(4)) return int(r.below(14));
  for (;;) {
    // Kinds 8 and 9 are missing because insert_records and wrap_in_layer place them as pairs; only
    // the draws of any kind above can return one alone. Kinds listed twice are twice as likely.
    // The loop ends because kinds such as 0 pass every test.
    int k = int(r.pick({0, 1, 2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 0, 1, 2, 3, 5, 7, 10, 11, 13}));
    if (k == 7 && s.textures.empty()) continue;
    if (k == 13 && s.level < 5) continue;
    if (k == 2 && s.atlas_w == 0) continue;
    return k;
  }
}

// A colour-matrix payload: the identity, sepia, a random matrix, sometimes a value at or past the
// limit.
Bytes payload(Rng& r) {
  // Read as four rows of five: four factors and a constant per row.
  float m[20] = {0};
  switch (r.below(4)) {
    case 0:
      // The diagonal of four rows of five is at 0, 6, 12 and 18.
      for (int i = 0; i < 4; i++) m[6 * i] = 1.0f;
      break;
    case 1: {
      static const float sepia[20] = {0.39f, 0.77f, 0.19f, 0, 0.01f, 0.35f, 0.69f, 0.17f, 0, 0,
                                      0.27f, 0.53f, 0.13f, 0,     0,     0,     0,     0,     1, 0};
      memcpy(m, sepia, sizeof m);
      break;
    }
    case 2:
      m[19] = 1.0f;  // opaque black
      break;
    default:
      for (float& v : m) v = r.chance(50) ? 0.0f : (r.unit() * 4.0f - 2.0f);
      break;
  }
  // One payload in twenty gets a single bad or extreme number; the limit itself is in the list
  // beside the next float above it.
  if (r.chance(5)) m[r.below(20)] = r.pick({limit, -limit, next_up(limit), infinity, nan_value});
  Bytes out(80);
  memcpy(out.data(), m, 80);
  return out;
}

// -------------------------------------------------------------------- editing a stream

struct Editor {
  // A private copy of the input owned by the caller. l and s describe it as it was at the last
  // parse: after replace has changed the length, offsets in l behind the edit are stale, so a
  // mutation either works from the back to the front or uses only offsets before its edit.
  Bytes& buf;
  Rng& r;
  Layout l;
  Scene s;

  Editor(Bytes& b, Rng& rng) : buf(b), r(rng) { reparse(); }
  void reparse() {
    l = fuzz_stream::parse(buf.data(), buf.size());
    s = scene_of(l);
  }
  bool has_records() const { return l.blocks_ok && !l.records.empty(); }
  // Valid only when there are records: for an empty list it would return 0, an index that does not
  // exist. The mutations test has_records or the size first.
  size_t pick_record() { return size_t(r.below(l.records.size())); }
  // A record boundary: the start of a record, or the end of the last one.
  size_t pick_boundary() {
    // One more outcome than there are records, so inserting at the very end is possible; with no
    // records that is the only place. Needs blocks_ok, since otherwise end is not where records
    // begin.
    size_t i = size_t(r.below(l.records.size() + 1));
    return i < l.records.size() ? l.records[i].at : l.end;
  }
  void add_to_count(int64_t delta) {
    if (!l.header) return;
    // Reads the word from the buffer and wraps modulo 2^32: lowering a count of 0 by one gives
    // 0xFFFFFFFF. The word lies in the header, ahead of all records, so edits among the records do
    // not move it.
    uint32_t c = fuzz_stream::u32_at(buf.data(), l.count_at);
    put_u32(buf.data() + l.count_at, uint32_t(int64_t(c) + delta));
  }
  void replace(size_t at, size_t n, const Bytes& with) {
    // With n = 0 this only inserts and with empty bytes it only deletes. Everything from at + n on
    // moves by the difference in length; l is not updated.
    buf.erase(buf.begin() + long(at), buf.begin() + long(at + n));
    buf.insert(buf.begin() + long(at), with.begin(), with.end());
  }
  // The bytes of a record and, for a backdrop filter that asks for one, its payload (mostly).
  Bytes record_bytes(const Rec& x) {
    Bytes out(x.b, x.b + 128);
    bool wants = x.kind() == 13 && x.get(18) == 1.0f;
    // In the five of a hundred left without a payload, a parser takes the next 80 bytes of the
    // stream for it, so all records behind are read out of step.
    if (wants && r.chance(95)) {
      Bytes p = payload(r);
      out.insert(out.end(), p.begin(), p.end());
    }
    return out;
  }
  // Writes x over record i with its payload in step (now and then left as it was).
  void rewrite(size_t i, const Rec& x) {
    const RecordAt& at = l.records[i];
    bool wants = x.kind() == 13 && x.get(18) == 1.0f;
    // When the need for a payload is unchanged, the 128 bytes are overwritten in place and an
    // existing payload stays. The extra five in a hundred do the same although it changed, which
    // shifts how the rest is read.
    if (wants == at.payload || r.chance(5)) {
      memcpy(buf.data() + at.at, x.b, 128);
      return;
    }
    // The record grows from 128 to 208 bytes or shrinks back; the record count does not change, as
    // a payload is no record.
    Bytes with(x.b, x.b + 128);
    if (wants) {
      Bytes p = payload(r);
      with.insert(with.end(), p.begin(), p.end());
    }
    replace(at.at, at.end() - at.at, with);
  }
  Rec record(size_t i) const {
    Rec x;
    memcpy(x.b, buf.data() + l.records[i].at, 128);
    return x;
  }

  // ---- record-level mutations

  // Fields that matter for the record's kind take values of a new record of that kind.
  bool kind_fields() {
    if (!has_records()) return false;
    size_t i = pick_record();
    Rec x = record(i);
    int kind = x.kind();
    // A record without a valid kind has no row in the table below; boundary handles those.
    if (kind < 0) return false;
    // A complete donor record of the same kind; only the chosen fields are taken from it, so most
    // of x survives.
    Rec y = make_record(r, s, kind);
    // Indexed by kind, each row ending in -1. A field can be chosen only if its row lists it.
    static const int fields[14][16] = {
        {2, 3, 4, 5, 6, 7, 16, 18, 19, 20, 21, 22, 23, 8, 11, -1},  // rounded rect
        {2, 3, 4, 5, 7, 18, 20, 21, 22, 23, 0, 1, -1},               // box shadow
        {0, 1, 2, 3, 16, 19, 20, 21, 22, 23, -1},                     // mask image
        {2, 3, 4, 5, 6, 16, 18, 20, 21, -1},                          // inset shadow
        {2, 3, 4, 16, 18, 20, 21, 22, 23, -1},                        // vertical gradient
        {0, 1, 2, 3, 4, 5, 6, 7, 16, 18, -1},                         // line
        {4, 5, 6, 7, 20, 21, 16, 0, 2, -1},                           // triangle
        {4, 5, 12, 13, 14, 15, 16, 18, 19, 20, 21, 22, 23, 11, -1},   // textured rect
        {4, 5, 6, 7, 11, 12, 13, 14, 15, 16, 18, 19, 20, 21, -1},     // begin layer
        {-1},                                                         // end layer
        {2, 3, 4, 16, 18, 20, 21, 22, 23, -1},                        // border decoration
        {2, 3, 4, 16, 18, 19, 20, 21, 22, 23, 12, 15, -1},            // gradient
        {0, 1, 2, 3, 18, -1},                                         // no-op
        {0, 1, 2, 3, 4, 5, 11, 16, 18, 19, -1},                       // backdrop filter
    };
    const int* f = fields[kind];
    int n = 0;
    while (f[n] >= 0) n++;
    // Kind 9 has no fields to change; returning false sends the input to the byte mutations.
    if (n == 0) return false;
    int copies = int(r.range(1, 3));
    for (int c = 0; c < copies; c++) {
      int k = f[r.below(uint64_t(n))];
      x.set(k, y.get(k));
      // Colours and rect corners come in groups whose members must agree.
      if (k >= 8 && k < 16 && kind != 7 && kind != 8)
        for (int j = k & ~3; j < (k & ~3) + 4; j++) x.set(j, y.get(j));
      // Bytes 80..95 are fields 20..23: for kind 4 a colour, whose channels depend on its alpha.
      if (kind == 4 && k >= 20) memcpy(x.b + 80, y.b + 80, 16);
      // The source rect was drawn inside one particular texture, so its index in field 16 has to
      // come along.
      if (kind == 7 && k >= 20) memcpy(x.b + 80, y.b + 80, 16), x.set(16, y.get(16));
      // 96 bytes are fields 0..23; the record's own clip behind them is kept.
      if (kind == 8 && k == 19) memcpy(x.b, y.b, 96);  // a new mode takes every field of its layer
    }
    rewrite(i, x);
    return true;
  }

  // A field of the record at, just inside or just past a validation or behaviour boundary of its kind.
  bool boundary() {
    if (!has_records()) return false;
    size_t i = pick_record();
    Rec x = record(i);
    int kind = x.kind();
    // Also the path for a record whose kind is invalid. Field 17 is among the 28 drawn here, so
    // this can turn a valid kind into an invalid one.
    if (kind < 0 || r.chance(10)) {  // the rules of every kind
      int k = int(r.below(28));
      x.set(k, r.pick({limit, -limit, next_up(limit), -next_up(limit), nan_value, infinity, -0.0f, from_bits(1)}));
      if (r.chance(20)) x.set(17, r.pick({-0.0f, 13.5f, 14.0f, -1.0f, 12.0f, 0.5f}));
      rewrite(i, x);
      return true;
    }
    float w = x.get(2), h = x.get(3);
    int64_t aw = s.atlas_w, ah = s.atlas_h;
    int n = texture_count(s);
    int64_t tw = 1, th = 1;
    if (n) {
      float idx = x.get(16);
      // Outside an array, or with an index that is NaN or out of range, the first texture serves
      // as the reference.
      int t = s.array && idx >= 0.0f && idx < float(n) ? int(idx) : 0;
      tw = s.textures[size_t(t)].first, th = s.textures[size_t(t)].second;
    }
    // Candidates are collected as field and value, and one pair is chosen at the end, so a field
    // with more values is hit more often. Changing a single field leaves the rest of the record as
    // it was, which lets a valid record reach the tested boundary.
    std::vector<std::pair<int, float>> v;
    auto add = [&](int k, std::initializer_list<float> values) {
      for (float f : values) v.push_back({k, f});
    };
    switch (kind) {
      case 0:
      case 4:
        add(16, {0.0f, from_bits(1), 1.0f, w * 0.5f, limit});
        add(18, {0.0f, 0.5f, next_down(0.5f), limit});
        add(19, {0.0f, 1.0f, 0.5f});
        // Both zeros and the smallest values of either sign probe the sign tests that tell the
        // forms of fields 20..23 apart.
        if (kind == 0) add(22, {0.0f, -0.0f, -from_bits(1), from_bits(1)}), add(23, {-1.0f, 0.0f, -from_bits(1)});
        add(4, {0.0f, -0.0f, w, -w, limit, -limit});
        add(6, {h * 0.5f, -h * 0.5f});
        break;
      case 1:
        // 0.01f and the float just below it.
        add(18, {0.0f, from_bits(0x3C23D709), from_bits(0x3C23D70A), 0.3f, 64.0f, limit});
        add(22, {0.0f, -0.0f, from_bits(1), -from_bits(1), -1.0f, w});
        add(23, {0.0f, from_bits(1), h});
        add(20, {0.0f, -w, w}), add(21, {0.0f, -h, h});
        add(7, {0.0f, -5.0f, limit}), add(4, {w, -limit});
        break;
      case 2:
        add(16, {0.0f, -0.0f, 1e-30f, 3.14159274f, -1.57079637f, limit});
        add(19, {0.0f, from_bits(1), 1.0f, 2.0f, 0.5f, limit});
        add(20, {0.0f, -0.0f, -from_bits(1), float(aw - 1), float(aw), float(aw) - 0.5f, limit});
        add(21, {0.0f, -from_bits(1), float(ah - 1), float(ah), limit});
        // The atlas width minus the offset is the widest rect that fits: 16 wide with offset 10
        // allows 6, and the next value, 7, crosses the edge by one.
        add(22, {0.0f, -from_bits(1), float(aw), float(aw) - x.get(20), float(aw) - x.get(20) + 1.0f, 1.0f, limit});
        add(23, {0.0f, float(ah), float(ah) - x.get(21), float(ah) - x.get(21) + 1.0f, 1.0f});
        add(2, {4e-8f, limit}), add(3, {4e-8f});
        break;
      case 3:
        add(16, {-limit, -w, -0.5f, 0.0f, w * 0.5f, h * 0.5f, next_up(h * 0.5f), limit});
        add(18, {0.0f, from_bits(0x3E999999), from_bits(0x3E99999A), limit});
        add(20, {0.0f, w, -w, limit}), add(21, {h, -limit});
        add(4, {-h, h, 0.0f});
        break;
      case 5: {
        float ax = x.get(4);
        add(16, {0.0f, 0.25f, next_down(0.5f), 0.5f, limit});
        add(18, {0.5f, next_up(0.5f), 1.0f, 0.0f});
        // Ends at distances around 1e-4f from the start, as for new lines; the sum is rounded at
        // the scale of ax.
        add(6, {ax, ax + from_bits(0x38D1B716), ax + from_bits(0x38D1B717), ax + 1e-4f, limit, -limit});
        add(7, {x.get(5), -limit});
        break;
      }
      case 6:
        add(16, {0.0f, 1.0f, 3.0f, 7.0f, 8.0f, 6.5f});
        add(20, {x.get(4), x.get(6)});
        add(21, {x.get(5), x.get(7)});
        add(2, {0.0f}), add(3, {0.0f});
        break;
      case 7:
        // n - 1 is the last texture of an array and n the first index past it.
        add(16, {0.0f, -0.0f, float(n - 1), float(n), 0.5f});
        add(18, {0.0f, 2.0f, 4.0f, 255.0f, 256.0f, 255.5f, -1.0f});
        add(19, {0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, -1.0f, 3.5f});
        add(20, {0.0f, float(tw) - x.get(22), float(tw) - x.get(22) + 1.0f, -1.0f, 0.5f});
        add(21, {0.0f, float(th) - x.get(23), float(th) - x.get(23) + 1.0f});
        add(22, {1.0f, float(tw) - x.get(20), float(tw) - x.get(20) + 1.0f, 0.0f});
        add(23, {1.0f, float(th) - x.get(21), 0.0f});
        add(14, {0.0f, -1.0f, 1e-40f, 1e-19f, 1e-6f, w, limit});
        add(15, {0.0f, 1e-7f, h, limit});
        add(12, {limit, -limit, -900000.0f, 0.0f}), add(13, {999999.0f, -limit});
        add(2, {4e-8f, limit});
        break;
      case 8:
        add(16, {0.0f, 1.0f, 0.5f});
        add(19, {0.0f, 1.0f, 3.0f, 5.0f, 2.0f, 4.0f});
        add(18, {0.0f, 0.0005f, 0.001f, 64.0f, next_up(64.0f), limit});
        add(11, {0.0f, 1.0f, next_down(1.0f), 0.5f});
        add(12, {0.0f, 1.0f, -1.0f}), add(13, {0.0f, 0.5f}), add(15, {2.0f, -2.0f});
        // The outer radius is set to the inner one exactly and to one bit step below a positive
        // one.
        add(6, {0.0f, -1.0f}), add(7, {0.0f, x.get(6), next_down(x.get(6))});
        add(20, {65535.0f, 65536.0f, 0.5f}), add(4, {65535.0f, 1.5f});
        add(26, {10.0004f, 10.002f, -9.9995f}), add(24, {10.0004f, 10.002f});
        break;
      case 10:
        add(23, {0.0f, 0.5f, next_up(0.5f), 1.0f, next_down(1.5f), 1.5f, next_down(2.5f), 2.5f, limit});
        add(20, {from_bits(1), 1e-38f, 0.25f, 1.0f, next_down(1.0f), limit, 0.0f});
        add(21, {from_bits(1), 1e-6f, x.get(20), limit, 0.0f});
        add(16, {0.0f, 0.2f, w, limit});
        add(22, {limit, -limit, 0.5f}), add(18, {0.0f, limit});
        add(3, {0.5f, 1.0f}), add(2, {0.001f});
        break;
      case 11:
        add(16, {0.0f, 1.0f, next_down(1.5f), 1.5f, 2.0f, 2.25f, 3.0f, x.get(19), limit});
        add(19, {1.0f, 0.0f, next_down(1.5f), 1.5f, 2.0f, 2.75f, x.get(16), x.get(16) + 1e-6f});
        add(22, {0.0f, -0.0f, 1e-30f, from_bits(1), -1.0f, limit});
        add(23, {0.0f, 1e-30f, limit, -0.7f, 0.5f});
        // Narrow or invalid widths divide by 1 instead, so no division by zero arises.
        add(20, {0.0f, 1.0f / (w > 1.0f ? w : 1.0f), limit, -limit}), add(21, {0.0f, limit});
        add(18, {0.0f, 0.5f, next_down(0.5f), limit});
        break;
      case 12:
        add(18, {0.0f, limit, 6.0f}), add(2, {0.0f}), add(3, {0.0f});
        break;
      case 13:
        // In the fuzz target's size computation a radius equal to a step stays at its depth and
        // the next float moves on: 4.53 gives depth 1, next_up(4.53f) depth 2.
        add(16, {0.0f, 1.58f, next_up(1.58f), 4.53f, next_up(4.53f), 9.62f, 19.51f, 39.15f, 78.36f,
                 next_up(78.36f), 156.2f, 1000.0f, limit});
        add(18, {0.0f, 1.0f, 2.0f, 0.5f});
        add(19, {0.0f, from_bits(1), 1.0f});
        add(11, {0.0f, from_bits(1), 1.0f, 0.5f});
        add(0, {-limit, float(s.w), float(s.w) - 1.0f}), add(2, {limit, float(s.w)});
        break;
      default:
        // Reached by kind 9 alone. A kind of -0.0 reads as kind 0, so an end-layer record turns
        // into a shape.
        add(17, {-0.0f, 9.0f});
        break;
    }
    const std::pair<int, float>& c = v[r.below(v.size())];
    x.set(c.first, c.second);
    rewrite(i, x);
    return true;
  }

  // A single field takes a plausible value of any kind.
  bool any_field() {
    if (!has_records()) return false;
    size_t i = pick_record();
    Rec x = record(i);
    // Any of the 28 floats, the kind and the clip rect included; odd fields are scaled by the
    // height and even ones by the width.
    int k = int(r.below(28));
    x.set(k, r.chance(50) ? coordinate(r, k & 1 ? s.h : s.w) : amount(r));
    rewrite(i, x);
    return true;
  }

  bool replace_record() {
    if (!has_records()) return false;
    size_t i = pick_record();
    // The payload is added or removed with the new kind, and the record count stays as it is.
    rewrite(i, make_record(r, s, pick_kind(r, s)));
    return true;
  }

  // New records at a boundary: a shape, a backdrop filter, or a layer around a few of them.
  bool insert_records() {
    // Records need not exist yet: valid blocks suffice to know where the first would go.
    if (!l.blocks_ok) return false;
    size_t at = pick_boundary();
    Bytes add;
    int n = 0;
    bool group = !s.legacy && r.chance(25);
    if (group) {
      Bytes b = record_bytes(make_record(r, s, 8));
      add.insert(add.end(), b.begin(), b.end());
      n++;
    }
    // A group may have no shapes at all, which gives an empty layer.
    int shapes = group ? int(r.range(0, 3)) : 1;
    for (int k = 0; k < shapes; k++) {
      Bytes b = record_bytes(make_record(r, s, pick_kind(r, s)));
      add.insert(add.end(), b.begin(), b.end());
      n++;
    }
    // Five in a hundred groups are left open, without an end-layer record.
    if (group && r.chance(95)) {
      Bytes b = record_bytes(make_record(r, s, 9));
      add.insert(add.end(), b.begin(), b.end());
      n++;
    }
    replace(at, 0, add);
    // n counts records, not payloads. When the step is skipped, the declared count is too small by
    // n and the stream has bytes past its last declared record.
    if (r.chance(95)) add_to_count(n);
    return true;
  }

  bool delete_record() {
    if (!has_records()) return false;
    const RecordAt& at = l.records[pick_record()];
    // The length comes from end(), so a payload goes with its record. The reference stays valid
    // because replace changes the buffer and not l.
    replace(at.at, at.end() - at.at, Bytes());
    if (r.chance(95)) add_to_count(-1);
    return true;
  }

  bool duplicate_record() {
    if (!has_records()) return false;
    const RecordAt from = l.records[pick_record()];
    // Copied out first, since the insertion moves the bytes of the buffer and may reallocate it.
    Bytes copy(buf.begin() + long(from.at), buf.begin() + long(from.end()));
    replace(pick_boundary(), 0, copy);
    if (r.chance(95)) add_to_count(1);
    return true;
  }

  bool swap_records() {
    if (!l.blocks_ok || l.records.size() < 2) return false;
    // Only neighbours are swapped; drawing from size - 1 keeps i + 1 a valid index.
    size_t i = size_t(r.below(l.records.size() - 1));
    const RecordAt a = l.records[i], b = l.records[i + 1];
    Bytes first(buf.begin() + long(a.at), buf.begin() + long(a.end()));
    Bytes second(buf.begin() + long(b.at), buf.begin() + long(b.end()));
    second.insert(second.end(), first.begin(), first.end());
    // The pair's total length is unchanged even if only one has a payload, so nothing behind it
    // moves and the count stays right.
    replace(a.at, b.end() - a.at, second);
    return true;
  }

  // A begin-layer record before record i and an end-layer record after record j >= i.
  bool wrap_in_layer() {
    if (!has_records() || s.legacy) return false;
    size_t i = pick_record();
    // j runs from i to the last record, so the layer encloses at least one record. Layers already
    // in the range are not looked at, so the new pair may cross one.
    size_t j = i + size_t(r.below(l.records.size() - i));
    Bytes end = record_bytes(make_record(r, s, 9)), begin = record_bytes(make_record(r, s, 8));
    size_t end_at = l.records[j].end(), begin_at = l.records[i].at;
    // The end goes in first because it lies further back; begin_at is then still correct. In the
    // other order end_at would be off by the 128 bytes inserted.
    replace(end_at, 0, end);
    replace(begin_at, 0, begin);
    if (r.chance(95)) add_to_count(2);
    return true;
  }

  bool edit_clip() {
    if (!has_records()) return false;
    size_t i = pick_record();
    Rec x = record(i);
    if (r.chance(20)) {
      Rec y = blank_record(0);
      // Bytes 96..127 are the clip rect and the packed block, replaced together.
      memcpy(x.b + 96, y.b + 96, 32);  // the no-clip default
    } else {
      clip(r, s, x);
    }
    rewrite(i, x);
    return true;
  }

  bool edit_payload() {
    if (!has_records()) return false;
    std::vector<size_t> with;
    for (size_t i = 0; i < l.records.size(); i++)
      if (l.records[i].payload) with.push_back(i);
    if (with.empty()) return false;
    // The payload starts directly behind the 128 record bytes.
    size_t at = l.records[with[r.below(with.size())]].at + 128;
    if (r.chance(30)) {
      Bytes p = payload(r);
      memcpy(buf.data() + at, p.data(), 80);
      return true;
    }
    int values = int(r.range(1, 3));
    for (int k = 0; k < values; k++)
      put_f32(buf.data() + at + 4 * r.below(20),
              r.chance(80) ? r.unit() * 4.0f - 2.0f : r.pick({0.0f, 1.0f, limit, -limit, next_up(limit), infinity}));
    return true;
  }

  // libFuzzer's byte mutations confined to one record (the dictionary's tokens land in fields).
  bool bytes_of_record() {
    if (!has_records()) return false;
    size_t i = pick_record();
    Rec x = record(i);
    // It may return fewer than 128 bytes; the edit is then dropped, and since x is a copy, the
    // stream is untouched.
    if (LLVMFuzzerMutate(x.b, 128, 128) != 128) return false;
    // The bytes may have changed the kind or field 18, so the record goes through rewrite to bring
    // its payload in step.
    rewrite(i, x);
    return true;
  }

  // ---- header and blocks

  bool frame_size() {
    if (!l.header) return false;
    static const uint32_t sides[] = {1, 2, 3, 5, 8, 16, 17, 24, 31, 32, 33, 48, 64, 65, 100, 127, 128, 129, 200, 256, 300};
    static const uint32_t big[] = {512, 1000, 1024, 2048, 3000, 4096, 4097, 1025, 0};
    uint32_t w = r.chance(90) ? r.pick(sides) : r.pick(big), h = r.chance(90) ? r.pick(sides) : r.pick(big);
    // Half the time one side keeps its old value, so only the other changes.
    if (r.chance(50)) (r.chance(50) ? w : h) = r.chance(50) ? l.width : l.height;
    // The product limit: keep w * h * count within it most of the time.
    uint64_t count = l.count ? l.count : 1;
    while (r.chance(95) && uint64_t(w) * h * count > uint64_t(profile::max_pixel_record_product) && w > 1) w /= 2;
    // A legacy stream begins with the width; with a magic the sizes follow the magic word.
    size_t at = l.revision.magic ? 4 : 0;
    put_u32(buf.data() + at, w);
    put_u32(buf.data() + at + 4, h);
    return true;
  }

  bool clear_colour() {
    if (!l.header || !l.revision.magic) return false;
    Rec x = blank_record(0);
    // A spare record serves to draw the colour: its fields 8..11 are bytes 32..47, which go to the
    // last 16 bytes of the 40-byte header.
    colour(r, x, 8);
    if (r.chance(40)) x.set(8, 0.0f), x.set(9, 0.0f), x.set(10, 0.0f), x.set(11, r.chance(50) ? 0.0f : 1.0f);
    memcpy(buf.data() + 24, x.b + 32, 16);
    return true;
  }

  // Atlas bytes: glyph-like blocks, ramps, all 0 or all 255, noise.
  Bytes atlas_bytes(int64_t w, int64_t h) {
    Bytes out(size_t(w * h));
    int style = int(r.below(4));
    uint64_t seed = r.next();
    for (int64_t y = 0; y < h; y++)
      for (int64_t x = 0; x < w; x++) {
        uint8_t v;
        switch (style) {
          // Each seventh column and fifth row is zero, which leaves separate blocks of 6 x 4
          // texels with varying values.
          case 0: v = ((x % 7) == 0 || (y % 5) == 0) ? 0 : uint8_t((x * 53 + y * 31) & 255); break;
          // Runs from 0 in the first column to 255 in the last; a width of 1 divides by 1 and
          // gives 0.
          case 1: v = uint8_t((x * 255) / (w > 1 ? w - 1 : 1)); break;
          case 2: v = (seed & 1) ? 255 : 0; break;
          // The shift stays below 56, so at least eight bits of the seed remain for the byte.
          default: v = uint8_t((seed >> ((x + 3 * y) % 56)) ^ uint64_t(x * 17 + y * 101)); break;
        }
        out[size_t(y * w + x)] = v;
      }
    return out;
  }

  bool atlas_size() {
    // The atlas bytes must be present in full, because the replacement removes as many as the old
    // size declares.
    if (!l.header || !l.revision.magic || !l.atlas_ok) return false;
    static const int64_t sides[] = {1, 1, 2, 3, 5, 7, 8, 12, 16, 37, 64, 100, 128};
    int64_t w = r.pick(sides), h = r.pick(sides);
    if (r.chance(5)) (r.chance(50) ? w : h) = r.pick({int64_t(profile::max_atlas_side), int64_t(256)});
    if (r.chance(3)) w = profile::max_atlas_side + 1;  // rejected before any atlas byte is read
    Bytes bytes = w <= profile::max_atlas_side ? atlas_bytes(w, h) : Bytes();
    // The bytes change first, with the old size still in l; the size words lie before byte 40 and
    // do not move.
    replace(40, size_t(l.atlas_width) * l.atlas_height, bytes);
    put_u32(buf.data() + 16, uint32_t(w));
    put_u32(buf.data() + 20, uint32_t(h));
    return true;
  }

  Bytes texture_bytes(int64_t w, int64_t h) {
    Bytes out(8 + size_t(4 * w * h));
    put_u32(out.data(), uint32_t(w));
    put_u32(out.data() + 4, uint32_t(h));
    uint64_t seed = r.next();
    bool opaque = r.chance(50), premultiplied = r.chance(30);
    for (int64_t i = 0; i < w * h; i++) {
      uint8_t* t = out.data() + 8 + 4 * i;
      // Varies from texel to texel and wraps modulo 256.
      uint8_t a = opaque ? 255 : uint8_t((seed >> (i % 48)) * 37 + uint64_t(i) * 11);
      for (int c = 0; c < 3; c++) {
        uint8_t v = uint8_t(uint64_t(i) * (29 + 14 * c) + (seed >> (8 * c)));
        // Scaling by alpha keeps the channel at or below it: 200 with alpha 128 gives 25600 / 255
        // = 100. The other textures may hold colours above their alpha.
        t[c] = premultiplied ? uint8_t((uint32_t(v) * a) / 255) : v;
      }
      t[3] = a;
    }
    return out;
  }

  std::pair<int64_t, int64_t> texture_size() {
    static const int64_t sides[] = {1, 1, 2, 3, 4, 5, 8, 16, 17, 64};
    int64_t w = r.pick(sides), h = r.pick(sides);
    // A large width comes with a height of 1 or 2, which keeps the input small.
    if (r.chance(4)) w = r.pick({int64_t(256), int64_t(profile::max_texture_side)}), h = r.pick({int64_t(1), int64_t(2)});
    return {w, h};
  }

  // The texture block for a revision of the given kind: none, a single texture or an array.
  Bytes texture_block(bool single, bool array, bool level5) {
    Bytes out;
    if (single) {
      // A 0 x 0 texture is just its 8 header bytes; it is made only for level 5, as parse rejects
      // it at level 4.
      if (level5 && r.chance(15)) return texture_bytes(0, 0);  // no texture
      auto t = texture_size();
      return texture_bytes(t.first, t.second);
    }
    if (array) {
      // At most three textures, or fewer if the profile allows fewer; the count word before them
      // states the same number.
      int n = int(r.range(1, profile::max_array_textures < 3 ? profile::max_array_textures : 3));
      out.resize(4);
      put_u32(out.data(), uint32_t(n));
      for (int i = 0; i < n; i++) {
        auto t = texture_size();
        Bytes b = texture_bytes(t.first, t.second);
        out.insert(out.end(), b.begin(), b.end());
      }
    }
    return out;
  }

  bool textures() {
    if (!l.blocks_ok || !l.revision.texture_block) return false;
    if (!l.revision.array) {
      // The blocks are valid, so an empty list means the 0 x 0 header, 8 bytes without texels.
      size_t n = l.textures.empty() ? 8 : 8 + 4 * size_t(l.textures[0].width) * l.textures[0].height;
      replace(l.texture_block_at, n, texture_block(true, false, l.revision.level == 5));
      return true;
    }
    size_t count = l.textures.size(), end = l.records_at;
    switch (r.below(4)) {
      case 0:  // one more texture
        // With a full array nine in ten attempts give up; the tenth adds one texture too many.
        if (count >= size_t(profile::max_array_textures) && r.chance(90)) return false;
        {
          auto t = texture_size();
          replace(end, 0, texture_bytes(t.first, t.second));
          // The new texture went in behind the count word, so the word's offset still holds.
          put_u32(buf.data() + l.texture_block_at, uint32_t(count + 1));
        }
        return true;
      case 1:  // one fewer
        // The last texture stays, as an array of none is invalid.
        if (count < 2) return false;
        {
          const fuzz_stream::Texture& t = l.textures[r.below(count)];
          replace(t.header_at, 8 + 4 * size_t(t.width) * t.height, Bytes());
          put_u32(buf.data() + l.texture_block_at, uint32_t(count - 1));
        }
        return true;
      case 2:  // a new size for one of them
      {
        // A valid array has at least one texture, so the index exists.
        const fuzz_stream::Texture& t = l.textures[r.below(count)];
        auto n = texture_size();
        replace(t.header_at, 8 + 4 * size_t(t.width) * t.height, texture_bytes(n.first, n.second));
      }
        return true;
      default:  // a new block
        replace(l.texture_block_at, end - l.texture_block_at, texture_block(false, true, true));
        return true;
    }
  }

  // Another revision: the family, the level or the texture block changes, with the blocks the new
  // revision needs (a legacy stream gains an extension and an atlas, or loses them).
  bool revision() {
    if (!l.blocks_ok) return false;
    bool to_legacy = l.revision.magic && r.chance(5);
    if (to_legacy) {
      Bytes head(12);
      put_u32(head.data(), l.width), put_u32(head.data() + 4, l.height), put_u32(head.data() + 8, l.count);
      // Header, atlas and textures give way to three words. The records stay byte for byte,
      // including packed clip bytes that clip() leaves zero in legacy streams.
      replace(0, l.records_at, head);
      return true;
    }
    bool i_family = r.chance(50);
    int level = int(r.range(i_family ? 2 : 1, 5));
    bool array = level == 5 && r.chance(40);
    uint32_t magic = fuzz_stream::magic_of(i_family, level, array);
    if (!magic) return false;
    bool single = level >= 4 && !array;
    Bytes head(40);
    put_u32(head.data(), magic), put_u32(head.data() + 4, l.width), put_u32(head.data() + 8, l.height);
    put_u32(head.data() + 12, l.count);
    size_t keep_from;  // the old bytes that stay: atlas (with a magic) and texture block when alike
    if (l.revision.magic) {
      memcpy(head.data() + 16, buf.data() + 16, 24);  // atlas size and clear colour
      // Levels 1 to 3 have no block, 4 and 5 a single texture or, at level 5, an array. Only a
      // change between these three forms needs a new block.
      bool same_block = l.revision.texture_block == (level >= 4) && l.revision.array == array;
      keep_from = 40;
      if (!same_block) {
        // Without an old block the new one is inserted where the records begin, and the removed
        // length is zero.
        size_t block_at = l.revision.texture_block ? l.texture_block_at : l.records_at;
        Bytes block = level >= 4 ? texture_block(single, array, level == 5) : Bytes();
        replace(block_at, l.records_at - block_at, block);
      }
      // Here the block counted as the same above, so no edit has moved it yet and its offset is
      // still valid.
      if (l.revision.level == 5 && level == 4 && !array && !l.revision.array && l.textures.empty()) {
        // a level-4 single texture may not be 0 x 0
        replace(l.texture_block_at, 8, texture_block(true, false, false));
      }
    } else {
      // The new header declares a 1 x 1 atlas and keeps a zero clear colour; the atlas byte and
      // any texture block follow it, in the order parse expects.
      put_u32(head.data() + 16, 1), put_u32(head.data() + 20, 1);
      head.push_back(uint8_t(r.below(256)));  // a 1 x 1 atlas
      Bytes block = level >= 4 ? texture_block(single, array, level == 5) : Bytes();
      head.insert(head.end(), block.begin(), block.end());
      keep_from = 12;
    }
    // Comes last, after the edits further back that used offsets of the old layout.
    replace(0, keep_from, head);
    return true;
  }

  bool count_word() {
    if (!l.header) return false;
    // Based on the records really present, not on the declared count. With none, n - 1 is stored
    // as 0xFFFFFFFF.
    int64_t n = int64_t(l.records.size());
    put_u32(buf.data() + l.count_at, uint32_t(r.pick({n - 1, n + 1, int64_t(0), int64_t(profile::max_records),
                                                      int64_t(profile::max_records) + 1})));
    return true;
  }
};

}  // namespace

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t max_size, unsigned int seed) {
  Rng r{uint64_t(seed) * 0x9E3779B97F4A7C15ull + 1};
  uint64_t choice = r.below(100);
  // One input in five goes straight to the byte mutations, as does one too short for even a legacy
  // header.
  if (choice < 20 || size < 12) return LLVMFuzzerMutate(data, size, max_size);
  // The edit works on a copy, so data is still the original if the edit has to be given up.
  Bytes buf(data, data + size);
  Editor e(buf, r);
  bool done = false;
  // The thresholds add up: this edit covers 20..33, or 14 in a hundred, while clear_colour and
  // count_word get one each.
  if (choice < 34) done = e.kind_fields();
  else if (choice < 48) done = e.boundary();
  else if (choice < 52) done = e.any_field();
  else if (choice < 58) done = e.replace_record();
  else if (choice < 66) done = e.insert_records();
  else if (choice < 70) done = e.delete_record();
  else if (choice < 73) done = e.duplicate_record();
  else if (choice < 75) done = e.swap_records();
  else if (choice < 78) done = e.wrap_in_layer();
  else if (choice < 82) done = e.edit_clip();
  else if (choice < 84) done = e.edit_payload();
  else if (choice < 88) done = e.bytes_of_record();
  else if (choice < 91) done = e.frame_size();
  else if (choice < 92) done = e.clear_colour();
  else if (choice < 94) done = e.atlas_size();
  else if (choice < 96) done = e.textures();
  else if (choice < 99) done = e.revision();
  else done = e.count_word();
  // An edit may not apply to this stream or may grow it past max_size, which data cannot hold; a
  // byte mutation takes its place, so the call still tries a change.
  if (!done || buf.empty() || buf.size() > max_size) return LLVMFuzzerMutate(data, size, max_size);
  memcpy(data, buf.data(), buf.size());
  return buf.size();
}

// Cross-over of two streams: a run of records (with their payloads) of the second is put into the
// first at a record boundary, in place of a run of its own now and then, the count kept in step.
// Streams whose blocks do not parse are spliced at a random point instead.
extern "C" size_t LLVMFuzzerCustomCrossOver(const uint8_t* data1, size_t size1, const uint8_t* data2, size_t size2,
                                            uint8_t* out, size_t max_out_size, unsigned int seed) {
  Rng r{uint64_t(seed) * 0xD1B54A32D192ED03ull + 7};
  Layout a = fuzz_stream::parse(data1, size1), b = fuzz_stream::parse(data2, size2);
  Bytes result;
  // The first stream may have no records, the second must have one to give. Its records are taken
  // as they are, even if the revisions or textures differ.
  if (a.blocks_ok && b.blocks_ok && !b.records.empty()) {
    size_t from = size_t(r.below(b.records.size()));
    size_t n = size_t(r.range(1, 4));
    // Cut at the last record: from = 3 and n = 4 in a stream of 5 leaves 2.
    if (from + n > b.records.size()) n = b.records.size() - from;
    // Complete records lie back to back, so one byte range covers the run and its payloads.
    size_t run_at = b.records[from].at, run_end = b.records[from + n - 1].end();
    size_t i = size_t(r.below(a.records.size() + 1));
    // Past the last record the run is appended at the end of the parsed records.
    size_t at = i < a.records.size() ? a.records[i].at : a.end;
    // drop counts bytes, dropped counts records; both stay zero when nothing is replaced.
    size_t drop = 0, dropped = 0;
    if (i < a.records.size() && r.chance(30)) {
      dropped = size_t(r.range(1, 2));
      if (i + dropped > a.records.size()) dropped = a.records.size() - i;
      drop = a.records[i + dropped - 1].end() - at;
    }
    result.assign(data1, data1 + at);
    result.insert(result.end(), data2 + run_at, data2 + run_end);
    result.insert(result.end(), data1 + at + drop, data1 + size1);
    uint32_t c = fuzz_stream::u32_at(result.data(), a.count_at);
    // A count of 5 that gains 2 records and loses 1 becomes 6. The word lies ahead of the splice,
    // so its offset in the result is that of the first stream. A count that was already wrong
    // stays wrong by the same amount.
    put_u32(result.data() + a.count_at, uint32_t(int64_t(c) + int64_t(n) - int64_t(dropped)));
  } else if (size1 && size2) {
    // Cuts may fall at either end, so one stream can contribute nothing or everything.
    size_t cut1 = size_t(r.below(size1 + 1)), cut2 = size_t(r.below(size2 + 1));
    result.assign(data1, data1 + cut1);
    result.insert(result.end(), data2 + cut2, data2 + size2);
  }
  // Returning 0 means no result; copying a longer one would run past out.
  if (result.empty() || result.size() > max_out_size) return 0;
  memcpy(out, result.data(), result.size());
  return result.size();
}
