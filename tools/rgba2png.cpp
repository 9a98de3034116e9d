// Converts a raw framebuffer (RGBA8, premultiplied colour: sRGB-encoded premultiplied linear values,
// linear alpha) into a PNG with straight alpha, for viewers.
//
//   rgba2png WIDTH HEIGHT INPUT.rgba OUTPUT.png
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <vector>

namespace {

uint32_t crc_table[256];

// Builds the table for the reflected CRC-32, one entry per byte value; it has to run before the
// first png_crc call.
void init_crc() {
  for (uint32_t n = 0; n < 256; n++) {
    uint32_t c = n;
    for (int k = 0; k < 8; k++) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    crc_table[n] = c;
  }
}

// Returns the raw register without the final inversion, which chunk applies.
uint32_t png_crc(const uint8_t* p, size_t n, uint32_t c = 0xFFFFFFFFu) {
  for (size_t i = 0; i < n; i++) c = crc_table[(c ^ p[i]) & 0xFF] ^ (c >> 8);
  return c;
}

// Most significant byte first, the order PNG fields and the zlib checksum use.
void put32(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(uint8_t(x >> 24));
  v.push_back(uint8_t(x >> 16));
  v.push_back(uint8_t(x >> 8));
  v.push_back(uint8_t(x));
}

// The length counts the data alone, while the CRC covers the type and the data but not the length.
void chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  put32(out, uint32_t(data.size()));
  std::vector<uint8_t> body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  out.insert(out.end(), body.begin(), body.end());
  put32(out, ~png_crc(body.data(), body.size()));
}

double decode(double v) { return v <= 0.04045 ? v / 12.92 : pow((v + 0.055) / 1.055, 2.4); }
double encode(double v) { return v <= 0.0031308 ? v * 12.92 : 1.055 * pow(v, 1 / 2.4) - 0.055; }

// One pixel from premultiplied to straight alpha, through linear light.
void unpremultiply(const uint8_t* in, uint8_t* out) {
  out[3] = in[3];
  double a = in[3] / 255.0;
  for (int c = 0; c < 3; c++) {
    // Fully transparent pixels become black, which also avoids a division by zero.
    if (a == 0) {
      out[c] = 0;
      continue;
    }
    // Alpha was multiplied in linear light, so the value is decoded before dividing. Rounding to 8
    // bits can push the quotient past 1: colour 188 with alpha 128 gives about 0.503 / 0.502,
    // which is clamped and written as 255.
    double lin = decode(in[c] / 255.0) / a;
    if (lin > 1) lin = 1;
    out[c] = uint8_t(lround(encode(lin) * 255.0));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    fprintf(stderr, "usage: rgba2png WIDTH HEIGHT INPUT.rgba OUTPUT.png\n");
    return 2;
  }
  init_crc();
  uint32_t w = uint32_t(atoi(argv[1])), h = uint32_t(atoi(argv[2]));
  std::vector<uint8_t> pixels(size_t(w) * h * 4);
  FILE* f = fopen(argv[3], "rb");
  // A file that is too short fails here; extra bytes at its end are ignored.
  if (!f || fread(pixels.data(), 1, pixels.size(), f) != pixels.size()) {
    fprintf(stderr, "rgba2png: %s does not hold %ux%u pixels\n", argv[3], w, h);
    return 1;
  }
  fclose(f);

  // Filter type 0 per row, then stored (uncompressed) deflate blocks.
  std::vector<uint8_t> raw;
  for (uint32_t y = 0; y < h; y++) {
    raw.push_back(0);
    for (uint32_t x = 0; x < w; x++) {
      uint8_t px[4];
      unpremultiply(&pixels[(size_t(y) * w + x) * 4], px);
      raw.insert(raw.end(), px, px + 4);
    }
  }
  std::vector<uint8_t> z = {0x78, 0x01};
  // A stored block's length field has 16 bits, so 70000 raw bytes become blocks of 65535 and 4465.
  // The at == 0 case still emits one final block for empty input, and the break then ends the
  // loop.
  for (size_t at = 0; at < raw.size() || at == 0;) {
    size_t n = raw.size() - at < 65535 ? raw.size() - at : 65535;
    // The first byte carries the final-block flag with type bits 00, then come the length and its
    // complement, low byte first.
    z.push_back(at + n == raw.size() ? 1 : 0);
    z.push_back(uint8_t(n));
    z.push_back(uint8_t(n >> 8));
    z.push_back(uint8_t(~n));
    z.push_back(uint8_t(~n >> 8));
    z.insert(z.end(), raw.begin() + long(at), raw.begin() + long(at + n));
    at += n;
    if (n == 0) break;
  }
  // Adler-32 of the uncompressed bytes; reducing at each step keeps both sums below 65521, so they
  // fit the two 16-bit halves.
  uint32_t s1 = 1, s2 = 0;
  for (uint8_t b : raw) {
    s1 = (s1 + b) % 65521;
    s2 = (s2 + s1) % 65521;
  }
  put32(z, (s2 << 16) | s1);

  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> ihdr;
  put32(ihdr, w);
  put32(ihdr, h);
  // 8 bits per channel, colour type 6 (RGBA), then default compression, filter method and no
  // interlacing.
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
  chunk(png, "IHDR", ihdr);
  chunk(png, "IDAT", z);
  chunk(png, "IEND", {});
  FILE* o = fopen(argv[4], "wb");
  // fclose flushes buffered data, so its failure also counts as a failed write.
  if (!o || fwrite(png.data(), 1, png.size(), o) != png.size() || fclose(o) != 0) return 1;
  return 0;
}
