// Converts a raw framebuffer (RGBA8, premultiplied colour: sRGB-encoded premultiplied linear values,
// linear alpha) into a compressed PNG with straight alpha, for viewers.
//
//   rgba2png WIDTH HEIGHT INPUT OUTPUT.png      (INPUT "-" reads standard input)
//
// Exit status: 0 written; 1 the input could not be read, does not hold exactly WIDTH x HEIGHT x 4
// bytes, or the output could not be written (no output file is left behind); 2 wrong arguments.
#include <errno.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <zlib.h>

#include <string>
#include <vector>

namespace {

const char kUsage[] =
    "usage: rgba2png WIDTH HEIGHT INPUT OUTPUT.png\n"
    "Converts the renderer's raw output (WIDTH x HEIGHT pixels of R, G, B, A bytes; colour\n"
    "premultiplied and sRGB-encoded, alpha linear) into a PNG with straight alpha.\n"
    "INPUT \"-\" reads standard input. Exit status: 0 written, 1 input or output error,\n"
    "2 wrong arguments.\n";

// The largest side accepted: PNG allows 2^31 - 1, the renderer writes at most 4096.
const uint32_t kMaxSide = 1u << 16;

// Most significant byte first, the order PNG fields and the zlib checksum use.
void put32(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(uint8_t(x >> 24));
  v.push_back(uint8_t(x >> 16));
  v.push_back(uint8_t(x >> 8));
  v.push_back(uint8_t(x));
}

void chunk(std::vector<uint8_t>& out, const char* type, const uint8_t* data, size_t n) {
  put32(out, uint32_t(n));
  size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data, data + n);
  uLong crc = crc32(0L, Z_NULL, 0);
  crc = crc32(crc, out.data() + start, uInt(out.size() - start));
  put32(out, uint32_t(crc));
}

double decode(double v) { return v <= 0.04045 ? v / 12.92 : pow((v + 0.055) / 1.055, 2.4); }
double encode(double v) { return v <= 0.0031308 ? v * 12.92 : 1.055 * pow(v, 1 / 2.4) - 0.055; }

// straight[a][c]: the straight sRGB byte of premultiplied colour byte c under alpha byte a, through
// linear light: decode c, divide by the alpha, clamp to 1, encode. Alpha 0 gives 0.
void build_table(std::vector<uint8_t>& straight) {
  straight.assign(256 * 256, 0);
  for (int a = 1; a < 256; a++) {
    double alpha = a / 255.0;
    for (int c = 0; c < 256; c++) {
      double lin = decode(c / 255.0) / alpha;
      if (lin > 1) lin = 1;
      straight[a * 256 + c] = uint8_t(lround(encode(lin) * 255.0));
    }
  }
}

bool parse_side(const char* text, uint32_t* out) {
  if (*text < '0' || *text > '9') return false;
  char* end = nullptr;
  errno = 0;
  unsigned long v = strtoul(text, &end, 10);
  if (errno != 0 || *end != '\0' || v < 1 || v > kMaxSide) return false;
  *out = uint32_t(v);
  return true;
}

bool read_all(const char* path, std::vector<uint8_t>& data, std::string& error) {
  bool is_stdin = strcmp(path, "-") == 0;
  FILE* f = is_stdin ? stdin : fopen(path, "rb");
  if (!f) {
    error = std::string("cannot read ") + path + ": " + strerror(errno);
    return false;
  }
  uint8_t buf[1 << 16];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) data.insert(data.end(), buf, buf + n);
  bool failed = ferror(f) != 0;
  if (!is_stdin) fclose(f);
  if (failed) {
    error = std::string("cannot read ") + (is_stdin ? "standard input" : path);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0)) {
    fputs(kUsage, stdout);
    return 0;
  }
  if (argc != 5) {
    fputs(kUsage, stderr);
    return 2;
  }
  uint32_t w = 0, h = 0;
  if (!parse_side(argv[1], &w)) {
    fprintf(stderr, "rgba2png: WIDTH \"%s\" must be a whole number from 1 to %u\n", argv[1], kMaxSide);
    return 2;
  }
  if (!parse_side(argv[2], &h)) {
    fprintf(stderr, "rgba2png: HEIGHT \"%s\" must be a whole number from 1 to %u\n", argv[2], kMaxSide);
    return 2;
  }
  const char* input_name = strcmp(argv[3], "-") == 0 ? "standard input" : argv[3];
  std::vector<uint8_t> pixels;
  std::string error;
  if (!read_all(argv[3], pixels, error)) {
    fprintf(stderr, "rgba2png: %s\n", error.c_str());
    return 1;
  }
  size_t want = size_t(w) * h * 4;
  if (pixels.size() != want) {
    fprintf(stderr, "rgba2png: %s holds %zu bytes; %u x %u pixels need exactly %zu (4 per pixel)\n",
            input_name, pixels.size(), w, h, want);
    return 1;
  }

  std::vector<uint8_t> straight;
  build_table(straight);
  // Each row: filter type 1 (each byte minus the byte of the pixel to its left), which turns the
  // flat areas of rendered frames into runs of zeros.
  size_t row = size_t(w) * 4;
  std::vector<uint8_t> raw((row + 1) * h);
  for (uint32_t y = 0; y < h; y++) {
    const uint8_t* in = &pixels[y * row];
    uint8_t* out = &raw[y * (row + 1)];
    *out++ = 1;
    uint8_t prev[4] = {0, 0, 0, 0};
    for (uint32_t x = 0; x < w; x++, in += 4, out += 4) {
      const uint8_t* t = &straight[size_t(in[3]) * 256];
      uint8_t px[4] = {t[in[0]], t[in[1]], t[in[2]], in[3]};
      for (int c = 0; c < 4; c++) {
        out[c] = uint8_t(px[c] - prev[c]);
        prev[c] = px[c];
      }
    }
  }

  uLongf zsize = compressBound(uLong(raw.size()));
  std::vector<uint8_t> z(zsize);
  // Level 3: close to the default level's size on rendered frames at a fraction of its time.
  if (compress2(z.data(), &zsize, raw.data(), uLong(raw.size()), 3) != Z_OK) {
    fprintf(stderr, "rgba2png: compression failed\n");
    return 1;
  }

  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> ihdr;
  put32(ihdr, w);
  put32(ihdr, h);
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});  // 8 bits per channel, RGBA, no interlace
  chunk(png, "IHDR", ihdr.data(), ihdr.size());
  chunk(png, "IDAT", z.data(), zsize);
  chunk(png, "IEND", nullptr, 0);

  FILE* o = fopen(argv[4], "wb");
  if (!o) {
    fprintf(stderr, "rgba2png: cannot write %s: %s\n", argv[4], strerror(errno));
    return 1;
  }
  bool ok = fwrite(png.data(), 1, png.size(), o) == png.size();
  int saved = errno;
  ok = (fclose(o) == 0) && ok;
  if (!ok) {
    fprintf(stderr, "rgba2png: cannot write %s: %s\n", argv[4], strerror(saved ? saved : errno));
    remove(argv[4]);
    return 1;
  }
  return 0;
}
