/* Preloaded into every process of a run: loads the fake driver (its path in
 * ZM_TEST_FAKE_DRIVER) when the process opens an X display and unloads it when the
 * display is closed, as Mesa's GL library does with the real driver when Qt
 * closes its display at exit. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>

typedef void* (*OpenDisplay)(const char*);
typedef int (*CloseDisplay)(void*);

static void* driver;

void* XOpenDisplay(const char* name)
{
    OpenDisplay next = (OpenDisplay)dlsym(RTLD_NEXT, "XOpenDisplay");
    void* display = next(name);
    const char* path = getenv("ZM_TEST_FAKE_DRIVER");
    if (display != NULL && driver == NULL && path != NULL)
        driver = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    return display;
}

int XCloseDisplay(void* display)
{
    CloseDisplay next = (CloseDisplay)dlsym(RTLD_NEXT, "XCloseDisplay");
    int result = next(display);
    if (driver != NULL) {
        dlclose(driver);
        driver = NULL;
    }
    return result;
}
