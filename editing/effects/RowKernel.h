// Row loops that the compiler vectorises are built three times, for AVX-512
// (the x86-64-v4 level), for AVX2 and for the plain x86-64 baseline; the
// program picks the one the processor runs when it loads. All are integer
// code (or exact float), so every clone gives the same bytes. Elsewhere, and in sanitizer builds (which keep away from the
// loader's early resolver calls), they are built once.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define TESSARO_ROW_KERNEL __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#else
#define TESSARO_ROW_KERNEL
#endif
