// The stream reader's read-ahead against the plain reads (one read call per request): random streams
// of every revision with atlases, single textures and texture arrays (some larger than a read-ahead
// block), shape records, layers and backdrop records with payloads, many of them damaged (a changed
// byte, cut short, bytes after the end), each run through task_main once with each path and the same
// status, output bytes and work charge required. The input arrives in short reads of random sizes,
// and each stream is also given as a pipe held open after a random prefix and after its last byte:
// both paths must then wait for more input, or both decide with the same status without waiting.
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <vector>

#include "stream/state/read_ahead_state.h"
#include "stream/state/work_budget.h"
#include "support/profile.h"
#include "tests/hosted/hosted.h"
#include "tests/unit/check.h"

namespace {

uint64_t state = 0xA4093822299F31D0ull;
uint32_t next() {
  state ^= state << 13;
  state ^= state >> 7;
  state ^= state << 17;
  return uint32_t(state >> 16);
}
uint32_t below(uint32_t n) { return next() % n; }
bool chance(uint32_t percent) { return below(100) < percent; }
float unit() { return float(below(1001)) / 1000.0f; }

struct Bytes {
  std::vector<uint8_t> b;
  void u32(uint32_t w) {
    for (int i = 0; i < 4; i++) b.push_back(uint8_t(w >> (8 * i)));
  }
  void f32(float f) {
    uint32_t w;
    memcpy(&w, &f, 4);
    u32(w);
  }
  void random(size_t n) {
    for (size_t i = 0; i < n; i++) b.push_back(uint8_t(next()));
  }
};

struct Record {
  float f[32] = {};
  Record() { f[24] = f[25] = -1000000.0f, f[26] = f[27] = 1000000.0f; }
  void color(int k) {
    float a = unit();
    f[k + 3] = a;
    for (int i = 0; i < 3; i++) f[k + i] = a * unit();
  }
};

struct Revision {
  const char* magic;  // nullptr: legacy
  int level;
  bool array;
};
const Revision revisions[] = {{nullptr, 0, false}, {"VSS1", 1, false}, {"VSS2", 2, false}, {"VSS3", 3, false},
                              {"VSS4", 4, false},  {"VSS5", 5, false}, {"VSS6", 5, true},  {"VSI1", 2, false},
                              {"VSI2", 3, false},  {"VSI3", 4, false}, {"VSI4", 5, false}, {"VSI5", 5, true}};

// A record the stream may hold: mostly valid kinds of its revision, a layer now and then.
void add_record(Bytes& out, const Revision& rev, int w, int h, int& depth, bool& payload) {
  Record r;
  int kind;
  if (rev.level == 0) {
    kind = 6;
  } else {
    const int kinds[] = {0, 0, 2, 6, 12, 8, 9, 13};
    kind = kinds[below(rev.level >= 5 ? 8 : 7)];
    if (kind == 9 && depth == 0) kind = 8;
    if (kind == 8 && depth >= 3) kind = 9;
  }
  r.f[17] = float(kind);
  float x = float(below(uint32_t(w))), y = float(below(uint32_t(h)));
  r.f[0] = x, r.f[1] = y, r.f[2] = 1.0f + float(below(uint32_t(w))), r.f[3] = 1.0f + float(below(uint32_t(h)));
  payload = false;
  switch (kind) {
    case 0:
      r.color(8), r.color(12);
      r.f[4] = r.f[5] = r.f[6] = r.f[7] = float(below(3));
      r.f[16] = float(below(3)), r.f[18] = unit(), r.f[19] = 1.0f;
      break;
    case 2:
      r.color(8);
      r.f[19] = 1.0f, r.f[20] = float(below(4)), r.f[21] = float(below(4));
      break;
    case 6:
      r.color(8);
      r.f[4] = x, r.f[5] = y, r.f[6] = x + r.f[2], r.f[7] = y, r.f[20] = x, r.f[21] = y + r.f[3];
      r.f[16] = float(below(8));
      break;
    case 8:
      r.f[11] = unit();
      depth++;
      break;
    case 9:
      depth--;
      break;
    case 13:
      r.color(8), r.color(12);
      r.f[18] = float(below(2)), r.f[19] = 1.0f;
      payload = r.f[18] == 1.0f;
      break;
  }
  for (float v : r.f) out.f32(v);
  if (payload)
    for (int i = 0; i < 20; i++) out.f32(unit());
}

std::vector<uint8_t> random_stream() {
  const Revision& rev = revisions[below(12)];
  Bytes s;
  int w = 1 + int(below(40)), h = 1 + int(below(40));
  if (chance(3)) w = 0;
  int count = int(below(20));
  if (rev.magic) {
    s.b.insert(s.b.end(), rev.magic, rev.magic + 4);
    s.u32(uint32_t(w)), s.u32(uint32_t(h));
    s.u32(uint32_t(count));
    // Atlas: mostly small, now and then larger than a read-ahead block.
    int aw = 1 + int(below(30)), ah = 1 + int(below(30));
    if (chance(10)) aw = 200, ah = 180 + int(below(40));
    if (chance(3)) aw = 0;
    s.u32(uint32_t(aw)), s.u32(uint32_t(ah));
    if (chance(50)) {
      float a = unit();
      s.f32(a * unit()), s.f32(a * unit()), s.f32(a * unit()), s.f32(a);
    } else {
      for (int i = 0; i < 4; i++) s.f32(0.0f);
    }
    s.random(size_t(aw) * size_t(ah));
    if (rev.level >= 4) {
      int textures = rev.array ? 1 + int(below(3)) : 1;
      if (rev.array) s.u32(uint32_t(textures));
      for (int t = 0; t < textures; t++) {
        int tw = 1 + int(below(16)), th = 1 + int(below(16));
        if (chance(10)) tw = 100, th = 90;
        if (rev.level == 5 && !rev.array && chance(20)) tw = th = 0;
        s.u32(uint32_t(tw)), s.u32(uint32_t(th));
        s.random(size_t(tw) * size_t(th) * 4);
      }
    }
  } else {
    s.u32(uint32_t(w)), s.u32(uint32_t(h)), s.u32(uint32_t(count));
  }
  int depth = 0;
  bool payload = false;
  int records = count + (chance(5) ? int(below(3)) - 1 : 0);
  for (int i = 0; i < records; i++) add_record(s, rev, w < 1 ? 1 : w, h, depth, payload);
  // Damage: a changed byte, the end cut off, bytes after the end.
  if (chance(15) && !s.b.empty()) s.b[below(uint32_t(s.b.size()))] ^= uint8_t(1 + below(255));
  if (chance(15)) s.b.resize(below(uint32_t(s.b.size() + 1)));
  if (chance(10)) s.random(1 + below(300));
  return s.b;
}

struct Outcome {
  bool waited;
  int status;  // 0, 64, or 2 for a trap
  std::vector<uint8_t> out;
  int64_t charged;
  bool operator==(const Outcome& o) const {
    return waited == o.waited && status == o.status && out == o.out && charged == o.charged;
  }
};

// One run of task_main over `input` (cut to `available` bytes), on the plain or the read-ahead path.
Outcome run(const std::vector<uint8_t>& input, size_t available, bool held_open, bool plain) {
  Mem m = hosted::fresh_memory();
  owner<ReadAheadState>(m).plain = plain ? 1 : 0;
  hosted::set_input(std::vector<uint8_t>(input.begin(), input.begin() + long(available)));
  if (chance(70)) hosted::set_short_reads(1 + below(chance(50) ? 200 : 70000), next());
  hosted::set_held_open(held_open);
  int64_t status = 0;
  bool trapped = hosted::traps([&] { status = task_main(m); });
  Outcome o{trapped && hosted::input_waited(), trapped ? 2 : int(status), hosted::output(),
            owner<WorkBudget>(m).work_budget_used};
  return o;
}

}  // namespace

int main() {
  int streams = 0, mismatches = 0, waits = 0, valid = 0, read_ahead_used = 0;
  for (int k = 0; k < 2000; k++) {
    std::vector<uint8_t> s = random_stream();
    streams++;
    Outcome a = run(s, s.size(), false, true), b = run(s, s.size(), false, false);
    if (!(a == b)) {
      mismatches++;
      if (mismatches <= 5)
        fprintf(stderr, "stream %d (%zu bytes): plain status %d, read-ahead status %d\n", k, s.size(), a.status,
                b.status);
    }
    valid += a.status == 0;
    // The same stream through a pipe held open, after a random prefix and after its last byte.
    for (size_t prefix : {size_t(below(uint32_t(s.size() + 1))), s.size()}) {
      Outcome c = run(s, prefix, true, true), d = run(s, prefix, true, false);
      if (!(c == d)) {
        mismatches++;
        if (mismatches <= 5)
          fprintf(stderr, "stream %d, %zu of %zu bytes held open: plain %s %d, read-ahead %s %d\n", k, prefix, s.size(),
                  c.waited ? "waits" : "status", c.status, d.waited ? "waits" : "status", d.status);
      }
      waits += c.waited;
    }
    // The read-ahead path was taken: its state moved.
    Mem m = hosted::fresh_memory();
    hosted::set_input(s);
    hosted::traps([&] { task_main(m); });
    read_ahead_used += owner<ReadAheadState>(m).end > 0;
  }
  CHECK_EQ(mismatches, 0);
  // The streams reach every outcome: images, refusals, waits, and reads through the store.
  CHECK(valid > 100);
  CHECK(waits > 300);
  CHECK(read_ahead_used > 1500);
  printf("%d streams, %d images, %d waits\n", streams, valid, waits);
  return check::summary();
}
