// Record validation: every general and per-kind rule, with for each rule a record that breaks only it
// and the boundary values that still pass; the colour predicate; the legacy-stream rule.
#include "stream/validate_record.h"

#include "tests/unit/validation_fixture.h"

using namespace vt;

namespace {

struct Change {
  int field;
  float value;
};

struct Case {
  const char* what;
  int kind;  // template
  std::vector<Change> changes;
  int64_t want;  // 0 valid, 1 invalid
  Env env = level5;
};

int64_t validate(Mem m, const Env& env, const Rec& r) {
  apply(m, env);
  stage(m, r);
  return guarded(m, [](Mem mm) { return validate_record(mm); });
}

void run_cases(Mem m, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    Rec r = tmpl(c.kind);
    for (const Change& ch : c.changes) r.f(ch.field, ch.value);
    int64_t got = validate(m, c.env, r);
    char what[160];
    snprintf(what, sizeof what, "kind %d: %s (got %lld, want %lld)", c.kind, c.what, (long long)got,
             (long long)c.want);
    ::check::record(got == c.want, __FILE__, __LINE__, what);
  }
}

void every_template_is_valid(Mem m) {
  for (int kind = 0; kind <= 13; kind++) {
    expect(validate(m, level5, tmpl(kind)) == 0, __FILE__, __LINE__, "template of kind %d is valid", kind);
    if (kind != 13) expect(validate(m, level4, tmpl(kind)) == 0, __FILE__, __LINE__, "kind %d at level 4", kind);
  }
}

// Fields 0..27 finite and at most 1,000,000 in magnitude, either sign.
void fields_are_finite_and_bounded(Mem m) {
  const float bad[] = {inf, -inf, NAN, above_limit, -above_limit};
  for (int kind = 0; kind <= 13; kind++)
    for (int k = 0; k < 28; k++)
      for (float v : bad)
        expect(validate(m, level5, tmpl(kind).f(k, v)) == 1, __FILE__, __LINE__,
               "kind %d field %d = %g is invalid", kind, k, v);
  // Bit patterns of other NaNs and of the largest finite float.
  const uint32_t bad_bits[] = {0x7F800001u, 0xFFC00000u, 0x7FFFFFFFu, 0x7F7FFFFFu, 0xFF7FFFFFu};
  for (uint32_t u : bad_bits)
    for (int k : {0, 4, 19, 27})
      expect(validate(m, level5, tmpl(5).bits(k, u)) == 1, __FILE__, __LINE__, "line field %d bits %x invalid", k,
             int(u));

  // Exactly 1,000,000 passes in every field that the other rules leave free for it, and only the
  // magnitude rule rejects the next float up there: a line leaves fields 0..7, 16, 18..27 free, a
  // projective layer fields 8..10 and a no-op fields 12..15.
  for (int k = 0; k < 28; k++) {
    if (k == 11 || k == 17) continue;
    int kind = k >= 8 && k <= 10 ? 8 : k >= 12 && k <= 15 ? 12 : 5;
    Rec base = tmpl(kind);
    if (kind == 8) base.f(19, 5);  // projective: fields 8..10 are the third matrix row
    // Fields 2, 3, 16 and 18 may not be negative, so only the positive bound is theirs.
    bool negative_ok = !(k == 2 || k == 3 || k == 16 || k == 18);
    Rec r = base;
    expect(validate(m, level5, r.f(k, 1000000.0f)) == 0, __FILE__, __LINE__, "field %d = 1e6 is valid", k);
    expect(validate(m, level5, r.f(k, above_limit)) == 1, __FILE__, __LINE__, "field %d = 1e6 + 1/16 invalid", k);
    if (negative_ok) {
      expect(validate(m, level5, r.f(k, -1000000.0f)) == 0, __FILE__, __LINE__, "field %d = -1e6 is valid", k);
      expect(validate(m, level5, r.f(k, -above_limit)) == 1, __FILE__, __LINE__, "field %d = -1e6 - 1/16 invalid",
             k);
    }
  }
  // Fields 28..31 are the packed clip block: any bits pass here (the clip is checked on execution).
  expect(validate(m, level5, tmpl(0).bits(28, 0x7F800000u).bits(29, 0xFFFFFFFFu).bits(31, 0x7FC00001u)) == 0,
         __FILE__, __LINE__, "clip words are not validated here");
}

// The kind is an integral float 0..13; -0.0 is kind 0.
void kind_rules(Mem m) {
  run_cases(m, {
                   {"kind -0.0 is kind 0", 0, {{17, -0.0f}}, 0},
                   {"kind -0.0 follows the kind-0 size rule", 0, {{17, -0.0f}, {2, 0}}, 1},
                   {"kind 13.5", 13, {{17, 13.5f}}, 1},
                   {"kind 14", 13, {{17, 14}}, 1},
                   {"kind -1", 0, {{17, -1}}, 1},
                   {"kind 6.5 (in range, not integral)", 6, {{17, 6.5f}}, 1},
                   {"kind 0.5", 0, {{17, 0.5f}}, 1},
                   {"kind 1e6", 0, {{17, 1000000.0f}}, 1},
               });
}

// A stream without a mask atlas holds only triangles with bytes 112..127 all zero.
void legacy_streams(Mem m) {
  Rec tri = tmpl(6);
  expect(validate(m, legacy, tri) == 0, __FILE__, __LINE__, "legacy triangle with zero clip bytes");
  expect(validate(m, legacy, tmpl(6).fs(24, {0, 0, 0, 0})) == 0, __FILE__, __LINE__,
         "legacy triangle: the clip rect floats are not clip bytes");
  expect(validate(m, legacy, tmpl(6).fs(0, {0, 0, 0, 0})) == 0, __FILE__, __LINE__, "legacy triangle of size 0");
  for (int at = 112; at < 128; at++) {
    expect(validate(m, legacy, tmpl(6).byte(at, 1)) == 1, __FILE__, __LINE__, "legacy: byte %d = 1 is rejected", at);
    expect(validate(m, legacy, tmpl(6).byte(at, 0x80)) == 1, __FILE__, __LINE__, "legacy: byte %d = 0x80 rejected",
           at);
    // With a mask atlas the same bytes are left to the clip decoder.
    expect(validate(m, level1, tmpl(6).byte(at, 1)) == 0, __FILE__, __LINE__, "level 1: byte %d not checked here", at);
  }
  for (int kind = 0; kind <= 13; kind++) {
    if (kind == 6) continue;
    expect(validate(m, legacy, tmpl(kind)) == 1, __FILE__, __LINE__, "legacy: kind %d is rejected", kind);
  }
  // The same records pass at level 1 (the level that only adds the extension and the atlas), bar the
  // kinds that need a later level.
  for (int kind : {0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12})
    expect(validate(m, level1, tmpl(kind)) == 0, __FILE__, __LINE__, "level 1: kind %d is valid", kind);
}

// Sizes, field 18 and field 16.
void size_rules(Mem m) {
  std::vector<Case> cases = {
      // Fields 2, 3 and 18 not below 0, for every kind (kinds 6, 8, 9 and 12 allow size 0 but
      // not negative sizes).
      {"triangle width -1", 6, {{2, -1}}, 1},
      {"triangle height -0.5", 6, {{3, -0.5f}}, 1},
      {"triangle width -0.0", 6, {{2, -0.0f}}, 0},
      {"rounded rect width -1", 0, {{2, -1}}, 1},
      {"rounded rect height -1", 0, {{3, -1}}, 1},
      {"end layer width -1", 9, {{2, -1}}, 1},
      {"no-op height -2", 12, {{3, -2}}, 1},
      {"line field 18 -1", 5, {{18, -1}}, 1},
      {"backdrop field 18 -1", 13, {{18, -1}}, 1},
      {"textured field 18 -1", 7, {{18, -1}}, 1},
      {"end layer field 18 -0.5", 9, {{18, -0.5f}}, 1},
      {"rounded rect field 18 = 0", 0, {{18, 0}}, 0},
      // Field 16 not below 0 except for mask images (angle) and inset shadows (spread).
      {"rounded rect field 16 -1", 0, {{16, -1}}, 1},
      {"triangle field 16 -1", 6, {{16, -1}}, 1},
      {"line field 16 -0.5", 5, {{16, -0.5f}}, 1},
      {"textured field 16 -1 (single texture)", 7, {{16, -1}}, 1},
      {"textured field 16 = 7 is ignored with a single texture", 7, {{16, 7}}, 0},
      {"no-op field 16 -1", 12, {{16, -1}}, 1},
      {"backdrop field 16 -1", 13, {{16, -1}}, 1},
      {"mask image field 16 -1000", 2, {{16, -1000}}, 0},
      {"inset shadow field 16 -1000", 3, {{16, -1000}}, 0},
      {"field 16 = -0.0", 0, {{16, -0.0f}}, 0},
  };
  // Width and height positive, except for triangles, begin- and end-layer and no-op records.
  for (int kind = 0; kind <= 13; kind++) {
    bool zero_ok = kind == 6 || kind == 8 || kind == 9 || kind == 12;
    cases.push_back({"width 0", kind, {{2, 0}}, zero_ok ? 0 : 1});
    cases.push_back({"height 0", kind, {{3, 0}}, zero_ok ? 0 : 1});
    cases.push_back({"width -0.0", kind, {{2, -0.0f}}, zero_ok ? 0 : 1});
    cases.push_back({"size 0 x 0", kind, {{2, 0}, {3, 0}}, zero_ok ? 0 : 1});
    cases.push_back({"size 1e-6 x 1e-6", kind, {{2, 1e-6f}, {3, 1e-6f}}, 0});
  }
  run_cases(m, cases);
}

// color_is_premultiplied directly: alpha in [0, 1], every channel finite and in [0, alpha].
void colour_predicate(Mem m) {
  struct C {
    float r, g, b, a;
    int64_t want;
  };
  const C cases[] = {
      {0.5f, 0.5f, 0.5f, 0.5f, 1},   {0, 0, 0, 0, 1},        {1, 1, 1, 1, 1},
      {-0.0f, -0.0f, -0.0f, -0.0f, 1}, {0.0001f, 0, 0, 0, 0}, {0, 0.0001f, 0, 0, 0},
      {0, 0, 0.0001f, 0, 0},         {0.6f, 0, 0, 0.5f, 0},  {0, 0, 0.5000001f, 0.5f, 0},
      {0, 0, 0, 1.0000001f, 0},      {0, 0, 0, -0.1f, 0},    {-0.1f, 0, 0, 1, 0},
      {0, -0.1f, 0, 1, 0},           {0, 0, -1e-30f, 1, 0},  {NAN, 0, 0, 1, 0},
      {0, NAN, 0, 1, 0},             {0, 0, NAN, 1, 0},      {0, 0, 0, NAN, 0},
      {inf, 0, 0, 1, 0},             {0, 0, 0, inf, 0},      {0, 0, 0, -inf, 0},
      {1e-45f, 0, 0, 1e-45f, 1},     {3e-45f, 0, 0, 1e-45f, 0},
  };
  for (const C& c : cases) {
    for (int k : {8, 12, 20, 3}) {  // colour 1, colour 2, colour 3, the clear colour's fields
      Rec r;
      r.fs(k, {c.r, c.g, c.b, c.a});
      stage(m, r);
      expect(guarded(m, [k](Mem mm) { return color_is_premultiplied(mm, k); }) == c.want, __FILE__, __LINE__,
             "colour at field %d gives %d (alpha %g)", k, int(c.want), c.a);
    }
  }
  // Only fields k..k+3 are read.
  Rec r;
  r.fs(8, {0.5f, 0.5f, 0.5f, 0.5f}).f(7, NAN).f(12, NAN);
  stage(m, r);
  CHECK_EQ(color_is_premultiplied(m, 8), 1);
  CHECK_TRAPS(color_is_premultiplied(m, 29));  // field 32 does not exist
}

// Colour 1 and colour 2.
void colour_rules(Mem m) {
  std::vector<Case> cases = {
      {"colour 1 channel equal to its alpha", 0, {{8, 0.5f}, {9, 0.5f}, {10, 0.5f}}, 0},
      {"colour 1 channel above its alpha", 0, {{9, 0.5000001f}}, 1},
      {"colour 1 alpha above 1", 0, {{11, 1.0000001f}}, 1},
      {"colour 1 alpha 0 with a channel of 0.0001", 0, {{8, 0.0001f}, {9, 0}, {10, 0}, {11, 0}}, 1},
      {"colour 2 channel equal to its alpha", 0, {{12, 0.4f}, {13, 0.4f}, {14, 0.4f}}, 0},
      {"colour 2 channel above its alpha", 0, {{14, 0.41f}}, 1},
      // A projective layer: fields 8..10 are a matrix row, field 11 the opacity in [0, 1].
      {"projective layer, matrix row negative", 8, {{19, 5}, {8, -3}, {9, 2}, {10, 1}, {11, 0.5f}}, 0},
      {"projective layer, opacity 1", 8, {{19, 5}, {8, 0.5f}, {9, -0.25f}, {10, 1}, {11, 1}}, 0},
      {"projective layer, opacity 0", 8, {{19, 5}, {8, 7}, {9, 0}, {10, 1}, {11, 0}}, 0},
      {"projective layer, opacity 1.5", 8, {{19, 5}, {8, 0}, {9, 0}, {10, 1}, {11, 1.5f}}, 1},
      {"projective layer, opacity -0.5", 8, {{19, 5}, {8, 0}, {9, 0}, {10, 1}, {11, -0.5f}}, 1},
      {"projective layer, opacity -0.0", 8, {{19, 5}, {10, 1}, {11, -0.0f}}, 0},
      // Any other layer's colour 1 is a colour.
      {"plain layer, colour 1 negative", 8, {{8, -3}, {10, 1}, {11, 0.5f}}, 1},
      {"plain layer, colour 1 channel above opacity", 8, {{10, 1}, {11, 0.5f}}, 1},
      {"affine layer, colour 1 channel above opacity", 8, {{19, 3}, {12, 1}, {15, 1}, {10, 1}, {11, 0.5f}}, 1},
      {"affine layer, opacity 1.5", 8, {{19, 3}, {12, 1}, {15, 1}, {11, 1.5f}}, 1},
      // Colour 2 is not a colour for textured rects (tile), layers (matrix) and no-ops.
      {"textured rect, tile fields negative", 7, {{12, -5}, {13, -5}, {14, -1}, {15, 2}}, 0},
      {"affine layer, rows negative", 8, {{19, 3}, {12, 2}, {13, -1}, {14, -3}, {15, 0.5f}}, 0},
      {"no-op, colour 2 channel above alpha", 12, {{12, 1}, {15, 0.5f}}, 0},
      {"no-op, colour 1 channel above alpha", 12, {{8, 0.6f}}, 1},
      {"textured rect, colour 1 channel above alpha", 7, {{8, 0.6f}}, 1},
  };
  for (int kind : {0, 1, 2, 3, 4, 5, 6, 9, 10, 11, 13}) {
    cases.push_back({"colour 2 channel above alpha", kind, {{12, 0.41f}}, 1});
    cases.push_back({"colour 2 alpha -0.1", kind, {{12, 0}, {13, 0}, {14, 0}, {15, -0.1f}}, 1});
    cases.push_back({"colour 1 channel above alpha", kind, {{8, 0.51f}}, 1});
    cases.push_back({"colour 1 alpha above 1", kind, {{11, 1.5f}}, 1});
  }
  run_cases(m, cases);
}

// The per-kind rules.
void per_kind_rules(Mem m) {
  run_cases(m, {
                   // Kind 1: a cut-out box (field 22 > 0) needs field 23 > 0.
                   {"box shadow cut-out height 0", 1, {{22, 1}, {23, 0}}, 1},
                   {"box shadow cut-out height -1", 1, {{22, 1}, {23, -1}}, 1},
                   {"box shadow cut-out 1 x 1", 1, {{22, 1}, {23, 1}}, 0},
                   {"box shadow without cut-out, field 23 negative", 1, {{22, 0}, {23, -5}}, 0},
                   {"box shadow clip box (22 < 0)", 1, {{22, -1}, {23, -1}}, 0},
                   {"rounded rect 22 = 1, 23 = 0 (kind-1 rule only)", 0, {{22, 1}, {23, 0}}, 0},
                   // Kind 2: field 19 > 0, fields 20..23 not below 0.
                   {"mask image exponent 0", 2, {{19, 0}}, 1},
                   {"mask image exponent -1", 2, {{19, -1}}, 1},
                   {"mask image exponent 1e-6", 2, {{19, 1e-6f}}, 0},
                   {"mask image source x -1", 2, {{20, -1}}, 1},
                   {"mask image source y -1", 2, {{21, -1}}, 1},
                   {"mask image source w -1", 2, {{22, -1}}, 1},
                   {"mask image source h -0.5", 2, {{23, -0.5f}}, 1},
                   {"mask image source size 0 (the rect's own size)", 2, {{22, 0}, {23, 0}}, 0},
                   {"inset shadow field 19 = -1 (kind-2 rule only)", 3, {{19, -1}}, 0},
                   // Kind 4: colour 3 in fields 20..23.
                   {"gradient rect colour 3 channel above alpha", 4, {{20, 0.3f}}, 1},
                   {"gradient rect colour 3 alpha 1.5", 4, {{23, 1.5f}}, 1},
                   {"gradient rect colour 3 channel -0.1", 4, {{22, -0.1f}}, 1},
                   {"gradient rect colour 3 channel equal to alpha", 4, {{20, 0.2f}, {23, 0.2f}}, 0},
                   {"rounded rect fields 20..23 are widths", 0, {{20, 5}, {23, 2}}, 0},
                   // Kind 6: antialiasing bits 0..7.
                   {"triangle bits 8", 6, {{16, 8}}, 1},
                   {"triangle bits 7.5", 6, {{16, 7.5f}}, 1},
                   {"triangle bits 6.5", 6, {{16, 6.5f}}, 1},
                   {"triangle bits 0", 6, {{16, 0}}, 0},
                   {"triangle bits 3", 6, {{16, 3}}, 0},
                   {"line field 16 = 8.5", 5, {{16, 8.5f}}, 0},
                   // Kind 10: fields 20 and 21 positive.
                   {"border decoration field 20 = 0", 10, {{20, 0}}, 1},
                   {"border decoration field 21 = 0", 10, {{21, 0}}, 1},
                   {"border decoration field 20 = -1", 10, {{20, -1}}, 1},
                   {"border decoration field 21 = -0.0", 10, {{21, -0.0f}}, 1},
                   {"border decoration wavy line", 10, {{23, 3}, {20, 1e-3f}, {21, 1e-3f}}, 0},
                   // Kind 11: field 22 not below 0; radial (22 > 0) needs 23 > 0.
                   {"gradient field 22 = -1", 11, {{22, -1}}, 1},
                   {"gradient radial, field 23 = 0", 11, {{22, 1}, {23, 0}}, 1},
                   {"gradient radial, field 23 = -1", 11, {{22, 1}, {23, -1}}, 1},
                   {"gradient linear with negative slant", 11, {{22, 0}, {23, -3}}, 0},
                   {"gradient linear with field 22 = -0.0", 11, {{22, -0.0f}, {23, -3}}, 0},
                   // Kind 13: feature level 5, field 18 is 0 or 1, field 19 positive.
                   {"backdrop at level 4", 13, {}, 1, level4},
                   {"backdrop at level 3", 13, {}, 1, level3},
                   {"backdrop at level 5 with a texture array", 13, {}, 0, level5_array},
                   {"backdrop field 18 = 1", 13, {{18, 1}}, 0},
                   {"backdrop field 18 = 0.5", 13, {{18, 0.5f}}, 1},
                   {"backdrop field 18 = 2", 13, {{18, 2}}, 1},
                   {"backdrop field 19 = 0", 13, {{19, 0}}, 1},
                   {"backdrop field 19 = -1", 13, {{19, -1}}, 1},
                   {"backdrop field 19 = 1e-6", 13, {{19, 1e-6f}}, 0},
               });
}

// The kind-7 and kind-8 validators decide for their kinds (their own rules are tested
// with them); here only that validate_record applies them.
void kind_validators_are_applied(Mem m) {
  run_cases(m, {
                   {"textured rect with no texture", 7, {}, 1, level3},
                   {"textured rect source beyond the texture", 7, {{22, 9}}, 1},
                   {"textured rect in a texture array, index 2 of 2", 7, {{16, 2}}, 1, level5_array},
                   {"textured rect in a texture array, index 0", 7, {}, 0, level5_array},
                   {"begin layer with mode 2", 8, {{19, 2}}, 1},
                   {"begin layer with additive flag 0.5", 8, {{16, 0.5f}}, 1},
                   {"begin layer with additive flag 1", 8, {{16, 1}}, 0},
               });
}

}  // namespace

int main() {
  Mem m = hosted::fresh_memory();
  every_template_is_valid(m);
  fields_are_finite_and_bounded(m);
  kind_rules(m);
  legacy_streams(m);
  size_rules(m);
  colour_predicate(m);
  colour_rules(m);
  per_kind_rules(m);
  kind_validators_are_applied(m);
  return check::summary();
}
