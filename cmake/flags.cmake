# Compiler flags. Exactness first: no fused multiply-add, no fast-math, no errno-setting math.
set(VOSH_COMMON_FLAGS -std=c++17 -O2 -fno-fast-math -ffp-contract=off -fno-math-errno -fno-strict-aliasing
    -fno-exceptions -fno-rtti -Wall -Wextra -Wno-unused-parameter)

# The task as it runs in the images and the Windows module: no C library, no unwinding, nothing
# writable. x18 stays free for Windows on AArch64; x28 / r15 is reserved for the runtime (the Linux
# argument area, the Windows host context).
set(VOSH_FREESTANDING_FLAGS -ffreestanding -nostdlib -fno-asynchronous-unwind-tables -fno-unwind-tables
    -fno-stack-protector -fno-threadsafe-statics -fPIE -fvisibility=hidden)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "aarch64")
  set(VOSH_ARCH aarch64)
  list(APPEND VOSH_FREESTANDING_FLAGS -mno-outline-atomics -mbranch-protection=none -ffixed-x18 -ffixed-x28)
else()
  set(VOSH_ARCH x86_64)
  list(APPEND VOSH_FREESTANDING_FLAGS -fcf-protection=none -mno-red-zone -ffixed-r15)
endif()

set(VOSH_IMAGE_LINK_FLAGS -nostdlib -static -no-pie -Wl,--emit-relocs -Wl,--no-dynamic-linker
    -Wl,-z,noexecstack -Wl,--build-id=none -Wl,-z,norelro -Wl,-T,${VOSH_ROOT}/tools/image.ld)
