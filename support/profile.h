// Build-time memory profile. Exactly one of VOSH_PROFILE_LARGE / VOSH_PROFILE_SMALL is defined by the
// build; the code is the same in both, only these limits and the capacities that follow differ.
#pragma once
#include <stdint.h>

#if defined(VOSH_PROFILE_LARGE) == defined(VOSH_PROFILE_SMALL)
#error "define exactly one of VOSH_PROFILE_LARGE and VOSH_PROFILE_SMALL"
#endif

namespace profile {
#if defined(VOSH_PROFILE_LARGE)
constexpr int64_t max_image_side = 4096;
constexpr int64_t max_records = 65536;
constexpr int64_t max_atlas_side = 2048;
constexpr int64_t max_texture_side = 2048;
constexpr int64_t max_array_textures = 10;
constexpr int64_t texture_store_bytes = 41943040;
constexpr int64_t plane_store_pixels = 1048576;
constexpr int64_t max_pyramid_side = 2048;
constexpr int64_t linear_memory_bytes = 220697944;
#else
constexpr int64_t max_image_side = 1024;
constexpr int64_t max_records = 4096;
constexpr int64_t max_atlas_side = 512;
constexpr int64_t max_texture_side = 512;
constexpr int64_t max_array_textures = 4;
constexpr int64_t texture_store_bytes = 4194304;
constexpr int64_t plane_store_pixels = 262144;
constexpr int64_t max_pyramid_side = 512;
constexpr int64_t linear_memory_bytes = 18977992;
#endif
constexpr int64_t max_pixel_record_product = 67108864;  // width * height * records
constexpr int64_t work_budget_cap = 134217728;
constexpr int64_t layer_depths = 17;
}  // namespace profile
