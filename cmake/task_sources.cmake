# Task sources (repo-relative): built freestanding into the images and the Windows module, and hosted
# for unit tests. One concern per file.
set(VOSH_TASK_SOURCES
  stream/task_main.cpp
  stream/pending_blocks.cpp
  stream/work_budget.cpp
  stream/read_record.cpp
  stream/validate_record.cpp
  compose/begin_layer_validation.cpp
  compose/layer_mode.cpp
  shapes/texture_selection.cpp
  compose/plane_store.cpp
  support/pow_nonneg.cpp
  support/srgb.cpp
  support/srgb_tables.cpp
  support/atan2.cpp
  support/box_distance.cpp
  support/sin_cos.cpp
  support/exp_nonpositive.cpp
  stream/atlas_and_clear.cpp
  stream/texture_block.cpp
  compose/clip.cpp
  stream/execute_record.cpp
  shapes/shape_record.cpp
  stream/replay.cpp
  compose/begin_layer.cpp
  compose/end_layer.cpp
)
