// The stream header through the hosted task: statuses and the zero framebuffer of a legacy stream.
#include "tests/hosted/hosted.h"
#include "tests/unit/check.h"

namespace {
std::vector<uint8_t> words(std::initializer_list<uint32_t> ws) {
  std::vector<uint8_t> b;
  for (uint32_t w : ws)
    for (int i = 0; i < 4; i++) b.push_back(uint8_t(w >> (8 * i)));
  return b;
}
}  // namespace

int main() {
  CHECK_EQ(hosted::run_task({}).status, 64);
  CHECK_EQ(hosted::run_task(std::vector<uint8_t>(11, 1)).status, 64);
  hosted::RunResult r = hosted::run_task(words({3, 2, 0}));
  CHECK_EQ(r.status, 0);
  CHECK_EQ(r.out.size(), size_t(3 * 2 * 4));
  bool zero = true;
  for (uint8_t b : r.out) zero = zero && b == 0;
  CHECK(zero);
  CHECK_EQ(hosted::run_task(words({3, 2, 0, 0})).status, 64);  // a byte after the last record
  CHECK_EQ(hosted::run_task(words({0, 2, 0})).status, 64);
  CHECK_EQ(hosted::run_task(words({0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu})).status, 64);
  return check::summary();
}
