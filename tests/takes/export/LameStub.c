/* A stand-in LAME for the loader's tests: it hands every call to the system's libmp3lame and
   leaves out the functions its build names (LAME_STUB_NO_FLUSH: lame_encode_flush;
   LAME_STUB_NO_UTF16: the two UTF-16 tag functions). */
#include <dlfcn.h>
#include <lame/lame.h>
#include <stdlib.h>

/* Looks a function up in the real library and never returns NULL: a missing library or symbol
   aborts the process. The library is opened on the first call, and its handle is kept in a static
   and never closed. */
static void* real (const char* name)
{
    static void* library = NULL;
    if (library == NULL)
        library = dlopen ("libmp3lame.so.0", RTLD_NOW | RTLD_LOCAL);
    /* Searching through the library's own handle finds the real function and not the forwarder of
       the same name here, which would call itself without end. */
    void* f = library != NULL ? dlsym (library, name) : NULL;
    if (f == NULL)
        abort();
    return f;
}

/* Defines a forwarder that looks itself up by its own name on each call, so lame_close becomes int
   lame_close (lame_t g) { return ((int (*) (lame_t g)) real ("lame_close")) (g); }. The cast takes
   params on trust, so they must match the library's signature. */
#define FORWARD(ret, name, params, args) \
    ret name params { return ((ret (*) params) real (#name)) args; }

FORWARD (lame_t, lame_init, (void), ())
FORWARD (int, lame_set_in_samplerate, (lame_t g, int v), (g, v))
FORWARD (int, lame_set_out_samplerate, (lame_t g, int v), (g, v))
FORWARD (int, lame_set_num_channels, (lame_t g, int v), (g, v))
FORWARD (int, lame_set_brate, (lame_t g, int v), (g, v))
FORWARD (int, lame_set_quality, (lame_t g, int v), (g, v))
FORWARD (int, lame_set_mode, (lame_t g, MPEG_mode v), (g, v))
FORWARD (int, lame_set_bWriteVbrTag, (lame_t g, int v), (g, v))
FORWARD (int, lame_init_params, (lame_t g), (g))
FORWARD (size_t, lame_get_id3v2_tag, (lame_t g, unsigned char* b, size_t s), (g, b, s))
FORWARD (int, lame_encode_buffer_ieee_float, (lame_t g, const float l[], const float r[], const int n, unsigned char* b, const int s),
         (g, l, r, n, b, s))
FORWARD (size_t, lame_get_lametag_frame, (const lame_global_flags* g, unsigned char* b, size_t s), (g, b, s))
FORWARD (int, lame_close, (lame_t g), (g))

void lame_set_write_id3tag_automatic (lame_t g, int v) { ((void (*) (lame_t, int)) real ("lame_set_write_id3tag_automatic")) (g, v); }
/* The void functions are written out because FORWARD returns a value. */
void id3tag_init (lame_t g) { ((void (*) (lame_t)) real ("id3tag_init")) (g); }
void id3tag_add_v2 (lame_t g) { ((void (*) (lame_t)) real ("id3tag_add_v2")) (g); }

#ifndef LAME_STUB_NO_FLUSH
/* Left out at compile time, so the symbol itself is absent and a lookup by name fails. */
FORWARD (int, lame_encode_flush, (lame_t g, unsigned char* b, int s), (g, b, s))
#endif
#ifndef LAME_STUB_NO_UTF16
FORWARD (int, id3tag_set_textinfo_utf16, (lame_t g, const char* id, const unsigned short* t), (g, id, t))
FORWARD (int, id3tag_set_comment_utf16, (lame_t g, const char* l, const unsigned short* d, const unsigned short* t), (g, l, d, t))
#endif
