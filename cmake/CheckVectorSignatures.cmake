# Fails when a compiled function takes or returns one of the engine's
# eight-lane vector types. Those values must only pass between always-inlined
# functions: a real call passes them by a convention that depends on the
# instruction set each side was compiled for, and the engine compiles its hot
# loops twice (baseline and AVX2). A vector type in a symbol's mangled name
# (Dv8_f, Dv8_i) means the compiler emitted such a function.
#
#   cmake -DNM=<nm> -DLIBRARY=<archive> -DSTAMP=<file> -P CheckVectorSignatures.cmake
execute_process(COMMAND "${NM}" --defined-only "${LIBRARY}"
                OUTPUT_VARIABLE symbols
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot list the symbols of ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^ \n]*Dv[0-9]+_[^ \n]*" offenders "${symbols}")
if(offenders)
    list(REMOVE_DUPLICATES offenders)
    list(JOIN offenders "\n  " listed)
    message(FATAL_ERROR "functions that pass vector values without being inlined:\n  ${listed}\n"
                        "Mark them NIMB_INLINE_IN_CLONES, or pass the lanes through memory.")
endif()
file(TOUCH "${STAMP}")
