// Reading records from standard input: validation on read, the colour-matrix payload of a backdrop
// filter (framing, truncation, invalid values, the slot the caller names, a slot outside the store).
#include "stream/stream_blocks.h"

#include "tests/unit/validation_fixture.h"

using namespace vt;

namespace {

std::vector<uint8_t> payload(float first) {
  std::vector<uint8_t> p(80);
  for (int i = 0; i < 20; i++) {
    float v = first + float(i) * 0.25f;
    memcpy(p.data() + 4 * i, &v, 4);
  }
  return p;
}

std::vector<uint8_t> concat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

uint8_t* slot_bytes(Mem m, int64_t slot) { return m.base + layout::payload_store + 80 * slot; }

bool slot_equals(Mem m, int64_t slot, const std::vector<uint8_t>& p) { return memcmp(slot_bytes(m, slot), p.data(), 80) == 0; }

bool slot_is_zero(Mem m, int64_t slot) {
  for (int i = 0; i < 80; i++)
    if (slot_bytes(m, slot)[i]) return false;
  return true;
}

int64_t read(Mem m, int64_t slot) {
  return guarded(m, [slot](Mem mm) { return read_record(mm, slot); });
}

Rec backdrop(float field18) { return tmpl(13).f(18, field18); }

void records_are_read_and_validated(Mem m) {
  apply(m, level5);
  hosted::set_input(concat({tmpl(0).bytes(), tmpl(0).f(9, 0.6f).bytes()}));
  CHECK_EQ(read(m, 0), 0);
  CHECK(memcmp(staging(m), tmpl(0).b, 128) == 0);
  CHECK_EQ(read(m, 0), 1);  // colour 1 channel above its alpha
  CHECK_EQ(read(m, 0), 1);  // end of input

  std::vector<uint8_t> short_record = tmpl(0).bytes();
  short_record.pop_back();
  hosted::set_input(short_record);
  CHECK_EQ(read(m, 0), 1);  // cut short

  apply(m, legacy);
  hosted::set_input(concat({tmpl(6).bytes(), tmpl(6).byte(127, 1).bytes(), tmpl(0).bytes()}));
  CHECK_EQ(read(m, 0), 0);
  CHECK_EQ(read(m, 0), 1);
  CHECK_EQ(read(m, 0), 1);
}

void payload_framing(Mem m) {
  apply(m, level5);
  const std::vector<uint8_t> p = payload(-2.0f);

  // Field 18 = 1: the payload follows and lands in the named slot only; the next record follows it.
  hosted::set_input(concat({backdrop(1).bytes(), p, tmpl(0).bytes()}));
  CHECK_EQ(read(m, 3), 0);
  CHECK(slot_equals(m, 3, p));
  CHECK(slot_is_zero(m, 2));
  CHECK(slot_is_zero(m, 4));
  CHECK(slot_is_zero(m, 0));
  CHECK_EQ(read(m, 0), 0);
  CHECK(memcmp(staging(m), tmpl(0).b, 128) == 0);
  CHECK_EQ(read(m, 0), 1);

  // Field 18 = 0: no payload; the next bytes are the next record, and the slot is left as it was.
  hosted::set_input(concat({backdrop(0).bytes(), tmpl(0).bytes()}));
  CHECK_EQ(read(m, 3), 0);
  CHECK(slot_equals(m, 3, p));
  CHECK_EQ(read(m, 3), 0);
  CHECK(memcmp(staging(m), tmpl(0).b, 128) == 0);
  CHECK(slot_equals(m, 3, p));

  // A later payload for the same slot replaces the earlier one.
  const std::vector<uint8_t> q = payload(0.5f);
  hosted::set_input(concat({backdrop(1).bytes(), q}));
  CHECK_EQ(read(m, 3), 0);
  CHECK(slot_equals(m, 3, q));

  // Other kinds never read a payload, whatever their field 18.
  hosted::set_input(concat({tmpl(0).f(18, 1).bytes(), tmpl(12).f(18, 1).bytes()}));
  CHECK_EQ(read(m, 5), 0);
  CHECK_EQ(read(m, 5), 0);
  CHECK(slot_is_zero(m, 5));

  // The first and the last slot of the store.
  const int64_t last = int64_t(layout::payload_store_bytes / 80) - 1;
  hosted::set_input(concat({backdrop(1).bytes(), p, backdrop(1).bytes(), q}));
  CHECK_EQ(read(m, 0), 0);
  CHECK_EQ(read(m, last), 0);
  CHECK(slot_equals(m, 0, p));
  CHECK(slot_equals(m, last, q));
}

void payload_failures(Mem m) {
  apply(m, level5);
  const std::vector<uint8_t> p = payload(1.0f);

  // Cut short: end of input inside the payload, or right after the record.
  for (size_t n : {size_t(0), size_t(1), size_t(79)}) {
    hosted::set_input(concat({backdrop(1).bytes(), std::vector<uint8_t>(p.begin(), p.begin() + long(n))}));
    expect(read(m, 1) == 1, __FILE__, __LINE__, "payload of %d bytes is rejected", int(n));
  }

  // Every value finite and at most 1,000,000 in magnitude.
  for (int i = 0; i < 20; i++) {
    for (float v : {inf, -inf, NAN, above_limit, -above_limit}) {
      std::vector<uint8_t> bad = p;
      memcpy(bad.data() + 4 * i, &v, 4);
      hosted::set_input(concat({backdrop(1).bytes(), bad}));
      expect(read(m, 1) == 1, __FILE__, __LINE__, "payload value %d = %g is rejected", i, 0, v);
    }
    for (float v : {1000000.0f, -1000000.0f, -0.0f}) {
      std::vector<uint8_t> ok = p;
      memcpy(ok.data() + 4 * i, &v, 4);
      hosted::set_input(concat({backdrop(1).bytes(), ok}));
      expect(read(m, 1) == 0, __FILE__, __LINE__, "payload value %d = %g is accepted", i, 0, v);
    }
  }
  std::vector<uint8_t> nan_bits = p;
  nan_bits[79] = 0xFF;
  nan_bits[78] = 0x80;  // last value 0xFF80xxxx: -infinity or a NaN
  hosted::set_input(concat({backdrop(1).bytes(), nan_bits}));
  CHECK_EQ(read(m, 1), 1);

  // A backdrop filter below level 5 is rejected before any payload is read.
  apply(m, level4);
  hosted::set_input(concat({backdrop(1).bytes(), p}));
  CHECK_EQ(read(m, 6), 1);
  CHECK(slot_is_zero(m, 6));
  // So is one with field 18 = 0.5.
  apply(m, level5);
  hosted::set_input(concat({backdrop(0.5f).bytes(), p}));
  CHECK_EQ(read(m, 6), 1);
  CHECK(slot_is_zero(m, 6));

  // A slot outside the payload store traps.
  const int64_t slots = int64_t(layout::payload_store_bytes / 80);
  for (int64_t bad : {slots, slots + 1, int64_t(-1), int64_t(1) << 62}) {
    hosted::set_input(concat({backdrop(1).bytes(), p}));
    expect(read(m, bad) == -1, __FILE__, __LINE__, "payload slot %d traps", int(bad));
  }
}

}  // namespace

int main() {
  Mem m = hosted::fresh_memory();
  records_are_read_and_validated(m);
  payload_framing(m);
  payload_failures(m);
  return check::summary();
}
