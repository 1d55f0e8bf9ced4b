// Loaded into the asset generator by a test: from the first picture surface the generator
// makes, a thread of its own draws from the C library's rand() without pause, as the picture
// library does now and then on the workers. What the generator makes must not change.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <pthread.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

typedef void* (*CreateSurface)(int, int, int);

static void* drawForever(void* unused) {
    (void)unused;
    for (;;) {
        (void)rand();
        usleep(20);
    }
    return NULL;
}

static pthread_once_t started = PTHREAD_ONCE_INIT;

static void startDrawing(void) {
    pthread_t t;
    if (pthread_create(&t, NULL, drawForever, NULL) == 0) pthread_detach(t);
}

void* cairo_image_surface_create(int format, int width, int height) {
    static CreateSurface real;
    if (!real) {
        // dlsym hands back an object pointer; POSIX lets it be copied into a function pointer.
        void* found = dlsym(RTLD_NEXT, "cairo_image_surface_create");
        memcpy(&real, &found, sizeof real);
    }
    pthread_once(&started, startDrawing);
    return real(format, width, height);
}
