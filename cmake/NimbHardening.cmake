# The hardening Debian builds its packages with (dpkg-buildflags with
# hardening=+all on amd64): fortified C library calls, stack protector,
# read-only relocations bound at load time. Every target gets them, so the
# tests and benchmarks run the code as it ships.
#
# Each function in its own section, so the shipped formats' link can drop
# what nothing reaches (cmake/NimbJuce.cmake).

if(NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang" OR NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
    return()
endif()

add_compile_options(-ffunction-sections -fdata-sections)

# The sanitizers check memory themselves and want the plain library calls;
# fortification also needs an optimising build.
if(NOT NIMB_SANITIZE AND NOT NIMB_BUILD_FUZZERS)
    add_compile_options(-fstack-protector-strong
                        "$<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>")
endif()
add_link_options(LINKER:-z,relro LINKER:-z,now)
