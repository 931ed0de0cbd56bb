#pragma once

// Copies of a loop for newer processors, the one to run picked when the program loads. The
// ThreadSanitizer build keeps one copy: the loader runs the picker before the sanitizer has set
// itself up, and the program stops there.
#ifndef __has_feature
 #define __has_feature(x) 0
#endif
#if defined(__SANITIZE_THREAD__) || __has_feature(thread_sanitizer)
 #define MIREL_TARGET_CLONES
#else
 #define MIREL_TARGET_CLONES __attribute__ ((target_clones ("arch=x86-64-v4", "avx2", "default")))
#endif
