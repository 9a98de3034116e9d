// Texture selection by index in a texture array, and the kind-7 validation rules against the current
// texture (each rule with a record that breaks only it, and the boundaries that pass).
#include "shapes/texture_selection.h"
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
  Env env;
  std::vector<Change> changes;
  int64_t want;  // textured_record_is_valid: 1 valid, 0 invalid
};

Rec textured(const std::vector<Change>& changes) {
  Rec r = tmpl(7);
  for (const Change& c : changes) r.f(c.field, c.value);
  return r;
}

// Each case through textured_record_is_valid and through validate_record, which must agree.
void run_cases(Mem m, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    Rec r = textured(c.changes);
    apply(m, c.env);
    stage(m, r);
    int64_t direct = guarded(m, [](Mem mm) { return textured_record_is_valid(mm); });
    apply(m, c.env);
    int64_t whole = guarded(m, [](Mem mm) { return validate_record(mm); });
    char what[160];
    snprintf(what, sizeof what, "%s (got %lld / %lld, want %lld)", c.what, (long long)direct, (long long)whole,
             (long long)c.want);
    ::check::record(direct == c.want && whole == 1 - c.want, __FILE__, __LINE__, what);
  }
}

const TextureState& textures(Mem m) { return owner<TextureState>(m); }

bool current_is(Mem m, int64_t offset, int64_t w, int64_t h) {
  const TextureState& t = textures(m);
  return t.current_texture_offset == offset && t.current_texture_width == w && t.current_texture_height == h;
}

void selection_in_a_texture_array(Mem m) {
  apply(m, level5_array);
  CHECK(current_is(m, 0, 0, 0));  // nothing is current before a record selects
  stage(m, textured({{16, 1}, {22, 3}, {23, 5}}));
  CHECK_EQ(select_record_texture(m), 0);
  CHECK(current_is(m, tex1_offset, tex1_w, tex1_h));
  stage(m, textured({{16, 0}}));
  CHECK_EQ(select_record_texture(m), 0);
  CHECK(current_is(m, 0, tex0_w, tex0_h));
  stage(m, textured({{16, -0.0f}}));
  CHECK_EQ(select_record_texture(m), 0);
  CHECK(current_is(m, 0, tex0_w, tex0_h));

  // Validation selects too: the second texture is current afterwards.
  stage(m, textured({{16, 1}, {22, 3}, {23, 5}}));
  CHECK_EQ(validate_record(m), 0);
  CHECK(current_is(m, tex1_offset, tex1_w, tex1_h));

  // A bad index fails the record even while an earlier record's texture is current, and it leaves
  // That texture current.
  for (float bad : {2.0f, 1.5f, -1.0f, 0.5f, 3.0f, 10.0f}) {
    stage(m, textured({{16, 0}}));
    CHECK_EQ(textured_record_is_valid(m), 1);
    stage(m, textured({{16, bad}, {22, 1}, {23, 1}}));
    expect(select_record_texture(m) == 1, __FILE__, __LINE__, "texture index %d/2: invalid (%g)", 0, 0, bad);
    expect(textured_record_is_valid(m) == 0, __FILE__, __LINE__, "texture index %d/2: record invalid (%g)", 0, 0,
           bad);
    CHECK(current_is(m, 0, tex0_w, tex0_h));
  }

  // A table index at or beyond the table's capacity traps (a count above the limit cannot come from
  // The texture reader).
  owner<TextureState>(m).texture_count = 11;
  stage(m, textured({{16, float(profile::max_array_textures)}}));
  CHECK_TRAPS(select_record_texture(m));
  stage(m, textured({{16, float(profile::max_array_textures - 1)}}));
  CHECK_NO_TRAP(select_record_texture(m));

  // Outside array mode field 16 is not read and the single texture stays current.
  apply(m, level5);
  for (float any : {0.0f, 1.0f, 7.0f, 1.5f, -1.0f}) {
    stage(m, textured({{16, any}}));
    CHECK_EQ(select_record_texture(m), 0);
    CHECK(current_is(m, 0, single_w, single_h));
  }
}

void textured_rules(Mem m) {
  run_cases(m, {
                   {"template, single texture", level5, {}, 1},
                   {"template, level 4", level4, {}, 1},
                   {"template, texture array index 0", level5_array, {}, 1},
                   // The texture index.
                   {"array index 2 of 2", level5_array, {{16, 2}}, 0},
                   {"array index 1.5", level5_array, {{16, 1.5f}}, 0},
                   {"array index -1", level5_array, {{16, -1}}, 0},
                   {"array index 1: source within the 3 x 5 texture", level5_array, {{16, 1}, {22, 3}, {23, 5}}, 1},
                   // The second texture's size bounds the source rect.
                   {"array index 1: source 4 wide", level5_array, {{16, 1}, {22, 4}, {23, 5}}, 0},
                   {"array index 1: source 6 high", level5_array, {{16, 1}, {22, 3}, {23, 6}}, 0},
                   {"array index 1: source (2, 4) 1 x 1", level5_array, {{16, 1}, {20, 2}, {21, 4}, {22, 1}, {23, 1}}, 1},
                   {"array index 0: source 8 x 4", level5_array, {{16, 0}, {22, 8}, {23, 4}}, 1},
                   {"array index 0: source 8 x 5", level5_array, {{16, 0}, {22, 8}, {23, 5}}, 0},
                   {"single texture, field 16 = 9", level5, {{16, 9}}, 1},
                   {"single texture, field 16 = 2.5", level5, {{16, 2.5f}}, 1},
                   // A texture must be present.
                   {"no texture block (level 3)", level3, {}, 0},
                   {"no texture block (level 1)", level1, {}, 0},
                   // Flags at most 255.
                   {"flags 255", level5, {{18, 255}}, 1},
                   {"flags 256", level5, {{18, 256}}, 0},
                   {"flags 128", level5, {{18, 128}}, 1},
                   {"flags 0", level5, {{18, 0}}, 1},
                   // Wrap mode 0..4.
                   {"wrap -1", level5, {{19, -1}}, 0},
                   {"wrap 5", level5, {{19, 5}}, 0},
                   {"wrap 4.5", level5, {{19, 4.5f}}, 0},
                   {"wrap 0", level5, {{19, 0}}, 1},
                   {"wrap -0.0", level5, {{19, -0.0f}}, 1},
                   // Fields 18..23 integral.
                   {"flags 3.5", level5, {{18, 3.5f}}, 0},
                   {"wrap 2.5", level5, {{19, 2.5f}}, 0},
                   {"source x 0.5", level5, {{20, 0.5f}, {22, 7}}, 0},
                   {"source y 0.5", level5, {{21, 0.5f}, {23, 3}}, 0},
                   {"source w 6.5", level5, {{22, 6.5f}}, 0},
                   {"source h 2.5", level5, {{23, 2.5f}}, 0},
                   // Origin not negative, size at least 1.
                   {"source x -1 (x + w still inside)", level5, {{20, -1}}, 0},
                   {"source y -1 (y + h still inside)", level5, {{21, -1}}, 0},
                   {"source w 0", level5, {{22, 0}}, 0},
                   {"source h 0", level5, {{23, 0}}, 0},
                   {"source x -0.0", level5, {{20, -0.0f}}, 1},
                   // The source rect inside the texture.
                   {"source x + w = width", level5, {{20, 3}, {22, 5}}, 1},
                   {"source x + w = width + 1", level5, {{20, 3}, {22, 6}}, 0},
                   {"source y + h = height", level5, {{21, 1}, {23, 3}}, 1},
                   {"source y + h = height + 1", level5, {{21, 1}, {23, 4}}, 0},
                   {"source 1 x 1 at the last texel", level5, {{20, 7}, {21, 3}, {22, 1}, {23, 1}}, 1},
                   {"source 1 x 1 beyond the last texel", level5, {{20, 8}, {21, 3}, {22, 1}, {23, 1}}, 0},
               });

  // A 0 x 0 single texture at level 5 means no texture; a negative flags value passes these rules
  // And is rejected by the general rule on field 18.
  apply(m, level5);
  owner<TextureState>(m).current_texture_width = 0;
  owner<TextureState>(m).current_texture_height = 0;
  stage(m, textured({}));
  CHECK_EQ(textured_record_is_valid(m), 0);
  CHECK_EQ(validate_record(m), 1);
  apply(m, level5);
  stage(m, textured({{18, -1}}));
  CHECK_EQ(textured_record_is_valid(m), 1);
  CHECK_EQ(validate_record(m), 1);
}

}  // namespace

int main() {
  Mem m = hosted::fresh_memory();
  selection_in_a_texture_array(m);
  textured_rules(m);
  return check::summary();
}
