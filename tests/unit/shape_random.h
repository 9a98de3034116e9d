// Random shape records for the comparison tests of the fast paths: valid records of each drawn kind,
// staged with a random clip block, sized to take the row runs (wider than the widths where they start)
// and placed with fractional positions around and across the frame.
#pragma once
#include <stdint.h>
#include <string.h>

#include "compose/clip.h"
#include "stream/validate_record.h"
#include "tests/unit/record_fixture.h"
#include "tests/unit/test_random.h"

struct ShapeRandom {
  XorShift sequence;
  explicit ShapeRandom(uint64_t seed) : sequence{seed * 0x9E3779B97F4A7C15ull + 1} {}

  uint32_t u32() { return uint32_t(sequence.step() >> 11); }
  uint32_t below(uint32_t n) { return n ? u32() % n : 0; }
  // Uniform in [0, 1], with the ends themselves now and then.
  float unit() {
    uint32_t k = below(16);
    if (k == 0) return 0.0f;
    if (k == 1) return 1.0f;
    return float(u32() & 0xFFFFFF) / float(0xFFFFFF);
  }
  float range(float lo, float hi) { return lo + (hi - lo) * unit(); }
  // A coordinate in [lo, hi) on a quarter-pixel grid or anywhere.
  float coord(float lo, float hi) {
    float v = range(lo, hi);
    return below(3) == 0 ? float(int(v * 4.0f)) / 4.0f : v;
  }
  // A corner radius: 0, -0.0, circular or continuous-curvature, up to r.
  float radius(float r) {
    switch (below(6)) {
      case 0: return 0.0f;
      case 1: return -0.0f;
      case 2: case 3: return range(0.0f, r);
      default: return -range(0.0f, r);
    }
  }
  // A premultiplied colour into fields k..k+3; opaque now and then.
  void color(StagedRecord& r, int k) {
    float a = below(4) == 0 ? 1.0f : unit();
    for (int i = 0; i < 3; i++) r.set(k + i, a * unit());
    r.set(k + 3, a);
  }

  // A clip block: none, a plain rect, or feathered edges with offsets and rounded corners; inverted
  // rects now and then. The clip rect overlaps the rect (x, y, w, h) mostly.
  void clip(StagedRecord& r, float x, float y, float w, float h) {
    uint32_t k = below(4);
    if (k == 0) return;  // the no-clip default
    float x0 = coord(x - 10.0f, x + w * 0.5f), y0 = coord(y - 10.0f, y + h * 0.5f);
    float x1 = coord(x0 + 4.0f, x + w + 10.0f), y1 = coord(y0 + 4.0f, y + h + 10.0f);
    if (below(8) == 0) x1 = coord(x0 - 5.0f, x0);  // inverted
    if (below(8) == 0) y1 = coord(y0 - 5.0f, y0);
    r.clip_rect(x0, y0, x1, y1);
    if (k == 1) return;
    static const uint16_t feathers[] = {0x0000, 0x3C00, 0x4000, 0x3800, 0xBC00, 0xC200, 0x4500, 0x8000, 0x4900};
    for (int e = 0; e < 4; e++) r.feather(e, feathers[below(9)]);
    for (int e = 0; e < 4; e++) r.byte(120 + e, below(2) ? 0 : uint8_t(below(128)));
    switch (below(3)) {
      case 0: r.set_bits(31, 0); break;
      case 1: r.set(31, radius(30.0f)); break;
      default: {  // packed radii, each draw sequenced so that both architectures make the same records
        uint32_t sign = below(2) << 31;
        uint32_t scale = below(2) << 28;
        r.set_bits(31, 0x60000000u | sign | scale | (u32() & 0x0FFFFFFFu));
        break;
      }
    }
  }

  // A rect for a record of the kind in a w x h frame, staged with its kind in fields 0..3 and 17: wide
  // enough to take the row runs most of the time, placed with fractional positions across the frame.
  // Returns the staged record, whose clip block is the no-clip default.
  StagedRecord rect_record(Mem m, int64_t kind, int64_t w, int64_t h) {
    StagedRecord r(m);
    float rw = below(4) == 0 ? range(0.5f, 12.0f) : range(12.0f, float(w) * 1.2f);
    float rh = below(4) == 0 ? range(0.5f, 12.0f) : range(8.0f, float(h) * 1.2f);
    float x = coord(-rw * 0.3f, float(w) - rw * 0.6f), y = coord(-rh * 0.3f, float(h) - rh * 0.6f);
    r.set(0, x).set(1, y).set(2, rw).set(3, rh).set(17, float(kind));
    return r;
  }

  // Field k of a staged record.
  static float get(const StagedRecord& r, int k) {
    float v;
    memcpy(&v, staging(r.m) + 4 * k, 4);
    return v;
  }

  // A random clip block around the staged record's rect, then validation and clip decoding as
  // execution does them: false when the record came out invalid (the case is skipped).
  bool finish(StagedRecord& r) {
    clip(r, get(r, 0), get(r, 1), get(r, 2), get(r, 3));
    if (validate_record(r.m) != 0) return false;
    return decode_record_clip(r.m) == 0;
  }
};
