/* Counts the font matches fontconfig makes, for the start-up figures (bench/shell/startup.py): loaded
 * with LD_PRELOAD into a program and the processes it starts, it adds one to a counter shared
 * through the file FONT_MATCH_COUNTER (8 bytes, made by the bench) at each match or sort. With
 * FONT_MATCH_FAMILIES naming a file, the family each pattern names before fontconfig adds its
 * substitutes is appended to it.
 * Build: cc -shared -fPIC -O2 -o fontconfig_count.so fontconfig_count.c -ldl $(pkg-config --cflags fontconfig) */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

static uint64_t *counter;

/* The library's own function: looked up in it by name, as a program that loads its desktop part with
 * dlopen(RTLD_LOCAL) keeps fontconfig out of the global scope RTLD_NEXT would search. */
static void *fontconfig(const char *name) {
    static void *library;
    if (!library) library = dlopen("libfontconfig.so.1", RTLD_NOW);
    return dlsym(library, name);
}

#define NEXT(name) ((__typeof__(&name))fontconfig(#name))

static void count(void) {
    if (!counter) {
        const char *path = getenv("FONT_MATCH_COUNTER");
        int file = path ? open(path, O_RDWR) : -1;
        if (file < 0) return;
        void *shared = mmap(NULL, sizeof *counter, PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
        close(file);
        if (shared == MAP_FAILED) return;
        counter = shared;
    }
    __atomic_add_fetch(counter, 1, __ATOMIC_RELAXED);
}

static void log_family(FcPattern *pattern) {
    const char *families = getenv("FONT_MATCH_FAMILIES");
    FcChar8 *family = NULL;
    if (!families || !pattern || NEXT(FcPatternGetString)(pattern, FC_FAMILY, 0, &family) != FcResultMatch) return;
    int file = open(families, O_WRONLY | O_APPEND | O_CREAT, 0600);
    if (file < 0) return;
    char line[256];
    int length = snprintf(line, sizeof line, "%s\n", (const char *)family);
    if (length > 0) (void)!write(file, line, (size_t)length < sizeof line ? (size_t)length : sizeof line - 1);
    close(file);
}

FcPattern *FcFontMatch(FcConfig *config, FcPattern *pattern, FcResult *result) {
    count();
    return NEXT(FcFontMatch)(config, pattern, result);
}

FcFontSet *FcFontSort(FcConfig *config, FcPattern *pattern, FcBool trim, FcCharSet **csp, FcResult *result) {
    count();
    return NEXT(FcFontSort)(config, pattern, trim, csp, result);
}

FcPattern *FcFontSetMatch(FcConfig *config, FcFontSet **sets, int nsets, FcPattern *pattern, FcResult *result) {
    count();
    return NEXT(FcFontSetMatch)(config, sets, nsets, pattern, result);
}

FcFontSet *FcFontSetSort(FcConfig *config, FcFontSet **sets, int nsets, FcPattern *pattern, FcBool trim,
                         FcCharSet **csp, FcResult *result) {
    count();
    return NEXT(FcFontSetSort)(config, sets, nsets, pattern, trim, csp, result);
}

FcBool FcConfigSubstitute(FcConfig *config, FcPattern *pattern, FcMatchKind kind) {
    if (kind == FcMatchPattern) log_family(pattern);
    return NEXT(FcConfigSubstitute)(config, pattern, kind);
}
