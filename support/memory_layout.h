// The task's linear memory: every store at a fixed offset, sized for the build profile.
//
// This is the one place that places stores. Owners keep their own struct (or byte store) at the offset
// named here and check its size against the slot with a static_assert. The first 8 bytes are never
// used: in the Windows module the host context's last word overlaps them.
#pragma once
#include <stdint.h>
#include "support/profile.h"

namespace layout {

constexpr uint64_t align64(uint64_t v) { return (v + 63) / 64 * 64; }

// Small state: one slot per owner.
constexpr uint64_t staging_buffer = 64;  // 128 bytes: header, extension, texture headers, records, probe
constexpr uint64_t staging_bytes = 128;
constexpr uint64_t stream_state = staging_buffer + staging_bytes;  // revision flags, image size, counts
constexpr uint64_t stream_state_bytes = 256;
constexpr uint64_t work_budget = stream_state + stream_state_bytes;
constexpr uint64_t work_budget_bytes = 64;
constexpr uint64_t texture_state = work_budget + work_budget_bytes;  // texture table, current texture
constexpr uint64_t texture_state_bytes = 512;
constexpr uint64_t layer_stack = texture_state + texture_state_bytes;
constexpr uint64_t layer_stack_bytes = 2048;
constexpr uint64_t plane_state = layer_stack + layer_stack_bytes;  // plane-store top
constexpr uint64_t plane_state_bytes = 64;
constexpr uint64_t clip_state = plane_state + plane_state_bytes;
constexpr uint64_t clip_state_bytes = 512;
constexpr uint64_t shape_state = clip_state + clip_state_bytes;  // mask rotation and per-record shape state
constexpr uint64_t shape_state_bytes = 512;
constexpr uint64_t transform_state = shape_state + shape_state_bytes;  // layer transform, scratch box, mapped point
constexpr uint64_t transform_state_bytes = 1024;
constexpr uint64_t bounds_state = transform_state + transform_state_bytes;  // bounds stack, record bounds
constexpr uint64_t bounds_state_bytes = 4096;
constexpr uint64_t blur_taps = bounds_state + bounds_state_bytes;  // offsets and weights, 128 each
constexpr uint64_t blur_taps_bytes = 1024;
constexpr uint64_t backdrop_state = blur_taps + blur_taps_bytes;  // pyramid set-up
constexpr uint64_t backdrop_state_bytes = 4096;
constexpr uint64_t replay_state = backdrop_state + backdrop_state_bytes;
constexpr uint64_t replay_state_bytes = 256;
// The per-column terms of a mask-image record's row loop (one entry per column of a frame row) and its
// coverage memo per atlas byte; rewritten by every such record.
constexpr uint64_t mask_image_columns = replay_state + replay_state_bytes;
constexpr uint64_t mask_image_columns_bytes = uint64_t(profile::max_image_side) * 16 + 256 * 4;
// The stream reader's read-ahead: which bytes of the read-ahead store are still to be delivered.
constexpr uint64_t read_ahead_state = mask_image_columns + mask_image_columns_bytes;
constexpr uint64_t read_ahead_state_bytes = 64;
// One bit per 4 KiB page of the framebuffer: set once the page is known to be present.
constexpr uint64_t framebuffer_pages = read_ahead_state + read_ahead_state_bytes;
constexpr uint64_t framebuffer_pages_bytes =
    align64(uint64_t(profile::max_image_side) * profile::max_image_side * 4 / 4096 / 8);
constexpr uint64_t state_end = framebuffer_pages + framebuffer_pages_bytes;
constexpr uint64_t state_block_bytes = 131072;
static_assert(state_end <= state_block_bytes, "small state overflows its block");

// Bulk stores.
constexpr uint64_t framebuffer = state_block_bytes;
constexpr uint64_t framebuffer_bytes = uint64_t(profile::max_image_side) * profile::max_image_side * 4;
constexpr uint64_t mask_atlas = align64(framebuffer + framebuffer_bytes);
constexpr uint64_t mask_atlas_bytes = uint64_t(profile::max_atlas_side) * profile::max_atlas_side;
constexpr uint64_t texture_store = align64(mask_atlas + mask_atlas_bytes);
constexpr uint64_t texture_store_bytes = uint64_t(profile::texture_store_bytes);
constexpr uint64_t replay_buffer = align64(texture_store + texture_store_bytes);
constexpr uint64_t replay_buffer_bytes = uint64_t(profile::max_records) * 128;
constexpr uint64_t payload_store = align64(replay_buffer + replay_buffer_bytes);
constexpr uint64_t payload_store_bytes = uint64_t(profile::max_records) * 80;
constexpr uint64_t plane_store = align64(payload_store + payload_store_bytes);
constexpr uint64_t plane_store_bytes = uint64_t(profile::plane_store_pixels) * 16;
constexpr uint64_t layer_bounds_table = align64(plane_store + plane_store_bytes);
constexpr uint64_t layer_bounds_table_bytes = uint64_t(profile::max_records) * 16;
constexpr uint64_t pyramid_buffer = align64(layer_bounds_table + layer_bounds_table_bytes);
constexpr uint64_t pyramid_buffer_bytes =
    uint64_t(profile::max_pyramid_side) * profile::max_pyramid_side * 9 / 4 * 8;
constexpr uint64_t resample_taps = align64(pyramid_buffer + pyramid_buffer_bytes);
constexpr uint64_t resample_taps_bytes = 20480 * 16;
// Standard input read in blocks: up to this many bytes per read, delivered from here.
constexpr uint64_t read_ahead = align64(resample_taps + resample_taps_bytes);
constexpr uint64_t read_ahead_bytes = 16384;
constexpr uint64_t end = read_ahead + read_ahead_bytes;

static_assert(end <= uint64_t(profile::linear_memory_bytes), "linear memory layout exceeds the profile's size");

}  // namespace layout
