// Begin-layer validation (each rule, with the feature levels it depends on) and the layer-mode decode.
#include "compose/begin_layer_validation.h"
#include "compose/layer_mode.h"
#include "stream/validate_record.h"

#include "tests/unit/validation_fixture.h"

using namespace vt;

namespace {

// One field of the template record to overwrite, by field number.
struct Change {
  int field;
  float value;
};

struct Case {
  const char* what;
  Env env;
  std::vector<Change> changes;
  int64_t want;  // 0 valid, 1 invalid
};

// Changes are applied in list order, so a later change to a field replaces an earlier one.
// own_rect_and_radial_mask relies on this when it appends to a complete list.
Rec layer(const std::vector<Change>& changes) {
  Rec r = tmpl(8);
  for (const Change& c : changes) r.f(c.field, c.value);
  return r;
}

// Serves only the failure messages: it looks at two flags, so any environment with level3 set is
// reported as 3.
int level_of(const Env& e) { return e.level3 ? 3 : e.level2 ? 2 : 1; }

// Each case through validate_begin_layer_record and through validate_record, which must agree (the
// template is valid under the general rules for every change made here).
void run_cases(Mem m, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    Rec r = layer(c.changes);
    // Both validators receive nothing but the Mem, so the environment and the record have to be in
    // place before either call.
    apply(m, c.env);
    stage(m, r);
    int64_t direct = guarded(m, [](Mem mm) { return validate_begin_layer_record(mm); });
    int64_t whole = guarded(m, [](Mem mm) { return validate_record(mm); });
    char what[160];
    snprintf(what, sizeof what, "level %d: %s (got %lld / %lld, want %lld)", level_of(c.env), c.what,
             (long long)direct, (long long)whole, (long long)c.want);
    ::check::record(direct == c.want && whole == c.want, __FILE__, __LINE__, what);
  }
}

// The same 0.1 is refused at levels 1 and 2 and accepted at level 3. Zero of either sign means no
// blur and passes at the lower levels too.
void blur_needs_level_3(Mem m) {
  run_cases(m, {
                   {"blur 0.1", level1, {{18, 0.1f}}, 1},
                   {"blur 0.1", level2, {{18, 0.1f}}, 1},
                   {"blur 0.1", level3, {{18, 0.1f}}, 0},
                   {"blur 40", level5, {{18, 40}}, 0},
                   {"blur 0", level1, {{18, 0}}, 0},
                   {"blur -0.0", level2, {{18, -0.0f}}, 0},
               });
}

// The flag must be exactly 0 or 1, with -0.0 counting as 0. Unlike blur, the value 1 does not
// depend on the level.
void additive_flag(Mem m) {
  run_cases(m, {
                   {"additive 0.5", level5, {{16, 0.5f}}, 1},
                   {"additive 2", level5, {{16, 2}}, 1},
                   {"additive 1", level5, {{16, 1}}, 0},
                   {"additive 1", level1, {{16, 1}}, 0},
                   {"additive -0.0", level5, {{16, -0.0f}}, 0},
               });
}

void layer_mode_field(Mem m) {
  std::vector<Case> cases;
  // Each refused mode runs at the lowest and the highest level used here, 7 * 2 = 14 cases. Mode 2
  // is among them: layer_mode returns 2 for the rotation shorthand, but a record may not store it
  // in field 19.
  for (float mode : {2.0f, 4.0f, 6.0f, 13.0f, 0.5f, 1.5f, 4.5f})
    for (const Env& e : {level1, level5}) cases.push_back({"mode not 0, 1, 3 or 5", e, {{19, mode}}, 1});
  cases.push_back({"mode 3 (identity)", level1, {{19, 3}, {12, 1}, {15, 1}}, 0});
  cases.push_back({"mode 3 (identity)", level5, {{19, 3}, {12, 1}, {15, 1}}, 0});
  cases.push_back({"mode 5", level5, {{19, 5}, {12, 1}, {15, 1}, {10, 1}}, 0});
  cases.push_back({"mode 5", level1, {{19, 5}, {12, 1}, {15, 1}, {10, 1}}, 0});
  cases.push_back({"mode 1", level5, {{19, 1}}, 0});
  run_cases(m, cases);
}

// From level 2 on a plain layer has field 12 = 0 (field 13 then selects the rotation).
void field_12_of_plain_layers(Mem m) {
  // Field 12 = 1 is refused only for mode 0 from level 2 on; level 1 accepts it, and so do modes 1
  // and 3 at level 2. The rotation case passes because it leaves field 12 alone.
  run_cases(m, {
                   {"mode 0, field 12 = 1", level2, {{12, 1}}, 1},
                   {"mode 0, field 12 = -1", level5, {{12, -1}}, 1},
                   {"mode 0, field 12 = -0.0", level2, {{12, -0.0f}}, 0},
                   {"mode 0, field 12 = 1", level1, {{12, 1}}, 0},
                   {"mode 1, field 12 = 1", level2, {{19, 1}, {12, 1}}, 0},
                   {"mode 3, field 12 = 1", level2, {{19, 3}, {12, 1}, {15, 1}}, 0},
                   {"rotation: mode 0, field 13 = 0.5 about (14, 15)", level2, {{13, 0.5f}, {14, 10}, {15, -10}}, 0},
               });
}

// Mode 1: fields 4..7 and 20..23 are whole numbers in [0, 65535]; other modes: an ordered radial mask.
void own_rect_and_radial_mask(Mem m) {
  // The accepted base already holds both ends of the range, 0 and 65535, so each case below can
  // fail only through the one field it changes.
  const std::vector<Change> own = {{19, 1}, {4, 0}, {5, 65535}, {6, 3}, {7, 4}, {20, 65535}, {21, 0}, {22, 1}, {23, 2}};
  std::vector<Case> cases = {{"mode 1 with fields in range", level5, own, 0}};
  for (int k : {4, 5, 6, 7, 20, 21, 22, 23}) {
    // -0.5 and 65535.5 would truncate to 0 and 65535, both in range, so a test made after
    // conversion to an integer would miss them. The loops give 8 * 5 = 40 refused cases and 8
    // accepted ones with -0.0.
    for (float v : {-1.0f, 65536.0f, 1.5f, 65535.5f, -0.5f}) {
      std::vector<Change> c = own;
      c.push_back({k, v});
      cases.push_back({"mode 1 with one field out of range or not integral", level5, c, 1});
    }
    std::vector<Change> c = own;
    c.push_back({k, -0.0f});
    cases.push_back({"mode 1 with a field -0.0", level5, c, 0});
  }
  // The pair 5, 4 in fields 6 and 7 is refused as a radial mask in the list below, yet is valid
  // here because mode 1 gives these fields another use.
  std::vector<Change> unordered = own;
  unordered.push_back({6, 5});
  unordered.push_back({7, 4});
  cases.push_back({"mode 1: fields 6 > 7 (no radial mask there)", level5, unordered, 0});

  // Outside mode 1 the rule is 0 <= field 6 <= field 7, equality included, and it holds for modes
  // 0, 3 and 5 alike. The centre in fields 4 and 5 may be negative, and fields 20..23 are not
  // limited.
  const Case radial[] = {
      {"radial mask inner radius -1", level5, {{6, -1}, {7, 5}}, 1},
      {"radial mask outer below inner", level5, {{6, 5}, {7, 4}}, 1},
      {"radial mask outer equal to inner", level5, {{6, 5}, {7, 5}}, 0},
      {"radial mask 0 .. 0", level5, {{6, 0}, {7, 0}}, 0},
      {"radial mask centre negative", level5, {{4, -10}, {5, -1e6f}, {6, 1}, {7, 2}}, 0},
      {"radial mask outer -1 with inner 0", level1, {{6, 0}, {7, -1}}, 1},
      {"radial mask inner -0.0, outer 0", level5, {{6, -0.0f}, {7, 0}}, 0},
      {"affine layer, outer below inner", level5, {{19, 3}, {12, 1}, {15, 1}, {6, 5}, {7, 4}}, 1},
      {"projective layer, inner -1", level5, {{19, 5}, {12, 1}, {15, 1}, {10, 1}, {6, -1}, {7, 1}}, 1},
      {"fields 20..23 beyond 65535 outside mode 1", level5, {{20, 100000}, {21, -5}, {22, 0.5f}}, 0},
  };
  cases.insert(cases.end(), radial, radial + sizeof radial / sizeof radial[0]);
  run_cases(m, cases);
}

// Below level 2, plain and own-rect layers may not mix negative and positive values in fields 12..15.
void sign_rule_of_level_1(Mem m) {
  // One negative and one positive value anywhere among the four fields is enough to refuse: (-1,
  // 0, 0, 2) fails, (-1, 0, 0, -2) passes. Zeros of either sign do not count, and there is no
  // tolerance, as the 1e-6 pair shows. The level 2 case of mode 0 mixes signs in fields 13 and 14,
  // because field 12 must be zero there.
  run_cases(m, {
                   {"mode 0, (-1, 0, 0, 2)", level1, {{12, -1}, {13, 0}, {14, 0}, {15, 2}}, 1},
                   {"mode 0, (-1, 0, 0, -2)", level1, {{12, -1}, {13, 0}, {14, 0}, {15, -2}}, 0},
                   {"mode 0, (0, 0, 0, 0)", level1, {{12, 0}, {13, 0}, {14, 0}, {15, 0}}, 0},
                   {"mode 0, (1, 0, 0, 2)", level1, {{12, 1}, {13, 0}, {14, 0}, {15, 2}}, 0},
                   {"mode 0, (2, -1, 0, 0)", level1, {{12, 2}, {13, -1}}, 1},
                   {"mode 0, (0, 3, -1, 0)", level1, {{13, 3}, {14, -1}}, 1},
                   {"mode 0, (0, 0, 1e-6, -1e-6)", level1, {{14, 1e-6f}, {15, -1e-6f}}, 1},
                   {"mode 0, (-0.0, 0, 0, 1)", level1, {{12, -0.0f}, {15, 1}}, 0},
                   {"mode 1, (-1, 0, 0, 2)", level1, {{19, 1}, {12, -1}, {15, 2}}, 1},
                   {"mode 1, (-1, 0, 0, 2)", level2, {{19, 1}, {12, -1}, {15, 2}}, 0},
                   {"mode 0, (0, -1, 2, 0)", level2, {{13, -1}, {14, 2}}, 0},
                   {"mode 3, (-1, 0, 0, 2)", level1, {{19, 3}, {12, -1}, {15, 2}}, 0},
                   {"mode 5, (-1, 0, 0, 2)", level1, {{19, 5}, {12, -1}, {15, 2}, {10, 1}}, 0},
               });
}

// layer_mode: the rotation shorthand from level 2, otherwise field 19.
void layer_modes(Mem m) {
  struct M {
    Env env;
    float field19, field13;
    int64_t want;
  };
  // Field 13 matters only when field 19 is 0 and the level is at least 2: then 0.5 and -0.25 both
  // give mode 2, while 0 and -0.0 give mode 0. With field 19 = 3 the same 0.5 leaves the mode at
  // 3.
  const M cases[] = {
      {level1, 0, 0.5f, 0}, {level2, 0, 0, 0},     {level2, 0, 0.5f, 2},  {level5, 0, -0.25f, 2},
      {level2, 0, -0.0f, 0}, {level2, 3, 0.5f, 3}, {level2, 1, 0.5f, 1},  {level5, 5, 0.5f, 5},
      {level1, 3, 0, 3},     {level1, 1, 0, 1},     {level1, 5, 0.5f, 5}, {level3, 0, 1e6f, 2},
  };
  for (const M& c : cases) {
    apply(m, c.env);
    stage(m, tmpl(8).f(19, c.field19).f(13, c.field13));
    expect(guarded(m, [](Mem mm) { return layer_mode(mm); }) == c.want, __FILE__, __LINE__,
           "layer mode %d at level %d (field 13 = %g)", int(c.want), level_of(c.env), c.field13);
  }
  // A field 19 that validation would reject is not converted silently.
  apply(m, level5);
  // Truncation would turn 2.5 into 2, which is the mode of the rotation shorthand, so the decode
  // has to trap instead.
  stage(m, tmpl(8).f(19, 2.5f));
  CHECK_TRAPS(layer_mode(m));
}

}  // namespace

// One memory serves all groups. Each case sets its environment and stages its record again before
// calling the code under test, so nothing is cleared in between.
int main() {
  Mem m = hosted::fresh_memory();
  blur_needs_level_3(m);
  additive_flag(m);
  layer_mode_field(m);
  field_12_of_plain_layers(m);
  own_rect_and_radial_mask(m);
  sign_rule_of_level_1(m);
  layer_modes(m);
  return check::summary();
}
