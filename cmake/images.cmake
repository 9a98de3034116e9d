# Programs of one target architecture: per profile the freestanding Linux image and the hosted task
# library for unit tests.

set(VOSH_BIN_DIR ${CMAKE_BINARY_DIR}/bin)
if(VOSH_INNER)
  set(VOSH_IMAGETOOL ${VOSH_IMAGETOOL_PATH})
endif()
if(CMAKE_OBJDUMP)
  set(VOSH_OBJDUMP ${CMAKE_OBJDUMP})
else()
  set(VOSH_OBJDUMP objdump)
endif()

function(vosh_profile_define out profile)
  string(TOUPPER ${profile} up)
  set(${out} VOSH_PROFILE_${up} PARENT_SCOPE)
endfunction()

# One Linux image, linked from the given object libraries and finished by the image tool.
function(vosh_linux_image name profile memory_bytes)
  add_executable(${name}_elf ${ARGN})
  set_target_properties(${name}_elf PROPERTIES OUTPUT_NAME ${name}.elf RUNTIME_OUTPUT_DIRECTORY ${VOSH_BIN_DIR}
                        LINKER_LANGUAGE CXX)
  target_link_options(${name}_elf PRIVATE ${VOSH_IMAGE_LINK_FLAGS})
  target_link_libraries(${name}_elf PRIVATE gcc)
  set_property(TARGET ${name}_elf APPEND PROPERTY LINK_DEPENDS ${VOSH_ROOT}/tools/image.ld)
  add_custom_command(
    OUTPUT ${VOSH_BIN_DIR}/${name}
    COMMAND ${CMAKE_COMMAND} -E env bash ${VOSH_ROOT}/tools/check_no_fma.sh ${VOSH_OBJDUMP} $<TARGET_FILE:${name}_elf>
    COMMAND ${VOSH_IMAGETOOL} image $<TARGET_FILE:${name}_elf> ${VOSH_BIN_DIR}/${name} ${memory_bytes}
    COMMAND chmod +x ${VOSH_BIN_DIR}/${name}
    DEPENDS ${name}_elf ${VOSH_ROOT}/tools/check_no_fma.sh
    COMMENT "image ${name}")
  if(VOSH_IMAGE_EXCLUDE)
    add_custom_target(${name} DEPENDS ${VOSH_BIN_DIR}/${name})
    set_target_properties(${name}_elf PROPERTIES EXCLUDE_FROM_ALL TRUE)
  else()
    add_custom_target(${name} ALL DEPENDS ${VOSH_BIN_DIR}/${name})
  endif()
  if(NOT VOSH_INNER)
    add_dependencies(${name} imagetool)
  endif()
endfunction()

macro(vosh_build_target_programs)
  add_library(runtime_linux OBJECT runtime/linux/rt_services.cpp runtime/linux/self_check.cpp
              runtime/${VOSH_ARCH}/start.S)
  target_include_directories(runtime_linux PRIVATE ${VOSH_ROOT})
  target_compile_options(runtime_linux PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${VOSH_COMMON_FLAGS} ${VOSH_FREESTANDING_FLAGS}>)

  add_library(support_builtins OBJECT support/mem_builtins.cpp)
  target_include_directories(support_builtins PRIVATE ${VOSH_ROOT})
  target_compile_options(support_builtins PRIVATE ${VOSH_COMMON_FLAGS} ${VOSH_FREESTANDING_FLAGS}
                         -fno-tree-loop-distribute-patterns)

  foreach(P ${VOSH_PROFILES})
    vosh_profile_define(def ${P})
    if(P STREQUAL large)
      set(mem 220697944)
    else()
      set(mem 18977992)
    endif()
    add_library(task_${P} OBJECT ${VOSH_TASK_SOURCES})
    target_include_directories(task_${P} PRIVATE ${VOSH_ROOT})
    target_compile_definitions(task_${P} PRIVATE ${def})
    target_compile_options(task_${P} PRIVATE ${VOSH_COMMON_FLAGS} ${VOSH_FREESTANDING_FLAGS})

    vosh_linux_image(render_${P} ${P} ${mem} $<TARGET_OBJECTS:runtime_linux> $<TARGET_OBJECTS:task_${P}>
                     $<TARGET_OBJECTS:support_builtins>)

    # The same task sources with services over memory buffers, for unit tests.
    add_library(task_hosted_${P} STATIC ${VOSH_TASK_SOURCES} tests/hosted/hosted_runtime.cpp)
    target_include_directories(task_hosted_${P} PUBLIC ${VOSH_ROOT})
    target_compile_definitions(task_hosted_${P} PUBLIC ${def})
    target_compile_options(task_hosted_${P} PUBLIC ${VOSH_COMMON_FLAGS})
    if(VOSH_INNER)
      target_link_options(task_hosted_${P} PUBLIC -static)
    endif()
  endforeach()
endmacro()

# The services probe: the real Linux runtime with a test program in place of the task.
macro(vosh_build_test_images)
  add_library(services_probe_task OBJECT tests/runtime/services_probe.cpp)
  target_include_directories(services_probe_task PRIVATE ${VOSH_ROOT})
  target_compile_definitions(services_probe_task PRIVATE VOSH_PROFILE_SMALL)
  target_compile_options(services_probe_task PRIVATE ${VOSH_COMMON_FLAGS} ${VOSH_FREESTANDING_FLAGS})
  vosh_linux_image(services_probe small 65536 $<TARGET_OBJECTS:runtime_linux> $<TARGET_OBJECTS:services_probe_task>
                   $<TARGET_OBJECTS:support_builtins>)
endmacro()

# Guards: each holds one piece the build must refuse (name:expected message, "_" for spaces); a test
# builds it and expects the refusal. Shared by the guard images here and the guard modules.
set(VOSH_GUARDS writable:writable_data pointer_table:writable_data absolute:position-relative
    fused:fused_multiply-add fused_vector:fused_multiply-add fused_wide:fused_multiply-add)

# Flags per guard and architecture: the instruction sets a careless -march would enable. The scalar
# fused guard, a vectorised loop (NEON, AVX2), the widest vectors (SVE, AVX-512).
set(VOSH_GUARD_FLAGS_fused_x86_64 -mfma)
set(VOSH_GUARD_FLAGS_fused_vector_aarch64 -O3)
set(VOSH_GUARD_FLAGS_fused_vector_x86_64 -O3 -mfma -mavx2)
set(VOSH_GUARD_FLAGS_fused_wide_aarch64 -O3 -march=armv8.2-a+sve)
set(VOSH_GUARD_FLAGS_fused_wide_x86_64 -O3 -mfma -mavx512f -mprefer-vector-width=512)
# Guards built from another guard's source with their own flags.
set(VOSH_GUARD_SOURCE_fused_wide fused_vector)

# Where the refusal must name the form it found (a vector form, not a scalar one): the text per
# architecture, in place of the guard's message.
set(VOSH_GUARD_EXPECT_fused_vector_aarch64 "fused multiply-add:[^\n]*\tfmla\tv[0-9]+\\.4s")
set(VOSH_GUARD_EXPECT_fused_vector_x86_64 "fused multiply-add:[^\n]*\tvfmadd[0-9]+ps [^\n]*%ymm")
set(VOSH_GUARD_EXPECT_fused_wide_aarch64 "fused multiply-add:[^\n]*\t(fmla|fmad)\tz[0-9]+\\.s")
set(VOSH_GUARD_EXPECT_fused_wide_x86_64 "fused multiply-add:[^\n]*\tvfmadd[0-9]+ps [^\n]*%zmm")

# Splits one VOSH_GUARDS entry into its name and the message the refusal prints.
function(vosh_guard_parse g name_var message_var)
  string(REPLACE ":" ";" parts ${g})
  list(GET parts 0 gname)
  list(GET parts 1 gmessage)
  string(REPLACE "_" " " gmessage ${gmessage})
  set(${name_var} ${gname} PARENT_SCOPE)
  set(${message_var} ${gmessage} PARENT_SCOPE)
endfunction()

# The object library `target` holding guard `gname`'s faulty piece (plus a harmless task beside an
# assembly piece).
function(vosh_guard_task target gname)
  set(gfile ${gname})
  if(DEFINED VOSH_GUARD_SOURCE_${gname})
    set(gfile ${VOSH_GUARD_SOURCE_${gname}})
  endif()
  file(GLOB gsrc ${VOSH_ROOT}/tests/runtime/guards/${gfile}.*)
  set(gextra)
  if(gsrc MATCHES "\\.S$")
    set(gextra ${VOSH_ROOT}/tests/runtime/guards/guarded_task.cpp)
  endif()
  add_library(${target} OBJECT EXCLUDE_FROM_ALL ${gsrc} ${gextra})
  target_include_directories(${target} PRIVATE ${VOSH_ROOT})
  target_compile_definitions(${target} PRIVATE VOSH_PROFILE_SMALL)
  target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${VOSH_COMMON_FLAGS} ${VOSH_FREESTANDING_FLAGS}>)
  target_compile_options(${target} PRIVATE ${VOSH_GUARD_FLAGS_${gname}_${VOSH_ARCH}})
endfunction()

# Tests that build `build_target` in each architecture's tree and expect guard `gname`'s message (or
# its text for that architecture) in the output.
function(vosh_guard_tests test_name build_target gname message)
  if(VOSH_INNER)
    return()
  endif()
  foreach(arch x86_64 aarch64)
    if(arch STREQUAL x86_64)
      set(tree ${CMAKE_BINARY_DIR})
    elseif(VOSH_AARCH64)
      set(tree ${VOSH_AARCH64_DIR})
    else()
      continue()
    endif()
    set(expect "${message}")
    if(DEFINED VOSH_GUARD_EXPECT_${gname}_${arch})
      set(expect "${VOSH_GUARD_EXPECT_${gname}_${arch}}")
    endif()
    add_test(NAME ${test_name}.${arch} COMMAND ${CMAKE_COMMAND} --build ${tree} --target ${build_target})
    set_tests_properties(${test_name}.${arch} PROPERTIES PASS_REGULAR_EXPRESSION "${expect}"
                         RESOURCE_LOCK build_${arch})
  endforeach()
endfunction()

macro(vosh_build_guard_images)
  set(VOSH_IMAGE_EXCLUDE ON)
  foreach(g ${VOSH_GUARDS})
    vosh_guard_parse(${g} gname gmessage)
    vosh_guard_task(guard_${gname}_task ${gname})
    vosh_linux_image(guard_${gname} small 65536 $<TARGET_OBJECTS:runtime_linux> $<TARGET_OBJECTS:guard_${gname}_task>
                     $<TARGET_OBJECTS:support_builtins>)
    vosh_guard_tests(guard.${gname} guard_${gname} ${gname} "${gmessage}")
  endforeach()
  set(VOSH_IMAGE_EXCLUDE OFF)
  # The fused multiply-add check itself: every fused form refused, every look-alike let through.
  if(NOT VOSH_INNER)
    add_test(NAME guard.fused_forms.x86_64
             COMMAND python3 ${VOSH_ROOT}/tests/runtime/fused_forms.py ${CMAKE_CXX_COMPILER} ${VOSH_OBJDUMP})
    set_tests_properties(guard.fused_forms.x86_64 PROPERTIES SKIP_RETURN_CODE ${VOSH_SKIP_STATUS})
    if(VOSH_AARCH64)
      add_test(NAME guard.fused_forms.aarch64
               COMMAND python3 ${VOSH_ROOT}/tests/runtime/fused_forms.py ${VOSH_CROSS_CXX} ${VOSH_CROSS_OBJDUMP})
      set_tests_properties(guard.fused_forms.aarch64 PROPERTIES SKIP_RETURN_CODE ${VOSH_SKIP_STATUS})
    endif()
  endif()
endmacro()
