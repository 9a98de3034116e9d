# The end-to-end test scripts of this folder (tests/e2e/<name>.py), one per line. Included by
# tests/e2e/CMakeLists.txt, which registers each, and by cmake/fuzz.cmake, which runs the stream
# scripts through the sanitizer renderers too.
set(VOSH_E2E_SCRIPTS
  test_vstream
  test_runner
  test_header
  test_image
  test_services
  test_math_digest
  test_blocks
  test_shapes
  test_windows
  test_layers
  test_transformed_layers
  test_mask_images
  test_gradients_lines
  test_tools
  test_shadows
  test_textures
  test_backdrop
  test_decoration
)

# The scripts with nothing to run through a hosted build: the images themselves, the services probe,
# the stream builder, the test runner, the numeric digests and the Windows twin.
set(VOSH_E2E_NOT_SANITIZED test_image test_services test_vstream test_runner test_math_digest test_windows
    test_tools)
